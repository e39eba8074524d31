#!/usr/bin/env python3
"""Generate the 6 x 8 font tables (data/font_small.cpp) and the character
maps data/texts/kana_map.txt and data/texts/cyrillic_map.txt.

Run by hand after editing a source: python3 tools/fonts/gen_font_small.py
The outputs are checked in. Python 3 standard library only.

Sources:
- ASCII, Latin-1 and Cyrillic glyphs: the public-domain misc-fixed 5x8 fonts
  (5x8-ISO8859-1 and 5x8-KOI8-R, as installed by Debian's xfonts-base),
  shifted right by one column so that column 0 is the blank spacing column;
- the device's own ASCII glyphs (ohm, degree, micro, page arrow), below;
- hand fixes in tools/fonts/font_small_fix.txt (text art, replaces a glyph);
- the katakana art in tools/fonts/font_kana.txt.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fontlib  # noqa: E402
import pcf  # noqa: E402

FONT_DIR = '/usr/share/fonts/X11/misc'
LATIN1_PCF = os.path.join(FONT_DIR, '5x8-ISO8859-1.pcf.gz')
KOI8R_PCF = os.path.join(FONT_DIR, '5x8-KOI8-R.pcf.gz')
TOOLS = os.path.join(fontlib.ROOT, 'tools', 'fonts')

# The device's own glyphs in the ASCII table.
DEVICE_GLYPHS = {
    '^': ([0x00, 0x58, 0x64, 0x04, 0x64, 0x58], 'ohm sign'),
    '@': ([0x00, 0x00, 0x06, 0x09, 0x09, 0x06], 'degree sign'),
    '{': ([0x00, 0xF8, 0x40, 0x40, 0x38, 0x40], 'micro sign'),
    '$': ([0x00, 0x08, 0x06, 0x7F, 0x06, 0x08], 'page arrow'),
}

# Cyrillic table: bytes 0x80 + i upper case, 0xA0 + i lower case, in this
# order; Ё/ё have no glyph of their own (written as Е/е).
CYRILLIC_UPPER = 'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ'
CYRILLIC_LOWER = CYRILLIC_UPPER.lower()

# Katakana glyph order; the byte of glyph g follows from kana_byte().
KANA = ('アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ'
        'マミムメモヤユヨラリルレロワヲン'
        'ァィゥェォャュョッ'
        'ー゛゜・')


def kana_byte(g):
    if g <= 30:
        return g + 1
    if g <= 51:
        return 0xC5 + (g - 31)
    if g <= 56:
        return 0xEE + (g - 52)
    return 0xF7 + (g - 57)


def from_pcf(font, code):
    """6 column bytes: the 5 x 8 glyph shifted right by one column."""
    rows = font.glyph(code)
    if rows is None:
        raise SystemExit('no glyph 0x%02X in the PCF font' % code)
    if len(rows) != 8 or any(len(r) != 5 for r in rows):
        raise SystemExit('glyph 0x%02X is not 5 x 8' % code)
    return [0] + fontlib.columns(rows, 5)


def load_fixes():
    fixes = {}
    path = os.path.join(TOOLS, 'font_small_fix.txt')
    for key, width, rows in fontlib.parse_art(path, 8):
        if width != 6:
            raise SystemExit('fix %s: glyphs are 6 wide' % key)
        table, _, code = key.partition(':')
        if table not in ('ascii', 'latin1', 'cyrillic') or not code:
            raise SystemExit('fix %s: key must be ascii:0xNN, latin1:0xNN or cyrillic:<letter>' % key)
        fixes[(table, code)] = fontlib.columns(rows, 6)
    return fixes


def build():
    latin = pcf.PcfFont(LATIN1_PCF)
    koi = pcf.PcfFont(KOI8R_PCF)
    fixes = load_fixes()
    used = set()

    def fixed(table, code, glyph):
        key = (table, code)
        if key in fixes:
            used.add(key)
            return fixes[key]
        return glyph

    ascii_t = []
    for b in range(0x20, 0x7F):
        ch = chr(b)
        if ch in DEVICE_GLYPHS:
            g, name = DEVICE_GLYPHS[ch]
            ascii_t.append((list(g), '%r %s' % (ch, name)))
        else:
            ascii_t.append((fixed('ascii', '0x%02X' % b, from_pcf(latin, b)), repr(ch)))

    latin_t = []
    for b in range(0xC0, 0x100):
        latin_t.append((fixed('latin1', '0x%02X' % b, from_pcf(latin, b)), 'U+%04X %s' % (b, chr(b))))

    cyr_t = []
    for ch in CYRILLIC_UPPER + CYRILLIC_LOWER:
        code = ch.encode('koi8_r')[0]
        cyr_t.append((fixed('cyrillic', ch, from_pcf(koi, code)), 'U+%04X %s' % (ord(ch), ch)))

    art = fontlib.parse_art(os.path.join(TOOLS, 'font_kana.txt'), 8)
    if [k for k, _, _ in art] != list(KANA):
        raise SystemExit('font_kana.txt must hold the %d kana in glyph order' % len(KANA))
    kana_t = []
    for g, (ch, width, rows) in enumerate(art):
        if width != 6:
            raise SystemExit('kana %s: glyphs are 6 wide' % ch)
        kana_t.append((fontlib.columns(rows, 6), 'U+%04X %s byte 0x%02X' % (ord(ch), ch, kana_byte(g))))

    unused = set(fixes) - used
    if unused:
        raise SystemExit('fixes for glyphs that do not exist: %r' % sorted(unused))
    for name, table in (('ascii', ascii_t), ('latin1', latin_t), ('cyrillic', cyr_t), ('kana', kana_t)):
        for g, what in table:
            if any(c >> 7 for c in g) and name == 'kana':
                raise SystemExit('kana %s uses row 7' % what)
    return ascii_t, cyr_t, latin_t, kana_t


def emit_table(out, name, table, first_comment):
    out.append('const uint8_t %s[%d][6] = {' % (name, len(table)))
    for i, (g, what) in enumerate(table):
        out.append('    {%s},  // %s' % (fontlib.c_bytes(g), first_comment(i, what)))
    out.append('};')
    out.append('')


def main():
    ascii_t, cyr_t, latin_t, kana_t = build()
    out = ['// Generated by tools/fonts/gen_font_small.py. Do not edit: change the',
           '// sources named there and run the generator again.',
           '// Glyphs derived from the public-domain misc-fixed 5x8 fonts (see data/FONTS.md).',
           '#include "data/font_small.h"', '']
    emit_table(out, 'font6x8_ascii', ascii_t, lambda i, w: '0x%02X %s' % (0x20 + i, w))
    emit_table(out, 'font6x8_cyrillic', cyr_t, lambda i, w: '0x%02X %s' % (0x80 + i, w))
    emit_table(out, 'font6x8_latin1', latin_t, lambda i, w: '0x%02X %s' % (0xC0 + i, w))
    emit_table(out, 'font6x8_kana', kana_t, lambda i, w: '%2d %s' % (i, w))
    fontlib.write_if_changed(os.path.join(fontlib.ROOT, 'data', 'font_small.cpp'), '\n'.join(out))

    texts = os.path.join(fontlib.ROOT, 'data', 'texts')
    os.makedirs(texts, exist_ok=True)
    lines = []
    for g, ch in enumerate(KANA):
        lines.append('U+%04X %s 0x%02X' % (ord(ch), ch, kana_byte(g)))
    fontlib.write_if_changed(os.path.join(texts, 'kana_map.txt'), '\n'.join(lines) + '\n')
    lines = []
    for i, ch in enumerate(CYRILLIC_UPPER + CYRILLIC_LOWER):
        lines.append('U+%04X %s 0x%02X' % (ord(ch), ch, 0x80 + i))
    fontlib.write_if_changed(os.path.join(texts, 'cyrillic_map.txt'), '\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
