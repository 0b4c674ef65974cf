#!/usr/bin/python3
"""Builds Keyvora Kruti, the bundled font for Hindi key text, from Noto Sans Devanagari.

Hindi lessons are stored as legacy key text: one Latin or Windows-1252 character per key, drawn
one glyph per character, left to right, with no reordering. This script gives every such key the
Devanagari sign or sign piece it stands for. For each key it asks HarfBuzz (hb-shape) which glyphs
Noto Sans Devanagari itself produces for the key's Devanagari meaning, and flattens them, with
their shaped positions, into one glyph of the new font. Half forms are the exception: key text
writes ख as "[k", half form and aa sign, so a half form is the full letter with its right stem
cut off, and the aa sign after it puts the stem back where it was. The result needs no OpenType
feature: marks are zero-advance glyphs whose outlines hang over the glyph before them, as in the
source font, where a mark's resting place is over or under a stem at the right end of its base.

Run with Debian's Python (fontTools) and HarfBuzz's hb-shape on PATH:

    /usr/bin/python3 tools/font/build_keyvora_kruti.py [--source FONT] [--output FONT]

The output is reproducible: timestamps come from SOURCE_DATE_EPOCH (a fixed date when unset).
"""

import argparse
import datetime
import hashlib
import json
import os
import subprocess
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.basePen import decomposeQuadraticSegment
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

REPO = Path(__file__).resolve().parents[2]
DEFAULT_SOURCE = Path("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf")
DEFAULT_OUTPUT = REPO / "resources" / "fonts" / "KeyvoraKruti-Regular.ttf"
# Debian 12 fonts-noto-core 20201225-1: Noto Sans Devanagari 2.001. Another source still builds,
# with a warning, since its glyph names or shapes may differ from what this table expects.
SOURCE_SHA256 = "79a470365ccb210fa3c7d8d8ff2e005ef9d983cfd067f735a0caf7e15070ca9f"
# 2026-01-01 00:00:00 UTC, used when SOURCE_DATE_EPOCH is unset.
DEFAULT_EPOCH = 1767225600

FAMILY = "Keyvora Kruti"
VERSION = "1.001"

VIRAMA = "\u094d"
# A consonant with its stem at the right end and no mark offset in the source font: a mark shaped
# after it shows the mark's own resting place.
RIGHT_STEM_BASE = "\u092a"  # प


def full(text):
    """The whole shaped cluster of `text`, one glyph."""
    return ("cluster", text)


def half(letter):
    """The half form of a consonant or conjunct: the full letter without its right stem, so that
    the aa sign "k" typed after it puts the stem back and the two read as the full letter."""
    return ("stemless", letter)


def sign(text):
    """A vowel sign or mark as it sits after a right-stem consonant; spacing or zero-advance."""
    return ("sign", text)


def glyph(name):
    """One source glyph by name, for pieces that no cluster isolates (the i sign's length)."""
    return ("glyph", name)


# key character -> (how to draw it, meaning for the font log)
KEYS = {
    # Consonants and independent vowels.
    "d": (full("क"), "क"), "c": (full("ब"), "ब"), "e": (full("म"), "म"), "g": (full("ह"), "ह"),
    "i": (full("प"), "प"), "j": (full("र"), "र"), "l": (full("स"), "स"), "n": (full("द"), "द"),
    "o": (full("व"), "व"), "p": (full("च"), "च"), "r": (full("त"), "त"), "t": (full("ज"), "ज"),
    "u": (full("न"), "न"), "x": (full("ग"), "ग"), "y": (full("ल"), "ल"), "B": (full("ठ"), "ठ"),
    "G": (full("ळ"), "ळ"), "M": (full("ड"), "ड"), "N": (full("छ"), "छ"), "Q": (full("फ"), "फ"),
    "V": (full("ट"), "ट"), "<": (full("ढ"), "ढ"), ">": (full("झ"), "झ"), ";": (full("य"), "य"),
    "\u00b3": (full("ङ"), "ङ"), "\u00a5": (full("ञ"), "ञ"),
    "v": (full("अ"), "अ"), "b": (full("इ"), "इ"), "m": (full("उ"), "उ"), ",": (full("ए"), "ए"),
    "_": (full("ऋ"), "ऋ"), "\u00c5": (full("ऊ"), "ऊ"), "\u00a4": (full("ॐ"), "ॐ"),
    # Conjuncts and ligatures of a consonant with a vowel sign.
    "J": (full("श्र"), "श्र"), "K": (full("ज्ञ"), "ज्ञ"), "=": (full("त्र"), "त्र"),
    "}": (full("द्व"), "द्व"), "\u00d8": (full("क्र"), "क्र"), "\u00e6": (full("द्र"), "द्र"),
    "|": (full("द्य"), "द्य"), ")": (full("द्ध"), "द्ध"), "\u00e4": (full("क्त"), "क्त"),
    # The lessons write रूप as ":i"; the other of the pair takes रु.
    ":": (full("रू"), "रू"), "#": (full("रु"), "रु"),
    # Half forms: typed before "k" they make the full letter, before a consonant a conjunct. The
    # source's own pre-base forms are made for conjuncts only: its half ख is closed by a stroke
    # of its own and half ज न त व त्र end short of the stem, so with the aa sign after them
    # they read as खा or with a gap before the stem.
    "[": (half("ख"), "ख्"), "?": (half("घ"), "घ्"), ".": (half("ण"), "ण्"),
    "F": (half("थ"), "थ्"), "/": (half("ध"), "ध्"), "H": (half("भ"), "भ्"),
    "'": (half("श"), "श्"), '"': (half("ष"), "ष्"), "{": (half("क्ष"), "क्ष्"),
    "\u00ab": (half("त्र"), "त्र्"), "E": (half("म"), "म्"), "I": (half("प"), "प्"),
    "L": (half("स"), "स्"), "O": (half("व"), "व्"), "P": (half("च"), "च्"),
    "R": (half("त"), "त्"), "T": (half("ज"), "ज्"), "U": (half("न"), "न्"),
    # Spacing vowel signs and punctuation. The short i sign is drawn before its consonant; of
    # the source's twelve lengths, the one it gives most consonants (क ग त न प फ व).
    "f": (glyph("ivowelsign03deva"), "ि"), "k": (sign("ा"), "ा"), "h": (sign("ी"), "ी"),
    "\u201a": (sign("ॉ"), "ॉ"), "%": (sign("ः"), "ः"), "A": (full("।"), "।"),
    # Zero-advance marks over or under the glyph before them.
    "q": (sign("ु"), "ु"), "w": (sign("ू"), "ू"), "`": (sign("ृ"), "ृ"), "s": (sign("े"), "े"),
    "S": (sign("ै"), "ै"), "a": (sign("ं"), "ं"), "\u00a1": (sign("ँ"), "ँ"),
    "W": (sign("ॅ"), "ॅ"), "~": (sign(VIRAMA), "्"), "+": (glyph("nuktadeva"), "़"),
    "Z": (glyph("rephdeva"), "reph र्"), "z": (glyph("vattudeva"), "्र below its consonant"),
    # Devanagari digits.
    "\u00e5": (full("०"), "०"), "\u0192": (full("१"), "१"), "\u201e": (full("२"), "२"),
    "\u2026": (full("३"), "३"), "\u2020": (full("४"), "४"), "\u2021": (full("५"), "५"),
    "\u02c6": (full("६"), "६"), "\u2030": (full("७"), "७"), "\u0160": (full("८"), "८"),
    "\u2039": (full("९"), "९"),
    # Latin punctuation: "]" is the comma of Hindi text, "&" the hyphen of "/khjs&/khjs".
    "]": (full(","), "comma ,"), "&": (full("-"), "hyphen -"), " ": (full(" "), "space"),
}


def source_date_epoch():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    return int(value) if value else DEFAULT_EPOCH


def shape(font_path, text):
    """hb-shape's glyphs for `text`: a list of (glyph name, x offset, y offset, x advance)."""
    result = subprocess.run(
        ["hb-shape", "--output-format=json", "--no-clusters", str(font_path), text],
        check=True, capture_output=True, text=True)
    return [(g["g"], g["dx"], g["dy"], g["ax"]) for g in json.loads(result.stdout)]


def pieces_for(font_path, how):
    """The source glyphs of one key as (glyph name, x, y) and the key's advance."""
    kind, value = how
    if kind == "glyph":
        return None, value
    if kind == "cluster":
        glyphs = shape(font_path, value)
    else:
        glyphs = shape(font_path, RIGHT_STEM_BASE + value)
        if len(glyphs) < 2 or glyphs[0][0] != "padeva":
            raise SystemExit(f"build: {value!r} forms a ligature with its base; name its glyph")
        glyphs = glyphs[1:]
    pen = 0
    placed = []
    for name, dx, dy, ax in glyphs:
        if name in (".notdef", "uni25CC"):
            raise SystemExit(f"build: the source font cannot shape {value!r}")
        placed.append((name, pen + dx, dy))
        pen += ax
    return placed, pen


def flatten(glyph_set, pieces):
    """One TrueType glyph drawn from source glyphs at the given offsets."""
    pen = TTGlyphPen(None)
    for name, x, y in pieces:
        recording = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(recording)
        recording.replay(TransformPen(pen, (1, 0, 0, 1, x, y)))
    return pen.glyph()


def segments_of(glyph_set, name):
    """The outline of a source glyph as closed contours of lines and single quadratic curves:
    each contour a list of point tuples, two points for a line and three for a curve."""
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    contours, contour, current = [], [], None
    for operator, points in recording.value:
        if operator == "moveTo":
            contour, current = [], points[0]
        elif operator == "lineTo":
            contour.append((current, points[0]))
            current = points[0]
        elif operator == "qCurveTo":
            if points[-1] is None:
                raise SystemExit(f"build: {name} has a contour without on-curve points")
            for control, end in decomposeQuadraticSegment(points):
                contour.append((current, control, end))
                current = end
        elif operator in ("closePath", "endPath"):
            start = contour[0][0] if contour else current
            if current != start:
                contour.append((current, start))
            contours.append(contour)
    return contours


def split_at_x(segment, x):
    """`segment` cut where it crosses the vertical line at `x`, as a list of pieces."""
    xs = [p[0] for p in segment]
    if len(segment) == 2:
        a, b = xs[0] - x, xs[1] - x
        ts = [a / (a - b)] if a * b < 0 else []
    else:
        a, b, c = xs[0] - 2 * xs[1] + xs[2], 2 * (xs[1] - xs[0]), xs[0] - x
        if abs(a) < 1e-9:
            ts = [-c / b] if abs(b) > 1e-9 else []
        else:
            disc = b * b - 4 * a * c
            ts = [] if disc < 0 else [(-b + side * disc ** 0.5) / (2 * a) for side in (-1, 1)]
    ts = sorted(t for t in ts if 1e-9 < t < 1 - 1e-9)
    if not ts:
        return [segment]

    def blossom(t0, t1):
        # The point of the curve's polar form: P(t) at (t, t), the sub-curve's control at (t0, t1).
        if len(segment) == 2:
            t = (t0 + t1) / 2
            return tuple((1 - t) * p + t * q for p, q in zip(*segment))
        w0, w1, w2 = (1 - t0) * (1 - t1), (1 - t0) * t1 + t0 * (1 - t1), t0 * t1
        return tuple(w0 * p + w1 * q + w2 * r for p, q, r in zip(*segment))

    pieces, bounds = [], [0.0] + ts + [1.0]
    for t0, t1 in zip(bounds, bounds[1:]):
        start, end = blossom(t0, t0), blossom(t1, t1)
        start = (x, start[1]) if t0 in ts else start
        end = (x, end[1]) if t1 in ts else end
        pieces.append((start, end) if len(segment) == 2 else (start, blossom(t0, t1), end))
    return pieces


def midpoint_x(piece):
    if len(piece) == 2:
        return (piece[0][0] + piece[1][0]) / 2
    return (piece[0][0] + 2 * piece[1][0] + piece[2][0]) / 4


def clip_left_of(contours, x, pen):
    """Draws into `pen` the part of the outline left of the vertical line at `x`. Where a contour
    leaves that side and comes back, the cut is closed along the line."""
    for contour in contours:
        pieces = [piece for segment in contour for piece in split_at_x(segment, x)]
        kept = [piece for piece in pieces if midpoint_x(piece) <= x + 1e-6]
        if not kept:
            continue
        # Start at a piece that follows a cut, so that every gap is closed by the next lineTo.
        first = next((i for i, piece in enumerate(kept)
                      if piece[0] != kept[i - 1][-1]), 0)
        kept = kept[first:] + kept[:first]
        pen.moveTo(kept[0][0])
        current = kept[0][0]
        for piece in kept:
            if piece[0] != current:
                pen.lineTo(piece[0])
            if len(piece) == 2:
                pen.lineTo(piece[1])
            else:
                pen.qCurveTo(piece[1], piece[2])
            current = piece[-1]
        pen.closePath()


def mirrored(contours):
    return [[tuple((-px, py) for px, py in segment) for segment in contour]
            for contour in contours]


def area_of(draw):
    pen = AreaPen()
    draw(pen)
    return abs(pen.value)


def aa_stem(glyph_set, aa_name):
    """Left edge of the aa sign's stem, and the area of the sign from there to the right."""
    contours = segments_of(glyph_set, aa_name)
    foot = min(p[1] for contour in contours for segment in contour for p in segment)
    left = min(p[0] for contour in contours for segment in contour for p in segment
               if p[1] == foot)
    right_part = area_of(lambda pen: clip_left_of(mirrored(contours), -left, pen))
    return left, right_part


def stemless(glyph_set, letter_name, letter_advance, aa_name, aa_advance):
    """The full letter without its right stem, and the advance that puts the stem of the aa sign
    typed after it where the letter's own stem was. What the cut takes away must be what the aa
    sign draws from its stem on, or half form and sign would not make the letter again."""
    stem_left, aa_right_part = aa_stem(glyph_set, aa_name)
    cut = letter_advance - aa_advance + stem_left
    contours = segments_of(glyph_set, letter_name)
    removed = area_of(lambda pen: clip_left_of(mirrored(contours), -cut, pen))
    if abs(removed - aa_right_part) > 0.02 * aa_right_part:
        raise SystemExit(f"build: right of its stem's left edge {letter_name} has "
                         f"{removed:.0f} units² of ink, the aa sign {aa_right_part:.0f}: "
                         "it has no plain stem there to cut off")
    pen = TTGlyphPen(None)
    clip_left_of(contours, cut, pen)
    return pen.glyph(), letter_advance - aa_advance


def glyph_name_for(key, pieces, used, suffix=""):
    base = ("_".join(p[0].removesuffix("deva") for p in pieces) or "empty") + suffix
    name = base if base not in used else f"{base}.u{ord(key):04X}"
    used.add(name)
    return name


def windows_1252_controls():
    """C1 code points that some decoders leave where Windows-1252 means a printable character."""
    mapping = {}
    for byte in range(0x80, 0xA0):
        try:
            char = bytes([byte]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        if char in KEYS:
            mapping[byte] = char
    return mapping


# Zero-advance mark keys, with the sign that each stands for when shaped after a consonant. The
# nukta and the ra sign below are left out: the source font draws a consonant with either as one
# ligature, which says nothing about where the separate mark would go.
MARK_SIGNS = {"q": "ु", "w": "ू", "`": "ृ", "s": "े", "S": "ै", "a": "ं", "\u00a1": "ँ",
              "W": "ॅ", "~": VIRAMA, "Z": None}
DEFAULT_I_SIGN = "ivowelsign03deva"


def is_letter(char):
    return "\u0904" <= char <= "\u0939"


def is_consonant(char):
    return "\u0915" <= char <= "\u0939"


def opentype_features(font_path, key_glyphs, key_pieces):
    """Optional refinements for text drawn in one run (no per-character colours): the i and ii
    signs of the length the source gives each consonant, and marks moved to the stem where the
    source moves them. Without them the text reads the same, only less polished."""
    def fea(name):
        return "\\" + name

    full_keys = {k: KEYS[k][0][1] for k in KEYS
                 if KEYS[k][0][0] == "cluster" and is_letter(KEYS[k][0][1][0])}
    half_keys = {k: KEYS[k][0][1] for k in KEYS if KEYS[k][0][0] == "stemless"}
    variants = {}
    i_rules, ii_rules = [], []

    def source_names(key):
        return [p[0] for p in key_pieces[key]]

    # The short i sign: before a consonant key, or before a half form completed by "k".
    contexts = [([key], text) for key, text in full_keys.items() if is_consonant(text[0])]
    contexts += [([key, "k"], text) for key, text in half_keys.items()]
    for context, text in contexts:
        shaped = [g[0] for g in shape(font_path, text + "ि")]
        if shaped[0].startswith("ivowelsign") and shaped[0] != DEFAULT_I_SIGN:
            variants[shaped[0]] = shaped[0].removesuffix("deva")
            i_rules.append((shaped[0], context))
        shaped = [g[0] for g in shape(font_path, text + "ी")]
        if shaped[-1].startswith("iivowelsign") and shaped[-1] != "iivowelsigndeva":
            variants[shaped[-1]] = shaped[-1].removesuffix("deva")
            ii_rules.append((shaped[-1], context))

    # Marks: where the source shifts a mark after a letter, anchor it there.
    anchors = {}
    for key, text in full_keys.items():
        base = source_names(key)
        for mark, sign_text in MARK_SIGNS.items():
            if sign_text is None:
                if not is_consonant(text[0]):
                    continue
                shaped = shape(font_path, "र" + VIRAMA + text)
            else:
                shaped = shape(font_path, text + sign_text)
            names = [g[0] for g in shaped]
            if names != base + source_names(mark):
                continue  # a ligature or a different base shape: keep the resting place
            dx, dy = shaped[len(base)][1], shaped[len(base)][2]
            if dx or dy:
                advance = sum(g[3] for g in shaped[:len(base)])
                anchors.setdefault(key, {})[mark] = (advance + dx, dy)

    lines = ["languagesystem DFLT dflt;", "languagesystem latn dflt;", ""]
    marks = sorted(key_glyphs[m] for m in MARK_SIGNS)
    bases = sorted(set(key_glyphs.values()) - set(marks) | set(variants.values()))
    lines += ["table GDEF {",
              f"  GlyphClassDef [{' '.join(map(fea, bases))}], , "
              f"[{' '.join(map(fea, marks))}], ;",
              "} GDEF;", ""]
    for source_name, name in sorted(variants.items()):
        lines.append(f"lookup to_{name} {{")
        target = "f" if source_name.startswith("ivowel") else "h"
        lines.append(f"  sub {fea(key_glyphs[target])} by {fea(name)};")
        lines.append(f"}} to_{name};")
    lines += ["", "feature calt {"]
    for source_name, context in i_rules:
        glyph_context = " ".join(fea(key_glyphs[k]) for k in context)
        lines.append(f"  sub {fea(key_glyphs['f'])}' lookup to_{variants[source_name]} "
                     f"{glyph_context};")
    for source_name, context in ii_rules:
        glyph_context = " ".join(fea(key_glyphs[k]) for k in context)
        lines.append(f"  sub {glyph_context} {fea(key_glyphs['h'])}' "
                     f"lookup to_{variants[source_name]};")
    lines += ["} calt;", ""]
    for mark in MARK_SIGNS:
        lines.append(f"markClass {fea(key_glyphs[mark])} <anchor 0 0> @mark_u{ord(mark):04X};")
    lines += ["", "feature mark {", "  lookup stems {"]
    for key, by_mark in sorted(anchors.items()):
        parts = " ".join(f"<anchor {x} {y}> mark @mark_u{ord(m):04X}"
                         for m, (x, y) in sorted(by_mark.items()))
        lines.append(f"    pos base {fea(key_glyphs[key])} {parts};")
    lines += ["  } stems;", "} mark;", ""]
    return "\n".join(lines), sorted(variants)


def build(source_path, output_path):
    digest = hashlib.sha256(source_path.read_bytes()).hexdigest()
    if digest != SOURCE_SHA256:
        print(f"build: warning: {source_path} is not the expected Noto Sans Devanagari 2.001",
              file=sys.stderr)
    source = TTFont(source_path)
    glyph_set = source.getGlyphSet()
    source_hmtx = source["hmtx"]

    glyph_order = [".notdef"]
    glyphs = {".notdef": flatten(glyph_set, [(".notdef", 0, 0)])}
    metrics = {".notdef": (source_hmtx[".notdef"][0], 0)}
    cmap = {}
    used = set(glyph_order)
    key_glyphs, key_pieces = {}, {}
    aa_sign, aa_advance = pieces_for(source_path, sign("ा"))
    for key, (how, _meaning) in sorted(KEYS.items()):
        if how[0] == "stemless":
            placed, letter_advance = pieces_for(source_path, full(how[1]))
            if len(placed) != 1:
                raise SystemExit(f"build: {how[1]!r} is not one glyph in the source font")
            name = glyph_name_for(key, placed, used, ".half")
            outline, advance = stemless(glyph_set, placed[0][0], letter_advance,
                                        aa_sign[0][0], aa_advance)
        else:
            placed, advance = pieces_for(source_path, how)
            if placed is None:
                placed, advance = [(advance, 0, 0)], source_hmtx[advance][0]
                if advance and how[1] in ("rephdeva", "vattudeva"):
                    raise SystemExit(f"build: {how[1]} is expected to have no advance")
            name = glyph_name_for(key, placed, used)
            outline = flatten(glyph_set, placed)
        glyph_order.append(name)
        glyphs[name] = outline
        outline.recalcBounds(None)
        metrics[name] = (advance, getattr(outline, "xMin", 0))
        cmap[ord(key)] = name
        key_glyphs[key] = name
        key_pieces[key] = placed
    features, variants = opentype_features(source_path, key_glyphs, key_pieces)
    for variant in variants:
        name = variant.removesuffix("deva")
        outline = flatten(glyph_set, [(variant, 0, 0)])
        outline.recalcBounds(None)
        glyph_order.append(name)
        glyphs[name] = outline
        metrics[name] = (source_hmtx[variant][0], getattr(outline, "xMin", 0))
    for code, char in windows_1252_controls().items():
        cmap[code] = cmap[ord(char)]

    builder = FontBuilder(source["head"].unitsPerEm, isTTF=True)
    builder.font.recalcTimestamp = False
    builder.setupGlyphOrder(glyph_order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    hhea = source["hhea"]
    builder.setupHorizontalHeader(ascent=hhea.ascent, descent=hhea.descent,
                                  lineGap=hhea.lineGap)
    os2 = source["OS/2"]
    builder.setupOS2(
        achVendID="KYVR", usWeightClass=400, fsType=0, fsSelection=0x40,
        sTypoAscender=os2.sTypoAscender, sTypoDescender=os2.sTypoDescender,
        sTypoLineGap=os2.sTypoLineGap, usWinAscent=os2.usWinAscent,
        usWinDescent=os2.usWinDescent, sxHeight=os2.sxHeight, sCapHeight=os2.sCapHeight,
        # Latin-1 code page: the keys are Windows-1252 characters, not Devanagari ones.
        ulCodePageRange1=1, ulCodePageRange2=0,
        ulUnicodeRange1=(1 << 0) | (1 << 1) | (1 << 31), ulUnicodeRange2=0,
        ulUnicodeRange3=0, ulUnicodeRange4=0, panose=os2.panose)
    source_copyright = source["name"].getDebugName(0)
    builder.setupNameTable({
        "copyright": f"{source_copyright} (Noto Sans Devanagari). Keyvora Kruti: key "
                     "layout and flattened glyphs by the OMBRIQ Keyvora developers, 2026.",
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{VERSION};KYVR;KeyvoraKruti-Regular",
        "fullName": f"{FAMILY} Regular",
        "psName": "KeyvoraKruti-Regular",
        "version": f"Version {VERSION}",
        "description": "Legacy-encoded Hindi font for Kruti Dev 010 key text, one glyph per "
                       "key, built from Noto Sans Devanagari 2.001.",
        "licenseDescription": "This Font Software is licensed under the SIL Open Font License, "
                              "Version 1.1.",
        "licenseInfoURL": "https://openfontlicense.org",
    }, mac=False)
    post = source["post"]
    builder.setupPost(underlinePosition=post.underlinePosition,
                      underlineThickness=post.underlineThickness)
    builder.font["gasp"] = source["gasp"]
    builder.addOpenTypeFeatures(features)

    head = builder.font["head"]
    mac_epoch = int((datetime.datetime(1970, 1, 1) - datetime.datetime(1904, 1, 1))
                    .total_seconds())
    head.created = head.modified = source_date_epoch() + mac_epoch
    head.fontRevision = float(VERSION)
    head.flags |= 1 << 3  # integer scaling: no hinting instructions are kept
    builder.font["maxp"].maxZones = 1

    output_path.parent.mkdir(parents=True, exist_ok=True)
    builder.save(output_path)
    return len(cmap)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=Path, default=DEFAULT_SOURCE)
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT)
    args = parser.parse_args()
    count = build(args.source, args.output)
    print(f"build: wrote {args.output} ({count} characters)")


if __name__ == "__main__":
    main()
