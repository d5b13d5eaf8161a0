#!/usr/bin/env python3
"""Independent zlib side for cross-checking the compression streams, on Python's own zlib module.

  inflate IN OUT [IN OUT ...]   OUT = zlib.decompress(IN), for each pair
  deflate-levels IN PREFIX      PREFIX0 .. PREFIX9 = zlib.compress(IN, level 0 .. 9)
  crc32 IN [IN ...]             prints zlib.crc32(IN) in decimal, one line per file
"""
import sys
import zlib


def read(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def write(path: str, data: bytes) -> None:
    with open(path, "wb") as f:
        f.write(data)


def main() -> int:
    args = sys.argv[1:]
    if len(args) >= 3 and len(args) % 2 == 1 and args[0] == "inflate":
        for i in range(1, len(args), 2):
            write(args[i + 1], zlib.decompress(read(args[i])))
    elif len(args) == 3 and args[0] == "deflate-levels":
        plain = read(args[1])
        for level in range(10):
            write(args[2] + str(level), zlib.compress(plain, level))
    elif len(args) >= 2 and args[0] == "crc32":
        for path in args[1:]:
            print(zlib.crc32(read(path)))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
