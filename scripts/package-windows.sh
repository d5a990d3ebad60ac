#!/usr/bin/env bash
# Makes the downloads for Windows users from the cross build:
#   pluie-<version>-windows.zip   pluie.exe and the screen saver pluie.scr (stripped of their
#                                 debugging information), a starting Ecran.txt (resolution
#                                 index 1, speed 0) and LISEZMOI.txt, a short README in French
#                                 and English, for those who want no installer;
#   pluie-<version>.msi           the installer (packaging/windows/pluie.wxs, built with wixl):
#                                 the same pluie.exe and LISEZMOI.txt with the Start-menu
#                                 launcher pluie-menu.exe in Program Files\Pluie, pluie.scr in
#                                 the system folder, a Start-menu entry and an uninstall entry.
# Then checks them as a user gets them: the zip unpacked, its files listed, both programs
# Windows executables that import only the system's DLLs, the settings file's exact bytes; the
# installer's files and entries; prints the sizes.
#
# Signing: with PLUIE_SIGN_CERT set to a PKCS#12 file (certificate and key, kept outside the
# source tree) and PLUIE_SIGN_PASSWORD to its password (possibly empty), pluie.exe, pluie.scr,
# pluie-menu.exe and the installer are signed (Authenticode, SHA-256) and each signature is
# verified, against PLUIE_SIGN_CAFILE (PEM) when it is set, else against the system's
# certificate authorities; PLUIE_SIGN_TIMESTAMP may name a time-stamping server. Neither the
# certificate's path nor the password is printed, nor passed to a program on its command line.
# Without PLUIE_SIGN_CERT the downloads are unsigned, and the script says so.
#
#   bash scripts/package-windows.sh [build folder]     (default build-win/, see the preset
#                                                         "windows"; the downloads are put
#                                                         there)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-win}
exe=$build/pluie.exe
scr=$build/pluie.scr
menu=$build/pluie-menu.exe
for program in "$exe" "$scr" "$menu"; do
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
fail() {
    echo "package-windows: $*" >&2
    exit 1
}

name=pluie-$version-windows
zip=$(readlink -f "$build")/$name.zip
msi=$(readlink -f "$build")/pluie-$version.msi
stage=$(mktemp -d)
check=$(mktemp -d)
trap 'rm -rf "$stage" "$check"' EXIT

# ---- Signing. The certificate's path is looked at with `set -x` off, so that a traced run
# does not show it either.
signing=0
xtrace=0
case $- in *x*) xtrace=1 && set +x ;; esac
if [ -n "${PLUIE_SIGN_CERT:-}" ]; then
    [ -f "$PLUIE_SIGN_CERT" ] && [ -r "$PLUIE_SIGN_CERT" ] ||
        fail "PLUIE_SIGN_CERT names no readable file"
    [ -n "${PLUIE_SIGN_PASSWORD+set}" ] || fail "PLUIE_SIGN_CERT is set but PLUIE_SIGN_PASSWORD is not"
    case $PLUIE_SIGN_PASSWORD in
    *$'\n' | *$'\r') fail "PLUIE_SIGN_PASSWORD ends with a line end, which osslsigncode's password file cannot carry" ;;
    esac
    case "$(readlink -f "$PLUIE_SIGN_CERT")/" in
    "$(pwd -P)"/*) fail "the signing certificate must be kept outside the source tree" ;;
    esac
    signing=1
fi
if [ "$xtrace" = 1 ]; then set -x; fi
if [ "$signing" = 1 ]; then
    echo "package-windows: signing with the certificate of PLUIE_SIGN_CERT"
else
    echo "package-windows: PLUIE_SIGN_CERT is not set: the programs and the installer are UNSIGNED"
fi

# Signs file $1 in place, described as $2. The certificate and the password reach
# osslsigncode through file descriptors (/dev/fd/N), so that neither the path nor the password
# is on its command line, and this function is not traced by `set -x`. osslsigncode reads the
# password file whole and drops the line ends at its end, but refuses an empty file: the
# password goes as one line, so that an empty password is an empty line.
sign() {
    local xtrace=0
    case $- in *x*) xtrace=1 && set +x ;; esac
    local signed="$1.signed" timestamp=()
    if [ -n "${PLUIE_SIGN_TIMESTAMP:-}" ]; then timestamp=(-t "$PLUIE_SIGN_TIMESTAMP"); fi
    rm -f "$signed"
    if ! osslsigncode sign -pkcs12 /dev/fd/3 -readpass /dev/fd/4 -h sha256 -n "$2" \
        "${timestamp[@]}" -in "$1" -out "$signed" >"$stage/sign.log" 2>&1 \
        3<"$PLUIE_SIGN_CERT" 4< <(printf '%s\n' "$PLUIE_SIGN_PASSWORD"); then
        sed 's/^/  osslsigncode: /' "$stage/sign.log" >&2
        fail "cannot sign $(basename "$1")"
    fi
    mv "$signed" "$1"
    if [ "$xtrace" = 1 ]; then set -x; fi
}

# Checks the signature of file $1 and prints the signer.
verify() {
    local ca=()
    if [ -n "${PLUIE_SIGN_CAFILE:-}" ]; then ca=(-CAfile "$PLUIE_SIGN_CAFILE"); fi
    if ! osslsigncode verify "${ca[@]}" -in "$1" >"$stage/verify.log" 2>&1; then
        sed 's/^/  osslsigncode: /' "$stage/verify.log" >&2
        fail "the signature of $1 does not verify"
    fi
    grep -q '^Signature verification: ok' "$stage/verify.log" ||
        fail "osslsigncode verify did not report a good signature for $1"
    echo "$(basename "$1"): signature verified ($(sed -n 's/^[[:space:]]*Subject: //p' \
        "$stage/verify.log" | head -n1))"
}

mkdir "$stage/$name" "$stage/msi"
"$strip" -o "$stage/$name/pluie.exe" "$exe"
"$strip" -o "$stage/$name/pluie.scr" "$scr"
"$strip" -o "$stage/msi/pluie-menu.exe" "$menu"
if [ "$signing" = 1 ]; then
    sign "$stage/$name/pluie.exe" "Pluie"
    sign "$stage/$name/pluie.scr" "Pluie"
    sign "$stage/msi/pluie-menu.exe" "Pluie"
fi
printf '1\r\n0\r\n' >"$stage/$name/Ecran.txt"
# CR LF line ends and a UTF-8 byte order mark, so that every Notepad shows the accents.
printf '\357\273\277' >"$stage/$name/LISEZMOI.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/LISEZMOI.txt \
    >>"$stage/$name/LISEZMOI.txt"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")

# ---- The installer, from the same files.
cp "$stage/$name/pluie.exe" "$stage/$name/pluie.scr" "$stage/$name/LISEZMOI.txt" "$stage/msi/"
rm -f "$msi"
(cd "$stage/msi" && wixl -a x64 -D Version="$version" -o "$msi" \
    "$OLDPWD/packaging/windows/pluie.wxs") >"$stage/wixl.log" 2>&1 || {
    sed 's/^/  wixl: /' "$stage/wixl.log" >&2
    fail "wixl could not build the installer"
}
if [ "$signing" = 1 ]; then
    sign "$msi" "Pluie $version"
fi

# The zip as a user unpacks it.
(cd "$check" && cmake -E tar xf "$zip")
echo "$zip:"
(cd "$check" && find . -type f -printf '  %P  %s bytes\n' | sort)
got=$(cd "$check/$name" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[ "$got" = "Ecran.txt LISEZMOI.txt pluie.exe pluie.scr " ] || fail "unexpected files in the zip: $got"
# Checks that file $1 is a Windows executable that imports only the system's DLLs.
check_imports() {
    local program=$1 dlls dll
    [ "$(head -c 2 "$program")" = MZ ] || fail "$(basename "$program") is no Windows executable"
    dlls=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' |
        sort | tr '\n' ' ')
    for dll in $dlls; do
        case $dll in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | COMCTL32.DLL | WINMM.DLL | MSVCRT.DLL | ADVAPI32.DLL | \
            SHELL32.DLL | OLE32.DLL | UXTHEME.DLL) ;;
        *) fail "$(basename "$program") needs $dll, which Windows does not ship" ;;
        esac
    done
    echo "$(basename "$program") imports: $dlls"
}
for program in pluie.exe pluie.scr; do
    check_imports "$check/$name/$program"
done
[ "$(od -An -tx1 "$check/$name/Ecran.txt" | tr -d ' \n')" = 310d0a300d0a ] ||
    fail "Ecran.txt is not the bytes 31 0D 0A 30 0D 0A"
grep -q 'APPDATA%\\pluie\\Ecran.txt' "$check/$name/LISEZMOI.txt" ||
    fail "LISEZMOI.txt does not say where the screen saver's settings are"

# The installer as Windows reads it: its files, where they go, the Start-menu entry's command.
msi_files=$(msiinfo export "$msi" File | tr -d '\r' | awk -F '\t' 'NR > 3 { print $3 }' | sort | tr '\n' ' ')
[ "$msi_files" = "LISEZMOI.txt pluie-menu.exe pluie.exe pluie.scr " ] ||
    fail "unexpected files in the installer: $msi_files"
msi_shortcut=$(msiinfo export "$msi" Shortcut | tr -d '\r' | awk -F '\t' 'NR > 3 { print $2 "|" $3 "|" $5 }')
[ "$msi_shortcut" = "ProgramMenuFolder|Pluie|[INSTALLDIR]pluie-menu.exe" ] ||
    fail "unexpected Start-menu entry in the installer: $msi_shortcut"
echo "$msi:"
mkdir "$check/msi"
msiextract -C "$check/msi" "$msi" | sed 's/^/  /'
menu_installed=$check/msi/Pluie/pluie-menu.exe
[ -f "$menu_installed" ] || fail "the installer holds no Pluie/pluie-menu.exe"
check_imports "$menu_installed"
for program in pluie.exe pluie.scr; do
    installed=$(find "$check/msi" -name "$program")
    cmp -s "$installed" "$check/$name/$program" || fail "the installer's $program is not the zip's"
done

if [ "$signing" = 1 ]; then
    for program in pluie.exe pluie.scr; do
        verify "$check/$name/$program"
    done
    verify "$menu_installed"
    verify "$msi"
fi

echo "pluie.exe: $(stat -c %s "$check/$name/pluie.exe") bytes; pluie.scr: $(stat -c %s \
    "$check/$name/pluie.scr") bytes; pluie-menu.exe: $(stat -c %s "$menu_installed") bytes"
echo "zip: $(stat -c %s "$zip") bytes; installer: $(stat -c %s "$msi") bytes"
