"""The outputs of a compositor and their places in its layout, as its clients see them: what
wayland-info (Debian's wayland-utils) prints of each xdg-output. Drivers ask this rather than
assume an output's name or place, which differ between compositors and their versions."""
import re
import subprocess

from driver import Output
from scratch_user import LIMIT

XDG_OUTPUT = re.compile(r"xdg_output_v1\s+output: \d+\s+name: '([^']*)'.*?logical_x: (-?\d+), logical_y: (-?\d+)\s+"
                        r"logical_width: (\d+), logical_height: (\d+)", re.S)


def outputs(env):
    """The outputs, in the order the compositor announces them; fails the check when
    wayland-info fails or names none."""
    said = subprocess.run(["wayland-info"], env=env, capture_output=True, text=True, timeout=LIMIT)
    if said.returncode != 0:
        raise AssertionError(f"wayland-info ({said.returncode}): {said.stderr.strip()}")
    found = [Output(name, int(x), int(y), int(width), int(height))
             for name, x, y, width, height in XDG_OUTPUT.findall(said.stdout)]
    if not found:
        raise AssertionError("wayland-info names no output with its place")
    return found
