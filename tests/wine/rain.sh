#!/usr/bin/env bash
# The rain of the Windows program under Wine: cells only in the grid's columns (x = c * 20 to c * 20 + 16) and
# rows, black strips between the columns and nothing beyond the grid; mint heads; each
# layer's tint, the narrow layers only in the middle of their cells.
# A left press alone leaves it running; its release ends it.
# Usage: rain.sh path/to/pluie.exe
source "$(dirname "$0")/lib.sh"

start_xvfb
# Preset 0, "800X600": 40 columns, rows 0 to 35. Speed 0: the rain fills the grid at once.
start_at_dialog '0\r\n0\r\n' 60
client_origin "$DIALOG" 274 271
sleep 0.3
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
find_window "$RAIN_WINDOW" 20 >/dev/null || { fail "no rain window"; finish; }
sleep 3
screenshot "$WORK/rain.png"
check_rain_picture "$WORK/rain.png" 40 35

xdotool mousemove 400 300 mousedown 1
sleep 1.5
if running; then pass "a left press without its release leaves the rain running"; else fail "the program ended on the press alone"; fi
xdotool mouseup 1
wait_exit 20
expect_eq "exit code after a left click" "$PLUIE_EXIT" 0
finish
