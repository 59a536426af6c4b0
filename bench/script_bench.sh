#!/usr/bin/env bash
# A script of 100,000 lines of T, D, S, E, F, K, = and ? run in scripted
# mode, its transcript into a file: its lines per second, and the run side
# by side with another zv given as the second argument (an older build,
# say), or else with cat copying the same transcript, the cost of its bytes
# alone. Every transcript must equal that of a first run of the zv given
# first. No W: its sync to disk would dominate any mix that held it.
#   bench/script_bench.sh [path/to/zv] [path/to/other/zv]      RUNS=n sets the pairs (9)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
zv=$(realpath "${1:-build/zv}")
other=${2:+$(realpath "$2")}
lines=100000
enter_work_dir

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
    b_name="cat of the transcript"
    b_run() { cat expected.out >b.out; }
fi
pairs a_run a.out expected.out b_run b.out expected.out
rate() { awk -v us="$1" -v n="$lines" 'BEGIN { printf "%d", n / (us / 1e6) }'; }
printf '%s script lines in scripted mode, zv: %s lines/s\n' "$lines" "$(rate "$pair_a")"
[ -z "$other" ] || printf '%s script lines in scripted mode, %s: %s lines/s\n' "$lines" "$b_name" "$(rate "$pair_b")"
say_ratio "$lines script lines" zv "$b_name"
