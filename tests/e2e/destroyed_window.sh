#!/usr/bin/env bash
# Windows of the program destroyed by another program (xdotool windowclose, as a task manager
# or a window manager may do it). The settings dialog ends as by a close request (no grid,
# nothing written: the rain comes at once, only its heads in the top-left cell); the rain
# window's destruction ends the program with exit code 0; so does that of pluie-saver's own
# window; a notice that goes counts as answered. None of these runs reports an X error (the
# requests that reach a window after it is gone are the program's, not a fault).
# Usage: destroyed_window.sh path/to/pluie path/to/pluie-saver
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie path/to/pluie-saver}"
SAVER=$(readlink -f "${2:?usage: $0 path/to/pluie path/to/pluie-saver}")

# Qt reports the X errors that it meets only at the debug level of its X category: on for
# every run here, so that an error caused by a request on a window that is gone is seen.
export QT_LOGGING_RULES='qt.qpa.xcb.debug=true'
# Fails when the log $1 of run $2 holds an X error.
check_x_errors() {
    if grep -q 'XCB error' "$1"; then
        fail "$2: X errors reported: $(grep -m3 'XCB error' "$1")"
    else
        pass "$2: no X error reported"
    fi
}

start_xvfb

# ---- The dialog, then the rain window.
settings_file '7\r\n0\r\n'
start_pluie
if dialog=$(find_window "$DIALOG_WINDOW" 30); then
    sleep 1
    xdotool windowclose "$dialog"
    if rain=$(find_window "$RAIN_WINDOW" 30); then
        pass "the rain comes once the dialog is destroyed"
        sleep 1
        screenshot "$WORK/rain.png"
        # No grid was chosen: nothing is drawn right of or below the top-left cell.
        expect_eq "no grid: nothing lit beyond the top-left cell" \
            "$(count_lit "$WORK/rain.png" 1263x1024+17+0) $(count_lit "$WORK/rain.png" 17x1006+0+18)" "0 0"
        expect_eq "settings file untouched" "$(settings_bytes)" "37 0d 0a 30 0d 0a"
        xdotool windowclose "$rain"
        wait_exit 20
        expect_eq "exit code once the rain window is destroyed" "$PLUIE_EXIT" 0
    else
        fail "no rain window after the dialog was destroyed"
    fi
else
    fail "no settings dialog: $(cat "$WORK/pluie.log")"
fi
check_x_errors "$WORK/pluie.log" "dialog and rain window destroyed"

# ---- The notices of a run without the settings file: each destroyed one counts as answered.
rm -f "$WORK/Ecran.txt"
start_pluie
previous=none
for n in 1 2; do
    if notice=$(find_other_window "$BOX_WINDOW" "$previous" 30); then
        sleep 0.5
        xdotool windowclose "$notice"
        previous=$notice
    else
        fail "notice $n not shown"
        break
    fi
done
wait_exit 20
expect_eq "exit code once both notices are destroyed" "$PLUIE_EXIT" 0
expect_eq "no settings file created" "$(settings_bytes)" none
check_x_errors "$WORK/pluie.log" "notices destroyed"

# ---- pluie-saver's own window.
mkdir -p "$WORK/home"
(cd "$WORK" && HOME="$WORK/home" exec "$SAVER") >"$WORK/pluie.log" 2>&1 &
PLUIE_PID=$!
if saver=$(find_window "$RAIN_WINDOW" 30); then
    sleep 1
    xdotool windowclose "$saver"
    wait_exit 20
    expect_eq "pluie-saver: exit code once its window is destroyed" "$PLUIE_EXIT" 0
    check_x_errors "$WORK/pluie.log" "pluie-saver's window destroyed"
else
    fail "pluie-saver: no window: $(cat "$WORK/pluie.log")"
fi
finish
