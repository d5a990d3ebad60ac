#!/usr/bin/env bash
# pluie.scr on a monitor of 192 dpi (200 %), then of 144 dpi (150 %, the nearest whole scale
# is 2 there too), in a Wine prefix of its own whose LogPixels says so: the saver, per-monitor
# DPI aware, draws each pixel of its rain as 2 x 2 pixels of the screen, so its cells are 34
# pixels wide, 40 apart, with black 6-pixel strips between them, and no pixel is blended with
# its neighbours. Its settings dialog is not DPI aware: it is the
# dialog of a 96-dpi desktop (which Windows then stretches, as it stretches pluie.exe's
# window), the same size and the same pixels as in the shared prefix's 96 dpi.
# Usage: scr_dpi.sh path/to/pluie.scr
source "$(dirname "$0")/scr_lib.sh"

SHARED_PREFIX=$(realpath -m "$WINEPREFIX")
export WINEPREFIX=$WORK/prefix
"$WINE_RUN" cmd /c exit >/dev/null 2>&1

# The prefix's DPI set to $1 (read when the next Wine session starts).
set_dpi() {
    local key
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        "$WINE_RUN" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    done
    wineserver -w 2>/dev/null || true
}

# The full-screen rain at $1 dpi, drawn at scale 2; its screenshot in $WORK/dpi-$1.png.
rain_at_scale_2() {
    local dpi=$1 strips=0 wide=0 left image=$WORK/dpi-$1.png
    xdotool mousemove 640 512
    start_scr /s
    wait_lit 1280x1024+0+0 90 5000 || { fail "no rain at $dpi dpi"; stop_program; return 0; }
    sleep 2
    screenshot "$image"
    # Lit pixels of each strip and of the part of each 40-pixel pitch that a 17-pixel cell at
    # scale 1 would leave black (17 to 19).
    for left in $(seq 0 40 1240); do
        strips=$((strips + $(count_lit "$image" "6x1024+$((left + 34))+0")))
        wide=$((wide + $(count_lit "$image" "3x1024+$((left + 17))+0")))
    done
    expect_eq "nothing lit in the 6-pixel strips at $dpi dpi" "$strips" 0
    expect_ge "cells wider than 17 pixels at $dpi dpi" "$wide" 200
    expect_ge "rain across the screen's width at $dpi dpi" "$(count_lit "$image" 80x1024+1200+0)" 50
    expect_ge "rain down to the screen's bottom at $dpi dpi" \
        "$(count_lit "$image" 1280x100+0+924)" 50
    # Each 2 x 2 block is one pixel of the rain: halving and doubling by sampling gives the
    # same picture back.
    "$CONVERT" "$image" -sample 50% -sample 200% "$WORK/resampled.png"
    expect_eq "every pixel drawn as a 2 x 2 block at $dpi dpi" \
        "$(count_differences "$image" "$WORK/resampled.png" 1280x1024+0+0)" 0
    xdotool key a
    wait_exit 20
    expect_eq "exit code after a key at $dpi dpi" "$PLUIE_EXIT" 0
    stop_program
}

set_dpi 192
start_xvfb
scr_settings_dir
scr_settings '0\r\n0\r\n'
rain_at_scale_2 192

# The dialog of the program started, the rows below its countdown (which may differ by a
# second), cut from a screenshot into $1; its window's geometry in DIALOG_GEOMETRY. Then a close
# request ends the program.
dialog_picture() {
    local dialog geometry size x y
    DIALOG_GEOMETRY=none
    dialog=$(find_window "$DIALOG_WINDOW" 60) || { fail "no settings dialog"; stop_program; return 0; }
    sleep 1
    geometry=$(window_geometry "$dialog")
    DIALOG_GEOMETRY=$geometry
    screenshot "$WORK/screen.png"
    size=${geometry%%+*}
    x=${geometry#*+}
    y=${x#*+}
    x=${x%%+*}
    "$CONVERT" "$WORK/screen.png" -crop "${size%x*}x$((${size#*x} - 140))+${x}+$((y + 140))" \
        +repage "$1"
    close_request
    wait_exit 20
    expect_eq "exit code after the close request" "$PLUIE_EXIT" 0
}
start_scr /c
dialog_picture "$WORK/dialog-192.png"
geometry_192=$DIALOG_GEOMETRY

# 150 %: the nearest whole scale is 2, not 1.
set_dpi 144
rain_at_scale_2 144

export WINEPREFIX=$SHARED_PREFIX
wineserver -w 2>/dev/null || true
scr_settings_dir
scr_settings '0\r\n0\r\n'
start_scr /c
dialog_picture "$WORK/dialog-96.png"
expect_eq "the dialog at 192 dpi has its size at 96 dpi" "${geometry_192%%+*}" "${DIALOG_GEOMETRY%%+*}"
expect_eq "the dialog at 192 dpi is drawn as at 96 dpi" \
    "$(count_differences "$WORK/dialog-192.png" "$WORK/dialog-96.png" "${geometry_192%%+*}+0+0")" 0

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/dpi-192.png" "$PLUIE_SCREENSHOT_DIR/scr-192-dpi.png"
    cp "$WORK/dpi-144.png" "$PLUIE_SCREENSHOT_DIR/scr-144-dpi.png"
fi
finish
