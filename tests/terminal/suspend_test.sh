#!/usr/bin/env bash
# Job control in a real terminal (a tmux pane with an interactive shell):
# stopped from outside or by Ctrl-Z at the prompt and brought back with fg,
# zv draws the prompt and the half-typed line again with the cursor where
# it was, so that Enter runs the line on the screen; M draws its screen
# again and the help pager its prompt. Ctrl-L at the prompt draws the line
# on a cleared screen. Anywhere else Ctrl-Z is a key: E stores it as 1A.
# With no shell with job control above it, Ctrl-Z leaves zv running.
set -u
zv=$1
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux
start_test_dir suspend

start_job_shell

# The shell's "Stopped" lines so far; waits for one more.
stops() { screen | grep -c "Stopped"; }
expect_stop() {
    local before=$1 i
    for i in $(seq 1 50); do
        [ "$(stops)" -gt "$before" ] && return 0
        sleep 0.1
    done
    fail "zv did not stop"
}

# The last row of the screen with something on it, and the cursor's column.
last_row() { screen | grep -v '^ *$' | tail -n 1; }
cursor_column() { tmux -L "$sock" display -p -t "$target" '#{cursor_x}'; }
expect_last_row() {
    local i
    for i in $(seq 1 50); do
        [ "$(last_row)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the last row is not: $1"
}

# Brought back by fg: our modes again (no echo, no line discipline, no
# signals from keys).
back_in_foreground() {
    keys "fg" Enter
    sleep 0.3
    local modes
    modes=$(stty -a -F "$tty")
    case "$modes" in *-icanon*) ;; *) fail "canonical mode after fg" ;; esac
    case "$modes" in *-echo\ *) ;; *) fail "echo on after fg" ;; esac
    case "$modes" in *-isig*) ;; *) fail "signal keys on after fg" ;; esac
}

keys "ZVLOCKS=$dir/locks $zv /n" Enter
expect "P1U0>"
zv_pid=$(pgrep -P "$shell_pid" | head -n 1)
[ -n "$zv_pid" ] || fail "no zv process"

# Stopped from outside in the middle of a line: after fg the prompt and the
# line are there again, the cursor on the 2, and Enter runs what is shown.
keys "=123" Left Left
before=$(stops)
kill -TSTP "$zv_pid"
expect_stop "$before"
back_in_foreground
expect_last_row "P1U0>=123"
[ "$(cursor_column)" = 7 ] || fail "the cursor is in column $(cursor_column), not 7"
keys "9" Enter
expect "193 = 193  = #403"

# Ctrl-Z at the prompt stops zv as the terminal's Ctrl-Z would, with the
# terminal given back while stopped: its modes and a visible cursor.
keys "=ab" Left
before=$(stops)
keys C-z
expect_stop "$before"
expect_shell
[ "$(tmux -L "$sock" display -p -t job '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden while stopped"
back_in_foreground
expect_last_row "P1U0>=ab"
[ "$(cursor_column)" = 7 ] || fail "the cursor is in column $(cursor_column), not 7"
keys "c" Enter
expect "ac = AC = #172"

# Ctrl-L: the screen cleared, the prompt and the line at its top.
keys "=5"
keys C-l
sleep 0.3
[ "$(screen | head -n 1)" = "P1U0>=5" ] || fail "Ctrl-L did not draw the line on a cleared screen"
screen | grep -qF "Stopped" && fail "Ctrl-L left the screen as it was"
keys "6" Enter
expect "56 = 56 = #86"

# The monitor, stopped and brought back: its header and status line are
# drawn again below the shell's lines, and a hit shows there. Ctrl-Z is
# a key of no meaning in it.
keys "T2764 C1234" Enter
keys "M" Enter
expect "1234 -"
before=$(stops)
keys C-z
sleep 0.5
[ "$(stops)" = "$before" ] || fail "Ctrl-Z in the monitor stopped zv"
kill -TSTP "$zv_pid"
expect_stop "$before"
back_in_foreground
expect_last_row "1234 -"
screen | tail -n +"$(screen | grep -n "Stopped" | tail -n 1 | cut -d: -f1)" | grep -q "^COMPARE" \
    || fail "the monitor's header was not drawn again"
echo C > "$dir/locks"
expect_last_row "1234 1234 -"
keys Escape
expect_last_row "P1U0>"

# The help pager at a page break: its prompt again after fg, and Space
# goes on.
keys "H" Enter
expect "-- MORE --"
before=$(stops)
kill -TSTP "$zv_pid"
expect_stop "$before"
back_in_foreground
expect_last_row "-- MORE -- (Press SPACE or ESC)"
keys Space
expect "help on a command or topic"
keys Escape
expect_last_row "P1U0>"

# E takes Ctrl-Z after ' as the byte 1A, and does not stop.
before=$(stops)
keys "E100" Enter
keys "'" C-z Enter
keys "D100,1" Enter
expect "0100: 1A"
[ "$(stops)" = "$before" ] || fail "Ctrl-Z in E stopped zv"
keys "QN" Enter
expect_shell

# In a pipeline Ctrl-Z stops the whole job, as the terminal's Ctrl-Z
# would; the shell gets the terminal back, and fg brings both on again.
keys "clear" Enter
keys "$zv /n | cat" Enter
expect "P1U0>"
keys "=7"
before=$(stops)
keys C-z
expect_stop "$before"
expect_shell
keys "fg" Enter
expect_last_row "P1U0>=7"
keys "8" Enter
expect "78 = 78 = #120"
keys "QN" Enter
expect_shell

# With no shell with job control above it (zv is the pane's own program),
# Ctrl-Z leaves zv running: the line after it runs.
tmux -L "$sock" -u -f /dev/null new-session -d -s alone -x 100 -y 40 "$clean_env $zv /n"
target=alone
expect "P1U0>"
keys C-z
keys "=9" Enter
expect "9 = 9  = #9"
keys "QN" Enter
echo "suspend test passed"
