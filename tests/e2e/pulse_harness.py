#!/usr/bin/env python3
"""A PulseAudio sound server of its own for the music checks, as a desktop user has one.

The server runs under its own XDG_RUNTIME_DIR with a null sink named "capture"; whatever
plays into it is recorded from its monitor with parec, and sox turns the recording into
levels to measure.

    pulse_harness.py check-player PLAYER SECONDS   records PLAYER SECONDS and checks it

In code: with PulseServer(folder) as server: server.env(), server.record(), ...

A recording counts its samples and stamps its reads, so a moment in it is a moment on the
monotonic clock (see Recording): onsets and ends are measured against when things happened.
"""
import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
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
        self.pid = None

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
        # As root the server warns and runs all the same; -n: no default configuration. The
        # daemon keeps whatever output it is given: none, so no caller's pipe stays open.
        subprocess.run(["pulseaudio", "-D", "--exit-idle-time=-1", "-n",
                        "--load=module-null-sink sink_name=" + SINK,
                        "--load=module-native-protocol-unix auth-anonymous=1"],
                       env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.pid = None
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                with open(os.path.join(self.runtime, "pulse", "pid")) as pid_file:
                    self.pid = int(pid_file.read())
                subprocess.run(["pactl", "set-default-sink", SINK], env=self.env(), check=True)
                return self
            time.sleep(0.1)
        self.__exit__(None, None, None)
        raise RuntimeError("pulseaudio did not start")

    def __exit__(self, *exc):
        """Stops the server by the process id it wrote at its start, which stays known even
        when its folder has gone; waits until it has ended."""
        if self.pid is None:
            env = self.env()
            env.pop("PULSE_SERVER")
            subprocess.run(["pulseaudio", "--kill"], env=env, stderr=subprocess.DEVNULL)
            return
        try:
            os.kill(self.pid, signal.SIGTERM)
            for _ in range(50):
                os.kill(self.pid, 0)
                time.sleep(0.1)
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.pid = None

    def record(self):
        """Starts recording the sink's monitor; see Recording."""
        return Recording(self.env())

    def sink_inputs(self):
        """How many streams play into the server, recordings and the keep-alive stream included."""
        listing = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env(), check=True,
                                 capture_output=True, text=True).stdout
        return len(listing.splitlines())


class Recording:
    """What the sink plays, on the wall clock.

    parec gives raw samples through a pipe; the samples are counted, and each read is stamped
    with the monotonic clock. The null sink plays in real time, so sample n was played at
    t0 + n / RATE; a read can come only after its samples were played, so the earliest
    (stamp - samples read so far / RATE) over all reads is t0, late by at most the smallest
    delay any read had (a few milliseconds at this latency). A stream of silence keeps the
    sink playing while nothing else does (an idle sink's monitor gives nothing, which would
    shorten the recording against the wall clock)."""

    def __init__(self, env):
        self.keep_running = subprocess.Popen(["pacat", "--raw", "/dev/zero"], env=env, stdout=subprocess.DEVNULL)
        self.parec = subprocess.Popen(["parec", "-d", SINK + ".monitor", "--raw", "--rate=%d" % RATE,
                                       "--channels=1", "--format=float32le", "--latency-msec=10"],
                                      env=env, stdout=subprocess.PIPE)
        self.data = bytearray()
        self.stamps = []  # (monotonic time of a read, samples read by then)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # Ready once samples arrive, so whatever starts next is recorded from its start.
        deadline = time.monotonic() + 10
        while not self.stamps and time.monotonic() < deadline:
            time.sleep(0.01)
        if not self.stamps:
            self.stop()
            raise RuntimeError("parec recorded nothing")

    def _read(self):
        while True:
            chunk = self.parec.stdout.read1(4096)
            if not chunk:
                return
            now = time.monotonic()
            self.data += chunk
            self.stamps.append((now, len(self.data) // 4))

    def stop(self):
        for process in (self.parec, self.keep_running):
            process.terminate()
            process.wait(timeout=10)
        self.reader.join(timeout=10)
        self.parec.stdout.close()

    def start_time(self):
        """The wall-clock time (monotonic) at which the first sample was played."""
        return min(stamp - count / RATE for stamp, count in self.stamps)

    def drift(self):
        """How far the last read lags behind the samples counted until then, in seconds: near
        zero when the recording kept up with the wall clock all along."""
        stamp, count = self.stamps[-1]
        return stamp - (self.start_time() + count / RATE)

    def save(self, wav):
        """The recording as a WAV file, written by sox."""
        raw = wav + ".f32"
        with open(raw, "wb") as out:
            out.write(self.data[:len(self.data) - len(self.data) % 4])
        subprocess.run(["sox", "-t", "f32", "-r", str(RATE), "-c", "1", raw, wav], check=True)
        os.unlink(raw)
        return wav

    def heard(self, wav):
        """The span with sound on the wall clock, as (first, last, rms, peak): monotonic times of
        the first and past the last loud window, and sox's RMS and peak over that span; None
        when silent."""
        span = heard_span(wav)
        if span is None:
            return None
        first, last, _ = span
        return (self.start_time() + first, self.start_time() + last) + sox_levels(wav, first, last)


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


def sox_levels(wav, first, last):
    """sox's RMS and peak amplitude of the recording from first to last (seconds into it)."""
    report = subprocess.run(["sox", wav, "-n", "trim", "%.3f" % first, "%.3f" % (last - first), "stat"],
                            check=True, capture_output=True, text=True).stderr
    values = {}
    for line in report.splitlines():
        name, _, value = line.partition(":")
        values[" ".join(name.split())] = value.strip()
    return float(values["RMS amplitude"]), float(values["Maximum amplitude"])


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
            recording = server.record()
            began = time.monotonic()
            subprocess.run([player, str(seconds)], env=server.env(), check=True)
            ended = time.monotonic()
            time.sleep(1.0)
            recording.stop()
            span = recording.heard(recording.save(os.path.join(folder, "capture.wav")))
            if span is None:
                print("FAIL: nothing was heard")
                return 1
            first, last, rms, peak = span
            print("heard from %.2f s after the start to %.2f s after the end, RMS %.4f, peak %.3f, clock drift %.3f s"
                  % (first - began, last - ended, rms, peak, recording.drift()))
            ok = first - began <= 2.0 and last - ended <= 0.5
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
