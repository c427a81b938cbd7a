#!/usr/bin/env python3
"""How long the configuration dialog takes to appear with a large morl.txt: starts the built
morl.scr with /c under the Wine harness for readmes of growing size and prints the time from
the start to the dialog's window being visible (Wine's own start-up included; compare the
sizes with each other, not with a plain start).

Usage: bench/readme_load.py [MORL_SCR] [SIZE_KB ...]   (default: the windows-cross build; 0 250 1000 5000)
"""
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import wine_harness as harness  # noqa: E402

TITLE = "Morl Saver v1.1b"
LINE = b"The plasma drifts in cream and beige; two rings pulse about the centre.\r\n"


def time_to_dialog(scr, size_kb, env):
    work = Path(tempfile.mkdtemp(prefix="morl-readme-"))
    try:
        count = size_kb * 1000 // len(LINE)
        (work / "morl.txt").write_bytes(LINE * count)
        start = time.monotonic()
        process = harness.start(scr, "/c", env=env, cwd=work)
        try:
            while not harness.visible_windows(TITLE, env=env):
                if time.monotonic() - start > 120:
                    return None
                time.sleep(0.05)
            return time.monotonic() - start
        finally:
            harness.kill(process)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    root = Path(__file__).resolve().parents[1]
    scr = Path(argv[1]).resolve() if len(argv) > 1 else root / "build" / "windows-cross" / "src" / "morl" / "morl.scr"
    sizes = [int(a) for a in argv[2:]] or [0, 250, 1000, 5000]
    env = harness.setup()
    for size_kb in sizes:
        seconds = time_to_dialog(scr, size_kb, env)
        shown = "over 120 s" if seconds is None else f"{seconds:.2f} s"
        print(f"morl.txt {size_kb:>6} KB: dialog after {shown}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
