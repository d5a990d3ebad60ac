#!/usr/bin/env bash
# Makes a fresh Wine prefix for the runs of the Windows program: created once per test run
# (it takes several seconds) and shared by the end-to-end scripts and the backend's tests.
# - "Managed"="N": without a window manager, Wine's managed windows stall about 2 s at each
#   close; unmanaged ones place themselves.
# - Wine's own fonts are copied into the prefix's Fonts folder: Debian's Wine does not find
#   them in its data folder, and without them "MS Sans Serif" and the message font (Tahoma)
#   fall back to the desktop's sans font, much wider than the dialog was made for.
# Usage: prefix.sh folder
set -euo pipefail
prefix=${1:?usage: $0 folder}
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No display: wineboot needs none, and no window may appear.
env -u DISPLAY wineboot -i >/dev/null 2>&1
env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
if [ -d /usr/share/wine/fonts ]; then
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
fi
wineserver -w
echo "Wine prefix ready: $prefix"
