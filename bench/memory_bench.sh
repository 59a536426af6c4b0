#!/usr/bin/env bash
# Whole-process timings side by side: zv dumping a whole 27512 in scripted
# mode into a file against xxd of the same 64 KB, and zv writing the whole
# 27512 to a file against cp of a 64 KB file. The simulated unit holds FF in
# every byte, so xxd and cp get a file of 65536 FF bytes.
#   bench/memory_bench.sh [--ratios] [path/to/zv]      RUNS=n sets the runs per figure
# --ratios prints only the ratios, a line each: what, the two sides and
# the ratio, separated by tabs (bench/run_all.sh reads them).
set -euo pipefail
# The simulated units by name, whatever the caller's shell says, and no
# notice of them on every run.
export ZVIO=sim
ratios=0
if [ "${1:-}" = --ratios ]; then ratios=1; shift; fi
zv=$(realpath "${1:-build/zv}")
runs=${RUNS:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c 65536 /dev/zero | tr '\0' '\377' > image.bin
printf 'T27512\nD0,10000\nQN\n' > dump.keys
printf 'T27512\nWout.bin,,,Y\nQN\n' > write.keys
printf 'QN\n' > start.keys

# Runs two commands in turn, so that both see the same load on the machine,
# and prints the microseconds each took per run.
pair() {
    local ta=0 tb=0 t0 t1 t2
    for ((i = 0; i < runs; i++)); do
        t0=${EPOCHREALTIME/./}
        "$1"
        t1=${EPOCHREALTIME/./}
        "$2"
        t2=${EPOCHREALTIME/./}
        ta=$((ta + t1 - t0))
        tb=$((tb + t2 - t1))
    done
    echo "$((ta / runs)) $((tb / runs))"
}
zv_dump() { "$zv" /n <dump.keys >dump.out; }
xxd_dump() { xxd image.bin >xxd.out; }
zv_write() { "$zv" /n <write.keys >/dev/null; }
cp_copy() { cp image.bin copy.bin; }
zv_start() { "$zv" /n <start.keys >/dev/null; }

read -r a b < <(pair zv_dump xxd_dump)
read -r c d < <(pair zv_write cp_copy)
read -r e f < <(pair zv_start zv_start)
cmp out.bin image.bin
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }
if ((ratios)); then
    printf 'dump 64 KB\tzv\txxd\t%s\n' "$(ratio "$a" "$b")"
    printf 'write 64 KB to a file\tzv\tcp\t%s\n' "$(ratio "$c" "$d")"
    exit 0
fi
printf '%-36s %6s us\n' "zv starting and quitting" "$e"
printf '%-36s %6s us   %-14s %6s us   ratio %s\n' "zv D0,10000 of a 27512 to a file" "$a" "xxd of 64 KB" "$b" "$(ratio "$a" "$b")"
printf '%-36s %6s us   %-14s %6s us   ratio %s\n' "zv W of a whole 27512" "$c" "cp of 64 KB" "$d" "$(ratio "$c" "$d")"
