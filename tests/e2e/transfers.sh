#!/bin/bash
# Variable transfers on the simulated drive's pty, with 500 extra variables
# so the listing is long: RECEIVE brings the drive's DUMP into the editor, an
# edited value is transmitted back line by line and the drive holds it; then
# a capture of a typed command opens in the editor when it stops.
set -u
E2E_NAME=transfers
. "$(dirname "$0")/lib/session.bash"

start_sim --variables 500
start_program
open_communications

# VARIABLES > RECEIVE (From HX).
tm send-keys F10 Down Down Down Enter
wait_for 30 " <ALL VARIABLES>" > /dev/null || fail "the editor did not open on the received variables"
screen_text | sed -n 2p | grep -qF "LINE=" || fail "no LINE= on the editor's border"
for line in " ACC=1000" " ADDR=0" " KP=20"; do
  wait_line 20 "$line" || fail "the editor does not show '$line'"
done

# ACC, ADDR, DEC, ECHO, ENCOUT, ICONT, ILIM, KP: KP=20 becomes KP=25.
tm send-keys Down Down Down Down Down Down Down End BSpace 5
wait_line 20 " KP=25" || fail "the edit of KP did not show"
tm send-keys Escape
wait_for 30 "THE EDITOR HAS BEEN MODIFIED" > /dev/null || fail "no save question after Esc"
tm send-keys n
wait_for 30 "IS IT OK TO BEGIN TRANSMITTING ALL VARIABLES TO THE HX ?" > /dev/null ||
  fail "no question before transmitting"
tm send-keys y
wait_for 60 "** ALL VARIABLES TRANSMITTED TO THE HX **" > /dev/null || fail "the transmission did not end"
wait_for 30 "-->" > /dev/null || fail "no prompt after the transmission"
type_command "KP" "25"

received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'\rKP=25\r'* ]] || fail "the drive did not receive the line KP=25"
[[ "$received" == *$'\rV0500=500\r'* ]] || fail "the listing's last line was not transmitted"
[[ "$received" != *"KP=20"* ]] || fail "the unedited KP=20 was transmitted"

# CAPTURE > START, a command, CAPTURE > STOP: the capture opens in the editor.
tm send-keys M-c Down Enter
wait_for 30 "IS IT OK TO START COMMUNICATIONS CAPTURE ?" > /dev/null || fail "no capture question"
tm send-keys y
wait_for 30 "** HX COMMUNICATIONS CAPTURE TO EDITOR **" > /dev/null || fail "the capture did not start"
type_command "READY" "0"
tm send-keys M-c Down Down Enter
wait_for 30 " <CAPTURE DATA>" > /dev/null || fail "the editor did not open on the capture"
wait_line 20 " -->READY" || fail "the capture lacks the command line"
wait_line 20 " 0" || fail "the capture lacks the answer"
tm send-keys Escape
wait_for 30 "THE EDITOR HAS BEEN MODIFIED" > /dev/null || fail "no save question after the capture"
tm send-keys n
wait_for 30 "** DATA CAPTURE TO EDITOR STOPPED **" > /dev/null || fail "no notice of the stopped capture"

exit_program
echo PASS
