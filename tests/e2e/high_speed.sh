#!/usr/bin/env bash
# At a high speed the rain is seen as it is drawn: screenshots taken back to back during one
# pass show its column grow one cell per wait: one row alone, then the row below it, then the
# next, each its own change.
# Usage: high_speed.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"
source "$(dirname "$0")/columns.sh"

# A small screen keeps the screenshots quick (preset 0: 40 columns, about 32 of them on it).
start_xvfb 640x480x24
# Speed 1000, the highest: 300,000,000 empty iterations after each lit cell.
start_at_dialog '0\r\n1000\r\n'
# The dialog answers between two of the rain's (long) ticks.
dialog_to_rain

# Screenshots in rounds of forty, each round looked at on its own, until a column has been
# seen growing. A pass draws one column slot, one lit cell per wait, so three waits in a row
# are seen in any round that falls inside a pass: its slot changes in row r only, then in row
# r + 1 only, then in row r + 2 only, each change into a later screenshot and each showing a
# lit cell. (That the first cell is on screen during its own wait is what first_wait.sh
# checks; waiting here for a pass to start inside a round made this check fail by chance.)
rows=$((480 / 17))
grew=no
started=$SECONDS
for round in $(seq 20); do
    [ $((SECONDS - started)) -lt 300 ] || break
    capture 40
    load_changes $((rows * 17))
    echo "round $round: $SHOTS screenshots"
    for i in $(seq 1 $((SHOTS - 1))); do
        while read -r slot top bottom; do
            [ -n "$slot" ] || continue
            first=$((top / 17))
            [ "$bottom" -le $((first * 17 + 16)) ] && [ $((first + 2)) -lt "$rows" ] || continue
            lit_cell "$WORK/shot-$i.png" "$slot" "$first" || continue
            steps="$i"
            at=$i
            for r in $((first + 1)) $((first + 2)); do
                j="" t=0 b=0
                read -r j t b <<<"$(next_change "$at" "$slot")" || true
                if [ -z "$j" ] || [ "$t" -lt $((r * 17)) ] || [ "$b" -gt $((r * 17 + 16)) ] ||
                    ! lit_cell "$WORK/shot-$j.png" "$slot" "$r"; then
                    steps=""
                    break
                fi
                steps="$steps $j"
                at=$j
            done
            if [ -n "$steps" ]; then
                echo "  slot $slot grew one cell per wait from row $first in shots $steps"
                for s in $steps; do
                    cp "$WORK/shot-$s.png" "$WORK/grows-$s.png"
                done
                grew=yes
                break 3
            fi
        done <<<"${CHANGES[$i]}"
    done
done
expect_eq "a column grows one cell per wait" "$grew" yes
finish
