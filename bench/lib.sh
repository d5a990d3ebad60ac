# The lines that the bench scripts share: the CPU time of processes, from the kernel's count,
# and the rows of the table of figures that they print.

TICKS_PER_SECOND=$(getconf CLK_TCK)

# CPU seconds (user + system) that the processes "$@" have used so far, together.
cpu_of() {
    local pid total=0
    for pid in "$@"; do
        total=$(awk -v t="$total" -v hz="$TICKS_PER_SECOND" '{ print t + ($14 + $15) / hz }' \
            "/proc/$pid/stat")
    done
    echo "$total"
}

# cpu_rate SECONDS PID...: the CPU seconds per wall-clock second of the processes together,
# measured over SECONDS.
cpu_rate() {
    local seconds=$1 a b
    shift
    a=$(cpu_of "$@")
    sleep "$seconds"
    b=$(cpu_of "$@")
    awk -v a="$a" -v b="$b" -v s="$seconds" 'BEGIN { printf "%.3f", (b - a) / s }'
}

# $1 / $2 with two decimals, "-" when $2 is not above 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The median of the numbers "$@" (the mean of the two middle ones for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
        else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The table of figures, from lines "LABEL|VALUE" on the standard input (a here-document).
figures() {
    local label value
    while IFS='|' read -r label value; do
        printf '%-58s %10s\n' "$label" "$value"
    done
}
