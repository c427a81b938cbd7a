"""The KWin driver: KWin (KDE Plasma's compositor) on its virtual backend, one or more outputs of
one size side by side, without its lock screen, run by a scratch user with a session bus of its
own. Where KWin composites without OpenGL (KWin 6 with no render node) its screenshot effect is
not supported and org.kde.KWin.ScreenShot2 does not exist: the driver asks KWin at start
(org.kde.kwin.Effects.isEffectSupported) and then runs it again on its X11-windowed backend on
an Xvfb of its own, each output a window that xwd reads (kwin_output_windows).

Debian's kwin_wayland carries a file capability that exec refuses here: the session runs a plain
copy of it (a copy has no capability). With KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWin offers its
fake input to clients of its user: the project's kwin_fake_input (MORL_KWIN_FAKE_INPUT) runs as
that user for the whole run, as a user's mouse and keyboard do (KWin's pointer exists only while
it is connected). With KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 anyone on the bus may take
screenshots: org.kde.KWin.ScreenShot2 sends the picture through a pipe, called as the user by the
session's helper (dbus_helper.py).

KWin's pointer follows every pointer of its seat: on the X11-windowed backend the Xvfb's pointer
too, which rests outside KWin's windows once they are matched to the outputs."""
import os
import select
import shutil
import subprocess

from desktop_session import DesktopSession
from display_harness import wait_until
from driver import CannotTell, Driver, Output
from key_names import evdev_code
from kwin_output_windows import OutputWindows, missing_programs
from scratch_user import LIMIT
from wayland_harness import Image

SOCKET = "morl-kwin"
DEFAULT = ((1280, 720),)
SCREENSHOT = ("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2")
EFFECTS = ("org.kde.KWin", "/Effects", "org.kde.kwin.Effects")
KWIN = ("org.kde.KWin", "/KWin", "org.kde.KWin")
# The QImage formats of 32 bits a pixel that KWin sends: blue, green, red, alpha in memory.
FOUR_BYTE_FORMATS = {4, 5, 6}


class KWin(DesktopSession):
    """One run of KWin: on its virtual backend, or with windows (an OutputWindows) on its
    X11-windowed backend."""

    def __init__(self, monitors, fake_input, windows=None):
        super().__init__("morlkwin")
        self.monitors = monitors
        self.fake_input_program = fake_input
        self.fake_input = None
        self.windows = windows

    def _start(self):
        width, height = self.monitors[0]
        copy = self.home / "kwin_wayland"
        shutil.copy(shutil.which("kwin_wayland"), copy)
        self._give_to_user(copy, "755")
        env = {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1", "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
               "QT_QPA_PLATFORM": "wayland", "XDG_SESSION_TYPE": "wayland"}
        backend = ["--virtual"]
        if self.windows:
            self.windows.start()
            backend = ["--x11-display", self.windows.x_display]
            env["DISPLAY"] = self.windows.x_display
        log = open(self.runtime.parent / f"{self.name}.log", "w")  # read when KWin will not start
        kwin = self.run_as_user(
            [str(copy), "--socket", SOCKET, *backend, "--width", str(width), "--height", str(height),
             "--output-count", str(len(self.monitors)), "--no-lockscreen"], env, stdout=log, stderr=log)
        log.close()
        self.wait_for_socket(SOCKET, "kwin_wayland", kwin)
        self.helper = self.dbus_helper()
        self.wait_for_name("org.kde.KWin", "kwin_wayland")
        program = self.home / "kwin_fake_input"
        shutil.copy(self.fake_input_program, program)
        self._give_to_user(program, "755")
        self.fake_input = self.run_as_user([str(program), "-"], {"WAYLAND_DISPLAY": SOCKET},
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def __exit__(self, *exc):
        if self.fake_input:
            self.fake_input.stdin.close()
        try:
            super().__exit__(*exc)
        finally:
            if self.windows:
                self.windows.stop()

    def call(self, target, method, signature="", *args):
        return self.helper.request("call", "session", *target, method, signature, list(args))

    def screenshot_effect_supported(self):
        """Whether KWin can run its screenshot effect (the one behind ScreenShot2) with the
        compositing it does; once it can, the effect is loaded before the answer. KWin's
        effects come on the bus a little after KWin itself."""
        supported = None

        def asked():
            nonlocal supported
            try:
                supported = self.call(EFFECTS, "isEffectSupported", "s", "screenshot")
            except AssertionError:  # not on the bus yet
                return False
            return True
        if not wait_until(asked, LIMIT, step=0.1):
            raise RuntimeError("KWin's effects did not come on the bus")
        if supported and not wait_until(lambda: self.call(EFFECTS, "isEffectLoaded", "s", "screenshot"), LIMIT):
            raise RuntimeError("KWin did not load its screenshot effect")
        return supported

    def active_output(self):
        return self.call(KWIN, "activeOutputName")

    def step(self, *words):
        """One step of the fake input, answered once KWin has had its events."""
        self.fake_input.stdin.write(" ".join(map(str, words)) + "\n")
        self.fake_input.stdin.flush()
        ready, _, _ = select.select([self.fake_input.stdout], [], [], LIMIT)
        answer = self.fake_input.stdout.readline().strip() if ready else ""
        if answer != "ok":
            raise AssertionError(f"kwin_fake_input, {' '.join(map(str, words))}: {answer or 'no answer'}")


class KWinDriver(Driver):
    NAME = "kwin"

    OWN_USER = "the desktop's"
    PROGRAMS = ("kwin_wayland", "dbus-daemon", "wayland-info", "/usr/bin/python3")
    PYTHON_MODULES = ("dbus",)
    ENVIRONMENT = (("MORL_KWIN_FAKE_INPUT", "names KWin's input tool (built with plasma-wayland-protocols)"),)

    def __init__(self, monitors=None):
        super().__init__(monitors)
        if self.monitors and len(set(self.monitors)) > 1:
            raise CannotTell("KWin's virtual outputs all have one size")
        self.session = None
        self._at = (0, 0)
        self._shots = 0

    def start(self):
        monitors, fake_input = self.monitors or DEFAULT, os.environ["MORL_KWIN_FAKE_INPUT"]
        self.session = KWin(monitors, fake_input).__enter__()
        try:
            if not self.session.screenshot_effect_supported():
                self.stop()
                missing = missing_programs()
                if missing:
                    raise CannotTell(f"KWin takes no screenshots here, and its X11-windowed backend needs "
                                     f"{' '.join(missing)}")
                self.session = KWin(monitors, fake_input, OutputWindows(monitors)).__enter__()
            self.env = self.session.client_env(SOCKET)
            if self.session.windows:
                self.session.windows.arrange(self.outputs(), self.session.active_output)
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        if self.session:
            session, self.session = self.session, None
            session.__exit__(None, None, None)

    # Outputs and screenshots.

    def outputs(self):
        """The outputs as xdg-output tells them (their names and places in the layout)."""
        result = subprocess.run(["wayland-info", "-i", "zxdg_output_manager_v1"], env=self.env, capture_output=True,
                                text=True, timeout=LIMIT)
        if result.returncode != 0:
            raise AssertionError(f"wayland-info: {result.stderr.strip()}")
        found, current = [], {}
        for line in result.stdout.splitlines():
            words = line.split()
            if line.strip().startswith("name:") and len(words) == 2:
                current = {"name": words[1].strip("'\"")}
            elif line.strip().startswith("logical_x:"):
                current["x"], current["y"] = int(words[1].rstrip(",")), int(words[3])
            elif line.strip().startswith("logical_width:"):
                current["width"], current["height"] = int(words[1].rstrip(",")), int(words[3])
                found.append(Output(current["name"], current["x"], current["y"], current["width"], current["height"]))
        if not found:
            raise AssertionError(f"wayland-info told no outputs:\n{result.stdout}")
        return sorted(found, key=lambda output: (output.x, output.y))

    def screenshot(self, output=None):
        if self.session.windows:
            return self.session.windows.screenshot(output)
        self._shots += 1
        raw = self.session.runtime / f"shot-{self._shots}.raw"
        options = {"native-resolution": True}
        if output:
            info = self.session.helper.request("capture", *SCREENSHOT, "CaptureScreen", "sa{sv}h", [output, options], str(raw))
        else:
            outputs = self.outputs()
            left, top = min(o.x for o in outputs), min(o.y for o in outputs)
            right, bottom = max(o.x + o.width for o in outputs), max(o.y + o.height for o in outputs)
            info = self.session.helper.request("capture", *SCREENSHOT, "CaptureArea", "iiuua{sv}h",
                                               [left, top, right - left, bottom - top, options], str(raw))
        try:
            data = raw.read_bytes()
        finally:
            raw.unlink()
        width, height, stride = info["width"], info["height"], info["stride"]
        if info.get("format") not in FOUR_BYTE_FORMATS or len(data) < stride * height:
            raise AssertionError(f"KWin sent a picture this driver cannot read: {info}, {len(data)} bytes")
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]
            for channel, source in ((0, 2), (1, 1), (2, 0)):
                rgb[y * width * 3 + channel:(y + 1) * width * 3:3] = row[source::4]
        return Image(b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb))

    # Input.

    def key(self, name):
        self.session.step("key", evdev_code(name))

    def click(self):
        self.session.step("click")

    def press(self):
        self.session.step("press")

    def release(self):
        self.session.step("release")

    def move_to(self, x, y):
        self.session.step("abs", x, y)
        self._at = (x, y)

    def move_by(self, dx, dy):
        self.session.step("rel", dx, dy)
        outputs = self.outputs()
        x, y = self._at
        self._at = (min(max(x + dx, min(o.x for o in outputs)), max(o.x + o.width for o in outputs) - 1),
                    min(max(y + dy, min(o.y for o in outputs)), max(o.y + o.height for o in outputs) - 1))

    def pointer(self):
        return self._at
