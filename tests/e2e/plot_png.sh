#!/bin/bash
# The plot of a scope file written as a PNG from a script: no terminal, no
# TERM, standard input from /dev/null and output to files. The picture
# matches the golden one pixel for pixel; a missing or invalid file ends
# with status 1 and a message on standard error, writing nothing.
set -u
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
source_dir="$(cd "${KLVD_SOURCE_DIR:-$(dirname "$0")/../..}" && pwd)"
bin="$build/kelvadrome"
golden="$source_dir/tests/scope/golden"
font=/usr/share/consolefonts/Uni2-VGA8.psf.gz
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -f "$font" ] || { echo "SKIP: $font is not installed (console-setup-linux)"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: python3 is needed to compare the pictures"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  cat "$work/out" "$work/err" 2> /dev/null
  exit 1
}

# plot CSV PNG: the program with nothing of a terminal around it.
plot() {
  (cd "$work" && env -u TERM KLVD_FONT="$font" setsid -w "$bin" --plot "$1" --png "$2" \
    < /dev/null > "$work/out" 2> "$work/err")
}

# The pixels of a PNG as "width height" and the hex of the RGB rows
# (8-bit RGB, not interlaced, as the program writes them).
pixels() {
  python3 - "$1" << 'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        assert (depth, colour, interlace) == (8, 2, 0), "not 8-bit RGB"
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw, stride, bpp = zlib.decompress(idat), width * 3, 3
rows, prev = [], bytearray(stride)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line.hex())
    prev = line
print(width, height)
print("\n".join(rows))
PY
}

cp "$golden/PLOT3.CSV" "$work/PLOT3.CSV"
plot PLOT3.CSV out.png
status=$?
[ "$status" -eq 0 ] || fail "status $status for a valid scope file"
[ -s "$work/out.png" ] || fail "no picture written"
pixels "$work/out.png" > "$work/made.txt" || fail "the picture written cannot be read"
pixels "$golden/PLOT3.PNG" > "$work/golden.txt" || fail "the golden picture cannot be read"
[ "$(head -1 "$work/made.txt")" = "640 200" ] || fail "picture size $(head -1 "$work/made.txt")"
cmp -s "$work/made.txt" "$work/golden.txt" || fail "the picture differs from $golden/PLOT3.PNG"

for bad in MISSING.CSV NOTREC.CSV; do
  printf 'NOTHING RECORDED\r\n2,4\r\n"TIME","A"\r\n0,1\r\n' > "$work/NOTREC.CSV"
  plot "$bad" "$bad.png"
  status=$?
  [ "$status" -eq 1 ] || fail "status $status for $bad"
  [ -s "$work/err" ] || fail "no message on standard error for $bad"
  [ ! -e "$work/$bad.png" ] || fail "a picture was written for $bad"
done
echo "PASS"
