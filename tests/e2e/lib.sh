# Helpers of the end-to-end tests: a private X server, the program in a scratch folder,
# screenshots and pixel checks. Sourced by each test script; every script starts and ends its
# own server, so the tests can run side by side.
#
# Needs: Xvfb, xdotool, xwininfo, ImageMagick (import, convert, compare).

set -euo pipefail

PLUIE=${1:?usage: $0 path/to/pluie}
PLUIE=$(readlink -f "$PLUIE")
CONVERT=/usr/bin/convert
IMPORT=/usr/bin/import
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pluie-e2e.XXXXXX")
XVFB_PID=""
WM_PID=""
PLUIE_PID=""
FAILURES=0

cleanup() {
    if [ -n "$PLUIE_PID" ] && kill -0 "$PLUIE_PID" 2>/dev/null; then
        kill "$PLUIE_PID" 2>/dev/null || true
        wait "$PLUIE_PID" 2>/dev/null || true
    fi
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null || true
        wait "$WM_PID" 2>/dev/null || true
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    if [ "${KEEP_E2E:-}" = "" ]; then
        rm -rf "$WORK"
    else
        echo "kept $WORK"
    fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

pass() {
    echo "ok: $*"
}

# Ends the script with the verdict.
finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}

# Starts Xvfb on a display that no other server uses. The number is drawn at random from a
# high range, so that servers of other runs on the machine, starting and ending around the
# same time, are not met; the server's lock file must name our own process. -noreset: the
# server must not restart when its last client (the readiness probe) disconnects.
start_xvfb() {
    local size=${1:-1280x1024x24} attempt n i
    for attempt in $(seq 20); do
        n=$((200 + RANDOM % 800))
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 "$size" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        for i in $(seq 100); do
            if ! kill -0 "$XVFB_PID" 2>/dev/null; then
                break
            fi
            if [ "$({ tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$XVFB_PID" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=":$n"
                start_window_manager
                return 0
            fi
            sleep 0.05
        done
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    echo "Xvfb did not start"
    cat "$WORK/xvfb.log"
    exit 1
}

# PLUIE_WM=openbox: the server gets that window manager (Debian's openbox), started and
# managing the screen before the program starts. The rain window must still cover the screen
# and the dialog still take the keyboard.
start_window_manager() {
    local i
    case "${PLUIE_WM:-}" in
    "") return 0 ;;
    openbox) openbox --sm-disable >"$WORK/wm.log" 2>&1 & ;;
    *)
        echo "PLUIE_WM: unknown window manager '$PLUIE_WM'"
        exit 1
        ;;
    esac
    WM_PID=$!
    # A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
    for i in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            echo "window manager: $PLUIE_WM"
            return 0
        fi
        if ! kill -0 "$WM_PID" 2>/dev/null; then break; fi
        sleep 0.1
    done
    echo "$PLUIE_WM did not start"
    cat "$WORK/wm.log"
    exit 1
}

# Writes the settings file's bytes (printf format) into the program's folder.
settings_file() {
    # shellcheck disable=SC2059
    printf "$1" >"$WORK/Ecran.txt"
}

# The settings file's bytes as hexadecimal pairs, or "none".
settings_bytes() {
    if [ -e "$WORK/Ecran.txt" ]; then
        od -An -tx1 -v "$WORK/Ecran.txt" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
    else
        echo none
    fi
}

start_pluie() {
    (cd "$WORK" && exec "$PLUIE") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

# Waits up to $1 seconds for the program to end; sets PLUIE_EXIT to its exit code, or to
# "running". (Not in a subshell: only this shell can collect its child's status.)
PLUIE_EXIT=""
wait_exit() {
    local limit=${1:-10} i
    PLUIE_EXIT=running
    for i in $(seq $((limit * 20))); do
        if ! kill -0 "$PLUIE_PID" 2>/dev/null; then
            PLUIE_EXIT=0
            wait "$PLUIE_PID" || PLUIE_EXIT=$?
            PLUIE_PID=""
            return 0
        fi
        sleep 0.05
    done
}

running() {
    [ -n "$PLUIE_PID" ] && kill -0 "$PLUIE_PID" 2>/dev/null
}

# The id of the visible window whose name matches $1, waiting up to $2 seconds.
find_window() {
    local pattern=$1 limit=${2:-10} i id
    for i in $(seq $((limit * 10))); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until no visible window matches $1.
wait_gone() {
    local pattern=$1 limit=${2:-10} i
    for i in $(seq $((limit * 10))); do
        if ! xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until window $1 is no longer shown (unmapped or destroyed).
wait_window_gone() {
    local id=$1 limit=${2:-10} i
    for i in $(seq $((limit * 10))); do
        if ! xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The visible window matching $1 that is not window $2, waiting up to $3 seconds.
find_other_window() {
    local pattern=$1 other=$2 limit=${3:-10} i id
    for i in $(seq $((limit * 10))); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | grep -vx "$other" | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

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

screenshot() {
    "$IMPORT" -window root "$1"
}

# Clicks at (x, y) of window $1.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Number of pixels in region $2 (WxH+X+Y) of image $1 within $4 percent of colour $3.
count_colour() {
    local image=$1 region=$2 colour=$3 fuzz=${4:-10}
    "$CONVERT" "$image" -crop "$region" +repage -alpha off -alpha set -fuzz "${fuzz}%" \
        -transparent "$colour" -alpha extract -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Number of pixels in region $2 of image $1 that are not pure black.
count_lit() {
    "$CONVERT" "$1" -crop "$2" +repage -alpha off -fill white +opaque black \
        -format '%[fx:int(mean.r*w*h+0.5)]' info:
}

# Number of differing pixels between two images in region $3.
count_differences() {
    local a b
    a="$WORK/diff-a.png"
    b="$WORK/diff-b.png"
    "$CONVERT" "$1" -crop "$3" +repage "$a"
    "$CONVERT" "$2" -crop "$3" +repage "$b"
    compare -metric AE "$a" "$b" null: 2>&1 || true
}

# Asserts that $2 equals $3, naming the check $1.
expect_eq() {
    if [ "$2" = "$3" ]; then pass "$1 ($2)"; else fail "$1: expected '$3', got '$2'"; fi
}

# Asserts that the number $2 is at least $3.
expect_ge() {
    if [ "$2" -ge "$3" ]; then pass "$1 ($2)"; else fail "$1: expected at least $3, got $2"; fi
}
