#!/usr/bin/env python3
"""Independent writer of binary chunk files for cross-checking the reader, from the record layout alone:
little-endian {type id, name id, total size, first-child offset} headers of 32 bytes, payloads padded to 8,
children end to end.

  sample OUT                 a fixed tree (values, arrays, a group of repeated names, a dictionary)
  compressed OUT [OPTIONS]   the sample packed in a "compressed_file" chunk with sizes and CRC-32 checks
      --size-compressed-delta N    add N to the stored compressed size
      --crc-uncompressed-delta N   add N to the stored CRC of the unpacked bytes
      --nested                     the packed tree itself holds a "compressed_file" chunk
      --raw FILE                   pack the bytes of FILE instead of the sample
"""
import struct
import sys
import zlib

MASK = (1 << 64) - 1

TYPES = {
    "file": 0x553CF4296AAB1EDC,
    "dictionary": 0x64F3E3EA7ADE1031,
    "generic": 0x8556C55368CF7E85,
    "uint32": 0xC23E709884AF8C9E,
    "uint64": 0xF382702AD28E62BC,
    "float64": 0xB82349A9E5CBA34F,
    "string8": 0xA428768CBD736E62,
    "vecnuint8": 0xAF71235123426888,
    "vecnfloat32": 0xAFEA342342429BB2,
}


def name_id(name: str) -> int:
    """FNV-1a 64 over the bytes (sign-extended) and one closing zero byte."""
    h = 0xCBF29CE484222325
    for b in name.encode("latin-1"):
        c = b - 256 if b >= 128 else b
        h = ((h ^ (c & MASK)) * 0x100000001B3) & MASK
    return (h * 0x100000001B3) & MASK


def pad8(data: bytes) -> bytes:
    return data + b"\0" * (-len(data) % 8)


def record(type_name: str, name, payload: bytes = b"", children=()) -> bytes:
    payload = pad8(payload)
    body = b"".join(children)
    nid = name if isinstance(name, int) else name_id(name)
    first = 32 + len(payload)
    return struct.pack("<QQQQ", TYPES[type_name], nid, first + len(body), first) + payload + body


def u32(v: int) -> bytes:
    return struct.pack("<I", v)


def u64(v: int) -> bytes:
    return struct.pack("<Q", v)


def text(s: str) -> bytes:
    raw = s.encode("latin-1")
    return struct.pack("<II", len(raw), 0) + raw


def array(fmt: str, values) -> bytes:
    return struct.pack("<II", len(values), 0) + b"".join(struct.pack("<" + fmt, v) for v in values)


STORED_TITLE_ID = 0x1234567890ABCDEF  # the dictionary maps this stored id to "title"


def sample() -> bytes:
    return record("file", "root", children=[
        record("uint64", "count", u64(7)),
        record("uint32", "flags", u32(0xDEADBEEF)),
        record("float64", "scale", struct.pack("<d", 2.5)),
        record("string8", STORED_TITLE_ID, text("Field One")),
        record("vecnuint8", "blob", array("B", [1, 2, 3, 250, 251])),
        record("vecnfloat32", "curve", array("f", [0.5, -1.25, 3.0])),
        record("generic", "group", children=[
            record("uint32", "entry", u32(1)),
            record("uint32", "other", u32(9)),
            record("uint32", "entry", u32(2)),
        ]),
        record("dictionary", "dictionary", children=[
            record("string8", STORED_TITLE_ID, text("title")),
        ]),
    ])


def compressed(inner: bytes, size_delta: int, crc_delta: int) -> bytes:
    packed = zlib.compress(inner, 6)
    return record("file", "root", children=[
        record("generic", "compressed_file", children=[
            record("uint64", "size_compressed", u64(len(packed) + size_delta)),
            record("uint64", "size_uncompressed", u64(len(inner))),
            record("uint32", "crc32_compressed", u32(zlib.crc32(packed))),
            record("uint32", "crc32_uncompressed", u32((zlib.crc32(inner) + crc_delta) & 0xFFFFFFFF)),
            record("vecnuint8", "data", array("B", packed)),
        ]),
    ])


def main() -> int:
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "sample":
        data = sample()
    elif len(args) >= 2 and args[0] == "compressed":
        size_delta = crc_delta = 0
        inner = sample()
        rest = args[2:]
        while rest:
            option = rest.pop(0)
            if option == "--size-compressed-delta":
                size_delta = int(rest.pop(0))
            elif option == "--crc-uncompressed-delta":
                crc_delta = int(rest.pop(0))
            elif option == "--nested":
                inner = record("file", "root", children=[
                    record("uint64", "count", u64(7)),
                    record("generic", "compressed_file", children=[record("uint64", "size_compressed", u64(3))]),
                ])
            elif option == "--raw":
                with open(rest.pop(0), "rb") as f:
                    inner = f.read()
            else:
                sys.stderr.write(__doc__)
                return 2
        data = compressed(inner, size_delta, crc_delta)
    else:
        sys.stderr.write(__doc__)
        return 2
    with open(args[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
