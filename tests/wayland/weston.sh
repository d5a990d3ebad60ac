#!/usr/bin/env bash
# Wayland sessions under weston, with XWayland. The program takes the X display that the
# session offers (XWayland) even with Qt's Wayland plugin installed.
#
# 1. weston's headless backend: the dialog is an X window, seen in a screenshot taken from the
#    compositor. Asked for Wayland (QT_QPA_PLATFORM=wayland) the program runs natively too.
#    No input reaches the program there: the headless backend has no input devices, and a
#    pointer event sent to XWayland through XTEST makes XWayland abort (it has no pointer).
# 2. weston's X11 backend, as a window on a private Xvfb: input given to that window goes
#    through the compositor's own seat to the program, as a user's would: the speed typed,
#    a preset and the close button clicked, the rain on the whole output, a key press.
#
# PLUIE_WESTON_COUNTDOWN=1: instead, leave the dialog to its countdown (7 min 41 s), then
# screenshot the rain under the compositor (not in CI).
# Usage: weston.sh path/to/pluie
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
start_session "${1:?usage: $0 path/to/pluie}"

WESTON_PID=""
stop_weston() { stop_process WESTON_PID; }
trap 'stop_weston; end_session' EXIT

# start_weston BACKEND [OPTIONS...]: starts weston with XWayland; sets WAYLAND_DISPLAY and
# DISPLAY (XWayland's, which weston picks itself and names in its log). --idle-time=0: an idle
# compositor blanks its output, after which it makes no more screenshots.
start_weston() {
    local backend=$1 i
    shift
    export XDG_RUNTIME_DIR=$WORK/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # XWayland's socket folder (made by any X server; a fresh machine may have none yet).
    if [ ! -d /tmp/.X11-unix ]; then
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    fi
    local socket=pluie-$$-$backend
    rm -f "$WORK/weston.log"
    weston --backend="$backend-backend.so" --use-pixman --width=1280 --height=1024 \
        --xwayland --debug --idle-time=0 --no-config --socket="$socket" \
        --log="$WORK/weston.log" "$@" >"$WORK/weston.out" 2>&1 &
    WESTON_PID=$!
    for i in $(seq 100); do
        if ! kill -0 "$WESTON_PID" 2>/dev/null; then break; fi
        local x
        # The log may not exist yet: no display then, not the end of the script (set -e).
        x=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" 2>/dev/null |
            tail -n1 || true)
        if [ -n "$x" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
            export DISPLAY=$x WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
            return 0
        fi
        sleep 0.1
    done
    echo "weston did not start"
    cat "$WORK/weston.log" "$WORK/weston.out"
    exit 1
}

# A screenshot of the compositor's output into $1 (weston-screenshooter writes into the
# current folder under a name of its own).
compositor_screenshot() {
    local dir=$WORK/shot shot
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && timeout 20 weston-screenshooter) || { fail "weston-screenshooter failed"; return 1; }
    shot=$(ls "$dir"/*.png 2>/dev/null | head -n1 || true)
    if [ -z "$shot" ]; then fail "no screenshot from the compositor"; return 1; fi
    mv "$shot" "$1"
}

settings_file '1\r\n0\r\n'
unset QT_QPA_PLATFORM

# ---- The long run, by hand: the dialog's countdown, then the rain (headless backend).
if [ "${PLUIE_WESTON_COUNTDOWN:-}" = 1 ]; then
    start_weston headless
    start_pluie
    find_window "$DIALOG_WINDOW" 20 >/dev/null || { fail "no settings dialog on XWayland"; finish; }
    started=$SECONDS
    compositor_screenshot "$WORK/dialog.png"
    wait_gone "$DIALOG_WINDOW" 600 || fail "the countdown did not close the dialog"
    expect_ge "seconds until the countdown closed the dialog" $((SECONDS - started)) 455
    rain=$(find_window "$RAIN_WINDOW") || { fail "no rain window"; finish; }
    expect_eq "rain window covers the output" "$(window_geometry "$rain")" "1280x1024+0+0"
    sleep 5
    compositor_screenshot "$WORK/rain.png"
    expect_eq "settings file untouched by the countdown" "$(settings_bytes)" "31 0d 0a 30 0d 0a"
    # The countdown's grid, 51 x 45 (1024X768): nothing right of its last column.
    expect_eq "nothing right of the 51st column" "$(count_lit "$WORK/rain.png" 263x1024+1017+0)" 0
    expect_ge "the rain under the compositor" "$(count_lit "$WORK/rain.png" 1017x782+0+0)" 20000
    xdotool key x
    wait_exit 10
    expect_eq "exit code after a key press (through XWayland)" "$PLUIE_EXIT" 0
    if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
        cp "$WORK/dialog.png" "$PLUIE_SCREENSHOT_DIR/weston-dialog.png"
        cp "$WORK/rain.png" "$PLUIE_SCREENSHOT_DIR/weston-rain.png"
    fi
    finish
fi

# ---- 1. Headless backend.
start_weston headless
echo "weston (headless): Wayland display $WAYLAND_DISPLAY, XWayland on $DISPLAY"
start_pluie
if find_window "$DIALOG_WINDOW" 20 >/dev/null; then
    pass "headless: the dialog is an X window, the program runs through XWayland"
    sleep 1
    compositor_screenshot "$WORK/dialog.png"
    expect_ge "headless: countdown box in the compositor's screenshot" \
        "$(count_colour "$WORK/dialog.png" 1280x1024+0+0 'rgb(255,255,0)' 5)" 500
    expect_ge "headless: red text in the compositor's screenshot" \
        "$(count_colour "$WORK/dialog.png" 1280x1024+0+0 'rgb(255,0,0)' 20)" 300
else
    fail "headless: no settings dialog on XWayland: $(cat "$WORK/pluie.log")"
fi
kill "$PLUIE_PID" 2>/dev/null || true
wait_exit 10

# Natively on Wayland, when asked: the dialog appears in the compositor and no X window exists.
(cd "$WORK" && exec env QT_QPA_PLATFORM=wayland "$PLUIE") >"$WORK/native.log" 2>&1 &
PLUIE_PID=$!
sleep 4
if running; then
    compositor_screenshot "$WORK/native.png"
    expect_ge "headless: the native dialog in the compositor's screenshot" \
        "$(count_colour "$WORK/native.png" 1280x1024+0+0 'rgb(255,255,0)' 5)" 500
    expect_eq "headless: no X window when native" \
        "$(xdotool search --onlyvisible --name "$DIALOG_WINDOW" 2>/dev/null | wc -l)" 0
    kill "$PLUIE_PID"
    wait_exit 10
else
    fail "the program ended on native Wayland: $(cat "$WORK/native.log")"
fi
stop_weston
expect_eq "headless: settings file untouched" "$(settings_bytes)" "31 0d 0a 30 0d 0a"

# ---- 2. X11 backend on a private Xvfb: input through the compositor's seat.
unset DISPLAY
# The host is larger than the compositor's window so that the pointer can be moved out of that
# window and back in (below).
start_xvfb 1380x1124x24
host=$DISPLAY
start_weston x11
echo "weston (X11 backend on $host): Wayland display $WAYLAND_DISPLAY, XWayland on $DISPLAY"
# The compositor's window on the host server, as its log names it.
compositor_window=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' "$WORK/weston.log" | head -n1)
if [ -z "$compositor_window" ]; then fail "x11: no compositor window on $host"; finish; fi
start_pluie
# Input goes to the compositor's window on the host server, at output coordinates.
host_input() { DISPLAY=$host xdotool "$@"; }
if dialog=$(find_window "$DIALOG_WINDOW" 20); then
    # The compositor places the dialog after it is mapped: clicks go where it ends up.
    geometry=$(settled_geometry "$dialog") || fail "x11: the dialog kept moving: $geometry"
    IFS=+ read -r _ dx dy <<<"$geometry"
    echo "x11: the dialog at $geometry"
    click_dialog() { host_input mousemove --window "$compositor_window" $((dx + $1)) $((dy + $2)) click 1; }
    # The speed box has the keyboard as the dialog appears.
    # The compositor follows the host's pointer by its moves from where the pointer last
    # entered its window. Its window may appear under the pointer before it listens, and then
    # every later position is off by as much (seen: clicks landing beside the dialog in about
    # half the runs under load). Leaving the window and entering it again sets it right.
    host_input mousemove 1330 1074
    sleep 0.3
    host_input mousemove --window "$compositor_window" 900 900
    sleep 0.3
    host_input key ctrl+a
    host_input type --delay 50 3
    click_dialog 60 197
    sleep 0.5
    compositor_screenshot "$WORK/x11-dialog.png"
    click_dialog "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
    wait_gone "$DIALOG_WINDOW" || fail "x11: the dialog is still shown"
    expect_eq "x11: settings written by the close button" "$(settings_bytes)" "32 0d 0a 33 0d 0a"
    if rain=$(find_window "$RAIN_WINDOW"); then
        expect_eq "x11: the rain window covers the output" "$(window_geometry "$rain")" "1280x1024+0+0"
        sleep 2
        compositor_screenshot "$WORK/x11-rain.png"
        expect_ge "x11: the rain in the compositor's screenshot" \
            "$(count_lit "$WORK/x11-rain.png" 1137x1024+0+0)" 10000
        # 1152X864 is 57 columns: nothing right of the last one.
        expect_eq "x11: nothing right of the last column" \
            "$(count_lit "$WORK/x11-rain.png" 143x1024+1137+0)" 0
    else
        fail "x11: no rain window"
    fi
    host_input key x
    wait_exit 10
    expect_eq "x11: exit code after a key press" "$PLUIE_EXIT" 0
else
    fail "x11: no settings dialog: $(cat "$WORK/pluie.log")"
fi

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/dialog.png" "$PLUIE_SCREENSHOT_DIR/weston-headless-dialog.png"
    cp "$WORK/x11-rain.png" "$PLUIE_SCREENSHOT_DIR/weston-x11-rain.png" 2>/dev/null || true
fi
finish
