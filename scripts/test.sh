#!/usr/bin/env bash
# Builds everything and runs every test: unit suites, whole-program runs on the headless
# backend, the Qt backend under the offscreen platform, and the end-to-end tests of the real
# program under Xvfb. Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${PLUIE_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUIE_WERROR="$werror"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900
