#!/usr/bin/env python3
"""Decodes BC1 and BC3 blocks with an outside decoder (Pillow's DDS reader), for the block encoder's tests.

Usage: qztexture_dds_decode.py jobs.txt
Each line of jobs.txt: fourcc width height blocks_path output_path. The blocks (one level, 4 x 4 blocks row after
row, as the texture stores them) are wrapped in a DDS header here and opened with Pillow; the decoded texels are
written to output_path as width x height R, G, B, A bytes, rows in the order of the blocks. Exit status 0 when
every job decoded, 3 when Pillow is missing.
"""

import io
import struct
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(3)

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PIXELFORMAT, DDSD_LINEARSIZE = 0x1, 0x2, 0x4, 0x1000, 0x80000
DDPF_FOURCC = 0x4
DDSCAPS_TEXTURE = 0x1000


def dds(fourcc, width, height, blocks):
    flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_LINEARSIZE
    pixel_format = struct.pack("<II4s5I", 32, DDPF_FOURCC, fourcc.encode("ascii"), 0, 0, 0, 0, 0)
    header = struct.pack("<7I", 124, flags, height, width, len(blocks), 0, 1) + b"\0" * 44 + pixel_format
    header += struct.pack("<5I", DDSCAPS_TEXTURE, 0, 0, 0, 0)
    assert len(header) == 124
    return b"DDS " + header + blocks


def main():
    with open(sys.argv[1]) as jobs:
        for line in jobs:
            if not line.strip():
                continue
            fourcc, width, height, blocks_path, output_path = line.split()
            with open(blocks_path, "rb") as f:
                blocks = f.read()
            image = Image.open(io.BytesIO(dds(fourcc, int(width), int(height), blocks))).convert("RGBA")
            assert image.size == (int(width), int(height)), image.size
            with open(output_path, "wb") as out:
                out.write(image.tobytes())


if __name__ == "__main__":
    main()
