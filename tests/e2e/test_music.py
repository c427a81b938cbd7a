"""End-to-end checks of the music's temporary file under Wine: nothing is left behind, a
missing temporary folder silences the saver without touching the setting, and a second Test
from the dialog works after the first was hidden."""
import subprocess
import time
import unittest
from pathlib import Path

import wine_harness as harness
from e2e_case import DIALOG_TITLE as TITLE
from e2e_case import SCR, WineCase, wait_until


class Music(WineCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        profile_temp = subprocess.run(["wine", "cmd", "/c", "echo %TEMP%"], env=cls.env, capture_output=True,
                                      text=True, timeout=60).stdout.strip()
        cls.temp = Path(subprocess.run(["winepath", "-u", profile_temp], env=cls.env, capture_output=True,
                                       text=True, timeout=60).stdout.strip())

    def setUp(self):
        super().setUp()
        self.ini = harness.windows_directory() / "control.ini"
        (self.temp / "tmp.mid").unlink(missing_ok=True)
        # The pointer away from the edges, and long enough before a saver starts that Wine has
        # seen it there.
        harness.xdotool("mousemove", 500, 400, env=self.env)
        time.sleep(1.0)

    def tearDown(self):
        super().tearDown()
        self.ini.unlink(missing_ok=True)

    def no_error_box(self):
        return all(self.helper("text", caption).returncode != 0 for caption in ("Lorvane", "Morl"))

    def end_with_a_move(self):
        """Moves the pointer 20 pixels, back and forth from one saver to the next. (No move
        before a saver starts: Wine might tell it the pointer's old place, and the move would
        end it at once.)"""
        self.step = -getattr(self, "step", -20)
        harness.xdotool("mousemove_relative", "--", self.step, 0, env=self.env)

    def run_saver_once(self, *args):
        process = self.start(*args)
        self.assertTrue(wait_until(self.plasma_on_screen, 20),
                        f"the saver never covered the screen (its exit code: {process.poll()})")
        time.sleep(1.5)  # some ticks, with the music playing when sound is on
        self.assertTrue(self.no_error_box())
        self.end_with_a_move()
        self.assertEqual(harness.finish(process, 15), 0)

    def test_no_music_file_is_left_after_the_saver_with_sound_on_or_off(self):
        for sound in ("on", "off"):
            self.ini.write_bytes(f"[morl]\r\nsound={sound}\r\n".encode())
            self.run_saver_once("/s")
            self.assertFalse((self.temp / "tmp.mid").exists(), f"tmp.mid left with sound {sound}")

    def test_a_missing_temporary_folder_runs_the_saver_silently_and_keeps_the_setting(self):
        self.ini.write_bytes(b"[morl]\r\nsound=on\r\n")
        scr = subprocess.run(["winepath", "-w", SCR], env=self.env, capture_output=True, text=True,
                             timeout=60).stdout.strip()
        process = self.start("/c", f"set TMP=C:\\no-such-folder&& set TEMP=C:\\no-such-folder&& {scr} /s",
                             program="cmd")
        self.assertTrue(wait_until(self.plasma_on_screen, 20), "the saver never covered the screen")
        time.sleep(1.0)
        self.assertTrue(self.no_error_box())
        self.end_with_a_move()
        self.assertEqual(harness.finish(process, 15), 0)
        self.assertEqual(self.ini.read_bytes(), b"[morl]\r\nsound=on\r\n")

    def test_a_second_test_from_the_dialog_works_after_the_first_was_hidden(self):
        self.ini.write_bytes(b"[morl]\r\nsound=on\r\n")
        process = self.start()
        self.assertTrue(wait_until(lambda: harness.visible_windows(TITLE, env=self.env), 20))
        left, top = map(int, self.helper("rect", TITLE).stdout.split()[2:])
        for attempt in (1, 2):
            harness.xdotool("mousemove", left + 80, top + 210, "click", "1", env=self.env)  # Test
            self.assertTrue(wait_until(self.plasma_on_screen, 15), f"no saver at test {attempt}")
            time.sleep(1.5)
            self.assertTrue(self.no_error_box(), f"an error box at test {attempt}")
            harness.xdotool("mousemove_relative", "--", 6, 0, env=self.env)
            self.assertTrue(wait_until(lambda: self.cursor() == "showing", 10))
            self.assertFalse((self.temp / "tmp.mid").exists(), f"tmp.mid left after test {attempt}")
        harness.xdotool("mousemove", left + 180, top + 210, "click", "1", env=self.env)  # Cancel
        self.assertEqual(harness.finish(process, 10), 0)


if __name__ == "__main__":
    unittest.main()
