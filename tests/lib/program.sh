# The program under test: the scratch folder of a run (the session), the program started in it
# and ended, and its settings file's bytes. Part of display.sh.

PLUIE=${PLUIE:-}     # the program under test (start_session)
WORK=${WORK:-}       # the scratch folder: the program's current folder, logs, screenshots
PLUIE_PID=${PLUIE_PID:-}
PLUIE_EXIT=${PLUIE_EXIT:-}

# start_session [PROGRAM]: makes the scratch folder WORK, remembers the program (PLUIE, made
# absolute) and arranges for the program, the server and the folder to go when the shell
# exits. KEEP_E2E=1 keeps the folder.
start_session() {
    if [ -n "${1:-}" ]; then
        PLUIE=$(readlink -f "$1")
    fi
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/pluie-e2e.XXXXXX")
    trap end_session EXIT
}

# Ends the program, the window manager and the server, and removes the scratch folder (unless
# KEEP_E2E is set).
end_session() {
    stop_program
    stop_window_manager
    stop_xephyr
    stop_xvfb
    if [ -n "$WORK" ]; then
        if [ "${KEEP_E2E:-}" = "" ]; then
            rm -rf "$WORK"
        else
            echo "kept $WORK"
        fi
    fi
}

# start_program [PROGRAM [ARGUMENTS...]]: starts the program (default: PLUIE) in the scratch
# folder, its output into WORK/pluie.log; its process id in PLUIE_PID.
start_program() {
    local program=${1:-$PLUIE}
    shift || true
    (cd "$WORK" && exec "$program" "$@") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

start_pluie() { start_program "$PLUIE"; }

# Ends the program started by start_program, if it still runs.
stop_program() {
    if [ -n "$PLUIE_PID" ] && kill -0 "$PLUIE_PID" 2>/dev/null; then
        kill "$PLUIE_PID" 2>/dev/null || true
        wait "$PLUIE_PID" 2>/dev/null || true
    fi
    PLUIE_PID=""
}

# Waits up to $1 seconds for the program to end; sets PLUIE_EXIT to its exit code, or to
# "running". (Not in a subshell: only this shell can collect its child's status.)
wait_exit() {
    local limit=${1:-10} i
    PLUIE_EXIT=running
    for i in $(seq $((limit * 20))); do
        if ! kill -0 "$PLUIE_PID" 2>/dev/null; then
            PLUIE_EXIT=0
            wait "$PLUIE_PID" || PLUIE_EXIT=$?
            PLUIE_PID=""
            return 0
        fi
        sleep 0.05
    done
}

running() {
    [ -n "$PLUIE_PID" ] && kill -0 "$PLUIE_PID" 2>/dev/null
}

# settings_file BYTES [FOLDER]: writes the settings file's bytes (printf format) into FOLDER
# (default: the program's folder, WORK).
settings_file() {
    # shellcheck disable=SC2059
    printf "$1" >"${2:-$WORK}/Ecran.txt"
}

# The bytes of file $1 as hexadecimal pairs, or "none" when there is no such file.
file_bytes() {
    if [ -e "$1" ]; then
        od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
    else
        echo none
    fi
}

# The bytes of the settings file in the program's folder, as file_bytes gives them.
settings_bytes() { file_bytes "$WORK/Ecran.txt"; }
