#!/usr/bin/env python3
"""A PulseAudio sound server of its own for the music checks, as a desktop user has one.

The server runs under its own XDG_RUNTIME_DIR with a null sink named "capture"; whatever
plays into it is recorded from its monitor with parec, and sox turns the recording into
levels to measure.

    pulse_harness.py check-player PLAYER SECONDS   records PLAYER SECONDS and checks it
    pulse_harness.py env                            prints the variables that reach the server

In code: with PulseServer(folder) as server: server.env(), server.start_recording(...), ...

Known limit: the recording's time line does not yet match the wall clock (a recording comes out
shorter than the time it ran), so the onset and end figures are approximate; that music is
heard, and its level, are reliable.
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import time

SINK = "capture"
RATE = 44100
WINDOW_S = 0.05        # level windows of 50 ms
HEARD_RMS = 0.001      # a window louder than this (-60 dBFS) has sound in it


class PulseServer:
    """Starts pulseaudio for a folder of its own; stops it however the block ends."""

    def __init__(self, folder):
        self.folder = folder
        self.runtime = os.path.join(folder, "run")

    def env(self):
        env = dict(os.environ)
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.folder,
                   PULSE_SERVER="unix:" + os.path.join(self.runtime, "pulse", "native"))
        env.pop("PULSE_COOKIE", None)
        return env

    def __enter__(self):
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        env = self.env()
        env.pop("PULSE_SERVER")
        # As root the server warns and runs all the same; -n: no default configuration.
        subprocess.run(["pulseaudio", "-D", "--exit-idle-time=-1", "-n",
                        "--load=module-null-sink sink_name=" + SINK,
                        "--load=module-native-protocol-unix"],
                       env=env, check=True, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                subprocess.run(["pactl", "set-default-sink", SINK], env=self.env(), check=True)
                return self
            time.sleep(0.1)
        self.__exit__(None, None, None)
        raise RuntimeError("pulseaudio did not start")

    def __exit__(self, *exc):
        env = self.env()
        env.pop("PULSE_SERVER")
        subprocess.run(["pulseaudio", "--kill"], env=env, stderr=subprocess.DEVNULL)

    def start_recording(self, wav):
        """Records the sink's monitor into a WAV file until stop_recording. A stream of
        silence keeps the null sink running, so the recording goes on in real time even while
        nothing else plays (the monitor of an idle sink gives nothing)."""
        self.keep_running = subprocess.Popen(["pacat", "--raw", "/dev/zero"], env=self.env())
        time.sleep(0.3)
        return subprocess.Popen(["parec", "-d", SINK + ".monitor", "--rate=%d" % RATE, "--channels=1",
                                 "--format=float32le", "--file-format=wav", wav], env=self.env())

    def stop_recording(self, recorder):
        recorder.terminate()
        recorder.wait(timeout=10)
        self.keep_running.terminate()
        self.keep_running.wait(timeout=10)


def levels(wav):
    """RMS of every 50 ms window of a recording, by way of sox."""
    raw = subprocess.run(["sox", wav, "-t", "f32", "-r", str(RATE), "-c", "1", "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    samples = array.array("f")
    samples.frombytes(raw[:len(raw) - len(raw) % 4])
    step = int(RATE * WINDOW_S)
    result = []
    for start in range(0, len(samples) - step + 1, step):
        window = samples[start:start + step]
        result.append((sum(x * x for x in window) / step) ** 0.5)
    return result


def heard_span(wav):
    """Seconds from the start of the recording to the first and past the last window with sound,
    and the RMS over that span; None when nothing was heard."""
    rms = levels(wav)
    loud = [i for i, level in enumerate(rms) if level > HEARD_RMS]
    if not loud:
        return None
    span = rms[loud[0]:loud[-1] + 1]
    overall = (sum(x * x for x in span) / len(span)) ** 0.5
    return loud[0] * WINDOW_S, (loud[-1] + 1) * WINDOW_S, overall


def check_player(player, seconds):
    """Runs a player into the server while recording; music must be heard within 2 s of its
    start and end within 0.5 s of its end."""
    folder = tempfile.mkdtemp(prefix="morl-pulse-")
    try:
        with PulseServer(folder) as server:
            wav = os.path.join(folder, "capture.wav")
            recorder = server.start_recording(wav)
            time.sleep(1.0)
            began = time.monotonic()
            subprocess.run([player, str(seconds)], env=server.env(), check=True)
            ended = time.monotonic()
            time.sleep(1.5)
            server.stop_recording(recorder)
            recording_began = began - 1.0  # near enough: parec starts writing at once
            span = heard_span(wav)
            if span is None:
                print("FAIL: nothing was heard")
                return 1
            first, last, rms = span
            onset = first - (began - recording_began)
            tail = last - (ended - recording_began)
            print("heard from %.2f s after the start to %.2f s after the end (%.2f s of %.2f s played), RMS %.4f"
                  % (onset, tail, last - first, ended - began, rms))
            ok = onset <= 2.0 and tail <= 0.5
            print("ok" if ok else "FAIL: music must start within 2 s and stop within 0.5 s")
            return 0 if ok else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    if len(argv) == 4 and argv[1] == "check-player":
        return check_player(argv[2], float(argv[3]))
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
