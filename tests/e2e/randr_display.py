"""A display of several monitors that RandR describes as such: Xorg with its dummy video driver,
one output and CRTC per monitor, laid out with xrandr. Wine takes its monitors from RandR's
outputs and CRTCs (Wine 10 without RandR gives every monitor the primary's place and size),
while Xvfb and Xephyr have one output per screen, so only a server of this kind shows Wine
monitors of different places and sizes in one screen.

What the dummy driver does, measured: it offers 16 outputs (DUMMY0...); the first is connected
from the start, the others once a mode has been set on them, and they have no modes of their
own until one is added. Xorg runs as root here (without root it cannot open a console and does
not come up); with -noreset, or the layout would go when xrandr, its last client, leaves."""
import os
import re
import shutil
import subprocess

import display_harness as display

# No input devices of the machine's (xdotool's go through XTEST), no switching of consoles.
CONFIG = """Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam {video_ram}
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
  EndSubSection
EndSection
"""


class Refused(RuntimeError):
    """The display could not be made here; the message says why."""


def _layout(monitors):
    """Each monitor's (width, height, left, top): side by side from the left."""
    placed, left = [], 0
    for width, height in monitors:
        placed.append((width, height, left, 0))
        left += width
    return placed


def _modeline(width, height):
    """Timings for a mode of the size at 60 Hz: the dummy driver shows nothing, it only wants
    them consistent."""
    htotal, vtotal = width + 160, height + 30
    return [f"{htotal * vtotal * 60 / 1e6:.2f}", width, width + 16, width + 96, htotal,
            height, height + 3, height + 6, vtotal]


def xrandr(env, *args):
    """What xrandr says to the arguments; a refusal (its exit status) raises Refused."""
    try:
        result = subprocess.run(["xrandr", *map(str, args)], env=env, capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        raise Refused(f"xrandr {' '.join(map(str, args))} did not answer") from None
    if result.returncode != 0:
        raise Refused(f"xrandr {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout


def monitors_shown(env):
    """The monitors RandR lists, as (width, height, left, top), in its order, and the index of
    the primary one (or None)."""
    shown, primary = [], None
    for line in xrandr(env, "--listmonitors").splitlines()[1:]:
        found = re.match(r"\s*\d+: \+(\*?)\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", line)
        if not found:
            raise Refused(f"xrandr lists a monitor as {line!r}")
        if found[1]:
            primary = len(shown)
        shown.append(tuple(int(found[i]) for i in range(2, 6)))
    return shown, primary


def _arrange(monitors, env):
    """Gives output k the k-th monitor's mode and place, the first the primary, at 96 dpi."""
    placed = _layout(monitors)
    arrangement = ["--fb", f"{sum(w for w, _ in monitors)}x{max(h for _, h in monitors)}", "--dpi", 96]
    for number, (width, height, left, top) in enumerate(placed):
        output, mode = f"DUMMY{number}", f"morl{number}_{width}x{height}"
        xrandr(env, "--newmode", mode, *_modeline(width, height))
        xrandr(env, "--addmode", output, mode)
        arrangement += ["--output", output, "--mode", mode, "--pos", f"{left}x{top}"]
        if number == 0:
            arrangement.append("--primary")
    xrandr(env, *arrangement)
    shown = monitors_shown(env)
    if shown != (placed, 0):
        raise Refused(f"RandR shows the monitors as {shown}, not {(placed, 0)}")


def start(monitors, numbers, folder):
    """An Xorg on the first free number of the range whose RandR monitors are the given
    (width, height) pairs side by side from the left, the first the primary; its configuration
    and log go in folder. Returns (display, process); raises Refused, with nothing left
    running, when it cannot be made here."""
    if not shutil.which("Xorg") or not shutil.which("xrandr"):
        raise Refused("Xorg or xrandr is not installed")
    width, height = sum(w for w, _ in monitors), max(h for _, h in monitors)
    folder.mkdir(parents=True, exist_ok=True)
    config, no_snippets = folder / "xorg.conf", folder / "xorg.conf.d"
    no_snippets.mkdir(exist_ok=True)
    # Room for the framebuffer at 4 bytes a pixel, in KiB, with some to spare.
    config.write_text(CONFIG.format(video_ram=width * height * 4 // 1024 + 4096, width=width, height=height))
    number = next(display.free_display_numbers(numbers), None)
    if number is None:
        raise Refused("no free display number")
    command = ["Xorg", f":{number}", "-config", str(config), "-configdir", str(no_snippets),
               "-logfile", str(folder / f"xorg-{number}.log"), "-noreset", "-nolisten", "tcp", "-ac",
               "-novtswitch", "-sharevts"]
    server = display.start_server(command, number)
    if server is None:
        raise Refused(f"Xorg did not come up (see {folder / f'xorg-{number}.log'})")
    env = dict(os.environ, DISPLAY=f":{number}")
    try:
        _arrange(monitors, env)
    except Refused:
        display.stop(server.pid)
        raise
    return f":{number}", server
