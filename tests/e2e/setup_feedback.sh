#!/bin/bash
# SETUP > DRIVE FEEDBACK on the simulated drive's pty: the values change
# while F7 jogs and stand still after F6; Esc brings back the main screen
# exactly as it was.
set -u
E2E_NAME=setup_feedback
. "$(dirname "$0")/lib/session.bash"

# field NAME: the value shown after "NAME =" on the feedback screen.
field() {
  screen_text | grep -o -- "$1 *= *[-0-9.E+]*" | head -1 | sed 's/.*= *//'
}

# values: PFB, VFB and IMON as one line.
values() {
  echo "$(field PFB) $(field VAVG) $(field IMON)"
}

# polls: how many polls the drive has been sent; after_polls N: waits until
# N more have gone out (and so the screen shows what the last but one
# brought back).
polls() { grep -aoF "P PFB VFB IMON PEXT" "$log" | wc -l; }
polled() { [ "$(polls)" -ge "$1" ]; }
after_polls() {
  wait_until 30 polled $(($(polls) + $1)) || fail "the screen stopped polling the drive"
}

start_sim
start_program
open_communications
type_command "READY" "0"
before=$(tm capture-pane -p)

# Alt-E opens the Setup menu on DRIVE OPMODE; DRIVE FEEDBACK is the fifth entry.
tm send-keys M-e
wait_for 30 "DRIVE FEEDBACK" > /dev/null || fail "the Setup menu did not open"
tm send-keys Down Down Down Down Enter
wait_for 20 " DRIVE FEEDBACK " > /dev/null || fail "the feedback screen did not open"
wait_for 20 "NEXT JOG SPEED =        10" > /dev/null || fail "no first jog speed of 10"
wait_for 20 "PFB  =" > /dev/null || fail "no PFB field"

# A speed the shaft visibly moves at: about 13 RPM.
tm send-keys F4
wait_for 20 "ENTER NEW JOG SPEED" > /dev/null || fail "no jog speed box"
tm send-keys 30000 Enter
wait_for 20 "NEXT JOG SPEED =     30000" > /dev/null || fail "the jog speed line did not change"
after_polls 2
still=$(values)

tm send-keys F7
end=$((SECONDS + 30))
until [ "$(field VAVG)" = 30000 ]; do
  [ "$SECONDS" -le "$end" ] || fail "VFB did not show the jog speed (values: $(values))"
  sleep 0.1
done
first=$(values)
moved() { [ "$(field PFB)" != "${first%% *}" ]; }
wait_until 30 moved
second=$(values)
read -r pfb0 vfb0 imon0 <<< "$still"
read -r pfb1 vfb1 imon1 <<< "$first"
read -r pfb2 _ _ <<< "$second"
[ "$vfb1" != "$vfb0" ] || fail "VFB did not change with the jog ($still / $first)"
[ "$imon1" != "$imon0" ] || fail "IMON did not change with the jog ($still / $first)"
[ "$pfb2" != "$pfb1" ] || fail "PFB did not move while jogging ($first / $second)"

tm send-keys F6
end=$((SECONDS + 30))
until [ "$(field VAVG)" = 0 ]; do
  [ "$SECONDS" -le "$end" ] || fail "VFB did not come back to 0 after F6 (values: $(values))"
  sleep 0.1
done
after_polls 2
stopped=$(values)
after_polls 3
[ "$(values)" = "$stopped" ] || fail "the values kept changing after F6 ($stopped / $(values))"

escape_back_to "$before"

received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'\rJ 30000\r'* ]] || fail "the drive did not receive J 30000"
[[ "$received" == *$'\rJ 0\r'* ]] || fail "the drive did not receive J 0"
[[ "$received" == *$'\rP PFB VFB IMON PEXT\rDIS\r' ]] || fail "leaving did not end with DIS after a poll"

exit_program
echo PASS
