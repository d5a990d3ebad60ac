#!/usr/bin/env bash
# Fault runs of the real program under Xvfb: a settings file that is missing, unreadable,
# unwritable, removed or malformed. Each case writes down what the user must see and what the
# file must hold afterwards; nothing that the user stored may be lost or changed beyond what
# the user chose in the dialog before pressing its close button.
#
# Usage: faults.sh path/to/pluie CASE
#
# | case       | Ecran.txt before             | the user             | expected                         |
# |------------|------------------------------|----------------------|----------------------------------|
# | no_file    | none                         | OK, OK               | "missing" notice twice, exit 0,  |
# |            |                              |                      | no file created                  |
# | folder     | a folder, one file inside    | OK, OK               | as no_file; folder unchanged     |
# | unreadable | 7 / 5, mode 0200             | close button         | dialog with nothing loaded; no   |
# |            |                              |                      | box; the rain on no grid (heads  |
# |            |                              |                      | in the corner); exit 0; the file |
# |            |                              |                      | written as -1 / 0, mode unchanged|
# | fifo       | a FIFO, nobody at its other  | close button, OK     | the dialog (nothing loaded, no   |
# |            | end                          |                      | box); the "cannot save" notice;  |
# |            |                              |                      | rain; exit 0; still a FIFO       |
# | read_only  | 2 / 5, mode 0444             | close button, OK     | the "cannot save" notice, rain,  |
# |            |                              |                      | exit 0; bytes unchanged          |
# | removed    | 3 / 5, removed while the     | speed 7, 1680X1050,  | the "missing or empty" notice;   |
# |            | dialog is open               | close button, OK     | the file written anew as 7 / 7;  |
# |            |                              |                      | the program ends by itself, 0    |
# | nul        | "1" NUL "2" / 15             | close button         | no box; written back as 1 / 15   |
# | ctrl_z     | 4 / Ctrl-Z 12                | close button         | no box; 4 / 4 (the second read   |
# |            |                              |                      | meets the end, keeps the first)  |
# | lone_cr    | "2" CR "15" CR               | close button         | no box; 7 / 215 (CRs dropped:    |
# |            |                              |                      | one value 215, index clamped)    |
# | random     | 1 MB of pseudo-random bytes  | OK, close button     | the conversion error box once,   |
# |            |                              |                      | before the dialog; -1 / 0        |
# | empty      | empty                        | close button         | no box, nothing loaded; -1 / 0   |
#
# Every case ends with exit code 0; the file is checked before the close button too, when the
# dialog is up: unchanged.
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
source "$(dirname "$0")/helpers.sh"
start_session "${1:?usage: $0 path/to/pluie CASE}"
case_name=${2:?usage: $0 path/to/pluie CASE}

# A case where the program shows the "missing" notice twice and ends by itself.
missing_twice() {
    start_pluie
    expect_box missing-on-read
    expect_box missing-on-read
    wait_exit 10
    expect_eq "exit code" "$PLUIE_EXIT" 0
}

# A case with no box at start: the dialog, the close button, the rain, a key press; the file
# must then hold $2 (hexadecimal pairs). $1 is the file's content as a printf format.
close_and_expect() {
    settings_file "$1"
    local before
    before=$(settings_bytes)
    start_pluie
    expect_dialog
    expect_no_box "start"
    expect_bytes "file unchanged while the dialog is up" "$before"
    click_close_button "$DIALOG"
    expect_rain
    expect_no_box "after the close button"
    end_with_key
    expect_bytes "file after the close button" "$2"
}

case_no_file() {
    missing_twice
    expect_bytes "no file created" none
}

case_folder() {
    mkdir "$WORK/Ecran.txt"
    printf 'kept\n' >"$WORK/Ecran.txt/inside"
    missing_twice
    if [ -d "$WORK/Ecran.txt" ] && [ "$(cat "$WORK/Ecran.txt/inside")" = kept ] &&
        [ "$(ls -A "$WORK/Ecran.txt")" = inside ]; then
        pass "the folder and its content are unchanged"
    else
        fail "the folder was changed"
    fi
}

case_unreadable() {
    settings_file '7\r\n5\r\n'
    chmod 0200 "$WORK/Ecran.txt"
    start_pluie_restricted
    expect_dialog
    expect_no_box "start"
    click_close_button "$DIALOG"
    expect_rain
    expect_no_box "after the close button"
    sleep 1
    screenshot "$WORK/rain.png"
    # Nothing was loaded: no resolution, so the rain has no grid and each layer draws only its
    # head in the top-left cell.
    expect_eq "nothing drawn right of the first cell" "$(count_lit "$WORK/rain.png" 1260x1024+20+0)" 0
    expect_eq "nothing drawn below the first cell" "$(count_lit "$WORK/rain.png" 20x1006+0+18)" 0
    end_with_key
    # The file may be written though not read: emptied and written with what the dialog held.
    expect_bytes "the dialog's values written" "2d 31 0d 0a 30 0d 0a"
    expect_eq "mode unchanged" "$(stat -c %a "$WORK/Ecran.txt")" 200
}

case_fifo() {
    mkfifo "$WORK/Ecran.txt"
    start_pluie
    # Neither instance may wait for a writer that never comes.
    expect_dialog
    expect_no_box "start"
    click_close_button "$DIALOG"
    expect_box write-failed
    expect_rain
    expect_no_box "with the rain"
    end_with_key
    if [ -p "$WORK/Ecran.txt" ]; then pass "still a FIFO"; else fail "the FIFO was replaced"; fi
}

case_read_only() {
    settings_file '2\r\n5\r\n'
    chmod 0444 "$WORK/Ecran.txt"
    start_pluie_restricted
    expect_dialog
    expect_no_box "start"
    click_close_button "$DIALOG"
    expect_box write-failed
    expect_rain
    end_with_key
    expect_bytes "bytes unchanged" "32 0d 0a 35 0d 0a"
    expect_eq "mode unchanged" "$(stat -c %a "$WORK/Ecran.txt")" 444
}

case_removed() {
    settings_file '3\r\n5\r\n'
    start_pluie
    expect_dialog
    xdotool key ctrl+a
    xdotool type --delay 50 7
    # "1680X1050": the last item of the right column.
    click_in "$DIALOG" 180 218
    sleep 0.3
    rm "$WORK/Ecran.txt"
    click_close_button "$DIALOG"
    expect_box missing-on-write
    wait_exit 10
    expect_eq "exit code (the program ends by itself)" "$PLUIE_EXIT" 0
    expect_bytes "the file written anew with the dialog's values" "37 0d 0a 37 0d 0a"
}

case_nul() { close_and_expect '1\0002\r\n15\r\n' "31 0d 0a 31 35 0d 0a"; }
case_ctrl_z() { close_and_expect '4\r\n\03212\r\n' "34 0d 0a 34 0d 0a"; }
case_lone_cr() { close_and_expect '2\r15\r' "37 0d 0a 32 31 35 0d 0a"; }
case_empty() { close_and_expect '' "2d 31 0d 0a 30 0d 0a"; }

case_random() {
    # The same bytes on every machine: AES in counter mode over zeros, with a fixed key.
    head -c 1048576 <(openssl enc -aes-128-ctr -K 000102030405060708090a0b0c0d0e0f \
        -iv 00000000000000000000000000000000 -nosalt </dev/zero 2>/dev/null) >"$WORK/Ecran.txt"
    cp "$WORK/Ecran.txt" "$WORK/random.bin"
    start_pluie
    # Its first five bytes are no number: the dialog's creation reports the conversion error.
    expect_box type-error
    expect_dialog
    expect_no_box "with the dialog up"
    if cmp -s "$WORK/Ecran.txt" "$WORK/random.bin"; then
        pass "file unchanged while the dialog is up"
    else
        fail "the file changed before the close button"
    fi
    click_close_button "$DIALOG"
    expect_rain
    # The hidden instance reads the file that the button has just written: no second box.
    sleep 0.5
    expect_no_box "after the close button"
    end_with_key
    expect_bytes "file after the close button" "2d 31 0d 0a 30 0d 0a"
}

start_xvfb
"case_$case_name"
finish
