"""End-to-end checks of the native Linux program morl on an Xvfb display of its own: every
mode, driven by xdotool and a helper that owns windows, checked by screenshots, exit codes
and files. Every run goes through x11_harness and has a time limit."""
import ctypes
import re
import signal
import subprocess
import time
import unittest

import x11_harness as harness
from driver_xvfb import XvfbDriver
from e2e_case import (BACKENDS, DIALOG_ORIGIN, DIALOG_TITLE, HOST_WINDOW, PALETTE, PROGRAM, NativeCase, memo_ink,
                      shows_plasma, wait_until)
from saver_checks import SaverChecks, SignalChecks

WIDTH, HEIGHT = harness.DEFAULT_SIZE


def ask_window_to_close(display, window):
    """What a window manager does on a click of the close button: a WM_DELETE_WINDOW message."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    handle = xlib.XOpenDisplay(display.encode())
    if not handle:
        raise AssertionError(f"cannot open display {display} to ask the window to close")
    try:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(handle, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(handle, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(handle, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(handle)
    finally:
        xlib.XCloseDisplay(handle)


def window_class_and_icon(env, window):
    """The WM_CLASS strings of a window and the size of its _NET_WM_ICON ("" when it has none)."""
    shown = subprocess.run(["xprop", "-id", str(window), "-notype", "WM_CLASS", "_NET_WM_ICON"], env=env,
                           capture_output=True, text=True, timeout=30).stdout
    classes = re.search(r"WM_CLASS = (.*)", shown)
    icon = re.search(r"Icon \((\d+ x \d+)\)", shown)
    return (classes.group(1) if classes else "", icon.group(1) if icon else "")


@unittest.skipUnless(PROGRAM and HOST_WINDOW, "MORL_PROGRAM and MORL_HOST_WINDOW name the programs under test")
class MorlX11(SaverChecks, SignalChecks, NativeCase):
    """Every mode of the program on the X11 harness's display."""

    DRIVER = XvfbDriver

    def host(self, x=100, y=100, width=152, height=112, *kind):
        """A window owned by a helper; returns the helper and the id in decimal and in hex.
        kind: "input-only" for an InputOnly window."""
        helper = self.start(x, y, width, height, *kind, program=HOST_WINDOW, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE)
        decimal, hexadecimal = helper.stdout.readline().split()
        return helper, decimal, hexadecimal

    def command(self, helper, line):
        helper.stdin.write(line + "\n")
        helper.stdin.flush()
        return helper.stdout.readline().strip()

    def plasma_in(self, left, top, right, bottom):
        # Not palette colours alone: a helper's empty window is black, which is entry 0.
        return shows_plasma(self.driver.screenshot(), left, top, right, bottom)

    def plasma_on_screen(self):
        return self.plasma_in(0, 0, WIDTH, HEIGHT)

    def start_saver(self, env=None):
        process = self.start("/s", env=env)
        self.assertTrue(wait_until(self.plasma_on_screen, 20), "the saver never covered the screen")
        time.sleep(0.3)
        return process

    # The desktop backend, chosen with MORL_BACKEND.

    def test_sigterm_ends_the_saver_while_the_x_server_is_held_still(self):
        # The saver then waits inside Xlib for a reply that does not come, where no signal
        # reaches; it ends all the same.
        process = self.start_saver()
        self.driver.signal_server("STOP")
        try:
            time.sleep(0.3)
            process.send_signal(signal.SIGTERM)
            self.assertEndsWith(process, 0, limit=3)
        finally:
            self.driver.signal_server("CONT")

    def test_a_file_size_limit_leaves_the_saver_silent_and_running(self):
        # Under "ulimit -f" the music file cannot be written whole: no music, and no death by
        # SIGXFSZ halfway through the write.
        process = self.start("--fsize=4096", PROGRAM, "/s", "--sound", program="prlimit")
        self.assertTrue(wait_until(self.plasma_on_screen, 20), "the saver never covered the screen")
        self.assertStillRuns(process)
        self.driver.xdotool("key", "a")
        self.assertEndsWith(process, 0)
        self.assertFalse((self.work / "tmp.mid").exists(), "a piece cut short was left behind")

    def test_the_saver_runs_as_usual_on_the_backend_morl_backend_names(self):
        process = self.start_saver(env=dict(self.env, MORL_BACKEND="x11"))
        self.assertStillRuns(process)
        self.driver.xdotool("key", "a")
        self.assertEndsWith(process, 0)

    @unittest.skipUnless(BACKENDS, "MORL_BACKENDS names the desktop backends of the build")
    def test_an_unknown_backend_is_refused_in_one_line_naming_the_backends_of_the_build(self):
        process = self.start("/s", env=dict(self.env, MORL_BACKEND="nonesuch"), stderr=subprocess.PIPE)
        self.assertEndsWith(process, 1)
        self.assertEqual(process.stderr.read(),
                         f"morl: unknown backend 'nonesuch' in MORL_BACKEND; this build has: {', '.join(BACKENDS)}\n")

    # Preview into a window of another program.

    def test_preview_draws_into_the_window_and_ends_soon_after_it_is_destroyed(self):
        for option, spelling in (("/p", 0), ("--window-id", 1), ("-window-id", 0)):
            helper, *ids = self.host()
            preview = self.start(option, ids[spelling])
            self.assertTrue(wait_until(lambda: self.plasma_in(100, 100, 252, 212), 10), f"no plasma for {option}")
            self.assertEqual(self.command(helper, "destroy"), "destroyed")
            destroyed_at = time.monotonic()
            self.assertEndsWith(preview, 0)
            print(f"\n{option}: ended {1000 * (time.monotonic() - destroyed_at):.0f} ms after the window went")
            self.command(helper, "quit")

    def test_preview_of_a_window_that_does_not_exist_says_so_in_one_line_and_exits_1(self):
        for args, window in ((["/p", "123456"], "0x1e240"), (["--window-id", "0x1fffff0"], "0x1fffff0")):
            process = self.start(*args, stderr=subprocess.PIPE)
            self.assertEndsWith(process, 1, limit=15)
            self.assertEqual(process.stderr.read(), f"morl: cannot draw into window {window}: there is no such window\n")

    def test_a_window_id_that_is_not_one_is_refused_in_one_line_without_a_box(self):
        for args, said in ((["/p", "abc"], "morl: 'abc' is not a window id (decimal, or hexadecimal after 0x)\n"),
                           (["/p"], "morl: '' is not a window id (decimal, or hexadecimal after 0x)\n"),
                           (["--window-id", "nonsense"], "morl: 'nonsense' is not a window id (decimal, or hexadecimal after 0x)\n"),
                           (["-root", "--window-id", "0xzz"], "morl: '0xzz' is not a window id (decimal, or hexadecimal after 0x)\n")):
            process = self.start(*args, stderr=subprocess.PIPE)
            self.assertEndsWith(process, 1)
            self.assertEqual(process.stderr.read(), said)
            self.assertEqual(self.driver.windows("Error"), [])

    # The terminal.

    def run_on_terminal(self, *args, env=None):
        return subprocess.run([PROGRAM, *args], env=env or self.env, cwd=self.work, capture_output=True, text=True,
                              timeout=30)

    def test_help_version_and_unknown_options_answer_on_the_terminal_with_or_without_a_display(self):
        without_display = {key: value for key, value in self.env.items() if key != "DISPLAY"}
        for env in (self.env, without_display):
            for option in ("-h", "--help"):
                answer = self.run_on_terminal(option, env=env)
                self.assertEqual((answer.returncode, answer.stderr), (0, ""), option)
                self.assertTrue(answer.stdout.startswith("Usage: morl "), answer.stdout)
                for mode in ("/s", "/c", "/p ID", "-root", "--window-id ID", "-window", "--sound", "--no-sound"):
                    self.assertIn(mode, answer.stdout)
            version = self.run_on_terminal("--version", env=env)
            self.assertEqual((version.returncode, version.stderr), (0, ""))
            self.assertRegex(version.stdout, r"^morl \d+\.\d+\n$")
            for option in ("--bogus", "-x", "--root-window"):
                refused = self.run_on_terminal("/s", option, env=env)
                self.assertEqual((refused.returncode, refused.stdout), (1, ""), option)
                self.assertEqual(refused.stderr, f"morl: unrecognised option '{option}'\n"
                                                 "Try 'morl --help' for more information.\n")

    def test_without_a_display_every_mode_says_so_in_one_line_and_exits_1(self):
        without_display = {key: value for key, value in self.env.items()
                           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        x11_alone = "morl: cannot open the display ''; is DISPLAY set?\n"
        # The saver could have shown on either desktop: both say why not.
        either = x11_alone
        if "wayland" in BACKENDS:
            either = ("morl: no desktop for the saver here: wayland: WAYLAND_DISPLAY is not set; "
                      "x11: cannot open the display ''\n")
        for args, said in ((["/s"], either), (["-window"], either), (["/c"], x11_alone), ([], x11_alone),
                           (["-root"], x11_alone), (["/p", "123"], x11_alone)):
            answer = self.run_on_terminal(*args, env=without_display)
            self.assertEqual(answer.returncode, 1, args)
            self.assertEqual(answer.stderr, said, args)

    # The daemon's convention: -root with $XSCREENSAVER_WINDOW.

    def test_root_mode_draws_into_the_daemons_window_and_ends_on_sigterm(self):
        for spelling in ("hex", "decimal"):
            helper, decimal, hexadecimal = self.host(0, 0, 640, 480)
            env = dict(self.env, XSCREENSAVER_WINDOW=hexadecimal if spelling == "hex" else decimal)
            saver = self.start("-root", env=env)
            self.assertTrue(wait_until(lambda: self.plasma_in(0, 0, 640, 480), 10), f"no plasma ({spelling})")
            shot = self.driver.screenshot()
            self.assertEqual(shot.pixel(5, 5), shot.pixel(5 + 160, 5 + 120), "the picture is tiled for 640x480")
            self.assertStillRuns(saver)
            saver.send_signal(signal.SIGTERM)
            self.assertEndsWith(saver, 0)
            self.command(helper, "quit")

    def test_root_mode_ends_quietly_when_the_window_goes_or_never_was(self):
        helper, decimal, hexadecimal = self.host(0, 0, 320, 240)
        saver = self.start("--root", env=dict(self.env, XSCREENSAVER_WINDOW=hexadecimal), stderr=subprocess.PIPE)
        self.assertTrue(wait_until(lambda: self.plasma_in(0, 0, 320, 240), 10))
        self.assertEqual(self.command(helper, "destroy"), "destroyed")
        self.assertEndsWith(saver, 0)
        self.assertEqual(saver.stderr.read(), "")
        self.assertEndsWith(self.start("-root", env=dict(self.env, XSCREENSAVER_WINDOW="0x1fffff0")), 0)

    def test_a_window_that_cannot_be_drawn_into_is_refused_in_one_line(self):
        helper, decimal, hexadecimal = self.host(0, 0, 320, 240, "input-only")
        for args, env in ((["-root"], dict(self.env, XSCREENSAVER_WINDOW=hexadecimal)),
                          (["--window-id", decimal], self.env)):
            with self.subTest(args=args):
                saver = self.start(*args, env=env, stderr=subprocess.PIPE)
                self.assertEndsWith(saver, 1)
                lines = saver.stderr.read().splitlines()
                self.assertEqual(len(lines), 1, lines[:5])
                self.assertIn(f"cannot draw into window {hexadecimal}", lines[0])
                self.assertIn("InputOnly", lines[0])
        self.command(helper, "quit")

    def test_root_mode_follows_the_window_size(self):
        helper, decimal, hexadecimal = self.host(0, 0, 320, 240)
        saver = self.start("-root", env=dict(self.env, XSCREENSAVER_WINDOW=hexadecimal))
        self.assertTrue(wait_until(lambda: self.plasma_in(0, 0, 320, 240), 10))
        self.assertEqual(self.command(helper, "resize 800 600"), "resized")
        self.assertTrue(wait_until(lambda: self.plasma_in(0, 0, 800, 600), 10), "the new size stayed blank")
        shot = self.driver.screenshot()
        self.assertEqual(shot.pixel(7, 9), shot.pixel(7 + 200, 9 + 150), "tiles of the new size")
        saver.send_signal(signal.SIGTERM)
        self.assertEndsWith(saver, 0)

    # An ordinary window to try the saver in.

    def try_window(self):
        """Starts morl -window; returns the process and its window's id once it shows the tiled plasma."""
        errors = open(self.work / "stderr", "w+")
        self.addCleanup(errors.close)
        process = self.start("-window", stderr=errors)
        self.assertTrue(wait_until(lambda: self.driver.windows("^Morl$"), 10),
                        f"no window named Morl; exit code {process.poll()}; said: {(self.work / 'stderr').read_text()}")
        window = int(self.driver.windows("^Morl$")[0])
        geometry = dict(line.split("=", 1) for line in
                        self.driver.xdotool("getwindowgeometry", "--shell", window).split())
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (1280, 720))
        left, top = int(geometry["X"]), int(geometry["Y"])
        # The screen is narrower than the window: look at the part that shows.
        visible = (left, top, min(left + 1280, WIDTH), min(top + 720, HEIGHT))
        self.assertTrue(wait_until(lambda: shows_plasma(self.driver.screenshot(), *visible), 10),
                        "the window shows no plasma")
        shot = self.driver.screenshot()
        samples = [(x, y) for x in range(visible[0] + 3, visible[2] - 320, 37) for y in range(visible[1] + 3, visible[3], 41)]
        self.assertGreater(sum(shot.pixel(x, y) == shot.pixel(x + 320, y) for x, y in samples), 0.9 * len(samples),
                           "the picture is not tiled 4 by 4 for 1280x720")
        return process, window

    def test_window_shows_the_saver_and_ends_only_on_q_escape_or_its_close_button(self):
        for ending in ("q", "Escape", "close button"):
            process, window = self.try_window()
            # Pointer and other keys do not end it: here the saver is something to look at.
            x, y = self.driver.pointer()
            self.driver.xdotool("mousemove", x + 40, y + 30, "click", "1")
            self.driver.xdotool("key", "a", "space")
            self.assertStillRuns(process)
            self.assertCursorShows()  # a window to look at, not the saver
            if ending == "close button":
                ask_window_to_close(self.env["DISPLAY"], window)
            else:
                self.driver.xdotool("key", ending)
            self.assertEndsWith(process, 0)

    # The configuration dialog.

    def open_dialog(self, *args):
        process = self.start(*args)
        self.assertTrue(wait_until(lambda: self.driver.windows(DIALOG_TITLE), 20), "the dialog never appeared")
        time.sleep(0.3)
        return process

    def click(self, x, y):
        self.driver.xdotool("mousemove", DIALOG_ORIGIN[0] + x, DIALOG_ORIGIN[1] + y, "click", "1")
        time.sleep(0.3)

    def dialog_height(self):
        window = self.driver.windows(DIALOG_TITLE)[0]
        geometry = dict(line.split("=", 1) for line in
                        self.driver.xdotool("getwindowgeometry", "--shell", window).split())
        return int(geometry["HEIGHT"])

    def test_dialog_ok_writes_the_setting_and_view_readme_unfolds_the_memo(self):
        ini = self.work / "morl" / "control.ini"
        ini.write_text("[morl]\nsound=off\n")
        process = self.open_dialog("/c")
        self.assertEqual(self.dialog_height(), 240)
        self.click(180, 135)  # View Readme.txt
        self.assertTrue(wait_until(lambda: self.dialog_height() == 400, 5))
        shot = self.driver.screenshot()
        memo = [(DIALOG_ORIGIN[0] + x, DIALOG_ORIGIN[1] + y) for x in range(30, 300, 20) for y in range(255, 360, 15)]
        self.assertGreater(sum(shot.pixel(x, y) == (255, 255, 255) for x, y in memo), len(memo) // 2,
                           "no white text box in the unfolded dialog")
        self.click(180, 170)  # Sound: off to on
        self.click(280, 210)  # OK
        self.assertEndsWith(process, 0)
        self.assertIn("sound=on", ini.read_text())

    def test_escape_cancels_the_dialog_without_saving(self):
        ini = self.work / "morl" / "control.ini"
        process = self.open_dialog("/c")
        self.click(180, 170)  # Sound: off to on, not saved yet
        self.driver.xdotool("key", "Escape")
        self.assertEndsWith(process, 0)
        self.assertEqual(ini.read_text(), "[morl]\nsound=off\n")

    def test_the_dialog_and_the_try_window_carry_morls_class_and_icon(self):
        process = self.open_dialog("/c")
        dialog = self.driver.windows(DIALOG_TITLE)[0]
        self.assertEqual(window_class_and_icon(self.env, dialog), ('"morl", "Morl"', "48 x 48"))
        self.click(180, 210)  # Cancel
        self.assertEndsWith(process, 0)
        process, window = self.try_window()
        self.assertEqual(window_class_and_icon(self.env, window), ('"morl", "Morl"', "48 x 48"))
        self.driver.xdotool("key", "q")
        self.assertEndsWith(process, 0)

    def test_dialog_started_where_there_is_no_readme_shows_the_build_trees(self):
        (self.work / "morl.txt").unlink()
        process = self.open_dialog("/c")
        self.click(180, 135)  # View Readme.txt
        self.assertTrue(wait_until(lambda: self.dialog_height() == 400, 5))
        self.assertEqual(self.driver.windows("^Morl$"), [],
                         "an error box instead of the readme")
        self.assertGreater(memo_ink(self.driver.screenshot()), 200, "the readme's text box shows no text")
        self.click(180, 210)  # Cancel
        self.assertEndsWith(process, 0)

    def saver_over_dialog(self):
        """Whether the saver covers the screen beside the dialog. The dialog itself shows plasma
        colours, and the bare root window is black, a colour of the plasma too: so only the
        screen right of the dialog counts, and black not at all."""
        shot = self.driver.screenshot()
        samples = [(x, y) for x in range(700, WIDTH, 13) for y in range(3, HEIGHT, 11)]
        return sum(shot.pixel(x, y) in PALETTE - {(0, 0, 0)} for x, y in samples) > 0.8 * len(samples)

    def test_dialog_test_shows_the_saver_over_it_and_input_returns_to_the_dialog(self):
        memo_at = (100, 300)  # inside the unfolded readme
        for preparation, end in ((None, "move"), (None, "key"), ("memo", "key"), ("memo", "move")):
            with self.subTest(preparation=preparation, end=end):
                process = self.open_dialog()
                self.assertFalse(self.saver_over_dialog())
                if preparation == "memo":  # the memo has the keyboard when Test is pressed
                    self.click(180, 135)  # View Readme.txt
                    self.assertTrue(wait_until(lambda: self.dialog_height() == 400, 5))
                    self.click(*memo_at)
                self.click(80, 210)  # Test
                self.assertTrue(wait_until(self.saver_over_dialog, 10), "Test showed no saver")
                time.sleep(0.3)  # as start_saver: xdotool's keys can go missing in the first moments
                if end == "move":
                    x, y = self.driver.pointer()
                    self.driver.xdotool("mousemove", x + 6, y)
                else:
                    self.driver.xdotool("key", "a")
                self.assertTrue(wait_until(lambda: not self.saver_over_dialog(), 5), "the saver stayed")
                self.assertIsNone(process.poll(), "the dialog ended with the saver")
                self.assertTrue(self.driver.windows(DIALOG_TITLE))
                self.click(180, 210)  # Cancel
                self.assertEndsWith(process, 0)

if __name__ == "__main__":
    unittest.main()
