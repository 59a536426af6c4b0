#!/usr/bin/env bash
# Every side-by-side figure of bench/ in one run, a line each:
#   <what>, <zv side> / <other side>: <ratio>   (<medians>)
# Below 1 the zv side is the faster. The verified writes against a plain
# copy and compare in memory (build/bench/driver_bench), D and W against
# xxd and dd (bench/memory_bench.sh), loads against objcopy and srec_cat
# (bench/load_bench.sh), V against W and cmp (bench/verify_bench.sh), a
# 100,000-line script against cat of its
# transcript (bench/script_bench.sh), the register accesses of a
# transfer with what they cost on a real port (bench/access_bench.sh), and
# B's time from a new build's close to the reloaded unit
# (bench/build_bench.sh).
# About 40 s with the defaults on the machine the README names.
#   bench/run_all.sh [build directory]      RUNS=n sets the pairs per figure (9);
#                                           RUNS=1 is a quick check that all of it runs
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/pairs.sh
. "$here/pairs.sh"
build=$(realpath "${1:-build}")
for f in "$build/zv" "$build/bench/driver_bench" "$build/bench/load_bench"; do
    [ -x "$f" ] || { echo "run_all.sh: $f is missing; build with benchmarks first" >&2; exit 1; }
done
for tool in xxd objcopy srec_cat dd; do
    command -v "$tool" >/dev/null || { echo "run_all.sh: $tool is not installed" >&2; exit 1; }
done

# Which build is measured: its type decides how fast zv's side is.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
echo "zv and the benchmarks of $build, build type ${build_type:-unknown}"

# The driver bench times each verified write and its floor in turn, in the
# same run, and gives their medians and ratio as counters.
min_time=()
((runs > 1)) || min_time=(--benchmark_min_time=0.01)
"$build/bench/driver_bench" "${min_time[@]}" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
             { gsub(/"/, "", $1)
               what = $1 ~ /27512/ ? "verified write of a 27512 (64 KB)" : \
                      $1 ~ /2708/ ? "verified write of a 2708 (1 KB, 64 passes)" : $1
               if ($col["error_occurred"] != "") { print "run_all.sh: " $1 ": " $col["error_message"] > "/dev/stderr"; exit 1 }
               printf "%s, zv / memcpy + memcmp: %.2f   (%.1f / %.2f us, medians of %d pairs in one run)\n",
                   what, $col["ratio"], $col["write_us"], $col["floor_us"], $col["iterations"] }'

"$here/memory_bench.sh" "$build/zv"
"$here/load_bench.sh" "$build"
"$here/verify_bench.sh" "$build/zv"
"$here/script_bench.sh" "$build/zv"
"$here/access_bench.sh" "$build/zv"
"$here/build_bench.sh" "$build/zv"
