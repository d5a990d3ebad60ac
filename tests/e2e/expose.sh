#!/usr/bin/env bash
# A window shown over the rain and closed again: the area it covered is painted black, not
# repainted from the pixels drawn before, and neither left as the other window left it; only
# the columns that the rain draws afterwards show there. The rain window is painted straight
# from its shared image here (Xvfb has MIT-SHM): the expose is filled on the server and in the
# image.
# Usage: expose.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

start_xvfb 640x480x24
# Preset 0 (40 columns, rows 0 to 35; 32 columns on this screen); speed 17: about 5 ms per
# wait, so a pass of a column takes a tenth of a second or more and a few of them run while
# the screenshot is taken.
start_at_dialog '0\r\n17\r\n'
dialog_to_rain

# The covered area: column slots 5 to 24, rows 2 to 13.
slots=$(seq 5 24)
area="400x204+100+34"
lit_slots() {
    local n=0 s
    for s in $slots; do
        if [ "$(count_lit "$1" "17x204+$((s * 20))+34")" -gt 0 ]; then
            n=$((n + 1))
        fi
    done
    echo "$n"
}

# Rain until most of the area's columns have been drawn.
before=0
for _ in $(seq 40); do
    sleep 1
    screenshot "$WORK/before.png"
    before=$(lit_slots "$WORK/before.png")
    [ "$before" -lt 18 ] || break
done
expect_ge "column slots of the area with rain before it is covered" "$before" 18

# A plain window (white) over the area, then closed.
xev -geometry 400x204+100+34 >/dev/null 2>&1 &
cover=$!
poll 10 visible_window '^Event Tester$' >/dev/null || fail "the covering window did not appear"
sleep 0.5
screenshot "$WORK/covered.png"
expect_ge "white pixels of the covering window" \
    "$(count_colour "$WORK/covered.png" "$area" white 1)" 40000
kill "$cover"
wait "$cover" 2>/dev/null || true
wait_gone '^Event Tester$' 10 || fail "the covering window did not go"

# The expose is handled between two ticks; the screenshot shows the area once the covering
# window's white has gone from it.
for _ in $(seq 50); do
    screenshot "$WORK/after.png"
    [ "$(count_colour "$WORK/after.png" "$area" white 1)" -gt 0 ] || break
    sleep 0.1
done
expect_eq "white pixels left in the area" "$(count_colour "$WORK/after.png" "$area" white 1)" 0
after=$(lit_slots "$WORK/after.png")
echo "column slots of the area with rain: $before before, $after after the expose"
# A few passes run between the expose and the screenshot; a repaint of the older pixels would
# show nearly every slot again.
if [ "$after" -gt 8 ]; then
    fail "column slots with rain in the area after the expose: $after of 20 (at most 8)"
else
    pass "column slots with rain in the area after the expose ($after)"
fi
# Every pixel lit there lies in a cell of the grid's columns, as the rain draws it.
expect_eq "lit pixels between the columns" \
    "$(for s in $slots; do count_lit "$WORK/after.png" "3x204+$((s * 20 + 17))+34"; done |
        awk '{ n += $1 } END { print n }')" 0

stop_program
finish
