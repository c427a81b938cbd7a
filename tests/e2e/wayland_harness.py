"""A real Wayland compositor for the end-to-end checks: Debian's sway on its headless backend
(no GPU: the pixman renderer; no input devices but the ones the checks make), run by an
unprivileged user of our own, as sway refuses to run as root. Clients of ours, root among
them, connect through the socket's full path.

What sway 1.7 does, learnt here:
- a keyboard or pointer exists only while a client (wtype, our virtual pointer) holds one, and
  a device that acts at once can act before a client has taken it up: wait first (the sway
  driver keeps one pointer for the whole run, as a user's mouse is);
- a pointer that appears is entered at the cursor's place, and that entering is no input;
- the headless outputs have no cursor plane: the cursor is drawn into the picture, and grim
  shows it with -c or without;
- `output NAME unplug` does not exist and a headless output cannot be disabled: outputs can be
  added (`create_output`), not taken away;
- `swaymsg create_output` adds a headless output right of the others;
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

from scratch_user import LIMIT, ScratchUser, privilege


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
    """One run of sway; use as a context manager."""

    def __init__(self, outputs=1):
        super().__init__("morlway")
        self.outputs = outputs
        self.runtime = None
        self.process = None
        self.env = None

    def _set_up(self):
        self._prepare_user()
        self._start()

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self._end(self.process)
        self._remove_user(self.runtime)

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
        env = [f"HOME={self.home}", f"XDG_RUNTIME_DIR={self.runtime}", "WLR_BACKENDS=headless",
               "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", f"WLR_HEADLESS_OUTPUTS={self.outputs}",
               "PATH=/usr/local/bin:/usr/bin:/bin"]
        command = [*self.root, "setpriv", "--reuid", self.name, "--regid", self.name, "--init-groups",
                   "env", "-i", *env, "sway", "-c", str(self.home / "config")]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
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

    def screenshot(self, output=None):
        args = ["grim", "-t", "ppm"] + (["-o", output] if output else []) + ["-"]
        return Image(subprocess.run(args, env=self.env, capture_output=True, timeout=LIMIT, check=True).stdout)


def available():
    """Why the checks cannot run here, or None."""
    if privilege() is None:
        return "making the compositor's user needs root or sudo -n"
    for program in ("sway", "grim", "wtype", "swaymsg", "setpriv"):
        if not shutil.which(program):
            return f"{program} is not installed"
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
