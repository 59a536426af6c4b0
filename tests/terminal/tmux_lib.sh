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

# What zv runs under in the pane: none of the operator's zv settings, a
# plain shell for !, and a known terminal.
clean_env="env -u ZARVO -u ZVD -u ZVIO -u ZVSIM -u ZVTRACE -u ZVLOCKS -u ZVSTATUS -u ESCDELAY -u PS1 -u PROMPT SHELL=/bin/sh LC_ALL=C.UTF-8 TERM=xterm-256color"
