#!/usr/bin/env python3
"""A minimal poller of drive variables, the peer the watch is measured
against: it writes the whole "P NAME ..." in one write, reads its echo and
checks it, sends CR, reads CR LF and the answer up to the prompt, and logs
every answered sample as a line "seconds,value,..." (flushed), as the watch's
--csv does. Polls back to back until SECONDS have passed.

Usage: one_write_poller.py PORT SECONDS LOG NAME [NAME ...]"""

import os
import select
import sys
import time
import tty


def read_exactly(fd, count, deadline):
    got = bytearray()
    while len(got) < count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        got += os.read(fd, count - len(got))
    return bytes(got)


def read_to_prompt(fd, deadline):
    got = bytearray()
    while b"->" not in got:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        got += os.read(fd, 256)
    return bytes(got)


def poll(fd, command, count):
    """The values as the drive wrote them, or None."""
    deadline = time.monotonic() + 2
    os.write(fd, command)
    if read_exactly(fd, len(command), deadline) != command:
        return None
    os.write(fd, b"\r")
    if read_exactly(fd, 2, deadline) != b"\r\n":
        return None
    answer = read_to_prompt(fd, deadline)
    if answer is None:
        return None
    fields = answer[:answer.rfind(b"\r\n")].split()
    return fields if len(fields) == count else None


def main():
    port, seconds, log = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    names = sys.argv[4:]
    command = ("P " + " ".join(names)).encode()
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    os.write(fd, b"\r")
    read_to_prompt(fd, time.monotonic() + 5)
    start = time.monotonic()
    with open(log, "wb", buffering=0) as out:
        while time.monotonic() - start < seconds:
            fields = poll(fd, command, len(names))
            if fields is None:
                os.write(fd, b"\x1b")
                time.sleep(0.2)
                tty.tcflush(fd, tty.TCIFLUSH)
                continue
            out.write(b"%.3f," % (time.monotonic() - start) + b",".join(fields) + b"\r\n")
    os.close(fd)


if __name__ == "__main__":
    main()
