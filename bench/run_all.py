#!/usr/bin/env python3
"""Every backend's saver beside its floor, in one run: each pair (the saver, and the least a
frame of that backend can cost) measured in turn, ROUNDS times over, interleaved (the floor
first in every other round, so that a drift of the machine's load falls on both alike), each
on pinned cores: the program on one, its server (the X server, the compositor, the browser's
GPU process) on another. Prints the table of the pairs: the CPU share of one core of the program
and of its server, now and for the floor, and their ratio, each as the range over the rounds.

A pair is one entry of PAIRS: a name, a screen size, the two measurements, and which share
the ratio compares (the program's alone, or program and server together). A measurement is a
function of the size that returns {"program": %, "server": %, "fps": n}; a pair whose programs
are missing is left out with the reason.

Usage: bench/run_all.py [--rounds N] [--seconds S] [--cores PROGRAM,SERVER] [--only TEXT]...
                        [--morl PATH] [--scr PATH] [--web PATH]
Needs what each pair needs: the ci build (morl, bench/x11_composite_floor,
bench/tile_copy_floor), the web build and tests/web/node_modules with chromium (the page),
the windows-cross build and Wine (morl.scr), sway with root or sudo -n (Wayland)."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
from proc_stat import cpu_seconds  # noqa: E402

SETTLE = 3  # seconds of start-up left out of every measurement



def pin(pid, core):
    """Every thread of the process onto the core; its later threads and children follow."""
    for task in Path(f"/proc/{pid}/task").iterdir():
        os.sched_setaffinity(int(task.name), {core})


def shares(programs, servers, seconds):
    """CPU shares of one core of the programs and of the servers over `seconds`."""
    start = sum(map(cpu_seconds, programs)), sum(map(cpu_seconds, servers)), time.monotonic()
    time.sleep(seconds)
    end = sum(map(cpu_seconds, programs)), sum(map(cpu_seconds, servers)), time.monotonic()
    wall = end[2] - start[2]
    return 100 * (end[0] - start[0]) / wall, 100 * (end[1] - start[1]) / wall


def started(command, core, env=None):
    """A program started on the given core (as a session of its own, so it ends whole)."""
    return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True, preexec_fn=lambda: os.sched_setaffinity(0, {core}))


def ended(program):
    program.terminate()
    try:
        program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait(timeout=10)


@dataclass
class Options:
    seconds: float
    program_core: int
    server_core: int
    morl: Path
    scr: Path
    web: Path


# --- The measurements -------------------------------------------------------------------

def page(kind):
    """The saver's page, or its floor (16 putImageData of the tile alone), in headless
    chromium: the renderer process as the program, the GPU process as its server."""
    def measure(size, options):
        output = subprocess.run(
            ["node", str(ROOT / "bench" / "page_cpu.mjs"), kind, f"{size[0]}x{size[1]}", str(options.seconds),
             str(options.program_core), str(options.server_core)],
            env=dict(os.environ, MORL_WEB=str(options.web)), capture_output=True, text=True, timeout=300, check=True)
        return json.loads(output.stdout.strip().splitlines()[-1])

    def missing(options):
        if not (options.web / "morl.html").exists():
            return f"{options.web}/morl.html is missing (the web build)"
        if not (ROOT / "tests" / "web" / "node_modules" / "puppeteer-core").exists():
            return "tests/web/node_modules is missing (npm ci --prefix tests/web)"
        if not shutil.which(os.environ.get("MORL_CHROMIUM", "chromium")) and not Path("/usr/bin/chromium").exists():
            return "no chromium"
        return None
    return measure, missing


def on_xvfb(command_of):
    """A program on an Xvfb of its own of the size: the program and the X server pinned."""
    def measure(size, options):
        import display_harness
        import x11_frames
        import x11_harness
        display, server = display_harness.first_xvfb(x11_harness.MONITORS_NUMBERS, size)
        try:
            pin(server.pid, options.server_core)
            work = tempfile.mkdtemp(prefix="morl-bench-")
            env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work)
            env.pop("XSCREENSAVER_WINDOW", None)
            program = started(command_of(size, options), options.program_core, env)
            try:
                time.sleep(SETTLE)
                if program.poll() is not None:
                    raise RuntimeError(f"{command_of(size, options)[0]} ended early")
                program_share, server_share = shares([program.pid], [server.pid], options.seconds)
                fps = x11_frames.frames_per_second(display, 3)
            finally:
                ended(program)
                shutil.rmtree(work, ignore_errors=True)
        finally:
            display_harness.stop(server.pid)
        return {"program": program_share, "server": server_share, "fps": fps}
    return measure


def x11_saver():
    def missing(options):
        return None if options.morl.exists() else f"{options.morl} is missing (the ci build)"
    return on_xvfb(lambda size, options: [str(options.morl), "/s", "--no-sound"]), missing


def floor_program(name, on_display):
    """One of bench/'s floor programs, WIDTH HEIGHT on its command line: on an Xvfb of its own,
    or alone (its server's share is then 0)."""
    def program(options):
        return options.morl.parents[2] / "bench" / name

    def alone(size, options):
        process = started([str(program(options)), str(size[0]), str(size[1])], options.program_core)
        try:
            time.sleep(SETTLE)
            if process.poll() is not None:
                raise RuntimeError(f"{name} ended early")
            program_share, _ = shares([process.pid], [], options.seconds)
        finally:
            ended(process)
        return {"program": program_share, "server": 0.0, "fps": 40.0}

    def missing(options):
        return None if program(options).exists() else f"{program(options)} is missing (the ci build)"
    measure = on_xvfb(lambda size, options: [str(program(options)), str(size[0]), str(size[1])]) if on_display else alone
    return measure, missing


def wine_saver():
    """morl.scr /s under Wine on the harness's Xvfb: the saver's process and the X server."""
    def measure(size, options):
        import wine_harness as harness
        harness.teardown()
        env = harness.setup(size)
        try:
            known = harness._read_display()
            servers = [known[1], *known[3]]
            for server in servers:
                pin(server, options.server_core)
            harness.xdotool("mousemove", 10, 10, env=env)
            saver = harness.start(options.scr, "/s", env=env)
            try:
                time.sleep(SETTLE)
                if saver.poll() is not None:
                    raise RuntimeError("morl.scr ended early")
                pin(saver.pid, options.program_core)
                program_share, server_share = shares([saver.pid], servers, options.seconds)
            finally:
                harness.kill(saver)
        finally:
            harness.teardown()
        return {"program": program_share, "server": server_share, "fps": float("nan")}

    def missing(options):
        if not options.scr.exists():
            return f"{options.scr} is missing (the windows-cross build)"
        return None if shutil.which("wine") else "no wine"
    return measure, missing


def on_sway(command_of):
    """A client of a headless sway (pixman) at the size: the client and sway pinned."""
    def measure(size, options):
        import wayland_harness
        with wayland_harness.Compositor(1) as compositor:
            output = compositor.output_names()[0]
            compositor.swaymsg(f"output {output} mode --custom {size[0]}x{size[1]}")
            found = subprocess.run(["pgrep", "-u", compositor.name, "-x", "sway"], capture_output=True, text=True,
                                   check=True)
            servers = [int(pid) for pid in found.stdout.split()]
            for server in servers:
                pin(server, options.server_core)
            work = tempfile.mkdtemp(prefix="morl-bench-")
            os.chmod(work, 0o700)
            env = dict(compositor.env, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work)
            program = started(command_of(size, options), options.program_core, env)
            try:
                time.sleep(SETTLE)
                if program.poll() is not None:
                    raise RuntimeError(f"{command_of(size, options)[0]} ended early")
                program_share, server_share = shares([program.pid], servers, options.seconds)
            finally:
                ended(program)
                shutil.rmtree(work, ignore_errors=True)
        return {"program": program_share, "server": server_share, "fps": float("nan")}
    return measure


def sway_missing(options):
    import wayland_harness
    return wayland_harness.available() or None


def wayland_saver():
    def missing(options):
        return sway_missing(options) or (None if options.morl.exists() else f"{options.morl} is missing")
    return on_sway(lambda size, options: [str(options.morl), "/s", "--no-sound"]), missing


def wayland_floor():
    def program(options):
        return options.morl.parents[2] / "bench" / "wayland_buffer_floor"

    def missing(options):
        return sway_missing(options) or (None if program(options).exists() else f"{program(options)} is missing")
    return on_sway(lambda size, options: [str(program(options)), str(size[0]), str(size[1])]), missing


# --- The pairs --------------------------------------------------------------------------

@dataclass
class Pair:
    name: str
    size: tuple
    now: tuple  # (measure, missing)
    floor: tuple
    floor_name: str
    ratio_of: str  # "program": the programs' shares; "total": program and server together


FULL_HD = (1920, 1080)
UHD = (3840, 2160)
PAIRS = [
    Pair("page in chromium (renderer / GPU process)", FULL_HD, page("saver"), page("floor"),
         "16 putImageData of the tile alone", "program"),
    Pair("page at 3840x2160", UHD, page("saver"), page("floor"), "the same", "program"),
    Pair("X11 (saver / Xvfb)", FULL_HD, x11_saver(), floor_program("x11_composite_floor", True),
         "one tile upload + one XRender composite with a repeating source", "total"),
    Pair("X11 at 3840x2160", UHD, x11_saver(), floor_program("x11_composite_floor", True), "the same", "total"),
    Pair("Wine morl.scr /s (saver / X server)", FULL_HD, wine_saver(), floor_program("tile_copy_floor", False),
         "bench/tile_copy_floor", "program"),
    Pair("Wayland on sway (pixman)", FULL_HD, wayland_saver(), wayland_floor(),
         "a client writing 3 full buffers", "total"),
]


def ratio(now, floor, of):
    if of == "program":
        return now["program"] / floor["program"] if floor["program"] > 0 else float("nan")
    total = floor["program"] + floor["server"]
    return (now["program"] + now["server"]) / total if total > 0 else float("nan")


def span(values, digits=1):
    low, high = min(values), max(values)
    return f"{low:.{digits}f}" if f"{low:.{digits}f}" == f"{high:.{digits}f}" else f"{low:.{digits}f}–{high:.{digits}f}"


def shares_text(rows):
    return f"{span([row['program'] for row in rows])} / {span([row['server'] for row in rows])}"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--cores", default="12,13", help="the program's core and its server's")
    parser.add_argument("--only", action="append", default=[], help="the pairs whose name holds this text")
    parser.add_argument("--morl", type=Path, default=ROOT / "build" / "ci" / "src" / "morl" / "morl")
    parser.add_argument("--scr", type=Path, default=ROOT / "build" / "windows-cross" / "src" / "morl" / "morl.scr")
    parser.add_argument("--web", type=Path, default=Path(os.environ.get("MORL_WEB", ROOT / "build" / "web" / "page")))
    arguments = parser.parse_args(argv)
    program_core, server_core = (int(core) for core in arguments.cores.split(","))
    options = Options(arguments.seconds, program_core, server_core, arguments.morl.resolve(), arguments.scr.resolve(),
                      arguments.web.resolve())

    pairs = []
    for pair in PAIRS:
        if arguments.only and not any(text in pair.name for text in arguments.only):
            continue
        why = pair.now[1](options) or pair.floor[1](options)
        if why:
            print(f"left out: {pair.name}: {why}", flush=True)
        else:
            pairs.append(pair)
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}; cores {program_core} (program),"
          f" {server_core} (server); {arguments.rounds} rounds of {arguments.seconds:g} s", flush=True)
    results = {pair.name: {"now": [], "floor": []} for pair in pairs}
    for round_number in range(arguments.rounds):
        for pair in pairs:
            order = ("floor", "now") if round_number % 2 else ("now", "floor")
            for which in order:
                measure = (pair.now if which == "now" else pair.floor)[0]
                figures = measure(pair.size, options)
                results[pair.name][which].append(figures)
                print(f"round {round_number + 1}: {pair.name}, {which}: {figures['program']:.1f} / {figures['server']:.1f}"
                      f" % of a core, {figures['fps']:.1f} frames/s", flush=True)

    print()
    print(f"| case, {FULL_HD[0]}x{FULL_HD[1]} unless said | now | floor of the same run | ratio |")
    print("|---|---|---|---|")
    for pair in pairs:
        now, floor = results[pair.name]["now"], results[pair.name]["floor"]
        ratios = [ratio(a, b, pair.ratio_of) for a, b in zip(now, floor)]
        kind = " (total)" if pair.ratio_of == "total" else ""
        print(f"| {pair.name} | {shares_text(now)} | {pair.floor_name}: {shares_text(floor)} |"
              f" {span(ratios, 2)}{kind} |")
    print(f"\nload average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
