#!/usr/bin/env python3
"""The native Wayland saver `morl /s` on a headless sway (the pixman renderer) at 1920x1080,
next to the X11 saver on an Xvfb of the same size, and where they are installed on a headless
GNOME Shell and KWin (the end-to-end checks' drivers), in one run: CPU share of one core of the
saver and of its display server (the compositor, or the X server), frames per second, and the
saver's peak resident memory (VmHWM) and its proportional set size at the end (the buffers it
shares with the compositor, and the libraries, counted by its share). Figures for comparison
only; nothing asserts them.

A floor beside them: the 16 tiles alone copied into alternating full-size buffers at the same
pace (bench/tile_copy_floor), the least a frame costs a saver that draws its own pixels.

Frames on Wayland are counted afterwards, in a separate short run that logs the protocol
(WAYLAND_DEBUG), as the logging costs time of its own.

Usage: bench/wayland_saver_cpu.py [path/to/morl]   (default: the ci build)
Needs: sway, and root or sudo -n (sway runs as a user the harness makes); with pulseaudio, a
third row has the Wayland saver with its music on, into a PulseAudio server of its own."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import native_saver_cpu as native  # noqa: E402
import pulse_harness  # noqa: E402
import wayland_harness  # noqa: E402
from driver_gnome import GnomeDriver  # noqa: E402
from driver_kwin import KWinDriver  # noqa: E402

SETTLE = 3
SECONDS = 20
FRAME_SECONDS = 5
SIZE = (1920, 1080)


def sway_pids(compositor):
    found = subprocess.run(["pgrep", "-u", compositor.name, "-x", "sway"], capture_output=True, text=True)
    return [int(pid) for pid in found.stdout.split()]


def frames_per_second(morl, env, sound):
    """Commits of the saver's surface per second, read off the protocol log of a short run."""
    log = tempfile.NamedTemporaryFile(prefix="morl-wayland-frames-", suffix=".log", delete=False)
    program = subprocess.Popen([str(morl), "/s", sound], env=dict(env, WAYLAND_DEBUG="1"),
                               stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
    time.sleep(SETTLE)
    mark = Path(log.name).stat().st_size
    time.sleep(FRAME_SECONDS)
    end = Path(log.name).stat().st_size
    program.terminate()
    program.wait(timeout=10)
    with open(log.name, "rb") as text:
        text.seek(mark)
        window = text.read(end - mark).decode(errors="replace")
    os.unlink(log.name)
    commits = re.findall(r"-> wl_surface@(\d+)\.commit\(\)", window)
    if not commits:
        return 0.0
    busiest = max(set(commits), key=commits.count)
    return commits.count(busiest) / FRAME_SECONDS


def measure_wayland(morl, sound_server=None):
    """Sound off, or on into the given PulseAudio server (the music's thread is the same on
    either desktop; its cost shows here next to the drawing's)."""
    with wayland_harness.Compositor(1) as compositor:
        output = compositor.output_names()[0]
        compositor.swaymsg(f"output {output} mode --custom {SIZE[0]}x{SIZE[1]}")
        work = tempfile.mkdtemp(prefix="morl-bench-")
        os.chmod(work, 0o700)
        env = dict(compositor.env, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work)
        if sound_server:
            env["PULSE_SERVER"] = sound_server.env()["PULSE_SERVER"]
        sound = "--sound" if sound_server else "--no-sound"
        figures = measure_saver(morl, env, sound, sway_pids(compositor))
        figures["fps"] = frames_per_second(morl, env, sound)
        subprocess.run(["rm", "-rf", work], check=False)
    return figures


def measure_saver(morl, env, sound, servers):
    """CPU of the saver and of its compositor's processes over SECONDS, after SETTLE; the
    saver's memory at the end."""
    program = subprocess.Popen([str(morl), "/s", sound], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(SETTLE)
        if program.poll() is not None:
            raise RuntimeError("morl ended early")
        start = native.cpu_seconds(program.pid), sum(map(native.cpu_seconds, servers)), time.monotonic()
        time.sleep(SECONDS)
        end = native.cpu_seconds(program.pid), sum(map(native.cpu_seconds, servers)), time.monotonic()
        rss = native.peak_rss_mb(program.pid)
        pss = native.proportional_mb(program.pid)
    finally:
        program.terminate()
        program.wait(timeout=10)
    wall = end[2] - start[2]
    return {"saver": 100 * (end[0] - start[0]) / wall, "x": 100 * (end[1] - start[1]) / wall, "rss": rss, "pss": pss}


def measure_on_driver(morl, driver_class, compositor_program):
    """The saver on GNOME Shell or KWin, run headless by the end-to-end checks' drivers, at
    1920x1080: the saver's CPU and the compositor's main process's."""
    driver = driver_class(monitors=[SIZE]).start()
    try:
        work = tempfile.mkdtemp(prefix="morl-bench-")
        os.chmod(work, 0o700)
        env = dict(driver.env, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work)
        user = driver.session.name
        found = subprocess.run(["pgrep", "-u", user, "-x", compositor_program], capture_output=True, text=True)
        servers = [int(pid) for pid in found.stdout.split()]
        if not servers:
            raise RuntimeError(f"no {compositor_program} of {user}")
        # Frames first: on a desktop that has run a saver for a while, the count is taken
        # after that saver's end, and GNOME then paces a new window's frames differently.
        fps = frames_per_second(morl, env, "--no-sound")
        figures = measure_saver(morl, env, "--no-sound", servers)
        figures["fps"] = fps
        subprocess.run(["rm", "-rf", work], check=False)
    finally:
        driver.stop()
    return figures


def measure_copy_floor(floor):
    """The tiles alone copied into alternating full-size buffers at the saver's pace: the least
    a frame can cost a saver that draws its own pixels."""
    program = subprocess.Popen([str(floor), str(SIZE[0]), str(SIZE[1])], stdout=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        time.sleep(SETTLE)
        start = native.cpu_seconds(program.pid), time.monotonic()
        time.sleep(SECONDS)
        end = native.cpu_seconds(program.pid), time.monotonic()
        rss = native.peak_rss_mb(program.pid)
    finally:
        program.terminate()
        program.wait(timeout=10)
    return {"saver": 100 * (end[0] - start[0]) / (end[1] - start[1]), "x": 0.0, "fps": 40.0, "rss": rss, "pss": 0.0}


def with_sound_server(measure):
    folder = tempfile.mkdtemp(prefix="morl-bench-pulse-")
    try:
        with pulse_harness.PulseServer(folder) as server:
            return measure(server)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    morl = Path(argv[0]) if argv else ROOT / "build" / "ci" / "src" / "morl" / "morl"
    if not morl.exists():
        print(f"{morl} is missing: build the ci preset first", file=sys.stderr)
        return 2
    why = wayland_harness.available()
    if why:
        print(f"no Wayland figures: {why}", file=sys.stderr)
        return 2
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    print(f"{'desktop':>22} {'saver %core':>11} {'server %core':>12} {'sum':>6} {'fps':>5} {'peak RSS MB':>11}"
          f" {'PSS MB':>6}")
    results = {}
    floor = morl.parents[2] / "bench" / "tile_copy_floor"
    runs = [("Wayland (headless sway)", lambda: measure_wayland(morl)),
            ("X11 (Xvfb)", lambda: native.measure([str(morl), "/s", "--no-sound"], (SIZE,)))]
    if floor.exists():
        runs.append(("floor: tile copies", lambda: measure_copy_floor(floor)))
    if GnomeDriver.available() is None:
        runs.append(("GNOME Shell (headless)", lambda: measure_on_driver(morl, GnomeDriver, "gnome-shell")))
    fake_input = morl.parents[2] / "tests" / "wayland" / "kwin_fake_input"
    os.environ.setdefault("MORL_KWIN_FAKE_INPUT", str(fake_input))
    if KWinDriver.available() is None and fake_input.exists():
        runs.append(("KWin (virtual)", lambda: measure_on_driver(morl, KWinDriver, "kwin_wayland")))
    if shutil.which("pulseaudio"):
        runs.append(("Wayland, sound on", lambda: with_sound_server(lambda server: measure_wayland(morl, server))))
    for name, run in runs:
        figures = run()
        results[name] = figures
        print(f"{name:>22} {figures['saver']:>11.2f} {figures['x']:>12.2f} {figures['saver'] + figures['x']:>6.2f}"
              f" {figures['fps']:>5.1f} {figures['rss']:>11.1f} {figures['pss']:>6.1f}", flush=True)
    wayland, x11 = results["Wayland (headless sway)"], results["X11 (Xvfb)"]
    both_x11 = x11["saver"] + x11["x"]
    if both_x11 > 0:
        print(f"Wayland saver plus compositor: {(wayland['saver'] + wayland['x']) / both_x11:.2f}x the X11 saver plus"
              f" its X server")
    if "floor: tile copies" in results and results["floor: tile copies"]["saver"] > 0:
        print(f"Wayland saver: {wayland['saver'] / results['floor: tile copies']['saver']:.2f}x the floor of its"
              f" tile copies")
    print(f"load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
