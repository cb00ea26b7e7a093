#!/usr/bin/env python3
"""Synthesises the program's own alarm sounds into resources/sounds/ as 16-bit mono WAV.

Run from the repository root: python3 tools/make-alarm-sounds.py
The output is deterministic, so running it again gives the same files.
"""
import math
import os
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")


def tone(freqs, seconds, decay, start=0.0, gain=1.0):
    """A struck tone: partials (frequency, weight) under an exponential decay."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.004)  # a few milliseconds, so no click
        env = attack * math.exp(-t / decay)
        s = sum(w * math.sin(2 * math.pi * f * t + start) for f, w in freqs)
        out.append(gain * env * s)
    return out


def mix(length, *parts):
    """Places parts (offset in seconds, samples) on one track of `length` seconds."""
    track = [0.0] * int(length * RATE)
    for offset, samples in parts:
        base = int(offset * RATE)
        for i, s in enumerate(samples):
            if base + i < len(track):
                track[base + i] += s
    return track


def write(name, samples, level=0.6):
    peak = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s / peak * level)) * 32767)) for s in samples)
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(path)


def bell(f):
    # Inharmonic partials of a small bell.
    return [(f, 1.0), (f * 2.0, 0.5), (f * 2.76, 0.35), (f * 5.4, 0.15)]


def main():
    os.makedirs(OUT, exist_ok=True)
    # Chime: three descending bell strikes.
    write("Chime", mix(2.2, (0.0, tone(bell(1318.5), 1.2, 0.35)),
                       (0.35, tone(bell(1046.5), 1.2, 0.35)),
                       (0.7, tone(bell(784.0), 1.5, 0.45))))
    # Bell: one deep strike that rings out.
    write("Bell", mix(2.0, (0.0, tone(bell(659.3), 2.0, 0.6))))
    # Beacon: two pairs of short beeps.
    beep = tone([(1760.0, 1.0), (3520.0, 0.2)], 0.12, 0.5)
    write("Beacon", mix(1.2, (0.0, beep), (0.18, beep), (0.6, beep), (0.78, beep)))
    # Ripple: a rising arpeggio.
    notes = [523.3, 659.3, 784.0, 1046.5]
    write("Ripple", mix(1.4, *[(i * 0.12, tone([(f, 1.0), (f * 2, 0.3)], 0.8, 0.25)) for i, f in enumerate(notes)]))


if __name__ == "__main__":
    main()
