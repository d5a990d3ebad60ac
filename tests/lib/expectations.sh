# The checks of the test scripts: each prints its verdict and counts the failures; finish ends
# the script with the verdict of them all. Part of display.sh.

FAILURES=${FAILURES:-0}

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
