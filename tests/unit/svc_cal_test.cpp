// Calibration dispatch: a temperature calibration run step by step as the
// calibration screens run it, with the panel's RTD stepped between the
// points; quantities without their calibration module; the cell diagnostics;
// the sensor calibration record and its point seconds.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/flt.h"
#include "measure/meas.h"
#include "measure/rtd.h"
#include "measure/scr.h"
#include "services/ee.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

namespace {

constexpr uint32_t TEMP_A = 0x100001;
constexpr uint32_t UNIT_C = 0;  // the unit does not matter to the temperature

// Pt1000 curve and platinum inverse of the temperature sensor.
double pt1000(double t)
{
    return 1000.0 * (1.0 + 0.0039078 * t - 5.7804e-7 * t * t);
}

double pt_temp(double r, double slope = 1.0, double offset = 0.0)
{
    double x = slope * r + offset - 1000.0;
    return 0.2558993 * x + 9.6795e-6 * x * x + 7.8947e-10 * x * x * x;
}

float image_float(uint32_t offset)
{
    std::string b = hx::read_image().substr(offset, 4);
    float v = 0.0f;
    std::memcpy(&v, b.data(), 4);
    return v;
}

class SvcCalTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        sim_set_input(0, SIM_RTD, 1100.0f);
        hx::boot(true);
        hx::advance_ms(5000);  // the RTD settles in Auto
    }

    // The panel's RTD of channel A := r; then s seconds of acquisition, the
    // live value followed once a second as while the CAL menu is open.
    static void rtd_for(float r, int s)
    {
        sim_set_input(0, SIM_RTD, r);
        for (int i = 0; i < s; ++i) {
            hx::advance_ms(1000);
            acq_cal_live_update(0);
        }
    }

    // One point as the point entry runs it: criteria, index, entry flag, the
    // live value and the point value, then the point recorded with t.
    static void point(uint32_t code, uint32_t index, uint32_t target, float r, float t)
    {
        svc_select_stability(code);
        svc_set_point_index(target);
        svc_set_cal_entry_flag(0);
        int st = -1;
        acq_cal_live_value(code, UNIT_C, st);
        rtd_for(r, 12);
        float live = acq_cal_live_value(code, UNIT_C, st);
        EXPECT_EQ(st, 0);
        EXPECT_NEAR(live, pt_temp(r), 1e-3) << r;
        float v = -1.0f;
        svc_cal_point_value(code, index, v, st);
        EXPECT_EQ(st, 0);
        EXPECT_FLOAT_EQ(v, rtd_state[0].cal_point_temp[index]);
        svc_cal_set_point(code, index, t, UNIT_C, st);
        EXPECT_EQ(st, 0);
    }
};

}  // namespace

// One- and two-point temperature calibrations through the dispatch: the
// result by the Pt1000 curve, the accept storing the five fields, an abort
// (no accept) storing nothing, and the end restoring the configured type.
TEST_F(SvcCalTest, TemperatureCalibrationThroughTheDispatch)
{
    struct Run {
        const char* what;
        uint8_t points;
        uint8_t target;  // one-point target: 0 slope, 1 offset
        bool accept;
        double slope;
        double offset;
    };
    const double s2 = (pt1000(60.0) - pt1000(25.0)) / (1250.0 - 1100.0);
    const Run runs[] = {
        {"two points", 2, 0, true, s2, pt1000(25.0) - s2 * 1100.0},
        {"one point, slope", 1, 0, true, pt1000(25.0) / 1100.0, 0.0},
        {"one point, offset", 1, 1, true, 1.0, pt1000(25.0) - 1100.0},
        {"two points, aborted", 2, 0, false, s2, pt1000(25.0) - s2 * 1100.0},
    };
    const uint8_t configured = channel_cfg.sensor_type[0];
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        int st = 0;
        rtd_set_slope(0, 1.0f, st);  // the calibration in use back to none
        rtd_set_offset(0, 0.0f, st);
        svc_cal_select(0, TEMP_A);
        EXPECT_EQ(acq_active_type(0), configured);  // a sensor code switches nothing
        svc_set_cal_type(run.points == 2 ? 1 : 0);
        const float point1_before = image_float(RTD_EE_POINT1);

        point(TEMP_A, 0, run.target, 1100.0f, 25.0f);
        if (run.points == 2)
            point(TEMP_A, 1, 1, 1250.0f, 60.0f);

        svc_cal_compute(TEMP_A, run.target, run.points, st);
        EXPECT_EQ(st, 0);
        float slope = 0.0f, offset = 0.0f;
        svc_cal_slope_offset(TEMP_A, slope, offset, st);
        EXPECT_EQ(st, 0);
        EXPECT_NEAR(slope, run.slope, 1e-5);
        EXPECT_NEAR(offset, run.offset, 2e-3);

        const std::string before = hx::read_image();
        if (run.accept) {
            cal_adjust_choice[0] = CAL_ADJUST;
            svc_cal_accept(TEMP_A, st);
            EXPECT_EQ(st, 0);
            EXPECT_FLOAT_EQ(image_float(RTD_EE_POINT0), 25.0f);
            EXPECT_FLOAT_EQ(image_float(RTD_EE_POINT1), run.points == 2 ? 60.0f : point1_before);
            EXPECT_NEAR(image_float(RTD_EE_SLOPE), run.slope, 1e-5);
            EXPECT_NEAR(image_float(RTD_EE_PT_OFFSET), run.offset, 2e-3);
            EXPECT_EQ(image_float(RTD_EE_NTC_OFFSET), 0.0f);
            // Channel B's fields stay.
            EXPECT_EQ(hx::read_image().substr(RTD_EE_SLOPE + 4, 4), before.substr(RTD_EE_SLOPE + 4, 4));
        }
        svc_cal_select(2, 0);
        EXPECT_EQ(acq_active_type(0), configured);
        EXPECT_EQ(cal_entry_flag[0], 0);
        if (!run.accept) {
            EXPECT_EQ(hx::read_image(), before);
            EXPECT_EQ(rtd_slope(0, st), 1.0f);
            EXPECT_EQ(rtd_offset(0, st), 0.0f);
        }

        // The channel now reads the reference temperatures (or, aborted, as before).
        int ts = -1;
        rtd_for(1100.0f, 3);
        float t = meas_temperature(0, ts);
        EXPECT_EQ(ts, 0);
        EXPECT_NEAR(t, run.accept ? 25.0 : pt_temp(1100.0), 2e-3);
    }
}

TEST_F(SvcCalTest, TwoPointsAtOneResistanceFail)
{
    int st = -1;
    point(TEMP_A, 0, 0, 1100.0f, 25.0f);
    point(TEMP_A, 1, 1, 1100.0f, 60.0f);
    svc_cal_compute(TEMP_A, 0, 2, st);
    EXPECT_EQ(st, MS_HIGH);
    float v = 0.0f;
    svc_cal_point_value(TEMP_A, 2, v, st);  // no third point
    EXPECT_EQ(st, MS_HIGH);
    svc_cal_set_point(TEMP_A, 2, 1.0f, UNIT_C, st);
    EXPECT_EQ(st, MS_HIGH);
}

// Quantities whose calibration module is not part of the firmware read
// invalid at every step and store nothing; codes of no calibration are
// ignored (status 0); the output and unlock codes are taken whole.
TEST_F(SvcCalTest, QuantitiesWithoutTheirModuleAndUnknownCodes)
{
    struct Row {
        uint32_t code;
        int status;  // every step's status
    };
    const Row rows[] = {
        {0x1FF020, MS_HIGH}, {0x1FF023, MS_HIGH},
        {0x100004, 0},  // oxygen on a channel without an oxygen type
        {0x100005, 0},  {0x10000B, 0}, {0x1FF030, 0}, {0x1FFFFF, 0}, {0x100101, 0}, {0x102001, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.code));
        const std::string before = hx::read_image();
        int st = -1;
        EXPECT_EQ(svc_cal_live_value(r.code, 0, st), 0.0f);
        EXPECT_EQ(st, r.status);
        float v = -1.0f;
        svc_cal_point_value(r.code, 0, v, st);
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(st, r.status);
        svc_cal_set_point(r.code, 0, 7.0f, 0, st);
        EXPECT_EQ(st, r.status);
        svc_cal_compute(r.code, 0, 2, st);
        EXPECT_EQ(st, r.status);
        float slope = 0.0f, offset = 1.0f;
        svc_cal_slope_offset(r.code, slope, offset, st);
        EXPECT_EQ(st, r.status);
        EXPECT_EQ(slope, 1.0f);
        EXPECT_EQ(offset, 0.0f);
        svc_cal_accept(r.code, st);
        EXPECT_EQ(st, r.status);
        EXPECT_EQ(hx::read_image(), before);
    }
    int st = -1;
    // The pH display code is known to the slope and offset display alone.
    svc_cal_compute(0x10000D, 0, 1, st);
    EXPECT_EQ(st, 0);
    float slope = 0.0f, offset = 0.0f;
    svc_cal_slope_offset(0x10000D, slope, offset, st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(slope, 100.0f);  // the pH slope in %
    EXPECT_FLOAT_EQ(offset, 7.0f);   // the zero point in pH
}

TEST_F(SvcCalTest, StabilityCriteriaByCode)
{
    svc_select_stability(TEMP_A);
    EXPECT_FLOAT_EQ(stability.threshold, 0.8f);
    EXPECT_EQ(stability.timeout, 300);
    EXPECT_EQ(stability.min_samples, 20);
    EXPECT_EQ(stability.mode, 0);
    svc_select_stability(0x101004);  // oxygen, channel B
    EXPECT_FLOAT_EQ(stability.threshold, 0.0f);
    EXPECT_EQ(stability.timeout, 300);
    EXPECT_EQ(stability.min_samples, 60);
    EXPECT_EQ(stability.mode, 3);
}

TEST_F(SvcCalTest, SlopeAndOffsetReadPlusZero)
{
    // A slope that is not finite and an offset of -0 read +0.
    rtd_state[0].new_pt_slope = std::nanf("");
    rtd_state[0].new_pt_offset = -0.0f;
    float slope = 1.0f, offset = 1.0f;
    int st = -1;
    svc_cal_slope_offset(TEMP_A, slope, offset, st);
    EXPECT_EQ(slope, 0.0f);
    EXPECT_FALSE(std::signbit(offset));
    EXPECT_EQ(offset, 0.0f);
}

// The cell check of channel A: the first failing read (resistance, then
// RTD) decides; with both valid the cell check by the two resistances.
TEST_F(SvcCalTest, CellCheckOfChannelAKeepsTheFirstFailingRead)
{
    struct Row {
        float r;
        int r_status;
        float rt;
        int rt_status;
        int status;
    };
    const Row rows[] = {
        {100.0f, MS_LOW, 1100.0f, 0, MS_LOW},   // the RTD's good read does not hide it
        {100.0f, MS_HIGH, 1100.0f, MS_LOW, MS_HIGH},
        {100.0f, 0, 1100.0f, MS_LOW, MS_LOW},
        {100.0f, 0, 1100.0f, 0, 0},
        {1e8f, 0, 1100.0f, 0, MS_HIGH},         // dry
        {100.0f, 0, 350000.0f, 0, MS_HIGH},
        {0.2f, 0, 1100.0f, 0, MS_LOW},          // shorted
    };
    for (const Row& r : rows) {
        chan_input[0].primary.store(r.r);
        chan_input[0].primary_status.store(static_cast<uint32_t>(r.r_status));
        chan_input[0].rtd_ohm.store(r.rt);
        chan_input[0].rtd_status.store(r.rt_status);
        int st = -1;
        EXPECT_EQ(svc_diag_value(0, 0, DK_CELL, st), r.r);
        EXPECT_EQ(st, r.status) << r.r << " " << r.r_status << " " << r.rt << " " << r.rt_status;
    }
}

// Channel B's cell checks read the sensor's flag word: dry (bit 4) 3, else
// shorted (bit 2) 4; cell deviation (bit 3) 3; and never write it.
TEST_F(SvcCalTest, CellChecksOfChannelBReadTheSensorFlags)
{
    struct Row {
        uint32_t flags;
        int cell;
        int deviation;
    };
    const Row rows[] = {
        {0, 0, 0}, {0x10, MS_HIGH, 0}, {0x04, MS_LOW, 0}, {0x14, MS_HIGH, 0},
        {0x08, 0, MS_HIGH}, {0x18, MS_HIGH, MS_HIGH}, {0x0C, MS_LOW, MS_HIGH}, {0x23, 0, 0},
    };
    for (const Row& r : rows) {
        chan_input[1].rg_ohm.store(std::bit_cast<float>(r.flags));
        int st = -1;
        EXPECT_EQ(svc_diag_value(1, 0, DK_CELL_DEV, st), 25.0f);
        EXPECT_EQ(st, r.deviation) << r.flags;
        EXPECT_EQ(svc_diag_value(1, 0, DK_CELL, st), 25.0f);
        EXPECT_EQ(st, r.cell) << r.flags;
        EXPECT_EQ(std::bit_cast<uint32_t>(chan_input[1].rg_ohm.load()), r.flags);
    }
    // Channel A has no deviation check; kind 202 follows channel B's pH status.
    int st = -1;
    EXPECT_EQ(svc_diag_value(0, 0, DK_CELL_DEV, st), 25.0f);
    EXPECT_EQ(st, 0);
    chan_input[1].potential_status.store(MS_HIGH);
    svc_diag_value(1, 0, DK_CELL_PH, st);
    EXPECT_EQ(st, MS_HIGH);
    chan_input[1].potential_status.store(0);
    svc_diag_value(1, 0, DK_CELL_PH, st);
    EXPECT_EQ(st, 0);
}

TEST_F(SvcCalTest, GlassChecksByTemperature)
{
    struct Row {
        float t;
        int reading;
        float ohm;
        int status;
    };
    const Row rows[] = {
        {-5.0f, MS_HIGH, 2.5e9f, SVC_NO_FINDING},  // too high below 0 °C is not reported
        {20.0f, MS_HIGH, 2.5e9f, MS_HIGH},
        {60.0f, MS_LOW, 1e6f, SVC_NO_FINDING},     // too low above 50 °C is not reported
        {20.0f, MS_LOW, 1e6f, MS_LOW},
        {50.0f, MS_LOW, 1e6f, MS_LOW},
        {0.0f, MS_HIGH, 2.5e9f, MS_HIGH},
        {-5.0f, 0, 2.5e9f, SVC_NO_FINDING},
    };
    for (const Row& r : rows) {
        chan_input[0].temperature.store(r.t);
        chan_input[0].temperature_status.store(0);
        for (uint8_t kind : {DK_GLASS, DK_PNA_GLASS}) {
            int st = -1;
            svc_diag_check(0, kind, r.reading, r.ohm, st);
            EXPECT_EQ(st, r.status) << r.t << " " << r.reading << " " << int(kind);
        }
    }
    // A temperature fault passes its status; the reference check judges the
    // resistance alone, whatever the temperature.
    chan_input[0].temperature_status.store(MS_LOW);
    int st = -1;
    svc_diag_check(0, DK_GLASS, MS_HIGH, 2.5e9f, st);
    EXPECT_EQ(st, MS_LOW);
    svc_diag_check(0, DK_REFERENCE, MS_HIGH, 1.0f, st);
    EXPECT_EQ(st, MS_LOW);
    // The temperature diagnostic: 25.0 with status 4 on a fault.
    EXPECT_EQ(svc_diag_value(0, 0, DK_TEMPERATURE, st), 25.0f);
    EXPECT_EQ(st, MS_LOW);
    chan_input[0].temperature.store(31.5f);
    chan_input[0].temperature_status.store(0);
    EXPECT_EQ(svc_diag_value(0, 0, DK_TEMPERATURE, st), 31.5f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(svc_diag_value(0, 0, 2, st), 25.0f);  // any other kind
    EXPECT_EQ(st, 0);
}

TEST_F(SvcCalTest, OtherMeterIndicesReadZero)
{
    for (uint8_t index : {0, 99, 115, 255}) {
        int st = -1;
        EXPECT_EQ(svc_meter_cal_display(0, index, 0, st), 0.0f);
        EXPECT_EQ(st, 0) << int(index);
    }
}

// The record's fields sit at their byte offsets, little-endian; accesses
// beyond the 88 bytes change nothing and read 0.
TEST(SensorCalRecord, FieldsAtTheirOffsets)
{
    SensorCalRecord r;
    scr_clear(r);
    scr_put_float(r, SCR_PH_RG, 1.5f);          // 0x3FC00000
    scr_put_float(r, SCR_PH_RR, -2.0f);         // 0xC0000000
    scr_put_u16(r, SCR_POINT_SECONDS, 0x1234);
    scr_put_u16(r, SCR_POINT_SECONDS + 2, 0xABCD);
    scr_put_u8(r, SCR_POINTS, 1);
    scr_put_u8(r, SCR_METHOD, 3);
    scr_put_u8(r, SCR_PH_DRIFT, 14);
    SensorCalRecord expected;
    scr_clear(expected);
    const uint8_t rg[4] = {0x00, 0x00, 0xC0, 0x3F};
    const uint8_t rr[4] = {0x00, 0x00, 0x00, 0xC0};
    std::memcpy(expected.bytes + 16, rg, 4);
    std::memcpy(expected.bytes + 20, rr, 4);
    expected.bytes[72] = 0x34;
    expected.bytes[73] = 0x12;
    expected.bytes[74] = 0xCD;
    expected.bytes[75] = 0xAB;
    expected.bytes[82] = 1;
    expected.bytes[83] = 3;
    expected.bytes[84] = 14;
    EXPECT_EQ(std::memcmp(r.bytes, expected.bytes, SCR_SIZE), 0);
    EXPECT_EQ(scr_get_float(r, SCR_PH_RG), 1.5f);
    EXPECT_EQ(scr_get_u16(r, SCR_POINT_SECONDS + 2), 0xABCD);
    EXPECT_EQ(scr_get_u8(r, SCR_PH_DRIFT), 14);

    scr_put_float(r, 85, 1.0f);
    scr_put_u16(r, 87, 7);
    scr_put_u8(r, 88, 7);
    scr_put_float(r, 0xFFFFFFFFu, 1.0f);
    EXPECT_EQ(std::memcmp(r.bytes, expected.bytes, SCR_SIZE), 0);
    EXPECT_EQ(scr_get_float(r, 85), 0.0f);
    EXPECT_EQ(scr_get_u16(r, 0xFFFFFFFFu), 0);
    EXPECT_EQ(scr_get_u8(r, 88), 0);
    EXPECT_EQ(scr_get_u8(r, 87), 0);  // in the record, never written
}

// The point seconds count the open entry's once-a-second live values and
// land in the record when the point is recorded.
TEST_F(SvcCalTest, PointSecondsReachTheSensorRecord)
{
    int st = 0;
    svc_set_cal_entry_flag(0);
    for (int i = 0; i < 7; ++i)
        svc_cal_live_value(TEMP_A, UNIT_C, st);
    svc_set_cal_entry_flag(0);  // a redraw of the same entry keeps counting
    svc_cal_live_value(TEMP_A, UNIT_C, st);
    svc_cal_live_value(0x100005, UNIT_C, st);  // no calibration: not counted
    EXPECT_EQ(cal_point_seconds[0], 8);
    svc_copy_point_seconds(0, 0);
    EXPECT_EQ(scr_get_u16(sensor_cal_record[0], SCR_POINT_SECONDS), 8);
    EXPECT_EQ(cal_entry_flag[0], 0);
    EXPECT_EQ(cal_point_seconds[0], 0);
    svc_cal_live_value(TEMP_A, UNIT_C, st);  // no entry open: not counted
    EXPECT_EQ(cal_point_seconds[0], 0);

    // The 16-bit field saturates; point 1 lands at 74; the end of a
    // calibration clears an open entry.
    svc_set_cal_entry_flag(1);
    cal_point_seconds[1] = 65534;
    for (int i = 0; i < 3; ++i)
        svc_cal_live_value(0x101001, UNIT_C, st);
    EXPECT_EQ(cal_point_seconds[1], 65535);
    svc_copy_point_seconds(1, 1);
    EXPECT_EQ(scr_get_u16(sensor_cal_record[1], SCR_POINT_SECONDS + 2), 65535);
    EXPECT_EQ(scr_get_u16(sensor_cal_record[1], SCR_POINT_SECONDS), 0);
    svc_set_cal_entry_flag(0);
    svc_cal_live_value(TEMP_A, UNIT_C, st);
    svc_cal_select(2, 0);
    EXPECT_EQ(cal_entry_flag[0], 0);
    EXPECT_EQ(cal_point_seconds[0], 0);
}
