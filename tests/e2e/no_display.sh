#!/usr/bin/env bash
# The three programs on displays that they cannot use: none named (DISPLAY unset), one that no
# server answers, and an 8-bit palette display. Each says so in one line on stderr, naming the
# display, and ends with exit code 1 (not by a signal, so no core file) before any window. A
# display of 15, 16 or 30 bits still gets the settings dialog: 15 is the least depth taken.
# Usage: no_display.sh path/to/pluie path/to/pluie-menu path/to/pluie-saver
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie path/to/pluie-menu path/to/pluie-saver}"
MENU=$(readlink -f "${2:?}")
SAVER=$(readlink -f "${3:?}")
mkdir -p "$WORK/home"
settings_file '1\r\n0\r\n'
ulimit -c unlimited 2>/dev/null || true

# A display number of our range that no server holds.
free_display() {
    local range=${PLUIE_DISPLAYS:-200-999} n
    for n in $(seq "${range%-*}" "${range#*-}"); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            echo ":$n"
            return 0
        fi
    done
    return 1
}

# check NAME PATTERN COMMAND...: runs the command in the scratch folder with the given
# environment; expects exit code 1, one line on stderr matching PATTERN, and no core file.
check() {
    local name=$1 pattern=$2 code=0
    shift 2
    (cd "$WORK" && export HOME="$WORK/home" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@") \
        >"$WORK/out.log" 2>"$WORK/err.log" || code=$?
    expect_eq "$name: exit code" "$code" 1
    expect_eq "$name: lines on stderr" "$(wc -l <"$WORK/err.log")" 1
    if grep -qE "$pattern" "$WORK/err.log"; then
        pass "$name: says why"
    else
        fail "$name: stderr was: $(cat "$WORK/err.log")"
    fi
    expect_eq "$name: core files" "$(find "$WORK" -maxdepth 1 -name 'core*' | wc -l)" 0
}

unreachable=$(free_display) || { fail "no free display number"; finish; }
for program in pluie pluie-menu pluie-saver; do
    case $program in
    pluie) path=$PLUIE ;;
    pluie-menu) path=$MENU ;;
    pluie-saver) path=$SAVER ;;
    esac
    check "$program, DISPLAY unset" \
        "^$program: aucun affichage n'a pu être ouvert : la variable DISPLAY n'est pas définie" \
        -u DISPLAY "$path"
    check "$program, $unreachable" \
        "^$program: aucun affichage n'a pu être ouvert : l'affichage X \"$unreachable\" ne peut être joint\$" \
        DISPLAY="$unreachable" "$path"
done
check "pluie-saver -display $unreachable" \
    "^pluie-saver: aucun affichage n'a pu être ouvert : l'affichage X \"$unreachable\" ne peut être joint\$" \
    -u DISPLAY "$SAVER" -display "$unreachable"

# An 8-bit display: refused before any window is made.
start_xvfb 1024x768x8
for program in pluie pluie-saver; do
    if [ "$program" = pluie ]; then path=$PLUIE; else path=$SAVER; fi
    check "$program, 8 bits" \
        "^$program: l'affichage X \"$DISPLAY\" a une profondeur de 8 bits avec une palette de couleurs, qui n'est pas prise en charge" \
        DISPLAY="$DISPLAY" "$path"
    expect_eq "$program, 8 bits: windows made" \
        "$(xwininfo -root -children | sed -n 's/^ *\([0-9]*\) child.*/\1/p')" 0
done
check "pluie-menu, 8 bits" "^pluie-menu: l'affichage X \"$DISPLAY\" a une profondeur de 8 bits" \
    DISPLAY="$DISPLAY" "$MENU"
stop_xvfb

# 15, 16 and 30 bits: the dialog comes up.
for depth in 15 16 30; do
    start_xvfb "1024x768x$depth"
    start_pluie
    if find_window "$DIALOG_WINDOW" 30 >/dev/null; then
        pass "$depth bits: the settings dialog is shown"
    else
        fail "$depth bits: no settings dialog: $(cat "$WORK/pluie.log")"
    fi
    stop_program
    stop_xvfb
done
finish
