#!/bin/bash
# SIGHUP (the terminal went away) and SIGTERM with a modified editor: the
# text is written to SAMPLE.RESCUE in the start-up directory, the terminal is
# given back (the alternate screen left) and the program exits 128 + signal;
# the next start names the rescue file in the terminal window. Without a
# modification nothing is written.
set -u
E2E_NAME=rescue
. "$(dirname "$0")/lib/session.bash"

# open_modified_editor: VARIABLES > RECEIVE, then a changed line.
open_modified_editor() {
  tm send-keys F10 Down Down Down Enter
  wait_for 30 " <ALL VARIABLES>" > /dev/null || fail "the editor did not open on the received variables"
  wait_for 20 "KP=20" > /dev/null || fail "the editor does not show KP=20"
  tm send-keys -l "RESCUED"
  wait_for 20 "RESCUED" > /dev/null || fail "the typed text did not show"
}

# ended_by SIGNAL STATUS: the program ends with STATUS, off the alternate
# screen.
ended_by() {
  kill "-$1" "$program_pid"
  local end=$((SECONDS + 30))
  until [ -s "$work/status" ]; do
    [ "$SECONDS" -le "$end" ] || fail "SIG$1 did not end the program"
    sleep 0.1
  done
  program_pid=""
  [ "$(cat "$work/status")" = "$2" ] || fail "SIG$1 ended the program with status $(cat "$work/status")"
  [ "$(tm display-message -p '#{alternate_on}')" = 0 ] || fail "the terminal was left on the alternate screen"
}

restart() {
  tm kill-server 2> /dev/null
  rm -f "$work/status"
  start_program
  # A slow start (sanitizer builds on a loaded machine) must not eat the
  # time open_communications allows for the menu.
  wait_for 60 "START COMMUNICATIONS" > /dev/null || fail "the start-up menu did not come up again"
}

start_sim
for signal in HUP:129 TERM:143; do
  name=${signal%%:*}
  start_program
  open_communications
  open_modified_editor
  ended_by "$name" "${signal##*:}"
  [ -f "$home/SAMPLE.RESCUE" ] || fail "no rescue file after SIG$name: $(ls "$home")"
  grep -q $'^RESCUED' "$home/SAMPLE.RESCUE" || fail "the rescue file lacks the edited line"
  grep -q $'KP=20\r$' "$home/SAMPLE.RESCUE" || fail "the rescue file lacks the received lines"
  ls "$home" | grep -q 'tmp$' && fail "a temporary file was left: $(ls "$home")"

  restart
  open_communications
  wait_for 20 "THE EDITOR TEXT OF THE LAST RUN IS IN SAMPLE.RESCUE" > /dev/null ||
    fail "the next start did not mention the rescue file"
  exit_program
  rm -f "$home/SAMPLE.RESCUE"
  tm kill-server 2> /dev/null
  rm -f "$work/status"
done

# Nothing modified: nothing rescued.
start_program
open_communications
ended_by TERM 143
[ -z "$(ls "$home")" ] || fail "files were written without a modified editor: $(ls "$home")"
echo PASS
