#!/bin/bash
# SETUP > RESOLVER ZERO on the simulated drive's pty while the motor jogs
# (enabled and jogged from the terminal): PRD moves on the screen; Esc ends
# the zero mode and brings back the main screen exactly as it was.
set -u
E2E_NAME=setup_resolver
. "$(dirname "$0")/lib/session.bash"

prd() {
  screen_text | grep -o -- "PRD = *[0-9]*" | head -1 | sed 's/.*= *//'
}

start_sim
start_program
open_communications
tm send-keys -l "EN"
tm send-keys Enter
type_command "READY" "1"
# 100 RPM: PRD goes once round its 4096 counts in 0.6 s.
tm send-keys -l "J 223685"
tm send-keys Enter
type_command "VFB" "223685"
before=$(tm capture-pane -p)

tm send-keys M-e
wait_for 20 "RESOLVER ZERO" > /dev/null || fail "the Setup menu did not open"
tm send-keys Down Enter
wait_for 20 " RESOLVER ZEROING TEST " > /dev/null || fail "the resolver screen did not open"
wait_for 20 "PRD = " > /dev/null || fail "no PRD field"
end=$((SECONDS + 30))
until [ -n "$(prd)" ]; do
  [ "$SECONDS" -le "$end" ] || fail "no PRD value shown"
  sleep 0.1
done
# PRD moves: three changes seen, however slowly the screen polls.
seen=$(prd)
changes=0
moved_thrice() {
  local now
  now=$(prd)
  [ "$now" != "$seen" ] && changes=$((changes + 1))
  seen=$now
  [ "$changes" -ge 3 ]
}
wait_until 30 moved_thrice || fail "PRD hardly moved while the motor jogged ($changes changes)"

escape_back_to "$before"

received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'\rP PRD\rZERO 0\r' ]] || fail "leaving did not end with ZERO 0 after a poll"

exit_program
echo PASS
