"""End-to-end checks of the native Wayland saver on a real compositor (a headless sway)."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import pulse_harness as pulse
import wayland_harness
from plasma_check import shows_plasma
from test_morl_x11 import wait_until

MORL = os.environ.get("MORL_X11")
POINTER = os.environ.get("MORL_VIRTUAL_POINTER")
WIDTH, HEIGHT = 1280, 720  # sway's headless outputs
MAGENTA, GREEN = (255, 0, 255), (0, 255, 0)
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds_over(pid, seconds):
    """User and system time the process spends in the next given seconds."""
    def used():
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    start = used()
    time.sleep(seconds)
    return used() - start


@unittest.skipUnless(MORL and POINTER, "MORL_X11 and MORL_VIRTUAL_POINTER name the programs under test")
class WaylandCase(unittest.TestCase):
    OUTPUTS = 1

    @classmethod
    def setUpClass(cls):
        why = wayland_harness.available()
        if why:
            raise unittest.SkipTest(why)
        cls.compositor = wayland_harness.Compositor(cls.OUTPUTS).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.compositor.__exit__(None, None, None)

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="morl-wayland-"))
        self.work.chmod(0o700)
        self.env = dict(self.compositor.env, XDG_CONFIG_HOME=str(self.work), XDG_RUNTIME_DIR=str(self.work))
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)
        subprocess.run(["rm", "-rf", str(self.work)], check=False)

    def start(self, *args, stderr=subprocess.DEVNULL):
        process = subprocess.Popen([MORL, *args], env=self.env, stdout=subprocess.DEVNULL, stderr=stderr,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def start_saver(self, *args):
        process = self.start("/s", "--no-sound", *args)
        self.assertTrue(wait_until(lambda: self.plasma_at(0, 40, WIDTH, HEIGHT), 10),
                        "no plasma on the first output")
        return process

    def plasma_at(self, left, top, right, bottom):
        shot = self.compositor.screenshot()
        return shows_plasma(shot, left, top, right, bottom)

    def point(self, *steps):
        self.compositor.pointer(POINTER, "wait", 300, *steps, "wait", 200)

    def place_pointer(self, x, y):
        """Moves the pointer there before the saver starts: a pointer that appears is entered
        where the cursor is."""
        layout_width = sum(output["rect"]["width"] for output in self.compositor.outputs_info())
        self.compositor.pointer(POINTER, "abs", x, y, layout_width, HEIGHT)

    def assertStillRuns(self, process, seconds=0.7):
        time.sleep(seconds)
        self.assertIsNone(process.poll(), "the saver ended")

    def assertEndsWith(self, process, code, limit=10):
        try:
            self.assertEqual(process.wait(timeout=limit), code)
        except subprocess.TimeoutExpired:
            self.fail(f"still running after {limit} s")


class OneOutput(WaylandCase):
    def test_saver_is_the_wayland_client_tiled_four_by_four_and_ends_on_a_key(self):
        process = self.start_saver()
        shot = self.compositor.screenshot()
        self.assertEqual((shot.width, shot.height), (WIDTH, HEIGHT))
        # Nothing of the desktop: no background, no bar on the top layer.
        pixels = {shot.pixel(x, y) for x in range(0, WIDTH, 7) for y in range(0, HEIGHT, 7)}
        self.assertNotIn(MAGENTA, pixels)
        self.assertNotIn(GREEN, pixels)
        # The quarter-size plasma repeats across: compare a row of the first tile with the same
        # row of the last, away from the rings' centre and the glyphs' band.
        row = HEIGHT // 4 + HEIGHT // 8
        tile = WIDTH // 4
        same = sum(shot.pixel(x, row) == shot.pixel(x + 3 * tile, row) for x in range(0, tile, 5))
        self.assertGreater(same, 0.8 * len(range(0, tile, 5)))
        self.compositor.key("x")
        self.assertEndsWith(process, 0)

    def test_a_six_pixel_move_ends_the_saver_and_five_do_not(self):
        for dx, dy, ends in ((5, 0, False), (0, 5, False), (6, 0, True), (0, -6, True)):
            self.place_pointer(300, 300)
            process = self.start_saver()
            self.point("rel", dx, dy)
            if ends:
                self.assertEndsWith(process, 0, limit=5)
            else:
                self.assertStillRuns(process)
                process.send_signal(signal.SIGTERM)
                self.assertEndsWith(process, 0)

    def test_a_click_ends_the_saver(self):
        self.place_pointer(400, 300)
        process = self.start_saver()
        self.point("click")
        self.assertEndsWith(process, 0, limit=5)

    def test_sigterm_ends_it_with_0_and_a_second_saver_ends_at_once(self):
        process = self.start_saver()
        second = self.start("/s", "--no-sound")
        self.assertEndsWith(second, 0, limit=5)
        self.assertIsNone(process.poll())
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)

    def test_modes_that_need_x11_say_so_in_one_line(self):
        for args in (["/p", "123"], ["--window-id", "0x123"], ["-root"]):
            process = self.start(*args, stderr=subprocess.PIPE)
            _, err = process.communicate(timeout=10)
            self.assertEqual(process.returncode, 1, args)
            self.assertEqual(len(err.decode().splitlines()), 1, err)
            self.assertIn("x11", err.decode().lower(), args)

    @unittest.skipUnless(shutil.which("pulseaudio"), "pulseaudio is needed")
    def test_the_music_plays_through_the_sound_server_and_stops_with_the_saver(self):
        server = pulse.PulseServer(str(self.work / "pulse"))
        server.__enter__()
        self.addCleanup(server.__exit__, None, None, None)
        self.env["PULSE_SERVER"] = server.env()["PULSE_SERVER"]
        recording = server.record()
        process = self.start("/s", "--sound")
        self.assertTrue(wait_until(lambda: self.plasma_at(0, 40, WIDTH, HEIGHT), 10), "no saver")
        time.sleep(2.0)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)
        time.sleep(1.0)
        recording.stop()
        self.assertIsNotNone(recording.heard(recording.save(str(self.work / "capture.wav"))), "no music was heard")
        self.assertFalse((self.work / "tmp.mid").exists(), "tmp.mid was left behind")

    def test_at_scale_two_the_saver_draws_every_pixel_with_tiles_a_quarter_of_them(self):
        output = self.compositor.output_names()[0]
        self.compositor.swaymsg(f"output {output} scale 2")
        try:
            process = self.start_saver()
            shot = self.compositor.screenshot(output)
            self.assertEqual((shot.width, shot.height), (WIDTH, HEIGHT))
            # Tiles of 320x180 pixels: a quarter of the output's pixels, not of its 640x360
            # logical size (then they would repeat every 160 pixels, drawn twice as large).
            row = 10
            same = sum(shot.pixel(x, row) == shot.pixel(x + WIDTH // 4, row) for x in range(0, WIDTH // 4, 3))
            self.assertGreater(same, 0.8 * len(range(0, WIDTH // 4, 3)))
            half = sum(shot.pixel(x, row) == shot.pixel(x + WIDTH // 8, row) for x in range(0, WIDTH // 8, 3))
            self.assertLess(half, 0.5 * len(range(0, WIDTH // 8, 3)))
            process.send_signal(signal.SIGTERM)
            self.assertEndsWith(process, 0)
        finally:
            self.compositor.swaymsg(f"output {output} scale 1")

    def test_while_no_frames_are_asked_for_the_saver_rests_and_then_draws_again(self):
        process = self.start_saver()
        drawing = cpu_seconds_over(process.pid, 3.0)
        # Headless sway goes on asking for frames with its outputs powered off; held still, it
        # asks for none, as a compositor whose screens are off does.
        self.compositor.swaymsg("output * dpms off")
        self.compositor.signal_compositor("STOP")
        try:
            time.sleep(0.5)
            resting = cpu_seconds_over(process.pid, 3.0)
        finally:
            self.compositor.signal_compositor("CONT")
            self.compositor.swaymsg("output * dpms on")
        self.assertGreater(drawing, 0.03, "the saver used no time while drawing: nothing to compare")
        self.assertLess(resting, drawing / 4, f"{resting:.2f} s of CPU resting, {drawing:.2f} s drawing")
        self.assertIsNone(process.poll(), "the saver ended")
        # Drawing resumes: the plasma moves on from what a screenshot shows.
        first = self.compositor.screenshot()
        samples = [(x, y) for x in range(0, WIDTH, 37) for y in range(0, HEIGHT, 29)]

        def moved():
            shot = self.compositor.screenshot()
            return any(first.pixel(x, y) != shot.pixel(x, y) for x, y in samples)

        self.assertTrue(wait_until(moved, 5), "the picture stood still")
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)

    def test_window_mode_is_a_toplevel_that_ends_only_on_q(self):
        process = self.start("-window", "--no-sound")
        self.assertTrue(wait_until(lambda: self.plasma_at(0, 60, WIDTH // 2, HEIGHT // 2), 10), "no window")
        self.place_pointer(300, 300)
        self.point("rel", 40, 0, "click")
        self.assertStillRuns(process)
        self.compositor.key("q")
        self.assertEndsWith(process, 0)

    def test_the_idle_manager_starts_the_saver_and_input_ends_it(self):
        idle = subprocess.Popen(["swayidle", "-w", "timeout", "2", f"exec {MORL} /s --no-sound"], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(idle)
        self.assertTrue(wait_until(lambda: self.plasma_at(0, 40, WIDTH, HEIGHT), 15), "the idle manager showed no saver")
        self.compositor.key("x")
        self.assertTrue(wait_until(lambda: not self.plasma_at(0, 40, WIDTH, HEIGHT), 10), "the saver stayed")
        self.assertIsNone(idle.poll(), "the idle manager ended")


class Background(WaylandCase):
    """On a compositor of its own: the check takes the desktop's wallpaper away."""

    def test_background_shows_under_the_windows_and_only_sigterm_ends_it(self):
        # The desktop's own background would lie over ours on the same layer, as a locker's
        # does not: it goes for this check.
        self.compositor.stop_wallpaper()
        process = self.start("--background")
        self.assertTrue(wait_until(lambda: self.plasma_at(0, 40, WIDTH, HEIGHT), 10), "no plasma as the background")
        self.place_pointer(300, 300)
        self.point("rel", 40, 0, "click")
        self.compositor.key("x")
        self.assertStillRuns(process)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)



class TwoOutputs(WaylandCase):
    OUTPUTS = 2

    def test_the_other_output_gets_a_cover_and_input_there_ends_the_saver(self):
        self.place_pointer(WIDTH + 300, 300)
        process = self.start_saver()
        self.assertTrue(wait_until(lambda: self.plasma_at(WIDTH, 0, 2 * WIDTH, HEIGHT), 10), "no cover")
        shot = self.compositor.screenshot()
        pixels = {shot.pixel(x, y) for x in range(0, 2 * WIDTH, 7) for y in range(0, HEIGHT, 7)}
        self.assertNotIn(MAGENTA, pixels)
        self.assertNotIn(GREEN, pixels)
        # The cover shows the tiles alone, from its corner: its first and last tiles agree.
        tile = WIDTH // 4
        same = sum(shot.pixel(WIDTH + x, 10) == shot.pixel(WIDTH + x + 3 * tile, 10) for x in range(0, tile, 5))
        self.assertGreater(same, 0.9 * len(range(0, tile, 5)))
        self.point("rel", 0, 6)
        self.assertEndsWith(process, 0, limit=5)

    def test_output_names_the_saver_s_output_and_the_other_gets_the_cover(self):
        first, second = self.compositor.output_names()[:2]
        process = self.start("/s", "--no-sound", "--output", second)

        def tiled_share(output):
            shot = self.compositor.screenshot(output)
            tile_width, tile_height = shot.width // 4, shot.height // 4
            samples = [(x, y) for x in range(tile_width, shot.width, 17) for y in range(tile_height, shot.height, 13)]
            same = sum(shot.pixel(x, y) == shot.pixel(x % tile_width, y % tile_height) for x, y in samples)
            return same / len(samples)

        self.assertTrue(wait_until(lambda: self.plasma_at(WIDTH, 40, 2 * WIDTH, HEIGHT), 10))
        # The cover is the tiles alone; the saver's rings and glyphs break the repetition.
        self.assertEqual(tiled_share(first), 1.0)
        self.assertLess(tiled_share(second), 1.0)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)

    def test_an_output_added_while_running_gets_a_cover(self):
        process = self.start_saver()
        before = set(self.compositor.output_names())
        self.compositor.swaymsg("create_output")
        self.assertTrue(wait_until(lambda: len(self.compositor.output_names()) > len(before), 10))
        added = (set(self.compositor.output_names()) - before).pop()

        def covered():
            shot = self.compositor.screenshot(added)
            return shows_plasma(shot, 0, 0, shot.width, shot.height)

        self.assertTrue(wait_until(covered, 10), f"no cover on {added}")
        self.compositor.swaymsg(f"output {added} unplug")
        self.assertStillRuns(process)
        process.send_signal(signal.SIGTERM)
        self.assertEndsWith(process, 0)


if __name__ == "__main__":
    unittest.main()
