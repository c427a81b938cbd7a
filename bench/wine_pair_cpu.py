#!/usr/bin/env python3
"""The Windows saver `morl.scr /s` under Wine on Xvfb beside its floor, `tile_copy_floor` (the
16 tiles of a quarter-size picture copied into a full-size buffer, natively), in rounds that take
each program in turn, so that both meet the same load: CPU share of one core of the saver, of
Wine's own processes of the prefix (wineserver, explorer, services...), of the X server, and the
ratio of the saver's share to the floor's of the same round.

Usage: bench/wine_pair_cpu.py [--rounds N] [--seconds S] [--size 1920x1080]
                              [--saver LABEL=PATH ...] [--floor PATH]
       (defaults: 3 rounds of 8 s; the windows-cross build's morl.scr and the ci build's floor)
Needs: wine, xvfb."""
import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import wine_harness as harness  # noqa: E402

SETTLE = 4  # seconds of start-up left out
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / TICKS


def prefix_processes(exclude):
    """The processes that run in our Wine prefix, but the given one."""
    marker = f"WINEPREFIX={harness.PREFIX}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == exclude:
            continue
        try:
            if marker in (entry / "environ").read_bytes():
                found.append(int(entry.name))
        except OSError:
            continue
    return found


def measure_saver(scr, size, seconds):
    harness.teardown()
    env = harness.setup(size)
    server = harness._read_display()[1]
    harness.xdotool("mousemove", 10, 10, env=env)
    saver = harness.start(scr, "/s", env=env)
    try:
        time.sleep(SETTLE)
        if saver.poll() is not None:
            raise RuntimeError("the saver ended early")
        wine = prefix_processes(saver.pid)
        start = cpu_seconds(saver.pid), sum(map(cpu_seconds, wine)), cpu_seconds(server), time.monotonic()
        time.sleep(seconds)
        end = cpu_seconds(saver.pid), sum(map(cpu_seconds, wine)), cpu_seconds(server), time.monotonic()
    finally:
        harness.kill(saver)
    wall = end[3] - start[3]
    return tuple(100 * (e - s) / wall for s, e in zip(start[:3], end[:3]))


def measure_floor(floor, size, seconds):
    program = subprocess.Popen([floor, str(size[0]), str(size[1])], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        start = cpu_seconds(program.pid), time.monotonic()
        time.sleep(seconds)
        end = cpu_seconds(program.pid), time.monotonic()
    finally:
        program.kill()
        program.wait()
    return 100 * (end[0] - start[0]) / (end[1] - start[1]), 0.0, 0.0


def span(values):
    return f"{min(values):.1f}–{max(values):.1f}"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--saver", action="append", default=[], help="LABEL=PATH of a morl.scr to measure")
    parser.add_argument("--floor", default=str(ROOT / "build" / "ci" / "bench" / "tile_copy_floor"))
    args = parser.parse_args(argv)
    savers = [tuple(s.split("=", 1)) for s in args.saver] or [
        ("morl.scr", str(ROOT / "build" / "windows-cross" / "src" / "morl" / "morl.scr"))]
    for _, path in [*savers, ("floor", args.floor)]:
        if not Path(path).exists():
            print(f"{path} is missing: build the windows-cross and ci presets first", file=sys.stderr)
            return 2
    size = tuple(int(v) for v in args.size.split("x"))
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    figures = {}
    try:
        for round_number in range(args.rounds):
            for label, path in [*savers, ("floor", args.floor)]:
                result = (measure_floor(path, size, args.seconds) if label == "floor"
                          else measure_saver(path, size, args.seconds))
                figures.setdefault(label, []).append(result)
                print(f"round {round_number + 1} {label}: saver {result[0]:.2f}, Wine {result[1]:.2f},"
                      f" X {result[2]:.2f}", flush=True)
    finally:
        harness.teardown()
    print(f"\n| case, {size[0]}x{size[1]} | saver / Wine's processes / Xvfb, % of one core | saver / floor |")
    print("|---|---|---|")
    floor = figures["floor"]
    for label, _ in [*savers, ("floor", args.floor)]:
        rows = figures[label]
        ratios = [row[0] / base[0] for row, base in zip(rows, floor)]
        print(f"| {label} | {span([r[0] for r in rows])} / {span([r[1] for r in rows])} / {span([r[2] for r in rows])}"
              f" | {span(ratios)} |")
    print(f"load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
