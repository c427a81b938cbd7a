"""The sway driver: sway run by a user of its own (wayland_harness.Compositor), headless, or on
its x11 backend where outputs can be taken away (SwayX11Driver),
screenshots with grim, keys with wtype, the pointer through the project's virtual_pointer
(MORL_VIRTUAL_POINTER), one for the whole run, as a user's mouse is.

Whether the cursor shows: sway's headless outputs have no cursor plane, so the cursor is drawn
into the output's picture and every screenshot has it, with grim's -c or without (measured).
The driver learns what sway's cursor looks like when it starts (its pixels that stay the same
over two backgrounds of different colours: the opaque ones) and later looks for them where
the pointer stands; the cursor shows when most of them are there."""
import getpass
import json
import os
import re
import select
import subprocess

import wayland_harness
from display_harness import wait_until
from driver import CannotTell, Driver, Output

MAGENTA, GREEN, BLACK = (255, 0, 255), (0, 255, 0), (0, 0, 0)
CURSOR_BOX = range(-8, 48)  # where the cursor's pixels may be, from the pointer's place
STEP_LIMIT = 30  # seconds for the virtual pointer to answer a step


class SwayDriver(Driver):
    """The desktop (wayland_harness): a magenta background and a green bar on the top layer.
    BACKEND: sway's backend; the headless one cannot take an output away (remove_output)."""

    NAME = "sway"
    DESKTOP = frozenset({MAGENTA, GREEN})
    BACKEND = "headless"
    TELLS_CURSOR = True
    ENVIRONMENT = (("MORL_VIRTUAL_POINTER", "names the virtual pointer program"),)

    def __init__(self, monitors=None, pointer_program=None):
        super().__init__(monitors)
        self.pointer_program = pointer_program or os.environ.get("MORL_VIRTUAL_POINTER", "")
        self.compositor = None
        self._pointer = None
        self._at = (0, 0)
        self._cursor = {}

    @classmethod
    def available(cls):
        return wayland_harness.available(cls.BACKEND) or super().available()

    def start(self):
        self.compositor = wayland_harness.Compositor(len(self.monitors) if self.monitors else 1,
                                                     backend=self.BACKEND).__enter__()
        try:
            self.env = dict(self.compositor.env)
            if self.monitors:
                self._place_outputs()
            self._pointer = subprocess.Popen([self.pointer_program, "-"], env=self.env, stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                             start_new_session=True)
            self._learn_cursor()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        pointer, self._pointer = self._pointer, None
        try:
            if pointer:
                pointer.stdin.close()
                ended = self.finish(pointer, 10)
                pointer.stdout.close()
                if ended is None:
                    raise AssertionError("the virtual pointer did not end with its input")
        finally:
            if self.compositor:
                self.compositor.__exit__(None, None, None)
                self.compositor = None

    # Outputs and screenshots.

    def swaymsg(self, *args):
        """swaymsg on this sway; a command that sway refuses fails the check."""
        return self.compositor.swaymsg(*args)

    def outputs(self):
        """The active outputs from the left, where sway says they are: sway may list them in
        another order than their places (1.10 on its x11 backend puts X11-2 at x=0)."""
        found = json.loads(self.swaymsg("-t", "get_outputs", "-r"))
        listed = [Output(output["name"], output["rect"]["x"], output["rect"]["y"], output["rect"]["width"],
                         output["rect"]["height"]) for output in found if output.get("active")]
        return sorted(listed, key=lambda output: (output.x, output.y))

    def _place_outputs(self):
        """Gives the outputs the monitors' sizes side by side from the left, in the order sway
        has them now, and waits until sway shows them so (a mode takes a moment on the x11
        backend, and a screenshot meanwhile fails)."""
        wanted = []
        left = 0
        for output, (width, height) in zip(self.outputs(), self.monitors):
            self.swaymsg(f"output {output.name} mode --custom {width}x{height} position {left} 0")
            wanted.append(Output(output.name, left, 0, width, height))
            left += width
        if not wait_until(lambda: self.outputs()[:len(wanted)] == wanted, 10):
            raise AssertionError(f"sway placed its outputs at {self.outputs()}, not at {wanted}")
        if not wait_until(self._screenshot_works, 10):
            raise AssertionError("no screenshot of the outputs as placed")

    def _screenshot_works(self):
        try:
            self.screenshot()
        except subprocess.CalledProcessError:
            return False
        return True

    def add_output(self):
        before = {output.name for output in self.outputs()}
        self.swaymsg("create_output")
        if not wait_until(lambda: {output.name for output in self.outputs()} - before, 10):
            raise AssertionError("sway added no output")
        return next(output for output in self.outputs() if output.name not in before)

    def remove_output(self, name):
        if self.BACKEND != "x11":
            raise CannotTell(f"sway's {self.BACKEND} backend cannot take an output away")
        self.compositor.remove_output(name)

    def screenshot(self, output=None):
        return self.compositor.screenshot(output)

    def windows(self, title):
        """The ids of the visible toplevels whose title matches (layer-shell surfaces, which
        sway keeps out of its tree, are not windows here)."""
        found = []

        def visit(node):
            if node.get("pid") and node.get("visible") and re.search(title, node.get("name") or ""):
                found.append(str(node["id"]))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                visit(child)

        visit(json.loads(self.swaymsg("-t", "get_tree", "-r")))
        return found

    # Input.

    def key(self, name):
        # wtype's keyboard exists only while it runs: it waits before typing, so that the
        # client has taken the keyboard up.
        result = subprocess.run(["wtype", "-s", "300", "-k", name], env=self.env, capture_output=True, text=True,
                                timeout=wayland_harness.LIMIT)
        if result.returncode != 0:
            raise AssertionError(f"wtype -k {name}: {result.stderr.strip()}")

    def _step(self, *words):
        """One step of the virtual pointer, answered once sway has had its events."""
        self._pointer.stdin.write(" ".join(map(str, words)) + "\n")
        self._pointer.stdin.flush()
        ready, _, _ = select.select([self._pointer.stdout], [], [], STEP_LIMIT)
        answer = self._pointer.stdout.readline().strip() if ready else "no answer"
        if answer != "ok":
            raise AssertionError(f"virtual pointer, {' '.join(map(str, words))}: {answer}")

    def _layout(self):
        outputs = self.outputs()
        return (min(o.x for o in outputs), min(o.y for o in outputs), max(o.x + o.width for o in outputs),
                max(o.y + o.height for o in outputs))

    def click(self):
        self._step("click")

    def press(self):
        self._step("press")

    def release(self):
        self._step("release")

    def move_to(self, x, y):
        left, top, right, bottom = self._layout()
        self._step("abs", x - left, y - top, right - left, bottom - top)
        self._at = (x, y)

    def move_by(self, dx, dy):
        self._step("rel", dx, dy)
        left, top, right, bottom = self._layout()
        x, y = self._at
        self._at = (min(max(x + dx, left), right - 1), min(max(y + dy, top), bottom - 1))

    def pointer(self):
        return self._at

    # The cursor.

    def _background(self, colour):
        """Sets the desktop's background colour and waits until it shows beside the cursor."""
        self.swaymsg("output * bg #%02x%02x%02x solid_color" % colour)
        x, y = self._at
        if not wait_until(lambda: self.screenshot().pixel(x - 60, y) == colour, 10):
            raise AssertionError(f"the background did not turn {colour}")

    def _learn_cursor(self):
        first = self.outputs()[0]
        self.move_to(first.x + first.width // 2, first.y + first.height // 2)
        x, y = self._at
        self._background(BLACK)
        over_black = self.screenshot()
        self._background(MAGENTA)
        over_magenta = self.screenshot()
        self._cursor = {}
        for dx in CURSOR_BOX:
            for dy in CURSOR_BOX:
                colour = over_magenta.pixel(x + dx, y + dy)
                if colour == over_black.pixel(x + dx, y + dy) and colour not in (MAGENTA, BLACK):
                    self._cursor[(dx, dy)] = colour
        if len(self._cursor) < 20:
            raise AssertionError(f"sway's cursor could not be seen ({len(self._cursor)} opaque pixels)")

    def cursor_shows(self):
        shot = self.screenshot()
        x, y = self._at
        inside = [(dx, dy, colour) for (dx, dy), colour in self._cursor.items()
                  if 0 <= x + dx < shot.width and 0 <= y + dy < shot.height]
        seen = sum(shot.pixel(x + dx, y + dy) == colour for dx, dy, colour in inside)
        return seen > 0.5 * len(inside)

    # What sway has beyond the interface, for checks of sway alone.

    def remove_wallpaper(self):
        """Ends swaybg, which sway started for the background colour."""
        self.compositor.stop_wallpaper()

    def signal_compositor(self, name):
        self.compositor.signal_compositor(name)

    def xwayland_display(self):
        """The display of sway's XWayland, opened to clients of this harness's user (XWayland
        lets in its own user only)."""
        said = self.compositor.runtime / "xwayland-display"
        self.swaymsg("exec", f"xhost +si:localuser:{getpass.getuser()} >/dev/null && echo $DISPLAY > {said}.new "
                             f"&& mv {said}.new {said}")
        if not wait_until(lambda: said.exists(), 15):
            raise CannotTell("sway's XWayland did not come up, or xhost failed")
        return said.read_text().strip()


class SwayX11Driver(SwayDriver):
    """Sway on its x11 backend: each output a window on a private Xvfb, which can be taken away
    (remove_output). The cursor is drawn into the picture here too (software cursors forced)."""

    NAME = "sway (x11 backend)"
    BACKEND = "x11"
