#!/usr/bin/env python3
"""The one harness through which every Windows-side test runs: a Wine prefix of our own, an
Xvfb display of our own (or, for checks on two monitors, an Xephyr with one screen per monitor
inside an Xvfb), time limits on every run, and helpers to look at and drive the screen.

What Wine on Xvfb without a window manager needs, learnt the hard way:
- no crash dialog (it would block forever): WineDbg ShowCrashDialog = 0;
- X11 Driver UseTakeFocus = N and Managed = N, or focus goes to other X clients and hiding a
  window blocks for 2 s;
- after `wineserver -p`, one `wine cmd /c exit` with its output discarded before any output is
  captured: the first Wine process starts services that inherit its standard error;
- `wine` passes only the low 8 bits of an exit code;
- message boxes block until dismissed;
- the first Wine process may deliver one WM_MOUSEMOVE at the unchanged cursor position shortly
  after a window appears.

Command line: wine_harness.py setup | teardown | run PROGRAM [ARGS...]
(`run` is the cross-compiling emulator of the Windows presets.)
"""
import getpass
import os
import subprocess
import sys
from pathlib import Path

import display_harness as display
from display_harness import DEFAULT_SIZE, kill  # noqa: F401  (kill: the checks end what they started with it)

ROOT = Path(__file__).resolve().parents[2]
STATE = Path(os.environ.get("MORL_WINE_DIR", ROOT / "build" / "wine"))
PREFIX = STATE / "prefix"
DISPLAY_FILE = STATE / "display"
DISPLAY_NUMBERS = range(91, 140)
RUN_LIMIT = 300  # seconds for any one program run through the harness

REGISTRY = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"UseTakeFocus"="N"
"Managed"="N"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Comic Sans MS"="Comic Neue"
"""


def _layout(size, monitors):
    """The name a display is known by: its size, or its monitors' sizes."""
    return ",".join(f"{w}x{h}" for w, h in (monitors or [size]))


def _read_display():
    """Our display, the process of its X server, its layout and the processes behind it."""
    try:
        name, pid, layout, *behind = DISPLAY_FILE.read_text().split()
        if "x" not in layout:  # written by an older harness: "display pid width height"
            layout, behind = f"{layout}x{behind[0]}", []
        return name, int(pid), layout, [int(p) for p in behind]
    except (OSError, ValueError):
        return None


def ensure_display(size=DEFAULT_SIZE, monitors=None):
    """Our own display, an existing one of the same layout reused: an Xvfb of the given size,
    or, given monitors as (width, height) pairs, one monitor for each, side by side from the
    left, the first the primary (display_harness.monitors_display)."""
    STATE.mkdir(parents=True, exist_ok=True)
    layout = _layout(size, monitors)
    known = _read_display()
    if known and display.alive(known[1]) and known[2] == layout:
        return known[0]
    if known:
        stop_display()
    if monitors:
        name, server, host = display.monitors_display(monitors, DISPLAY_NUMBERS)
        DISPLAY_FILE.write_text(f"{name} {server.pid} {layout} {host.pid}\n")
        return name
    name, server = display.first_xvfb(DISPLAY_NUMBERS, size)
    DISPLAY_FILE.write_text(f"{name} {server.pid} {layout}\n")
    return name


def stop_display():
    known = _read_display()
    if known:
        for pid in [known[1], *known[3]]:
            display.stop(pid)
    DISPLAY_FILE.unlink(missing_ok=True)


def environment(size=DEFAULT_SIZE, monitors=None):
    env = dict(os.environ)
    env.update({
        "DISPLAY": ensure_display(size, monitors),
        "WINEPREFIX": str(PREFIX),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
    })
    return env


def setup(size=DEFAULT_SIZE, monitors=None):
    """Display, prefix, settings and a running wineserver; cheap when already done. Wine keeps
    to the display it started on: tear down before setting up another layout."""
    env = environment(size, monitors)
    if not (PREFIX / "system.reg").exists():
        PREFIX.mkdir(parents=True, exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180, check=False)
    registry = STATE / "settings.reg"
    if not registry.exists() or registry.read_text() != REGISTRY:
        registry.write_text(REGISTRY)
        subprocess.run(["wine", "regedit", str(registry)], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)
    # Nothing started here may keep the caller's output open: a test runner reading it would
    # wait for the persistent server and the services to end.
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30, check=False)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    return env


def teardown():
    """Ends our wineserver (our own prefix only) and our Xvfb."""
    if PREFIX.exists():
        env = dict(os.environ, WINEPREFIX=str(PREFIX))
        subprocess.run(["wineserver", "-k"], env=env, timeout=30, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop_display()


def start(program, *args, env=None, stdout=subprocess.DEVNULL, cwd=None):
    """Starts a Windows program under Wine; the caller waits with a time limit."""
    return subprocess.Popen(["wine", str(program), *map(str, args)], env=env or environment(),
                            stdout=stdout, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True, cwd=cwd)


def windows_directory():
    """The Windows directory of our prefix, where control.ini lives."""
    return PREFIX / "drive_c" / "windows"


def user_appdata_directory():
    """The roaming application-data folder of our prefix's user (%APPDATA%)."""
    user = os.environ.get("USER") or getpass.getuser()
    return PREFIX / "drive_c" / "users" / user / "AppData" / "Roaming"


def finish(process, limit):
    """The exit code (low 8 bits, as wine passes it) within the limit, or None after killing it."""
    code = display.finish(process, limit)
    return None if code is None else code & 0xFF


def run(program, *args, limit=60, env=None):
    return finish(start(program, *args, env=env), limit)


def xdotool(*args, env=None, check=False):
    return display.xdotool(*args, env=env or environment(), check=check)


def visible_windows(name, env=None):
    return display.visible_windows(name, env=env or environment())


class Screenshot(display.Screenshot):
    """The root window of our display (or of env's), read with xwd."""

    def __init__(self, env=None):
        super().__init__(env or environment())


def main(argv):
    if len(argv) >= 2 and argv[1] == "setup":
        setup()
        return 0
    if len(argv) >= 2 and argv[1] == "teardown":
        teardown()
        return 0
    if len(argv) >= 3 and argv[1] == "run":
        env = setup()
        process = subprocess.Popen(["wine", *argv[2:]], env=env, start_new_session=True)
        code = finish(process, RUN_LIMIT)
        if code is None:
            print(f"wine_harness: {argv[2]} ran longer than {RUN_LIMIT} s and was ended", file=sys.stderr)
            return 124
        return code
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
