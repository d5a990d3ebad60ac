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

# A display number at random from a high range, taken only when the server's lock file names
# our own server (another server may start or end on the machine at the same time).
for _ in $(seq 20); do
    n=$((200 + RANDOM % 800))
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
        if [ "$({ tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb_pid" ] &&
            xdpyinfo -display ":$n" >/dev/null 2>&1; then
            export DISPLAY=":$n"
            break 2
        fi
        sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: Xvfb did not start" >&2
    exit 1
fi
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
