#!/bin/bash
# The drive's device goes away under the running program and comes back: the
# terminal window announces "<path> DISCONNECTED", the program takes keys
# meanwhile and goes on running, then announces "<path> RECONNECTED" and the
# drive answers a typed command again.
set -u
E2E_NAME=unplug
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"

start_sim
start_program
open_communications
type_command "READY" "0"

# The device goes away once the program has been answered, and is back 3 s
# later on a new pty behind the same link.
unplug_drive
wait_for 30 "** $link DISCONNECTED **" > /dev/null || fail "no disconnect notice"
# Keys while the device is gone go nowhere but must not upset the program.
tm send-keys -l "X"
tm send-keys Enter
sleep 3  # the time the device is away
replug_drive

wait_for 30 "** $link RECONNECTED **" > /dev/null || fail "no reconnect notice"
kill -0 "$program_pid" 2> /dev/null || fail "the program ended while the device was gone"
[ -s "$work/status" ] && fail "the program ended while the device was gone"

type_command "P VNUM" "           1"
received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'READY\r'*$'P VNUM\r'* ]] || fail "the drive did not receive the typed commands"

exit_program
echo PASS
