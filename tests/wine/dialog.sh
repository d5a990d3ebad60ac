#!/usr/bin/env bash
# The settings dialog of the Windows program under Wine: its client area, its texts and
# colours where each control stands, the countdown that changes only the countdown box.
# Usage: dialog.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
settings_file '1\r\n0\r\n'
start_pluie
dialog=$(find_window "$DIALOG_WINDOW" 60) || { fail "no settings dialog"; finish; }
geometry=$(window_geometry "$dialog")
size=${geometry%%+*}
# The frame is Wine's: 274 x 271 inside it.
expect_ge "dialog wider than its client area" "${size%x*}" 274
expect_ge "dialog taller than its client area" "${size#*x}" 271
client_origin "$dialog" 274 271

sleep 1.5 # past the countdown's first tick
screenshot "$WORK/first.png"
# The countdown's number as the box holds it (the second edit box, after the speed box).
first_count=$(control_text 'Réglages' Edit 2)

expect_eq "face between the texts" "$(count_colour "$WORK/first.png" "$(at 10x10+200+30)" '#F0F0F0' 0)" 100
expect_eq "face at the right edge" "$(count_colour "$WORK/first.png" "$(at 6x40+268+10)" '#F0F0F0' 0)" 240

# Label2: red text within its 185 x 48, on three lines, nothing red right of it.
expect_ge "red text of the countdown notice" "$(count_colour "$WORK/first.png" "$(at 185x48+8+8)" red 30)" 300
expect_eq "no red between the notice and the box" "$(count_colour "$WORK/first.png" "$(at 20x48+194+8)" red 30)" 0
expect_ge "notice text on its third line" "$(count_colour "$WORK/first.png" "$(at 185x14+8+40)" red 30)" 40

# Edit1: red bold digits on yellow.
expect_ge "yellow countdown box" "$(count_colour "$WORK/first.png" "$(at 49x37+216+20)" yellow 5)" 900
expect_ge "red countdown digits" "$(count_colour "$WORK/first.png" "$(at 49x37+216+20)" red 20)" 60

# Label1 and EDVite: blue text; the speed box has the keyboard with its text selected, so its
# digit is shown in the selection's colours rather than blue on white.
expect_ge "blue speed label" "$(count_colour "$WORK/first.png" "$(at 193x16+8+96)" blue 30)" 150
expect_ge "blue text reaches the label's end" "$(count_colour "$WORK/first.png" "$(at 20x16+180+96)" blue 30)" 5
expect_ge "white speed box" "$(count_colour "$WORK/first.png" "$(at 41x24+208+92)" white 3)" 400

# The up-down control: its two arrow buttons right of the box, not the bare face.
expect_ge "up-down arrows" "$((384 - $(count_colour "$WORK/first.png" "$(at 16x24+249+92)" '#F0F0F0' 0)))" 40

# The two buttons: the key glyph's yellow and the door's blue, each left of a dark caption.
expect_ge "yellow key glyph" "$(count_colour "$WORK/first.png" "$(at 100x25+8+60)" '#FFFF00' 20)" 10
expect_ge "caption of the stop button" "$(count_colour "$WORK/first.png" "$(at 257x25+8+60)" black 40)" 100
expect_ge "blue door glyph" "$(count_colour "$WORK/first.png" "$(at 120x25+8+236)" '#0000FF' 20)" 20
expect_ge "caption of the close button" "$(count_colour "$WORK/first.png" "$(at 257x25+8+236)" black 40)" 80

# The radio group: dark caption and items in both columns.
expect_ge "radio group caption" "$(count_colour "$WORK/first.png" "$(at 257x16+8+125)" black 40)" 60
expect_ge "left column of items" "$(count_colour "$WORK/first.png" "$(at 120x80+12+145)" black 40)" 150
expect_ge "right column of items" "$(count_colour "$WORK/first.png" "$(at 120x80+140+145)" black 40)" 150

# Two seconds later the countdown box shows a smaller number; nothing else changed. The number
# is read from the box itself: two numbers can differ by a handful of pixels only (958 and 953
# differ in 6), so the pixels of the box only show that it was drawn again.
sleep 2
screenshot "$WORK/second.png"
second_count=$(control_text 'Réglages' Edit 2)
if [[ "$first_count" =~ ^[0-9]+$ && "$second_count" =~ ^[0-9]+$ ]]; then
    if [ "$first_count" -le 959 ]; then
        pass "the countdown ticked before the first read ($first_count)"
    else
        fail "the countdown had not ticked before the first read: $first_count"
    fi
    if [ "$second_count" -lt "$first_count" ]; then
        pass "the countdown went down between the reads ($first_count, then $second_count)"
    else
        fail "the countdown did not go down between the reads: $first_count, then $second_count"
    fi
else
    fail "countdown box holds no number: '$first_count', then '$second_count'"
fi
expect_ge "countdown box drawn again" "$(count_differences "$WORK/first.png" "$WORK/second.png" "$(at 49x37+216+20)")" 1
for region in 185x48+8+8 257x25+8+60 193x16+8+96 257x105+8+125 257x25+8+236 10x10+200+30; do
    expect_eq "unchanged $region" "$(count_differences "$WORK/first.png" "$WORK/second.png" "$(at "$region")")" 0
done

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    "$CONVERT" "$WORK/first.png" -crop "$geometry" +repage "$PLUIE_SCREENSHOT_DIR/dialog-windows.png"
fi
finish
