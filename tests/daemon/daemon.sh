#!/usr/bin/env bash
# The screen saver under a real idle-time daemon, set up as its user sets it up: the Debian
# package's files in place, a normal user with a session bus, the daemon started on a private X
# server and activated with its own command; a screenshot must show the rain over the whole
# 1280 x 1024 screen (the 1280X1024 preset at speed 0: columns at the grid's places, mint
# heads, the three tints); the daemon's own way of ending the saver must leave no pluie-saver
# process, and the daemon's log must hold no failure of it.
#
# Usage: daemon.sh path/to/build DAEMON   (DAEMON: xscreensaver, mate-screensaver or
# xsecurelock; needs root: it makes the test user and a private mount namespace)
#
# The package's files are put where the daemons look for them (/usr/bin, the module folder
# /usr/libexec/xscreensaver, /usr/share/applications/screensavers, /usr/share/xscreensaver)
# by a read-only overlay of the unpacked .deb on /usr, in a mount namespace of this test alone:
# the daemons see exactly what installing the package gives, while nothing on the machine
# changes, nothing is left behind when the test is killed at its time limit, two runs at once
# do not meet, and a pluie package installed on the machine is neither overwritten nor removed.
set -euo pipefail
build=$(readlink -f "${1:?usage: $0 path/to/build DAEMON}")
daemon=${2:?usage: $0 path/to/build DAEMON}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${PLUIE_DAEMON_NAMESPACE:-}" ]; then
    exec env PLUIE_DAEMON_NAMESPACE=1 unshare --mount --propagation private \
        bash "$0" "$build" "$daemon"
fi

source "$here/../../scripts/lib/x11.sh"
start_session
# The test user's processes that this run started, each in a session and process group of its
# own (start_as_user), are ended by that group's id with whatever they started; then the
# processes that the session bus started for them (they carry this run's XDG_RUNTIME_DIR) and
# any saver left on this run's display, each by its id.
USER_PIDS=()
run_processes() {
    local pid
    for pid in $(pgrep -u "$test_user" || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "XDG_RUNTIME_DIR=$WORK/run"; then
            echo "$pid"
        fi
    done
}
end_daemon_test() {
    local pid _
    for pid in "${USER_PIDS[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    for _ in $(seq 50); do
        [ -z "$(run_processes)" ] && break
        sleep 0.1
    done
    if [ -n "${test_user:-}" ]; then
        for pid in $(run_processes) $(savers); do kill -KILL "$pid" 2>/dev/null || true; done
    fi
    end_session
}
trap end_daemon_test EXIT
chmod 711 "$WORK"

# ---- The package, unpacked and laid over /usr.
(cd "$build" && cpack -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1) ||
    { cat "$WORK/cpack.log"; exit 1; }
deb=$(ls "$WORK"/package/pluie_*.deb)
dpkg-deb -x "$deb" "$WORK/unpacked"
mount -t overlay overlay -o "lowerdir=$WORK/unpacked/usr:/usr" /usr
expect_eq "the package's saver in the daemons' module folder" \
    "$(readlink -f /usr/libexec/xscreensaver/pluie-saver)" /usr/bin/pluie-saver

# ---- The test user: xscreensaver refuses to run as root. A fresh home folder each run, with
# the settings that the dialog writes for the 1280X1024 preset at speed 0.
test_user=idle-test
if ! id "$test_user" >/dev/null 2>&1; then
    useradd --no-create-home --home-dir /nonexistent --shell /bin/sh "$test_user"
fi
# A password of this run, for the lockers that ask for it before they let go.
password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
echo "$test_user:$password" | chpasswd
home=$WORK/home
mkdir -p "$home/.config/pluie" "$WORK/run"
printf '5\r\n0\r\n' >"$home/.config/pluie/Ecran.txt"
chmod 700 "$WORK/run"
chown -R "$test_user:" "$home" "$WORK/run"

start_xvfb 1280x1024x24

# user_exec COMMAND...: becomes the command, run as the test user in the environment of a
# login on this display with the session bus started below, in a session and process group of
# its own (NO_AT_BRIDGE: the toolkit's accessibility bus is not started for the daemons).
BUS=""
user_exec() {
    exec setsid setpriv --reuid="$test_user" --regid="$test_user" --init-groups --reset-env \
        env HOME="$home" USER="$test_user" LOGNAME="$test_user" PATH=/usr/bin:/bin \
        LANG=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$WORK/run" NO_AT_BRIDGE=1 \
        ${BUS:+DBUS_SESSION_BUS_ADDRESS="$BUS"} "$@"
}
# as_user COMMAND...: runs it so and waits for it.
as_user() { (user_exec "$@"); }
# start_as_user LOG COMMAND...: starts it so, its output into LOG; the id kept in USER_PIDS is
# the command's and its process group's.
start_as_user() {
    local log=$1
    shift
    (exec >"$log" 2>&1; user_exec "$@") &
    USER_PIDS+=($!)
}
# The session bus, held open by dbus-run-session for the whole test.
start_as_user "$WORK/bus.log" dbus-run-session -- \
    sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1"; exec sleep 100000' sh "$WORK/run/bus"
poll 20 test -s "$WORK/run/bus" || { fail "no session bus: $(cat "$WORK/bus.log")"; finish; }
BUS=$(cat "$WORK/run/bus")

# The pluie-saver processes on this test's display.
SAVER_PIDS=()
savers() {
    local pid
    for pid in $(pgrep -x pluie-saver || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" |
            grep -qx -E "DISPLAY=${DISPLAY:-none}(\.0)?"; then
            echo "$pid"
        fi
    done
}
# Remembers the savers seen, for the reading of the daemon's log.
saver_running() {
    local seen
    seen=$(savers)
    [ -n "$seen" ] || return 1
    mapfile -t -O "${#SAVER_PIDS[@]}" SAVER_PIDS <<<"$seen"
}
no_saver() { [ -z "$(savers)" ]; }
# The saver has drawn: lit pixels on the screen.
rain_shown() {
    screenshot "$WORK/poll.png" && [ "$(count_lit "$WORK/poll.png" 1280x1024+0+0)" -ge 50000 ]
}

# ---- The daemon, set up and activated as its user would.
log=$WORK/daemon.log
case "$daemon" in
xscreensaver)
    # The user's line from the package's documentation, as the only entry of the programs list;
    # no fading, no lock, no splash.
    line=$(grep -v '^!' /usr/share/doc/pluie/saver/xscreensaver-programs.txt)
    {
        printf 'mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\n'
        printf 'splash:\t\tFalse\nprograms:\t\t\t\t\t\t\t      \\\n%s\n\n' "$line"
    } >"$home/.xscreensaver"
    chown "$test_user:" "$home/.xscreensaver"
    start_as_user "$log" xscreensaver -no-splash -verbose
    poll 30 as_user xscreensaver-command -time >/dev/null 2>&1 ||
        fail "xscreensaver does not answer: $(tail -n5 "$log")"
    as_user xscreensaver-command -activate >>"$WORK/command.log" 2>&1 ||
        fail "xscreensaver-command -activate"
    ;;
mate-screensaver)
    # The user's choice in the preferences: this one saver, no lock.
    as_user gsettings set org.mate.screensaver mode single
    as_user gsettings set org.mate.screensaver themes "['screensavers-pluie-saver']"
    as_user gsettings set org.mate.screensaver lock-enabled false
    # The desktop's session names itself: the daemon lists the savers shown on that desktop.
    start_as_user "$log" env XDG_CURRENT_DESKTOP=MATE mate-screensaver --no-daemon --debug
    poll 30 as_user mate-screensaver-command --query >/dev/null 2>&1 ||
        fail "mate-screensaver does not answer: $(tail -n5 "$log")"
    as_user mate-screensaver-command --activate >>"$WORK/command.log" 2>&1 ||
        fail "mate-screensaver-command --activate"
    ;;
xsecurelock)
    start_as_user "$log" env XSECURELOCK_SAVER=/usr/bin/pluie-saver xsecurelock
    locker=$!
    ;;
*)
    echo "unknown daemon $daemon" >&2
    exit 2
    ;;
esac

if poll 30 saver_running; then
    pass "the daemon started pluie-saver"
else
    fail "no pluie-saver process: $(tail -n20 "$log")"
fi
if poll 30 rain_shown; then
    saver_running || true
    # A few seconds more, so that every column slot has had its passes.
    sleep 3
    screenshot "$WORK/rain.png"
    check_rain_picture "$WORK/rain.png" 64 60
else
    screenshot "$WORK/rain.png"
    fail "no rain on the screen"
fi

# ---- Deactivated as its user does.
case "$daemon" in
xscreensaver) as_user xscreensaver-command -deactivate >>"$WORK/command.log" 2>&1 ;;
mate-screensaver) as_user mate-screensaver-command --deactivate >>"$WORK/command.log" 2>&1 ;;
xsecurelock)
    # A key wakes the prompt, then the user's password unlocks.
    xdotool key space
    sleep 2
    xdotool type --delay 50 "$password"
    xdotool key Return
    ;;
esac
if poll 30 no_saver; then
    pass "no pluie-saver process left"
else
    fail "pluie-saver still runs: $(savers | tr '\n' ' ')"
fi
if [ "$daemon" = xsecurelock ]; then
    if poll 30 bash -c "! kill -0 $locker 2>/dev/null"; then
        pass "xsecurelock unlocked and ended"
    else
        fail "xsecurelock still locked"
    fi
fi

# ---- The daemon's log: nothing went wrong with the saver. Its lines are those that name the
# program or the process id of a saver seen running.
about_saver="pluie-saver"
for pid in $(printf '%s\n' "${SAVER_PIDS[@]}" | sort -u); do about_saver+="|pid $pid\b|\b$pid\b"; done
echo "--- the daemon's log, its lines about the saver:"
grep -E "$about_saver" "$log" | sed 's/^/  /' || true
failures=$(grep -E "$about_saver" "$log" |
    grep -i -E 'abnormal|crash|fail|error|not found|no such|signal [0-9]|status [1-9]|core' || true)
expect_eq "failures of pluie-saver in the daemon's log" "$failures" ""

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/rain.png" "$PLUIE_SCREENSHOT_DIR/daemon-$daemon.png"
fi
finish
