#!/bin/bash
# A terminate signal while SETUP > DRIVE FEEDBACK jogs the motor: before the
# program ends, the drive gets the jog stopped ("J 0") and is disabled
# ("DIS"), as leaving the screen would do, and the lock is given back.
set -u
E2E_NAME=terminate_jog
. "$(dirname "$0")/lib/session.bash"

for signal in TERM HUP; do
  : > "$log"
  rm -f "$work/status"
  start_sim
  start_program
  open_communications
  tm send-keys M-e
  wait_for 30 "DRIVE FEEDBACK" > /dev/null || fail "the Setup menu did not open"
  tm send-keys Down Down Down Down Enter
  wait_for 20 "NEXT JOG SPEED =        10" > /dev/null || fail "the feedback screen did not open"
  tm send-keys F7
  jogging() { grep -aqF $'J 10\r' "$log"; }
  wait_until 30 jogging || fail "the drive was never told to jog"
  kill -"$signal" "$program_pid"
  ended() { [ -s "$work/status" ] || ! kill -0 "$program_pid" 2> /dev/null; }
  wait_until 30 ended || fail "SIG$signal did not end the program"
  # What the drive got after the jog, as the simulator logged it, a line at
  # each carriage return or Esc (the signal may come in the middle of a poll:
  # the program drops that part line with an Esc before it stops the jog).
  sent_lines() { tr '\r\033' '\n\n' < "$log"; }
  stopped() { sent_lines | sed -n '/^J 10$/,$p' | grep -qx "DIS"; }
  wait_until 15 stopped ||
    fail "SIG$signal: after the jog the drive got: $(sent_lines | sed -n '/^J 10$/,$p' | tr '\n' ' ')"
  after=$(sent_lines | sed -n '/^J 10$/,$p' | grep -v '^P PFB' | grep -v '^$' | tr '\n' ' ')
  grep -qF "J 0 DIS" <<< "$after" || fail "SIG$signal: the jog was not stopped before the disable: $after"
  [ -z "$(ls -A "$KLVD_LOCK_DIR")" ] || fail "SIG$signal left the lock: $(ls -A "$KLVD_LOCK_DIR")"
  echo "ok: SIG$signal while jogging: $after"
  program_pid=""
  tm kill-server 2> /dev/null
  kill -TERM "$sim_pid" 2> /dev/null
  wait "$sim_pid" 2> /dev/null
  sim_pid=""
done
echo PASS
