"""The GNOME driver: GNOME Shell 43 headless (`--headless --wayland --virtual-monitor WxH`, one a
monitor), run by a scratch user with a session bus and a private system bus (the shell dies at
start without one), where a display manager's stand-in answers Version (else the shell builds
no lock screen). The shell runs without XWayland (--no-x11): the checks need no X client, and an
XWayland would take the first free X display, one that other harnesses may be about to use.

Everything goes through D-Bus, called as the user by the session's helper (dbus_helper.py):
screenshots by org.gnome.Shell.Screenshot (the helper first owns the name of GNOME's desktop
portal, org.freedesktop.impl.portal.desktop.gnome, which every shell from 43 to 50 lets take
them; 50 no longer lets org.gnome.Screenshot), the outputs from org.gnome.Mutter.DisplayConfig, input through one
org.gnome.Mutter.RemoteDesktop session for the whole run. Its devices appear on first use and
that first event is lost: the driver sends a harmless one (Shift) before any check.

The remote pointer moves by relative steps only (absolute motion needs a screen cast): move_to
first pushes the pointer into the first output's bottom left corner, then steps from there.

When Mutter tells a new window where the pointer is differs between releases (43: with the
pointer's first motion after the window maps; 48: as it maps). The driver learns it at start
from a window of key_logger (MORL_KEY_LOGGER) mapped under the pointer: where that window's
pointer enter put the pointer, the place before or after a first motion, tells which."""
import subprocess

from desktop_session import DesktopSession
from display_harness import kill, wait_until
from driver import Driver, Output
from key_log import BLUE, KEY_LOGGER, KeyLog
from key_names import keysym
from wayland_harness import Image

SOCKET = "morl-gnome"
DEFAULT = ((1280, 720),)
BTN_LEFT = 0x110
SHELL = ("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot")
REMOTE = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop")
SHELL_PROPERTIES = ("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties")
SESSION_INTERFACE = "org.gnome.Mutter.RemoteDesktop.Session"
DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                  "org.gnome.Mutter.DisplayConfig")
# The lock screen: the shell serves it as org.gnome.Shell.ScreenShield; org.gnome.ScreenSaver is
# the shell's small proxy for it, started by the bus on demand, whose signals clients hear.
SCREEN_SHIELD = "org.gnome.Shell.ScreenShield"
SCREEN_SAVER = ("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver")
# A name on the screenshot allow list of every shell from 43 on.
SCREENSHOT_CALLER = "org.freedesktop.impl.portal.desktop.gnome"
PROBE_STEP = 3  # the probe's first motion, in pixels to the right


class GnomeShell(DesktopSession):
    SYSTEM_BUS = True

    def __init__(self, monitors):
        super().__init__("morlgnome")
        self.monitors = monitors
        self.shell = None

    def _start(self):
        self.helper = self.dbus_helper()
        self.helper.request("serve_display_manager", "43.0")
        command = ["gnome-shell", "--headless", "--wayland", "--no-x11", "--wayland-display", SOCKET]
        for width, height in self.monitors:
            command += ["--virtual-monitor", f"{width}x{height}"]
        log = open(self.runtime.parent / f"{self.name}.log", "w")  # read when the shell will not start
        self.shell = self.run_as_user(command, {"XDG_SESSION_TYPE": "wayland", "GSETTINGS_BACKEND": "memory"},
                                      stdout=log, stderr=log)
        log.close()
        self.wait_for_socket(SOCKET, "gnome-shell", self.shell)
        # The shell is ready for the checks once it offers what the driver calls.
        for name in (SHELL[0], REMOTE[0], DISPLAY_CONFIG[0], SCREEN_SHIELD):
            self.wait_for_name(name, "gnome-shell")
        # A user's session starts the lock screen's proxy at login (the settings daemon asks it).
        self.helper.request("call", "session", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "StartServiceByName", "su", [SCREEN_SAVER[0], 0])
        self.wait_for_name(SCREEN_SAVER[0], "the lock screen's proxy")
        self.helper.request("own", SCREENSHOT_CALLER)
        # The shell opens its overview once it has started, and the overview takes the keys:
        # the driver closes it, as a user would, before any check.
        wait_until(lambda: self.overview_active(), 10)
        self.set_overview(False)
        if not wait_until(lambda: not self.overview_active(), 10):
            raise RuntimeError("the overview did not close")

    def overview_active(self):
        return self.helper.request("call", "session", *SHELL_PROPERTIES, "Get", "ss", ["org.gnome.Shell", "OverviewActive"])

    def set_overview(self, active):
        self.helper.request("call", "session", *SHELL_PROPERTIES, "Set", "ssv", ["org.gnome.Shell", "OverviewActive", active])


class GnomeDriver(Driver):
    """pointer_enters_with_first_motion is learnt at start (Mutter 43: true, 48: false)."""

    NAME = "gnome"
    OWN_USER = "the desktop's"
    PROGRAMS = ("gnome-shell", "dbus-daemon", "/usr/bin/python3")
    PYTHON_MODULES = ("dbus", "gi")
    ENVIRONMENT = (("MORL_KEY_LOGGER", "names the window that tells when the pointer enters"),)

    def __init__(self, monitors=None):
        super().__init__(monitors)
        self.session = None
        self._remote = None
        self._at = (0, 0)
        self._shots = 0
        self.pointer_enters_with_first_motion = None

    def start(self):
        self.session = GnomeShell(self.monitors or DEFAULT).__enter__()
        try:
            self.env = self.session.client_env(SOCKET)
            self._start_input()
            self.pointer_enters_with_first_motion = self._pointer_enters_with_first_motion()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        if self.session:
            self.session.__exit__(None, None, None)
            self.session = None

    def call(self, target, method, signature="", *args, bus="session"):
        """A method call as the desktop's user; a refused call fails the check."""
        return self.session.helper.request("call", bus, *target, method, signature, list(args))

    # Outputs and screenshots.

    def outputs(self):
        _, monitors, logical, _ = self.call(DISPLAY_CONFIG, "GetCurrentState")
        sizes = {}
        for (connector, *_), modes, _ in monitors:
            for mode in modes:
                if mode[6].get("is-current"):
                    sizes[connector] = (mode[1], mode[2])
        found = [Output(names[0][0], x, y, *sizes[names[0][0]]) for x, y, _, _, _, names, _ in logical]
        return sorted(found, key=lambda output: (output.x, output.y))

    def screenshot(self, output=None):
        self._shots += 1
        png = self.session.runtime / f"shot-{self._shots}.png"
        ppm = self.session.runtime / f"shot-{self._shots}.ppm"
        if output:
            area = self.output(output)
            done, _ = self.call(SHELL, "ScreenshotArea", "iiiibs", area.x, area.y, area.width, area.height, False,
                                str(png))
        else:
            done, _ = self.call(SHELL, "Screenshot", "bbs", False, False, str(png))
        if not done:
            raise AssertionError("GNOME Shell took no screenshot")
        self.session.helper.request("png_to_ppm", str(png), str(ppm))
        try:
            return Image(ppm.read_bytes())
        finally:
            png.unlink()
            ppm.unlink()

    # Input.

    def _start_input(self):
        path = self.call(REMOTE, "CreateSession")
        self._remote = ("org.gnome.Mutter.RemoteDesktop", path, SESSION_INTERFACE)
        self.call(self._remote, "Start")
        # The devices (a keyboard, a pointer) appear with their first event, which is lost:
        # Shift and a step of the pointer, which nothing minds.
        for pressed in (True, False):
            self.call(self._remote, "NotifyKeyboardKeysym", "ub", keysym("Shift_L"), pressed)
        for step in (1.0, -1.0):
            self.call(self._remote, "NotifyPointerMotionRelative", "dd", step, 0.0)

    def _pointer_enters_with_first_motion(self):
        """Maps key_logger's window under the pointer (filling the output: wherever the shell
        places windows, it is under the pointer), moves the pointer PROBE_STEP to the right
        and reads where the window's pointer enter put it: where the pointer stood (the enter
        came as the window mapped) or where the motion took it (it came with the motion)."""
        first = self.outputs()[0]
        self.move_to(first.x + first.width // 2, first.y + first.height // 2)
        at_map = self._at
        window = self.launch(KEY_LOGGER, "--fullscreen", stdout=subprocess.PIPE)
        try:
            log = KeyLog(window)
            if not log.wait_for("ready"):
                raise RuntimeError("key_logger did not show")
            corner = None

            def corner_seen():
                nonlocal corner
                corner = self._blue_corner(first, at_map)
                return corner is not None
            if not wait_until(corner_seen, 10):
                shot = self.screenshot(first.name)
                blue = [(x, y) for x in range(0, shot.width, 8) for y in range(0, shot.height, 8)
                        if shot.pixel(x, y) == BLUE]
                where = f"from {blue[0]} to {blue[-1]}" if blue else "nowhere"
                raise RuntimeError(f"key_logger's window did not come under the pointer at {at_map}: it shows {where}")
            self.move_by(PROBE_STEP, 0)
            if not wait_until(lambda: log.pointer("enter"), 10):
                raise RuntimeError(f"the pointer never entered key_logger's window: {log.read()}")
            entered = log.pointer("enter")
            places = {(at_map[0] - corner[0], at_map[1] - corner[1]): False,
                      (at_map[0] + PROBE_STEP - corner[0], at_map[1] - corner[1]): True}
            if entered not in places:
                raise RuntimeError(f"the pointer entered key_logger's window at {entered}, neither of {list(places)}")
            return places[entered]
        finally:
            kill(window)
            window.stdout.close()
            if not wait_until(lambda: self._blue_corner(first, at_map) is None, 10):
                raise RuntimeError("key_logger's window stayed")

    def _blue_corner(self, output, point):
        """The top left corner, on the whole screen, of key_logger's window where it covers
        the point, or None."""
        shot = self.screenshot(output.name)
        x, y = point[0] - output.x, point[1] - output.y
        if shot.pixel(x, y) != BLUE:
            return None
        left, top = x, y
        while left > 0 and shot.pixel(left - 1, y) == BLUE:
            left -= 1
        while top > 0 and shot.pixel(x, top - 1) == BLUE:
            top -= 1
        return output.x + left, output.y + top

    def key(self, name):
        for pressed in (True, False):
            self.call(self._remote, "NotifyKeyboardKeysym", "ub", keysym(name), pressed)

    def press(self):
        self.call(self._remote, "NotifyPointerButton", "ib", BTN_LEFT, True)

    def release(self):
        self.call(self._remote, "NotifyPointerButton", "ib", BTN_LEFT, False)

    def move_by(self, dx, dy):
        self.call(self._remote, "NotifyPointerMotionRelative", "dd", float(dx), float(dy))
        outputs = self.outputs()
        x, y = self._at
        self._at = (min(max(x + dx, min(o.x for o in outputs)), max(o.x + o.width for o in outputs) - 1),
                    min(max(y + dy, min(o.y for o in outputs)), max(o.y + o.height for o in outputs) - 1))

    def move_to(self, x, y):
        # From the first output's bottom left corner: the top left one is the hot corner, which
        # opens the overview.
        first = min(self.outputs(), key=lambda output: (output.x, output.y))
        self.call(self._remote, "NotifyPointerMotionRelative", "dd", 0.0, 100000.0)
        self.call(self._remote, "NotifyPointerMotionRelative", "dd", -100000.0, 0.0)
        self._at = (first.x, first.y + first.height - 1)
        self.move_by(x - self._at[0], y - self._at[1])

    def pointer(self):
        return self._at

    # What GNOME has beyond the interface, for checks of GNOME alone.

    def lock(self):
        self.call(SCREEN_SAVER, "Lock")

    def overview_active(self):
        return self.session.overview_active()

    def locked(self):
        return bool(self.call(SCREEN_SAVER, "GetActive"))
