#!/usr/bin/env bash
# scripts/package-windows.sh signing with certificates whose passwords are out of the common
# run's way (wine_e2e_installer signs with a random one): each case makes a throwaway
# certificate, packages the cross build's programs in a scratch copy of the build folder and
# checks the outcome and the log, which never shows the password nor the certificate's path:
# - an empty password: the three programs and the installer signed, each signature verified;
# - a wrong password: refused at the first program, with osslsigncode's reason;
# - a password ending with a line end, which the password file cannot carry: refused before
#   anything is signed, with the reason.
# Usage: signing.sh path/to/build-win   (pluie.exe, pluie.scr and pluie-menu.exe built there)
set -euo pipefail
root=$(readlink -f "$(dirname "$0")/../..")
source "$root/tests/lib/display.sh"
source "$root/tests/lib/signing.sh"
build=$(readlink -f "${1:?usage: $0 path/to/build-win}")
start_session

# The build folder as the package script reads it, its downloads put in the scratch folder.
mkdir "$WORK/build"
for program in pluie.exe pluie.scr pluie-menu.exe; do
    ln -s "$build/$program" "$WORK/build/$program"
done
grep '^CMAKE_PROJECT_VERSION:STATIC=' "$build/CMakeCache.txt" >"$WORK/build/CMakeCache.txt"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WORK/build/CMakeCache.txt")

# One case a line: name | the certificate's password (random: a random one; random-newline:
# a random one with a line end after it) | the password given (same, or another) | what the
# run ends with: "signed", or the message that it fails with.
cases=(
    "empty password||same|signed"
    "wrong password|random|not-the-password|package-windows: cannot sign pluie.exe"
    "password ending with a line end|random-newline|same|PLUIE_SIGN_PASSWORD ends with a line end"
)
n=0
for case in "${cases[@]}"; do
    IFS='|' read -r name made given expected <<<"$case"
    n=$((n + 1))
    case $made in
    random) make_throwaway_certificate "$WORK/certificate-$n" ;;
    random-newline) make_throwaway_certificate "$WORK/certificate-$n" "$(openssl rand -hex 24)"$'\n' ;;
    *) make_throwaway_certificate "$WORK/certificate-$n" "$made" ;;
    esac
    # The certificate's password as it could show in the log, without its line end.
    secret=${PLUIE_SIGN_PASSWORD%$'\n'}
    if [ "$given" != same ]; then PLUIE_SIGN_PASSWORD=$given; fi
    log=$WORK/package-$n.log
    rm -f "$WORK/build/"*.msi "$WORK/build/"*.zip
    code=0
    bash "$root/scripts/package-windows.sh" "$WORK/build" >"$log" 2>&1 || code=$?
    sed 's/^/  /' "$log"
    if [ "$expected" = signed ]; then
        expect_eq "$name: package-windows.sh exit code" "$code" 0
        expect_eq "$name: signatures verified" \
            "$(grep -c ': signature verified (.*pluie test signing)' "$log")" 4
        msi=$WORK/build/pluie-$version.msi
        if [ -f "$msi" ] &&
            osslsigncode verify -CAfile "$PLUIE_SIGN_CAFILE" -in "$msi" >"$WORK/verify-$n.log" 2>&1; then
            pass "$name: the installer's signature verifies"
        else
            fail "$name: the installer is missing or its signature does not verify"
        fi
    else
        if [ "$code" -ne 0 ]; then pass "$name: refused (exit code $code)"; else fail "$name: package-windows.sh succeeded"; fi
        if grep -qF "$expected" "$log"; then pass "$name: the log says why"; else fail "$name: no '$expected' in the log"; fi
        expect_eq "$name: installers left" "$(find "$WORK/build" -name '*.msi' | wc -l)" 0
    fi
    if grep -qF "$PLUIE_SIGN_CERT" "$log" || { [ -n "$secret" ] && grep -qF "$secret" "$log"; }; then
        fail "$name: the log shows the password or the certificate's path"
    else
        pass "$name: neither the password nor the certificate's path in the log"
    fi
done
finish
