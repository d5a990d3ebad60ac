# Helpers of the end-to-end tests of the Windows program under Wine: those of the Linux
# program's tests (a private Xvfb, the scratch folder, screenshots, pixel checks), with the
# program started by wine in a shared prefix, and the client area of a framed window found
# inside Wine's frame (without a window manager Wine draws the frame itself, inside the X
# window).
#
# Needs, beyond the Linux tests' tools: wine. PLUIE_WINEPREFIX names the prefix, made on first
# use by scripts/wine-run.sh and shared by every script of a test run.

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"
start_session "${1:?usage: $0 path/to/program.exe}"

WINE_RUN=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-run.sh")
export WINEPREFIX=${PLUIE_WINEPREFIX:-${TMPDIR:-/tmp}/pluie-wine-prefix}
# A Wine session that is still ending (the server lingers for a few seconds after its last
# program) keeps the desktop of the program that started it; one started without a display
# would give this script's program no window driver. Wait for it to end.
WINEPREFIX=$(realpath -m "$WINEPREFIX") wineserver -w 2>/dev/null || true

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

# Clicks at client coordinates (x, y) (after client_origin).
click_client() {
    xdotool mousemove "$((ox + $1))" "$((oy + $2))" click 1
}

# Starts the program as a launcher asking for a minimized start does (`start /min`: the
# process's start-up information carries the show state). `start` would run it in its own
# folder: /d names the scratch folder, as a path of Wine's drive Z: (the Unix root).
start_pluie_minimized() {
    local folder="Z:${WORK//\//\\}"
    (cd "$WORK" && exec "$WINE_RUN" start /wait /min /d "$folder" /unix "$PLUIE") \
        >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

# Prints the child controls of the visible windows captioned $1, one per line: class, tab,
# text ("icon" for an icon; a checked radio button also has a tab and "checked"). Run in a
# UTF-8 locale so that wine passes a caption such as "Réglages" on unchanged.
WINDOW_TEXTS=${PLUIE_WINDOW_TEXTS:-$(dirname "$PLUIE")/tests/wine/window_texts.exe}
window_texts() {
    { LC_ALL=C.UTF-8 "$WINE_RUN" "$WINDOW_TEXTS" "$1" || true; } | tr -d '\r'
}

# Restores the program's top-level window captioned $1 (a minimized one comes back at the
# size it would have had), as a task bar's button does.
restore_window() {
    LC_ALL=C.UTF-8 "$WINE_RUN" "$WINDOW_TEXTS" --restore "$1" >/dev/null
}

# The text of the control of class $2 that comes $3-th (from 1) in window $1's list.
control_text() {
    window_texts "$1" | awk -F '\t' -v cls="$2" -v n="$3" '$1 == cls && ++seen == n { print $2 }'
}

# A close request to each of the program's top-level windows, as the system sends when the
# user logs off or a task manager ends the program politely.
close_request() {
    "$WINE_RUN" taskkill /im "$(basename "$PLUIE")" >/dev/null
}
