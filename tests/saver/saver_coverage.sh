#!/usr/bin/env bash
# pluie-saver over every pixel and at any scale: on a 2560 x 1440 screen, larger than every
# preset, the rain of the largest preset reaches the right and bottom edges, on a window of its
# own and on the root window. At Xft.dpi 192 (Qt's scale 2) the saver (root window, a given
# window of even and of odd size, a window of its own) and the program draw 34-pixel cells with
# 6-pixel strips between the columns. The program's rain window keeps the mouse pointer.
# Usage: saver_coverage.sh path/to/pluie-saver path/to/saver-parent-window path/to/pluie
#        path/to/saver-pointer-shown
source "$(dirname "$0")/lib.sh"
PROGRAM=$(readlink -f "${3:?usage: $0 pluie-saver saver-parent-window pluie saver-pointer-shown}")
POINTER=$(readlink -f "${4:?usage: $0 pluie-saver saver-parent-window pluie saver-pointer-shown}")

start_saver() {
    (cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" exec "$PLUIE" "$@") >"$WORK/saver.log" 2>&1 &
    PLUIE_PID=$!
}
term_saver() {
    kill -TERM "$PLUIE_PID" 2>/dev/null || true
    wait "$PLUIE_PID" 2>/dev/null || true
    PLUIE_PID=""
}
# Waits (generously) until region $1 holds $2 lit pixels, and takes the screenshot $3.
wait_rain() {
    for _ in $(seq 150); do
        screenshot "$3"
        [ "$(count_lit "$3" "$1")" -ge "$2" ] && return 0
        running || return 1
        sleep 0.2
    done
    return 1
}
# The rain of the picture $1 reaches the right edge (lit pixels in the last column slot,
# x = 2540 to 2556) and the bottom (lit pixels below the largest preset's 71 rows, which end at
# y = 1207). $2 names the check.
check_edges() {
    expect_ge "$2: lit pixels in the last column slot" "$(count_lit "$1" 17x1440+2540+0)" 200
    expect_ge "$2: lit pixels below the preset's rows" "$(count_lit "$1" 2560x233+0+1207)" 2000
}

start_xvfb 2560x1440x24
settings_folder '7\r\n0\r\n' # 1680X1050: 96 columns, rows 0 to 70

# ---- Scale 1: the grid grown to the screen, on a window of its own and on the root window.
for where in own root; do
    what="own window"
    args=()
    if [ "$where" = root ]; then what="-root"; args=(-root); fi
    xsetroot -solid black
    start_saver "${args[@]}"
    wait_rain 17x1440+2540+0 200 "$WORK/$where.png" || fail "$what: no rain at the right edge"
    sleep 2
    screenshot "$WORK/$where.png"
    check_edges "$WORK/$where.png" "$what"
    check_slots "$WORK/$where.png" 2560x1440+0+0 17 3 12 "$what"
    term_saver
done

# ---- Scale 2.
echo 'Xft.dpi: 192' | xrdb -merge
xsetroot -solid black

start_saver -root
wait_rain 34x1440+2520+0 200 "$WORK/root2.png" || fail "-root at scale 2: no rain at the right edge"
sleep 2
screenshot "$WORK/root2.png"
check_slots "$WORK/root2.png" 2560x1440+0+0 34 6 20 "-root at scale 2"
term_saver

xsetroot -solid black
start_saver
wait_rain 34x1440+2520+0 200 "$WORK/own2.png" || fail "own window at scale 2: no rain at the right edge"
sleep 2
screenshot "$WORK/own2.png"
check_slots "$WORK/own2.png" 2560x1440+0+0 34 6 20 "own window at scale 2"
expect_ge "own window at scale 2: lit pixels at the bottom" \
    "$(count_lit "$WORK/own2.png" 2560x200+0+1240)" 2000
term_saver

# A given window of even and of odd size: the saver's pixels cover it to its last column and
# row (an odd size is half a pixel of the saver's more than a whole number of them).
for size in 600x400 601x401; do
    start_parent "${size%x*}" "${size#*x}" 200 100 203060
    start_saver -window-id "$PARENT_ID"
    wait_rain "$size+200+100" 20000 "$WORK/given2.png" ||
        fail "given window of $size at scale 2: no rain"
    # The window's own colour counts as lit: the rain has come once the saver's first push has
    # painted the window over (black but for its glyphs), which on a loaded machine can take
    # seconds. A strip that the saver never covers keeps the colour until the wait gives up.
    for _ in $(seq 150); do
        screenshot "$WORK/given2.png"
        [ "$(count_colour "$WORK/given2.png" "$size+200+100" 'rgb(32,48,96)' 2)" -eq 0 ] && break
        running || fail "given window of $size at scale 2: the saver ended"
        sleep 0.2
    done
    sleep 1
    screenshot "$WORK/given2.png"
    expect_eq "given window of $size at scale 2: the window's colour left" \
        "$(count_colour "$WORK/given2.png" "$size+200+100" 'rgb(32,48,96)' 2)" 0
    check_slots "$WORK/given2.png" "$size+200+100" 34 6 20 "given window of $size at scale 2"
    term_saver
    stop_parent
done

# The program, its dialog closed with its button (at twice its coordinates).
xsetroot -solid black
printf '1\r\n0\r\n' >"$WORK/Ecran.txt"
start_program "$PROGRAM"
if dialog=$(find_window "$DIALOG_WINDOW" 30); then
    sleep 1
    click_in "$dialog" $((CLOSE_BUTTON_X * 2)) $((CLOSE_BUTTON_Y * 2))
    # Its 51 columns end at x = 2034 on the screen, twice the 1017 pixels that they take.
    wait_rain 34x1440+2000+0 200 "$WORK/program2.png" ||
        fail "program at scale 2: no rain in its last column slot"
    sleep 2
    screenshot "$WORK/program2.png"
    check_slots "$WORK/program2.png" 2560x1440+0+0 34 6 20 "program at scale 2"
    expect_eq "program: the pointer over its rain" "$("$POINTER" 1280 720)" shown
    stop_program
else
    fail "program at scale 2: no settings dialog"
fi

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/own.png" "$PLUIE_SCREENSHOT_DIR/saver-2560x1440.png"
    cp "$WORK/own2.png" "$PLUIE_SCREENSHOT_DIR/saver-scale-2.png"
fi
finish
