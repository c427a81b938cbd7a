"""What the end-to-end checks share: the programs under test (named by the environment, as
ctest sets it), facts about the program, and the test case that runs programs on a driver's
display and ends whatever it started.

    MORL_PROGRAM      the native Linux program (on X11 and on Wayland)
    MORL_SCR          the Windows saver, run under Wine
    MORL_BACKENDS     the desktop backends of the native program's build, in the order it
                      prefers them, separated by commas ("wayland,x11")
    MORL_HOST_WINDOW, MORL_TEST_HELPER, MORL_VIRTUAL_POINTER   the helper programs"""
import os
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import display_harness as display
import wine_harness
from display_harness import wait_until  # noqa: F401  (the checks wait with it)
from driver_wine import WineDriver
from plasma_check import PALETTE, shows_plasma  # noqa: F401  (the checks look at the screen with them)

PROGRAM = os.environ.get("MORL_PROGRAM", "")
SCR = os.environ.get("MORL_SCR", "")
BACKENDS = [name.strip() for name in os.environ.get("MORL_BACKENDS", "").split(",") if name.strip()]
HOST_WINDOW = os.environ.get("MORL_HOST_WINDOW", "")
TEST_HELPER = os.environ.get("MORL_TEST_HELPER", "")
README = Path(__file__).resolve().parents[2] / "morl.txt"
DIALOG_TITLE = "Morl Saver v1.1b"
DIALOG_ORIGIN = (288, 167)  # where the native dialog opens on the X11 harness's 1024x768 screen


def memo_ink(shot):
    """How many dark pixels the unfolded native dialog's text box shows: text, or none at all."""
    memo = [(DIALOG_ORIGIN[0] + x, DIALOG_ORIGIN[1] + y) for x in range(20, 330, 2) for y in range(250, 390, 2)]
    return sum(sum(shot.pixel(x, y)) < 300 for x, y in memo)


class DriverCase(unittest.TestCase):
    """Programs on the display of a driver (DRIVER, with MONITORS), started for the class and
    stopped after it. Each test runs in a working folder of its own that holds morl.txt; its
    programs are ended after it. PROGRAM: what start() runs. STILL_RUNS_FOR: how long
    assertStillRuns watches."""

    DRIVER = None
    MONITORS = None
    PROGRAM = ""
    STILL_RUNS_FOR = 0.7

    @classmethod
    def setUpClass(cls):
        why = cls.DRIVER.available()
        if why:
            raise unittest.SkipTest(why)
        cls.driver = cls.DRIVER(cls.MONITORS).start()

    @classmethod
    def tearDownClass(cls):
        cls.driver.stop()

    def setUp(self):
        self.started = []
        self.work = Path(tempfile.mkdtemp(prefix="morl-e2e-"))
        shutil.copy(README, self.work / "morl.txt")
        self.env = self.environment()

    def environment(self):
        """The environment of the test's programs."""
        return dict(self.driver.env)

    def tearDown(self):
        for process in self.started:
            display.kill(process)
            for stream in (process.stdin, process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, *args, program=None, env=None, stdin=None, stdout=None, stderr=None):
        process = self.driver.launch(program or self.PROGRAM, *args, env=env or self.env, cwd=self.work,
                                     stdin=stdin, stdout=stdout, stderr=stderr)
        self.started.append(process)
        return process

    def assertEndsWith(self, process, code, limit=10):
        self.assertEqual(self.driver.finish(process, limit), code)

    def assertStillRuns(self, process, seconds=None):
        time.sleep(seconds or self.STILL_RUNS_FOR)
        self.assertIsNone(process.poll(), "the program ended")

    def assertCursorHidden(self):
        self.assertFalse(self.driver.cursor_shows(), "the cursor shows over the saver")

    def assertCursorShows(self):
        self.assertTrue(self.driver.cursor_shows(), "the cursor stayed hidden")


class NativeCase(DriverCase):
    """The native program. The working folder is its settings and runtime folder too, so the
    lock and control.ini are the test's own; the sound is set off there: the music has checks
    of its own, and the speakers of whoever runs these stay quiet."""

    PROGRAM = PROGRAM

    def setUp(self):
        super().setUp()
        (self.work / "morl").mkdir()
        (self.work / "morl" / "control.ini").write_text("[morl]\nsound=off\n")

    def environment(self):
        return dict(self.driver.env, XDG_CONFIG_HOME=str(self.work), XDG_RUNTIME_DIR=str(self.work))


@unittest.skipUnless(SCR and TEST_HELPER, "MORL_SCR and MORL_TEST_HELPER name the programs under test")
class WineCase(DriverCase):
    """morl.scr under Wine."""

    DRIVER = WineDriver
    PROGRAM = SCR
    STILL_RUNS_FOR = 1.0

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.env = cls.driver.env

    def helper(self, *args):
        return self.driver.run_helper(*args)

    def plasma_on_screen(self):
        width, height = wine_harness.DEFAULT_SIZE
        return shows_plasma(self.driver.screenshot(), 0, 0, width, height)

    def cursor(self):
        return self.helper("cursor").stdout.strip()
