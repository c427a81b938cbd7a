"""Debian's MATE screen-saver daemon (mate-screensaver) run as a desktop user runs it, for the
end-to-end check of morl as its theme: an unprivileged user of our own with a scratch HOME, an
Xvfb of our own, the user's own session bus and PulseAudio server (a null sink whose monitor we
record), the user's runtime folder /run/user/UID as logind would make it, and the daemon started
as that user with Morl chosen through gsettings. Everything is ended and deleted afterwards.

What the daemon does, learnt here:
- it lists savers by the desktop entries in $XDG_DATA_DIRS/applications/screensavers/ (its menu
  mate-screensavers.menu takes the category Screensaver); a theme's id is the entry's file
  name in that menu, "screensavers-" and the name without ".desktop": "screensavers-morl";
- it runs a theme only when its program lies in one of its folders of hacks
  (/usr/lib/mate-screensaver/mate-screensaver, /usr/libexec/xscreensaver, ...): an entry whose
  Exec names a program anywhere else leaves the screen blank ("Setting command for job:
  'NULL'" in its debug output). So the copy under test goes where the package puts morl,
  /usr/libexec/xscreensaver, under a name of this run's own, so that neither an installed Morl
  stands in for it nor it for an installed one, and is deleted afterwards;
- gsettings org.mate.screensaver chooses it: mode 'single', themes ['screensavers-morl'];
  lock-enabled false leaves no lock behind, so input ends the saver;
- it runs the entry's Exec line with the window in $XSCREENSAVER_WINDOW ("0x...") and a short
  environment: DISPLAY, HOME, XSCREENSAVER_WINDOW and, where set, PATH, SESSION_MANAGER,
  XAUTHORITY, XAUTHLOCALHOSTNAME, LANG, LANGUAGE and DBUS_SESSION_BUS_ADDRESS; no
  XDG_RUNTIME_DIR and no PULSE_SERVER, so a hack finds the user's sound server only through
  /run/user/UID, or through ~/.config/pulse/client.conf where the user named it there;
- mate-screensaver-preferences runs the chosen theme in its preview box, a child window of its
  ordinary (managed) dialog "Screensaver Preferences", the same way (the same command, the
  same short environment); it runs headless on an Xvfb without a window manager;
- settings are read through dconf, whose service the session bus starts, and
  mate-screensaver-command talks to the daemon over that bus.

The daemon runs in a session of its own (start_new_session: setsid before runuser), so a hack
stopped in an orphaned process group cannot take SIGHUP from ours. Creating the user and
/run/user/UID needs root: we are root (as in CI) or may use `sudo -n`; otherwise the check is
skipped with the reason (`privilege()` says which).
"""
import os
import re
import subprocess
import time
from pathlib import Path

import display_harness as display
import pulse_harness
from scratch_user import LIMIT, ScratchUser, privilege  # noqa: F401  (privilege: the checks ask it)

XVFB_NUMBERS = range(260, 300)
SIZE = display.DEFAULT_SIZE
THEME = "screensavers-morl"
RUNTIME_BASE = Path("/run/user")
HACKS = Path("/usr/libexec/xscreensaver")
# What the daemon passes on to its hacks besides XSCREENSAVER_WINDOW, DISPLAY and HOME.
PASSED_ON = ("PATH", "SESSION_MANAGER", "XAUTHORITY", "XAUTHLOCALHOSTNAME", "LANG", "LANGUAGE",
             "DBUS_SESSION_BUS_ADDRESS")


class MateSession(ScratchUser):
    """One user's session with the daemon; use as a context manager."""

    def __init__(self, program):
        super().__init__("morlmate")
        self.program = program  # the morl under test, copied into HACKS
        self.hack = None  # the copy
        self.made_hacks = False
        self.xvfb = None
        self.bus = None
        self.daemon = None
        self.display = None
        self.runtime = None
        self.made_runtime_base = False
        self.log = None
        self.bus_log = None
        self.preferences = None

    # Setup and teardown.

    def _set_up(self):
        self._prepare_user()
        self._start_xvfb()
        self._start_bus()
        self._start_pulse()
        self._choose_morl()
        self._start_daemon()

    def __exit__(self, *exc):
        if self.daemon:
            self._end(self.daemon, lambda: self.command("--exit", check=False))
            self.daemon = None
        if self.bus:
            self._end(self.bus)
            self.bus = None
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)
            self.xvfb = None
        home = self.home
        # The user's pulseaudio (a daemon of its own) and dconf-service end with the user.
        self._remove_user(self.runtime)
        if self.hack:
            self._as_root(["rm", "-f", str(self.hack)])
            self.hack = None
        if self.made_hacks:
            self._as_root(["rmdir", str(HACKS)])
            self.made_hacks = False
        if self.made_runtime_base:
            self._as_root(["rmdir", str(RUNTIME_BASE)])
            self.made_runtime_base = False
        if home:
            if self.preferences:
                self.preferences.wait(timeout=10)  # runuser, once the user's processes have gone
                self.preferences = None
            for suffix in (".log", ".bus.log", ".preferences.log"):
                log = home.with_name(home.name + suffix)
                log.unlink(missing_ok=True)

    def _prepare_user(self):
        self._make_user("morl-mate-home-")
        self.log = self.home.with_name(self.home.name + ".log")
        self.bus_log = self.home.with_name(self.home.name + ".bus.log")
        if not HACKS.is_dir():
            made = self._as_root(["mkdir", "-p", "-m", "755", str(HACKS)])
            if made.returncode != 0:
                raise RuntimeError(f"mkdir {HACKS}: {made.stderr.strip()}")
            self.made_hacks = True
        self.hack = HACKS / f"morl-{self.name}"
        copied = self._as_root(["install", "-m", "755", str(self.program), str(self.hack)])
        if copied.returncode != 0:
            self.hack = None
            raise RuntimeError(f"copying {self.program} to {HACKS}: {copied.stderr.strip()}")
        # The entry Morl's package installs, with the copy under test in its Exec line.
        savers = self.home / "share" / "applications" / "screensavers"
        savers.mkdir(parents=True)
        entry = (Path(__file__).resolve().parents[2] / "packaging" / "debian" / "screensaver.desktop").read_text()
        entry = re.sub(r"^(Exec|TryExec)=/usr/libexec/xscreensaver/morl\b", rf"\1={self.hack}", entry, flags=re.M)
        if f"Exec={self.hack} --root" not in entry:
            raise RuntimeError(f"the desktop entry has no Exec line to point at the copy under test:\n{entry}")
        (savers / "morl.desktop").write_text(entry)
        self._give_to_user(self.home)
        # The runtime folder logind makes at login: /run/user/UID, the user's own, mode 0700.
        if not RUNTIME_BASE.is_dir():
            made = self._as_root(["mkdir", "-m", "755", str(RUNTIME_BASE)])
            if made.returncode != 0:
                raise RuntimeError(f"mkdir {RUNTIME_BASE}: {made.stderr.strip()}")
            self.made_runtime_base = True
        self.runtime = RUNTIME_BASE / str(self.uid)
        if self.runtime.exists():
            raise RuntimeError(f"{self.runtime} exists already: another user's runtime folder")
        made = self._as_root(["install", "-d", "-m", "700", "-o", self.name, "-g", self.name, str(self.runtime)])
        if made.returncode != 0:
            raise RuntimeError(f"making {self.runtime}: {made.stderr.strip()}")

    def _start_xvfb(self):
        # -ac: the user connects without our authority file; -noreset: the server stays as it
        # is between the daemon's clients and our screenshots.
        self.display, self.xvfb = display.first_xvfb(XVFB_NUMBERS, SIZE, noreset=True)

    def bus_address(self):
        return f"unix:path={self.runtime}/bus"

    def session_environment(self):
        """The environment of the user's desktop session: what the daemon and the preferences
        start with."""
        return {"HOME": str(self.home), "USER": self.name, "LOGNAME": self.name, "DISPLAY": self.display,
                "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
                "XDG_RUNTIME_DIR": str(self.runtime), "XDG_CURRENT_DESKTOP": "MATE",
                "XDG_DATA_DIRS": f"{self.home}/share:/usr/local/share:/usr/share",
                "DBUS_SESSION_BUS_ADDRESS": self.bus_address()}

    def hack_environment(self, window):
        """What the daemon gives a hack: the short environment, without XDG_RUNTIME_DIR."""
        session = self.session_environment()
        short = {"DISPLAY": session["DISPLAY"], "HOME": session["HOME"], "XSCREENSAVER_WINDOW": window}
        short.update({name: session[name] for name in PASSED_ON if name in session})
        return short

    def user_command(self, args, environment=None):
        """A command line that runs args as the user with the given environment only."""
        return self._as_user(args, self.session_environment() if environment is None else environment)

    def run_as_user(self, args, check=True):
        result = subprocess.run(self.user_command(args), capture_output=True, text=True, timeout=LIMIT)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    def _start_bus(self):
        with open(self.bus_log, "w") as log:
            self.bus = subprocess.Popen(self.user_command(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                           f"--address={self.bus_address()}"]),
                                        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        if not display.wait_until(lambda: (self.runtime / "bus").exists() or self.bus.poll() is not None, LIMIT) \
                or self.bus.poll() is not None:
            raise RuntimeError(f"the session bus did not start:\n{self.bus_log.read_text(errors='replace')}")
        # Ready once it answers.
        if not display.wait_until(lambda: self.run_as_user(["dbus-send", "--session", "--print-reply",
                                                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus.GetId"],
                                                           check=False).returncode == 0, LIMIT, step=0.2):
            raise RuntimeError("the session bus does not answer")

    def pulse_environment(self):
        """For our recordings of the user's sound server (it lets anyone on its socket in)."""
        return dict(os.environ, PULSE_SERVER=f"unix:{self.runtime}/pulse/native")

    def _start_pulse(self):
        # The user's own server, as a desktop session starts it: its socket is
        # /run/user/UID/pulse/native, where a client with that runtime folder looks.
        self.run_as_user(["pulseaudio", "-D", "--exit-idle-time=-1", "-n",
                          f"--load=module-null-sink sink_name={pulse_harness.SINK}",
                          "--load=module-native-protocol-unix auth-anonymous=1"])
        env = self.pulse_environment()
        if not display.wait_until(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True,
                                                         timeout=LIMIT).returncode == 0, LIMIT, step=0.2):
            raise RuntimeError("the user's pulseaudio does not answer")
        subprocess.run(["pactl", "set-default-sink", pulse_harness.SINK], env=env, check=True, capture_output=True,
                       timeout=LIMIT)

    def name_sound_server_in_client_conf(self):
        """Names the user's sound server in ~/.config/pulse/client.conf, as a user may: then
        every client of the user finds it through HOME alone, with no runtime folder."""
        folder = self.home / ".config" / "pulse"
        written = self.run_as_user(["sh", "-c", 'mkdir -p "$1" && printf "default-server = %s\\n" "$2" > "$1/client.conf"',
                                    "sh", str(folder), f"unix:{self.runtime}/pulse/native"])
        if written.returncode != 0:
            raise RuntimeError(f"writing {folder}/client.conf: {written.stderr.strip()}")

    def _choose_morl(self):
        settings = [("mode", "single"), ("themes", f"['{THEME}']"), ("lock-enabled", "false"),
                    ("idle-activation-enabled", "false")]
        for key, value in settings:
            self.run_as_user(["gsettings", "set", "org.mate.screensaver", key, value])
        for key, value in settings:
            got = self.run_as_user(["gsettings", "get", "org.mate.screensaver", key]).stdout.strip()
            if got.strip("'") != value.strip("'"):
                raise RuntimeError(f"gsettings kept {key} = {got}, not {value}")

    def _start_daemon(self):
        with open(self.log, "w") as log:
            self.daemon = subprocess.Popen(self.user_command(["mate-screensaver", "--no-daemon", "--debug"]),
                                           stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                           start_new_session=True)
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            if self.command("--query", check=False).returncode == 0:
                return
            if self.daemon.poll() is not None:
                break
            time.sleep(0.2)
        raise RuntimeError(f"the daemon did not start:\n{self.log_text()[-4000:]}")

    # While it runs.

    def command(self, *args, check=True):
        """mate-screensaver-command as the user, e.g. command("--activate")."""
        result = subprocess.run(self.user_command(["mate-screensaver-command", *args]), capture_output=True,
                                text=True, timeout=LIMIT)
        if check and result.returncode != 0:
            raise RuntimeError(f"mate-screensaver-command {' '.join(args)} failed ({result.returncode}): "
                               f"{result.stdout.strip()} {result.stderr.strip()}")
        return result

    def start_preferences(self):
        """Starts mate-screensaver-preferences as the user; it ends with the user's processes."""
        log = self.home.with_name(self.home.name + ".preferences.log")
        with open(log, "w") as out:
            self.preferences = subprocess.Popen(self.user_command(["mate-screensaver-preferences"]), stdout=out,
                                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                                start_new_session=True)

    def preview_box(self):
        """The preferences' preview box as (window id, left, top, width, height) on the screen:
        the largest child of the dialog's top-level; None while there is none."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.environment(), capture_output=True,
                              text=True, timeout=LIMIT, check=True).stdout
        lines = tree.splitlines()
        for index, line in enumerate(lines):
            if '"Screensaver Preferences"' not in line:
                continue
            indent = len(line) - len(line.lstrip())
            children = []
            for child in lines[index + 1:]:
                child_indent = len(child) - len(child.lstrip())
                if child.strip() and child_indent <= indent:
                    break
                found = re.match(r"\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", child)
                if found:
                    window, width, height, left, top = found.groups()
                    children.append((int(window, 16), int(left), int(top), int(width), int(height)))
            if children:
                return max(children, key=lambda child: child[3] * child[4])
        return None

    def active(self):
        return "is active" in self.command("--query").stdout

    def log_text(self):
        try:
            return self.log.read_text(errors="replace") if self.log else ""
        except OSError:
            return ""

    def morl_processes(self):
        """The pids of the user's processes that run the copy under test."""
        program = str(self.hack)
        found = []
        for pid in self.user_processes():
            try:
                command = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
            except OSError:
                continue
            if command and command[0].decode(errors="replace") == program:
                found.append(pid)
        return found

    @staticmethod
    def environment_of(pid):
        """A process's environment, or None when we may not read it (through sudo, not as root)."""
        try:
            entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        except OSError:
            return None
        return dict(entry.decode(errors="replace").split("=", 1) for entry in entries if b"=" in entry)

    def runtime_files(self):
        """The names in /run/user/UID (read as root)."""
        listing = self._as_root(["ls", "-A", str(self.runtime)])
        if listing.returncode != 0:
            raise RuntimeError(f"ls {self.runtime}: {listing.stderr.strip()}")
        return listing.stdout.split()

    def environment(self):
        """The environment for programs of ours (screenshots, xdotool) on the session's display."""
        return dict(os.environ, DISPLAY=self.display)
