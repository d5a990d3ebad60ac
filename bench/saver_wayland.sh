#!/usr/bin/env bash
# The screen saver on a Wayland compositor beside the saver on an X display, in one run, on the
# same grid (preset "1280X1024" at speed 0 on 1280 x 720 outputs, where the preset's grid is
# kept): CPU seconds per second and resident memory per output.
# - X: pluie-saver in a window of its own on Xvfb's 1280 x 720 screen (one monitor, one process,
#   the toolkit's);
# - Wayland: pluie-saver on sway's headless backend with two outputs of 1280 x 720: a supervisor
#   that draws nothing and one process per output, the backend of the Wayland client library.
#   Its CPU per output is the supervisor's and the outputs' processes' together, over the
#   number of outputs.
# The servers' CPU (Xvfb, sway) is printed beside, apart: they draw differently (Xvfb copies
# into its frame buffer, sway composes the outputs in software).
#
#   bench/saver_wayland.sh [build-folder]  (default: build/; needs pluie-saver and
#                                           pluie-saver-wayland built there; run as root: the
#                                           compositor runs as a user made for the run)
#   PLUIE_SAVER_SECONDS=s                  length of each CPU measurement (default 5)
#   PLUIE_SAVER_ROUNDS=n                   rounds of the two runs (default 3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$repo/build}")
seconds=${PLUIE_SAVER_SECONDS:-5}
rounds=${PLUIE_SAVER_ROUNDS:-3}
source "$repo/tests/lib/display.sh"
source "$repo/tests/lib/sway.sh"
source "$repo/bench/lib.sh"
start_wayland_session
# The programs where the test user can run them; pluie-saver finds its Wayland part beside it.
mkdir -p "$WORK/bin"
install -m 755 "$build/pluie-saver" "$build/pluie-saver-wayland" "$WORK/bin/"

# Resident memory of a process in MB (VmRSS).
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# ---- X: one window of its own on a 1280 x 720 screen: sets X11_CPU, XVFB_CPU, X11_RSS.
x11_round() {
    start_xvfb 1280x720x24
    (cd "$WORK" && XDG_CONFIG_HOME="$wl_home/.config" exec "$WORK/bin/pluie-saver" --x11) \
        >"$WORK/x11.log" 2>&1 &
    X11_PID=$!
    find_window "$RAIN_WINDOW" >/dev/null || { echo "no window of the X saver"; exit 1; }
    sleep 2
    local a b
    a=$(cpu_of "$X11_PID")
    b=$(cpu_of "$XVFB_PID")
    sleep "$seconds"
    read -r X11_CPU XVFB_CPU <<<"$(awk -v a="$a" -v b="$b" -v c="$(cpu_of "$X11_PID")" \
        -v d="$(cpu_of "$XVFB_PID")" -v s="$seconds" \
        'BEGIN { printf "%.3f %.3f", (c - a) / s, (d - b) / s }')"
    X11_RSS=$(rss_mb "$X11_PID")
    kill -TERM "$X11_PID"
    wait "$X11_PID" 2>/dev/null || true
    stop_xvfb
}

# ---- Wayland: two outputs of 1280 x 720: sets WL_CPU (all its processes), SWAY_CPU,
# RSS_OUTPUTS (each output's process), SUPERVISOR_RSS.
wayland_round() {
    start_sway 2 "output HEADLESS-1 resolution 1280x720" "output HEADLESS-2 resolution 1280x720"
    start_wl_user WL_SAVER "$WORK/wayland.log" "$WORK/bin/pluie-saver" --wayland
    local children="" child a b
    for _ in $(seq 100); do
        children=$(pgrep -P "$WL_SAVER" 2>/dev/null | sort -n || true)
        [ "$(echo "$children" | grep -c .)" = 2 ] && break
        sleep 0.1
    done
    if [ "$(echo "$children" | grep -c .)" != 2 ]; then
        echo "not one process per output: '$children'"
        cat "$WORK/wayland.log"
        exit 1
    fi
    sleep 2
    # shellcheck disable=SC2086
    a=$(cpu_of "$WL_SAVER" $children)
    b=$(cpu_of "$SWAY_PID")
    sleep "$seconds"
    # shellcheck disable=SC2086
    read -r WL_CPU SWAY_CPU <<<"$(awk -v a="$a" -v b="$b" -v c="$(cpu_of "$WL_SAVER" $children)" \
        -v d="$(cpu_of "$SWAY_PID")" -v s="$seconds" \
        'BEGIN { printf "%.3f %.3f", (c - a) / s, (d - b) / s }')"
    RSS_OUTPUTS=()
    for child in $children; do RSS_OUTPUTS+=("$(rss_mb "$child")"); done
    SUPERVISOR_RSS=$(rss_mb "$WL_SAVER")
    kill -TERM "$WL_SAVER"
    wait "$WL_SAVER" 2>/dev/null || true
    stop_sway
}

# Rounds of the two runs one after another, so that a change of the machine's load weighs on
# both alike; the figures are medians over the rounds, the ratio the median of each round's.
x11_cpus=() xvfb_cpus=() wl_cpus=() sway_cpus=() per_outputs=() ratios=()
for _ in $(seq "$rounds"); do
    x11_round
    wayland_round
    x11_cpus+=("$X11_CPU") xvfb_cpus+=("$XVFB_CPU") wl_cpus+=("$WL_CPU") sway_cpus+=("$SWAY_CPU")
    per_output=$(awk -v c="$WL_CPU" 'BEGIN { printf "%.3f", c / 2 }')
    per_outputs+=("$per_output")
    ratios+=("$(ratio "$per_output" "$X11_CPU")")
done
x11_cpu=$(median "${x11_cpus[@]}")
xvfb_cpu=$(median "${xvfb_cpus[@]}")
wl_cpu=$(median "${wl_cpus[@]}")
sway_cpu=$(median "${sway_cpus[@]}")
wl_per_output=$(median "${per_outputs[@]}")
x11_rss=$X11_RSS
rss_outputs=("${RSS_OUTPUTS[@]}")
supervisor_rss=$SUPERVISOR_RSS
# Two frame buffers of 1280 x 720 in 32-bit pixels, and 6 MB.
goal=$(awk 'BEGIN { printf "%.1f", 2 * 1280 * 720 * 4 / 1048576 + 6 }')

figures <<EOF
Figure (1280 x 720 outputs, 64 x 60 cells, speed 0, $seconds s each, medians of $rounds rounds)|value
X saver, window of its own: CPU seconds per second|$x11_cpu
Wayland saver, two outputs, all its processes|$wl_cpu
Wayland saver per output|$wl_per_output
per output / X saver, median of the rounds' ratios|$(median "${ratios[@]}") (${ratios[*]})
Xvfb beside the X saver|$xvfb_cpu
sway beside the Wayland saver (two outputs)|$sway_cpu
X saver: resident memory (MB)|$x11_rss
Wayland saver, each output's process (MB)|${rss_outputs[*]}
Wayland saver, its supervisor (MB)|$supervisor_rss
goal per output: two frame buffers + 6 MB (MB)|$goal
EOF
