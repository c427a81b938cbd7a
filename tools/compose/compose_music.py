#!/usr/bin/env python3
"""Writes Morl's background music, a standard MIDI file, deterministically from the score below.

The piece: "Cream and Beige", a calm loop in F major at 72 beats a minute, 32 bars of 4/4
(about 107 seconds). Format 1, division 384, five tracks:
  0 conductor: name, notice, tempo, time and key signature, and the padding text
  1 warm pad (General MIDI program 90, "Pad 2 (warm)") holding the chords
  2 electric piano (program 5, "Electric Piano 1") in slow arpeggios
  3 acoustic bass (program 33) on the roots
  4 flute (program 74) with the melody of the second half
Every track ends at the same tick, at the end of bar 32; the last chord is the dominant, so
the restart on the tonic at bar 1 closes the loop without a jump.

The file is padded to exactly FILE_SIZE bytes with a text meta event in the conductor track.

Usage: compose_music.py OUTPUT.mid
"""
import struct
import sys

FILE_SIZE = 8295
DIVISION = 384  # ticks per quarter note
BAR = 4 * DIVISION
TEMPO_BPM = 72

# Chords of one 8-bar phrase, one a bar, as MIDI note numbers (C4 = 60).
CHORDS = {
    "Fmaj7": [53, 57, 60, 64],
    "Dm7": [50, 53, 57, 60],
    "Bbmaj7": [46, 50, 53, 57],
    "Gm7": [43, 50, 53, 58],
    "Am7": [45, 52, 55, 60],
    "C7sus": [48, 53, 55, 58],
    "C7": [48, 52, 55, 58],
    "Bb6": [46, 50, 53, 55],
}
PHRASE_A = ["Fmaj7", "Dm7", "Bbmaj7", "C7sus", "Fmaj7", "Am7", "Gm7", "C7"]
PHRASE_B = ["Bbmaj7", "Am7", "Gm7", "Fmaj7", "Bb6", "Dm7", "Gm7", "C7sus"]
FORM = PHRASE_A + PHRASE_A + PHRASE_B + PHRASE_A[:7] + ["C7"]  # 32 bars

# The flute's melody over bars 17 to 32: (bar, beat, length in beats, note).
MELODY = [
    (17, 0, 2, 74), (17, 2, 2, 72), (18, 0, 3, 69), (19, 0, 2, 70), (19, 2, 2, 67),
    (20, 0, 4, 65), (21, 0, 2, 74), (21, 2, 1, 72), (21, 3, 1, 70), (22, 0, 3, 69),
    (23, 0, 2, 67), (23, 2, 2, 70), (24, 0, 4, 72),
    (25, 0, 2, 77), (25, 2, 2, 76), (26, 0, 3, 74), (27, 0, 2, 72), (27, 2, 2, 70),
    (28, 0, 4, 69), (29, 0, 2, 70), (29, 2, 2, 69), (30, 0, 2, 67), (30, 2, 2, 65),
    (31, 0, 4, 67), (32, 0, 3, 67),
]


def vlq(value):
    """A MIDI variable-length quantity."""
    if value < 0:
        raise ValueError(f"negative time or length {value}")
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes); order keeps note-offs before note-ons at a tick

    def add(self, tick, data, order=1):
        self.events.append((tick, order, len(self.events), bytes(data)))

    def note(self, channel, start, length, key, velocity):
        self.add(start, [0x90 | channel, key, velocity], order=1)
        self.add(start + length, [0x80 | channel, key, 0], order=0)

    def meta(self, tick, kind, payload):
        self.add(tick, bytes([0xFF, kind]) + vlq(len(payload)) + payload, order=2)

    def encode(self, end_tick):
        body = bytearray()
        now = 0
        for tick, _, _, data in sorted(self.events):
            body += vlq(tick - now) + data
            now = tick
        body += vlq(end_tick - now) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def setup(track, channel, name, program, volume, pan, reverb):
    track.meta(0, 0x03, name.encode("ascii"))
    track.add(0, [0xB0 | channel, 7, volume], order=0)
    track.add(0, [0xB0 | channel, 10, pan], order=0)
    track.add(0, [0xB0 | channel, 91, reverb], order=0)
    track.add(0, [0xC0 | channel, program], order=0)


def pad_track():
    track = Track()
    setup(track, 0, "Warm pad", 89, 78, 54, 90)
    for bar, chord in enumerate(FORM):
        for key in CHORDS[chord]:
            track.note(0, bar * BAR, BAR - 24, key, 48 if bar % 8 else 54)
    return track


def piano_track():
    track = Track()
    setup(track, 1, "Electric piano", 4, 70, 76, 80)
    eighth = DIVISION // 2
    for bar, chord in enumerate(FORM):
        notes = CHORDS[chord]
        pattern = [notes[0] + 12, notes[1] + 12, notes[2] + 12, notes[3] + 12,
                   notes[2] + 12, notes[1] + 12, notes[3] + 12, notes[2] + 12]
        for step, key in enumerate(pattern):
            velocity = 52 if step % 2 == 0 else 40
            # Each note rings into the next, except the bar's last, which ends with the bar.
            length = eighth + eighth // 2 if step < 7 else eighth - 12
            track.note(1, bar * BAR + step * eighth, length, key, velocity)
    return track


def bass_track():
    track = Track()
    setup(track, 2, "Bass", 32, 84, 64, 40)
    for bar, chord in enumerate(FORM):
        root = CHORDS[chord][0]
        while root >= 48:
            root -= 12
        fifth = root + 7
        track.note(2, bar * BAR, 2 * DIVISION - 20, root, 70)
        track.note(2, bar * BAR + 2 * DIVISION, 2 * DIVISION - 20, fifth if bar % 2 else root, 60)
    return track


def flute_track():
    track = Track()
    setup(track, 3, "Flute", 73, 72, 70, 100)
    for bar, beat, beats, key in MELODY:
        start = (bar - 1) * BAR + beat * DIVISION
        track.note(3, start, beats * DIVISION - 30, key, 62)
    return track


def conductor_track(padding):
    track = Track()
    track.meta(0, 0x03, b"Cream and Beige")
    track.meta(0, 0x02, b"(C) 2000 The Morl developers")
    track.meta(0, 0x58, bytes([4, 2, 24, 8]))                        # 4/4
    track.meta(0, 0x59, bytes([0xFF, 0]))                             # F major
    track.meta(0, 0x51, (60_000_000 // TEMPO_BPM).to_bytes(3, "big"))  # tempo
    if padding is not None:
        track.meta(0, 0x01, padding)
    return track


def compose():
    end = len(FORM) * BAR
    instruments = [t.encode(end) for t in (pad_track(), piano_track(), bass_track(), flute_track())]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 5, DIVISION)
    bare = len(header) + len(conductor_track(None).encode(end)) + sum(map(len, instruments))
    # A text event costs its delta time (one byte: 0), 2 bytes of type, its length's VLQ and
    # the text itself.
    def cost(length):
        return 1 + 2 + len(vlq(length)) + length

    room = FILE_SIZE - bare
    if room < cost(0):
        raise SystemExit(f"the score takes {bare} bytes; it cannot be padded to {FILE_SIZE}")
    text_length = room - cost(0)
    while text_length > 0 and cost(text_length) > room:
        text_length -= 1
    if cost(text_length) != room:
        raise SystemExit(f"the score takes {bare} bytes; it cannot be padded to {FILE_SIZE}")
    note = (b"Morl background music: a calm loop in F major for warm pad, electric piano, bass "
            b"and flute. This text only fills the file to its fixed size. ")
    padding = (note * (text_length // len(note) + 1))[:text_length]
    data = header + conductor_track(padding).encode(end) + b"".join(instruments)
    assert len(data) == FILE_SIZE, len(data)
    return data


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    data = compose()
    with open(argv[1], "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
