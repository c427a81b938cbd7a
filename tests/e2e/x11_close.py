"""Asking an X window to close, as a window manager's close button does: a ClientMessage of
type WM_PROTOCOLS whose first datum is WM_DELETE_WINDOW, sent to the window itself. Through
libX11 with ctypes, so no Python binding of X is needed.

Also: making atoms exist on a server (intern_atoms). A client that looks its atoms up with
"only if it exists" (wlroots' X11 backend does, for WM_PROTOCOLS, WM_DELETE_WINDOW,
_NET_WM_NAME and UTF8_STRING) gets None for them on a bare Xvfb that no window manager has
touched: its windows then carry no properties and it takes no close request for what it is.
Interned first, on a server that keeps its atoms when its last client leaves (-noreset),
they are there for it."""
import ctypes
import ctypes.util
import re
import subprocess

CLIENT_MESSAGE = 33
CURRENT_TIME = 0
NO_EVENT_MASK = 0
WINDOW_LINE = re.compile(r'^\s+(0x[0-9a-f]+) "(.*)": ')


class XError(Exception):
    pass


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    # XEvent is 24 longs, whatever its kind.
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _ErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_ErrorEvent))
_ERRORS = []


@_ERROR_HANDLER
def _HANDLER(_display, event):
    """Xlib's handler for X errors (its own would end the process): notes the error. One for
    the process, kept for its life, as Xlib keeps the handler once set."""
    _ERRORS.append((event.contents.error_code, event.contents.request_code))
    return 0


def _library():
    found = ctypes.util.find_library("X11")
    if not found:
        raise XError("libX11 is not installed")
    xlib = ctypes.CDLL(found)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.restype = ctypes.c_int
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    xlib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    return xlib


def available():
    """Why windows cannot be asked to close here, or None."""
    return None if ctypes.util.find_library("X11") else "libX11 is not installed"


class _Connection:
    """A connection to the display; X errors are collected (Xlib's own handler would end the
    process) and raised as XError when the connection is synced."""

    def __init__(self, display):
        self.xlib = _library()
        self.errors = _ERRORS
        self.errors.clear()
        self.xlib.XSetErrorHandler(_HANDLER)
        self.display = self.xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise XError(f"cannot open the X display {display}")

    def atom(self, name):
        value = self.xlib.XInternAtom(self.display, name.encode(), False)
        if not value:
            raise XError(f"the server gave no atom {name}")
        return value

    def sync(self, what):
        self.xlib.XSync(self.display, False)
        if self.errors:
            raise XError(f"{what}: X errors (code, request) {self.errors}")

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def intern_atoms(display, names):
    """Makes the named atoms exist on the display's server; their values."""
    connection = _Connection(display)
    try:
        values = [connection.atom(name) for name in names]
        connection.sync("interning atoms")
        return values
    finally:
        connection.close()


def ask_to_close(display, window):
    """Sends the window WM_DELETE_WINDOW (format 32, type WM_PROTOCOLS, the time CurrentTime),
    to the window itself with no event mask: its owner gets it whatever it selected."""
    connection = _Connection(display)
    try:
        event = _Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = connection.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.l[0] = connection.atom("WM_DELETE_WINDOW")
        event.xclient.l[1] = CURRENT_TIME
        if not connection.xlib.XSendEvent(connection.display, window, False, NO_EVENT_MASK, ctypes.byref(event)):
            raise XError(f"XSendEvent to {window:#x} failed")
        connection.xlib.XFlush(connection.display)
        # The server has taken the event (or said why not) once a round trip is through.
        connection.sync(f"WM_DELETE_WINDOW to {window:#x}")
    finally:
        connection.close()


def top_windows(display, env=None):
    """The root window's children that have a name, as {name: window id}, read with xwininfo
    (whose exit status is checked)."""
    result = subprocess.run(["xwininfo", "-display", display, "-root", "-children"], env=env, capture_output=True,
                            text=True, timeout=30)
    if result.returncode != 0:
        raise XError(f"xwininfo -root -children: {result.stderr.strip()}")
    found = {}
    for line in result.stdout.splitlines():
        match = WINDOW_LINE.match(line)
        if match:
            found[match.group(2)] = int(match.group(1), 16)
    return found
