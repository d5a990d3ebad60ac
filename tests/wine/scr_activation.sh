#!/usr/bin/env bash
# pluie.scr /s under Wine ends when another program's window takes the activation, as when the
# user switches to it; its own activation at the start does not end it. The other program is
# the test host (PreviewHost.cpp), started before the saver, whose window is asked to take the
# activation while the rain runs.
# Usage: scr_activation.sh path/to/pluie.scr path/to/preview-host.exe
source "$(dirname "$0")/scr_lib.sh"
HOST=$(readlink -f "${2:?usage: $0 pluie.scr preview-host.exe}")

start_beside_host '0\r\n0\r\n'
start_scr /s
find_window "$RAIN_WINDOW" 60 >/dev/null || { fail "no rain window"; stop_host; finish; }
# Right of the host's window and inside the grid of preset 0 (x < 800).
wait_lit 360x1024+430+0 60 300 || { fail "no rain"; stop_host; finish; }
sleep 3
if running; then pass "running after its own activation at the start"; else fail "ended at the start"; fi
screenshot "$WORK/rain.png"
expect_eq "the host's window covered by the rain" "$(count_colour "$WORK/rain.png" 320x240+100+50 '#808080' 1)" 0

touch "$WORK/activate"
wait_exit 20
expect_eq "exit code when another program took the activation" "$PLUIE_EXIT" 0
stop_program # a run that did not end
stop_host
finish
