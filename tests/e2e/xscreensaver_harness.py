"""Debian's XScreenSaver daemon run as a user runs it, for the end-to-end check of morl as one
of its hacks: an unprivileged user of our own with a scratch HOME, an Xvfb of our own, the
daemon started as that user with a ~/.xscreensaver we write, and everything ended and deleted
afterwards.

What the daemon does, learnt here:
- as root it refuses to run hacks ("running as root: not launching hacks"), hence the user;
- it starts xscreensaver-gfx, which makes the window and runs each hack with the window's id
  in $XSCREENSAVER_WINDOW ("0x..."), logging `forked "COMMAND" in pid N on window 0x...`;
- any end of a hack that it did not ask for is logged as `child pid N (...) exited ...` or
  `... unexpectedly terminated ...` and reported on screen as a crash;
- `xscreensaver-command -deactivate` kills xscreensaver-gfx, which sends its hacks SIGTERM;
- hacks run with the daemon's folder (/usr/libexec/xscreensaver) first on their PATH, so the
  line "morl --root" finds the installed program; the check names its own copy by full path,
  so that an installed Morl cannot stand in for the one under test.

Creating the user needs root: we are root (as in CI) or may use `sudo -n`; otherwise the
check is skipped with the reason (`privilege()` says which).
"""
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

import display_harness as display
from scratch_user import LIMIT, ScratchUser, privilege  # noqa: F401  (privilege: the checks ask it)

XVFB_NUMBERS = range(220, 260)
SIZE = display.DEFAULT_SIZE


class Daemon(ScratchUser):
    """One run of the daemon; use as a context manager."""

    def __init__(self, programs):
        super().__init__("morlxss")
        # The program lines of ~/.xscreensaver, in order; "{bin}" stands for the user's ~/bin.
        self.programs = programs
        self.xvfb = None
        self.process = None
        self.display = None
        self.log = None

    # Setup and teardown.

    def _set_up(self):
        self._prepare_user()
        self._start_xvfb()
        self._start_daemon()

    def __exit__(self, *exc):
        if self.process:
            self._end(self.process, lambda: self.command("-exit", check=False))
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)
        home = self.home
        self._remove_user()
        if home:
            home.with_name(home.name + ".log").unlink(missing_ok=True)

    def _prepare_user(self):
        self._make_user("morl-xss-home-")
        # The daemon's output goes beside the HOME, written by us, so it stays readable.
        self.log = self.home.with_name(self.home.name + ".log")
        (self.home / "bin").mkdir()
        lines = "".join(f"\t{self.program_line(line)} \\n\\\n" for line in self.programs)
        (self.home / ".xscreensaver").write_text(
            "# Written by the test: one hack at a time, nothing locked, no fading.\n"
            "mode:\tone\nselected:\t0\ntimeout:\t1:00:00\nlock:\tFalse\nsplash:\tFalse\n"
            "fade:\tFalse\nunfade:\tFalse\n"
            f"programs:\t\\\n{lines}\n")

    def program_line(self, line):
        return line.replace("{bin}", str(self.home / "bin"))

    def install(self, program, name):
        """Copies a program into ~/bin under the given name; the copy is readable by the user
        wherever the build folder lives."""
        shutil.copy(program, self.home / "bin" / name)
        (self.home / "bin" / name).chmod(0o755)

    def _start_xvfb(self):
        # -ac (display_harness): the test user connects without our authority file; -noreset:
        # the server stays as it is between the daemon's clients and our screenshots.
        self.display, self.xvfb = display.first_xvfb(XVFB_NUMBERS, SIZE, noreset=True)

    def _user_command(self, args):
        """A command line that runs args as the test user with a clean environment of its own;
        a program named without its folder is found in ~/bin too, where install() puts it."""
        return self._as_user(args, {"HOME": self.home, "USER": self.name, "LOGNAME": self.name,
                                    "DISPLAY": self.display, "PATH": f"{self.home}/bin:/usr/local/bin:/usr/bin:/bin",
                                    "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": self.home,
                                    "XDG_CONFIG_HOME": f"{self.home}/.config"})

    def _start_daemon(self):
        self._as_root(["chown", "-R", f"{self.name}:{self.name}", str(self.home)])
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(self._user_command(["xscreensaver", "-no-splash", "-verbose"]),
                                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            if self.command("-version", check=False).returncode == 0:
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.2)
        raise RuntimeError(f"the daemon did not start:\n{self.log_text()}")

    # While it runs.

    def run_as_user(self, args):
        """Runs a program as the user (in the daemon's environment); its completed process."""
        return subprocess.run(self._user_command(args), capture_output=True, text=True, timeout=LIMIT)

    def command(self, *args, check=True):
        """xscreensaver-command as the user, e.g. command("-select", "1")."""
        return subprocess.run(self._user_command(["xscreensaver-command", *args]), capture_output=True,
                              text=True, timeout=LIMIT, check=check)

    def log_text(self):
        try:
            return self.log.read_text(errors="replace") if self.log else ""
        except OSError:
            return ""

    def launches(self):
        """The hacks the daemon started so far: (command, pid, window id)."""
        return [(command, int(pid), int(window, 16)) for command, pid, window in
                re.findall(r'forked "([^"]*)" in pid (\d+) on window (0x[0-9a-fA-F]+)', self.log_text())]

    def reported_ends(self, pid):
        """The daemon's reports of the hack with this pid ending on its own."""
        return [line for line in self.log_text().splitlines()
                if re.search(rf"child pid {pid} \(.*\) (exited|unexpectedly terminated)", line)]

    @staticmethod
    def environment_of(pid):
        """A process's environment, or an empty one when we may not read it."""
        try:
            entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        except OSError:
            return {}
        return dict(entry.decode(errors="replace").split("=", 1) for entry in entries if b"=" in entry)

    @staticmethod
    def alive(pid):
        return display.alive(pid)

    def environment(self):
        """The environment for programs of ours (screenshots) on the daemon's display."""
        return dict(os.environ, DISPLAY=self.display)

