#!/usr/bin/env bash
# Runs the program from the current folder: installs the Debian packages it needs, builds it
# (Release, into build/), puts a starting Ecran.txt here when there is none (resolution index
# 1, speed 0; the program itself never creates the file at start) and runs build/pluie.
#
# Without a display ($DISPLAY empty) the program runs under Xvfb: screenshots of the dialog,
# of the moment after it is closed with its button and of the rain go into ./screenshots/,
# and a key press ends the run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLUIE_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target pluie

if [ ! -e Ecran.txt ]; then
    printf '1\r\n0\r\n' >Ecran.txt
    echo "run.sh: wrote a starting Ecran.txt (1024X768, speed 0) in $(pwd)"
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "$build/pluie"
fi

# ---- No display: a run under Xvfb, seen through screenshots.
shots=$(pwd)/screenshots
mkdir -p "$shots"
scratch=$(mktemp -d)
xvfb_pid=""
pluie_pid=""
cleanup() {
    if [ -n "$pluie_pid" ] && kill -0 "$pluie_pid" 2>/dev/null; then kill "$pluie_pid" || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

exec 9>"$scratch/display"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 9>&-
for _ in $(seq 100); do
    if [ -s "$scratch/display" ]; then break; fi
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$scratch/display" | tr -d '[:space:]')"
for _ in $(seq 100); do
    if xdpyinfo >/dev/null 2>&1; then break; fi
    sleep 0.05
done
echo "run.sh: no display; running under Xvfb on $DISPLAY, screenshots in $shots"

"$build/pluie" &
pluie_pid=$!

window() {
    local _ id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if ! kill -0 "$pluie_pid" 2>/dev/null; then return 1; fi
        sleep 0.1
    done
    return 1
}

if dialog=$(window '^Réglages$'); then
    sleep 1
    import -window root "$shots/1-dialog.png"
    # The dialog's close button: the choices are applied and written to Ecran.txt.
    xdotool mousemove --window "$dialog" 136 248 click 1
    sleep 0.3
    import -window root "$shots/2-dialog-closed.png"
    sleep 3
    import -window root "$shots/3-rain.png"
    xdotool key x
else
    # No dialog (for instance a notice about a missing file): show what there is.
    import -window root "$shots/1-screen.png"
    xdotool key Return
fi

for _ in $(seq 300); do
    if ! kill -0 "$pluie_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
if kill -0 "$pluie_pid" 2>/dev/null; then
    echo "run.sh: pluie did not end; stopping it"
    kill "$pluie_pid"
fi
code=0
wait "$pluie_pid" || code=$?
pluie_pid=""
echo "run.sh: pluie ended with exit code $code; screenshots:"
ls -1 "$shots"
exit "$code"
