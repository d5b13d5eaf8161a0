#!/usr/bin/env python3
"""Independent BMP writer and reader for cross-checking the image files, from the published
BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes) layouts.

  write-set FOLDER   writes b{BITS}_w{W}_h{H}_{bu|td}.bmp for bits 24 and 32, widths 1..5, height 3, both row
                     orders, and b32bf_w3_h3_bu.bmp with bit-field compression and channel masks
  read FILE...       prints, per file, "FILE W H C" and then one line per pixel, top row first, left to right:
                     "R G B" or "R G B A"
The pixel at column x of picture row y (0 = top) is R=(x*40+y*7+1)%256, G=(x*3+y*50+2)%256,
B=(x*11+y*13+3)%256, A=(x*17+y*19+4)%256.
"""
import os
import struct
import sys


def pixel(x: int, y: int):
    return ((x * 40 + y * 7 + 1) % 256, (x * 3 + y * 50 + 2) % 256, (x * 11 + y * 13 + 3) % 256,
            (x * 17 + y * 19 + 4) % 256)


def write_bmp(path: str, bits: int, width: int, height: int, top_down: bool, bitfields: bool = False) -> None:
    row_size = (bits * width + 31) // 32 * 4
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000) if bitfields else b""
    offset = 14 + 40 + len(masks)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r, g, b, a = pixel(x, y)
            row += bytes((b, g, r)) + (bytes((a,)) if bits == 32 else b"")
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    if not top_down:
        rows.reverse()
    body = b"".join(rows)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 3 if bitfields else 0,
                       len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(file_header + info + masks + body)


def read_bmp(path: str):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM"
    offset = struct.unpack_from("<I", data, 10)[0]
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    assert bits in (24, 32) and compression in (0, 3)
    comps = bits // 8
    row_size = (bits * width + 31) // 32 * 4
    rows = abs(height)
    out = []
    for y in range(rows):
        file_row = rows - 1 - y if height > 0 else y
        start = offset + file_row * row_size
        for x in range(width):
            p = data[start + x * comps:start + (x + 1) * comps]
            out.append((p[2], p[1], p[0]) + ((p[3],) if comps == 4 else ()))
    return width, rows, comps, out


def main() -> int:
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "write-set":
        for bits in (24, 32):
            for width in range(1, 6):
                for top_down in (False, True):
                    name = "b%d_w%d_h3_%s.bmp" % (bits, width, "td" if top_down else "bu")
                    write_bmp(os.path.join(args[1], name), bits, width, 3, top_down)
        write_bmp(os.path.join(args[1], "b32bf_w3_h3_bu.bmp"), 32, 3, 3, False, True)
    elif len(args) >= 2 and args[0] == "read":
        for path in args[1:]:
            width, height, comps, pixels = read_bmp(path)
            print(path, width, height, comps)
            for p in pixels:
                print(" ".join(str(v) for v in p))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
