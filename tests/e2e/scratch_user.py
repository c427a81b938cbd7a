"""An unprivileged user of our own for programs that refuse to run as root (XScreenSaver's
daemon runs no hacks for root, sway will not start as root): a system user with a scratch HOME,
made for one run and deleted afterwards with everything it still runs.

Making the user needs root: we are root (as in CI) or may use `sudo -n`; otherwise the checks
that need one are skipped with the reason (`privilege()` says which)."""
import itertools
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import display_harness as display

LIMIT = 30  # seconds for any one command


def privilege():
    """The prefix that runs a command as root, or None with nothing that can."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    return None


def _children(pid):
    """The processes that the process started, by pid."""
    try:
        return [int(word) for word in Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []


class ScratchUser:
    """The user of one run; a harness derives from it and calls _make_user and _remove_user.
    Runs side by side in one process (a compositor for one check inside another's) get users of
    their own."""

    made = itertools.count()

    def __init__(self, prefix):
        self.root = privilege()
        self.name = f"{prefix}{os.getpid()}x{next(ScratchUser.made)}"
        self.home = None
        self.uid = None
        self.user_made = False

    def __enter__(self):
        """Sets the run up (_set_up); whatever it made before a failure is taken down again."""
        try:
            self._set_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _as_root(self, args):
        return subprocess.run([*self.root, *args], capture_output=True, text=True, timeout=LIMIT)

    def _as_user(self, args, environment):
        """A command line that runs args as the user with the given environment only."""
        switch = ["runuser", "-u", self.name, "--"] if self.root == [] else [*self.root, "-u", self.name, "--"]
        return [*switch, "env", "-i", *(f"{name}={value}" for name, value in environment.items()), *args]

    def _end(self, process, ask=None):
        """Ends a process of the user's: asked (ask(), by default SIGTERM) and given 10 s, then
        killed. SIGTERM goes to the program itself, not to runuser that runs it as the user:
        runuser, given a signal, passes it on and then waits 2 s before it ends whatever the
        program does (measured: 2.0 s for each process of a desktop)."""
        if ask:
            ask()
        else:
            for pid in _children(process.pid) or [process.pid]:
                self._as_root(["kill", "-TERM", str(pid)])
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._as_root(["kill", "-KILL", str(process.pid)])
            process.wait(timeout=10)

    def _make_user(self, home_prefix):
        self.home = Path(tempfile.mkdtemp(prefix=home_prefix))
        made = self._as_root(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                              str(self.home), "--shell", "/usr/sbin/nologin", self.name])
        if made.returncode != 0:
            raise RuntimeError(f"useradd {self.name}: {made.stderr.strip()}")
        self.user_made = True
        self.uid = int(subprocess.run(["id", "-u", self.name], capture_output=True, text=True,
                                      check=True).stdout)

    def _give_to_user(self, folder, mode="700"):
        self._as_root(["chown", "-R", f"{self.name}:{self.name}", str(folder)])
        self._as_root(["chmod", mode, str(folder)])

    def user_processes(self):
        if self.uid is None:
            return []
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or not display.alive(int(entry.name)):
                continue
            try:
                status = (entry / "status").read_text()
            except OSError:
                continue
            uid = re.search(r"^Uid:\s+(\d+)", status, re.M)
            if uid and int(uid.group(1)) == self.uid:
                found.append(int(entry.name))
        return found

    def _remove_user(self, *folders):
        """Ends whatever the user still runs (all of it started here, ended by its id), deletes
        the user, its HOME and the other folders given."""
        for pid in self.user_processes():
            self._as_root(["kill", "-KILL", str(pid)])
        if self.user_made:
            self._as_root(["userdel", self.name])
            self.user_made = False
        for folder in (self.home, *folders):
            if folder:
                self._as_root(["rm", "-rf", str(folder)])
