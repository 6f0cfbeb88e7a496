#!/bin/bash
# The watch as a data logger with no terminal: the drive's device goes away
# under it and comes back, the log shows the gap and goes on, and a
# terminate signal ends the run with every line of the log complete.
set -u
E2E_NAME=watch_logger
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"

csv="$work/run.csv"
err="$work/watch.err"
fail_files=("$err")
lines() { [ -f "$csv" ] && wc -l < "$csv" || echo 0; }
has_lines() { [ "$(lines)" -ge "$1" ]; }
said() { grep -qF -- "$1" "$err"; }

start_sim
env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$link" KLVD_SYSFS="$sysfs" \
  "$bin" --watch PFB,VFB --csv "$csv" < /dev/null > "$work/watch.out" 2> "$err" &
watch_pid=$!
wait_until 30 has_lines 20 || fail "no samples logged"

unplug_drive
wait_until 30 said "$link DISCONNECTED" || fail "no disconnect notice"
before=$(lines)
sleep 2  # the time the device is away
replug_drive
wait_until 30 said "$link RECONNECTED" || fail "no reconnect notice"
wait_until 30 has_lines $((before + 20)) || fail "no samples after the reconnect"
kill -0 "$watch_pid" 2> /dev/null || fail "the watch ended while the device was away"

kill -TERM "$watch_pid"
wait "$watch_pid"
status=$?
[ "$status" = 143 ] || fail "the watch ended with $status after SIGTERM, not 143"

python3 - "$csv" << 'PY' || fail "the log is not complete lines of growing times with a gap"
import sys
data = open(sys.argv[1], newline="").read()
assert data.endswith("\r\n"), "the log ends inside a line"
lines = data.split("\r\n")[:-1]
assert lines[0] == '"TIME","PFB","VFB"', lines[0]
times = []
for line in lines[1:]:
    fields = line.split(",")
    assert len(fields) == 3, line
    times.append(float(fields[0]))
    float(fields[1]); float(fields[2])
gaps = [b - a for a, b in zip(times, times[1:])]
assert all(g > 0 for g in gaps), "times do not grow"
assert max(gaps) > 2, f"no gap while the device was away (widest {max(gaps):.3f} s)"
PY
echo PASS
