// Meter calibrations of channel A's inputs: the defaults the first start
// writes, calibrations through the dispatch kept over a restart, equal
// readings refused, the RTD fit, the factory restore from the production
// copies and a defaulted range load. The front end's demodulation averages
// are set by the test, as the converter would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fw_test.h"
#include "measure/acq.h"
#include "measure/cond_settings.h"
#include "measure/mcal.h"
#include "services/ee.h"
#include "services/types.h"
#include "settings/svc.h"

namespace {

constexpr uint32_t CODE_RANGE1 = 0x100011;
constexpr uint32_t CODE_RTD = 0x100015;
constexpr uint32_t CODE_V = 0x100016;
constexpr uint32_t CODE_I = 0x100017;

float image_float(uint32_t offset)
{
    std::string b = hx::read_image().substr(offset, 4);
    float v = 0.0f;
    std::memcpy(&v, b.data(), 4);
    return v;
}

// The converter value of an RTD voltage y.
float rtd_code(double y)
{
    return static_cast<float>(y * 32768.0 / 2.5 + 32768.0);
}

class McalTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::advance_ms(2000);
        for (auto& row : mcal_demod_avg)
            for (float& v : row)
                v = 0.0f;
    }
    void TearDown() override
    {
        for (auto& row : mcal_demod_avg)
            for (float& v : row)
                v = 0.0f;
        FwTest::TearDown();
    }

    // One meter point: the converter value x on demodulator `which`, then the
    // point recorded with its reference.
    static void point(uint32_t code, uint32_t index, int which, float x, float ref, int expect = 0)
    {
        mcal_demod_avg[0][which] = x;
        svc_set_point_index(index);
        int st = -1;
        svc_cal_set_point(code, index, ref, 0, st);
        EXPECT_EQ(st, expect);
    }
};

}  // namespace

// The first start writes the defaults: relative values 1 and 0, the current
// of reading 32768 is 0 nA, and the "QW" mark.
TEST_F(McalTest, DefaultsOfTheFirstStart)
{
    struct Row {
        uint8_t index;
        float value;
    };
    const Row rows[] = {{100, 1.0f}, {101, 0.0f}, {102, 1.0f}, {103, 0.0f}, {104, 1.0f}, {105, 0.0f},
                        {113, 1.0f}, {114, 0.0f}, {106, 1.0f}, {107, 1.0f}, {108, 1.0f}};
    for (const Row& r : rows) {
        for (uint8_t range = 0; range < (r.index <= 101 ? 5 : 1); ++range) {
            int st = -1;
            EXPECT_NEAR(svc_meter_cal_display(0, r.index, range, st), r.value, 1e-5) << int(r.index);
            EXPECT_EQ(st, 0);
        }
    }
    int st = -1;
    EXPECT_NEAR(mcal_i_apply(0, 32768.0f, st), 0.0f, 1e-3);
    EXPECT_EQ(hx::read_image().substr(MCAL_EE_I_MARK, 2), "QW");
    EXPECT_FLOAT_EQ(image_float(MCAL_EE_I_REF + 4), -675.0f);
    EXPECT_FLOAT_EQ(mcal_r_point(0, 4, 0), 100.0f);
    EXPECT_EQ(mcal_r_range(0), 1);
}

// Voltage and current calibrations through the dispatch, accepted, and
// loaded back after a restart; the current keeps the sign of the default
// -675 nA point.
TEST_F(McalTest, VoltageAndCurrentKeptOverARestart)
{
    int st = -1;
    svc_cal_select(0, CODE_V);
    point(CODE_V, 0, 0, 40000.0f, -1.0f);
    point(CODE_V, 1, 0, 20000.0f, 1.0f);
    svc_cal_compute(CODE_V, 0, 2, st);
    EXPECT_EQ(st, 0);
    svc_cal_accept(CODE_V, st);
    EXPECT_EQ(st, 0);
    const double gain = 2.0 / (20000.0 - 40000.0), offset = -1.0 - gain * 40000.0;  // -1e-4, 3.0

    svc_cal_select(0, CODE_I);
    EXPECT_EQ(acq_active_type(0), 4);
    float ref = 0.0f;
    svc_cal_point_value(CODE_I, 1, ref, st);
    EXPECT_FLOAT_EQ(ref, -675.0f);
    const float x1 = 8880.0f;
    point(CODE_I, 0, 0, 32768.0f, 0.0f);
    point(CODE_I, 1, 0, x1, ref);
    svc_cal_compute(CODE_I, 0, 2, st);
    EXPECT_EQ(st, 0);
    svc_cal_accept(CODE_I, st);
    EXPECT_EQ(st, 0);
    svc_cal_select(0, 0);
    const double slope = -675.0 / (x1 - 32768.0);  // positive, near the default
    const double ioff = -slope * 32768.0;

    for (int boot = 0; boot < 2; ++boot) {
        SCOPED_TRACE(boot);
        EXPECT_NEAR(svc_meter_cal_display(0, 102, 0, st), gain / -7.62939453125e-5, 1e-5);
        EXPECT_NEAR(svc_meter_cal_display(0, 103, 0, st), offset / 2.5 - 1.0, 1e-5);
        EXPECT_NEAR(svc_meter_cal_display(0, 104, 0, st), slope * 32768.0 * 2.7 / 2500.0, 1e-5);
        EXPECT_NEAR(svc_meter_cal_display(0, 114, 0, st), ioff / -925.9259259259259 - 1.0, 1e-4);
        EXPECT_NEAR(mcal_i_apply(0, x1, st), -675.0, 1e-2);
        hx::boot(true);
        hx::advance_ms(2000);
    }
}

// Equal readings give status 3 and store nothing; the working values stay.
TEST_F(McalTest, EqualReadingsAreRefused)
{
    struct Row {
        uint32_t code;
        int which;
        float ref[3];
        int points;
    };
    const Row rows[] = {
        {CODE_RANGE1, 0, {15.0f, 300.0f, 0.0f}, 2},
        {CODE_V, 0, {-1.5f, 1.5f, 0.0f}, 2},
        {CODE_I, 0, {0.0f, -675.0f, 0.0f}, 2},
        {CODE_RTD, 2, {1000.0f, 3000.0f, 66000.0f}, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        svc_cal_select(0, r.code);
        float a0, b0, c0;
        mcal_t_new_model(a0, b0, c0);
        const float g0 = mcal_r_new_gain(1), v0 = mcal_v_new_gain(), i0 = mcal_i_new_slope(1);
        for (int p = 0; p < r.points; ++p)
            point(r.code, static_cast<uint32_t>(p), r.which, 50000.0f, r.ref[p]);
        const std::string before = hx::read_image();
        int st = -1;
        svc_cal_compute(r.code, 0, static_cast<uint8_t>(r.points), st);
        EXPECT_EQ(st, MS_HIGH);
        float a, b, c;
        mcal_t_new_model(a, b, c);
        EXPECT_EQ(a, a0);
        EXPECT_EQ(b, b0);
        EXPECT_EQ(c, c0);
        EXPECT_EQ(mcal_r_new_gain(1), g0);
        EXPECT_EQ(mcal_v_new_gain(), v0);
        EXPECT_EQ(mcal_i_new_slope(1), i0);
        EXPECT_TRUE(std::isfinite(mcal_r_new_offset(1)));
        EXPECT_EQ(hx::read_image(), before);
        svc_cal_select(0, 0);
    }
}

// A resistance range calibrated on two readings: the conductance line
// through both reference resistors, by the reading formula.
TEST_F(McalTest, ResistanceRangeThroughTheDispatch)
{
    auto reading = [](double x) {
        double u = (x - 32768.0) * 2.5 / 32768.0;
        double g = 1.8352148e-05 * u / 2.5;  // the active range 1
        return 14400.0 * g * (1.0 + 5.0 * g);
    };
    int st = -1;
    svc_cal_select(0, CODE_RANGE1);
    EXPECT_EQ(mcal_r_requested_range(0), 1);
    point(CODE_RANGE1, 0, 0, 65536.0f, 15.0f);
    point(CODE_RANGE1, 1, 0, 49152.0f, 300.0f);
    point(CODE_RANGE1, 1, 0, 49152.0f, 0.0f, MCAL_TOO_CLOSE);  // refused, nothing recorded
    svc_cal_compute(CODE_RANGE1, 0, 2, st);
    EXPECT_EQ(st, 0);
    const double r0 = reading(65536.0), r1 = reading(49152.0);
    const double gain = (1.0 / 300.0 - 1.0 / 15.0) / (r1 - r0);
    EXPECT_NEAR(mcal_r_new_gain(1), gain, std::fabs(gain) * 1e-4);
    EXPECT_NEAR(mcal_r_new_offset(1), 1.0 / 300.0 - r1 * gain, 1e-6);
    svc_cal_accept(CODE_RANGE1, st);
    EXPECT_EQ(st, 0);
    svc_cal_select(0, 0);
    // The end of the calibration asks for the automatic range again; only
    // the front end would switch the active one.
    EXPECT_EQ(mcal_r_requested_range(0), MCAL_RANGE_AUTO);
    EXPECT_EQ(mcal_r_range(0), 1);
    EXPECT_NEAR(image_float(MCAL_EE_R_GAIN + 4), gain, std::fabs(gain) * 1e-4);
    hx::boot(true);
    EXPECT_NEAR(svc_meter_cal_display(0, 100, 1, st), gain, std::fabs(gain) * 1e-4);
    EXPECT_EQ(mcal_r_range(0), 1);
    EXPECT_EQ(mcal_r_requested_range(0), MCAL_RANGE_AUTO);
}

// The RTD fit recovers a known model, run twice on the same points entered
// out of order; the 10 ohm rule refuses an exchange of close references.
TEST_F(McalTest, RtdFitRecoversAKnownModelTwiceRunning)
{
    const double a = 0.5, b = 2000.0, c = 900.0;
    auto y = [&](double r) { return a + b / (r + c); };
    const float refs[3] = {66000.0f, 1000.0f, 3000.0f};
    svc_cal_select(0, CODE_RTD);
    for (int p = 0; p < 3; ++p)
        point(CODE_RTD, static_cast<uint32_t>(p), 2, rtd_code(y(refs[p])), refs[p]);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        int st = -1;
        svc_cal_compute(CODE_RTD, 0, 3, st);
        EXPECT_EQ(st, 0);
        float na, nb, nc;
        mcal_t_new_model(na, nb, nc);
        EXPECT_NEAR(na, a, 2e-3);
        EXPECT_NEAR(nb, b, 5.0);
        EXPECT_NEAR(nc, c, 3.0);
        float v = 0.0f;
        svc_cal_point_value(CODE_RTD, 0, v, st);
        EXPECT_EQ(v, 66000.0f);  // the entry order stays
    }
    int st = -1;
    svc_cal_accept(CODE_RTD, st);
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(svc_meter_cal_display(0, 108, 0, st), c / 1000.0, 3e-3);

    struct Order {
        float r[3];
        int status;
    };
    const Order orders[] = {{{1005.0f, 1000.0f, 66000.0f}, MCAL_TOO_CLOSE}, {{1000.0f, 1005.0f, 66000.0f}, 0}};
    for (const Order& o : orders) {
        for (int p = 0; p < 3; ++p)
            point(CODE_RTD, static_cast<uint32_t>(p), 2, rtd_code(0.577 + 1881.202 / (o.r[p] + 1000.0)), o.r[p]);
        svc_cal_compute(CODE_RTD, 0, 3, st);
        EXPECT_EQ(st, o.status) << o.r[0];
    }
    svc_cal_select(0, 0);
}

// The factory restore takes the production copies that read as numbers and
// leaves the copies as they are; the references go back to the defaults.
TEST_F(McalTest, FactoryRestoreFromTheProductionCopies)
{
    int st = -1;
    ee_write_float(MCAL_EE_FACT_V_GAIN, -8e-5f, st);
    ee_write_float(MCAL_EE_FACT_V_OFFSET, 2.6f, st);
    ee_write_float(MCAL_EE_FACT_R_GAIN + 8, 1.25f, st);
    ee_write_float(MCAL_EE_FACT_R_OFFSET + 8, 1e-6f, st);
    ee_write_float(MCAL_EE_FACT_T_A, 0.6f, st);
    ee_write_float(MCAL_EE_FACT_T_B, 1900.0f, st);
    ee_write_float(MCAL_EE_FACT_T_C, 1010.0f, st);
    ee_write_float(MCAL_EE_FACT_I_SLOPE_B, 0.03f, st);
    ee_write_float(MCAL_EE_V_REF, 0.5f, st);  // a point changed by a calibration
    const std::string copies = hx::read_image().substr(1728, 2048 - 1728);
    svc_reset_scope(RS_METER_FACTORY);
    EXPECT_NEAR(svc_meter_cal_display(0, 102, 0, st), -8e-5 / -7.62939453125e-5, 1e-5);
    EXPECT_NEAR(svc_meter_cal_display(0, 103, 0, st), 2.6 / 2.5 - 1.0, 1e-5);
    EXPECT_FLOAT_EQ(svc_meter_cal_display(0, 100, 2, st), 1.25f);
    EXPECT_FLOAT_EQ(svc_meter_cal_display(0, 100, 1, st), 1.0f);  // its copy is blank
    EXPECT_NEAR(svc_meter_cal_display(0, 106, 0, st), 0.6 / 0.577, 1e-5);
    EXPECT_NEAR(svc_meter_cal_display(0, 108, 0, st), 1.01, 1e-5);
    EXPECT_NEAR(svc_meter_cal_display(0, 113, 0, st), 0.03 * 32768.0 * 2.7 / 2500.0, 1e-5);
    EXPECT_NEAR(svc_meter_cal_display(0, 104, 0, st), 1.0, 1e-5);  // pair A's copy is blank
    EXPECT_FLOAT_EQ(image_float(MCAL_EE_V_REF), -1.5f);
    EXPECT_FLOAT_EQ(image_float(MCAL_EE_R_GAIN + 8), 1.25f);
    EXPECT_EQ(hx::read_image().substr(1728, 2048 - 1728), copies);
}

// A range whose stored fields do not read as numbers takes the defaults at
// the next start, range 4 with its 100 ohm first reference.
TEST_F(McalTest, DefaultedRangeLoad)
{
    int st = -1;
    ee_write_float(MCAL_EE_R_REF + 32, 250.0f, st);
    ee_write_u32(MCAL_EE_R_GAIN + 16, 0xFFFFFFFFu, st);  // blank: not a number
    mcal_r_load(st);
    EXPECT_EQ(st, MCAL_R_DEFAULTED);
    EXPECT_FLOAT_EQ(mcal_r_point(0, 4, 0), 100.0f);
    EXPECT_FLOAT_EQ(mcal_r_point(0, 4, 1), 1000.0f);
    EXPECT_FLOAT_EQ(mcal_r_new_gain(4), 1.0f);
    EXPECT_FLOAT_EQ(mcal_r_point(0, 3, 0), 1000.0f);  // earlier ranges load
}
