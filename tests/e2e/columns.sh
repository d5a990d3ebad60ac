# Helpers of the tests that watch columns of rain grow: what changed between two screenshots,
# column slot by column slot, in the top rows of the screen. Sourced after tests/lib/display.sh.

# column_changes A B ROWS: "slot top bottom" for every column slot (slot c: x = c * 20 to
# c * 20 + 19, its cells in the first 17) whose pixels differ between screenshots A and B in
# the top ROWS pixel rows; top and bottom are its first and last differing pixel rows.
column_changes() {
    "$CONVERT" "$1" "$2" -crop "100000x$3+0+0" +repage -compose difference -composite \
        -threshold 0 -crop "20x$3" +repage -bordercolor black -border 1 \
        -format '%[fx:mean>0] %@\n' info: 2>/dev/null |
        awk '{ if ($1 == 1) { split($2, b, /[x+]/); print NR - 1, b[4] - 1, b[4] + b[2] - 2 } }'
}

# lit_cell IMAGE SLOT ROW: true when the lit cell of that slot and row shows anything.
lit_cell() {
    [ "$(count_lit "$1" "17x17+$(($2 * 20))+$(($3 * 17))")" -gt 0 ]
}

# green_cell IMAGE SLOT ROW: true when green is the brightest colour of the cell, as in the
# glyphs of layer 1 (layers 2 and 3 are brightest in red).
green_cell() {
    [ "$("$CONVERT" "$1" -crop "17x17+$(($2 * 20))+$(($3 * 17))" +repage \
        -format '%[fx:mean.g > mean.r ? 1 : 0]' info:)" = 1 ]
}

# capture COUNT: that many screenshots taken back to back by one process (quicker than one
# process per screenshot), WORK/shot-N.png from 0; sets SHOTS to their number.
capture() {
    rm -f "$WORK"/shot-*.png
    "$IMPORT" -window root -snaps "$1" -pause 0 "$WORK/shot.png"
    SHOTS=$1
}

# Loads CHANGES[i], the column changes from shot i - 1 to shot i in the top ROWS ($1) rows.
CHANGES=()
load_changes() {
    local i
    CHANGES=("")
    for i in $(seq 1 $((SHOTS - 1))); do
        CHANGES[i]=$(column_changes "$WORK/shot-$((i - 1)).png" "$WORK/shot-$i.png" "$1")
    done
}

# change_of I SLOT: "top bottom" of the slot's change into shot I, or nothing.
change_of() {
    awk -v s="$2" '$1 == s { print $2, $3 }' <<<"${CHANGES[$1]}"
}

# next_change I SLOT: "J top bottom" of the first change of the slot into a shot after I.
next_change() {
    local j c
    for j in $(seq $(($1 + 1)) $((SHOTS - 1))); do
        c=$(change_of "$j" "$2")
        if [ -n "$c" ]; then
            echo "$j $c"
            return 0
        fi
    done
    return 1
}
