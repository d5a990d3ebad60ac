#!/usr/bin/env bash
# pluie.scr /s under Wine: the rain on the whole screen at once, no dialog, the settings from
# the application-data folder (missing: the preset that covers the screen and one line on the
# error stream),
# the settings' grid grown to reach the screen's edges, no mouse pointer over the rain, and the
# end of the run on any input: a key, a button, the wheel, the mouse moved beyond a few pixels;
# a mouse moved by a few pixels does not end it.
# Usage: scr_full.sh path/to/pluie.scr
source "$(dirname "$0")/scr_lib.sh"

start_xvfb
scr_settings_dir
xdotool mousemove 640 512
# The pointer's picture is seen where no window hides it (what the checks below rely on).
expect_ge "a pointer before the run" "$(pointer_pixels)" 1

# No settings file: the 1280X1024 preset, the smallest that covers the 1280 x 1024 screen,
# said once on the error stream; the rain reaches the screen's edges.
start_scr /s
wait_lit 1280x1024+0+0 60 2000 || { fail "no rain"; finish; }
sleep 2
screenshot "$WORK/missing.png"
rain=$(find_window "$RAIN_WINDOW" 5) || { fail "no rain window"; finish; }
expect_eq "rain window covers the screen" "$(window_geometry "$rain")" 1280x1024+0+0
if find_window "$DIALOG_WINDOW" 1 >/dev/null; then fail "a settings dialog is shown"; fi
expect_eq "no pointer over the rain" "$(pointer_pixels)" 0
expect_ge "rain beyond x = 800" "$(count_lit "$WORK/missing.png" 220x1024+800+0)" 50
expect_ge "rain to the screen's right edge" "$(count_lit "$WORK/missing.png" 260x1024+1020+0)" 50
expect_ge "rain to the screen's bottom" "$(count_lit "$WORK/missing.png" 1280x224+0+800)" 50
expect_eq "lines about the settings" "$(grep -c 'Ecran.txt' "$WORK/pluie.log" || true)" 1
expect_eq "the line names the grid taken" "$(grep -c 'grille 1280X1024, vitesse 0' "$WORK/pluie.log" || true)" 1

# A few pixels of drift do not end the run.
xdotool mousemove 643 509
sleep 0.5
xdotool mousemove 637 515
sleep 3
if running; then pass "running after the mouse moved by 3 pixels"; else fail "ended by a 3-pixel move"; fi
expect_eq "no pointer over the rain after the moves" "$(pointer_pixels)" 0
xdotool key a
wait_exit 15
expect_eq "exit code after a key" "$PLUIE_EXIT" 0

# Preset 0 ("800X600", 40 columns) grown to the screen too. Each input ends a run.
scr_settings '0\r\n0\r\n'
for input in "click 1" "click 3" "click 2" "click 4" "mousemove 700 600" "key Escape"; do
    xdotool mousemove 640 512
    start_scr /s
    wait_lit 800x1024+0+0 60 1000 || { fail "no rain before: $input"; continue; }
    if [ "$input" = "click 1" ]; then
        sleep 1
        screenshot "$WORK/preset.png"
        expect_ge "rain right of the preset's grid" "$(count_lit "$WORK/preset.png" 480x1024+800+0)" 50
        expect_eq "no line about a good settings file" "$(grep -c 'Ecran.txt' "$WORK/pluie.log" || true)" 0
    fi
    # shellcheck disable=SC2086
    xdotool $input
    wait_exit 15
    expect_eq "exit code after: $input" "$PLUIE_EXIT" 0
    stop_program # a run that did not end
done

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/missing.png" "$PLUIE_SCREENSHOT_DIR/scr-full-screen.png"
fi
finish
