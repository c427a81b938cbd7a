"""End-to-end checks of morl.scr on two monitors under Wine: an 800x600 primary monitor and a
640x480 one to its right (on a display that wine_harness.setup_monitors chose). The root
window is painted a colour the plasma never has, so any part of a monitor left uncovered shows.
The checks every platform shares are in saver_checks."""
import subprocess
import time
import unittest

from e2e_case import WineCase, wait_until
from saver_checks import ON_PRIMARY, PRIMARY, ROOT_COLOUR, SECOND, TwoMonitorChecks, desktop_everywhere, samples


class TwoMonitors(TwoMonitorChecks, WineCase):
    COVER_POINTER = ON_PRIMARY
    # Wine hands each window's drawing to the X server on a schedule of its own, so a screenshot
    # mostly shows the cover a frame behind the saver (1 shot in 30 agreed, measured with the
    # saver of before and after this check was shared): here the cover is held to the primary's
    # tile size from its corner and to the palette, not to the primary's very pixels.
    SAME_FRAME_ON_SCREEN = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=cls.env, check=True, timeout=30)

    def show_desktop(self):
        pass  # the root window shows the desktop's colour (setUpClass)

    def desktop_shows(self):
        return desktop_everywhere(self.driver.screenshot())

    def start_saver(self, cursor):
        self.driver.move_to(*cursor)
        process = self.start("/s")
        self.assertTrue(wait_until(self.both_monitors_covered, 20), "the saver never covered both monitors")
        time.sleep(0.5)  # let the move that comes with a new window pass
        return process

    def both_monitors_covered(self):
        shot = self.driver.screenshot()
        return all(shot.pixel(x, y) != ROOT_COLOUR for x, y in samples(PRIMARY) + samples(SECOND))

    def test_wine_sees_two_monitors(self):
        self.assertEqual(self.helper("monitors").stdout.split("\n")[:2], ["0 0 800 600 primary", "800 0 1440 480"])


if __name__ == "__main__":
    unittest.main()
