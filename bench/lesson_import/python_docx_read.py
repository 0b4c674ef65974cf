#!/usr/bin/python3
"""The benchmark's reference: python-docx doing the .docx lesson extraction.

usage: python_docx_read.py IN.docx TEXT_OUT [REPEATS]
Body paragraphs' text including hyperlink runs (which paragraph.text leaves out), joined with
line feeds and stripped; the direct runs' font.name picked as the lesson reader picks. Prints
the median and best seconds of the repeats, the process's peak resident set in kB and the
font; writes the text as UTF-8.
"""

import statistics
import sys
import time

from docx import Document
from docx.oxml.ns import qn
from docx.text.run import Run

R = qn("w:r")
HYPERLINK = qn("w:hyperlink")


def pick(fonts):
    for name in fonts:
        key = name.lower().replace(" ", "")
        if "krutidev" in key or "devlys" in key:
            return "Kruti Dev 010"
    for name in fonts:
        key = name.lower()
        if "mangal" in key:
            return "Mangal"
        if "nirmala" in key:
            return "Nirmala UI"
    return fonts[0] if fonts else None


def extract(path):
    doc = Document(path)
    texts = []
    fonts = []
    for paragraph in doc.paragraphs:
        parts = []
        for child in paragraph._p.iterchildren():
            if child.tag == R:
                r = Run(child, paragraph)
                parts.append(r.text)
                name = r.font.name
                if name and name.strip():
                    fonts.append(name.strip())
            elif child.tag == HYPERLINK:
                for inner in child.iterchildren(R):
                    parts.append(Run(inner, paragraph).text)
        texts.append("".join(parts))
    return "\n".join(texts).strip(), pick(fonts)


def peak_kb():
    # This process's own high-water mark; getrusage would also count the launcher's memory.
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    path, text_out = sys.argv[1], sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        text, font = extract(path)
        times.append(time.perf_counter() - start)
    with open(text_out, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    print("%.6f %.6f %d %s" % (statistics.median(times), min(times), peak_kb(), font))


if __name__ == "__main__":
    main()
