"""End-to-end checks of the native morl on two monitors: an 800x600 primary and a 640x480
monitor to its right (an Xephyr with two Xinerama screens, see x11_harness). A desktop window
over both monitors shows a colour the plasma never has, so any part of a monitor left
uncovered shows. (Xephyr with Xinerama does not show the root window's background that
xsetroot sets; without some window on the display the pointer cannot be moved anyway.) The
checks every platform shares are in saver_checks."""
import os
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import x11_harness as harness
from saver_checks import MONITORS, PALETTE, PRIMARY, ROOT_COLOUR, SECOND, TwoMonitorChecks, desktop_everywhere
from saver_checks import samples
from test_morl_x11 import cursor_is_blank, wait_until

MORL = os.environ.get("MORL_X11", "")


@unittest.skipUnless(MORL, "MORL_X11 names the program under test")
class MorlX11TwoMonitors(TwoMonitorChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        display, _ = harness.monitors_display(MONITORS)
        cls.work = Path(tempfile.mkdtemp(prefix="morl-x11-monitors-"))
        cls.env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=str(cls.work), XDG_RUNTIME_DIR=str(cls.work))
        cls.env.pop("XSCREENSAVER_WINDOW", None)

    @classmethod
    def tearDownClass(cls):
        harness.stop_monitors_display()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.started = []

    def tearDown(self):
        for process in self.started:
            harness.kill(process)

    def show_desktop(self):
        """A window of the desktop's colour over both monitors, as the user's desktop would be."""
        desktop = harness.start("xlogo", "-bw", "0", "-bg", "#ff00ff", "-fg", "#ff00ff", "-geometry", "1440x600+0+0",
                                env=self.env)
        self.started.append(desktop)

    def desktop_shows(self):
        return desktop_everywhere(harness.Screenshot(self.env))

    def start(self, *args):
        process = harness.start(MORL, *args, env=self.env, cwd=self.work)
        self.started.append(process)
        return process

    def start_saver(self, cursor):
        harness.xdotool("mousemove", *cursor, env=self.env)
        self.assertEqual(harness.pointer(self.env), cursor)
        process = self.start("/s")
        self.assertTrue(wait_until(self.both_monitors_covered, 20), "the saver never covered both monitors")
        time.sleep(0.3)  # let the moves that come with new windows pass
        return process

    def both_monitors_covered(self):
        shot = harness.Screenshot(self.env)
        return all(shot.pixel(x, y) in PALETTE for x, y in samples(SECOND)) and all(
            shot.pixel(x, y) != ROOT_COLOUR for x, y in samples(PRIMARY))

    def assertStillRuns(self, process, seconds=0.7):
        time.sleep(seconds)
        self.assertIsNone(process.poll(), "the saver ended")

    def assertEndsWith(self, process, code, limit=10):
        self.assertEqual(harness.finish(process, limit), code)

    def assertCursorHidden(self):
        self.assertTrue(cursor_is_blank(self.env["DISPLAY"]), "the cursor shows over the second monitor")

    def assertCursorShows(self):
        self.assertFalse(cursor_is_blank(self.env["DISPLAY"]), "the cursor stayed hidden")

    def test_under_a_daemon_the_root_window_is_one_screen_and_no_cover_opens(self):
        # -root draws into the whole root window, here not hidden by any desktop window: tiles
        # of a quarter of its 1440 pixels, right across the monitors' border, where a cover
        # would start tiles of its own.
        process = self.start("-root")
        width = 1440 // 4
        across = [(x, y) for x in range(3, 1440 - width, 23) for y in range(3, 480, 31)]

        def root_tiled_as_one_screen():
            shot = harness.Screenshot(self.env)
            return sum(shot.pixel(x, y) == shot.pixel(x + width, y) and shot.pixel(x, y) in PALETTE
                       for x, y in across) > 0.9 * len(across)

        self.assertTrue(wait_until(root_tiled_as_one_screen, 10), "the root window is not tiled as one screen")
        process.terminate()
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
