"""The end-to-end checks of the saver that every platform must pass the same way: on the screen
it shows the plasma tiled four by four and hides the cursor; a key, a click (not a press alone)
or a move of six pixels (not five) ends it with 0 and shows the cursor again; a second
instance in any mode ends at once; on two monitors both are covered, the second with the
primary's tiles, and input on either ends it.

Each check is written once, in a mixin, and run by each platform's suite (Wine, X11), which
says how to start the saver and how to read the cursor:

    start_saver()             starts "/s" and returns the process once the saver covers the
                              screen and its first moments have passed
    start_saver(cursor)       the same on two monitors, the pointer put at cursor first
    start(*args)              starts the program with these arguments
    assertCursorHidden()      the cursor shows no pixel over the saver
    assertCursorShows()       the cursor is back
    assertStillRuns(process)  the process has not ended a short while later
    assertEndsWith(process, code, limit=10)
    env                       the environment of the display under test

and, for two monitors, desktop_shows() (the desktop's colour everywhere, no saver),
show_desktop() (whatever the platform needs before it shows) and both_monitors_covered()."""
import time

import display_harness as display
from plasma_check import PALETTE

WIDTH, HEIGHT = display.DEFAULT_SIZE


def wait_until(condition, limit, step=0.05):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def tiled(shot, left, top, right, bottom, tile, share=0.9, step=(37, 41)):
    """Whether the picture in the area repeats one tile's width to the right (rings and glyphs
    cover a few samples)."""
    samples = [(x, y) for x in range(left + 3, right - tile, step[0]) for y in range(top + 3, bottom, step[1])]
    return sum(shot.pixel(x, y) == shot.pixel(x + tile, y) for x, y in samples) > share * len(samples)


class SaverChecks:
    """The saver on a screen of one monitor, DEFAULT_SIZE of the display harness."""

    def test_saver_covers_the_screen_tiled_four_by_four_hides_the_cursor_and_ends_on_a_key(self):
        process = self.start_saver()
        shot = display.Screenshot(self.env)
        self.assertTrue(tiled(shot, 0, 0, WIDTH, HEIGHT, WIDTH // 4), "the picture is not tiled 4 by 4")
        corners = [(0, 0), (WIDTH - 1, 0), (0, HEIGHT - 1), (WIDTH - 1, HEIGHT - 1)]
        self.assertGreaterEqual(sum(shot.pixel(x, y) in PALETTE for x, y in corners), 3)
        self.assertCursorHidden()
        display.xdotool("key", "a", env=self.env)
        self.assertEndsWith(process, 0)
        self.assertCursorShows()

    def test_saver_keeps_running_on_a_five_pixel_move_and_ends_on_six(self):
        process = self.start_saver()
        x, y = display.pointer(self.env)
        for dx, dy in ((5, 5), (-5, -5), (0, 0)):
            display.xdotool("mousemove", x + dx, y + dy, env=self.env)
            self.assertStillRuns(process)
        display.xdotool("mousemove", x + 6, y, env=self.env)
        self.assertEndsWith(process, 0)
        self.assertCursorShows()

    def test_saver_ends_on_a_click_but_not_on_a_press_alone(self):
        process = self.start_saver()
        display.xdotool("mousedown", 1, env=self.env)
        self.assertStillRuns(process)
        display.xdotool("mouseup", 1, env=self.env)
        self.assertEndsWith(process, 0)

    def test_a_second_instance_in_any_mode_ends_at_once_and_a_later_start_works(self):
        first = self.start_saver()
        for args in (["/s"], ["/c"], [], ["/p", "123456"]):
            self.assertEndsWith(self.start(*args), 0, limit=15)
            self.assertEqual(display.visible_windows("Morl Saver", env=self.env), [], f"second instance {args}")
        self.assertIsNone(first.poll())
        display.xdotool("key", "Escape", env=self.env)
        self.assertEndsWith(first, 0)
        again = self.start_saver()
        display.xdotool("key", "space", env=self.env)
        self.assertEndsWith(again, 0)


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

    COVER_POINTER = ON_SECOND
    SAME_FRAME_ON_SCREEN = True

    def test_no_part_of_either_monitor_shows_the_desktop_and_the_second_shows_the_primarys_tiles(self):
        self.show_desktop()
        self.assertTrue(wait_until(self.desktop_shows, 10), "before the saver, the desktop does not show")
        process = self.start_saver(self.COVER_POINTER)
        shot = display.Screenshot(self.env)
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
            shot = display.Screenshot(self.env)
            inside = [(x, y) for x, y in second if x + TILE[0] < SECOND[2]]
            repeats = sum(shot.pixel(x, y) == shot.pixel(x + TILE[0], y) for x, y in inside)
            matches = sum(shot.pixel(x, y) == shot.pixel(x - SECOND[0], y) for x, y in second)
            same_frame = matches > 0.8 * len(second) or not self.SAME_FRAME_ON_SCREEN
            return repeats > 0.95 * len(inside) and same_frame

        self.assertTrue(wait_until(second_tiled_like_the_primary, 5), "the second monitor's tiles are not the primary's")
        self.assertCursorHidden()
        display.xdotool("key", "a", env=self.env)
        self.assertEndsWith(process, 0)
        self.assertTrue(wait_until(lambda: not self.both_monitors_covered(), 5), "a cover stayed after the saver")
        self.assertCursorShows()

    def test_a_key_a_click_and_a_six_pixel_move_end_the_saver_from_either_monitor(self):
        self.show_desktop()
        self.assertTrue(wait_until(self.desktop_shows, 10), "before the saver, the desktop does not show")
        for monitor, (x, y) in (("primary", ON_PRIMARY), ("second", ON_SECOND)):
            with self.subTest(monitor=monitor, input="key"):
                process = self.start_saver((x, y))
                display.xdotool("key", "a", env=self.env)
                self.assertEndsWith(process, 0)
            with self.subTest(monitor=monitor, input="click"):
                process = self.start_saver((x, y))
                display.xdotool("mousedown", 1, env=self.env)
                self.assertStillRuns(process)
                display.xdotool("mouseup", 1, env=self.env)
                self.assertEndsWith(process, 0)
            with self.subTest(monitor=monitor, input="move"):
                process = self.start_saver((x, y))
                for dx, dy in ((5, 5), (-5, -5)):
                    display.xdotool("mousemove", x + dx, y + dy, env=self.env)
                    self.assertStillRuns(process)
                display.xdotool("mousemove", x + 6, y, env=self.env)
                self.assertEndsWith(process, 0)
                self.assertCursorShows()
