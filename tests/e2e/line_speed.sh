#!/bin/bash
# A drive left at another rate by the run before: the simulator takes the
# program's rate from the pty's settings, so after each change of rate the
# drive answers the first carriage return at its old one (noise to the
# program). Each --dump, at 9600, 19200, 4800 and 9600 again, still gets the
# listing on its first try; so do --diff and batch mode after a change.
set -u
. "$(dirname "$0")/lib/headless.bash"
fail_files=(out err tty.received tty.sim.out tty.sim.err)

start_drive tty --follow-line-speed

# run RATE ARGS...: the program at RATE on COM1 = the simulator, no terminal.
run() {
  local rate=$1
  shift
  run_baud=$rate run_on "$work/tty" "$@"
}

for rate in 9600 19200 4800 9600; do
  rm -f "$work/home/saved.dva"
  run "$rate" --dump saved.dva || fail "--dump at $rate ended with status $?"
  grep -q $'^KP=' "$work/home/saved.dva" || fail "the dump at $rate holds no KP"
  echo "ok: --dump at $rate"
done
run 19200 --diff saved.dva || fail "--diff at 19200 after 9600 ended with status $?"
echo "ok: --diff at 19200"
printf 'KP=31\r\n' > "$work/home/MOTOR.DVA"
run 2400 /LMOTOR.DVA || fail "batch mode at 2400 after 19200 ended with status $?"
run 2400 --diff MOTOR.DVA || fail "the batch load at 2400 did not set KP=31"
echo "ok: batch mode at 2400"
echo PASS
