#!/usr/bin/env python3
"""Writes a binary property file of the test class qztest_everything,
built from the record header table alone (no project code), so the reader is checked against an
independent writer.

Every record: uint64 type id, uint64 name hash, uint64 size (header, payload and children, without
the record's own trailing padding), uint64 first-child offset; little-endian. Value records pad
their payload with zeros to a multiple of 8 and store the padded length as first-child offset.
Type ids of value types are written as 0 (the reader does not compare type ids).

Run: python3 qz2file_binary_writer.py OUT
"""
import struct
import sys


def name_hash(name):
    """FNV-1a over the name's bytes and one closing zero, each byte sign-extended."""
    h = 0xCBF29CE484222325
    for b in name.encode("latin-1") + b"\0":
        signed = b - 256 if b >= 128 else b
        h ^= signed & 0xFFFFFFFFFFFFFFFF
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def header(type_id, hash_value, size, first_child):
    return struct.pack("<QQQQ", type_id, hash_value, size, first_child)


def value(name, payload, type_id=0):
    size = 32 + len(payload)
    padded = (size + 7) // 8 * 8
    return header(type_id, name_hash(name), size, padded) + payload + b"\0" * (padded - size)


def parent(type_id, hash_value, children):
    body = b"".join(children)
    return header(type_id, hash_value, 32 + len(body), 32) + body


def string8(text):
    data = text.encode("latin-1")
    return struct.pack("<Q", len(data)) + data + b"\0" * ((8 - len(data) % 8) % 8)


def point(x, label=None):
    members = [value("X", struct.pack("<d", x))]
    if label is not None:
        members.append(value("Label", string8(label)))
    return members


def main():
    everything = name_hash("qztest_everything")
    point_id = name_hash("qztest_point")
    members = [
        value("Count", struct.pack("<i", -7)),
        value("Mass", struct.pack("<d", 2.75)),
        value("Label", string8("reference file")),
        value("Unknown", b"\x01\x02\x03"),
        value("U16", struct.pack("<H", 513)),
        value("Bool", b"\x01"),
        value("V3", struct.pack("<3d", 1.0, -2.0, 0.5)),
        value("Doubles", struct.pack("<3d", 1.0, 2.0, 3.0)),
        parent(point_id, name_hash("Centre"), point(-1.5, "centre")),
        parent(point_id, name_hash("Points"), [
            parent(point_id, name_hash("Points"), point(1.0)),
            parent(point_id, name_hash("Points"), point(2.0, "two")),
        ]),
        parent(point_id, name_hash("Corners"), [
            parent(point_id, name_hash("Corners"), point(10.0)),
            parent(point_id, name_hash("Corners"), point(20.0)),
            parent(point_id, name_hash("Corners"), point(30.0)),
        ]),
    ]
    obj = parent(everything, name_hash("object"), members)
    root = header(everything, 0xEC5F6D20CB86E3C3, 32 + len(obj), 32) + obj
    with open(sys.argv[1], "wb") as out:
        out.write(root)


if __name__ == "__main__":
    main()
