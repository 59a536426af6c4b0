# shellcheck shell=bash
# Sourced by the bench/ scripts: two commands timed in turn, A B A B, so
# that both see the same load on a shared machine, each output checked.
#
#   pairs <a> <a output> <a expected> <b> <b output> <b expected>
#
# runs the shell commands (or functions) a and b in turn, RUNS pairs (9
# unless set). Before each run its output file is removed, so that a stale
# one cannot pass; after it the output must equal its expected file byte
# for byte, and the run must have ended with status 0, or the benchmark
# stops with status 1. Sets pair_a and pair_b to the median times of the
# two sides, in microseconds, and spread_a and spread_b to each side's
# fastest and slowest run ("min-max").
#
#   say_ratio <what> <a name> <b name>
#
# then prints the line bench/run_all.sh gathers: what, the two sides, the
# ratio of their medians (below 1 the first is the faster), the medians and
# each side's spread, so that a ratio is read with how much its runs moved.

# The simulated units by name, whatever the caller's shell says, and no
# notice of them on every run.
export ZVIO=sim
unset ZVSIM ZVTRACE

# A temporary directory for the run's files, in $dir, removed at the end.
enter_work_dir() {
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    cd "$dir"
}

runs=${RUNS:-9}
case $runs in
    '' | *[!0-9]* | 0) echo "${0##*/}: RUNS must be a whole number from 1 on, not \"$runs\"" >&2; exit 2 ;;
esac

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }

# The output of one run against what it must be; a wrong output is loud.
checked_run() {
    local run=$1 out=$2 expected=$3
    rm -f "$out"
    local t0=${EPOCHREALTIME/./} status=0
    $run || status=$?
    local t1=${EPOCHREALTIME/./}
    ((status == 0)) || { echo "${0##*/}: \"$run\" ended with status $status" >&2; exit 1; }
    if ! cmp -s "$out" "$expected"; then
        echo "${0##*/}: \"$run\" wrote something else than $expected:" >&2
        cmp "$out" "$expected" >&2 || true
        exit 1
    fi
    took=$((t1 - t0))
}

pairs() {
    local ta=() tb=() took i
    for ((i = 0; i < runs; i++)); do
        checked_run "$1" "$2" "$3"
        ta+=("$took")
        checked_run "$4" "$5" "$6"
        tb+=("$took")
    done
    pair_a=$(median "${ta[@]}")
    pair_b=$(median "${tb[@]}")
    spread_a=$(spread "${ta[@]}")
    spread_b=$(spread "${tb[@]}")
}

of_pairs() { if ((runs > 1)); then echo "medians of $runs pairs"; else echo "1 pair"; fi; }

say_ratio() {
    printf '%s, %s / %s: %s   (%s / %s us, %s; spread %s / %s us)\n' "$1" "$2" "$3" \
        "$(ratio "$pair_a" "$pair_b")" "$pair_a" "$pair_b" "$(of_pairs)" "$spread_a" "$spread_b"
}
