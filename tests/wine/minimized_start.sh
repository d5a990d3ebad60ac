#!/usr/bin/env bash
# A minimized start (`start /min`): the launcher's show state is for the main window, the
# rain, and not for the settings dialog. The dialog comes up at its size and takes the
# keyboard, with the speed box's text selected, so a typed digit replaces it; after its close
# button the rain window is there but minimized: it does not cover the screen and nothing of
# the rain is seen. Restored (as from a task bar), it covers the screen and shows the rain in
# the grid's columns (x = c * 20 to c * 20 + 16) only. A close request ends the run with exit
# code 0.
# Usage: minimized_start.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
settings_file '1\r\n5\r\n'
start_pluie_minimized
dialog=$(find_window "$DIALOG_WINDOW" 60) || { fail "no settings dialog"; finish; }
sleep 0.5
expect_eq "the dialog at its size, not minimized" "$(window_geometry "$dialog" | cut -d+ -f1)" \
    280x296
client_origin "$dialog" 274 271
screenshot "$WORK/dialog.png"
expect_ge "the dialog's face shown" "$(count_colour "$WORK/dialog.png" "$(at 257x105+8+125)" '#F0F0F0' 3)" 15000

# The keyboard is in the speed box with its text selected: the typed 0 replaces the 5 (speed
# 0, so that the rain fills its grid at once once restored).
xdotool type --delay 80 0
sleep 0.3
expect_eq "the typed speed in the box" "$(control_text 'Réglages' Edit 1)" 0
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
wait_gone "$DIALOG_WINDOW" 20 || fail "the dialog is still shown"
sleep 0.5
expect_eq "settings file after the close button" "$(settings_bytes)" "31 0d 0a 30 0d 0a"

rain=$(xdotool search --name "$RAIN_WINDOW" 2>/dev/null | head -n1 || true)
[ -n "$rain" ] || { fail "no rain window"; finish; }
sleep 2
geometry=$(window_geometry "$rain")
if [ "$geometry" = "1280x1024+0+0" ]; then
    fail "the rain window covers the screen ($geometry)"
else
    pass "the rain window does not cover the screen ($geometry)"
fi
screenshot "$WORK/minimized.png"
expect_eq "no rain seen" "$(count_lit "$WORK/minimized.png" 1280x1024+0+0)" 0
if running; then pass "the program runs on, minimized"; else fail "the program ended"; fi

# Restored: the whole screen, the rain of preset 1 ("1024X768": 51 columns, rows 0 to 45).
restore_window Form1
sleep 3
expect_eq "the restored rain window covers the screen" "$(window_geometry "$rain")" 1280x1024+0+0
screenshot "$WORK/restored.png"
check_rain_picture "$WORK/restored.png" 51 45

close_request
wait_exit 20
expect_eq "exit code after a close request" "$PLUIE_EXIT" 0
expect_eq "settings file unchanged at exit" "$(settings_bytes)" "31 0d 0a 30 0d 0a"
finish
