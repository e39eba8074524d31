#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "fw_test.h"
#include "measure/acq.h"
#include "measure/flt.h"
#include "measure/rtd.h"
#include "services/ee.h"

namespace {

// The sensor curves, written out from their definitions.
double pt1000(double t)
{
    return 1000.0 * (1.0 + 0.0039078 * t - 5.7804e-7 * t * t);
}

double pt_inverse(double r, double slope = 1.0, double offset = 0.0)
{
    double x = slope * r + offset - 1000.0;
    return 0.2558993 * x + 9.6795e-6 * x * x + 7.8947e-10 * x * x * x;
}

double ntc(double r, double offset = 0.0)
{
    double l = std::log(r);
    return 1.0 / (8.54202339e-4 + 2.37746501e-4 * l + 1.22679e-7 * l * l * l) - 273.15 + offset;
}

float convert(uint8_t channel, float r, int& status)
{
    rtd_set_resistance(channel, r);
    status = -1;
    return rtd_temperature(channel, status);
}

float stored_float(uint32_t offset)
{
    float v = -1.0f;
    int st = -1;
    ee_read_float(offset, v, st);
    EXPECT_EQ(st, 0) << "offset " << offset;
    return v;
}

class RtdTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        ee_open_or_create();
    }
};

}  // namespace

TEST(RtdConvert, FixedSensorTypes)
{
    struct Case {
        uint8_t type;
        float ohm;
        double expected;
        int status;
    };
    const Case cases[] = {
        {RTD_PT1000, 1097.4f, pt_inverse(1097.4), 0},
        {RTD_PT1000, 1000.0f, 0.0, 0},
        {RTD_PT1000, 2999.0f, 200.0, 3},  // the inverse passes 200 degC
        {RTD_PT1000, 3000.0f, 200.0, 3},
        {RTD_PT1000, 800.0f, -40.0, 4},
        {RTD_PT100, 109.74f, pt_inverse(1097.4), 0},
        {RTD_PT100, 300.0f, 200.0, 3},  // 3000 ohm once scaled
        {RTD_NTC22K, 22000.0f, ntc(22000.0), 0},
        {RTD_NTC22K, 300.0f, 140.0, 3},
        {RTD_NTC22K, 1e6f, -30.0, 4},
    };
    for (const Case& c : cases) {
        rtd_set_type(0, c.type);
        int st;
        EXPECT_NEAR(convert(0, c.ohm, st), c.expected, 1e-3) << int(c.type) << " at " << c.ohm;
        EXPECT_EQ(st, c.status) << int(c.type) << " at " << c.ohm;
    }
    EXPECT_NEAR(pt_inverse(1097.4), 25.0, 0.05);
    EXPECT_NEAR(ntc(22000.0), 25.0, 3.0);
}

TEST(RtdConvert, AutoChoosesBySize)
{
    rtd_set_type(1, RTD_AUTO);
    int st;
    EXPECT_NEAR(convert(1, 109.74f, st), pt_inverse(1097.4), 1e-3);  // Pt100
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(convert(1, 1097.4f, st), pt_inverse(1097.4), 1e-3);  // Pt1000
    EXPECT_NEAR(convert(1, 3000.0f, st), ntc(3000.0), 1e-3);         // NTC, no 3000 ohm limit
    EXPECT_EQ(st, 0);
}

TEST(RtdDetect, AutoSettlesThenLatchesToNtc)
{
    rtd_set_type(0, RTD_PT1000);
    rtd_update(0, 1000.0f);
    rtd_set_type(0, RTD_AUTO);
    for (int i = 0; i < 3; ++i) {
        rtd_update(0, 22000.0f);
        EXPECT_FLOAT_EQ(rtd_resistance(0), 1000.0f) << "reading " << i + 1;
        EXPECT_EQ(rtd_state[0].rtd_type, RTD_AUTO);
    }
    rtd_update(0, 22000.0f);
    EXPECT_FLOAT_EQ(rtd_resistance(0), 22000.0f);
    EXPECT_EQ(rtd_state[0].rtd_type, RTD_NTC22K);
    int st;
    EXPECT_NEAR(rtd_temperature(0, st), ntc(22000.0), 1e-3);
    // Latched: a platinum-sized resistance is now read as an NTC.
    rtd_update(0, 1097.4f);
    EXPECT_EQ(rtd_state[0].rtd_type, RTD_NTC22K);
    EXPECT_NEAR(rtd_temperature(0, st), ntc(1097.4), 1e-3);
    EXPECT_NEAR(ntc(1097.4), 117.0, 1.0);
    EXPECT_EQ(st, 0);
    rtd_update(0, 300.0f);
    EXPECT_FLOAT_EQ(rtd_temperature(0, st), 140.0f);
    EXPECT_EQ(st, 3);
    EXPECT_EQ(rtd_detect_type(0), RTD_NTC22K);
}

TEST(RtdConvert, CalibrationIsApplied)
{
    rtd_set_type(0, RTD_PT1000);
    rtd_state[0].pt_slope = 1.01f;
    rtd_state[0].pt_offset = -5.0f;
    int st;
    EXPECT_NEAR(convert(0, 1100.0f, st), pt_inverse(1100.0, 1.01, -5.0), 1e-3);
    rtd_set_type(0, RTD_NTC22K);
    rtd_state[0].ntc_offset = 1.5f;
    EXPECT_NEAR(convert(0, 10000.0f, st), ntc(10000.0, 1.5), 1e-3);
}

TEST(RtdChannel, ChannelsOutsideTheTwoInputsAreRefused)
{
    for (uint8_t ch : {uint8_t(2), uint8_t(255)}) {
        rtd_set_type(ch, RTD_PT1000);
        rtd_update(ch, 1000.0f);
        rtd_set_resistance(ch, 1000.0f);
        int st = -1;
        EXPECT_EQ(rtd_temperature(ch, st), 0.0f);
        EXPECT_EQ(st, 3);
        rtd_cal_capture(ch, 0, 25.0f, st);
        EXPECT_EQ(st, 3);
        EXPECT_EQ(rtd_resistance(ch), 0.0f);
    }
    int st = -1;
    rtd_cal_capture(0, 2, 25.0f, st);
    EXPECT_EQ(st, 3);
}

namespace {

// Records a point as the calibration dispatch does: the averaged
// calibration input holds the resistance.
void capture(uint8_t channel, uint8_t point, float ohm, float t)
{
    flt_reset(cal_input_filter, FLT_NONE);
    flt_push(cal_input_filter, ohm, 0.0f, 0);
    int st = -1;
    rtd_cal_capture(channel, point, t, st);
    EXPECT_EQ(st, 0);
}

}  // namespace

TEST_F(RtdTest, TwoPointCalibrationMatchesTheIdealCurveAtBothPoints)
{
    rtd_set_type(0, RTD_PT1000);
    capture(0, 0, 1010.0f, 0.0f);
    capture(0, 1, 1205.0f, 50.0f);
    int st = -1;
    rtd_cal_two_point(0, st);
    ASSERT_EQ(st, 0);
    int s;
    float slope = rtd_cal_slope_new(0, s);
    float offset = rtd_cal_offset_new(0, s);
    EXPECT_NEAR(slope * 1010.0f + offset, pt1000(0.0), 1e-2);
    EXPECT_NEAR(slope * 1205.0f + offset, pt1000(50.0), 1e-2);
    // Nothing changes in use until the acceptance.
    EXPECT_EQ(rtd_slope(0, s), 1.0f);
    rtd_cal_accept(0, st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(rtd_slope(0, s), slope);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_SLOPE), slope);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_PT_OFFSET), offset);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_POINT0), 0.0f);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_POINT1), 50.0f);
}

TEST_F(RtdTest, TwoPointCalibrationRefusesUnusablePoints)
{
    rtd_set_type(0, RTD_PT1000);
    capture(0, 0, 1100.0f, 0.0f);
    capture(0, 1, 1100.05f, 50.0f);
    int st = -1;
    rtd_cal_two_point(0, st);
    EXPECT_EQ(st, 3);
    EXPECT_EQ(rtd_state[0].new_pt_slope, 1.0f);
    rtd_set_type(0, RTD_NTC22K);
    capture(0, 1, 5000.0f, 50.0f);
    rtd_cal_two_point(0, st);
    EXPECT_EQ(st, 3);
}

TEST_F(RtdTest, OnePointCalibrations)
{
    rtd_set_type(0, RTD_PT1000);
    capture(0, 0, 1100.0f, 25.0f);
    int st = -1;
    rtd_cal_one_point(0, 1, st);  // offset
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(rtd_state[0].new_pt_slope, 1.0f);
    EXPECT_NEAR(rtd_state[0].new_pt_offset, pt1000(25.0) - 1100.0, 1e-3);
    EXPECT_NEAR(rtd_state[0].new_pt_offset, -2.7, 0.05);
    rtd_cal_one_point(0, 0, st);  // slope
    EXPECT_NEAR(rtd_state[0].new_pt_slope, pt1000(25.0) / 1100.0, 1e-6);
    EXPECT_EQ(rtd_state[0].new_pt_offset, 0.0f);
    capture(0, 0, 0.05f, 25.0f);
    rtd_cal_one_point(0, 0, st);
    EXPECT_EQ(st, 3);

    rtd_set_type(1, RTD_NTC22K);
    rtd_state[1].ntc_offset = 0.5f;
    capture(1, 0, 22000.0f, 30.0f);
    rtd_cal_one_point(1, 0, st);
    EXPECT_NEAR(rtd_state[1].new_ntc_offset, 0.5 + 30.0 - ntc(22000.0, 0.5), 1e-3);
}

TEST_F(RtdTest, CaptureScalesPt100AndFallsBackToTheLastResistance)
{
    rtd_set_type(0, RTD_PT100);
    capture(0, 0, 110.0f, 25.0f);
    EXPECT_FLOAT_EQ(rtd_state[0].cal_point_ohm[0], 1100.0f);
    // An averaged input with a status: the stored resistance, and the status.
    rtd_set_type(0, RTD_AUTO);
    rtd_set_resistance(0, 108.0f);
    flt_reset(cal_input_filter, FLT_NONE);
    flt_push(cal_input_filter, 0.0f, 0.0f, 4);
    int st = -1;
    rtd_cal_capture(0, 1, 26.0f, st);
    EXPECT_EQ(st, 4);
    EXPECT_FLOAT_EQ(rtd_state[0].cal_point_ohm[1], 1080.0f);
    EXPECT_FLOAT_EQ(rtd_cal_point(0, 1, st), 26.0f);
}

TEST_F(RtdTest, FreshImageLoadsDefaults)
{
    int st = -1;
    rtd_load(st);
    EXPECT_EQ(st, RTD_STORE_FAILED);
    for (uint8_t ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(rtd_state[ch].pt_slope, 1.0f);
        EXPECT_EQ(rtd_state[ch].pt_offset, 0.0f);
        EXPECT_EQ(rtd_state[ch].ntc_offset, 0.0f);
        EXPECT_EQ(rtd_state[ch].cal_point_temp[1], 50.0f);
        EXPECT_EQ(rtd_state[ch].new_pt_slope, 1.0f);
    }
}

TEST_F(RtdTest, DefaultsRoundTripThroughTheImage)
{
    int st = -1;
    rtd_defaults(st);
    ASSERT_EQ(st, 0);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_POINT1 + 8), 50.0f);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_SLOPE + 4), 1.0f);
    ee_write_float(RTD_EE_SLOPE + 4, 0.98f, st);
    ee_write_float(RTD_EE_NTC_OFFSET, -0.25f, st);
    rtd_state[1].rtd_resistance = 55.0f;
    rtd_load(st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(rtd_state[1].pt_slope, 0.98f);
    EXPECT_FLOAT_EQ(rtd_state[1].new_pt_slope, 0.98f);
    EXPECT_FLOAT_EQ(rtd_state[0].ntc_offset, -0.25f);
    EXPECT_EQ(rtd_state[1].rtd_resistance, 0.0f);
    EXPECT_EQ(rtd_state[1].cal_point_ohm[0], 0.0f);
    EXPECT_EQ(rtd_state[1].cal_point_ohm[1], 1.0f);
}

TEST_F(RtdTest, BadSlopeOnChannelAGivesBothChannelsTheDefaults)
{
    int st = -1;
    rtd_defaults(st);
    ee_write_float(RTD_EE_SLOPE + 4, 0.97f, st);  // channel B holds a good slope
    const uint8_t nan_bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ee_write_bytes(RTD_EE_SLOPE, nan_bytes, 4, st);
    rtd_load(st);
    EXPECT_EQ(st, RTD_STORE_FAILED);
    EXPECT_EQ(rtd_state[0].pt_slope, 1.0f);
    EXPECT_EQ(rtd_state[1].pt_slope, 1.0f);
    // The defaults are not written back.
    float v = 0.0f;
    ee_read_float(RTD_EE_SLOPE, v, st);
    EXPECT_EQ(st, EE_BAD_FLOAT);
}

TEST_F(RtdTest, ChannelDefaultsLeaveRamPointsAndStopWritingAfterAFailure)
{
    rtd_state[0].cal_point_temp[1] = 80.0f;
    int st = 0;
    rtd_channel_defaults(0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rtd_state[0].cal_point_temp[1], 80.0f);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_POINT1), 50.0f);
    // A status coming in stops the writes but not the RAM defaults.
    rtd_state[1].pt_slope = 3.0f;
    st = 12;
    rtd_channel_defaults(1, st);
    EXPECT_EQ(st, 12);
    EXPECT_EQ(rtd_state[1].pt_slope, 1.0f);
    float v = 0.0f;
    int rs = 0;
    ee_read_float(RTD_EE_SLOPE + 4, v, rs);
    EXPECT_EQ(rs, EE_BAD_FLOAT);  // still the erased bytes
}

TEST_F(RtdTest, SettersByType)
{
    int st = -1;
    rtd_set_type(0, RTD_NTC22K);
    rtd_set_slope(0, 1.2f, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rtd_state[0].pt_slope, 1.0f);  // an NTC has no slope
    rtd_set_offset(0, 0.7f, st);
    EXPECT_FLOAT_EQ(rtd_offset(0, st), 0.7f);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_NTC_OFFSET), 0.7f);
    EXPECT_EQ(rtd_slope(0, st), 1.0f);
    rtd_set_type(0, RTD_PT100);
    rtd_set_slope(0, 1.2f, st);
    rtd_set_offset(0, -3.0f, st);
    EXPECT_FLOAT_EQ(rtd_slope(0, st), 1.2f);
    EXPECT_FLOAT_EQ(rtd_offset(0, st), -3.0f);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_SLOPE), 1.2f);
    EXPECT_FLOAT_EQ(stored_float(RTD_EE_PT_OFFSET), -3.0f);
}

TEST(RtdStore, AcceptReportsAFailedStore)
{
    // The image is not open: nothing can be written.
    rtd_state[0].new_pt_slope = 1.1f;
    int st = -1;
    rtd_cal_accept(0, st);
    EXPECT_EQ(st, RTD_STORE_FAILED);
    EXPECT_FLOAT_EQ(rtd_state[0].pt_slope, 1.1f);  // RAM keeps the new value
}
