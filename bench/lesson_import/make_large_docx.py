#!/usr/bin/python3
"""Writes a large .docx for the import benchmark: usage make_large_docx.py OUT.docx [PARAGRAPHS].

Every paragraph has several runs, most with a font of their own, in Latin and Devanagari; every
tenth one holds a hyperlink. 50,000 paragraphs make about 12 MB of word/document.xml.
"""

import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
FONTS = ["Arial", "Mangal", "Kruti Dev 010", "Times New Roman"]
WORDS = ["typing", "speed", "\u0939\u093f\u0902\u0926\u0940", "test", "keys",
         "\u091f\u093e\u0907\u092a\u093f\u0902\u0917", "lesson", "words"]


def run(text, font=None):
    props = ""
    if font:
        props = '<w:rPr><w:rFonts w:ascii="%s"/></w:rPr>' % font
    space = ' xml:space="preserve"' if text != text.strip() else ""
    return '<w:r>%s<w:t%s>%s</w:t></w:r>' % (props, space, text)


def paragraph(i):
    w = lambda k: WORDS[(i + k) % len(WORDS)]
    parts = [run("%s %s" % (w(0), w(1)), FONTS[i % len(FONTS)]),
             run(" %d " % i),
             run("%s %s" % (w(3), w(4)), FONTS[(i + 1) % len(FONTS)])]
    if i % 10 == 0:
        parts.append('<w:hyperlink w:anchor="p%d">%s</w:hyperlink>' % (i, run(" link")))
    return "<w:p>%s</w:p>" % "".join(parts)


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    body = "".join(paragraph(i) for i in range(count))
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<w:document xmlns:w="%s"><w:body>%s<w:sectPr/></w:body></w:document>' % (W, body))
    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.wordprocessingml.document.main+xml"/></Types>')
    rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/document.xml", document.encode("utf-8"))
    print(len(document.encode("utf-8")))


if __name__ == "__main__":
    main()
