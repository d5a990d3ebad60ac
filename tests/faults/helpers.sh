# Helpers of the fault runs, on top of tests/lib/display.sh (sourced before this file).

FAULTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LAST_BOX=none

# Starts the program like start_pluie, but without the capabilities that let root read and
# write any file whatever its mode, so that a file's permissions matter also in a run as root.
start_pluie_restricted() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$WORK" && exec capsh --drop=cap_dac_override,cap_dac_read_search -- \
            -c 'exec "$0"' "$PLUIE") >"$WORK/pluie.log" 2>&1 &
    else
        (cd "$WORK" && exec "$PLUIE") >"$WORK/pluie.log" 2>&1 &
    fi
    PLUIE_PID=$!
}

# expect_box NAME: a notice or error box (captioned with the application title) comes up; its
# picture must match expected/NAME.png, which shows its text, icon and button. It is then
# answered with Return. With PLUIE_FAULTS_UPDATE=1 the picture replaces the expected one.
expect_box() {
    local name=$1 box geometry differing total
    box=$(find_other_window "$BOX_WINDOW" "$LAST_BOX" 15) || { fail "no box $name"; return 0; }
    LAST_BOX=$box
    sleep 0.5
    geometry=$(window_geometry "$box")
    screenshot "$WORK/screen-$name.png"
    "$CONVERT" "$WORK/screen-$name.png" -crop "$geometry" +repage "$WORK/box-$name.png"
    if [ "${PLUIE_FAULTS_UPDATE:-}" = 1 ]; then
        cp "$WORK/box-$name.png" "$FAULTS_DIR/expected/$name.png"
        pass "box $name saved as the expected picture"
    elif [ ! -f "$FAULTS_DIR/expected/$name.png" ]; then
        fail "no expected picture expected/$name.png"
    else
        differing=$("$COMPARE" -metric AE -fuzz 10% "$WORK/box-$name.png" \
            "$FAULTS_DIR/expected/$name.png" null: 2>&1 || true)
        total=$("$IDENTIFY" -format '%[fx:w*h]' "$FAULTS_DIR/expected/$name.png")
        # A box of another size is another text; within the same size, a few pixels may
        # differ by antialiasing.
        if [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le $((total / 200)) ]; then
            pass "box $name ($geometry, $differing pixels differ)"
        else
            fail "box $name: $geometry, the picture differs (${differing%% *}); see $WORK/box-$name.png"
            KEEP_E2E=${KEEP_E2E:-1}
        fi
    fi
    xdotool key Return
    wait_window_gone "$box" || fail "box $name stayed after Return"
}

# No notice or error box is shown at this moment.
expect_no_box() {
    if xdotool search --onlyvisible --name "$BOX_WINDOW" >/dev/null 2>&1; then
        fail "$1: a box is shown"
        screenshot "$WORK/unexpected-box.png"
        KEEP_E2E=${KEEP_E2E:-1}
    else
        pass "$1: no box"
    fi
}

# The settings dialog, waited for; its window id in DIALOG.
DIALOG=""
expect_dialog() {
    DIALOG=$(find_window "$DIALOG_WINDOW" 15) || {
        fail "no settings dialog"
        finish
    }
    sleep 0.5
}

# The rain window, waited for; its id in RAIN.
RAIN=""
expect_rain() {
    RAIN=$(find_window "$RAIN_WINDOW" 15) || {
        fail "no rain window"
        finish
    }
}

# Ends the run with a key press on the rain; the exit code must be 0.
end_with_key() {
    sleep 0.5
    xdotool key x
    wait_exit 10
    expect_eq "exit code after a key press" "$PLUIE_EXIT" 0
}

# The file's bytes must be $2 (hexadecimal pairs), the check named $1.
expect_bytes() {
    expect_eq "$1" "$(settings_bytes)" "$2"
}
