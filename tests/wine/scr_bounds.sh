#!/usr/bin/env bash
# pluie.scr started by hand with windows and monitors that no system passes, none of which a
# run could end by itself: each is refused at once, without a rain window.
# - "/p" with the desktop window, a top-level window or the shell's desktop window: one line on
#   the error stream that says why, exit code 1, no box (as a preview window that does not
#   exist).
# - "/s /m:" with a monitor off the desktop, one too large for any desktop or pseudo-handles
#   (which every process has): the command line's error, on the error stream and in a box,
#   exit code 2.
# - "/s /m:" with a monitor on the desktop and handles this process never inherited: the run
#   ends at once, exit code 0.
# Usage: scr_bounds.sh path/to/pluie.scr path/to/preview-host.exe
source "$(dirname "$0")/scr_lib.sh"
HOST=$(readlink -f "${2:?usage: $0 pluie.scr preview-host.exe}")

start_beside_host '0\r\n0\r\n'
echo "desktop window $DESKTOP_HWND, shell window $SHELL_HWND, host window $HOST_HWND"

# Ends what a run that was not refused left running.
end_run() {
    if [ "$PLUIE_EXIT" = running ]; then
        stop_program
    fi
}

# refused_preview NAME HWND WHY: /p HWND ends with exit code 1 and the line WHY, no box, no
# rain window.
refused_preview() {
    start_scr /p "$2"
    wait_exit 30
    expect_eq "exit code for the $1" "$PLUIE_EXIT" 1
    expect_eq "the line about the $1" \
        "$(grep -c "fenêtre $2 ne peut recevoir l'aperçu : $3" "$WORK/pluie.log" || true)" 1
    if find_window "$RAIN_WINDOW" 1 >/dev/null; then fail "a rain window for the $1"; fi
    if find_window "$BOX_WINDOW" 1 >/dev/null; then fail "a box for the $1"; fi
    end_run
}
refused_preview "desktop window" "$DESKTOP_HWND" "c'est le bureau"
refused_preview "top-level window" "$HOST_HWND" "ce n'est pas une fenêtre enfant"
if [ "$SHELL_HWND" != 0 ] && [ "$SHELL_HWND" != "$DESKTOP_HWND" ]; then
    refused_preview "shell's desktop window" "$SHELL_HWND" ""
fi
stop_host

# refused_monitor NAME ARGUMENT LINE: /s ARGUMENT ends with exit code 2, the line LINE on the
# error stream and a box, once the box is answered.
refused_monitor() {
    local box
    start_scr /s "$2"
    if box=$(find_window "$BOX_WINDOW" 60); then
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
    else
        fail "no error box for the $1"
    fi
    wait_exit 30
    expect_eq "exit code for the $1" "$PLUIE_EXIT" 2
    expect_eq "the line about the $1" "$(grep -c "^pluie.scr: $3" "$WORK/pluie.log" || true)" 1
    end_run
}
# The handles of a monitor's run: values that no process of Wine's has.
handles=2147483632,2147483636
refused_monitor "monitor off the desktop" "/m:1280,0,1280,1024,1,$handles" \
    "moniteur hors du bureau : /m:1280,0,1280,1024,1,$handles"
refused_monitor "monitor across the desktop's bottom edge" "/m:0,512,1280,1024,1,$handles" \
    "moniteur hors du bureau"
refused_monitor "monitor of 16777216 x 16777216" "/m:0,0,16777216,16777216,1,$handles" \
    "moniteur invalide"
# Its own thread as the run's event and itself as the first process: waits that never end.
refused_monitor "pseudo-handles" "/m:0,0,1280,1024,1,18446744073709551614,18446744073709551615" \
    "moniteur invalide"

# Handles of no process of the run: it ends at once rather than outlive a first process it
# cannot see.
start_scr /s "/m:0,0,1280,1024,1,$handles"
wait_exit 60
expect_eq "exit code for handles never inherited" "$PLUIE_EXIT" 0
end_run
finish
