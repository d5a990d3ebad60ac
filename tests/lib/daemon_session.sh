# The set-up that the runs under the real idle-time daemons share (the daemon tests, the
# saver's figures in bench/): the Debian package's files where the daemons look for them, a
# normal user with a fresh home folder and a session bus, and the end of everything the run
# started. Sourced after display.sh, by a script run as root (it makes the user and
# mounts in a namespace of its own).
#
# The package's files are put where the daemons look for them (/usr/bin, the module folder
# /usr/libexec/xscreensaver, /usr/share/applications/screensavers, /usr/share/xscreensaver)
# by a read-only overlay of the unpacked .deb on /usr, in a mount namespace of the run alone:
# the daemons see exactly what installing the package gives, while nothing on the machine
# changes, nothing is left behind when the run is killed at its time limit, two runs at once
# do not meet, and a pluie package installed on the machine is neither overwritten nor removed.

# enter_namespace SCRIPT ARGUMENTS...: runs the script again in a mount namespace of its own,
# unless it is in one already.
enter_namespace() {
    if [ -z "${PLUIE_DAEMON_NAMESPACE:-}" ]; then
        exec env PLUIE_DAEMON_NAMESPACE=1 unshare --mount --propagation private bash "$@"
    fi
}

test_user=idle-test
home=""
password=""
BUS=""
USER_PIDS=()

# start_daemon_session BUILD: the scratch folder (start_session) with the end of the run as
# its exit trap; the package built from BUILD, unpacked and laid over /usr; the test user
# (xscreensaver refuses to run as root) with a fresh home folder holding the settings that the
# dialog writes for the 1280X1024 preset at speed 0, and a password of this run for the
# lockers that ask for it before they let go.
start_daemon_session() {
    local build=$1 deb
    start_session
    trap end_daemon_session EXIT
    chmod 711 "$WORK"
    (cd "$build" && cpack -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1) ||
        { cat "$WORK/cpack.log"; return 1; }
    deb=$(ls "$WORK"/package/pluie_*.deb)
    dpkg-deb -x "$deb" "$WORK/unpacked"
    mount -t overlay overlay -o "lowerdir=$WORK/unpacked/usr:/usr" /usr

    if ! id "$test_user" >/dev/null 2>&1; then
        useradd --no-create-home --home-dir /nonexistent --shell /bin/sh "$test_user"
    fi
    password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
    echo "$test_user:$password" | chpasswd
    home=$WORK/home
    mkdir -p "$home/.config/pluie" "$WORK/run"
    printf '5\r\n0\r\n' >"$home/.config/pluie/Ecran.txt"
    chmod 700 "$WORK/run"
    chown -R "$test_user:" "$home" "$WORK/run"
}

# user_exec COMMAND...: becomes the command, run as the test user in the environment of a
# login on this display with the session bus, in a session and process group of its own
# (NO_AT_BRIDGE: the toolkit's accessibility bus is not started for the daemons).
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

# The session bus of the test user on the display (start_xvfb first), held open by
# dbus-run-session for the whole run; BUS is its address.
start_session_bus() {
    start_as_user "$WORK/bus.log" dbus-run-session -- \
        sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1"; exec sleep 100000' sh "$WORK/run/bus"
    poll 20 test -s "$WORK/run/bus" || { echo "no session bus: $(cat "$WORK/bus.log")" >&2; return 1; }
    BUS=$(cat "$WORK/run/bus")
}

# The pluie-saver processes on this run's display.
savers() { on_display pluie-saver; }
# on_display NAME: the processes of that name on this run's display.
on_display() {
    local pid
    for pid in $(pgrep -x "$1" || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" |
            grep -qx -E "DISPLAY=${DISPLAY:-none}(\.0)?"; then
            echo "$pid"
        fi
    done
}

# The test user's processes of this run: they carry its XDG_RUNTIME_DIR, also those that the
# session bus started.
run_processes() {
    local pid
    for pid in $(pgrep -u "$test_user" 2>/dev/null || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "XDG_RUNTIME_DIR=$WORK/run"; then
            echo "$pid"
        fi
    done
}

# xscreensaver_settings LINE: the user's ~/.xscreensaver with LINE (an entry of the package's
# documentation) as the only entry of the programs list; no fading, no lock, no splash.
xscreensaver_settings() {
    {
        printf 'mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\n'
        printf 'splash:\t\tFalse\nprograms:\t\t\t\t\t\t\t      \\\n%s\n\n' "$1"
    } >"$home/.xscreensaver"
    chown "$test_user:" "$home/.xscreensaver"
}

# Ends the processes started by start_as_user, by their groups' ids with whatever they
# started; then, each by its id, what is left of the test user's processes of this run and any
# saver on its display. The session bus goes too (BUS is emptied).
stop_user_processes() {
    local pid _
    for pid in "${USER_PIDS[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    for _ in $(seq 50); do
        [ -z "$(run_processes)$(savers)" ] && break
        sleep 0.1
    done
    for pid in $(run_processes) $(savers); do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${USER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    USER_PIDS=()
    BUS=""
    rm -f "$WORK/run/bus"
}

# The run's end: the test user's processes, then the X server and the scratch folder. The
# user's password is locked until the next run sets one of its own.
end_daemon_session() {
    stop_user_processes
    if [ -n "$password" ]; then usermod --lock "$test_user" 2>/dev/null || true; fi
    end_session
}
