#!/usr/bin/env bash
# A long transfer in a real terminal (a tmux pane), on simulated units as
# slow as real ones: the progress line shows while the work goes on, Ctrl-S
# and Ctrl-C act on it, and only the command's own lines stay behind.
set -u
zv=$1
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux
start_test_dir progress

# 3 us an access: a 64 KB fill takes about 4 s.
tmux -L "$sock" -u -f /dev/null new-session -d -s main -x 100 -y 40 \
    "cd $dir && $clean_env ZVIO=sim ZVSIM=access@3us $zv /n; sleep 60"
target=main

# The line after the one holding $1, as the pane shows it.
line_after() { screen | grep -A1 -F -- "$1" | tail -n 1; }

expect "P1U0>"
keys "T27512" Enter
expect "Checking P1U0 as 27512"

keys "F55" Enter
expect "Filling 10000 bytes at offset 0 with 55"
expect " of 10000 bytes"
case "$(line_after "with 55")" in
    "Filling "[0-9A-F]*" of 10000 bytes") ;;
    *) fail "no progress line below the fill's first line" ;;
esac
expect "Fill Completed with no errors"
[ "$(line_after "with 55")" = "Fill Completed with no errors" ] || fail "the result line is not alone on its row"
screen | grep -qF " of 10000 bytes" && fail "the progress line was left on the screen"

# Ctrl-S takes the line's place with [STOPPED]; after a key it comes back,
# and Ctrl-C then cancels on a clean row.
keys "F0" Enter
expect "Filling 10000 bytes at offset 0 with 00"
expect " of 10000 bytes"
keys C-s
expect "[STOPPED]"
[ "$(line_after "with 00")" = "[STOPPED]" ] || fail "[STOPPED] shares its row"
keys x
expect " of 10000 bytes"
keys C-c
expect "[CANCELLED]"
[ "$(line_after "with 00")" = "[CANCELLED]" ] || fail "[CANCELLED] shares its row"
case "$(line_after "[CANCELLED]")" in
    "Fill Incomplete "*" bytes filled with #0 corrected RAM write error(s)") ;;
    *) fail "the incomplete line does not follow [CANCELLED]" ;;
esac
screen | grep -qF " of 10000 bytes" && fail "the progress line was left on the screen"

# A window made narrower during the fill: the note about it has a row of
# its own, the line comes back below it, and no copy of it stays behind.
keys "F55" Enter
expect " of 10000 bytes"
tmux -L "$sock" resize-window -t main -x 60
note="zv: window is 60 wide; needs 80 columns"
expect "$note"
back=0
for i in $(seq 1 30); do
    case "$(line_after "$note")" in
        "Filling "[0-9A-F]*" of 10000 bytes")
            back=1
            break
            ;;
    esac
    sleep 0.1
done
[ $back = 1 ] || fail "the progress line did not come back below the note"
# The first fill's result line is on the screen as well.
for i in $(seq 1 100); do
    [ "$(screen | grep -c "Fill Completed with no errors")" -ge 2 ] && break
    sleep 0.1
done
[ "$(line_after "$note")" = "Fill Completed with no errors" ] || fail "the result line does not follow the note"
screen | grep -qF " of 10000 bytes" && fail "the progress line was left on the screen"

keys "QN" Enter
exit 0
