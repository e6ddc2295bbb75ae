"""Writes the test workbooks' gnumeric XML: make_fixture.py OUT.gnumeric

Sheet "CDTests": a header row and two rows (Latin-1 and UTF-16 text, numbers), then sheet
"Strings" with over 8 KB of distinct strings (so that the string table goes on in CONTINUE
records), then "Formulas", whose cells compute from the other sheets.
"""
import sys
from xml.sax.saxutils import escape


def cell(r, c, value):
    if isinstance(value, str) and value.startswith("="):
        return '<gnm:Cell Row="%d" Col="%d">%s</gnm:Cell>' % (r, c, escape(value))
    if isinstance(value, str):
        return '<gnm:Cell Row="%d" Col="%d" ValueType="60">%s</gnm:Cell>' % (r, c, escape(value))
    return '<gnm:Cell Row="%d" Col="%d" ValueType="40">%r</gnm:Cell>' % (r, c, value)


def sheet(name, cells):
    return "<gnm:Sheet><gnm:Name>%s</gnm:Name><gnm:Cells>%s</gnm:Cells></gnm:Sheet>" % (
        escape(name), "".join(cell(r, c, v) for r, c, v in cells))


cdtests = [(0, 0, "Disc ID"), (0, 1, "Test File"), (0, 2, "Pk BLER"),
           (1, 0, "Grüße café"), (1, 1, "t1"), (1, 2, 12.5),
           (2, 0, "Ωμέγα 試験"), (2, 1, "t2"), (2, 2, 7.0)]
strings = [(0, 0, "Text")]
for i in range(1, 401):
    text = ("Zeichenkette Nr. %d äöü" % i) if i % 2 else ("строка %d ✓ ß" % i)
    strings.append((i, 0, text))
formulas = [(0, 0, 2.0), (0, 1, "=A1*21"), (0, 2, "=CDTests!C2*2"),
            (1, 0, '=CONCATENATE(CDTests!A2,"!")'), (1, 1, "=LEN(Strings!A2)")]
names = ["CDTests", "Strings", "Formulas"]
xml = ('<?xml version="1.0" encoding="UTF-8"?>'
       '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd"><gnm:SheetNameIndex>%s'
       '</gnm:SheetNameIndex><gnm:Sheets>%s</gnm:Sheets></gnm:Workbook>') % (
    "".join("<gnm:SheetName>%s</gnm:SheetName>" % n for n in names),
    sheet("CDTests", cdtests) + sheet("Strings", strings) + sheet("Formulas", formulas))
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write(xml)
