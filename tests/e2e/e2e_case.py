"""What the end-to-end checks of morl.scr share: the programs under test, the plasma's
palette, and a test case that starts programs under the harness and ends whatever it started."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import wine_harness as harness

SCR = os.environ.get("MORL_SCR", "")
HELPER = os.environ.get("MORL_TEST_HELPER", "")
README = Path(__file__).resolve().parents[2] / "morl.txt"
DIALOG_TITLE = "Morl Saver v1.1b"
WIDTH, HEIGHT = harness.DEFAULT_SIZE

# The colours the plasma is made of, and the test that a region shows it (not just black).
from plasma_check import PALETTE, shows_plasma  # noqa: E402,F401
from saver_checks import wait_until  # noqa: E402,F401


@unittest.skipUnless(SCR and HELPER, "MORL_SCR and MORL_TEST_HELPER name the programs under test")
class WineCase(unittest.TestCase):
    """Each test runs in a working folder of its own that holds morl.txt."""

    @classmethod
    def setUpClass(cls):
        cls.env = harness.setup()

    def setUp(self):
        self.started = []
        self.work = Path(tempfile.mkdtemp(prefix="morl-e2e-"))
        shutil.copy(README, self.work / "morl.txt")

    def tearDown(self):
        for process in self.started:
            harness.kill(process)
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, *args, program=None):
        process = harness.start(program or SCR, *args, env=self.env, cwd=self.work)
        self.started.append(process)
        return process

    def helper(self, *args):
        return subprocess.run(["wine", HELPER, *args], env=self.env, capture_output=True, text=True, timeout=30)

    def plasma_on_screen(self):
        return shows_plasma(harness.Screenshot(self.env), 0, 0, WIDTH, HEIGHT)

    def cursor(self):
        return self.helper("cursor").stdout.strip()

    def assertEndsWith(self, process, code, limit=10):
        self.assertEqual(harness.finish(process, limit), code)

    def assertStillRuns(self, process, seconds=1.0):
        time.sleep(seconds)
        self.assertIsNone(process.poll(), "the saver ended")

    def assertCursorHidden(self):
        self.assertEqual(self.cursor(), "hidden")

    def assertCursorShows(self):
        self.assertEqual(self.cursor(), "showing")
