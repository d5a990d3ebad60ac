#!/usr/bin/env bash
# pluie.scr /p HWND under Wine, in the window of a test program that stands in for the
# system's settings page (PreviewHost.cpp: a grey window at (100, 50) of 320 x 240, a magenta
# preview child of 152 x 112 at (20, 30) in it). The saver's window is a child of the preview
# filling its client area, nothing else on the screen changes and no window of its own is
# made. When the host makes its preview larger, the saver's window follows. When the host
# destroys its window (and goes on running), the saver ends, exit code 0. A handle that names
# no window: one line on the error stream, exit code 1, no box.
# Usage: scr_preview.sh path/to/pluie.scr path/to/preview-host.exe
source "$(dirname "$0")/scr_lib.sh"
HOST=$(readlink -f "${2:?usage: $0 pluie.scr preview-host.exe}")

start_beside_host '0\r\n0\r\n'
sleep 1
screenshot "$WORK/before.png"

start_scr /p "$PREVIEW_HWND"
# The saver's start under wine, on a loaded machine: until its window is in the preview.
for _ in $(seq 30); do
    [ -n "$(host_request list-preview child 1)" ] && break
done
sleep 2
screenshot "$WORK/rain.png"
# Wine does not show what a process draws in a child window of another process's window, so
# the rain's pixels are not looked at here (they are in the tests of the full-screen run); the
# host lists the windows in its preview instead. The rest of the screen must not change.
for region in 1280x50+0+0 100x1024+0+0 860x1024+420+0 1280x734+0+290; do
    expect_eq "unchanged $region" "$(count_differences "$WORK/before.png" "$WORK/rain.png" "$region")" 0
done
if find_window "$RAIN_WINDOW" 1 >/dev/null; then fail "a window of its own"; fi
expect_eq "no line on the error stream" "$(wc -c <"$WORK/pluie.log")" 0
if running; then pass "running in the preview"; else fail "ended in the preview"; fi

# One window of the saver's in the preview, filling its client area.
expect_eq "windows in the preview" "$(host_request list-preview child)" \
    "child PluiePreview 152x112+0+0 other visible"

# The host lays its page out again with a larger preview: the saver's window follows it.
touch "$WORK/resize-preview"
resized=""
for _ in $(seq 20); do
    sleep 0.5
    resized=$(host_request list-preview child)
    [ "$resized" = "child PluiePreview 240x180+0+0 other visible" ] && break
done
expect_eq "windows in the preview made larger" "$resized" \
    "child PluiePreview 240x180+0+0 other visible"
if running; then pass "running after the preview's resize"; else fail "ended by the resize"; fi

# The host destroys its window and goes on: the saver ends.
touch "$WORK/close-preview"
wait_exit 20
expect_eq "exit code when the preview went away" "$PLUIE_EXIT" 0
stop_host

# No such window.
start_scr /p 65432
wait_exit 30
expect_eq "exit code for a handle of no window" "$PLUIE_EXIT" 1
expect_eq "one line about it" "$(grep -c "65432 n'existe pas" "$WORK/pluie.log" || true)" 1
if find_window "$BOX_WINDOW" 1 >/dev/null; then fail "a box for a missing preview window"; fi

if [ -n "${PLUIE_SCREENSHOT_DIR:-}" ]; then
    "$CONVERT" "$WORK/rain.png" -crop 320x240+100+50 +repage "$PLUIE_SCREENSHOT_DIR/scr-preview.png"
fi
finish
