#!/bin/bash
# A lock file in the way of COM1. One left by a process that has ended, by
# a zombie, or by a live process that does not have the device open is
# stale: the program takes it over with a notice and talks to the drive. One
# whose process has the device open refuses the port with error 52 and the
# holder's pid and name, and is left alone.
set -u
E2E_NAME=stale-locks
. "$(dirname "$0")/lib/session.bash"
helpers=()
trap 'kill "${helpers[@]}" 2> /dev/null; cleanup' EXIT

start_sim
device=$(readlink -f "$link")
lock="$KLVD_LOCK_DIR/LCK..${device#/dev/}"
lock=${lock//pts\//pts_}

# lock_for PID: a lock file naming PID, as other programs write it.
lock_for() { printf '%10d\n' "$1" > "$lock"; }

# taken_over CASE PID: the program takes the stale lock of PID over.
taken_over() {
  lock_for "$2"
  rm -f "$work/status"
  start_program
  open_communications
  screen_text | grep -qF "** STALE LOCK OF PROCESS $2 REMOVED **" ||
    fail "$1: no notice that the lock of $2 was taken over"
  [ "$(tr -d ' \n' < "$lock")" = "$program_pid" ] || fail "$1: the lock does not name the program: $(cat "$lock")"
  exit_program
  [ -e "$lock" ] && fail "$1: the program left its lock file"
  echo "ok: $1"
}

sh -c 'exit 0' &
ended=$!
wait "$ended"
taken_over "a process that has ended" "$ended"

# A child that its parent never waits for stays a zombie.
bash -c 'sleep 0.1 & echo $! > "$1"; exec sleep 600' _ "$work/zombie.pid" &
helpers+=($!)
zombie_state() {
  [ -s "$work/zombie.pid" ] && [ "$(awk '{ print $3 }' "/proc/$(cat "$work/zombie.pid")/stat" 2> /dev/null)" = Z ]
}
wait_until 30 zombie_state || fail "no zombie to name in the lock"
taken_over "a zombie" "$(cat "$work/zombie.pid")"

sleep 600 &
helpers+=($!)
taken_over "a live process without the device open" "$!"

# A live holder: the device is open in it.
sleep 600 < "$device" &
holder=$!
helpers+=($holder)
lock_for "$holder"
rm -f "$work/status"
start_program
start_communications
wait_for 30 "IS LOCKED BY PROCESS $holder (sleep)" > /dev/null ||
  fail "no error naming the holder $holder"
screen_text | grep -qF "ERROR  52" || fail "the holder's lock is not error 52"
[ "$(tr -d ' \n' < "$lock")" = "$holder" ] || fail "the holder's lock was changed: $(cat "$lock")"
# The error boxes, one after the other, each closed with a key.
no_box() {
  screen_text | grep -qF "Press any key" || return 0
  tm send-keys Enter
  return 1
}
wait_until 30 no_box || fail "the error boxes did not close"
exit_program
[ "$(tr -d ' \n' < "$lock")" = "$holder" ] || fail "the holder's lock is gone after the program ended"
echo "ok: a live holder with the device open"
echo PASS
