#!/usr/bin/env bash
# tools/check-style on a scratch checkout of two source files: it passes a
# formatted tree, fails on one file out of format or one clang-tidy finding,
# and refuses a build without compile commands and an unknown option.
#   check_style_test.sh <source dir>
set -u
source=$1
for tool in clang-format-14 run-clang-tidy-14 git cmake; do
    command -v $tool >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d /tmp/zv-style-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/src" "$work/tests"
cp "$source/tools/check-style" "$work/tools/"
cp "$source/.clang-format" "$source/.clang-tidy" "$work/"
printf 'int twice(int x) { return 2 * x; }\n' >"$work/src/twice.cpp"
printf 'int twice(int x);\nint main() { return twice(0); }\n' >"$work/tests/main.cpp"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(scratch LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_executable(scratch src/twice.cpp tests/main.cpp)
CMAKE
cd "$work"
git init -q . && git add -A && git -c user.name=zv -c user.email=zv@localhost commit -qm scratch
cmake -S . -B build >/dev/null || { echo "FAILED: the scratch tree does not configure" >&2; exit 1; }

failures=0
# case name | change to the tree (a shell command) | arguments | expected status
run_case() {
    local name=$1 change=$2 args=$3 want=$4 status
    git reset -q --hard && git clean -qfd -e build
    eval "$change"
    tools/check-style $args >"$work/out" 2>&1
    status=$?
    if [ "$status" != "$want" ]; then
        echo "FAILED: $name: status $status, expected $want" >&2
        sed 's/^/  /' "$work/out" >&2
        failures=$((failures + 1))
    fi
}
unformatted='printf "int  thrice(int x){return 3*x;}\n" >tests/thrice.cpp && git add tests/thrice.cpp'
finding='printf "int deref(int* p) {\n    if (p) return 1;\n    return *p;\n}\n" >>src/twice.cpp'
run_case "a formatted tree" ":" "" 0
run_case "formatting only" ":" "--format-only" 0
run_case "clang-tidy only" ":" "--tidy-only build" 0
run_case "a test file out of format" "$unformatted" "" 1
run_case "out of format, formatting only" "$unformatted" "--format-only" 1
run_case "out of format, clang-tidy only" "$unformatted" "--tidy-only" 0
run_case "a null dereference in src" "$finding" "--tidy-only" 1
run_case "a null dereference, formatting only" "$finding" "--format-only" 0
run_case "no compile commands" ":" "--tidy-only nowhere" 2
run_case "an unknown option" ":" "--fix" 2

[ $failures -eq 0 ] || exit 1
echo "ok"
