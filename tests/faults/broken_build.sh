# Builds the program once more from a copy of the artwork whose first glyph set is cut short
# (the artwork is embedded at build time). Sourced by the broken-artwork runs of the Linux and
# the Windows program.
#
# build_with_broken_artwork SOURCE_DIR BUILD_DIR [CMAKE_OPTION...]: the program is built in
# BUILD_DIR/program (the folder made when it is missing), with the options given (a toolchain,
# a backend) on top of the plain ones. Sets source_dir and build_dir to the two folders' full
# paths, for the script's run.
build_with_broken_artwork() {
    source_dir=$(readlink -f "$1")
    mkdir -p "$2"
    build_dir=$(readlink -f "$2")
    shift 2
    local art="$build_dir/broken-assets"
    mkdir -p "$art"
    cp "$source_dir"/assets/*.il "$source_dir"/assets/*.bmp "$source_dir"/assets/*.png "$art/"
    head -c 40000 "$source_dir/assets/glyphs1.il" >"$art/glyphs1.il"

    echo "building the program with the broken artwork in $build_dir/program"
    cmake -S "$source_dir" -B "$build_dir/program" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPLUIE_ASSET_DIR="$art" -DPLUIE_TESTS=OFF -DPLUIE_BENCH=OFF -DPLUIE_TOOLS=OFF "$@" \
        >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
    cmake --build "$build_dir/program" -j2 --target pluie >"$build_dir/build.log" 2>&1 ||
        { tail -n 40 "$build_dir/build.log"; exit 1; }
}
