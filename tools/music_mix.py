#!/usr/bin/env python3
"""Measures the mix of a module part by part, from stems.

Usage: tools/music_mix.py MODULE.xm

Stems are copies of the module with every instrument silenced but some (their sample data zeroed, so
timing, volumes and effects stay as they are); openmpt123 renders each at 48 kHz and ffmpeg measures
loudness and filters bands. One row per part of the show script (src/common/marks.h):

  S min/med/max   short-term loudness (EBU R128, 3 s windows lying inside the part), LUFS
  kick-pad        the loudest 50 ms of the kick stem over the median 50 ms of the pad stem, dB
  lead 1-4k       share of the mix's 1-4 kHz energy that is the lead (both voices) and its echo
  pad 250-500     share of the mix's 250-500 Hz energy that is pads
  lo-mid/air      the mix's 250-500 Hz band over its 4-8 kHz band, dB
  L-R             left over right level of the mix, dB
  corr            correlation of left and right

then the integrated loudness, loudness range and true peak of the whole.
"""
import array
import math
import operator
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile

RATE = 48000
BLOCK = RATE // 20  # 50 ms
# The player renders whole samples per tick (2.5/156 s), so its beat is a little shorter than 60/156 s:
# 0.06 s over the show.
BEAT = 4 * 6 * int(RATE * 2.5 / 156) / RATE

STEMS = {
    "kick": {"kick"},
    "pads": {"pad"},
    "lead": {"lead", "lead double", "lead echo"},
}
BANDS = {
    "1-4k": "highpass=f=1000:poles=2,highpass=f=1000:poles=2,lowpass=f=4000:poles=2,lowpass=f=4000:poles=2",
    "250-500": "highpass=f=250:poles=2,highpass=f=250:poles=2,lowpass=f=500:poles=2,lowpass=f=500:poles=2",
    "4-8k": "highpass=f=4000:poles=2,highpass=f=4000:poles=2,lowpass=f=8000:poles=2,lowpass=f=8000:poles=2",
}


def parts():
    """(name, first second, last second) of each part, from the show script."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "src", "common", "marks.h")) as f:
        text = f.read()
    out, beat = [], 0
    for name, beats in re.findall(r'\{"(\w+)",\s*(\d+),', text):
        out.append((name, beat * BEAT, (beat + int(beats)) * BEAT))
        beat += int(beats)
    return out


def pattern_rows(data):
    """Every row of the song in order, as a list of (note, instrument) per channel."""
    header_size = struct.unpack_from("<I", data, 60)[0]
    length, _, channels, patterns = struct.unpack_from("<HHHH", data, 64)
    orders = data[80:80 + length]
    pos = 60 + header_size
    unpacked = []
    for _ in range(patterns):
        head, _, rows, packed = struct.unpack_from("<IBHH", data, pos)
        body, i, cells = data[pos + head:pos + head + packed], 0, []
        pos += head + packed
        for _ in range(rows * channels):
            cell = [0] * 5
            if body[i] & 0x80:
                mask, i = body[i], i + 1
                for k in range(5):
                    if mask & (1 << k):
                        cell[k], i = body[i], i + 1
            else:
                cell, i = list(body[i:i + 5]), i + 5
            cells.append((cell[0], cell[1]))
        unpacked.append([cells[r * channels:(r + 1) * channels] for r in range(rows)])
    return [row for o in orders for row in unpacked[o]]


def lead_bars(data):
    """How many bars the lead plays in, and how many of them differ (notes, rows and key offs)."""
    names = [name for name, _ in instrument_samples(data)]
    lead = names.index("lead") + 1
    rows = pattern_rows(data)
    channel = next(ch for row in rows for ch, (_, ins) in enumerate(row) if ins == lead)
    bars = [tuple((r, rows[b + r][channel][0]) for r in range(16) if b + r < len(rows) and rows[b + r][channel][0])
            for b in range(0, len(rows), 16)]
    bars = [b for b in bars if any(note != 97 for _, note in b)]
    return len(bars), len(set(bars))


def instrument_samples(data):
    """The XM's instruments as (name, [(offset, byte length) of each sample's data])."""
    header_size = struct.unpack_from("<I", data, 60)[0]
    patterns, instruments = struct.unpack_from("<HH", data, 70)
    pos = 60 + header_size
    for _ in range(patterns):
        length, _, _, packed = struct.unpack_from("<IBHH", data, pos)
        pos += length + packed
    out = []
    for _ in range(instruments):
        size = struct.unpack_from("<I", data, pos)[0]
        name = data[pos + 4:pos + 26].decode("latin-1").rstrip(" \0")
        count = struct.unpack_from("<H", data, pos + 27)[0]
        sample_header = struct.unpack_from("<I", data, pos + 29)[0] if count else 0
        pos += size
        lengths = []
        for _ in range(count):
            lengths.append(struct.unpack_from("<I", data, pos)[0])
            pos += sample_header
        ranges = []
        for n in lengths:
            ranges.append((pos, n))
            pos += n
        out.append((name, ranges))
    return out


def solo(data, keep):
    """The module with every instrument not named in keep silenced."""
    out = bytearray(data)
    for name, ranges in instrument_samples(data):
        if name in keep:
            continue
        for offset, n in ranges:
            out[offset:offset + n] = bytes(n)
    return bytes(out)


def render(xm_path):
    subprocess.run(["openmpt123", "-q", "--render", "--samplerate", str(RATE), "--no-float", "--force",
                    "--output-type", "wav", xm_path], check=True, stdout=subprocess.DEVNULL)
    return xm_path + ".wav"


def pcm(wav, band=None):
    """Interleaved stereo 16-bit samples of wav, through a band filter when given."""
    cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", wav]
    if band:
        cmd += ["-af", BANDS[band]]
    cmd += ["-f", "s16le", "-ac", "2", "-ar", str(RATE), "-"]
    raw = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    a = array.array("h")
    a.frombytes(raw)
    return a


def block_energy(a):
    """Sum of squares (both channels) of each 50 ms block."""
    step = 2 * BLOCK
    return [sum(map(operator.mul, a[i:i + step], a[i:i + step])) for i in range(0, len(a), step)]


def blocks(t0, t1):
    return int(t0 * 20), int(t1 * 20)


def db(x):
    return 10 * math.log10(x) if x > 0 else -150.0


def short_term(wav):
    """(seconds, short-term loudness) every 100 ms, and the summary (integrated, range, true peak)."""
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as f:
        log = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", wav, "-af",
                              "ebur128=peak=true:metadata=1,ametadata=mode=print:key=lavfi.r128.S:file=" + f.name,
                              "-f", "null", "-"], check=True, stderr=subprocess.PIPE, text=True).stderr
        lines = f.read().split("\n")
    values, t = [], None
    for line in lines:
        if line.startswith("frame:"):
            t = float(line.split("pts_time:")[1])
        elif line.startswith("lavfi.r128.S=") and t is not None:
            values.append((t, float(line.split("=")[1])))
    summary = log[log.rfind("Summary"):]
    grab = lambda key: float(re.search(key + r":\s*(-?[\d.]+)", summary).group(1))
    return values, (grab("I"), grab("LRA"), grab("Peak"))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().split("\n")[2], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with tempfile.TemporaryDirectory() as work:
        wavs = {}
        for stem, keep in [("mix", None)] + list(STEMS.items()):
            path = os.path.join(work, stem + ".xm")
            with open(path, "wb") as f:
                f.write(data if keep is None else solo(data, keep))
            wavs[stem] = render(path)
        loudness, (integrated, lra, peak) = short_term(wavs["mix"])
        mix = pcm(wavs["mix"])
        left, right = mix[0::2], mix[1::2]
        energy = {"kick": block_energy(pcm(wavs["kick"])), "pads": block_energy(pcm(wavs["pads"]))}
        band = {(s, b): block_energy(pcm(wavs[s], b))
                for s, b in [("mix", "1-4k"), ("lead", "1-4k"), ("mix", "250-500"), ("pads", "250-500"),
                             ("mix", "4-8k")]}

    print(f"{'part':<10} {'S min/med/max LUFS':>20} {'kick-pad':>8} {'lead 1-4k':>9} {'pad 250-500':>11} "
          f"{'lo-mid/air':>10} {'L-R':>6} {'corr':>5}")
    for name, t0, t1 in parts():
        s = [v for t, v in loudness if t0 + 3 <= t <= t1 + 0.05]
        b0, b1 = blocks(t0, t1)
        kick = max(energy["kick"][b0:b1])
        pads = statistics.median(energy["pads"][b0:b1])
        total = lambda key: sum(band[key][b0:b1])
        f0, f1 = int(t0 * RATE), int(t1 * RATE)
        l, r = left[f0:f1], right[f0:f1]
        ll, rr, lr = (sum(map(operator.mul, x, y)) for x, y in ((l, l), (r, r), (l, r)))
        print(f"{name:<10} {min(s):>6.1f} {statistics.median(s):>6.1f} {max(s):>6.1f} "
              f"{(f'{db(kick) - db(pads):.1f}' if kick and pads else '-'):>8} {total(('lead', '1-4k')) / total(('mix', '1-4k')):>9.0%} "
              f"{total(('pads', '250-500')) / total(('mix', '250-500')):>11.0%} "
              f"{db(total(('mix', '250-500'))) - db(total(('mix', '4-8k'))):>10.1f} "
              f"{db(ll) - db(rr):>6.2f} {lr / math.sqrt(ll * rr):>5.2f}")
    played, distinct = lead_bars(data)
    print(f"lead: {played} bars with notes, {distinct} different")
    print(f"whole: integrated {integrated:.1f} LUFS, range {lra:.1f} LU, true peak {peak:.1f} dBFS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
