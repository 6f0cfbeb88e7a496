#!/bin/bash
# Batch mode with no terminal: "/LMOTOR1.DVA" run from a script (standard
# input from /dev/null, standard output to a file) loads the file and types
# it into the simulated drive, printing the terminal window's lines, and
# exits 0; against a drive that never answers it exits with the
# no-communications status and says so.
set -u
. "$(dirname "$0")/lib/headless.bash"
fail_files=(out err '*.received' '*.sim.out' '*.sim.err')

# run_batch DEVICE: the program in $work/home with COM1 on DEVICE, no
# terminal, and nothing on its command line but the batch load.
run_batch() {
  (cd "$work/home" &&
    env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$1" \
      timeout 60 "$bin" /LMOTOR1.DVA < /dev/null > "$work/out" 2> "$work/err")
}

printf 'KP = 100 ; gain\r\n; tuned by hand\r\nKV=300\r\n' > "$work/home/MOTOR1.DVA"

start_drive hx
run_batch "$work/hx"
status=$?
[ "$status" = 0 ] || fail "the batch run ended with status $status"
for line in "** TRANSMITTING ALL VARIABLES TO HX **" "KP=100" "KV=300" \
    "** ALL VARIABLES TRANSMITTED TO THE HX **" \
    "** THE BATCH MODE IS FINSHED - EXITING TO DOS. **"; do
  grep -qxF -- "$line" "$work/out" || fail "no line '$line' in the output"
done
received=$(tr '\0' ' ' < "$work/hx.received")
[[ "$received" == *$'KP=100\r'*$'KV=300\r'* ]] || fail "the drive did not receive the lines"

start_drive quiet --fault silent
run_batch "$work/quiet"
status=$?
[ "$status" = 3 ] || fail "against a silent drive the status was $status, not 3"
grep -qxF "** SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS. **" "$work/out" ||
  fail "no communications message"
grep -qF "KP=" "$work/quiet.received" && fail "a silent drive was sent the file"

echo PASS
