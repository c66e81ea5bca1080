# Timing helpers for the benchmark scripts; sourced, not run.

# Runs a command and prints "wall user+system" in milliseconds.
timed() {
    local TIMEFORMAT='%3R %3U %3S' report
    report=$({ time "$@" > /dev/null; } 2>&1)
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' <<< "$report"
}
best() { sort -n | head -1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
