#!/usr/bin/env bash
# pluie.scr /c under Wine: the settings dialog alone (no rain before or after it), the
# application-data folder made with the starting settings file on first use, the choice
# written there by the close button and read back by the next run (no argument, as /c; with a
# window it should belong to, /c:HWND), and the full-screen run taking it. An argument that
# cannot be used: an error box naming it, exit code 2.
# Usage: scr_dialog.sh path/to/pluie.scr
source "$(dirname "$0")/scr_lib.sh"

start_xvfb
scr_settings_dir

# Places in the dialog's client area: the radio item "1280X1024" (index 5, second column,
# second row) and the close button.
open_dialog() {
    dialog=$(find_window "$DIALOG_WINDOW" 60) || return 1
    client_origin "$dialog" 274 271
    sleep 0.5
}

start_scr /c
open_dialog || { fail "no settings dialog for /c"; finish; }
# The 1280X1024 row: the preset that covers this 1280 x 1024 screen.
expect_eq "starting settings file made on first use" "$(scr_settings_bytes)" "35 0d 0a 30 0d 0a"
if find_window "$RAIN_WINDOW" 1 >/dev/null; then fail "a rain window with the dialog"; fi
screenshot "$WORK/dialog.png"
"$CONVERT" "$WORK/dialog.png" -crop "$(window_geometry "$dialog")" +repage "$WORK/dialog-window.png"
# The speed box has the keyboard, its text selected: typing replaces it.
xdotool type 7
sleep 0.3
click_client 159 171
sleep 0.3
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
wait_exit 20
expect_eq "exit code after the close button" "$PLUIE_EXIT" 0
expect_eq "choice written" "$(scr_settings_bytes)" "35 0d 0a 37 0d 0a"
if find_window "$RAIN_WINDOW" 1 >/dev/null; then fail "a rain window after the dialog"; fi

# The next runs show what was written: closing at once writes the same bytes again (a dialog
# that had not read them would write "-1" and "0").
for args in "" "/c:65432"; do
    # shellcheck disable=SC2086
    start_scr $args
    open_dialog || { fail "no settings dialog for '$args'"; continue; }
    click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
    wait_exit 20
    expect_eq "exit code of '$args'" "$PLUIE_EXIT" 0
    expect_eq "settings kept by '$args'" "$(scr_settings_bytes)" "35 0d 0a 37 0d 0a"
done

# The full-screen run takes the choice: 64 columns reach the right edge; no line about it.
scr_settings '5\r\n0\r\n'
start_scr /s
if wait_lit 260x1024+1020+0 60 200; then
    pass "rain right of x = 1020 (64 columns)"
else
    fail "no rain right of x = 1020"
fi
expect_eq "no line about the settings" "$(grep -c 'Ecran.txt' "$WORK/pluie.log" || true)" 0
xdotool key space
wait_exit 15
expect_eq "exit code of the full-screen run" "$PLUIE_EXIT" 0

# An argument that cannot be used: a box that names it.
start_scr /x
box=$(find_window "$BOX_WINDOW" 60) || { fail "no error box"; finish; }
screenshot "$WORK/error.png"
expect_eq "error on the error stream" "$(grep -c 'argument inconnu : /x' "$WORK/pluie.log" || true)" 1
xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
wait_exit 15
expect_eq "exit code of a bad argument" "$PLUIE_EXIT" 2

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/dialog-window.png" "$PLUIE_SCREENSHOT_DIR/scr-dialog.png"
    cp "$WORK/error.png" "$PLUIE_SCREENSHOT_DIR/scr-error.png"
fi
finish
