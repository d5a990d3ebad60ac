# What the saver's runs share: the session for pluie-saver, the test's parent window (a window
# made by someone else, as the idle-time daemon makes one) and the per-user settings folder.
# Sourced by a script called as: script.sh path/to/pluie-saver path/to/saver-parent-window
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"
start_session "${1:?usage: $0 pluie-saver saver-parent-window}"
PARENT=$(readlink -f "${2:?usage: $0 pluie-saver saver-parent-window}")
PARENT_PID=""
stop_parent() {
    if [ -n "$PARENT_PID" ]; then
        kill -TERM "$PARENT_PID" 2>/dev/null || true
        wait "$PARENT_PID" 2>/dev/null || true
        PARENT_PID=""
    fi
}
trap 'stop_parent; end_session' EXIT

# Starts the test's parent window, "$@" = width height x y colour, and sets PARENT_ID to its id
# (not in a subshell: only this shell can end it).
PARENT_ID=""
start_parent() {
    "$PARENT" "$@" >"$WORK/parent.out" &
    PARENT_PID=$!
    for _ in $(seq 100); do [ -s "$WORK/parent.out" ] && break; sleep 0.05; done
    PARENT_ID=$(head -n1 "$WORK/parent.out")
}

# The per-user folders of the saver: its settings file is $WORK/cfg/pluie/Ecran.txt.
settings_folder() {
    mkdir -m 700 "$WORK/run"
    export XDG_RUNTIME_DIR="$WORK/run"
    mkdir -p "$WORK/cfg/pluie"
}
