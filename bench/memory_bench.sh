#!/usr/bin/env bash
# Whole processes side by side, each run's output checked with cmp: zv
# dumping a whole 27512 in scripted mode into a file against xxd of the
# same 64 KB, and zv writing the whole 27512 to a file (W, which syncs the
# file to disk) against dd copying a 64 KB file with conv=fsync. The
# simulated unit holds FF in every byte, so xxd and dd get a file of 65536
# FF bytes.
#   bench/memory_bench.sh [path/to/zv]      RUNS=n sets the pairs per figure (9)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
zv=$(realpath "${1:-build/zv}")
enter_work_dir
head -c 65536 /dev/zero | tr '\0' '\377' > image.bin
printf 'T27512\nD0,10000\nQN\n' > dump.keys
printf 'T27512\nWout.bin,,,Y\nQN\n' > write.keys

# The dumps every run must repeat, once shown to hold the image's bytes.
"$zv" /n <dump.keys >zv_dump.expected
grep -E '^[0-9A-F]{4}: ' zv_dump.expected | cut -c7-53 | xxd -r -p | cmp -s - image.bin ||
    { echo "memory_bench.sh: zv's dump does not show the unit's 64 KB" >&2; exit 1; }
xxd image.bin >xxd.expected
xxd -r xxd.expected | cmp -s - image.bin || { echo "memory_bench.sh: xxd does not round-trip" >&2; exit 1; }

zv_dump() { "$zv" /n <dump.keys >dump.out; }
xxd_dump() { xxd image.bin >xxd.out; }
zv_write() { "$zv" /n <write.keys >/dev/null; }
dd_copy() { dd if=image.bin of=copy.bin bs=64K conv=fsync status=none; }

pairs zv_dump dump.out zv_dump.expected xxd_dump xxd.out xxd.expected
say_ratio "dump 64 KB" zv xxd
pairs zv_write out.bin image.bin dd_copy copy.bin image.bin
say_ratio "write 64 KB to a file and sync it" zv "dd conv=fsync"
