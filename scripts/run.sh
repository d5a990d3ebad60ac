#!/usr/bin/env bash
# Runs the program from the current folder: installs the Debian packages it needs, builds it
# (the release preset, into build-release/), puts a starting Ecran.txt here when there is none
# (pluie-starting-file: the preset that covers the display's primary monitor, speed 0; the
# program itself never creates the file at start) and runs it.
#
# Without a display ($DISPLAY empty) the program runs under Xvfb: screenshots of the dialog,
# of the moment after it is closed with its button and of the rain go into ./screenshots/,
# and a key press ends the run.
#
#   PLUIE_BUILD_DIR   the build folder (default build-release/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLUIE_BUILD_DIR:-$root/build-release}
source "$root/scripts/lib/presets.sh"
source "$root/tests/lib/display.sh"

bash "$root/scripts/install-deps.sh"
configure_preset release "$build"
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target pluie pluie-starting-file

if [ -n "${DISPLAY:-}" ]; then
    "$build/pluie-starting-file"
    exec "$build/pluie"
fi

# ---- No display: a run under Xvfb, seen through screenshots.
shots=$(pwd)/screenshots
mkdir -p "$shots"
start_session
start_xvfb 1280x1024x24 || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
echo "run.sh: no display; running under Xvfb on $DISPLAY, screenshots in $shots"
"$build/pluie-starting-file"

# In the current folder, not the scratch one: the program uses this folder's Ecran.txt.
"$build/pluie" &
PLUIE_PID=$!

if dialog=$(find_window "$DIALOG_WINDOW" 10); then
    sleep 1
    screenshot "$shots/1-dialog.png"
    # The choices are applied and written to Ecran.txt.
    click_close_button "$dialog"
    sleep 0.3
    screenshot "$shots/2-dialog-closed.png"
    sleep 3
    screenshot "$shots/3-rain.png"
    xdotool key x
else
    # No dialog (for instance a notice about a missing file): show what there is.
    screenshot "$shots/1-screen.png"
    xdotool key Return
fi

wait_exit 30
if [ "$PLUIE_EXIT" = running ]; then
    echo "run.sh: pluie did not end; stopping it"
    kill "$PLUIE_PID"
    wait_exit 10
fi
if [ "$PLUIE_EXIT" = running ]; then
    echo "run.sh: pluie could not be stopped" >&2
    exit 1
fi
echo "run.sh: pluie ended with exit code $PLUIE_EXIT; screenshots:"
ls -1 "$shots"
exit "$PLUIE_EXIT"
