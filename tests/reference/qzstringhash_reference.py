#!/usr/bin/env python3
"""Independent name hash for cross-checking: FNV-1a 64 over the bytes and one closing zero byte,
each byte sign-extended to 64 bits before the XOR. Reads one name per line (latin-1),
prints one 16-digit hex hash per line."""
import sys

MASK = (1 << 64) - 1
OFFSET_BASIS = 0xCBF29CE484222325
PRIME = 0x100000001B3


def name_hash(data: bytes) -> int:
    h = OFFSET_BASIS
    for b in data:
        c = b - 256 if b >= 128 else b
        h = ((h ^ (c & MASK)) * PRIME) & MASK
    return (h * PRIME) & MASK


def main() -> None:
    out = []
    for line in sys.stdin.buffer.read().split(b"\n"):
        out.append("%016x" % name_hash(line))
    # The last split piece after the final newline is not a name.
    sys.stdout.write("\n".join(out[:-1]) + "\n")


if __name__ == "__main__":
    main()
