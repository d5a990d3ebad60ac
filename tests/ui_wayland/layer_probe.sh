#!/usr/bin/env bash
# The Wayland backend on a real compositor (sway headless, its software renderer), with the
# probe that covers every output with a checkerboard of 17 x 17-pixel squares:
# 1. two outputs of 1280 x 720, the second at scale 2: the probe lists both (device pixels,
#    scale, the global name), each surface covers its whole output to its right and bottom
#    edges with the output's own colours, and on the scale-2 output each square is 34 device
#    pixels a side, sharp (no colour between the two); an output created meanwhile is seen by
#    the probe's output watch; a key ends the probe with exit code 0 and leaves no process.
#    (Sway 1.7 cannot disable an output of its headless backend, "Failed to commit output":
#    an output going away is left to the fast tests of the output list.)
# 2. a window asked for an output that is not there (gone before the window came): the form
#    hears that its window is gone, and nothing is drawn;
# 3. the compositor killed under the probe: the one line of the lost connection, exit code 1;
# 4. a compositor without layer surfaces (weston headless): one line that says what is
#    missing, exit code 2 (the probe's for Unavailable), no surface.
# Run as root: the compositors run as a user made for the run.
# Usage: layer_probe.sh path/to/ui_wayland_probe
set -euo pipefail
here=$(dirname "$0")
source "$here/../lib/display.sh"
source "$here/../lib/sway.sh"
start_wayland_session
install -m 755 "${1:?usage: $0 path/to/ui_wayland_probe}" "$WORK/ui_wayland_probe"
FAILURES=0

# pixel IMAGE X Y: the colour there as RRGGBB.
pixel() {
    "$CONVERT" "$1" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6
}

# check_output NAME IMAGE SCALE: the probe's checkerboard over the whole output at that scale;
# LIGHT is its light colour.
LIGHT=""
check_output() {
    local name=$1 image=$2 scale=$3 size width height square light dark corner expected
    size=$("$IDENTIFY" -format '%w %h' "$image")
    width=${size% *}
    height=${size#* }
    [ "$width" = 1280 ] && [ "$height" = 720 ] ||
        fail "$name: the screenshot is ${width}x$height, not 1280x720"
    square=$((17 * scale))
    light=$(pixel "$image" 0 0)
    dark=$(pixel "$image" "$square" 0)
    [ "$light" != 000000 ] && [ "$dark" != 000000 ] && [ "$light" != "$dark" ] ||
        fail "$name: no checkerboard at its top left ($light, $dark)"
    # A square is `square` device pixels a side: its last pixel is still light, in both
    # directions, and the next one down is dark.
    [ "$(pixel "$image" $((square - 1)) $((square - 1)))" = "$light" ] ||
        fail "$name: the first square ends before $square pixels"
    [ "$(pixel "$image" 0 "$square")" = "$dark" ] ||
        fail "$name: the square below the first does not start at $square pixels"
    [ "$(pixel "$image" $((square + square / 2)) $((square + square / 2)))" = "$light" ] ||
        fail "$name: the second square on the diagonal is not light"
    # Every pixel is one of the two colours: nothing blurred between them, nothing black.
    local colours
    colours=$("$CONVERT" "$image" -alpha off -unique-colors -format '%k' info:)
    [ "$colours" = 2 ] || fail "$name: $colours colours instead of the checkerboard's 2"
    # The right and bottom edges: the square of the last pixel by its parity.
    if [ $(((1279 / square + 719 / square) % 2)) = 0 ]; then expected=$light; else expected=$dark; fi
    corner=$(pixel "$image" 1279 719)
    [ "$corner" = "$expected" ] || fail "$name: its bottom right corner is $corner, not $expected"
    LIGHT=$light
}

echo "== sway: two outputs of 1280 x 720, the second at scale 2"
start_sway 2 'output HEADLESS-1 resolution 1280x720 position 0 0' \
    'output HEADLESS-2 resolution 1280x720 position 1280 0 scale 2'
# The requests on the wire go into the log too (lines in brackets): a compositor that scales
# without filtering shows a buffer of the surface's logical size just as sharp as one in device
# pixels, so the buffers' sizes and scale are read there.
start_wl_user PROBE_PID "$WORK/probe.log" env WAYLAND_DEBUG=1 "$WORK/ui_wayland_probe"
poll 20 grep -q '^shown$' "$WORK/probe.log" || { cat "$WORK/probe.log"; fail "the probe showed nothing"; }
grep -v '^\[' "$WORK/probe.log"
grep -qF 'set_buffer_scale(2)' "$WORK/probe.log" || fail "no surface at buffer scale 2"
buffers=$(grep -oE 'create_buffer\(new id wl_buffer@[0-9]+, 0, [0-9]+, [0-9]+, [0-9]+, 1\)' \
    "$WORK/probe.log" | sed -E 's/.*, 0, ([0-9]+), ([0-9]+), .*/\1x\2/' | sort | uniq -c |
    awk '{print $2 ":" $1}' | paste -sd' ')
# At scale 1 the form's surface is the one buffer; at scale 2 two buffers of device pixels.
[ "$buffers" = "1280x720:3" ] || fail "buffers made: $buffers, not three of 1280x720 pixels"
grep -qE '^output [0-9]+ 1280x720 scale 1$' "$WORK/probe.log" || fail "no output of scale 1 listed"
grep -qE '^output [0-9]+ 1280x720 scale 2$' "$WORK/probe.log" || fail "no output of scale 2 listed"
grep -qx 'size 1280x720' "$WORK/probe.log" || fail "the scale-1 surface is not 1280x720"
grep -qx 'size 640x360' "$WORK/probe.log" || fail "the scale-2 surface is not 640x360 logical pixels"
# The first frames reach the screen at the compositor's next refresh.
lights=()
for output in HEADLESS-1 HEADLESS-2; do
    scale=1
    [ "$output" = HEADLESS-2 ] && scale=2
    shot=$WORK/$output.png
    for _ in $(seq 20); do
        grim_output "$output" "$shot" && [ "$(pixel "$shot" 0 0)" != 000000 ] && break
        sleep 0.5
    done
    cp "$shot" "${PLUIE_WAYLAND_SHOTS:-$WORK}/probe-$output.png" 2>/dev/null || true
    check_output "$output" "$shot" "$scale"
    lights+=("$LIGHT")
done
[ "${lights[0]}" != "${lights[1]}" ] || fail "both outputs show the same surface's colours"

# probe_says LINE-PATTERN: waits until the probe has printed such a line.
probe_says() { poll 10 grep -qE "$1" "$WORK/probe.log"; }
added=$(create_output) || fail "sway made no output"
probe_says '^added [0-9]+ [0-9]+x[0-9]+ scale 1$' || fail "the watch did not see the new output $added"

# The first output's scale goes to 2 under the probe: its surface gets its new logical size, and
# the form's pixels go from the buffer that was its surface to two buffers of device pixels.
sway_msg output HEADLESS-1 scale 2 >/dev/null
sizes_twice() { [ "$(grep -cx 'size 640x360' "$WORK/probe.log")" = 2 ]; }
poll 10 sizes_twice || fail "the surface of the output turned to scale 2 did not get 640x360"
shot=$WORK/HEADLESS-1-scale2.png
for _ in $(seq 20); do
    if grim_output HEADLESS-1 "$shot" && [ "$(pixel "$shot" 0 0)" != 000000 ] &&
        [ "$(pixel "$shot" 33 0)" = "$(pixel "$shot" 0 0)" ]; then
        break
    fi
    sleep 0.5
done
cp "$shot" "${PLUIE_WAYLAND_SHOTS:-$WORK}/probe-HEADLESS-1-scale2.png" 2>/dev/null || true
check_output HEADLESS-1 "$shot" 2

wl_key Return
status=0
for _ in $(seq 50); do kill -0 "$PROBE_PID" 2>/dev/null || break; sleep 0.1; done
wait "$PROBE_PID" || status=$?
[ "$status" = 0 ] || fail "the probe ended with $status after a key, not 0"
grep -qx key "$WORK/probe.log" || fail "the key did not reach the probe"
[ -z "$(wl_processes_named ui_wayland_prob)" ] || fail "a probe is left"
grep -E '^period [0-9]+$' "$WORK/probe.log" || fail "no frame period"
stop_sway

echo "== sway: a window for an output that is not there"
start_sway 1 'output HEADLESS-1 resolution 1280x720'
status=0
as_wl_user "$WORK/ui_wayland_probe" --missing-output >"$WORK/missing.log" 2>&1 || status=$?
grep -v '^output ' "$WORK/missing.log"
# The window is gone as it is made: the probe hears it and ends with its code for no surface
# left, not with an error.
[ "$status" = 3 ] && grep -qx gone "$WORK/missing.log" ||
    fail "a window for a missing output: exit code $status, not 3 after its WindowGone"
stop_sway

echo "== sway killed under the probe"
start_sway 1 'output HEADLESS-1 resolution 1280x720'
start_wl_user PROBE_PID "$WORK/lost.log" "$WORK/ui_wayland_probe"
poll 20 grep -q '^shown$' "$WORK/lost.log" || fail "the probe showed nothing"
kill -KILL "$SWAY_PID"
status=0
for _ in $(seq 50); do kill -0 "$PROBE_PID" 2>/dev/null || break; sleep 0.1; done
wait "$PROBE_PID" || status=$?
cat "$WORK/lost.log"
[ "$status" = 1 ] || fail "with its compositor gone the probe ended with $status, not 1"
[ "$(tail -n1 "$WORK/lost.log")" = "la connexion au compositeur Wayland est perdue" ] ||
    fail "not the line of the lost connection"
stop_sway

echo "== weston headless: no layer surfaces"
start_weston_headless
status=0
as_wl_user "$WORK/ui_wayland_probe" >"$WORK/weston-probe.log" 2>&1 || status=$?
cat "$WORK/weston-probe.log"
[ "$status" = 2 ] || fail "without layer surfaces the probe ended with $status, not 2"
[ "$(wc -l <"$WORK/weston-probe.log")" = 1 ] &&
    grep -qx "le compositeur n'offre pas zwlr_layer_shell_v1" "$WORK/weston-probe.log" ||
    fail "not the one line of the missing layer surfaces"
stop_sway

[ "$FAILURES" = 0 ] || { echo "$FAILURES failure(s)"; exit 1; }
echo "all passed"
