#!/bin/bash
# The drive's device goes away under the running program and comes back: the
# terminal window announces "<path> DISCONNECTED", the program takes keys
# meanwhile and goes on running, then announces "<path> RECONNECTED" and the
# drive answers a typed command again.
set -u
E2E_NAME=unplug
. "$(dirname "$0")/lib/session.bash"

# The device goes away a few seconds after the start, long enough for the
# program to be connected and answered once, and is back 3 s later.
start_sim --unplug-after 8 --replug-after 3
first_pty=$(head -n 1 "$work/sim.out")
start_program
open_communications

# An answer now is one from before the unplug.
type_command "READY" "0"

wait_for 15 "** $link DISCONNECTED **" > /dev/null || fail "no disconnect notice"
kill -0 "$sim_pid" 2> /dev/null || fail "the simulator ended"
# Keys while the device is gone go nowhere but must not upset the program.
tm send-keys -l "X"
tm send-keys Enter

wait_for 15 "** $link RECONNECTED **" > /dev/null || fail "no reconnect notice"
kill -0 "$program_pid" 2> /dev/null || fail "the program ended while the device was gone"
[ -s "$work/status" ] && fail "the program ended while the device was gone"
second_pty=$(sed -n 2p "$work/sim.out")
if [ -z "$second_pty" ] || [ "$(readlink "$link")" != "$second_pty" ]; then
  fail "the simulator did not replug on a new pty (first $first_pty)"
fi

type_command "P VNUM" "           1"
received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'READY\r'*$'P VNUM\r'* ]] || fail "the drive did not receive the typed commands"

exit_program
echo PASS
