# Helpers of the tests of pluie.scr under Wine, on top of lib.sh: the screen saver's settings
# folder in the prefix (the user's application-data folder), and its runs.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Sets SCR_DIR to the Unix path of the saver's settings folder, made empty.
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
        # shellcheck disable=SC2059
        printf "$1" >"$SCR_DIR/Ecran.txt"
    fi
}

# The saver's settings file as hexadecimal pairs, or "none".
scr_settings_bytes() {
    if [ -e "$SCR_DIR/Ecran.txt" ]; then
        od -An -tx1 -v "$SCR_DIR/Ecran.txt" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
    else
        echo none
    fi
}

# Starts pluie.scr with the given arguments, in the scratch folder (the system starts a saver
# in a folder of its own: the settings must not be looked for there).
start_scr() {
    (cd "$WORK" && exec "$WINE_RUN" "$PLUIE" "$@") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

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

# Waits up to $2 seconds until region $1 of the screen has at least $3 lit pixels; leaves the
# screenshot in $WORK/lit.png. False when it never does.
wait_lit() {
    local region=$1 limit=$2 least=$3 i
    for i in $(seq "$limit"); do
        screenshot "$WORK/lit.png"
        if [ "$(count_lit "$WORK/lit.png" "$region")" -ge "$least" ]; then
            return 0
        fi
        sleep 1
    done
    return 1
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
