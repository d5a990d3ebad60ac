#!/usr/bin/env bash
# Runs a cross-built test program under wine on a private Xvfb (the Win32 backend's tests need
# a display, as the program does).
# Usage: under_xvfb.sh path/to/tests.exe [arguments...]
source "$(dirname "$0")/lib.sh"
shift
start_xvfb
status=0
"$WINE_RUN" "$PLUIE" "$@" || status=$?
exit "$status"
