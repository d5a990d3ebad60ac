# The Windows programs under Wine, for the scripts of tests/wine and bench/: the Linux
# program's library (display.sh: a private Xvfb, the scratch folder, screenshots, pixel
# checks), with the program started by wine in a shared prefix, the client area of a framed
# window found inside Wine's frame (without a window manager Wine draws the frame itself,
# inside the X window), and the screen saver's settings folder in the prefix.
#
# Needs, beyond display.sh's tools: wine. PLUIE_WINEPREFIX names the prefix, made on first
# use by scripts/wine-run.sh and shared by every script of a test run.

source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
WINE_RUN=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-run.sh")

# start_wine_session PROGRAM.exe: the session of start_session for a Windows program, in the
# prefix PLUIE_WINEPREFIX (exported as WINEPREFIX).
start_wine_session() {
    start_session "$1"
    export WINEPREFIX=${PLUIE_WINEPREFIX:-${TMPDIR:-/tmp}/pluie-wine-prefix}
    # A Wine session that is still ending (the server lingers for a few seconds after its
    # last program) keeps the desktop of the program that started it; one started without a
    # display would give this script's program no window driver. Wait for it to end.
    WINEPREFIX=$(realpath -m "$WINEPREFIX") wineserver -w 2>/dev/null || true
    WINDOW_TEXTS=${PLUIE_WINDOW_TEXTS:-$(dirname "$PLUIE")/tests/wine/window_texts.exe}
}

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

# --- The screen saver ---------------------------------------------------------------------

# Sets SCR_DIR to the Unix path of the saver's settings folder (the user's application-data
# folder in the prefix), made empty.
scr_settings_dir() {
    local appdata
    appdata=$(cd "$WORK" && "$WINE_RUN" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r\n')
    SCR_DIR=$(winepath -u "$appdata" 2>/dev/null)/pluie
    case "$SCR_DIR" in
    /*/pluie) ;;
    *) echo "no application-data folder in the prefix: '$appdata'"; exit 1 ;;
    esac
    rm -rf "$SCR_DIR"
}

# Writes the saver's settings file (printf format); "none" removes it.
scr_settings() {
    mkdir -p "$SCR_DIR"
    if [ "$1" = none ]; then
        rm -f "$SCR_DIR/Ecran.txt"
    else
        settings_file "$1" "$SCR_DIR"
    fi
}

# The saver's settings file as hexadecimal pairs, or "none".
scr_settings_bytes() { file_bytes "$SCR_DIR/Ecran.txt"; }

# Starts pluie.scr with the given arguments, in the scratch folder (the system starts a saver
# in a folder of its own: the settings must not be looked for there).
start_scr() {
    (cd "$WORK" && exec "$WINE_RUN" "$PLUIE" "$@") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}
