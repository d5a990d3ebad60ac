# Screenshots and pixel counts (ImageMagick's commands, by their full path so that no other
# "convert" is met). Part of display.sh.

# shellcheck disable=SC2034 # the variables are for the scripts that source this file
CONVERT=/usr/bin/convert
IMPORT=/usr/bin/import
COMPARE=/usr/bin/compare
IDENTIFY=/usr/bin/identify

screenshot() {
    "$IMPORT" -window root "$1"
}

# Number of pixels in region $2 (WxH+X+Y) of image $1 within $4 percent of colour $3.
count_colour() {
    local image=$1 region=$2 colour=$3 fuzz=${4:-10}
    "$CONVERT" "$image" -crop "$region" +repage -alpha off -alpha set -fuzz "${fuzz}%" \
        -transparent "$colour" -alpha extract -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Number of pixels in region $2 of image $1 that are not pure black.
count_lit() {
    "$CONVERT" "$1" -crop "$2" +repage -alpha off -fill white +opaque black \
        -format '%[fx:int(mean.r*w*h+0.5)]' info:
}

# Number of differing pixels between two images in region $3.
count_differences() {
    local a b
    a="$WORK/diff-a.png"
    b="$WORK/diff-b.png"
    "$CONVERT" "$1" -crop "$3" +repage "$a"
    "$CONVERT" "$2" -crop "$3" +repage "$b"
    "$COMPARE" -metric AE "$a" "$b" null: 2>&1 || true
}

# Waits up to $2 seconds until region $1 of the screen has at least $3 lit pixels; leaves the
# screenshot in $WORK/lit.png. False when it never does.
wait_lit() {
    local region=$1 limit=$2 least=$3 _
    for _ in $(seq "$limit"); do
        screenshot "$WORK/lit.png"
        if [ "$(count_lit "$WORK/lit.png" "$region")" -ge "$least" ]; then
            return 0
        fi
        sleep 1
    done
    return 1
}
