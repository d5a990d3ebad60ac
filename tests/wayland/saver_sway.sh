#!/usr/bin/env bash
# pluie-saver in Wayland sessions, on the real compositors, as a user made for the run, with no
# X display:
# 1. sway (headless) with two outputs of 1280 x 720 and a third of scale 2: rain on each, other
#    columns on each, reaching the right and bottom edges; on the scaled one cells of 34 device
#    pixels with strips of 6, each pixel of the rain a 2 x 2 square (nothing blurred); a key
#    ends the run, exit code 0, no process and no surface left.
# 2. SIGTERM ends it by that signal (exit code 143), nothing left.
# 3. An output created while it runs gets rain; an output that goes away (a nested sway's,
#    whose window is closed) takes its rain and its process with it, the others go on; a key
#    then ends the rest.
# 4. swayidle -w with a timeout of a second starts it, a key ends it.
# 5. The compositor gone: one line, exit code 1, nothing left.
# 6. weston's headless backend, which offers no layer-shell: one line saying so, exit code 1,
#    also with --wayland; --x11 with no X display: the X11 path's own line, exit code 1.
# 7. weston with XWayland, no layer-shell but an X display: the X11 path, as in an X session.
# Runs as root (it makes the user). Usage: saver_sway.sh path/to/pluie-saver
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
source "$(dirname "$0")/../lib/sway.sh"
start_wayland_session
# The saver and its Wayland part (found beside it), where the test user can run them.
mkdir -p "$WORK/bin"
saver_build=$(readlink -f "${1:?usage: $0 path/to/pluie-saver}")
cp "$saver_build" "$(dirname "$saver_build")/pluie-saver-wayland" "$WORK/bin/"
chmod 755 "$WORK/bin" "$WORK/bin"/*
SAVER=$WORK/bin/pluie-saver

SAVER_PID=""
SAVER_EXIT=""
# start_saver [ARGUMENTS...]: the saver as the test user, its output into $WORK/saver.log.
start_saver() {
    local pid
    start_wl_user pid "$WORK/saver.log" "$SAVER" "$@"
    SAVER_PID=$pid
}
# wait_saver SECONDS: waits for the saver's end; SAVER_EXIT is its exit code, or "running".
wait_saver() {
    local _
    SAVER_EXIT=running
    for _ in $(seq $(($1 * 10))); do
        if ! kill -0 "$SAVER_PID" 2>/dev/null; then
            SAVER_EXIT=0
            wait "$SAVER_PID" || SAVER_EXIT=$?
            return 0
        fi
        sleep 0.1
    done
}
# The saver's processes left: the supervisor and one per output.
saver_processes() { wl_processes_named pluie-saver-way | wc -l; }
# The compositor's own grey, where no surface covers the output (no wallpaper is set).
BARE='rgb(63,63,63)'
# raining FILE: the screenshot shows rain over the whole output: no bare grey is left, and
# lit pixels on the black.
raining() {
    local region
    region=$("$IDENTIFY" -format '%wx%h' "$1")+0+0
    # (ImageMagick prints large counts in exponent notation.)
    [ "$(count_colour "$1" "$region" "$BARE" 1 | awk '{ printf "%d", $1 }')" -lt 100 ] &&
        [ "$(count_lit "$1" "$region" | awk '{ printf "%d", $1 }')" -ge 20000 ]
}
# wait_rain OUTPUT FILE: waits (generously) until the output shows rain, its screenshot in FILE.
wait_rain() {
    local _
    for _ in $(seq 100); do
        if grim_output "$1" "$2" && raining "$2"; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}
# wait_processes COUNT: waits (generously) until the saver has COUNT processes.
wait_processes() {
    poll 20 test "$(saver_processes)" -eq "$1"
}
keep() {
    if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then cp "$WORK/$1" "$PLUIE_SCREENSHOT_DIR/wayland-$1"; fi
}

# ---- 1. Three outputs, the third at scale 2 (640 x 360 of the rain's pixels); a key.
start_sway 3 'output HEADLESS-1 resolution 1280x720 position 0 0' \
    'output HEADLESS-2 resolution 1280x720 position 1280 0' \
    'output HEADLESS-3 resolution 1280x720 position 2560 0 scale 2'
grim_output HEADLESS-1 "$WORK/bare.png"
start_saver
for n in 1 2 3; do
    wait_rain "HEADLESS-$n" "$WORK/out$n.png" || fail "no rain on HEADLESS-$n: $(cat "$WORK/saver.log")"
done
expect_eq "one process per output and the supervisor" "$(saver_processes)" 4
sleep 1
for n in 1 2 3; do grim_output "HEADLESS-$n" "$WORK/out$n.png"; done
for n in 1 2; do
    # The grid grown to the output: lit pixels in its last column slot and its last row.
    expect_ge "HEADLESS-$n: rain at the right edge" "$(count_lit "$WORK/out$n.png" 20x720+1260+0)" 200
    expect_ge "HEADLESS-$n: rain at the bottom edge" "$(count_lit "$WORK/out$n.png" 1280x17+0+703)" 200
    check_slots "$WORK/out$n.png" 1280x720+0+0 17 3 12 "HEADLESS-$n"
done
# Each output's own seed: most of the lit pixels differ.
lit1=$(count_lit "$WORK/out1.png" 1280x720+0+0)
expect_ge "other columns on each output (differing pixels, of $lit1 lit)" \
    "$(count_differences "$WORK/out1.png" "$WORK/out2.png" 1280x720+0+0)" $((lit1 / 2))
check_slots "$WORK/out3.png" 1280x720+0+0 34 6 20 "HEADLESS-3 at scale 2"
expect_ge "HEADLESS-3: rain at the right edge" "$(count_lit "$WORK/out3.png" 40x720+1240+0)" 200
expect_ge "HEADLESS-3: rain at the bottom edge" "$(count_lit "$WORK/out3.png" 1280x34+0+686)" 200
# Every pixel of the rain a 2 x 2 square of device pixels: one pixel of four, sampled, then
# doubled, gives the picture back.
"$CONVERT" "$WORK/out3.png" -sample 50% -sample 200% "$WORK/out3-squares.png"
expect_eq "HEADLESS-3: nothing blurred (pixels not in 2 x 2 squares)" \
    "$(count_differences "$WORK/out3.png" "$WORK/out3-squares.png" 1280x720+0+0)" 0
keep out1.png; keep out2.png; keep out3.png
wl_key x
wait_saver 10
expect_eq "exit code after a key" "$SAVER_EXIT" 0
expect_eq "no process left after a key" "$(saver_processes)" 0
grim_output HEADLESS-1 "$WORK/after.png"
expect_eq "no surface left after a key" \
    "$(count_differences "$WORK/bare.png" "$WORK/after.png" 1280x720+0+0)" 0
expect_eq "nothing said" "$(cat "$WORK/saver.log")" ""

# ---- 2. SIGTERM.
start_saver
wait_rain HEADLESS-2 "$WORK/term.png" || fail "no rain before SIGTERM"
wait_processes 4 || fail "not every output's process before SIGTERM: $(saver_processes)"
kill -TERM "$SAVER_PID"
wait_saver 10
expect_eq "exit code after SIGTERM (by the signal)" "$SAVER_EXIT" 143
expect_eq "no process left after SIGTERM" "$(saver_processes)" 0
grim_output HEADLESS-2 "$WORK/after.png"
expect_eq "no surface left after SIGTERM" \
    "$(count_differences "$WORK/bare.png" "$WORK/after.png" 1280x720+0+0)" 0

# ---- 3. An output created while it runs, one turned off.
start_saver
wait_rain HEADLESS-1 "$WORK/before.png" || fail "no rain before the new output"
wait_processes 4 || fail "not every output's process: $(saver_processes)"
created=$(date +%s%N)
new=$(create_output) || fail "no output created"
# How soon it is covered: a small corner of it, grabbed often (a whole output's screenshot takes
# most of a second); the figure is printed, the wait is generous.
corner=$(sway_msg -t get_outputs -r | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    if o["name"] == sys.argv[1]:
        print("%d,%d 64x64" % (o["rect"]["x"], o["rect"]["y"]))' "$new")
covered=""
for _ in $(seq 200); do
    if as_wl_user grim -g "$corner" - >"$WORK/corner.png" 2>/dev/null &&
        [ "$(count_colour "$WORK/corner.png" 64x64+0+0 "$BARE" 1)" -eq 0 ]; then
        covered=$((($(date +%s%N) - created) / 1000000))
        break
    fi
    sleep 0.05
done
if [ -n "$covered" ]; then
    pass "the output created while it runs covered $covered ms after it was asked for"
else
    fail "the output created while it runs is not covered"
fi
# At the headless backend's own size (1920 x 1080).
if wait_rain "$new" "$WORK/new.png"; then
    pass "rain on the output created while it runs ($new)"
    # The rain reaches the bottom edge as it falls (a few seconds at most; generously).
    for _ in $(seq 20); do
        [ "$(count_lit "$WORK/new.png" 1920x34+0+1046)" -ge 200 ] && break
        sleep 0.5
        grim_output "$new" "$WORK/new.png" || true
    done
    expect_ge "$new: rain at the right edge" "$(count_lit "$WORK/new.png" 20x1080+1900+0)" 200
    expect_ge "$new: rain at the bottom edge" "$(count_lit "$WORK/new.png" 1920x34+0+1046)" 200
else
    fail "no rain on the output created while it runs ($new): $(cat "$WORK/saver.log")"
fi
keep new.png
wait_processes 5 || fail "no process for the new output: $(saver_processes)"
wl_key x
wait_saver 10
expect_eq "exit code after a key, an output created" "$SAVER_EXIT" 0
expect_eq "no process left, an output created" "$(saver_processes)" 0
expect_eq "nothing said, an output created" "$(cat "$WORK/saver.log")" ""

# ---- 3b. An output that goes away: the headless outputs cannot be taken away, the outputs of a
# sway nested in this one (windows of this one) can, by closing their window.
start_nested_sway 2
start_saver
wait_rain WL-1 "$WORK/nested1.png" || fail "no rain on the nested WL-1: $(cat "$WORK/saver.log")"
wait_rain WL-2 "$WORK/nested2.png" || fail "no rain on the nested WL-2"
wait_processes 3 || fail "not every nested output's process: $(saver_processes)"
close_nested_output WL-2
poll 10 bash -c '! grep -qx WL-2 <<<"$1"' _ "$(sway_outputs)" || true
wait_processes 2 || fail "the process of the output gone is left: $(saver_processes)"
wait_saver 1
expect_eq "the saver goes on after an output went away" "$SAVER_EXIT" running
grim_output WL-1 "$WORK/still1.png"
expect_ge "WL-1 still rains (differing pixels since)" \
    "$(count_differences "$WORK/nested1.png" "$WORK/still1.png" 1280x720+0+0)" 1000
keep still1.png
wl_key x
wait_saver 10
expect_eq "exit code after a key, an output gone" "$SAVER_EXIT" 0
expect_eq "no process left, an output gone" "$(saver_processes)" 0
expect_eq "nothing said, an output gone" "$(cat "$WORK/saver.log")" ""
stop_nested_sway

# ---- 4. Started by swayidle after a second without input; a key ends it.
start_wl_user IDLE_PID "$WORK/swayidle.log" swayidle -w timeout 1 "$SAVER"
if wait_rain HEADLESS-1 "$WORK/idle.png"; then
    pass "swayidle started the saver"
    # The supervisor: the saver's process whose parent is not one of its own.
    first=""
    for pid in $(wl_processes_named pluie-saver-way); do
        if [ "$(cat "/proc/$(awk '{ print $4 }' "/proc/$pid/stat")/comm")" != pluie-saver-way ]; then
            first=$pid
        fi
    done
    wl_key x
    if [ -n "$first" ] && poll 10 bash -c "! kill -0 $first 2>/dev/null"; then
        pass "a key ended the saver that swayidle started"
    else
        fail "the saver that swayidle started ($first) goes on after a key: $(ps -o pid,ppid,comm -u "$wl_user")"
    fi
else
    fail "swayidle did not start the saver: $(cat "$WORK/swayidle.log")"
fi
keep idle.png
# swayidle -w takes its signals only once the saver has ended (it waits for it): the saver
# that it started again, the key being a second old, goes first.
for pid in $(wl_processes_named pluie-saver-way); do kill -TERM "$pid" 2>/dev/null || true; done
kill -TERM -- "-$IDLE_PID" 2>/dev/null || true
for pid in $(wl_processes_named pluie-saver-way); do kill -TERM "$pid" 2>/dev/null || true; done
wait "$IDLE_PID" 2>/dev/null || true
poll 10 test "$(saver_processes)" -eq 0 || fail "a saver is left after swayidle: $(saver_processes)"

# ---- 5. The compositor gone while it runs.
start_saver
wait_rain HEADLESS-1 "$WORK/gone.png" || fail "no rain before the compositor's end"
kill -TERM "$SWAY_PID"
wait_saver 10
expect_eq "exit code with the compositor gone" "$SAVER_EXIT" 1
expect_eq "one line with the compositor gone" "$(cat "$WORK/saver.log")" \
    "pluie-saver: la connexion au compositeur Wayland est perdue"
expect_eq "no process left with the compositor gone" "$(saver_processes)" 0
stop_sway

# ---- 6. A compositor without layer-shell, and no X display.
start_weston_headless
for forced in "" --wayland; do
    start_saver $forced
    wait_saver 20
    expect_eq "weston${forced:+ $forced}: exit code" "$SAVER_EXIT" 1
    expect_eq "weston${forced:+ $forced}: one line" "$(wc -l <"$WORK/saver.log")" 1
    if grep -q 'layer_shell' "$WORK/saver.log"; then
        pass "weston${forced:+ $forced}: the line names what is missing: $(cat "$WORK/saver.log")"
    else
        fail "weston${forced:+ $forced}: the line does not name layer-shell: $(cat "$WORK/saver.log")"
    fi
done
start_saver --x11
wait_saver 20
expect_eq "--x11 without an X display: exit code" "$SAVER_EXIT" 1
if grep -qi 'affichage\|display' "$WORK/saver.log" && [ "$(wc -l <"$WORK/saver.log")" -eq 1 ]; then
    pass "--x11 without an X display: the X11 path's line: $(cat "$WORK/saver.log")"
else
    fail "--x11 without an X display: $(cat "$WORK/saver.log")"
fi
stop_sway

# ---- 7. A compositor without layer-shell that offers an X display (XWayland): the X11 path,
# a full-screen window of its own on that display.
start_weston_headless --xwayland
start_wl_user SAVER_PID "$WORK/saver.log" env DISPLAY="$WL_X_DISPLAY" "$SAVER"
if poll 30 as_wl_user env DISPLAY="$WL_X_DISPLAY" xdotool search --name "$RAIN_WINDOW" >/dev/null 2>&1; then
    pass "weston with XWayland: the rain window on its X display"
else
    fail "weston with XWayland: no rain window on $WL_X_DISPLAY: $(cat "$WORK/saver.log")"
fi
expect_eq "weston with XWayland: no Wayland saver" "$(saver_processes)" 0
kill -TERM "$SAVER_PID"
wait_saver 10
expect_eq "weston with XWayland: exit code after SIGTERM" "$SAVER_EXIT" 143
finish
