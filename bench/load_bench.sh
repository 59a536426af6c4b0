#!/usr/bin/env bash
# L side by side with objcopy, both as whole processes: zv declaring a 27512
# and loading a 64 KB image as Intel hex (16-byte records) and as
# S-records, against objcopy turning the same file into a binary; and a
# 1 MB hex file loaded through a 64 KB window. Then the same loads in
# process against a port backend that does nothing (build/bench/load_bench),
# against the same objcopy runs, and the cost of a window over a large file
# against that of only reading its records.
#   bench/load_bench.sh [build directory]      RUNS=n sets the runs per figure
set -euo pipefail
build=$(realpath "${1:-build}")
zv="$build/zv"
runs=${RUNS:-100}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

head -c 65536 /dev/urandom > image.bin
head -c 1048576 /dev/urandom > big.bin
objcopy -I binary -O ihex image.bin image.hex
objcopy -I binary -O srec image.bin image.srec
objcopy -I binary -O ihex big.bin big.hex
printf 'T27512\nLimage.hex\nWout.bin,,,Y\nQN\n' > hex.keys
printf 'T27512\nLimage.srec\nWout.bin,,,Y\nQN\n' > srec.keys
printf 'T27512\nLbig.hex,80000,10000\nWout.bin,,,Y\nQN\n' > window.keys
printf 'T27512\nQN\n' > start.keys

# Each load must give the bytes objcopy gives.
check() {
    "$zv" /n <"$1" >/dev/null
    cmp -s out.bin "$2" || { echo "zv loaded something else from $1" >&2; exit 1; }
}
check hex.keys image.bin
check srec.keys image.bin
dd if=big.bin of=window.bin bs=65536 skip=8 count=1 status=none
check window.keys window.bin
printf 'T27512\nLimage.hex\nQN\n' > hex.keys
printf 'T27512\nLimage.srec\nQN\n' > srec.keys
printf 'T27512\nLbig.hex,80000,10000\nQN\n' > window.keys

# Microseconds per run of the command given: the runs in 5 batches, the
# average of the fastest batch (other programs only ever add time).
per_run() {
    local batch=$(((runs + 4) / 5)) best=0
    for ((b = 0; b < 5; b++)); do
        local start=$EPOCHREALTIME
        for ((i = 0; i < batch; i++)); do "$@"; done
        local end=$EPOCHREALTIME
        local took=$(((${end/./} - ${start/./}) / batch))
        if ((best == 0 || took < best)); then best=$took; fi
    done
    echo "$best"
}
zv_run() { "$zv" /n <"$1" >/dev/null; }
objcopy_run() { objcopy -I "$1" -O binary "$2" objcopy.bin; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }

start=$(per_run zv_run start.keys)
zh=$(per_run zv_run hex.keys); oh=$(per_run objcopy_run ihex image.hex)
zs=$(per_run zv_run srec.keys); os=$(per_run objcopy_run srec image.srec)
zw=$(per_run zv_run window.keys); ow=$(per_run objcopy_run ihex big.hex)

echo "Whole processes (zv: start, T27512, L, quit; verified writes on the simulated unit)"
printf '  %-34s %8s us\n' "zv start, T27512 and quit" "$start"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as Intel hex" "$zh" "$oh" "$(ratio "$zh" "$oh")"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as S-records" "$zs" "$os" "$(ratio "$zs" "$os")"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "1 MB hex, 64 KB window" "$zw" "$ow" "$(ratio "$zw" "$ow")"

# In process, the fastest of 7 repetitions in microseconds: the other
# programs on a shared machine only ever add time.
"$build/bench/load_bench" --benchmark_repetitions=7 --benchmark_format=csv "$dir" 2>/dev/null >inproc.csv
fastest() { awk -F, -v name="\"$1\"" '$1 == name && (m == "" || $3 < m) { m = $3 } END { printf "%d", m }' inproc.csv; }
ih=$(fastest load_file/hex_64K); is=$(fastest load_file/srec_64K)
iw=$(fastest load_file/hex_1M_window_64K); i16=$(fastest load_file/hex_1M_window_16)
r1m=$(fastest read_records/hex_1M); r64=$(fastest read_records/hex_64K)
echo "In process, port backend that does nothing (against the objcopy processes above)"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as Intel hex" "$ih" "$oh" "$(ratio "$ih" "$oh")"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as S-records" "$is" "$os" "$(ratio "$is" "$os")"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "1 MB hex, 64 KB window" "$iw" "$ow" "$(ratio "$iw" "$ow")"
echo "A window's cost: loads of the 1 MB file against only reading its records"
printf '  %-34s %8s us   reading %8s us   ratio %s\n' "16-byte window" "$i16" "$r1m" "$(ratio "$i16" "$r1m")"
placing=$((ih - r64))
printf '  %-34s %8s us   reading + placing %8s us   ratio %s\n' "64 KB window" "$iw" "$((r1m + placing))" \
    "$(ratio "$iw" "$((r1m + placing))")"
echo "  (placing: the 64 KB load less the reading of its records, $placing us)"
