#!/usr/bin/env python3
"""Writes a compressed property file around the bytes of an inner file, with Python's zlib and the
record layout alone (no project code), so the reader is checked against an independent writer.

The file is a binary property file: a root record and an object record of type B7EB3CB7C724FEB5, whose
members are SizeUncompressed and SizeCompressed (uint64), ChecksumUncompressed and ChecksumCompressed
(uint32, CRC-32) and Compressed (the bytes of zlib.compress of the inner file). Every record: uint64
type id, uint64 name hash, uint64 size (without the record's trailing padding), uint64 first-child
offset; little-endian. Value records pad their payload to a multiple of 8 and store the padded length as
first-child offset.

Run: python3 qz2file_compressed_writer.py OUT INNER
"""
import struct
import sys
import zlib

COMPRESSED_TYPE = 0xB7EB3CB7C724FEB5
ROOT_NAME = 0xEC5F6D20CB86E3C3
UINT64_TYPE = 0xF382702AD28E62BC
UINT32_TYPE = 0xC23E709884AF8C9E
UINT8_TYPE = 0x020202020256769E


def name_hash(name):
    """FNV-1a over the name's bytes and one closing zero."""
    h = 0xCBF29CE484222325
    for b in name.encode("ascii") + b"\0":
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def header(type_id, hash_value, size, first_child):
    return struct.pack("<QQQQ", type_id, hash_value, size, first_child)


def value(type_id, name, payload):
    size = 32 + len(payload)
    padded = (size + 7) // 8 * 8
    return header(type_id, name_hash(name), size, padded) + payload + b"\0" * (padded - size)


def main():
    with open(sys.argv[2], "rb") as source:
        inner = source.read()
    packed = zlib.compress(inner)
    members = b"".join([
        value(UINT64_TYPE, "SizeUncompressed", struct.pack("<Q", len(inner))),
        value(UINT64_TYPE, "SizeCompressed", struct.pack("<Q", len(packed))),
        value(UINT32_TYPE, "ChecksumUncompressed", struct.pack("<I", zlib.crc32(inner))),
        value(UINT32_TYPE, "ChecksumCompressed", struct.pack("<I", zlib.crc32(packed))),
        value(UINT8_TYPE, "Compressed", packed),
    ])
    obj = header(COMPRESSED_TYPE, name_hash("object"), 32 + len(members), 32) + members
    root = header(COMPRESSED_TYPE, ROOT_NAME, 32 + len(obj), 32) + obj
    with open(sys.argv[1], "wb") as out:
        out.write(root)


if __name__ == "__main__":
    main()
