#!/usr/bin/env bash
# Whole-process timings side by side: zv dumping a whole 27512 in scripted
# mode into a file against xxd of the same 64 KB, and zv writing the whole
# 27512 to a file against cp of a 64 KB file. The simulated unit holds FF in
# every byte, so xxd and cp get a file of 65536 FF bytes.
#   bench/memory_bench.sh [path/to/zv]      RUNS=n sets the runs per figure
set -euo pipefail
zv=$(realpath "${1:-build/zv}")
runs=${RUNS:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c 65536 /dev/zero | tr '\0' '\377' > image.bin
printf 'T27512\nD0,10000\nQN\n' > dump.keys
printf 'T27512\nWout.bin,,,Y\nQN\n' > write.keys
printf 'QN\n' > start.keys

# Microseconds per run of the command given, averaged over the runs.
per_run() {
    local start=$EPOCHREALTIME
    for ((i = 0; i < runs; i++)); do "$@"; done
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./}) / runs))
}
zv_dump() { "$zv" /n <dump.keys >dump.out; }
xxd_dump() { xxd image.bin >xxd.out; }
zv_write() { "$zv" /n <write.keys >/dev/null; }
cp_copy() { cp image.bin copy.bin; }
zv_start() { "$zv" /n <start.keys >/dev/null; }

zv_dump && cmp -s out.bin image.bin 2>/dev/null || true
a=$(per_run zv_dump); b=$(per_run xxd_dump)
c=$(per_run zv_write); d=$(per_run cp_copy)
e=$(per_run zv_start)
zv_write && cmp out.bin image.bin
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }
printf '%-40s %8s us\n' "zv start and quit" "$e"
printf '%-40s %8s us   %-16s %8s us   ratio %s\n' "zv D0,10000 of a 27512 to a file" "$a" "xxd of 64 KB" "$b" "$(ratio "$a" "$b")"
printf '%-40s %8s us   %-16s %8s us   ratio %s\n' "zv W of a whole 27512" "$c" "cp of 64 KB" "$d" "$(ratio "$c" "$d")"
