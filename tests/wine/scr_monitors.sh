#!/usr/bin/env bash
# pluie.scr /s on a desktop of two monitors (two Xinerama heads of a nested X server, which
# Wine reads as two monitors): a full-screen window on each, each with its own rain (other
# columns than the first monitor's) and its grid grown to cover its monitor, no mouse pointer
# over either; one key, a click
# on the second monitor, the mouse moved on it or another program's window taking the
# activation ends the run on both, with exit code 0.
# Usage: scr_monitors.sh path/to/pluie.scr path/to/preview-host.exe
source "$(dirname "$0")/scr_lib.sh"
HOST=$(readlink -f "${2:?usage: $0 pluie.scr preview-host.exe}")

# Two monitors of 1100 x 700, wider and taller than the grid of preset 0 (800X600).
W=1100
H=700
start_xvfb 2400x900x24
# Without RandR: Wine 8 reads the two Xinerama heads as two monitors; with it, as one.
start_xephyr -extension RANDR "${W}x${H}" "${W}x${H}" || { fail "no nested server"; finish; }
scr_settings_dir
scr_settings '0\r\n3\r\n'
FIRST=${W}x${H}+0+0
SECOND=${W}x${H}+${W}+0

# The lit pixels of each column slot (20 pixels apart) of monitor region $2 of image $1, one
# figure per slot. Not only whether a slot is lit: after a few seconds every slot of both
# monitors has had a column, and two rains would then look alike by that measure alone.
lit_slots() {
    local image=$1 region=$2 x out=""
    local left=${region#*+}
    left=${left%%+*}
    for x in $(seq 0 20 $((W - 17))); do
        out+="$(count_lit "$image" "17x${H}+$((left + x))+0") "
    done
    echo "$out"
}

# The rain windows shown, one per line.
rain_windows() {
    xdotool search --onlyvisible --name "$RAIN_WINDOW" 2>/dev/null | sort || true
}

# True when no rain window is shown (for poll).
rain_gone() { [ -z "$(rain_windows)" ]; }

# run_until X Y INPUT: a run with the mouse at (X, Y), ended by xdotool INPUT.
run_until() {
    local input=$3
    xdotool mousemove "$1" "$2"
    start_scr /s
    wait_lit "$FIRST" 90 300 || { fail "no rain on the first monitor before: $input"; stop_program; return 0; }
    wait_lit "$SECOND" 90 300 || { fail "no rain on the second monitor before: $input"; stop_program; return 0; }
    # The pointer rests where the run started: over the first monitor's window, which takes
    # the keyboard, or over the second's, which never takes the activation.
    expect_eq "no pointer over the rain at ($1, $2) before: $input" "$(pointer_pixels)" 0
    if [ "$input" = "key a" ]; then
        sleep 1
        screenshot "$WORK/two.png"
        local windows
        windows=$(rain_windows | while read -r id; do window_geometry "$id"; done | sort | tr '\n' ' ')
        expect_eq "a window on each monitor" "$windows" "${FIRST} ${SECOND} "
        expect_eq "one process per monitor" \
            "$(scr_processes "pluie.scr.*/s /m:${W},0,${W},${H},1," | wc -l)" 1
        expect_ge "rain right of the preset's grid on the first monitor" \
            "$(count_lit "$WORK/two.png" "$((W - 800))x${H}+800+0")" 50
        expect_ge "rain right of the preset's grid on the second monitor" \
            "$(count_lit "$WORK/two.png" "$((W - 800))x${H}+$((W + 800))+0")" 50
        expect_ge "rain below the preset's grid on the second monitor" \
            "$(count_lit "$WORK/two.png" "${W}x$((H - 620))+${W}+620")" 50
        local one two
        one=$(lit_slots "$WORK/two.png" "$FIRST")
        two=$(lit_slots "$WORK/two.png" "$SECOND")
        echo "lit slots: $one / $two"
        if [ "$one" != "$two" ]; then pass "other columns on the second monitor"; else
            fail "the same columns on both monitors: $one"; fi
        "$CONVERT" "$WORK/two.png" -crop "$FIRST" +repage "$WORK/first.png"
        "$CONVERT" "$WORK/two.png" -crop "$SECOND" +repage "$WORK/second.png"
        expect_ge "the two monitors' pictures differ" \
            "$(count_differences "$WORK/first.png" "$WORK/second.png" "$FIRST" |
                cut -d' ' -f1 | cut -d. -f1)" 1000
    fi
    if [ "$input" = activate ]; then
        touch "$WORK/activate" # the host's window takes the activation
    else
        # shellcheck disable=SC2086
        xdotool $input
    fi
    wait_exit 30
    expect_eq "exit code after: $input" "$PLUIE_EXIT" 0
    if [ "$PLUIE_EXIT" = running ]; then
        stop_program
    fi
    if poll 20 rain_gone; then pass "no rain window left after: $input"; else
        fail "rain windows left after: $input: $(rain_windows | tr '\n' ' ')"; fi
}

run_until 500 350 "key a"
run_until $((W + 500)) 350 "click 1"
run_until $((W + 500)) 350 "mousemove $((W + 560)) 420"
# Another program (the test host, whose window lies under the first monitor's rain) takes the
# activation.
if start_host "$HOST"; then
    run_until $((W + 500)) 350 activate
else
    fail "no host window"
fi
stop_host

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/two.png" "$PLUIE_SCREENSHOT_DIR/scr-two-monitors.png"
fi
finish
