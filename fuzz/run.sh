#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 under the address and
# undefined-behaviour sanitizers and runs each for a bounded time on a copy
# of its seed corpus. Installs clang-14 and its runtime when missing.
#   fuzz/run.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
mapfile -t targets < fuzz/targets

need=()
command -v clang++-14 >/dev/null || need+=(clang-14)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${need[@]}"
fi

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DZV_FUZZ=ON -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    echo "== $target, ${seconds} s"
    # Findings are written beside the corpus copy, and reported by name.
    ./build-fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=0 \
        -artifact_prefix="$work/$target-" "$work/$target" 2>"$work/$target.log" || {
        tail -n 40 "$work/$target.log"
        mkdir -p fuzz/findings && cp "$work/$target"-* fuzz/findings/ 2>/dev/null || true
        echo "$target found a failure; the input is in fuzz/findings/" >&2
        exit 1
    }
    grep -E '^Done' "$work/$target.log" || true
done
