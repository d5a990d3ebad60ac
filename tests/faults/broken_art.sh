#!/usr/bin/env bash
# The program built with a broken glyph set: the artwork is embedded at build time, so this
# builds the program once more, in a folder of its own, from a copy of the artwork whose first
# glyph set is cut short. Loading the rain window's description then fails; the program shows
# the class library's error box "Erreur à la lecture des données ImageList dans le flux.",
# shows neither the settings dialog nor the rain, leaves the settings file as it was and ends
# with exit code 0 once the box is answered.
#
# Usage: broken_art.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/broken_build.sh"
build_with_broken_artwork "${1:?usage: $0 SOURCE_DIR BUILD_DIR}" \
    "${2:?usage: $0 SOURCE_DIR BUILD_DIR}"

source "$source_dir/tests/lib/display.sh"
source "$source_dir/tests/faults/helpers.sh"
start_session "$build_dir/program/pluie"

start_xvfb
settings_file '1\r\n0\r\n'
start_pluie
find_window "$BOX_WINDOW" 15 >/dev/null || true
if xdotool search --onlyvisible --name '^(Réglages|Form1)$' >/dev/null 2>&1; then
    fail "a window of the program is shown with the error"
else
    pass "neither the dialog nor the rain is shown"
fi
expect_box imagelist-error
wait_exit 10
expect_eq "exit code" "$PLUIE_EXIT" 0
expect_bytes "settings file unchanged" "31 0d 0a 30 0d 0a"
finish
