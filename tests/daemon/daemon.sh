#!/usr/bin/env bash
# The screen saver under a real idle-time daemon, set up as its user sets it up: the Debian
# package's files in place, a normal user with a session bus, the daemon started on a private X
# server and activated with its own command; a screenshot must show the rain over the whole
# 1280 x 1024 screen (the 1280X1024 preset at speed 0: columns at the grid's places, mint
# heads, the three tints); the daemon's own way of ending the saver must leave no pluie-saver
# process, and the daemon's log must hold no failure of it. tests/lib/daemon_session.sh tells
# how the package's files are put in place.
#
# Usage: daemon.sh path/to/build DAEMON   (DAEMON: xscreensaver, mate-screensaver or
# xsecurelock; needs root: it makes the test user and a private mount namespace)
set -euo pipefail
build=$(readlink -f "${1:?usage: $0 path/to/build DAEMON}")
daemon=${2:?usage: $0 path/to/build DAEMON}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/display.sh"
source "$here/../lib/daemon_session.sh"
enter_namespace "$0" "$build" "$daemon"

start_daemon_session "$build"
expect_eq "the package's saver in the daemons' module folder" \
    "$(readlink -f /usr/libexec/xscreensaver/pluie-saver)" /usr/bin/pluie-saver
start_xvfb 1280x1024x24
start_session_bus || { fail "no session bus"; finish; }

# The savers seen running, for the reading of the daemon's log.
SAVER_PIDS=()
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
    # The user's line from the package's documentation.
    xscreensaver_settings "$(grep -v '^!' /usr/share/doc/pluie/saver/xscreensaver-programs.txt)"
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

# A saver that another replaces: xscreensaver's -cycle stops the running one while the daemon
# stays to see how it ended (on deactivation the daemon's drawing process goes with it), and
# starts the next, here the same entry again.
new_saver() { [ -n "$(savers | grep -vxF -f <(printf '%s\n' "${SAVER_PIDS[@]}"))" ]; }
if [ "$daemon" = xscreensaver ]; then
    as_user xscreensaver-command -cycle >>"$WORK/command.log" 2>&1 ||
        fail "xscreensaver-command -cycle"
    if poll 30 new_saver; then
        saver_running
        pass "xscreensaver started the next saver"
    else
        fail "no new pluie-saver after -cycle"
    fi
fi

# ---- Deactivated as its user does.
case "$daemon" in
xscreensaver) as_user xscreensaver-command -deactivate >>"$WORK/command.log" 2>&1 ;;
mate-screensaver) as_user mate-screensaver-command --deactivate >>"$WORK/command.log" 2>&1 ;;
xsecurelock)
    # A key wakes the password prompt, then the user's password unlocks. The prompt's process
    # is there a while before it reads the keyboard: a password typed too early is lost, so
    # the prompt is closed (Escape) and opened again, waiting longer each time.
    auth_prompt() { [ -n "$(on_display auth_x11)" ]; }
    no_auth_prompt() { [ -z "$(on_display auth_x11)" ]; }
    locker_ended() { ! kill -0 "$locker" 2>/dev/null; }
    for pause in 1 2 4 8; do
        xdotool key space
        poll 30 auth_prompt || continue
        sleep "$pause"
        xdotool type --delay 50 "$password"
        xdotool key Return
        poll 10 locker_ended && break
        xdotool key Escape
        poll 30 no_auth_prompt || true
    done
    ;;
esac
if poll 30 no_saver; then
    pass "no pluie-saver process left"
else
    fail "pluie-saver still runs: $(savers | tr '\n' ' ')"
fi
if [ "$daemon" = xsecurelock ]; then
    if poll 30 locker_ended; then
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
