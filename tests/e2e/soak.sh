#!/bin/bash
# A bounded soak against the simulated drive: cycles of receive, edit and
# transmit, capture, and scope upload, with a random fault on about every
# other operation (the drive frozen for 6 s, or unplugged and plugged back
# after 2 s, at a random moment). It runs KLVD_SOAK_SECONDS (120 unless set,
# at most 600), then a last fault-free receive, edit and transmit. At the end
# the drive holds the value of that last complete transmit, the files put
# beside the program are intact and nothing half-written is left, and the
# program's resident memory has not grown. The figures go to
# $KLVD_BUILD_DIR/soak-results.txt and are printed.
#
# The seed of the run is printed at the start and on a failure; the same
# seed in KLVD_SOAK_SEED gives the same operations, faults and fault
# moments again.
set -u
E2E_NAME=soak
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"

seconds=${KLVD_SOAK_SECONDS:-120}
[ "$seconds" -gt 600 ] && seconds=600
seed=${KLVD_SOAK_SEED:-$$}
RANDOM=$seed
results="$build/soak-results.txt"
echo "soak seed: $seed"
fail_note="soak seed: $seed (KLVD_SOAK_SEED=$seed runs the same sequence again)"

faults=0 operations=0 timeouts=0 crashes=0 hangs=0 files_lost=0 rss_start=0 rss_end=0
report() {
  {
    echo "soak seconds:     $seconds (seed $seed)"
    echo "faults injected:  $faults"
    echo "operations run:   $operations"
    echo "time-outs hit:    $timeouts"
    echo "crashes:          $crashes"
    echo "hangs:            $hangs"
    echo "files lost:       $files_lost"
    echo "RSS start, end:   ${rss_start} kB, ${rss_end} kB"
  } > "$results"
  cat "$results"
}
# Any failure is a hang (an operation that did not end in time) unless the
# program is gone, which is a crash.
soak_fail() {
  if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2> /dev/null; then crashes=$((crashes + 1)); else hangs=$((hangs + 1)); fi
  report
  fail "$@"
}

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }

# Files that must outlive the soak.
printf 'KP=33\r\nKI=4\r\n' > "$home/KEEP.DVA"
printf 'HX RECORDING\r\n1,1\r\n"PFB"\r\n5\r\n' > "$home/KEEP.CSV"
keep_sums=$(cd "$home" && sha1sum KEEP.DVA KEEP.CSV)

start_sim --variables 100
start_program
open_communications

# with_fault: maybe arms a fault that strikes at a random moment of the
# next operation, in the background. The kind and the moment are drawn
# here, from the seeded sequence (a subshell's RANDOM is seeded afresh).
fault_pid=""
fault_kind=none
with_fault() {
  fault_kind=none
  [ $((RANDOM % 2)) = 0 ] && return
  faults=$((faults + 1))
  local tenths=$((RANDOM % 10)) kind=$((RANDOM % 2)) whole=$((RANDOM % 3)) pid=$sim_pid
  local moment="$whole.$tenths"
  if [ "$kind" = 0 ]; then
    fault_kind=freeze
    (sleep "$moment"; kill -STOP "$pid"; sleep 6; kill -CONT "$pid") 2> /dev/null &
  else
    fault_kind=unplug
    # The names go with the device (see unplug_drive).
    (sleep "$moment"; rm -f "$link"; rm -rf "$sysfs"; kill -KILL "$pid") 2> /dev/null &
  fi
  fault_pid=$!
}
# after_fault: lets the fault finish, plugs the drive back when it was
# unplugged, and comes back to the terminal window.
after_fault() {
  [ -n "$fault_pid" ] && wait "$fault_pid" 2> /dev/null
  fault_pid=""
  kill -CONT "$sim_pid" 2> /dev/null
  if [ "$fault_kind" = unplug ]; then
    wait "$sim_pid" 2> /dev/null  # the simulator is a child: this waits for its end
    until_shown 30 "$link DISCONNECTED"
    sleep 2  # the time the drive is away
    replug_drive --variables 100
    until_shown 30 "$link RECONNECTED"
  fi
  fault_kind=none
  back_to_terminal
}
# back_to_terminal: whatever the last operation left (a plot, the editor,
# its questions, a fault's box) is closed, one step at a time as the screen
# shows it, until the terminal window holds only the drive's fresh prompts:
# every notice seen after this is the next operation's.
back_to_terminal() {
  local end=$((SECONDS + 90)) shown
  until window_clear; do
    [ "$SECONDS" -le "$end" ] || soak_fail "the terminal window with the drive's prompts did not come back"
    shown=$(screen_text)
    if LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' <<< "$shown"; then
      tm send-keys Escape  # a plot, braille cells
    elif editor_open; then
      tm send-keys Escape
    elif grep -qF -e "THE EDITOR HAS BEEN MODIFIED" -e "IS IT OK TO BEGIN TRANSMITTING" <<< "$shown"; then
      tm send-keys n
    elif ! close_box "$shown"; then
      tm send-keys Enter Enter Enter Enter Enter
    fi
    sleep 0.5
  done
}

# A notice that a time-out ended the operation.
count_timeout() {
  if screen_text | grep -qE "RESPONSE TIMEOUT|OPERATION ABORTED|COMMUNICATIONS LOSS"; then
    timeouts=$((timeouts + 1))
  fi
}

# listing_in_window: lines of the listing in the terminal window, where
# only the rest of an aborted receive goes (its notice may have scrolled
# away under them).
listing_in_window() { ! editor_open && screen_text | grep -qE '^V[0-9]{4}='; }

# Receives the variables, sets KP to $1 and transmits them; sets $complete
# when the transmit ended with its notice.
receive_edit_transmit() {
  complete=0
  operations=$((operations + 1))
  receive_menu
  local end=$((SECONDS + 60))
  until editor_open; do
    if screen_text | grep -qF "RECEIVE OPERATION ABORTED"; then count_timeout; return; fi
    if listing_in_window; then timeouts=$((timeouts + 1)); return; fi
    [ "$SECONDS" -le "$end" ] || soak_fail "the receive did not end"
    # A capture before left the editor modified: its save question comes
    # first.
    if screen_text | grep -qF "THE EDITOR HAS BEEN MODIFIED"; then tm send-keys n; sleep 0.5; fi
    close_box "$(screen_text)" && sleep 0.5
    sleep 0.2
  done
  wait_for 20 " KP=" > /dev/null || { count_timeout; return; }
  local line
  line=$(screen_text | grep -m1 '^ KP=' | sed 's/^ //')
  tm send-keys Down Down Down Down Down Down Down End
  local i
  for ((i = 0; i < ${#line}; i++)); do tm send-keys BSpace; done
  tm send-keys -l "KP=$1"
  wait_for 30 " KP=$1" > /dev/null || soak_fail "the edit of KP did not show"
  tm send-keys Escape
  until_shown 30 "THE EDITOR HAS BEEN MODIFIED"
  tm send-keys n
  until_shown 30 "IS IT OK TO BEGIN TRANSMITTING ALL VARIABLES TO THE HX ?"
  tm send-keys y
  until_shown 90 "ALL VARIABLES TRANSMITTED TO THE HX" "TRANSMIT OPERATION ABORTED"
  if [ "$shown_text" = "ALL VARIABLES TRANSMITTED TO THE HX" ]; then complete=1; else count_timeout; fi
}

capture() {
  operations=$((operations + 1))
  tm send-keys M-c Down Enter
  until_shown 30 "IS IT OK TO START COMMUNICATIONS CAPTURE ?"
  tm send-keys y
  until_shown 30 "COMMUNICATIONS CAPTURE TO EDITOR"
  tm send-keys -l "P VNUM"
  tm send-keys Enter
  # A drive that a fault keeps from answering leaves the capture empty.
  wait_until 15 shows_exchange "P VNUM" "           1"
  tm send-keys M-c Down Down Enter
  local end=$((SECONDS + 30))
  until editor_open; do
    [ "$SECONDS" -le "$end" ] || soak_fail "the capture did not open in the editor"
    close_box "$(screen_text)" && sleep 0.5
    sleep 0.2
  done
  tm send-keys Escape
  until_shown 30 "THE EDITOR HAS BEEN MODIFIED" "DATA CAPTURE TO EDITOR STOPPED"
  [ "$shown_text" = "THE EDITOR HAS BEEN MODIFIED" ] && tm send-keys n
  until_shown 30 "DATA CAPTURE TO EDITOR STOPPED"
}

# recorded: the window shows the RECORD command's echo and the prompt after
# it.
recorded() {
  screen_text | grep -A1 -xF -- '-->RECORD 50,2,"PFB","VFB"' | tail -n 1 | grep -qx -- "-->"
}
scope_upload() {
  operations=$((operations + 1))
  tm send-keys -l 'RECORD 50,2,"PFB","VFB"'
  tm send-keys Enter
  # The recording's prompt, unless a fault keeps the drive from answering.
  wait_until 15 recorded
  tm send-keys M-s
  until_shown 30 "RECEIVE  (From HX)"
  tm send-keys Down Down Enter
  until_shown 60 "PLOT TO THE SCREEN ?" "RECEIVE OPERATION ABORTED"
  if [ "$shown_text" = "PLOT TO THE SCREEN ?" ]; then
    tm send-keys n
    until_shown 30 "THE EDITOR HAS BEEN MODIFIED"
    tm send-keys n
  else
    count_timeout
  fi
}

rss_start=$(rss)
start=$SECONDS
cycle=0
value=20
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  cycle=$((cycle + 1))
  # Each operation starts from the terminal window, whatever the last left.
  after_fault
  with_fault
  case $((cycle % 3)) in
    1) value=$((100 + RANDOM % 900)); receive_edit_transmit "$value" ;;
    2) capture ;;
    0) scope_upload ;;
  esac
  after_fault
  kill -0 "$program_pid" 2> /dev/null || { crashes=$((crashes + 1)); report; fail "the program ended"; }
  # Sampled after the first cycle, once everything has been used once.
  [ "$cycle" = 3 ] && rss_start=$(rss)
done

# The last complete transmit, without faults, must be what the drive holds.
# A fault of the last cycle (a drive replaced, a slow answer) may still end
# the first attempt: a receive that times out is the program's right answer.
value=$((1000 + RANDOM % 9000))
for attempt in 1 2 3; do
  receive_edit_transmit "$value"
  [ "$complete" = 1 ] && break
  back_to_terminal
done
[ "$complete" = 1 ] || soak_fail "the last, fault-free transmit did not complete in three attempts"
after_fault
type_command "KP" "$value"
rss_end=$(rss)

current=$(cd "$home" && sha1sum KEEP.DVA KEEP.CSV 2> /dev/null)
[ "$current" = "$keep_sums" ] || files_lost=$((files_lost + 1))
if ls "$home" | grep -qvE '^(KEEP\.DVA|KEEP\.CSV)$'; then
  echo "left in the start-up directory: $(ls "$home" | tr '\n' ' ')"
  ls "$home" | grep -qE 'tmp|RESCUE' && files_lost=$((files_lost + 1))
fi
exit_program
report
[ "$files_lost" = 0 ] || fail "files were lost or left half-written"
# Growth beyond 4 MB after the warm-up counts as a leak.
[ $((rss_end - rss_start)) -le 4096 ] || fail "resident memory grew from $rss_start kB to $rss_end kB"
echo PASS
