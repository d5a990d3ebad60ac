#!/usr/bin/env bash
# A run of the Windows program without the settings file: the notice twice, each a message box
# that waits for OK, the program ending by itself after the second one with exit code 0, and
# no settings file created.
# Usage: missing_file.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
start_pluie
previous=none
for n in 1 2; do
    notice=$(find_other_window "$BOX_WINDOW" "$previous" 60) || { fail "notice $n not shown"; finish; }
    sleep 1.5
    if running && xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
        pass "notice $n waits for OK"
    else
        fail "notice $n did not wait"
    fi
    screenshot "$WORK/notice$n.png"
    geometry=$(window_geometry "$notice")
    # Dark text on the face, and no stop icon (a plain notice): no red in it.
    expect_ge "text of notice $n" "$(count_colour "$WORK/notice$n.png" "$geometry" black 40)" 50
    expect_eq "no stop icon on notice $n" "$(count_colour "$WORK/notice$n.png" "$geometry" red 30)" 0
    if [ "$n" = 1 ] && [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
        "$CONVERT" "$WORK/notice1.png" -crop "$geometry" +repage "$PLUIE_SCREENSHOT_DIR/notice-windows.png"
    fi
    # The box has the keyboard: Return presses its OK button.
    xdotool key Return
    wait_window_gone "$notice" 20 || fail "notice $n stayed after Return"
    previous=$notice
done
wait_exit 20
expect_eq "exit code" "$PLUIE_EXIT" 0
expect_eq "settings file" "$(settings_bytes)" none
finish
