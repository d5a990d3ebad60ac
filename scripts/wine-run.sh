#!/usr/bin/env bash
# Runs a Windows program under wine: the emulator of the cross build (tests, test discovery)
# and of the scripts that start pluie.exe.
#
#   wine-run.sh [--prefix DIR] program.exe [arguments...]
#
# The prefix is DIR, else WINEPREFIX, else ~/.wine. It is made on first use, under a lock so
# that tests started in parallel make it once: wineboot without the Mono and Gecko installers
# (nothing is downloaded), and the X11 driver's "Managed" value set to "N" so that closing a
# window does not stall for about 2 s when no window manager runs. Wine's own messages are off
# unless WINEDEBUG is set.
set -euo pipefail

if [ "${1:-}" = "--prefix" ]; then
    export WINEPREFIX=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: wine-run.sh [--prefix DIR] program.exe [arguments...]" >&2
    exit 2
fi
# Wine takes only an absolute prefix.
WINEPREFIX=$(realpath -m "${WINEPREFIX:-$HOME/.wine}")
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=${PLUIE_WINE:-wine}

if [ ! -f "$WINEPREFIX/.pluie-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.pluie-ready" ]; then
            # The display is not needed to make the prefix; without one wine does not try to
            # open a window for its progress.
            env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1
            env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
                >/dev/null 2>&1
            # Wine's own fonts, in the prefix's Fonts folder: Debian's Wine does not find them
            # in its data folder, and without them "MS Sans Serif" and the message font
            # (Tahoma) fall back to the desktop's sans font, much wider than the dialog's
            # texts were made for.
            if [ -d /usr/share/wine/fonts ]; then
                cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
            fi
            # The registry reaches the disk when the server ends.
            wineserver -w
            touch "$WINEPREFIX/.pluie-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec "$wine" "$@"
