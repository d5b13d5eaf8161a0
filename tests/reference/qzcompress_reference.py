#!/usr/bin/env python3
"""Independent zlib side for cross-checking the compression streams, on Python's own zlib module.

  inflate IN OUT         OUT = zlib.decompress(IN)
  deflate LEVEL IN OUT   OUT = zlib.compress(IN, LEVEL)
  crc32 IN               prints zlib.crc32(IN) in decimal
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
    if len(args) == 3 and args[0] == "inflate":
        write(args[2], zlib.decompress(read(args[1])))
    elif len(args) == 4 and args[0] == "deflate":
        write(args[3], zlib.compress(read(args[2]), int(args[1])))
    elif len(args) == 2 and args[0] == "crc32":
        print(zlib.crc32(read(args[1])))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
