"""The X11 driver on a server whose monitors are RandR outputs (randr_display: Xorg with its
dummy driver), so that a monitor can be taken away and given back while programs run, as
unplugging and plugging in its cable does. Input and screenshots as on the X11 harness's
display (driver_xvfb)."""
import re
import shutil
import tempfile
from pathlib import Path

import display_harness as display
import randr_display
import x11_harness as harness
from driver import CannotTell, Output
from driver_xvfb import XvfbDriver

DISPLAY_NUMBERS = range(91, 140)  # shared with the Wine harness, which takes its numbers as free ones too


class RandrDriver(XvfbDriver):
    NAME = "xorg-randr"

    @classmethod
    def available(cls):
        for program in ("Xorg", "xrandr", "xdotool", "xwd"):
            if not shutil.which(program):
                return f"{program} is not installed"
        return None

    def start(self):
        self.folder = Path(tempfile.mkdtemp(prefix="morl-randr-"))
        self.sizes = self.monitors or (display.DEFAULT_SIZE,)
        try:
            name, self.server = randr_display.start(self.sizes, DISPLAY_NUMBERS, self.folder)
        except randr_display.Refused as refused:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise CannotTell(f"no display of RandR outputs here: {refused}") from None
        self.env = harness.environment(display_name=name)
        return self

    def stop(self):
        display.stop(self.server.pid)
        shutil.rmtree(self.folder, ignore_errors=True)

    def signal_server(self, name):
        raise CannotTell("the Xorg of several monitors is not held still here")

    def outputs(self):
        """The monitors RandR lists now, each named by its output."""
        found = []
        for line in randr_display.xrandr(self.env, "--listmonitors").splitlines()[1:]:
            listed = re.match(r"\s*\d+: \+\*?\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)$", line)
            if not listed:
                raise AssertionError(f"xrandr lists a monitor as {line!r}")
            width, height, x, y = (int(listed[k]) for k in range(1, 5))
            found.append(Output(listed[5], x, y, width, height))
        return found

    def remove_output(self, name):
        # The screen keeps its size, so that what shows where the monitor was can be seen.
        width = sum(w for w, _ in self.sizes)
        height = max(h for _, h in self.sizes)
        randr_display.xrandr(self.env, "--fb", f"{width}x{height}", "--output", name, "--off")

    def restore_output(self, name):
        """Gives a monitor taken away back its mode and place."""
        number = int(name.removeprefix("DUMMY"))
        width, height = self.sizes[number]
        left = sum(w for w, _ in self.sizes[:number])
        randr_display.xrandr(self.env, "--output", name, "--mode", f"morl{number}_{width}x{height}",
                             "--pos", f"{left}x0")
        return self.output(name)
