#!/bin/bash
# An RS-485 line with three simulated drives (axes 0, 1 and 2) on one pty:
# Options-SELECT AXIS addresses one of them and every later command reaches
# only that one. A gain set on axis 1 is not seen on axis 2 and is still
# there when axis 1 is selected again; each command gets one echo and one
# answer, never a second drive's.
set -u
E2E_NAME=multidrop
. "$(dirname "$0")/lib/session.bash"

# select_axis A: Options (F10, Left twice from Variables), SELECT AXIS, A,
# and the addressed drive's echo of the addressing command and its prompt.
# The window is cleared first, so that every exchange seen afterwards,
# this one's too, is new (the same command is asked of an axis twice).
select_axis() {
  clear_window
  tm send-keys F10 Left Left
  wait_for 20 "SELECT AXIS" > /dev/null || fail "no Options menu"
  tm send-keys Enter
  wait_for 20 "SELECT THE AXIS (0-9 A-F) AND PRESS <Enter>" > /dev/null || fail "no axis question"
  tm send-keys "$1" Enter
  wait_until 30 prompted "-->\\$1" || fail "axis $1 did not echo its address and prompt"
}

# prompted LINE: the window shows LINE and a prompt on the line after it.
prompted() {
  screen_text | tail -n 24 | grep -A1 -xF -- "$1" | tail -n 1 | grep -qx -- "-->"
}

# type_setting TEXT: a command the drive answers with its prompt alone.
type_setting() {
  tm send-keys -l "$1"
  tm send-keys Enter
  wait_until 30 prompted "-->$1" || fail "no echo '$1' and prompt in the window"
}

start_sim --axes 0,1,2
start_program
open_communications
type_command "P ADDR" "           0"

select_axis 1
type_command "P ADDR" "           1"
type_command "P KP" "          20"
type_setting "KP=77"
type_command "P KP" "          77"

select_axis 2
type_command "P ADDR" "           2"
type_command "P KP" "          20"

select_axis 1
type_command "P KP" "          77"

exit_program
echo PASS
