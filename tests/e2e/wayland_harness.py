"""A real Wayland compositor for the end-to-end checks: Debian's sway, run by an unprivileged
user of our own, as sway refuses to run as root. Clients of ours, root among them, connect
through the socket's full path. No GPU: the pixman renderer. Two backends:
- headless (the default): no input devices but the ones the checks make;
- x11: each output is a window on a private Xvfb, so that an output can be taken away
  (remove_output): asked to close, as a window manager's close button asks, the window goes
  and its output with it.

What sway 1.7 does, learnt here:
- a keyboard or pointer exists only while a client (wtype, our virtual pointer) holds one, and
  a device that acts at once can act before a client has taken it up: wait first (the sway
  driver keeps one pointer for the whole run, as a user's mouse is);
- a pointer that appears is entered at the cursor's place, and that entering is no input;
- the headless outputs have no cursor plane: the cursor is drawn into the picture, and grim
  shows it with -c or without; on the x11 backend the cursor would be an X cursor, outside the
  picture, unless software cursors are forced (WLR_NO_HARDWARE_CURSORS=1, as here);
- `output NAME unplug` does not exist and a headless output cannot be disabled (the commit
  fails): on the headless backend outputs can be added (`create_output`), not taken away. On
  the x11 backend the output goes when its window gets WM_DELETE_WINDOW (x11_close);
- the x11 backend looks its atoms up only if they already exist: on a bare Xvfb it gets none,
  its windows carry no title and no WM_PROTOCOLS, and it takes no well-formed close request.
  So the atoms are interned on the Xvfb (which keeps them: -noreset) before sway starts; its
  windows are then titled "wlroots - NAME";
- each x11 output window also brings a pointer and a touch device of its own, which nothing
  here moves (the Xvfb's pointer rests outside every output's window);
- `swaymsg create_output` adds an output (of the backend sway runs on) right of the others;
- grim writes PPM to standard output with `-t ppm -`, one output with `-o NAME`.

Creating the user needs root, or `sudo -n`; otherwise the checks are skipped.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import display_harness as display
import x11_close
from scratch_user import LIMIT, ScratchUser, privilege

BACKENDS = ("headless", "x11")
XVFB_NUMBERS = range(300, 340)  # the x11 backend's Xvfb, away from the other harnesses' numbers
# The x11 backend's Xvfb: larger than any output's window, which all stand at its corner, so
# that its pointer, at the centre, is over none of them and moves nothing in sway.
XVFB_SIZE = (3200, 1800)
X11_ATOMS = ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING")
REMOVAL_LIMIT = 10  # seconds for sway to stop listing an output whose window was asked to close


class Image:
    """A PPM screenshot: pixel(x, y) is (r, g, b)."""

    def __init__(self, data):
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position) + 1
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self._pixels = data[position + 1:]

    def pixel(self, x, y):
        start = 3 * (y * self.width + x)
        return tuple(self._pixels[start:start + 3])


class Compositor(ScratchUser):
    """One run of sway on the given backend (BACKENDS); use as a context manager."""

    def __init__(self, outputs=1, backend="headless"):
        super().__init__("morlway")
        if backend not in BACKENDS:
            raise ValueError(f"no sway backend {backend}")
        self.outputs = outputs
        self.backend = backend
        self.runtime = None
        self.process = None
        self.env = None
        self.x_display = None
        self._xvfb = None

    def _set_up(self):
        self._prepare_user()
        if self.backend == "x11":
            self._start_xvfb()
        self._start()

    def __exit__(self, *exc):
        try:
            if self.process and self.process.poll() is None:
                self._end(self.process)
            self._remove_user(self.runtime)
        finally:
            xvfb, self._xvfb = self._xvfb, None
            if xvfb:
                display.stop(xvfb.pid)
                display.kill(xvfb)

    def _start_xvfb(self):
        """The Xvfb that the x11 backend's outputs are windows on, open to every local client
        (sway's user among them), with the atoms sway looks for already there."""
        self.x_display, self._xvfb = display.first_xvfb(XVFB_NUMBERS, XVFB_SIZE, noreset=True)
        x11_close.intern_atoms(self.x_display, X11_ATOMS)

    def _prepare_user(self):
        self._make_user("morl-sway-home-")
        self.runtime = Path(tempfile.mkdtemp(prefix="morl-sway-run-"))
        # The desktop under the saver: a magenta background and a green bar on the top layer,
        # so anything of it that shows through is seen.
        (self.home / "config").write_text(
            "output * bg #ff00ff solid_color\n"
            "bar {\n  position top\n  status_command true\n"
            "  colors {\n    background #00ff00\n    statusline #00ff00\n  }\n}\n")
        for folder in (self.home, self.runtime):
            self._give_to_user(folder)

    def _start(self):
        env = [f"HOME={self.home}", f"XDG_RUNTIME_DIR={self.runtime}", f"WLR_BACKENDS={self.backend}",
               "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "PATH=/usr/local/bin:/usr/bin:/bin"]
        if self.backend == "x11":
            env += [f"DISPLAY={self.x_display}", f"WLR_X11_OUTPUTS={self.outputs}", "WLR_NO_HARDWARE_CURSORS=1"]
        else:
            env += [f"WLR_HEADLESS_OUTPUTS={self.outputs}"]
        command = [*self.root, "setpriv", "--reuid", self.name, "--regid", self.name, "--init-groups",
                   "env", "-i", *env, "sway", "-c", str(self.home / "config")]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(f"/tmp/sway-{time.time_ns()}.log", "w"), start_new_session=True)
        deadline = time.monotonic() + 15
        socket = None
        ipc = None
        while time.monotonic() < deadline and not (socket and ipc):
            if self.process.poll() is not None:
                raise RuntimeError("sway ended at start")
            names = [entry.name for entry in self.runtime.iterdir()] if self.runtime.exists() else []
            socket = next((name for name in names if name.startswith("wayland-") and not name.endswith(".lock")), None)
            ipc = next((name for name in names if name.startswith("sway-ipc.")), None)
            time.sleep(0.1)
        if not (socket and ipc):
            raise RuntimeError("sway did not open its socket")
        self.env = dict(os.environ, WAYLAND_DISPLAY=str(self.runtime / socket), SWAYSOCK=str(self.runtime / ipc))
        self.env.pop("DISPLAY", None)
        # The outputs are there once sway answers for them.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and len(self.output_names()) < self.outputs:
            time.sleep(0.1)

    def _signal(self, program, name):
        """Sends the named signal to the user's processes of that program."""
        found = subprocess.run(["pgrep", "-u", self.name, "-x", program], capture_output=True, text=True)
        for pid in found.stdout.split():
            self._as_root(["kill", f"-{name}", pid])

    def stop_wallpaper(self):
        """Ends swaybg, which sway started for the background colour."""
        self._signal("swaybg", "TERM")

    def signal_compositor(self, name):
        """Sends sway a signal: STOP holds it still (it answers nothing, frame requests
        included), CONT lets it go on."""
        self._signal("sway", name)

    def swaymsg(self, *args):
        """swaymsg on this sway; a command that sway refuses raises AssertionError."""
        result = subprocess.run(["swaymsg", *args], env=self.env, capture_output=True, text=True, timeout=LIMIT)
        if result.returncode != 0:
            raise AssertionError(f"swaymsg {' '.join(args)}: {(result.stdout + result.stderr).strip()}")
        return result.stdout

    def outputs_info(self):
        return json.loads(self.swaymsg("-t", "get_outputs", "-r"))

    def output_names(self):
        return [output["name"] for output in self.outputs_info()]

    def remove_output(self, name):
        """Takes the output away, as unplugging its monitor would: on the x11 backend its window
        is asked to close. Returns once sway no longer lists it; raises AssertionError when it
        still does after REMOVAL_LIMIT seconds, or when the output has no window."""
        if self.backend != "x11":
            raise AssertionError(f"sway's {self.backend} backend cannot take an output away")
        if name not in self.output_names():
            raise AssertionError(f"sway has no output {name}")
        windows = x11_close.top_windows(self.x_display)
        title = f"wlroots - {name}"
        if title not in windows:
            raise AssertionError(f"no window {title!r} on {self.x_display}: {sorted(windows)}")
        x11_close.ask_to_close(self.x_display, windows[title])
        deadline = time.monotonic() + REMOVAL_LIMIT
        while name in self.output_names():
            if time.monotonic() > deadline:
                raise AssertionError(f"sway still lists {name} {REMOVAL_LIMIT} s after its window was asked to close")
            time.sleep(0.1)
        if title in x11_close.top_windows(self.x_display):
            raise AssertionError(f"sway dropped {name} but its window {title!r} is still there")

    def screenshot(self, output=None):
        args = ["grim", "-t", "ppm"] + (["-o", output] if output else []) + ["-"]
        return Image(subprocess.run(args, env=self.env, capture_output=True, timeout=LIMIT, check=True).stdout)


def available(backend="headless"):
    """Why the checks cannot run here (on that backend of sway), or None."""
    if privilege() is None:
        return "making the compositor's user needs root or sudo -n"
    programs = ("sway", "grim", "wtype", "swaymsg", "setpriv") + (("Xvfb", "xwininfo") if backend == "x11" else ())
    for program in programs:
        if not shutil.which(program):
            return f"{program} is not installed"
    if backend == "x11":
        return x11_close.available()
    return None


def main(argv):
    """wayland_harness.py run PROGRAM [ARGS...]: runs PROGRAM on a compositor of its own."""
    if len(argv) >= 3 and argv[1] == "run":
        why = available()
        if why:
            print(f"wayland_harness: skipped: {why}", file=sys.stderr)
            return 0
        with Compositor(1) as compositor:
            process = subprocess.Popen(argv[2:], env=compositor.env, start_new_session=True)
            try:
                return process.wait(timeout=300)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=10)
                print(f"wayland_harness: {argv[2]} ran longer than 300 s and was ended", file=sys.stderr)
                return 124
    print(main.__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
