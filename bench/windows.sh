#!/usr/bin/env bash
# Figures of the Windows program under wine on Xvfb (1920 x 1200): the rain's ticks per second
# at speed 0 against what a 1 ms timer alone gives on the same backend, the process's peak
# resident memory (wine's own included, as the machine pays it) and the size of pluie.exe.
# Builds what it runs with the cross preset first.
# Usage: bash bench/windows.sh [seconds of rain per grid, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build-win
cmake --preset windows -DPLUIE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target pluie pluie-counted timer-rate >/dev/null
export PLUIE_WINEPREFIX=${PLUIE_WINEPREFIX:-$(readlink -f "$build")/wineprefix}
source tests/lib/wine.sh
start_wine_session "$build/bench/pluie-counted.exe"

start_xvfb 1920x1200x24
timer=$("$WINE_RUN" "$(readlink -f "$build/bench/timer-rate.exe")")
echo "1 ms timer alone: $timer"
bound=$(sed -n 's/.*ticks_per_second=\([0-9.]*\).*/\1/p' <<<"$timer")

# The peak resident memory of the running program (kB), from the kernel's count.
peak_kb() {
    local pid
    pid=$(pgrep -f 'pluie-counted.exe' | head -n1 || true)
    [ -n "$pid" ] && awk '/VmHWM/ {print $2}' "/proc/$pid/status" || echo 0
}

rows=()
for preset in 1 7; do
    settings_file "$preset\r\n0\r\n"
    start_pluie
    dialog=$(find_window "$DIALOG_WINDOW" 60) || { echo "no dialog"; exit 1; }
    client_origin "$dialog" 274 271
    sleep 0.5
    click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
    find_window "$RAIN_WINDOW" 20 >/dev/null || { echo "no rain"; exit 1; }
    sleep "$seconds"
    peak=$(peak_kb)
    xdotool key x
    wait_exit 30
    line=$(grep '^ticks=' "$WORK/pluie.log")
    ticks=$(sed -n 's/.*ticks=\([0-9]*\).*/\1/p' <<<"$line")
    span=$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' <<<"$line")
    cpu=$(sed -n 's/.*cpu_seconds=\([0-9.]*\).*/\1/p' <<<"$line")
    rate=$(awk -v t="$ticks" -v s="$span" 'BEGIN {printf "%.1f", t / s}')
    ratio=$(awk -v r="$rate" -v b="$bound" 'BEGIN {printf "%.3f", r / b}')
    cpu_ms=$(awk -v c="$cpu" -v t="$ticks" 'BEGIN {printf "%.3f", 1000 * c / t}')
    grid=$([ "$preset" = 1 ] && echo "51 x 45" || echo "96 x 70")
    rows+=("$(printf '%-8s %8s %8s %8s %10s %8.1f' "$grid" "$rate" "$bound" "$ratio" "$cpu_ms" \
        "$(awk -v k="$peak" 'BEGIN {print k / 1024}')")")
done

stripped=$(mktemp)
x86_64-w64-mingw32-strip -o "$stripped" "$build/pluie.exe"
echo
printf '%-8s %8s %8s %8s %10s %8s\n' grid ticks/s "timer" ratio "cpu ms/t" "peak MB"
printf '%s\n' "${rows[@]}"
echo "pluie.exe: $(stat -c %s "$build/pluie.exe") bytes as built, $(stat -c %s "$stripped") bytes stripped"
rm -f "$stripped"
finish
