#!/usr/bin/env python3
"""The one harness through which every Windows-side test runs: a Wine prefix of our own, an
Xvfb display of our own (or, for checks on several monitors, a display on which Wine sees them
apart: see setup_monitors), time limits on every run, and helpers to look at and drive the screen.

What Wine on Xvfb without a window manager needs, learnt the hard way:
- no crash dialog (it would block forever): WineDbg ShowCrashDialog = 0;
- X11 Driver UseTakeFocus = N and Managed = N, or focus goes to other X clients and hiding a
  window blocks for 2 s;
- after `wineserver -p`, one `wine cmd /c exit` with its output discarded before any output is
  captured: the first Wine process starts services that inherit its standard error;
- `wine` passes only the low 8 bits of an exit code;
- message boxes block until dismissed;
- the first Wine process may deliver one WM_MOUSEMOVE at the unchanged cursor position shortly
  after a window appears;
- Wine 10 scales the windows and coordinates of programs that declare no DPI awareness to the
  dpi of HKCU\\Control Panel\\Desktop LogPixels (at 144 an unaware program sees an 800x600
  monitor as 533x400), and it reads that value when its server starts. morl.scr and the helper
  are per-monitor aware, but the dialog is laid out for 96 dpi and enlarged: the checks' places
  are in pixels, so the dpi is 96 unless a check asks for another (setup's dpi), which
  restarts the server. Wine gives every monitor that one dpi.

Command line: wine_harness.py setup | teardown | run PROGRAM [ARGS...]
(`run` is the cross-compiling emulator of the Windows presets.)
"""
import getpass
import os
import subprocess
import sys
from pathlib import Path

import display_harness as display
import randr_display
from display_harness import DEFAULT_SIZE, kill  # noqa: F401  (kill: the checks end what they started with it)

ROOT = Path(__file__).resolve().parents[2]
STATE = Path(os.environ.get("MORL_WINE_DIR", ROOT / "build" / "wine"))
PREFIX = STATE / "prefix"
DISPLAY_FILE = STATE / "display"
DISPLAY_NUMBERS = range(91, 140)
RUN_LIMIT = 300  # seconds for any one program run through the harness
# The ways of making a display of several monitors, in the order they are tried: Xorg's RandR
# outputs (randr_display), then Xephyr's screens joined by Xinerama without RandR
# (display_harness.monitors_display), which Wine 8 sees apart and Wine 10 does not.
MONITOR_RIGS = ("randr", "xinerama")

REGISTRY = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:{dpi:08x}

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"UseTakeFocus"="N"
"Managed"="N"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Comic Sans MS"="Comic Neue"
"""


def _layout(size, monitors, rig):
    """The name a display is known by: its size, or its kind and its monitors' sizes."""
    if not monitors:
        return f"{size[0]}x{size[1]}"
    return rig + ":" + ",".join(f"{w}x{h}" for w, h in monitors)


def _read_display():
    """Our display, the process of its X server, its layout and the processes behind it."""
    try:
        name, pid, layout, *behind = DISPLAY_FILE.read_text().split()
        if "x" not in layout:  # written by an older harness: "display pid width height"
            layout, behind = f"{layout}x{behind[0]}", []
        return name, int(pid), layout, [int(p) for p in behind]
    except (OSError, ValueError):
        return None


def _start_monitors(monitors, rig):
    """A new display of the monitors made the rig's way, as (display, [server pids])."""
    if rig == "randr":
        name, server = randr_display.start(monitors, DISPLAY_NUMBERS, STATE / "xorg")
        return name, [server.pid]
    name, server, host = display.monitors_display(monitors, DISPLAY_NUMBERS)
    return name, [server.pid, host.pid]


def ensure_display(size=DEFAULT_SIZE, monitors=None, rig=MONITOR_RIGS[0]):
    """Our own display, an existing one of the same layout reused: an Xvfb of the given size,
    or, given monitors as (width, height) pairs, one monitor for each, side by side from the
    left, the first the primary, made the rig's way (MONITOR_RIGS). Raises RuntimeError when
    the rig cannot make it here."""
    STATE.mkdir(parents=True, exist_ok=True)
    layout = _layout(size, monitors, rig)
    known = _read_display()
    if known and display.alive(known[1]) and known[2] == layout:
        return known[0]
    if known:
        teardown()  # Wine keeps to the display it started on
    if monitors:
        name, pids = _start_monitors(monitors, rig)
        DISPLAY_FILE.write_text(f"{name} {pids[0]} {layout} {' '.join(map(str, pids[1:]))}\n")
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


def environment(size=DEFAULT_SIZE, monitors=None, rig=MONITOR_RIGS[0]):
    env = dict(os.environ)
    env.update({
        "DISPLAY": ensure_display(size, monitors, rig),
        "WINEPREFIX": str(PREFIX),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
    })
    return env


def setup(size=DEFAULT_SIZE, monitors=None, rig=MONITOR_RIGS[0], dpi=96):
    """Display, prefix, settings (the screen's dpi among them) and a running wineserver; cheap
    when already done. Wine keeps to the display it started on: tear down before setting up
    another layout."""
    env = environment(size, monitors, rig)
    if not (PREFIX / "system.reg").exists():
        PREFIX.mkdir(parents=True, exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180, check=False)
    registry, settings = STATE / "settings.reg", REGISTRY.format(dpi=dpi)
    if not registry.exists() or registry.read_text() != settings:
        registry.write_text(settings)
        subprocess.run(["wine", "regedit", str(registry)], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        # The dpi counts from the server's next start.
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30, check=False)
        subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30, check=False)
    # Nothing started here may keep the caller's output open: a test runner reading it would
    # wait for the persistent server and the services to end.
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30, check=False)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    return env


def wine_monitors(helper, env):
    """The monitors Wine reports, through the test helper program, in Wine's order: one line
    "left top right bottom" each, with " primary" after the primary one."""
    result = subprocess.run(["wine", str(helper), "monitors"], env=env, capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"the helper could not list the monitors (exit code {result.returncode})")
    return result.stdout.splitlines()


def setup_monitors(monitors, helper, dpi=96):
    """Wine on a display of the monitors (as ensure_display) on which it sees them apart. Which
    way of making the display does that depends on the Wine and the X servers at hand, so each
    of MONITOR_RIGS is tried in turn, from a clean start, and Wine asked through the helper
    program; the first where Wine reports as many different monitors as were asked for is kept
    (whether they are the right ones is for the checks to say). Returns setup's environment;
    raises RuntimeError, with what each way gave, when none does."""
    tried = []
    for rig in MONITOR_RIGS:
        teardown()
        try:
            env = setup(monitors=monitors, rig=rig, dpi=dpi)
            reported = wine_monitors(helper, env)
        except RuntimeError as error:
            tried.append(f"{rig}: {error}")
            continue
        areas = {line.removesuffix(" primary") for line in reported}
        if len(reported) == len(monitors) and len(areas) == len(monitors):
            return env
        tried.append(f"{rig}: Wine reports {reported}")
    teardown()
    raise RuntimeError("no display of several monitors that Wine sees apart: " + "; ".join(tried))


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
