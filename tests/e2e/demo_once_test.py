#!/usr/bin/env python3
"""Runs `scripts/demo --null --once` on the programs of a build and checks what went on air.

The demo lays out a station, starts Durnell and Corvane, waits for the last cart of today's log
to finish and closes both. Each generated cart is a tone of its own frequency, so the null
output's captures show which carts played and in which order: the tones found in the captures,
in file order, must begin with today's log in its order.
"""
import glob
import json
import os
import shutil
import struct
import subprocess
import statistics
import sys
import tempfile
import wave


def tone_runs(path, window_s=0.05):
    """Frequencies of the sounding stretches of a WAV file, one per stretch, in order."""
    with wave.open(path) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        data = w.readframes(frames)
    samples = struct.unpack("<%dh" % (frames * channels), data)[::channels]
    step = max(1, int(rate * window_s))
    runs = []
    for start in range(0, len(samples) - step + 1, step):
        seg = samples[start:start + step]
        if max(abs(v) for v in seg) < 200:
            runs.append(None)
            continue
        crossings = sum(1 for a, b in zip(seg, seg[1:]) if (a < 0) != (b < 0))
        runs.append(crossings / 2 / window_s)
    # Windows of one tone in a row; a stretch counts when it lasts at least 0.2 s (onsets and
    # ends of a tone give windows of odd frequencies). A stretch's frequency is the median of its
    # windows, so that a first window holding the tone's onset does not stand for the stretch.
    groups = []
    for f in runs:
        if f is None:
            groups.append(None)
            continue
        if groups and groups[-1] is not None:
            middle = statistics.median(groups[-1])
            if abs(middle - f) <= 0.05 * middle:
                groups[-1].append(f)
                continue
        groups.append([f])
    tones = []
    for group in groups:
        if group is None or len(group) * window_s < 0.2:
            continue
        f = statistics.median(group)
        if tones and abs(tones[-1] - f) <= 0.05 * f:
            continue
        tones.append(f)
    return tones


def main():
    demo, bindir = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="cv-demo-test-")
    env = dict(os.environ)
    env.setdefault("DURNELL_NULL_SPEED", "2")
    cmd = [demo, "--null", "--once", "--bin", bindir, "--folder", folder, "--carts", "4", "--length", "2"]
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=540)
    print(proc.stdout)
    if proc.returncode != 0:
        print("the demo exited with %d" % proc.returncode)
        return 1
    manifest = json.load(open(os.path.join(folder, "demo-station.json")))
    tone_of = {c["cart"]: c["frequency"] for c in manifest["carts"]}
    expected = [tone_of[c] for c in manifest["todayOrder"]]
    found = []
    for path in sorted(glob.glob(os.path.join(folder, "captures", "*.wav"))):
        found += tone_runs(path)
    print("expected tones:", expected)
    print("found tones:   ", [round(f) for f in found])
    if len(found) < len(expected):
        print("fewer sounding stretches than carts")
        return 1
    for want, got in zip(expected, found):
        if abs(want - got) > 0.03 * want:
            print("tone %.0f Hz where %d Hz was due" % (got, want))
            return 1
    print("the captures hold today's log in its order")
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
