#!/bin/bash
# The README's test station, scripts/test-station-example, against the
# stand-alone simulated drive on a pty: the drive programmed, enabled,
# jogged, recorded, stopped and disabled in that order; the recording saved
# as a scope file and plotted; the gains compared, every one the same. A
# jog the drive refuses still ends with the motor stopped and the drive
# disabled, and the script fails.
set -u
. "$(dirname "$0")/lib/headless.bash"
source_dir="${KLVD_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
station="$source_dir/scripts/test-station-example"
font=/usr/share/consolefonts/Uni2-VGA8.psf.gz
[ -x "$station" ] || { echo "FAIL: no $station"; exit 1; }
[ -f "$font" ] || { echo "SKIP: $font is not installed (console-setup-linux)"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }
export KLVD_FONT="$font"
fail_files=(station.out received sim.err 'out/*.err')

start_sim() {
  rm -f "$work/hx" "$work/received"
  "$sim" --baud 9600 --link "$work/hx" --log "$work/received" > "$work/sim.out" 2> "$work/sim.err" &
  sim_pid=$!
  wait_until 30 linked "$work/hx" "$work/sim.out" || fail "the simulator made no link"
}

# station [ENV...]: the script on the simulated drive, outputs in $work/out.
station() {
  rm -rf "$work/out"
  (cd "$work/home" && env -u TERM KELVADROME="$bin" "$@" \
    timeout 100 "$station" "$work/gains.dva" "$work/hx" "$work/out" > "$work/station.out" 2>&1)
}

# The commands the drive got, in order, one a line.
received() { tr '\r' '\n' < "$work/received" | grep -v '^$'; }

printf 'KP = 33 ; the tuned gain\r\nKV=210\r\n' > "$work/gains.dva"
start_sim
station || fail "the test station ended with status $?"
grep -qxF "programmed: 2 line(s) sent" "$work/station.out" || fail "not 2 lines programmed"
grep -qxF "gains: the drive holds every value of $work/gains.dva" "$work/station.out" ||
  fail "the gains were not found the same"
order=$(received | grep -xE 'KP=33|KV=210|EN|J 223685|RECORD 200,4,"PFB","VFB"|J 0|DIS|PLAY')
[ "$order" = "$(printf 'KP=33\nKV=210\nEN\nJ 223685\nRECORD 200,4,"PFB","VFB"\nJ 0\nDIS\nPLAY')" ] ||
  fail "the drive got its commands in another order: $order"
head -c 14 "$work/out/run.csv" | grep -qF "HX RECORDING" || fail "run.csv is not a recording"
[ "$(sed -n 2p "$work/out/run.csv")" = $'200,4\r' ] || fail "run.csv holds another recording"
[ "$(head -c 8 "$work/out/run.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "run.png is not a PNG"
python3 - "$work/out/gains.json" "$work/out/run.csv" << 'PY' || fail "the results are not as expected"
import json, sys
doc = json.load(open(sys.argv[1]))
assert [(v["name"], v["state"], v["drive_value"]) for v in doc["variables"]] == [
    ("KP", "same", "33"), ("KV", "same", "210")], doc
# The motor turned while the drive recorded: the velocity is the jog speed's.
rows = [line.split(",") for line in open(sys.argv[2], newline="").read().split("\r\n")[3:-1]]
assert len(rows) == 200, len(rows)
assert all(abs(float(r[2]) - 223685) < 223685 / 2 for r in rows), rows[:3]
PY
python3 - "$bin" "$work/hx" << 'PY' || fail "the drive was left enabled or turning"
import os, subprocess, sys
env = dict(os.environ, KLVD_COM1=sys.argv[2])
got = subprocess.run([sys.argv[1], "--port", "COM1", "--baud", "9600", "--command", "READY",
                      "--command", "P VFB"], env=env, capture_output=True, text=True,
                     stdin=subprocess.DEVNULL, timeout=60)
assert got.returncode == 0 and got.stdout.split() == ["0", "0"], (got.returncode, got.stdout)
PY

# A jog speed over VLIM: the drive answers ERR, the script fails, and the
# motor is still stopped and the drive disabled.
station SPEED=999999999
status=$?
[ "$status" = 1 ] || fail "a refused jog ended the script with status $status, not 1"
grep -qF "jogging and recording failed (exit 6)" "$work/station.out" || fail "no failed step named"
[ "$(received | tail -n 2 | tr '\n' ' ')" = "J 0 DIS " ] ||
  fail "the drive was not stopped and disabled last"
echo PASS
