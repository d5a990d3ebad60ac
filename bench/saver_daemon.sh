#!/usr/bin/env bash
# Figures of the screen saver under the X screen-saver daemon, beside the program's rain on the
# same grid: the 1280X1024 preset at speed 0 on 1280 x 1024 monitors, the package's files in
# place and the daemon run by a normal user as in the daemon tests (tests/lib/daemon_session.sh).
# Every run is on a nested X server (Xephyr) inside Xvfb, with one monitor, or two joined by
# Xinerama (the daemon starts one saver per monitor), and pluie's rain runs at the same time on
# one monitor of servers of its own; both are measured over the same seconds:
# - CPU seconds per second of the savers together, and per monitor;
# - the two X servers' CPU per second beside them, and the ratios with them included;
# and for pluie's rain the same two figures (the medians of its runs beside either).
#
#   bench/saver_daemon.sh [build-folder]   (default: build/; run as root; needs xscreensaver,
#                                           Xephyr and the package's programs built there)
#   PLUIE_SAVER_SECONDS=s                  length of each CPU measurement (default 10)
#   PLUIE_SAVER_ROUNDS=n                   rounds of the measurements (default 3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$repo/build}")
seconds=${PLUIE_SAVER_SECONDS:-10}
rounds=${PLUIE_SAVER_ROUNDS:-3}
source "$repo/tests/lib/display.sh"
source "$repo/tests/lib/daemon_session.sh"
source "$repo/bench/lib.sh"
enter_namespace "$0" "$build"
start_daemon_session "$build"

# cpu_rates GROUP...: the CPU per wall-clock second of each group of processes (ids separated
# by spaces), all over the same measurement's length: prints one figure per group.
cpu_rates() {
    local before=() after=() group i
    # shellcheck disable=SC2086 # the ids are split on purpose
    for group in "$@"; do before+=("$(cpu_of $group)"); done
    sleep "$seconds"
    # shellcheck disable=SC2086
    for group in "$@"; do after+=("$(cpu_of $group)"); done
    for i in "${!before[@]}"; do
        awk -v a="${before[$i]}" -v b="${after[$i]}" -v s="$seconds" \
            'BEGIN { printf "%.3f ", (b - a) / s }'
    done
    echo
}
count_savers() { [ "$(savers | grep -c .)" -eq "$1" ]; }

# pluie's rain on one monitor of servers of its own (Xvfb and Xephyr), its dialog closed with
# its button, in a shell of its own beside the daemon's run; RAIN_PIDS: the program's id and
# its servers' ids. It runs until stop_rain.
RAIN_SHELL="" RAIN_PIDS=""
# The rain's shell, with its files in a folder of its own.
rain_shell() {
    local WORK=$WORK/rain
    trap 'stop_program; stop_xephyr; stop_xvfb' EXIT
    start_xvfb 1280x1024x24
    start_xephyr 1280x1024
    printf '5\r\n0\r\n' >"$WORK/Ecran.txt"
    start_program /usr/bin/pluie
    dialog=$(find_window "$DIALOG_WINDOW") || { echo "no dialog" >&2; exit 1; }
    sleep 0.3
    click_close_button "$dialog"
    find_window "$RAIN_WINDOW" >/dev/null || { echo "no rain" >&2; exit 1; }
    echo "$PLUIE_PID $XVFB_PID $XEPHYR_PID" >"$WORK/pids"
    # Until told to stop, or this script has ended.
    while [ ! -e "$WORK/stop" ] && kill -0 "$$" 2>/dev/null; do sleep 0.2; done
}
start_rain() {
    mkdir -p "$WORK/rain"
    rain_shell &
    RAIN_SHELL=$!
    poll 30 test -s "$WORK/rain/pids" || { echo "the rain did not start" >&2; return 1; }
    RAIN_PIDS=$(cat "$WORK/rain/pids")
}
stop_rain() {
    touch "$WORK/rain/stop"
    wait "$RAIN_SHELL" || true
    RAIN_SHELL="" RAIN_PIDS=""
    rm -rf "$WORK/rain"
}

# The savers under the daemon on MONITORS monitors, with pluie's rain running beside them and
# measured over the same seconds: sets RATES to "savers their-servers rain its-servers". (Run
# in this shell, not in a subshell, so that what it starts is ended by this shell.)
under_daemon() {
    local monitors=$1 screens=() i
    for i in $(seq "$monitors"); do screens+=(1280x1024); done
    start_xvfb "$((monitors * 1280))x1024x24"
    start_xephyr "${screens[@]}"
    start_session_bus
    xscreensaver_settings "$(grep -v '^!' /usr/share/doc/pluie/saver/xscreensaver-programs.txt)"
    start_as_user "$WORK/xscreensaver-$monitors.log" xscreensaver -no-splash -verbose
    poll 30 as_user xscreensaver-command -time >/dev/null 2>&1 ||
        { echo "xscreensaver does not answer" >&2; return 1; }
    start_rain
    as_user xscreensaver-command -activate >/dev/null 2>&1
    poll 30 count_savers "$monitors" ||
        { echo "not $monitors savers: $(savers | tr '\n' ' ')" >&2; return 1; }
    # A rain costs more in its first seconds, while its columns' first passes light the black
    # window (about 0.13 CPU seconds a second in its first two against 0.08 from the fourth
    # on): the savers and the rain, which started before them, are measured from the savers'
    # sixth second.
    sleep 6
    RATES=$(cpu_rates "$(savers | tr '\n' ' ')" "$XVFB_PID $XEPHYR_PID" "${RAIN_PIDS%% *}" \
        "${RAIN_PIDS#* }")
    stop_rain
    as_user xscreensaver-command -deactivate >/dev/null 2>&1 || true
    stop_user_processes
    stop_xephyr
    stop_xvfb
}

per() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.3f", a / n }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }

# Rounds of the two runs one after another. In each, the rain and the savers are measured over
# the same seconds, so that a change of the machine's load weighs on both alike; the figures
# are each one's median over the rounds, and the ratios the medians of each measurement's own.
RATES=""
ones=() one_servers=() twos=() two_servers=() programs=() program_servers=()
one_ratios=() two_ratios=() one_all_ratios=() two_all_ratios=()
for _ in $(seq "$rounds"); do
    under_daemon 1
    read -r one_saver one_server program program_server <<<"$RATES"
    ones+=("$one_saver") one_servers+=("$one_server")
    programs+=("$program") program_servers+=("$program_server")
    one_ratios+=("$(ratio "$one_saver" "$program")")
    # With the X servers: the savers' and the servers' CPU per monitor beside the rain's and
    # the servers' beside it.
    one_all_ratios+=("$(ratio "$(sum "$one_saver" "$one_server")" \
        "$(sum "$program" "$program_server")")")
    under_daemon 2
    read -r two_savers two_server program program_server <<<"$RATES"
    twos+=("$two_savers") two_servers+=("$two_server")
    programs+=("$program") program_servers+=("$program_server")
    two_ratios+=("$(ratio "$(per "$two_savers" 2)" "$program")")
    two_all_ratios+=("$(ratio "$(per "$(sum "$two_savers" "$two_server")" 2)" \
        "$(sum "$program" "$program_server")")")
done
one_saver=$(median "${ones[@]}")
one_server=$(median "${one_servers[@]}")
two_savers=$(median "${twos[@]}")
two_server=$(median "${two_servers[@]}")
program=$(median "${programs[@]}")
program_server=$(median "${program_servers[@]}")

two_per=$(per "$two_savers" 2)
figures <<EOF
Figure (1280 x 1024 monitors, 1280X1024, speed 0, $seconds s, medians of $rounds rounds)|value
pluie rain: CPU seconds per second (medians of both runs)|$program
  its X servers|$program_server
xscreensaver, 1 monitor: saver CPU per second|$one_saver
  X servers beside it|$one_server
xscreensaver, 2 monitors: savers' CPU per second|$two_savers
  per monitor|$two_per
  X servers beside them|$two_server
saver per monitor / pluie, 1 monitor|$(median "${one_ratios[@]}") (${one_ratios[*]})
saver per monitor / pluie, 2 monitors|$(median "${two_ratios[@]}") (${two_ratios[*]})
the same with the X servers, 1 monitor|$(median "${one_all_ratios[@]}") (${one_all_ratios[*]})
the same with the X servers, 2 monitors|$(median "${two_all_ratios[@]}") (${two_all_ratios[*]})
EOF
