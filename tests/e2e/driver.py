"""A display server or compositor as the end-to-end checks see it: a driver. The checks are
written once against this interface and run on every driver (driver_xvfb, driver_wine,
driver_sway, ...):

    start()                 starts the display headless (as a user of its own where the server
                            refuses root) and returns the driver; stop() ends what start started
    env                     the environment of a client of this display
    launch(program, *args)  starts a client in a process group of its own; finish(process, limit)
                            its exit code within the limit, or None after ending the group
    outputs()               the outputs (monitors) as Output records; add_output() adds one,
                            remove_output(name) takes one away (as unplugging its monitor does)
                            and returns once the display no longer has it
    screenshot(output=None) the whole screen, or one output: width, height and pixel(x, y) as
                            (r, g, b)
    key(name)               a key press and release, by its X keysym name ("a", "space", "Escape")
    click(), press(), release()   the left button: a click, or its press and release alone
    move_to(x, y)           places the pointer (on the whole screen's coordinates)
    move_by(dx, dy)         a relative pointer move; pointer() is where the pointer stands
    cursor_shows()          whether the cursor shows (the pointer is drawn on the screen)
    windows(title)          the visible windows whose title matches the regular expression

What each driver can do it says in attributes of its class, which choose the checks it runs
(saver_checks.checks_for) and the steps within them:

    SENDS_INPUT             it types and points (key, press, release, move_to, move_by)
    PLACES_POINTER_WITHOUT_A_WINDOW   move_to works before the program under test maps a window
    TELLS_CURSOR            cursor_shows() answers
    pointer_enters_with_first_motion   whether a new window learns where the pointer is only
                            with the pointer's first motion or click after it maps (that place
                            is then where the saver takes the pointer to be), not as it maps;
                            a driver that learns it from its display sets it at start

What it needs to run here it says in attributes too, which available() reads (in this order):

    OWN_USER                whose user of its own it makes ("the desktop's"), which needs root
                            or sudo -n; empty for none
    PROGRAMS                the programs it runs
    PYTHON_MODULES          the modules of Debian's python3 that its session's helper imports
    ENVIRONMENT             (variable, what it names) pairs of helper programs it runs

What a platform cannot do or see raises CannotTell: the check that needed it is then reported
as skipped, with the reason, never as passed."""
import os
import shutil
import subprocess
import unittest
from typing import NamedTuple

import display_harness as display
from scratch_user import privilege


class CannotTell(unittest.SkipTest):
    """What the driver's platform does not let it do or see."""


class Output(NamedTuple):
    name: str
    x: int
    y: int
    width: int
    height: int


class Region:
    """A part of a screenshot, with its own (0, 0) at the part's corner."""

    def __init__(self, shot, left, top, width, height):
        self._shot, self._left, self._top = shot, left, top
        self.width, self.height = width, height

    def pixel(self, x, y):
        return self._shot.pixel(self._left + x, self._top + y)


class Driver:
    """The interface, and what every driver has alike. MONITORS: (width, height) pairs side by
    side from the left, the first the primary; None for one of the driver's usual size.
    DESKTOP: the colours that the desktop under the saver shows, none of them the plasma's."""

    NAME = ""
    DESKTOP = frozenset()
    SENDS_INPUT = True
    PLACES_POINTER_WITHOUT_A_WINDOW = True
    TELLS_CURSOR = False
    OWN_USER = ""
    PROGRAMS = ()
    PYTHON_MODULES = ()
    ENVIRONMENT = ()

    def __init__(self, monitors=None):
        self.monitors = tuple(monitors) if monitors else None
        self.env = None
        self.pointer_enters_with_first_motion = False

    @classmethod
    def available(cls):
        """Why the driver cannot run here, or None."""
        if cls.OWN_USER:
            if privilege() is None:
                return f"making {cls.OWN_USER} user needs root or sudo -n"
        for program in cls.PROGRAMS:
            if not shutil.which(program):
                return f"{program} is not installed"
        if cls.PYTHON_MODULES:
            imports = "import " + ", ".join(cls.PYTHON_MODULES)
            if subprocess.run(["/usr/bin/python3", "-c", imports], capture_output=True).returncode != 0:
                packages = " and ".join(f"python3-{module}" for module in cls.PYTHON_MODULES)
                return f"Debian's {packages} {'are' if len(cls.PYTHON_MODULES) > 1 else 'is'} not installed"
        for variable, names in cls.ENVIRONMENT:
            if not os.environ.get(variable):
                return f"{variable} {names}"
        return None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        raise NotImplementedError

    def stop(self):
        raise NotImplementedError

    def launch(self, program, *args, env=None, cwd=None, stdin=None, stdout=None, stderr=None):
        """The program as a client of this display, in a process group of its own (so that
        finish can end whatever it started); its output goes nowhere unless asked for."""
        return subprocess.Popen([str(program), *map(str, args)], env=env or self.env, cwd=cwd, stdin=stdin,
                                stdout=stdout or subprocess.DEVNULL, stderr=stderr or subprocess.DEVNULL,
                                text=True, start_new_session=True)

    def finish(self, process, limit):
        return display.finish(process, limit)

    def outputs(self):
        raise NotImplementedError

    def add_output(self):
        raise CannotTell(f"{self.NAME} cannot add an output while it runs")

    def remove_output(self, name):
        raise CannotTell(f"{self.NAME} cannot take an output away while it runs")

    def output(self, name):
        return next(output for output in self.outputs() if output.name == name)

    def screenshot(self, output=None):
        raise NotImplementedError

    def key(self, name):
        raise NotImplementedError

    def click(self):
        self.press()
        self.release()

    def press(self):
        raise NotImplementedError

    def release(self):
        raise NotImplementedError

    def move_to(self, x, y):
        raise NotImplementedError

    def move_by(self, dx, dy):
        raise NotImplementedError

    def pointer(self):
        raise NotImplementedError

    def cursor_shows(self):
        raise CannotTell(f"{self.NAME} does not tell whether the cursor shows")

    def windows(self, title):
        raise CannotTell(f"{self.NAME} does not list its windows")
