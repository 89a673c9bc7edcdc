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

then, per part, the form and the low end:

  loop bars       bars whose chords belong to a statement of the main loop (Dm Bb F C Dm Bb G A): a run of
                  at least four chord changes in the loop's order, at any speed
  lead bars       bars in which the lead strikes a note, how many of them differ from each other, and how
                  many were not heard before in the show (notes, rows and key offs of the bar); then the
                  same counted with the lead's second voice (its echo's channel: echoes, countermelodies)
  kick/bass       in the first 80 ms after each kick, the kick stem over the bass stem (bass and sub drone),
                  both in 40-100 Hz; the median over the part's kicks, dB
  mono swing      the lead and its double summed to mono: on each held note (eight rows or more, no volume
                  changes), the highest over the lowest 20 ms level from its 16th tick to its end; the worst
                  note of the part and the median note, dB

and for the whole: the share of bars on the main loop, the scroller's short-term peak over the dist part's
median, the final chord (how long it sounds until it is 40 dB under its start, and the silence after it
before the end mark), the integrated loudness, loudness range and true peak.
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
    "bass": {"bass", "sub drone"},
    "pair": {"lead", "lead double"},
}
ROW = 6 * int(RATE * 2.5 / 156)  # samples a row
# The main loop's chords, as (root semitone from C, minor).
MAIN_LOOP = [(2, True), (10, False), (5, False), (0, False), (2, True), (10, False), (7, False), (9, False)]
BANDS = {
    "1-4k": "highpass=f=1000:poles=2,highpass=f=1000:poles=2,lowpass=f=4000:poles=2,lowpass=f=4000:poles=2",
    "250-500": "highpass=f=250:poles=2,highpass=f=250:poles=2,lowpass=f=500:poles=2,lowpass=f=500:poles=2",
    "4-8k": "highpass=f=4000:poles=2,highpass=f=4000:poles=2,lowpass=f=8000:poles=2,lowpass=f=8000:poles=2",
    "40-100": "highpass=f=40:poles=2,highpass=f=40:poles=2,lowpass=f=100:poles=2,lowpass=f=100:poles=2",
}


def parts():
    """(name, first second, last second, first bar, last bar) of each part, from the show script."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "src", "common", "marks.h")) as f:
        text = f.read()
    out, beat = [], 0
    for name, beats in re.findall(r'\{"(\w+)",\s*(\d+),', text):
        out.append((name, beat * BEAT, (beat + int(beats)) * BEAT, beat // 4, (beat + int(beats)) // 4))
        beat += int(beats)
    return out


def pattern_rows(data, volume=False):
    """Every row of the song in order, as a list of (note, instrument) per channel; with volume, (note,
    instrument, volume column)."""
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
            cells.append((cell[0], cell[1], cell[2]) if volume else (cell[0], cell[1]))
        unpacked.append([cells[r * channels:(r + 1) * channels] for r in range(rows)])
    return [row for o in orders for row in unpacked[o]]


def channel_of(rows, data, name):
    """The first channel that strikes the named instrument."""
    number = [n for n, _ in instrument_samples(data)].index(name) + 1
    return next(ch for row in rows for ch, cell in enumerate(row) if cell[1] == number)


def lead_bars(rows, data, names=("lead",)):
    """Per bar of the song: the notes of the channels of the named instruments in it as ((channel, row, note),
    ...), or None when it strikes none."""
    channels = [channel_of(rows, data, name) for name in names]
    out = []
    for b in range(0, len(rows), 16):
        bar = tuple((c, r, rows[b + r][ch][0]) for c, ch in enumerate(channels) for r in range(16)
                    if b + r < len(rows) and rows[b + r][ch][0])
        out.append(bar if any(note != 97 for _, _, note in bar) else None)
    return out


def bar_counts(bars, heard):
    """(bars played, distinct, not in heard) of a part's bars; heard takes them in."""
    played = [b for b in bars if b]
    new = len({b for b in played if b not in heard})
    heard.update(played)
    return len(played), len(set(played)), new


def chords(rows, data):
    """Per bar: the pads' chord on its first row as (root, minor), or None when they sound no triad."""
    pad = [n for n, _ in instrument_samples(data)].index("pad") + 1
    channels = sorted({ch for row in rows for ch, cell in enumerate(row) if cell[1] == pad})
    held = {ch: 0 for ch in channels}
    out = []
    for i, row in enumerate(rows):
        for ch in channels:
            note, _, vol = row[ch]
            if note == 97:
                held[ch] = 0
            elif note:
                held[ch] = note
            if vol == 0x10:
                held[ch] = 0
        if i % 16 == 0:
            classes = {(n - 1) % 12 for n in held.values() if n}
            found = None
            for root in range(12):
                for minor in (True, False):
                    if classes == {root, (root + (3 if minor else 4)) % 12, (root + 7) % 12}:
                        found = (root, minor)
            out.append(found)
    return out


def on_main_loop(bar_chords):
    """Per bar: whether its chord is part of a run of at least four chord changes in the main loop's order."""
    segments = []  # [chord, first bar, bars]
    for i, c in enumerate(bar_chords):
        if segments and segments[-1][0] == c:
            segments[-1][2] += 1
        else:
            segments.append([c, i, 1])
    follows = lambda a, b: a is not None and b is not None and any(
        MAIN_LOOP[k] == a and MAIN_LOOP[(k + 1) % len(MAIN_LOOP)] == b for k in range(len(MAIN_LOOP)))
    marked = [False] * len(bar_chords)
    i = 0
    while i < len(segments):
        j = i
        while j + 1 < len(segments) and follows(segments[j][0], segments[j + 1][0]):
            j += 1
        if j - i + 1 >= 4:
            for c, first, n in segments[i:j + 1]:
                for b in range(first, first + n):
                    marked[b] = True
        i = j + 1
    return marked


def kicks(rows, data):
    """The rows on which the kick is struck."""
    channel = channel_of(rows, data, "kick")
    return [i for i, row in enumerate(rows) if 0 < row[channel][0] < 97]


def held_lead_notes(rows, data):
    """(first row, rows) of each lead note held eight rows or more with no volume change."""
    channel = channel_of(rows, data, "lead")
    out, start, steady = [], None, True
    for i, row in enumerate(rows + [[(97, 0, 0)] * len(rows[0])]):
        note, _, vol = row[channel]
        if note:
            if start is not None and steady and i - start >= 8:
                out.append((start, i - start))
            start, steady = (i, True) if note < 97 else (None, True)
        elif vol and start is not None:
            steady = False
    return out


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


def level_db(a, first, last):
    """Mean square of a[first:last] in dB."""
    n = max(1, last - first)
    return db(sum(map(operator.mul, a[first:last], a[first:last])) / n)


def mono_swing(pair, rows, data, first_row, last_row):
    """The swing of each held lead note starting in rows first_row..last_row-1, summed to mono."""
    left, right = pair[0::2], pair[1::2]
    window, tick = RATE // 50, ROW // 6
    out = []
    for start, length in held_lead_notes(rows, data):
        if not first_row <= start < last_row:
            continue
        a, b = start * ROW + 16 * tick, (start + length) * ROW - tick
        mono = array.array("i", map(operator.add, left[a:b], right[a:b]))
        levels = [level_db(mono, i, i + window) for i in range(0, len(mono) - window + 1, window)]
        if len(levels) >= 5:
            out.append(max(levels) - min(levels))
    return out


def kick_over_bass(kick, bass, kick_rows, first_row, last_row):
    """Median over the kicks struck in rows first_row..last_row-1 of the kick over the bass in 80 ms, dB."""
    k_left, b_left = kick[0::2], bass[0::2]
    out = []
    for row in kick_rows:
        if first_row <= row < last_row:
            a = row * ROW
            k, b = level_db(k_left, a, a + RATE * 80 // 1000), level_db(b_left, a, a + RATE * 80 // 1000)
            out.append(min(60.0, k - b))
    return statistics.median(out) if out else None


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
        low = {s: pcm(wavs[s], "40-100") for s in ("kick", "bass")}
        pair = pcm(wavs["pair"])

    rows = pattern_rows(data, volume=True)
    loop = on_main_loop(chords(rows, data))
    bars = lead_bars(rows, data)
    voiced = lead_bars(rows, data, ("lead", "lead echo"))
    kick_rows = kicks(rows, data)
    print(f"{'part':<10} {'S min/med/max LUFS':>20} {'kick-pad':>8} {'lead 1-4k':>9} {'pad 250-500':>11} "
          f"{'lo-mid/air':>10} {'L-R':>6} {'corr':>5}")
    form = []
    heard, heard_voiced = set(), set()
    st = {}
    for name, t0, t1, bar0, bar1 in parts():
        s = [v for t, v in loudness if t0 + 3 <= t <= t1 + 0.05]
        st[name] = s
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
        counts = bar_counts(bars[bar0:bar1], heard) + bar_counts(voiced[bar0:bar1], heard_voiced)
        kb = kick_over_bass(low["kick"], low["bass"], kick_rows, bar0 * 16, bar1 * 16)
        swing = mono_swing(pair, rows, data, bar0 * 16, bar1 * 16)
        form.append((name, sum(loop[bar0:bar1]), bar1 - bar0, counts, kb, swing))

    print()
    print(f"{'part':<10} {'loop bars':>10} {'lead bars/distinct/new':>23} {'with 2nd voice':>15} {'kick/bass':>9} "
          f"{'mono swing max/med':>19}")
    for name, on, n, counts, kb, swing in form:
        kb_text = f"{kb:.1f}" if kb is not None else "-"
        swing_text = f"{max(swing):.1f} {statistics.median(swing):>5.1f}" if swing else "-"
        print(f"{name:<10} {f'{on}/{n}':>10} {'/'.join(map(str, counts[:3])):>23} {'/'.join(map(str, counts[3:])):>15} "
              f"{kb_text:>9} {swing_text:>19}")
    show_bars = parts()[-1][4]
    print(f"main loop: {sum(loop[:show_bars])} of {show_bars} bars ({sum(loop[:show_bars]) / show_bars:.0%})")
    names = [p[0] for p in parts()]
    print(f"finale peak over the dist median: {max(st[names[-1]]) - statistics.median(st[names[1]]):.1f} LU "
          f"({max(st[names[-1]]):.1f} over {statistics.median(st[names[1]]):.1f} LUFS)")
    # The final chord: the last row on which the bass strikes, until the mix is 40 dB under its start.
    bass_channel = channel_of(rows, data, "bass")
    last = max(i for i, row in enumerate(rows) if 0 < row[bass_channel][0] < 97)
    first = last * ROW
    step = RATE // 20
    levels = [level_db(mix, 2 * (first + i), 2 * (first + i + step)) for i in range(0, len(left) - first - step, step)]
    top = max(levels[:10])
    rings = next((i for i, v in enumerate(levels) if v < top - 40), len(levels)) * step / RATE
    end_mark = parts()[-1][2]
    print(f"final chord: sounds {rings:.1f} s, then {end_mark - first / RATE - rings:.1f} s of silence before the end mark")
    print(f"whole: integrated {integrated:.1f} LUFS, range {lra:.1f} LU, true peak {peak:.1f} dBFS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
