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
source_dir=$(readlink -f "${1:?usage: $0 SOURCE_DIR BUILD_DIR}")
build_dir=${2:?usage: $0 SOURCE_DIR BUILD_DIR}
mkdir -p "$build_dir"
build_dir=$(readlink -f "$build_dir")

art="$build_dir/broken-assets"
mkdir -p "$art"
cp "$source_dir"/assets/*.il "$source_dir"/assets/*.bmp "$source_dir"/assets/*.png "$art/"
head -c 40000 "$source_dir/assets/glyphs1.il" >"$art/glyphs1.il"

echo "building the program with the broken artwork in $build_dir/program"
cmake -S "$source_dir" -B "$build_dir/program" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLUIE_ASSET_DIR="$art" -DPLUIE_TESTS=OFF -DPLUIE_BENCH=OFF -DPLUIE_TOOLS=OFF \
    >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir/program" -j2 --target pluie >"$build_dir/build.log" 2>&1 ||
    { tail -n 40 "$build_dir/build.log"; exit 1; }

source "$source_dir/scripts/lib/x11.sh"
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
