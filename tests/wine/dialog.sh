#!/usr/bin/env bash
# The settings dialog of the Windows program under Wine: its client area, its texts and
# colours where each control stands, the countdown that changes only the countdown box.
# Usage: dialog.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
start_at_dialog '1\r\n0\r\n' 60
geometry=$(window_geometry "$DIALOG")
size=${geometry%%+*}
# The frame is Wine's: 274 x 271 inside it.
expect_ge "dialog wider than its client area" "${size%x*}" 274
expect_ge "dialog taller than its client area" "${size#*x}" 271
client_origin "$DIALOG" 274 271

sleep 1.5 # past the countdown's first tick
screenshot "$WORK/first.png"
# The countdown's number as the box holds it (the second edit box, after the speed box).
first_count=$(control_text 'Réglages' Edit 2)

# Under Wine the notice's third line starts at client row 40 and the countdown's digits are at
# least 60 red pixels. The speed box has the keyboard with its text selected,
# so its digit is shown in the selection's colours rather than blue on white.
check_dialog_picture "$WORK/first.png" 40 60

# The up-down control: its two arrow buttons right of the box, not the bare face.
expect_ge "up-down arrows" "$((384 - $(count_colour "$WORK/first.png" "$(at 16x24+249+92)" '#F0F0F0' 0)))" 40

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
check_dialog_unchanged "$WORK/first.png" "$WORK/second.png"

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    "$CONVERT" "$WORK/first.png" -crop "$geometry" +repage "$PLUIE_SCREENSHOT_DIR/dialog-windows.png"
fi
finish
