# Talking to a simulated drive straight through its pseudo-terminal, with no
# program between.

# talk PATH TEXT...: writes each text (backslash escapes undone) to the pty in
# raw mode, collects the answer until it ends in the prompt (or 30 s pass)
# and prints the answers as Python reprs, one a line. Fails when an answer
# did not end in the prompt.
talk() {
  python3 - "$@" << 'PY'
import os, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
status = 0
for text in sys.argv[2:]:
    os.write(fd, text.encode('latin-1').decode('unicode_escape').encode('latin-1'))
    got = b''
    end = time.time() + 30
    while time.time() < end and not got.endswith(b'-->'):
        if select.select([fd], [], [], 0.05)[0]:
            got += os.read(fd, 4096)
    print(repr(got))
    if not got.endswith(b'-->'):
        status = 1
os.close(fd)
sys.exit(status)
PY
}
