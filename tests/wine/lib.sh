# Helpers of the end-to-end tests of the Windows program under Wine: those of the Linux
# program's tests (a private Xvfb, the scratch folder, screenshots, pixel checks), with the
# program started by wine in a shared prefix, and the client area of a framed window found
# inside Wine's frame (without a window manager Wine draws the frame itself, inside the X
# window).
#
# Needs, beyond the Linux tests' tools: wine. PLUIE_WINEPREFIX names the prefix, made on first
# use by scripts/wine-run.sh and shared by every script of a test run.

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

WINE_RUN=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-run.sh")
export WINEPREFIX=${PLUIE_WINEPREFIX:-${TMPDIR:-/tmp}/pluie-wine-prefix}

start_pluie() {
    (cd "$WORK" && exec "$WINE_RUN" "$PLUIE") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

# Sets ox, oy to the screen place of the client area of window $1, whose client area is
# $2 x $3: the frame's side and bottom edges are equally wide, the title bar is above.
client_origin() {
    local geometry size x y w h edge
    geometry=$(window_geometry "$1")
    size=${geometry%%+*}
    w=${size%x*}
    h=${size#*x}
    x=${geometry#*+}
    y=${x#*+}
    x=${x%%+*}
    edge=$(((w - $2) / 2))
    ox=$((x + edge))
    oy=$((y + h - $3 - edge))
}

# Region "WxH+X+Y" in client coordinates, as screen coordinates (after client_origin).
at() {
    local size=${1%%+*} rest=${1#*+}
    echo "${size}+$((ox + ${rest%%+*}))+$((oy + ${rest#*+}))"
}

# Clicks at client coordinates (x, y) (after client_origin).
click_client() {
    xdotool mousemove "$((ox + $1))" "$((oy + $2))" click 1
}
