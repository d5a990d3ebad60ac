# What the saver's runs share: the session for pluie-saver, the test's parent window (a window
# made by someone else, as the idle-time daemon makes one) and the per-user settings folder.
# Sourced by a script called as: script.sh path/to/pluie-saver path/to/saver-parent-window
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/display.sh"
start_session "${1:?usage: $0 pluie-saver saver-parent-window}"
PARENT=$(readlink -f "${2:?usage: $0 pluie-saver saver-parent-window}")
PARENT_PID=""
stop_parent() { stop_process PARENT_PID; }
trap 'stop_parent; end_session' EXIT

# Starts the test's parent window, "$@" = width height x y colour, and sets PARENT_ID to its id
# (not in a subshell: only this shell can end it). Without a window the script fails and ends
# there.
PARENT_ID=""
start_parent() {
    "$PARENT" "$@" >"$WORK/parent.out" &
    PARENT_PID=$!
    for _ in $(seq 100); do [ -s "$WORK/parent.out" ] && break; sleep 0.05; done
    PARENT_ID=$(head -n1 "$WORK/parent.out")
    [ -n "$PARENT_ID" ] || { fail "the parent window did not start"; finish; }
}

# settings_folder [BYTES]: the per-user folders of the saver; its settings file,
# $WORK/cfg/pluie/Ecran.txt, gets the bytes (printf format) when they are given.
settings_folder() {
    mkdir -m 700 "$WORK/run"
    export XDG_RUNTIME_DIR="$WORK/run"
    mkdir -p "$WORK/cfg/pluie"
    if [ $# -gt 0 ]; then settings_file "$1" "$WORK/cfg/pluie"; fi
}

# The command words that start a program with SIGTERM, SIGINT and SIGHUP blocked, a mask that
# exec keeps (as some session managers and shells start their children):
# "${STOP_SIGNALS_BLOCKED[@]}" PROGRAM ARGUMENTS...
STOP_SIGNALS_BLOCKED=(/usr/bin/python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT, signal.SIGHUP})
os.execv(sys.argv[1], sys.argv[1:])')
