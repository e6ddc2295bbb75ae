#!/usr/bin/env python3
"""Reads the stored test files section by section from the documented layout, independently
of the C++ reader, and checks what the sample put into each."""
import os
import struct
import subprocess
import sys
import tempfile


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        assert self.at + n <= len(self.data), f"short at {self.at}"
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def floats(self, n):
        return list(struct.unpack(f"<{n}f", self.take(4 * n)))

    def text(self):
        """The text and the bytes of its prefix."""
        start = self.at
        n = self.take(1)[0]
        if n == 0xFF:
            n = struct.unpack("<H", self.take(2))[0]
            if n == 0xFFFF:
                n = self.u32()
        return self.take(n), self.data[start:self.at - n]


def check(path, empty):
    data = open(path, "rb").read()
    r = Reader(data)
    checks = []
    header = r.take(256)
    analyzer = header[10:].split(b"\0")[0]
    checks += [(header[0], 4), (header[1:8], b"v2.4.3\0"), (header[8:10], b"\0\0"),
               (analyzer, "RVK-0042 café €".encode("cp1252")),
               (header[10 + len(analyzer):], bytes(246 - len(analyzer)))]
    info = r.take(128)
    checks += [(info, bytes(i % 90 for i in range(128)))]
    tracks = r.take(99 * 101 * 40)
    checks += [(tracks[:400], bytes(i * 7 % 99 for i in range(400))),
               (tracks[-1], (99 * 101 * 40 - 1) * 7 % 99)]
    sessions = r.take(99 * 16)
    checks += [(sessions[15 * 16 + 12], (15 * 16 + 12) % 97)]
    checks += [(r.take(2048), b"\x11" * 2048), (r.take(2048), b"\x22" * 2048)]
    outcomes = struct.unpack("<7I", r.take(28))
    checks += [(outcomes, tuple(0x01000000 * (k + 1) + k for k in range(7)))]
    checks += [(r.take(2), b"\x01\x02")]
    disc_id, prefix = r.text()
    checks += [(disc_id, b"D" * 254), (prefix, b"\xfe")]
    checks += [(r.floats(24), [k + 0.5 for k in range(24)])]
    n = r.u32()
    checks += [(n, 0 if empty else 3)]
    for c in range(7):
        checks += [(r.floats(n), [c, c + 0.25, c + 0.5][:n])]
    checks += [(r.floats(21), [k * 2.0 for k in range(21)])]
    m = r.u32()
    checks += [(m, 0 if empty else 2)]
    for c in range(7, 11):
        checks += [(r.floats(m), [c * 10.0, c * 10.0 + 1][:m])]
    checks += [(r.u32(), 0x000F0003), (r.u32(), 1)]
    signature, prefix = r.text()
    checks += [(signature, b"S" * 255), (prefix, b"\xff\xff\x00")]
    checks += [(r.u32(), 4350), (r.u32(), 1)]
    values = [r.text() for _ in range(10)]
    checks += [(values[0], (b"a" * 65533, b"\xff\xfd\xff")),
               (values[1], (b"b" * 65534, b"\xff\xff\xff\xfe\xff\x00\x00"))]
    checks += [(values[k][0], f"value {k}".encode()) for k in range(2, 10)]
    checks += [(struct.unpack("<f", r.take(4))[0], 1.25), (r.at, len(data))]
    return checks


def main():
    dump = sys.argv[1]
    checks = []
    with tempfile.TemporaryDirectory() as folder:
        for empty in (False, True):
            path = os.path.join(folder, "t.rvk")
            subprocess.run([dump, path] + (["empty"] if empty else []), check=True)
            checks += check(path, empty)
    failed = [(got, want) for got, want in checks if got != want]
    for got, want in failed:
        print(f"got {got!r:.200}, want {want!r:.200}")
    print(f"{len(checks) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
