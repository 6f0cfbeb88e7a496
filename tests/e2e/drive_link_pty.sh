#!/bin/bash
# The program on the simulated drive's pty, in a tmux pane of its own: COM1
# opens at 9600 baud, a typed command reaches the drive (its log) and comes
# back as echo, answer and prompt in the terminal window, and Alt-X ends the
# program with status 0.
set -u
E2E_NAME=link
. "$(dirname "$0")/lib/session.bash"

start_sim
start_program
open_communications

type_command "READY" "0"
type_command "P VNUM" "           1"

received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'READY\r'*$'P VNUM\r'* ]] || fail "the drive did not receive the typed commands"

exit_program
echo PASS
