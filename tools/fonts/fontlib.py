"""Shared helpers of the font tools: text-art parsing and C++ table output.

Text art: '#' dark, '.' light; blank lines and lines starting with '#'
followed by a space are comments only outside a glyph block.
"""

import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def parse_art(path, height):
    """Parse blocks 'glyph <key> <width>' followed by `height` rows of art.

    <key> is either a quoted character ('x') or any single token (kept as
    a string). Returns a list of (key, width, rows)."""
    glyphs = []
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line or line.startswith('# ') or line == '#':
            continue
        if not line.startswith('glyph '):
            raise SystemExit('%s:%d: expected a glyph header, got %r' % (path, i, line))
        head = line[len('glyph '):]
        if head.startswith("'"):
            end = head.index("'", 2)
            key = head[1:end]
            rest = head[end + 1:].split()
        else:
            parts = head.split()
            key, rest = parts[0], parts[1:]
        width = int(rest[0]) if rest else None
        rows = []
        for _ in range(height):
            if i >= len(lines):
                raise SystemExit('%s: glyph %r is cut short' % (path, key))
            row = lines[i].rstrip()
            i += 1
            if width is None:
                width = len(row)
            if len(row) != width or any(c not in '#.' for c in row):
                raise SystemExit('%s:%d: glyph %r row %r is not %d cells of # and .'
                                 % (path, i, key, row, width))
            rows.append(row)
        glyphs.append((key, width, rows))
    return glyphs


def columns(rows, width, first_row=0, count=8):
    """Column bytes of rows first_row..first_row+count-1, bit 0 at the top."""
    out = []
    for x in range(width):
        b = 0
        for k in range(count):
            y = first_row + k
            if y < len(rows) and rows[y][x] == '#':
                b |= 1 << k
        out.append(b)
    return out


def c_bytes(values):
    return ', '.join('0x%02X' % v for v in values)


def write_if_changed(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(path, 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
        print('wrote', os.path.relpath(path, ROOT))
    else:
        print('unchanged', os.path.relpath(path, ROOT))
