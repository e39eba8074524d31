"""Minimal reader of X11 PCF bitmap fonts (gzip-compressed), stdlib only.

Only what the font tools need: per encoded character, its bitmap placed in
the font's cell (font ascent + descent rows, from the left bearing)."""

import gzip
import struct

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_COMPRESSED_METRICS = 0x100


class Reader:
    def __init__(self, data, offset):
        self.data = data
        self.pos = offset
        self.fmt = struct.unpack_from('<I', data, offset)[0]
        self.pos += 4
        self.big = bool(self.fmt & (1 << 2))

    def int(self, size, signed=True):
        code = {1: 'b', 2: 'h', 4: 'i'}[size]
        if not signed:
            code = code.upper()
        v = struct.unpack_from(('>' if self.big else '<') + code, self.data, self.pos)[0]
        self.pos += size
        return v


class PcfFont:
    def __init__(self, path):
        with gzip.open(path, 'rb') as f:
            data = f.read()
        if data[:4] != b'\x01fcp':
            raise ValueError('%s: not a PCF font' % path)
        count = struct.unpack_from('<i', data, 4)[0]
        tables = {}
        for i in range(count):
            t, fmt, size, off = struct.unpack_from('<iiii', data, 8 + 16 * i)
            tables[t] = off
        self.data = data
        self._accel(tables)
        self._metrics(tables[PCF_METRICS])
        self._bitmaps(tables[PCF_BITMAPS])
        self._encodings(tables[PCF_BDF_ENCODINGS])

    def _accel(self, tables):
        r = Reader(self.data, tables.get(PCF_BDF_ACCELERATORS, tables.get(PCF_ACCELERATORS)))
        r.pos += 8  # noOverlap .. padding (8 single bytes)
        self.ascent = r.int(4)
        self.descent = r.int(4)

    def _metrics(self, off):
        r = Reader(self.data, off)
        self.metrics = []
        if r.fmt & PCF_COMPRESSED_METRICS:
            n = r.int(2)
            for _ in range(n):
                lsb, rsb, w, asc, desc = (r.int(1, False) - 0x80 for _ in range(5))
                self.metrics.append((lsb, rsb, w, asc, desc))
        else:
            n = r.int(4)
            for _ in range(n):
                lsb, rsb, w, asc, desc, _attr = (r.int(2) for _ in range(6))
                self.metrics.append((lsb, rsb, w, asc, desc))

    def _bitmaps(self, off):
        r = Reader(self.data, off)
        n = r.int(4)
        self.offsets = [r.int(4) for _ in range(n)]
        sizes = [r.int(4) for _ in range(4)]
        self.pad = 1 << (r.fmt & 3)
        self.msb_bit = bool(r.fmt & (1 << 3))
        self.bits_start = r.pos
        self.bits_size = sizes[r.fmt & 3]

    def _encodings(self, off):
        r = Reader(self.data, off)
        min2, max2, min1, max1 = r.int(2), r.int(2), r.int(2), r.int(2)
        r.int(2)  # default char
        self.encoding = {}
        for b1 in range(min1, max1 + 1):
            for b2 in range(min2, max2 + 1):
                gi = r.int(2, False)
                if gi != 0xFFFF:
                    self.encoding[(b1 << 8) | b2] = gi

    def glyph(self, code):
        """Rows (ascent + descent strings of '#'/'.', width = advance) or None."""
        gi = self.encoding.get(code)
        if gi is None:
            return None
        lsb, rsb, adv, asc, desc = self.metrics[gi]
        w = rsb - lsb
        stride = ((w + 7) // 8 + self.pad - 1) // self.pad * self.pad
        base = self.bits_start + self.offsets[gi]
        height = self.ascent + self.descent
        rows = [['.'] * adv for _ in range(height)]
        for gy in range(asc + desc):
            y = self.ascent - asc + gy
            row = self.data[base + gy * stride: base + (gy + 1) * stride]
            for gx in range(w):
                byte = row[gx // 8]
                bit = (byte >> (7 - gx % 8)) & 1 if self.msb_bit else (byte >> (gx % 8)) & 1
                x = lsb + gx
                if bit and 0 <= y < height and 0 <= x < adv:
                    rows[y][x] = '#'
        return [''.join(r) for r in rows]
