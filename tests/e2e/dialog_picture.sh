#!/usr/bin/env bash
# The settings dialog as the real program shows it, compared with committed pictures: as it
# appears (the speed box has the keyboard), then after one and two presses of Tab (the focus
# goes on by the tab order). A typo in a caption, lost leading spaces, a control out of place,
# another font or colour, or another tab order each make a picture differ.
#
# Usage: dialog_picture.sh path/to/pluie
#
# The countdown box changes every second by design: its inside is left out of the comparison
# (dialog.sh checks its colours). Where text is drawn, the font's smoothing may differ slightly
# between machines: there a pixel counts only when it differs by more than a fifth of the
# colour range. Everywhere else the pictures must be the same. On a difference the pictures and
# a diff picture (differing pixels in red) are kept and named. With PLUIE_E2E_UPDATE=1 the
# pictures taken replace the expected ones.
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

EXPECTED_DIR=$(cd "$(dirname "$0")" && pwd)/expected

# Regions of the dialog, WxH+X+Y in client pixels, where text is drawn.
TEXT_REGIONS=(185x48+8+8 257x25+8+60 193x16+8+96 41x24+208+92 257x105+8+125 257x25+8+236)
# The speed box, whose caret blinks when it has the keyboard.
SPEED_BOX=41x24+208+92
# The countdown box's inside, where the number changes.
COUNTDOWN_INSIDE=45x33+218+22

# Paints the regions given after $1 and $2 in magenta on picture $1, writing $2.
paint_over() {
    local in=$1 out=$2 draws=() region size x y w h
    shift 2
    for region in "$@"; do
        size=${region%%+*}
        w=${size%x*}
        h=${size#*x}
        x=${region#*+}
        y=${x#*+}
        x=${x%%+*}
        draws+=(-draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
    done
    "$CONVERT" "$in" -fill magenta "${draws[@]}" "$out"
}

# Number of pixels of region $3 that differ by more than $4 percent between pictures $1 and $2.
differing() {
    "$CONVERT" "$1" -crop "$3" +repage "$WORK/a.png"
    "$CONVERT" "$2" -crop "$3" +repage "$WORK/b.png"
    "$COMPARE" -metric AE -fuzz "$4%" "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true
}

# Number of pixel columns of region $3 in which pictures $1 and $2 differ by more than $4
# percent.
differing_columns() {
    "$CONVERT" "$1" -crop "$3" +repage "$WORK/a.png"
    "$CONVERT" "$2" -crop "$3" +repage "$WORK/b.png"
    "$COMPARE" -fuzz "$4%" -highlight-color white -lowlight-color black -compose src \
        "$WORK/a.png" "$WORK/b.png" "$WORK/columns.png" 2>/dev/null || true
    "$CONVERT" "$WORK/columns.png" txt:- | awk -F'[,:]' '/#FFFFFF/ {print $1}' | sort -u | wc -l
}

# Compares picture $1 with the expected picture $2; prints what differs, if anything.
picture_differences() {
    local shot=$1 expected=$2 n region
    paint_over "$shot" "$WORK/outside-a.png" "${TEXT_REGIONS[@]}" "$COUNTDOWN_INSIDE"
    paint_over "$expected" "$WORK/outside-b.png" "${TEXT_REGIONS[@]}" "$COUNTDOWN_INSIDE"
    n=$(differing "$WORK/outside-a.png" "$WORK/outside-b.png" 274x271+0+0 0)
    if [ "$n" != 0 ]; then
        echo "$n pixels differ outside the texts"
    fi
    for region in "${TEXT_REGIONS[@]}"; do
        n=$(differing "$shot" "$expected" "$region" 20)
        # The blinking caret of the speed box, in one picture and not in the other, is one
        # column no higher than the box.
        if [ "$n" != 0 ] && [ "$region" = "$SPEED_BOX" ] && [ "$n" -le 24 ] &&
            [ "$(differing_columns "$shot" "$expected" "$region" 20)" = 1 ]; then
            n=0
        fi
        if [ "$n" != 0 ]; then
            echo "$n pixels differ in the text at $region"
        fi
    done
}

# expect_picture NAME: the dialog's client area now must match expected/dialog-NAME.png. Up to
# three pictures are taken, 0.4 s apart, and one of them must match: a picture taken while the
# dialog is still being drawn is taken again.
expect_picture() {
    local name=$1 shot expected differences attempt
    shot="$WORK/dialog-$name.png"
    expected="$EXPECTED_DIR/dialog-$name.png"
    sleep 0.5
    for attempt in 1 2 3; do
        screenshot "$WORK/screen-$name.png"
        "$CONVERT" "$WORK/screen-$name.png" -crop "274x271+$ox+$oy" +repage "$shot"
        if [ "${PLUIE_E2E_UPDATE:-}" = 1 ]; then
            cp "$shot" "$expected"
            pass "picture $name saved as the expected one"
            return 0
        fi
        if [ ! -f "$expected" ] || [ "$("$IDENTIFY" -format '%wx%h' "$expected")" != 274x271 ]; then
            fail "no expected picture of 274x271 at $expected"
            return 0
        fi
        differences=$(picture_differences "$shot" "$expected")
        if [ -z "$differences" ]; then
            pass "picture $name matches"
            return 0
        fi
        sleep 0.4
    done
    while read -r line; do
        fail "picture $name: $line"
    done <<<"$differences"
    "$COMPARE" -fuzz 20% "$shot" "$expected" "$WORK/diff-$name.png" 2>/dev/null || true
    echo "  taken: $shot"
    echo "  expected: $expected"
    echo "  differing pixels in red: $WORK/diff-$name.png"
    KEEP_E2E=${KEEP_E2E:-1}
}

start_xvfb
# A resolution chosen and a speed stored, so that both show; the pointer away from the dialog,
# so that no button is drawn hovered.
settings_file '2\r\n15\r\n'
xdotool mousemove 1279 1023
start_pluie
dialog=$(find_window "$DIALOG_WINDOW") || {
    fail "no settings dialog"
    finish
}
geometry=$(window_geometry "$dialog")
expect_eq "dialog client area" "${geometry%%+*}" "274x271"
origin=${geometry#*+}
ox=${origin%%+*}
oy=${origin#*+}

expect_picture shown
xdotool key Tab
expect_picture tab1
xdotool key Tab
expect_picture tab2
finish
