// The parameter-page table against the texts: in every language each field
// starts after what its row draws before it and ends, with its unit, within
// the row; the English columns are the device's; labels and units name
// texts that exist.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/param_pages.h"
#include "param_page_layout.h"
#include "services/txt.h"
#include "ui/npg.h"

namespace {

const char* const lang_names[NPG_LANGUAGES] = {"en", "fr", "de", "it", "es", "pt", "ru", "ja"};

// The device's English columns of field 0 and field 1.
const uint8_t english[NPG_PAGES][2] = {
    {66, 96}, {0, 66},   {48, 48}, {36, 36}, {90, 78}, {60, 60},   {66, 96}, {60, 60}, {90, 0},  {0, 90},
    {0, 90},  {84, 84},  {0, 90},  {84, 84}, {66, 66}, {0, 66},    {0, 66},  {0, 84},  {0, 96},  {48, 48},
    {0, 90},  {0, 72},   {0, 90},  {0, 102}, {66, 84}, {96, 96},   {84, 84}, {0, 0},   {90, 90}, {84, 96},
    {84, 96}, {48, 126}, {48, 126}, {90, 0}, {0, 96},  {90, 0},    {66, 96}, {0, 42},  {78, 120}, {102, 102},
    {48, 78}, {78, 78},
};

}  // namespace

TEST(ParamPages, EveryFieldFollowsItsLabelAndFitsItsRowInEveryLanguage)
{
    std::set<std::pair<int, int>> described;  // (page, field)
    for (const layout::Row& r : layout::rows()) {
        const ParamPage& p = param_pages[r.page];
        if (r.field >= 0)
            described.insert({r.page, r.field});
        for (int lang = 0; lang < NPG_LANGUAGES; ++lang) {
            SCOPED_TRACE("page " + std::to_string(r.page) + " row " + std::to_string(r.row) + " " +
                         lang_names[lang]);
            std::string overlap;
            int end = layout::before_end(r, lang, overlap);
            EXPECT_EQ(overlap, "");
            if (r.field < 0) {
                EXPECT_LE(end, layout::row_end(r));
                continue;
            }
            int x = p.field_x[lang][r.field];
            ASSERT_NE(x, 0);
            EXPECT_GE(x, layout::min_column(r, lang)) << "preferred " << layout::preferred_column(r, lang);
            EXPECT_TRUE(layout::fits(r, x, lang)) << "field and unit end at " << layout::field_end(r, x, lang)
                                                  << ", the row at " << layout::row_end(r);
            if (r.fixed) {
                EXPECT_EQ(x, p.field_x[0][r.field]) << "drawn beside another screen's texts";
            }
        }
    }
    // Every field of the table is described, and a page without a field
    // has no column in any language.
    for (int page = 0; page < NPG_PAGES; ++page) {
        for (int f = 0; f < 2; ++f) {
            bool has = described.count({page, f}) != 0;
            for (int lang = 0; lang < NPG_LANGUAGES; ++lang)
                EXPECT_EQ(param_pages[page].field_x[lang][f] != 0, has) << page << " " << f << " " << lang;
            EXPECT_EQ(param_pages[page].length[f] != 0, has) << page << " " << f;
        }
    }
}

TEST(ParamPages, RecordsMatchTheirPagesAndNameExistingTexts)
{
    for (int page = 0; page < NPG_PAGES; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const ParamPage& p = param_pages[page];
        EXPECT_EQ(p.id, page);
        EXPECT_EQ(p.field_x[0][0], english[page][0]);
        EXPECT_EQ(p.field_x[0][1], english[page][1]);
        uint8_t group = npg_label_group(static_cast<uint8_t>(page));
        for (int i = 0; i < 4; ++i) {
            if (p.label_item[i] != NPG_NO_LABEL) {
                EXPECT_LT(p.label_item[i], txt_group_size(group)) << "label " << i;
            }
        }
        for (int f = 0; f < 2; ++f) {
            if (p.unit[f] != NPG_NO_UNIT) {
                EXPECT_LT(p.unit[f], txt_group_size(6)) << "unit " << f;
            }
        }
    }
    // Only page 4 checks its maximum, the cleaning interval's.
    EXPECT_FLOAT_EQ(param_pages[4].max, 999.94f);
    // Page 18's Yes/No switch, the set point number and type columns.
    for (int lang = 0; lang < NPG_LANGUAGES; ++lang) {
        EXPECT_EQ(npg_item_x(static_cast<uint8_t>(lang)), lang == LANG_RUSSIAN ? 24 : 12);
        EXPECT_EQ(npg_type_x(static_cast<uint8_t>(lang)), lang == LANG_RUSSIAN ? 36 : 24);
    }
}

TEST(ParamPages, OpeningCodesOfThePagesThatOpenNow)
{
    struct Case {
        uint32_t code;
        uint8_t page;
    } cases[] = {
        {0x500002, 8}, {0x1027, 9}, {0x200020, 12}, {0x900003, 19}, {0xC00002, 20}, {0x500005, 28},
        {0x1025, 0}, {0x1029, 1}, {0x1019, 2}, {0x100C, 3}, {0x1008, 4}, {0xB00002, 5}, {0x100E, 6},
        {0xA00007, 11}, {0xFFE, 13}, {0xFFF, 14}, {0x100A, 15}, {0x1024, 16}, {0x1007, 17}, {0x1018, 18},
        {0x1032, 24}, {0x1034, 25}, {0x1033, 26}, {0x1041, 27}, {0x1083, 36},
        // Code 0, which marks the pages without a code, and a code of none.
        {0, NPG_PAGES}, {0x12345, NPG_PAGES},
    };
    for (const Case& c : cases)
        EXPECT_EQ(npg_page_index(c.code), c.page) << std::hex << c.code;
    // Each code opens one page.
    std::set<uint32_t> codes;
    for (uint32_t code : page_open_codes) {
        if (code != 0) {
            EXPECT_TRUE(codes.insert(code).second) << std::hex << code;
        }
    }
}
