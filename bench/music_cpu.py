#!/usr/bin/env python3
"""What the music costs: CPU share of one core of the native saver `morl /s` with sound on and
with sound off, at 1024x768 and at 1920x1080 on an Xvfb of its own, playing into a PulseAudio
server of its own with a null sink (tests/e2e/pulse_harness.py); the sound server's share; the
saver's peak resident memory (VmHWM); and the synthesis floor, the CPU FluidSynth needs to
render the piece into memory per second of music (music_synthesis_floor, same settings as the
saver). Prints, for each size, the music's share (sound on minus sound off) over the floor:
the target is at most 1.5. All in one run, so the figures share one machine's load.
The saver's threads other than the one that draws are shown apart ("other threads"): with
sound on they are the music's, and their share does not move with the drawing's, which
varies by several tenths of a percent from run to run.

Usage: bench/music_cpu.py [path/to/morl [path/to/music_synthesis_floor]]   (default: the ci build)
Needs: xvfb, pulseaudio."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import pulse_harness  # noqa: E402
import display_harness  # noqa: E402
import x11_harness  # noqa: E402
from native_saver_cpu import cpu_seconds, peak_rss_mb, single_display  # noqa: E402

SETTLE = 3  # seconds of start-up left out
SECONDS = 20  # of CPU measurement
SIZES = ((1024, 768), (1920, 1080))
TARGET = 1.5  # the music's share over the floor


def other_threads_seconds(pid):
    """CPU time so far of the process's threads other than its first (the one that draws)."""
    total = 0.0
    for task in Path(f"/proc/{pid}/task").iterdir():
        if task.name == str(pid):
            continue
        try:
            total += cpu_seconds(pid, task / "stat")
        except OSError:
            continue  # the thread ended meanwhile
    return total


def measure(morl, size, sound, server):
    display, servers = single_display(size)
    work = tempfile.mkdtemp(prefix="morl-music-bench-")
    os.chmod(work, 0o700)
    env = dict(server.env(), DISPLAY=display, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work)
    env.pop("XSCREENSAVER_WINDOW", None)
    program = subprocess.Popen([str(morl), "/s", "--sound" if sound else "--no-sound"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(SETTLE)
        if program.poll() is not None:
            raise RuntimeError("morl ended early")
        start = cpu_seconds(program.pid), cpu_seconds(server.pid), time.monotonic(), other_threads_seconds(program.pid)
        time.sleep(SECONDS)
        end = cpu_seconds(program.pid), cpu_seconds(server.pid), time.monotonic(), other_threads_seconds(program.pid)
        rss = peak_rss_mb(program.pid)
        if program.poll() is not None:
            raise RuntimeError("morl ended during the measurement")
    finally:
        x11_harness.kill(program)
        for pid in servers:
            display_harness.stop(pid)
        shutil.rmtree(work, ignore_errors=True)
    wall = end[2] - start[2]
    return {"saver": 100 * (end[0] - start[0]) / wall, "server": 100 * (end[1] - start[1]) / wall, "rss": rss,
            "others": 100 * (end[3] - start[3]) / wall}


def floor(tool):
    words = subprocess.run([str(tool)], check=True, capture_output=True, text=True).stdout.split()
    return float(words[1]), float(words[2]), float(words[3])


def main(argv):
    build = ROOT / "build" / "ci"
    morl = Path(argv[0]) if argv else build / "src" / "morl" / "morl"
    tool = Path(argv[1]) if len(argv) > 1 else build / "bench" / "music_synthesis_floor"
    for path in (morl, tool):
        if not path.exists():
            print(f"{path} is missing: build the ci preset first", file=sys.stderr)
            return 2
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    share, music, cpu = floor(tool)
    print(f"synthesis floor: {cpu:.2f} s of CPU for {music:.1f} s of music = {share:.2f}% of a core")
    print(f"{'size':>10} {'sound':>5} {'saver %core':>11} {'other threads':>13} {'server %core':>12}"
          f" {'peak RSS MB':>11}")
    results = {}
    folder = tempfile.mkdtemp(prefix="morl-music-bench-pulse-")
    try:
        with pulse_harness.PulseServer(folder) as server:
            for size in SIZES:
                for sound in (True, False):
                    figures = measure(morl, size, sound, server)
                    results[(size, sound)] = figures
                    print(f"{size[0]:>4}x{size[1]:<5} {'on' if sound else 'off':>5} {figures['saver']:>11.2f}"
                          f" {figures['others']:>13.2f} {figures['server']:>12.2f} {figures['rss']:>11.1f}", flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for size in SIZES:
        music_share = results[(size, True)]["saver"] - results[(size, False)]["saver"]
        ratio = music_share / share if share > 0 else float("nan")
        threads = results[(size, True)]["others"] - results[(size, False)]["others"]
        print(f"{size[0]}x{size[1]}: the music takes {music_share:.2f}% of a core, {ratio:.2f}x the floor"
              f" (target at most {TARGET}x): {'ok' if ratio <= TARGET else 'OVER'};"
              f" its threads {threads:.2f}%, {threads / share if share > 0 else float('nan'):.2f}x the floor")
    print(f"load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
