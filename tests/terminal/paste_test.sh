#!/usr/bin/env bash
# Text pasted into a real terminal (a tmux pane that zv asked for bracketed
# paste): its lines run one after another at the prompt, a pasted line that
# lost characters to the line limit is refused as in a script, a paste
# made while a command runs waits for it, and the paste's markers are never
# taken as Escape, in the line editor, a question, E, M, B or the pager.
#   paste_test.sh path/to/zv
set -u
zv=$1
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux
start_test_dir paste

# 3 us an access: a fill of a 2764 takes about 4 s, of a 27512 more.
# zv starts once what the pane shows is logged.
tmux -L "$sock" -u -f /dev/null new-session -d -s main -x 100 -y 40 \
    "cd $dir && while [ ! -e log ]; do sleep 0.1; done; $clean_env ZVSIM=access@3us $zv /n; echo ZV-ENDED; sleep 60"
tmux -L "$sock" pipe-pane -o -t main "cat >> $dir/log"
target=main

# Pastes the text as a terminal does: tmux turns each LF into a CR and puts
# the markers around it, as zv asked.
paste() {
    tmux -L "$sock" set-buffer -- "$1"
    tmux -L "$sock" paste-buffer -p -t "$target"
    sleep 0.15
}

# Waits until the pane shows the text `count` times.
expect_count() {
    local text=$1 count=$2 i
    for i in $(seq 1 100); do
        [ "$(screen | grep -cF -- "$text")" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "the terminal did not show $count times: $text"
}

# A line of `length` characters that shows `value` when it runs: = and the
# value, then blanks.
line_of() { printf '=%s%*s' "$2" $(($1 - 1 - ${#2})) ''; }

expect "P1U0>"
grep -q $'\e\[?2004h' "$dir/log" || fail "bracketed paste was not asked for"

# The last length the editor takes runs; one more is refused whole, as in
# a script, and the line after it runs still.
paste "$(line_of 71 A71)
"
expect "A71 = A71"
paste "$(line_of 72 A72)
=B1
"
expect "LINE TOO LONG (AT MOST 71 CHARACTERS)"
expect "B1 = B1 = #177"
screen | grep -qF "A72 = " && fail "a pasted line of 72 characters ran"

# Cut at 71, this line would write a file readback_final_nam.
keys "T2764" Enter
expect "Checking P1U0 as 2764"
paste "=1$(printf '%50s' '')Wreadback_final_name.bin,,,Y
"
expect_count "LINE TOO LONG (AT MOST 71 CHARACTERS)" 2
ls "$dir" | grep -q readback && fail "a pasted line cut at 71 ran: $(ls "$dir")"

# Three lines while nothing runs: one after another, in order.
paste "=C1
=C2
=C3
"
expect "C3 = C3 = #195"
[ "$(screen | grep -E '^(P1U0>=C|C[0-9] = )' | tr '\n' '|')" = \
  "P1U0>=C1|C1 = C1 = #193|P1U0>=C2|C2 = C2 = #194|P1U0>=C3|C3 = C3 = #195|" ] ||
    fail "the pasted lines did not run one after another"

# The second of three too long: refused, and the third runs.
paste "=D1
$(line_of 80 D2)
=D3
"
expect "D3 = D3 = #211"
expect_count "LINE TOO LONG (AT MOST 71 CHARACTERS)" 3
screen | grep -qF "D2 = " && fail "the long pasted line ran"
screen | grep -qF "D1 = D1 = #209" || fail "the first pasted line did not run"

# A fill's cancel polls do not eat the lines pasted with it: F, then D,
# then S.
paste "F44
D0,10
S
"
expect "Filling 2000 bytes at offset 0 with 44"
expect "0000: 44 44 44 44 44 44 44 44 44 44 44 44 44 44 44 44  DDDDDDDDDDDDDDDD"
expect "Computing Checksum of 0000 - 1FFF"

# Pasted while a fill runs: the lines run after it. (The fill of a 2764
# may show nothing before it ends.)
keys "F55" Enter
sleep 0.5
[ "$(screen | grep -c "Fill Completed")" = 1 ] || fail "the fill ended before the paste came"
paste "D0,8
=E1
"
expect "E1 = E1 = #225"
screen | grep -A3 -F "Filling 2000 bytes at offset 0 with 55" | grep -qF "Fill Completed with no errors" ||
    fail "the fill did not complete before the pasted lines"
screen | grep -qF "0000: 55 55 55 55 55 55 55 55  UUUUUUUU" || fail "the pasted dump did not follow the fill"

# A Ctrl-S and a Ctrl-C typed after a paste still pause and cancel, and
# the pasted line runs after the cancelled fill.
keys "T27512" Enter
expect "Checking P1U0 as 27512"
keys "F0" Enter
expect "Filling 10000 bytes at offset 0 with 00"
paste "=E2
"
keys C-s
expect "[STOPPED]"
keys x
keys C-c
expect "[CANCELLED]"
expect "E2 = E2 = #226"

# A paste without a line end is typed into the line being edited: no
# marker erases it as an Escape would.
keys "=F"
paste "12"
keys "3" Enter
expect "F123 = F123 = #61731"

# A question waits for a typed answer: the pasted y is not one, and runs
# as a line afterwards.
: > "$dir/old.bin"
keys "Wold.bin" Enter
expect "OK to Overwrite existing file? (y/n):"
paste "y
=F2
"
sleep 0.3
[ -s "$dir/old.bin" ] && fail "the pasted y answered the question"
screen | grep -qF "F2 = F2" && fail "a pasted line ran while the question waited"
keys "n" Enter
expect "F2 = F2 = #242"
[ -s "$dir/old.bin" ] && fail "the file was overwritten"

# E's byte editor takes typed keys only.
keys "E10" Enter
expect "0010:   "
paste "=F3
"
sleep 0.3
keys "7" Enter
expect "F3 = F3 = #243"
keys "D10,1" Enter
expect "0010: 07"

# The monitor and B go on over a paste, and Escape typed ends them.
keys "C1234 M" Enter
expect "COMPARE"
paste "=F4
"
sleep 0.3
screen | grep -qF "F4 = F4" && fail "the monitor ended at the paste"
keys Escape
expect "F4 = F4 = #244"
printf 'FIRMWARE' > "$dir/fw.bin"
keys "Lfw.bin B" Enter
expect "Watching fw.bin"
paste "=F5
"
sleep 0.3
screen | grep -qF "F5 = F5" && fail "B ended at the paste"
keys Escape
expect "F5 = F5 = #245"

# The help viewer's -- MORE -- waits for Space or a typed Escape.
keys "HLINE" Enter
expect "-- MORE --"
paste "=F6
"
sleep 0.3
screen | grep -qF "F6 = F6" && fail "the help viewer ended at the paste"
keys Escape
expect "F6 = F6 = #246"

# ! gets the terminal without bracketed paste: a paste reaches the command
# as plain text. Afterwards zv asks for it again.
keys "!cat > got.txt" Enter
sleep 0.3
paste "plain text
"
keys C-d
for i in $(seq 1 50); do [ -s "$dir/got.txt" ] && break; sleep 0.1; done
[ "$(cat "$dir/got.txt")" = "plain text" ] || fail "the command got $(od -c "$dir/got.txt" | head -n 3)"
paste "=F7
"
expect "F7 = F7 = #247"

keys "QN" Enter
expect "ZV-ENDED"
last_mode() { grep -ao $'\e\[?2004[hl]' "$1" | tail -n 1; }
[ "$(last_mode "$dir/log")" = $'\e[?2004l' ] || fail "bracketed paste was left on"

# Stopped from a shell with job control (one that asks for no bracketed
# paste of its own), zv gives the terminal back without bracketed paste,
# and asks for it again after fg.
tmux -L "$sock" -u new-session -d -s job -x 100 -y 40 "$clean_env bash --norc --noprofile --noediting -i"
tmux -L "$sock" pipe-pane -o -t job "cat >> $dir/job.log"
target=job
keys "cd $dir && $zv /n" Enter
expect "P1U0>"
zv_pid=$(pgrep -P "$(tmux -L "$sock" display -p -t job '#{pane_pid}')" | head -n 1)
[ -n "$zv_pid" ] || fail "zv is not running"
kill -TSTP "$zv_pid"
expect "Stopped"
[ "$(last_mode "$dir/job.log")" = $'\e[?2004l' ] || fail "bracketed paste was left on while stopped"
keys "fg" Enter
sleep 0.3
[ "$(last_mode "$dir/job.log")" = $'\e[?2004h' ] || fail "bracketed paste was not asked for after fg"
paste "=F8
"
expect "F8 = F8 = #248"
keys "QN" Enter
echo "paste test passed"
