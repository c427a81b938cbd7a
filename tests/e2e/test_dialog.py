"""End-to-end checks of the configuration dialog of morl.scr under Wine and Xvfb."""
import math
import shutil
import subprocess
import time
import unittest

import wine_harness as harness
from e2e_case import DIALOG_TITLE as TITLE
from e2e_case import WineCase, wait_until


def palette_colour(k):
    k = k if k < 128 else 255 - k
    return (2 * k, 15 * k // 8, 13 * k // 8)


def background_entry(x, y):
    # Python's round() takes halves to even, as the dialog does.
    return round(64 * math.sin(math.pi * x / 360) + 64 * math.sin(math.pi * y / 240)) + 64


class Dialog(WineCase):
    def setUp(self):
        super().setUp()
        self.ini = harness.windows_directory() / "control.ini"
        self.user_folder = harness.user_appdata_directory() / "Morl"
        self.user_ini = self.user_folder / "control.ini"
        self.closed = []
        self.remove_settings()

    def tearDown(self):
        super().tearDown()
        for path in self.closed:
            subprocess.run(["chattr", "-i", str(path)], capture_output=True, check=False)
        self.remove_settings()

    def remove_settings(self):
        self.ini.unlink(missing_ok=True)
        shutil.rmtree(self.user_folder, ignore_errors=True)

    def close_for_writing(self, path):
        """Makes a file or folder immutable (as root: permissions do not stop root)."""
        if subprocess.run(["chattr", "+i", str(path)], capture_output=True).returncode != 0:
            self.skipTest(f"cannot make {path.name} immutable here")
        self.closed.append(path)

    def open_for_writing(self, path):
        subprocess.run(["chattr", "-i", str(path)], capture_output=True, check=False)
        self.closed.remove(path)

    def shows_sound_off(self):
        """Whether the Sound caption is drawn switched off: grey, where it is white when on (no
        plasma colour is pure white)."""
        harness.xdotool("mousemove", self.client[0] + 5, self.client[1] + 235, env=self.env)
        time.sleep(0.3)
        shot = harness.Screenshot(self.env)
        area = [(x, y) for x in range(110, 250) for y in range(158, 184)]
        return not any(self.client_pixel(shot, x, y) == (255, 255, 255) for x, y in area)

    def dialog_visible(self):
        return bool(harness.visible_windows(TITLE, env=self.env))

    def open_dialog(self, *args):
        process = self.start(*args)
        self.assertTrue(wait_until(self.dialog_visible, 20), "the dialog never appeared")
        outer_left, outer_top, client_left, client_top = map(int, self.helper("rect", TITLE).stdout.split())
        self.client = (client_left, client_top)
        time.sleep(0.5)
        return process, (outer_left, outer_top)

    def click(self, x, y):
        harness.xdotool("mousemove", self.client[0] + x, self.client[1] + y, "click", "1", env=self.env)
        time.sleep(0.3)

    def cancel_after_the_saver(self, process):
        """Clicks Cancel once the dialog shows again after a Test's saver, and expects the dialog to
        end with 0. Under Wine 10 the first click while the focus comes back to the dialog is now
        and then lost (2 runs in about 20 here), so a dialog still open after 5 s gets a second."""
        self.assertTrue(wait_until(self.dialog_visible, 10), "the dialog did not come back")
        self.click(180, 210)  # Cancel
        if not wait_until(lambda: process.poll() is not None, 5):
            self.click(180, 210)
        self.assertEqual(harness.finish(process, 10), 0)

    def client_pixel(self, shot, x, y):
        return shot.pixel(self.client[0] + x, self.client[1] + y)

    def box_text(self, caption="Morl"):
        result = self.helper("text", caption)
        return result.stdout if result.returncode == 0 else None

    def test_dialog_opens_at_its_place_over_the_plasma_coloured_background(self):
        for args in ([], ["/c"]):
            process, outer = self.open_dialog(*args)
            self.assertEqual(outer, (288, 167), f"dialog position for {args}")
            shot = harness.Screenshot(self.env)
            for x, y in ((5, 235), (355, 5), (5, 120), (180, 230), (350, 150)):
                self.assertEqual(self.client_pixel(shot, x, y), palette_colour(background_entry(x, y)), (x, y))
            self.helper("close", TITLE)
            self.assertEqual(harness.finish(process, 10), 0)

    def test_sound_caption_flips_and_ok_writes_control_ini(self):
        process, _ = self.open_dialog()
        area = [(x, y) for x in range(110, 250, 3) for y in range(158, 184, 3)]
        shot = harness.Screenshot(self.env)  # one picture for all samples: each takes a third of a second
        before = [self.client_pixel(shot, x, y) for x, y in area]
        self.click(180, 170)
        harness.xdotool("mousemove", self.client[0] + 5, self.client[1] + 235, env=self.env)
        time.sleep(0.3)
        shot = harness.Screenshot(self.env)
        after = [self.client_pixel(shot, x, y) for x, y in area]
        self.assertNotEqual(before, after, "the Sound caption did not change")
        self.click(280, 210)  # OK
        self.assertEqual(harness.finish(process, 10), 0)
        text = self.ini.read_text(errors="replace").lower()
        self.assertIn("[morl]", text)
        self.assertIn("sound=off", text.replace(" ", ""))

    def test_test_shows_the_saver_over_the_dialog_and_the_dialog_survives(self):
        process, _ = self.open_dialog()
        self.click(80, 210)  # Test

        self.assertTrue(wait_until(self.plasma_on_screen, 15), "the saver did not cover the screen")
        self.assertEqual(self.cursor(), "hidden")
        time.sleep(0.5)
        harness.xdotool("mousemove_relative", "--", 6, 0, env=self.env)
        self.assertTrue(wait_until(lambda: self.cursor() == "showing", 10))
        self.assertTrue(self.dialog_visible())
        self.assertIsNone(process.poll())
        self.cancel_after_the_saver(process)
        self.assertIn("sound=on", self.ini.read_text(errors="replace").replace(" ", ""))

    def test_the_readme_is_read_in_the_ansi_code_page(self):
        # Wine's default code page is 1252, where the byte E9 is "é".
        (self.work / "morl.txt").write_bytes(b"caf\xe9 cr\xe8me\r\n")
        process, _ = self.open_dialog()
        units = self.helper("memo", TITLE).stdout.split()
        self.assertEqual(bytes.fromhex("".join(units)).decode("utf-16-be"), "caf\u00e9 cr\u00e8me\r\n")
        self.helper("close", TITLE)
        self.assertEqual(harness.finish(process, 10), 0)

    def test_a_missing_readme_gives_one_error_box_before_the_dialog(self):
        (self.work / "morl.txt").unlink()
        process = self.start()
        self.assertTrue(wait_until(lambda: self.box_text() is not None, 20), "no error box")
        self.assertIn("Cannot open file morl.txt.", self.box_text())
        self.assertFalse(self.dialog_visible())
        self.helper("press-ok", "Morl")
        self.assertTrue(wait_until(self.dialog_visible, 10))
        time.sleep(1.5)
        self.assertIsNone(self.box_text(), "a second error box")
        self.helper("close", TITLE)
        self.assertEqual(harness.finish(process, 10), 0)

    def test_a_closed_control_ini_sends_ok_to_the_users_own_file_which_the_next_start_reads(self):
        self.ini.write_bytes(b"[morl]\r\nsound=on\r\n")
        self.close_for_writing(self.ini)
        process, _ = self.open_dialog()
        self.assertFalse(self.shows_sound_off())
        self.click(180, 170)  # Sound off
        self.click(280, 210)  # OK
        self.assertEqual(harness.finish(process, 10), 0, "OK did not close the dialog")
        self.assertEqual(self.ini.read_bytes(), b"[morl]\r\nsound=on\r\n")
        self.assertIn("sound=off", self.user_ini.read_text(errors="replace").replace(" ", ""))

        process, _ = self.open_dialog()
        self.assertTrue(self.shows_sound_off(), "the next start did not read the saved value")
        self.helper("close", TITLE)
        self.assertEqual(harness.finish(process, 10), 0)

    def test_a_closed_windows_folder_sends_test_to_the_users_own_file_and_the_saver_shows(self):
        self.close_for_writing(harness.windows_directory())
        process, _ = self.open_dialog()
        self.click(180, 170)  # Sound off
        self.click(80, 210)  # Test
        self.assertTrue(wait_until(self.plasma_on_screen, 15), "the saver did not cover the screen")
        time.sleep(0.5)
        harness.xdotool("mousemove_relative", "--", 6, 0, env=self.env)
        self.assertTrue(wait_until(lambda: self.cursor() == "showing", 10))
        self.assertIsNone(self.box_text(), "an error box")
        self.cancel_after_the_saver(process)
        self.assertFalse(self.ini.exists())
        self.assertIn("sound=off", self.user_ini.read_text(errors="replace").replace(" ", ""))

        self.open_for_writing(harness.windows_directory())
        process, _ = self.open_dialog()
        self.assertTrue(self.shows_sound_off(), "the next start did not read the saved value")
        self.helper("close", TITLE)
        self.assertEqual(harness.finish(process, 10), 0)

    def test_when_both_places_are_closed_ok_gives_the_error_and_the_dialog_stays(self):
        self.ini.write_bytes(b"[morl]\r\nsound=on\r\n")
        self.close_for_writing(self.ini)
        self.user_folder.mkdir(parents=True)
        self.close_for_writing(self.user_folder)
        process, _ = self.open_dialog()
        self.click(180, 170)  # Sound off
        self.click(280, 210)  # OK
        self.assertTrue(wait_until(lambda: self.box_text() is not None, 10), "no error box")
        self.assertIn("Unable to write to control.ini.", self.box_text())
        self.helper("press-ok", "Morl")
        time.sleep(0.5)
        self.assertTrue(self.dialog_visible())
        self.assertIsNone(process.poll())
        self.assertEqual(self.ini.read_bytes(), b"[morl]\r\nsound=on\r\n")
        self.assertFalse(self.user_ini.exists())
        self.helper("close", TITLE)
        self.assertEqual(harness.finish(process, 10), 0)


if __name__ == "__main__":
    unittest.main()
