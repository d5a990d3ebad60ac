# The shell library of every script that runs the program under a private X server: the
# end-to-end tests, the fault runs, the soak, the benchmarks and scripts/run.sh. It starts Xvfb
# on a free display, runs the program in a scratch folder, finds its windows, clicks and types
# into them, takes screenshots and counts pixels; and it holds the checks of the test scripts.
#
# Sourcing it only defines functions and variables: it parses no arguments, sets no shell
# options and installs no trap, so it can be sourced as well from `bash -c '...'`. A script
# then calls start_session once, which makes the scratch folder and ends the server and the
# program when the script exits.
#
# Needs: Xvfb, xdotool, xwininfo and xdpyinfo (x11-utils), ImageMagick (import, convert,
# compare, identify, called by their full path).

# shellcheck disable=SC2034 # the variables are for the scripts that source this file
CONVERT=/usr/bin/convert
IMPORT=/usr/bin/import
COMPARE=/usr/bin/compare
IDENTIFY=/usr/bin/identify

# The program's windows, as xdotool name patterns.
DIALOG_WINDOW='^Réglages$'
RAIN_WINDOW='^Form1$'
BOX_WINDOW='^pluie$' # notices and error boxes, captioned with the application title

# The settings dialog's close button, in the dialog's client coordinates.
CLOSE_BUTTON_X=136
CLOSE_BUTTON_Y=248

PLUIE=${PLUIE:-}     # the program under test (start_session)
WORK=${WORK:-}       # the scratch folder: the program's current folder, logs, screenshots
XVFB_PID=${XVFB_PID:-}
SERVER_PID=${SERVER_PID:-}
SERVER_DISPLAY=${SERVER_DISPLAY:-}
XEPHYR_PID=${XEPHYR_PID:-}
HOST_DISPLAY=${HOST_DISPLAY:-}
WM_PID=${WM_PID:-}
PLUIE_PID=${PLUIE_PID:-}
PLUIE_EXIT=${PLUIE_EXIT:-}
FAILURES=${FAILURES:-0}

# --- Session ----------------------------------------------------------------------------------

# start_session [PROGRAM]: makes the scratch folder WORK, remembers the program (PLUIE, made
# absolute) and arranges for the program, the server and the folder to go when the shell
# exits. KEEP_E2E=1 keeps the folder.
start_session() {
    if [ -n "${1:-}" ]; then
        PLUIE=$(readlink -f "$1")
    fi
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/pluie-e2e.XXXXXX")
    trap end_session EXIT
}

# Ends the program, the window manager and the server, and removes the scratch folder (unless
# KEEP_E2E is set).
end_session() {
    stop_program
    stop_window_manager
    stop_xephyr
    stop_xvfb
    if [ -n "$WORK" ]; then
        if [ "${KEEP_E2E:-}" = "" ]; then
            rm -rf "$WORK"
        else
            echo "kept $WORK"
        fi
    fi
}

# --- The X server -----------------------------------------------------------------------------

# start_x_server LOG PROGRAM ARGUMENTS...: starts the X server PROGRAM ":N" ARGUMENTS... on a
# display N that no other server uses, its output into LOG, and waits until it answers; sets
# SERVER_PID and SERVER_DISPLAY (":N"). The number is drawn at random from a high range, so
# that servers of other runs on the machine, starting and ending around the same time, are not
# met; the server's lock file must name our own process. PLUIE_DISPLAYS=FIRST-LAST narrows the
# range (a machine whose users share out the display numbers).
start_x_server() {
    local log=$1 program=$2 range=${PLUIE_DISPLAYS:-200-999} n _
    local first=${range%-*} last=${range#*-}
    shift 2
    for _ in $(seq 20); do
        n=$((first + RANDOM % (last - first + 1)))
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        "$program" ":$n" "$@" >"$log" 2>&1 &
        SERVER_PID=$!
        for _ in $(seq 200); do
            if ! kill -0 "$SERVER_PID" 2>/dev/null; then
                break
            fi
            if [ "$({ tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$SERVER_PID" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                SERVER_DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    done
    echo "$program did not start" >&2
    cat "$log" >&2
    return 1
}

# start_xvfb [WIDTHxHEIGHTxDEPTH [SERVER-ARGUMENTS...]]: starts Xvfb (start_x_server) and
# exports DISPLAY; the arguments after the first screen's size go to the server (more screens,
# +xinerama). -noreset: the server must not restart when its last client (the readiness probe)
# disconnects. With PLUIE_WM set, the window manager it names is started on the new server
# (start_window_manager).
start_xvfb() {
    local size=${1:-1280x1024x24} log
    if [ -n "$WORK" ]; then log=$WORK/xvfb.log; else log=$(mktemp); fi
    start_x_server "$log" Xvfb -screen 0 "$size" "${@:2}" -nolisten tcp -noreset || return 1
    XVFB_PID=$SERVER_PID
    export DISPLAY=$SERVER_DISPLAY
    start_window_manager
}

# Ends the server started by start_xvfb, if any.
stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# start_xephyr [SERVER-ARGUMENTS...] WIDTHxHEIGHT...: starts a nested X server (Xephyr,
# start_x_server) in the server of start_xvfb, with one screen per size given, joined side by
# side by Xinerama when there are several (the monitors of one desktop); the other arguments go
# to the server as they are ("-extension RANDR": without RandR, Wine reads the Xinerama heads
# as monitors). Exports DISPLAY as the nested server's, the outer one's staying in
# HOST_DISPLAY.
start_xephyr() {
    local screens=() size sizes=0
    for size in "$@"; do
        if [[ $size =~ ^[0-9]+x[0-9]+(x[0-9]+)?$ ]]; then
            screens+=(-screen "$size")
            sizes=$((sizes + 1))
        else
            screens+=("$size")
        fi
    done
    if [ "$sizes" -gt 1 ]; then screens+=(+xinerama); fi
    start_x_server "${WORK:-/tmp}/xephyr.log" Xephyr "${screens[@]}" -nolisten tcp -noreset ||
        return 1
    XEPHYR_PID=$SERVER_PID
    HOST_DISPLAY=$DISPLAY
    export DISPLAY=$SERVER_DISPLAY
}

# Ends the nested server of start_xephyr, if any; DISPLAY is the outer server's again.
stop_xephyr() {
    if [ -n "$XEPHYR_PID" ]; then
        kill "$XEPHYR_PID" 2>/dev/null || true
        wait "$XEPHYR_PID" 2>/dev/null || true
        XEPHYR_PID=""
        export DISPLAY=$HOST_DISPLAY
    fi
}

# PLUIE_WM=openbox: the server gets that window manager (Debian's openbox), started and
# managing the screen before the program starts. The rain window must still cover the screen
# and the dialog still take the keyboard. Without PLUIE_WM there is none.
start_window_manager() {
    local _
    case "${PLUIE_WM:-}" in
    "") return 0 ;;
    openbox) openbox --sm-disable >"${WORK:-/tmp}/wm.log" 2>&1 & ;;
    *)
        echo "PLUIE_WM: unknown window manager '$PLUIE_WM'" >&2
        return 1
        ;;
    esac
    WM_PID=$!
    # A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
    for _ in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            echo "window manager: $PLUIE_WM"
            return 0
        fi
        if ! kill -0 "$WM_PID" 2>/dev/null; then break; fi
        sleep 0.1
    done
    echo "$PLUIE_WM did not start" >&2
    cat "${WORK:-/tmp}/wm.log" >&2
    return 1
}

# Ends the window manager started by start_window_manager, if any.
stop_window_manager() {
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null || true
        wait "$WM_PID" 2>/dev/null || true
        WM_PID=""
    fi
}

# --- The program ------------------------------------------------------------------------------

# start_program [PROGRAM [ARGUMENTS...]]: starts the program (default: PLUIE) in the scratch
# folder, its output into WORK/pluie.log; its process id in PLUIE_PID.
start_program() {
    local program=${1:-$PLUIE}
    shift || true
    (cd "$WORK" && exec "$program" "$@") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

start_pluie() { start_program "$PLUIE"; }

# Ends the program started by start_program, if it still runs.
stop_program() {
    if [ -n "$PLUIE_PID" ] && kill -0 "$PLUIE_PID" 2>/dev/null; then
        kill "$PLUIE_PID" 2>/dev/null || true
        wait "$PLUIE_PID" 2>/dev/null || true
    fi
    PLUIE_PID=""
}

# Waits up to $1 seconds for the program to end; sets PLUIE_EXIT to its exit code, or to
# "running". (Not in a subshell: only this shell can collect its child's status.)
wait_exit() {
    local limit=${1:-10} i
    PLUIE_EXIT=running
    for i in $(seq $((limit * 20))); do
        if ! kill -0 "$PLUIE_PID" 2>/dev/null; then
            PLUIE_EXIT=0
            wait "$PLUIE_PID" || PLUIE_EXIT=$?
            PLUIE_PID=""
            return 0
        fi
        sleep 0.05
    done
}

running() {
    [ -n "$PLUIE_PID" ] && kill -0 "$PLUIE_PID" 2>/dev/null
}

# Writes the settings file's bytes (printf format) into the program's folder.
settings_file() {
    # shellcheck disable=SC2059
    printf "$1" >"$WORK/Ecran.txt"
}

# The bytes of file $1 as hexadecimal pairs, or "none" when there is no such file.
file_bytes() {
    if [ -e "$1" ]; then
        od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
    else
        echo none
    fi
}

# The bytes of the settings file in the program's folder, as file_bytes gives them.
settings_bytes() { file_bytes "$WORK/Ecran.txt"; }

# --- Windows ----------------------------------------------------------------------------------

# poll [--while-running] SECONDS COMMAND...: runs the command every 0.1 s until it succeeds
# (then succeeds, with its output) or SECONDS have passed (then fails). --while-running gives
# up early when the program started by start_program has ended, for waits on something that
# only the program can bring.
poll() {
    local while_running=no limit _
    if [ "$1" = --while-running ]; then
        while_running=yes
        shift
    fi
    limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        if "$@"; then
            return 0
        fi
        if [ "$while_running" = yes ] && [ -n "$PLUIE_PID" ] && ! kill -0 "$PLUIE_PID" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# The id of a visible window whose name matches $1 and that is not window $2, if any.
visible_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-}" | head -n1 || true)
    [ -n "$id" ] && echo "$id"
}

no_visible_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
not_viewable() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# The id of the visible window whose name matches $1, waiting up to $2 seconds (default 10).
find_window() { poll --while-running "${2:-10}" visible_window "$1"; }

# The visible window matching $1 that is not window $2, waiting up to $3 seconds.
find_other_window() { poll --while-running "${3:-10}" visible_window "$1" "$2"; }

# Waits up to $2 seconds until no visible window matches $1.
wait_gone() { poll "${2:-10}" no_visible_window "$1"; }

# Waits up to $2 seconds until window $1 is no longer shown (unmapped or destroyed).
wait_window_gone() { poll "${2:-10}" not_viewable "$1"; }

# "WIDTHxHEIGHT+X+Y" of a window (its client area: there is no window manager).
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    local w h x y
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    echo "${w}x${h}+${x}+${y}"
}

# The geometry of window $1 once a window manager has placed it: a managed window is mapped
# first and moved after, so its first position can be stale. Waits up to $2 seconds (default
# 10) for two reads half a second apart to agree, and prints that geometry.
settled_geometry() {
    local limit=${2:-10} last="" now _
    for _ in $(seq $((limit * 2))); do
        now=$(window_geometry "$1")
        if [ "$now" = "$last" ]; then
            echo "$now"
            return 0
        fi
        last=$now
        sleep 0.5
    done
    echo "$last"
    return 1
}

# Clicks at (x, y) of window $1.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Presses the close button of the settings dialog $1: the choices are applied and written.
click_close_button() {
    click_in "$1" "$CLOSE_BUTTON_X" "$CLOSE_BUTTON_Y"
}

# --- Pictures ---------------------------------------------------------------------------------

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

# --- Checks of the test scripts ---------------------------------------------------------------

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

pass() {
    echo "ok: $*"
}

# Ends the script with the verdict.
finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# Asserts that $2 equals $3, naming the check $1.
expect_eq() {
    if [ "$2" = "$3" ]; then pass "$1 ($2)"; else fail "$1: expected '$3', got '$2'"; fi
}

# Asserts that the number $2 is at least $3.
expect_ge() {
    if [ "$2" -ge "$3" ]; then pass "$1 ($2)"; else fail "$1: expected at least $3, got $2"; fi
}

# --- The settings dialog on a screenshot ------------------------------------------------------

# Region "WxH+X+Y" in the client coordinates of a window whose client area starts at ox, oy on
# the screen, as screen coordinates.
at() {
    local size=${1%%+*} rest=${1#*+}
    echo "${size}+$((ox + ${rest%%+*}))+$((oy + ${rest#*+}))"
}

# Checks a screenshot $1 of the settings dialog, its client area at ox, oy: the button face
# where no control stands, the red countdown notice (its third line from client row $2 down,
# 14 rows high), the countdown box's yellow with at least $3 red pixels of digits, the blue
# speed label, the white speed box, the two buttons' glyphs and captions, the radio group.
# What the backends draw differently (the speed box's selection, the up-down arrows) the
# callers check themselves.
check_dialog_picture() {
    local shot=$1 third_line=$2 red_digits=$3
    expect_eq "face between the texts" "$(count_colour "$shot" "$(at 10x10+200+30)" '#F0F0F0' 0)" 100
    expect_eq "face at the right edge" "$(count_colour "$shot" "$(at 6x40+268+10)" '#F0F0F0' 0)" 240

    # Label2: red text within its 185 x 48, on three lines, nothing red right of it.
    expect_ge "red text of the countdown notice" "$(count_colour "$shot" "$(at 185x48+8+8)" red 30)" 300
    expect_eq "no red between the notice and the box" "$(count_colour "$shot" "$(at 20x48+194+8)" red 30)" 0
    expect_ge "notice text on its third line" "$(count_colour "$shot" "$(at "185x14+8+$third_line")" red 30)" 40

    # Edit1: red bold digits on yellow.
    expect_ge "yellow countdown box" "$(count_colour "$shot" "$(at 49x37+216+20)" yellow 5)" 900
    expect_ge "red countdown digits" "$(count_colour "$shot" "$(at 49x37+216+20)" red 20)" "$red_digits"

    # Label1 and EDVite: blue text; the speed box white.
    expect_ge "blue speed label" "$(count_colour "$shot" "$(at 193x16+8+96)" blue 30)" 150
    expect_ge "blue text reaches the label's end" "$(count_colour "$shot" "$(at 20x16+180+96)" blue 30)" 5
    expect_ge "white speed box" "$(count_colour "$shot" "$(at 41x24+208+92)" white 3)" 400

    # The two buttons: the key glyph's yellow and the door's blue, each left of a dark caption.
    expect_ge "yellow key glyph" "$(count_colour "$shot" "$(at 100x25+8+60)" '#FFFF00' 20)" 10
    expect_ge "caption of the stop button" "$(count_colour "$shot" "$(at 257x25+8+60)" black 40)" 100
    expect_ge "blue door glyph" "$(count_colour "$shot" "$(at 120x25+8+236)" '#0000FF' 20)" 20
    expect_ge "caption of the close button" "$(count_colour "$shot" "$(at 257x25+8+236)" black 40)" 80

    # The radio group: dark caption and items in both columns.
    expect_ge "radio group caption" "$(count_colour "$shot" "$(at 257x16+8+125)" black 40)" 60
    expect_ge "left column of items" "$(count_colour "$shot" "$(at 120x80+12+145)" black 40)" 150
    expect_ge "right column of items" "$(count_colour "$shot" "$(at 120x80+140+145)" black 40)" 150
}

# Checks that between two screenshots $1 and $2 of the settings dialog (client area at ox, oy)
# nothing but the countdown box changed: the notice, the buttons, the speed label, the radio
# group and the face are the same pixels.
check_dialog_unchanged() {
    local region
    for region in 185x48+8+8 257x25+8+60 193x16+8+96 257x105+8+125 257x25+8+236 10x10+200+30; do
        expect_eq "unchanged $region" "$(count_differences "$1" "$2" "$(at "$region")")" 0
    done
}

# --- The rain on a screenshot -----------------------------------------------------------------

# Checks a screenshot $1 of the rain at speed 0 on a 1280 x 1024 screen, with the grid's first
# $2 columns and rows 0 to $3 (a grid may reach past the screen's edges): cells only in the
# columns (x = c * 20 to c * 20 + 16) and rows, black strips between the columns and nothing
# beyond the grid, rain in every column slot, mint
# heads, each layer's tint, and the squeezed layers only in the middle of their cells.
check_rain_picture() {
    local shot=$1 columns=$2 last_row=$3
    local width=$((columns * 20)) bottom=$(((last_row + 1) * 17)) # the last blank cell's lowest row
    # A mask, white where nothing may be lit: $1 = output, $2 = first and $3 = last pixel column
    # allowed within each column slot.
    _rain_mask() {
        local draw="" c
        for c in $(seq 0 $((columns - 1))); do
            draw+="rectangle $((c * 20 + $2)),0 $((c * 20 + $3)),$bottom "
        done
        "$CONVERT" -size 1280x1024 xc:white -fill black -draw "$draw" "$1"
    }
    # Pixels of image $1 that are white in mask $2.
    _inside_mask() {
        "$CONVERT" "$1" "$2" -compose darken -composite "$WORK/masked.png"
        count_lit "$WORK/masked.png" 1280x1024+0+0
    }
    # The pixels of the screenshot within 5 % of colour $1, white on black, into $2.
    _select_colour() {
        "$CONVERT" "$shot" -alpha off -alpha set -fuzz 5% -transparent "$1" -alpha extract \
            -negate "$2"
    }

    _rain_mask "$WORK/grid.png" 0 16
    expect_eq "lit pixels outside the grid's cells" "$(_inside_mask "$shot" "$WORK/grid.png")" 0
    # A grid that reaches the screen's right or bottom edge leaves nothing there to check.
    if [ "$width" -lt 1280 ]; then
        expect_eq "lit pixels right of the grid" "$(count_lit "$shot" "$((1280 - width))x1024+$width+0")" 0
    fi
    if [ "$((bottom + 1))" -lt 1024 ]; then
        expect_eq "lit pixels below the grid" \
            "$(count_lit "$shot" "${width}x$((1024 - bottom - 1))+0+$((bottom + 1))")" 0
    fi
    local empty=0 c
    for c in $(seq 0 $((columns - 1))); do
        if [ "$(count_lit "$shot" "17x$((bottom + 1))+$((c * 20))+0")" -eq 0 ]; then
            empty=$((empty + 1))
        fi
    done
    expect_eq "column slots without rain" "$empty" 0

    local area=${width}x$((bottom + 1))+0+0
    expect_ge "mint heads" "$(count_colour "$shot" "$area" 'rgb(161,255,198)' 10)" 20
    expect_ge "pale yellow-green glyphs (layer 1)" "$(count_colour "$shot" "$area" 'rgb(240,250,212)' 5)" 50
    expect_ge "sand glyphs (layer 2)" "$(count_colour "$shot" "$area" 'rgb(247,205,153)' 5)" 50
    expect_ge "salmon glyphs (layer 3)" "$(count_colour "$shot" "$area" 'rgb(247,154,153)' 5)" 50

    # The squeezed layers keep to the middle of their cells: layer 3's ink lies in cell columns
    # 5 to 11, layer 2's in 2 to 14 (one pixel of slack each side).
    _select_colour 'rgb(247,154,153)' "$WORK/salmon.png"
    _rain_mask "$WORK/middle3.png" 4 12
    expect_eq "salmon pixels outside cell columns 4-12" "$(_inside_mask "$WORK/salmon.png" "$WORK/middle3.png")" 0
    _select_colour 'rgb(247,205,153)' "$WORK/sand.png"
    _rain_mask "$WORK/middle2.png" 1 15
    expect_eq "sand pixels outside cell columns 1-15" "$(_inside_mask "$WORK/sand.png" "$WORK/middle2.png")" 0
}
