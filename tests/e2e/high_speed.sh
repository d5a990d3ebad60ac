#!/usr/bin/env bash
# At a high speed the rain is seen as it is drawn: screenshots taken back to back during one
# pass show its column grow one cell per wait, from its first cell on: row 0 alone, then row
# 1, then row 2, each its own change.
# Usage: high_speed.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/x11.sh"
start_session "${1:?usage: $0 path/to/pluie}"
source "$(dirname "$0")/columns.sh"

# A small screen keeps the screenshots quick (preset 0: 40 columns, about 32 of them on it).
start_xvfb 640x480x24
# Speed 1000, the highest: 300,000,000 empty iterations after each lit cell.
settings_file '0\r\n1000\r\n'
start_pluie
dialog=$(find_window "$DIALOG_WINDOW") || { fail "no settings dialog"; finish; }
sleep 0.5
# The dialog answers between two of the rain's (long) ticks.
click_close_button "$dialog"
wait_gone "$DIALOG_WINDOW" 20 || { fail "the dialog did not close"; finish; }
find_window "$RAIN_WINDOW" >/dev/null || { fail "no rain window"; finish; }

# Screenshots in rounds of forty, each round looked at on its own, until a pass has been
# seen from its start.
grew=no
# A pass must start while a round watches, which the long waits make rare: up to 20 rounds
# (within five minutes), ending at the first that sees one.
started=$SECONDS
for round in $(seq 20); do
    [ $((SECONDS - started)) -lt 300 ] || break
    capture 40
    load_changes 51
    echo "round $round: $SHOTS screenshots"
    # A pass seen from its start: its slot changes in row 0 only, then in row 1 only, then in
    # row 2 only, each change into a later screenshot and each showing a lit cell.
    for i in $(seq 1 $((SHOTS - 1))); do
        while read -r slot top bottom; do
            [ -n "$slot" ] && [ "$bottom" -le 16 ] || continue
            lit_cell "$WORK/shot-$i.png" "$slot" 0 || continue
            steps="$i"
            at=$i
            for r in 1 2; do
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
                echo "  slot $slot grew one cell per wait in shots $steps"
                for s in $steps; do
                    cp "$WORK/shot-$s.png" "$WORK/grows-$s.png"
                done
                grew=yes
                break 3
            fi
        done <<<"${CHANGES[$i]}"
    done
done
expect_eq "a column grows one cell per wait from its first cell" "$grew" yes
finish
