#!/usr/bin/env bash
# The rain of the Windows program under Wine: cells only in the grid's columns (x = c * 20 to c * 20 + 16) and
# rows, black strips between the columns and nothing beyond the grid; mint heads; each
# layer's tint, the narrow layers only in the middle of their cells.
# A left press alone leaves it running; its release ends it.
# Usage: rain.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
# Preset 0, "800X600": 40 columns, rows 0 to 35. Speed 0: the rain fills the grid at once.
settings_file '0\r\n0\r\n'
start_pluie
dialog=$(find_window "$DIALOG_WINDOW" 60) || { fail "no settings dialog"; finish; }
client_origin "$dialog" 274 271
sleep 0.3
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
find_window "$RAIN_WINDOW" 20 >/dev/null || { fail "no rain window"; finish; }
sleep 3
screenshot "$WORK/rain.png"
columns=40
bottom=$(((35 + 1) * 17)) # the last blank cell's lowest pixel row

# A mask, white where nothing may be lit: $1 = output, $2 = first and $3 = last pixel column
# allowed within each column slot.
mask() {
    local draw="" c
    for c in $(seq 0 $((columns - 1))); do
        draw+="rectangle $((c * 20 + $2)),0 $((c * 20 + $3)),$bottom "
    done
    "$CONVERT" -size 1280x1024 xc:white -fill black -draw "$draw" "$1"
}
# Pixels of image $1 that are white in mask $2.
inside_mask() {
    "$CONVERT" "$1" "$2" -compose darken -composite "$WORK/masked.png"
    count_lit "$WORK/masked.png" 1280x1024+0+0
}

mask "$WORK/grid.png" 0 16
expect_eq "lit pixels outside the grid's cells" "$(inside_mask "$WORK/rain.png" "$WORK/grid.png")" 0
expect_eq "lit pixels right of the grid" "$(count_lit "$WORK/rain.png" 480x1024+800+0)" 0
expect_eq "lit pixels below the grid" "$(count_lit "$WORK/rain.png" "800x$((1024 - bottom - 1))+0+$((bottom + 1))")" 0
empty=0
for c in $(seq 0 $((columns - 1))); do
    if [ "$(count_lit "$WORK/rain.png" "17x$((bottom + 1))+$((c * 20))+0")" -eq 0 ]; then
        empty=$((empty + 1))
    fi
done
expect_eq "column slots without rain" "$empty" 0

expect_ge "mint heads" "$(count_colour "$WORK/rain.png" 800x613+0+0 'rgb(161,255,198)' 10)" 20
expect_ge "pale yellow-green glyphs (layer 1)" "$(count_colour "$WORK/rain.png" 800x613+0+0 'rgb(240,250,212)' 5)" 50
expect_ge "sand glyphs (layer 2)" "$(count_colour "$WORK/rain.png" 800x613+0+0 'rgb(247,205,153)' 5)" 50
expect_ge "salmon glyphs (layer 3)" "$(count_colour "$WORK/rain.png" 800x613+0+0 'rgb(247,154,153)' 5)" 50

# The squeezed layers keep to the middle of their cells: layer 3's ink lies in cell columns
# 5 to 11, layer 2's in 2 to 14 (one pixel of slack each side).
select_colour() {
    "$CONVERT" "$WORK/rain.png" -alpha off -alpha set -fuzz 5% -transparent "$1" -alpha extract \
        -negate "$2"
}
select_colour 'rgb(247,154,153)' "$WORK/salmon.png"
mask "$WORK/middle3.png" 4 12
expect_eq "salmon pixels outside cell columns 4-12" "$(inside_mask "$WORK/salmon.png" "$WORK/middle3.png")" 0
select_colour 'rgb(247,205,153)' "$WORK/sand.png"
mask "$WORK/middle2.png" 1 15
expect_eq "sand pixels outside cell columns 1-15" "$(inside_mask "$WORK/sand.png" "$WORK/middle2.png")" 0

# A click is the left button's press and its release: the press alone leaves the rain running.
xdotool mousemove 400 300 mousedown 1
sleep 1.5
if running; then pass "a left press without its release leaves the rain running"; else fail "the program ended on the press alone"; fi
xdotool mouseup 1
wait_exit 20
expect_eq "exit code after a left click" "$PLUIE_EXIT" 0
finish
