# What every headless end-to-end script sets up first: the program and the
# simulated drive from the build, a scratch folder $work with the script's
# own port-lock folder and home, and a clean-up that ends the simulators
# ($sim_pid, or each of $sim_pids) and removes the folder.
# fail MESSAGE shows each file of $work named by `fail_files` (globs, under
# cat -v), then runs `fail_more` when the script defines it, and exits 1.
# start_drive and run_on are the simulated drive and the program of the
# scripts that run one program against one or more drives.
. "$(dirname "${BASH_SOURCE[0]}")/wait.bash"
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
bin="$build/kelvadrome"
sim="$build/kelvadrome-sim"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -x "$sim" ] || { echo "FAIL: no $sim"; exit 1; }

work=$(mktemp -d)
export KLVD_LOCK_DIR="$work/lock"  # port locks of this script's own
mkdir "$KLVD_LOCK_DIR" "$work/home"
sim_pid=""
sim_pids=()
cleanup() {
  local pid
  for pid in $sim_pid "${sim_pids[@]}"; do kill -TERM "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail_files=(out err sim.err)
fail() {
  echo "FAIL: $*"
  local pattern f
  for pattern in "${fail_files[@]}"; do
    for f in "$work"/$pattern; do
      [ -f "$f" ] && { echo "--- $f:"; cat -v "$f"; }
    done
  done
  declare -F fail_more > /dev/null && fail_more
  exit 1
}

# start_drive NAME ARGS...: a simulated drive at 9600 baud behind $work/NAME,
# logging what it receives to $work/NAME.received.
start_drive() {
  local name=$1
  shift
  rm -f "$work/$name" "$work/$name.sim.out"
  "$sim" --baud 9600 --link "$work/$name" --log "$work/$name.received" "$@" \
    > "$work/$name.sim.out" 2> "$work/$name.sim.err" &
  sim_pids+=($!)
  wait_until 30 linked "$work/$name" "$work/$name.sim.out" || fail "the simulator made no link $name"
}

# run_on DEVICE ARGS...: the program on COM1 = DEVICE at $run_baud (9600
# unless set) in $work/home, no terminal at all, its output in $work/out and
# $work/err; its status in $status and as the function's own.
run_on() {
  local device=$1
  shift
  (cd "$work/home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$device" \
      timeout 60 "$bin" --port COM1 --baud "${run_baud:-9600}" "$@" < /dev/null > "$work/out" 2> "$work/err")
  status=$?
  return $status
}
