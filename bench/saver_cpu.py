#!/usr/bin/env python3
"""CPU share of one core used by morl.scr (saver mode) and by the X server, under Wine and
Xvfb, over 20 seconds at 1024x768, at 1920x1080, and on two monitors of 1920x1080 side by side
(the X server there being the Xephyr that shows them and the Xvfb that holds it). Figures for
comparison only.

Usage: bench/saver_cpu.py [path/to/morl.scr]   (default: the windows-cross build)
       bench/saver_cpu.py --native [path/to/morl]   the native Linux saver (native_saver_cpu.py)"""
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import wine_harness as harness  # noqa: E402
from proc_stat import cpu_seconds  # noqa: E402

SECONDS = 20



def measure(scr, monitors):
    harness.teardown()
    env = harness.setup(monitors[0], monitors if len(monitors) > 1 else None)
    known = harness._read_display()
    x_servers = [known[1], *known[3]]
    harness.xdotool("mousemove", 10, 10, env=env)
    saver = harness.start(scr, "/s", env=env)
    time.sleep(3)  # start-up is not part of the steady state
    if saver.poll() is not None:
        raise RuntimeError("the saver ended early")
    saver_start, x_start, wall_start = cpu_seconds(saver.pid), sum(map(cpu_seconds, x_servers)), time.monotonic()
    time.sleep(SECONDS)
    saver_end, x_end, wall_end = cpu_seconds(saver.pid), sum(map(cpu_seconds, x_servers)), time.monotonic()
    harness.kill(saver)
    wall = wall_end - wall_start
    return 100 * (saver_end - saver_start) / wall, 100 * (x_end - x_start) / wall


def main():
    if sys.argv[1:2] == ["--native"]:
        import native_saver_cpu
        return native_saver_cpu.main(sys.argv[2:])
    scr = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "windows-cross" / "src" / "morl" / "morl.scr"
    if not scr.exists():
        print(f"{scr} is missing: build the windows-cross preset first", file=sys.stderr)
        return 2
    print(f"{'monitors':>19} {'saver % of a core':>18} {'X server % of a core':>21}")
    try:
        for monitors in (((1024, 768),), ((1920, 1080),), ((1920, 1080), (1920, 1080))):
            saver, xserver = measure(scr, monitors)
            name = " + ".join(f"{w}x{h}" for w, h in monitors)
            print(f"{name:>19} {saver:>18.1f} {xserver:>21.1f}", flush=True)
    finally:
        harness.teardown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
