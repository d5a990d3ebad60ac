#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, checked by lintian (no errors),
# its desktop entries by desktop-file-validate and its manual pages by man; its dependencies
# resolved by apt against this system; then installed with dpkg into a fresh root that holds
# only the packages it depends on (their files and their dpkg records, copied from this
# system); the screen saver's files checked there where the idle-time daemons look for them;
# and the program started there as the menu starts it: the desktop entry's command, a new
# user's empty home folder, a private X server. Removal from that root is checked last.
#
# Usage: check_deb.sh path/to/build   (a configured and built tree; needs root or user
# namespaces for chroot)
set -euo pipefail
build=$(readlink -f "${1:?usage: $0 path/to/build}")
here=$(cd "$(dirname "$0")" && pwd)

(cd "$build" && cpack -G DEB >"$build/cpack.log") || { cat "$build/cpack.log"; exit 1; }
deb=$(ls -t "$build"/pluie_*.deb | head -n1)
echo "package: $deb"

# The end-to-end helpers, on the program inside the fresh root (set up below).
root=$(mktemp -d "${TMPDIR:-/tmp}/pluie-root.XXXXXX")
mkdir -p "$root/usr/bin"
source "$here/../lib/display.sh"
start_session "$root/usr/bin/pluie"
trap 'end_session; rm -rf "$root"' EXIT

# ---- lintian, desktop-file-validate, man.
lintian --fail-on error --no-tag-display-limit "$deb" >"$WORK/lintian.txt" 2>&1 &&
    pass "lintian: no errors" || fail "lintian reports errors"
sed 's/^/  lintian: /' "$WORK/lintian.txt"
dpkg-deb -x "$deb" "$WORK/unpacked"
# The menu's entry, and the screen saver's entry for the daemons that list their savers by
# desktop entries. The saver's entry carries the Screensaver category alone, as the daemons'
# own entries do, so that the desktops' menus do not offer it as a program: the validator's
# hint that it names no main category is expected for it, and only for it.
saver_entry=usr/share/applications/screensavers/pluie-saver.desktop
for entry in usr/share/applications/pluie.desktop "$saver_entry"; do
    expected_hint='^$'
    if [ "$entry" = "$saver_entry" ]; then
        expected_hint='hint: value "Screensaver;" for key "Categories" .* does not contain a registered main category'
    fi
    if [ ! -e "$WORK/unpacked/$entry" ]; then
        fail "missing desktop entry $entry"
    elif out=$(desktop-file-validate "$WORK/unpacked/$entry" 2>&1) &&
        [ -z "$(grep -v -E "$expected_hint" <<<"$out")" ]; then
        pass "desktop-file-validate $entry"
    else
        fail "desktop-file-validate $entry: $out"
    fi
done
# Those daemons list an entry by its category, show it on their desktops only when OnlyShowIn
# names them, and run its command from their module folders.
entry_key() { sed -n "s/^$1=//p" "$WORK/unpacked/$saver_entry" 2>/dev/null; }
expect_eq "saver entry's name" "$(entry_key Name)" "Pluie"
expect_eq "saver entry's categories" "$(entry_key Categories)" "Screensaver;"
# NoDisplay would hide it from mate-screensaver's list.
expect_eq "saver entry shown" "$(entry_key NoDisplay)" ""
expect_eq "saver entry's desktops" "$(entry_key OnlyShowIn)" "MATE;XFCE;"
saver_command=$(entry_key Exec)
saver_command=${saver_command%% *}
for page in usr/share/man/man1/pluie.1.gz usr/share/man/fr/man1/pluie.1.gz \
    usr/share/man/man1/pluie-menu.1.gz usr/share/man/fr/man1/pluie-menu.1.gz \
    usr/share/man/man1/pluie-saver.1.gz usr/share/man/fr/man1/pluie-saver.1.gz; do
    if [ ! -e "$WORK/unpacked/$page" ]; then
        fail "missing manual page $page"
        continue
    fi
    warnings=$(cd "$WORK/unpacked/$(dirname "$page")/.." && LC_ALL=C.UTF-8 MANWIDTH=80 \
        man --warnings -l "$WORK/unpacked/$page" 2>&1 >/dev/null || true)
    expect_eq "man page $page without warnings" "$warnings" ""
done

# ---- Dependencies: apt resolves them against this system.
if apt-get install --simulate --no-install-recommends "$deb" >"$WORK/apt.txt" 2>&1; then
    pass "apt resolves the package's dependencies"
else
    fail "apt cannot install the package: $(tail -n5 "$WORK/apt.txt")"
fi

# ---- A fresh root with only the dependencies.
depends=$(dpkg-deb -f "$deb" Depends)
expect_ge "dependencies declared" "$(tr ',' '\n' <<<"$depends" | grep -c .)" 3
# The first installed package of each alternative, then everything those depend on.
direct=()
while IFS= read -r alternatives; do
    for choice in ${alternatives//|/ }; do
        name=${choice%%(*}
        name=${name// /}
        if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
            direct+=("$name")
            break
        fi
    done
done < <(tr ',' '\n' <<<"$depends" | sed 's/([^)]*)//g')
mapfile -t closure < <(apt-cache depends --recurse --installed --no-recommends --no-suggests \
    --no-conflicts --no-breaks --no-replaces --no-enhances "${direct[@]}" 2>/dev/null |
    grep -v '^[ <]' | sort -u | while read -r p; do
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then echo "$p"; fi
    done)
echo "fresh root: ${#closure[@]} packages, the dependencies of the package and theirs"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" \
    "$root/tmp" "$root/home/user"
chmod 1777 "$root/tmp"
touch "$root/var/lib/dpkg/available"
for p in "${closure[@]}"; do
    dpkg-query -s "$p" >>"$root/var/lib/dpkg/status"
    echo >>"$root/var/lib/dpkg/status"
    for f in /var/lib/dpkg/info/"$p".* /var/lib/dpkg/info/"$p":*.*; do
        if [ -e "$f" ]; then cp "$f" "$root/var/lib/dpkg/info/"; fi
    done
done
# The merged /usr of Debian 12: /bin, /lib, /lib64 and /sbin are links into /usr, made first
# so that the files listed under them land in /usr.
for link in bin lib lib64 sbin; do
    if [ -L "/$link" ]; then
        mkdir -p "$root/usr/$link"
        ln -s "$(readlink "/$link")" "$root/$link"
    fi
done
# Their files (not the folders, which would bring everything in them), links kept as links.
dpkg-query -L "${closure[@]}" | sort -u |
    perl -ne 'chomp; print "$_\0" if m{^/(bin|lib|lib64|sbin)$} ? 0 : -l $_ || (-e $_ && ! -d $_)' |
    (cd / && xargs -0 -r cp -a --parents -t "$root")
ldconfig -r "$root"

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(unshare --map-root-user); fi
if "${as_root[@]}" dpkg --root="$root" --force-not-root -i "$deb" >"$WORK/dpkg.txt" 2>&1; then
    pass "dpkg installs the package into the fresh root, its dependencies checked"
else
    fail "dpkg install: $(cat "$WORK/dpkg.txt")"
fi
expect_eq "dpkg's record" "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' pluie)" \
    "install ok installed"
verify=$(dpkg --root="$root" --verify pluie 2>&1 || true)
expect_eq "installed files match the package" "$verify" ""

# ---- What the idle-time daemons look for in the installed root: the saver in their module
# folder as the desktop entry names it, a relative link that stays inside the root and leads to
# the program in /usr/bin; the X screen-saver daemon's description of it.
module=$root/usr/libexec/xscreensaver/$saver_command
expect_eq "the saver entry's command in the module folder is a link" \
    "$(test -L "$module" && echo yes)" yes
expect_eq "the module link leads to the installed program" \
    "$(readlink -f "$module" 2>/dev/null)" "$(readlink -f "$root/usr/bin/pluie-saver")"
expect_eq "the module link is relative" "$(readlink "$module" | cut -c1)" "."
expect_eq "the saver runs from the module folder" \
    "$(test -x "$module" && test -f "$root/usr/bin/pluie-saver" && echo yes)" yes
expect_eq "the X screen-saver daemon's description" \
    "$(grep -o '<screensaver name="pluie-saver" _label="Pluie">' \
        "$root/usr/share/xscreensaver/config/pluie-saver.xml" 2>/dev/null)" \
    '<screensaver name="pluie-saver" _label="Pluie">'

# ---- The saver's Wayland part, which pluie-saver becomes on a compositor with layer surfaces:
# installed where pluie-saver looks for it (its libexec folder), and it starts in the fresh root
# (its libraries, the Wayland client's among them, come with the package's dependencies). With no
# compositor named it says so in one line, exit code 1.
wayland_saver=$root/usr/libexec/pluie/pluie-saver-wayland
expect_eq "the saver's Wayland part is installed" "$(test -x "$wayland_saver" && echo yes)" yes
wayland_line=$(env -i PATH=/usr/bin:/bin HOME=/home/user LANG=C.UTF-8 \
    "${as_root[@]}" "$(command -v chroot)" "$root" /usr/libexec/pluie/pluie-saver-wayland 2>&1 &&
    echo "exit 0" || echo "exit $?")
expect_eq "the Wayland part in the fresh root, no compositor" "$wayland_line" \
    "pluie-saver: aucun compositeur Wayland (WAYLAND_DISPLAY)
exit 1"

# ---- Started as the menu starts it.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/pluie.desktop")
command=${exec_line%% *}
expect_eq "the menu's command is installed" "$(test -x "$root/usr/bin/$command" && echo yes)" yes
start_xvfb
# The X server's abstract socket is reachable from inside the root; its folder is not.
(exec env -i PATH=/usr/bin:/bin HOME=/home/user DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    "${as_root[@]}" "$(command -v chroot)" "$root" "$command") >"$WORK/menu.log" 2>&1 &
PLUIE_PID=$!
# Inside the root, Qt writes the legacy window name (WM_NAME) as UTF-8 bytes; window managers
# read the UTF-8 name (_NET_WM_NAME), and xdotool matches the legacy one: any é will do.
if dialog=$(find_window '^R.+glages$' 20); then
    # A first start writes the smallest preset covering the 1280 x 1024 screen: 1280X1024.
    expect_eq "new user's settings file" \
        "$(od -An -tx1 "$root/home/user/.config/pluie/Ecran.txt" | tr -s ' \n' ' ')" \
        " 35 0d 0a 30 0d 0a "
    sleep 1
    screenshot "$WORK/dialog.png"
    # The countdown's yellow box and the dialog's text: the font is there.
    expect_ge "countdown box" "$(count_colour "$WORK/dialog.png" 1280x1024+0+0 'rgb(255,255,0)' 5)" 500
    expect_ge "red text" "$(count_colour "$WORK/dialog.png" 1280x1024+0+0 'rgb(255,0,0)' 20)" 300
    click_close_button "$dialog"
    if find_window "$RAIN_WINDOW" >/dev/null; then
        sleep 1
        screenshot "$WORK/rain.png"
        expect_ge "the rain runs" "$(count_lit "$WORK/rain.png" 1280x1024+0+0)" 10000
    else
        fail "no rain window"
    fi
    xdotool key x
    wait_exit 10
    expect_eq "exit code" "$PLUIE_EXIT" 0
else
    fail "no settings dialog from the menu's command: $(cat "$WORK/menu.log")"
fi

if "${as_root[@]}" dpkg --root="$root" --force-not-root -r pluie >"$WORK/remove.txt" 2>&1; then
    expect_eq "nothing left of the package after removal" \
        "$(ls -d "$root/usr/bin/pluie" "$root/usr/bin/pluie-menu" "$root/usr/bin/pluie-saver" \
            "$root/usr/share/man/man1/pluie.1.gz" "$module" "$root/$saver_entry" \
            "$root/usr/share/xscreensaver/config/pluie-saver.xml" "$wayland_saver" 2>/dev/null)" ""
else
    fail "dpkg remove: $(cat "$WORK/remove.txt")"
fi
if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ] && [ -e "$WORK/dialog.png" ]; then
    cp "$WORK/dialog.png" "$PLUIE_SCREENSHOT_DIR/package-dialog.png"
fi
finish
