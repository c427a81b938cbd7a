"""End-to-end checks of the native saver on the desktops users run beside sway: GNOME Shell and
weston and cage (no layer-shell: the saver and its covers are fullscreen toplevels) and KWin
(layer-shell). Each desktop is a driver; a class a desktop, registered as a ctest suite of its
own (the build lists the classes). What a desktop's driver says it cannot do (input on weston
and cage) leaves those checks out there; what it finds it cannot do as it starts (outputs of
two sizes on KWin) is skipped with the reason.

Around the saver stands an ordinary window of ours (key_logger, MORL_KEY_LOGGER): a blue
rectangle that logs every key it gets, so that a check sees both that the saver covers it and
that no key typed at the saver reaches it."""
import signal
import subprocess
import unittest
from collections import Counter
from pathlib import Path

from driver_cage import CageDriver
from driver_gnome import GnomeDriver
from driver_kwin import KWinDriver
from driver_weston import WestonDriver
from e2e_case import PROGRAM, NativeCase, shows_plasma, wait_until
from key_log import BLUE, KEY_LOGGER, KeyLog
from key_names import evdev_code
from saver_checks import input_checks, tiled

TOP_BAR = 32  # GNOME Shell's top bar is this high, and more; the saver must cover it


@unittest.skipUnless(PROGRAM and KEY_LOGGER, "MORL_PROGRAM and MORL_KEY_LOGGER name the programs under test")
class DesktopCase(NativeCase):
    """The native saver on one desktop (DRIVER) for the class."""

    def start_saver(self, *args):
        first = self.driver.outputs()[0]
        # A saver that has just ended may still show for a moment (KWin fades a closed surface
        # out): the new one is looked for once the output shows no plasma.
        self.assertTrue(wait_until(lambda: not self.covered(first), 10), "an earlier saver's picture stays")
        process = self.start("/s", "--no-sound", *args)
        self.assertTrue(wait_until(lambda: self.covered(first), 15), "the saver does not cover the first output")
        return process

    def covered(self, output):
        """Whether the output shows the plasma from edge to edge: the top bar and the windows too."""
        shot = self.driver.screenshot(output.name)
        return shows_plasma(shot, 0, 0, shot.width, shot.height) and shows_plasma(shot, 0, 0, shot.width, TOP_BAR)

    def start_window(self):
        """key_logger, once it shows and holds the keyboard (where there is one)."""
        log = KeyLog(self.start(program=KEY_LOGGER, stdout=subprocess.PIPE))
        self.assertTrue(log.wait_for("ready"), "the key logger did not show")
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.blue_pixels(first) > 1000, 10), "the key logger's window is not seen")
        return log

    def blue_pixels(self, output):
        shot = self.driver.screenshot(output.name)
        return sum(shot.pixel(x, y) == BLUE for x in range(0, shot.width, 4) for y in range(0, shot.height, 4)) * 16

    def end(self, process):
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)


class CoverChecks:
    """On every desktop: the saver covers its output, bars and windows, with the tiled plasma."""

    def test_the_saver_covers_the_output_its_bar_and_a_window_tiled_four_by_four(self):
        self.start_window()
        process = self.start_saver()
        output = self.driver.outputs()[0]
        shot = self.driver.screenshot(output.name)
        self.assertEqual((shot.width, shot.height), (output.width, output.height))
        self.assertEqual(self.blue_pixels(output), 0, "the window shows through the saver")
        self.assertTrue(tiled(shot, 0, 0, shot.width, shot.height, shot.width // 4), "the picture is not tiled 4 by 4")
        self.assertTrue(shows_plasma(shot, 0, 0, shot.width, TOP_BAR), "the top of the output is not the saver's")
        self.end(process)


class WindowKeyChecks:
    """Where the desktop lets the driver type: no key typed at the saver reaches another
    window."""

    def focus_window(self, log):
        """Clicks the window where the desktop gave it no keyboard (GNOME gives a new window
        none after recent input); it then holds the keyboard."""
        if log.wait_for("enter", 2):
            return
        first = self.driver.outputs()[0]
        shot = self.driver.screenshot(first.name)
        blue = [(x, y) for x in range(0, shot.width, 8) for y in range(0, shot.height, 8) if shot.pixel(x, y) == BLUE]
        x, y = blue[len(blue) // 2]
        self.driver.move_to(first.x + x, first.y + y)
        self.driver.click()
        self.assertTrue(log.wait_for("enter"), "the window never held the keyboard")

    def test_a_key_ends_the_saver_and_reaches_no_other_window(self):
        log = self.start_window()
        self.focus_window(log)
        process = self.start_saver()
        self.driver.key("a")
        self.assertEndsWith(process, 0)
        pressed = f"key {evdev_code('a')} down"
        self.assertNotIn(pressed, log.read(1.0), "the key typed at the saver reached the window")
        # The window gets keys again once the saver has gone: the log is no dead end.
        self.assertTrue(wait_until(lambda: self.blue_pixels(self.driver.outputs()[0]) > 1000, 10))
        self.driver.key("a")
        self.assertTrue(log.wait_for(pressed), f"the window gets no keys at all: {log.read()}")


def desktop_checks(driver):
    """What every desktop runs: the covering, and where the driver sends input, the checks of
    input and of keys kept from other windows."""
    return (CoverChecks, *input_checks(driver), *((WindowKeyChecks,) if driver.SENDS_INPUT else ()))


class SecondOutputChecks:
    """Two outputs: the other one gets a cover of the plasma, tiled from its own corner."""

    def test_the_second_output_gets_a_cover_tiled_like_the_primary_and_a_key_ends_both(self):
        first, second = self.driver.outputs()[:2]
        process = self.start_saver()
        self.assertTrue(wait_until(lambda: self.covered(second), 15), "no cover on the second output")
        # The cover repeats the primary's tiles (a quarter of the primary) from its own corner.
        cover = self.driver.screenshot(second.name)
        self.assertTrue(tiled(cover, 0, 0, cover.width, cover.height, first.width // 4),
                        "the cover is not tiled with the primary's tiles")
        self.driver.key("a")
        self.assertEndsWith(process, 0)
        self.assertTrue(wait_until(lambda: not shows_plasma(self.driver.screenshot(second.name), 0, 0, second.width,
                                                            second.height), 10), "the cover stayed")


class OnGnome(*desktop_checks(GnomeDriver), DesktopCase):
    DRIVER = GnomeDriver

    def test_super_ends_the_saver(self):
        process = self.start_saver()
        self.driver.key("Super_L")
        self.assertEndsWith(process, 0)
        # Super opened the overview, over an empty desktop now: closed for the next check.
        self.driver.session.set_overview(False)


class OnGnomeTwoMonitors(SecondOutputChecks, DesktopCase):
    DRIVER = GnomeDriver
    MONITORS = ((1024, 768), (800, 600))


class OnGnomeLockScreen(DesktopCase):
    """A desktop of its own: once locked, it stays locked."""

    DRIVER = GnomeDriver

    def test_the_lock_screen_ends_the_saver_and_leaves_no_saver_running(self):
        process = self.start_saver()
        self.driver.lock()
        self.assertEndsWith(process, 0)
        self.assertTrue(wait_until(self.driver.locked, 10), "the desktop did not lock")
        left = [pid for pid in Path("/proc").iterdir() if pid.name.isdigit() and self.runs_program(pid)]
        self.assertEqual(left, [], "a saver process remains")

    @staticmethod
    def runs_program(pid):
        try:
            return (pid / "exe").resolve() == Path(PROGRAM).resolve()
        except OSError:
            return False


class OnKWin(*desktop_checks(KWinDriver), DesktopCase):
    DRIVER = KWinDriver


class OnKWinTwoOutputs(SecondOutputChecks, DesktopCase):
    DRIVER = KWinDriver
    MONITORS = ((1024, 768), (1024, 768))

    def test_no_cover_ever_shows_a_plain_grey_frame(self):
        # A cover must show the plasma from its first frame on, never an empty one.
        outputs = self.driver.outputs()[:2]
        process = self.start_saver()
        for shot in range(30):
            for output in outputs:
                picture = self.driver.screenshot(output.name)
                if not shows_plasma(picture, 0, 0, picture.width, picture.height):
                    colours = Counter(picture.pixel(x, y) for x in range(0, picture.width, 16)
                                      for y in range(0, picture.height, 16))
                    self.fail(f"screenshot {shot}: {output.name} shows no plasma but {colours.most_common(3)}")
        self.end(process)


class OnWeston(*desktop_checks(WestonDriver), DesktopCase):
    DRIVER = WestonDriver

    def test_sigterm_ends_the_saver(self):
        process = self.start_saver()
        self.assertStillRuns(process)
        self.end(process)


class OnCage(DesktopCase):
    """cage runs the saver itself (cage -- morl /s) and ends with it."""

    DRIVER = CageDriver

    def test_the_saver_covers_cages_output_and_ends_on_sigterm_with_cage(self):
        process = self.start("/s", "--no-sound")
        self.assertTrue(wait_until(lambda: self.covered(self.driver.outputs()[0]), 15), "the saver does not cover")
        shot = self.driver.screenshot()
        self.assertTrue(tiled(shot, 0, 0, shot.width, shot.height, shot.width // 4), "the picture is not tiled 4 by 4")
        self.driver.signal_program(process, "TERM")
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
