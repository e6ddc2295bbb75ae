#!/usr/bin/env python3
"""Builds the format check's fixtures into OUT: images made by genisoimage and xorriso from
small trees, and images patched where damaged discs go wrong. Beside each NAME.iso go the
lists the check must give, NAME.L1.expect and NAME.L2.expect: the lines, one "kind sector
position" line per record (hexadecimal position) and "IsoLevel1 IsoCompliant count", worked out
here from where the names and the patches lie (found by searching the image's bytes, never by
walking its directories) for a Mode 1 reading (a 16-byte header before every sector's data).
An image without expect files is judged in the test by isovfy and isoinfo instead."""
import os
import shutil
import struct
import subprocess
import sys

OUT = sys.argv[1]
WORK = os.path.join(OUT, "work")
HDR = 16
SECTOR = 2048

PRIMARY, SUPPLEMENTARY = "Primary Volume Descriptor:", "Supplementary Volume Descriptor:"
VOL_OK, SYS_OK = "    Volume Identifier OK", "    System Identifier OK"
DIR_OK, FILE_OK = "    Directory Identifiers OK", "    File Identifiers OK"
LINES = {
    "vol": "Illegal Volume Identifier at Sector %d, Byte %Xh",
    "sys": "Illegal System Identifier at Sector %d, Byte %Xh",
    "dirchar": "Illegal Directory Identifier Character at Sector %d, Byte %Xh",
    "dir": "Illegal Directory Identifier at Sector %d, Byte %Xh",
    "dirlen": "Illegal Directory Identifier Length at Sector %d, Byte %Xh",
    "filechar": "Illegal File Identifier Character at Sector %d, Byte %Xh",
    "filelen": "Illegal File Identifier Length at Sector %d, Byte %Xh",
    "location": "Invalid Directory Location at Sector %d, Byte %Xh",
    "record": "Invalid Directory Record at Sector %d, Byte %Xh",
}
KINDS = {"vol": 1, "sys": 0, "dirchar": 4, "dir": 4, "dirlen": 5, "filechar": 7,
         "filelen": 8, "location": 12, "record": 12}


def tree(name, files):
    root = os.path.join(WORK, name)
    shutil.rmtree(root, ignore_errors=True)
    for path, content in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if path.endswith("/"):
            continue
        with open(full, "wb") as f:
            f.write(content)
    return root


def genisoimage(name, root, *options):
    image = os.path.join(OUT, name + ".iso")
    subprocess.run(["genisoimage", "-quiet", *options, "-o", image, root], check=True,
                   stderr=subprocess.DEVNULL)
    return image


def xorriso(name, root, *options):
    image = os.path.join(OUT, name + ".iso")
    if os.path.exists(image):
        os.remove(image)
    subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", *options, "-o", image, root],
                   check=True, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return image


def load(image):
    with open(image, "rb") as f:
        return bytearray(f.read())


def save(name, data):
    with open(os.path.join(OUT, name + ".iso"), "wb") as f:
        f.write(data)


def find(data, needle, start=18 * SECTOR):
    """The one offset of needle in the image after the descriptors."""
    at = data.find(needle, start)
    assert at >= 0, needle
    assert data.find(needle, at + 1) < 0, ("twice", needle)
    return at


def where(offset):
    """An image offset as the check names it: sector and position with the header."""
    return offset // SECTOR, HDR + offset % SECTOR


class Expect:
    def __init__(self, level1):
        self.level1 = level1
        self.lines, self.records, self.compliant = [], [], 1

    def line(self, text):
        self.lines.append(text)

    def violation(self, what, sector, position):
        self.records.append((KINDS[what], sector, position))
        self.lines.append(LINES[what] % (sector, position))
        if what in ("dirchar", "dir", "dirlen", "filechar", "filelen", "record"):
            self.compliant = 0

    def at(self, what, offset):
        self.violation(what, *where(offset))

    def write(self, name):
        suffix = "L1" if self.level1 else "L2"
        with open(os.path.join(OUT, "%s.%s.expect" % (name, suffix)), "w") as f:
            for text in self.lines:
                f.write(text + "\n")
            for kind, sector, position in self.records:
                f.write("%d %d %X\n" % (kind, sector, position))
            f.write("%d %d %d\n" % (1 if self.level1 else 0, self.compliant, len(self.records)))


def clean_primary(e):
    e.line(PRIMARY)
    e.line(VOL_OK)
    e.line(SYS_OK)


def closing(e, dirs_ok, files_ok):
    if dirs_ok:
        e.line(DIR_OK)
    if files_ok:
        e.line(FILE_OK)


def patched(name, data, *violations):
    """Saves a patched image whose list at both levels is the clean primary descriptor's with
    these (what, image offset) violations."""
    save(name, data)
    for level1 in (True, False):
        e = Expect(level1)
        clean_primary(e)
        for what, offset in violations:
            e.at(what, offset)
        closing(e, True, True)
        e.write(name)


def le32(data, at, value):
    data[at:at + 4] = struct.pack("<I", value)


def both32(data, at, value):
    data[at:at + 8] = struct.pack("<I", value) + struct.pack(">I", value)


def record_of(data, name):
    """The offset of the directory record whose identifier is name (bytes)."""
    ident = find(data, bytes([len(name)]) + name) + 1
    return ident - 33


os.makedirs(WORK, exist_ok=True)
zeros = bytes(SECTOR)

# ---- the base tree: Level 1 names, zero-filled files (a walk into file data meets only
# zero length bytes), two folders.
base_files = {"README.TXT": zeros, "PATCHME.TXT": zeros, "DOCS/NOTES.TXT": zeros,
              "DOCS/INNER.TXT": zeros, "ZED/LAST.TXT": zeros}
base = genisoimage("base", tree("base", base_files), "-V", "BASE")
data0 = load(base)
patched("base", data0)

# LEN_FI 200 in a record of 46 bytes, and a record of 20 bytes: each an invalid record at its
# first byte, which ends its directory (the records behind it are not checked: a bad name
# there stays unlisted).
for name, patch in (("lenfi200", lambda d, r: d.__setitem__(r + 32, 200)),
                    ("length20", lambda d, r: d.__setitem__(r, 20))):
    data = bytearray(data0)
    r = record_of(data, b"PATCHME.TXT;1")
    patch(data, r)
    readme = record_of(data0, b"README.TXT;1")
    assert readme > r
    data[readme + 33] = ord("r")  # behind the bad record: never reached
    patched(name, data, ("record", r))

# Path table size 0xFFFFFFF0: the table runs on through its padding (zero records naming
# sector 0, walked once) and into the M table, where the first record naming a sector past the
# volume gives kind 12 at its location and ends the table.
data = bytearray(data0)
pvd = 16 * SECTOR
size = struct.unpack("<I", data[pvd + 132:pvd + 136])[0]
volume = struct.unpack("<I", data[pvd + 80:pvd + 84])[0]
both32(data, pvd + 132, 0xFFFFFFF0)
at = struct.unpack("<I", data[pvd + 140:pvd + 144])[0] * SECTOR + size
while True:
    location = struct.unpack("<I", data[at + 2:at + 6])[0]
    if location >= volume:
        break
    assert location == 0, location
    at += 8 + data[at] + (data[at] & 1)
past = at + 2
patched("pathsize", data, ("location", past))

# An extent past the end: the "." record of DOCS claims 2 GB. The extent is clipped to the
# volume (kind 12 at the record's byte 10) and walked through the zero-filled files to the
# end; the folders behind it in the path table are still walked once.
data = bytearray(data0)
path_l = struct.unpack("<I", data[16 * SECTOR + 140:16 * SECTOR + 144])[0]
pt = path_l * SECTOR
records = []
at = pt
size = struct.unpack("<I", data[16 * SECTOR + 132:16 * SECTOR + 136])[0]
while at < pt + size:
    n = data[at]
    loc = struct.unpack("<I", data[at + 2:at + 6])[0]
    records.append((bytes(data[at + 8:at + 8 + n]), loc))
    at += 8 + n + (n & 1)
docs = dict(records)[b"DOCS"]
dot = docs * SECTOR
le32(data, dot + 10, 0x7FFFF000)
data[dot + 14:dot + 18] = struct.pack(">I", 0x7FFFF000)
patched("extent", data, ("location", dot + 10))

# Loops: the ZED path record names the root's extent, so ZED is never walked (its bad name
# stays unlisted) and the root is walked once.
data = bytearray(data0)
zed_pt = find(data, b"\x03\x00" + struct.pack("<I", dict(records)[b"ZED"]), pt)
le32(data, zed_pt + 2, dict(records)[b"\x00"])
last = record_of(data0, b"LAST.TXT;1")
data[last + 33] = ord("l")
patched("loop", data)

# A path record naming the sector just past the volume (the volume size itself): kind 12 at
# its location, the table ends there, and ZED is not walked (its bad name stays unlisted).
data = bytearray(data0)
volume = struct.unpack("<I", data[16 * SECTOR + 80:16 * SECTOR + 84])[0]
le32(data, zed_pt + 2, volume)
data[last + 33] = ord("l")
patched("pathloc", data, ("location", zed_pt + 2))

# A zero length byte mid-sector, in a folder of three sectors: the rest of that sector is
# skipped (a bad name there is not listed), the next sectors are walked (a bad name in the
# last is listed).
many = {"MANY/F%03d.TXT" % i: b"" for i in range(120)}
many["MANY/A.TXT"] = b""  # so that no record ends just at a sector end
mimg = genisoimage("many-base", tree("many", many), "-V", "MANY")
data = load(mimg)
os.remove(mimg)
f010, f012, f119 = (record_of(data, b"F%03d.TXT;1" % i) for i in (10, 12, 119))
assert f010 // SECTOR == f012 // SECTOR and f119 // SECTOR > f010 // SECTOR
data[f010] = 0
data[f012 + 33] = ord("f")
data[f119 + 34] = ord("x")
save("zero", data)
for level1 in (True, False):
    e = Expect(level1)
    clean_primary(e)
    if level1:
        e.at("filechar", f119 + 34)
    closing(e, True, not level1)
    e.write("zero")

# A record across a sector end: the folder's records laid out again without the padding at
# the sector end, so one record starts in the first sector and ends in the second; a bad
# character of its name in the second sector is listed there.
data = load(genisoimage("cross", tree("many", many), "-V", "CROSS"))
first = record_of(data, b"F000.TXT;1")
extent = (first // SECTOR) * SECTOR
stream, at = bytearray(), extent
while at < extent + 3 * SECTOR:
    n = data[at]
    if n == 0:
        at = (at // SECTOR + 1) * SECTOR
        continue
    stream += data[at:at + n]
    at += n
data[extent:extent + 3 * SECTOR] = bytes(stream) + bytes(3 * SECTOR - len(stream))
# The record that crosses the end of the extent's first sector.
at, crossing = extent, None
while at < extent + len(stream):
    n = data[at]
    if at < extent + SECTOR < at + n:
        crossing = at
    at += n
assert crossing is not None
name_at = crossing + 33
bad = next(name_at + i for i in range(data[crossing + 32]) if name_at + i >= extent + SECTOR)
data[bad] = ord("q")
save("cross", data)
for level1 in (True, False):
    e = Expect(level1)
    clean_primary(e)
    if level1:
        e.at("filechar", bad)
    closing(e, True, not level1)
    e.write("cross")

# Joliet: a ";" before the version fails, a "+" passes; the volume identifier padded with
# U+0000 and then a character again (kind 15, listed as a justification line only).
jol = {"semi.txt": b"", "plus+one.txt": b"", "DIR/file.txt": b""}
data = load(genisoimage("joliet", tree("joliet", jol), "-J", "-V", "JOL"))
svd = 17 * SECTOR
assert data[svd] == 2
semi = find(data, "semi.txt".encode("utf-16-be"))
data[semi:semi + 16] = "s;mi.t;1".encode("utf-16-be")  # a ";" before the version
data[svd + 40:svd + 72] = "JOL".encode("utf-16-be") + bytes(4) + "X".encode("utf-16-be") + \
    " ".encode("utf-16-be") * 10
save("joliet", data)
plus = find(data, "plus+one.txt".encode("utf-16-be"))
inner = find(data, "file.txt".encode("utf-16-be"))
for level1 in (True, False):
    e = Expect(level1)
    clean_primary(e)
    closing(e, True, True)
    e.line(SUPPLEMENTARY)
    e.records.append((15, 17, 40 + 10))
    e.line(VOL_OK)
    e.line("Illegal Character Justification")
    e.line(SYS_OK)
    if level1:
        # Two-byte characters pass at Level 1 as d-characters only: lower case fails.
        e.at("filechar", plus)
        e.at("filechar", semi)
        e.at("filechar", inner)
    else:
        e.at("filechar", semi + 2)
    closing(e, True, False)
    e.write("joliet")

# The Part's own cases at Level 1 and 2, on names kept as they are (-iso-level 4 and
# relaxed names): an 8.3 name with version 1 passes, a nine-letter name fails once, a hyphen
# in a folder fails at Level 1 only, a 32-character folder fails at Level 2 and one of 31 not,
# the system identifier's "@" fails at Level 1 only, a lower-case volume fails at Level 1.
cases = {"EIGHTCHR.TXT": b"", "NINECHARS.TXT": b"", "A-B/": b"",
         "D" * 31 + "/": b"", "E" * 32 + "/": b""}
data = load(genisoimage("cases", tree("cases", cases), "-iso-level", "2", "-relaxed-filenames",
                        "-max-iso9660-filenames", "-V", "Vol", "-sysid", "A@B"))
path_l = struct.unpack("<I", data[16 * SECTOR + 140:16 * SECTOR + 144])[0]
size = struct.unpack("<I", data[16 * SECTOR + 132:16 * SECTOR + 136])[0]
at, pt_of = path_l * SECTOR, {}
while at < path_l * SECTOR + size:
    n = data[at]
    pt_of[bytes(data[at + 8:at + 8 + n])] = at
    at += 8 + n + (n & 1)
hyphen = find(data, b"\x03A-B") + 2
dir31 = find(data, b"\x1f" + b"D" * 31)
dir32 = find(data, b"\x20" + b"E" * 32)
# -max-iso9660-filenames leaves the versions out.
nine = find(data, b"\x0dNINECHARS.TXT")
find(data, b"\x0cEIGHTCHR.TXT")
# Level 1: the root's records in identifier order, then the folders' path records.
e = Expect(True)
e.line(PRIMARY)
e.violation("vol", 16, 40 + 1)
e.violation("sys", 16, 8 + 1)
e.at("dir", hyphen)
e.at("dirlen", dir31)
e.at("dirlen", dir32)
e.at("filelen", nine)
e.at("dirchar", pt_of[b"A-B"] + 8 + 1)
e.at("dirlen", pt_of[b"D" * 31])
e.at("dirlen", pt_of[b"E" * 32])
e.write("cases")
e = Expect(False)
clean_primary(e)
e.at("dirlen", dir32)
e.at("dirlen", pt_of[b"E" * 32])
closing(e, False, True)
e.write("cases")

# The option sets of both makers with 150 names no level allows: judged in the test by
# isovfy (every "File name length" it flags is in the Level 2 list at its sector).
bad = {}
for i in range(150):
    bad["names/this is bad name %03d with + and ; and a long tail.text" % i] = b""
    if i < 10:
        bad["names/dir-%d.with.dots/lower case %d.c" % (i, i)] = b""
broot = tree("bad", bad)
flags = ["-J", "-joliet-long", "-allow-lowercase", "-relaxed-filenames",
         "-max-iso9660-filenames", "-D", "-sysid", "A@B"]
for level in ("1", "2", "4"):
    genisoimage("gen-level%s" % level, broot, "-iso-level", level, *flags)
    xorriso("xor-level%s" % level, broot, "-iso-level", level, *flags)

shutil.rmtree(WORK)
with open(os.path.join(OUT, "fixtures.done"), "w") as f:
    f.write("ok\n")
