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
import ctypes
import os
import subprocess
import sys
from pathlib import Path

import display_harness as display
# The xwd reader, the pointer's place and the ending of process groups serve the checks as they are.
from display_harness import DEFAULT_SIZE, Screenshot, kill, pointer  # noqa: F401

ROOT = Path(__file__).resolve().parents[2]
STATE = Path(os.environ.get("MORL_X11_DIR", ROOT / "build" / "x11"))
DISPLAY_FILE = STATE / "display"
MONITORS_FILE = STATE / "monitors-display"
DISPLAY_NUMBERS = range(160, 220)
MONITORS_NUMBERS = range(91, 140)  # shared with the Wine harness, which takes its numbers as free ones too
RUN_LIMIT = 300  # seconds for any one program run through the harness


def _read_display():
    try:
        name, pid, width, height = DISPLAY_FILE.read_text().split()
        return name, int(pid), int(width), int(height)
    except (OSError, ValueError):
        return None


def display_server_pid():
    """The process id of the harness's Xvfb, or None when it runs none."""
    found = _read_display()
    return found[1] if found else None


def ensure_display(size=DEFAULT_SIZE):
    """Our own Xvfb (with -noreset) at the given size on a display number nobody uses; reused
    while it lives."""
    STATE.mkdir(parents=True, exist_ok=True)
    known = _read_display()
    if known and display.alive(known[1]) and (known[2], known[3]) == tuple(size):
        return known[0]
    if known and display.alive(known[1]):
        stop_display()
    name, server = display.first_xvfb(DISPLAY_NUMBERS, size, noreset=True)
    DISPLAY_FILE.write_text(f"{name} {server.pid} {size[0]} {size[1]}\n")
    return name


def monitors_display(monitors):
    """A display of several monitors side by side from the left, the first the primary, as
    (display, [server pids]) (display_harness.monitors_display). Stop it with
    stop_monitors_display."""
    stop_monitors_display()
    STATE.mkdir(parents=True, exist_ok=True)
    name, server, host = display.monitors_display(monitors, MONITORS_NUMBERS)
    MONITORS_FILE.write_text(f"{name} {server.pid} {host.pid}\n")
    return name, [server.pid, host.pid]


def stop_monitors_display():
    try:
        pids = [int(pid) for pid in MONITORS_FILE.read_text().split()[1:]]
    except (OSError, ValueError):
        pids = []
    for pid in pids:
        display.stop(pid)
    MONITORS_FILE.unlink(missing_ok=True)


def stop_display():
    known = _read_display()
    if known:
        display.stop(known[1])
    DISPLAY_FILE.unlink(missing_ok=True)


def environment(size=DEFAULT_SIZE, config_home=None, display_name=None):
    """A client's environment on our display (or on the named one), the settings and runtime
    folder config_home where given."""
    env = dict(os.environ)
    env["DISPLAY"] = display_name or ensure_display(size)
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
    return display.finish(process, limit)


def xdotool(*args, env=None, check=False):
    return display.xdotool(*args, env=env or environment(), check=check)


def visible_windows(name, env=None):
    return display.visible_windows(name, env=env or environment())


def cursor_is_blank(display):
    """Whether the cursor on the display shows no pixel at all (XFixes' cursor image)."""

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    xlib = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    handle = xlib.XOpenDisplay(display.encode())
    if not handle:
        raise AssertionError(f"cannot open display {display} to read the cursor")
    try:
        found = xfixes.XFixesGetCursorImage(handle)
        if not found:
            raise AssertionError("the display gave no cursor image")
        image = found.contents
        return all(image.pixels[k] >> 24 == 0 for k in range(image.width * image.height))
    finally:
        xlib.XCloseDisplay(handle)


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
