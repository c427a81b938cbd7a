"""End-to-end checks of morl --watch on the desktops of test_morl_desktops: on GNOME Shell it takes
its idle time from Mutter's idle monitor and honours the session manager's idle inhibitors; on
KWin it takes it from the Wayland idle protocol. Each class is a desktop of its own, a ctest
suite of its own.

GNOME's session manager is gnome-session, which would start a whole session around the shell:
the inhibitor class runs a stand-in of its own on the session bus instead (dbus_helper.py's
serve_session_manager), which keeps the idle inhibitors the way gnome-session does (each held
while its caller stays on the bus) and tells the checks which process asked IsInhibited, so
that a check waits for the watcher's idle turns themselves rather than for a time."""
import os
import select
import signal
import subprocess
import unittest
from pathlib import Path

from driver_gnome import GnomeDriver
from driver_kwin import KWinDriver
from e2e_case import PROGRAM, wait_until
from test_morl_desktops import DesktopCase
from test_watch import children
from wayland_info import idle_source

MINUTES = "0.05"  # three seconds without input
IDLE_SECONDS = 3
# Long enough for the idle time, the watcher's start of the saver and a screenshot or two.
SAVER_COMES = IDLE_SECONDS + 17
SESSION_MANAGER = ("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager")
CHECK = ("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.morl.Check")
INHIBIT_IDLE = 8

# An application that holds idleness back: it takes an idle inhibitor, says "held COOKIE" and
# keeps it (by staying on the bus) until its input ends.
INHIBITOR = """
import sys
import dbus
bus = dbus.SessionBus()
manager = bus.get_object("org.gnome.SessionManager", "/org/gnome/SessionManager", introspect=False)
cookie = manager.Inhibit("morl-check", dbus.UInt32(0), "a check holds idleness back", dbus.UInt32(8),
                         dbus_interface="org.gnome.SessionManager")
print("held", int(cookie), flush=True)
sys.stdin.read()
"""


def left_in(work):
    """The processes that run in the test's working folder: the watcher and the savers it
    started (they inherit it), and whatever else the check started there; as pid: program."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if (entry / "cwd").resolve() == work.resolve():
                found[int(entry.name)] = str((entry / "exe").resolve())
        except OSError:
            continue  # gone meanwhile, or not ours to read
    return found


class WatchChecks:
    """The watcher on a desktop (a DesktopCase): source() is how it names the desktop's idle
    source (SOURCE unless the desktop is asked)."""

    SOURCE = ""

    def source(self):
        return self.SOURCE

    def tearDown(self):
        # A saver that a failed check left behind, ended by pid before its folder goes.
        for pid in left_in(self.work):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        super().tearDown()

    def saver_shows(self):
        return self.covered(self.driver.outputs()[0])

    def start_watcher(self):
        watcher = self.start("--watch", MINUTES, "--no-sound", stderr=subprocess.PIPE)
        self.assertStillRuns(watcher)
        return watcher

    def wait_for_saver(self, watcher, what):
        """The watcher's saver (its one child) once it covers the output."""
        self.assertTrue(wait_until(self.saver_shows, SAVER_COMES), f"no saver {what}")
        savers = children(watcher.pid)
        self.assertEqual(len(savers), 1, f"the watcher's children {what}: {savers}")
        return savers[0]

    def end_saver_by_input(self, watcher, saver):
        self.driver.key("x")
        self.assertTrue(wait_until(lambda: saver not in children(watcher.pid), 10), "input did not end the saver")
        self.assertTrue(wait_until(lambda: not self.saver_shows(), 10), "the saver's picture stayed")
        self.assertIsNone(watcher.poll(), "the watcher ended with its saver")

    def end_watcher(self, watcher, saver):
        self.assertEqual(Path(f"/proc/{saver}/cwd").resolve(), self.work.resolve(),
                         "the saver runs elsewhere: the search for what is left would not see it")
        watcher.send_signal(signal.SIGTERM)
        self.assertEndsWith(watcher, 0)
        self.assertTrue(wait_until(lambda: left_in(self.work) == {}, 5), f"processes are left: {left_in(self.work)}")
        said = watcher.stderr.read()
        self.assertEqual(said.splitlines(),
                         [f"morl: watching for {MINUTES} minutes without input through {self.source()}"])



class CycleCheck(WatchChecks):
    """Idle, saver, input, idle, saver, SIGTERM."""

    def test_the_saver_comes_after_idle_time_input_ends_it_it_comes_again_and_sigterm_ends_both(self):
        watcher = self.start_watcher()
        saver = self.wait_for_saver(watcher, "after the idle time")
        self.end_saver_by_input(watcher, saver)
        again = self.wait_for_saver(watcher, "after the second idle time")
        self.assertNotEqual(again, saver, "the first saver still runs")
        self.end_watcher(watcher, again)


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WatchOnGnome(CycleCheck, DesktopCase):
    DRIVER = GnomeDriver
    SOURCE = "GNOME's idle monitor"


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WatchOnGnomeInhibited(WatchChecks, DesktopCase):
    """A desktop of its own, with the session manager's stand-in."""

    DRIVER = GnomeDriver
    SOURCE = "GNOME's idle monitor"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.driver.session.helper.request("serve_session_manager")
        except BaseException:
            cls.driver.stop()
            raise

    def inhibited(self):
        return self.driver.call(SESSION_MANAGER, "IsInhibited", "u", INHIBIT_IDLE)

    def asked(self, watcher):
        """How often the watcher asked the session manager whether idleness is held back."""
        return self.driver.call(CHECK, "Asked", "u", watcher.pid)

    def test_no_saver_while_an_application_inhibits_idleness_and_one_at_the_next_idle_time_after(self):
        inhibitor = self.start("-c", INHIBITOR, program="/usr/bin/python3", stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([inhibitor.stdout], [], [], 10)
        line = inhibitor.stdout.readline().split() if ready else []
        if line[:1] != ["held"]:
            inhibitor.kill()
            self.fail(f"the application took no inhibitor: {inhibitor.stderr.read().strip()}")
        self.assertTrue(self.inhibited(), "the session manager does not hold idleness back")
        watcher = self.start_watcher()
        # Two idle turns (the user comes back between them): the watcher asks at each, and
        # starts no saver at either.
        for turn in (1, 2):
            self.assertTrue(wait_until(lambda: self.asked(watcher) >= turn, SAVER_COMES),
                            f"the watcher never asked the session manager at idle turn {turn}")
            self.assertFalse(self.saver_shows(), f"a saver covers the output at idle turn {turn}")
            self.assertEqual(children(watcher.pid), [], f"the watcher started a saver at idle turn {turn}")
            if turn == 1:
                self.driver.key("x")
        self.assertEqual(self.asked(watcher), 2, "the watcher asked more often than it was idle")
        # The application leaves: the inhibitor goes with it, and the next idle time brings the saver.
        inhibitor.stdin.close()
        self.assertEndsWith(inhibitor, 0)
        self.assertTrue(wait_until(lambda: not self.inhibited(), 10), "the inhibitor outlived its application")
        self.driver.key("x")
        saver = self.wait_for_saver(watcher, "at the first idle time after the inhibitor went")
        self.assertEqual(self.asked(watcher), 3)
        self.end_watcher(watcher, saver)


@unittest.skipUnless(PROGRAM, "MORL_PROGRAM names the program under test")
class WatchOnKWin(CycleCheck, DesktopCase):
    DRIVER = KWinDriver

    def source(self):
        # KWin offers the standard notifier (ext_idle_notifier_v1), 5.27 beside KDE's own: asked of it.
        return idle_source(self.driver.env)


if __name__ == "__main__":
    unittest.main()
