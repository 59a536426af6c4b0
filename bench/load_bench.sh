#!/usr/bin/env bash
# L side by side with objcopy, both as whole processes: zv declaring a 27512
# and loading a 64 KB image as Intel hex (16-byte records) and as
# S-records, against objcopy turning the same file into a binary; and a
# 1 MB hex file loaded through a 64 KB window. Then the same loads in
# process against a port backend that does nothing (build/bench/load_bench),
# against the same objcopy runs, and the cost of a window over a large file
# against that of only reading its records.
#   bench/load_bench.sh [--ratios] [build directory]      RUNS=n sets the runs per figure
# --ratios prints only the ratios, a line each: what, the two sides and
# the ratio, separated by tabs (bench/run_all.sh reads them).
set -euo pipefail
# The simulated units by name, whatever the caller's shell says, and no
# notice of them on every run.
export ZVIO=sim
ratios=0
if [ "${1:-}" = --ratios ]; then ratios=1; shift; fi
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

# The figures as text, or (--ratios) only the ratios at the end.
if ((ratios == 0)); then
    echo "Whole processes (zv: start, T27512, L, quit; verified writes on the simulated unit)"
    printf '  %-34s %8s us\n' "zv start, T27512 and quit" "$start"
    printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as Intel hex" "$zh" "$oh" "$(ratio "$zh" "$oh")"
    printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as S-records" "$zs" "$os" "$(ratio "$zs" "$os")"
    printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "1 MB hex, 64 KB window" "$zw" "$ow" "$(ratio "$zw" "$ow")"
fi

# In process, the fastest of 7 repetitions in microseconds: the other
# programs on a shared machine only ever add time.
"$build/bench/load_bench" --benchmark_repetitions=7 --benchmark_format=csv "$dir" 2>/dev/null >inproc.csv
fastest() { awk -F, -v name="\"$1\"" '$1 == name && (m == "" || $3 < m) { m = $3 } END { printf "%d", m }' inproc.csv; }
ih=$(fastest load_file/hex_64K); is=$(fastest load_file/srec_64K)
iw=$(fastest load_file/hex_1M_window_64K); i16=$(fastest load_file/hex_1M_window_16)
r1m=$(fastest read_records/hex_1M); r64=$(fastest read_records/hex_64K)
placing=$((ih - r64))
if ((ratios)); then
    report() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(ratio "$4" "$5")"; }
    report "load 64 KB Intel hex" zv objcopy "$zh" "$oh"
    report "load 64 KB S-records" zv objcopy "$zs" "$os"
    report "load a 64 KB window of 1 MB hex" zv objcopy "$zw" "$ow"
    report "load 64 KB Intel hex in process" zv objcopy "$ih" "$oh"
    report "load 64 KB S-records in process" zv objcopy "$is" "$os"
    report "load a 64 KB window of 1 MB hex in process" zv objcopy "$iw" "$ow"
    report "a 16-byte window of 1 MB hex" "load" "reading the records" "$i16" "$r1m"
    report "a 64 KB window of 1 MB hex" "load" "reading + placing" "$iw" "$((r1m + placing))"
    exit 0
fi
echo "In process, port backend that does nothing (against the objcopy processes above)"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as Intel hex" "$ih" "$oh" "$(ratio "$ih" "$oh")"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "64 KB as S-records" "$is" "$os" "$(ratio "$is" "$os")"
printf '  %-34s %8s us   objcopy %8s us   ratio %s\n' "1 MB hex, 64 KB window" "$iw" "$ow" "$(ratio "$iw" "$ow")"
echo "A window's cost: loads of the 1 MB file against only reading its records"
printf '  %-34s %8s us   reading %8s us   ratio %s\n' "16-byte window" "$i16" "$r1m" "$(ratio "$i16" "$r1m")"
printf '  %-34s %8s us   reading + placing %8s us   ratio %s\n' "64 KB window" "$iw" "$((r1m + placing))" \
    "$(ratio "$iw" "$((r1m + placing))")"
echo "  (placing: the 64 KB load less the reading of its records, $placing us)"
