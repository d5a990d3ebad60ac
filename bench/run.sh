#!/usr/bin/env bash
# Builds the benchmarks (Release, in their own build directory) and prints one table of
# figures with their goals. Each section is one function that runs its measurements and prints
# its rows through `row`; a new section is a new function called from main.
#
#   bench/run.sh                  build and measure
#   PLUIE_BENCH_BUILD=dir         build directory (default: build-bench at the top)
#   PLUIE_BENCH_REPETITIONS=n     repetitions per benchmark; medians are reported (default 5)
#   PLUIE_BENCH_JOBS=n            parallel build jobs (default 2)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${PLUIE_BENCH_BUILD:-$repo/build-bench}
repetitions=${PLUIE_BENCH_REPETITIONS:-5}
jobs=${PLUIE_BENCH_JOBS:-2}

build_benchmarks() {
    mkdir -p "$build"
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUIE_WITH_QT=OFF \
        -DPLUIE_TESTS=OFF -DPLUIE_TOOLS=OFF -DPLUIE_BENCH=ON >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log" >&2; return 1; }
    cmake --build "$build" -j"$jobs" --target renderer_bench >"$build/build.log" 2>&1 ||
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

us() { awk -v ns="$1" 'BEGIN { printf "%.1f us\n", ns / 1e3 }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.3f ms\n", ns / 1e6 }'; }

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
    echo "CPU time per run, median of $repetitions repetitions ($((2 * repetitions)) for the busy-wait)"
    header
    section_renderer_tick
    section_busy_wait
}

main "$@"
