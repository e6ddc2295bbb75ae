#!/usr/bin/env python3
"""Decodes the disc records with their documented offsets, independently of the C++ code."""
import os
import struct
import subprocess
import sys
import tempfile


def main():
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "records.bin")
        subprocess.run([dump, path], check=True)
        data = open(path, "rb").read()
    assert len(data) == 128 + 40 + 16, len(data)
    info, track, session = data[:128], data[128:168], data[168:]

    (present, upc, first, last, count, r18, sectors, sessions, r25, r28, r32, block, disc_type,
     record_mode, audio, datas, r42, verify, postgap, skew, speed, test_time, kind, capacity,
     file_system, bootable, r72, incomplete, session_count, quick, media_id,
     r124) = struct.unpack("<B14sBBB2sIB3sIIHBBBB2sIiiIqBBBBBBBB48s4s", info)
    checks = [
        (present, 1), (upc, b"0123456789012\0"), (first, 1), (last, 12), (count, 12),
        (sectors, 333000), (sessions, 2), (block, 2352), (disc_type, 5), (record_mode, 2),
        (audio, 11), (datas, 1), (verify, 0xDEADBEEF), (postgap, -150), (skew, -3),
        (speed, 4), (test_time, 0x0123456789AB), (kind, 16), (capacity, 80),
        (file_system, 4), (bootable, 1), (incomplete, 1), (session_count, 2), (quick, 1),
        (media_id.rstrip(b"\0"), b"97m24s01f Example Media Ltd."),
        (r18 + r25 + r42 + r124, bytes(11)), (r28, 0), (r32, 0), (r72, 0),
    ]
    assert media_id.endswith(b"\0") and media_id.find(b"\0") == 28
    start, length, control, session_no, data_mode, isrc, reserved = struct.unpack(
        "<IIBBB13s16s", track)
    checks += [(start, 150), (length, 21000), (control, 4), (session_no, 2), (data_mode, 1),
               (isrc, b"USRC17607839\0"), (reserved, bytes(16))]
    s_start, dvd_start, dvd_end, s_first, s_last, s_count, s_reserved = struct.unpack(
        "<IIIBBBB", session)
    checks += [(s_start, 150), (dvd_start, 0x30000), (dvd_end, 0x230000), (s_first, 1),
               (s_last, 11), (s_count, 11), (s_reserved, 0)]
    failed = [(got, want) for got, want in checks if got != want]
    for got, want in failed:
        print(f"got {got!r}, want {want!r}")
    print(f"{len(checks) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
