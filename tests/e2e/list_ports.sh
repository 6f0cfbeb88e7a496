#!/bin/bash
# --list-ports on a machine whose sysfs (KLVD_SYSFS) names a tty with more
# digits than any integer holds: both adapters are listed, in order, and the
# run ends with status 0.
set -u
bin="${KLVD_BUILD_DIR:-build}/kelvadrome"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  cat "$work/out" "$work/err" 2> /dev/null
  exit 1
}

for name in ttyUSB99999999999999999999 ttyUSB0; do
  mkdir -p "$work/sys/devices/usb1/$name" "$work/sys/class/tty/$name"
  ln -s "../../../devices/usb1/$name" "$work/sys/class/tty/$name/device"
done

env -u KLVD_COM1 -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_SYSFS="$work/sys" \
  "$bin" --list-ports < /dev/null > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 0 ] || fail "--list-ports exited $status"
grep -q '^COM1 (/dev/ttyUSB0)' "$work/out" || fail "COM1 is not ttyUSB0"
grep -q '^COM2 (/dev/ttyUSB99999999999999999999)' "$work/out" || fail "COM2 is not the long name"
echo "PASS"
