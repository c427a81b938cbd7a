"""End-to-end checks of morl --watch: on a display of its own (Xvfb, sway) it shows the saver
after a few seconds without input, input ends it, it shows again after the next idle time, and
SIGTERM ends the watcher with its saver. And --watch-at-login and --no-watch-at-login, which
write and remove the autostart entry, and the one line where no desktop tells idle time."""
import os
import signal
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

import x11_harness
from driver_sway import SwayDriver
from driver_xvfb import XvfbDriver
from e2e_case import PROGRAM, NativeCase, shows_plasma, wait_until
from wayland_info import idle_source

# Three seconds without input.
MINUTES = "0.05"
BAR = 40  # the desktop's bar on sway: the saver is looked for below it
# The session bus where the check runs could hold a desktop's idle monitor or a saver daemon:
# the watcher's desktop is the driver's alone.
NO_BUS = "unix:path=/nonexistent"


def children(pid):
    """The processes the process started, by pid."""
    path = Path(f"/proc/{pid}/task/{pid}/children")
    return [int(word) for word in path.read_text().split()] if path.exists() else []


class WatchChecks:
    """What the watcher does on any desktop (a NativeCase with its DRIVER); source() is how it
    names the desktop's idle source (SOURCE unless the desktop is asked)."""

    SOURCE = ""

    def source(self):
        return self.SOURCE

    def environment(self):
        return dict(super().environment(), DBUS_SESSION_BUS_ADDRESS=NO_BUS)

    def saver_shows(self):
        output = self.driver.outputs()[0]
        return shows_plasma(self.driver.screenshot(), output.x, output.y + BAR, output.x + output.width,
                            output.y + output.height)

    def test_the_saver_shows_after_idle_time_and_again_after_input_ended_it(self):
        watcher = self.start("--watch", MINUTES, "--no-sound", stderr=subprocess.PIPE)
        self.assertTrue(wait_until(self.saver_shows, 20), "no saver after the idle time")
        [saver] = children(watcher.pid)
        self.driver.key("x")
        self.assertTrue(wait_until(lambda: not self.saver_shows(), 10), "input did not end the saver")
        self.assertTrue(wait_until(lambda: saver not in children(watcher.pid), 10), "the saver did not end")
        self.assertIsNone(watcher.poll(), "the watcher ended with its saver")
        # Idle again: a new saver.
        self.assertTrue(wait_until(self.saver_shows, 20), "no saver after the second idle time")
        [again] = children(watcher.pid)
        self.assertNotEqual(again, saver)
        watcher.send_signal(signal.SIGTERM)
        self.assertEndsWith(watcher, 0)
        # The watcher waited for its saver's end (and reaped it) before its own.
        self.assertFalse(Path(f"/proc/{again}").exists(), "the saver outlived its watcher")
        said = watcher.stderr.read()
        self.assertEqual(said.splitlines(), [f"morl: watching for {MINUTES} minutes without input through {self.source()}"])

    def test_a_session_bus_that_never_answers_holds_up_neither_the_watch_nor_its_saver(self):
        # A socket that takes connections and never says a word: the watcher gives it its time,
        # takes the desktop's own idle source, and the saver it starts shows all the same.
        folder = Path(tempfile.mkdtemp(prefix="morl-silent-bus-"))
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(folder)], check=True))
        silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(silent.close)
        silent.bind(str(folder / "bus"))
        silent.listen(16)
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder / 'bus'}")
        watcher = self.start("--watch", MINUTES, "--no-sound", env=env, stderr=subprocess.PIPE)
        self.assertTrue(wait_until(self.saver_shows, 30), "no saver after the idle time")
        watcher.send_signal(signal.SIGTERM)
        self.assertEndsWith(watcher, 0)
        self.assertEqual(watcher.stderr.read().splitlines(),
                         [f"morl: watching for {MINUTES} minutes without input through {self.source()}"])

    def test_sigint_while_the_user_works_ends_the_watcher_at_once(self):
        # The user has just typed: the idle time starts again (the X11 harness keeps its Xvfb
        # from run to run, and one left alone for ten minutes is idle at once).
        self.driver.key("Shift_L")
        watcher = self.start("--watch", "10", "--no-sound")
        self.assertStillRuns(watcher)
        self.assertEqual(children(watcher.pid), [])
        watcher.send_signal(signal.SIGINT)
        self.assertEndsWith(watcher, 0)


    def assertEndsWithItsDesktop(self, end_desktop):
        """The watcher, waiting, ends with exit code 0 and its own line when end_desktop ends
        the desktop; the driver's desktop is started again after."""
        watcher = self.start("--watch", "10", "--no-sound", stderr=subprocess.PIPE)
        self.assertStillRuns(watcher)
        end_desktop()
        try:
            self.assertEndsWith(watcher, 0)
        finally:
            type(self).driver = self.DRIVER(self.MONITORS).start()
        self.assertEqual(watcher.stderr.read().splitlines(),
                         [f"morl: watching for 10 minutes without input through {self.source()}",
                          f"morl: {self.source()} is gone with the desktop: the watch ends"])


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WatchOnXvfb(WatchChecks, NativeCase):
    DRIVER = XvfbDriver
    SOURCE = "the X server's idle counter"

    def test_the_watcher_ends_with_the_x_server(self):
        # Killed under the watcher, not ended: Xlib would end the process with its own line.
        self.assertEndsWithItsDesktop(x11_harness.stop_display)


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WatchOnSway(WatchChecks, NativeCase):
    DRIVER = SwayDriver

    def source(self):
        # sway 1.7 offers KDE's protocol alone, 1.10 the standard notifier alone: asked of it.
        return idle_source(self.driver.env)

    def test_the_watcher_ends_with_the_compositor(self):
        self.assertEndsWithItsDesktop(self.driver.stop)


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WatchAtLogin(unittest.TestCase):
    """The autostart entry, in a configuration folder of the test's own."""

    def setUp(self):
        self.config = Path(tempfile.mkdtemp(prefix="morl-watch-"))
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(self.config)], check=True))
        self.env = dict(os.environ, XDG_CONFIG_HOME=str(self.config))
        self.entry = self.config / "autostart" / "morl-watch.desktop"

    def morl(self, *args, env=None):
        return subprocess.run([PROGRAM, *args], env=env or self.env, capture_output=True, text=True, timeout=30)

    def test_on_writes_the_entry_that_runs_this_program_and_off_removes_it(self):
        on = self.morl("--watch-at-login", "7.5", "--no-sound")
        self.assertEqual(on.returncode, 0, on.stderr)
        self.assertIn(str(self.entry), on.stdout)
        lines = self.entry.read_text().splitlines()
        program = os.path.realpath(PROGRAM)
        self.assertIn(f"Exec={program} --watch 7.5 --no-sound", lines)
        self.assertEqual(self.entry.parent.stat().st_mode & 0o777, 0o700)
        off = self.morl("--no-watch-at-login")
        self.assertEqual(off.returncode, 0, off.stderr)
        self.assertFalse(self.entry.exists())
        # Off again: nothing to remove, and no error.
        again = self.morl("--no-watch-at-login")
        self.assertEqual(again.returncode, 0, again.stderr)

    def test_off_leaves_an_entry_it_did_not_write_and_says_so(self):
        self.entry.parent.mkdir(mode=0o700)
        text = "[Desktop Entry]\nType=Application\nName=Morl idle watch\nExec=/usr/bin/true --all\n"
        self.entry.write_text(text)
        off = self.morl("--no-watch-at-login")
        self.assertEqual(off.returncode, 1)
        self.assertEqual(off.stderr.splitlines(),
                         [f"morl: left {self.entry} as it is: it is not the entry that --watch-at-login writes"])
        self.assertEqual(self.entry.read_text(), text)

    def test_a_folder_others_can_write_to_is_refused_in_one_line(self):
        self.config.chmod(0o777)
        result = self.morl("--watch-at-login", "5")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(),
                         [f"morl: will not write into {self.config}: every user can write to it"])
        self.assertFalse((self.config / "autostart").exists())

    def test_a_folder_that_cannot_be_made_is_one_line_and_exit_1(self):
        (self.config / "autostart").write_text("a file, not a folder")
        result = self.morl("--watch-at-login", "5")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("autostart", result.stderr)

    def test_without_a_desktop_the_watch_says_so_in_one_line_and_exits_1(self):
        env = {key: value for key, value in self.env.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = self.morl("--watch", "5", env=dict(env, DBUS_SESSION_BUS_ADDRESS=NO_BUS))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(),
                         ["morl: --watch cannot learn idle time here: no GNOME idle monitor; no Wayland compositor; "
                          "no X display"])


if __name__ == "__main__":
    unittest.main()
