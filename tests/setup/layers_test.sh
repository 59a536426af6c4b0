#!/usr/bin/env bash
# tools/check-layers on small trees made in a temporary directory: the
# order it reads from src/CMakeLists.txt, the lines it prints for a wrong
# include, and a clean tree passing in silence.
#   layers_test.sh <source dir>
set -u
script=$1/tools/check-layers
work=$(mktemp -d /tmp/zv-layers-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A fresh tree under $work/<name>/src with the order of the real one.
tree() {
    local dir=$work/$1/src
    mkdir -p "$dir"
    sed -n '/^set(ZV_LAYERS/,/)/p' "$source_lists" >"$dir/CMakeLists.txt"
    echo "$dir"
}

# put <tree> <file> <line>...: a file of those lines.
put() {
    local file=$1/$2
    shift 2
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}

source_lists=$1/src/CMakeLists.txt

# The whole order: a file in every folder includes a header of every other
# folder. What is refused must be exactly every include that points up or
# to a sibling.
layers=(settings platform "driver console" interp units "memcmd load features util" main)
dir=$(tree order)
for folder in ${layers[*]}; do
    lines=()
    for other in ${layers[*]}; do lines+=("#include \"$other/$other.h\""); done
    put "$dir" "$folder/$folder.h" "${lines[@]}"
done
expected=()
for ((i = 0; i < ${#layers[@]}; i++)); do
    for folder in ${layers[i]}; do
        for ((j = i; j < ${#layers[@]}; j++)); do
            for other in ${layers[j]}; do
                [ "$other" = "$folder" ] && continue
                if ((j > i)); then
                    expected+=("$folder includes $other/$other.h: $other is a layer above $folder")
                else
                    expected+=("$folder includes $other/$other.h: $other and $folder are siblings in one layer")
                fi
            done
        done
    done
done
"$script" "$dir" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "order: exit status $status, not 1"
[ -s "$work/out" ] && fail "order: printed on standard output: $(cat "$work/out")"
diff <(printf '%s\n' "${expected[@]}" | sort) <(sed 's/^[^ ]*: //' "$work/err" | sort) >"$work/diff" ||
    fail "order: refused other includes than those up and sideways (< expected, > got):
$(cat "$work/diff")"
# Each refusal names the file and the line of its include.
grep -qxF "$dir/driver/driver.h:5: driver includes interp/interp.h: interp is a layer above driver" "$work/err" ||
    fail "order: no line naming driver/driver.h:5"

# Trees that must pass, and trees that must fail with exactly these lines
# ("@" stands for the tree's directory): name, then file:line... groups
# separated by "--", then "==" and the expected lines (none: passes).
check() {
    local name=$1
    shift
    local dir
    dir=$(tree "$name")
    local file="" lines=() expected=()
    while [ $# -gt 0 ] && [ "$1" != "==" ]; do
        if [ "$1" = "--" ]; then
            put "$dir" "$file" "${lines[@]}"
            file="" lines=()
        elif [ -z "$file" ]; then
            file=$1
        else
            lines+=("$1")
        fi
        shift
    done
    [ -n "$file" ] && put "$dir" "$file" "${lines[@]}"
    shift
    for line in "$@"; do expected+=("${line//@/$dir}"); done
    "$script" "$dir" >"$work/out" 2>"$work/err"
    local status=$?
    local want=0
    [ ${#expected[@]} -gt 0 ] && want=1
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, not $want"
    if [ ${#expected[@]} -eq 0 ]; then
        [ -s "$work/err" ] && fail "$name: printed $(cat "$work/err")"
    else
        diff <(printf '%s\n' "${expected[@]}" | sort) <(sort "$work/err") >"$work/diff" ||
            fail "$name: (< expected, > got)
$(cat "$work/diff")"
    fi
}

# Its own headers, those beside it in a subfolder, one layer down and the
# bottom one: all allowed.
check clean \
    driver/port_access/access.h '#include "driver/driver.h"' -- \
    driver/port_access/access.cpp '#include "access.h"' '#include "../delay.h"' '#include "platform/files.h"' -- \
    driver/driver.h '#include "settings/types.h"' -- \
    driver/delay.h -- \
    platform/files.h -- \
    settings/types.h -- \
    units/config.h '#include "interp/args.h"' '#include "driver/port_access/access.h"' -- \
    interp/args.h '#include "console/console.h"' -- \
    console/console.h '' \
    ==
# One layer up is the first refused; a subfolder counts as its folder's,
# and a file-relative path or blanks around the # do not hide an include.
check upward \
    interp/args.h '#include "units/config.h"' -- \
    units/config.h -- \
    driver/port_access/access.cpp '// first' '  #  include  "units/config.h"' '#include "../../units/config.h"' \
    == \
    '@/interp/args.h:1: interp includes units/config.h: units is a layer above interp' \
    '@/driver/port_access/access.cpp:2: driver includes units/config.h: units is a layer above driver' \
    '@/driver/port_access/access.cpp:3: driver includes ../../units/config.h: units is a layer above driver'
check sibling \
    memcmd/dump.cpp '#include "memcmd/dump.h"' '#include "load/load.h"' -- \
    memcmd/dump.h -- \
    load/load.h '#include "util/help.h"' -- \
    util/help.h '' \
    == \
    '@/memcmd/dump.cpp:2: memcmd includes load/load.h: load and memcmd are siblings in one layer' \
    '@/load/load.h:1: load includes util/help.h: util and load are siblings in one layer'
# What no layer holds is refused too, so that a new folder gets a place.
check nowhere \
    extra/tool.h '' -- \
    stray.h '' -- \
    units/config.h '#include "elsewhere/thing.h"' \
    == \
    '@/extra/tool.h: folder extra is in no layer of ZV_LAYERS' \
    '@/stray.h: stands in no folder' \
    '@/units/config.h:1: units includes elsewhere/thing.h, which is in no layer'

# Without the statement, or without sources, nothing passes.
dir=$work/unstated/src
mkdir -p "$dir/units"
echo 'add_library(zv_units STATIC)' >"$dir/CMakeLists.txt"
echo '#include "main/session.h"' >"$dir/units/config.h"
"$script" "$dir" 2>"$work/err" && fail "unstated: passed"
grep -qxF "$dir/CMakeLists.txt: no set(ZV_LAYERS ...) statement" "$work/err" || fail "unstated: said $(cat "$work/err")"
dir=$(tree empty)
"$script" "$dir" 2>"$work/err" && fail "empty: passed"
grep -qxF "check-layers: no source files under $dir" "$work/err" || fail "empty: said $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "all layer checks passed"
[ "$failures" -eq 0 ]
