#!/usr/bin/env bash
# scripts/run.sh's starting settings file: a folder without Ecran.txt gets the preset that
# covers the primary monitor of the display the program runs on, speed 0 (1280X1024 on the
# 1280 x 1024 Xvfb that run.sh starts when there is no display, 1680X1050 on a 1920 x 1080
# display it is given), before the program starts; a file that is there is kept as it is.
#
# run.sh itself runs, from a copy of scripts/ beside the real tests/, with the installation of
# packages and the build left out (a cmake on PATH and an install-deps.sh that do nothing) and,
# in the build folder, the real pluie-starting-file and, for the program, a script that keeps
# the settings file it finds at its start and ends.
# Usage: run_script.sh path/to/pluie-starting-file
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session
STARTING=$(readlink -f "${1:?usage: $0 path/to/pluie-starting-file}")
source_root=$(readlink -f "$(dirname "$0")/../..")

tree=$WORK/tree
mkdir -p "$tree" "$WORK/bin" "$WORK/build"
cp -r "$source_root/scripts" "$tree/scripts"
ln -s "$source_root/tests" "$tree/tests"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$WORK/bin/cmake"
chmod +x "$WORK/bin/cmake"
ln -s "$STARTING" "$WORK/build/pluie-starting-file"
# The program: what it finds in its folder at its start.
cat >"$WORK/build/pluie" <<'PROGRAM'
#!/bin/sh
if [ -e Ecran.txt ]; then od -An -tx1 -v Ecran.txt | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
else echo none; fi >"$SEEN"
PROGRAM
chmod +x "$WORK/build/pluie"

# run_sh CASE DISPLAY: runs run.sh in the case's folder with DISPLAY as given (empty: none).
run_sh() {
    local folder=$WORK/$1
    mkdir -p "$folder"
    (cd "$folder" && exec env PATH="$WORK/bin:$PATH" PLUIE_BUILD_DIR="$WORK/build" \
        SEEN="$WORK/$1.seen" DISPLAY="$2" bash "$tree/scripts/run.sh") >"$WORK/$1.log" 2>&1 ||
        fail "$1: run.sh ended with $? ($(tail -n 3 "$WORK/$1.log" | tr '\n' ' '))"
}

start_xvfb 1920x1080x24

# | case      | display           | Ecran.txt before | Ecran.txt as the program starts     |
# |-----------|-------------------|------------------|-------------------------------------|
# | none      | run.sh's Xvfb     | none             | 5, 0: 1280X1024 covers 1280 x 1024   |
# | given     | 1920 x 1080       | none             | 7, 0: 1680X1050 covers 1920 x 1080   |
# | kept      | 1920 x 1080       | 2, 9             | 2, 9                                |
cases=(
    "none||none|35 0d 0a 30 0d 0a"
    "given|$DISPLAY|none|37 0d 0a 30 0d 0a"
    "kept|$DISPLAY|2\r\n9\r\n|32 0d 0a 39 0d 0a"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name display before expected <<<"$row"
    if [ "$before" != none ]; then
        mkdir -p "$WORK/$name"
        # shellcheck disable=SC2059
        printf "$before" >"$WORK/$name/Ecran.txt"
    fi
    run_sh "$name" "$display"
    expect_eq "$name: the settings file as the program starts" \
        "$(cat "$WORK/$name.seen" 2>/dev/null || echo "not started")" "$expected"
    expect_eq "$name: the settings file after the run" "$(file_bytes "$WORK/$name/Ecran.txt")" \
        "$expected"
done
finish
