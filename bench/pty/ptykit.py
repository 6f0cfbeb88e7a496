"""Pseudo-terminal plumbing for the whole-program figures: the simulated drive
on a pty of its own, a program on a pty we hold the master of (as a terminal
emulator would), raw serial opens, CPU and memory of a process."""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import threading
import time
import tty

DA1_ANSWER = b"\x1b[?62;1;2;6;22c"


def now():
    return time.monotonic()


class Sim:
    """build/kelvadrome-sim paced at `baud`; `path` is its pty."""

    def __init__(self, build, baud, *extra, log=None):
        args = [os.path.join(build, "kelvadrome-sim"), "--baud", str(baud)]
        if log:
            args += ["--log", log]
        args += list(extra)
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.path = self.proc.stdout.readline().decode().strip()
        if not self.path:
            raise RuntimeError("the simulator printed no pty path")
        self.baud = baud

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        self.proc.wait()
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def open_raw(path):
    """A serial port as a user's tool would open it: raw, 8N1, no echo."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


def read_until(fd, buf, done, timeout=10.0):
    """Reads fd into `buf` (bytearray) until done(buf); False on time-out."""
    end = now() + timeout
    while not done(buf):
        left = end - now()
        if left <= 0:
            return False
        r, _, _ = select.select([fd], [], [], left)
        if r:
            buf += os.read(fd, 65536)
    return True


class PtyProcess:
    """A program on an 80 x 25 pty whose master we read on a thread, keeping
    every output chunk with the time it arrived."""

    def __init__(self, args, env, cwd, rows=25, cols=80):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.lock = threading.Lock()
        self.output = bytearray()
        self.chunks = []  # (time, offset after the chunk)
        self.started = now()
        self.proc = subprocess.Popen(
            args, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
            preexec_fn=_take_controlling_tty)
        os.close(slave)
        self.usage = None
        self.ended = None
        self.peak_rss_kb = 0
        self.sampler = threading.Thread(target=self._sample, daemon=True)
        self.sampler.start()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.waiter = threading.Thread(target=self._wait, daemon=True)
        self.waiter.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            t = now()
            with self.lock:
                self.output += data
                self.chunks.append((t, len(self.output)))
            # As a terminal emulator would: answer the primary device
            # attributes query (a VT220-class terminal without graphics).
            if b"\x1b[c" in data or b"\x1b[0c" in data:
                try:
                    os.write(self.master, DA1_ANSWER)
                except OSError:
                    pass

    def _sample(self):
        # The process's own high-water mark. (wait4's ru_maxrss would count
        # the forked Python image from before the exec too.)
        while self.ended is None:
            try:
                with open(f"/proc/{self.proc.pid}/status") as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            self.peak_rss_kb = max(self.peak_rss_kb, int(line.split()[1]))
            except (FileNotFoundError, ProcessLookupError, ValueError):
                pass
            time.sleep(0.01)

    def _wait(self):
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.ended = now()
        self.usage = usage
        self.proc.returncode = os.waitstatus_to_exitcode(status)

    def write(self, data):
        os.write(self.master, data)

    def size(self):
        with self.lock:
            return len(self.output)

    def find_after(self, offset, needle):
        """(time the chunk holding `needle` at or after `offset` arrived, its
        end) or None."""
        with self.lock:
            at = self.output.find(needle, offset)
            if at < 0:
                return None
            end = at + len(needle)
            for t, upto in self.chunks:
                if upto >= end:
                    return t, end
        return None

    def wait_for(self, needle, offset=0, timeout=15.0):
        end = now() + timeout
        while now() < end:
            found = self.find_after(offset, needle)
            if found:
                return found
            if self.ended is not None and self.find_after(offset, needle) is None:
                time.sleep(0.05)
                return self.find_after(offset, needle)
            time.sleep(0.0005)
        return None

    def cpu_seconds(self):
        return cpu_seconds(self.proc.pid)

    def wait(self, timeout=None):
        self.waiter.join(timeout)
        return self.proc.returncode if self.ended is not None else None

    def stop(self):
        if self.ended is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.waiter.join(5)
            if self.ended is None:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.waiter.join()
        self.reader.join(1)
        try:
            os.close(self.master)
        except OSError:
            pass


def _take_controlling_tty():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def cpu_seconds(pid):
    """Time on a CPU of a live process, all its threads, in nanosecond steps
    (the scheduler's own count, finer than the tick-based /proc/PID/stat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def program_env(com1):
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    for name in ("KLVD_COM1", "KLVD_COM2", "KLVD_COM3", "KLVD_COM4"):
        env.pop(name, None)
    if com1:
        env["KLVD_COM1"] = com1
    return env
