#!/usr/bin/env bash
# The Windows program built with a broken glyph set, under Wine: the artwork is embedded at
# build time, so this cross-builds pluie.exe once more, in a folder of its own, from a copy of
# the artwork whose first glyph set is cut short. Loading the rain window's description then
# fails: the error box shows the stop icon, the class library's text "Erreur à la lecture des
# données ImageList dans le flux." and one OK button, and waits for it; neither the settings
# dialog nor the rain is shown, the settings file is left as it was, and the program ends with
# exit code 0 once the box is answered.
#
# Usage: broken_art.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/../faults/broken_build.sh"
toolchain=$(readlink -f "$(dirname "$0")/../../cmake/toolchains/mingw-w64-x86_64.cmake")
build_with_broken_artwork "${1:?usage: $0 SOURCE_DIR BUILD_DIR}" \
    "${2:?usage: $0 SOURCE_DIR BUILD_DIR}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPLUIE_WITH_QT=OFF -DPLUIE_WITH_WIN32=ON

source "$source_dir/tests/wine/lib.sh" "$build_dir/program/pluie.exe"

start_xvfb
settings_file '1\r\n0\r\n'
start_pluie
box=$(find_window "$BOX_WINDOW" 60) || { fail "no error box"; finish; }
sleep 1.5
if xdotool search --onlyvisible --name "$DIALOG_WINDOW|$RAIN_WINDOW" >/dev/null 2>&1; then
    fail "a window of the program is shown with the error"
else
    pass "neither the dialog nor the rain is shown"
fi
if running; then pass "the box waits for OK"; else fail "the program ended under the box"; fi
expect_eq "icon, text, button" "$(window_texts pluie | tr '\t\n' '|;')" \
    "Static|icon;Static|Erreur à la lecture des données ImageList dans le flux.;Button|OK;"
screenshot "$WORK/box.png"
geometry=$(window_geometry "$box")
expect_ge "the stop icon's red" "$(count_colour "$WORK/box.png" "$geometry" red 30)" 100
xdotool key Return
wait_exit 20
expect_eq "exit code" "$PLUIE_EXIT" 0
expect_eq "settings file unchanged" "$(settings_bytes)" "31 0d 0a 30 0d 0a"
if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    "$CONVERT" "$WORK/box.png" -crop "$geometry" +repage "$PLUIE_SCREENSHOT_DIR/imagelist-error-windows.png"
fi
finish
