#!/usr/bin/python3
"""Reads a Lotus 1-2-3 worksheet by the published record layout, independently of the
program's writer, and prints one line per cell record: kind row column format value.
Exits non-zero, naming the fault, on anything the layout does not allow."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
at = 0
out = []
seen_eof = False
while at < len(data):
    opcode, length = struct.unpack_from("<HH", data, at)
    body = data[at + 4:at + 4 + length]
    assert len(body) == length, "record cut short at %d" % at
    if opcode == 0x00:
        assert length == 2 and struct.unpack("<H", body)[0] == 0x0406, "BOF"
        out.append("BOF")
    elif opcode == 0x0D:
        assert length == 7, "INTEGER length"
        fmt, col, row, value = struct.unpack("<BHHh", body)
        assert fmt == 0x00, "INTEGER format"
        out.append("INTEGER %d %d %d %d" % (row, col, fmt, value))
    elif opcode == 0x0E:
        assert length == 13, "NUMBER length"
        fmt, col, row, value = struct.unpack("<BHHd", body)
        out.append("NUMBER %d %d %d %r" % (row, col, fmt, value))
    elif opcode == 0x0F:
        fmt, col, row, prefix = struct.unpack_from("<BHHB", body)
        text = body[6:]
        assert fmt == 0xFF and prefix == 0x2C, "LABEL format or prefix"
        assert text.endswith(b"\0") and b"\0" not in text[:-1], "LABEL text not one string"
        assert length == len(text) - 1 + 7, "LABEL length"
        assert len(text) - 1 <= 240, "LABEL too long"
        out.append("LABEL %d %d %d %s" % (row, col, fmt, text[:-1].decode("cp850")))
    elif opcode == 0x01:
        assert length == 0, "EOF length"
        out.append("EOF")
        seen_eof = True
        assert at + 4 == len(data), "bytes after EOF"
    else:
        out.append("OTHER %d" % opcode)
    at += 4 + length
assert seen_eof, "no EOF"
sys.stdout.write("\n".join(out) + "\n")
