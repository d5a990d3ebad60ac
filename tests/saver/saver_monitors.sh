#!/usr/bin/env bash
# pluie-saver with no window given on a display of two monitors (a nested X server with two
# screens joined by Xinerama, which the toolkit sees as one screen): a window over each
# monitor, rain on both, and different columns on each (each monitor's run has a seed of its
# own); a key ends both; SIGTERM ends both, the saver by that signal, no process left.
# Usage: saver_monitors.sh path/to/pluie-saver path/to/saver-parent-window
source "$(dirname "$0")/lib.sh"

NESTED_PID=""
stop_nested() {
    if [ -n "$NESTED_PID" ]; then
        kill "$NESTED_PID" 2>/dev/null || true
        wait "$NESTED_PID" 2>/dev/null || true
        NESTED_PID=""
    fi
}
trap 'stop_parent; stop_nested; end_session' EXIT

# Starts Xephyr inside the Xvfb of the test on a free display of PLUIE_DISPLAYS, with two
# 640 x 480 screens side by side; sets NESTED to its display name.
start_nested() {
    local range=${PLUIE_DISPLAYS:-200-999} n
    local first=${range%-*} last=${range#*-}
    for _ in $(seq 20); do
        n=$((first + RANDOM % (last - first + 1)))
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
        Xephyr ":$n" -screen 640x480 -screen 640x480 +xinerama -nolisten tcp -noreset \
            >"$WORK/xephyr.log" 2>&1 &
        NESTED_PID=$!
        for _ in $(seq 200); do
            kill -0 "$NESTED_PID" 2>/dev/null || break
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then NESTED=":$n"; return 0; fi
            sleep 0.05
        done
        stop_nested
    done
    cat "$WORK/xephyr.log" >&2
    return 1
}

start_saver() {
    (cd "$WORK" && DISPLAY=$NESTED XDG_CONFIG_HOME="$WORK/cfg" exec "$PLUIE") \
        >"$WORK/saver.log" 2>&1 &
    PLUIE_PID=$!
}
shot() { DISPLAY=$NESTED screenshot "$1"; }
# Waits (generously) until both monitors show rain; leaves the screenshot in $WORK/both.png.
wait_both() {
    for _ in $(seq 150); do
        shot "$WORK/both.png"
        if [ "$(count_lit "$WORK/both.png" 640x480+0+0)" -ge 20000 ] &&
            [ "$(count_lit "$WORK/both.png" 640x480+640+0)" -ge 20000 ]; then
            return 0
        fi
        running || return 1
        sleep 0.2
    done
    return 1
}
# The pixels of a saver's processes that are left.
saver_processes() { pgrep -f -x "$PLUIE" | wc -l; }

start_xvfb 1280x480x24
settings_folder
printf '1\r\n0\r\n' >"$WORK/cfg/pluie/Ecran.txt"
start_nested || { fail "the nested X server did not start"; finish; }
expect_eq "the nested server's root" "$(xwininfo -display "$NESTED" -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')" 1280x480

start_saver
if wait_both; then
    pass "rain on both monitors"
    sleep 1
    shot "$WORK/both.png"
    expect_eq "windows over the monitors" \
        "$(xwininfo -display "$NESTED" -root -tree | awk '/"pluie-saver": \(\)/ {print $(NF-1)}' | sort | tr '\n' ' ')" \
        "640x480+0+0 640x480+640+0 "
    # Column slot c of each monitor, compared as pictures: no slot the same on both.
    same=0
    drawn=0
    for c in $(seq 0 31); do
        a=$("$CONVERT" "$WORK/both.png" -crop "17x480+$((c * 20))+0" +repage -format '%#' info:)
        b=$("$CONVERT" "$WORK/both.png" -crop "17x480+$((640 + c * 20))+0" +repage -format '%#' info:)
        if [ "$(count_lit "$WORK/both.png" "17x480+$((c * 20))+0")" -gt 0 ]; then
            drawn=$((drawn + 1))
            [ "$a" = "$b" ] && same=$((same + 1))
        fi
    done
    expect_ge "column slots drawn on the first monitor" "$drawn" 30
    expect_eq "column slots alike on both monitors" "$same" 0
    expect_eq "gap after column 0 on the second monitor" "$(count_lit "$WORK/both.png" 3x480+657+0)" 0
else
    fail "no rain on both monitors: $(cat "$WORK/saver.log")"
fi
expect_eq "the saver's processes: one per monitor and theirs" "$(saver_processes)" 3

# A key ends the run on both monitors.
DISPLAY=$NESTED xdotool key q
wait_exit 20
expect_eq "a key: exit code" "$PLUIE_EXIT" 0
for _ in $(seq 100); do [ "$(saver_processes)" -eq 0 ] && break; sleep 0.1; done
expect_eq "a key: processes left" "$(saver_processes)" 0

# SIGTERM: every monitor's run ends, then the saver by that signal.
start_saver
wait_both || fail "no rain on both monitors again"
kill -TERM "$PLUIE_PID"
code=0
wait "$PLUIE_PID" || code=$?
PLUIE_PID=""
expect_eq "SIGTERM: ended by that signal" "$code" 143
for _ in $(seq 100); do [ "$(saver_processes)" -eq 0 ] && break; sleep 0.1; done
expect_eq "SIGTERM: processes left" "$(saver_processes)" 0
expect_eq "SIGTERM: windows left" \
    "$(xwininfo -display "$NESTED" -root -tree | grep -c '"pluie-saver": ()')" 0

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/both.png" "$PLUIE_SCREENSHOT_DIR/saver-two-monitors.png"
fi
finish
