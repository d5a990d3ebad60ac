# The checks of the program's two windows on a screenshot: the settings dialog (what every
# backend draws alike) and the rain of speed 0 on a 1280 x 1024 screen. Part of display.sh.

# Region "WxH+X+Y" in the client coordinates of a window whose client area starts at ox, oy on
# the screen, as screen coordinates.
at() {
    local size=${1%%+*} rest=${1#*+}
    echo "${size}+$((ox + ${rest%%+*}))+$((oy + ${rest#*+}))"
}

# Checks a screenshot $1 of the settings dialog, its client area at ox, oy: the button face
# where no control stands, the red countdown notice (its third line from client row $2 down,
# 14 rows high), the countdown box's yellow with at least $3 red pixels of digits, the blue
# speed label, the white speed box, the two buttons' glyphs and captions, the radio group.
# What the backends draw differently (the speed box's selection, the up-down arrows) the
# callers check themselves.
check_dialog_picture() {
    local shot=$1 third_line=$2 red_digits=$3
    expect_eq "face between the texts" "$(count_colour "$shot" "$(at 10x10+200+30)" '#F0F0F0' 0)" 100
    expect_eq "face at the right edge" "$(count_colour "$shot" "$(at 6x40+268+10)" '#F0F0F0' 0)" 240

    # Label2: red text within its 185 x 48, on three lines, nothing red right of it.
    expect_ge "red text of the countdown notice" "$(count_colour "$shot" "$(at 185x48+8+8)" red 30)" 300
    expect_eq "no red between the notice and the box" "$(count_colour "$shot" "$(at 20x48+194+8)" red 30)" 0
    expect_ge "notice text on its third line" "$(count_colour "$shot" "$(at "185x14+8+$third_line")" red 30)" 40

    # Edit1: red bold digits on yellow.
    expect_ge "yellow countdown box" "$(count_colour "$shot" "$(at 49x37+216+20)" yellow 5)" 900
    expect_ge "red countdown digits" "$(count_colour "$shot" "$(at 49x37+216+20)" red 20)" "$red_digits"

    # Label1 and EDVite: blue text; the speed box white.
    expect_ge "blue speed label" "$(count_colour "$shot" "$(at 193x16+8+96)" blue 30)" 150
    expect_ge "blue text reaches the label's end" "$(count_colour "$shot" "$(at 20x16+180+96)" blue 30)" 5
    expect_ge "white speed box" "$(count_colour "$shot" "$(at 41x24+208+92)" white 3)" 400

    # The two buttons: the key glyph's yellow and the door's blue, each left of a dark caption.
    expect_ge "yellow key glyph" "$(count_colour "$shot" "$(at 100x25+8+60)" '#FFFF00' 20)" 10
    expect_ge "caption of the stop button" "$(count_colour "$shot" "$(at 257x25+8+60)" black 40)" 100
    expect_ge "blue door glyph" "$(count_colour "$shot" "$(at 120x25+8+236)" '#0000FF' 20)" 20
    expect_ge "caption of the close button" "$(count_colour "$shot" "$(at 257x25+8+236)" black 40)" 80

    # The radio group: dark caption and items in both columns.
    expect_ge "radio group caption" "$(count_colour "$shot" "$(at 257x16+8+125)" black 40)" 60
    expect_ge "left column of items" "$(count_colour "$shot" "$(at 120x80+12+145)" black 40)" 150
    expect_ge "right column of items" "$(count_colour "$shot" "$(at 120x80+140+145)" black 40)" 150
}

# Checks that between two screenshots $1 and $2 of the settings dialog (client area at ox, oy)
# nothing but the countdown box changed: the notice, the buttons, the speed label, the radio
# group and the face are the same pixels.
check_dialog_unchanged() {
    local region
    for region in 185x48+8+8 257x25+8+60 193x16+8+96 257x105+8+125 257x25+8+236 10x10+200+30; do
        expect_eq "unchanged $region" "$(count_differences "$1" "$2" "$(at "$region")")" 0
    done
}

# --- The rain on a screenshot -----------------------------------------------------------------

# Checks a screenshot $1 of the rain at speed 0 on a 1280 x 1024 screen, with the grid's first
# $2 columns and rows 0 to $3 (a grid may reach past the screen's edges): cells only in the
# columns (x = c * 20 to c * 20 + 16) and rows, black strips between the columns and nothing
# beyond the grid, rain in every column slot, mint
# heads, each layer's tint, and the squeezed layers only in the middle of their cells.
check_rain_picture() {
    local shot=$1 columns=$2 last_row=$3
    local width=$((columns * 20)) bottom=$(((last_row + 1) * 17)) # the last blank cell's lowest row
    # A mask, white where nothing may be lit: $1 = output, $2 = first and $3 = last pixel column
    # allowed within each column slot.
    _rain_mask() {
        local draw="" c
        for c in $(seq 0 $((columns - 1))); do
            draw+="rectangle $((c * 20 + $2)),0 $((c * 20 + $3)),$bottom "
        done
        "$CONVERT" -size 1280x1024 xc:white -fill black -draw "$draw" "$1"
    }
    # Pixels of image $1 that are white in mask $2.
    _inside_mask() {
        "$CONVERT" "$1" "$2" -compose darken -composite "$WORK/masked.png"
        count_lit "$WORK/masked.png" 1280x1024+0+0
    }
    # The pixels of the screenshot within 5 % of colour $1, white on black, into $2.
    _select_colour() {
        "$CONVERT" "$shot" -alpha off -alpha set -fuzz 5% -transparent "$1" -alpha extract \
            -negate "$2"
    }

    _rain_mask "$WORK/grid.png" 0 16
    expect_eq "lit pixels outside the grid's cells" "$(_inside_mask "$shot" "$WORK/grid.png")" 0
    # A grid that reaches the screen's right or bottom edge leaves nothing there to check.
    if [ "$width" -lt 1280 ]; then
        expect_eq "lit pixels right of the grid" "$(count_lit "$shot" "$((1280 - width))x1024+$width+0")" 0
    fi
    if [ "$((bottom + 1))" -lt 1024 ]; then
        expect_eq "lit pixels below the grid" \
            "$(count_lit "$shot" "${width}x$((1024 - bottom - 1))+0+$((bottom + 1))")" 0
    fi
    local empty=0 c
    for c in $(seq 0 $((columns - 1))); do
        if [ "$(count_lit "$shot" "17x$((bottom + 1))+$((c * 20))+0")" -eq 0 ]; then
            empty=$((empty + 1))
        fi
    done
    expect_eq "column slots without rain" "$empty" 0

    local area=${width}x$((bottom + 1))+0+0
    expect_ge "mint heads" "$(count_colour "$shot" "$area" 'rgb(161,255,198)' 10)" 20
    expect_ge "pale yellow-green glyphs (layer 1)" "$(count_colour "$shot" "$area" 'rgb(240,250,212)' 5)" 50
    expect_ge "sand glyphs (layer 2)" "$(count_colour "$shot" "$area" 'rgb(247,205,153)' 5)" 50
    expect_ge "salmon glyphs (layer 3)" "$(count_colour "$shot" "$area" 'rgb(247,154,153)' 5)" 50

    # The squeezed layers keep to the middle of their cells: layer 3's ink lies in cell columns
    # 5 to 11, layer 2's in 2 to 14 (one pixel of slack each side).
    _select_colour 'rgb(247,154,153)' "$WORK/salmon.png"
    _rain_mask "$WORK/middle3.png" 4 12
    expect_eq "salmon pixels outside cell columns 4-12" "$(_inside_mask "$WORK/salmon.png" "$WORK/middle3.png")" 0
    _select_colour 'rgb(247,205,153)' "$WORK/sand.png"
    _rain_mask "$WORK/middle2.png" 1 15
    expect_eq "sand pixels outside cell columns 1-15" "$(_inside_mask "$WORK/sand.png" "$WORK/middle2.png")" 0
}

# The x offsets, from the left of region $2 (WxH+X+Y) of image $1, of the pixel columns that
# hold a lit pixel, one a line.
lit_columns() {
    local width=${2%%x*}
    "$CONVERT" "$1" -crop "$2" +repage -alpha off -fill white +opaque black -colorspace gray \
        -scale "${width}x1!" -depth 16 txt:- |
        awk -F'[,:() ]+' 'NR > 1 && $3 != 0 { print $1 }'
}

# Checks that the lit pixel columns of region $2 of image $1 lie in column slots of $3 pixels
# with strips of $4 pixels between them, and that lit pixels reach past the slot's first
# $5 pixels (so that the slots are that wide, not narrower ones on the same pitch). $6 names
# the check.
check_slots() {
    local image=$1 region=$2 slot=$3 strip=$4 past=$5 what=$6
    local columns pitch=$(($3 + $4))
    columns=$(lit_columns "$image" "$region")
    expect_eq "$what: lit columns in the strips" \
        "$(awk -v p="$pitch" -v s="$slot" '$1 % p >= s' <<<"$columns" | wc -l)" 0
    expect_ge "$what: lit columns past $past pixels of a slot" \
        "$(awk -v p="$pitch" -v s="$past" '$1 % p >= s' <<<"$columns" | wc -l)" 1
}
