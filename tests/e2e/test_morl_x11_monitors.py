"""End-to-end checks of the native morl on two monitors: an 800x600 primary and a 640x480
monitor to its right (an Xephyr with two Xinerama screens, see x11_harness). A desktop window
over both monitors shows a colour the plasma never has, so any part of a monitor left
uncovered shows. (Xephyr with Xinerama does not show the root window's background that
xsetroot sets; without some window on the display the pointer cannot be moved anyway.)"""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import x11_harness as harness
from test_morl_x11 import PALETTE, cursor_is_blank, wait_until

MORL = os.environ.get("MORL_X11", "")
MONITORS = ((800, 600), (640, 480))
PRIMARY = (0, 0, 800, 600)
SECOND = (800, 0, 1440, 480)
TILE = (800 // 4, 600 // 4)
ROOT_COLOUR = (255, 0, 255)
ON_PRIMARY = (400, 300)
ON_SECOND = (1100, 200)


def samples(area, step_x=37, step_y=29):
    left, top, right, bottom = area
    return [(x, y) for x in range(left, right, step_x) for y in range(top, bottom, step_y)] + [
        (left, top), (right - 1, top), (left, bottom - 1), (right - 1, bottom - 1)]


@unittest.skipUnless(MORL, "MORL_X11 names the program under test")
class MorlX11TwoMonitors(unittest.TestCase):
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

        def desktop_shows():
            shot = harness.Screenshot(self.env)
            return all(shot.pixel(x, y) == ROOT_COLOUR for x, y in samples(PRIMARY) + samples(SECOND))

        self.assertTrue(wait_until(desktop_shows, 10), "the desktop does not show")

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

    def test_the_saver_takes_the_primary_and_the_second_monitor_shows_its_tiles_without_a_cursor(self):
        self.show_desktop()
        process = self.start_saver(ON_SECOND)
        shot = harness.Screenshot(self.env)
        for x, y in samples(PRIMARY, 7, 5) + samples(SECOND, 7, 5):
            self.assertNotEqual(shot.pixel(x, y), ROOT_COLOUR, f"the desktop shows at {x},{y}")
        # The primary: the saver's 4x4 tiles of a quarter of the primary, rings and glyphs over a few.
        inside = [(x, y) for x, y in samples(PRIMARY) if x + TILE[0] < PRIMARY[2]]
        self.assertGreater(sum(shot.pixel(x, y) == shot.pixel(x + TILE[0], y) for x, y in inside), 0.9 * len(inside))

        def second_tiled_like_the_primary():
            # The same tiles from the second monitor's corner.
            shot = harness.Screenshot(self.env)
            second = samples(SECOND)
            inside = [(x, y) for x, y in second if x + TILE[0] < SECOND[2]]
            repeats = sum(shot.pixel(x, y) == shot.pixel(x + TILE[0], y) for x, y in inside)
            matches = sum(shot.pixel(x, y) == shot.pixel(x - SECOND[0], y) for x, y in second)
            return repeats > 0.95 * len(inside) and matches > 0.8 * len(second)

        self.assertTrue(wait_until(second_tiled_like_the_primary, 5), "the second monitor's tiles are not the primary's")
        self.assertTrue(cursor_is_blank(self.env["DISPLAY"]), "the cursor shows over the second monitor")
        harness.xdotool("key", "a", env=self.env)
        self.assertEndsWith(process, 0)
        self.assertTrue(wait_until(lambda: not self.both_monitors_covered(), 5), "a cover stayed after the saver")
        self.assertFalse(cursor_is_blank(self.env["DISPLAY"]), "the cursor stayed hidden")

    def test_a_key_a_click_and_a_six_pixel_move_end_the_saver_from_either_monitor(self):
        self.show_desktop()
        for monitor, (x, y) in (("primary", ON_PRIMARY), ("second", ON_SECOND)):
            with self.subTest(monitor=monitor, input="key"):
                process = self.start_saver((x, y))
                harness.xdotool("key", "a", env=self.env)
                self.assertEndsWith(process, 0)
            with self.subTest(monitor=monitor, input="click"):
                process = self.start_saver((x, y))
                harness.xdotool("mousedown", 1, env=self.env)
                self.assertStillRuns(process)
                harness.xdotool("mouseup", 1, env=self.env)
                self.assertEndsWith(process, 0)
            with self.subTest(monitor=monitor, input="move"):
                process = self.start_saver((x, y))
                for dx, dy in ((5, 5), (-5, -5)):
                    harness.xdotool("mousemove", x + dx, y + dy, env=self.env)
                    self.assertStillRuns(process)
                harness.xdotool("mousemove", x + 6, y, env=self.env)
                self.assertEndsWith(process, 0)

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
