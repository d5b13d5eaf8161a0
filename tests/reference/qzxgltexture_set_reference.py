#!/usr/bin/env python3
"""Independent key of a texture set, for the texture set's tests.

Usage: qzxgltexture_set_reference.py pointer [pointer ...]   (pointers in hexadecimal, in binding order)
Prints the key in decimal: starting from seed 0, for each pointer h = FNV-1a 64 of its 8 bytes, least significant
byte first (offset basis 0xcbf29ce484222325, prime 0x100000001b3), then
seed = seed ^ (h + 0x9e3779b9 + (seed << 6) + (seed >> 2)), all modulo 2**64.
"""

import sys

MASK = (1 << 64) - 1


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & MASK
    return h


def key(pointers):
    seed = 0
    for pointer in pointers:
        h = fnv1a64(pointer.to_bytes(8, "little"))
        seed = (seed ^ ((h + 0x9E3779B9 + (seed << 6) + (seed >> 2)) & MASK)) & MASK
    return seed


if __name__ == "__main__":
    print(key([int(text, 16) for text in sys.argv[1:]]))
