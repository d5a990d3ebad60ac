#!/usr/bin/env bash
# The session bus: with none (DBUS_SESSION_BUS_ADDRESS unset and no bus socket in
# XDG_RUNTIME_DIR, as under xautolock in a bare X session), a run of pluie, one of pluie-menu
# and one of pluie-saver in its own window leave no dbus-launch and no dbus-daemon behind; a bus
# that is there (named by the variable, the user's socket, or one autolaunched earlier on the
# display) is still the one the program joins.
# Usage: session_bus.sh path/to/pluie path/to/pluie-menu path/to/pluie-saver
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie path/to/pluie-menu path/to/pluie-saver}"
MENU=$(readlink -f "${2:?}")
SAVER=$(readlink -f "${3:?}")
BUS_PID=""
AUTOLAUNCH_PIDS=""
end_buses() {
    # shellcheck disable=SC2086 # the process ids, one word each
    kill $BUS_PID $AUTOLAUNCH_PIDS 2>/dev/null || true
    end_session
}
trap end_buses EXIT

start_xvfb 640x480x24
settings_file '1\r\n0\r\n'
mkdir -p "$WORK/cfg/pluie" "$WORK/none" "$WORK/run" "$WORK/home"
chmod 700 "$WORK/none" "$WORK/run"
printf '1\r\n0\r\n' >"$WORK/cfg/pluie/Ecran.txt"

# The dbus-launch and dbus-daemon processes started for this test's X display, one id a line.
bus_helpers() {
    local pid
    for pid in $(pgrep -x dbus-launch || true) $(pgrep -x dbus-daemon || true); do
        if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; then
            echo "$pid"
        fi
    done
}
# none_left NAME: no helper runs for the display; those that do fail the check and are ended,
# so that the next run starts without them.
none_left() {
    local left
    left=$(bus_helpers | xargs)
    expect_eq "$1: helpers left" "$left" ""
    # shellcheck disable=SC2086 # the process ids, one word each
    [ -z "$left" ] || kill $left
    for _ in $(seq 100); do [ -z "$(bus_helpers)" ] && break; sleep 0.05; done
}
# The number of connections that bus $1 (an address) has, the asking one included.
connections() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -c '"[:]'
}

# run_pluie NAME PROGRAM ENV...: pluie or pluie-menu with the given environment, its dialog
# closed with its button and the rain ended by a key.
run_pluie() {
    local name=$1 program=$2 dialog
    shift 2
    (cd "$WORK" && exec env "$@" "$program") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
    if dialog=$(find_window "$DIALOG_WINDOW" 30); then
        click_close_button "$dialog"
        find_window "$RAIN_WINDOW" 30 >/dev/null || fail "$name: no rain"
        xdotool key q
    else
        fail "$name: no settings dialog: $(cat "$WORK/pluie.log")"
    fi
    wait_exit 30
    expect_eq "$name: exit code" "$PLUIE_EXIT" 0
}
# start_saver ENV...: pluie-saver in its own window with the given environment (options of env
# first); waits for its window.
start_saver() {
    (cd "$WORK" && exec env "$@" XDG_CONFIG_HOME="$WORK/cfg" "$SAVER") >"$WORK/saver.log" 2>&1 &
    PLUIE_PID=$!
    find_window "$RAIN_WINDOW" 30 >/dev/null || fail "no saver window: $(cat "$WORK/saver.log")"
}
# Ends the saver by a key.
end_saver() {
    xdotool key q
    wait_exit 30
    expect_eq "$1: exit code" "$PLUIE_EXIT" 0
}

# No bus at all: nothing is started for the run, nothing stays after it.
no_bus=(-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$WORK/none")
expect_eq "helpers before the runs" "$(bus_helpers | wc -l)" 0
run_pluie "pluie without a bus" "$PLUIE" "${no_bus[@]}"
none_left "pluie without a bus"
run_pluie "pluie-menu without a bus" "$MENU" -u XDG_CONFIG_HOME "${no_bus[@]}" HOME="$WORK/home"
none_left "pluie-menu without a bus"
start_saver "${no_bus[@]}"
end_saver "pluie-saver without a bus"
none_left "pluie-saver without a bus"

# A bus of the user's, at $XDG_RUNTIME_DIR/bus: the saver joins it, whether the variable names
# it or not. (Started without DISPLAY: it is none of the helpers counted above.)
env -u DISPLAY dbus-daemon --session --address="unix:path=$WORK/run/bus" --nofork \
    >/dev/null 2>&1 &
BUS_PID=$!
for _ in $(seq 100); do [ -S "$WORK/run/bus" ] && break; sleep 0.05; done
address="unix:path=$WORK/run/bus"
alone=$(connections "$address")
for how in "named by the variable" "in XDG_RUNTIME_DIR"; do
    if [ "$how" = "named by the variable" ]; then
        start_saver DBUS_SESSION_BUS_ADDRESS="$address" XDG_RUNTIME_DIR="$WORK/none"
    else
        start_saver -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$WORK/run"
    fi
    expect_eq "the user's bus $how: the saver's connection" \
        "$(($(connections "$address") - alone))" 1
    end_saver "the user's bus $how"
done
none_left "the user's bus"

# A bus that an earlier program autolaunched on this display: the saver finds it and starts no
# other.
machine=$(cat /var/lib/dbus/machine-id 2>/dev/null || cat /etc/machine-id)
launched=$(cd "$WORK" && env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$WORK/none" \
    dbus-launch --autolaunch="$machine" --sh-syntax --close-stderr)
AUTOLAUNCH_PIDS=$(bus_helpers | xargs)
autolaunched=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';$/\1/p" <<<"$launched")
alone=$(connections "$autolaunched")
start_saver "${no_bus[@]}"
expect_eq "an autolaunched bus: the saver's connection" \
    "$(($(connections "$autolaunched") - alone))" 1
end_saver "an autolaunched bus"
expect_eq "an autolaunched bus: helpers after the run" "$(bus_helpers | xargs)" "$AUTOLAUNCH_PIDS"
finish
