"""The keys the checks type, by X keysym name, as each kind of input wants them: the keysym
(GNOME's remote desktop) or the Linux evdev code (KWin's fake input). A name missing here is a
check's mistake: it fails with KeyError, never types another key."""

KEYS = {
    # name: (keysym, evdev code)
    "a": (0x61, 30),
    "q": (0x71, 16),
    "x": (0x78, 45),
    "space": (0x20, 57),
    "Return": (0xff0d, 28),
    "Escape": (0xff1b, 1),
    "Shift_L": (0xffe1, 42),
    "Super_L": (0xffeb, 125),
}


def keysym(name):
    return KEYS[name][0]


def evdev_code(name):
    return KEYS[name][1]
