#!/usr/bin/env bash
# The edit-build-run loop in a real terminal (a tmux pane): zv runs BR in
# one window, make rebuilds the firmware in a second one, twice; each new
# build is loaded with the local time in front of its line, the target is
# held in reset over it, and the unit then holds the new bytes. Escape
# ends the watch.
#   build_test.sh path/to/zv
set -u
zv=$(realpath "$1")
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux objcopy make
start_test_dir build
cd "$dir" || exit 1

# The README's Makefile: each build is put in place by a rename.
printf 'fw.hex: fw.bin\n\tobjcopy -I binary -O ihex fw.bin fw.hex.new\n\tmv fw.hex.new fw.hex\n' > Makefile
printf 'FIRST BUILD.....' > fw.bin
make -s || { echo "FAILED: the first make" >&2; exit 1; }

tmux -L "$sock" -u -f /dev/null new-session -d -s main -x 100 -y 40 "cd $dir && $clean_env $zv /n; sleep 60"
tmux -L "$sock" new-window -d -t main:1 "cd $dir && exec sleep 600"
target=main:0

expect "P1U0>"
keys "T2716 Lfw.hex BR" Enter
expect "Watching fw.hex: P1U0 (Escape ends, Ctrl-S pauses)"

# A build in the second window, as an operator types it there.
build() {
    printf '%s' "$1" > "$dir/fw.bin"
    tmux -L "$sock" respawn-window -k -t main:1 "cd $dir && make -s; exec sleep 600"
}

build "SECOND BUILD...."
expect "Releasing Reset Line LOW"
screen | grep -qF "Holding Reset Line HIGH" || fail "the target was not held in reset over the reload"
screen | grep -qE '^[0-2][0-9]:[0-5][0-9]:[0-6][0-9] Changed: fw\.hex$' ||
    fail "no line with the time and the file's name before the load"
screen | grep -qF "Using: fw.hex,0,0,0,0" || fail "the reload is not a bare L"

build "THIRD BUILD....."
for i in $(seq 1 100); do
    [ "$(screen | grep -c 'Releasing Reset Line LOW')" -ge 2 ] && break
    sleep 0.1
done
[ "$(screen | grep -c 'Changed: fw.hex')" -eq 2 ] || fail "two builds did not make two reloads"

# The Escape goes alone: a key close behind it would make it Alt.
keys Escape
for i in $(seq 1 100); do
    [ "$(screen | grep -c '^P1U0>')" -ge 2 ] && break
    sleep 0.1
done
keys "D0,10" Enter
expect "0000: 54 48 49 52 44 20 42 55 49 4C 44 2E 2E 2E 2E 2E  THIRD BUILD....."

keys "QN" Enter
exit 0
