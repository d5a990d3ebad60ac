#!/usr/bin/env bash
# Figures of the screen saver under the X screen-saver daemon, beside the program's rain on the
# same grid: the 1280X1024 preset at speed 0 on 1280 x 1024 monitors, the package's files in
# place and the daemon run by a normal user as in the daemon tests (tests/lib/daemon_session.sh).
# Every run is on a nested X server (Xephyr) inside Xvfb, with one monitor, or two joined by
# Xinerama (the daemon starts one saver per monitor):
# - CPU seconds per second of the savers together, and per monitor;
# - the two X servers' CPU per second beside them, and the ratios with them included;
# and for pluie's rain on one monitor the same two figures.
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

# CPU per wall-clock second of the processes "$1" (ids separated by spaces) and of the X
# servers, over the measurement's length: prints "processes servers".
cpu_rates() {
    local a b xa xb
    # shellcheck disable=SC2086 # the ids are split on purpose
    a=$(cpu_of $1)
    xa=$(cpu_of "$XVFB_PID" "$XEPHYR_PID")
    sleep "$seconds"
    # shellcheck disable=SC2086
    b=$(cpu_of $1)
    xb=$(cpu_of "$XVFB_PID" "$XEPHYR_PID")
    awk -v a="$a" -v b="$b" -v xa="$xa" -v xb="$xb" -v s="$seconds" \
        'BEGIN { printf "%.3f %.3f\n", (b - a) / s, (xb - xa) / s }'
}
count_savers() { [ "$(savers | grep -c .)" -eq "$1" ]; }

# The savers under the daemon on MONITORS monitors: sets RATES to "savers server". (Run in
# this shell, not in a subshell, so that what it starts is ended by this shell.)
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
    as_user xscreensaver-command -activate >/dev/null 2>&1
    poll 30 count_savers "$monitors" ||
        { echo "not $monitors savers: $(savers | tr '\n' ' ')" >&2; return 1; }
    sleep 2
    RATES=$(cpu_rates "$(savers | tr '\n' ' ')")
    as_user xscreensaver-command -deactivate >/dev/null 2>&1 || true
    stop_user_processes
    stop_xephyr
    stop_xvfb
}

# pluie's rain on one screen, its dialog closed with its button: sets RATES to "program
# server".
program_rain() {
    start_xvfb 1280x1024x24
    start_xephyr 1280x1024
    printf '5\r\n0\r\n' >"$WORK/Ecran.txt"
    start_program /usr/bin/pluie
    local dialog
    dialog=$(find_window "$DIALOG_WINDOW") || { echo "no dialog" >&2; return 1; }
    sleep 0.3
    click_close_button "$dialog"
    find_window "$RAIN_WINDOW" >/dev/null
    sleep 2
    RATES=$(cpu_rates "$PLUIE_PID")
    stop_program
    stop_xephyr
    stop_xvfb
}

per() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.3f", a / n }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }

# Rounds of the three runs one after another, so that a change of the machine's load weighs on
# each alike; the figures are each one's median over the rounds, and the ratios the medians of
# each round's own ratio.
RATES=""
ones=() one_servers=() twos=() two_servers=() programs=() program_servers=()
one_ratios=() two_ratios=() one_all_ratios=() two_all_ratios=()
for _ in $(seq "$rounds"); do
    under_daemon 1
    read -r one_saver one_server <<<"$RATES"
    under_daemon 2
    read -r two_savers two_server <<<"$RATES"
    program_rain
    read -r program program_server <<<"$RATES"
    ones+=("$one_saver") one_servers+=("$one_server") twos+=("$two_savers")
    two_servers+=("$two_server") programs+=("$program") program_servers+=("$program_server")
    one_ratios+=("$(ratio "$one_saver" "$program")")
    two_ratios+=("$(ratio "$(per "$two_savers" 2)" "$program")")
    # With the X servers: the savers' and the servers' CPU per monitor beside the rain's and
    # the servers' beside it.
    program_all=$(sum "$program" "$program_server")
    one_all_ratios+=("$(ratio "$(sum "$one_saver" "$one_server")" "$program_all")")
    two_all_ratios+=("$(ratio "$(per "$(sum "$two_savers" "$two_server")" 2)" "$program_all")")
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
pluie rain: CPU seconds per second|$program
  X servers beside it|$program_server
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
