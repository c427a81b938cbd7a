"""End-to-end checks of morl.scr under Wine set to 96, 144 and 192 dpi (LogPixels), the 100%,
150% and 200% of Windows' scaling. Wine 10, as Windows, enlarges the windows of a program made
for 96 dpi, and the enlarged picture is resampled: its colours leave the palette. So:
- the saver draws in the screen's own pixels: the plasma tile is a quarter of the true screen,
  and the picture's colours are the palette's; on two monitors each cover is tiled likewise
  from its monitor's corner;
- the preview fills the host window at the host's true size;
- the dialog keeps its 96-dpi layout, enlarged by the system as a whole: its client area is
  360x240 times the scale, its captions answer the mouse where they are shown, and its Test
  shows the saver in the screen's own pixels.
A Wine that enlarges nothing (Wine 8) shows the dialog at 360x240 at any dpi: the enlargement
the checks expect of the dialog is measured on a window of the helper's that declares no dpi
awareness."""
import subprocess
import time
import unittest

from driver_wine import WineDriver
from e2e_case import DIALOG_TITLE, TEST_HELPER, WineCase, wait_until
from plasma_check import PALETTE, shows_plasma
from saver_checks import MONITORS, PRIMARY, SECOND, tiled

DPIS = (96, 144, 192)
# A screen on which the dialog, enlarged twice at its design place, fits.
LARGE_SCREEN = (1920, 1080)


def palette_share(shot, left, top, right, bottom):
    samples = [(x, y) for x in range(left, right, 7) for y in range(top, bottom, 5)]
    return sum(shot.pixel(x, y) in PALETTE for x, y in samples) / len(samples)


def beige(colour):
    """A colour of the dialog's background, resampled or not: the palette's proportions."""
    red, green, blue = colour
    return red >= 100 and abs(green - 15 * red / 16) <= 8 and abs(blue - 13 * red / 16) <= 8


def run_of(pixels, start):
    """The first and last index of the run of beige pixels that holds start."""
    first = last = start
    while first > 0 and beige(pixels[first - 1]):
        first -= 1
    while last + 1 < len(pixels) and beige(pixels[last + 1]):
        last += 1
    return first, last


class TruePixelChecks:
    def assertTruePixels(self, shot, area, tile, what):
        left, top, right, bottom = area
        share = palette_share(shot, left, top, right, bottom)
        self.assertGreater(share, 0.95, f"{what}: {share:.0%} of the samples are palette colours: a resampled picture")
        self.assertTrue(tiled(shot, left, top, right, bottom, tile), f"{what}: not tiled every {tile} pixels")


class WineOnALargeScreen(WineDriver):
    SIZE = LARGE_SCREEN


class AtEachDpi(TruePixelChecks, WineCase):
    DRIVER = WineOnALargeScreen

    def at_dpi(self, dpi):
        self.driver.set_dpi(dpi)
        self.env = self.environment()

    def enlargement(self, dpi):
        """How many times Wine enlarges a window of a program made for 96 dpi: by the dpi's
        scale, or not at all, whichever the width on the screen of a 100-pixel host window that
        the helper makes as such a program is nearer to (its resampled edge may be off by one)."""
        host = self.start("unaware-host", 0, 0, 100, 100, 3000, program=TEST_HELPER, stdout=subprocess.PIPE)
        self.assertTrue(host.stdout.readline().strip().isdigit(), "the helper made no window")
        green = (0, 128, 0)
        self.assertTrue(wait_until(lambda: self.driver.screenshot().pixel(2, 2) == green, 10), "the window never showed")
        shot = self.driver.screenshot()
        row = [shot.pixel(x, 2) for x in range(400)]
        width = next(x for x in range(2, 400) if row[x] != green)
        self.assertEqual(host.stdout.readline().strip(), "hidden")
        return dpi / 96 if abs(width - 100 * dpi / 96) < abs(width - 100) else 1

    def test_the_saver_draws_tiles_of_a_quarter_of_the_true_screen_in_the_palette_s_colours(self):
        for dpi in DPIS:
            with self.subTest(dpi=dpi):
                self.at_dpi(dpi)
                width, height = LARGE_SCREEN
                self.driver.move_to(500, 400)
                process = self.start("/s")
                self.assertTrue(wait_until(lambda: tiled(self.driver.screenshot(), 0, 0, width, height, width // 4), 20),
                                "the saver never covered the screen with its tiles")
                time.sleep(0.5)  # let the move that comes with a new window pass
                self.assertTruePixels(self.driver.screenshot(), (0, 0, width, height), width // 4, "the saver")
                self.driver.key("a")
                self.assertEndsWith(process, 0)

    def test_the_preview_fills_the_host_window_at_its_true_size(self):
        for dpi in DPIS:
            with self.subTest(dpi=dpi):
                self.at_dpi(dpi)
                # The host of 152x112 of a 96-dpi screen, in this screen's pixels.
                left, top, width, height = 100, 100, 152 * dpi // 96, 112 * dpi // 96
                host = self.start("host", left, top, width, height, 4000, program=TEST_HELPER, stdout=subprocess.PIPE)
                handle = host.stdout.readline().strip()
                self.assertTrue(handle.isdigit(), handle)
                preview = self.start("/p", handle)
                right, bottom = left + width, top + height

                def fills_the_host():
                    shot = self.driver.screenshot()
                    return (shows_plasma(shot, left, top, left + 40, top + 40)
                            and shows_plasma(shot, right - 40, bottom - 40, right, bottom))

                self.assertTrue(wait_until(fills_the_host, 10), f"the plasma does not reach the {width}x{height} host's corner")
                self.assertEqual(host.stdout.readline().strip(), "hidden")
                self.assertEndsWith(preview, 0)

    def dialog_client(self, scale):
        """The dialog's client area on the screen, (left, top, width, height), measured on its
        background: along a column left of every caption, and a row between the Sound caption
        and the buttons."""
        shot = self.driver.screenshot()
        column_x = round(scale * (288 + 30))
        column = [shot.pixel(column_x, y) for y in range(shot.height)]
        start = next((y for y in range(round(scale * 167), shot.height) if beige(column[y])), None)
        self.assertIsNotNone(start, "no dialog background on the screen")
        top, last = run_of(column, start)
        row_y = top + round(scale * 190)
        row = [shot.pixel(x, row_y) for x in range(shot.width)]
        first, right = run_of(row, column_x)
        return first, top, right - first + 1, last - top + 1

    def test_the_dialog_keeps_its_layout_enlarged_by_the_system_and_its_test_shows_the_true_pixels(self):
        for dpi in DPIS:
            with self.subTest(dpi=dpi):
                self.at_dpi(dpi)
                scale = self.enlargement(dpi)
                process = self.start("/c")
                self.assertTrue(wait_until(lambda: self.driver.windows(DIALOG_TITLE), 20), "no dialog")
                time.sleep(1)
                left, top, width, height = self.dialog_client(scale)
                self.assertAlmostEqual(width, 360 * scale, delta=2)
                self.assertAlmostEqual(height, 240 * scale, delta=2)

                def click(x, y):  # a place of the 96-dpi layout
                    self.driver.move_to(left + round(x * scale), top + round(y * scale))
                    self.driver.click()

                click(80, 210)  # Test
                screen = (0, 0, *LARGE_SCREEN)
                self.assertTrue(wait_until(lambda: tiled(self.driver.screenshot(), *screen, screen[2] // 4), 20),
                                "Test showed no saver")
                time.sleep(0.5)
                self.assertTruePixels(self.driver.screenshot(), screen, screen[2] // 4, "the saver of Test")
                self.driver.key("a")
                self.assertTrue(wait_until(lambda: self.dialog_client(scale) == (left, top, width, height), 10),
                                "the dialog did not come back as it was")
                for _ in range(2):  # Wine 10 may lose the first click after a Test
                    click(180, 210)  # Cancel
                    if wait_until(lambda: process.poll() is not None, 5):
                        break
                self.assertEndsWith(process, 0)


class WineAt144(WineDriver):
    DPI = 144


class TwoMonitorsAt144(TruePixelChecks, WineCase):
    """An 800x600 primary and a 640x480 monitor to its right, at 144 dpi: Wine has one dpi for
    every monitor, so the two are not of different scales here."""

    DRIVER = WineAt144
    MONITORS = MONITORS

    def test_the_saver_and_the_cover_draw_tiles_of_a_quarter_of_the_primary_from_each_corner(self):
        tile = (PRIMARY[2] - PRIMARY[0]) // 4
        self.driver.move_to(400, 300)
        process = self.start("/s")

        def both_tiled():
            shot = self.driver.screenshot()
            return tiled(shot, *PRIMARY, tile) and tiled(shot, *SECOND, tile)

        self.assertTrue(wait_until(both_tiled, 20), "the saver and its cover never showed their tiles")
        time.sleep(0.5)
        shot = self.driver.screenshot()
        self.assertTruePixels(shot, PRIMARY, tile, "the primary")
        self.assertTruePixels(shot, SECOND, tile, "the second monitor")
        self.driver.key("a")
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
