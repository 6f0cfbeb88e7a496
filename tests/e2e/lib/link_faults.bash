# Shared by the link fault scripts, on top of session.bash: answering the
# error boxes a fault brings up, and faults switched on while an operation
# runs (the drive frozen with SIGSTOP, so its line stays open but silent).

# The boxes a link fault may show; each is closed with Enter.
fault_boxes=("Press any key to continue" "LOOKING FOR SYSTEM PROMPT" "COMMUNICATIONS LOSS OR"
  "ERROR COMPARING" "ERROR WAS RECEIVED FROM THE" "THE EDITOR IS FULL")

# close_box SCREEN: Enter when the screen text shows a fault box.
close_box() {
  local box
  for box in "${fault_boxes[@]}"; do
    if grep -qF -- "$box" <<< "$1"; then
      tm send-keys Enter
      return 0
    fi
  done
  return 1
}

# until_shown SECONDS TEXT...: closes fault boxes until one of the texts
# shows, and sets $shown_text to it. Fails the script when none comes in
# time or the program ends.
until_shown() {
  local seconds=$1 text shown pressed=-10
  shift
  local end=$((SECONDS + seconds))
  while [ "$SECONDS" -le "$end" ]; do
    shown=$(screen_text)
    for text in "$@"; do
      if grep -qF -- "$text" <<< "$shown"; then
        shown_text=$text
        return 0
      fi
    done
    if [ $((SECONDS - pressed)) -ge 1 ] && close_box "$shown"; then pressed=$SECONDS; fi
    [ -s "$work/status" ] && fail "the program ended (status $(cat "$work/status")) waiting for: $*"
    sleep 0.1
  done
  fail "none of these came within $seconds s: $*"
}

freeze_drive() { kill -STOP "$sim_pid"; }
thaw_drive() { kill -CONT "$sim_pid"; }

# still_working: the drive answers a typed command again, in a window its
# prompts have cleared (the rest of an aborted listing goes by first).
still_working() {
  kill -0 "$program_pid" 2> /dev/null || fail "the program ended"
  clear_window
  type_command "P VNUM" "           1"
}

# The editor's border, on row 2 only while the editor is open.
editor_open() { screen_text | sed -n 2p | grep -qF "LINE="; }

# receive_menu: VARIABLES > RECEIVE (From HX).
receive_menu() { tm send-keys F10 Down Down Down Enter; }

# stop_all: ends the program (SIGTERM, then waits for it to be gone, so its
# port lock goes with it), the pane and the simulator, for the next case.
stop_all() {
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2> /dev/null
    program_gone() { ! kill -0 "$program_pid" 2> /dev/null; }
    wait_until 30 program_gone || fail "the program did not end on SIGTERM"
  fi
  program_pid=""
  tm kill-server 2> /dev/null
  kill -TERM "$sim_pid" 2> /dev/null
  wait "$sim_pid" 2> /dev/null
  sim_pid=""
  rm -f "$work/status" "$link"
}

# unplug_drive: the drive's device goes away (the simulator ends, its pty
# and its adapter's sysfs entries with it); replug_drive: the same adapter
# is back behind the same link on a new pty.
# SIGKILL: the simulator holds SIGTERM back while a write to a full pty
# blocks, and a pulled plug gives no notice anyway.
# The device's names go first, as the kernel takes them away with the
# device: a simulator killed first would leave its sysfs entry, and the
# program would take the next pty of that number, another test's, for its
# adapter.
unplug_drive() {
  rm -f "$link"
  rm -rf "$sysfs"
  kill -KILL "$sim_pid" 2> /dev/null
  wait "$sim_pid" 2> /dev/null
}
replug_drive() { start_sim "$@"; }
