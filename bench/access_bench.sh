#!/usr/bin/env bash
# What a transfer costs on a real port, where every register access takes
# about a microsecond: the accesses a byte of F, L, S and W on a 27512,
# counted from ZVTRACE (a run of the command less a run that only declares
# the unit), with what they come to at 1 us each; then F and S timed on
# simulated units that spend 1 us on every access (ZVSIM=access@1us), each
# run side by side with a run that only declares the unit, both
# transcripts checked with cmp.
#   bench/access_bench.sh [path/to/zv]      RUNS=n sets the pairs (9)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
zv=$(realpath "${1:-build/zv}")
enter_work_dir
head -c 65536 /dev/urandom > image.bin
printf 'T27512\nQN\n' > base.keys

# Register accesses of one scripted run, by register, from its trace.
trace() {
    rm -f trace.txt
    ZVTRACE=trace.txt "$zv" /n <"$1" >/dev/null
    awk '{ n[$3]++ } END { printf "%d %d %d\n", n["DATA"], n["CTRL"], n["STATUS"] }' trace.txt
}
read -r bd bc bs < <(trace base.keys)
count() {
    printf 'T27512\n%s\nQN\n' "$1" > command.keys
    local d c s
    read -r d c s < <(trace command.keys)
    awk -v d=$((d - bd)) -v c=$((c - bc)) -v s=$((s - bs)) -v what="$2" 'BEGIN {
        n = d + c + s
        printf "%s: %.2f register accesses a byte (data %.2f, control %.2f, status %.2f), %.2f s at 1 us each\n",
            what, n / 65536, d / 65536, c / 65536, s / 65536, n / 1e6
    }'
}
count F55 "fill 64 KB (verified write)"
count Limage.bin "load a 64 KB binary (verified write)"
count S "checksum of 64 KB"
count Wout.bin,,,Y "write 64 KB to a file"

export ZVSIM=access@1us
printf 'T27512\nF55\nQN\n' > fill.keys
printf 'T27512\nS\nQN\n' > sum.keys
"$zv" /n <base.keys >base.expected
"$zv" /n <fill.keys >fill.expected
"$zv" /n <sum.keys >sum.expected
base() { "$zv" /n <base.keys >base.out; }
fill() { "$zv" /n <fill.keys >fill.out; }
sum() { "$zv" /n <sum.keys >sum.out; }
timed() {
    pairs "$1" "$1.out" "$1.expected" base base.out base.expected
    awk -v a="$pair_a" -v b="$pair_b" -v what="$2" -v of="$(of_pairs)" -v sa="$spread_a" -v sb="$spread_b" \
        'BEGIN { printf "%s at 1 us an access: %.2f s   (%d less %d us, %s; spread %s / %s us)\n", what, (a - b) / 1e6, a, b, of, sa, sb }'
}
timed fill "F55 over a 27512 (verified write of 64 KB)"
timed sum "S over a 27512 (read of 64 KB)"
