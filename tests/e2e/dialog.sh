#!/usr/bin/env bash
# The settings dialog as the real program shows it: its window, its colours where each
# control stands, the speed box's text selected as the dialog appears, and the countdown that
# changes only the countdown box.
# Usage: dialog.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/x11.sh"
start_session "${1:?usage: $0 path/to/pluie}"

start_xvfb
settings_file '1\r\n0\r\n'
start_pluie
dialog=$(find_window "$DIALOG_WINDOW") || { fail "no settings dialog"; finish; }

geometry=$(window_geometry "$dialog")
expect_eq "dialog client area" "${geometry%%+*}" "274x271"
origin=${geometry#*+}
ox=${origin%%+*}
oy=${origin#*+}

# Region of the dialog, "WxH+X+Y" in client coordinates, as screen coordinates.
at() {
    local size=${1%%+*} rest=${1#*+}
    echo "${size}+$((ox + ${rest%%+*}))+$((oy + ${rest#*+}))"
}

sleep 1.2 # past the countdown's first tick
screenshot "$WORK/first.png"

# The window's button-face colour where no control stands.
expect_eq "face between the texts" "$(count_colour "$WORK/first.png" "$(at 10x10+200+30)" '#F0F0F0' 0)" 100
expect_eq "face at the right edge" "$(count_colour "$WORK/first.png" "$(at 6x40+268+10)" '#F0F0F0' 0)" 240

# Label2: red text within its 185 x 48, nothing red right of it.
expect_ge "red text of the countdown notice" "$(count_colour "$WORK/first.png" "$(at 185x48+8+8)" red 30)" 300
expect_eq "no red between the notice and the box" "$(count_colour "$WORK/first.png" "$(at 20x48+194+8)" red 30)" 0
expect_ge "notice text on its third line" "$(count_colour "$WORK/first.png" "$(at 185x14+8+42)" red 30)" 40

# Edit1: red bold digits on yellow.
expect_ge "yellow countdown box" "$(count_colour "$WORK/first.png" "$(at 49x37+216+20)" yellow 5)" 900
expect_ge "red countdown digits" "$(count_colour "$WORK/first.png" "$(at 49x37+216+20)" red 20)" 80

# Label1 and EDVite: blue text; the speed box white.
expect_ge "blue speed label" "$(count_colour "$WORK/first.png" "$(at 193x16+8+96)" blue 30)" 150
expect_ge "blue text reaches the label's end" "$(count_colour "$WORK/first.png" "$(at 20x16+180+96)" blue 30)" 5
expect_ge "white speed box" "$(count_colour "$WORK/first.png" "$(at 41x24+208+92)" white 3)" 400
# The box has the keyboard as the dialog appears, its whole text selected: the selection's
# colour behind the digits, which then show in the selected text's colour. Behind one digit the
# selection is 100 pixels; the blinking caret, when the screenshot catches it shown, covers 17
# of them.
expect_ge "speed text selected" "$(count_colour "$WORK/first.png" "$(at 41x24+208+92)" '#308CC6' 10)" 70
expect_eq "no blue digit over the selection" "$(count_colour "$WORK/first.png" "$(at 41x24+208+92)" blue 30)" 0

# The two buttons: the key glyph's yellow and the door's blue, each left of a dark caption.
expect_ge "yellow key glyph" "$(count_colour "$WORK/first.png" "$(at 100x25+8+60)" '#FFFF00' 20)" 10
expect_ge "caption of the stop button" "$(count_colour "$WORK/first.png" "$(at 257x25+8+60)" black 40)" 100
expect_ge "blue door glyph" "$(count_colour "$WORK/first.png" "$(at 120x25+8+236)" '#0000FF' 20)" 20
expect_ge "caption of the close button" "$(count_colour "$WORK/first.png" "$(at 257x25+8+236)" black 40)" 80

# The radio group: dark caption and items in both columns.
expect_ge "radio group caption" "$(count_colour "$WORK/first.png" "$(at 257x16+8+125)" black 40)" 60
expect_ge "left column of items" "$(count_colour "$WORK/first.png" "$(at 120x80+12+145)" black 40)" 150
expect_ge "right column of items" "$(count_colour "$WORK/first.png" "$(at 120x80+140+145)" black 40)" 150

# Two seconds later the countdown box shows another number; nothing else changed.
sleep 2
screenshot "$WORK/second.png"
expect_ge "countdown box changed" "$(count_differences "$WORK/first.png" "$WORK/second.png" "$(at 49x37+216+20)")" 10
for region in 185x48+8+8 257x25+8+60 193x16+8+96 257x105+8+125 257x25+8+236 10x10+200+30; do
    expect_eq "unchanged $region" "$(count_differences "$WORK/first.png" "$WORK/second.png" "$(at "$region")")" 0
done

# Tab gives the keyboard to the resolutions: the box's selection is no longer drawn and its
# digits show blue.
xdotool key Tab
sleep 0.5
screenshot "$WORK/third.png"
expect_ge "blue speed digit" "$(count_colour "$WORK/third.png" "$(at 41x24+208+92)" blue 30)" 10
expect_eq "no selection once the keyboard left" "$(count_colour "$WORK/third.png" "$(at 41x24+208+92)" '#308CC6' 10)" 0

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    "$CONVERT" "$WORK/first.png" -crop "274x271+$ox+$oy" +repage "$PLUIE_SCREENSHOT_DIR/dialog.png"
fi
finish
