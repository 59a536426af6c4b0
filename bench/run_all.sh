#!/usr/bin/env bash
# Every side-by-side figure of bench/ in one run, a ratio a line:
#   <what>, <zv side> / <other side>: <ratio>
# Below 1 the zv side is the faster. The verified writes against a plain
# copy and compare in memory (build/bench/driver_bench), D and W against
# xxd and cp (bench/memory_bench.sh), loads against objcopy
# (bench/load_bench.sh), a 100,000-line script against cat of its
# transcript (bench/script_bench.sh). About a minute with the defaults.
#   bench/run_all.sh [build directory]      RUNS=n sets the runs per figure
#                                           of the two scripts
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
for f in "$build/zv" "$build/bench/driver_bench" "$build/bench/load_bench"; do
    [ -x "$f" ] || { echo "run_all.sh: $f is missing; build with benchmarks first" >&2; exit 1; }
done
for tool in xxd objcopy; do
    command -v "$tool" >/dev/null || { echo "run_all.sh: $tool is not installed" >&2; exit 1; }
done

line() { printf '%s, %s / %s: %s\n' "$1" "$2" "$3" "$4"; }

# The driver bench works its ratio out beside each timing; the median of
# five repetitions steadies it.
"$build/bench/driver_bench" --benchmark_filter=verified_write --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "\"ratio\"") col = i; next }
             $1 ~ /_median"$/ { printf "%s\t%.2f\n", $1, $col }' |
    while IFS=$'\t' read -r name ratio; do
        case $name in
            *27512*) what="verified write of a 27512 (64 KB)" ;;
            *2708*) what="verified write of a 2708 (1 KB, 64 passes)" ;;
            *) what=$name ;;
        esac
        line "$what" zv "memcpy + memcmp" "$ratio"
    done

"$here/memory_bench.sh" --ratios "$build/zv" | while IFS=$'\t' read -r what a b ratio; do line "$what" "$a" "$b" "$ratio"; done
"$here/load_bench.sh" --ratios "$build" | while IFS=$'\t' read -r what a b ratio; do line "$what" "$a" "$b" "$ratio"; done
"$here/script_bench.sh" --ratios "$build/zv" | while IFS=$'\t' read -r what a b ratio; do line "$what" "$a" "$b" "$ratio"; done
