"""End-to-end checks of the native morl on X while its monitors change: an 800x600 primary and
a 640x480 monitor to its right, both RandR outputs of an Xorg with the dummy driver
(driver_randr). A monitor taken away while the saver runs loses its cover, one given back gets
one, and the saver goes on throughout. The root window has a colour the plasma never has, so
a place left uncovered (or a cover left behind) shows."""
import unittest

from driver_randr import RandrDriver
from e2e_case import PROGRAM, NativeCase, shows_plasma, wait_until
from saver_checks import PRIMARY, ROOT_COLOUR, SECOND, samples

MONITORS = ((800, 600), (640, 480))


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class MorlX11MonitorChanges(NativeCase):
    DRIVER = RandrDriver
    MONITORS = MONITORS

    def setUp(self):
        super().setUp()
        self.start("-solid", "#ff00ff", program="xsetroot")
        self.assertEndsWith(self.started[-1], 0)

    def saver_shows(self):
        shot = self.driver.screenshot()
        return all(shot.pixel(x, y) != ROOT_COLOUR for x, y in samples(PRIMARY))

    def cover_shows(self):
        return shows_plasma(self.driver.screenshot(), *SECOND)

    def uncovered(self, area):
        shot = self.driver.screenshot()
        return all(shot.pixel(x, y) == ROOT_COLOUR for x, y in samples(area))

    def test_a_monitor_taken_away_loses_its_cover_and_one_given_back_gets_one(self):
        first, second = self.driver.outputs()
        self.assertEqual((first.x, first.width, second.x), (0, 800, 800))
        # The server puts the pointer in the screen's middle, on the primary: there it stays.
        self.assertLess(self.driver.pointer()[0], first.width)
        process = self.start("/s")
        self.assertTrue(wait_until(lambda: self.saver_shows() and self.cover_shows(), 20),
                        "the saver never covered both monitors")

        self.driver.remove_output(second.name)
        self.assertEqual(self.driver.outputs(), [first])
        self.assertTrue(wait_until(lambda: self.uncovered(SECOND), 10), "the cover stayed where the monitor went")
        self.assertTrue(self.saver_shows(), "the saver no longer shows")
        self.assertStillRuns(process)

        self.assertEqual(self.driver.restore_output(second.name), second)
        self.assertTrue(wait_until(lambda: self.cover_shows(), 10), "the monitor given back has no cover")
        self.assertTrue(self.saver_shows(), "the saver no longer shows")
        self.assertStillRuns(process)

        # It is still the saver: a move over it ends it.
        self.driver.move_by(0, 6)
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
