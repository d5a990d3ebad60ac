#!/usr/bin/env bash
# A whole run of the Windows program driven as a user would: the dialog has the keyboard as it
# appears, with the speed box's text selected, so a typed digit replaces it; the speed and the
# resolution picked are written to the file by the close button; the rain window covers the
# screen; Tab and right or middle clicks leave it running and a key press ends the program
# with exit code 0.
# Usage: close_button.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
start_at_dialog '1\r\n0\r\n' 60
client_origin "$DIALOG" 274 271
sleep 0.5

# No selecting first: the box's whole text is selected already.
xdotool type --delay 80 5
# The third item of the left column, "1152X864".
click_client 40 192
sleep 0.5
screenshot "$WORK/chosen.png"
expect_ge "the chosen speed shown in blue" "$(count_colour "$WORK/chosen.png" "$(at 41x24+208+92)" blue 30)" 10
# The close button.
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
wait_gone "$DIALOG_WINDOW" 20 || fail "the dialog is still shown"
sleep 0.5
expect_eq "settings file after the close button" "$(settings_bytes)" "32 0d 0a 35 0d 0a"

rain=$(find_window "$RAIN_WINDOW" 20) || { fail "no rain window"; finish; }
expect_eq "rain window covers the screen" "$(window_geometry "$rain")" "1280x1024+0+0"
sleep 2
screenshot "$WORK/rain.png"
# 1152X864 is 57 columns and 60 rows: the bottom rows lie below the screen.
expect_eq "nothing right of the last column" "$(count_lit "$WORK/rain.png" 143x1024+1137+0)" 0
expect_ge "rain drawn" "$(count_lit "$WORK/rain.png" 1137x1024+0+0)" 1000

xdotool key Tab
xdotool mousemove 600 500 click 3 click 2
sleep 1.5
if running; then pass "Tab, a right and a middle click leave the rain running"; else fail "the program ended on Tab or a right or middle click"; fi
xdotool key x
wait_exit 20
expect_eq "exit code after a key press" "$PLUIE_EXIT" 0
expect_eq "settings file unchanged at exit" "$(settings_bytes)" "32 0d 0a 35 0d 0a"

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/rain.png" "$PLUIE_SCREENSHOT_DIR/rain-windows.png"
fi
finish
