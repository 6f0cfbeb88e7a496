#!/bin/bash
# A terminate signal while SETUP > DRIVE FEEDBACK jogs the motor: before the
# program ends, the drive gets the jog stopped ("J 0") and is disabled
# ("DIS"), as leaving the screen would do, the lock is given back and the
# status is 128 + the signal. A hang-up that comes twice (as from the kernel
# and from the shell) still waits for those steps.
set -u
E2E_NAME=terminate_jog
. "$(dirname "$0")/lib/session.bash"

# delivered PID SIGNAL: SIGNAL is not pending for PID (or PID is gone).
delivered() {
  local mask=$((1 << ($(kill -l "$2") - 1))) key value
  while read -r key value; do
    case $key in
      SigPnd: | ShdPnd:) (((0x$value & mask) == 0)) || return 1 ;;
    esac
  done < "/proc/$1/status" 2> /dev/null
  return 0
}

for signals in TERM HUP "HUP HUP"; do
  signal=${signals%% *}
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
  # Each signal is delivered before the next is sent: two of a kind sent
  # at once would arrive as one.
  for each in $signals; do
    kill -"$each" "$program_pid"
    wait_until 10 delivered "$program_pid" "$each" || fail "SIG$each stayed pending"
  done
  ended() { [ -s "$work/status" ] || ! kill -0 "$program_pid" 2> /dev/null; }
  wait_until 30 ended || fail "SIG$signal did not end the program"
  # What the drive got after the jog, as the simulator logged it, a line at
  # each carriage return or Esc (the signal may come in the middle of a poll:
  # the program drops that part line with an Esc before it stops the jog).
  sent_lines() { tr '\r\033' '\n\n' < "$log"; }
  stopped() { sent_lines | sed -n '/^J 10$/,$p' | grep -qx "DIS"; }
  wait_until 15 stopped ||
    fail "SIG$signals: after the jog the drive got: $(sent_lines | sed -n '/^J 10$/,$p' | tr '\n' ' ')"
  after=$(sent_lines | sed -n '/^J 10$/,$p' | grep -v '^P PFB' | grep -v '^$' | tr '\n' ' ')
  grep -qF "J 0 DIS" <<< "$after" || fail "SIG$signals: the jog was not stopped before the disable: $after"
  [ -z "$(ls -A "$KLVD_LOCK_DIR")" ] || fail "SIG$signal left the lock: $(ls -A "$KLVD_LOCK_DIR")"
  status_written() { [ -s "$work/status" ]; }
  wait_until 15 status_written || fail "SIG$signal: no exit status was written"
  expected=$((128 + $(kill -l "$signal")))
  [ "$(cat "$work/status")" = "$expected" ] ||
    fail "$signals: the exit status was $(cat "$work/status"), not $expected"
  echo "ok: SIG$signals while jogging: $after"
  program_pid=""
  tm kill-server 2> /dev/null
  kill -TERM "$sim_pid" 2> /dev/null
  wait "$sim_pid" 2> /dev/null
  sim_pid=""
done
echo PASS
