#!/usr/bin/env python3
"""The harness through which the native Linux program and the X11 backend's tests run: an
Xvfb display of our own on a free number, time limits on every run, and helpers to look at
and drive the screen.

What Xvfb with no window manager does, learnt here:
- the pointer cannot be moved (xdotool mousemove, XWarpPointer) while no client has a window
  on the display: tests take the pointer's place once a window is up and move relative to it;
- FLTK sends moves of its own at the pointer's unchanged place whenever a window appears;
- an X server resets when its last client leaves, and refuses connections while it does: a
  program started just after another one ended then finds no display ("Cannot open display").
  Our server runs with -noreset.

Command line: x11_harness.py setup | teardown | run PROGRAM [ARGS...]
(`run` gives PROGRAM our display and a time limit: the backend's tests run through it.)
"""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import wine_harness
from wine_harness import Screenshot, kill  # noqa: F401  (the same xwd reader and process ending serve both)

ROOT = Path(__file__).resolve().parents[2]
STATE = Path(os.environ.get("MORL_X11_DIR", ROOT / "build" / "x11"))
DISPLAY_FILE = STATE / "display"
MONITORS_FILE = STATE / "monitors-display"
DEFAULT_SIZE = (1024, 768)
RUN_LIMIT = 300  # seconds for any one program run through the harness


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def _read_display():
    try:
        display, pid, width, height = DISPLAY_FILE.read_text().split()
        return display, int(pid), int(width), int(height)
    except (OSError, ValueError):
        return None


def ensure_display(size=DEFAULT_SIZE):
    """Our own Xvfb at the given size on a display number nobody uses; reused while it lives."""
    STATE.mkdir(parents=True, exist_ok=True)
    known = _read_display()
    if known and _alive(known[1]) and (known[2], known[3]) == tuple(size):
        return known[0]
    if known and _alive(known[1]):
        stop_display()
    for number in range(160, 220):
        if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
            continue
        display = f":{number}"
        xvfb = subprocess.Popen(
            ["Xvfb", display, "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp", "-ac", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                DISPLAY_FILE.write_text(f"{display} {xvfb.pid} {size[0]} {size[1]}\n")
                return display
            if xvfb.poll() is not None:
                break
            time.sleep(0.1)
        if xvfb.poll() is None:
            xvfb.kill()
    raise RuntimeError("could not start Xvfb")


def monitors_display(monitors):
    """A display of several monitors side by side from the left, the first the primary, as
    (display, [server pids]): Xvfb alone cannot present them, so an Xephyr with one screen per
    monitor joined by Xinerama, without RANDR, inside an Xvfb that holds them all (as the Wine
    harness makes it). Stop it with stop_monitors_display."""
    stop_monitors_display()
    STATE.mkdir(parents=True, exist_ok=True)
    numbers = wine_harness._free_display_numbers()
    for number in numbers:
        host_size = (sum(w for w, _ in monitors), max(h for _, h in monitors))
        host = wine_harness._start_server(["Xvfb", f":{number}", "-screen", "0", f"{host_size[0]}x{host_size[1]}x24",
                                           "-nolisten", "tcp", "-ac"], number)
        if host is None:
            continue
        nested = next(numbers, None)
        command = ["Xephyr", f":{nested}"]
        left = 0
        for width, height in monitors:
            command += ["-screen", f"{width}x{height}+{left}+0"]
            left += width
        command += ["+xinerama", "-extension", "RANDR", "-nolisten", "tcp", "-ac"]
        server = wine_harness._start_server(command, nested, env=dict(os.environ, DISPLAY=f":{number}")) if nested else None
        if server is not None:
            MONITORS_FILE.write_text(f":{nested} {server.pid} {host.pid}\n")
            return f":{nested}", [server.pid, host.pid]
        wine_harness._stop(host.pid)
    raise RuntimeError("could not start the X servers of a display of several monitors")


def stop_monitors_display():
    try:
        pids = [int(pid) for pid in MONITORS_FILE.read_text().split()[1:]]
    except (OSError, ValueError):
        pids = []
    for pid in pids:
        wine_harness._stop(pid)
    MONITORS_FILE.unlink(missing_ok=True)


def stop_display():
    known = _read_display()
    if known and _alive(known[1]):
        os.kill(known[1], signal.SIGTERM)
        for _ in range(50):
            if not _alive(known[1]):
                break
            time.sleep(0.1)
    DISPLAY_FILE.unlink(missing_ok=True)


def environment(size=DEFAULT_SIZE, config_home=None):
    env = dict(os.environ)
    env["DISPLAY"] = ensure_display(size)
    env.pop("XSCREENSAVER_WINDOW", None)
    # On a Wayland session the program would take the compositor: these checks are X11's.
    env.pop("WAYLAND_DISPLAY", None)
    if config_home:
        env["XDG_CONFIG_HOME"] = str(config_home)
        env["XDG_RUNTIME_DIR"] = str(config_home)
    return env


def start(program, *args, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=None, cwd=None):
    """Starts a program on our display; the caller waits with a time limit."""
    return subprocess.Popen([str(program), *map(str, args)], env=env or environment(), stdin=stdin,
                            stdout=stdout, stderr=stderr, text=True, start_new_session=True, cwd=cwd)


def finish(process, limit):
    """The exit code within the limit, or None after killing it."""
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        kill(process)
        return None



def xdotool(*args, env=None, check=False):
    result = subprocess.run(["xdotool", *map(str, args)], env=env or environment(),
                            capture_output=True, text=True, timeout=30, check=check)
    return result.stdout


def pointer(env=None):
    """Where the pointer is, as (x, y)."""
    fields = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell", env=env).split())
    return int(fields["X"]), int(fields["Y"])


def main(argv):
    if len(argv) >= 2 and argv[1] == "setup":
        ensure_display()
        return 0
    if len(argv) >= 2 and argv[1] == "teardown":
        stop_display()
        stop_monitors_display()
        return 0
    if len(argv) >= 3 and argv[1] == "run":
        process = subprocess.Popen(argv[2:], env=environment(), start_new_session=True)
        code = finish(process, RUN_LIMIT)
        if code is None:
            print(f"x11_harness: {argv[2]} ran longer than {RUN_LIMIT} s and was ended", file=sys.stderr)
            return 124
        return code
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
