#!/usr/bin/env bash
# Builds everything and runs every test: unit suites, whole-program runs on the headless
# backend, the Qt backend under the offscreen platform, the end-to-end tests and fault runs of
# the real program under Xvfb and a short soak of it; the Windows program cross-built with
# mingw-w64, its suites and runs under wine, its zip and its installer, signed. Then the checks
# that need builds of their own: the test suite built with AddressSanitizer,
# UndefinedBehaviorSanitizer and the standard library's assertions, a bounded fuzzing run of the
# settings file's reader, and one whole headless run under valgrind's memcheck. Installs the Debian packages it needs first.
#
#   PLUIE_QUICK=1     skip the soak and the checks with builds of their own (local runs)
#   PLUIE_WINDOWS=0|1 skip or run the Windows steps (default: run them unless PLUIE_QUICK=1)
#   PLUIE_BUILD_DIR   the main build folder (default build/); the others are build-asan/ and
#                     build-fuzz/
#   CI=true           warnings are errors
#
# Each step is one of the presets of CMakePresets.json (default, asan, fuzz), the same that a
# developer runs by hand (see the README's "For developers").
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/presets.sh

bash scripts/install-deps.sh

build=${PLUIE_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
quick=${PLUIE_QUICK:-0}

steps=()
step_start=$SECONDS
# Notes how long the step that has just ended took, for the summary at the end.
step_done() {
    steps+=("$(printf '%-34s %5d s' "$1" $((SECONDS - step_start)))")
    step_start=$SECONDS
}

configure_preset default "$build" -DPLUIE_WERROR="$werror"
cmake --build "$build" -j"$jobs"
step_done "build"
if [ "$quick" = 1 ]; then
    ctest --preset full --test-dir "$build" -j"$jobs" -LE soak
else
    ctest --preset full --test-dir "$build" -j"$jobs"
fi
step_done "tests"

# The Windows program: cross-built with mingw-w64 (build-win/), its suites and end-to-end runs
# under wine in a fresh prefix made once for the run (the installer's run makes its own), then
# the zip and the installer for Windows users.
if [ "${PLUIE_WINDOWS:-$((1 - quick))}" = 1 ]; then
    win_build=build-win
    cmake --preset windows -DPLUIE_WERROR="$werror"
    cmake --build --preset windows
    step_done "windows: cross build"
    if [ -d "$win_build/wineprefix" ]; then
        WINEPREFIX=$(readlink -f "$win_build/wineprefix") wineserver -k 2>/dev/null || true
    fi
    rm -rf "$win_build/wineprefix" "$win_build/wineprefix.lock"
    scripts/wine-run.sh --prefix "$win_build/wineprefix" cmd /c exit
    step_done "windows: fresh wine prefix"
    ctest --preset windows
    step_done "windows: tests under wine"
    # The downloads, signed with a certificate made for this run only (outside the tree,
    # removed after it); the script verifies each signature.
    signing_dir=$(mktemp -d)
    (source tests/lib/signing.sh && make_throwaway_certificate "$signing_dir/certificate" &&
        bash scripts/package-windows.sh "$win_build")
    rm -rf "$signing_dir"
    step_done "windows: zip, installer, signatures"
fi

if [ "$quick" != 1 ]; then
    # The suite again, with the sanitizers and the standard library's assertions, the
    # end-to-end tests and fault runs of the program included (not the soak, nor the fault run that builds a program of its own, nor the run
    # that times a column's growth at speed 1000 on screenshots: the sanitizers slow the
    # busy-wait's checked reads several times over, so its screenshots no longer see three
    # waits in a row; it runs in the plain suite above).
    configure_preset asan build-asan -DPLUIE_WERROR="$werror"
    cmake --build build-asan -j"$jobs"
    step_done "sanitizer build"
    ctest --preset asan -j"$jobs"
    step_done "tests with sanitizers"

    bash fuzz/run.sh 60
    step_done "fuzzing (60 s)"

    # One whole run on the headless backend: the dialog answered with its close button, a
    # minute of rain in virtual time, a key press. Any error or leak fails the step.
    run_dir=$(mktemp -d)
    printf '7\r\n0\r\n' >"$run_dir/Ecran.txt"
    headless=$(readlink -f "$build/tools/headless-run/pluie-headless-run")
    (cd "$run_dir" && valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
        "$headless" --preset 7 --rain-seconds 60)
    rm -rf "$run_dir"
    step_done "valgrind memcheck of a headless run"
fi

echo "steps:"
printf '  %s\n' "${steps[@]}"
