// Slope and zero diagnostics of channel B's digital sensor: every limit of
// the pH, pH/pNa and oxygen columns (a value equal to a limit raises
// nothing), the pH zero taken relative to the isothermal point, the ORP
// offset sharing alarm bit 11, the messages cleared when the active channel
// or the sensor changes, and raised again at once after "Clear Messages".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fw_test.h"
#include "measure/ph.h"
#include "services/msg.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_diag.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "ui/ui_rule.h"

namespace {

using Ids = std::vector<uint8_t>;


class CalDiagTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(3);
        channel_cfg.active_channel = 1;
        set_type_b(0);
        reset();
    }

    static void set_type_b(uint8_t t)
    {
        channel_cfg.sensor_type[1] = t;
        cfg_set_detected_type(1, t);
    }

    static void reset()
    {
        msg_clear_all();
        for (uint8_t ch = 0; ch < 2; ++ch)
            for (uint8_t bit = 0; bit < 32; ++bit)
                msg_clear_alarm_bit(bit, ch);
        cal_diag_type_changed[0] = cal_diag_type_changed[1] = 0;
    }

    static Ids active()
    {
        Ids a;
        for (uint8_t i = 0; i < msg_active_count(); ++i)
            a.push_back(msg_active_at(i));
        std::sort(a.begin(), a.end());
        return a;
    }

    static bool bit(uint8_t b, uint8_t ch = 1)
    {
        return (chan_alarm_bits[ch] >> b) & 1u;
    }
};

std::string ids_text(const Ids& ids)
{
    std::string s;
    for (uint8_t id : ids)
        s += std::to_string(id) + " ";
    return s;
}

}  // namespace

// Each limit of a column: a value equal to it raises nothing, a value past
// it its message (channel B's ids are base + k + 70) and, for an error, the
// slope (10) or zero (11) alarm bit.
TEST_F(CalDiagTest, EveryLimitOfEveryColumn)
{
    struct Row {
        const char* what;
        uint8_t type;
        uint32_t code;
        float slope, zero;
        Ids ids;
        bool bit10, bit11;
    };
    const uint32_t PH = 0x101000, O2 = 0x101004;
    const Row rows[] = {
        // pH (base 0), the zero relative to an isothermal point of 7.
        {"pH in range", 0, PH, 95.0f, 7.0f, {}, false, false},
        {"slope at warning high", 0, PH, 102.0f, 7.0f, {}, false, false},
        {"slope past warning high", 0, PH, 102.01f, 7.0f, {73}, false, false},
        {"slope at error high", 0, PH, 103.0f, 7.0f, {73}, false, false},
        {"slope past error high", 0, PH, 103.01f, 7.0f, {77}, true, false},
        {"slope at warning low", 0, PH, 90.0f, 7.0f, {}, false, false},
        {"slope past warning low", 0, PH, 89.99f, 7.0f, {74}, false, false},
        {"slope at error low", 0, PH, 80.0f, 7.0f, {74}, false, false},
        {"slope past error low", 0, PH, 79.99f, 7.0f, {78}, true, false},
        {"zero at warning high", 0, PH, 95.0f, 7.5f, {}, false, false},
        {"zero past warning high", 0, PH, 95.0f, 7.51f, {75}, false, false},
        {"zero at error high", 0, PH, 95.0f, 8.0f, {75}, false, false},
        {"zero past error high", 0, PH, 95.0f, 8.01f, {79}, false, true},
        {"zero at warning low", 0, PH, 95.0f, 6.5f, {}, false, false},
        {"zero past warning low", 0, PH, 95.0f, 6.49f, {76}, false, false},
        {"zero at error low", 0, PH, 95.0f, 6.0f, {76}, false, false},
        {"zero past error low", 0, PH, 95.0f, 5.99f, {80}, false, true},
        {"both errors", 0, PH, 104.0f, 9.0f, {77, 79}, true, true},
        // pH/pNa (base 75): other limits, ids 148 to 155.
        {"pNa slope past warning high", 13, PH, 102.01f, 7.0f, {148}, false, false},
        {"pNa slope past error low", 13, PH, 79.99f, 7.0f, {153}, true, false},
        {"pNa zero at warning high", 13, PH, 95.0f, 8.3f, {}, false, false},
        {"pNa zero past warning high", 13, PH, 95.0f, 8.31f, {150}, false, false},
        {"pNa zero past error high", 13, PH, 95.0f, 9.01f, {154}, false, true},
        {"pNa zero past warning low", 13, PH, 95.0f, 5.69f, {151}, false, false},
        {"pNa zero past error low", 13, PH, 95.0f, 4.99f, {155}, false, true},
        // O2 hi (base 8): negative slopes.
        {"O2 hi in range", 3, O2, -60.0f, 0.0f, {}, false, false},
        {"O2 hi slope at warning high", 3, O2, -35.0f, 0.0f, {}, false, false},
        {"O2 hi slope past warning high", 3, O2, -34.99f, 0.0f, {81}, false, false},
        {"O2 hi slope past error high", 3, O2, -29.99f, 0.0f, {85}, true, false},
        {"O2 hi slope past warning low", 3, O2, -90.01f, 0.0f, {82}, false, false},
        {"O2 hi slope past error low", 3, O2, -110.01f, 0.0f, {86}, true, false},
        {"O2 hi zero past warning high", 3, O2, -60.0f, 0.31f, {83}, false, false},
        {"O2 hi zero past error high", 3, O2, -60.0f, 0.61f, {87}, false, true},
        {"O2 hi zero past warning low", 3, O2, -60.0f, -0.31f, {84}, false, false},
        {"O2 hi zero at error low", 3, O2, -60.0f, -0.6f, {84}, false, false},
        {"O2 hi zero past error low", 3, O2, -60.0f, -0.61f, {88}, false, true},
        // O2 lo (base 16).
        {"O2 lo slope past warning high", 4, O2, -249.0f, 0.0f, {89}, false, false},
        {"O2 lo slope past error low", 4, O2, -526.0f, 0.0f, {94}, true, false},
        {"O2 lo zero past error high", 4, O2, -300.0f, 1.01f, {95}, false, true},
        // Another oxygen type (base 24).
        {"other O2 slope past warning high", 12, O2, 1.51f, 0.0f, {97}, false, false},
        {"other O2 zero past error low", 12, O2, 1.0f, -30.01f, {104}, false, true},
        // Conductivity and resistivity have no diagnostics.
        {"conductivity", 1, 0x101002, 1e6f, 1e6f, {}, false, false},
        {"resistivity", 8, 0x101003, 1e6f, 1e6f, {}, false, false},
    };
    int st = 0;
    ph_set_isothermal_point(1, 7.0f, st);
    ASSERT_EQ(st, 0);
    for (const Row& r : rows) {
        reset();
        set_type_b(r.type);
        cal_diag_check(r.code, r.slope, r.zero);
        EXPECT_EQ(active(), r.ids) << r.what << ": " << ids_text(active());
        EXPECT_EQ(bit(10), r.bit10) << r.what;
        EXPECT_EQ(bit(11), r.bit11) << r.what;
    }
}

// A later check replaces the message of a group: the warning after an error
// clears the error and its alarm bit; back in range clears both.
TEST_F(CalDiagTest, ALaterCheckReplacesTheMessage)
{
    cal_diag_check(0x101000, 104.0f, 5.0f);
    EXPECT_EQ(active(), (Ids{77, 80}));
    cal_diag_check(0x101000, 102.5f, 6.4f);
    EXPECT_EQ(active(), (Ids{73, 76}));
    EXPECT_FALSE(bit(10));
    EXPECT_FALSE(bit(11));
    cal_diag_check(0x101000, 100.0f, 7.0f);
    EXPECT_EQ(active(), Ids{});
}

// The pH zero is tested as if the isothermal point were 7.
TEST_F(CalDiagTest, PhZeroRelativeToTheIsothermalPoint)
{
    int st = 0;
    ph_set_isothermal_point(1, 7.5f, st);
    ASSERT_EQ(st, 0);
    cal_diag_check(0x101000, 95.0f, 7.6f);  // 7.1 at an IP of 7
    EXPECT_EQ(active(), Ids{});
    cal_diag_check(0x101000, 95.0f, 8.1f);  // 7.6: warning high
    EXPECT_EQ(active(), Ids{75});
}

// The ORP offset of a pH sensor: its error sets bit 11 and keeps it while the
// zero is in range; a warning clears it. Column 7 for a pH/pNa sensor.
TEST_F(CalDiagTest, OrpOffsetSharesTheZeroBit)
{
    struct Row {
        uint8_t type;
        float orp;
        Ids ids;
        bool bit11;
    };
    const Row rows[] = {
        {0, 0.0f, {}, false},     {0, 30.0f, {}, false},    {0, 31.0f, {140}, false},
        {0, -31.0f, {141}, false}, {0, 60.0f, {140}, false}, {0, 61.0f, {142}, true},
        {0, -61.0f, {143}, true},  {13, 61.0f, {}, false},   {13, 81.0f, {140}, false},
        {13, 121.0f, {142}, true}, {13, -121.0f, {143}, true},
    };
    for (const Row& r : rows) {
        reset();
        set_type_b(r.type);
        int st = 0;
        ph_set_orp_offset(1, r.orp, st);
        ASSERT_EQ(st, 0) << r.orp;
        cal_diag_check(0x101000, 95.0f, 7.0f);
        EXPECT_EQ(active(), r.ids) << int(r.type) << " " << r.orp << ": " << ids_text(active());
        EXPECT_EQ(bit(11), r.bit11) << int(r.type) << " " << r.orp;
    }
    // An ORP warning after an error: the error message goes, and so does the
    // bit, since the zero is in range.
    reset();
    set_type_b(0);
    int st = 0;
    ph_set_orp_offset(1, 61.0f, st);
    cal_diag_check(0x101000, 95.0f, 7.0f);
    ph_set_orp_offset(1, 40.0f, st);
    cal_diag_check(0x101000, 95.0f, 7.0f);
    EXPECT_EQ(active(), Ids{140});
    EXPECT_FALSE(bit(11));
}

// Once a second from the tick: the sensor's own slope and zero of channel B,
// only while the detected type is known and matches the configured one;
// switching to channel A clears channel B's pH and oxygen messages and bits
// 10 and 11, but not its pH/pNa and ORP messages.
TEST_F(CalDiagTest, TaskChecksChannelBAndClearsOnAChannelSwitch)
{
    int st = 0;
    ph_set_slope_pct(1, 104.0f, st);
    ASSERT_EQ(st, 0);
    ph_set_isothermal_point(1, 7.0f, st);
    ph_set_zero_point(1, 7.0f, st);
    ASSERT_EQ(st, 0);
    cfg_set_detected_type(1, 13);  // another type than configured: nothing
    hx::advance_ms(1000);
    EXPECT_EQ(active(), Ids{});
    cfg_set_detected_type(1, 0);
    hx::advance_ms(1000);
    EXPECT_EQ(active(), Ids{77});
    EXPECT_TRUE(bit(10));

    msg_raise(148);  // pH/pNa and ORP messages of channel B
    msg_raise(142);
    channel_cfg.active_channel = 0;
    hx::advance_ms(1000);
    EXPECT_EQ(active(), (Ids{142, 148}));
    EXPECT_FALSE(bit(10));
    EXPECT_FALSE(bit(11));

    // Back on channel B (whose ORP offset of 0 clears its ORP message); an
    // unsupported sensor clears the messages.
    channel_cfg.active_channel = 1;
    hx::advance_ms(1000);
    EXPECT_EQ(active(), (Ids{77, 148}));
    cfg_set_detected_type(1, 14);
    hx::advance_ms(1000);
    EXPECT_EQ(active(), Ids{148});
    EXPECT_FALSE(bit(10));
}

// A sensor-type change clears the channel's calibration messages once; a
// limit that is still crossed is raised again in the same run.
TEST_F(CalDiagTest, SensorTypeChangeClearsOnce)
{
    msg_raise(90);  // a stale O2 lo message of channel B
    int st = 0;
    ph_set_slope_pct(1, 95.0f, st);
    ph_set_zero_point(1, 7.0f, st);
    cfg_sensor_type_changed(1, 0);
    EXPECT_EQ(cal_diag_type_changed[1], 1);
    cal_diag_task();
    EXPECT_EQ(cal_diag_type_changed[1], 0);
    EXPECT_EQ(active(), Ids{});
}

// "Clear Messages" empties the lists and runs the diagnostics once more: a
// limit still crossed is back at once.
TEST_F(CalDiagTest, ClearMessagesRaisesACrossedLimitAgain)
{
    int st = 0;
    ph_set_slope_pct(1, 104.0f, st);
    ph_set_zero_point(1, 7.0f, st);
    msg_raise(3);
    uint8_t top = 0;
    ui_stack_rule(ST_MAIN, EV_CLEAR_MESSAGES, top);
    EXPECT_EQ(active(), Ids{77});
    EXPECT_TRUE(bit(10));
}
