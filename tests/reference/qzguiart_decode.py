#!/usr/bin/env python3
"""Decodes bitmaps with an outside reader (Pillow), for the GUI atlas tests.

Usage: qzguiart_decode.py output_folder bitmap...
For each bitmap, writes output_folder/<file name>.rgb: width and height as two little-endian 32-bit numbers, then
the pixels as R, G, B bytes, top row first. Exit status 0 when every bitmap decoded, 3 when Pillow is missing.
"""

import os
import struct
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(3)


def main():
    folder = sys.argv[1]
    for path in sys.argv[2:]:
        with Image.open(path) as image:
            rgb = image.convert("RGB")
            data = struct.pack("<II", rgb.width, rgb.height) + rgb.tobytes()
        with open(os.path.join(folder, os.path.basename(path) + ".rgb"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
