#!/bin/bash
# A transmit of the editor meets a fault on the link: the drive goes silent
# in the middle, or its device is unplugged in the middle and plugged back.
# The transmit ends within its time-outs with its notice, and the program
# goes on answering commands afterwards.
set -u
E2E_NAME=faults-transmit
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"

# receive_then_transmit: receives the listing, changes nothing, leaves the
# editor and starts the transmit (500 extra lines: many seconds at 9600).
receive_then_transmit() {
  receive_menu
  local end=$((SECONDS + 60))
  until editor_open; do
    [ "$SECONDS" -le "$end" ] || fail "the editor did not open on the received variables"
    sleep 0.1
  done
  wait_for 20 "KP=20" > /dev/null || fail "the received listing is not in the editor"
  tm send-keys -l "; MARK"
  tm send-keys Escape
  until_shown 30 "THE EDITOR HAS BEEN MODIFIED"
  tm send-keys n
  until_shown 30 "IS IT OK TO BEGIN TRANSMITTING ALL VARIABLES TO THE HX ?"
  tm send-keys y
  until_shown 20 "TRANSMITTING ALL VARIABLES TO HX"
}

aborted="ALL VARIABLES TRANSMIT OPERATION ABORTED"

# mid_transmit: the drive has taken the first hundred lines of the
# transmit, so the fault that follows strikes in its middle.
mid_transmit() {
  wait_until 60 grep -qaF $'V0100=100\r' "$log" || fail "the transmit did not get going"
}
# not_done: the transmit had not ended before the fault.
not_done() {
  grep -qaF $'V0500=500\r' "$log" && fail "the transmit was complete before the fault"
  return 0
}

start_sim --variables 500
start_program
open_communications
receive_then_transmit
mid_transmit
freeze_drive
not_done
start=$SECONDS
until_shown 20 "RESPONSE TIMEOUT - $aborted"
echo "silent mid-transmit: aborted after $((SECONDS - start)) s"
thaw_drive
still_working
exit_program
stop_all

# Unplugged a few seconds into the transmit, plugged back 3 s later.
start_sim --variables 500
start_program
open_communications
receive_then_transmit
mid_transmit
unplug_drive
not_done
until_shown 20 "$link DISCONNECTED"
start=$SECONDS
until_shown 20 "$aborted"
echo "unplugged mid-transmit: aborted after $((SECONDS - start)) s"
sleep 3  # the time the device is away
replug_drive
until_shown 20 "$link RECONNECTED"
still_working
exit_program
stop_all
echo PASS
