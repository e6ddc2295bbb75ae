#!/usr/bin/env python3
"""Reads a stored DVD test file section by section from the documented layout, independently
of the C++ reader, and checks what the sample put into each: the sections' offsets and sizes,
the series groups at their counting series, the run table's counts before its records."""
import struct
import subprocess
import sys
import tempfile
import os

sys.path.insert(0, os.path.dirname(__file__))
from check_file import Reader  # noqa: E402


def check(path):
    data = open(path, "rb").read()
    r = Reader(data)
    checks = []
    header = r.take(256)
    analyzer = header[10:].split(b"\0")[0]
    checks += [(header[0], 4), (header[1:8], b"v2.4.3\0"),
               (analyzer, "RVK2-0007 café".encode("cp1252"))]
    checks += [(r.take(128), bytes(i % 90 for i in range(128)))]
    checks += [(r.take(4084), bytes(i * 3 % 251 for i in range(4084)))]
    checks += [(r.take(8), bytes(0xC0 + i for i in range(8)))]
    checks += [(r.take(12), bytes(0xA0 + i for i in range(12)))]
    tracks = r.take(99 * 101 * 40)
    checks += [(tracks[:400], bytes(i * 7 % 99 for i in range(400)))]
    checks += [(r.take(99 * 16)[15 * 16 + 12], (15 * 16 + 12) % 97)]
    checks += [(r.take(2048), b"\x11" * 2048), (r.take(2048), b"\x22" * 2048)]
    checks += [(struct.unpack("<7I", r.take(28)),
                tuple(0x01000000 * (k + 1) + k for k in range(7)))]
    checks += [(r.take(2), b"\x01\x02"), (r.at, 410158)]
    checks += [(r.text()[0], b"DVD " + b"D" * 300)]
    checks += [(r.floats(21), [k + 0.5 for k in range(21)])]
    n = r.u32()
    checks += [(n, 3)]
    for c in range(7):
        checks += [(r.floats(n), [c, c + 0.25, c + 0.5])]
    checks += [(r.floats(21), [k * 2.0 for k in range(21)])]
    f = r.u32()
    checks += [(f, 4), (r.floats(f), [110, 111, 112, 113]), (r.floats(f), [120, 121, 122, 123])]
    j = r.u32()
    # BETA and JITTER at JITTER's count.
    checks += [(j, 2), (r.floats(j), [100, 101]), (r.floats(j), [130, 131])]
    refs = r.u32()
    checks += [(refs, 5)]
    for c in range(7, 11):
        checks += [(r.floats(refs), [c * 10.0 + i for i in range(5)])]
    checks += [(r.text()[0], b"A1B2C3D4E5F60718293A4B5C6D7E8F9012345678")]
    checks += [(struct.unpack("<4I", r.take(16)), (3840, 7, 1, 0))]
    checks += [(r.text()[0], f"value {k}".encode()) for k in range(10)]
    count = struct.unpack("<H", r.take(2))[0]
    pairs = [struct.unpack("<2I", r.take(8)) for _ in range(count)]
    checks += [(pairs, [(2, 1), (0, 0), (1, 5)])]
    for n_records, flag in pairs:
        if flag:
            records = r.take(280 * n_records)
            checks += [(records, bytes((i % 253 + flag) & 0xFF for i in range(280 * n_records)))]
    checks += [(struct.unpack("<f", r.take(4))[0], 2.5), (r.at, len(data))]
    return checks


def main():
    checks = []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "t.yrn")
        subprocess.run([sys.argv[1], path, "yrn"], check=True)
        checks += check(path)
    failed = [(got, want) for got, want in checks if got != want]
    for got, want in failed:
        print(f"got {got!r:.200}, want {want!r:.200}")
    print(f"{len(checks) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
