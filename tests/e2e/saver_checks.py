"""The end-to-end checks of the saver that every platform must pass the same way: on the screen
it shows the plasma tiled four by four and hides the cursor; a key, a click (not a press alone)
or a move of six pixels (not five) ends it with 0 and shows the cursor again; a second
instance in any mode ends at once; on two monitors both are covered, the second with the
primary's tiles, and input on either ends it.

Each check is written once, in a mixin, against a driver (driver.py) and the test case of
e2e_case (start, assertEndsWith, assertStillRuns, assertCursorHidden, assertCursorShows); the
steps a driver cannot take (telling whether the cursor shows, placing the pointer before a
window maps) are left out where its class says so, and input_checks(driver) gives the checks of
input to the drivers that send it. Each platform's suite (X11, Wayland, Wine, the desktops) says
how the saver starts:

    start_saver()             starts "/s" and returns the process once the saver covers the
                              screen and its first moments have passed
    start_saver(cursor)       the same on two monitors, the pointer put at cursor first

and, for two monitors, desktop_shows() (the desktop's colour everywhere, no saver),
show_desktop() (whatever the platform needs before it shows) and both_monitors_covered()."""
import signal

from display_harness import wait_until
from plasma_check import PALETTE

# Moves that keep the pointer within five pixels of where the saver found it, each way, and
# back; then a six-pixel move, either way, ends the saver.
WITHIN_FIVE = ((5, 5), (-10, -10), (5, 5))
SIX = ((6, 0), (0, -6))


def tiled(shot, left, top, right, bottom, tile, share=0.9, step=(37, 41)):
    """Whether the picture in the area repeats one tile's width to the right (rings and glyphs
    cover a few samples)."""
    samples = [(x, y) for x in range(left + 3, right - tile, step[0]) for y in range(top + 3, bottom, step[1])]
    return sum(shot.pixel(x, y) == shot.pixel(x + tile, y) for x, y in samples) > share * len(samples)


class InputChecks:
    """A click (not a press alone) or a move of six pixels (not five) ends the saver, on the
    driver's first output."""

    def test_saver_ends_on_a_click_but_not_on_a_press_alone(self):
        process = self.start_saver()
        self.driver.press()
        self.assertStillRuns(process)
        self.driver.release()
        self.assertEndsWith(process, 0)

    def test_saver_keeps_running_on_a_five_pixel_move_and_ends_on_six(self):
        output = self.driver.outputs()[0]
        for six in SIX:
            with self.subTest(six=six):
                if self.driver.PLACES_POINTER_WITHOUT_A_WINDOW:
                    # Away from the output's edges, where a move would stop short.
                    self.driver.move_to(output.x + output.width // 2, output.y + output.height // 2)
                process = self.start_saver()
                if self.driver.pointer_enters_with_first_motion:
                    # The first motion only tells the saver where the pointer is.
                    self.driver.move_by(2, 0)
                    self.assertStillRuns(process)
                for dx, dy in WITHIN_FIVE:
                    self.driver.move_by(dx, dy)
                    self.assertStillRuns(process)
                self.driver.move_by(*six)
                self.assertEndsWith(process, 0)
                if self.driver.TELLS_CURSOR:
                    self.assertCursorShows()


def input_checks(driver):
    """The mixins of InputChecks for the driver: none where it sends no input."""
    return (InputChecks,) if driver.SENDS_INPUT else ()


class SaverChecks(InputChecks):
    """The saver on a screen of one monitor (the driver's first output). MODES: the modes a
    second instance is started in, those the platform has."""

    MODES = (["/s"], ["/c"], [], ["/p", "123456"])

    def test_saver_covers_the_screen_tiled_four_by_four_hides_the_cursor_and_ends_on_a_key(self):
        process = self.start_saver()
        screen = self.driver.outputs()[0]
        shot = self.driver.screenshot(screen.name)
        width, height = shot.width, shot.height
        self.assertTrue(tiled(shot, 0, 0, width, height, width // 4), "the picture is not tiled 4 by 4")
        corners = [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]
        self.assertGreaterEqual(sum(shot.pixel(x, y) in PALETTE for x, y in corners), 3)
        self.assertCursorHidden()
        self.driver.key("a")
        self.assertEndsWith(process, 0)
        self.assertCursorShows()

    def test_a_second_instance_in_any_mode_ends_at_once_and_a_later_start_works(self):
        first = self.start_saver()
        for args in self.MODES:
            with self.subTest(args=args):
                self.assertEndsWith(self.start(*args), 0, limit=15)
                self.assertEqual(self.driver.windows("Morl Saver"), [], f"second instance {args}")
        self.assertIsNone(first.poll())
        self.driver.key("Escape")
        self.assertEndsWith(first, 0)
        again = self.start_saver()
        self.driver.key("space")
        self.assertEndsWith(again, 0)


class SignalChecks:
    """The native program ends on the signals a session sends as on input."""

    def test_signals_end_the_saver_cleanly(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                process = self.start_saver()
                process.send_signal(number)
                self.assertEndsWith(process, 0)
                self.assertCursorShows()


# Two monitors: an 800x600 primary and a 640x480 monitor to its right.
MONITORS = ((800, 600), (640, 480))
PRIMARY = (0, 0, 800, 600)
SECOND = (800, 0, 1440, 480)
TILE = (800 // 4, 600 // 4)
ROOT_COLOUR = (255, 0, 255)  # the desktop's colour: the plasma never has it
ON_PRIMARY = (400, 300)
ON_SECOND = (1100, 200)


def samples(area, step_x=37, step_y=29):
    left, top, right, bottom = area
    return [(x, y) for x in range(left, right, step_x) for y in range(top, bottom, step_y)] + [
        (left, top), (right - 1, top), (left, bottom - 1), (right - 1, bottom - 1)]


def desktop_everywhere(shot):
    return all(shot.pixel(x, y) == ROOT_COLOUR for x, y in samples(PRIMARY) + samples(SECOND))


class TwoMonitorChecks:
    """The saver on two monitors (MONITORS). COVER_POINTER: where the pointer stands when the
    covering is checked. SAME_FRAME_ON_SCREEN: whether a screenshot shows the cover and the
    saver at the same frame, so that the cover's pixels are the primary's."""

    MONITORS = MONITORS
    COVER_POINTER = ON_SECOND
    SAME_FRAME_ON_SCREEN = True

    def test_no_part_of_either_monitor_shows_the_desktop_and_the_second_shows_the_primarys_tiles(self):
        self.show_desktop()
        self.assertTrue(wait_until(self.desktop_shows, 10), "before the saver, the desktop does not show")
        process = self.start_saver(self.COVER_POINTER)
        shot = self.driver.screenshot()
        for x, y in samples(PRIMARY, 7, 5) + samples(SECOND, 7, 5):
            self.assertNotEqual(shot.pixel(x, y), ROOT_COLOUR, f"the desktop shows at {x},{y}")
        second = samples(SECOND)
        self.assertTrue(all(shot.pixel(x, y) in PALETTE for x, y in second), "the second monitor is not all plasma")
        # The primary: the saver's 4x4 tiles of a quarter of the primary, rings and glyphs over a few.
        inside = [(x, y) for x, y in samples(PRIMARY) if x + TILE[0] < PRIMARY[2]]
        self.assertGreater(sum(shot.pixel(x, y) == shot.pixel(x + TILE[0], y) for x, y in inside), 0.9 * len(inside))

        def second_tiled_like_the_primary():
            # Tiles of the primary's size from the second monitor's corner: the same image as the
            # primary's tiles from (0, 0), where rings and glyphs cover a few samples.
            shot = self.driver.screenshot()
            inside = [(x, y) for x, y in second if x + TILE[0] < SECOND[2]]
            repeats = sum(shot.pixel(x, y) == shot.pixel(x + TILE[0], y) for x, y in inside)
            matches = sum(shot.pixel(x, y) == shot.pixel(x - SECOND[0], y) for x, y in second)
            same_frame = matches > 0.8 * len(second) or not self.SAME_FRAME_ON_SCREEN
            return repeats > 0.95 * len(inside) and same_frame

        self.assertTrue(wait_until(second_tiled_like_the_primary, 5), "the second monitor's tiles are not the primary's")
        self.assertCursorHidden()
        self.driver.key("a")
        self.assertEndsWith(process, 0)
        self.assertTrue(wait_until(lambda: not self.both_monitors_covered(), 5), "a cover stayed after the saver")
        self.assertCursorShows()

    def test_a_key_a_click_and_a_six_pixel_move_end_the_saver_from_either_monitor(self):
        self.show_desktop()
        self.assertTrue(wait_until(self.desktop_shows, 10), "before the saver, the desktop does not show")
        for monitor, (x, y) in (("primary", ON_PRIMARY), ("second", ON_SECOND)):
            with self.subTest(monitor=monitor, input="key"):
                process = self.start_saver((x, y))
                self.driver.key("a")
                self.assertEndsWith(process, 0)
            with self.subTest(monitor=monitor, input="click"):
                process = self.start_saver((x, y))
                self.driver.press()
                self.assertStillRuns(process)
                self.driver.release()
                self.assertEndsWith(process, 0)
            with self.subTest(monitor=monitor, input="move"):
                process = self.start_saver((x, y))
                for dx, dy in ((5, 5), (-5, -5)):
                    self.driver.move_to(x + dx, y + dy)
                    self.assertStillRuns(process)
                self.driver.move_to(x + 6, y)
                self.assertEndsWith(process, 0)
                self.assertCursorShows()
