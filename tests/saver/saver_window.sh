#!/usr/bin/env bash
# pluie-saver on a window made by the test, named in XSCREENSAVER_WINDOW as the idle-time
# daemon does: the rain inside that window only, in the grid's columns; nothing outside it
# changes; the window's socket is read only when it holds something; the backing store that the
# daemon asks for is off while the rain runs, and what another window uncovers shows the rain
# again; SIGTERM ends the program at speed 0, by that signal; the window is left as it was
# given (its store back on), with no child window.
# Usage: saver_window.sh path/to/pluie-saver path/to/saver-parent-window
source "$(dirname "$0")/lib.sh"

start_xvfb 640x480x24
# Preset 0 ("800X600", 40 columns): wider and taller than the window, so it is clipped.
settings_folder '0\r\n0\r\n'

# The daemon's window: 300 x 200 at (100, 50), dark blue, with a backing store as the daemon's.
start_parent 300 200 100 50 203060 backing-store
id=$PARENT_ID
sleep 0.2
screenshot "$WORK/before.png"

(cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" XSCREENSAVER_WINDOW="$id" exec "$PLUIE") \
    >"$WORK/saver.log" 2>&1 &
PLUIE_PID=$!
# The column slots of the window (17 pixels wide, 20 apart from its left edge) that hold no rain.
empty_slots() {
    local c empty=0
    "$CONVERT" "$1" -crop 300x200+100+50 +repage "$WORK/inside.png"
    for c in $(seq 0 14); do
        if [ "$(count_lit "$WORK/inside.png" "17x200+$((c * 20))+0")" -eq 0 ]; then
            empty=$((empty + 1))
        fi
    done
    echo "$empty"
}
# The rain has had time to reach every column slot (about a second when the machine is idle).
rain_everywhere() {
    running || return 0
    screenshot "$WORK/rain.png"
    [ "$(count_colour "$WORK/rain.png" 300x200+100+50 'rgb(32,48,96)' 2)" -eq 0 ] &&
        [ "$(empty_slots "$WORK/rain.png")" -eq 0 ]
}
sleep 1
poll 5 rain_everywhere
running || fail "pluie-saver ended by itself"
not_running() { ! running; }

# Outside the window: exactly as before.
outside=0
for region in 640x50+0+0 640x230+0+250 100x200+0+50 240x200+400+50; do
    outside=$((outside + $(count_differences "$WORK/before.png" "$WORK/rain.png" "$region")))
done
expect_eq "pixels changed outside the window" "$outside" 0
# Inside: painted black by the saver first, then the rain.
expect_eq "pixels of the window's own colour left" \
    "$(count_colour "$WORK/rain.png" 300x200+100+50 'rgb(32,48,96)' 2)" 0
expect_ge "lit pixels inside the window" "$(count_lit "$WORK/rain.png" 300x200+100+50)" 3000
# The gaps between the column slots (x = c * 20 + 17 to c * 20 + 19, from the window's left
# edge) stay black.
draw=""
for c in $(seq 0 14); do draw+="rectangle $((c * 20)),0 $((c * 20 + 16)),199 "; done
"$CONVERT" -size 300x200 xc:white -fill black -draw "$draw" "$WORK/gaps.png"
expect_eq "column slots of the window without rain" "$(empty_slots "$WORK/rain.png")" 0
"$CONVERT" "$WORK/inside.png" "$WORK/gaps.png" -compose darken -composite "$WORK/masked.png"
expect_eq "lit pixels between the columns" "$(count_lit "$WORK/masked.png" 300x200+0+0)" 0
expect_eq "lines on standard error" "$(wc -l <"$WORK/saver.log")" 0

# The window's connection is read when the event loop finds its socket readable; the saver's
# other looks for the window's events, several a tick, take only what the connection holds
# already, and read no empty socket. strace, attached for a second of rain, counts the reads
# that found nothing (errors of recvmsg) against the event loop's looks at its descriptors.
strace -f -qq -c -o "$WORK/calls.txt" -e trace=recvmsg,poll,ppoll -p "$PLUIE_PID" &
tracer=$!
sleep 1
kill -INT "$tracer"
wait "$tracer" || true
# The summary's rows: % time, seconds, usecs/call, calls, [errors,] the call's name.
read -r looks empty_reads < <(awk '
    $NF == "poll" || $NF == "ppoll" { looks += $4 }
    $NF == "recvmsg" && NF == 6 { empty += $5 }
    END { print looks + 0, empty + 0 }' "$WORK/calls.txt")
expect_ge "looks of the event loop at its descriptors, traced" "$looks" 10
expect_ge "looks, ten for each read of an empty socket ($empty_reads)" "$looks" \
    "$((empty_reads * 10))"
running || fail "pluie-saver ended under strace"

# The window's backing store would copy every push of the rain a second time inside the server;
# it is off while the rain runs.
backing_store() { xwininfo -id "$1" | sed -n 's/^ *Backing Store State: *//p'; }
expect_eq "the window's backing store while the rain runs" "$(backing_store "$id")" NotUseful
# SIGTERM ends the program, by that signal (how soon is measured by bench/saver.sh; that a
# stop ends the run within a tick, by the saver's headless tests).
kill -TERM "$PLUIE_PID"
if poll 60 not_running; then
    code=0
    wait "$PLUIE_PID" || code=$?
    expect_eq "ended by SIGTERM (exit status 128 + 15)" "$code" 143
else
    fail "pluie-saver did not end within a minute of SIGTERM"
fi
PLUIE_PID=""

xwininfo -id "$id" >/dev/null 2>&1 && pass "the window is still there" || fail "the window is gone"
expect_eq "the window's backing store after the rain" "$(backing_store "$id")" Always

stop_parent
expect_eq "child windows left in the window" "$(sed -n 2p "$WORK/parent.out")" "children 0"

# A second run, at speed 3, in a fresh window of the daemon's kind (the first one still shows
# the first run's rain, which would pass for this run's before it has started): with a
# busy-wait after each lit cell the rain takes seconds to fill a part of the window again,
# where at speed 0 it does so within a tick. Once a part of the window holds some rain, a window
# over it goes away: the part shows at once the rain that was under the cover, as the store would
# have given it back. (The store is off: where the cover was, the server paints the window's own
# colour first.) The saver is stopped (SIGSTOP) from the screenshot before the cover until the
# cover has gone, then let run 20 ms at a time until neither colour is left there: a part
# cleared instead would stay black, and the rain's own passes, which blank the cells below their
# heads, get no time to change the part meanwhile, however slowly the test's own steps run.
start_parent 300 200 100 50 203060 backing-store
id=$PARENT_ID
settings_file '0\r\n3\r\n' "$WORK/cfg/pluie"
(cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" XSCREENSAVER_WINDOW="$id" exec "$PLUIE") \
    >"$WORK/saver-slow.log" 2>&1 &
PLUIE_PID=$!
covered=100x80+200+110
# Rain there: the saver has painted the whole window black, and rain has come since.
some_rain_there() {
    kill -STOP "$PLUIE_PID"
    screenshot "$WORK/before-cover.png"
    [ "$(count_colour "$WORK/before-cover.png" 300x200+100+50 'rgb(32,48,96)' 2)" -eq 0 ] &&
        [ "$(count_lit "$WORK/before-cover.png" "$covered")" -ge 1000 ] && return 0
    kill -CONT "$PLUIE_PID"
    return 1
}
poll 60 some_rain_there || fail "no rain where the cover goes within a minute"
expect_eq "the second window's backing store while the rain runs" "$(backing_store "$id")" \
    NotUseful
lit_before=$(count_lit "$WORK/before-cover.png" "$covered")
"$PARENT" 100 80 200 110 ff0000 >"$WORK/cover.out" &
cover=$!
for _ in $(seq 100); do [ -s "$WORK/cover.out" ] && break; sleep 0.05; done
sleep 0.3
kill -TERM "$cover"
wait "$cover" || true
given_back() {
    kill -CONT "$PLUIE_PID"
    sleep 0.02
    kill -STOP "$PLUIE_PID"
    screenshot "$WORK/uncovered.png"
    [ "$(($(count_colour "$WORK/uncovered.png" "$covered" 'rgb(32,48,96)' 2) +
        $(count_colour "$WORK/uncovered.png" "$covered" 'rgb(255,0,0)' 2)))" -eq 0 ]
}
poll 10 given_back || fail "the window's colour or the cover's stays where the cover was"
kill -CONT "$PLUIE_PID"
# At least half the lit pixels that were there before the cover (the rain's few cells of its
# 20 ms turns may have changed some).
expect_ge "lit pixels where the cover was, twice, against those before it ($lit_before)" \
    "$(($(count_lit "$WORK/uncovered.png" "$covered") * 2))" "$lit_before"
running || fail "pluie-saver ended after the cover"
kill -TERM "$PLUIE_PID"
poll 60 not_running || fail "pluie-saver at speed 3 did not end within a minute of SIGTERM"
wait "$PLUIE_PID" || true
PLUIE_PID=""
screenshot "$WORK/after.png"
stop_parent
expect_eq "child windows left in the second window" "$(sed -n 2p "$WORK/parent.out")" \
    "children 0"
finish
