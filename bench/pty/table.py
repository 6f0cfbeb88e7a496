#!/usr/bin/env python3
"""Runs every benchmark of a build and prints one table, a row per figure:
what was measured, the figure, its bound or peer, the ratio, and whether it
meets its target.

The Google Benchmark programs run with repetitions and give their medians;
the whole-program figures come from figures.py (the real program and its
peers on pseudo-terminals, side by side in one run). A benchmark program
without a known figure still gets rows: its median times, no target.

Usage: table.py BUILD_DIR [--quick] [--json FILE]"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPETITIONS = 5
# A benchmark program that runs longer than this is stopped and reported.
TIMEOUT = 150


def fmt(value, unit):
    if value is None:
        return "-"
    if isinstance(value, str):
        return value
    if unit == "x":
        return f"{value:.4f} x"
    if abs(value) >= 1000:
        text = f"{value:,.0f}"
    elif abs(value) >= 100:
        text = f"{value:.1f}"
    elif abs(value) >= 1:
        text = f"{value:.3g}" if abs(value) < 10 else f"{value:.2f}"
    else:
        text = f"{value:.3g}"
    return f"{text} {unit}".strip()


class Row:
    def __init__(self, what, figure, unit, bound, ratio=None, ok=None, note=""):
        self.what, self.figure, self.unit, self.bound = what, figure, unit, bound
        self.ratio, self.ok, self.note = ratio, ok, note


# Figures taken from the Google Benchmark programs. Each: run name, what, a
# function of the median entry giving (figure, unit), the bound's text, the
# limit the figure must stay under (or at most, with "<="), and a note.
def ms(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def us(entry):
    return ms(entry) * 1000


GBENCH_FIGURES = {
    "transfer_bench": [
        ("BM_TransmitVariables/baud19200", "transmit 2000 lines at 19200, virtual time, vs ideal client",
         lambda e: (e["ratio_to_ideal"], "x"), "<= 1.02", 1.02, "<=",
         lambda e: f"{e['virtual_s']:.2f} s vs ideal {e['ideal_s']:.2f} s"),
        ("BM_TransmitVariables/baud9600", "transmit 2000 lines at 9600, virtual time, vs ideal client",
         lambda e: (e["ratio_to_ideal"], "x"), "<= 1.02", 1.02, "<=",
         lambda e: f"{e['virtual_s']:.2f} s vs ideal {e['ideal_s']:.2f} s"),
    ],
    "usb_latency_bench": [
        ("BM_TransmitThroughUsbAdapter/default_timer",
         "transmit 2000 lines at 19200 via a USB adapter, 16 ms timer (virtual time) / stop-and-wait",
         lambda e: (e["ratio_to_stop_and_wait"], "x"), "no target", None, None,
         lambda e: f"{e['virtual_s']:.2f} s vs stop-and-wait {e['stop_and_wait_s']:.2f} s, "
                   f"wire {e['wire_s']:.2f} s; low latency not asked for"),
        ("BM_TransmitThroughUsbAdapter/low_latency_requested",
         "transmit 2000 lines at 19200 via a USB adapter, low latency (virtual time) / stop-and-wait",
         lambda e: (e["ratio_to_stop_and_wait"], "x"), "no target", None, None,
         lambda e: f"{e['virtual_s']:.2f} s vs stop-and-wait {e['stop_and_wait_s']:.2f} s, "
                   f"wire {e['wire_s']:.2f} s; timer {e['timer_ms']:.0f} ms after the request"),
    ],
    "receive_bench": [
        ("BM_ReceiveDump19200", "receive DUMP of 2000 lines at 19200 (virtual time) / wire time",
         lambda e: (e["ratio_to_wire"], "x"), "<= 1.02, no overrun", 1.02, "<=",
         lambda e: f"{e['virtual_s']:.2f} s, {e['lines']:.0f} lines, overrun {e['overrun']:.0f}"),
        ("BM_ReceiveDump9600", "receive DUMP of 2000 lines at 9600 (virtual time) / wire time",
         lambda e: (e["ratio_to_wire"], "x"), "<= 1.02, no overrun", 1.02, "<=",
         lambda e: f"{e['virtual_s']:.2f} s, {e['lines']:.0f} lines, overrun {e['overrun']:.0f}"),
    ],
    "editor_terminal_bench": [
        ("EditorTypedBytes/at_line_end/iterations:100",
         "bytes to the terminal: one typed character in the editor (line end)",
         lambda e: (e["bytes_per_key"], "B"), "< 40 B", 40, "<", None),
        ("EditorTypedBytes/mid_line/iterations:100",
         "bytes to the terminal: one typed character in the editor (mid-line)",
         lambda e: (e["bytes_per_key"], "B"), "< 40 B", 40, "<",
         lambda e: "the rest of the line moves over"),
        ("BM_EditorFullRedrawBytes", "bytes to the terminal: one full editor redraw",
         lambda e: (e["bytes_per_redraw"], "B"), "< 6000 B", 6000, "<",
         lambda e: "21 rows of lines wider than the window"),
        ("BM_EditorKeystrokeLongLine", "keystroke on a 100 000-character line, shown on the terminal",
         lambda e: (ms(e), "ms"), "< 1 ms", 1.0, "<", None),
    ],
    "editor_view_bench": [
        ("BM_TypeIntoLongLine", "keystroke on a 100 000-character line, cell model only",
         lambda e: (ms(e) / 2, "ms"), "< 1 ms", 1.0, "<", None),
    ],
    "editor_files_bench": [
        ("LoadAndSaveVariablesFile/disk/real_time", "editor: load plus save of a 2000-line file (disk)",
         lambda e: (ms(e), "ms"), "< 10 ms", 10.0, "<",
         lambda e: f"CPU {e['cpu_time'] * {'us': 1e-3, 'ms': 1, 'ns': 1e-6}[e['time_unit']]:.2f} ms; "
                   "the rest is the disk's flushes"),
        ("LoadAndSaveVariablesFile/memory/real_time", "editor: load plus save of a 2000-line file (/dev/shm)",
         lambda e: (ms(e), "ms"), "< 10 ms", 10.0, "<", None),
    ],
    "scope_bench": [
        ("BM_ParseAndDrawScope", "scope: parse and draw 2000 samples x 5 channels",
         lambda e: (ms(e), "ms"), "< 10 ms", 10.0, "<",
         lambda e: f"{e['samples']:.0f} samples kept by the 2000-line editor"),
        ("BM_EncodeScopeSixel", "scope: encode the frame as sixel (640 x 400)",
         lambda e: (ms(e), "ms"), "< 10 ms", 10.0, "<",
         lambda e: f"{e['sixel_bytes']:.0f} bytes"),
    ],
}

# Programs that take long per repetition: run once.
ONCE = {"serial_idle_bench", "file_dialog_bench", "feedback_poll_bench"}


def run_gbench(path, quick):
    reps = 1 if quick or os.path.basename(path) in ONCE else REPETITIONS
    args = [path, "--benchmark_format=json"]
    if reps > 1:
        args += [f"--benchmark_repetitions={reps}", "--benchmark_report_aggregates_only=true"]
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, f"stopped after {TIMEOUT} s"
    try:
        data = json.loads(done.stdout)
    except json.JSONDecodeError:
        return None, (done.stderr.strip().splitlines() or ["no output"])[-1]
    medians = {}
    for entry in data.get("benchmarks", []):
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        medians[entry["run_name"]] = entry
    return medians, None


def gbench_rows(path, quick):
    name = os.path.basename(path)
    medians, error = run_gbench(path, quick)
    rows = []
    if medians is None:
        return [Row(f"{name}: not measured", None, "", "-", note=error)]
    known = set()
    for run, what, value, bound, limit, op, note in GBENCH_FIGURES.get(name, []):
        known.add(run)
        entry = medians.get(run)
        if entry is None:
            rows.append(Row(what, None, "", bound, note="not measured: no such benchmark"))
            continue
        if entry.get("error_occurred"):
            rows.append(Row(what, None, "", bound, note="error: " + entry.get("error_message", "")))
            continue
        figure, unit = value(entry)
        if limit is None:  # a figure shown beside its bound, with no target
            ratio = figure if unit == "x" else None
            rows.append(Row(what, figure, unit, bound, ratio, None, note(entry) if note else ""))
            continue
        ok = figure <= limit if op == "<=" else figure < limit
        # A figure that is itself a ratio is its own ratio column.
        ratio = figure if unit == "x" else figure / limit
        rows.append(Row(what, figure, unit, bound, ratio, ok, note(entry) if note else ""))
    for run, entry in medians.items():
        if run in known:
            continue
        if entry.get("error_occurred"):
            rows.append(Row(f"{name} {run}", None, "", "-", note="error: " + entry.get("error_message", "")))
            continue
        counters = {k: v for k, v in entry.items() if k not in (
            "name", "family_index", "per_family_instance_index", "run_name", "run_type",
            "repetitions", "repetition_index", "threads", "aggregate_name", "aggregate_unit",
            "iterations", "real_time", "cpu_time", "time_unit", "error_occurred", "error_message",
            "items_per_second", "bytes_per_second", "label")}
        note = ", ".join(f"{k}={v:.4g}" for k, v in counters.items() if isinstance(v, (int, float)))
        rows.append(Row(f"{name} {run}", ms(entry), "ms", "no target", note=note))
    return rows


def figure_rows(build, quick):
    args = [sys.executable, os.path.join(HERE, "figures.py"), build] + (["--quick"] if quick else [])
    done = subprocess.run(args, capture_output=True, text=True, timeout=900)
    rows = []
    for line in done.stdout.splitlines():
        try:
            d = json.loads(line)
        except json.JSONDecodeError:
            continue
        rows.append(Row(d["what"], d["figure"], d["unit"], d["bound"], d["ratio"], d["ok"], d["note"]))
    if done.returncode != 0:
        rows.append(Row("whole-program figures", None, "", "-",
                        note="figures.py failed: " + (done.stderr.strip().splitlines() or [""])[-1]))
    return rows


def print_table(rows):
    headers = ("figure", "measured", "bound / peer", "ratio", "meets")
    table = [(r.what, fmt(r.figure, r.unit), r.bound,
              "-" if r.ratio is None else f"{r.ratio:.3f}",
              "-" if r.ok is None else ("yes" if r.ok else "NO")) for r in rows]
    widths = [max(len(h), *(len(t[i]) for t in table)) for i, h in enumerate(headers)]
    line = "  ".join(h.ljust(w) for h, w in zip(headers, widths))
    print(line)
    print("-" * len(line))
    for r, t in zip(rows, table):
        print("  ".join(c.ljust(w) for c, w in zip(t, widths)).rstrip())
        if r.note:
            print(" " * 4 + "(" + r.note + ")")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("--")
                            else "build")
    quick = "--quick" in sys.argv
    json_out = sys.argv[sys.argv.index("--json") + 1] if "--json" in sys.argv else None
    rows = figure_rows(build, quick)
    bench_dir = os.path.join(build, "bench")
    programs = sorted(f for f in os.listdir(bench_dir) if f.endswith("_bench")) if os.path.isdir(
        bench_dir) else []
    for name in programs:
        path = os.path.join(bench_dir, name)
        if os.access(path, os.X_OK):
            print(f"running {name} ...", file=sys.stderr, flush=True)
            rows += gbench_rows(path, quick)
    for name in GBENCH_FIGURES:
        if name not in programs:
            for _, what, _, bound, _, _, _ in GBENCH_FIGURES[name]:
                rows.append(Row(what, None, "", bound, note=f"not measured: no {name} in this build"))
    print_table(rows)
    if json_out:
        with open(json_out, "w") as f:
            json.dump([r.__dict__ for r in rows], f, indent=1)


if __name__ == "__main__":
    main()
