// The digital sensor's accessors: the identity forwards, applying a
// detected oxygen sensor, the pending type changes, setting 33, the
// interval readers on the EEPROM fields and the version texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dsensor/sdat.h"
#include "dsensor/sdat_count.h"
#include "dsensor/svc_dtk.h"
#include "fw_test.h"
#include "measure/acq.h"
#include "measure/ph.h"
#include "services/ee.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

namespace {

class SvcDtkTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
    }

    static uint8_t ee_u8(uint32_t offset) { return static_cast<uint8_t>(hx::read_image()[offset]); }
};

}  // namespace

TEST_F(SvcDtkTest, IdentityAndVersionTexts)
{
    char v[9];
    char v2[5];
    svc_version_text(v);
    svc_version_text2(0, v2);
    EXPECT_STREQ(v, "V_1.0.01");
    EXPECT_STREQ(v2, "1.00");

    // Nothing detected yet.
    EXPECT_EQ(svc_detected_type(1), 255);
    EXPECT_EQ(svc_detected_model(1), 0u);
    cfg_set_detected_type(1, 13);
    cfg_set_detected_model(1, 853323);
    cfg_set_detected_serial(1, 7374000);
    EXPECT_EQ(svc_detected_type(1), 13);
    EXPECT_EQ(svc_detected_model(1), 853323u);
    EXPECT_EQ(svc_detected_serial(1), 7374000u);
    EXPECT_FALSE(svc_is_ph_sensor(1));
    cfg_set_detected_type(1, 0);
    EXPECT_TRUE(svc_is_ph_sensor(1));
    EXPECT_EQ(svc_detected_type(2), 255);  // no such channel
    channel_cfg.sensor_serial[1] = 42;
    EXPECT_EQ(svc_sensor_serial(1), 42u);
    for (uint8_t t = 0; t < 30; ++t)
        EXPECT_EQ(svc_is_o2_type(t), t == 3 || t == 4 || t == 12 || t == 20) << int(t);
    EXPECT_TRUE(svc_cal_hist_present(1, 3));
    EXPECT_EQ(svc_true(0), 1);
    EXPECT_EQ(svc_false(0), 0);
}

// An oxygen sensor on channel B sets channel A to pH/ORP and saves it; any
// other detected type leaves channel A alone.
TEST_F(SvcDtkTest, ApplyingADetectedType)
{
    struct Case {
        uint8_t detected;
        bool a_to_ph;
    };
    for (const Case c : {Case{3, true}, Case{7, true}, Case{20, true}, Case{0, false}, Case{2, false}}) {
        channel_cfg.sensor_type[0] = 8;
        int st = 0;
        chcfg_save_type(0, st);
        cfg_set_detected_type(1, c.detected);
        svc_apply_detected_type(1);
        EXPECT_EQ(channel_cfg.sensor_type[0], c.a_to_ph ? 0 : 8) << int(c.detected);
        EXPECT_EQ(ee_u8(CHCFG_EE_TYPE), c.a_to_ph ? 0 : 8) << int(c.detected);
        EXPECT_EQ(sensor_type_applied[1].load(), c.detected);
        EXPECT_EQ(acq_active_type(1), channel_cfg.sensor_type[1]);
    }
}

// An ORP calibration accepted with "Adjust" stores the offset into both of
// the image's fields and resets channel B's acquisition in the next pass.
TEST_F(SvcDtkTest, OrpAcceptWritesTheImageAndThePendingChangeIsTaken)
{
    ASSERT_EQ(sdat_present[1].load(), 1);
    ph_work[1].orp_offset = 25.0f;
    cal_adjust_choice[1] = CAL_ADJUST;
    int st = -1;
    svc_cal_accept(0x10101D, st);
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE);
    sdat_read_image(1, b.data());
    EXPECT_EQ(sdat_get_bits(b.data(), SDAT_ORP, 12), 2025u);
    EXPECT_EQ(sdat_get_bits(b.data(), SDAT_ORP_COPY, 12), 2025u);
    EXPECT_EQ(sensor_type_change_pending[1].load(), 1);
    hx::passes(1);
    EXPECT_EQ(sensor_type_change_pending[1].load(), 0);

    // Otherwise only block 10's field.
    ph_work[1].orp_offset = -5.0f;
    cal_adjust_choice[1] = CAL_CALIBRATE;
    svc_cal_accept(0x10101D, st);
    sdat_read_image(1, b.data());
    EXPECT_EQ(sdat_get_bits(b.data(), SDAT_ORP, 12), 1995u);
    EXPECT_EQ(sdat_get_bits(b.data(), SDAT_ORP_COPY, 12), 2025u);
    EXPECT_EQ(sensor_type_change_pending[1].load(), 0);
}

TEST_F(SvcDtkTest, Setting33IsDriftControlAt828)
{
    svc_set_setting33(1, 1);
    EXPECT_EQ(ee_u8(829), 1);
    EXPECT_EQ(svc_setting33(1), 1);
    svc_set_setting33(0, 0);
    EXPECT_EQ(ee_u8(828), 0);
    EXPECT_EQ(svc_setting33(0), 0);
    svc_set_setting33(1, 2);  // refused
    EXPECT_EQ(ee_u8(829), 1);
    EXPECT_EQ(svc_setting33(1), 1);
}

// The interval readers on the raw EEPROM fields: tenths of a day limited to
// 4000, hours limited to 4080 and cut to whole days.
TEST_F(SvcDtkTest, IntervalReadersOnTheEepromFields)
{
    struct Case {
        uint32_t maint, adapt;
        float maint_days, adapt_days;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 400.0f, 170.0f},
        {0, 0, 0.0f, 0.0f},
        {1234, 47, 123.4f, 1.0f},
        {4001, 4079, 400.0f, 169.0f},
    };
    for (const Case& c : cases) {
        int st = 0;
        ee_write_u32(SDAT_EE_MAINT_INTERVAL + 4, c.maint, st);
        ee_write_u32(SDAT_EE_ADAPT_INTERVAL + 4, c.adapt, st);
        EXPECT_FLOAT_EQ(svc_maint_interval(1), c.maint_days) << c.maint;
        EXPECT_FLOAT_EQ(svc_adapt_interval(1), c.adapt_days) << c.adapt;
    }
}

// The factory reset at a first start writes the limits and intervals of
// channel B; the load reads them back.
TEST_F(SvcDtkTest, FirstStartWritesTheFactoryLimits)
{
    EXPECT_EQ(ee_u8(393), 254);
    EXPECT_EQ(ee_u8(405), 254);
    EXPECT_EQ(ee_u8(417), 254);
    EXPECT_EQ(svc_cip_limit(1), 254);
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 0.0f);
    EXPECT_FLOAT_EQ(svc_adapt_interval(1), 0.0f);
}

// Lines of ParamCodes 63 to 65 read channel B's remaining times in days
// while the line's channel has the sensor's data.
TEST_F(SvcDtkTest, SensorDaysOnAMeasurementLine)
{
    std::vector<uint8_t> b(SDAT_IMAGE_SIZE, 0);
    const uint16_t left[3] = {90, 125, 60};  // days, tenths of a day, hours
    for (int i = 0; i < 3; ++i) {
        b[SDAT_LIFE_LEFT + 2 * i] = static_cast<uint8_t>(left[i]);
        b[SDAT_LIFE_LEFT + 2 * i + 1] = static_cast<uint8_t>(left[i] >> 8);
    }
    sdat_fill(1, b.data(), nullptr, 0);
    struct Case {
        uint8_t channel, code;
        float days;
        int status;
    };
    const Case cases[] = {
        {CH_B, 63, 90.0f, 0}, {CH_B, 64, 12.5f, 0}, {CH_B, 65, 2.5f, 0}, {CH_A, 63, 0.0f, 3},
    };
    for (const Case& c : cases) {
        acq_configure_slot(3, c.channel, c.code);
        int st = -1;
        EXPECT_FLOAT_EQ(acq_slot_evaluate(3, st), c.days) << int(c.code);
        EXPECT_EQ(st, c.status) << int(c.code);
    }
}
