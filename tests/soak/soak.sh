#!/usr/bin/env bash
# A long run of the real program under Xvfb: the 1680X1050 grid at speed 0, input that does not
# end the rain (Tab, right clicks) at random moments, the resident memory sampled every 10 s.
# At the end a key press must end the program with exit code 0, and the resident memory must
# have stayed within 1 MB of its level at the end of the warm-up. A run that lasts past the
# hidden countdown's end (7 min 41 s of rain) also reports how much still changes right of the
# 51 x 45 grid's last column after it.
#
# Usage: soak.sh path/to/pluie DURATION_SECONDS [WARMUP_SECONDS]   (warm-up: 60 s)
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie DURATION_SECONDS [WARMUP_SECONDS]}"
duration=${2:?usage: $0 path/to/pluie DURATION_SECONDS [WARMUP_SECONDS]}
warmup=${3:-60}
countdown_end=470 # seconds of rain, with some margin

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PLUIE_PID/status"; }

start_xvfb 1920x1200x24
start_at_dialog '7\r\n0\r\n' 15
dialog_to_rain
start=$SECONDS

RANDOM=7 # the same moments and places in every run
next_input=$((1 + RANDOM % 10))
next_sample=10
inputs=0
baseline=""
highest=0
lowest=""
grid_checked=no
echo "resident memory (kB), every 10 s of rain:"
while [ $((SECONDS - start)) -lt "$duration" ]; do
    sleep 1
    elapsed=$((SECONDS - start))
    if ! running; then
        fail "the program ended by itself after $elapsed s"
        finish
    fi
    if [ "$elapsed" -ge "$next_input" ]; then
        if [ $((RANDOM % 2)) -eq 0 ]; then
            xdotool key Tab
        else
            xdotool mousemove $((RANDOM % 1900 + 10)) $((RANDOM % 1180 + 10)) click 3
        fi
        inputs=$((inputs + 1))
        next_input=$((elapsed + 1 + RANDOM % 10))
    fi
    if [ "$elapsed" -ge "$next_sample" ]; then
        next_sample=$((next_sample + 10))
        rss=$(rss_kb)
        echo "  ${elapsed} s: $rss"
        if [ "$elapsed" -ge "$warmup" ]; then
            [ -n "$baseline" ] || baseline=$rss
            [ "$rss" -le "$highest" ] || highest=$rss
            [ -n "$lowest" ] && [ "$rss" -ge "$lowest" ] || lowest=$rss
        fi
    fi
    if [ "$grid_checked" = no ] && [ "$elapsed" -ge "$countdown_end" ]; then
        grid_checked=yes
        screenshot "$WORK/late-a.png"
        sleep 2
        screenshot "$WORK/late-b.png"
        echo "after the countdown's end, pixels changed in 2 s right of the 51st column:" \
            "$(count_differences "$WORK/late-a.png" "$WORK/late-b.png" 900x1200+1020+0)," \
            "left of it: $(count_differences "$WORK/late-a.png" "$WORK/late-b.png" 1020x1200+0+0)"
    fi
done

# The inputs (Tab, right clicks) ended nothing: the program ran through them (checked every
# second above) and its rain window is still shown.
if [ "$inputs" -eq 0 ]; then
    fail "the run ($duration s) ends before its first input"
elif find_window "$RAIN_WINDOW" 5 >/dev/null; then
    pass "the rain window is still shown after $inputs inputs that do not end it"
else
    fail "no rain window after $inputs inputs that do not end it"
fi
if [ -n "$baseline" ]; then
    echo "after the warm-up: first ${baseline} kB, lowest ${lowest} kB, highest ${highest} kB"
    expect_ge "resident memory within 1 MB of its level after the warm-up" \
        $((baseline + 1024 - highest)) 0
    expect_ge "resident memory not below it by more than 1 MB" $((lowest + 1024 - baseline)) 0
else
    fail "the run ($duration s) ends before the warm-up ($warmup s)"
fi
xdotool key x
wait_exit 10
expect_eq "exit code after a key press" "$PLUIE_EXIT" 0
finish
