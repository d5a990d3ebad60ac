#!/usr/bin/env bash
# A notice of the Windows program leaves the class library's loop running: with the settings
# file removed while the dialog is up, its close button shows the notice, and under it the
# dialog's countdown goes on (the box shows a new number every second) until OK. Then the file
# is written anew, the run ends by itself with exit code 0. (The rain's 1 ms timer under a
# notice is counted by the backend's own tests.)
# Usage: notice_timers.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
start_at_dialog '1\r\n0\r\n' 60
client_origin "$DIALOG" 274 271
sleep 0.5
rm "$WORK/Ecran.txt"
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
notice=$(find_window "$BOX_WINDOW" 20) || { fail "no notice"; finish; }
sleep 0.5
screenshot "$WORK/under1.png"
sleep 2.2
screenshot "$WORK/under2.png"
if running && xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
    pass "the notice waits for OK"
else
    fail "the notice did not wait"
fi
expect_ge "countdown box changed under the notice" "$(count_differences "$WORK/under1.png" "$WORK/under2.png" "$(at 49x37+216+20)")" 10
expect_eq "settings file while the notice is up" "$(settings_bytes)" none
xdotool key Return
wait_window_gone "$notice" 20 || fail "the notice stayed after Return"
wait_exit 20
expect_eq "exit code" "$PLUIE_EXIT" 0
expect_eq "settings file written anew" "$(settings_bytes)" "31 0d 0a 30 0d 0a"
finish
