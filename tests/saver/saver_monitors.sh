#!/usr/bin/env bash
# pluie-saver with no window given on a display of two monitors (a nested X server with two
# screens joined by Xinerama, which the toolkit sees as one screen): a window over each
# monitor, rain on both, and different columns on each (each monitor's run has a seed of its
# own); a right click ends nothing, a key or a left click on either monitor ends both; SIGTERM
# ends both, the saver by that signal, no process left, also when the saver was started with
# its stop signals blocked or when a monitor's process is stopped (it is killed); one monitor's
# end ends the other's while the saver itself is stopped; the saver killed outright takes its
# monitors' processes with it; the X server's end gives exit code 1. The pointer shows
# nothing over either monitor's window (it shows over the bare root window before).
# After each end no window is left and the keyboard is free.
# Usage: saver_monitors.sh path/to/pluie-saver path/to/saver-parent-window
#        path/to/saver-keyboard-grab path/to/saver-pointer-shown
source "$(dirname "$0")/lib.sh"
GRAB=$(readlink -f "${3:?usage: $0 pluie-saver saver-parent-window saver-keyboard-grab saver-pointer-shown}")
POINTER=$(readlink -f "${4:?usage: $0 pluie-saver saver-parent-window saver-keyboard-grab saver-pointer-shown}")
# What the pointer shows at ($1, $2) of the nested server: shown or hidden.
pointer_at() { DISPLAY=$NESTED "$POINTER" "$1" "$2"; }

NESTED_PID=""
stop_nested() { stop_process NESTED_PID; }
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

# start_saver [blocked]: blocked starts it with the stop signals blocked (STOP_SIGNALS_BLOCKED).
start_saver() {
    local blocker=()
    if [ "${1:-}" = blocked ]; then
        blocker=("${STOP_SIGNALS_BLOCKED[@]}")
    fi
    (cd "$WORK" && DISPLAY=$NESTED XDG_CONFIG_HOME="$WORK/cfg" exec "${blocker[@]}" "$PLUIE") \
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
# The saver's monitor processes, one a line, first monitor first (set by wait_children).
CHILDREN=""
wait_children() {
    for _ in $(seq 100); do
        CHILDREN=$(pgrep -P "$PLUIE_PID" | sort -n)
        [ "$(wc -w <<<"$CHILDREN")" -eq 2 ] && return 0
        sleep 0.1
    done
    return 1
}
# How many of CHILDREN still live (an ended process not yet collected by its new parent
# counts as ended).
children_alive() {
    local n=0 pid
    for pid in $CHILDREN; do
        if [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
            n=$((n + 1))
        fi
    done
    echo "$n"
}
# Waits (generously) until none of CHILDREN lives.
wait_children_gone() {
    for _ in $(seq 300); do [ "$(children_alive)" -eq 0 ] && return 0; sleep 0.1; done
    return 1
}
# The saver's windows on the nested server.
saver_windows() { xwininfo -display "$NESTED" -root -tree | grep -c '"pluie-saver": ()' || true; }
keyboard() { DISPLAY=$NESTED "$GRAB"; }
# Checks, after an end named $1, that no window of the saver is left and the keyboard is free
# (waiting generously first: the server frees a client's windows when it reads its end).
expect_let_go() {
    for _ in $(seq 100); do
        [ "$(saver_windows)" -eq 0 ] && [ "$(keyboard)" = free ] && break
        sleep 0.1
    done
    expect_eq "$1: windows left" "$(saver_windows)" 0
    expect_eq "$1: the keyboard" "$(keyboard)" free
}
# Ends whatever a failed case left: the saver and its monitors' processes, by their ids.
end_leftovers() {
    local pid
    for pid in $PLUIE_PID $CHILDREN; do kill -KILL "$pid" 2>/dev/null || true; done
    [ -z "$PLUIE_PID" ] || wait "$PLUIE_PID" 2>/dev/null || true
    PLUIE_PID=""
    CHILDREN=""
}

start_xvfb 1280x480x24
settings_folder '1\r\n0\r\n'
start_nested || { fail "the nested X server did not start"; finish; }
expect_eq "the nested server's root" "$(xwininfo -display "$NESTED" -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')" 1280x480
expect_eq "the pointer over the bare root window" "$(pointer_at 320 240)" shown

start_saver
if wait_both; then
    pass "rain on both monitors"
    for at in "320 240" "960 240"; do
        # shellcheck disable=SC2086 # x and y
        expect_eq "the pointer over the saver's window at $at" "$(pointer_at $at)" hidden
    done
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
expect_eq "the keyboard during the run" "$(keyboard)" taken

# A right click on either monitor ends nothing.
DISPLAY=$NESTED xdotool mousemove 320 240 click 3 mousemove 960 240 click 3
sleep 2
running && pass "right clicks: the saver runs on" || fail "right clicks ended the saver"
expect_eq "right clicks: the saver's processes" "$(saver_processes)" 3

# A key ends the run on both monitors.
DISPLAY=$NESTED xdotool key q
wait_exit 20
expect_eq "a key: exit code" "$PLUIE_EXIT" 0
for _ in $(seq 100); do [ "$(saver_processes)" -eq 0 ] && break; sleep 0.1; done
expect_eq "a key: processes left" "$(saver_processes)" 0
expect_let_go "a key"

# So does a left click on the second monitor (the first one's window has the keyboard).
start_saver
wait_both || fail "left click: no rain on both monitors"
DISPLAY=$NESTED xdotool mousemove 960 240 click 1
wait_exit 20
expect_eq "a left click: exit code" "$PLUIE_EXIT" 0
for _ in $(seq 100); do [ "$(saver_processes)" -eq 0 ] && break; sleep 0.1; done
expect_eq "a left click: processes left" "$(saver_processes)" 0
expect_let_go "a left click"
end_leftovers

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

# SIGTERM after a start with the stop signals blocked, and after SIGSTOP of the first
# monitor's process (which holds the keyboard): the run ends all the same, by SIGTERM, and
# the stopped process is killed.
for case in blocked stopped; do
    if [ "$case" = blocked ]; then start_saver blocked; else start_saver; fi
    wait_both || fail "$case: no rain on both monitors"
    wait_children || fail "$case: no monitor processes"
    if [ "$case" = stopped ]; then kill -STOP "${CHILDREN%%$'\n'*}"; fi
    kill -TERM "$PLUIE_PID"
    wait_exit 30
    expect_eq "$case, SIGTERM: ended by that signal" "$PLUIE_EXIT" 143
    wait_children_gone || true
    expect_eq "$case, SIGTERM: monitor processes left" "$(children_alive)" 0
    expect_let_go "$case, SIGTERM"
    end_leftovers
done

# The saver stopped (SIGSTOP), then a left click on the second monitor: both monitors' runs
# end all the same, and once continued the saver ends with the click's exit code.
start_saver
wait_both || fail "stopped saver: no rain on both monitors"
wait_children || fail "stopped saver: no monitor processes"
kill -STOP "$PLUIE_PID"
DISPLAY=$NESTED xdotool mousemove 960 240 click 1
wait_children_gone || true
expect_eq "stopped saver, a left click: monitor processes left" "$(children_alive)" 0
expect_let_go "stopped saver, a left click"
kill -CONT "$PLUIE_PID"
wait_exit 30
expect_eq "stopped saver, a left click: exit code once continued" "$PLUIE_EXIT" 0
end_leftovers

# The saver killed outright (after a plain start and after one with its stop signals
# blocked): its monitors' processes end with it.
for case in plain blocked; do
    if [ "$case" = blocked ]; then start_saver blocked; else start_saver; fi
    wait_both || fail "$case, SIGKILL: no rain on both monitors"
    wait_children || fail "$case, SIGKILL: no monitor processes"
    kill -KILL "$PLUIE_PID"
    wait "$PLUIE_PID" 2>/dev/null || true
    PLUIE_PID=""
    wait_children_gone || true
    expect_eq "$case, SIGKILL: monitor processes left" "$(children_alive)" 0
    expect_let_go "$case, SIGKILL"
    end_leftovers
done

# The X server ends under the saver: a failure, exit code 1, every time (which monitor's
# process sees it first varies from run to run).
for round in 1 2; do
    start_saver
    wait_both || fail "X server's end $round: no rain on both monitors"
    wait_children || fail "X server's end $round: no monitor processes"
    stop_nested
    wait_exit 30
    expect_eq "X server's end $round: exit code" "$PLUIE_EXIT" 1
    wait_children_gone || true
    expect_eq "X server's end $round: monitor processes left" "$(children_alive)" 0
    end_leftovers
    start_nested || { fail "the nested X server did not start again"; finish; }
done

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/both.png" "$PLUIE_SCREENSHOT_DIR/saver-two-monitors.png"
fi
finish
