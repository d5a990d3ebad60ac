#!/usr/bin/env bash
# The menu entry's launcher as a new user meets it: with an empty home folder the program
# starts in ~/.config/pluie with the starting settings file (the smallest preset whose grid
# covers the screen: 1280X1024 on this 1280 x 1024 server; 1024X768 without a display) and
# shows the dialog; a second
# start keeps what the user chose; XDG_CONFIG_HOME moves the folder; a home folder that cannot
# be written gives a message on stderr and in a notice, exit code 1, and no crash; a start
# killed while it makes the starting file leaves none, so that the next start makes it.
# Usage: launcher.sh path/to/pluie path/to/pluie-menu
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie path/to/pluie-menu}"
LAUNCHER=$(readlink -f "${2:?usage: $0 path/to/pluie path/to/pluie-menu}")

# Starts the launcher from the root folder (as a menu would start it from anywhere) with the
# environment given as arguments.
start_launcher() {
    (cd / && exec env -u XDG_CONFIG_HOME "$@" "$LAUNCHER") >"$WORK/launcher.log" 2>&1 &
    PLUIE_PID=$!
}

# Answers the dialog with its close button and ends the rain with a key press.
close_and_end() {
    local dialog=$1
    click_close_button "$dialog"
    wait_gone "$DIALOG_WINDOW" || fail "the dialog is still shown"
    find_window "$RAIN_WINDOW" >/dev/null || fail "no rain window"
    xdotool key x
    wait_exit 10
    expect_eq "$2: exit code" "$PLUIE_EXIT" 0
}

start_xvfb
home=$WORK/home
mkdir -p "$home"
settings=$home/.config/pluie/Ecran.txt

# A new user.
start_launcher HOME="$home"
if dialog=$(find_window "$DIALOG_WINDOW"); then
    expect_eq "starting settings file" "$(file_bytes "$settings")" "35 0d 0a 30 0d 0a"
    # Made whole beside it, then named: nothing else is left in the folder.
    expect_eq "the settings folder's entries" "$(ls -A "$home/.config/pluie")" "Ecran.txt"
    expect_eq "the program's folder" "$(readlink "/proc/$PLUIE_PID/cwd")" "$home/.config/pluie"
    expect_eq "folder mode" "$(stat -c %a "$home/.config" "$home/.config/pluie" | tr '\n' ' ')" "700 700 "
    screenshot "$WORK/new-user.png"
    expect_ge "the dialog on the screen" "$(count_colour "$WORK/new-user.png" 1280x1024+0+0 'rgb(255,255,0)' 5)" 500
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 50 7
    click_in "$dialog" 60 197
    sleep 0.3
    close_and_end "$dialog" "first start"
    expect_eq "the user's choice" "$(file_bytes "$settings")" "32 0d 0a 37 0d 0a"
else
    fail "no settings dialog on the first start: $(cat "$WORK/launcher.log")"
fi

# The same user again: the choice is kept, and the dialog shows it (its close button writes
# back what it was shown).
start_launcher HOME="$home"
if dialog=$(find_window "$DIALOG_WINDOW"); then
    expect_eq "second start keeps the file" "$(file_bytes "$settings")" "32 0d 0a 37 0d 0a"
    sleep 0.5
    close_and_end "$dialog" "second start"
    expect_eq "the choice after the second start" "$(file_bytes "$settings")" "32 0d 0a 37 0d 0a"
else
    fail "no settings dialog on the second start: $(cat "$WORK/launcher.log")"
fi

# XDG_CONFIG_HOME names the folder.
other=$WORK/home2
mkdir -p "$other"
start_launcher HOME="$other" XDG_CONFIG_HOME="$WORK/config"
if dialog=$(find_window "$DIALOG_WINDOW"); then
    expect_eq "file under XDG_CONFIG_HOME" "$(file_bytes "$WORK/config/pluie/Ecran.txt")" "35 0d 0a 30 0d 0a"
    expect_eq "nothing under the home folder" "$(ls -A "$other")" ""
    sleep 0.5
    close_and_end "$dialog" "XDG_CONFIG_HOME"
else
    fail "no settings dialog with XDG_CONFIG_HOME: $(cat "$WORK/launcher.log")"
fi

# A home folder that cannot be written. The superuser may write anywhere, so it runs the
# launcher as nobody.
locked=$WORK/locked
mkdir -p "$locked"
chmod 755 "$WORK"
chmod 555 "$locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd / && exec env -u XDG_CONFIG_HOME HOME="$locked" "${as_user[@]}" "$LAUNCHER") \
    >"$WORK/locked.out" 2>"$WORK/locked.err" &
PLUIE_PID=$!
if notice=$(find_window "$BOX_WINDOW"); then
    screenshot "$WORK/locked.png"
    expect_ge "the notice on the screen" "$(count_lit "$WORK/locked.png" 1280x1024+0+0)" 5000
    xdotool windowactivate --sync "$notice" key Return 2>/dev/null || xdotool key Return
    wait_exit 10
    expect_eq "exit code with an unwritable home" "$PLUIE_EXIT" 1
else
    fail "no notice with an unwritable home"
    wait_exit 10
fi
expect_eq "message on stderr" "$(head -n1 "$WORK/locked.err")" \
    "pluie-menu: impossible de préparer le dossier des réglages $locked/.config/pluie : $locked/.config : permission refusée"
expect_eq "nothing written" "$(ls -A "$locked")" ""

# The same without a display: only the message, at once.
(cd / && exec env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$locked" "${as_user[@]}" \
    "$LAUNCHER") >/dev/null 2>"$WORK/nodisplay.err" &
PLUIE_PID=$!
wait_exit 10
expect_eq "exit code without a display" "$PLUIE_EXIT" 1
expect_eq "message on stderr without a display" "$(grep -c 'permission refusée' "$WORK/nodisplay.err")" 1

# A new user without a display: the starting file has the 1024X768 row (the program itself
# then cannot show anything and ends).
bare=$WORK/home3
mkdir -p "$bare"
(cd / && exec env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$bare" "$LAUNCHER") \
    >/dev/null 2>&1 &
PLUIE_PID=$!
wait_exit 20
expect_eq "starting file without a display" "$(file_bytes "$bare/.config/pluie/Ecran.txt")" \
    "31 0d 0a 30 0d 0a"

# A new user's launcher killed while it makes the starting file: strace kills it at its first
# write to the file's name or at the call that gives the file its name, whichever comes first.
# No empty file is left behind for good: the next start writes the starting file.
killed=$WORK/home4
killed_file=$killed/.config/pluie/Ecran.txt
mkdir -p "$killed"
(cd / && exec env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$killed" \
    strace -f -qq -o /dev/null -e trace=write,link,linkat,rename,renameat,renameat2 \
    -e inject=write,link,linkat,rename,renameat,renameat2:signal=KILL -P "$killed_file" \
    "$LAUNCHER") >/dev/null 2>&1 &
PLUIE_PID=$!
wait_exit 20
expect_eq "the launcher killed while it makes the file" "$PLUIE_EXIT" 137
expect_eq "what the killed launcher left" "$(file_bytes "$killed_file")" none
(cd / && exec env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$killed" "$LAUNCHER") \
    >/dev/null 2>&1 &
PLUIE_PID=$!
wait_exit 20
expect_eq "starting file after a killed start" "$(file_bytes "$killed_file")" "31 0d 0a 30 0d 0a"

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/locked.png" "$PLUIE_SCREENSHOT_DIR/launcher-locked.png"
fi
finish
