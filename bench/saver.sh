#!/usr/bin/env bash
# Figures of the screen saver, measured in one run under Xvfb on a 1280 x 1024 screen at speed
# 0 (preset "1280X1024", 64 x 60 cells):
# - CPU per second of pluie-saver drawing into a 1280 x 1024 window made by the script, of
#   pluie-saver in a window of its own, and of pluie's rain, side by side in the same run;
# - CPU per second of pluie-saver on the root window and of pluie's rain, each with the X
#   server's together (what drawing costs in all);
# - time from SIGTERM to the end of pluie-saver (median, lowest and highest of a series);
# - time from a click to the end of pluie-saver in a window of its own at speed 1000, where one
#   tick lasts many seconds (median, lowest and highest of a series).
#
#   bench/saver.sh [build-folder]   (default: build/; needs pluie, pluie-saver and
#                                    tests/saver/saver-parent-window built there)
#   PLUIE_SAVER_SECONDS=s           length of each CPU measurement (default 5)
#   PLUIE_SAVER_STOPS=n             SIGTERM runs (default 10)
#   PLUIE_SAVER_CLICKS=n            runs ended by a click at speed 1000 (default 5)
#   PLUIE_SAVER_ROUNDS=n            rounds of the CPU measurements (default 3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$repo/build}")
seconds=${PLUIE_SAVER_SECONDS:-5}
stops=${PLUIE_SAVER_STOPS:-10}
clicks=${PLUIE_SAVER_CLICKS:-5}
rounds=${PLUIE_SAVER_ROUNDS:-3}
# The X11 library of the scripts: Xvfb, the program in a scratch folder, the end of both.
source "$repo/tests/lib/display.sh"
source "$repo/bench/lib.sh"
start_session "$build/pluie"
SAVER=$build/pluie-saver
PARENT=$build/tests/saver/saver-parent-window
PARENT_PID=""
trap '[ -n "$PARENT_PID" ] && kill -TERM "$PARENT_PID" 2>/dev/null; end_session' EXIT

start_xvfb 1280x1024x24
mkdir -m 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$WORK/cfg/pluie"
printf '5\r\n0\r\n' >"$WORK/cfg/pluie/Ecran.txt"
printf '5\r\n0\r\n' >"$WORK/Ecran.txt"

saver_run() {
    (cd "$WORK" && XDG_CONFIG_HOME="$WORK/cfg" exec "$SAVER" "$@") >>"$WORK/saver.log" 2>&1 &
    PLUIE_PID=$!
}

# A 1280 x 1024 window made here, as the daemon's.
"$PARENT" 1280 1024 0 0 000000 >"$WORK/parent.out" &
PARENT_PID=$!
for _ in $(seq 100); do [ -s "$WORK/parent.out" ] && break; sleep 0.05; done
id=$(head -n1 "$WORK/parent.out")

# Rounds of the four runs one after another, so that a change of the machine's load in the
# middle of the bench weighs on every run alike; the figures are each one's median over the
# rounds, and the ratios the medians of each round's own ratio.
pluie_cpus=() pluie_alls=() own_cpus=() root_alls=() given_cpus=() given_ratios=() root_ratios=()
for _ in $(seq "$rounds"); do
    # pluie: its dialog closed with its button, then the rain.
    start_pluie
    dialog=$(find_window "$DIALOG_WINDOW") || { echo "no dialog"; exit 1; }
    sleep 0.3
    click_close_button "$dialog"
    find_window "$RAIN_WINDOW" >/dev/null
    sleep 1
    pluie_cpu=$(cpu_rate "$seconds" "$PLUIE_PID")
    pluie_all=$(cpu_rate "$seconds" "$PLUIE_PID" "$XVFB_PID")
    kill "$PLUIE_PID"; wait "$PLUIE_PID" 2>/dev/null || true; PLUIE_PID=""

    # pluie-saver in a window of its own.
    saver_run
    find_window "$RAIN_WINDOW" >/dev/null
    sleep 1
    own_cpu=$(cpu_rate "$seconds" "$PLUIE_PID")
    kill -TERM "$PLUIE_PID"; wait "$PLUIE_PID" || true; PLUIE_PID=""

    # pluie-saver on the root window.
    saver_run -root
    sleep 2
    root_all=$(cpu_rate "$seconds" "$PLUIE_PID" "$XVFB_PID")
    kill -TERM "$PLUIE_PID"; wait "$PLUIE_PID" || true; PLUIE_PID=""

    # pluie-saver in the window made here.
    XSCREENSAVER_WINDOW=$id saver_run
    sleep 1
    given_cpu=$(cpu_rate "$seconds" "$PLUIE_PID")
    kill -TERM "$PLUIE_PID"; wait "$PLUIE_PID" || true; PLUIE_PID=""

    pluie_cpus+=("$pluie_cpu") pluie_alls+=("$pluie_all") own_cpus+=("$own_cpu")
    root_alls+=("$root_all") given_cpus+=("$given_cpu")
    given_ratios+=("$(ratio "$given_cpu" "$pluie_cpu")")
    root_ratios+=("$(ratio "$root_all" "$pluie_all")")
done
pluie_cpu=$(median "${pluie_cpus[@]}")
pluie_all=$(median "${pluie_alls[@]}")
own_cpu=$(median "${own_cpus[@]}")
root_all=$(median "${root_alls[@]}")
given_cpu=$(median "${given_cpus[@]}")

# SIGTERM to exit, each after a second of rain.
times=()
for _ in $(seq "$stops"); do
    XSCREENSAVER_WINDOW=$id saver_run
    sleep 1
    t0=${EPOCHREALTIME/./}
    kill -TERM "$PLUIE_PID"
    wait "$PLUIE_PID" || true
    t1=${EPOCHREALTIME/./}
    PLUIE_PID=""
    times+=($(((t1 - t0) / 100)))
done
ms() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 10 }'; }
# "median lowest highest" in ms of the series "$@" (tenths of ms).
series() {
    local sorted
    sorted=$(printf '%s\n' "$@" | sort -n)
    echo "$(ms "$(sed -n "$((($# + 1) / 2))p" <<<"$sorted")")" \
        "$(ms "$(head -n1 <<<"$sorted")")" "$(ms "$(tail -n1 <<<"$sorted")")"
}
read -r median lowest highest <<<"$(series "${times[@]}")"

# A click in a window of its own at speed 1000, each once the rain has drawn for a second.
printf '5\r\n1000\r\n' >"$WORK/cfg/pluie/Ecran.txt"
clicked=()
for _ in $(seq "$clicks"); do
    saver_run
    own=$(find_window "$RAIN_WINDOW") || { echo "no window of its own"; exit 1; }
    sleep 1
    xdotool mousemove --window "$own" 100 100
    t0=${EPOCHREALTIME/./}
    xdotool click 1
    wait "$PLUIE_PID" || true
    t1=${EPOCHREALTIME/./}
    PLUIE_PID=""
    clicked+=($(((t1 - t0) / 100)))
done
read -r click_median click_lowest click_highest <<<"$(series "${clicked[@]}")"

figures <<EOF
Figure (1280 x 1024, speed 0, $seconds s each, medians of $rounds rounds)|value
pluie rain: CPU seconds per second|$pluie_cpu
pluie-saver, own window: CPU seconds per second|$own_cpu
pluie-saver, given window: CPU seconds per second|$given_cpu
pluie-saver given / pluie, median of the rounds' ratios|$(median "${given_ratios[@]}")
the same, each round|${given_ratios[*]}
pluie-saver own / pluie|$(ratio "$own_cpu" "$pluie_cpu")
pluie rain and X server: CPU seconds per second|$pluie_all
pluie-saver -root and X server: CPU seconds per second|$root_all
pluie-saver -root / pluie, X server included, median|$(median "${root_ratios[@]}")
the same, each round|${root_ratios[*]}
SIGTERM to exit, median of $stops (ms)|$median
SIGTERM to exit, lowest / highest (ms)|$lowest / $highest
click to exit at speed 1000, median of $clicks (ms)|$click_median
click to exit at speed 1000, lowest / highest (ms)|$click_lowest / $click_highest
EOF
