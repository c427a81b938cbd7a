"""What every end-to-end harness needs of X: X servers of our own on display numbers nobody
uses (an Xvfb, or a display of several monitors), processes started in groups of their own and
ended within a time limit, xdotool, and screenshots read with xwd. The Wine, X11 and
XScreenSaver harnesses each keep their own display numbers and state files on top of this."""
import os
import signal
import struct
import subprocess
import time
from pathlib import Path

import proc_stat

DEFAULT_SIZE = (1024, 768)
SERVER_LIMIT = 10  # seconds an X server has to open its socket


def alive(pid):
    """Whether the process still runs. A zombie has ended (only its parent has not looked yet),
    so it does not count; nor does a pid that /proc does not know."""
    try:
        now = proc_stat.state(pid)
    except (OSError, IndexError):
        return False
    return now not in ("Z", "X")


def stop(pid, limit=5):
    """Asks a process to end (SIGTERM) and waits up to the limit for it to go."""
    if not alive(pid):
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return
    deadline = time.monotonic() + limit
    while alive(pid) and time.monotonic() < deadline:
        time.sleep(0.1)


def wait_until(condition, limit, step=0.05):
    """Whether the condition came true within the limit (in seconds), asked every step."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def socket_of(number):
    return Path(f"/tmp/.X11-unix/X{number}")


def free_display_numbers(numbers):
    """The numbers of the given range that no X server holds (no socket, no lock file), checked
    one at a time as they are taken."""
    for number in numbers:
        if not (socket_of(number).exists() or Path(f"/tmp/.X{number}-lock").exists()):
            yield number


def start_server(command, number, env=None, limit=SERVER_LIMIT):
    """Starts an X server that is to be display :number; the process once its socket is there,
    or None (ended, nothing left running) when it did not come up within the limit."""
    server = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if socket_of(number).exists():
            return server
        if server.poll() is not None:
            return None
        time.sleep(0.1)
    server.kill()
    server.wait(timeout=10)
    return None


def start_xvfb(number, size, noreset=False):
    """An Xvfb of the given size as display :number (any client may connect: -ac), or None.
    With noreset it stays as it is when its last client leaves: a server that resets refuses
    connections meanwhile, and a program started just then finds no display."""
    command = ["Xvfb", f":{number}", "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp", "-ac"]
    return start_server(command + (["-noreset"] if noreset else []), number)


def first_xvfb(numbers, size, noreset=False):
    """An Xvfb on the first number of the range that is free and where one comes up, as
    (display, process)."""
    for number in free_display_numbers(numbers):
        server = start_xvfb(number, size, noreset)
        if server is not None:
            return f":{number}", server
    raise RuntimeError("could not start Xvfb")


def monitors_display(monitors, numbers):
    """A display of several monitors, given as (width, height) pairs: side by side from the
    left, the first the primary. Xvfb alone cannot present two monitors; an Xephyr with one
    screen per monitor, joined by Xinerama and without RANDR (with it Wine sees one monitor;
    Wine 10 sees two but gives both the primary's place and size, see randr_display), inside
    an Xvfb that holds them all, can. Both servers take numbers from the range. Returns
    (display, Xephyr, Xvfb); stop both when done."""
    free = free_display_numbers(numbers)
    host_size = (sum(w for w, _ in monitors), max(h for _, h in monitors))
    for number in free:
        host = start_xvfb(number, host_size)
        if host is None:
            continue
        nested = next(free, None)
        command = ["Xephyr", f":{nested}"]
        left = 0
        for width, height in monitors:
            command += ["-screen", f"{width}x{height}+{left}+0"]
            left += width
        command += ["+xinerama", "-extension", "RANDR", "-nolisten", "tcp", "-ac"]
        server = start_server(command, nested, env=dict(os.environ, DISPLAY=f":{number}")) if nested else None
        if server is not None:
            return f":{nested}", server, host
        stop(host.pid)
    raise RuntimeError("could not start the X servers of a display of several monitors")


def kill(process):
    """Ends a process started with start_new_session, and all it started, at once."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except OSError:
            pass
        process.wait(timeout=10)


def finish(process, limit):
    """The exit code within the limit, or None after killing the process's group."""
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        kill(process)
        return None


def xdotool(*args, env, check=False):
    result = subprocess.run(["xdotool", *map(str, args)], env=env, capture_output=True, text=True, timeout=30,
                            check=check)
    return result.stdout


def visible_windows(name, env):
    """The ids of the mapped windows whose name matches (a regular expression), as strings."""
    return xdotool("search", "--onlyvisible", "--name", name, env=env).split()


def pointer(env):
    """Where the pointer is, as (x, y)."""
    fields = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell", env=env).split())
    return int(fields["X"]), int(fields["Y"])


class Screenshot:
    """The root window of the display of env, or the window given (its id), read with xwd."""

    def __init__(self, env, window=None):
        which = ["-id", str(window)] if window else ["-root"]
        data = subprocess.run(["xwd", *which, "-silent"], env=env, capture_output=True, timeout=30,
                              check=True).stdout
        header = struct.unpack(">25I", data[:100])
        header_size, byte_order, bits_per_pixel, bytes_per_line = header[0], header[7], header[11], header[12]
        self.width, self.height = header[4], header[5]
        masks = header[14:17]
        ncolors = header[19]
        if bits_per_pixel not in (24, 32):
            raise RuntimeError(f"unexpected {bits_per_pixel} bits per pixel")
        self._bytes = bits_per_pixel // 8
        self._pixels = data[header_size + 12 * ncolors:]
        self._stride = bytes_per_line
        self._order = "little" if byte_order == 0 else "big"
        self._shifts = [(mask & -mask).bit_length() - 1 for mask in masks]

    def pixel(self, x, y):
        start = y * self._stride + self._bytes * x
        value = int.from_bytes(self._pixels[start:start + self._bytes], self._order)
        return tuple((value >> shift) & 0xFF for shift in self._shifts)
