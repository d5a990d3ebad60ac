#!/usr/bin/env bash
# A whole run driven as a user would: the dialog has the keyboard as it appears, the speed
# typed into it and the resolution picked are written to the file by the close button, the
# rain covers the screen, Tab, right or middle clicks and a left press alone leave it running, and
# the left button's release ends the program with exit code 0.
# Usage: close_button.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

start_xvfb
start_at_dialog '1\r\n0\r\n'
sleep 0.5

# The speed box has the keyboard from the start, its text selected: typing 5 replaces it.
xdotool type --delay 50 5
# The third item of the left column, "1152X864".
click_in "$DIALOG" 60 197
sleep 0.3
screenshot "$WORK/chosen.png"
click_close_button "$DIALOG"
wait_gone "$DIALOG_WINDOW" || fail "the dialog is still shown"
sleep 0.3
expect_eq "settings file after the close button" "$(settings_bytes)" "32 0d 0a 35 0d 0a"

rain=$(find_window "$RAIN_WINDOW") || { fail "no rain window"; finish; }
expect_eq "rain window covers the screen" "$(window_geometry "$rain")" "1280x1024+0+0"
sleep 1
screenshot "$WORK/rain.png"
# 1152X864 is 57 columns and 60 rows: the bottom rows lie below the screen.
expect_eq "nothing right of the last column" "$(count_lit "$WORK/rain.png" 143x1024+1137+0)" 0

# (Shift+Tab cannot be checked here: the press of Shift itself is a key press, which ends the
# run as it does on the original system.)
xdotool key Tab
xdotool mousemove 600 500 click 3 click 2
sleep 1
if running; then pass "Tab, a right and a middle click leave the rain running"; else fail "the program ended on Tab or a right or middle click"; fi
# A click is the left button's press and its release: the press alone leaves the rain running.
xdotool mousedown 1
sleep 1
if running; then pass "a left press without its release leaves the rain running"; else fail "the program ended on the press alone"; fi
xdotool mouseup 1
wait_exit 10
expect_eq "exit code after the release" "$PLUIE_EXIT" 0
expect_eq "settings file unchanged at exit" "$(settings_bytes)" "32 0d 0a 35 0d 0a"

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/rain.png" "$PLUIE_SCREENSHOT_DIR/rain.png"
fi
finish
