"""End-to-end checks of the native program's music, heard the way a desktop user hears it: a
PulseAudio server of the test's own with a null sink, its monitor recorded while morl runs on
the harness's Xvfb display. Times are read off the recording by counting its samples (see
pulse_harness.Recording), so they are moments on the same clock as the screen's changes."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import pulse_harness as pulse
import x11_harness as harness
from e2e_case import DIALOG_ORIGIN, DIALOG_TITLE, README, shows_plasma, wait_until

MORL = os.environ.get("MORL_PROGRAM", "")
HOST = os.environ.get("MORL_HOST_WINDOW", "")
WIDTH, HEIGHT = harness.DEFAULT_SIZE
ONSET_LIMIT = 2.0   # music heard at most this long after the saver shows
STOP_LIMIT = 0.5    # and silent at most this long after the saver ends
QUIET_AFTER = 1.5   # how long the recording goes on after the end
# A key that xdotool types in the first moments of the saver can go missing (its press never
# reaches the program; one typed with XTest directly does): the window checks wait as long.
SETTLE = 0.3
EXIT_LIMIT = 0.2    # from a key or SIGTERM to the end of the process, sound on, at any moment
RETURN_LIMIT = 10   # from the sound server's return to the music's


@unittest.skipUnless(MORL and HOST and shutil.which("pulseaudio"),
                     "MORL_PROGRAM, MORL_HOST_WINDOW and pulseaudio are needed")
class MorlMusicX11(unittest.TestCase):
    """Each test has a working folder that is its settings folder and its private runtime folder
    (so the music file, the music lock and control.ini are its own), and a sound server."""

    def setUp(self):
        self.started = []
        self.work = Path(tempfile.mkdtemp(prefix="morl-music-"))
        os.chmod(self.work, 0o700)
        self.server = pulse.PulseServer(str(self.work / "pulse"))
        self.server.__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.env = harness.environment(config_home=self.work)
        self.env["PULSE_SERVER"] = self.server.env()["PULSE_SERVER"]

    def tearDown(self):
        for process in self.started:
            harness.kill(process)
            for stream in (process.stdin, process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, *args, env=None):
        process = harness.start(MORL, *args, env=env or self.env, cwd=self.work, stderr=subprocess.PIPE)
        self.started.append(process)
        return process

    def host(self, x, y, width, height, *kind):
        helper = harness.start(HOST, x, y, width, height, *kind, env=self.env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
        self.started.append(helper)
        decimal, hexadecimal = helper.stdout.readline().split()
        return helper, hexadecimal

    def write_setting(self, value):
        ini = self.work / "morl" / "control.ini"
        ini.parent.mkdir(exist_ok=True)
        ini.write_text(f"[morl]\nsound={value}\n")
        return ini

    def plasma_in(self, left, top, right, bottom):
        return shows_plasma(harness.Screenshot(self.env), left, top, right, bottom)

    def wait_for_saver(self, region=(0, 0, WIDTH, HEIGHT)):
        """The time by which the saver had certainly not yet shown: the start of the last look
        at the screen that did not find it. Onsets measured from it err on the long side."""
        not_yet = time.monotonic()
        deadline = not_yet + 20
        while time.monotonic() < deadline:
            looked = time.monotonic()
            if self.plasma_in(*region):
                return not_yet
            not_yet = looked
            time.sleep(0.02)
        self.fail("the saver never showed")

    def streams_of(self, *processes):
        """The sound server's playing streams that belong to the given processes."""
        listing = subprocess.run(["pactl", "list", "sink-inputs"], env=self.server.env(), check=True,
                                 capture_output=True, text=True).stdout
        pids = {str(process.pid) for process in processes}
        return [pid for pid in re.findall(r'application\.process\.id = "(\d+)"', listing) if pid in pids]

    def heard(self, recording):
        recording.stop()
        return recording.heard(recording.save(str(self.work / "capture.wav")))

    def assertNoMusicFileLeft(self):
        self.assertFalse((self.work / "tmp.mid").exists(), "tmp.mid was left behind")

    def test_saver_music_starts_within_2_s_and_stops_within_half_a_second(self):
        # (arguments, saved setting, how the saver is ended)
        for args, setting, end in ((["/s", "--sound"], "off", "key"),
                                   (["/s"], "on", "sigterm")):
            with self.subTest(args=args, setting=setting, end=end):
                ini = self.write_setting(setting)
                recording = self.server.record()
                saver = self.start(*args)
                shown = self.wait_for_saver()
                self.assertTrue(wait_until(lambda: self.streams_of(saver), ONSET_LIMIT + 3), "no stream played")
                time.sleep(1.0)
                ended = time.monotonic()
                if end == "key":
                    harness.xdotool("key", "a", env=self.env)
                else:
                    saver.send_signal(signal.SIGTERM)
                self.assertEqual(harness.finish(saver, 10), 0)
                time.sleep(QUIET_AFTER)
                span = self.heard(recording)
                self.assertIsNotNone(span, "no music was heard")
                first, last, rms, peak = span
                print(f"\n{' '.join(args)} (setting {setting}, end by {end}): heard {first - shown:.2f} s after "
                      f"the saver showed, silent {last - ended:.2f} s after it ended, RMS {rms:.4f}, "
                      f"peak {peak:.3f}, clock drift {recording.drift():.3f} s")
                self.assertLessEqual(first - shown, ONSET_LIMIT)
                self.assertLessEqual(last - ended, STOP_LIMIT)
                self.assertGreater(rms, 0.01, "the music is too quiet")
                self.assertLess(peak, 0.99, "the music clips")
                self.assertLess(abs(recording.drift()), 0.1, "the recording fell behind the clock")
                self.assertEqual(ini.read_text(), f"[morl]\nsound={setting}\n", "the setting file changed")
                self.assertNoMusicFileLeft()

    def test_a_key_or_sigterm_ends_the_saver_at_once_with_the_music_playing(self):
        for end in ("sigterm", "key"):
            for moment in (0.3, 1.0, 3.0):
                with self.subTest(end=end, moment=moment):
                    saver = self.start("/s", "--sound")
                    started = time.monotonic()
                    time.sleep(moment)
                    if end == "key":
                        self.wait_for_saver()  # nothing takes a key before the window is there
                    if moment >= 1.0:
                        self.assertTrue(self.streams_of(saver), "no music played by now")
                    sent = time.monotonic()
                    if end == "key":
                        harness.xdotool("key", "a", env=self.env)
                    else:
                        saver.send_signal(signal.SIGTERM)
                    self.assertEqual(harness.finish(saver, 10), 0)
                    took = time.monotonic() - sent
                    print(f"\n{end} {sent - started:.2f} s after the start: ended {took * 1000:.0f} ms later")
                    self.assertLessEqual(took, EXIT_LIMIT)
                    self.assertEqual(saver.stderr.read(), "")
                    self.assertNoMusicFileLeft()

    def test_the_music_comes_back_when_the_sound_server_does(self):
        no_alsa = self.work / "no-alsa.conf"  # the server or nothing: no sound card to fall back on
        no_alsa.write_text("")
        saver = self.start("/s", "--sound", env=dict(self.env, ALSA_CONFIG_PATH=str(no_alsa)))
        self.wait_for_saver()
        self.assertTrue(wait_until(lambda: self.streams_of(saver), ONSET_LIMIT + 3), "no stream played")
        self.server.__exit__(None, None, None)
        time.sleep(1.0)
        self.server.__enter__()
        back = time.monotonic()
        self.assertTrue(wait_until(lambda: self.streams_of(saver), RETURN_LIMIT), "the music never came back")
        print(f"\nthe music came back {time.monotonic() - back:.1f} s after the sound server")
        recording = self.server.record()
        time.sleep(1.5)
        self.assertIsNotNone(self.heard(recording), "the stream is back but nothing is heard")
        self.assertIsNone(saver.poll(), "the saver stopped")
        harness.xdotool("key", "a", env=self.env)
        self.assertEqual(harness.finish(saver, 10), 0)
        lines = saver.stderr.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("lost", lines[0])

    def test_a_fifo_in_the_music_files_place_does_not_hold_the_saver(self):
        os.mkfifo(self.work / "tmp.mid")
        saver = self.start("/s", "--sound")
        self.wait_for_saver()
        self.assertTrue(wait_until(lambda: self.streams_of(saver), ONSET_LIMIT + 3), "no stream played")
        time.sleep(SETTLE)
        harness.xdotool("key", "a", env=self.env)
        self.assertEqual(harness.finish(saver, 10), 0)
        self.assertNoMusicFileLeft()

    def test_the_dialogs_test_stops_the_music_at_once_when_the_saver_hides(self):
        # The saver hides inside a process that goes on: whatever the sound server still holds
        # of the music must not ring on.
        self.write_setting("on")
        shutil.copy(README, self.work / "morl.txt")
        dialog = self.start("/c")
        self.assertTrue(wait_until(lambda: harness.xdotool("search", "--onlyvisible", "--name", DIALOG_TITLE,
                                                           env=self.env), 20), "the dialog never appeared")
        time.sleep(SETTLE)
        recording = self.server.record()
        harness.xdotool("mousemove", DIALOG_ORIGIN[0] + 80, DIALOG_ORIGIN[1] + 210, "click", "1", env=self.env)
        beside_the_dialog = (700, 0, WIDTH, HEIGHT)
        self.wait_for_saver(beside_the_dialog)
        self.assertTrue(wait_until(lambda: self.streams_of(dialog), ONSET_LIMIT + 3), "no stream played")
        time.sleep(1.0)
        ended = time.monotonic()
        harness.xdotool("key", "a", env=self.env)
        self.assertTrue(wait_until(lambda: not self.plasma_in(*beside_the_dialog), 5), "the saver stayed")
        time.sleep(QUIET_AFTER)
        self.assertIsNone(dialog.poll(), "the dialog ended with the saver")
        span = self.heard(recording)
        self.assertIsNotNone(span, "no music was heard")
        print(f"\nthe dialog's Test: silent {span[1] - ended:.2f} s after the key")
        self.assertLessEqual(span[1] - ended, STOP_LIMIT)
        harness.xdotool("mousemove", DIALOG_ORIGIN[0] + 180, DIALOG_ORIGIN[1] + 210, "click", "1", env=self.env)
        self.assertEqual(harness.finish(dialog, 10), 0)

    def test_two_root_instances_play_one_piece_and_both_draw(self):
        first_host, first_id = self.host(0, 0, 320, 240)
        second_host, second_id = self.host(400, 0, 320, 240)
        recording = self.server.record()
        # Started together they race for the one music file: a few rounds, so a lost race shows.
        for round_number in range(3):
            savers = [self.start("-root", "--sound", env=dict(self.env, XSCREENSAVER_WINDOW=window))
                      for window in (first_id, second_id)]
            self.wait_for_saver((0, 0, 320, 240))
            self.wait_for_saver((400, 0, 720, 240))
            self.assertTrue(wait_until(lambda: self.streams_of(*savers), ONSET_LIMIT + 3), "no stream played")
            time.sleep(1.0)
            self.assertEqual(len(self.streams_of(*savers)), 1, "not exactly one instance plays")
            self.assertTrue(self.plasma_in(0, 0, 320, 240) and self.plasma_in(400, 0, 720, 240),
                            "one stopped drawing")
            for saver in savers:
                saver.send_signal(signal.SIGTERM)
            for saver in savers:
                self.assertEqual(harness.finish(saver, 10), 0)
                self.assertEqual(saver.stderr.read(), "", f"round {round_number}")
            self.assertNoMusicFileLeft()
        span = self.heard(recording)
        self.assertIsNotNone(span, "no music was heard")
        print(f"\ntwo -root instances, three rounds: one stream each time, RMS {span[2]:.4f}")

    def test_no_sound_overrides_the_setting_for_the_run_only(self):
        for args in (["/s", "--no-sound"], ["--no-sound", "-root"]):
            with self.subTest(args=args):
                ini = self.write_setting("on")
                helper, window = self.host(0, 0, 320, 240)
                recording = self.server.record()
                saver = self.start(*args, env=dict(self.env, XSCREENSAVER_WINDOW=window))
                self.wait_for_saver((0, 0, 320, 240))
                time.sleep(2.0)
                self.assertEqual(self.streams_of(saver), [], "a stream plays")
                saver.send_signal(signal.SIGTERM)
                self.assertEqual(harness.finish(saver, 10), 0)
                self.assertIsNone(self.heard(recording), "music was heard")
                self.assertEqual(ini.read_text(), "[morl]\nsound=on\n")
                self.assertNoMusicFileLeft()
                self.assertEqual(saver.stderr.read(), "")
                harness.kill(helper)

    def test_previews_are_silent_whatever_the_setting_and_options_say(self):
        # xscreensaver-settings previews a hack by running the daemon's command for it with
        # " --window-id 0x%X" added and XSCREENSAVER_WINDOW=0x%X: for Morl "morl --root", with
        # the sound choice's option in between when one is picked.
        self.write_setting("on")
        # mate-screensaver runs "-root" in its preferences' preview box as in its full-screen
        # window: the box lies in an ordinary dialog, the full-screen window is override-redirect.
        hex_id, decimal_id, no_id = "{hex}", "{decimal}", None
        for command, host_kind in ((["--root", "--window-id", hex_id], ()),
                                   (["--root", "--sound", "--window-id", hex_id], ()),
                                   (["--window-id", hex_id], ()),
                                   (["--sound", "/p", decimal_id], ()),
                                   (["--root", "--sound", no_id], ("managed",))):
            with self.subTest(command=command):
                helper, window = self.host(0, 0, 320, 240, *host_kind)
                arguments = [part.format(hex=window, decimal=int(window, 16)) for part in command if part]
                recording = self.server.record()
                preview = self.start(*arguments, env=dict(self.env, XSCREENSAVER_WINDOW=window))
                try:
                    self.wait_for_saver((0, 0, 320, 240))
                    time.sleep(ONSET_LIMIT + 1.0)
                    self.assertIsNone(preview.poll(), "the preview ended")
                    self.assertEqual(self.streams_of(preview), [], "a stream plays")
                    preview.send_signal(signal.SIGTERM)
                    harness.finish(preview, 10)
                    self.assertIsNone(self.heard(recording), "music was heard")
                    self.assertNoMusicFileLeft()
                finally:
                    # A preview that played must not play on into the next case's recording.
                    harness.kill(preview)
                    recording.stop()
                    harness.kill(helper)

    def test_without_a_sound_output_the_saver_runs_silently_and_says_why_in_one_line(self):
        no_alsa = self.work / "no-alsa.conf"  # an ALSA with no devices at all
        no_alsa.write_text("")
        env = dict(self.env, PULSE_SERVER="unix:" + str(self.work / "no-server"), ALSA_CONFIG_PATH=str(no_alsa))
        saver = self.start("/s", "--sound", env=env)
        self.wait_for_saver()
        time.sleep(SETTLE)
        self.assertIsNone(saver.poll(), "the saver stopped")
        harness.xdotool("key", "a", env=self.env)  # a box would hold the process here
        self.assertEqual(harness.finish(saver, 10), 0)
        lines = saver.stderr.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("silent", lines[0])
        self.assertNoMusicFileLeft()

    def test_a_link_planted_as_the_music_file_is_not_followed(self):
        target = self.work / "precious"
        target.write_text("keep me\n")
        (self.work / "tmp.mid").symlink_to(target)
        saver = self.start("/s", "--sound")
        self.wait_for_saver()
        time.sleep(SETTLE)
        harness.xdotool("key", "a", env=self.env)
        self.assertEqual(harness.finish(saver, 10), 0)
        self.assertEqual(target.read_text(), "keep me\n")


if __name__ == "__main__":
    unittest.main()
