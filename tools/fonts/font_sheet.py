#!/usr/bin/env python3
"""Render the checked-in font tables into PNG sheets for looking at them.

Reads the generated data/font_big.cpp and data/font_small.cpp (not the text
art), so the sheet shows exactly what the firmware gets.

    python3 tools/fonts/font_sheet.py [output directory]   (default /tmp)

Writes font_big.png (every large glyph, plus sample measurement bands) and
font_small.png (the four 6 x 8 tables, plus sample text rows).
Python 3 standard library only: the PNG is written with zlib and struct."""

import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fontlib  # noqa: E402

SCALE = 4
DARK = (30, 40, 30)
LIGHT = (190, 205, 160)
GRID = (150, 165, 130)
BG = (255, 255, 255)


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data
                + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF))

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)
    print('wrote', path)


class Canvas:
    """A monochrome canvas of logical pixels, drawn SCALE x SCALE."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]  # None background, 0 light, 1 dark

    def cell(self, x, y, value):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = value

    def columns(self, x, y, cols, pages=1):
        """Draw column bytes (list per page) with the cell's light background."""
        for p in range(pages):
            for i, b in enumerate(cols[p]):
                for k in range(8):
                    self.cell(x + i, y + 8 * p + k, (b >> k) & 1)

    def save(self, path):
        W, H = self.w * SCALE, self.h * SCALE
        rows = []
        for y in range(H):
            ly = y // SCALE
            row = []
            for x in range(W):
                v = self.px[ly][x // SCALE]
                if v is None:
                    row.append(BG)
                elif v:
                    row.append(DARK)
                elif x % SCALE == SCALE - 1 or y % SCALE == SCALE - 1:
                    row.append(GRID)
                else:
                    row.append(LIGHT)
            rows.append(row)
        write_png(path, W, H, rows)


def c_arrays(path):
    """Map array name -> flat list of integers, from a generated .cpp file."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    text = re.sub(r'//[^\n]*', '', text)
    arrays = {}
    for m in re.finditer(r'(\w+)\s*(\[[^=]*\])\s*=\s*\{(.*?)\};', text, re.S):
        vals = []
        for tok in re.findall(r'0x[0-9A-Fa-f]+|\b\d+\b|\w+', m.group(3)):
            if tok.startswith('0x'):
                vals.append(int(tok, 16))
            elif tok.isdigit():
                vals.append(int(tok))
            else:
                vals.append(tok)
        arrays[m.group(1)] = vals
    return arrays


# ---- large font -------------------------------------------------------------

def big_font():
    a = c_arrays(os.path.join(fontlib.ROOT, 'data', 'font_big.cpp'))
    sizes, names = a['font_big_size'], a['font_big_glyph']
    font = {}
    for i in range(96):
        if sizes[i]:
            data = a[names[i]]
            assert len(data) == sizes[i]
            w = sizes[i] // 4
            font[chr(0x20 + i)] = [data[p * w:(p + 1) * w] for p in range(4)]
    return font


def big_text_width(font, text):
    return sum(len(font[c][0]) for c in text if c in font)


def draw_big_text(canvas, x, y, font, text):
    for c in text:
        if c in font:
            canvas.columns(x, y, font[c], 4)
            x += len(font[c][0])


def sheet_big(outdir):
    font = big_font()
    chars = [c for c in map(chr, range(0x20, 0x80)) if c in font]
    samples = [' 88888', '-12.34', ' 7.015', ' 0.369', ' 4.5 6', '}.}.}.}', '_._._._', '{.{.{.{',
               'Temp', 'dis cl', '25.0 /\\']
    cw = 20
    cols = 10
    rows = (len(chars) + cols - 1) // cols
    band_w = 145
    W = max(cols * cw, band_w) + 4
    H = rows * 36 + len(samples) * 34 + 8
    cv = Canvas(W, H)
    for n, c in enumerate(chars):
        x, y = 2 + (n % cols) * cw, 2 + (n // cols) * 36
        draw_big_text(cv, x, y, font, c)
    y = rows * 36 + 6
    for s in samples:
        # a display-wide band with the text at column 24, as the firmware draws it
        for yy in range(32):
            for xx in range(band_w):
                cv.cell(2 + xx, y + yy, 0)
        draw_big_text(cv, 2 + 24, y, font, s)
        y += 34
    cv.save(os.path.join(outdir, 'font_big.png'))


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else '/tmp'
    sheet_big(outdir)
    if os.path.exists(os.path.join(fontlib.ROOT, 'data', 'font_small.cpp')):
        sheet_small(outdir)


def small_tables():
    a = c_arrays(os.path.join(fontlib.ROOT, 'data', 'font_small.cpp'))

    def rows6(name):
        v = a[name]
        return [v[i:i + 6] for i in range(0, len(v), 6)]
    return {n: rows6('font6x8_' + n) for n in ('ascii', 'cyrillic', 'latin1', 'kana')}


def small_glyph_of_byte(t, b):
    """The glyph a byte draws, by the firmware's table ranges."""
    if 1 <= b <= 31:
        return t['kana'][b - 1]
    if 0x20 <= b <= 0x7E:
        return t['ascii'][b - 0x20]
    if 0x80 <= b <= 0xBF:
        return t['cyrillic'][b - 0x80]
    if 0xC5 <= b <= 0xD9:
        return t['kana'][31 + b - 0xC5]
    if 0xEE <= b <= 0xF2:
        return t['kana'][52 + b - 0xEE]
    if b in (0xF7, 0xF8):
        return t['kana'][57 + b - 0xF7]
    if b >= 0xC0:
        return t['latin1'][b - 0xC0]
    return [0] * 6


def encode_sample(text):
    """Device bytes of a sample text (Latin-1, Cyrillic map, kana map)."""
    import unicodedata
    import gen_font_small as g
    out = []
    # voiced kana are written as the base kana and a separate voicing mark
    text = ''.join(unicodedata.normalize('NFD', c) if 0x30A0 <= ord(c) <= 0x30FF else c for c in text)
    text = text.replace('\u3099', '\u309b').replace('\u309a', '\u309c')
    for ch in text:
        if ch in g.KANA:
            out.append(g.kana_byte(g.KANA.index(ch)))
        elif ch in g.CYRILLIC_UPPER + g.CYRILLIC_LOWER:
            out.append(0x80 + (g.CYRILLIC_UPPER + g.CYRILLIC_LOWER).index(ch))
        elif ch in 'Ёё':
            out.append(0x80 + 5 if ch == 'Ё' else 0xA0 + 5)
        else:
            out.append(ord(ch) if ord(ch) < 256 else 0x3F)
    return out


SMALL_SAMPLES = [
    'pH 7.00  25.0@C', 'Cond 1.234 mS/cm', '12.5 K^cm  3.2 {S', 'Menu  Cal  Info      $',
    'Temp\xe9rature \xc9talonnage', 'Kalibrierung: \xdcbersicht', 'Calibraci\xf3n Configura\xe7\xe3o',
    'Калибровка датчика', 'ЭЛЕКТРОПРОВОДНОСТЬ щёлочь', 'キャリブレーション', 'センサー ガヴ パ・ッ ァィゥェォ', 'ャュョ ソンシツ ヌメマ',
]


def sheet_small(outdir):
    t = small_tables()
    cols = 16
    cell_w, cell_h = 8, 10
    blocks = [('ascii', 0x20), ('cyrillic', 0x80), ('latin1', 0xC0), ('kana', 0)]
    H = 2
    for name, _ in blocks:
        H += ((len(t[name]) + cols - 1) // cols) * cell_h + 4
    H += len(SMALL_SAMPLES) * 8 + 4
    W = max(cols * cell_w, 145) + 4
    cv = Canvas(W, H)
    y = 2
    for name, _ in blocks:
        table = t[name]
        for i, g in enumerate(table):
            cv.columns(2 + (i % cols) * cell_w, y + (i // cols) * cell_h, [g])
        y += ((len(table) + cols - 1) // cols) * cell_h + 4
    # sample rows: a display-wide strip per text, 6 x 8 cells end to end
    for s in SMALL_SAMPLES:
        for yy in range(8):
            for xx in range(145):
                cv.cell(2 + xx, y + yy, 0)
        x = 2
        for b in encode_sample(s)[:24]:
            cv.columns(x, y, [small_glyph_of_byte(t, b)])
            x += 6
        y += 8
    cv.save(os.path.join(outdir, 'font_small.png'))


if __name__ == '__main__':
    main()
