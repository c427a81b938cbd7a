"""morl as a hack of Debian's XScreenSaver daemon, run as a user would: the programs list of
~/.xscreensaver holds the line the README gives, the daemon is told to show it with
xscreensaver-command, the screen must show the tiled plasma in the daemon's window, and
deactivating must end morl. Every run has a time limit (xscreensaver_harness)."""
import os
import unittest

import x11_harness
import xscreensaver_harness as harness
from plasma_check import shows_plasma
from saver_checks import tiled
from display_harness import wait_until

MORL = os.environ.get("MORL_PROGRAM", "")
# The README's line for ~/.xscreensaver's programs list ("morl --root"), with the path of the
# copy under test.
PROGRAM_LINE = "{bin}/morl --root"
WIDTH, HEIGHT = harness.SIZE
TILE = WIDTH // 4


@unittest.skipUnless(MORL, "MORL_PROGRAM names the program under test")
@unittest.skipIf(harness.privilege() is None,
                 "the daemon runs hacks only for an unprivileged user, and making one needs root or sudo -n")
class XScreenSaverDaemon(unittest.TestCase):

    def test_the_daemon_shows_morl_in_its_window_and_ends_it_on_deactivate(self):
        with harness.Daemon([PROGRAM_LINE]) as daemon:
            daemon.install(MORL, "morl")
            self.assertIn("blanking", daemon.command("-select", "1").stdout)
            self.assertTrue(wait_until(lambda: daemon.launches(), 20), daemon.log_text())
            command, pid, window = daemon.launches()[0]
            self.assertEqual(command, daemon.program_line(PROGRAM_LINE))
            self.assertNotEqual(window, 0)
            passed = daemon.environment_of(pid).get("XSCREENSAVER_WINDOW")
            if passed is not None:  # readable as root (as in CI), not through sudo
                self.assertEqual(int(passed, 16), window)
                self.assertTrue(passed.startswith("0x"))

            env = daemon.environment()
            self.assertTrue(wait_until(lambda: shows_plasma(x11_harness.Screenshot(env), 0, 0, WIDTH, HEIGHT), 20),
                            "the daemon's window shows no plasma")
            self.assertTrue(tiled(x11_harness.Screenshot(env), 0, 0, WIDTH, HEIGHT, TILE),
                            "the picture is not tiled 4 by 4 for 1024x768")
            # Still running a while later: the daemon would report a hack that ends as crashed.
            self.assertFalse(wait_until(lambda: not daemon.alive(pid), 1.5))
            self.assertEqual(daemon.reported_ends(pid), [])

            self.assertIn("deactivating", daemon.command("-deactivate").stdout)
            self.assertTrue(wait_until(lambda: not daemon.alive(pid), 10), "morl still runs after -deactivate")
            self.assertEqual(daemon.launches()[1:], [], "the daemon started another hack")

    def test_morl_added_to_a_new_users_list_is_what_the_daemon_shows(self):
        with harness.Daemon([PROGRAM_LINE]) as daemon:
            daemon.install(MORL, "morl")
            # A user who never saved settings: no ~/.xscreensaver, the daemon's defaults hold.
            (daemon.home / ".xscreensaver").unlink()
            added = daemon.run_as_user(["morl", "--add-to-xscreensaver"])
            self.assertEqual((added.returncode, added.stderr), (0, ""))
            written = daemon.home / ".xscreensaver"
            self.assertEqual(added.stdout, f"morl: Morl added to XScreenSaver's list in {written}, a new file with "
                                           "the daemon's list from /etc/X11/app-defaults/XScreenSaver\n")
            again = daemon.run_as_user(["morl", "--add-to-xscreensaver"])
            self.assertEqual(again.stdout, f"morl: Morl is in XScreenSaver's list already ({written}), nothing changed\n")
            # Morl is the list's last entry: as many as the list's line ends.
            text = written.read_text()
            entries = text[text.index("programs:"):].count("\\n")
            self.assertGreater(entries, 100)
            self.assertIn("blanking", daemon.command("-select", str(entries)).stdout)
            self.assertTrue(wait_until(lambda: daemon.launches(), 20), daemon.log_text())
            command, pid, _ = daemon.launches()[0]
            self.assertEqual(command, "morl --root")
            self.assertTrue(wait_until(lambda: shows_plasma(x11_harness.Screenshot(daemon.environment()), 0, 0,
                                                            WIDTH, HEIGHT), 20), "the daemon's window shows no plasma")
            self.assertIn("deactivating", daemon.command("-deactivate").stdout)
            self.assertTrue(wait_until(lambda: not daemon.alive(pid), 10), "morl still runs after -deactivate")


if __name__ == "__main__":
    unittest.main()
