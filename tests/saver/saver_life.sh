#!/usr/bin/env bash
# How pluie-saver ends and follows its window: SIGTERM, SIGINT and SIGHUP end it by that same
# signal (as daemons expect of the programs they stop) once it has let go of the window, which
# is left as it was given, also when the saver was started with those signals blocked; a window
# shrunk to 1 x 1 is still followed: grown again it gets the rain over its new size, destroyed
# it ends the saver.
# Usage: saver_life.sh path/to/pluie-saver path/to/saver-parent-window
source "$(dirname "$0")/lib.sh"

# start_saver ID [blocked]: blocked starts it with the stop signals blocked
# (STOP_SIGNALS_BLOCKED).
start_saver() {
    local blocker=()
    if [ "${2:-}" = blocked ]; then
        blocker=("${STOP_SIGNALS_BLOCKED[@]}")
    fi
    (cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" exec "${blocker[@]}" "$PLUIE" -window-id "$1") \
        >"$WORK/saver.log" 2>&1 &
    PLUIE_PID=$!
}
# Waits (generously, the machine may be loaded) until the saver has painted the window, whose
# area is $1: none of the window's own colour is left, and the rain lights 2000 pixels.
wait_painted() {
    for _ in $(seq 100); do
        screenshot "$WORK/wait.png"
        if [ "$(count_colour "$WORK/wait.png" "$1" 'rgb(32,48,96)' 2)" -eq 0 ] &&
            [ "$(count_lit "$WORK/wait.png" "$1")" -ge 2000 ]; then
            return 0
        fi
        running || return 1
        sleep 0.2
    done
    return 1
}

start_xvfb 640x480x24
settings_folder '1\r\n0\r\n'
start_parent 300 200 100 50 203060
id=$PARENT_ID

# Each stop signal, after a plain start and after one with the stop signals blocked: the
# process ends by it, the window stays, the saver's connection is gone.
for start in plain blocked; do
    for signal in TERM INT HUP; do
        what="$start start, SIG$signal"
        start_saver "$id" "$start"
        wait_painted 300x200+100+50 || fail "$what: no rain in the window"
        kill -"$signal" "$PLUIE_PID"
        wait_exit 20
        if [ "$PLUIE_EXIT" = running ]; then
            kill -KILL "$PLUIE_PID"
            wait "$PLUIE_PID" 2>/dev/null || true
            PLUIE_PID=""
        fi
        expect_eq "$what: ended by that signal" "$PLUIE_EXIT" "$((128 + $(kill -l "$signal")))"
        expect_eq "$what: nothing on standard error" "$(wc -c <"$WORK/saver.log")" 0
        xwininfo -id "$id" >/dev/null 2>&1 && pass "$what: the window is still there" ||
            fail "$what: the window is gone"
    done
done

# Shrunk to 1 x 1, then grown again: the rain fills the new size.
start_saver "$id"
wait_painted 300x200+100+50 || fail "no rain before the shrink"
xdotool windowsize "$id" 1 1
sleep 1
xdotool windowsize "$id" 400 300
wait_painted 400x300+100+50 && pass "1 x 1 then grown: the rain over the new size" ||
    fail "1 x 1 then grown: the window is not painted over"
screenshot "$WORK/regrown.png"
expect_ge "1 x 1 then grown: rain in the new part" \
    "$(count_lit "$WORK/regrown.png" 100x300+400+50)" 1000

# Shrunk to 1 x 1, then destroyed: the saver ends by itself.
xdotool windowsize "$id" 1 1
sleep 1
running || fail "the saver ended at the shrink"
stop_parent
for _ in $(seq 200); do running || break; sleep 0.05; done
if running; then fail "1 x 1 then destroyed: the saver runs on"; else
    code=0; wait "$PLUIE_PID" || code=$?; PLUIE_PID=""
    expect_eq "1 x 1 then destroyed: exit code" "$code" 0
fi
finish
