#!/usr/bin/env python3
"""Writes the game's sound clips into content/sounds/.

Every clip is synthesised here from a fixed recipe and a fixed noise seed, so
running the script again gives the same bytes; the WAV files are committed and
this script is only needed to change them. Clips are 16-bit mono at 22,050 Hz:
small, and plenty for growls and footsteps on a phone speaker.

    tools/make-sounds.py            # writes every clip
    tools/make-sounds.py --check    # fails when a committed clip is out of date
"""

import io
import math
import pathlib
import sys
import wave

RATE = 22050
OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "sounds"


class Noise:
    """A small linear congruential generator: the same stream on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def __call__(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def samples(seconds):
    return range(int(seconds * RATE))


def envelope(t, length, attack, release):
    """Rises over `attack` seconds, falls over the last `release` seconds."""
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def lowpass(signal, cutoff):
    a = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    out, y = [], 0.0
    for x in signal:
        y += a * (x - y)
        out.append(y)
    return out


def highpass(signal, cutoff):
    low = lowpass(signal, cutoff)
    return [x - l for x, l in zip(signal, low)]


def saw(phase):
    return 2.0 * (phase - math.floor(phase + 0.5))


def voiced(length, pitch, rough, seed, attack=0.03, release=0.2, vibrato=0.0, bright=2500):
    """A throat sound: a sawtooth whose pitch follows `pitch(t)`, roughened
    with noise and darkened by a low-pass."""
    noise = Noise(seed)
    out, phase = [], 0.0
    for i in samples(length):
        t = i / RATE
        f = pitch(t) * (1.0 + vibrato * math.sin(2 * math.pi * 6.0 * t))
        phase += f / RATE
        x = (1.0 - rough) * saw(phase) + rough * noise()
        out.append(x * envelope(t, length, attack, release))
    return lowpass(out, bright)


def burst(length, seed, decay, cutoff, thump=0.0, thump_hz=60.0, high=False):
    """A short hit: decaying noise, optionally with a low thud under it."""
    noise = Noise(seed)
    raw = [noise() * math.exp(-i / RATE / decay) for i in samples(length)]
    shaped = highpass(raw, cutoff) if high else lowpass(raw, cutoff)
    for i in range(len(shaped)):
        t = i / RATE
        shaped[i] += thump * math.sin(2 * math.pi * thump_hz * t) * math.exp(-t / decay)
    return shaped


def breath(length, seed, cutoff):
    noise = Noise(seed)
    raw = [noise() * math.sin(math.pi * i / RATE / length) ** 2 for i in samples(length)]
    return lowpass(raw, cutoff)


def glide(start, end, length):
    return lambda t: start + (end - start) * min(1.0, t / length)


def chirp(length, start, end, seed):
    """A bird's call: a quick sine sweep with a flutter, loudest in the middle."""
    noise = Noise(seed)
    out, phase = [], 0.0
    for i in samples(length):
        t = i / RATE
        f = start + (end - start) * t / length
        phase += f * (1.0 + 0.02 * noise()) / RATE
        out.append(math.sin(2 * math.pi * phase) * math.sin(math.pi * t / length) ** 2)
    return out


def mix_in(bed, sound, at, gain):
    start = int(at * RATE)
    for i, x in enumerate(sound):
        bed[(start + i) % len(bed)] += gain * x


def seamless(signal, fade):
    """Folds the last `fade` seconds over the first ones, so the clip loops
    without a click."""
    n = int(fade * RATE)
    body, tail = signal[:-n], signal[-n:]
    for i in range(n):
        w = i / n
        body[i] = body[i] * w + tail[i] * (1.0 - w)
    return body


def wind(length, seed, gusts):
    """Low rushing noise whose strength swells `gusts` times per loop."""
    raw = lowpass(lowpass(breath_free(length, seed), 500), 500)
    out = []
    for i, x in enumerate(raw):
        t = i / RATE
        swell = 0.65 + 0.35 * math.sin(2 * math.pi * gusts * t / length) * math.sin(2 * math.pi * t / length + 1)
        out.append(x * swell)
    return out


def breath_free(length, seed):
    noise = Noise(seed)
    return [noise() for _ in samples(length)]


def lapping(length, seed, waves):
    """Water against a bank: dull swells of noise with a bright fizz as each breaks."""
    low = lowpass(lowpass(breath_free(length, seed), 350), 350)
    fizz = highpass(lowpass(breath_free(length, seed + 1), 4000), 1500)
    out = []
    for i in range(len(low)):
        t = i / RATE
        phase = (waves * t / length) % 1.0
        swell = math.sin(math.pi * phase) ** 2
        out.append(low[i] * (0.4 + 0.6 * swell) + 0.25 * fizz[i] * swell ** 4)
    return out


def land_bed():
    length, fade = 8.0, 0.5
    bed = wind(length + fade, 51, 2)
    bed = normalise(bed, 0.35)
    for at, lo, hi, seed in ((0.7, 3200, 4200, 52), (0.85, 3400, 4600, 53), (3.1, 2600, 2100, 54),
                             (5.2, 3800, 3000, 55), (5.32, 3800, 3000, 56), (6.6, 2900, 3900, 57)):
        mix_in(bed, chirp(0.09, lo, hi, seed), at, 0.12)
    return seamless(bed, fade)


def mist_bed():
    """Fog swallows the birds: a muffled, slower wind and now and then a
    far-off, low call."""
    length, fade = 8.0, 0.5
    raw = lowpass(lowpass(lowpass(breath_free(length + fade, 71), 260), 260), 260)
    bed = []
    for i, x in enumerate(raw):
        t = i / RATE
        bed.append(x * (0.6 + 0.4 * math.sin(2 * math.pi * t / length) ** 2))
    bed = normalise(bed, 0.35)
    mix_in(bed, voiced(0.7, glide(330, 290, 0.7), 0.05, 72, attack=0.15, release=0.4, bright=900), 2.4, 0.05)
    mix_in(bed, voiced(0.7, glide(310, 270, 0.7), 0.05, 73, attack=0.15, release=0.4, bright=900), 3.3, 0.04)
    return seamless(bed, fade)


def shore_bed():
    length, fade = 6.0, 0.5
    return seamless(normalise(lapping(length + fade, 61, 4), 0.5), fade)


def tone(length, pitch, attack, release, partial=0.0):
    """A pure tone (and its octave at `partial`) under a soft envelope: HUD cues."""
    out, phase = [], 0.0
    for i in samples(length):
        t = i / RATE
        phase += 2 * math.pi * pitch(t) / RATE
        out.append(envelope(t, length, attack, release) * (math.sin(phase) + partial * math.sin(2 * phase)))
    return out


def normalise(signal, peak):
    top = max(1e-9, max(abs(x) for x in signal))
    return [x * peak / top for x in signal]


CLIPS = {
    # The player's animal.
    "player_die": lambda: normalise(voiced(1.2, glide(150, 45, 1.2), 0.35, 11, release=0.6), 0.8),
    "player_attack": lambda: normalise(voiced(0.35, glide(230, 160, 0.35), 0.45, 12, attack=0.01, release=0.1), 0.9),
    "player_footstep": lambda: normalise(burst(0.12, 13, 0.03, 900, thump=0.6), 0.6),
    "player_idle": lambda: normalise(breath(0.8, 14, 700), 0.5),
    "player_roar": lambda: normalise(
        voiced(1.5, glide(95, 70, 1.5), 0.4, 15, attack=0.08, release=0.5, vibrato=0.03, bright=1800), 0.95
    ),
    # Land animals.
    "animal_die": lambda: normalise(voiced(0.6, glide(620, 300, 0.6), 0.15, 21, release=0.3, vibrato=0.02), 0.8),
    "animal_attack": lambda: normalise(voiced(0.3, glide(180, 140, 0.3), 0.5, 22, attack=0.01, release=0.1), 0.8),
    "animal_footstep": lambda: normalise(burst(0.06, 23, 0.012, 2500, high=True), 0.5),
    "animal_idle": lambda: normalise(voiced(0.4, glide(420, 380, 0.4), 0.1, 24, vibrato=0.04, bright=3000), 0.5),
    "animal_roar": lambda: normalise(voiced(0.8, glide(190, 150, 0.8), 0.3, 25, release=0.3, vibrato=0.02), 0.9),
    # The strike's outcome: a thud into flesh, or a swish through air.
    "player_hit": lambda: normalise(burst(0.28, 41, 0.05, 1400, thump=1.2, thump_hz=55), 0.95),
    "player_miss": lambda: normalise(highpass(breath(0.3, 42, 3500), 700), 0.6),
    # The run's footfalls land harder and duller than the walk's.
    "player_run_step": lambda: normalise(burst(0.16, 43, 0.045, 650, thump=1.0, thump_hz=45), 0.75),
    # Crocodiles.
    "croc_attack": lambda: normalise(burst(0.15, 31, 0.025, 1500, thump=0.8, thump_hz=80), 0.95),
    "croc_roar": lambda: normalise(highpass(breath(0.8, 32, 8000), 1500), 0.7),
    # The jaws closing on the predator: a hard snap over a wet crunch.
    "croc_bite": lambda: normalise(
        [a + b for a, b in zip(burst(0.3, 33, 0.008, 3000, high=True), burst(0.3, 34, 0.07, 900, thump=0.9, thump_hz=70))],
        0.95,
    ),
    # Loops under a level: wind and birds over the land (muffled, birdless in
    # fog), water at the shores.
    "ambient_land": land_bed,
    "ambient_shore": shore_bed,
    "ambient_mist": mist_bed,
    # The HUD: a rising pop when a count goes up, a chime when the goal is met,
    # a soft low beep while a vital is low, a soft tick under every press.
    "ui_pop": lambda: normalise(tone(0.09, glide(520, 980, 0.09), 0.004, 0.05, 0.3), 0.6),
    "ui_goal": lambda: normalise(tone(0.18, glide(660, 660, 0.1), 0.005, 0.1, 0.4) + tone(0.35, glide(990, 990, 0.1), 0.005, 0.25, 0.3), 0.6),
    "ui_warning": lambda: normalise(tone(0.16, glide(440, 440, 0.1), 0.02, 0.1), 0.4),
    "ui_click": lambda: normalise(
        [a + 0.4 * b for a, b in zip(tone(0.06, glide(1400, 900, 0.06), 0.001, 0.055), burst(0.06, 51, 0.004, 5000, high=True))],
        0.4,
    ),
}


def encode(signal):
    pcm = bytearray()
    for x in signal:
        v = max(-32767, min(32767, int(round(x * 32767))))
        pcm += v.to_bytes(2, "little", signed=True)
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(pcm))
    return buf.getvalue()


def main(argv):
    check = "--check" in argv
    OUT.mkdir(parents=True, exist_ok=True)
    stale = []
    for name, make in CLIPS.items():
        path = OUT / (name + ".wav")
        data = encode(make())
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(path.name)
        else:
            path.write_bytes(data)
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
