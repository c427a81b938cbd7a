#!/usr/bin/env python3
"""The native saver `morl /s` on Xvfb beside its floor, `x11_repeat_floor` (one tile upload and
one repeating XRender composite a frame), in rounds that take each program in turn at each size,
so that both meet the same load: CPU share of one core of the program and of its X server, with
the program and the server each pinned to a core of its own, and the ratio of the totals
(program plus server) to the floor's of the same round; with --fps, the frames a second of each
as well, counted from outside (x11_frames) after its CPU is measured.

Usage: bench/x11_pair_cpu.py [--rounds N] [--seconds S] [--sizes 1920x1080,3840x2160] [--fps S]
                             [--saver LABEL=PATH ...] [--floor PATH]
       (defaults: 3 rounds of 8 s; the ci build's morl and bench/x11_repeat_floor)
Needs: xvfb."""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import display_harness  # noqa: E402
import x11_harness  # noqa: E402

import x11_frames  # noqa: E402

SETTLE = 2  # seconds of start-up left out
TICKS = os.sysconf("SC_CLK_TCK")
CORES = sorted(os.sched_getaffinity(0))
PROGRAM_CORE, SERVER_CORE = CORES[-1], CORES[-2]


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def pin(pid, core):
    """Every thread of a process on one core."""
    for task in Path(f"/proc/{pid}/task").iterdir():
        os.sched_setaffinity(int(task.name), {core})


def measure(command, size, seconds, fps_seconds=0):
    display, server = display_harness.first_xvfb(x11_harness.MONITORS_NUMBERS, size)
    work = tempfile.mkdtemp(prefix="morl-bench-")
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work, MORL_BACKEND="x11")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XSCREENSAVER_WINDOW", None)
    program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        pin(server.pid, SERVER_CORE)
        time.sleep(SETTLE)
        if program.poll() is not None:
            raise RuntimeError(f"{command[0]} ended early")
        pin(program.pid, PROGRAM_CORE)
        start = cpu_seconds(program.pid), cpu_seconds(server.pid), time.monotonic()
        time.sleep(seconds)
        end = cpu_seconds(program.pid), cpu_seconds(server.pid), time.monotonic()
        # Counted apart from the CPU: recording costs the server.
        fps = x11_frames.frames_per_second(display, fps_seconds) if fps_seconds else float("nan")
    finally:
        x11_harness.kill(program)
        display_harness.stop(server.pid)
    wall = end[2] - start[2]
    return 100 * (end[0] - start[0]) / wall, 100 * (end[1] - start[1]) / wall, fps


def span(values):
    return f"{min(values):.1f}–{max(values):.1f}"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    parser.add_argument("--saver", action="append", default=[], help="LABEL=PATH of a morl to measure")
    parser.add_argument("--fps", type=float, default=0, help="seconds of frame counting after each measurement")
    parser.add_argument("--floor", default=str(ROOT / "build" / "ci" / "bench" / "x11_repeat_floor"))
    args = parser.parse_args(argv)
    savers = [tuple(s.split("=", 1)) for s in args.saver] or [("morl", str(ROOT / "build" / "ci" / "src" / "morl" / "morl"))]
    programs = [(label, [path, "/s"]) for label, path in savers] + [("floor", [args.floor])]
    for label, command in programs:
        if not Path(command[0]).exists():
            print(f"{command[0]} is missing: build the ci preset first", file=sys.stderr)
            return 2
    sizes = [tuple(int(v) for v in s.split("x")) for s in args.sizes.split(",")]
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}; program on core {PROGRAM_CORE},"
          f" server on core {SERVER_CORE}")
    figures = {}  # (label, size) -> [(program, server), ...]
    for round_number in range(args.rounds):
        for size in sizes:
            for label, command in programs:
                result = measure(command, size, args.seconds, args.fps)
                figures.setdefault((label, size), []).append(result)
                print(f"round {round_number + 1} {size[0]}x{size[1]} {label}: {result[0]:.2f} / {result[1]:.2f},"
                      f" {result[2]:.1f} frames a second", flush=True)
    print(f"\n| case | program / Xvfb, % of one core | total / floor's total |")
    print("|---|---|---|")
    for size in sizes:
        floor = figures[("floor", size)]
        for label, _ in programs:
            rows = figures[(label, size)]
            ratios = [(p + s) / (fp + fs) for (p, s, _), (fp, fs, _) in zip(rows, floor)]
            print(f"| {label} {size[0]}x{size[1]} | {span([r[0] for r in rows])} / {span([r[1] for r in rows])}"
                  f" | {span(ratios)} |")
    print(f"load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
