#!/usr/bin/env bash
# The benchmarks' table: see bench/run.py, which builds and measures everything.
exec python3 "$(dirname "$0")/run.py" "$@"
