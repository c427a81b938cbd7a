"""The Wine driver: the Windows program under Wine on the Wine harness's display (an Xvfb, or
for several monitors one on which Wine sees them apart, wine_harness.setup_monitors), driven
with xdotool as the X11 driver is, the cursor read by the test helper program
(MORL_TEST_HELPER) from Windows itself."""
import os
import subprocess

import wine_harness as harness
from driver_xvfb import XvfbDriver


class WineDriver(XvfbDriver):
    """DPI: the screen's dpi that Wine is set to (wine_harness.setup); SIZE: the size of the
    display of one monitor."""

    NAME = "wine"
    DPI = 96
    SIZE = harness.DEFAULT_SIZE

    def __init__(self, monitors=None, helper=None):
        super().__init__(monitors)
        self.helper = helper or os.environ.get("MORL_TEST_HELPER", "")
        self.dpi = self.DPI

    PROGRAMS = ("wine", "wineserver", "Xvfb", "Xephyr", "xdotool", "xwd")
    ENVIRONMENT = (("MORL_TEST_HELPER", "names the test helper program"),)

    def start(self):
        # Wine keeps to the display it started on: a new display needs a new wineserver, which
        # setup_monitors starts.
        if self.monitors:
            self.env = harness.setup_monitors(self.monitors, self.helper, dpi=self.dpi)
        else:
            self.env = harness.setup(size=self.SIZE, dpi=self.dpi)
        return self

    def set_dpi(self, dpi):
        """Wine at another dpi, on the same display: its server starts again."""
        self.dpi = dpi
        return self.start()

    def stop(self):
        # The display of one monitor stays for the next run, as the harness keeps it (its
        # teardown ends it); after several, later checks start on a display of one monitor.
        if self.monitors or self.SIZE != harness.DEFAULT_SIZE:
            harness.teardown()
        elif self.dpi != 96:
            self.set_dpi(96)

    def launch(self, program, *args, env=None, cwd=None, stdin=None, stdout=None, stderr=None):
        return super().launch("wine", program, *args, env=env, cwd=cwd, stdin=stdin, stdout=stdout, stderr=stderr)

    def finish(self, process, limit):
        return harness.finish(process, limit)

    def run_helper(self, *args):
        return subprocess.run(["wine", self.helper, *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=30)

    def cursor_shows(self):
        answer = self.run_helper("cursor").stdout.strip()
        if answer not in ("showing", "hidden"):
            raise AssertionError(f"the helper answered {answer!r} about the cursor")
        return answer == "showing"
