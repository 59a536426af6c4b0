#!/usr/bin/env bash
# Runs zv in a real terminal (a tmux pane): keys typed there must reach it as
# the right keys, what it writes must land where the line editor thinks, and
# the terminal must be given back after Q, a signal, or Ctrl-Z from the shell.
set -u
zv=$1
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux
start_test_dir tmux

cat > "$dir/run.sh" <<SCRIPT
cd "$dir"
stty -g > before.txt
ZVLOCKS="$dir/locks" "$zv"
echo "exit status \$?"
stty -g > after.txt
echo ALL-DONE
"$zv" =ABCD
stty -g > after-signal.txt
echo SIGNAL-DONE
sleep 60
SCRIPT

tmux -L "$sock" -u -f /dev/null new-session -d -s main -x 100 -y 40 "$clean_env bash $dir/run.sh"
target=main

# Bytes as a terminal sends them, all at once (hexadecimal).
bytes() { tmux -L "$sock" send-keys -t "$target" -H "$@"; sleep 0.15; }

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

# Escape together with a key is Alt: ESC ESC [ 1 2 ~ is Alt-F2, not
# Escape then F2; ESC a is Alt-A, which the editor ignores.
keys 'KA2,"=a2\r"' Enter
bytes 1b 1b 5b 31 32 7e
expect "a2 = A2 = #162"
keys "=56"
bytes 1b 61
keys Enter
expect "56 = 56 = #86"

# Control bytes typed into the line are drawn, one column each, and do
# nothing to the screen: no clearing, no colour, no tab stop.
keys 'KF6,"=1 ;\x1b[2J\x1b[7mX\x09Y"' Enter
keys F6 Left Left Left "Z"
expect "P1U0>=1 ;←[2J←[7mZ○Y"
screen | grep -qF "Zarvo Interactive" || fail "the screen was cleared"
keys Enter

# History: Up brings the last line back.
keys Up Enter
expect "P1U0>=a1"

# On a terminal the operator sees the limit of 71: the keys past it are
# ignored and the line runs as shown.
keys "=AB$(printf '%68s' '')CD" Enter
expect "AB = AB = #171"
screen | grep -qF "LINE TOO LONG" && fail "a line at the limit was refused on a terminal"

# The byte-by-byte Edit with the keys a keyboard sends (Backspace is DEL
# here), then a dump of what it wrote, and a long dump stopped with Ctrl-S
# and cancelled with Ctrl-C.
keys "T2764" Enter
expect "Checking P1U0 as 2764"
keys "E100" Enter
keys "1" Space "#255" Space "'A" Space "7" BSpace BSpace BSpace "2" Enter
keys "D100,4" Enter
expect "0100: 01 FF 42 FF  ..B."
screen | grep -qF "0100:   FF=01   FF=FF   FF=42" || fail "the edit line was not drawn over"
# A character typed after ' is its code page 437 byte, as on the PC: é 82h,
# ß E1h, ☺ 01h; € has none and is ignored, so the Space after it is the
# character; a cut é leaves the A after it alone. At the prompt none of
# them is a key: not ♥ as Ctrl-C, nor ○ as Tab, nor ← as Escape.
keys "E200" Enter
keys "'é" Space "'ß" Space "'☺" Space "'€" Space Space
bytes 27 c3 41
keys Enter
keys "D200,5" Enter
expect "0200: 82 E1 01 20 41  ... A"
keys "=1é♥○←€2" Enter
expect "12 = 12 = #18"
keys "D0,FFFFFF" Enter
keys C-s
expect "[STOPPED]"
keys C-c
expect "[CANCELLED]"

# A FIFO nobody writes to: L and @ open it at once, wait for its bytes,
# and give way to Ctrl-C; the next command runs.
mkfifo "$dir/fifo"
cancels_wait() {
    keys "$1" Enter
    sleep 0.3
    keys C-c
    keys "=$2" Enter
    expect "$2 = $2 = "
    screen | grep -A1 -F "P1U0>$1" | grep -qF "[CANCELLED]" || fail "$1 did not give way to Ctrl-C"
}
cancels_wait Lfifo 7A
cancels_wait @fifo 7B

# The monitor: a hit written into the lock file from outside shows at once
# and is taken out of the file; a snap unit spinning costs little CPU.
keys "C1234" Enter
keys "M" Enter
expect "1234 -"
echo C > "$dir/locks"
expect "1234 1234 -"
[ "$(cat "$dir/locks")" = "" ] || fail "the hit was not taken out of the lock file"
keys Escape
keys "AS M" Enter
expect "SNAP"
# The pane's own zv, not one another test runs at the same time.
zv_pid=$(pgrep -P "$(tmux -L "$sock" display -p -t main '#{pane_pid}')" | head -n 1)
cpu_before=$(awk '{print $14 + $15}' "/proc/$zv_pid/stat")
sleep 2
cpu_after=$(awk '{print $14 + $15}' "/proc/$zv_pid/stat"); echo "monitor cpu: $cpu_before -> $cpu_after" >&2
[ -n "$zv_pid" ] && [ -n "$cpu_after" ] && [ $((cpu_after - cpu_before)) -lt 40 ] || fail "the monitor used $((cpu_after - cpu_before)) ticks of CPU in 2 s"
keys C-c
expect "[CANCELLED]"
keys "T-" Enter

# ! hands the terminal over in its own modes, to a command line and to a
# shell, and takes it back raw: keys work as before afterwards. Ctrl-C
# stops the command, not the program.
tty=$(tmux -L "$sock" display -p -t main '#{pane_tty}')
keys "!echo some thing" Enter
expect "some thing"
keys "!" Enter
expect "Type 'exit' to resume ZV"
expect '(zv) $'
keys 'stty -a | grep -q -- -icanon && echo modes-raw || echo modes-cooked' Enter
expect "modes-cooked"
keys "exit" Enter
keys "=2" Left "7" Enter
expect "7 = 7  = #7"
case "$(stty -a -F "$tty")" in *-icanon*) ;; *) fail "canonical mode after !" ;; esac
keys "!sleep 30" Enter
keys C-c
expect "FAILURE EXECUTING DOS COMMAND (signal 2, Interrupt)"
keys "=3" Left "8" Enter
expect "8 = 8  = #8"

# F10's built-in definition quits without saving.
keys F10
expect "ALL-DONE"
expect "exit status 0"

if ! cmp -s "$dir/before.txt" "$dir/after.txt"; then
    echo "FAILED: the terminal modes were not restored" >&2
    exit 1
fi

# Ended by SIGTERM, the program still gives the terminal back, and ends
# its line so that what the shell says next is not run into it.
expect "ABCD = ABCD = #43981"
keys "abc"
shell_pid=$(tmux -L "$sock" display -p -t main '#{pane_pid}')
zv_pid=$(pgrep -P "$shell_pid" | head -n 1)
kill -TERM "$zv_pid"
expect "SIGNAL-DONE"
if ! cmp -s "$dir/before.txt" "$dir/after-signal.txt"; then
    echo "FAILED: the terminal modes were not restored after SIGTERM" >&2
    exit 1
fi
screen | grep -qx "P1U0>abc" || fail "no line end before the shell's text after SIGTERM"

# An interactive shell with job control.
start_job_shell

# Stopped from outside and brought back with fg, the program has its raw
# modes again and reads keys as before.
keys "$zv /n" Enter
expect "P1U0>"
keys "=12"
zv_pid=$(pgrep -P "$shell_pid" | head -n 1)
kill -TSTP "$zv_pid"
expect "Stopped"
keys "fg" Enter
sleep 0.3
modes=$(stty -a -F "$tty")
case "$modes" in *-icanon*) ;; *) fail "canonical mode after fg" ;; esac
case "$modes" in *-echo\ *) ;; *) fail "echo on after fg" ;; esac
keys Enter
expect "12 = 12 = #18"
# Ctrl-Z in a command run from ! stops the program with it; fg brings both
# back.
keys "!sleep 30; echo slept" Enter
stops=$(screen | grep -c "Stopped")
keys C-z
for i in $(seq 1 50); do
    [ "$(screen | grep -c "Stopped")" -gt "$stops" ] && break
    sleep 0.1
done
[ "$(screen | grep -c "Stopped")" -gt "$stops" ] || fail "Ctrl-Z in a command run from ! did not stop the program"
keys "fg" Enter
sleep 0.3
keys C-c
expect "FAILURE EXECUTING DOS COMMAND (signal 2, Interrupt)"
keys "=4" Left "9" Enter
expect "9 = 9  = #9"
keys F10
expect_shell

# Narrower than 80 columns: a note before the banner at start-up, and once
# more when the window narrows again after being wide; the line being
# edited goes on below the note.
tmux -L "$sock" resize-window -t job -x 60
keys clear Enter
keys "$zv /n" Enter
expect "P1U0>"
screen | head -n 3 | grep -q "^zv: window is 60 wide; needs 80 columns" || fail "no note before the banner"
tmux -L "$sock" resize-window -t job -x 100
sleep 0.3
keys "=ab"
tmux -L "$sock" resize-window -t job -x 70
expect "zv: window is 70 wide; needs 80 columns"
tmux -L "$sock" resize-window -t job -x 60
sleep 0.3
keys "c" Enter
expect "abc = ABC  = #2748"
notes=$(screen | grep -c "^zv: window is")
[ "$notes" = 2 ] || fail "the note was shown $notes times, not twice"
keys F10
expect_shell
tmux -L "$sock" resize-window -t job -x 100

# The same keys under the terminal types an operator meets; the program's
# own control sequences follow each type's entry (none at all for dumb).
n=3
for term in screen-256color linux dumb; do
    keys clear Enter
    keys "TERM=$term $zv /n" Enter
    expect "P1U0>"
    keys "=1$n$n" Home Right DC Enter
    expect "$n$n = $n$n = #"
    keys "9" Home Insert "=" Enter
    expect "9 = 9  = #9"
    keys F10
    expect_shell
    n=$((n + 1))
done
echo "terminal test passed"
