#!/usr/bin/env bash
# Numbers in the user's locale: the speed box shows 1000 with the locale's digit-group
# separator, the close button stores that text as shown (code page 1252), and the hidden
# instance reads it back without an error box (at speed 1000 the rain's waits hold input back
# for many seconds, so such a run is ended by killing the program); a last line "0,5" is a number with the
# locale's decimal separator in French, so it reads as 1 (not zero) without an error box.
# Wine takes the user's locale from LANG / LC_ALL. Where the system has no such C library
# locale, Wine names the X windows in ASCII ("Reglages") beside the UTF-8 name, so the dialog
# is looked for by a pattern that matches both.
#
# | locale      | speed line | speed box | line stored         |
# |-------------|------------|-----------|---------------------|
# | fr_FR.UTF-8 | 1000 CR LF | 1 000     | 31 a0 30 30 30      |
# | de_DE.UTF-8 | 1000 CR LF | 1.000     | 31 2e 30 30 30      |
# | fr_FR.UTF-8 | 0,5        | 1         | 31                  |
# | en_US.UTF-8 | 1000 CR LF | 1,000     | 31 2c 30 30 30      |
# (French groups with a no-break space, U+00A0, byte A0 in code page 1252.)
# The English row comes last: Wine keeps the last locale's settings in the shared prefix.
# Usage: locale_numbers.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

nbsp=$'\xc2\xa0'
cases=(
    "fr_FR.UTF-8|1000\r\n|1${nbsp}000|31 a0 30 30 30"
    "de_DE.UTF-8|1000\r\n|1.000|31 2e 30 30 30"
    "fr_FR.UTF-8|0,5|1|31"
    "en_US.UTF-8|1000\r\n|1,000|31 2c 30 30 30"
)

DIALOG_NAME='^R.{1,2}glages$'
start_xvfb
for row in "${cases[@]}"; do
    IFS='|' read -r locale speed shown stored <<<"$row"
    name="$locale, speed line '$speed'"
    settings_file "2\\r\\n$speed"
    LANG=$locale LC_ALL=$locale start_pluie
    dialog=$(find_window "$DIALOG_NAME" 60) || { fail "$name: no settings dialog"; finish; }
    sleep 0.5
    if xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
        fail "$name: a box is shown"
    fi
    expect_eq "$name: the speed box" "$(control_text 'Réglages' Edit 1)" "$shown"
    client_origin "$dialog" 274 271
    click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
    wait_gone "$DIALOG_NAME" 20 || fail "$name: the dialog is still shown"
    find_window "$RAIN_WINDOW" 20 >/dev/null || { fail "$name: no rain window"; finish; }
    sleep 1
    # The hidden instance has read the stored text back.
    if xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null; then
        fail "$name: a box after the close button"
    else
        pass "$name: no box after the close button"
    fi
    expect_eq "$name: file after the close button" "$(settings_bytes)" "32 0d 0a $stored 0d 0a"
    if [ "$shown" = 1 ]; then
        xdotool key x
        wait_exit 20
        expect_eq "$name: exit code" "$PLUIE_EXIT" 0
    else
        kill "$PLUIE_PID"
        wait_exit 20
        # The next row starts with no process of this one left in the prefix.
        WINEPREFIX=$(realpath -m "$WINEPREFIX") wineserver -w
    fi
done
finish
