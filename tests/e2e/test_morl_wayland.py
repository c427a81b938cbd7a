"""End-to-end checks of the native Wayland saver on real compositors, each run through its
driver (driver.py): the checks every platform shares (saver_checks), those of every Wayland
compositor, and a few that need what only sway offers."""
import re
import shutil
import signal
import subprocess
import time
import unittest

import pulse_harness as pulse
import wayland_harness
from driver_sway import SwayDriver, SwayX11Driver
from e2e_case import PROGRAM, NativeCase, shows_plasma, wait_until
from proc_stat import cpu_seconds
from saver_checks import SaverChecks, SignalChecks

# The compositors the checks run on. A compositor more is a driver module and a line here.
COMPOSITORS = {
    "sway": SwayDriver,
}
# Those that can take an output away while the saver shows, for the checks of outputs removed.
REMOVING_OUTPUTS = {
    "sway": SwayX11Driver,
}
BAR = 40  # the height of the desktop's bar, and more: where a check looks for the saver below it


def cpu_seconds_over(pid, seconds):
    """User and system time the process spends in the next given seconds."""
    start = cpu_seconds(pid)
    time.sleep(seconds)
    return cpu_seconds(pid) - start


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WaylandCase(NativeCase):
    """The native program on a compositor (DRIVER) of its own for the class."""

    def plasma_at(self, left, top, right, bottom):
        return shows_plasma(self.driver.screenshot(), left, top, right, bottom)

    def saver_on(self, output):
        """Whether the plasma shows on the output, below the desktop's bar."""
        return self.plasma_at(output.x, output.y + BAR, output.x + output.width, output.y + output.height)

    def start_saver(self, *args):
        process = self.start("/s", "--no-sound", *args)
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.saver_on(first), 10), "no plasma on the first output")
        return process


class OneOutputChecks(SaverChecks, SignalChecks):
    # The dialog and the preview need X11, whether a saver runs or not (the check below).
    MODES = (["/s"],)

    def test_saver_is_the_wayland_client_tiled_four_by_four_and_ends_on_a_key(self):
        process = self.start_saver()
        output = self.driver.outputs()[0]
        shot = self.driver.screenshot(output.name)
        self.assertEqual((shot.width, shot.height), (output.width, output.height))
        # Nothing of the desktop: no background, no bar on the top layer.
        pixels = {shot.pixel(x, y) for x in range(0, shot.width, 7) for y in range(0, shot.height, 7)}
        self.assertFalse(pixels & self.driver.DESKTOP, "the desktop shows")
        # The quarter-size plasma repeats across: compare a row of the first tile with the same
        # row of the last, away from the rings' centre and the glyphs' band.
        row = shot.height // 4 + shot.height // 8
        tile = shot.width // 4
        same = sum(shot.pixel(x, row) == shot.pixel(x + 3 * tile, row) for x in range(0, tile, 5))
        self.assertGreater(same, 0.8 * len(range(0, tile, 5)))
        self.driver.key("x")
        self.assertEndsWith(process, 0)

    def test_modes_that_need_x11_say_so_in_one_line(self):
        for args in (["/p", "123"], ["--window-id", "0x123"], ["-root"], ["/c"], []):
            process = self.start(*args, stderr=subprocess.PIPE)
            self.assertEndsWith(process, 1)
            said = process.stderr.read()
            self.assertEqual(len(said.splitlines()), 1, said)
            self.assertIn("x11", said.lower(), args)

    @unittest.skipUnless(shutil.which("pulseaudio"), "pulseaudio is needed")
    def test_the_music_plays_through_the_sound_server_and_stops_with_the_saver(self):
        server = pulse.PulseServer(str(self.work / "pulse"))
        server.__enter__()
        self.addCleanup(server.__exit__, None, None, None)
        self.env["PULSE_SERVER"] = server.env()["PULSE_SERVER"]
        recording = server.record()
        process = self.start("/s", "--sound")
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.saver_on(first), 10), "no saver")
        time.sleep(2.0)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)
        time.sleep(1.0)
        recording.stop()
        self.assertIsNotNone(recording.heard(recording.save(str(self.work / "capture.wav"))), "no music was heard")
        self.assertFalse((self.work / "tmp.mid").exists(), "tmp.mid was left behind")

    def test_window_mode_is_a_toplevel_that_ends_only_on_q(self):
        process = self.start("-window", "--no-sound")
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.plasma_at(0, 60, first.width // 2, first.height // 2), 10), "no window")
        self.assertTrue(self.driver.windows("^Morl$"), "no toplevel named Morl")
        self.driver.move_to(300, 300)
        self.driver.move_by(40, 0)
        self.driver.click()
        self.driver.key("x")
        self.assertStillRuns(process)
        self.assertCursorShows()  # a window to look at, not the saver
        self.driver.key("q")
        self.assertEndsWith(process, 0)


class TwoOutputChecks:
    MONITORS = ((1280, 720), (1280, 720))

    def test_the_other_output_gets_a_cover_and_input_there_ends_the_saver(self):
        first, second = self.driver.outputs()[:2]
        self.driver.move_to(second.x + 300, second.y + 300)
        process = self.start_saver()
        self.assertTrue(wait_until(lambda: self.saver_on(second), 10), "no cover")
        shot = self.driver.screenshot()
        pixels = {shot.pixel(x, y) for x in range(0, shot.width, 7) for y in range(0, shot.height, 7)}
        self.assertFalse(pixels & self.driver.DESKTOP, "the desktop shows")
        # The cover shows the tiles alone, from its corner: its first and last tiles agree.
        cover = self.driver.screenshot(second.name)
        tile = cover.width // 4
        same = sum(cover.pixel(x, 10) == cover.pixel(x + 3 * tile, 10) for x in range(0, tile, 5))
        self.assertGreater(same, 0.9 * len(range(0, tile, 5)))
        self.driver.move_by(0, 6)
        self.assertEndsWith(process, 0, limit=5)

    def test_output_names_the_saver_s_output_and_the_other_gets_the_cover(self):
        first, second = self.driver.outputs()[:2]
        process = self.start("/s", "--no-sound", "--output", second.name)

        def tiled_share(output):
            shot = self.driver.screenshot(output.name)
            tile_width, tile_height = shot.width // 4, shot.height // 4
            samples = [(x, y) for x in range(tile_width, shot.width, 17) for y in range(tile_height, shot.height, 13)]
            same = sum(shot.pixel(x, y) == shot.pixel(x % tile_width, y % tile_height) for x, y in samples)
            return same / len(samples)

        self.assertTrue(wait_until(lambda: self.saver_on(second), 10))
        # The cover is the tiles alone; the saver's rings and glyphs break the repetition.
        self.assertEqual(tiled_share(first), 1.0)
        self.assertLess(tiled_share(second), 1.0)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)

    def test_an_output_added_while_running_gets_a_cover(self):
        process = self.start_saver()
        added = self.driver.add_output()

        def covered():
            shot = self.driver.screenshot(added.name)
            return shows_plasma(shot, 0, 0, shot.width, shot.height)

        self.assertTrue(wait_until(covered, 10), f"no cover on {added.name}")
        self.assertStillRuns(process)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)


class OutputRemovalChecks:
    """Outputs taken away while the saver shows, as a monitor is unplugged. What a check takes
    does not come back, so each check has a compositor of its own."""

    MONITORS = ((1280, 720), (1280, 720))

    @classmethod
    def setUpClass(cls):
        why = cls.DRIVER.available()
        if why:
            raise unittest.SkipTest(why)

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.driver = self.DRIVER(self.MONITORS).start()
        try:
            super().setUp()
        except BaseException:
            self.driver.stop()
            raise

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.driver.stop()

    def start_on(self, output, cover):
        """The saver on the output, with the cover on the other shown; the Wayland messages the
        program sends and gets are written to a log (WAYLAND_DEBUG), read with said()."""
        self.log = self.work / "wayland.log"
        with open(self.log, "w") as log:
            process = self.start("/s", "--no-sound", "--output", output.name, env=dict(self.env, WAYLAND_DEBUG="client"),
                                 stderr=log)
        self.assertTrue(wait_until(lambda: self.saver_on(output), 10), f"no saver on {output.name}")
        self.assertTrue(wait_until(lambda: self.saver_on(cover), 10), f"no cover on {cover.name}")
        return process

    def said(self):
        return self.log.read_text(errors="replace")

    def layer_surface_on(self, output):
        """The id of the program's layer surface on the output, from the log: the wl_output the
        program bound that named itself so, and the layer surface it asked for on that one."""
        said = self.said()
        # An object is "name@id" in libwayland's log before 1.23, "name#id" since.
        bound = re.findall(r"wl_output[@#](\d+)\.name\(\"([^\"]*)\"\)", said)
        ids = {number for number, name in bound if name == output.name}
        self.assertEqual(len(ids), 1, f"the program bound {output.name} {len(ids)} times")
        surfaces = re.findall(r"get_layer_surface\(new id zwlr_layer_surface_v1[@#](\d+), wl_surface[@#]\d+, "
                              r"wl_output[@#](\d+),", said)
        found = [surface for surface, on in surfaces if on in ids]
        self.assertEqual(len(found), 1, f"layer surfaces on {output.name}: {found}")
        return found[0]

    def output_global(self, name):
        """The registry's name of the output the program bound as that one, from the log."""
        bound = dict(re.findall(r"wl_registry[@#]\d+\.bind\((\d+), \"wl_output\", \d+, new id \[unknown\][@#](\d+)\)",
                                self.said()))
        named = {number for number, said in re.findall(r"wl_output[@#](\d+)\.name\(\"([^\"]*)\"\)", self.said())
                 if said == name}
        found = [global_name for global_name, number in bound.items() if number in named]
        self.assertEqual(len(found), 1, f"the output {name} was bound as {found}")
        return found[0]

    def test_removing_a_cover_s_output_closes_that_cover_and_the_saver_goes_on(self):
        first, second = self.driver.outputs()
        process = self.start_on(first, cover=second)
        cover = self.layer_surface_on(second)
        self.driver.remove_output(second.name)
        self.assertEqual([output.name for output in self.driver.outputs()], [first.name])
        # The compositor closes the cover's surface (sway 1.7), or takes the output's global
        # away first (sway 1.10), and the program lets the cover go.
        destroyed = rf"zwlr_layer_surface_v1[@#]{cover}\.destroy\(\)"
        self.assertTrue(wait_until(lambda: re.search(destroyed, self.said()), 10),
                        "the program kept the cover of the output that went")
        before = self.said()[:re.search(destroyed, self.said()).start()]
        output_id = self.output_global(second.name)
        told = (rf"zwlr_layer_surface_v1[@#]{cover}\.closed\(\)", rf"wl_registry[@#]\d+\.global_remove\({output_id}\)")
        self.assertTrue(any(re.search(said, before) for said in told),
                        "the program let the cover go before the compositor closed it or took its output away")
        self.assertStillRuns(process)
        self.assertTrue(self.saver_on(self.driver.output(first.name)), "the saver no longer shows")
        # It is still the saver: a move over it ends it. (Not a key: sway 1.7 gives the keyboard
        # to no surface when the one that had it goes, and a key then reaches nobody.)
        self.driver.move_to(first.x + first.width // 2, first.y + first.height // 2)
        self.driver.move_by(0, 6)
        self.assertEndsWith(process, 0)

    def test_removing_the_saver_s_own_output_ends_the_program_with_0(self):
        first, second = self.driver.outputs()
        process = self.start_on(second, cover=first)
        self.assertStillRuns(process)
        self.driver.remove_output(second.name)
        self.assertEqual([output.name for output in self.driver.outputs()], [first.name])
        self.assertEndsWith(process, 0)


# The checks above, on each compositor of the tables.
for _table, _all_checks in ((COMPOSITORS, (OneOutputChecks, TwoOutputChecks)),
                            (REMOVING_OUTPUTS, (OutputRemovalChecks,))):
    for _name, _driver in _table.items():
        for _checks in _all_checks:
            _case = type(f"{_checks.__name__[:-len('Checks')]}On{_name.title()}", (_checks, WaylandCase),
                         {"DRIVER": _driver, "__module__": __name__})
            globals()[_case.__name__] = _case


class OnSway(WaylandCase):
    """What needs sway: its output commands, holding it still, its idle manager."""

    DRIVER = SwayDriver

    def test_at_scale_two_the_saver_draws_every_pixel_with_tiles_a_quarter_of_them(self):
        output = self.driver.outputs()[0]
        self.driver.swaymsg(f"output {output.name} scale 2")
        try:
            process = self.start_saver()
            shot = self.driver.screenshot(output.name)
            self.assertEqual((shot.width, shot.height), (output.width, output.height))
            # Tiles of 320x180 pixels: a quarter of the output's pixels, not of its 640x360
            # logical size (then they would repeat every 160 pixels, drawn twice as large).
            row = 10
            width = shot.width
            same = sum(shot.pixel(x, row) == shot.pixel(x + width // 4, row) for x in range(0, width // 4, 3))
            self.assertGreater(same, 0.8 * len(range(0, width // 4, 3)))
            half = sum(shot.pixel(x, row) == shot.pixel(x + width // 8, row) for x in range(0, width // 8, 3))
            self.assertLess(half, 0.5 * len(range(0, width // 8, 3)))
            process.send_signal(signal.SIGTERM)
            self.assertEndsWith(process, 0)
        finally:
            self.driver.swaymsg(f"output {output.name} scale 1")

    def tiled_across(self, output_name, tile_share=4):
        """Whether the output's picture repeats every quarter of its width in true pixels, from
        its first tile to its last (rings and glyphs aside)."""
        shot = self.driver.screenshot(output_name)
        tile = shot.width // tile_share
        rows = range(BAR + 10, shot.height, (shot.height - BAR) // 8)
        samples = [(x, y) for x in range(0, tile, 3) for y in rows]
        # The desktop alone repeats too. (At a fractional scale the compositor resamples the
        # picture: its colours leave the palette, but the tiles still repeat.)
        last = (tile_share - 1) * tile
        if any(shot.pixel(x + dx, y) in self.driver.DESKTOP for x, y in samples for dx in (0, last)):
            return False
        same = sum(shot.pixel(x, y) == shot.pixel(x + last, y) for x, y in samples)
        return same > 0.8 * len(samples)

    def test_at_a_fractional_scale_and_after_the_mode_changes_the_picture_fills_the_output(self):
        output = self.driver.outputs()[0]
        self.driver.swaymsg(f"output {output.name} scale 1.5")
        try:
            process = self.start("/s", "--no-sound")
            self.assertTrue(wait_until(lambda: self.tiled_across(output.name), 10),
                            "at scale 1.5 the tiles do not reach across the output")
            # A new mode while the saver runs: it starts again at the new size.
            self.driver.swaymsg(f"output {output.name} scale 1 mode --custom 1600x900")
            self.assertTrue(wait_until(lambda: self.driver.screenshot(output.name).width == 1600, 10))
            self.assertTrue(wait_until(lambda: self.tiled_across(output.name), 10),
                            "after the mode changed the tiles do not reach across the output")
            self.assertIsNone(process.poll(), "the saver ended")
            process.send_signal(signal.SIGTERM)
            self.assertEndsWith(process, 0)
        finally:
            self.driver.swaymsg(f"output {output.name} scale 1 mode --custom {output.width}x{output.height}")

    def test_at_fractional_scales_the_saver_s_buffers_are_the_output_s_pixels(self):
        """At 1.25 and 1.5, on modes whose logical size is not whole, the saver draws into buffers
        of exactly the output's pixels (shown through a viewport at the logical size), so that
        the compositor shows them without resampling."""
        output = self.driver.outputs()[0]
        for width, height, scale in ((1366, 768, 1.5), (1280, 720, 1.25), (1600, 900, 1.5)):
            with self.subTest(mode=f"{width}x{height}", scale=scale):
                self.driver.swaymsg(f"output {output.name} mode --custom {width}x{height} scale {scale}")
                try:
                    log = self.work / "wayland.log"
                    with open(log, "w") as stream:
                        process = self.start("/s", "--no-sound", env=dict(self.env, WAYLAND_DEBUG="client"),
                                             stderr=stream)

                    def buffers():
                        said = log.read_text(errors="replace")
                        return {(int(w), int(h)) for w, h in
                                re.findall(r"create_buffer\(new id wl_buffer[@#]\d+, \d+, (\d+), (\d+),", said)
                                if int(w) > 1}  # not the one-pixel probes

                    # (grim's picture at a fractional scale is resampled from the logical size, so
                    # it cannot tell; the buffers the program makes can.)
                    self.assertTrue(wait_until(buffers, 10), "the saver made no buffer")
                    self.assertStillRuns(process)
                    self.assertEqual(buffers(), {(width, height)})
                    process.send_signal(signal.SIGTERM)
                    self.assertEndsWith(process, 0)
                finally:
                    self.driver.swaymsg(f"output {output.name} scale 1 mode --custom {output.width}x{output.height}")

    def test_while_no_frames_are_asked_for_the_saver_rests_and_then_draws_again(self):
        process = self.start_saver()
        drawing = cpu_seconds_over(process.pid, 3.0)
        # Headless sway goes on asking for frames with its outputs powered off; held still, it
        # asks for none, as a compositor whose screens are off does.
        self.driver.swaymsg("output * dpms off")
        self.driver.signal_compositor("STOP")
        try:
            time.sleep(0.5)
            resting = cpu_seconds_over(process.pid, 3.0)
        finally:
            self.driver.signal_compositor("CONT")
            self.driver.swaymsg("output * dpms on")
        self.assertGreater(drawing, 0.03, "the saver used no time while drawing: nothing to compare")
        self.assertLess(resting, drawing / 4, f"{resting:.2f} s of CPU resting, {drawing:.2f} s drawing")
        self.assertIsNone(process.poll(), "the saver ended")
        # Drawing resumes: the plasma moves on from what a screenshot shows.
        first = self.driver.screenshot()
        samples = [(x, y) for x in range(0, first.width, 37) for y in range(0, first.height, 29)]

        def moved():
            shot = self.driver.screenshot()
            return any(first.pixel(x, y) != shot.pixel(x, y) for x, y in samples)

        self.assertTrue(wait_until(moved, 5), "the picture stood still")
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)

    def test_sigterm_ends_the_saver_while_the_compositor_is_held_still(self):
        # An output added a moment before sway stops: the saver may be waiting for the new
        # cover's first answer, which never comes while sway is stopped.
        process = self.start_saver()
        self.driver.swaymsg("create_output")
        time.sleep(0.02)
        self.driver.signal_compositor("STOP")
        try:
            process.send_signal(signal.SIGTERM)
            self.assertEndsWith(process, 0, limit=3)
        finally:
            self.driver.signal_compositor("CONT")

    def test_limits_that_leave_no_room_to_draw_or_talk_end_the_saver_with_one_line(self):
        # Under "ulimit -f" the buffers' memory cannot be sized; with 8 files the connection
        # cannot carry them. No frame could ever show, and no key would reach a saver never
        # shown: the run ends at once and says why.
        for limit, reason in (("--fsize=4096", "cannot make the drawing buffers"),
                              ("--nofile=8", "Too many open files")):
            with self.subTest(limit=limit):
                process = self.start(limit, PROGRAM, "/s", "--no-sound", program="prlimit", stderr=subprocess.PIPE)
                self.assertEndsWith(process, 1, limit=10)
                said = process.stderr.read()
                self.assertEqual(len(said.splitlines()), 1, said)
                self.assertTrue(said.startswith("morl: "), said)
                self.assertIn(reason, said)

    def test_without_any_output_the_saver_says_so_and_blocks_no_later_one(self):
        with wayland_harness.Compositor(0) as bare:
            env = dict(self.env, WAYLAND_DISPLAY=bare.env["WAYLAND_DISPLAY"])
            for attempt in range(2):
                process = self.start("/s", "--no-sound", env=env, stderr=subprocess.PIPE)
                self.assertEndsWith(process, 1, limit=10)
                self.assertEqual(process.stderr.read(), "morl: the compositor has no output to show the saver on\n")

    def test_forced_onto_xwayland_the_saver_takes_its_first_motion_for_the_pointer_s_place(self):
        # XWayland tells a stale pointer place until one of its windows has seen the pointer;
        # the pointer has been over the desktop, not over an X window.
        env = dict(self.env, DISPLAY=self.driver.xwayland_display(), MORL_BACKEND="x11")
        self.driver.move_to(300, 300)
        self.driver.move_by(50, 40)
        process = self.start("/s", "--no-sound", env=env)
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.saver_on(first), 10), "no plasma from the X11 saver")
        self.driver.move_by(3, 0)
        self.assertStillRuns(process)
        self.driver.move_by(3, 0)
        self.assertStillRuns(process)
        self.driver.move_by(4, 0)
        self.assertEndsWith(process, 0)

    def test_the_idle_manager_starts_the_saver_and_input_ends_it(self):
        idle = self.start("-w", "timeout", "2", f"exec {PROGRAM} /s --no-sound", program="swayidle")
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.saver_on(first), 15), "the idle manager showed no saver")
        self.driver.key("x")
        self.assertTrue(wait_until(lambda: not self.saver_on(first), 10), "the saver stayed")
        self.assertIsNone(idle.poll(), "the idle manager ended")


class SwayBackground(WaylandCase):
    """On a compositor of its own: the check takes the desktop's wallpaper away."""

    DRIVER = SwayDriver

    def test_background_shows_under_the_windows_and_only_sigterm_ends_it(self):
        # The desktop's own background would lie over ours on the same layer, as a locker's
        # does not: it goes for this check.
        self.driver.remove_wallpaper()
        process = self.start("--background")
        first = self.driver.outputs()[0]
        self.assertTrue(wait_until(lambda: self.saver_on(first), 10), "no plasma as the background")
        self.driver.move_to(300, 300)
        self.driver.move_by(40, 0)
        self.driver.click()
        self.driver.key("x")
        self.assertStillRuns(process)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
