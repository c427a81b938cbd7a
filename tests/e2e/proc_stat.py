"""What Linux tells of a process in /proc/PID/stat: its state and the CPU time it has used.
The fields are read after the command's name, which is in parentheses and may hold spaces and
parentheses itself."""
import os
from pathlib import Path

TICKS = os.sysconf("SC_CLK_TCK")


def fields(pid, stat=None):
    """The fields after the name (the state first), of the process or, given the stat file of
    one of its threads, of that thread."""
    return Path(stat or f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()


def state(pid):
    return fields(pid)[0]


def cpu_seconds(pid, stat=None):
    """User and system time so far (utime and stime), of all the process's threads or of the
    one whose stat file is given."""
    values = fields(pid, stat)
    return (int(values[11]) + int(values[12])) / TICKS
