"""End-to-end checks of the real morl.scr under Wine and Xvfb: screenshots, input through
xdotool, exit codes. Every run goes through wine_harness and has a time limit."""
import struct
import subprocess
import time
import unittest
from pathlib import Path

import wine_harness as harness
from e2e_case import DIALOG_TITLE, SCR, TEST_HELPER, WineCase, shows_plasma, wait_until
from saver_checks import SaverChecks


class MorlScr(SaverChecks, WineCase):
    """The checks every platform shares (saver_checks), and those of Windows: the file itself,
    the task list, the preview into a host window, the error box."""

    def start_saver(self, cursor=(500, 400)):
        self.driver.move_to(*cursor)
        process = self.start("/s")
        self.assertTrue(wait_until(self.plasma_on_screen, 20), "the saver never covered the screen")
        time.sleep(0.5)  # let the move that comes with a new window pass
        return process

    def test_the_released_saver_carries_no_symbol_table(self):
        data = Path(SCR).read_bytes()
        coff = struct.unpack_from("<I", data, 0x3C)[0] + 4  # the COFF header follows "PE\0\0"
        symbol_table, symbols = struct.unpack_from("<II", data, coff + 8)
        self.assertEqual((symbol_table, symbols), (0, 0))

    def test_the_system_lists_the_program_by_its_title_in_each_mode(self):
        def listed():
            lines = self.helper("toplevel", "morl.scr").stdout.splitlines()
            return [line.split(" ", 2) for line in lines]

        for args, title, form in ((["/s"], "Lorvane", ""), (["/c"], "Morl", DIALOG_TITLE)):
            if args == ["/s"]:
                process = self.start_saver()
            else:
                process = self.start(*args)
                self.assertTrue(wait_until(lambda: self.driver.windows(DIALOG_TITLE), 20))
            windows = listed()
            # Only unowned windows get an entry of their own in the taskbar and the task switcher.
            self.assertEqual([text for owner, shown, text in windows if owner == "unowned" and shown == "visible"],
                             [title], windows)
            self.assertIn(["owned", "visible", form], windows)
            # Only the listing is under test here; a key that the display loses (seen once under
            # load) is sent again rather than taken for a saver that does not end.
            for _ in range(3):
                self.driver.key("Escape")
                if args == ["/c"]:
                    self.helper("close", DIALOG_TITLE)
                if wait_until(lambda: process.poll() is not None, 5):
                    break
            self.assertEndsWith(process, 0)

    def test_preview_draws_into_the_host_window_and_ends_soon_after_it_hides(self):
        host = self.start("host", 100, 100, 152, 112, 3000, program=TEST_HELPER, stdout=subprocess.PIPE)
        handle = host.stdout.readline().strip()
        self.assertTrue(handle.isdigit(), handle)
        preview = self.start("/p", handle)

        def host_shows_plasma():
            return shows_plasma(self.driver.screenshot(), 100, 100, 250, 210)

        self.assertTrue(wait_until(host_shows_plasma, 10), "no plasma in the host window")
        self.assertEqual(host.stdout.readline().strip(), "hidden")
        hidden_at = time.monotonic()
        self.assertEndsWith(preview, 0, limit=10)
        delay = time.monotonic() - hidden_at
        print(f"\npreview ended {delay * 1000:.0f} ms after the host hid its window")
        self.assertLess(delay, 1.5)

    def test_preview_into_a_host_larger_than_the_plasma_tables_draws_and_ends(self):
        for width, height in ((200, 7000), (9000, 200)):
            host = self.start("host", 0, 0, width, height, 4000, program=TEST_HELPER, stdout=subprocess.PIPE)
            handle = host.stdout.readline().strip()
            preview = self.start("/p", handle)

            def corner_shows_plasma():
                return shows_plasma(self.driver.screenshot(), 0, 0, 190, 190)

            self.assertTrue(wait_until(corner_shows_plasma, 10), f"no plasma in the {width}x{height} host")
            self.assertEqual(host.stdout.readline().strip(), "hidden")
            self.assertEndsWith(preview, 0, limit=10)
            harness.kill(host)

    def test_preview_with_a_handle_that_is_not_a_number_reports_and_exits_1(self):
        for args, shown in ((["/p", "abc"], "'ABC' is not a valid integer value"),
                            (["/p"], "'' is not a valid integer value")):
            process = self.start(*args)
            self.assertTrue(wait_until(lambda: self.helper("text", "Application Error").returncode == 0, 20),
                            f"no error box for {args}")
            self.assertIn(shown, self.helper("text", "Application Error").stdout)
            self.assertIsNone(process.poll(), "the box must hold the process until dismissed")
            self.helper("press-ok", "Application Error")
            self.assertEndsWith(process, 1)

    def test_preview_of_a_window_that_does_not_exist_ends_quietly(self):
        self.assertEndsWith(self.start("/p", "123456"), 0, limit=15)


if __name__ == "__main__":
    unittest.main()
