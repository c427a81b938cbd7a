"""KWin's outputs as X windows: where KWin composites without a GPU (KWin 6 with QPainter) it
offers no screenshot API, but on its X11-windowed backend each output is a window on an X
server (an Xvfb of our own here) that xwd can read, showing what the output shows.

The windows all open at the Xvfb's corner, on top of each other, and carry one title alike.
They are moved to the outputs' places in KWin's layout (so that the Xvfb's root window shows the
whole desktop), and each is matched to its output by pointing at it: the Xvfb's pointer over a
window is KWin's pointer on that window's output, which KWin then names as its active one. The
Xvfb is a little larger than the layout, and its pointer rests outside every window after."""
import subprocess

import display_harness as display
import x11_close
from display_harness import Screenshot, wait_until, xdotool
from driver import Region

XVFB_NUMBERS = range(340, 380)  # away from the other harnesses' numbers
MARGIN = 16  # of the Xvfb beyond the layout, where the pointer rests
LIMIT = 10  # seconds for KWin to take a pointer's move
PROGRAMS = ("Xvfb", "xwd", "xwininfo", "xdotool")


def missing_programs():
    return [program for program in PROGRAMS if not subprocess.run(["which", program], capture_output=True).stdout]


class OutputWindows:
    """The Xvfb (start() before KWin, stop() after it) and, once KWin shows its outputs,
    arrange(outputs, active_output): outputs as Output records, active_output() the name of
    the output KWin calls active."""

    def __init__(self, monitors):
        self.size = (sum(width for width, _ in monitors) + MARGIN, max(height for _, height in monitors) + MARGIN)
        self.x_display = None
        self.env = None
        self.windows = {}  # output name: window id
        self._xvfb = None

    def start(self):
        self.x_display, self._xvfb = display.first_xvfb(XVFB_NUMBERS, self.size, noreset=True)
        self.env = {"DISPLAY": self.x_display, "PATH": "/usr/bin:/bin"}
        return self

    def stop(self):
        xvfb, self._xvfb = self._xvfb, None
        if xvfb:
            display.stop(xvfb.pid)
            display.kill(xvfb)

    def arrange(self, outputs, active_output):
        windows = self._wait_for_windows(len(outputs))
        left, top = min(o.x for o in outputs), min(o.y for o in outputs)
        # Matched by pointing, each window in turn; a window that KWin does not take for the
        # output expected from the order they were made in fails the start.
        for window, output in zip(sorted(windows), sorted(outputs, key=lambda o: o.name)):
            self._move(window, output.x - left, output.y - top)
        for window, output in zip(sorted(windows), sorted(outputs, key=lambda o: o.name)):
            xdotool("mousemove", output.x - left + output.width // 2, output.y - top + output.height // 2,
                    env=self.env, check=True)
            if not wait_until(lambda: active_output() == output.name, LIMIT, step=0.1):
                raise RuntimeError(f"KWin's window {window:#x} is not its output {output.name} but {active_output()}")
            self.windows[output.name] = window
        xdotool("mousemove", self.size[0] - 1, self.size[1] - 1, env=self.env, check=True)

    def screenshot(self, output=None):
        """An output's window as xwd reads it, or the whole layout from the Xvfb's root."""
        if output:
            return Screenshot(self.env, window=self.windows[output])
        shot = Screenshot(self.env)
        return Region(shot, 0, 0, self.size[0] - MARGIN, self.size[1] - MARGIN)

    def _wait_for_windows(self, count):
        found = []

        def all_there():
            found[:] = self._output_windows()
            return len(found) == count
        if not wait_until(all_there, LIMIT, step=0.1):
            raise RuntimeError(f"KWin opened {len(found)} windows for {count} outputs")
        return found

    def _output_windows(self):
        result = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"xwininfo -root -children: {result.stderr.strip()}")
        return [int(match.group(1), 16) for match in map(x11_close.WINDOW_LINE.match, result.stdout.splitlines())
                if match]

    def _move(self, window, x, y):
        xdotool("windowmove", f"{window:#x}", x, y, env=self.env, check=True)
