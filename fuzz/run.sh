#!/usr/bin/env bash
# Builds the settings-file fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) from the fuzz preset, in a build folder of its own, and runs it
# for the given number of seconds (default 60). Prints the executions and the coverage; fails
# when the fuzzer finds a crash, leaving the input that caused it under the build folder's
# fuzz/artifacts/.
#
#   fuzz/run.sh [seconds]        build folder: $PLUIE_FUZZ_BUILD_DIR or build-fuzz/
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PLUIE_FUZZ_BUILD_DIR:-$root/build-fuzz}"

source "$root/scripts/lib/presets.sh"
configure_preset fuzz "$build" >/dev/null
cmake --build "$build" --target settings_fuzzer -j2

# New inputs go to a working folder in the build folder; the committed corpus is only read.
work="$build/fuzz/corpus-settings"
artifacts="$build/fuzz/artifacts"
log="$build/fuzz/settings_fuzzer.log"
mkdir -p "$work" "$artifacts"

set +e
"$build/fuzz/settings_fuzzer" -max_total_time="$seconds" -max_len=256 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/settings" >"$log" 2>&1
status=$?
set -e

runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)"
coverage="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)"
echo "settings_fuzzer: ${runs:-?} executions (time limit ${seconds} s), ${coverage:-coverage unknown}"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "settings_fuzzer: crashed (exit $status); inputs in $artifacts, log in $log" >&2
  exit "$status"
fi
echo "settings_fuzzer: no crash (log in $log)"
