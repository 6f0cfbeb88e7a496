#!/usr/bin/env python3
"""The whole-program figures: build/kelvadrome and its peers on pseudo-terminals
against build/kelvadrome-sim paced at the baud rate, measured side by side in
one run. Prints one JSON object a line: {"what", "figure", "unit", "bound",
"ratio", "ok", "note"} for the table runner.

Usage: figures.py BUILD_DIR [--quick]   (--quick: one run each, 200 lines)"""

import json
import math
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ptykit import (PtyProcess, Sim, cpu_seconds, now, open_raw, program_env,  # noqa: E402
                    read_until)

VARIABLES = ["ACC=1000", "DEC=1000", "ICONT=50", "ILIM=100", "KP=20", "KV=150", "KVI=10",
             "MSPEED=3000", "VLIM=4000", "ENCOUT=1024"]
BAUD_CODES = {19200: "1", 9600: "2"}
BAUDS = (19200, 9600)


def emit(what, figure, unit, bound, ratio=None, ok=None, note=""):
    print(json.dumps({"what": what, "figure": figure, "unit": unit, "bound": bound,
                      "ratio": ratio, "ok": ok, "note": note}), flush=True)


def has_prompt(data):
    return b"->" in data or b"l>" in data or b"=>" in data


class Home:
    """The program's current directory with its KLVD.CNF."""

    def __init__(self, baud_code):
        self.dir = tempfile.mkdtemp(prefix="klvd-bench-")
        if baud_code is None:
            return
        with open(os.path.join(self.dir, "KLVD.CNF"), "w", newline="") as f:
            f.write("BAUD RATE=%s\r\nCOM PORT=1\r\nNORMAL  FOREGROUND=15\r\n"
                    "NORMAL  BACKGROUND=1\r\nREVERSE FOREGROUND=1\r\n"
                    "REVERSE BACKGROUND=7\r\n" % baud_code)

    def path(self, name):
        return os.path.join(self.dir, name)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def received_lines(log):
    """The lines the drive received, CR-terminated, LF and NUL dropped."""
    with open(log, "rb") as f:
        data = f.read().replace(b"\n", b"").replace(b"\0", b"")
    return data.split(b"\r")


def lines_intact(log, lines):
    got = received_lines(log)
    want = [line.encode() for line in lines]
    # Anything sent before the file (READY, autobaud) comes first.
    for start in range(len(got)):
        if got[start:start + len(want)] == want:
            return len(want)
    intact = sum(1 for line in want if line in set(got))
    return intact


# --- transmit -----------------------------------------------------------------

def program_transmit(build, baud, lines, work, out):
    home = Home(BAUD_CODES[baud])
    with open(home.path("VARS.DVA"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
    log = os.path.join(work, "program.log")
    with Sim(build, baud, log=log) as sim:
        p = PtyProcess([os.path.join(build, "kelvadrome"), "/LVARS.DVA"],
                       program_env(sim.path), home.dir)
        asked = p.wait_for(b"IS IT OK TO BEGIN", timeout=20)
        # A key that comes before the question takes keys is cleared with the
        # keyboard buffer: press again until the transfer starts.
        for _ in range(20 if asked else 0):
            p.write(b"Y")
            if p.wait_for(b"TRANSMITTING", asked[1], timeout=0.5):
                break
        status = p.wait(len(lines) * 0.1 + 60)
        seconds = p.ended - p.started if p.ended else None
        rss = p.peak_rss_kb or None
        p.stop()
    out["program"] = seconds if status == 0 else None
    out["program_rss_kb"] = rss
    out["program_lines"] = lines_intact(log, lines)
    home.close()


def ideal_transmit(build, baud, lines, work, out):
    """Writes a line, waits for its echo, sends CR, waits for the prompt.
    Also works out the checked floor: the same exchanges with no turnaround
    at either end. A line of L characters is echoed from the moment its first
    one has arrived, so its last echo is in after L + 1 character times; the
    CR takes one more on its way in, then the drive's k answer bytes (CR LF
    to the prompt) follow back to back: (L + 2 + k) character times."""
    with Sim(build, baud) as sim:
        fd = open_raw(sim.path)
        started = now()
        buf = bytearray()
        os.write(fd, b"READY")
        ok = read_until(fd, buf, lambda b: len(b) >= 5)
        buf = bytearray()
        os.write(fd, b"\r")
        ok = ok and read_until(fd, buf, has_prompt)
        chars = 5 + 2 + len(buf)
        for line in lines:
            data = line.encode()
            buf = bytearray()
            os.write(fd, data)
            ok = ok and read_until(fd, buf, lambda b: len(b) >= len(data))
            buf = bytearray()
            os.write(fd, b"\r")
            ok = ok and read_until(fd, buf, has_prompt)
            chars += len(data) + 2 + len(buf)
            if not ok:
                break
        out["ideal"] = now() - started if ok else None
        out["floor"] = chars * 10 / baud
        os.close(fd)


def xfr_transmit(build, baud, lines, work, out):
    """minicom's ascii-xfr -s -l 10 with the port as standard input and output;
    done when it has ended and the drive has answered the last line."""
    path = os.path.join(work, "vars.txt")
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\n" for line in lines))
    log = os.path.join(work, "xfr.log")
    with Sim(build, baud, log=log) as sim:
        fd = open_raw(sim.path)
        started = now()
        proc = subprocess.Popen(["ascii-xfr", "-s", "-l", "10", path], stdin=fd, stdout=fd,
                                stderr=subprocess.DEVNULL)
        proc.wait()
        # The drive is still taking in and answering what is queued on the
        # line: the upload ends with the drive's last answer, as the program's
        # ends with the last prompt. Read the rest until the line is quiet.
        last = now()
        buf = bytearray()
        while True:
            r, _, _ = select.select([fd], [], [], 0.3)
            if not r:
                break
            buf += os.read(fd, 65536)
            last = now()
        out["xfr_tail_bytes"] = len(buf)
        out["xfr"] = last - started
        out["xfr_status"] = proc.returncode
        os.close(fd)
    out["xfr_lines"] = lines_intact(log, lines)


def transmit_figures(build, runs, count):
    lines = [VARIABLES[i % len(VARIABLES)] for i in range(count)]
    rss = []
    for baud in BAUDS:
        results = []
        for _ in range(runs):
            work = tempfile.mkdtemp(prefix="klvd-bench-tx-")
            out = {}
            # ascii-xfr can only be compared where it does not take exactly
            # the wire time of the drive's bytes, which no checking client can.
            peers = (program_transmit, ideal_transmit) + ((xfr_transmit,) if baud == 19200 else ())
            threads = [threading.Thread(target=f, args=(build, baud, lines, work, out))
                       for f in peers]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            shutil.rmtree(work, ignore_errors=True)
            results.append(out)
        good = [r for r in results if r.get("program") and r.get("ideal")]
        rss += [r["program_rss_kb"] for r in results if r.get("program_rss_kb")]
        label = f"transmit {count} lines at {baud} (real program, s)"
        if not good:
            emit(label, None, "s", "ideal client", note="the transfer failed")
            continue
        program = statistics.median(r["program"] for r in good)
        ideal = statistics.median(r["ideal"] for r in good)
        ratio = statistics.median(r["program"] / r["ideal"] for r in good)
        checked = min(r["program_lines"] for r in good)
        emit(f"transmit {count} lines at {baud} vs echo-paced client", program, "s",
             f"ideal {ideal:.2f} s, <= 1.02", ratio, ratio <= 1.02,
             f"{checked}/{count} lines arrived intact")
        floor = statistics.median(r["floor"] for r in good)
        fratio = statistics.median(r["program"] / r["floor"] for r in good)
        emit(f"transmit {count} lines at {baud} vs the checked floor", program, "s",
             f"floor {floor:.2f} s, <= 1.03", fratio, fratio <= 1.03,
             f"the drive's bytes, each line's first character and CR on their way in, no "
             f"turnaround; the echo-paced client {statistics.median(r['ideal'] / r['floor'] for r in good):.3f} of it")
        xfr = [r for r in good if r.get("xfr")]
        if xfr:
            xfr_time = statistics.median(r["xfr"] for r in xfr)
            xratio = statistics.median(r["program"] / r["xfr"] for r in xfr)
            xlines = min(r["xfr_lines"] for r in xfr)
            emit(f"transmit {count} lines at {baud} vs ascii-xfr -l 10", program, "s",
                 f"ascii-xfr {xfr_time:.2f} s, < 1.0", xratio, xratio < 1.0,
                 f"ascii-xfr: {xlines}/{count} lines intact, no echo checked, "
                 f"{statistics.median(r['xfr_tail_bytes'] for r in xfr):.0f} bytes after it ended")
    if rss:
        peak = max(rss) / 1024
        emit(f"peak RSS, batch transmit of {count} lines (real program)", peak, "MB",
             "< 16 MB", peak / 16, peak < 16)


# --- the interactive session: idle, key to echo, DUMP bytes --------------------

def dump_bytes(build, baud, variables):
    """Bytes the drive sends for DUMP (echo to final prompt) and its line
    count, read by a plain client on a sim like the program's."""
    with Sim(build, baud, "--variables", str(variables)) as sim:
        fd = open_raw(sim.path)
        buf = bytearray()
        os.write(fd, b"READY\r")
        read_until(fd, buf, has_prompt)
        buf = bytearray()
        started = now()
        os.write(fd, b"DUMP\r")
        read_until(fd, buf, lambda b: b.count(b"\r\n") > 0 and has_prompt(b[b.rfind(b"\r\n"):]),
                   timeout=60)
        # The prompt may come in pieces: give it a moment.
        time.sleep(0.05)
        read_until(fd, buf, lambda b: False, timeout=0.05)
        seconds = now() - started
        os.close(fd)
    return len(buf), buf.count(b"\r\n") - 1, seconds


def open_session(build, baud, sim, home):
    p = PtyProcess([os.path.join(build, "kelvadrome")], program_env(sim.path), home.dir)
    end = now() + 20
    pressed = -10
    while now() < end:
        if p.find_after(0, b"AT %d BAUD" % baud) and p.find_after(0, b"-->"):
            break
        if now() - pressed > 2 and p.find_after(0, b"START COMMUNICATIONS"):
            p.write(b"\r")
            pressed = now()
        time.sleep(0.05)
    else:
        p.stop()
        return None
    time.sleep(0.5)
    return p


def session_figures(build, baud, idle_seconds, keys, dump_lines):
    home = Home(BAUD_CODES[baud])
    base = dump_bytes(build, baud, 0)[1]
    extra = max(0, dump_lines - base)
    sent, listed, dump_seconds = dump_bytes(build, baud, extra)
    with Sim(build, baud, "--variables", str(extra)) as sim, Sim(build, baud) as sim2:
        p = open_session(build, baud, sim, home)
        if p is None:
            emit("idle on the main screen, connected", None, "%", "< 0.5 %",
                 note="the program did not connect")
            home.close()
            return
        picocom = PtyProcess(["picocom", "-q", "-b", str(baud), sim2.path],
                             program_env(None), home.dir)
        time.sleep(1.0)
        cpu0, peer0, t0 = p.cpu_seconds(), picocom.cpu_seconds(), now()
        time.sleep(idle_seconds)
        cpu1, peer1, t1 = p.cpu_seconds(), picocom.cpu_seconds(), now()
        picocom.stop()
        pct = 100 * (cpu1 - cpu0) / (t1 - t0)
        peer = 100 * (peer1 - peer0) / (t1 - t0)
        emit(f"idle {idle_seconds:.0f} s on the main screen, connected: CPU", pct, "% core",
             f"< 0.5 %; picocom {peer:.5f} %", None if peer == 0 else pct / peer,
             pct < 0.5 and (pct <= peer or pct < 0.005),
             f"CPU in {t1 - t0:.1f} s: program {1e6 * (cpu1 - cpu0):.0f} us, "
             f"picocom {1e6 * (peer1 - peer0):.0f} us")

        # Key to echo: a key into the program's terminal, through the drive's
        # echo, until the character is in the program's output.
        delays = []
        typed = 0
        for i in range(keys):
            ch = b"XZ"[i % 2:i % 2 + 1]
            offset = p.size()
            t = now()
            p.write(ch)
            found = p.wait_for(ch, offset, timeout=2)
            if found:
                delays.append(found[0] - t)
            typed += 1
            time.sleep(0.01)
            if typed == 8:
                offset = p.size()
                p.write(b"\r")
                p.wait_for(b"-->", offset, timeout=3)
                time.sleep(0.05)
                typed = 0
        wire = 2 * 10 / baud
        if delays:
            median = statistics.median(delays)
            beyond = (median - wire) * 1000
            emit(f"key to echo on screen, terminal mode at {baud}", beyond, "ms beyond wire",
                 f"< 2 ms (wire {wire * 1000:.2f} ms)", beyond / 2, beyond < 2,
                 f"median of {len(delays)}, p90 {1000 * sorted(delays)[len(delays) * 9 // 10]:.2f} ms")
        offset = p.size()
        p.write(b"\r")
        p.wait_for(b"-->", offset, timeout=3)
        time.sleep(0.3)

        # A DUMP shown in the terminal window: bytes written to the terminal
        # per byte received from the drive.
        offset = p.size()
        t = now()
        p.write(b"DUMP\r")
        # The listing ends with the prompt; its last line is known.
        end = t + dump_seconds * 2 + 10
        last_size, quiet_since = offset, now()
        while now() < end:
            size = p.size()
            if size != last_size:
                last_size, quiet_since = size, now()
            elif now() - quiet_since > 0.5 and now() - t > dump_seconds * 0.9:
                break
            time.sleep(0.01)
        written = p.size() - offset
        per_byte = written / sent
        emit(f"DUMP of {listed} lines at {baud} in the terminal window: bytes out per byte in",
             per_byte, "B/B", "< 3", per_byte / 3, per_byte < 3,
             f"{written} bytes to the terminal for {sent} from the drive")
        p.stop()
    home.close()


# --- the watch ----------------------------------------------------------------

WATCH_SETS = (["PFB"], ["PFB", "VFB", "IMON", "PEXT"])
LOG_LINE = re.compile(rb'^[0-9]+\.[0-9]{3},')


def wire_limit(baud, names):
    """Polls a second the drive's own bytes allow: the echo and its CR LF, a
    12-character field a name, CR LF, a three-character prompt."""
    command = "P " + " ".join(names)
    return baud / (10.0 * (len(command) + 2 + 12 * len(names) + 2 + 3))


def checked_poll_floor(baud, names):
    """Polls a second with no turnaround at either end: the drive's bytes,
    and the command's first character and the CR on their way in."""
    return 1 / (1 / wire_limit(baud, names) + 2 * 10.0 / baud)


def exchanged_chars(names):
    """Characters on the line per sample, both ways."""
    command = "P " + " ".join(names)
    return (len(command) + 1) + (len(command) + 2 + 12 * len(names) + 2 + 3)


def log_lines(path):
    try:
        with open(path, "rb") as f:
            return [line for line in f.read().split(b"\r\n") if LOG_LINE.match(line)]
    except FileNotFoundError:
        return []


def wake_ups(pid):
    """Voluntary context switches of every thread of a live process."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def sample_window(proc, log, skip, count, timeout):
    """CPU seconds and wake-ups of `proc` from the moment its log holds
    `skip` samples to the moment it holds `skip + count`, and the samples'
    rate from their own times; None when they did not come."""
    marks = []
    end = now() + timeout
    for want in (skip, skip + count):
        while len(log_lines(log)) < want:
            if now() > end or proc.poll() is not None:
                return None
            time.sleep(0.001)
        marks.append((cpu_seconds(proc.pid), wake_ups(proc.pid)))
    times = [float(line.split(b",")[0]) for line in log_lines(log)[skip - 1:skip + count]]
    rate = (len(times) - 1) / (times[-1] - times[0])
    return marks[1][0] - marks[0][0], marks[1][1] - marks[0][1], rate


def watch_program(build, sim, home, names, seconds, log, tracer=()):
    args = list(tracer) + [os.path.join(build, "kelvadrome"), "--watch", ",".join(names),
                           "--csv", log, "--seconds", str(seconds)]
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=program_env(sim.path), cwd=home.dir)


def watch_poller(sim, names, seconds, log, tracer=()):
    args = list(tracer) + [sys.executable, os.path.join(HERE, "one_write_poller.py"), sim.path,
                           str(seconds), log] + names
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def measure_watch(start, count, seconds, work, name):
    log = os.path.join(work, name + ".csv")
    proc = start(log)
    got = sample_window(proc, log, 5, count, seconds + 20)
    proc.wait()
    return got


def traced_calls(start, work, name):
    """System calls per sample between the first and the last sample of a
    run under strace -f (the log line's write marks each sample)."""
    trace = os.path.join(work, name + ".trace")
    proc = start(os.path.join(work, name + ".csv"),
                 ("strace", "-f", "-qq", "-s", "16", "-o", trace))
    proc.wait()
    calls, samples, counting = 0, 0, False
    with open(trace, "rb") as f:
        for line in f:
            if b"resumed>" in line or b"+++" in line or b"---" in line:
                continue
            is_sample = re.search(rb'write\([0-9]+, "[0-9]+\.[0-9]{3},', line) is not None
            if is_sample:
                if counting:
                    samples += 1
                counting = True
            if counting:
                calls += 1
    return calls / samples if samples > 1 else None


def watch_figures(build, runs, seconds):
    traced = shutil.which("strace") is not None
    for baud in (9600, 19200):
        for names in WATCH_SETS:
            watch_row(build, baud, names, runs, seconds, traced)


def watch_row(build, baud, names, runs, seconds, traced):
    limit = wire_limit(baud, names)
    # Samples to measure over: what even a slow poll gets within the run.
    count = max(10, int(0.6 * limit * (seconds - 1.5)))
    chars = exchanged_chars(names)
    program, peer = [], []
    home = Home(BAUD_CODES[baud])
    work = tempfile.mkdtemp(prefix="klvd-bench-watch-")
    calls = {}
    with Sim(build, baud) as sim:
        for i in range(runs):
            # One after the other on the same drive, the peer first.
            peer.append(measure_watch(lambda log, t=(): watch_poller(sim, names, seconds, log, t),
                                      count, seconds, work, f"peer{i}"))
            program.append(measure_watch(
                lambda log, t=(): watch_program(build, sim, home, names, seconds, log, t),
                count, seconds, work, f"program{i}"))
        if traced:
            short = max(3.0, seconds / 2)
            calls["program"] = traced_calls(
                lambda log, t: watch_program(build, sim, home, names, short, log, t), work, "tp")
            calls["peer"] = traced_calls(
                lambda log, t: watch_poller(sim, names, short, log, t), work, "tq")
    shutil.rmtree(work, ignore_errors=True)
    home.close()
    label = f"watch {len(names)} variable{'s' if len(names) > 1 else ''} at {baud}"
    pairs = [(p, q) for p, q in zip(program, peer) if p and q]
    program = [p for p, _ in pairs]
    peer = [q for _, q in pairs]
    if not pairs:
        emit(f"{label}: samples per second vs wire limit", None, "/s", f"wire {limit:.2f}/s",
             note=f"the watch or the poller gave fewer than {count + 5} samples")
        return
    rate = statistics.median(p[2] for p in program)
    peer_rate = statistics.median(p[2] for p in peer)
    # No poll that checks its echo before the CR gets the whole wire: the
    # command's first character and the CR must reach the drive first.
    floor = checked_poll_floor(baud, names)
    if floor >= 0.95 * limit:
        bound, ok = f"wire {limit:.2f}/s, >= 0.95", rate >= 0.95 * limit
    else:
        bound = f"wire {limit:.2f}/s; >= 0.95 of the checked floor {floor:.2f}/s"
        ok = rate >= 0.95 * floor
    emit(f"{label}: samples per second vs wire limit", rate, "/s", bound, rate / limit, ok,
         f"{rate / floor:.3f} of the checked floor ({floor / limit:.3f} of the wire); "
         f"one-write poller {peer_rate:.2f}/s ({peer_rate / limit:.3f} of the wire); "
         f"program / poller {rate / peer_rate:.3f}")
    cpu = statistics.median(p[0] for p in program) / count * 1e6
    peer_cpu = statistics.median(p[0] for p in peer) / count * 1e6
    # Each run beside the poller's just before it: the machine's load
    # changes between runs, much less within a pair.
    ratio = statistics.median(p[0] / q[0] for p, q in zip(program, peer))
    wakes = statistics.median(p[1] for p in program) / (count * chars)
    peer_wakes = statistics.median(p[1] for p in peer) / (count * chars)
    emit(f"{label}: CPU per sample vs one-write poller", cpu, "us",
         f"poller {peer_cpu:.0f} us", ratio, ratio <= 1.0,
         f"medians of {len(program)} runs of {count} samples, the ratio of each pair's; "
         f"wake-ups per character {wakes:.2f} (poller {peer_wakes:.2f})")
    if traced:
        per = calls.get("program")
        peer_per = calls.get("peer")
        if per and peer_per:
            emit(f"{label}: system calls per exchanged character", per / chars, "",
                 f"poller {peer_per / chars:.2f}", per / peer_per, None,
                 f"{per:.1f} a sample of {chars} characters both ways (strace -f), "
                 f"poller {peer_per:.1f}")


# --- memory ---------------------------------------------------------------------

def plot_memory_figure(build):
    """Peak RSS of the program loading a five-channel scope file that fills
    its editor (2000 lines: three header lines and 1997 samples; a longer
    file does not load) and drawing the plot, written out as PNG. GNU time
    reports the child's own high-water mark."""
    work = tempfile.mkdtemp(prefix="klvd-bench-plot-")
    csv = os.path.join(work, "SCOPE.CSV")
    with open(csv, "w", newline="") as f:
        f.write('HX RECORDING\r\n1997,4\r\n"TIME","PFB","VFB","ICMD","IFB","PE"\r\n')
        for i in range(1997):
            values = [round(1000 * (c + 1) * math.sin(i * (0.01 + 0.004 * c) + c)) for c in range(5)]
            f.write(f"{i * 4 / 2000:g}," + ",".join(map(str, values)) + "\r\n")
    what = "peak RSS: full 2000-line editor and its 1997-sample plot (--plot to PNG)"
    if not os.access("/usr/bin/time", os.X_OK):
        emit(what, None, "MB", "< 16 MB", note="not measured: no /usr/bin/time")
        shutil.rmtree(work, ignore_errors=True)
        return
    peaks = []
    for _ in range(3):
        done = subprocess.run(["/usr/bin/time", "-f", "%M", os.path.join(build, "kelvadrome"),
                               "--plot", csv, "--png", os.path.join(work, "SCOPE.PNG")],
                              capture_output=True, text=True, cwd=work)
        if done.returncode == 0:
            peaks.append(int(done.stderr.strip().splitlines()[-1]) / 1024)
    shutil.rmtree(work, ignore_errors=True)
    if not peaks:
        emit(what, None, "MB", "< 16 MB", note="the plot run failed")
        return
    peak = max(peaks)
    emit(what, peak, "MB", "< 16 MB", peak / 16, peak < 16, "largest of 3 runs")


# --- start-up ------------------------------------------------------------------

def first_frame_figures(build, runs):
    # No configuration and no COM1: the main screen comes up, then the port
    # cannot open. (An offline configuration ends an empty batch run before it
    # draws anything.)
    home = Home(None)
    open(home.path("EMPTY.DVA"), "w").close()
    times = []
    for _ in range(runs):
        p = PtyProcess([os.path.join(build, "kelvadrome"), "/LEMPTY.DVA"], program_env(None),
                       home.dir)
        menu = p.wait_for(b"ariables", timeout=5)
        frame = menu and p.wait_for(b"\x1b[25;1H", menu[1], timeout=5)
        if frame:
            times.append(frame[0] - p.started)
        p.stop()
    home.close()
    if not times:
        emit("start to first frame", None, "ms", "< 50 ms", note="no frame seen")
        return
    ms = statistics.median(times) * 1000
    emit("start to first frame (batch mode, empty file, no drive)", ms, "ms", "< 50 ms", ms / 50,
         ms < 50, f"median of {len(times)}")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    quick = "--quick" in sys.argv
    only = [a for a in sys.argv[2:] if not a.startswith("--")]
    if not only or "frame" in only:
        first_frame_figures(build, 3 if quick else 9)
    if not only or "memory" in only:
        plot_memory_figure(build)
    if not only or "session" in only:
        session_figures(build, 19200, 2 if quick else 10, 20 if quick else 60, 2000)
    if not only or "watch" in only:
        watch_figures(build, 1 if quick else 5, 4 if quick else 8)
    if not only or "transmit" in only:
        transmit_figures(build, 1 if quick else 3, 200 if quick else 2000)


if __name__ == "__main__":
    main()
