#!/usr/bin/env bash
# pluie.scr /c under Wine on a first use: the application-data folder is made with the starting
# settings file of the primary monitor, the preset whose grid covers it and speed 0, as the
# Start-menu entry's launcher makes it (1280X1024 on a 1280 x 1024 screen, 1680X1050 on
# 1920 x 1080); the dialog shows that preset, and its close button writes the same bytes back.
# Usage: scr_first_file.sh path/to/pluie.scr
source "$(dirname "$0")/scr_lib.sh"

# | screen          | starting file: index, speed  |
# |-----------------|------------------------------|
# | 1280 x 1024     | 5 (1280X1024), 0             |
# | 1920 x 1080     | 7 (1680X1050), 0             |
for row in "1280x1024|35 0d 0a 30 0d 0a" "1920x1080|37 0d 0a 30 0d 0a"; do
    size=${row%%|*}
    expected=${row#*|}
    # The Wine session of the previous screen ends with its server: wait for it, so that this
    # run does not join a session on a display that is gone.
    WINEPREFIX=$(realpath -m "$WINEPREFIX") wineserver -w 2>/dev/null || true
    start_xvfb "${size}x24"
    scr_settings_dir
    start_scr /c
    if dialog=$(find_window "$DIALOG_WINDOW" 60); then
        client_origin "$dialog" 274 271
        sleep 0.5
        expect_eq "$size: starting settings file" "$(scr_settings_bytes)" "$expected"
        click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
        wait_exit 20
        expect_eq "$size: exit code after the close button" "$PLUIE_EXIT" 0
        # The dialog had read the file: its close button writes the same choice.
        expect_eq "$size: settings after the close button" "$(scr_settings_bytes)" "$expected"
    else
        fail "$size: no settings dialog for /c"
    fi
    stop_program
    stop_xvfb
done
finish
