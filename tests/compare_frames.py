#!/usr/bin/env python3
"""Compares pictures pixel by pixel: PNG files (8-bit grey, RGB or RGBA, not interlaced), read with the
standard library alone. Usage: compare_frames.py A.png B.png [A2.png B2.png ...]
For each pair it prints how many pixels differ, by at most 1 per channel and by more; it fails when a pair
differs by more than 1 anywhere, or by 1 on more than 0.1% of its pixels (two maths libraries may round
a few values apart), or when the sizes differ."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit grey, RGB or RGBA pictures without interlacing")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    pixels = []
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            pixels.append((px[0],) * 3 if channels == 1 else tuple(px[:3]))
    return width, height, pixels


def compare(a, b):
    wa, ha, pa = read_png(a)
    wb, hb, pb = read_png(b)
    if (wa, ha) != (wb, hb):
        return False, f"sizes differ: {wa}x{ha} and {wb}x{hb}"
    by_one = by_more = 0
    for p, q in zip(pa, pb):
        d = max(abs(x - y) for x, y in zip(p, q))
        by_one += d == 1
        by_more += d > 1
    ok = by_more == 0 and by_one <= len(pa) // 1000
    return ok, f"{by_one} pixels differ by 1, {by_more} by more, of {len(pa)}"


def main(paths):
    if len(paths) < 2 or len(paths) % 2:
        sys.exit(__doc__)
    failed = 0
    for a, b in zip(paths[0::2], paths[1::2]):
        ok, what = compare(a, b)
        failed += not ok
        print(f"{'same' if ok else 'DIFFERENT'}: {a} ~ {b}: {what}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
