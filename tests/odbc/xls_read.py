"""Lists a workbook as an independent reader sees it: xls_read.py FILE [--streams|--extsst]

Each sheet as "sheet NAME", then its cells as "ROW,COL TEXT" (numbers as #%.15g). With
--streams, each sheet's record bytes (BOF to its EOF, INDEX positions zeroed) as
"bytes NAME SHA1 STATE" instead, STATE saying whether the sheet's INDEX record points at its
DBCELL and DEFCOLWIDTH records (index-ok, index-bad, no-index). With --extsst, one line:
"extsst ok" when each EXTSST bucket names a string table record and the offset in it,
"extsst bad" else. A BIFF reader's complaint exits 1.
"""
import hashlib
import struct
import sys

import xlrd
import xlrd.compdoc


def substream(mem, at):
    """A sheet's records; the stream positions its INDEX holds (which move with it) zeroed."""
    depth, out = 0, bytearray()
    while at + 4 <= len(mem):
        rid, n = struct.unpack_from("<HH", mem, at)
        record = bytearray(mem[at:at + 4 + n])
        if rid == 0x020B and depth == 1:
            record[16:] = bytes(len(record) - 16)
        out += record
        at += 4 + n
        if rid == 0x0809:
            depth += 1
        elif rid == 0x000A:
            depth -= 1
            if depth == 0:
                break
    return bytes(out)


def index_state(mem, at):
    """Whether the sheet's INDEX points at its DBCELL and DEFCOLWIDTH records."""
    rid, n = struct.unpack_from("<HH", mem, at)
    at += 4 + n  # its BOF
    rid, n = struct.unpack_from("<HH", mem, at)
    if rid != 0x020B:
        return "no-index"
    body = mem[at + 4:at + 4 + n]
    positions = list(struct.unpack_from("<%dI" % ((n - 12) // 4), body, 12))
    expected = [0x0055] + [0x00D7] * (len(positions) - 1)
    for position, rid in zip(positions, expected):
        if position == 0 and rid == 0x0055:
            continue
        if position + 4 > len(mem) or struct.unpack_from("<H", mem, position)[0] != rid:
            return "index-bad"
    return "index-ok"


def extsst_state(mem):
    at, starts, previous, buckets = 0, set(), None, None
    while at + 4 <= len(mem):
        rid, n = struct.unpack_from("<HH", mem, at)
        if rid == 0x00FC or (rid == 0x003C and previous in (0x00FC, "sst")):
            starts.add(at)
            previous = "sst"
        else:
            previous = rid
        if rid == 0x00FF:
            buckets = [struct.unpack_from("<IH", mem, at + 6 + 8 * k) for k in range((n - 2) // 8)]
        at += 4 + n
        if rid == 0x000A:
            break
    if buckets is None:
        return "extsst none"
    for position, offset in buckets:
        if position - offset not in starts or offset < 4:
            return "extsst bad"
    return "extsst ok"


def sheet_positions(mem):
    """The BOUNDSHEET positions of the globals, in their order."""
    at, positions = 0, []
    while at + 4 <= len(mem):
        rid, n = struct.unpack_from("<HH", mem, at)
        if rid == 0x0085:
            positions.append(struct.unpack_from("<I", mem, at + 4)[0])
        at += 4 + n
        if rid == 0x000A:
            break
    return positions


def main():
    path = sys.argv[1]
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    if "--streams" in sys.argv or "--extsst" in sys.argv:
        with open(path, "rb") as f:
            doc = xlrd.compdoc.CompDoc(f.read())
        mem = doc.get_named_stream("Workbook") or doc.get_named_stream("Book")
        if "--extsst" in sys.argv:
            print(extsst_state(mem))
            return
        for name, at in zip(book.sheet_names(), sheet_positions(mem)):
            print("bytes", name, hashlib.sha1(substream(mem, at)).hexdigest(),
                  index_state(mem, at))
        return
    for sheet in book.sheets():
        print("sheet", sheet.name)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    text = "#%.15g" % cell.value
                else:
                    text = str(cell.value)
                print("%d,%d %s" % (r, c, text.replace("\n", "\\n")))


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # the reader's complaint is the test's finding
        print("xlrd: %s" % e)
        sys.exit(1)
