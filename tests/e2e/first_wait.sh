#!/usr/bin/env bash
# Every cell drawn before a busy-wait is on the screen while the wait lasts. At a speed where
# one wait takes about 50 ms, screenshots taken back to back catch the first cell of a column
# alone on the screen, during its wait, before the cell below it is drawn: for the first pass
# of a tick (layer 1, whose glyphs are green-tinted) and for the other layers' passes. A rule
# that pushed the first cell together with the second one would never show it alone.
# Usage: first_wait.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"
source "$(dirname "$0")/columns.sh"

# A small screen keeps the screenshots quick: about 32 of the 40 columns and 28 of the rows are
# on it.
start_xvfb 640x480x24
# Preset 0 (40 columns, rows 0 to 35); speed 170: 51,000,000 iterations per wait.
start_at_dialog '0\r\n170\r\n'
dialog_to_rain
sleep 1

# Screenshots in rounds of forty, each round looked at on its own, until the tick's first
# cell has been caught alone (a screenshot every few tens of milliseconds catches one wait of
# 50 ms in most rounds even on a busy machine).
alone=0
first_of_tick=0
# A first cell caught alone is the tick's own (layer 1) about one time in three (a quarter to a
# third, counted over many rounds), and a round catches about one first cell. Eleven caught
# without one of layer 1 (a chance of about 3 %) has been seen in the sanitizers' build, whose
# rounds take about 8 s, within 20 rounds. So up to 40 rounds are taken (within seven minutes),
# ending at the first one that catches it.
started=$SECONDS
for round in $(seq 40); do
    [ $((SECONDS - started)) -lt 420 ] || break
    capture 40
    load_changes 34
    echo "round $round: $SHOTS screenshots"
    # A first cell seen alone: in shot i its slot changed in row 0 only and shows a cell
    # there; the slot's next change starts in row 1 and shows a lit cell there (the same pass
    # went on, with a glyph: a head in row 0 would be followed by blank cells).
    for i in $(seq 1 $((SHOTS - 1))); do
        while read -r slot top bottom; do
            [ -n "$slot" ] && [ "$bottom" -le 16 ] || continue
            lit_cell "$WORK/shot-$i.png" "$slot" 0 || continue
            j="" t=0
            read -r j t _ <<<"$(next_change "$i" "$slot")" || continue
            [ -n "$j" ] && [ "$t" -ge 17 ] && [ "$t" -le 33 ] || continue
            lit_cell "$WORK/shot-$j.png" "$slot" 1 || continue
            alone=$((alone + 1))
            kind="another layer's first cell"
            if green_cell "$WORK/shot-$i.png" "$slot" 0; then
                kind="the tick's first cell (layer 1)"
                first_of_tick=$((first_of_tick + 1))
                cp "$WORK/shot-$((i - 1)).png" "$WORK/first-wait-before.png"
                cp "$WORK/shot-$i.png" "$WORK/first-wait.png"
                cp "$WORK/shot-$j.png" "$WORK/first-wait-after.png"
            fi
            echo "  shot $i: slot $slot shows $kind alone; shot $j: the cell below it"
        done <<<"${CHANGES[$i]}"
    done
    [ "$first_of_tick" -eq 0 ] || break
done
expect_ge "first cells seen alone during their wait" "$alone" 1
expect_ge "first cells of a tick seen alone during their wait" "$first_of_tick" 1
finish
