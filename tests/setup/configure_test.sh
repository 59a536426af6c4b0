#!/usr/bin/env bash
# A machine with only a compiler, CMake and make: the configure says in one
# line each what it leaves out and which package brings it, registers no
# test (so the test command fails instead of passing on nothing), keeps an
# optimised build, takes the package's maintainer from the command line and
# builds a program that runs.
#   configure_test.sh <cmake> <ctest> <source dir> <C++ compiler> <generator>
set -u
cmake=$1 ctest=$2 source=$3 compiler=$4 generator=$5

fail() {
    echo "FAILED: $1" >&2
    exit 1
}

work=$(mktemp -d /tmp/zv-configure-XXXXXX)
trap 'rm -rf "$work"' EXIT
build=$work/build

# Hidden as if never installed; the build type is left unset. The
# maintainer is set as a packager would.
maintainer="A Packager <packager@example.org>"
"$cmake" -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DZV_PACKAGE_MAINTAINER="$maintainer" \
    >"$work/configure.log" 2>&1 || fail "the configure failed:
$(cat "$work/configure.log")"
for line in "zv: tests left out: GoogleTest not found (Debian: libgtest-dev)" \
    "zv: benchmarks left out: Google Benchmark not found (Debian: libbenchmark-dev)"; do
    [ "$(grep -cxF "$line" "$work/configure.log")" = 1 ] || fail "the configure did not say once \"$line\":
$(cat "$work/configure.log")"
done
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$build/CMakeCache.txt" ||
    fail "an unset build type is not RelWithDebInfo: $(grep CMAKE_BUILD_TYPE "$build/CMakeCache.txt")"

grep -qxF "set(CPACK_DEBIAN_PACKAGE_MAINTAINER \"$maintainer\")" "$build/CPackConfig.cmake" ||
    fail "the package's maintainer is not the one set: $(grep MAINTAINER "$build/CPackConfig.cmake")"

if out=$("$ctest" --test-dir "$build" --no-tests=error 2>&1); then
    fail "ctest --no-tests=error passed without GoogleTest:
$out"
fi
case $out in
    *"No tests were found"*) ;;
    *) fail "ctest ran tests without GoogleTest:
$out" ;;
esac

"$cmake" --build "$build" -j4 --target zv >"$work/build.log" 2>&1 || fail "zv did not build:
$(tail -n 30 "$work/build.log")"
out=$(cd "$work" && printf 'QN\n' | env -i ZVIO=sim "$build/zv" /n 2>&1) ||
    fail "the program built did not end with status 0:
$out"
case $out in
    "Zarvo Interactive Control Program, Version "*) ;;
    *) fail "the program built showed no banner:
$out" ;;
esac
echo "ok"
