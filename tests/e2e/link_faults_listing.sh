#!/bin/bash
# A listing (VARIABLES > RECEIVE) meets a fault on the link: the drive goes
# silent in the middle, the device is unplugged in the middle and plugged
# back, the drive echoes wrongly, answers ERR or never prompts. Each receive
# ends within its time-outs with its notice, and the program goes on
# answering commands afterwards.
set -u
E2E_NAME=faults-listing
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"

aborted="RECEIVE OPERATION ABORTED"

# mid_listing: the window's dots (one a line received) show that the
# listing is coming in, so the fault that follows strikes in its middle.
listing_dots() { screen_text | grep -qE '^[.]{20}'; }
mid_listing() {
  wait_until 60 listing_dots || fail "the listing did not get going"
}
# not_done: the listing had not ended before the fault.
not_done() {
  screen_text | grep -qF "ALL VARIABLES RECEIVED FROM HX" && fail "the listing was complete before the fault"
  return 0
}

# receive_when_taken: F10 until the Variables menu is open (the opening's own
# checks may still take the keys, or leave a box that the key closes), then
# its RECEIVE.
receive_when_taken() {
  local end=$((SECONDS + 60))
  until screen_text | grep -qF "RECEIVE (From HX)"; do
    [ "$SECONDS" -le "$end" ] || fail "the Variables menu did not open with the fault $fault"
    [ -s "$work/status" ] && fail "the program ended with the fault $fault"
    tm send-keys F10
    wait_until 2 eval 'screen_text | grep -qF "RECEIVE (From HX)"'
  done
  tm send-keys Down Down Down Enter
}

# Silent mid-listing: 500 extra variables take several seconds at 9600 baud.
start_sim --variables 500
start_program
open_communications
receive_menu
wait_for 30 "RECEIVING ALL VARIABLES FROM HX" > /dev/null || fail "the receive did not start"
mid_listing
freeze_drive
not_done
start=$SECONDS
until_shown 20 "RESPONSE TIMEOUT - ALL VARIABLES $aborted"
echo "silent mid-listing: aborted after $((SECONDS - start)) s"
thaw_drive
still_working
exit_program
stop_all

# Unplugged mid-listing, plugged back 3 s later.
start_sim --variables 500
start_program
open_communications
receive_menu
wait_for 30 "RECEIVING ALL VARIABLES FROM HX" > /dev/null || fail "the receive did not start"
mid_listing
unplug_drive
not_done
until_shown 20 "$link DISCONNECTED"
start=$SECONDS
until_shown 20 "$aborted"
echo "unplugged mid-listing: aborted after $((SECONDS - start)) s"
editor_open && fail "the receive of a listing cut off by an unplug opened the editor"
sleep 3  # the time the device is away
replug_drive
until_shown 20 "$link RECONNECTED"
still_working
exit_program
stop_all

# Faults from the start: the receive ends (aborted, or with whatever the
# drive listed) and the program keeps running.
for fault in silent no-echo garbled-echo no-prompt err; do
  start_sim --fault "$fault"
  start_program
  start_communications
  receive_when_taken
  start=$SECONDS
  end=$((SECONDS + 60))
  until editor_open || screen_text | grep -qF "$aborted"; do
    [ "$SECONDS" -le "$end" ] || fail "the receive did not end with the fault $fault"
    close_box "$(screen_text)" && sleep 0.5
    sleep 0.2
  done
  echo "fault $fault: $(editor_open && echo editor || echo aborted) after $((SECONDS - start)) s"
  if editor_open; then
    tm send-keys Escape
    until_shown 20 "THE EDITOR HAS BEEN MODIFIED" "IS IT OK TO BEGIN" "-->"
  fi
  kill -0 "$program_pid" 2> /dev/null || fail "the program ended after the fault $fault"
  stop_all
done
echo PASS
