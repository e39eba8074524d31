// Large display font: 32 pixels (four pages) high, proportional, for the
// measurement lines 1 and 2. Indexed by character - 0x20 for 0x20..0x7F.
#pragma once
#include <cstdint>

// Byte count of each glyph (width in columns x 4); 0 draws nothing.
extern const uint8_t font_big_size[96];
// Glyph bytes, page-major: `width` column bytes for page 0 (pixel rows 0-7,
// bit 0 at the top, 1 dark), then pages 1, 2 and 3. nullptr where the size is 0.
extern const uint8_t* const font_big_glyph[96];
