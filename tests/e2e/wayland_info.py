"""What a Wayland compositor tells its clients, asked with wayland-info (Debian's wayland-utils):
its outputs with their places in its layout, and the names of its globals, from which the idle
source that morl --watch takes there. Drivers and checks ask this rather than assume an output's
name or place, or a protocol, which differ between compositors and their versions."""
import re
import subprocess

from driver import Output
from scratch_user import LIMIT

XDG_OUTPUT = re.compile(r"xdg_output_v1\s+output: \d+\s+name: '([^']*)'.*?logical_x: (-?\d+), logical_y: (-?\d+)\s+"
                        r"logical_width: (\d+), logical_height: (\d+)", re.S)
INTERFACE = re.compile(r"^interface: '([^']+)'", re.M)
# What the watcher names, for each idle protocol, in the order it prefers them.
IDLE_SOURCES = (("ext_idle_notifier_v1", "the Wayland compositor's idle notifier"),
                ("org_kde_kwin_idle", "the Wayland compositor's KDE idle protocol"))


def _said(env):
    """What wayland-info prints of the compositor that env names (WAYLAND_DISPLAY); fails the
    check when it fails."""
    result = subprocess.run(["wayland-info"], env=env, capture_output=True, text=True, timeout=LIMIT)
    if result.returncode != 0:
        raise AssertionError(f"wayland-info ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def outputs(env):
    """The outputs, in the order the compositor announces them; fails the check when it names none."""
    found = [Output(name, int(x), int(y), int(width), int(height))
             for name, x, y, width, height in XDG_OUTPUT.findall(_said(env))]
    if not found:
        raise AssertionError("wayland-info names no output with its place")
    return found


def interfaces(env):
    """The interfaces of the compositor's globals; fails the check when it tells none."""
    said = _said(env)
    found = set(INTERFACE.findall(said))
    if not found:
        raise AssertionError(f"wayland-info told no globals:\n{said[:2000]}")
    return found


def idle_source(env):
    """How the watcher names the idle protocol it takes on this compositor: the first it prefers
    of those offered."""
    offered = interfaces(env)
    for interface, source in IDLE_SOURCES:
        if interface in offered:
            return source
    raise AssertionError(f"the compositor offers no idle protocol: {sorted(offered)}")
