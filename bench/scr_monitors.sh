#!/usr/bin/env bash
# Figures of pluie.scr /s under Wine on one and on two monitors of a nested X server (Xephyr,
# two Xinerama heads, without RandR so that Wine sees two monitors): the CPU seconds per second
# of each monitor's process. At a speed above 0 a monitor's rain is its busy-waits, so a
# process that keeps its core as busy with a second monitor beside it draws its rain as fast.
#
#   bash bench/scr_monitors.sh [build folder]   (default build-win/, built with the preset
#                                                 "windows")
#   PLUIE_SCR_SECONDS=s                         length of each measurement (default 10)
#   PLUIE_SCR_SPEED=n                           the speed in the settings file (default 3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$repo/build-win}")
seconds=${PLUIE_SCR_SECONDS:-10}
speed=${PLUIE_SCR_SPEED:-3}
export PLUIE_WINEPREFIX=${PLUIE_WINEPREFIX:-$build/wineprefix}
source "$repo/tests/lib/wine.sh"
source "$repo/bench/lib.sh"
start_wine_session "$build/pluie.scr"

# The Windows processes that draw the run, one per monitor, the first monitor's first: over
# several monitors the runs that the first process started ("/s /m:", by their place in the
# list), which draws nothing itself; on one, that process.
scr_processes() {
    local runs
    runs=$(pgrep -af 'pluie\.scr /s /m:' || true)
    if [ -n "$runs" ]; then
        echo "$runs" | sed -E 's#^([0-9]+) .*/m:([^,]*,){4}([0-9]+),.*#\3 \1#' | sort -n |
            cut -d' ' -f2
    else
        pgrep -f 'pluie\.scr /s$' | head -n1
    fi
}

start_xvfb 2600x900x24
scr_settings_dir
scr_settings "0\r\n${speed}\r\n"
for monitors in 1 2; do
    sizes=(1280x800)
    if [ "$monitors" = 2 ]; then sizes+=(1280x800); fi
    start_xephyr -extension RANDR "${sizes[@]}"
    # A Wine session that is still ending keeps the display it started on.
    wineserver -w 2>/dev/null || true
    xdotool mousemove 600 400
    start_scr /s
    wait_lit "1280x800+0+0" 90 300 >/dev/null || { echo "no rain"; exit 1; }
    sleep 2
    mapfile -t pids < <(scr_processes)
    if [ "${#pids[@]}" != "$monitors" ]; then
        echo "expected $monitors processes, found ${#pids[@]}" >&2
        exit 1
    fi
    before=()
    for pid in "${pids[@]}"; do before+=("$(cpu_of "$pid")"); done
    sleep "$seconds"
    line="$monitors monitor(s), speed $speed, CPU seconds per second:"
    for i in "${!pids[@]}"; do
        line+=" monitor $((i + 1)) $(awk -v a="${before[$i]}" -v b="$(cpu_of "${pids[$i]}")" \
            -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }')"
    done
    echo "$line"
    xdotool key a
    wait_exit 30
    stop_xephyr
done
