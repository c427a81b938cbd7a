"""The weston driver: weston with its desktop shell (the pixman renderer, one output of
1280x720), run by a scratch user on its x11 backend: its output is a window on a private Xvfb,
and the X server's keyboard and pointer make weston's seat, as a user's devices do (its
headless backend has no seat; see below). No key, click or move is sent, so the checks that
need input are skipped (CannotTell). Screenshots come from weston-screenshooter (weston's screenshot protocol, offered
with --debug), which writes a PNG into its working folder; the session's helper reads it.

What weston 14's desktop shell does with a fullscreen toplevel (read in its source, and seen):
it maps the surface at the output's corner, above the panel; at the surface's next commit it
takes the fullscreen place back and, for each seat, activates the surface, which places it
again. Without a seat nothing places it again: from its second frame on, the surface stands
where a new window would (under the panel, at y=32) and the panel shows over the output's top.
No request of the client changes that. weston 10 keeps the first place."""
import subprocess

import display_harness as display
import wayland_info
from desktop_session import DesktopSession
from driver import CannotTell, Driver
from scratch_user import LIMIT
from wayland_harness import Image

SOCKET = "morl-weston"
SIZE = (1280, 720)
BACKENDS = ("x11", "headless")
XVFB_NUMBERS = range(340, 380)  # the x11 backend's Xvfb, away from the other harnesses' numbers


class Weston(DesktopSession):
    def __init__(self, backend="x11"):
        super().__init__("morlweston")
        if backend not in BACKENDS:
            raise ValueError(f"no weston backend {backend}")
        self.backend = backend
        self.shots = None
        self._xvfb = None

    def __exit__(self, *exc):
        try:
            super().__exit__(*exc)
        finally:
            xvfb, self._xvfb = self._xvfb, None
            if xvfb:
                display.stop(xvfb.pid)
                display.kill(xvfb)

    def _start(self):
        width, height = SIZE
        extra = {}
        if self.backend == "x11":
            # Larger than weston's window, which stands at its corner: the X pointer, at the
            # centre, is outside it and moves nothing in weston.
            x_display, self._xvfb = display.first_xvfb(XVFB_NUMBERS, (2 * width, 2 * height))
            extra["DISPLAY"] = x_display
        log = open(self.runtime.parent / f"{self.name}.log", "w")  # read when weston will not start
        weston = self.run_as_user(["weston", f"--backend={self.backend}-backend.so", "--use-pixman",
                                   f"--width={width}", f"--height={height}", f"--socket={SOCKET}", "--idle-time=0",
                                   "--debug"], extra, stdout=log, stderr=log)
        log.close()
        self.wait_for_socket(SOCKET, "weston", weston)
        self.helper = self.dbus_helper()
        self.shots = self.home / "shots"
        self.shots.mkdir()
        self._give_to_user(self.shots)

    def screenshot(self):
        """The whole output, taken as the user (weston answers its own user's screenshooter)."""
        for old in self.shots.iterdir():
            old.unlink()
        taken = subprocess.run(self._as_user(["sh", "-c", f"cd {self.shots} && weston-screenshooter"],
                                             self.user_env({"WAYLAND_DISPLAY": SOCKET})),
                               capture_output=True, text=True, timeout=LIMIT)
        pictures = list(self.shots.glob("*.png"))
        if taken.returncode != 0 or len(pictures) != 1:
            raise AssertionError(f"weston-screenshooter ({taken.returncode}): {taken.stderr.strip()}")
        ppm = self.shots / "shot.ppm"
        self.helper.request("png_to_ppm", str(pictures[0]), str(ppm))
        return Image(ppm.read_bytes())


class WestonDriver(Driver):
    NAME = "weston"
    BACKEND = "x11"

    SENDS_INPUT = False
    OWN_USER = "the compositor's"
    PROGRAMS = ("weston", "weston-screenshooter", "dbus-daemon", "/usr/bin/python3", "wayland-info", "Xvfb")
    PYTHON_MODULES = ("dbus", "gi")

    def __init__(self, monitors=None):
        super().__init__(monitors)
        if monitors:
            raise CannotTell("the driver runs weston with one output")
        self.session = None

    def start(self):
        self.session = Weston(self.BACKEND).__enter__()
        self.env = self.session.client_env(SOCKET)
        return self

    def stop(self):
        if self.session:
            self.session.__exit__(None, None, None)
            self.session = None

    def outputs(self):
        return wayland_info.outputs(self.env)

    def screenshot(self, output=None):
        return self.session.screenshot()

    def _no_input(self, *_):
        raise CannotTell("the weston driver sends no input")

    key = press = release = click = move_to = move_by = pointer = _no_input

