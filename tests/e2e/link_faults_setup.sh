#!/bin/bash
# The set-up screens that poll the drive (DRIVE FEEDBACK, RESOLVER ZERO)
# meet a drive that goes silent mid-poll, and one unplugged mid-poll and
# plugged back: the failure shows its box within the time-outs, the screen
# can be left with Esc, and the program answers commands afterwards.
set -u
E2E_NAME=faults-setup
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"

# open_screen DOWNS TITLE FIELD: Alt-E, that many Downs, Enter; waits for
# the screen's title and a polled field.
open_screen() {
  pick_from_menu M-e "DRIVE FEEDBACK" "$1"
  wait_for 20 "$2" > /dev/null || fail "the screen$2did not open"
  wait_for 20 "$3" > /dev/null || fail "no $3 field on$2"
}

# polling: the drive gets another poll after this moment, so the fault
# that follows strikes mid-poll.
log_grew() { [ "$(wc -c < "$log")" -gt "$1" ]; }
polling() {
  wait_until 30 log_grew "$(wc -c < "$log")" || fail "the screen$title does not poll the drive"
}

# leave_screen: Esc (again while boxes or the screen stay) until the main
# screen's terminal window shows a prompt.
leave_screen() {
  local end=$((SECONDS + 30))
  while screen_text | grep -qF -- "$1"; do
    [ "$SECONDS" -le "$end" ] || fail "the screen$1could not be left"
    close_box "$(screen_text)" || tm send-keys Escape
    sleep 1
  done
}

for screen in "4| DRIVE FEEDBACK |PFB  =" "1| RESOLVER ZEROING TEST |PRD = "; do
  IFS='|' read -r downs title field <<< "$screen"
  for fault in freeze unplug; do
    start_sim
    start_program
    open_communications
    open_screen "$downs" "$title" "$field"
    polling
    start=$SECONDS
    if [ "$fault" = freeze ]; then freeze_drive; else unplug_drive; fi
    wait_for 30 "COMMUNICATIONS LOSS OR" "LOOKING FOR SYSTEM PROMPT" > /dev/null ||
      fail "no time-out box on$title after the $fault"
    echo "$title, $fault mid-poll: box after $((SECONDS - start)) s"
    if [ "$fault" = freeze ]; then
      thaw_drive
    else
      sleep 2
      replug_drive
    fi
    leave_screen "$title"
    [ "$fault" = unplug ] && until_shown 20 "$link RECONNECTED"
    still_working
    exit_program
    stop_all
  done
done
echo PASS
