"""The X11 driver: the X11 harness's Xvfb (or, for several monitors, its Xephyr with one
Xinerama screen per monitor), driven with xdotool, screenshots read with xwd, the cursor read
with XFixes (x11_harness.cursor_is_blank).

Xvfb cannot move the pointer while no client has a window on the display (x11_harness): a
check moves it once the saver or a window of the desktop is up."""
import os
import signal
import subprocess

import display_harness as display
import x11_harness as harness
from driver import CannotTell, Driver, Output, Region


class XvfbDriver(Driver):
    NAME = "xvfb"

    TELLS_CURSOR = True
    PLACES_POINTER_WITHOUT_A_WINDOW = False  # Xvfb moves it only once a client has a window
    PROGRAMS = ("Xvfb", "Xephyr", "xdotool", "xwd")

    def start(self):
        if self.monitors:
            name, _ = harness.monitors_display(self.monitors)
        else:
            name = harness.ensure_display()
        self.env = harness.environment(display_name=name)
        return self

    def stop(self):
        # The display of one monitor is the harness's, kept for the next run as the harness
        # keeps it (x11_harness.py teardown ends it); a display of several is this run's own.
        if self.monitors:
            harness.stop_monitors_display()

    def signal_server(self, name):
        """Sends the X server of one monitor the signal (STOP, CONT)."""
        pid = harness.display_server_pid()
        if self.monitors or pid is None:
            raise CannotTell("only the harness's own Xvfb can be signalled")
        os.kill(pid, getattr(signal, "SIG" + name))

    def outputs(self):
        if not self.monitors:
            width, height = display.DEFAULT_SIZE
            return [Output("screen", 0, 0, width, height)]
        found, left = [], 0
        for number, (width, height) in enumerate(self.monitors):
            found.append(Output(f"screen{number}", left, 0, width, height))
            left += width
        return found

    def add_output(self):
        raise CannotTell("an X server's screens are fixed when it starts")

    def screenshot(self, output=None):
        shot = display.Screenshot(self.env)
        if output is None:
            return shot
        area = self.output(output)
        return Region(shot, area.x, area.y, area.width, area.height)

    def xdotool(self, *args):
        """xdotool on this display; a command it refuses fails the check."""
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout

    def key(self, name):
        self.xdotool("key", name)

    def click(self):
        self.xdotool("click", 1)

    def press(self):
        self.xdotool("mousedown", 1)

    def release(self):
        self.xdotool("mouseup", 1)

    def move_to(self, x, y):
        self.xdotool("mousemove", x, y)

    def move_by(self, dx, dy):
        x, y = self.pointer()
        self.xdotool("mousemove", x + dx, y + dy)

    def pointer(self):
        return display.pointer(self.env)

    def cursor_shows(self):
        return not harness.cursor_is_blank(self.env["DISPLAY"])

    def windows(self, title):
        return display.visible_windows(title, env=self.env)
