"""The native Linux saver `morl /s` on Xvfb at 1024x768 and 1920x1080, and on two monitors of
1920x1080 (an Xephyr with two Xinerama screens inside an Xvfb): CPU share of one core of the
saver and of the X server(s), both also per frame, frames per second counted from the requests
the program sends (see x11_frames), and the saver's peak resident memory (VmHWM). Where Debian's
xscreensaver-data-extra is installed, its `interference -root` is measured the same way on the
single screens, with the ratio of its CPU to Morl's. Figures for comparison only.

Usage: bench/saver_cpu.py --native [path/to/morl]   (default: the ci build)
Needs: xvfb, xserver-xephyr; for the comparison, xscreensaver-data-extra."""
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import x11_frames

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import display_harness  # noqa: E402
import x11_harness  # noqa: E402
from proc_stat import cpu_seconds  # noqa: E402  (music_cpu takes it from here too)

SETTLE = 3  # seconds of start-up left out
SECONDS = 20  # of CPU measurement
FRAME_SECONDS = 5  # of frame counting, after the CPU measurement: recording costs the server
INTERFERENCE = Path("/usr/libexec/xscreensaver/interference")



def peak_rss_mb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def proportional_mb(pid):
    """Proportional set size: pages shared with other processes (libraries, buffers shared with
    a compositor) count by the share that falls to this one."""
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def single_display(size):
    """An Xvfb of its own at the given size: (display, [server pid])."""
    display, server = display_harness.first_xvfb(x11_harness.MONITORS_NUMBERS, size)
    return display, [server.pid]


def measure(command, monitors):
    if len(monitors) > 1:
        display, servers = x11_harness.monitors_display(monitors)
    else:
        display, servers = single_display(monitors[0])
    work = tempfile.mkdtemp(prefix="morl-bench-")
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work)
    env.pop("XSCREENSAVER_WINDOW", None)
    program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        time.sleep(SETTLE)
        if program.poll() is not None:
            raise RuntimeError(f"{command[0]} ended early")
        start = cpu_seconds(program.pid), sum(map(cpu_seconds, servers)), time.monotonic()
        time.sleep(SECONDS)
        end = cpu_seconds(program.pid), sum(map(cpu_seconds, servers)), time.monotonic()
        fps = x11_frames.frames_per_second(display, FRAME_SECONDS)
        rss = peak_rss_mb(program.pid)
        pss = proportional_mb(program.pid)
    finally:
        x11_harness.kill(program)
        if len(monitors) > 1:
            x11_harness.stop_monitors_display()
        else:
            for pid in servers:
                display_harness.stop(pid)
    wall = end[2] - start[2]
    return {"saver": 100 * (end[0] - start[0]) / wall, "x": 100 * (end[1] - start[1]) / wall, "fps": fps, "rss": rss,
            "pss": pss}


def per_frame_ms(share, fps):
    return 10 * share / fps if fps > 0 else float("nan")


def main(argv):
    morl = Path(argv[0]) if argv else ROOT / "build" / "ci" / "src" / "morl" / "morl"
    if not morl.exists():
        print(f"{morl} is missing: build the ci preset first", file=sys.stderr)
        return 2
    runs = [("morl /s", [str(morl), "/s"], ((1024, 768),)),
            ("morl /s", [str(morl), "/s"], ((1920, 1080),)),
            ("morl /s", [str(morl), "/s"], ((1920, 1080), (1920, 1080)))]
    if INTERFERENCE.exists():
        runs += [("interference -root", [str(INTERFERENCE), "-root"], ((1024, 768),)),
                 ("interference -root", [str(INTERFERENCE), "-root"], ((1920, 1080),))]
    else:
        print(f"{INTERFERENCE} is missing (Debian package xscreensaver-data-extra): no comparison")
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    header = (f"{'program':>18} {'monitors':>19} {'saver %core':>11} {'ms/frame':>8} {'X %core':>8} {'X ms/frame':>10}"
              f" {'fps':>5} {'peak RSS MB':>11}")
    print(header)
    results = {}
    for name, command, monitors in runs:
        figures = measure(command, monitors)
        layout = " + ".join(f"{w}x{h}" for w, h in monitors)
        results[(name, layout)] = figures
        print(f"{name:>18} {layout:>19} {figures['saver']:>11.2f} {per_frame_ms(figures['saver'], figures['fps']):>8.3f}"
              f" {figures['x']:>8.2f} {per_frame_ms(figures['x'], figures['fps']):>10.3f} {figures['fps']:>5.1f}"
              f" {figures['rss']:>11.1f}", flush=True)
    for layout in ("1024x768", "1920x1080"):
        ours, peer = results.get(("morl /s", layout)), results.get(("interference -root", layout))
        if ours and peer and ours["saver"] > 0:
            print(f"{layout}: interference uses {peer['saver'] / ours['saver']:.1f}x Morl's CPU"
                  f" ({per_frame_ms(peer['saver'], peer['fps']) / per_frame_ms(ours['saver'], ours['fps']):.1f}x per frame),"
                  f" its X server {peer['x'] / ours['x'] if ours['x'] > 0 else float('nan'):.1f}x")
    print(f"load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
