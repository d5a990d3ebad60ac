#!/usr/bin/env bash
# The settings dialog as the real program shows it: its window, its colours where each
# control stands, the speed box's text selected as the dialog appears, and the countdown that
# changes only the countdown box.
# Usage: dialog.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

start_xvfb
start_at_dialog '1\r\n0\r\n'

geometry=$(window_geometry "$DIALOG")
expect_eq "dialog client area" "${geometry%%+*}" "274x271"
origin=${geometry#*+}
ox=${origin%%+*}
oy=${origin#*+}

sleep 1.2 # past the countdown's first tick
screenshot "$WORK/first.png"

# The notice's third line from client row 42, the countdown's digits at least 80 pixels.
check_dialog_picture "$WORK/first.png" 42 80

# The box has the keyboard as the dialog appears, its whole text selected: the selection's
# colour behind the digits, which then show in the selected text's colour. Behind one digit the
# selection is 100 pixels; the blinking caret, when the screenshot catches it shown, covers 17
# of them.
expect_ge "speed text selected" "$(count_colour "$WORK/first.png" "$(at 41x24+208+92)" '#308CC6' 10)" 70
expect_eq "no blue digit over the selection" "$(count_colour "$WORK/first.png" "$(at 41x24+208+92)" blue 30)" 0

# Two seconds later the countdown box shows another number; nothing else changed.
sleep 2
screenshot "$WORK/second.png"
expect_ge "countdown box changed" "$(count_differences "$WORK/first.png" "$WORK/second.png" "$(at 49x37+216+20)")" 10
check_dialog_unchanged "$WORK/first.png" "$WORK/second.png"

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
