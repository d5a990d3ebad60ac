#!/usr/bin/env bash
# Builds the benchmarks (Release, in their own build directory) and prints one table of
# figures with their goals. Each section is one function that runs its measurements and prints
# its rows through `row`; a new section is a new function called from main.
#
#   bench/run.sh                  build and measure
#   PLUIE_BENCH_BUILD=dir         build directory (default: build-bench at the top)
#   PLUIE_BENCH_REPETITIONS=n     repetitions per benchmark; medians are reported (default 5)
#   PLUIE_BENCH_JOBS=n            parallel build jobs (default 2)
#   PLUIE_BENCH_RAIN_SECONDS=s    length of each run of the real program's rain (default 6)
#   PLUIE_BENCH_ROUNDS=n          runs of the program and of its floor per grid, alternated so
#                                 that both meet the same load; medians (default 3)
#   PLUIE_BENCH_STARTS=n          measured starts of the program, after one warm-up (default 5)
#
# The sections that run the real program need Qt, Xvfb and xdotool; without them they print
# one "skipped" row each.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${PLUIE_BENCH_BUILD:-$repo/build-bench}
repetitions=${PLUIE_BENCH_REPETITIONS:-5}
jobs=${PLUIE_BENCH_JOBS:-2}
rain_seconds=${PLUIE_BENCH_RAIN_SECONDS:-6}
rounds=${PLUIE_BENCH_ROUNDS:-3}
starts=${PLUIE_BENCH_STARTS:-5}

build_benchmarks() {
    mkdir -p "$build"
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUIE_WITH_QT=ON \
        -DPLUIE_TESTS=OFF -DPLUIE_TOOLS=OFF -DPLUIE_BENCH=ON >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log" >&2; return 1; }
    local targets=(renderer_bench)
    if grep -q '^PLUIE_WITH_QT:BOOL=ON' "$build/CMakeCache.txt" &&
        cmake --build "$build" --target help 2>/dev/null | grep 'pluie-counted' >/dev/null; then
        targets+=(pluie pluie-counted rain-floor)
    fi
    cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1 ||
        { cat "$build/build.log" >&2; return 1; }
}

# --- Table ----------------------------------------------------------------------------------

row_format='%-34s %14s %-22s %s\n'

header() {
    # shellcheck disable=SC2059
    printf "$row_format" "figure" "value" "goal" "verdict"
    # shellcheck disable=SC2059
    printf "$row_format" "----------------------------------" "--------------" \
        "----------------------" "-------"
}

# row FIGURE VALUE [GOAL VERDICT]
row() {
    # shellcheck disable=SC2059
    printf "$row_format" "$1" "$2" "${3:-}" "${4:-}"
}

# --- Reading benchmark results --------------------------------------------------------------

# run_csv BINARY FILTER [REPETITIONS]: runs a Google Benchmark binary and writes its CSV
# results to stdout; its own report goes to a log in the build directory. Repetitions run
# in random order, so that a change of load on the machine weighs on all benchmarks alike.
run_csv() {
    local out log
    out=$(mktemp)
    log="$build/$(basename "$1").log"
    "$1" --benchmark_filter="$2" --benchmark_repetitions="${3:-$repetitions}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_out="$out" \
        --benchmark_out_format=csv >"$log" 2>&1 || { cat "$log" >&2; rm -f "$out"; return 1; }
    cat "$out"
    rm -f "$out"
}

# median_ns CSV NAME: the median CPU time of one benchmark, in nanoseconds. CPU time rather
# than wall time, so that other processes on the machine weigh less on the figures.
median_ns() {
    awk -F, -v name="\"$2_median\"" '
        $1 == name {
            unit = $5; gsub(/"/, "", unit)
            scale = (unit == "ns") ? 1 : (unit == "us") ? 1e3 : (unit == "ms") ? 1e6 : 1e9
            printf "%.0f\n", $4 * scale
            found = 1
        }
        END { if (!found) exit 1 }' <<<"$1"
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

# at_most VALUE LIMIT: "ok" or "MISSED".
at_most() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "ok" : "MISSED" }'; }

# within VALUE TARGET TOLERANCE: "ok" when |VALUE - TARGET| <= TOLERANCE * TARGET.
within() {
    awk -v v="$1" -v t="$2" -v tol="$3" \
        'BEGIN { d = v - t; if (d < 0) d = -d; print (d <= tol * t) ? "ok" : "MISSED" }'
}

# at_least VALUE LIMIT: "ok" or "MISSED".
at_least() { awk -v v="$1" -v l="$2" 'BEGIN { print (v >= l) ? "ok" : "MISSED" }'; }

# median VALUE...: the median of the numbers given (the lower middle one of an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

us() { awk -v ns="$1" 'BEGIN { printf "%.1f us\n", ns / 1e3 }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.3f ms\n", ns / 1e6 }'; }

# --- The real program under Xvfb ---------------------------------------------------------

# True when the program and its counted variants are built and an X server can be run.
have_display_tools() {
    [ -x "$build/pluie" ] && [ -x "$build/bench/pluie-counted" ] && [ -x "$build/bench/rain-floor" ] &&
        command -v Xvfb >/dev/null && command -v xdotool >/dev/null &&
        command -v xdpyinfo >/dev/null
}

# The end-to-end helpers (a private X server on a free display, the program in a scratch
# folder); sourced once, for the sections below.
load_display_helpers() {
    # shellcheck source=../tests/e2e/lib.sh
    source "$repo/tests/e2e/lib.sh" "$build/pluie"
}

# A fresh X server of the given size, replacing the one before.
fresh_display() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
    start_xvfb "$1"
}

# Starts program $1 with arguments $2... in the scratch folder, as start_pluie does.
start_program() {
    local program=$1
    shift
    (cd "$WORK" && exec "$program" "$@") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

# Ends the running program with a key press and waits for it; its exit code in PLUIE_EXIT.
press_key_and_wait() {
    xdotool key --delay 0 x
    PLUIE_EXIT=0
    wait "$PLUIE_PID" || PLUIE_EXIT=$?
    PLUIE_PID=""
}

# Waits for the settings dialog and presses its close button; then waits for the rain.
close_dialog() {
    local dialog
    dialog=$(find_window '^Réglages$' 20) || { echo "no settings dialog" >&2; return 1; }
    sleep 0.3
    click_in "$dialog" 136 248
    find_window '^Form1$' 20 >/dev/null || { echo "no rain window" >&2; return 1; }
}

# Polls without a pause until a window matching $1 is on screen, for at most $2 seconds.
wait_shown() {
    local deadline
    deadline=$(awk -v t="$EPOCHREALTIME" -v s="$2" 'BEGIN { printf "%.6f\n", t + s }')
    until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        if awk -v t="$EPOCHREALTIME" -v d="$deadline" 'BEGIN { exit !(t > d) }'; then
            return 1
        fi
    done
}

# field LINE NAME: the value of NAME=... in a counting line.
field() { tr ' ' '\n' <<<"$1" | awk -F= -v n="$2" '$1 == n { print $2 }'; }

# One counted rain of $rain_seconds: the program (with the settings file's preset index $1)
# or its floor (with the grid $2 x $3). Sets RAIN_RATE (ticks per second) and RAIN_CPU (CPU
# nanoseconds per tick). (Not in a subshell: only this shell can wait for its child.)
RAIN_RATE=""
RAIN_CPU=""
counted_rain() {
    local kind=$1 index=$2 columns=$3 rows=$4 line ticks seconds cpu
    if [ "$kind" = program ]; then
        printf '%s\r\n0\r\n' "$index" >"$WORK/Ecran.txt"
        start_program "$build/bench/pluie-counted"
        close_dialog
    else
        start_program "$build/bench/rain-floor" "$columns" "$rows"
        find_window '^Form1$' 20 >/dev/null || { echo "no floor window" >&2; return 1; }
    fi
    sleep "$rain_seconds"
    press_key_and_wait
    line=$(grep '^ticks=' "$WORK/pluie.log") || { cat "$WORK/pluie.log" >&2; return 1; }
    ticks=$(field "$line" ticks)
    seconds=$(field "$line" seconds)
    cpu=$(field "$line" cpu_seconds)
    RAIN_RATE=$(awk -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f\n", t / s }')
    RAIN_CPU=$(awk -v t="$ticks" -v c="$cpu" 'BEGIN { printf "%.0f\n", c * 1e9 / t }')
}

# The program's rain at speed 0 against the 1 ms timer's bound, and its CPU time per tick
# against the floor's, per grid. Program and floor runs alternate.
section_program_rain() {
    if ! have_display_tools; then
        row "program rain under Xvfb" "skipped" "(needs Qt, Xvfb, xdotool)"
        return
    fi
    local setup index grid screen columns rows n rates=() cpus=() floors=() floor_rates=()
    local rate cpu floor floor_rate r
    for setup in "1 51x45 1024x768x24" "7 96x70 1920x1200x24"; do
        read -r index grid screen <<<"$setup"
        columns=${grid%x*}
        rows=${grid#*x}
        fresh_display "$screen"
        rates=() cpus=() floors=() floor_rates=()
        for n in $(seq "$rounds"); do
            counted_rain program "$index" "$columns" "$rows"
            rates+=("$RAIN_RATE")
            cpus+=("$RAIN_CPU")
            counted_rain floor "$index" "$columns" "$rows"
            floors+=("$RAIN_CPU")
            floor_rates+=("$RAIN_RATE")
        done
        rate=$(median "${rates[@]}")
        cpu=$(median "${cpus[@]}")
        floor=$(median "${floors[@]}")
        floor_rate=$(median "${floor_rates[@]}")
        r=$(awk -v v="$rate" 'BEGIN { printf "%.3f\n", v / 1000 }')
        row "program ticks/s $grid" "$rate"
        row "ticks/s / 1 ms bound $grid" "$r" ">= 0.95" "$(at_least "$r" 0.95)"
        row "floor ticks/s $grid" "$floor_rate"
        row "program CPU per tick $grid" "$(us "$cpu")"
        row "floor CPU per tick $grid" "$(us "$floor")"
        r=$(ratio "$cpu" "$floor")
        row "program / floor CPU $grid" "$r" "<= 1.5" "$(at_most "$r" 1.5)"
    done
}

# Starts of the real program on the 51 x 45 grid: exec to the dialog on screen (after one
# unmeasured start that warms the caches) and the time from a key press to the process's end.
# The key is sent by starting xdotool, so that figure includes xdotool's own start-up: it is an
# upper bound. Then the peak resident memory after some rain, on both grids.
section_program_starts() {
    if ! have_display_tools; then
        row "program starts under Xvfb" "skipped" "(needs Qt, Xvfb, xdotool)"
        return
    fi
    local n t0 t1 shown=() exits=() v setup index grid screen
    fresh_display 1024x768x24
    for n in $(seq 0 "$starts"); do
        printf '1\r\n0\r\n' >"$WORK/Ecran.txt"
        t0=$EPOCHREALTIME
        start_program "$build/pluie"
        wait_shown '^Réglages$' 20 || { echo "no settings dialog" >&2; return 1; }
        t1=$EPOCHREALTIME
        [ "$n" -eq 0 ] || shown+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f\n", (b - a) * 1e9 }')")
        close_dialog
        sleep 1
        t0=$EPOCHREALTIME
        press_key_and_wait
        t1=$EPOCHREALTIME
        [ "$PLUIE_EXIT" = 0 ] || { echo "the program ended with $PLUIE_EXIT" >&2; return 1; }
        [ "$n" -eq 0 ] || exits+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f\n", (b - a) * 1e9 }')")
    done
    v=$(median "${shown[@]}")
    row "exec to dialog on screen (warm)" "$(ms "$v")" "< 300 ms" "$(at_most "$v" 300000000)"
    v=$(median "${exits[@]}")
    row "key press to exit, speed 0" "$(ms "$v")" "< 20 ms" "$(at_most "$v" 20000000)"

    for setup in "1 51x45 1024x768x24" "7 96x70 1920x1200x24"; do
        read -r index grid screen <<<"$setup"
        fresh_display "$screen"
        printf '%s\r\n0\r\n' "$index" >"$WORK/Ecran.txt"
        start_program "$build/pluie"
        close_dialog
        sleep 3
        v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$PLUIE_PID/status")
        press_key_and_wait
        row "peak resident memory $grid" "$(awk -v k="$v" 'BEGIN { printf "%.1f MB\n", k / 1024 }')" \
            "< 45 MB" "$(at_most "$v" $((45 * 1024)))"
    done
}

# --- Sections -------------------------------------------------------------------------------

# One tick (SpinCount 0) against bare memcpy copies of as many cells, per grid.
section_renderer_tick() {
    local csv grid tick copies r
    csv=$(run_csv "$build/bench/renderer_bench" '^(tick|copies)/')
    for grid in 51x45 96x70; do
        tick=$(median_ns "$csv" "tick/$grid")
        copies=$(median_ns "$csv" "copies/$grid")
        r=$(ratio "$tick" "$copies")
        row "tick $grid" "$(us "$tick")"
        row "bare copies $grid" "$(us "$copies")"
        row "tick / bare copies $grid" "$r" "<= 2" "$(at_most "$r" 2)"
    done
}

# The busy-wait at N and 2N iterations: it must scale linearly (nothing removed or shortened).
# A run is short, so it takes twice the repetitions to steady its median.
section_busy_wait() {
    local csv n1 n2 r
    csv=$(run_csv "$build/bench/renderer_bench" '^spin/' $((2 * repetitions)))
    n1=$(median_ns "$csv" "spin/1000000")
    n2=$(median_ns "$csv" "spin/2000000")
    r=$(ratio "$n2" "$n1")
    row "busy-wait 1e6 iterations" "$(ms "$n1")"
    row "busy-wait 2e6 iterations" "$(ms "$n2")"
    row "busy-wait 2e6 / 1e6" "$r" "2 within 5 %" "$(within "$r" 2 0.05)"
}

main() {
    build_benchmarks
    if have_display_tools; then
        load_display_helpers
    fi
    echo "Renderer and busy-wait: CPU time per run, median of $repetitions repetitions" \
        "($((2 * repetitions)) for the busy-wait)."
    echo "Program under Xvfb at speed 0: medians of $rounds runs of ${rain_seconds} s each," \
        "alternating with the floor; starts: medians of $starts after one warm-up."
    header
    section_renderer_tick
    section_program_rain
    section_program_starts
    section_busy_wait
}

main "$@"
