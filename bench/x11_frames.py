"""Frames per second of a program drawing on an X display, counted from outside the program
through the X server's RECORD extension, so that Morl and any other hack are counted alike: a
frame is a burst of requests that the program sends after a quiet spell of more than GAP_MS.

A timer-driven animation sends each frame's requests within a millisecond or two and then
waits for its next tick (25 ms for Morl), so the bursts are its frames. Recording copies every
request to us, the uploaded images too: count frames apart from measuring CPU."""
import ctypes
import threading
import time

GAP_MS = 8

RECORD_FROM_CLIENT_TIME = 0x02
RECORD_ALL_CLIENTS = 3
RECORD_FROM_CLIENT = 1


class _Range8(ctypes.Structure):
    _fields_ = [("first", ctypes.c_ubyte), ("last", ctypes.c_ubyte)]


class _Range16(ctypes.Structure):
    _fields_ = [("first", ctypes.c_ushort), ("last", ctypes.c_ushort)]


class _ExtRange(ctypes.Structure):
    _fields_ = [("ext_major", _Range8), ("ext_minor", _Range16)]


class _Range(ctypes.Structure):
    _fields_ = [("core_requests", _Range8), ("core_replies", _Range8), ("ext_requests", _ExtRange),
                ("ext_replies", _ExtRange), ("delivered_events", _Range8), ("device_events", _Range8),
                ("errors", _Range8), ("client_started", ctypes.c_int), ("client_died", ctypes.c_int)]


class _InterceptData(ctypes.Structure):
    _fields_ = [("id_base", ctypes.c_ulong), ("server_time", ctypes.c_ulong), ("client_seq", ctypes.c_ulong),
                ("category", ctypes.c_int), ("client_swapped", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("data_len", ctypes.c_ulong)]


_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(_InterceptData))


def _libraries():
    xlib = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XRecordAllocRange.restype = ctypes.POINTER(_Range)
    xtst.XRecordCreateContext.restype = ctypes.c_ulong
    xtst.XRecordCreateContext.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong), ctypes.c_int,
                                          ctypes.POINTER(ctypes.POINTER(_Range)), ctypes.c_int]
    xtst.XRecordEnableContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong, _CALLBACK, ctypes.c_void_p]
    xtst.XRecordDisableContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XRecordFreeContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XRecordFreeData.argtypes = [ctypes.POINTER(_InterceptData)]
    return xlib, xtst


def frames_per_second(display, seconds):
    """Frames per second drawn on the display (by every client but us) over about `seconds`."""
    xlib, xtst = _libraries()
    control = xlib.XOpenDisplay(display.encode())
    data = xlib.XOpenDisplay(display.encode())
    if not control or not data:
        raise RuntimeError(f"cannot open display {display}")
    request_range = xtst.XRecordAllocRange()
    request_range.contents.core_requests = _Range8(1, 127)
    request_range.contents.ext_requests = _ExtRange(_Range8(128, 255), _Range16(0, 65535))
    clients = ctypes.c_ulong(RECORD_ALL_CLIENTS)
    context = xtst.XRecordCreateContext(control, RECORD_FROM_CLIENT_TIME, ctypes.byref(clients), 1,
                                        ctypes.byref(request_range), 1)
    xlib.XSync(control, 0)
    starts = []  # server times of the first request of each burst
    last = [None]

    def on_data(_closure, intercepted):
        record = intercepted.contents
        if record.category == RECORD_FROM_CLIENT:
            now = record.server_time
            if last[0] is None or now - last[0] > GAP_MS:
                starts.append(now)
            last[0] = now
        xtst.XRecordFreeData(intercepted)

    callback = _CALLBACK(on_data)
    recorder = threading.Thread(target=xtst.XRecordEnableContext, args=(data, context, callback, None))
    recorder.start()
    time.sleep(seconds)
    xtst.XRecordDisableContext(control, context)
    xlib.XSync(control, 0)
    recorder.join(timeout=10)
    xtst.XRecordFreeContext(control, context)
    xlib.XCloseDisplay(data)
    xlib.XCloseDisplay(control)
    # The first burst may be cut off at the start: count from its beginning to the last one's.
    if len(starts) < 3:
        return 0.0
    return 1000.0 * (len(starts) - 2) / (starts[-1] - starts[1])
