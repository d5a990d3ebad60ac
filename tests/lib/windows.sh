# The program's windows as xdotool and xwininfo see them: waits for a window to come or go,
# its geometry, clicks, the mouse pointer over them. Part of display.sh.
#
# Needs: xdotool, xwininfo (x11-utils); python3 with libX11 and libXfixes for the pointer.

# The program's windows, as xdotool name patterns.
DIALOG_WINDOW='^Réglages$'
RAIN_WINDOW='^Form1$'
BOX_WINDOW='^pluie$' # notices and error boxes, captioned with the application title

# The settings dialog's close button, in the dialog's client coordinates.
CLOSE_BUTTON_X=136
CLOSE_BUTTON_Y=248

# poll [--while-running] SECONDS COMMAND...: runs the command every 0.1 s until it succeeds
# (then succeeds, with its output) or SECONDS have passed (then fails). --while-running gives
# up early when the program started by start_program has ended, for waits on something that
# only the program can bring.
poll() {
    local while_running=no limit _
    if [ "$1" = --while-running ]; then
        while_running=yes
        shift
    fi
    limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        if "$@"; then
            return 0
        fi
        if [ "$while_running" = yes ] && [ -n "$PLUIE_PID" ] && ! kill -0 "$PLUIE_PID" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# The id of a visible window whose name matches $1 and that is not window $2, if any.
visible_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-}" | head -n1 || true)
    [ -n "$id" ] && echo "$id"
}

no_visible_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
not_viewable() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# The id of the visible window whose name matches $1, waiting up to $2 seconds (default 10).
find_window() { poll --while-running "${2:-10}" visible_window "$1"; }

# The visible window matching $1 that is not window $2, waiting up to $3 seconds.
find_other_window() { poll --while-running "${3:-10}" visible_window "$1" "$2"; }

# Waits up to $2 seconds until no visible window matches $1.
wait_gone() { poll "${2:-10}" no_visible_window "$1"; }

# Waits up to $2 seconds until window $1 is no longer shown (unmapped or destroyed).
wait_window_gone() { poll "${2:-10}" not_viewable "$1"; }

# "WIDTHxHEIGHT+X+Y" of a window (its client area: there is no window manager).
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    local w h x y
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    echo "${w}x${h}+${x}+${y}"
}

# The geometry of window $1 once a window manager has placed it: a managed window is mapped
# first and moved after, so its first position can be stale. Waits up to $2 seconds (default
# 10) for two reads half a second apart to agree, and prints that geometry.
settled_geometry() {
    local limit=${2:-10} last="" now _
    for _ in $(seq $((limit * 2))); do
        now=$(window_geometry "$1")
        if [ "$now" = "$last" ]; then
            echo "$now"
            return 0
        fi
        last=$now
        sleep 0.5
    done
    echo "$last"
    return 1
}

# Clicks at (x, y) of window $1.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Presses the close button of the settings dialog $1: the choices are applied and written.
click_close_button() {
    click_in "$1" "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
}

# start_at_dialog BYTES [SECONDS]: writes the settings file's bytes (settings_file), starts the
# program (start_pluie) and sets DIALOG to its settings dialog's window once it is shown, up
# to SECONDS (default 10). Without a dialog the script fails and ends there.
DIALOG=""
start_at_dialog() {
    settings_file "$1"
    start_pluie
    DIALOG=$(find_window "$DIALOG_WINDOW" "${2:-10}") || { fail "no settings dialog"; finish; }
}

# dialog_to_rain [SECONDS]: presses the close button of the dialog of start_at_dialog once it
# has settled, and waits up to SECONDS (default 20) for the dialog to go and for the rain
# window. When either does not happen the script fails and ends there.
dialog_to_rain() {
    sleep 0.5
    click_close_button "$DIALOG"
    wait_gone "$DIALOG_WINDOW" "${1:-20}" || { fail "the dialog did not close"; finish; }
    find_window "$RAIN_WINDOW" "${1:-20}" >/dev/null || { fail "no rain window"; finish; }
}

# The visible pixels of the mouse pointer as the X server draws it now (0: hidden by the window
# under it), with the pointer first moved to ($1, $2) when given.
pointer_pixels() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/../support/pointer_shown.py" ${1:+--at "$1" "$2"}
}
