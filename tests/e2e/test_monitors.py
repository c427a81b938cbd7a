"""End-to-end checks of morl.scr on two monitors under Wine: an 800x600 primary monitor and a
640x480 one to its right (an Xephyr with two Xinerama screens, see wine_harness). The root
window is painted a colour the plasma never has, so any part of a monitor left uncovered shows."""
import subprocess
import time
import unittest

import wine_harness as harness
from e2e_case import PALETTE, WineCase, wait_until

MONITORS = ((800, 600), (640, 480))
PRIMARY = (0, 0, 800, 600)
SECOND = (800, 0, 1440, 480)
TILE = (800 // 4, 600 // 4)
ROOT_COLOUR = (255, 0, 255)


def samples(area, step_x=37, step_y=29):
    left, top, right, bottom = area
    return [(x, y) for x in range(left, right, step_x) for y in range(top, bottom, step_y)] + [
        (left, top), (right - 1, top), (left, bottom - 1), (right - 1, bottom - 1)]


class TwoMonitors(WineCase):
    @classmethod
    def setUpClass(cls):
        # Wine keeps to the display it started on: a new display needs a new wineserver.
        harness.teardown()
        cls.env = harness.setup(monitors=MONITORS)
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=cls.env, check=True, timeout=30)

    @classmethod
    def tearDownClass(cls):
        harness.teardown()  # checks that come later start on a display of one monitor

    def start_saver(self, cursor):
        harness.xdotool("mousemove", *cursor, env=self.env)
        process = self.start("/s")
        self.assertTrue(wait_until(self.both_monitors_covered, 20), "the saver never covered both monitors")
        time.sleep(0.5)  # let the move that comes with a new window pass
        return process

    def both_monitors_covered(self):
        shot = harness.Screenshot(self.env)
        return all(shot.pixel(x, y) != ROOT_COLOUR for x, y in samples(PRIMARY) + samples(SECOND))

    def assertStillRuns(self, process, seconds=1.0):
        time.sleep(seconds)
        self.assertIsNone(process.poll(), "the saver ended")

    def test_wine_sees_two_monitors(self):
        self.assertEqual(self.helper("monitors").stdout.split("\n")[:2], ["0 0 800 600 primary", "800 0 1440 480"])

    def test_no_part_of_either_monitor_shows_the_desktop_and_the_second_shows_the_plasma_tiles(self):
        shot = harness.Screenshot(self.env)
        for x, y in samples(PRIMARY) + samples(SECOND):
            self.assertEqual(shot.pixel(x, y), ROOT_COLOUR, f"before the saver, at {x},{y}")

        process = self.start_saver((400, 300))
        shot = harness.Screenshot(self.env)
        for x, y in samples(PRIMARY, 7, 5) + samples(SECOND, 7, 5):
            self.assertNotEqual(shot.pixel(x, y), ROOT_COLOUR, f"the desktop shows at {x},{y}")
        second = samples(SECOND)
        self.assertTrue(all(shot.pixel(x, y) in PALETTE for x, y in second), "the second monitor is not all plasma")

        def second_tiled_like_the_primary():
            # Tiles of the primary's size from the second monitor's corner: the same image as the
            # primary's tiles from (0, 0), where rings and glyphs cover a few samples.
            shot = harness.Screenshot(self.env)
            inside = [(x, y) for x, y in second if x + TILE[0] < SECOND[2]]
            repeats = sum(shot.pixel(x, y) == shot.pixel(x + TILE[0], y) for x, y in inside)
            matches = sum(shot.pixel(x, y) == shot.pixel(x - SECOND[0], y) for x, y in second)
            return repeats > 0.95 * len(inside) and matches > 0.8 * len(second)

        self.assertTrue(wait_until(second_tiled_like_the_primary, 5), "the second monitor's tiles are not the primary's")
        self.assertEqual(self.cursor(), "hidden")
        harness.xdotool("key", "a", env=self.env)
        self.assertEndsWith(process, 0)
        self.assertTrue(wait_until(lambda: not self.both_monitors_covered(), 5), "a cover stayed after the saver")

    def test_a_key_a_click_and_a_six_pixel_move_end_the_saver_from_either_monitor(self):
        for monitor, (x, y) in (("primary", (400, 300)), ("second", (1100, 200))):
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
                harness.xdotool("mousemove", x + 5, y + 5, env=self.env)
                self.assertStillRuns(process)
                harness.xdotool("mousemove", x + 6, y, env=self.env)
                self.assertEndsWith(process, 0)
                self.assertEqual(self.cursor(), "showing")


if __name__ == "__main__":
    unittest.main()
