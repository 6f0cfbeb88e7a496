#!/bin/bash
# A session as a user has it, on the simulated drive's pty in an empty
# folder: the start-up screen says KLVD.CNF is missing, START COMMUNICATIONS
# opens COM1, a typed command is answered, F10 and the arrows go through all
# six menus, OPTIONS > SAVE CONFIGURATION writes KLVD.CNF, and Alt-X, Y ends
# the program with the terminal given back.
set -u
E2E_NAME=main
. "$(dirname "$0")/lib/session.bash"

start_sim
start_program
wait_for 30 "** KLVD.CNF FILE NOT FOUND **" > /dev/null || fail "no missing-file notice at start-up"
open_communications
type_command "READY" "0"

# Through the six menus with F10 and Right; each shows an entry of its own.
tm send-keys F10
for entry in "NEW     (Clr Editor)" "STOP" "PLOT     (To Screen)" "DRIVE OPMODE" "SELECT AXIS" "ERROR HISTORY" "NEW     (Clr Editor)"; do
  wait_for 30 "$entry" > /dev/null || fail "the menus did not show '$entry'"
  tm send-keys Right
done
tm send-keys Escape
wait_for 30 "Variables  Capture" > /dev/null || fail "Esc did not close the menus"

# Options is menu 5: Left from Variables wraps to Help, then to Options.
tm send-keys F10 Left Left
wait_for 30 "SAVE CONFIGURATION" > /dev/null || fail "no Options menu"
tm send-keys Down Down Down Enter
wait_for 30 "Press <Enter> to Save" > /dev/null || fail "no configuration box"
tm send-keys Enter
wait_for 30 "** THE CONFIGURATION FILE IS SAVED **" > /dev/null || fail "no saved notice"
[ -f "$home/KLVD.CNF" ] || fail "KLVD.CNF was not written"
head -n 2 "$home/KLVD.CNF" | tr -d '\r' | grep -qx "COM PORT=1" || fail "KLVD.CNF holds no COM PORT line"

exit_program
# The pane's shell is back in charge: the program's screen is gone.
screen_text | grep -qF "Variables  Capture" && fail "the program's screen stayed after it ended"
echo PASS
