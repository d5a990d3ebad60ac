#!/usr/bin/env python3
"""Makes the program's Windows icon from the icon's pictures in assets/.

The icon group holds five 32-bit images: 256 x 256 stored as the PNG itself, and 48, 32, 24
and 16 pixels as uncompressed bitmaps, each taken from its own picture (icon-48.png and so
on), drawn for that size: a large picture scaled down blurs into a smudge at 16 pixels.

Usage: make_ico.py icon.ico icon.png icon-48.png icon-32.png icon-24.png icon-16.png
Only the standard library is used: the PNGs (8-bit RGBA, not interlaced) are decoded here.
"""
import struct
import sys
import zlib


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise SystemExit("the icon must be 8-bit RGBA, not interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def bmp_entry(pixels, size):
    """The image as an icon's bitmap: header with double height, BGRA bottom-up, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for line in reversed(pixels) for (r, g, b, a) in line)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for line in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(line):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


SIZES = (256, 48, 32, 24, 16)


def main():
    if len(sys.argv) != 2 + len(SIZES):
        raise SystemExit(__doc__)
    images = []
    for size, name in zip(SIZES, sys.argv[2:]):
        png = open(name, "rb").read()
        width, height, rows = read_png(png)
        if (width, height) != (size, size):
            raise SystemExit(f"{name}: the picture must be {size} x {size}, not {width} x {height}")
        if size == 256:
            images.append((size, png))
        else:
            pixels = [[tuple(row[4 * x:4 * x + 4]) for x in range(width)] for row in rows]
            images.append((size, bmp_entry(pixels, size)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    out += b"".join(body for _, body in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
