// The digital sensor's data image: the bit reader and copier at byte edges,
// block checksums and dirty bits, the ORP offset fields, the maximum
// temperature and its date, the day-count conversion and the default
// calibration-history record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsensor/sdat.h"
#include "fw_test.h"
#include "measure/ph.h"
#include "services/ee.h"

namespace {

class SdatTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        ee_open_or_create();
        sdat_init();
    }

    static std::vector<uint8_t> image(uint8_t ch = 1)
    {
        std::vector<uint8_t> b(SDAT_IMAGE_SIZE);
        sdat_read_image(ch, b.data());
        return b;
    }

    static unsigned block_sum(const std::vector<uint8_t>& b, unsigned block)
    {
        unsigned s = 0;
        for (unsigned i = 0; i < 32; ++i)
            s += b[block * 32 + i];
        return s & 0xFF;
    }
};

}  // namespace

TEST(SdatBits, CopierKeepsNeighbouringBitsAtByteEdges)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> src;
        uint32_t src_bit;
        std::vector<uint8_t> dst;
        uint32_t dst_bit, count;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {"zeros into the top of a byte and the bottom of the next", {0x00}, 0, {0xFF, 0xFF}, 6, 4, {0x3F, 0xFC}},
        {"ones across two byte edges", {0xFF, 0xFF}, 0, {0x00, 0x00, 0x00}, 6, 12, {0xC0, 0xFF, 0x03}},
        {"1987 at bit 6 (the ORP field)", {0xC3, 0x07}, 0, {0x00, 0x00, 0x00}, 6, 12, {0xC0, 0xF0, 0x01}},
        {"whole bytes, aligned", {0x12, 0x34}, 0, {0xAA, 0xAA, 0xAA}, 8, 16, {0xAA, 0x12, 0x34}},
        {"a source not aligned", {0xF0, 0x0F}, 4, {0x00, 0x00}, 0, 8, {0xFF, 0x00}},
        {"one bit, the last of a byte", {0x01}, 0, {0x00, 0x00}, 7, 1, {0x80, 0x00}},
        {"one bit cleared, the first of a byte", {0x00}, 0, {0xFF, 0xFF}, 8, 1, {0xFF, 0xFE}},
        {"a final partial byte keeps its high bits", {0x00, 0x00}, 0, {0xFF, 0xFF}, 0, 11, {0x00, 0xF8}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst = c.dst;
        sdat_copy_bits(c.src.data(), c.src_bit, dst.data(), c.dst_bit, c.count);
        EXPECT_EQ(dst, c.want) << c.what;
    }
}

TEST(SdatBits, ReaderAcrossBytesAndWithinOne)
{
    const uint8_t b[] = {0xC0, 0xF0, 0x01, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(sdat_get_bits(b, 6, 12), 1987u);
    EXPECT_EQ(sdat_get_bits(b, 6, 2), 3u);
    EXPECT_EQ(sdat_get_bits(b, 12, 4), 0xFu);    // within byte 1
    EXPECT_EQ(sdat_get_bits(b, 24, 32), 0x12345678u);
    EXPECT_EQ(sdat_get_u32le(b + 3), 0x12345678u);
    EXPECT_EQ(sdat_get_bits(b, 0, 0), 0u);
}

TEST_F(SdatTest, CommittedBlockSumsToZeroAndIsDirty)
{
    std::vector<uint8_t> filled(SDAT_IMAGE_SIZE);
    for (size_t i = 0; i < filled.size(); ++i)
        filled[i] = static_cast<uint8_t>(i * 37 + 11);
    sdat_fill(1, filled.data(), nullptr, 0);
    for (uint8_t block : {uint8_t{0}, uint8_t{7}, uint8_t{16}}) {
        sdat_block_commit(1, block);
        std::vector<uint8_t> b = image();
        EXPECT_EQ(block_sum(b, block), 0u) << int(block);
        EXPECT_TRUE(sdat_dirty[1] & (1u << block)) << int(block);
        // Only byte 0 of the block changed.
        for (unsigned i = 1; i < 32; ++i)
            ASSERT_EQ(b[block * 32 + i], filled[block * 32 + i]);
    }
    EXPECT_EQ(sdat_dirty[1], (1u << 0) | (1u << 7) | (1u << 16));
    // A block beyond the 17 is refused.
    sdat_block_commit(1, 17);
    EXPECT_EQ(sdat_dirty[1], (1u << 0) | (1u << 7) | (1u << 16));
    sdat_clear_dirty(1);
    EXPECT_EQ(sdat_dirty[1], 0u);
    EXPECT_EQ(sdat_changed[1], 0);
}

TEST_F(SdatTest, OrpOffsetFieldsAndTheirBlocks)
{
    struct Case {
        float mv;
        uint32_t stored;
    };
    // -12.7 mV + 2000 truncates to 1987; 2500 mV + 2000 = 4500 wraps to 404.
    for (const Case c : {Case{-12.7f, 1987}, Case{2500.0f, 404}}) {
        sdat_init();
        ph_work[1].orp_offset = c.mv;
        // Without the sensor's data nothing is written.
        sdat_write_orp_offset_both(1);
        EXPECT_EQ(image(), std::vector<uint8_t>(SDAT_IMAGE_SIZE, 0));
        EXPECT_EQ(sensor_type_change_pending[1].load(), 0);

        sdat_set_present(1);
        sdat_write_orp_offset(1);
        std::vector<uint8_t> b = image();
        EXPECT_EQ(sdat_get_bits(b.data(), 329 * 8 + 6, 12), c.stored) << c.mv;
        EXPECT_EQ(sdat_get_bits(b.data(), 137 * 8 + 6, 12), 0u) << c.mv;
        EXPECT_EQ(block_sum(b, 10), 0u);
        EXPECT_EQ(sensor_type_change_pending[1].load(), 0);

        sdat_write_orp_offset_both(1);
        b = image();
        EXPECT_EQ(sdat_get_bits(b.data(), 137 * 8 + 6, 12), c.stored) << c.mv;
        EXPECT_EQ(sdat_get_bits(b.data(), 329 * 8 + 6, 12), c.stored) << c.mv;
        EXPECT_EQ(block_sum(b, 4), 0u);
        EXPECT_EQ(block_sum(b, 10), 0u);
        EXPECT_TRUE(sdat_dirty[1] & (1u << 4));
        EXPECT_TRUE(sdat_dirty[1] & (1u << 10));
        EXPECT_EQ(sdat_changed[1], 1);
        EXPECT_EQ(sensor_type_change_pending[1].load(), 1);
    }
    // An offset that is not a number stores as 0 mV.
    ph_work[1].orp_offset = std::numeric_limits<float>::quiet_NaN();
    sdat_write_orp_offset(1);
    EXPECT_EQ(sdat_get_bits(image().data(), 329 * 8 + 6, 12), 2000u);
}

TEST(SdatDates, DayCountToDate)
{
    struct Case {
        uint32_t days;
        uint16_t year;
        uint8_t month, day;
    };
    const Case cases[] = {
        {0, 2008, 1, 1},     // 1998-01-01 fails the validation
        {790, 2008, 1, 1},   // 2000-03-01 likewise
        {1461, 2008, 1, 1},  // 2002-01-01 likewise
        {789, 2000, 2, 29},  // 29 February returns before the validation
        {3711, 2008, 2, 29},
        {3712, 2008, 3, 1},
        {4383, 2010, 1, 1},
        {5000, 2011, 9, 10},
        {2922 + 365 + 364, 2007, 12, 31},
    };
    for (const Case& c : cases) {
        DateTime d{2008, 1, 1, 1, 7, 8, 9};
        sdat_days_to_date(c.days, d);
        EXPECT_EQ(d.year, c.year) << c.days;
        EXPECT_EQ(d.month, c.month) << c.days;
        EXPECT_EQ(d.day, c.day) << c.days;
    }
    DateTime d{2008, 1, 1, 1, 7, 8, 9};
    sdat_days_to_date(0, d);
    EXPECT_EQ(d.hour, 0);
    EXPECT_EQ(d.minute, 0);
    EXPECT_EQ(d.second, 0);
}

TEST_F(SdatTest, MaximumTemperatureAndItsDateByLayout)
{
    // Zero-filled: -50 °C, day 0 shows as 08/01/01.
    char text[9];
    EXPECT_FLOAT_EQ(sdat_max_temp(1), -50.0f);
    sdat_max_temp_date_text(1, text);
    EXPECT_STREQ(text, "08/01/01");
    EXPECT_EQ(sdat_kind(1), SDAT_KIND_NONE);

    // Default layout: 12 bits at byte 336 (10 T + 500), the date's 16 bits
    // at byte 337 bit 4.
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE, 0);
    const uint32_t v = 1250, day = 3712;  // 75.0 °C on 2008-03-01
    b[336] = v & 0xFF;
    b[337] = static_cast<uint8_t>((v >> 8) | ((day & 0x0F) << 4));
    b[338] = static_cast<uint8_t>(day >> 4);
    b[339] = static_cast<uint8_t>(day >> 12);
    sdat_fill(1, b.data(), nullptr, 0);
    EXPECT_FLOAT_EQ(sdat_max_temp(1), 75.0f);
    sdat_max_temp_date_text(1, text);
    EXPECT_STREQ(text, "08/03/01");

    // Conductivity layout (class 5): bits 8..19 and 20..35 of block 13.
    std::fill(b.begin(), b.end(), 0);
    b[9] = 5 << 2;
    sdat_put_bits(b.data(), 13 * 256 + 8, 12, 1215);    // 0.1 × 1215 − 50 = 71.5
    sdat_put_bits(b.data(), 13 * 256 + 20, 16, 5000);   // 2011-09-10
    sdat_fill(1, b.data(), nullptr, 0);
    EXPECT_EQ(sdat_kind(1), 2);
    EXPECT_NEAR(sdat_max_temp(1), 71.5f, 1e-4f);
    sdat_max_temp_date_text(1, text);
    EXPECT_STREQ(text, "11/09/10");
}

TEST_F(SdatTest, KindsFromTheClassAndTheIdentification)
{
    struct Case {
        uint8_t cls, ident33, ident10;
        uint8_t kind;
    };
    const Case cases[] = {
        {0, 0, 0, 255}, {1, 0x0C, 0, 0}, {1, 0x3D, 0, 13}, {5, 0, 1 << 2, 1},
        {5, 0, 3 << 2, 2}, {5, 0, 0, 2}, {2, 0, 0, 14}, {255, 0, 0, 14},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(SDAT_IMAGE_SIZE, 0), id(SDAT_IMAGE_SIZE, 0);
        img[9] = static_cast<uint8_t>(c.cls << 2);
        img[10] = static_cast<uint8_t>(c.cls >> 6);
        id[9] = img[9];
        id[10] = static_cast<uint8_t>(img[10] | c.ident10);
        id[33] = c.ident33;
        sdat_fill(1, img.data(), id.data(), 0);
        EXPECT_EQ(sdat_kind(1), c.kind) << int(c.cls);
        EXPECT_EQ(sdat_kind_ident(1), 255) << int(c.cls);  // not valid
        sdat_fill(1, nullptr, nullptr, 1);
        EXPECT_EQ(sdat_kind_ident(1), c.kind) << int(c.cls);
    }
}

TEST(SdatRecords, DefaultRecordAndTheRoundTrip)
{
    uint8_t rec[SDAT_RECORD_BYTES];
    sdat_default_record(rec);
    EXPECT_EQ(sdat_get_bits(rec, 0, 28), 0u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(sdat_get_bits(rec, 28 + 7 * i, 7), 45u) << i;
    EXPECT_EQ(sdat_get_bits(rec, 84, 24), 0u);
    EXPECT_EQ(sdat_get_bits(rec, 108, 14), 8190u);
    for (uint32_t b = 122; b < 340; ++b)
        ASSERT_EQ(sdat_get_bits(rec, b, 1), 1u) << b;
    EXPECT_EQ(sdat_get_bits(rec, 340, 4), 0u);
    EXPECT_EQ(sdat_get_bits(rec, 344, 18), 0x3FFFFu);

    // Into record 2 (blocks 4 and 5) and back; the bits around it stay.
    sdat_init();
    std::vector<uint8_t> img(SDAT_IMAGE_SIZE, 0xA5);
    sdat_fill(1, img.data(), nullptr, 0);
    sdat_fields_from_buffer(1, sdat_records[1], rec);
    uint8_t back[SDAT_RECORD_BYTES];
    sdat_fields_to_buffer(1, sdat_records[1], back);
    EXPECT_EQ(std::memcmp(back, rec, SDAT_RECORD_BYTES), 0);
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE);
    sdat_read_image(1, b.data());
    EXPECT_EQ(b[143], 0xA5);                 // last byte of record 1
    EXPECT_EQ(b[159] & 0xFC, 0xA5 & 0xFC);   // above record 2's first part
    EXPECT_EQ(b[191], 0xA5);
    unsigned s4 = 0, s5 = 0;
    for (unsigned i = 0; i < 32; ++i) {
        s4 += b[128 + i];
        s5 += b[160 + i];
    }
    EXPECT_EQ(s4 & 0xFF, 0u);
    EXPECT_EQ(s5 & 0xFF, 0u);
    EXPECT_EQ(sdat_dirty[1], (1u << 4) | (1u << 5));
}
