#!/usr/bin/env bash
# The help viewer and the monitor in a real terminal (a tmux pane): in a
# window of fewer than 25 rows a help page breaks where the page and its
# prompt still fit, counted anew after a resize; from 25 rows on the pages
# are the file's. The note that the window is too narrow never lands in a
# help page or in the monitor: it comes after the page, and after M.
#   pager_test.sh path/to/zv
set -u
zv=$(realpath "$1")
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux mkfifo
start_test_dir pager
cd "$dir" || exit 1

# A help file of its own beside a link to the program (looked in before
# the program's own directory): topic T, two pages of 22 lines each.
mkdir bin fifo
ln -s "$zv" bin/zv
ln -s "$zv" fifo/zv
{
    echo "#T"
    for i in $(seq -w 1 22); do echo "L$i"; done
    echo "#"
    for i in $(seq 23 44); do echo "L$i"; done
} > bin/ZARVO.HLP

tmux -L "$sock" -u -f /dev/null new-session -d -s main -x 100 -y 12 "cd $dir && $clean_env bin/zv /n; sleep 600"
target=main

# The row (from 1) of the first line that is exactly the text, 0 when none.
row_of() { screen | grep -nx -- "$1" | head -n 1 | cut -d: -f1 | grep . || echo 0; }
shows() { [ "$(row_of "$1")" != 0 ]; }
# Lines $1 to $2 are all on the screen, and $3 (if given) is not.
page_is() {
    local i
    for i in $(seq -w "$1" "$2"); do shows "L$i" || fail "L$i is not on the screen"; done
    if [ $# -gt 2 ]; then ! shows "L$3" || fail "L$3 is on the screen before its page"; fi
}
at_more() { expect "-- MORE -- (Press SPACE or ESC)"; }
resize() { tmux -L "$sock" resize-window -t main "$@"; sleep 0.3; }

expect "P1U0>"

# 12 rows: 9 lines a page; the command line stays in sight above the first.
keys "HT" Enter
at_more
page_is 01 09 10
shows "P1U0>HT" || fail "the command line scrolled off with the first page"

# Made taller, the next page is the rest of the file's page (13 lines);
# made short again, 9 lines once more.
resize -y 30
keys Space
at_more
page_is 10 22 23
resize -y 12
keys Space
at_more
page_is 23 31 32
keys Escape
expect "P1U0>"

# 30 rows: the file's page of 22 lines, with the command line above it.
resize -y 30
keys "HT" Enter
at_more
page_is 01 22 23
[ "$(row_of "P1U0>HT")" -lt "$(row_of L01)" ] || fail "the command line is not above the page"
keys Escape
expect "P1U0>"
keys "QN" Enter

# The narrow note during a help page: a page read from a FIFO comes in two
# parts; the window narrows between them. The note waits for the page's
# end and comes before its prompt.
mkfifo fifo/ZARVO.HLP
( printf '#T\nF01\nF02\n'; sleep 2; printf 'F03\n#\nF04\n' ) > fifo/ZARVO.HLP &
writer=$!
tmux -L "$sock" respawn-window -k -t main "cd $dir && $clean_env fifo/zv /n; sleep 600"
resize -x 100 -y 30
expect "P1U0>"
keys "HT" Enter
expect "F02"
resize -x 60
! screen | grep -q "^zv: window is" || fail "the note came in the middle of the page"
at_more
note="zv: window is 60 wide; needs 80 columns"
expect "$note"
[ "$(row_of F03)" -lt "$(row_of "$note")" ] || fail "the note is not after the page"
[ "$(row_of "$note")" -lt "$(row_of "-- MORE -- (Press SPACE or ESC)")" ] || fail "the note is not before the prompt"
keys Space
expect "F04"
wait "$writer"

# During M: the note waits until the monitor ends, and comes below it.
notes() { screen | grep -c "^zv: window is"; }
resize -x 100
keys "T2764 C1234" Enter
keys "M" Enter
expect "P1:U0"
resize -x 60
sleep 0.5
[ "$(notes)" = 1 ] || fail "the note came during the monitor"
keys Escape
for i in $(seq 1 50); do [ "$(notes)" = 2 ] && break; sleep 0.1; done
[ "$(notes)" = 2 ] || fail "no note after the monitor"
last_note=$(screen | grep -n "^zv: window is" | tail -n 1 | cut -d: -f1)
[ "$last_note" -gt "$(row_of "1234 -")" ] || fail "the note is not below the monitor"
[ "$(screen | sed -n "$((last_note + 1))p")" = "P1U0>" ] || fail "the prompt does not follow the note"
keys "QN" Enter
exit 0
