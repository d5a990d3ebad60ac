#!/usr/bin/env bash
# pluie.scr /s on a desktop of three monitors (three Xinerama heads of a nested X server, which
# Wine reads as three monitors): one process per monitor, started by the first process, which
# watches them. Whichever process ends, in whatever way, ends them all: with the process of the
# second monitor killed (SIGKILL, which lets it say nothing to the others), and in another run
# with the first process killed, every process of the run ends and no rain window is left, within
# a generous bound. The first process, when it is not the one killed, ends with exit code 0 (the
# killed process's, as Wine gives it: a Windows process cannot tell a kill from an exit).
# Usage: scr_kill.sh path/to/pluie.scr
source "$(dirname "$0")/scr_lib.sh"

# A size that no other test's monitors have.
W=656
H=496
start_xvfb 2100x600x24
# Without RandR: Wine 8 reads the Xinerama heads as monitors; with it, as one.
start_xephyr -extension RANDR "${W}x${H}" "${W}x${H}" "${W}x${H}" ||
    { fail "no nested server"; finish; }
scr_settings_dir
scr_settings '0\r\n3\r\n'

# The Linux process of the run's monitor $1 (2 or 3), if it runs.
monitor_process() {
    scr_processes "pluie\.scr.*/s /m:$((($1 - 1) * W)),0,${W},${H},$(($1 - 1)),"
}

# The rain windows shown, one per line.
rain_windows() {
    xdotool search --onlyvisible --name "$RAIN_WINDOW" 2>/dev/null | sort || true
}

# True when no process of the run is left (the first, and the Linux processes $SECOND and
# $THIRD) and no rain window is shown (for poll).
run_gone() {
    local process
    if running; then return 1; fi
    for process in $SECOND $THIRD; do
        if kill -0 "$process" 2>/dev/null; then return 1; fi
    done
    [ -z "$(rain_windows)" ]
}

# run_killing MONITOR: a run whose process of monitor MONITOR (1: the first process, PLUIE_PID)
# is killed.
run_killing() {
    local victim=$1 monitor
    xdotool mousemove 300 200
    start_scr /s
    for monitor in 1 2 3; do
        wait_lit "${W}x${H}+$(((monitor - 1) * W))+0" 90 200 ||
            { fail "no rain on monitor $monitor before monitor $victim is killed"; break; }
    done
    SECOND=$(monitor_process 2)
    THIRD=$(monitor_process 3)
    expect_eq "one process for each other monitor" \
        "$(echo "$SECOND" | wc -w) $(echo "$THIRD" | wc -w)" "1 1"
    expect_eq "a window on each monitor" "$(rain_windows | wc -l)" 3
    screenshot "$WORK/three.png"
    case $victim in
    1) kill -KILL "$PLUIE_PID" ;;
    2) kill -KILL $SECOND ;;
    esac
    if poll 60 run_gone; then pass "every monitor's run ended after monitor $victim was killed"; else
        fail "left running after monitor $victim was killed: first $(running && echo yes || echo no)," \
            "second '$(monitor_process 2)', third '$(monitor_process 3)'," \
            "windows '$(rain_windows | tr '\n' ' ')'"
    fi
    wait_exit 10
    if [ "$victim" != 1 ]; then
        expect_eq "exit code of the first process after monitor $victim was killed" "$PLUIE_EXIT" 0
    fi
    # What a failed run leaves is ended here, so that the next run starts alone.
    stop_program
    # shellcheck disable=SC2086
    kill -KILL $SECOND $THIRD 2>/dev/null || true
    poll 20 run_gone || true
}

run_killing 2
run_killing 1

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/three.png" "$PLUIE_SCREENSHOT_DIR/scr-three-monitors.png"
fi
finish
