#!/usr/bin/env bash
# However zv ends in a real terminal (a tmux pane), the terminal is left as
# it was found: its modes (stty -g the same as before, echo and canonical
# input back), the cursor shown and in the terminal's own shape, plain
# attributes, the keypad in normal mode and bracketed paste off. Ended by SIGTERM or SIGHUP in
# the middle of a command, it gives the terminal back and ends at once; when
# the terminal goes away, it ends promptly without spinning.
set -u
zv=$1
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux
start_test_dir restore

# Each case runs zv under a plain script, not an interactive shell: a shell
# with job control puts back the modes of a job killed by a signal, and
# would hide a program that does not.
cat > "$dir/run.sh" <<'SCRIPT'
name=$1
shift
cd "$(dirname "$0")/$name"
stty -g > before.txt
"$@"
echo "exit status $?"
stty -g > after.txt
stty -a > after-all.txt
echo "DONE-$name"
sleep 600
SCRIPT

export TERM=xterm-256color
# The cursor shape the terminal's own is; zv ends with it.
own_shape=$(tput Se 2>/dev/null || printf '\033[0 q')

target=""
# Wrapped lines joined: a terminal left without output processing wraps
# whatever comes after.
capture_flags=-J

# A long dump, held by Ctrl-S in the middle of its output.
pause_a_dump() {
    keys "T2764" Enter
    keys "D0,FFFFFF" Enter
    keys C-s
    expect "[STOPPED]"
}

# Starts a case in a pane of its own: zv (with the arguments given) under
# the script above, everything written to the pane logged.
start() {
    target=$1
    shift
    mkdir -p "$dir/$target"
    tmux -L "$sock" -u -f /dev/null new-session -d -s "$target" -x 100 -y 40 \
        "$clean_env bash $dir/run.sh $target $*"
    tmux -L "$sock" pipe-pane -o -t "$target" "cat >> $dir/$target/log"
    expect "P1U0>"
}

# The script's child; setsid runs zv in its place.
zv_pid() {
    local shell_pid pid
    shell_pid=$(tmux -L "$sock" display -p -t "$target" '#{pane_pid}')
    pid=$(pgrep -P "$shell_pid" | head -n 1)
    [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$zv")" ] || fail "zv is not running"
    echo "$pid"
}

# Sends the signal and waits for the script to go on after zv.
signal() {
    local pid
    pid=$(zv_pid) || exit 1
    kill "-$1" "$pid"
}

# The terminal as it was before zv started, and zv ended with the status
# given.
check_restored() {
    expect "DONE-$target"
    local d="$dir/$target"
    cmp -s "$d/before.txt" "$d/after.txt" || fail "the terminal modes were not restored: $(cat "$d/after-all.txt")"
    screen | grep -qx "exit status $1" || fail "zv did not end with status $1"
    case "$(cat "$d/after-all.txt")" in *-icanon*|*-echo\ *) fail "echo or canonical input left off" ;; esac
    local flags
    flags=$(tmux -L "$sock" display -p -t "$target" '#{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{insert_flag}')
    [ "$flags" = "1 0 0 0" ] || fail "cursor shown, keypad, cursor keys, insert mode: $flags, not 1 0 0 0"
    local log last
    log=$(cat "$d/log")
    # Whatever shape zv gave the cursor, it ends with the terminal's own,
    # and no blinking text is left switched on.
    last=$(printf '%s' "$log" | grep -ao $'\e\[[0-9] q' | tail -n 1)
    [ -z "$last" ] || [ "$last" = "$own_shape" ] || fail "the cursor shape was left at $(printf '%s' "$last" | od -c | head -n 1)"
    case "$log" in
        *$'\e[5m'*) case "${log##*$'\e[5m'}" in *$'\e[m'*|*$'\e[0m'*) ;; *) fail "blinking left on" ;; esac ;;
    esac
    # zv asks for bracketed paste; it must be off again, or the shell
    # would get the paste markers around what is pasted next.
    last=$(printf '%s' "$log" | grep -ao $'\e\[?2004[hl]' | tail -n 1)
    [ -z "$last" ] || [ "$last" = $'\e[?2004l' ] || fail "bracketed paste was left on"
    tmux -L "$sock" set-buffer "pasted-after-$target"
    tmux -L "$sock" paste-buffer -p -t "$target"
    expect "pasted-after-$target"
    screen | grep -qF "[200~" && fail "the paste after zv came with its markers"
    tmux -L "$sock" kill-session -t "$target"
}

# Waits up to 3 s for the process to end (a zombie has ended).
ended() {
    local pid=$1 i state
    for i in $(seq 1 30); do
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 0
        [ -z "$state" ] || [ "$state" = Z ] && return 0
        sleep 0.1
    done
    return 1
}

# The terminal goes away under zv: it must end, and not spin meanwhile.
check_ends_after_hangup() {
    local pid=$1 before after
    tmux -L "$sock" kill-session -t "$target"
    if ! ended "$pid"; then
        before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        sleep 1
        after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        kill -KILL "$pid"
        echo "FAILED ($target): zv still runs 3 s after its terminal went away ($((after - before)) ticks of CPU in 1 s)" >&2
        exit 1
    fi
}

# Q, after a unit was opened (the cursor changed shape meanwhile).
start quit "$zv" /n
keys "T2764" Enter
expect "Checking P1U0 as 2764"
keys IC "=1" Enter
expect "1 = 1  = #1"
keys "QN" Enter
check_restored 0

# SIGINT on a terminal ends nothing, at the prompt or in a paused dump:
# Ctrl-C is a key there, and the line half typed is still being edited.
start int-prompt "$zv" /n
keys "=1"
signal INT
keys Enter
expect "1 = 1  = #1"
pause_a_dump
signal INT
keys C-c
expect "[CANCELLED]"
keys "=2" Enter
expect "2 = 2  = #2"
keys "QN" Enter
check_restored 0

# Ctrl-Z where no shell could bring zv back (the script has no job
# control, so the system drops the stop): zv goes on editing the line,
# drawn again, and Ctrl-L draws it on a cleared screen; Q leaves the
# terminal as found.
start no-job-control "$zv" /n
keys "=12" Left
keys C-z
sleep 0.3
keys "4" Enter
expect "14 = 14 = #20"
keys "=3" C-l
keys "5" Enter
expect "35 = 35 = #53"
keys "QN" Enter
check_restored 0

# SIGHUP at the prompt, with a line half typed in insert mode.
start hup-prompt "$zv" /n
keys "=12" Home IC "3"
signal HUP
check_restored 129

# SIGTERM while a dump is paused with Ctrl-S: "[STOPPED]" blinks.
start term-paused "$zv" /n
pause_a_dump
signal TERM
check_restored 143

# SIGHUP while the feature monitor runs.
start hup-monitor "$zv" /n
keys "T2764 C1234" Enter
keys "M" Enter
expect "COMPARE"
signal HUP
check_restored 129

# SIGHUP while the overwrite question waits.
start hup-question "$zv" /n
: > "$dir/hup-question/old.bin"
keys "T2764" Enter
keys "Wold.bin" Enter
expect "OK to Overwrite existing file? (y/n):"
signal HUP
check_restored 129

# SIGTERM while a command run by ! runs: the command has the terminal in
# its own modes then.
start term-child "$zv" /n
keys "!sleep 30" Enter
sleep 0.3
signal TERM
check_restored 143

# A command and a shell run by ! that leave the terminal in a mess: the
# cursor hidden and blinking as a bar, the keypad and the cursor keys in
# application mode, the modes raw. zv takes the terminal back and, at Q,
# gives it back as it found it at the start.
start after-shell "$zv" /n
keys "!printf '\\033[?25l\\033[5 q\\033[?1h\\033=done-printf'" Enter
expect "done-printf"
keys "!" Enter
expect '(zv) $'
keys "stty raw -echo; exit" Enter
keys "=2" Left "7" Enter
expect "7 = 7  = #7"
keys "QN" Enter
check_restored 0

# The terminal goes away (the pane is closed) while a dump is paused: zv
# gets SIGHUP with the shell and ends.
start gone-paused "$zv" /n
pause_a_dump
pid=$(zv_pid) || exit 1
check_ends_after_hangup "$pid"

# The same for a zv in a session of its own, which no SIGHUP reaches: it
# reads the end of its input, cancels the dump and ends as after QN,
# without saving the unit it opened.
start gone-nosignal setsid -w "$zv" /n
pause_a_dump
pid=$(zv_pid) || exit 1
check_ends_after_hangup "$pid"
[ ! -e "$dir/gone-nosignal/ZARVO.CFG" ] || fail "the settings were saved with no one to ask"

# Likewise while the overwrite question waits.
start gone-question setsid -w "$zv" /n
: > "$dir/gone-question/old.bin"
keys "T2764" Enter
keys "Wold.bin" Enter
expect "OK to Overwrite existing file? (y/n):"
pid=$(zv_pid) || exit 1
check_ends_after_hangup "$pid"
[ ! -s "$dir/gone-question/old.bin" ] || fail "the file was overwritten with no one to ask"

# The monitor, too, ends when no one is left to press Escape.
start gone-monitor setsid -w "$zv" /n
keys "T2764 C1234" Enter
keys "M" Enter
expect "COMPARE"
pid=$(zv_pid) || exit 1
check_ends_after_hangup "$pid"

# A command run by ! that outlives the terminal: zv waits for it without
# using the processor, and ends when it does.
start gone-waiting setsid -w "$zv" /n
keys "!sleep 30" Enter
sleep 0.3
pid=$(zv_pid) || exit 1
tmux -L "$sock" kill-session -t "$target"
before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 1
after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
[ $((after - before)) -lt 5 ] || fail "zv used $((after - before)) ticks of CPU in 1 s while its command ran"
# The shell that runs the command, and the command.
child=$(pgrep -P "$pid")
kill $(pgrep -P "$child") $child
ended "$pid" || fail "zv did not end after its command"

# While a command run by ! has the terminal, the hangup goes to the
# command; zv then finds its terminal gone and ends.
start gone-child "$zv" /n
keys "!sleep 30" Enter
sleep 0.3
pid=$(zv_pid) || exit 1
check_ends_after_hangup "$pid"

echo "restore test passed"
