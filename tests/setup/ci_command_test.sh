#!/usr/bin/env bash
# CI runs the README's test command as it stands there, so that what the
# README tells a newcomer to run is what passes in CI.
#   ci_command_test.sh <source dir>
set -u
source=$1
command=$(sed -n 's/^    \(tools\/install-test-deps && .*\)$/\1/p' "$source/README.md")
[ "$(printf '%s\n' "$command" | grep -c .)" = 1 ] || {
    echo "FAILED: the README has not one test command starting with tools/install-test-deps:
$command" >&2
    exit 1
}
grep -qxF "$command || exit 1" "$source/.ci/run" || {
    echo "FAILED: .ci/run does not run the README's test command:
$command" >&2
    exit 1
}
echo "ok"
