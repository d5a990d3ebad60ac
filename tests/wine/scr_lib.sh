# Helpers of the tests of pluie.scr under Wine, on top of lib.sh: the screen saver's settings
# folder in the prefix (the user's application-data folder), and its runs.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Sets SCR_DIR to the Unix path of the saver's settings folder, made empty.
scr_settings_dir() {
    local appdata
    appdata=$(cd "$WORK" && "$WINE_RUN" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r\n')
    SCR_DIR=$(winepath -u "$appdata" 2>/dev/null)/pluie
    case "$SCR_DIR" in
    /*/pluie) ;;
    *) echo "no application-data folder in the prefix: '$appdata'"; exit 1 ;;
    esac
    rm -rf "$SCR_DIR"
}

# Writes the saver's settings file (printf format); "none" removes it.
scr_settings() {
    mkdir -p "$SCR_DIR"
    if [ "$1" = none ]; then
        rm -f "$SCR_DIR/Ecran.txt"
    else
        # shellcheck disable=SC2059
        printf "$1" >"$SCR_DIR/Ecran.txt"
    fi
}

# The saver's settings file as hexadecimal pairs, or "none".
scr_settings_bytes() {
    if [ -e "$SCR_DIR/Ecran.txt" ]; then
        od -An -tx1 -v "$SCR_DIR/Ecran.txt" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
    else
        echo none
    fi
}

# Starts pluie.scr with the given arguments, in the scratch folder (the system starts a saver
# in a folder of its own: the settings must not be looked for there).
start_scr() {
    (cd "$WORK" && exec "$WINE_RUN" "$PLUIE" "$@") >"$WORK/pluie.log" 2>&1 &
    PLUIE_PID=$!
}

# Waits up to $2 seconds until region $1 of the screen has at least $3 lit pixels; leaves the
# screenshot in $WORK/lit.png. False when it never does.
wait_lit() {
    local region=$1 limit=$2 least=$3 i
    for i in $(seq "$limit"); do
        screenshot "$WORK/lit.png"
        if [ "$(count_lit "$WORK/lit.png" "$region")" -ge "$least" ]; then
            return 0
        fi
        sleep 1
    done
    return 1
}
