#!/usr/bin/env bash
# Runs zv in a real terminal (a tmux pane): keys typed there must reach it as
# the right keys, and after Q the terminal must be as it was before.
set -u
zv=$1
if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed" >&2
    exit 1
fi

dir=$(mktemp -d /tmp/zv-tmux-XXXXXX)
sock="zv-test-$$"
cleanup() {
    tmux -L "$sock" kill-server >/dev/null 2>&1
    rm -rf "$dir"
}
trap cleanup EXIT

cat > "$dir/run.sh" <<SCRIPT
cd "$dir"
stty -g > before.txt
"$zv"
echo "exit status \$?"
stty -g > after.txt
echo ALL-DONE
"$zv" =ABCD
stty -g > after-signal.txt
echo SIGNAL-DONE
sleep 60
SCRIPT

tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 40 "env -u ZARVO -u ZVIO -u ZVSIM -u ZVTRACE bash $dir/run.sh"

screen() { tmux -L "$sock" capture-pane -p -t 0; }

# Waits until the pane shows the text.
expect() {
    local text=$1 i
    for i in $(seq 1 100); do
        if screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    echo "FAILED: the terminal never showed: $text" >&2
    echo "---- screen:" >&2
    screen >&2
    exit 1
}

keys() { tmux -L "$sock" send-keys -t 0 "$@"; sleep 0.15; }

expect "P1U0>"
keys "=1" Enter
expect "1 = 1  = #1"

# Overwrite at the cursor, then insert mode after Home.
keys "=2" Left "9" Enter
expect "9 = 9  = #9"
keys "5" Home IC "=" Enter
expect "5 = 5  = #5"

# Escape erases the line; Ctrl-C at the prompt does nothing.
keys "=7" Escape
keys C-c "=8" Enter
expect "8 = 8  = #8"

# Backspace, Delete and word movement.
keys "=33" BSpace "4" Enter
expect "34 = 34 = #52"
keys "=123" Home Right DC Enter
expect "23 = 23 = #35"
keys "=1 =2" C-Left C-Left "6" Enter
expect "6 = 6  = #6"

# Function keys with their modifiers, defined and then pressed.
keys 'KF4,"=44\r" KS5,"=55\r" KC3,"=c3\r" KA1,"=a1\r"' Enter
keys F4
expect "44 = 44 = #68"
keys S-F5
expect "55 = 55 = #85"
keys C-F3
expect "c3 = C3 = #195"
keys M-F1
expect "a1 = A1 = #161"

# History: Up brings the last line back.
keys Up Enter
expect "P1U0>=a1"

# F10's built-in definition quits without saving.
keys F10
expect "ALL-DONE"
expect "exit status 0"

if ! cmp -s "$dir/before.txt" "$dir/after.txt"; then
    echo "FAILED: the terminal modes were not restored" >&2
    exit 1
fi

# Ended by SIGTERM, the program still gives the terminal back.
expect "ABCD = ABCD = #43981"
shell_pid=$(tmux -L "$sock" display -p -t 0 '#{pane_pid}')
zv_pid=$(pgrep -P "$shell_pid" | head -n 1)
kill -TERM "$zv_pid"
expect "SIGNAL-DONE"
if ! cmp -s "$dir/before.txt" "$dir/after-signal.txt"; then
    echo "FAILED: the terminal modes were not restored after SIGTERM" >&2
    exit 1
fi
echo "terminal test passed"
