#!/bin/bash
# Only a listing is saved as one: drives that answer DUMP (and DUMP TL) with
# an ERR line or with a lone bell leave an existing backup byte for byte,
# and --dump, --dump-tl, --diff and --send-changed end with the drive-error
# status 6; nothing is sent by --send-changed.
set -u
. "$(dirname "$0")/lib/wait.bash"
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
bin="$build/kelvadrome"
sim="$build/kelvadrome-sim"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -x "$sim" ] || { echo "FAIL: no $sim"; exit 1; }

work=$(mktemp -d)
export KLVD_LOCK_DIR="$work/lock"  # port locks of this script's own
mkdir "$KLVD_LOCK_DIR" "$work/home"
sim_pids=()
cleanup() {
  for pid in "${sim_pids[@]}"; do kill -TERM "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out "$work"/err "$work"/*.received "$work"/*.sim.err; do
    [ -f "$f" ] && { echo "--- $f:"; cat -v "$f"; }
  done
  exit 1
}

# start_sim NAME ARGS...: a simulated drive at 9600 baud behind $work/NAME,
# logging what it receives to $work/NAME.received.
start_sim() {
  local name=$1
  shift
  "$sim" --baud 9600 --link "$work/$name" --log "$work/$name.received" "$@" \
    > "$work/$name.sim.out" 2> "$work/$name.sim.err" &
  sim_pids+=($!)
  wait_until 30 linked "$work/$name" "$work/$name.sim.out" || fail "the simulator made no link $name"
}

# run DEVICE ARGS...: the program on COM1 = DEVICE, no terminal at all;
# its status in $status.
run() {
  local device=$1
  shift
  (cd "$work/home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$device" \
      timeout 60 "$bin" --port COM1 --baud 9600 "$@" < /dev/null > "$work/out" 2> "$work/err")
  status=$?
}

printf 'KP=33\r\nKV=200\r\n' > "$work/home/BACKUP.DVA"
printf '; Halvex Unit TL VARIABLES\r\nTLIMAX=150\r\n' > "$work/home/BACKUP.DTL"
cp "$work/home/BACKUP.DVA" "$work/backup.dva.before"
cp "$work/home/BACKUP.DTL" "$work/backup.dtl.before"

start_sim hx-err --fault dump-err
start_sim hx-bell --fault dump-bell

for drive in hx-err hx-bell; do
  said="the drive answered ERR 99"
  [ "$drive" = hx-bell ] && said="the drive answered a bell"
  for mode in "--dump BACKUP.DVA" "--dump-tl BACKUP.DTL" "--diff BACKUP.DVA" "--send-changed BACKUP.DVA"; do
    # shellcheck disable=SC2086 # the mode is an option and its file
    run "$work/$drive" $mode
    [ "$status" = 6 ] || fail "$mode against the $drive drive ended with status $status, not 6"
    grep -qF "$said" "$work/err" || fail "$mode against the $drive drive: not '$said'"
    grep -q "saved\|: same\|differs\|unknown to the drive" "$work/out" &&
      fail "$mode against the $drive drive reported a result"
    cmp -s "$work/home/BACKUP.DVA" "$work/backup.dva.before" || fail "$mode changed BACKUP.DVA"
    cmp -s "$work/home/BACKUP.DTL" "$work/backup.dtl.before" || fail "$mode changed BACKUP.DTL"
  done
  grep -aqF "KP=33" "$work/$drive.received" && fail "--send-changed sent a line to the $drive drive"
done
left=$(ls -A "$work/home" | grep -v -x -e BACKUP.DVA -e BACKUP.DTL)
[ -z "$left" ] || fail "files left in the folder: $left"
echo PASS
