// UI text tables, generated at build time from data/texts/*.txt by gen_texts.
//
// txt_block holds the texts of every language, language after language, each
// in group and item order; every text ends with a backslash (0x5C), which
// never occurs inside a text. txt_offsets is language-major (entry
// language * TXT_ITEMS + index, index = item + sizes of the groups before);
// items that no language has point at offset 0.
#pragma once
#include <cstdint>

constexpr int TXT_LANGUAGES = 8, TXT_ITEMS = 779, TXT_GROUPS = 97;

extern const uint8_t txt_block[];
extern const uint32_t txt_block_size;
extern const uint16_t txt_offsets[8 * 779];
extern const uint8_t txt_group_sizes[97];
