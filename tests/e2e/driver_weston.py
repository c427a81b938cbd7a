"""The weston driver: weston 10 on its headless backend (the pixman renderer, one output of
1280x720), run by a scratch user. Headless weston has no seat: no key, click or move can be
sent, so the checks that need input are skipped on it (CannotTell). Screenshots come from
weston-screenshooter (weston's screenshot protocol, offered with --debug), which writes a PNG
into its working folder; the session's helper reads it."""
import shutil
import subprocess

from desktop_session import DesktopSession
from driver import CannotTell, Driver, Output
from scratch_user import LIMIT, privilege
from wayland_harness import Image

SOCKET = "morl-weston"
SIZE = (1280, 720)


class Weston(DesktopSession):
    def __init__(self):
        super().__init__("morlweston")
        self.shots = None

    def _start(self):
        width, height = SIZE
        log = open(self.runtime.parent / f"{self.name}.log", "w")  # read when weston will not start
        weston = self.run_as_user(["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={width}",
                                   f"--height={height}", f"--socket={SOCKET}", "--idle-time=0", "--debug"], {},
                                  stdout=log, stderr=log)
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

    @classmethod
    def available(cls):
        if privilege() is None:
            return "making the compositor's user needs root or sudo -n"
        for program in ("weston", "weston-screenshooter", "dbus-daemon", "/usr/bin/python3"):
            if not shutil.which(program):
                return f"{program} is not installed"
        if subprocess.run(["/usr/bin/python3", "-c", "import dbus, gi"], capture_output=True).returncode != 0:
            return "Debian's python3-dbus and python3-gi are not installed"
        return None

    def __init__(self, monitors=None):
        super().__init__(monitors)
        if monitors:
            raise CannotTell("the driver runs weston with one output")
        self.session = None

    def start(self):
        self.session = Weston().__enter__()
        self.env = self.session.client_env(SOCKET)
        return self

    def stop(self):
        if self.session:
            self.session.__exit__(None, None, None)
            self.session = None

    def outputs(self):
        return [Output("headless", 0, 0, *SIZE)]

    def screenshot(self, output=None):
        return self.session.screenshot()

    def _no_seat(self, *_):
        raise CannotTell("headless weston has no seat: no input can be sent")

    key = press = release = click = move_to = move_by = pointer = _no_seat
