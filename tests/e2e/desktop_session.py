"""A desktop's session for the end-to-end checks: a scratch user of our own (compositors refuse
root), its runtime folder, a session bus and, where the desktop wants one, a system bus of its
own (GNOME Shell will not start without a system bus; its lock screen asks the display manager
there). Both buses are private dbus-daemons on sockets in the runtime folder that any user may
join: the compositor and the driver's helpers run as the user, the programs under test (and the
harness) as root, and all of them meet there.

A driver derives from DesktopSession, starts its compositor with run_as_user and waits for its
socket with wait_for_socket; the clients' environment is client_env()."""
import json
import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from scratch_user import LIMIT, ScratchUser

PATH = "/usr/local/bin:/usr/bin:/bin"
HELPER = Path(__file__).resolve().parent / "dbus_helper.py"

# A bus that every user may join and use as it likes: the session is the test's alone.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  {services}
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


class DesktopSession(ScratchUser):
    """One run of a desktop; use as a context manager. SYSTEM_BUS: whether it gets a system bus."""

    SYSTEM_BUS = False

    def __init__(self, prefix):
        super().__init__(prefix)
        self.runtime = None
        self.processes = []
        self.session_bus = None
        self.system_bus = None
        self.helper = None

    def _set_up(self):
        self._make_user(f"morl-{self.name}-home-")
        self.runtime = Path(tempfile.mkdtemp(prefix=f"morl-{self.name}-run-"))
        for folder in (self.home, self.runtime):
            self._give_to_user(folder)
        # The runtime folder is the user's alone, but the buses' sockets in it are for everyone.
        self._as_root(["chmod", "711", str(self.runtime)])
        self.session_bus = self._start_bus("session")
        if self.SYSTEM_BUS:
            self.system_bus = self._start_bus("system")
        self._start()

    def _start(self):
        """Starts the desktop itself (run_as_user, wait_for_socket)."""
        raise NotImplementedError

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                self._end(process)
            for stream in (process.stdin, process.stdout):
                if stream:
                    stream.close()
        self._remove_user(self.runtime)

    def _start_bus(self, kind):
        socket = self.runtime / f"{kind}_bus_socket"
        config = self.home / f"{kind}-bus.conf"
        # The session bus starts the desktop's services on demand, as a user's does.
        services = "<standard_session_servicedirs/>" if kind == "session" else ""
        config.write_text(BUS_CONFIG.format(kind=kind, socket=socket, services=services))
        self._give_to_user(config, "600")
        self.run_as_user(["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}"], {})
        self.wait_for_socket(socket.name, f"the {kind} bus")
        return f"unix:path={socket}"

    def user_env(self, extra=None):
        """The environment of the user's programs: its folders and buses."""
        env = {"HOME": str(self.home), "XDG_RUNTIME_DIR": str(self.runtime), "PATH": PATH, "LANG": "C.UTF-8"}
        if self.session_bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus
        if self.system_bus:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus
        env.update(extra or {})
        return env

    def run_as_user(self, args, extra_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL):
        """Starts a program as the user, with the user's environment and the extra variables; it
        is ended with the session (the last started, the first ended)."""
        process = subprocess.Popen(self._as_user(args, self.user_env(extra_env)), stdin=stdin, stdout=stdout,
                                   stderr=stderr, text=True, start_new_session=True)
        self.processes.append(process)
        return process

    def wait_for_socket(self, name, what, process=None, limit=LIMIT):
        """Waits for the socket to appear in the runtime folder; a process that ends first (the
        compositor that was to make it) or a socket that never comes fails the start."""
        socket = self.runtime / name
        deadline = time.monotonic() + limit
        while not socket.exists():
            if process and process.poll() is not None:
                raise RuntimeError(f"{what} ended at start ({process.returncode})")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{what} did not open {name} within {limit} s")
            time.sleep(0.1)

    def wait_for_name(self, name, what, limit=LIMIT):
        """Waits for the desktop to own a name on the session bus (its helper must run)."""
        def owned():
            return self.helper.request("call", "session", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "NameHasOwner", "s", [name])
        deadline = time.monotonic() + limit
        while not owned():
            if time.monotonic() > deadline:
                raise RuntimeError(f"{what} did not offer {name} within {limit} s")
            time.sleep(0.1)

    def client_env(self, wayland_socket):
        """The environment of a client of the desktop run by the harness (as root)."""
        env = dict(os.environ, WAYLAND_DISPLAY=str(self.runtime / wayland_socket), DBUS_SESSION_BUS_ADDRESS=self.session_bus)
        env.pop("DISPLAY", None)
        return env

    def dbus_helper(self):
        """A helper (dbus_helper.py) that makes D-Bus calls as the user, for the session's run."""
        copy = self.home / HELPER.name  # where the user can read it, wherever the checkout is
        shutil.copy(HELPER, copy)
        self._give_to_user(copy, "644")
        return DbusHelper(self.run_as_user(["/usr/bin/python3", str(copy)], {}, stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE))


class DbusHelper:
    """The driver's side of dbus_helper.py: request(...) is the call's result; a call that fails
    (refused, unknown, no answer) raises AssertionError, so that no check goes on after it."""

    def __init__(self, process):
        self.process = process

    def request(self, *words, limit=LIMIT * 2):
        self.process.stdin.write(json.dumps(words) + "\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], limit)
        line = self.process.stdout.readline() if ready else ""
        if not line:
            raise AssertionError(f"the D-Bus helper gave no answer to {words[:6]}")
        answer = json.loads(line)
        if "error" in answer:
            raise AssertionError(f"D-Bus {words[:6]}: {answer['error']}")
        return answer["ok"]

    def close(self):
        self.process.stdin.close()
