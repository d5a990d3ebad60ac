#!/usr/bin/env bash
# The rain on the screen: cells only in the grid's columns (x = c * 20 to c * 20 + 16) and
# rows, black strips between the columns and nothing beyond the grid; mint heads; each
# layer's tint, the narrow layers only in the middle of their cells.
# Usage: rain.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

start_xvfb
# Preset 0, "800X600": 40 columns, rows 0 to 35. Speed 0: the rain fills the grid at once.
start_at_dialog '0\r\n0\r\n'
dialog_to_rain
sleep 3
screenshot "$WORK/rain.png"
check_rain_picture "$WORK/rain.png" 40 35

xdotool mousemove 400 300 click 1
wait_exit 10
expect_eq "exit code after a left click" "$PLUIE_EXIT" 0
finish
