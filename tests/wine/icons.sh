#!/usr/bin/env bash
# The icon of each Windows program as the system reads it from the program's resources: the
# group MAINICON of five 32-bit images (256 x 256 stored as PNG, 48, 32, 24 and 16 pixels as
# bitmaps), each small image exactly the picture drawn for its size in the artwork folder.
# Usage: icons.sh path/to/resource-info.exe path/to/assets program.exe...
source "$(dirname "$0")/lib.sh"
INFO=$(readlink -f "${1:?usage: $0 resource-info.exe assets program.exe...}")
ASSETS=$(readlink -f "${2:?usage: $0 resource-info.exe assets program.exe...}")
shift 2

for program in "$@"; do
    name=$(basename "$program")
    info=$(LC_ALL=C.UTF-8 "$WINE_RUN" "$INFO" "$(winepath -w "$program" 2>/dev/null)" | tr -d '\r')
    expect_eq "$name: the icon group's images" "$(awk -F '\t' '$1 == "icons" { print $2 }' <<<"$info")" \
        "256x256 png 48x48 32-bit 32x32 32-bit 24x24 32-bit 16x16 32-bit"
    for size in 48 32 24 16; do
        drawn=$("$CONVERT" "$ASSETS/icon-$size.png" -depth 8 rgba:- | od -An -v -tx1 | tr -d ' \n')
        stored=$(awk -F '\t' -v name="icon-$size" '$1 == name { print $2 }' <<<"$info")
        if [ -n "$stored" ] && [ "$stored" = "$drawn" ]; then
            pass "$name: the $size-pixel image is icon-$size.png"
        else
            fail "$name: the $size-pixel image differs from icon-$size.png"
        fi
    done
done
finish
