#!/usr/bin/env bash
# Verifying a unit against its file, two ways, whole processes, each run's
# output checked with cmp: zv loading a 64 KB image into a 27512 and
# comparing it with V, in one scripted run, against the same load followed
# by W of the unit to a file (which syncs it to disk) and cmp of that file
# with the image. Both sides load the same bytes the same way, so the
# difference is V's compare against W and cmp.
#   bench/verify_bench.sh [path/to/zv]      RUNS=n sets the pairs (9)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
zv=$(realpath "${1:-build/zv}")
enter_work_dir
# Every byte value, none of them the blank unit's FF throughout.
for ((i = 0; i < 256; i++)); do printf "\\$(printf '%03o' "$i")"; done > block.bin
for ((i = 0; i < 256; i++)); do cat block.bin; done > image.bin
printf 'T27512\nLimage.bin\nVimage.bin\nQN\n' > verify.keys
printf 'T27512\nLimage.bin\nWout.bin,,,Y\nQN\n' > write.keys

# The screen every verify must repeat, once shown to say no difference.
"$zv" /n <verify.keys >verify.expected
grep -q 'Verify Completed: no differences (10000 Bytes Compared)' verify.expected ||
    { echo "verify_bench.sh: zv's V did not compare the 64 KB without a difference" >&2; exit 1; }

zv_verify() { "$zv" /n <verify.keys >verify.out; }
zv_write_cmp() { "$zv" /n <write.keys >/dev/null && cmp -s out.bin image.bin; }

pairs zv_verify verify.out verify.expected zv_write_cmp out.bin image.bin
say_ratio "load and verify 64 KB" "zv L, V" "zv L, W, cmp"
