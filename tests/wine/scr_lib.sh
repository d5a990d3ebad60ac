# Helpers of the tests of pluie.scr under Wine, on top of lib.sh (whose library,
# tests/lib/wine.sh, holds the saver's settings folder and its start): its processes and the
# test host that stands in for the system's settings page.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The Linux processes whose command line matches the pattern $1 (pgrep -f) and that run on
# this test's display, one per line: those of another test's run, on a display of its own,
# are not counted.
scr_processes() {
    local pid
    for pid in $(pgrep -f "$1" || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "DISPLAY=$DISPLAY"; then
            echo "$pid"
        fi
    done
}

# Starts the test host that stands in for the system's settings page (PreviewHost.cpp, path
# $1) in the scratch folder; sets HOST_PID, PREVIEW_HWND (its preview child), HOST_HWND (its
# top-level window), DESKTOP_HWND (the desktop window) and SHELL_HWND (the shell's desktop
# window, 0 for none), and waits until its window is seen. False when it does not come.
HOST_PID=""
start_host() {
    local _
    (cd "$WORK" && exec "$WINE_RUN" "$1") >"$WORK/host.out" 2>"$WORK/host.log" &
    HOST_PID=$!
    PREVIEW_HWND=""
    HOST_HWND=""
    DESKTOP_HWND=""
    SHELL_HWND=""
    for _ in $(seq 600); do
        SHELL_HWND=$(sed -n 4p "$WORK/host.out" 2>/dev/null | tr -d '\r' || true)
        [ -n "$SHELL_HWND" ] && break
        sleep 0.1
    done
    PREVIEW_HWND=$(sed -n 1p "$WORK/host.out" 2>/dev/null | tr -d '\r' || true)
    HOST_HWND=$(sed -n 2p "$WORK/host.out" 2>/dev/null | tr -d '\r' || true)
    DESKTOP_HWND=$(sed -n 3p "$WORK/host.out" 2>/dev/null | tr -d '\r' || true)
    [ -n "$HOST_HWND" ] && find_window '^preview host$' 30 >/dev/null
}

# Ends the host (it watches for a file named end-host).
stop_host() {
    if [ -n "$HOST_PID" ]; then
        touch "$WORK/end-host"
        wait "$HOST_PID" 2>/dev/null || true
        HOST_PID=""
    fi
}

# Asks the host for request $1 (a file it takes once) and prints the lines of its output that
# start with $2 and come after the request, once one such line came (up to $3 seconds, 20 if
# not given).
host_request() {
    local before _
    before=$(wc -l <"$WORK/host.out")
    touch "$WORK/$1"
    for _ in $(seq $((${3:-20} * 10))); do
        if tail -n +"$((before + 1))" "$WORK/host.out" | grep -q "^$2"; then
            sleep 0.2 # the rest of the answer, flushed with its first line
            break
        fi
        sleep 0.1
    done
    tail -n +"$((before + 1))" "$WORK/host.out" | tr -d '\r' | grep "^$2" || true
}

# start_beside_host BYTES: the start of the runs beside the test host HOST: the server, the
# saver's settings file (scr_settings BYTES), the pointer at the screen's corner before any
# run, and the host (start_host). Without the host's window the script fails and ends there.
start_beside_host() {
    start_xvfb
    scr_settings_dir
    scr_settings "$1"
    xdotool mousemove 1200 1000
    start_host "$HOST" || { fail "no host window"; stop_host; finish; }
}
