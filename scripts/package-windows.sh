#!/usr/bin/env bash
# Makes the download for Windows users, pluie-<version>-windows.zip, from the cross build:
# pluie.exe and the screen saver pluie.scr (stripped of their debugging information), a
# starting Ecran.txt (resolution index 1, speed 0) and LISEZMOI.txt, a short README in French
# and English. Then checks the zip as a user gets it: unpacked, its files listed, both programs
# Windows executables that import only the system's DLLs, the settings file's exact bytes;
# prints the sizes.
#
#   bash scripts/package-windows.sh [build folder]     (default build-win/, see the preset
#                                                         "windows"; the zip is put there)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-win}
exe=$build/pluie.exe
scr=$build/pluie.scr
for program in "$exe" "$scr"; do
    if [ ! -f "$program" ]; then
        echo "package-windows: $program not found; build it first:" >&2
        echo "  cmake --preset windows && cmake --build --preset windows" >&2
        exit 1
    fi
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
    echo "package-windows: no project version in $build/CMakeCache.txt" >&2
    exit 1
fi
strip=x86_64-w64-mingw32-strip
objdump=x86_64-w64-mingw32-objdump

name=pluie-$version-windows
zip=$(readlink -f "$build")/$name.zip
stage=$(mktemp -d)
check=$(mktemp -d)
trap 'rm -rf "$stage" "$check"' EXIT

mkdir "$stage/$name"
"$strip" -o "$stage/$name/pluie.exe" "$exe"
"$strip" -o "$stage/$name/pluie.scr" "$scr"
printf '1\r\n0\r\n' >"$stage/$name/Ecran.txt"
# CR LF line ends and a UTF-8 byte order mark, so that every Notepad shows the accents.
printf '\357\273\277' >"$stage/$name/LISEZMOI.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/LISEZMOI.txt \
    >>"$stage/$name/LISEZMOI.txt"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")

# The zip as a user unpacks it.
(cd "$check" && cmake -E tar xf "$zip")
echo "$zip:"
(cd "$check" && find . -type f -printf '  %P  %s bytes\n' | sort)
fail() {
    echo "package-windows: $*" >&2
    exit 1
}
got=$(cd "$check/$name" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[ "$got" = "Ecran.txt LISEZMOI.txt pluie.exe pluie.scr " ] || fail "unexpected files in the zip: $got"
for program in pluie.exe pluie.scr; do
    [ "$(head -c 2 "$check/$name/$program")" = MZ ] || fail "$program is no Windows executable"
    dlls=$("$objdump" -p "$check/$name/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' |
        sort | tr '\n' ' ')
    for dll in $dlls; do
        case $dll in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | COMCTL32.DLL | WINMM.DLL | MSVCRT.DLL | ADVAPI32.DLL | \
            SHELL32.DLL | OLE32.DLL | UXTHEME.DLL) ;;
        *) fail "$program needs $dll, which Windows does not ship" ;;
        esac
    done
    echo "$program imports: $dlls"
done
[ "$(od -An -tx1 "$check/$name/Ecran.txt" | tr -d ' \n')" = 310d0a300d0a ] ||
    fail "Ecran.txt is not the bytes 31 0D 0A 30 0D 0A"
grep -q 'APPDATA%\\pluie\\Ecran.txt' "$check/$name/LISEZMOI.txt" ||
    fail "LISEZMOI.txt does not say where the screen saver's settings are"
echo "pluie.exe: $(stat -c %s "$check/$name/pluie.exe") bytes; pluie.scr: $(stat -c %s \
    "$check/$name/pluie.scr") bytes; zip: $(stat -c %s "$zip") bytes"
