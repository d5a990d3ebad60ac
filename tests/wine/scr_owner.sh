#!/usr/bin/env bash
# pluie.scr /c:HWND under Wine: the settings dialog is modal to the window it is given (the
# system's settings page, here the test host's window, PreviewHost.cpp): it belongs to that
# window, which takes no input while the dialog is up and takes it again once the dialog is
# closed.
# Usage: scr_owner.sh path/to/pluie.scr path/to/preview-host.exe
source "$(dirname "$0")/scr_lib.sh"
HOST=$(readlink -f "${2:?usage: $0 pluie.scr preview-host.exe}")

start_xvfb
scr_settings_dir
scr_settings '2\r\n5\r\n'

start_host "$HOST" || { fail "no host window"; stop_host; finish; }
expect_eq "host's window before the dialog" "$(host_request report-owner owne)" "owner enabled"
start_scr "/c:$HOST_HWND"
dialog=$(find_window "$DIALOG_WINDOW" 60) || { fail "no settings dialog"; stop_host; finish; }
client_origin "$dialog" 274 271
sleep 0.5
expect_eq "host's window while the dialog is up" "$(host_request report-owner owne | tr '\n' ' ')" \
    "owner disabled owned PluieForm "
screenshot "$WORK/dialog.png"
click_client "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
wait_exit 20
expect_eq "exit code after the close button" "$PLUIE_EXIT" 0
expect_eq "settings written back" "$(scr_settings_bytes)" "32 0d 0a 35 0d 0a"
expect_eq "host's window after the dialog" "$(host_request report-owner owne)" "owner enabled"
stop_host

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    cp "$WORK/dialog.png" "$PLUIE_SCREENSHOT_DIR/scr-owner.png"
fi
finish
