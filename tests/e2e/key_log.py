"""What a window of key_logger (MORL_KEY_LOGGER) said so far: its lines, read from its pipe's
descriptor itself (a buffered reader would hold lines that select no longer sees)."""
import os
import select

from display_harness import wait_until

KEY_LOGGER = os.environ.get("MORL_KEY_LOGGER", "")
BLUE = (0x20, 0x40, 0xc0)  # the colour of its window


class KeyLog:
    def __init__(self, process):
        self.process = process
        self.lines = []
        self._rest = b""

    def read(self, limit=0.0):
        descriptor = self.process.stdout.fileno()
        while select.select([descriptor], [], [], limit)[0]:
            chunk = os.read(descriptor, 4096)
            if not chunk:
                break
            *whole, self._rest = (self._rest + chunk).split(b"\n")
            self.lines += [line.decode().strip() for line in whole]
            limit = 0.0
        return self.lines

    def wait_for(self, line, limit=10):
        return wait_until(lambda: line in self.read(), limit)

    def pointer(self, event):
        """Where the pointer's first event of the kind ("enter", "motion") put it in the window,
        as (x, y), or None before any."""
        for line in self.read():
            words = line.split()
            if words[:2] == ["pointer", event]:
                return int(words[2]), int(words[3])
        return None
