#!/usr/bin/env python3
# Writes a small worksheet PDF of three A4 pages (a title, ruled lines, a box and a grid)
# for the journeys that import a PDF: worksheet-pdf.py <out.pdf>
import sys


def page_content(n):
    ops = ["0.1 0.2 0.5 RG 2 w", "60 760 m 535 760 l S", "BT /F1 28 Tf 60 775 Td (Worksheet %d) Tj ET" % n]
    ops.append("0 0 0 RG 0.6 w")
    for i in range(24):
        y = 720 - i * 26
        ops.append("60 %d m 535 %d l S" % (y, y))
    ops.append("BT /F1 11 Tf 64 724 Td (1. Solve: x^2 - 5x + 6 = 0) Tj ET")
    ops.append("BT /F1 11 Tf 64 620 Td (2. Draw the graph of y = 2x + 1) Tj ET")
    ops.append("0.8 0.1 0.1 RG 1.5 w 380 300 150 100 re S")
    for i in range(11):
        ops.append("0.6 0.6 0.6 RG 0.4 w %d 80 m %d 230 l S" % (60 + i * 15, 60 + i * 15))
        ops.append("%d %d m %d %d l S" % (60, 80 + i * 15, 210, 80 + i * 15))
    return "\n".join(ops).encode()
pages = 3
objs = []
objs.append(b"<< /Type /Catalog /Pages 2 0 R >>")
kids = " ".join("%d 0 R" % (4 + 2 * i) for i in range(pages))
objs.append(("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)).encode())
objs.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
for i in range(pages):
    c = page_content(i + 1)
    objs.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i)).encode())
    objs.append(b"<< /Length %d >>\nstream\n" % len(c) + c + b"\nendstream")
out = b"%PDF-1.4\n"
offsets = []
for n, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % n + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
