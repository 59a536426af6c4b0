#!/usr/bin/env bash
# B's latency: the time from a new build's close to the unit holding it. zv
# watches a 64 KB Intel hex file on a simulated 27512; the file is written
# again (cat, so the close is when cat returns), alternately with two
# different images, and the time until zv's line "Load Completed" reaches
# the script is taken, RUNS times (9). Every reload must complete without
# errors, and at the end the unit is written to a file with W and compared
# with the last image. The settling time, 200 ms, is part of the figure;
# the line after it gives what is left without it.
#   bench/build_bench.sh [path/to/zv]      RUNS=n sets the runs (9)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
zv=$(realpath "${1:-build/zv}")
command -v objcopy >/dev/null || { echo "build_bench.sh: objcopy is not installed (apt-get install binutils)" >&2; exit 1; }
enter_work_dir
trap 'exec 3>&- 4<&-; wait; rm -rf "$dir"' EXIT

settle_ms=200
head -c 65536 /dev/urandom > a.bin
head -c 65536 /dev/urandom > b.bin
objcopy -I binary -O ihex a.bin a.hex
objcopy -I binary -O ihex b.bin b.hex
cp a.hex fw.hex

mkfifo keys screen
"$zv" /n < keys > screen &
exec 3> keys 4< screen

# Reads zv's lines until one starts with $1; the last line read is in $line.
until_line() {
    while IFS= read -r -u 4 line; do
        line=${line%$'\r'}
        case $line in "$1"*) return 0 ;; esac
        case $line in *"LOAD FAILURE"* | *"CAN'T"* | *"ERROR"*) echo "build_bench.sh: $line" >&2; exit 1 ;; esac
    done
    echo "build_bench.sh: zv ended before \"$1\"" >&2
    exit 1
}

printf 'T27512\nLfw.hex\nB\n' >&3
until_line "Watching fw.hex"
times=()
last=a
for ((i = 0; i < runs; i++)); do
    if [ $last = a ]; then last=b; else last=a; fi
    cat $last.hex > fw.hex
    t0=${EPOCHREALTIME/./}
    until_line "Load Completed"
    t1=${EPOCHREALTIME/./}
    [ "$line" = "Load Completed with no errors (10000 Bytes Loaded)" ] ||
        { echo "build_bench.sh: $line" >&2; exit 1; }
    times+=($((t1 - t0)))
done
printf '\033Wout.bin,,,Y\nQN\n' >&3
exec 3>&-
until_line "P1U0>QN"
cmp out.bin $last.bin || { echo "build_bench.sh: the unit does not hold the last build" >&2; exit 1; }

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
med=$(median "${times[@]}")
if ((runs > 1)); then of="median of $runs"; else of="1 run"; fi
printf 'B, close of a new 64 KB Intel hex to the unit holding it: %s ms (%s, min %s, max %s)\n' \
    "$(ms "$med")" "$of" "$(ms "$(printf '%s\n' "${times[@]}" | sort -n | head -1)")" \
    "$(ms "$(printf '%s\n' "${times[@]}" | sort -n | tail -1)")"
printf 'B, the same less the %d ms settling time: %s ms\n' "$settle_ms" "$(ms $((med - settle_ms * 1000)))"
