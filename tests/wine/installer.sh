#!/usr/bin/env bash
# The Windows downloads as a user meets them, under Wine in a prefix of their own, on a
# 1920 x 1080 screen:
# - scripts/package-windows.sh builds the zip and the installer, signed with a throwaway
#   certificate, and verifies each signature; a signed program with one byte changed no longer
#   verifies;
# - the installer installs silently (msiexec /i /qn): the programs and LISEZMOI.txt in
#   Program Files\Pluie, pluie.scr in the system folder, the Start-menu entry, the uninstall
#   entry;
# - the Start-menu entry's command makes %APPDATA%\pluie\Ecran.txt with the preset that covers
#   the screen (1680X1050, index 7) and shows the dialog; its close button writes the speed
#   typed; a key ends the rain; started minimized, it hands the show state on to the program;
#   when the settings folder cannot be made, a box says why;
# - another build of the same version (a product code of its own, as every build has)
#   replaces the installed one: one uninstall entry, the rebuild's, and its files once;
# - a newer version (the same files, version 1.0.1) replaces the installed one, leaving one
#   uninstall entry; the older one is then refused;
# - removing it (msiexec /x /qn) leaves the prefix's files and registry as they were before the
#   first install, but for the user's settings folder, which is kept as it was.
# Usage: installer.sh path/to/build-win   (pluie.exe, pluie.scr and pluie-menu.exe built there)
source "$(dirname "$0")/lib.sh" "${1:?usage: $0 path/to/build-win}/pluie.exe"
build=$(readlink -f "$1")
root=$(readlink -f "$(dirname "$0")/../..")
source "$root/tests/lib/signing.sh"

# A prefix of this run's own, without the menu builder (it would write desktop menu entries
# into this user's home for the shortcuts the installer makes).
export WINEPREFIX=$WORK/prefix
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
windows_path() { local p="Z:$1" && echo "${p//\//\\}"; }
reg_files() { wineserver -w && cat "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg; }
# Runs msiexec with the arguments given; prints its exit code.
msiexec_code() {
    local code=0
    "$WINE_RUN" msiexec "$@" >>"$WORK/msiexec.log" 2>&1 || code=$?
    echo "$code"
}
settings_are() { [ "$(file_bytes "$settings")" = "$1" ]; }
uninstall_entries() {
    "$WINE_RUN" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Pluie$/ { print key }'
}
product_code() {
    msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }'
}
uninstall_version() {
    "$WINE_RUN" reg query "$1" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        awk '$1 == "DisplayVersion" { print $3 }'
}

# ---- The downloads, signed.
make_throwaway_certificate "$WORK/certificate"
if bash "$root/scripts/package-windows.sh" "$build" >"$WORK/package.log" 2>&1; then
    pass "package-windows.sh built and verified the signed downloads"
else
    fail "package-windows.sh failed: $(tail -n 5 "$WORK/package.log")"
    finish
fi
sed 's/^/  /' "$WORK/package.log"
if grep -qF -e "$PLUIE_SIGN_PASSWORD" -e "$PLUIE_SIGN_CERT" "$WORK/package.log"; then
    fail "the package script printed the certificate's password or path"
else
    pass "neither the password nor the certificate's path printed"
fi
expect_eq "signatures verified" "$(grep -c 'signature verified' "$WORK/package.log")" 4
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$build/pluie-$version.msi
mkdir "$WORK/files"
msiextract -C "$WORK/files" "$msi" >/dev/null
cp "$WORK/files/Pluie/pluie.exe" "$WORK/tampered.exe"
printf 'X' | dd of="$WORK/tampered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode verify -CAfile "$PLUIE_SIGN_CAFILE" -in "$WORK/tampered.exe" >/dev/null 2>&1; then
    fail "a signed program with one byte changed still verifies"
else
    pass "a signed program with one byte changed no longer verifies"
fi

# ---- A fresh prefix; its files and registry before anything is installed.
start_xvfb 1920x1080x24
"$WINE_RUN" cmd /c exit
(cd "$WINEPREFIX/drive_c" && find . | sort) >"$WORK/files-before.txt"
reg_files | grep -ci pluie >"$WORK/reg-before.txt" || true

# ---- Installed.
expect_eq "msiexec /i /qn exit code" "$(msiexec_code /i "$(windows_path "$msi")" /qn)" 0
program_files="$WINEPREFIX/drive_c/Program Files/Pluie"
for file in pluie.exe pluie-menu.exe LISEZMOI.txt; do
    if cmp -s "$program_files/$file" "$WORK/files/Pluie/$file"; then
        pass "Program Files\\Pluie\\$file installed"
    else
        fail "Program Files\\Pluie\\$file missing or not the installer's"
    fi
done
if cmp -s "$WINEPREFIX/drive_c/windows/system32/pluie.scr" "$WORK/files/pluie.scr"; then
    pass "pluie.scr installed in the system folder"
else
    fail "pluie.scr missing from the system folder"
fi
# The entry belongs in the common Start menu of a per-machine install; Wine puts it in the
# installing user's.
shortcut=$(find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" -name Pluie.lnk \
    -path '*Start Menu/Programs/*' 2>/dev/null | head -n1)
[ -n "$shortcut" ] && pass "Start-menu entry Pluie.lnk" || fail "no Start-menu entry"
entries=$(uninstall_entries)
expect_eq "one uninstall entry" "$(grep -c . <<<"$entries")" 1
expect_eq "the uninstall entry's version" "$(uninstall_version "$entries")" "$version"
registry=$(reg_files)
if grep -qi pluie <<<"$registry"; then pass "the installer's registrations are in the registry"; else fail "no registration of Pluie in the registry"; fi

# ---- The Start-menu entry's command, as the Start menu runs it.
appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n1)
settings=$appdata/pluie/Ecran.txt
expect_eq "no settings before the first start" "$(file_bytes "$settings")" none
if [ -n "$shortcut" ]; then
    ("$WINE_RUN" start /unix "$shortcut" >"$WORK/start.log" 2>&1 &)
    if dialog=$(find_window "$DIALOG_WINDOW" 60); then
        pass "the Start-menu entry shows the dialog"
        expect_eq "the starting settings: 1680X1050, speed 0" "$(file_bytes "$settings")" \
            "37 0d 0a 30 0d 0a"
        client_origin "$dialog" 274 271
        sleep 0.5
        xdotool type --delay 80 3
        sleep 0.5
        click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
        wait_gone "$DIALOG_WINDOW" 20 || fail "the dialog is still shown"
        poll 10 settings_are "37 0d 0a 33 0d 0a" || true
        expect_eq "the close button wrote %APPDATA%\\pluie\\Ecran.txt" "$(file_bytes "$settings")" \
            "37 0d 0a 33 0d 0a"
        if find_window "$RAIN_WINDOW" 20 >/dev/null; then
            xdotool key x
            wait_gone "$RAIN_WINDOW" 20 && pass "a key ends the rain" || fail "the rain did not end"
        else
            fail "no rain window after the dialog"
        fi
    else
        fail "no dialog from the Start-menu entry: $(cat "$WORK/start.log")"
    fi
fi
wineserver -w

# ---- The launcher started minimized (as a shortcut set to "Minimized" starts it) hands the
# show state on: after the dialog the rain window is there but does not cover the screen.
("$WINE_RUN" start /min /unix "$program_files/pluie-menu.exe" >"$WORK/start-min.log" 2>&1 &)
if dialog=$(find_window "$DIALOG_WINDOW" 60); then
    client_origin "$dialog" 274 271
    sleep 0.5
    click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
    wait_gone "$DIALOG_WINDOW" 20 || fail "the dialog is still shown"
    rain=""
    poll 20 test -n "$(xdotool search --name "$RAIN_WINDOW" 2>/dev/null | head -n1)" || true
    rain=$(xdotool search --name "$RAIN_WINDOW" 2>/dev/null | head -n1 || true)
    if [ -z "$rain" ]; then
        fail "no rain window after a minimized start"
    else
        sleep 1
        geometry=$(window_geometry "$rain")
        if [ "$geometry" = "1920x1080+0+0" ]; then
            fail "the rain of a minimized start covers the screen"
        else
            pass "the rain of a minimized start does not cover the screen ($geometry)"
        fi
    fi
    "$WINE_RUN" taskkill /im pluie.exe >/dev/null 2>&1 || true
else
    fail "no dialog from a minimized start: $(cat "$WORK/start-min.log")"
fi
wineserver -w

# ---- The launcher when the settings folder cannot be made (a file has its name): a box says
# why, and the program is not started.
mv "$appdata/pluie" "$WORK/settings-kept"
printf 'x' >"$appdata/pluie"
("$WINE_RUN" "$program_files/pluie-menu.exe" >"$WORK/launcher.log" 2>&1 &)
if find_window "$BOX_WINDOW" 30 >/dev/null; then
    texts=$(window_texts pluie | tr '\t\n' '|;')
    echo "  the box: $texts"
    case $texts in
    *'Impossible de préparer le dossier des réglages C:\users\'*'\AppData\Roaming\pluie :'*)
        pass "the launcher's box names the settings folder" ;;
    *) fail "the launcher's box: $texts" ;;
    esac
    xdotool key Return
    wait_gone "$BOX_WINDOW" 20 || fail "the launcher's box is still shown"
    expect_eq "no settings dialog without a settings folder" "$(visible_window "$DIALOG_WINDOW" || true)" ""
else
    fail "no box from the launcher without a settings folder: $(cat "$WORK/launcher.log")"
fi
wineserver -w
rm "$appdata/pluie"
mv "$WORK/settings-kept" "$appdata/pluie"

# ---- Another build of the same version replaces it. Its LISEZMOI.txt has one line more, so
# that its files are told from the first build's.
mkdir "$WORK/rebuild"
cp "$WORK/files/Pluie/"* "$WORK/files/pluie.scr" "$WORK/rebuild/"
printf 'rebuilt\r\n' >>"$WORK/rebuild/LISEZMOI.txt"
(cd "$WORK/rebuild" && wixl -a x64 -D Version="$version" -o "$WORK/rebuild.msi" \
    "$root/packaging/windows/pluie.wxs") >"$WORK/wixl.log" 2>&1 || fail "wixl: $(cat "$WORK/wixl.log")"
rebuild_code=$(product_code "$WORK/rebuild.msi")
if [ -n "$rebuild_code" ] && [ "$rebuild_code" != "$(product_code "$msi")" ]; then
    pass "the rebuild has a product code of its own"
else
    fail "the rebuild's product code '$rebuild_code' is not a new one"
fi
expect_eq "msiexec /i /qn of the rebuild of $version" \
    "$(msiexec_code /i "$(windows_path "$WORK/rebuild.msi")" /qn)" 0
entries=$(uninstall_entries)
expect_eq "one uninstall entry after the rebuild" "$(grep -c . <<<"$entries")" 1
expect_eq "the uninstall entry is the rebuild's" "${entries##*\\}" "$rebuild_code"
expect_eq "the uninstall entry's version after the rebuild" "$(uninstall_version "$entries")" "$version"
expect_eq "the files of Program Files\\Pluie after the rebuild" \
    "$(cd "$program_files" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')" \
    "LISEZMOI.txt pluie-menu.exe pluie.exe "
if cmp -s "$program_files/LISEZMOI.txt" "$WORK/rebuild/LISEZMOI.txt"; then
    pass "the rebuild's LISEZMOI.txt installed"
else
    fail "Program Files\\Pluie\\LISEZMOI.txt is not the rebuild's"
fi
expect_eq "pluie.scr files in the prefix" "$(find "$WINEPREFIX/drive_c" -iname pluie.scr | wc -l)" 1
expect_eq "Start-menu entries Pluie.lnk" "$(find "$WINEPREFIX/drive_c" -name Pluie.lnk | wc -l)" 1
expect_eq "the settings kept by the rebuild" "$(file_bytes "$settings")" "37 0d 0a 33 0d 0a"

# ---- A newer version replaces it; the older one is refused.
mkdir "$WORK/newer"
cp "$WORK/files/Pluie/"* "$WORK/files/pluie.scr" "$WORK/newer/"
(cd "$WORK/newer" && wixl -a x64 -D Version=1.0.1 -o "$WORK/newer.msi" \
    "$root/packaging/windows/pluie.wxs") >"$WORK/wixl.log" 2>&1 || fail "wixl: $(cat "$WORK/wixl.log")"
expect_eq "msiexec /i /qn of version 1.0.1" "$(msiexec_code /i "$(windows_path "$WORK/newer.msi")" /qn)" 0
entries=$(uninstall_entries)
expect_eq "one uninstall entry after the upgrade" "$(grep -c . <<<"$entries")" 1
expect_eq "the uninstall entry's version after the upgrade" "$(uninstall_version "$entries")" 1.0.1
code=$(msiexec_code /i "$(windows_path "$msi")" /qn)
if [ "$code" -ne 0 ]; then pass "the older version refused (exit code $code)"; else fail "the older version installed over the newer one"; fi
expect_eq "version 1.0.1 still installed" "$(uninstall_version "$(uninstall_entries)")" 1.0.1

# ---- Removed: nothing of it is left but the user's settings.
expect_eq "msiexec /x /qn exit code" "$(msiexec_code /x "$(windows_path "$WORK/newer.msi")" /qn)" 0
expect_eq "no uninstall entry left" "$(uninstall_entries)" ""
(cd "$WINEPREFIX/drive_c" && find . | sort) >"$WORK/files-after.txt"
# Besides the settings, the system's own installer cache folder may appear (Windows has it from
# the start); anything inside it would show.
settings_folder=./${appdata#"$WINEPREFIX/drive_c/"}/pluie
left=$(diff "$WORK/files-before.txt" "$WORK/files-after.txt" | grep '^[<>]' |
    grep -vxF -e "> $settings_folder" -e "> $settings_folder/Ecran.txt" \
        -e "> ./windows/Installer" || true)
expect_eq "files left or removed besides the settings" "$left" ""
expect_eq "the settings kept" "$(file_bytes "$settings")" "37 0d 0a 33 0d 0a"
expect_eq "registry entries naming Pluie left" "$(reg_files | grep -ci pluie || true)" \
    "$(cat "$WORK/reg-before.txt")"
finish
