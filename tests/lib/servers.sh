# The X servers of the scripts: Xvfb on a free display, a nested Xephyr inside it (the monitors
# of one desktop) and, when PLUIE_WM asks for one, a window manager. Part of display.sh.
#
# Needs: Xvfb, xdpyinfo (x11-utils); Xephyr and openbox for the scripts that ask for them.

XVFB_PID=${XVFB_PID:-}
SERVER_PID=${SERVER_PID:-}
SERVER_DISPLAY=${SERVER_DISPLAY:-}
XEPHYR_PID=${XEPHYR_PID:-}
HOST_DISPLAY=${HOST_DISPLAY:-}
WM_PID=${WM_PID:-}

# stop_process NAME: ends the process whose id the variable NAME holds (SIGTERM, then waits
# for it), if it holds one, and empties the variable.
stop_process() {
    local -n process_id=$1
    if [ -n "$process_id" ]; then
        kill "$process_id" 2>/dev/null || true
        wait "$process_id" 2>/dev/null || true
        process_id=""
    fi
}

# start_x_server LOG PROGRAM ARGUMENTS...: starts the X server PROGRAM ":N" ARGUMENTS... on a
# display N that no other server uses, its output into LOG, and waits until it answers; sets
# SERVER_PID and SERVER_DISPLAY (":N"). The number is drawn at random from a high range, so
# that servers of other runs on the machine, starting and ending around the same time, are not
# met; the server's lock file must name our own process. PLUIE_DISPLAYS=FIRST-LAST narrows the
# range (a machine whose users share out the display numbers).
start_x_server() {
    local log=$1 program=$2 range=${PLUIE_DISPLAYS:-200-999} n _
    local first=${range%-*} last=${range#*-}
    shift 2
    for _ in $(seq 20); do
        n=$((first + RANDOM % (last - first + 1)))
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        "$program" ":$n" "$@" >"$log" 2>&1 &
        SERVER_PID=$!
        for _ in $(seq 200); do
            if ! kill -0 "$SERVER_PID" 2>/dev/null; then
                break
            fi
            if [ "$({ tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$SERVER_PID" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                SERVER_DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    done
    echo "$program did not start" >&2
    cat "$log" >&2
    return 1
}

# start_xvfb [WIDTHxHEIGHTxDEPTH [SERVER-ARGUMENTS...]]: starts Xvfb (start_x_server) and
# exports DISPLAY; the arguments after the first screen's size go to the server (more screens,
# +xinerama). -noreset: the server must not restart when its last client (the readiness probe)
# disconnects. With PLUIE_WM set, the window manager it names is started on the new server
# (start_window_manager).
start_xvfb() {
    local size=${1:-1280x1024x24} log
    if [ -n "$WORK" ]; then log=$WORK/xvfb.log; else log=$(mktemp); fi
    start_x_server "$log" Xvfb -screen 0 "$size" "${@:2}" -nolisten tcp -noreset || return 1
    XVFB_PID=$SERVER_PID
    export DISPLAY=$SERVER_DISPLAY
    start_window_manager
}

# Ends the server started by start_xvfb, if any.
stop_xvfb() { stop_process XVFB_PID; }

# start_xephyr [SERVER-ARGUMENTS...] WIDTHxHEIGHT...: starts a nested X server (Xephyr,
# start_x_server) in the server of start_xvfb, with one screen per size given, joined side by
# side by Xinerama when there are several (the monitors of one desktop); the other arguments go
# to the server as they are ("-extension RANDR": without RandR, Wine reads the Xinerama heads
# as monitors). Exports DISPLAY as the nested server's, the outer one's staying in
# HOST_DISPLAY.
start_xephyr() {
    local screens=() size sizes=0
    for size in "$@"; do
        if [[ $size =~ ^[0-9]+x[0-9]+(x[0-9]+)?$ ]]; then
            screens+=(-screen "$size")
            sizes=$((sizes + 1))
        else
            screens+=("$size")
        fi
    done
    if [ "$sizes" -gt 1 ]; then screens+=(+xinerama); fi
    start_x_server "${WORK:-/tmp}/xephyr.log" Xephyr "${screens[@]}" -nolisten tcp -noreset ||
        return 1
    XEPHYR_PID=$SERVER_PID
    HOST_DISPLAY=$DISPLAY
    export DISPLAY=$SERVER_DISPLAY
}

# Ends the nested server of start_xephyr, if any; DISPLAY is the outer server's again.
stop_xephyr() {
    if [ -n "$XEPHYR_PID" ]; then
        stop_process XEPHYR_PID
        export DISPLAY=$HOST_DISPLAY
    fi
}

# PLUIE_WM=openbox: the server gets that window manager (Debian's openbox), started and
# managing the screen before the program starts. The rain window must still cover the screen
# and the dialog still take the keyboard. Without PLUIE_WM there is none.
start_window_manager() {
    local _
    case "${PLUIE_WM:-}" in
    "") return 0 ;;
    openbox) openbox --sm-disable >"${WORK:-/tmp}/wm.log" 2>&1 & ;;
    *)
        echo "PLUIE_WM: unknown window manager '$PLUIE_WM'" >&2
        return 1
        ;;
    esac
    WM_PID=$!
    # A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
    for _ in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            echo "window manager: $PLUIE_WM"
            return 0
        fi
        if ! kill -0 "$WM_PID" 2>/dev/null; then break; fi
        sleep 0.1
    done
    echo "$PLUIE_WM did not start" >&2
    cat "${WORK:-/tmp}/wm.log" >&2
    return 1
}

# Ends the window manager started by start_window_manager, if any.
stop_window_manager() { stop_process WM_PID; }
