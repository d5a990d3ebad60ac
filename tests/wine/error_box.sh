#!/usr/bin/env bash
# The error box of the Windows program: a settings file whose speed line is no number makes
# the dialog's creation fail with the conversion error. The box shows the error's text
# unchanged (it ends in ")", so no full stop is added), the stop icon and one OK button, and
# waits for OK; then the run goes on: the dialog comes with the index read before the error
# and the speed box at its design value. Two ways on:
#
# | case          | the user             | expected                                          |
# |---------------|----------------------|---------------------------------------------------|
# | close_button  | OK, close button     | file rewritten as 3 / 0, no second box, rain,     |
# |               |                      | a key ends the run, exit 0                        |
# | close_request | OK, a close request  | the dialog ends without writing; the hidden       |
# |               | to the program, OK   | instance meets the same line: the box again; rain |
# |               |                      | on the whole screen, a key ends the run, exit 0   |
# Usage: error_box.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

TYPE_ERROR="Impossible de convertir le variant de type (String) en type (Integer)"

# An error box is up (window id $2, named $1 in the checks): its controls, the red of the stop
# icon, and it waits; answered with Return.
expect_error_box() {
    local name=$1 box=$2 geometry
    sleep 1.5
    if running && xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
        pass "$name waits for OK"
    else
        fail "$name did not wait"
    fi
    expect_eq "$name: icon, text, button" "$(window_texts pluie | tr '\t\n' '|;')" \
        "Static|icon;Static|$TYPE_ERROR;Button|OK;"
    screenshot "$WORK/$name.png"
    geometry=$(window_geometry "$box")
    expect_ge "$name: the stop icon's red" "$(count_colour "$WORK/$name.png" "$geometry" red 30)" 100
    expect_ge "$name: dark text" "$(count_colour "$WORK/$name.png" "$geometry" black 40)" 100
    if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
        "$CONVERT" "$WORK/$name.png" -crop "$geometry" +repage "$PLUIE_SCREENSHOT_DIR/error-box-windows.png"
    fi
    xdotool key Return
    wait_window_gone "$box" 20 || fail "$name stayed after Return"
}

start_xvfb
for case_name in close_button close_request; do
    echo "case $case_name"
    settings_file '3\r\nabc\r\n'
    start_pluie
    box=$(find_other_window "$BOX_WINDOW" none 60) || { fail "$case_name: no error box"; finish; }
    expect_error_box "$case_name: the dialog's error box" "$box"

    dialog=$(find_window "$DIALOG_WINDOW" 20) || { fail "$case_name: no dialog after OK"; finish; }
    sleep 0.5
    texts=$(window_texts 'Réglages')
    expect_eq "$case_name: the index read before the error" \
        "$(grep -a -P '\tchecked$' <<<"$texts" | cut -f2)" 1280X768
    expect_eq "$case_name: the speed box at its design value" \
        "$(awk -F '\t' '$1 == "Edit" { print $2; exit }' <<<"$texts")" 0
    expect_eq "$case_name: file unchanged while the dialog is up" "$(settings_bytes)" \
        "33 0d 0a 61 62 63 0d 0a"

    if [ "$case_name" = close_button ]; then
        client_origin "$dialog" 274 271
        click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
        wait_gone "$DIALOG_WINDOW" 20 || fail "the dialog is still shown"
        rain=$(find_window "$RAIN_WINDOW" 20) || { fail "no rain window"; finish; }
        sleep 1
        # The hidden instance reads the file that the button has just written.
        if xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
            fail "a second box after the close button"
        else
            pass "no second box after the close button"
        fi
        expect_eq "file after the close button" "$(settings_bytes)" "33 0d 0a 30 0d 0a"
    else
        close_request
        wait_gone "$DIALOG_WINDOW" 20 || fail "the dialog stayed after the close request"
        box2=$(find_other_window "$BOX_WINDOW" "$box" 30) || { fail "no second error box"; finish; }
        expect_error_box "the hidden instance's error box" "$box2"
        rain=$(find_window "$RAIN_WINDOW" 20) || { fail "no rain window"; finish; }
        sleep 0.5
        expect_eq "rain window covers the screen" "$(window_geometry "$rain")" "1280x1024+0+0"
        expect_eq "file unchanged" "$(settings_bytes)" "33 0d 0a 61 62 63 0d 0a"
    fi
    sleep 0.5
    xdotool key x
    wait_exit 20
    expect_eq "$case_name: exit code after a key press" "$PLUIE_EXIT" 0
done
finish
