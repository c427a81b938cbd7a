"""The cage driver: cage 0.1.4, a kiosk that runs ONE program and ends with it, on wlroots'
headless backend (pixman, no input devices), run by a scratch user. So launch() starts cage
with the program: the program runs as cage's user (from a copy in the user's home, in its
working folder given to that user), and finish() tells the program's exit code, which cage
itself does not pass on (it ends with 0 whatever its program did). Cage has no virtual
keyboard or pointer: the checks that need input are skipped on it. Screenshots by grim."""
import shutil
import subprocess
from pathlib import Path

import display_harness as display
import wayland_info
from desktop_session import DesktopSession
from driver import CannotTell, Driver
from scratch_user import LIMIT
from wayland_harness import Image

# The wrapper between cage and the program: cage names its socket relative to its runtime
# folder, the program gets the test's own runtime and settings folders; the program's exit
# code is written where the driver reads it.
WRAPPER = ('export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" XDG_RUNTIME_DIR="$MORL_CHILD_RUNTIME" '
           'XDG_CONFIG_HOME="$MORL_CHILD_CONFIG"; cd "$MORL_CHILD_CWD" && "$@"; echo $? > "$MORL_CHILD_STATUS"')


class Cage(DesktopSession):
    def __init__(self):
        super().__init__("morlcage")
        self.runs = 0

    def _start(self):
        pass  # cage starts with each program

    def socket(self):
        sockets = [path for path in self.runtime.glob("wayland-*") if not path.name.endswith(".lock")]
        return sockets[0] if sockets else None

    def remove_stale_sockets(self):
        """What a cage that was killed left behind."""
        for path in self.runtime.glob("wayland-*"):
            self._as_root(["rm", "-f", str(path)])

    def copy_program(self, program):
        copy = self.home / Path(program).name
        if not copy.exists():
            shutil.copy(program, copy)
            self._give_to_user(copy, "755")
        return copy

    def give(self, folder):
        self._give_to_user(folder)

    def kill_user_program(self, name, signal_name):
        for pid in self.user_processes():
            try:
                if Path(f"/proc/{pid}/exe").resolve().name == name:
                    self._as_root(["kill", f"-{signal_name}", str(pid)])
            except OSError:
                continue


class CageDriver(Driver):
    NAME = "cage"
    SENDS_INPUT = False
    OWN_USER = "the compositor's"
    PROGRAMS = ("cage", "grim", "dbus-daemon", "wayland-info")

    def __init__(self, monitors=None):
        super().__init__(monitors)
        if monitors:
            raise CannotTell("cage shows one output")
        self.session = None
        self._cages = []

    def start(self):
        self.session = Cage().__enter__()
        self.env = {}
        return self

    def stop(self):
        if self.session:
            self.session.__exit__(None, None, None)
            self.session = None

    def launch(self, program, *args, env=None, cwd=None, stdin=None, stdout=None, stderr=None):
        """Starts cage with the program; the process is cage's, with .status, the file that
        will hold the program's exit code."""
        if any(process.poll() is None for process in self._cages):
            raise AssertionError("the driver runs one cage at a time, and the last still runs")
        self.session.remove_stale_sockets()
        self.session.runs += 1
        work = Path(cwd or self.session.home)
        self.session.give(work)
        status = work / f"status-{self.session.runs}"
        env = env or {}
        child = {"MORL_CHILD_CWD": str(work), "MORL_CHILD_STATUS": str(status),
                 "MORL_CHILD_RUNTIME": env.get("XDG_RUNTIME_DIR", str(work)),
                 "MORL_CHILD_CONFIG": env.get("XDG_CONFIG_HOME", str(work)),
                 "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        copy = self.session.copy_program(program)
        process = self.session.run_as_user(["cage", "--", "sh", "-c", WRAPPER, "sh", str(copy), *map(str, args)],
                                           child, stdin=stdin or subprocess.DEVNULL,
                                           stdout=stdout or subprocess.DEVNULL, stderr=stderr or subprocess.DEVNULL)
        self._cages.append(process)
        process.status = status
        process.program_name = copy.name
        if not display.wait_until(lambda: self.session.socket() or process.poll() is not None, LIMIT):
            raise AssertionError("cage opened no socket")
        self.env = dict(self.session.client_env(self.session.socket().name)) if self.session.socket() else {}
        return process

    def finish(self, process, limit):
        if display.finish(process, limit) is None:
            return None
        return int(process.status.read_text()) if process.status.exists() else None

    def signal_program(self, process, signal_name):
        """Sends a signal to the program that cage runs."""
        self.session.kill_user_program(process.program_name, signal_name)

    def outputs(self):
        return wayland_info.outputs(self.env)

    def screenshot(self, output=None):
        taken = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True, timeout=LIMIT)
        if taken.returncode != 0:
            raise AssertionError(f"grim: {taken.stderr.decode().strip()}")
        return Image(taken.stdout)

    def _no_input(self, *_):
        raise CannotTell("cage offers no virtual keyboard or pointer")

    key = press = release = click = move_to = move_by = pointer = _no_input
