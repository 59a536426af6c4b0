#!/usr/bin/env bash
# A script of 100,000 lines of T, D, S, E, F, K, = and ? run in scripted
# mode, its transcript into a file: zv against another zv given as the
# second argument (an older build, say), or else against cat copying the
# same transcript, the cost of the bytes alone. The two sides run in turn,
# RUNS pairs (9 by default), and each figure is the median; every run's
# transcript is compared with cmp. Prints the lines per second of each
# side. No W: its sync to disk would dominate any mix that held it.
#   bench/script_bench.sh [--ratios] [path/to/zv] [path/to/other/zv]
# --ratios prints only the ratio: what, the two sides and the ratio,
# separated by tabs (bench/run_all.sh reads it).
set -euo pipefail
ratios=0
if [ "${1:-}" = --ratios ]; then ratios=1; shift; fi
zv=$(realpath "${1:-build/zv}")
other=${2:+$(realpath "$2")}
runs=${RUNS:-9}
lines=100000
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

awk -v n="$lines" 'BEGIN {
    split("D0,40|S0,100|E10,1,2,3|F55,20,10|K1,\"x\"|=1+2|?|T|D|E20,\"ab\"", mix, "|")
    print "T2764"
    for (i = 0; i < n - 2; i++) print mix[i % 10 + 1]
    print "QN"
}' > script.keys
"$zv" /n <script.keys >expected.out

a_run() { "$zv" /n <script.keys >a.out; }
if [ -n "$other" ]; then
    b_name=$(basename "$(dirname "$(dirname "$other")")")/zv
    b_run() { "$other" /n <script.keys >b.out; }
else
    b_name=cat
    b_run() { cat expected.out >b.out; }
fi

ta=() tb=()
for ((i = 0; i < runs; i++)); do
    t0=${EPOCHREALTIME/./}
    a_run
    t1=${EPOCHREALTIME/./}
    b_run
    t2=${EPOCHREALTIME/./}
    cmp -s a.out expected.out || { echo "script_bench.sh: zv wrote another transcript" >&2; exit 1; }
    cmp -s b.out expected.out || { echo "script_bench.sh: $b_name wrote another transcript" >&2; exit 1; }
    ta+=($((t1 - t0)))
    tb+=($((t2 - t1)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
a=$(median "${ta[@]}")
b=$(median "${tb[@]}")
ratio=$(awk -v x="$a" -v y="$b" 'BEGIN { printf "%.2f", x / y }')
if ((ratios)); then
    printf '%s script lines\tzv\t%s\t%s\n' "$lines" "$b_name" "$ratio"
    exit 0
fi
rate() { awk -v us="$1" -v n="$lines" 'BEGIN { printf "%d", n / (us / 1e6) }'; }
printf '%-12s %8s us   %9s lines/s\n' zv "$a" "$(rate "$a")" "$b_name" "$b" "$(rate "$b")"
printf 'ratio %s\n' "$ratio"
