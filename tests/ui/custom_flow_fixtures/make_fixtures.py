#!/usr/bin/python3
"""Writes the .docx lessons the custom-lesson flow tests import (needs python3-docx).

hindi_unicode.docx  Unicode Devanagari in runs set in Mangal: converted and shown in Kruti Dev.
mangal_latin.docx   Latin text in runs set in Mangal: no conversion, shown in Mangal.
"""
from pathlib import Path

from docx import Document

HERE = Path(__file__).resolve().parent


def lesson(name, paragraphs, font):
    doc = Document()
    for text in paragraphs:
        run = doc.add_paragraph().add_run(text)
        run.font.name = font
    doc.save(HERE / name)


lesson("hindi_unicode.docx", ["भारत एक सुंदर देश है", "हम हिंदी टाइपिंग सीखते हैं"], "Mangal")
lesson("mangal_latin.docx", ["Typing practice in a Mangal document"], "Mangal")
