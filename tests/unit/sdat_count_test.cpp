// The digital sensor's cycle counters and timers: CIP and SIP cycles
// detected on channel B's temperature through the 1000 ms refresh, the
// limits and intervals in the EEPROM image with their read-back, the
// remaining times and percentages per layout, and the resets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dsensor/sdat.h"
#include "dsensor/sdat_count.h"
#include "dsensor/svc_dtk.h"
#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "services/ee.h"

namespace {

uint32_t ee_u32(uint32_t offset)
{
    std::string img = hx::read_image();
    uint32_t v = 0;
    std::memcpy(&v, img.data() + offset, 4);
    return v;
}

uint8_t ee_u8(uint32_t offset)
{
    return static_cast<uint8_t>(hx::read_image()[offset]);
}

std::vector<uint8_t> image()
{
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE);
    sdat_read_image(1, b.data());
    return b;
}

unsigned block_sum(const std::vector<uint8_t>& b, unsigned block)
{
    unsigned s = 0;
    for (unsigned i = 0; i < 32; ++i)
        s += b[block * 32 + i];
    return s & 0xFF;
}

// The device running, channel B's temperature from the panel.
class CycleTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        ASSERT_EQ(acq_active_type(1), 0);  // a pH sensor: the refresh runs
        ASSERT_EQ(sdat_present[1].load(), 1);
    }

    static void hold(float t, uint32_t seconds)
    {
        sim_set_input(1, SIM_TEMP, t);
        hx::ticks_only_ms(seconds * 1000);
    }
};

// A unit of the counters on a store of its own.
class CountTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        ee_open_or_create();
        sdat_init();
    }

    // An image with the given bit fields (first bit, width, value) and u16s.
    static void fill(std::initializer_list<std::array<uint32_t, 3>> fields,
                     std::initializer_list<std::array<uint32_t, 2>> words = {})
    {
        std::vector<uint8_t> b(SDAT_IMAGE_SIZE, 0);
        for (const auto& f : fields)
            sdat_put_bits(b.data(), f[0], f[1], f[2]);
        for (const auto& w : words) {
            b[w[0]] = static_cast<uint8_t>(w[1]);
            b[w[0] + 1] = static_cast<uint8_t>(w[1] >> 8);
        }
        sdat_fill(1, b.data(), nullptr, 0);
    }
};

}  // namespace

// 300 s above 55 °C count a CIP cycle; once counting, a dip to 51 °C
// (within the 5 °C hysteresis) keeps it counting; a dip below 50 °C
// starts over. SIP (115 °C) stays idle throughout.
TEST_F(CycleTest, CipCycleAfter300SecondsWithADipInsideTheHysteresis)
{
    hold(56.0f, 100);
    hold(51.0f, 100);
    hold(56.0f, 99);
    EXPECT_EQ(svc_cip_count(1), 0u);
    hold(56.0f, 1);
    EXPECT_EQ(svc_cip_count(1), 1u);
    EXPECT_EQ(svc_sip_count(1), 0u);
    std::vector<uint8_t> b = image();
    EXPECT_EQ(b[SDAT_CIP], 1);
    EXPECT_EQ(block_sum(b, 11), 0u);
    EXPECT_TRUE(sdat_dirty[1] & (1u << 11));
    EXPECT_EQ(sdat_detect_state(1).cip_lock, 1);

    // After the lock a dip below L − 5 starts over.
    sdat_cip_detect_reset(1);
    hold(56.0f, 200);
    hold(49.0f, 1);
    hold(56.0f, 299);
    EXPECT_EQ(svc_cip_count(1), 1u);
    hold(56.0f, 1);
    EXPECT_EQ(svc_cip_count(1), 2u);
}

// Held between L − 5 and L after the lock ends, nothing more is counted;
// held above L, the next cycle comes 7200 + 299 s after the first.
TEST_F(CycleTest, NoSecondCycleAfterUnlockBelowTheLimit)
{
    hold(56.0f, 300);
    ASSERT_EQ(svc_cip_count(1), 1u);
    hold(52.0f, 7200 + 600);
    EXPECT_EQ(svc_cip_count(1), 1u);
    SdatDetect d = sdat_detect_state(1);
    EXPECT_EQ(d.cip_lock, 0);
    EXPECT_EQ(d.cip_seconds, 0u);

    hold(56.0f, 300);
    ASSERT_EQ(svc_cip_count(1), 2u);
    hold(56.0f, 7200 + 298);
    EXPECT_EQ(svc_cip_count(1), 2u);
    hold(56.0f, 1);
    EXPECT_EQ(svc_cip_count(1), 3u);
}

// At exactly L − 5 CIP keeps counting, SIP goes idle; a SIP cycle with CIP
// monitoring armed takes its CIP count back.
TEST_F(CycleTest, SipHysteresisAndTheCipCountTakenBack)
{
    hold(116.0f, 100);
    hold(110.0f, 100);  // SIP: 110 is not above 115 − 5
    EXPECT_EQ(sdat_detect_state(1).sip_seconds, 0u);
    hold(110.0f, 100);
    EXPECT_EQ(svc_cip_count(1), 1u);  // CIP counted all 300 s
    EXPECT_EQ(svc_sip_count(1), 0u);

    struct Case {
        bool armed;
        uint32_t cip, sip;
    };
    for (const Case c : {Case{false, 1, 1}, Case{true, 0, 1}}) {
        sdat_init();
        hold(20.0f, 2);
        if (c.armed)
            sdat_set_cip_armed(1);
        hold(121.0f, 300);
        EXPECT_EQ(svc_cip_count(1), c.cip) << c.armed;
        EXPECT_EQ(svc_sip_count(1), c.sip) << c.armed;
    }
    // The CIP count does not go below 0: a SIP cycle completes while the
    // CIP detection, restarted and armed again, has counted nothing.
    sdat_init();
    hold(20.0f, 2);
    sdat_set_cip_armed(1);
    hold(121.0f, 299);
    sdat_cip_detect_reset(1);
    sdat_set_cip_armed(1);
    hold(121.0f, 1);
    EXPECT_EQ(svc_sip_count(1), 1u);
    EXPECT_EQ(svc_cip_count(1), 0u);
}

TEST_F(CountTest, CountsSaturateAndResetOnlyWithTheSensorsData)
{
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE, 0);
    b[SDAT_AUTOCLAVE] = 253;
    b[SDAT_SIP] = 7;
    b[SDAT_CIP] = 9;
    sdat_fill(1, b.data(), nullptr, 0);
    // Absent: nothing changes.
    svc_inc_autoclave(1);
    for (uint8_t k : {uint8_t{1}, uint8_t{2}, uint8_t{3}})
        svc_sensor_reset_by_kind(1, k);
    EXPECT_EQ(image(), b);

    sdat_set_present(1);
    svc_inc_autoclave(1);
    svc_inc_autoclave(1);
    EXPECT_EQ(svc_autoclave_count(1), 254u);
    EXPECT_EQ(block_sum(image(), 11), 0u);
    svc_sensor_reset_by_kind(1, 5);  // no such kind
    EXPECT_EQ(svc_sip_count(1), 7u);
    svc_sensor_reset_by_kind(1, 2);
    EXPECT_EQ(svc_sip_count(1), 0u);
    EXPECT_EQ(svc_cip_count(1), 9u);
    svc_sensor_reset_by_kind(1, 1);
    svc_sensor_reset_by_kind(1, 3);
    EXPECT_EQ(svc_cip_count(1), 0u);
    EXPECT_EQ(svc_autoclave_count(1), 0u);
    EXPECT_EQ(block_sum(image(), 11), 0u);
}

TEST_F(CountTest, LimitsWrittenWhenChangedLoadedAndAtFactory)
{
    int st = -1;
    svc_set_cip_limit(1, 0x10A, st);  // the low byte
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ee_u8(393), 10);
    EXPECT_EQ(svc_cip_limit(1), 10);
    // The same value again is not written.
    ee_write_u8(393, 99, st);
    svc_set_cip_limit(1, 10, st);
    EXPECT_EQ(ee_u8(393), 99);
    svc_set_sip_limit(1, 20, st);
    svc_set_autoclave_limit(1, 30, st);
    EXPECT_EQ(ee_u8(405), 20);
    EXPECT_EQ(ee_u8(417), 30);
    svc_set_cip_limit(2, 5, st);
    EXPECT_EQ(st, 3);

    // Load: 255 (erased) and unreadable give 254; others stay.
    ee_write_u8(393, 255, st);
    ee_write_u8(405, 7, st);
    ee_set_access_hook([](uint32_t offset, uint32_t, bool write) { return !write && offset == 417 ? 13 : 0; });
    sdat_load_limits();
    ee_set_access_hook(nullptr);
    EXPECT_EQ(svc_cip_limit(1), 254);
    EXPECT_EQ(svc_sip_limit(1), 7);
    EXPECT_EQ(svc_autoclave_limit(1), 254);

    ee_write_u32(458, 1234, st);
    ee_write_u32(466, 1234, st);
    sdat_factory_limits();
    EXPECT_EQ(ee_u8(393), 254);
    EXPECT_EQ(ee_u8(405), 254);
    EXPECT_EQ(ee_u8(417), 254);
    EXPECT_EQ(ee_u32(458), 0u);
    EXPECT_EQ(ee_u32(466), 0u);
}

// The intervals' EEPROM fields and their read-back; the image field of the
// default layout holds the maintenance interval in 2-day units.
TEST_F(CountTest, IntervalSettersAndTheirReadBack)
{
    // Erased fields read 400 and 170 days.
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 400.0f);
    EXPECT_FLOAT_EQ(svc_adapt_interval(1), 170.0f);

    sdat_set_present(1);
    svc_set_maint_interval(1, 30.0f);
    EXPECT_EQ(ee_u32(458), 300u);
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 30.0f);
    std::vector<uint8_t> b = image();
    EXPECT_EQ(sdat_get_bits(b.data(), SDAT_MAINT_IVL_DEF, 9), 15u);
    EXPECT_EQ(block_sum(b, 1), 0u);

    // 30.5 days quantise to the same image field: the image stays, the
    // setting is still kept.
    sdat_clear_dirty(1);
    svc_set_maint_interval(1, 30.5f);
    EXPECT_EQ(image(), b);
    EXPECT_EQ(sdat_dirty[1], 0u);
    EXPECT_EQ(ee_u32(458), 305u);
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 30.5f);

    // Below 0.01 days: 0, the image alone; above 400 days the reader limits.
    svc_set_maint_interval(1, 0.004f);
    EXPECT_EQ(ee_u32(458), 0u);
    EXPECT_EQ(image(), b);
    svc_set_maint_interval(1, 600.0f);
    EXPECT_EQ(ee_u32(458), 6000u);
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 400.0f);

    svc_set_adapt_interval(1, 10.9f);  // whole days
    EXPECT_EQ(ee_u32(466), 240u);
    EXPECT_FLOAT_EQ(svc_adapt_interval(1), 10.0f);
    EXPECT_EQ(sdat_get_bits(image().data(), SDAT_ADAPT_IVL_DEF, 12), 240u);
    svc_set_adapt_interval(1, 0.0f);
    EXPECT_EQ(ee_u32(466), 0u);
    EXPECT_EQ(sdat_get_bits(image().data(), SDAT_ADAPT_IVL_DEF, 12), 240u);
    // Channel A has no adaptive interval.
    svc_set_adapt_interval(0, 5.0f);
    EXPECT_EQ(ee_u32(462), 0xFFFFFFFFu);

    // A pH sensor's image keeps tenths of a day, up to 4000.
    fill({{SDAT_CLASS_WORD * 8 + 2, 8, 1}});
    svc_set_maint_interval(1, 12.34f);
    EXPECT_EQ(sdat_get_bits(image().data(), SDAT_MAINT_IVL_PH, 12), 123u);
    // Without the sensor's data the setting is still kept.
    sdat_init();
    svc_set_maint_interval(1, 7.0f);
    EXPECT_EQ(ee_u32(458), 70u);
    EXPECT_EQ(image(), std::vector<uint8_t>(SDAT_IMAGE_SIZE, 0));
}

// Remaining times and percentages computed from the layouts' units.
TEST_F(CountTest, RemainingTimesAndPercentagesPerLayout)
{
    // Zero-filled, default layout: every percentage reads 100.
    EXPECT_FLOAT_EQ(svc_lifetime_percent(1), 100.0f);
    EXPECT_FLOAT_EQ(svc_maint_percent(1), 100.0f);
    EXPECT_FLOAT_EQ(svc_adapt_percent(1), 100.0f);

    // Default layout: lifetime 36 × 10 days, 90 days left: 25 %; maintenance
    // 15 × 2 days, 125 tenths left (12 whole days): 40 %; adaptive 240 h,
    // 60 h left: 100 − 25 = 75 %; operating 48 h.
    fill({{SDAT_LIFE_IVL_DEF, 9, 36}, {SDAT_MAINT_IVL_DEF, 9, 15}, {SDAT_ADAPT_IVL_DEF, 12, 240}},
         {{SDAT_LIFE_LEFT, 90}, {SDAT_MAINT_LEFT, 125}, {SDAT_ADAPT_LEFT, 60}, {SDAT_OPERATING, 48}});
    EXPECT_FLOAT_EQ(svc_lifetime_percent(1), 25.0f);
    EXPECT_FLOAT_EQ(svc_maint_percent(1), 40.0f);
    EXPECT_FLOAT_EQ(svc_adapt_percent(1), 75.0f);
    EXPECT_FLOAT_EQ(svc_lifetime_days(1), 90.0f);
    EXPECT_FLOAT_EQ(svc_maint_days(1), 12.5f);
    EXPECT_FLOAT_EQ(svc_adapt_days(1), 2.5f);
    EXPECT_FLOAT_EQ(svc_operating_days(1), 2.0f);

    // pH layout (class 1): lifetime 100 days, 1200 h left: 50 %; maintenance
    // 300 tenths = 720 h, 180 h left: 25 %; adaptive 100 h all left: 0 %;
    // more left than the interval reads 100 %.
    fill({{SDAT_CLASS_WORD * 8 + 2, 8, 1}, {SDAT_LIFE_IVL_PH, 10, 100}, {SDAT_MAINT_IVL_PH, 12, 300},
          {SDAT_ADAPT_IVL_PH, 12, 100}},
         {{SDAT_LIFE_LEFT, 1200}, {SDAT_MAINT_LEFT, 180}, {SDAT_ADAPT_LEFT, 100}});
    EXPECT_FLOAT_EQ(svc_lifetime_percent(1), 50.0f);
    EXPECT_FLOAT_EQ(svc_maint_percent(1), 25.0f);
    EXPECT_FLOAT_EQ(svc_adapt_percent(1), 0.0f);
    EXPECT_FLOAT_EQ(svc_lifetime_days(1), 50.0f);
    EXPECT_FLOAT_EQ(svc_maint_days(1), 7.5f);
    fill({{SDAT_CLASS_WORD * 8 + 2, 8, 1}, {SDAT_LIFE_IVL_PH, 10, 10}}, {{SDAT_LIFE_LEFT, 1200}});
    EXPECT_FLOAT_EQ(svc_lifetime_percent(1), 100.0f);

    // Conductivity layout (class 5): every percentage 0.
    fill({{SDAT_CLASS_WORD * 8 + 2, 8, 5}});
    EXPECT_FLOAT_EQ(svc_lifetime_percent(1), 0.0f);
    EXPECT_FLOAT_EQ(svc_maint_percent(1), 0.0f);
    EXPECT_FLOAT_EQ(svc_adapt_percent(1), 0.0f);
}

// The maintenance and lifetime resets restart their times and rewrite the
// calibration-history records with the default record.
TEST_F(CountTest, ResetsRestartTheTimesAndRewriteHistory)
{
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE, 0x5A);
    b[9] = 0;  // default layout (class 0)
    b[10] = 0;
    sdat_put_bits(b.data(), SDAT_MAINT_IVL_DEF, 9, 15);
    sdat_put_bits(b.data(), SDAT_LIFE_IVL_DEF, 9, 36);
    sdat_fill(1, b.data(), nullptr, 0);
    uint8_t def[SDAT_RECORD_BYTES], rec[SDAT_RECORD_BYTES];
    sdat_default_record(def);

    svc_sensor_reset_by_kind(1, 0);  // absent: nothing
    EXPECT_EQ(image(), b);

    sdat_set_present(1);
    svc_sensor_reset_by_kind(1, 0);
    std::vector<uint8_t> m = image();
    EXPECT_EQ(m[SDAT_MAINT_LEFT] | (m[SDAT_MAINT_LEFT + 1] << 8), 300);  // 20 × 15 tenths
    for (uint32_t i = SDAT_MAINT_EXTRA; i < SDAT_MAINT_EXTRA + 4; ++i)
        EXPECT_EQ(m[i], 0) << i;
    for (int r : {1, 2, 3, 4}) {
        sdat_fields_to_buffer(1, sdat_records[r], rec);
        EXPECT_EQ(std::memcmp(rec, def, SDAT_RECORD_BYTES), 0) << r;
    }
    sdat_fields_to_buffer(1, sdat_records[0], rec);
    EXPECT_NE(std::memcmp(rec, def, SDAT_RECORD_BYTES), 0);  // record 1 stays
    for (unsigned blk : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 13u})
        EXPECT_EQ(block_sum(m, blk), 0u) << blk;
    EXPECT_EQ(m[SDAT_LIFE_LEFT], 0x5A);

    svc_sensor_reset_by_kind(1, 4);
    std::vector<uint8_t> l = image();
    EXPECT_EQ(l[SDAT_LIFE_LEFT] | (l[SDAT_LIFE_LEFT + 1] << 8), 360);  // 10 × 36 days
    for (uint32_t i = SDAT_OPERATING; i < SDAT_OPERATING + 4; ++i)
        EXPECT_EQ(l[i], 0) << i;
    EXPECT_EQ(block_sum(l, 13), 0u);

    // A pH sensor: maintenance in hours (300 tenths × 24 / 10); no lifetime
    // reset.
    std::vector<uint8_t> p(SDAT_IMAGE_SIZE, 0);
    sdat_put_bits(p.data(), SDAT_CLASS_WORD * 8 + 2, 8, 1);
    sdat_put_bits(p.data(), SDAT_MAINT_IVL_PH, 12, 300);
    sdat_fill(1, p.data(), nullptr, 0);
    svc_sensor_reset_by_kind(1, 4);
    EXPECT_EQ(image(), p);
    svc_sensor_reset_by_kind(1, 0);
    std::vector<uint8_t> q = image();
    EXPECT_EQ(q[SDAT_MAINT_LEFT] | (q[SDAT_MAINT_LEFT + 1] << 8), 720);
    sdat_fields_to_buffer(1, sdat_records[1], rec);
    EXPECT_NE(std::memcmp(rec, def, SDAT_RECORD_BYTES), 0);  // history kept
}

// The ORP offset restarts the adaptive calibration timer from its interval.
TEST_F(CountTest, OrpOffsetRestartsTheAdaptiveTimer)
{
    fill({{SDAT_ADAPT_IVL_DEF, 12, 240}});
    sdat_set_present(1);
    sdat_write_orp_offset(1);
    std::vector<uint8_t> b = image();
    EXPECT_EQ(b[SDAT_ADAPT_LEFT] | (b[SDAT_ADAPT_LEFT + 1] << 8), 240);
    EXPECT_EQ(block_sum(b, 13), 0u);
    EXPECT_FLOAT_EQ(svc_adapt_percent(1), 0.0f);
}
