"""End-to-end checks of the native morl on two monitors: an 800x600 primary and a 640x480
monitor to its right (an Xephyr with two Xinerama screens, see x11_harness). A desktop window
over both monitors shows a colour the plasma never has, so any part of a monitor left
uncovered shows. (Xephyr with Xinerama does not show the root window's background that
xsetroot sets; without some window on the display the pointer cannot be moved anyway.) The
checks every platform shares are in saver_checks."""
import time
import unittest

from driver_xvfb import XvfbDriver
from e2e_case import PROGRAM, NativeCase, wait_until
from saver_checks import PALETTE, PRIMARY, ROOT_COLOUR, SECOND, TwoMonitorChecks, desktop_everywhere, samples


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class MorlX11TwoMonitors(TwoMonitorChecks, NativeCase):
    DRIVER = XvfbDriver

    def show_desktop(self):
        """A window of the desktop's colour over both monitors, as the user's desktop would be."""
        self.start("-bw", "0", "-bg", "#ff00ff", "-fg", "#ff00ff", "-geometry", "1440x600+0+0", program="xlogo")

    def desktop_shows(self):
        return desktop_everywhere(self.driver.screenshot())

    def start_saver(self, cursor):
        self.driver.move_to(*cursor)
        self.assertEqual(self.driver.pointer(), cursor)
        process = self.start("/s")
        self.assertTrue(wait_until(self.both_monitors_covered, 20), "the saver never covered both monitors")
        time.sleep(0.3)  # let the moves that come with new windows pass
        return process

    def both_monitors_covered(self):
        shot = self.driver.screenshot()
        return all(shot.pixel(x, y) in PALETTE for x, y in samples(SECOND)) and all(
            shot.pixel(x, y) != ROOT_COLOUR for x, y in samples(PRIMARY))

    def test_under_a_daemon_the_root_window_is_one_screen_and_no_cover_opens(self):
        # -root draws into the whole root window, here not hidden by any desktop window: tiles
        # of a quarter of its 1440 pixels, right across the monitors' border, where a cover
        # would start tiles of its own.
        process = self.start("-root")
        width = 1440 // 4
        across = [(x, y) for x in range(3, 1440 - width, 23) for y in range(3, 480, 31)]

        def root_tiled_as_one_screen():
            shot = self.driver.screenshot()
            return sum(shot.pixel(x, y) == shot.pixel(x + width, y) and shot.pixel(x, y) in PALETTE
                       for x, y in across) > 0.9 * len(across)

        self.assertTrue(wait_until(root_tiled_as_one_screen, 10), "the root window is not tiled as one screen")
        process.terminate()
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
