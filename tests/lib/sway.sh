# The saver's runs on Wayland compositors: sway on its headless backend (outputs made by the
# compositor, drawn by its software renderer, no input devices: keys come through wtype's
# virtual keyboard), screenshots per output with grim, and weston's headless backend for a
# compositor without layer-shell. Sourced after display.sh, by a script run as root: the
# compositors and their clients run as a normal user made for the run (sway refuses root),
# in a runtime folder of the run, with no X display.
#
# Needs: sway, swaymsg, grim, wtype, weston (headless backend), setpriv, useradd, pgrep,
# python3.

wl_user=wayland-test
wl_home=""
WL_RUNTIME=""
WAYLAND_SOCKET=""
SWAY_SOCKET=""
SWAY_PID=""
WESTON_PID=""
WL_PIDS=()

# start_wayland_session: the scratch folder (start_session) with the end of the run as its exit
# trap; the test user, with a fresh home folder holding the settings that the dialog writes for
# the 1280X1024 preset at speed 0, and the run's runtime folder, owned by that user.
start_wayland_session() {
    start_session
    trap end_wayland_session EXIT
    chmod 711 "$WORK"
    if ! id "$wl_user" >/dev/null 2>&1; then
        useradd --no-create-home --home-dir /nonexistent --shell /bin/sh "$wl_user"
    fi
    wl_home=$WORK/home
    WL_RUNTIME=$WORK/run
    mkdir -p "$wl_home/.config/pluie" "$WL_RUNTIME"
    printf '5\r\n0\r\n' >"$wl_home/.config/pluie/Ecran.txt"
    chmod 700 "$WL_RUNTIME"
    chown -R "$wl_user:" "$wl_home" "$WL_RUNTIME"
}

# wl_exec COMMAND...: becomes the command, run as the test user with the compositor's
# environment (its socket, sway's IPC socket) and no X display, in a session and process group
# of its own.
wl_exec() {
    exec setsid setpriv --reuid="$wl_user" --regid="$wl_user" --init-groups --reset-env \
        env HOME="$wl_home" USER="$wl_user" LOGNAME="$wl_user" PATH=/usr/bin:/bin \
        LANG=C.UTF-8 XDG_RUNTIME_DIR="$WL_RUNTIME" \
        ${WAYLAND_SOCKET:+WAYLAND_DISPLAY="$WAYLAND_SOCKET"} \
        ${SWAY_SOCKET:+SWAYSOCK="$SWAY_SOCKET"} "$@"
}
# as_wl_user COMMAND...: runs it so and waits for it; its exit code is the command's.
as_wl_user() { (wl_exec "$@"); }
# start_wl_user VARIABLE LOG COMMAND...: starts it so, its output into LOG; the variable
# named gets its id, which is also its process group's.
start_wl_user() {
    local -n started_id=$1
    local log=$2
    shift 2
    (exec >"$log" 2>&1; wl_exec "$@") &
    started_id=$!
    WL_PIDS+=("$started_id")
}

# start_sway COUNT [CONFIG-LINES...]: sway on its headless backend with COUNT outputs
# (HEADLESS-1 ...), the lines given added to a configuration of its own (e.g. "output
# HEADLESS-1 resolution 1280x720 scale 2"); waits until its IPC answers. Sets WAYLAND_SOCKET
# and SWAY_SOCKET.
start_sway() {
    local count=$1 line _
    shift
    local config=$WORK/sway.config
    {
        # No bar, no wallpaper: nothing but what the clients draw.
        echo 'default_border none'
        for line in "$@"; do echo "$line"; done
    } >"$config"
    chmod 644 "$config"
    WAYLAND_SOCKET=""
    SWAY_SOCKET=""
    local pid
    start_wl_user pid "$WORK/sway.log" env WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS="$count" sway ${SWAY_DEBUG:+-d} --config "$config"
    SWAY_PID=$pid
    for _ in $(seq 150); do
        if ! kill -0 "$SWAY_PID" 2>/dev/null; then break; fi
        local ipc socket
        ipc=$(ls "$WL_RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
        socket=$(cd "$WL_RUNTIME" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n1 || true)
        if [ -n "$ipc" ] && [ -n "$socket" ]; then
            WAYLAND_SOCKET=$socket
            SWAY_SOCKET=$ipc
            if as_wl_user swaymsg -t get_outputs >/dev/null 2>&1; then
                return 0
            fi
        fi
        sleep 0.1
    done
    echo "sway did not start" >&2
    cat "$WORK/sway.log" >&2
    return 1
}

# start_nested_sway COUNT: a second sway inside the one of start_sway, on its Wayland backend:
# its COUNT outputs (WL-1 ...) are windows of the first one, and closing such a window
# (close_nested_output) takes that output away as unplugging a monitor does (the headless
# backend's outputs cannot be taken away). The clients then talk to the inner one (sway_msg,
# grim_output, wl_key); stop_nested_sway goes back to the outer one.
NESTED_PID=""
OUTER_WAYLAND_SOCKET=""
OUTER_SWAY_SOCKET=""
start_nested_sway() {
    local count=$1 pid _
    local config=$WORK/nested.config
    echo 'default_border none' >"$config"
    chmod 644 "$config"
    OUTER_WAYLAND_SOCKET=$WAYLAND_SOCKET
    OUTER_SWAY_SOCKET=$SWAY_SOCKET
    start_wl_user pid "$WORK/nested.log" env WLR_BACKENDS=wayland WLR_RENDERER=pixman \
        WLR_WL_OUTPUTS="$count" WLR_LIBINPUT_NO_DEVICES=1 sway --config "$config"
    NESTED_PID=$pid
    for _ in $(seq 150); do
        if ! kill -0 "$NESTED_PID" 2>/dev/null; then break; fi
        local ipc socket
        ipc=$(ls "$WL_RUNTIME"/sway-ipc.*.sock 2>/dev/null | grep -vxF "$OUTER_SWAY_SOCKET" |
            head -n1 || true)
        socket=$(cd "$WL_RUNTIME" && ls wayland-* 2>/dev/null | grep -v '\.lock$' |
            grep -vxF "$OUTER_WAYLAND_SOCKET" | head -n1 || true)
        if [ -n "$ipc" ] && [ -n "$socket" ]; then
            WAYLAND_SOCKET=$socket
            SWAY_SOCKET=$ipc
            if [ "$(sway_outputs | wc -l)" -eq "$count" ]; then
                return 0
            fi
        fi
        sleep 0.1
    done
    echo "the nested sway did not start" >&2
    cat "$WORK/nested.log" >&2
    return 1
}
# close_nested_output NAME: closes the outer sway's window of the nested one's output NAME.
close_nested_output() {
    WAYLAND_SOCKET=$OUTER_WAYLAND_SOCKET SWAY_SOCKET=$OUTER_SWAY_SOCKET \
        sway_msg "[title=\"^wlroots - $1\$\"] kill" >/dev/null
}
# Ends the nested sway; the clients talk to the outer one again.
stop_nested_sway() {
    if [ -n "$NESTED_PID" ]; then
        kill -TERM -- "-$NESTED_PID" 2>/dev/null || true
        wait "$NESTED_PID" 2>/dev/null || true
        NESTED_PID=""
        WAYLAND_SOCKET=$OUTER_WAYLAND_SOCKET
        SWAY_SOCKET=$OUTER_SWAY_SOCKET
    fi
}

# swaymsg as the test user.
sway_msg() { as_wl_user swaymsg "$@"; }

# The names of sway's active outputs, one a line, in its order.
sway_outputs() {
    sway_msg -t get_outputs -r | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    if o.get("active"):
        print(o["name"])'
}

# create_output: a new output on the headless backend; prints its name.
create_output() {
    local before after
    before=$(sway_outputs)
    sway_msg create_output >/dev/null || return 1
    for _ in $(seq 50); do
        after=$(comm -13 <(echo "$before" | sort) <(sway_outputs | sort))
        if [ -n "$after" ]; then
            echo "$after" | head -n1
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# grim_output NAME FILE: a screenshot of output NAME, in its device pixels.
grim_output() {
    rm -f "$2"
    as_wl_user grim -o "$1" - >"$2" && [ -s "$2" ]
}

# wl_key KEY...: presses and releases the keys through a virtual keyboard (wtype -k). With no
# input devices the seat has a keyboard only while wtype's virtual one exists, and a client
# asks for its keyboard when the seat tells it so: a key sent at once would reach no client,
# so the keys come half a second after the virtual keyboard appears.
wl_key() {
    local args=(-s 500) key
    for key in "$@"; do args+=(-k "$key"); done
    as_wl_user wtype "${args[@]}"
}

# The processes of the test user that belong to this run (they carry its runtime folder).
wl_processes() {
    local pid
    for pid in $(pgrep -u "$wl_user" 2>/dev/null || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "XDG_RUNTIME_DIR=$WL_RUNTIME"; then
            echo "$pid"
        fi
    done
}
# wl_processes_named NAME: those of them whose name is NAME.
wl_processes_named() {
    local pid
    for pid in $(wl_processes); do
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ]; then echo "$pid"; fi
    done
}

# stop_sway: ends the compositor and everything of the run that is still going.
stop_sway() {
    local pid i _
    stop_nested_sway
    # The last started first: a client before its compositor.
    for ((i = ${#WL_PIDS[@]} - 1; i >= 0; i--)); do
        kill -TERM -- "-${WL_PIDS[i]}" 2>/dev/null || true
    done
    for _ in $(seq 50); do
        [ -z "$(wl_processes)" ] && break
        sleep 0.1
    done
    for pid in $(wl_processes); do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${WL_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    WL_PIDS=()
    SWAY_PID=""
    WESTON_PID=""
    WAYLAND_SOCKET=""
    SWAY_SOCKET=""
    rm -f "$WL_RUNTIME"/wayland-* "$WL_RUNTIME"/sway-ipc.* 2>/dev/null || true
}

# start_weston_headless [--xwayland]: weston on its headless backend, whose shell offers no
# layer-shell; with --xwayland also its X server, whose display then is WL_X_DISPLAY. Sets
# WAYLAND_SOCKET.
WL_X_DISPLAY=""
start_weston_headless() {
    local pid _ xwayland=${1:-}
    WAYLAND_SOCKET=""
    SWAY_SOCKET=""
    WL_X_DISPLAY=""
    # XWayland's socket folder (made by any X server; a fresh machine may have none yet).
    if [ -n "$xwayland" ] && [ ! -d /tmp/.X11-unix ]; then
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    fi
    rm -f "$WL_RUNTIME/weston.log"
    start_wl_user pid "$WORK/weston.out" weston --backend=headless-backend.so --use-pixman \
        --width=1280 --height=720 --idle-time=0 --no-config --socket=pluie-weston \
        --log="$WL_RUNTIME/weston.log" $xwayland
    WESTON_PID=$pid
    for _ in $(seq 150); do
        if ! kill -0 "$WESTON_PID" 2>/dev/null; then break; fi
        if [ -S "$WL_RUNTIME/pluie-weston" ]; then
            if [ -n "$xwayland" ]; then
                WL_X_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
                    "$WL_RUNTIME/weston.log" 2>/dev/null | tail -n1 || true)
                if [ -z "$WL_X_DISPLAY" ]; then sleep 0.1; continue; fi
            fi
            WAYLAND_SOCKET=pluie-weston
            return 0
        fi
        sleep 0.1
    done
    echo "weston did not start" >&2
    cat "$WL_RUNTIME/weston.log" "$WORK/weston.out" >&2
    return 1
}

# The run's end: what the test user runs, then the scratch folder.
end_wayland_session() {
    stop_sway
    end_session
}
