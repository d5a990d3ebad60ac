#!/usr/bin/env bash
# At a high speed the rain is seen as it is drawn: between screenshots taken a moment apart
# during one tick, a single column grows downwards by a few cells, and then again below that.
# Usage: high_speed.sh path/to/pluie
source "$(dirname "$0")/lib.sh"

start_xvfb
# Speed 1000, the highest: 300,000,000 empty iterations after each lit cell.
settings_file '1\r\n1000\r\n'
start_pluie
dialog=$(find_window '^Réglages$') || { fail "no settings dialog"; finish; }
sleep 0.5
# The dialog answers between two of the rain's (long) ticks.
click_in "$dialog" 136 248
wait_gone '^Réglages$' 20 || { fail "the dialog did not close"; finish; }
find_window '^Form1$' >/dev/null || { fail "no rain window"; finish; }
sleep 1

# "slot top bottom" of what changed between two screenshots, one line per changed column
# slot (slot c: x = c * 20 to c * 20 + 19, its cells in the first 17).
changes() {
    "$CONVERT" "$1" "$2" -compose difference -composite -threshold 0 -crop 20x1024 +repage \
        -bordercolor black -border 1 -format '%[fx:mean>0] %@\n' info: 2>/dev/null |
        awk '{ if ($1 == 1) { split($2, b, /[x+]/); print NR - 1, b[4] - 1, b[4] + b[2] - 2 } }'
}

grew=no
for attempt in $(seq 8); do
    screenshot "$WORK/a.png"
    sleep 0.3
    screenshot "$WORK/b.png"
    sleep 0.3
    screenshot "$WORK/c.png"
    first=$(changes "$WORK/a.png" "$WORK/b.png")
    second=$(changes "$WORK/b.png" "$WORK/c.png")
    echo "attempt $attempt: a->b [${first//$'\n'/; }] b->c [${second//$'\n'/; }]"
    # One slot each time, the same one, each change at most ten cells high (a glyph's ink
    # may leave its cell's top or bottom rows unchanged), the second below the first.
    if [ "$(wc -l <<<"$first")" -eq 1 ] && [ "$(wc -l <<<"$second")" -eq 1 ] && [ -n "$first" ] &&
        [ -n "$second" ]; then
        read -r s1 t1 b1 <<<"$first"
        read -r s2 t2 b2 <<<"$second"
        if [ "$s1" = "$s2" ] && [ $((b1 - t1 + 1)) -ge 8 ] && [ $((b1 - t1 + 1)) -le 170 ] &&
            [ $((b2 - t2 + 1)) -ge 8 ] && [ $((b2 - t2 + 1)) -le 170 ] && [ "$t2" -gt "$t1" ]; then
            grew=yes
            break
        fi
    fi
done
expect_eq "a column grows cell by cell while a tick runs" "$grew" yes
finish
