// The 6 x 8 display font. Each glyph is 6 column bytes, bit 0 at the top,
// 1 dark; column 0 of the ASCII, Cyrillic and Latin-1 glyphs is blank and
// serves as the spacing between characters.
#pragma once
#include <cstdint>

// Bytes 0x20..0x7E: glyph byte - 0x20. '^' draws the ohm sign, '@' the degree
// sign, '{' the micro sign and '$' the page arrow (an upward arrow).
extern const uint8_t font6x8_ascii[95][6];
// Bytes 0x80..0xBF: glyph byte - 0x80; 0x80 + i upper-case and 0xA0 + i
// lower-case Russian letters in alphabetical order (no Ё/ё).
extern const uint8_t font6x8_cyrillic[64][6];
// Bytes 0xC0..0xFF: glyph byte - 0xC0, the Latin-1 letters (bytes also used by
// the katakana coding draw the katakana glyph instead).
extern const uint8_t font6x8_latin1[64][6];
// Katakana of the device's own coding: bytes 1..31 glyphs 0..30, 0xC5..0xD9
// glyphs 31..51, 0xEE..0xF2 glyphs 52..56, 0xF7 and 0xF8 glyphs 57 and 58.
extern const uint8_t font6x8_kana[59][6];
