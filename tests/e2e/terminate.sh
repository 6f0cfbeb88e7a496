#!/bin/bash
# The port and the terminal are given back on every way out. The program
# runs from an interactive shell in a tmux pane, as a user starts it, with
# its lock files in a folder of this test: while COM1 is open the lock file
# names the program; after Alt-X, SIGHUP, SIGTERM, SIGINT or SIGQUIT it is
# gone, the exit status is 0 or 128 + signal, the shell's prompt is back on
# the normal screen and the terminal's modes are those it had before. The
# pane closed under the program (a terminal window closed) removes the lock
# too. Batch mode (with and without a terminal) and --dump that run to their
# end remove it; ended by SIGTERM without a terminal they remove it too and
# leave the drive an escape after the last line they sent.
set -u
E2E_NAME=terminate
. "$(dirname "$0")/lib/session.bash"
locks="$work/locks"
mkdir "$locks"
prompt='KLVD-READY$'

lock_files() { ls -A "$locks"; }

# start_from_shell: a shell in the pane, the terminal's modes noted, then the
# program; its status and the modes afterwards are written down by the shell.
start_from_shell() {
  rm -f "$work/status" "$work/stty.before" "$work/stty.after"
  tm new-session -d -x 80 -y 25 -c "$home" \
    "env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color PS1='$prompt ' bash --norc --noprofile -i"
  wait_for 15 "$prompt" > /dev/null || fail "the shell's prompt did not come up"
  local shell_pid
  shell_pid=$(tm display-message -p '#{pane_pid}')
  tm send-keys -l "stty -g > '$work/stty.before'; KLVD_LOCK_DIR='$locks' KLVD_COM1='$link' '$bin'; echo \$? > '$work/status.tmp'; stty -g > '$work/stty.after'; mv '$work/status.tmp' '$work/status'"
  tm send-keys Enter
  program_pid=""
  local end=$((SECONDS + 15))
  until [ -n "$program_pid" ]; do
    [ "$SECONDS" -le "$end" ] || fail "cannot find the program's process"
    program_pid=$(pgrep -P "$shell_pid" -x kelvadrome)
    sleep 0.05
  done
}

# holds_lock: exactly one lock file, naming the program.
holds_lock() {
  local files
  files=$(lock_files)
  [ "$(wc -w <<< "$files")" = 1 ] || fail "expected one lock file while COM1 is open, found: '$files'"
  [ "$(tr -d ' \n' < "$locks/$files")" = "$program_pid" ] ||
    fail "the lock file $files names '$(cat "$locks/$files")', not the program ($program_pid)"
}

# given_back HOW STATUS: the program ended with STATUS and left everything
# as it found it.
given_back() {
  local end=$((SECONDS + 20))
  until [ -s "$work/status" ]; do
    [ "$SECONDS" -le "$end" ] || fail "$1 did not end the program"
    sleep 0.1
  done
  program_pid=""
  [ "$(cat "$work/status")" = "$2" ] || fail "$1 ended the program with status $(cat "$work/status"), not $2"
  [ -z "$(lock_files)" ] || fail "$1 left the lock file: $(lock_files)"
  [ "$(tm display-message -p '#{alternate_on}')" = 0 ] || fail "$1 left the terminal on the alternate screen"
  cmp -s "$work/stty.before" "$work/stty.after" ||
    fail "$1 left the terminal's modes changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
  wait_for_prompt "$1"
  tm kill-server 2> /dev/null
}

# wait_for_prompt HOW: the pane's last line is the shell's prompt again.
wait_for_prompt() {
  local end=$((SECONDS + 15))
  until [ "$(screen_text | grep -v '^$' | tail -n 1)" = "$prompt" ]; do
    [ "$SECONDS" -le "$end" ] || fail "after $1 the shell's prompt is not back"
    sleep 0.1
  done
}

start_sim

start_from_shell
open_communications
holds_lock
tm send-keys M-x
wait_for 15 "ARE YOU SURE YOU WANT TO EXIT TO DOS ?" > /dev/null || fail "Alt-X did not ask"
tm send-keys y
given_back Alt-X 0

for signal in HUP:129 TERM:143 INT:130 QUIT:131; do
  start_from_shell
  open_communications
  holds_lock
  kill "-${signal%%:*}" "$program_pid"
  given_back "SIG${signal%%:*}" "${signal##*:}"
done

# The window closed: the terminal is gone with the pane.
start_from_shell
open_communications
holds_lock
pid=$program_pid
tm kill-server
end=$((SECONDS + 20))
while kill -0 "$pid" 2> /dev/null; do
  [ "$SECONDS" -le "$end" ] || fail "the program outlived its closed terminal"
  sleep 0.1
done
program_pid=""
[ -z "$(lock_files)" ] || fail "the closed terminal left the lock file: $(lock_files)"

# Batch mode on the terminal, to its end.
printf 'KP=25\r\nKV=310\r\n' > "$home/SHORT.DVA"
rm -f "$work/status"
tm new-session -d -x 80 -y 25 -c "$home" \
  "env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color KLVD_LOCK_DIR='$locks' KLVD_COM1='$link' '$bin' /LSHORT.DVA; echo \$? > '$work/status'"
wait_for 30 "IS IT OK TO BEGIN TRANSMITTING ALL VARIABLES" > /dev/null ||
  fail "batch mode on the terminal did not ask to transmit"
tm send-keys y
end=$((SECONDS + 60))
until [ -s "$work/status" ]; do
  [ "$SECONDS" -le "$end" ] || fail "batch mode on the terminal did not end"
  sleep 0.1
done
[ "$(cat "$work/status")" = 0 ] || fail "batch mode on the terminal ended with status $(cat "$work/status")"
[ -z "$(lock_files)" ] || fail "batch mode on the terminal left the lock file: $(lock_files)"
tm kill-server

# Without a terminal, to the end.
for run in "/LSHORT.DVA" "--dump $work/short-dump.dva"; do
  # shellcheck disable=SC2086 # the run's words
  (cd "$home" && KLVD_LOCK_DIR="$locks" KLVD_COM1="$link" "$bin" $run < /dev/null > "$work/run.out" 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "'$run' without a terminal ended with status $status: $(cat "$work/run.out")"
  [ -z "$(lock_files)" ] || fail "'$run' without a terminal left the lock file: $(lock_files)"
done

# Without a terminal: ended mid-transfer by SIGTERM.
kill -TERM "$sim_pid"
wait "$sim_pid" 2> /dev/null
rm -f "$link"
start_sim --variables 400
awk 'BEGIN { for (i = 1; i <= 400; i++) printf "KP=%d\r\n", i }' > "$home/LONG.DVA"

# headless_ended_by_term NAME SEEN ARGS...: the program without a terminal,
# SIGTERM once the drive has received SEEN.
headless_ended_by_term() {
  local name=$1 seen=$2
  shift 2
  : > "$log"
  (cd "$home" && KLVD_LOCK_DIR="$locks" KLVD_COM1="$link" exec "$bin" "$@" \
    < /dev/null > "$work/$name.out" 2> "$work/$name.err") &
  local pid=$! end=$((SECONDS + 30))
  until grep -qF -- "$seen" "$log"; do
    [ "$SECONDS" -le "$end" ] || fail "$name: the drive never received '$seen': $(cat "$work/$name.err")"
    kill -0 "$pid" 2> /dev/null || fail "$name ended early: $(cat "$work/$name.out" "$work/$name.err")"
    sleep 0.05
  done
  [ -n "$(lock_files)" ] || fail "$name: no lock file while the port is open"
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  [ "$status" = 143 ] || fail "$name: SIGTERM ended it with status $status"
  [ -z "$(lock_files)" ] || fail "$name: SIGTERM left the lock file: $(lock_files)"
  ls "$home" | grep -q RESCUE && fail "$name: a run without a terminal wrote a rescue file: $(ls "$home")"
  # The simulator logs what it reads, maybe after the program has ended.
  local until=$((SECONDS + 15))
  until [ "$(tail -c 1 "$log" | od -An -tx1 | tr -d ' ')" = 1b ]; do
    [ "$SECONDS" -le "$until" ] ||
      fail "$name: the drive's last byte is not an escape: $(tail -c 20 "$log" | od -c)"
    sleep 0.05
  done
}
headless_ended_by_term batch "KP=30" /LLONG.DVA
headless_ended_by_term dump "DUMP" --dump "$work/dump.dva"
echo PASS
