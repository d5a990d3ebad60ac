#!/usr/bin/env bash
# pluie-saver's other ways to start: a window given with -window-id (and resized under it),
# the root window with -root (here with no settings file: the preset covering the screen and
# one line on standard error; its own background back once it ends), a window that does not
# exist, a bad command line, a bad window variable, a window of its own that a key ends (and
# one that a click ends during a long tick at speed 1000), a given window destroyed under the
# running saver, and RandR monitors that repeat another or lie outside the root window. The
# pointer shows nothing over the window of its own (it shows over the bare root window before).
# Usage: saver_modes.sh path/to/pluie-saver path/to/saver-parent-window path/to/saver-pointer-shown
source "$(dirname "$0")/lib.sh"
POINTER=$(readlink -f "${3:?usage: $0 pluie-saver saver-parent-window saver-pointer-shown}")

# Starts the saver with the settings folder of the test and arguments "$@".
start_saver() {
    (cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" exec "$PLUIE" "$@") >"$WORK/saver.log" 2>&1 &
    PLUIE_PID=$!
}
# Sends SIGTERM and checks that the saver ended by it.
term_saver() {
    kill -TERM "$PLUIE_PID"
    local code=0
    wait "$PLUIE_PID" || code=$?
    PLUIE_PID=""
    expect_eq "$1: ended by SIGTERM" "$code" 143
}

start_xvfb 640x480x24
settings_folder '1\r\n0\r\n'

# -window-id: the rain in that window.
start_parent 200 150 20 20 406020
id=$PARENT_ID
start_saver -window-id "$id"
# Each picture below is taken again until it shows what is expected, for a while: on a busy
# machine the saver may need longer than the second and a half that it needs alone.
# window_rain PICTURE RAINY WINDOW: at least 2000 lit pixels in area RAINY, and none of the
# window's own colour left in area WINDOW.
window_rain() {
    screenshot "$WORK/$1"
    [ "$(count_lit "$WORK/$1" "$2")" -ge 2000 ] &&
        [ "$(count_colour "$WORK/$1" "$3" 'rgb(64,96,32)' 2)" -eq 0 ]
}
sleep 1
poll --while-running 10 window_rain given.png 200x150+20+20 200x150+20+20
expect_ge "-window-id: lit pixels in the window" "$(count_lit "$WORK/given.png" 200x150+20+20)" 2000
expect_eq "-window-id: the window's colour left" \
    "$(count_colour "$WORK/given.png" 200x150+20+20 'rgb(64,96,32)' 2)" 0
# Its owner makes it larger under the running saver: the rain follows into the new part.
xdotool windowsize "$id" 400 300
sleep 1
poll --while-running 10 window_rain grown.png 200x300+220+20 400x300+20+20
expect_ge "-window-id, grown: lit pixels in the new part" \
    "$(count_lit "$WORK/grown.png" 200x300+220+20)" 2000
expect_eq "-window-id, grown: the window's colour left" \
    "$(count_colour "$WORK/grown.png" 400x300+20+20 'rgb(64,96,32)' 2)" 0
term_saver "-window-id"

# The given window destroyed under the saver: it ends by itself.
start_saver -window-id "$id"
sleep 1
stop_parent
for _ in $(seq 100); do running || break; sleep 0.05; done
if running; then fail "the saver runs on after its window was destroyed"; else
    code=0; wait "$PLUIE_PID" || code=$?; PLUIE_PID=""
    expect_eq "window destroyed: exit code" "$code" 0
fi

# -root without a settings file: the smallest preset covering this 640 x 480 screen (800X600)
# and one line on standard error.
# Once it ends, the root window shows its own background again, none of the rain.
rm "$WORK/cfg/pluie/Ecran.txt"
xsetroot -solid '#305070'
start_saver -root
root_rain() {
    screenshot "$WORK/root.png"
    [ "$(count_lit "$WORK/root.png" 640x480+0+0)" -ge 10000 ]
}
sleep 1
poll --while-running 10 root_rain
expect_ge "-root: lit pixels on the root window" "$(count_lit "$WORK/root.png" 640x480+0+0)" 10000
expect_eq "-root: gap after column 0 stays black" "$(count_lit "$WORK/root.png" 3x480+17+0)" 0
term_saver "-root"
screenshot "$WORK/root-after.png"
expect_eq "-root, after SIGTERM: the root window's background everywhere" \
    "$(count_colour "$WORK/root-after.png" 640x480+0+0 'rgb(48,80,112)' 2)" $((640 * 480))
expect_eq "no settings file: lines on standard error" "$(wc -l <"$WORK/saver.log")" 1
grep -q "Il vous manque le fichier Ecran.txt. (grille 800X600, vitesse 0)" "$WORK/saver.log" &&
    pass "no settings file: the line says so" || fail "no settings file: $(cat "$WORK/saver.log")"

# A window that does not exist: a line and exit code 1, no window shown.
start_saver -window-id 0x7ffff00
wait_exit 10
expect_eq "missing window: exit code" "$PLUIE_EXIT" 1
grep -q "n'existe pas" "$WORK/saver.log" && pass "missing window: the line says so" ||
    fail "missing window: $(cat "$WORK/saver.log")"

# A command line it does not know: the usage and exit code 2.
start_saver -fps
wait_exit 10
expect_eq "unknown option: exit code" "$PLUIE_EXIT" 2
grep -q "^usage" "$WORK/saver.log" && pass "unknown option: usage shown" || fail "no usage"

# A daemon's window variable that names no window: the command line is right, so no usage, one
# line and exit code 1, as for a window that does not exist.
(cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" XSCREENSAVER_WINDOW=0x exec "$PLUIE" -root) \
    >"$WORK/saver.log" 2>&1 &
PLUIE_PID=$!
wait_exit 10
expect_eq "bad XSCREENSAVER_WINDOW: exit code" "$PLUIE_EXIT" 1
expect_eq "bad XSCREENSAVER_WINDOW: the one line" "$(cat "$WORK/saver.log")" \
    "pluie-saver: XSCREENSAVER_WINDOW n'est pas un identifiant de fenêtre : 0x"

# A window of its own: full screen, ended by a key.
printf '1\r\n0\r\n' >"$WORK/cfg/pluie/Ecran.txt"
expect_eq "the pointer over the bare root window" "$("$POINTER" 320 240)" shown
start_saver
own=$(find_window "$RAIN_WINDOW") || { fail "no window of its own"; finish; }
expect_eq "own window: geometry" "$(window_geometry "$own")" "640x480+0+0"
sleep 0.5
expect_eq "own window: the pointer over it" "$("$POINTER" 320 240)" hidden
xdotool key q
wait_exit 10
expect_eq "own window: exit code after a key" "$PLUIE_EXIT" 0

# Monitors that RandR reports but nobody sees apart: one repeating the first (a mirrored output),
# one wholly right of the root window, one reaching past its right edge. A window over each of
# the two that show something, that one cut at the root window's edge: the saver and its two
# monitors' processes, no more.
stop_xvfb
start_xvfb 1280x480x24
xrandr --setmonitor first 640/170x480/130+0+0 screen >/dev/null
xrandr --setmonitor past 800/210x480/130+640+0 none
xrandr --setmonitor mirror 640/170x480/130+0+0 none
xrandr --setmonitor away 640/170x480/130+3000+0 none
printf '1\r\n0\r\n' >"$WORK/cfg/pluie/Ecran.txt"
start_saver
saver_windows() {
    xwininfo -root -tree | awk '/"pluie-saver": \(\)/ {print $(NF-1)}' | sort | tr '\n' ' '
}
two_windows() { [ "$(saver_windows)" = "640x480+0+0 640x480+640+0 " ]; }
poll --while-running 20 two_windows || true
expect_eq "mirrored and off-screen monitors: windows" "$(saver_windows)" "640x480+0+0 640x480+640+0 "
expect_eq "mirrored and off-screen monitors: processes" "$(pgrep -f -x "$PLUIE" | wc -l)" 3
term_saver "mirrored and off-screen monitors"

# A window of its own at speed 1000 on a tall screen: one tick lights hundreds of cells, each
# followed by a wait of a large fraction of a second, so the first tick lasts about a minute.
# A click during it ends the saver within a moment, not at the tick's end (how soon is measured
# by bench/saver.sh). The screen is as wide as preset 0's 40 columns: with a wider grid, as
# preset 1's 51 columns on 640 pixels, a pass in a column off the screen would draw nothing
# for minutes.
stop_xvfb
start_xvfb 800x8000x24
printf '0\r\n1000\r\n' >"$WORK/cfg/pluie/Ecran.txt"
start_saver
own=$(find_window "$RAIN_WINDOW") || { fail "speed 1000: no window of its own"; finish; }
# The click comes once the tick in progress has drawn past the first 200 rows of pixels (a dozen
# cells of a tick of hundreds; on a loaded machine a cell's wait has been seen to take seconds).
deep() { screenshot "$WORK/deep.png" && [ "$(count_lit "$WORK/deep.png" 800x7800+0+200)" -gt 0 ]; }
poll --while-running 60 deep || fail "speed 1000: no rain below the first 200 rows"
xdotool mousemove --window "$own" 100 100 click 1
wait_exit 15
expect_eq "speed 1000: exit code after a click during a tick" "$PLUIE_EXIT" 0
finish
