"""The watcher `morl --watch` while it waits (the user "works": the idle time is an hour) on
Xvfb, against `sleep` over the same time as the floor: CPU seconds of each over SECONDS, and
the wake-ups (voluntary context switches) of each. The watcher should be at the floor: it
blocks on its display's connection, with no timer. Figures for comparison only.

Usage: bench/watch_cpu.py [path/to/morl]   (default: the ci build)
Needs: xvfb."""
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import x11_harness  # noqa: E402
from proc_stat import cpu_seconds  # noqa: E402

SECONDS = 20


def cpu_and_wakeups(pid):
    switches = next(int(line.split()[1]) for line in Path(f"/proc/{pid}/status").read_text().splitlines()
                    if line.startswith("voluntary_ctxt_switches:"))
    return cpu_seconds(pid), switches


def measure(command, env):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)  # start-up left out
        if process.poll() is not None:
            raise SystemExit(f"{command[0]} ended with {process.returncode}")
        cpu0, wake0 = cpu_and_wakeups(process.pid)
        time.sleep(SECONDS)
        cpu1, wake1 = cpu_and_wakeups(process.pid)
        return cpu1 - cpu0, wake1 - wake0
    finally:
        process.terminate()
        process.wait(timeout=10)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build/ci/src/morl/morl")
    env = x11_harness.environment()
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent"  # the X server's idle counter alone
    watcher = measure([program, "--watch", "60", "--no-sound"], env)
    floor = measure(["sleep", str(SECONDS + 5)], env)
    print(f"over {SECONDS} s     CPU s   wake-ups")
    print(f"morl --watch  {watcher[0]:6.2f}   {watcher[1]:8d}")
    print(f"sleep         {floor[0]:6.2f}   {floor[1]:8d}")


if __name__ == "__main__":
    main()
