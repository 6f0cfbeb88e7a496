#!/bin/bash
# Headless batch mode prints the terminal window's lines without DEL and
# the C1 bytes 0x80-0x9F (as without the other control characters), while
# the drive's bytes 0xA0-0xFF come through as they were sent.
set -u
bin="${KLVD_BUILD_DIR:-build}/kelvadrome"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
command -v python3 > /dev/null || { echo "SKIP: python3 is needed to count the bytes"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  cat -v "$work/out" "$work/err" 2> /dev/null
  exit 1
}

printf 'KP=100\r\nKI=2\177\205\233\351\r\nKD=3\r\n' > "$work/FILT.DVA"
(cd "$work" && KLVD_LOCK_DIR="$work" setsid -w "$bin" --sim /LFILT.DVA < /dev/null > out 2> err)
python3 - "$work/out" << 'PY' || fail "control bytes on standard output"
import sys
data = open(sys.argv[1], "rb").read()
bad = [b for b in data if b == 0x7F or 0x80 <= b <= 0x9F or (b < 0x20 and b != 0x0A)]
sys.exit(1 if bad or b"KI=2\xe9" not in data else 0)
PY
echo "PASS"
