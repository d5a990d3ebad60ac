#!/usr/bin/env bash
# A run without the settings file: the notice twice, each waiting for OK, the program ending
# by itself after the second one with exit code 0, and no settings file created.
# Usage: missing_file.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

start_xvfb
start_pluie
previous=none
for n in 1 2; do
    notice=$(find_other_window "$BOX_WINDOW" "$previous") || { fail "notice $n not shown"; finish; }
    sleep 1
    if running && xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
        pass "notice $n waits for OK"
    else
        fail "notice $n did not wait"
    fi
    # Captioned with the application title, the program file's name as it is (xdotool's
    # search ignores case; the name itself does not).
    expect_eq "caption of notice $n" "$(xdotool getwindowname "$notice")" pluie
    screenshot "$WORK/notice$n.png"
    geometry=$(window_geometry "$notice")
    # The notice shows dark text on its face.
    expect_ge "text of notice $n" "$(count_colour "$WORK/notice$n.png" "$geometry" black 40)" 50
    xdotool key Return
    wait_window_gone "$notice" || fail "notice $n stayed after Return"
    previous=$notice
done
wait_exit 10
expect_eq "exit code" "$PLUIE_EXIT" 0
expect_eq "settings file" "$(settings_bytes)" none
finish
