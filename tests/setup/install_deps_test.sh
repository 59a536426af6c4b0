#!/usr/bin/env bash
# tools/install-test-deps on a machine of stand-ins: dpkg-query reports the
# packages named in FAKE_MISSING as not installed, id reports FAKE_UID, and
# apt-get and sudo only log how they were called. PATH holds nothing else,
# so a sudo of the real machine is never found.
#   install_deps_test.sh <source dir>
set -u
script=$1/tools/install-test-deps

work=$(mktemp -d /tmp/zv-deps-XXXXXX)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"
ln -s "$(command -v bash)" "$bin/bash"
cat >"$bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
for m in $FAKE_MISSING; do
    [ "$m" = "$package" ] && { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
done
printf 'ii '
FAKE
cat >"$bin/id" <<'FAKE'
#!/usr/bin/env bash
echo "$FAKE_UID"
FAKE
cat >"$bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_LOG"
exit "${FAKE_APT_STATUS:-0}"
FAKE
cat >"$work/sudo" <<'FAKE'
#!/usr/bin/env bash
printf 'sudo ' >>"$FAKE_LOG"
exec "$@"
FAKE
chmod +x "$bin/dpkg-query" "$bin/id" "$bin/apt-get" "$work/sudo"

failures=0
# case name | uid | missing | sudo there | apt-get status | argument |
#   expected status | expected output (stdout and stderr; ending in "...",
#   its start) | expected log
run_case() {
    local name=$1 uid=$2 missing=$3 sudo=$4 apt=$5 arg=$6 want_status=$7 want_out=$8 want_log=$9
    local out status log
    if [ "$sudo" = yes ]; then ln -sf "$work/sudo" "$bin/sudo"; else rm -f "$bin/sudo"; fi
    : >"$work/log"
    out=$(env -i PATH="$bin" FAKE_MISSING="$missing" FAKE_UID="$uid" FAKE_LOG="$work/log" \
        FAKE_APT_STATUS="$apt" "$bin/bash" "$script" $arg 2>&1)
    status=$?
    log=$(cat "$work/log")
    case $want_out in *...) [ "${out#"${want_out%...}"}" != "$out" ] && out=$want_out ;; esac
    if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ] || [ "$log" != "$want_log" ]; then
        echo "FAILED: $name
  status $status, expected $want_status
  output: $out
  expected: $want_out
  apt-get calls: $log
  expected: $want_log" >&2
        failures=$((failures + 1))
    fi
}

d=install-test-deps
install="apt-get install -y --no-install-recommends"
run_case "nothing missing" 0 "" yes 0 "" 0 "$d: every package the tests need is installed" ""
run_case "nothing missing, no root, no sudo" 1000 "" no 0 "" 0 "$d: every package the tests need is installed" ""
run_case "root installs only what is missing" 0 "make srecord" yes 0 "" 0 "$d: installing: make srecord" \
    "apt-get update
$install make srecord"
run_case "first and last of the list" 0 "g++ groff-base" no 0 "" 0 "$d: installing: g++ groff-base" \
    "apt-get update
$install g++ groff-base"
run_case "the style check's tools" 0 "clang-format-14 clang-tidy-14" no 0 "" 0 \
    "$d: installing: clang-format-14 clang-tidy-14" "apt-get update
$install clang-format-14 clang-tidy-14"
run_case "a user through sudo" 1000 "libgtest-dev" yes 0 "" 0 "$d: installing through sudo: libgtest-dev" \
    "sudo apt-get update
sudo $install libgtest-dev"
run_case "a user without sudo" 1000 "tmux valgrind" no 0 "" 1 \
    "$d: missing: tmux valgrind; as root: apt-get install tmux valgrind" ""
run_case "dry run" 0 "dpkg-dev" yes 0 "-n" 0 "$d: would install: dpkg-dev" ""
run_case "dry run, long option" 1000 "perl" no 0 "--dry-run" 0 "$d: would install: perl" ""
run_case "a failed install fails" 0 "cmake" yes 100 "" 100 "$d: installing: cmake" "apt-get update"
run_case "an unknown option" 0 "cmake" yes 0 "-x" 2 "usage: tools/$d [-n | --dry-run]" ""
# Not in the list: no test uses GoogleMock.
run_case "a package not needed" 0 "libgmock-dev" yes 0 "" 0 "$d: every package the tests need is installed" ""

rm "$bin/dpkg-query"
run_case "not Debian" 0 "" yes 0 "" 1 \
    "$d: no dpkg-query, so not a Debian system; the tests need the equivalents of: g++ cmake make ..." ""

[ $failures -eq 0 ] || exit 1
echo "ok"
