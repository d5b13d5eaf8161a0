#!/usr/bin/env python3
"""Writes data/texture/ground.bmp, the ground material map that gives the wheels small dips.

The image is 256 x 256 texels of 32 bits (B, G, R, A on disk; the BMP reader hands them on as R, G, B, A).
The map tiles the world every 16 m (16 texels per metre). Only the green component is read: the dip depth,
0 (none) to 255 (the full roughness of the surface under the wheel). Red and blue are 0, alpha is 255.

Dip pattern, for column u and row v (0..255, v counted from the top row of the picture):

    d(u, v) = 0.5 + 0.3 * sin(2 pi (3u + v) / 256) * cos(2 pi (u - 2v) / 256)
                  + 0.2 * cos(2 pi (5u + 4v) / 256)
    green   = round(255 * d)

All frequencies are whole cycles per 256 texels, so the pattern joins seamlessly across the tile edges, and
the lowest wavelengths (about 3 to 5 m) keep it smooth: long shallow undulations with dips of a few metres
rather than texel noise. d stays within 0..1 (0.5 +- 0.3 +- 0.2).

Run from the repository root: python3 scripts/make_ground_texture.py [output path]
"""

import math
import os
import struct
import sys

SIZE = 256


def dip(u, v):
    w = 2.0 * math.pi / SIZE
    d = 0.5 + 0.3 * math.sin(w * (3 * u + v)) * math.cos(w * (u - 2 * v)) + 0.2 * math.cos(w * (5 * u + 4 * v))
    return max(0, min(255, int(round(255.0 * d))))


def bmp_bytes():
    info_size = 40
    pixel_offset = 14 + info_size
    pixels = bytearray()
    # Bottom-up rows (positive height): the last picture row comes first in the file.
    for v in reversed(range(SIZE)):
        for u in range(SIZE):
            pixels += bytes((0, dip(u, v), 0, 255))  # B, G, R, A
    file_header = struct.pack("<2sIHHI", b"BM", pixel_offset + len(pixels), 0, 0, pixel_offset)
    info_header = struct.pack("<IiiHHIIiiII", info_size, SIZE, SIZE, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    return file_header + info_header + bytes(pixels)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "texture", "ground.bmp")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Written beside the target and renamed, so a reader never sees half a file.
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(bmp_bytes())
    os.replace(temporary, path)
    # Sample texels for the reader's test: (u, v, green).
    for u, v in ((0, 0), (1, 0), (0, 1), (17, 200), (128, 64), (255, 255)):
        print(u, v, dip(u, v))


if __name__ == "__main__":
    main()
