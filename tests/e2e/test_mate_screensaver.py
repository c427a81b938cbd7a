"""morl as the theme of Debian's MATE screen-saver daemon, run as a user would: Morl's desktop
entry among the daemon's savers, chosen through gsettings, the user's own session bus and sound
server, and the daemon started as that user (mate_screensaver_harness). Activated, the daemon's
full-screen window must show the plasma with the music on the user's sound server, although the
daemon gives its hacks no XDG_RUNTIME_DIR; input must end it all, leaving no morl and no music
file behind. The preferences' preview box, a window inside an ordinary dialog, must show the
plasma without a sound. Every run has a time limit (the harness's LIMIT for each command)."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import mate_screensaver_harness as harness
import pulse_harness
from display_harness import Screenshot, alive, wait_until, xdotool
from plasma_check import shows_plasma

MORL = os.environ.get("MORL_PROGRAM", "")
WIDTH, HEIGHT = harness.SIZE
LISTEN = 4.0  # seconds of sound recorded once morl plays, or once the preview shows


def missing_programs():
    programs = ("mate-screensaver", "mate-screensaver-command", "mate-screensaver-preferences", "dbus-daemon",
                "gsettings", "pulseaudio", "pactl", "parec", "pacat", "sox", "Xvfb", "xdotool", "xwd", "xwininfo",
                "runuser")
    return [program for program in programs if not subprocess.run(["which", program], capture_output=True).stdout]


def sink_inputs_of(session, pid):
    """The streams that the process plays into the user's sound server."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], env=session.pulse_environment(), capture_output=True,
                             text=True, timeout=harness.LIMIT, check=True).stdout
    return listing.count(f'application.process.id = "{pid}"')


def record(session, seconds, while_alive):
    """What the user's null sink played over the next seconds, as Recording.heard gives it (None:
    silence), after checking that the process ran all along."""
    folder = tempfile.mkdtemp(prefix="morl-mate-sound-")
    try:
        recording = pulse_harness.Recording(session.pulse_environment())
        try:
            ended = wait_until(lambda: not alive(while_alive), seconds)
        finally:
            recording.stop()
        if ended:
            raise AssertionError(f"morl (pid {while_alive}) ended while it was listened to")
        return recording.heard(recording.save(str(Path(folder) / "sink.wav")))
    finally:
        subprocess.run(["rm", "-rf", folder], check=True)


@unittest.skipUnless(MORL, "MORL_PROGRAM names the program under test")
@unittest.skipIf(harness.privilege() is None,
                 "the user of the run and its /run/user folder need root or sudo -n")
@unittest.skipIf(missing_programs(), f"not installed: {' '.join(missing_programs())} (scripts/deps installs them)")
class MateScreensaverDaemon(unittest.TestCase):

    def one_morl(self, session):
        self.assertTrue(wait_until(lambda: session.morl_processes(), 20),
                        f"no morl started:\n{session.log_text()[-3000:]}")
        pids = session.morl_processes()
        self.assertEqual(len(pids), 1, f"morl runs more than once: {pids}")
        return pids[0]

    def assertShortEnvironment(self, session, pid, window):
        """The hack's environment, where we may read it (as root, as in CI): the daemon's short
        one, naming the window it was given and no runtime folder."""
        environment = session.environment_of(pid)
        if environment is None:
            return
        self.assertNotIn("XDG_RUNTIME_DIR", environment)
        self.assertNotIn("PULSE_SERVER", environment)
        self.assertTrue(environment.get("XSCREENSAVER_WINDOW", "").startswith("0x"), environment)
        if window is not None:
            self.assertEqual(int(environment["XSCREENSAVER_WINDOW"], 16), window)

    def test_activate_shows_morl_full_screen_with_music_and_input_ends_it(self):
        with harness.MateSession(MORL) as session:
            self.assertFalse(session.active())
            session.command("--activate")
            self.assertTrue(wait_until(session.active, 10), "the daemon did not activate")
            pid = self.one_morl(session)
            self.assertShortEnvironment(session, pid, None)

            env = session.environment()
            self.assertTrue(wait_until(lambda: shows_plasma(Screenshot(env), 0, 0, WIDTH, HEIGHT), 20),
                            "the daemon's window shows no plasma")
            self.assertTrue(wait_until(lambda: sink_inputs_of(session, pid) > 0, 20),
                            "morl plays nothing into the user's sound server")
            heard = record(session, LISTEN, pid)
            self.assertIsNotNone(heard, "no music was heard on the user's sound server")

            # No lock: a move of the pointer ends the saver, morl and its music file with it.
            xdotool("mousemove", 100, 100, env=env, check=True)
            xdotool("mousemove", 400, 300, env=env, check=True)
            self.assertTrue(wait_until(lambda: not session.active(), 10), "input did not end the saver")
            self.assertTrue(wait_until(lambda: not session.morl_processes(), 10),
                            f"morl still runs: {session.morl_processes()}")
            self.assertNotIn("tmp.mid", session.runtime_files())
            self.assertFalse(shows_plasma(Screenshot(env), 0, 0, WIDTH, HEIGHT), "the plasma is still shown")

    def test_preferences_preview_shows_the_plasma_without_a_sound(self):
        with harness.MateSession(MORL) as session:
            # The user's client.conf names the sound server too, so a preview that played would
            # be heard even from a program that never looks in /run/user/UID.
            session.name_sound_server_in_client_conf()
            session.start_preferences()
            pid = self.one_morl(session)
            self.assertTrue(wait_until(lambda: session.preview_box() is not None, 20),
                            "the preferences show no preview box")
            window, left, top, width, height = session.preview_box()
            self.assertShortEnvironment(session, pid, window)
            self.assertLess(width * height, WIDTH * HEIGHT // 2, "the preview box is no box")

            env = session.environment()

            def plasma_in_the_box():
                # Where the box is now: the dialog may still be laying itself out.
                box = session.preview_box()
                if box is None:
                    return False
                _, left, top, width, height = box
                return shows_plasma(Screenshot(env), left, top, left + width, top + height)

            self.assertTrue(wait_until(plasma_in_the_box, 20), "the preview box shows no plasma")
            heard = record(session, LISTEN, pid)
            self.assertIsNone(heard, f"the preview was heard: {heard}")
            self.assertEqual(sink_inputs_of(session, pid), 0, "the preview plays into the sound server")


if __name__ == "__main__":
    unittest.main()
