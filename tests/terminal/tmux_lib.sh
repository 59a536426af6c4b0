# Shared by the tmux tests: sourced after `zv=...` is set.

# Fails the test when a tool it needs is missing.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is not installed" >&2
            exit 1
        fi
    done
}

# A working directory and a tmux server of the test's own, both removed at
# the end whatever happens.
#   start_test_dir name       sets dir and sock
start_test_dir() {
    dir=$(mktemp -d "/tmp/zv-$1-XXXXXX")
    sock="zv-$1-$$"
    trap 'tmux -L "$sock" kill-server >/dev/null 2>&1; rm -rf "$dir"' EXIT
}

# What zv runs under in the pane: none of the operator's zv settings, the
# simulated units asked for by name (so no notice of them shows), a plain
# shell for !, and a known terminal.
clean_env="env -u ZARVO -u ZVD -u ZVSIM -u ZVTRACE -u ZVLOCKS -u ZVSTATUS -u ESCDELAY -u PS1 -u PROMPT ZVIO=sim SHELL=/bin/sh LC_ALL=C.UTF-8 TERM=xterm-256color"

# The pane under test is $target. A script that needs wrapped lines joined
# sets capture_flags=-J.
capture_flags=""
screen() { tmux -L "$sock" capture-pane -p $capture_flags -t "$target"; }

fail() {
    echo "FAILED${target:+ ($target)}: $1" >&2
    echo "---- screen:" >&2
    screen >&2
    exit 1
}

# Waits until the pane shows the text.
expect() {
    local text=$1 i
    for i in $(seq 1 100); do
        if screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    fail "the terminal never showed: $text"
}

keys() { tmux -L "$sock" send-keys -t "$target" "$@"; sleep 0.15; }

# An interactive shell with job control in a session "job" of its own, in
# $dir: sets target, tty and shell_pid.
start_job_shell() {
    tmux -L "$sock" -u -f /dev/null new-session -d -s job -x 100 -y 40 "$clean_env bash --norc --noprofile -i"
    target=job
    tty=$(tmux -L "$sock" display -p -t job '#{pane_tty}')
    shell_pid=$(tmux -L "$sock" display -p -t job '#{pane_pid}')
    keys "cd $dir" Enter
    asked=0
}

# Waits until the job shell has the terminal again: only it works out the sum.
expect_shell() {
    asked=$((asked + 1))
    keys "echo \$(( $asked * 1000 + 1 ))-shell" Enter
    expect "$((asked * 1000 + 1))-shell"
}
