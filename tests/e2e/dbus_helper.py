"""D-Bus calls on a desktop's buses, made as the desktop's user: a driver runs this with Debian's
python3 (python3-dbus) as that user and feeds it one JSON request a line; each is answered with
one JSON line, {"ok": result} or {"error": "..."}. Requests:

    ["own", NAME]                         owns a bus name on the session bus (GNOME Shell lets
                                          the owner of org.gnome.Screenshot take screenshots)
    ["call", BUS, DEST, PATH, INTERFACE, METHOD, SIGNATURE, ARGS]
                                          a method call on "session" or "system"; its result
    ["capture", DEST, PATH, INTERFACE, METHOD, SIGNATURE, ARGS, FILE]
                                          a call whose last argument is the write end of a pipe
                                          (KWin's ScreenShot2): what comes through the pipe goes
                                          to FILE, the call's result is the answer
    ["png_to_ppm", PNG, PPM]              converts a screenshot (GNOME Shell writes PNG) to the
                                          PPM that the harness reads
    ["serve_display_manager", VERSION]    answers org.gnome.DisplayManager.Manager's Version on
                                          the system bus (GNOME Shell builds its lock screen only
                                          when a display manager answers), from a process of its
                                          own that lives as long as this one
    ["serve_session_manager"]             a stand-in for org.gnome.SessionManager on the session
                                          bus (gnome-session would start a whole session): its
                                          idle inhibitors (Inhibit, Uninhibit, IsInhibited), each
                                          held while its caller stays on the bus, and, for the
                                          checks, org.morl.Check.Asked(pid): how often that
                                          process asked IsInhibited; a process of its own

The helper lives until its input ends."""
import json
import os
import subprocess
import sys

import dbus

STAND_IN = """
import sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

INTERFACE = "org.gnome.DisplayManager.Manager"

class Manager(dbus.service.Object):
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == INTERFACE and name == "Version":
            return sys.argv[1]
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Version": sys.argv[1]} if interface == INTERFACE else {}

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SystemBus()
name = dbus.service.BusName("org.gnome.DisplayManager", bus)
Manager(bus, "/org/gnome/DisplayManager/Manager")
print("ready", flush=True)
GLib.MainLoop().run()
"""

SESSION_MANAGER = """
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

INTERFACE = "org.gnome.SessionManager"
CHECK = "org.morl.Check"


class SessionManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/SessionManager")
        self.bus = bus
        self.inhibitors = {}  # cookie: (caller's unique name, flags)
        self.next_cookie = 1
        self.asked = {}  # pid: how often it asked IsInhibited
        bus.add_signal_receiver(self.name_owner_changed, "NameOwnerChanged", "org.freedesktop.DBus",
                                "org.freedesktop.DBus", "/org/freedesktop/DBus")

    def name_owner_changed(self, name, old, new):
        # A caller that leaves the bus takes its inhibitors with it.
        if name.startswith(":") and not new:
            for cookie in [c for c, (owner, _) in self.inhibitors.items() if owner == name]:
                del self.inhibitors[cookie]

    @dbus.service.method(INTERFACE, in_signature="susu", out_signature="u", sender_keyword="sender")
    def Inhibit(self, app_id, toplevel_xid, reason, flags, sender=None):
        cookie, self.next_cookie = self.next_cookie, self.next_cookie + 1
        self.inhibitors[cookie] = (sender, int(flags))
        return cookie

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def Uninhibit(self, cookie):
        self.inhibitors.pop(int(cookie), None)

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="b", sender_keyword="sender")
    def IsInhibited(self, flags, sender=None):
        daemon = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        pid = int(daemon.GetConnectionUnixProcessID(sender, dbus_interface="org.freedesktop.DBus"))
        self.asked[pid] = self.asked.get(pid, 0) + 1
        return any(held & int(flags) for _, held in self.inhibitors.values())

    @dbus.service.method(CHECK, in_signature="u", out_signature="u")
    def Asked(self, pid):
        return self.asked.get(int(pid), 0)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.gnome.SessionManager", bus, do_not_queue=True)
SessionManager(bus)
print("ready", flush=True)
GLib.MainLoop().run()
"""


def plain(value):
    """A D-Bus value as JSON can carry it."""
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, dict):
        return {str(key): plain(item) for key, item in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, int):
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    return str(value)


class Helper:
    def __init__(self):
        self.buses = {}
        self.children = []

    def bus(self, kind):
        if kind not in self.buses:
            self.buses[kind] = dbus.SessionBus() if kind == "session" else dbus.SystemBus()
        return self.buses[kind]

    def method(self, bus, dest, path, interface, name):
        return self.bus(bus).get_object(dest, path, introspect=False).get_dbus_method(name, interface)

    def own(self, name):
        answer = self.bus("session").request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        if answer not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
            raise RuntimeError(f"could not own {name} ({answer})")
        return True

    def call(self, bus, dest, path, interface, name, signature, args):
        return self.method(bus, dest, path, interface, name)(*args, signature=signature, timeout=60)

    def capture(self, dest, path, interface, name, signature, args, file):
        read_end, write_end = os.pipe()
        carried = dbus.types.UnixFd(write_end)  # a copy of the write end, kept until deleted
        os.close(write_end)
        try:
            result = self.method("session", dest, path, interface, name)(*args, carried, signature=signature,
                                                                         timeout=60)
        finally:
            del carried  # the last copy of the write end: the image ends with EOF
        with os.fdopen(read_end, "rb") as pipe, open(file, "wb") as out:
            while True:
                chunk = pipe.read(1 << 20)
                if not chunk:
                    break
                out.write(chunk)
        return result

    def png_to_ppm(self, png, ppm):
        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf
        image = GdkPixbuf.Pixbuf.new_from_file(png)
        step, stride, pixels = image.get_n_channels(), image.get_rowstride(), image.get_pixels()
        width, height = image.get_width(), image.get_height()
        rows = bytearray(width * height * 3)
        for y in range(height):
            row = pixels[y * stride:y * stride + width * step]
            for channel in range(3):  # alpha, where there is one, is left out
                rows[y * width * 3 + channel:(y + 1) * width * 3:3] = row[channel::step]
        with open(ppm, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (width, height) + rows)
        return [width, height]

    def serve_display_manager(self, version):
        child = subprocess.Popen([sys.executable, "-c", STAND_IN, version], stdout=subprocess.PIPE, text=True)
        self.children.append(child)
        if child.stdout.readline().strip() != "ready":
            raise RuntimeError("the display manager's stand-in did not start")
        return True

    def serve_session_manager(self):
        child = subprocess.Popen([sys.executable, "-c", SESSION_MANAGER], stdout=subprocess.PIPE, text=True)
        self.children.append(child)
        if child.stdout.readline().strip() != "ready":
            raise RuntimeError("the session manager's stand-in did not start")
        return True

    def serve(self):
        for line in sys.stdin:
            request = json.loads(line)
            try:
                answer = {"ok": plain(getattr(self, request[0])(*request[1:]))}
            except Exception as error:  # the driver decides what a failed call means
                answer = {"error": f"{type(error).__name__}: {error}"}
            print(json.dumps(answer), flush=True)
        for child in self.children:
            child.terminate()
            child.wait(timeout=10)


if __name__ == "__main__":
    Helper().serve()
