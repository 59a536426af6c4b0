#!/usr/bin/env bash
# L side by side with a converter, both as whole processes turning a record
# file into a binary file, each run's output checked with cmp: zv declaring
# a 27512, loading a 64 KB image as Intel hex (16-byte records) or as
# S-records and writing the unit to a file with W, against objcopy
# converting the same file; and zv loading a 64 KB and a 16-byte window of
# a 1 MB hex file and writing the window, against srec_cat cropping the
# same window. W syncs the file to disk, which neither objcopy nor srec_cat
# does, so the zv side carries that cost alone.
# Then the loads in process against a port backend that does nothing
# (build/bench/load_bench), as plain times per load, beside the time of
# only reading the records of the same files.
#   bench/load_bench.sh [build directory]      RUNS=n sets the pairs per figure (9)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
build=$(realpath "${1:-build}")
zv="$build/zv"
for tool in objcopy srec_cat; do
    command -v "$tool" >/dev/null ||
        { echo "load_bench.sh: $tool is not installed (apt-get install binutils srecord)" >&2; exit 1; }
done
enter_work_dir

head -c 65536 /dev/urandom > image.bin
head -c 1048576 /dev/urandom > big.bin
objcopy -I binary -O ihex image.bin image.hex
objcopy -I binary -O srec image.bin image.srec
objcopy -I binary -O ihex big.bin big.hex
dd if=big.bin of=window.bin bs=65536 skip=8 count=1 status=none
dd if=big.bin of=window16.bin bs=16 skip=32768 count=1 status=none
printf 'T27512\nLimage.hex\nWout.bin,,,Y\nQN\n' > hex.keys
printf 'T27512\nLimage.srec\nWout.bin,,,Y\nQN\n' > srec.keys
printf 'T27512\nLbig.hex,80000,10000\nWout.bin,,,Y\nQN\n' > window.keys
printf 'T27512\nLbig.hex,80000,10\nWout.bin,0,10,Y\nQN\n' > window16.keys

zv_hex() { "$zv" /n <hex.keys >/dev/null; }
zv_srec() { "$zv" /n <srec.keys >/dev/null; }
zv_window() { "$zv" /n <window.keys >/dev/null; }
zv_window16() { "$zv" /n <window16.keys >/dev/null; }
objcopy_hex() { objcopy -I ihex -O binary image.hex peer.bin; }
objcopy_srec() { objcopy -I srec -O binary image.srec peer.bin; }
srec_cat_window() { srec_cat big.hex -intel -crop 0x80000 0x90000 -offset -0x80000 -o peer.bin -binary; }
srec_cat_window16() { srec_cat big.hex -intel -crop 0x80000 0x80010 -offset -0x80000 -o peer.bin -binary; }

pairs zv_hex out.bin image.bin objcopy_hex peer.bin image.bin
say_ratio "load 64 KB Intel hex and write it to a file" zv objcopy
pairs zv_srec out.bin image.bin objcopy_srec peer.bin image.bin
say_ratio "load 64 KB S-records and write them to a file" zv objcopy
pairs zv_window out.bin window.bin srec_cat_window peer.bin window.bin
say_ratio "load a 64 KB window of 1 MB hex and write it to a file" zv "srec_cat -crop"
pairs zv_window16 out.bin window16.bin srec_cat_window16 peer.bin window16.bin
say_ratio "load a 16-byte window of 1 MB hex and write it to a file" zv "srec_cat -crop"

# In process: the median of RUNS repetitions of each benchmark, in
# microseconds per load (one repetition alone reports no median).
if ((runs > 1)); then
    repeat=(--benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true)
    suffix=_median
else
    repeat=() suffix=
fi
"$build/bench/load_bench" "${repeat[@]}" --benchmark_min_time=0.1 --benchmark_format=csv "$dir" 2>/dev/null >inproc.csv
in_process() {
    local us
    us=$(awk -F, -v name="\"$1$suffix\"" '$1 == name { printf "%d", $3 }' inproc.csv)
    [ -n "$us" ] || { echo "load_bench.sh: build/bench/load_bench gave no time for $1" >&2; exit 1; }
    printf 'in process, no port: %s: %s us a load\n' "$2" "$us"
}
in_process load_file/hex_64K "64 KB Intel hex"
in_process load_file/srec_64K "64 KB S-records"
in_process read_records/hex_64K "only reading the records of the 64 KB Intel hex"
in_process load_file/hex_1M_window_64K "a 64 KB window of 1 MB hex"
in_process load_file/hex_1M_window_16 "a 16-byte window of 1 MB hex"
in_process read_records/hex_1M "only reading the records of the 1 MB hex"
