// Dissolved oxygen: the bound lines of oxygen channels from the panel's
// current, the slope and zero of each point unit, a ppm calibration read back
// at several temperatures, degenerate denominators, the settings access on
// both channels and a stored result across a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fw_test.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "measure/o2.h"
#include "services/ee.h"
#include "settings/svc.h"

namespace {

// The polynomials as the device describes them, in double.
double poly(const double* c, int n, double x)
{
    double v = 0.0;
    for (int k = n - 1; k >= 0; --k)
        v = v * x + c[k];
    return v;
}

double w_of(double t)
{
    const double c[] = {23.373, 1.4478, 0.039262, 0.00059652, 5.3782e-06, 3.042e-08};
    return poly(c, 6, t - 20.0);
}

double s_of(double t)
{
    const double c[] = {14.646009, -0.4102272, 0.008538494, -0.00011381568, 8.261194e-07, -2.7825549e-09};
    return poly(c, 6, t);
}

float image_float(uint32_t offset)
{
    std::string b = hx::read_image().substr(offset, 4);
    float v = 0.0f;
    std::memcpy(&v, b.data(), 4);
    return v;
}

constexpr double SLOPE_HI = 70000.0 / 205.5883;
constexpr double SLOPE_LO = 350000.0 / 205.5883;

class O2Test : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        // Configured, not only active: the end of any calibration selection
        // restores the configured types.
        channel_cfg.sensor_type[CH_A] = 4;  // O2 lo
        channel_cfg.sensor_type[CH_B] = 3;  // O2 hi
        acq_set_type(CH_A, 4);
        acq_set_type(CH_B, 3);
        cfg_set_detected_type(CH_B, 3);  // the digital channel's sensor is there
    }

    // The point's reading as a capture leaves it, at pressure 1013 mbar.
    static void point(uint8_t ch, uint8_t k, uint8_t unit, float value, float current, float t)
    {
        int st = -1;
        o2_set_cal_point_unit(ch, k, unit);
        o2_set_cal_point_value(ch, k, value, st);
        ASSERT_EQ(st, 0);
        o2_set_point_reading(ch, k, current, t);
        o2_set_work_pressure(ch, 1013.0f);
    }

    static void channel_temp(uint8_t ch, float t)
    {
        chan_input[ch].temperature.store(t);
        chan_input[ch].temperature_status.store(0);
    }
};

}  // namespace

// The panel's current (nA, the sensor's sign) on O2 lo and O2 hi channels
// gives every bound line its value at 25 °C and 1013 mbar.
TEST_F(O2Test, BoundLinesFollowThePanel)
{
    int st = -1;
    meas_set_temp_source(CH_A, TS_MANUAL, st);
    meas_set_manual_temp(CH_A, 25.0f, st);
    sim_set_input(CH_B, SIM_TEMP, 25.0f);  // the digital channel's own temperature
    sim_set_input(CH_A, SIM_NA, -350.0f);  // air current of the O2 lo default slope
    sim_set_input(CH_B, SIM_NA, -35.0f);   // half the O2 hi air current
    const struct {
        uint8_t ch;
        uint8_t code;
        double expected;
        double tol;
        int status = 0;
    } lines[] = {
        {CH_A, 25, 100.0, 0.01},                                   // %air
        {CH_A, 44, 20.95, 0.005},                                  // %O2
        {CH_A, 22, s_of(25.0), 0.001},                             // ppm
        {CH_A, 47, 350000.0 * 100.0 / (SLOPE_LO * 1013.0), 0.005},  // % in gas
        {CH_A, 17, -350.0, 1e-3},                                  // the current
        {CH_B, 26, 50.0, 0.01},
        {CH_B, 23, s_of(25.0) / 2.0, 0.001},
        {CH_B, 47, 35000.0 * 100.0 / (SLOPE_HI * 1013.0), 0.005},
        {CH_B, 46, 9999.0, 0.0, MS_HIGH},  // ppm in gas above its range
    };
    hx::advance_ms(3000);
    for (const auto& l : lines) {
        acq_configure_slot(0, l.ch, l.code);
        float v = acq_slot_evaluate(0, st);
        EXPECT_EQ(st, l.status) << int(l.code);
        EXPECT_NEAR(v, l.expected, l.tol) << int(l.code);
    }
    // Above the O2 lo range: 200 %air with status 3; O2 hi goes up to 500.
    sim_set_input(CH_A, SIM_NA, -1400.0f);
    sim_set_input(CH_B, SIM_NA, -280.0f);
    hx::advance_ms(3000);
    acq_configure_slot(0, CH_A, 25);
    EXPECT_FLOAT_EQ(acq_slot_evaluate(0, st), 200.0f);
    EXPECT_EQ(st, MS_HIGH);
    acq_configure_slot(0, CH_B, 25);
    EXPECT_NEAR(acq_slot_evaluate(0, st), 400.0, 0.05);
    EXPECT_EQ(st, 0);
}

// Slope (point 0) and zero (point 1) for each point unit at 30 °C, 1013 mbar,
// humidity 1.0, salinity 0, from the stored zero 0 and slope.
TEST_F(O2Test, SlopeAndZeroPerPointUnit)
{
    const double t = 30.0, p = 1013.0, i = 70000.0;
    const double wv = w_of(t);
    const double dry = 0.2095 * (1013.0 - wv);  // the measurement's term at T
    const double s0 = SLOPE_LO;
    const struct {
        uint8_t unit;
        float value;
        double slope;
        double zero;  // i minus the current the value stands for
    } rows[] = {
        {O2U_AIR, 80.0f, i / ((p - wv) * 0.2095 * 0.8), i - s0 * 0.2095 * 0.8 * (p - wv)},
        {O2U_O2, 16.0f, i / ((p - wv) * 0.16), i - s0 * 0.16 * (p - wv)},
        {O2U_GAS_PCT, 20.95f, i * 100.0 / (p * 20.95), i - 20.95 * s0 * p / 100.0},
        {O2U_GAS_PPM, 209500.0f, i * 1e6 / (p * 209500.0), i - 209500.0 * s0 * p / 1e6},
        {O2U_PPM, 6.0f, i * s_of(t) / (dry * 6.0), i - s0 * dry * 6.0 / s_of(t)},
        {O2U_PPB, 6000.0f, i * s_of(t) / (dry * 6.0), i - s0 * dry * 6.0 / s_of(t)},
    };
    for (const auto& r : rows) {
        int st = -1;
        point(CH_A, 0, r.unit, r.value, static_cast<float>(i), static_cast<float>(t));
        point(CH_A, 1, r.unit, r.value, static_cast<float>(i), static_cast<float>(t));
        o2_cal_compute(CH_A, 0, 0, st);
        EXPECT_EQ(st, 0) << int(r.unit);
        EXPECT_NEAR(o2_air_current_work(CH_A), r.slope * 205.5883 / 1000.0, 1e-4 * r.slope) << int(r.unit);
        o2_cal_compute(CH_A, 1, 0, st);
        EXPECT_EQ(st, 0) << int(r.unit);
        EXPECT_NEAR(o2_zero_work(CH_A) * 1000.0, r.zero, 1e-4 * i) << int(r.unit);
    }
    // A unit outside the list, and a point beyond the temperature range.
    int st = -1;
    point(CH_A, 0, 14, 1.0f, 70000.0f, 25.0f);
    o2_cal_compute(CH_A, 0, 0, st);
    EXPECT_EQ(st, 132);
    point(CH_A, 0, O2U_AIR, 100.0f, 70000.0f, 85.0f);
    o2_cal_compute(CH_A, 0, 0, st);
    EXPECT_NE(st, 0);
    EXPECT_FLOAT_EQ(o2_air_current_work(CH_A), static_cast<float>(SLOPE_LO * 205.5883 / 1000.0));
}

// A ppm calibration stored at 25 °C and at two other temperatures reads the
// solution's value back at its temperature, live and as the captured point.
TEST_F(O2Test, PpmCalibrationReadsBack)
{
    for (float t : {25.0f, 10.0f, 40.0f}) {
        int st = -1;
        point(CH_A, 0, O2U_PPM, 7.0f, 60000.0f, t);
        o2_cal_compute(CH_A, 0, 0, st);
        ASSERT_EQ(st, 0);
        o2_cal_save(CH_A, st);
        ASSERT_EQ(st, 0);
        channel_temp(CH_A, t);
        EXPECT_NEAR(o2_conc(CH_A, 60000.0f, st), 7.0, 1e-4) << t;
        EXPECT_EQ(st, 0);
        EXPECT_NEAR(o2_conc_cal_point(CH_A, 0, st), 7.0, 1e-4) << t;
        EXPECT_EQ(st, 0);
    }
}

// Denominators that vanish or turn negative.
TEST_F(O2Test, DegenerateDenominators)
{
    int st = -1;
    // Gas point with pressure × value 0: status 3, the slope stays.
    point(CH_A, 0, O2U_GAS_PCT, 0.0f, 70000.0f, 25.0f);
    o2_cal_compute(CH_A, 0, 0, st);
    EXPECT_EQ(st, MS_HIGH);
    EXPECT_NEAR(o2_air_current_work(CH_A), 350.0, 1e-3);
    // Slope × pressure below 3 for the gas content.
    o2_set_slope(CH_A, 2.9f / 1013.0f, st);
    ASSERT_EQ(st, 0);
    EXPECT_FLOAT_EQ(o2_gas_percent(CH_A, 1000.0f, 1013.0f, st), 10000.0f);
    EXPECT_EQ(st, MS_HIGH);
    // A vanishing slope: saturation at its maximum, concentrations 0, each
    // with status 3; a zero slope is refused.
    o2_set_slope(CH_A, 1e-35f, st);
    ASSERT_EQ(st, 0);
    channel_temp(CH_A, 25.0f);
    point(CH_A, 0, O2U_AIR, 100.0f, 70000.0f, 25.0f);
    EXPECT_FLOAT_EQ(o2_sat(CH_A, 25, 70000.0f, 1013.0f, st), 200.0f);
    EXPECT_EQ(st, MS_HIGH);
    EXPECT_FLOAT_EQ(o2_conc(CH_A, 70000.0f, st), 0.0f);
    EXPECT_EQ(st, MS_HIGH);
    EXPECT_FLOAT_EQ(o2_conc_cal_point(CH_A, 0, st), 0.0f);
    EXPECT_EQ(st, MS_HIGH);
    o2_set_slope(CH_A, 0.0f, st);
    EXPECT_EQ(st, MS_HIGH);
    EXPECT_FLOAT_EQ(o2_slope(CH_A), 1e-35f);
    // A negative slope gives the captured point 0 without a status.
    o2_set_slope(CH_A, -1.0f, st);
    EXPECT_FLOAT_EQ(o2_conc_cal_point(CH_A, 0, st), 0.0f);
    EXPECT_EQ(st, 0);
}

// The air-saturation and zero currents through the settings access, on both
// channels, each in its type's block; a non-oxygen type reads and writes
// nothing.
TEST_F(O2Test, SlopeAndZeroThroughTheSettings)
{
    const struct {
        uint8_t ch;
        uint32_t slope_at;
        uint32_t zero_at;
    } rows[] = {
        {CH_A, 696, 688},  // O2 lo block
        {CH_B, 644, 652},  // O2 hi block
    };
    for (const auto& r : rows) {
        int st = -1;
        svc_put_float(r.ch, SID_SLOPE, -80.0f, CQ_O2, st);
        EXPECT_EQ(st, 0);
        svc_put_float(r.ch, SID_OFFSET, -1.5f, CQ_O2, st);
        EXPECT_EQ(st, 0);
        EXPECT_NEAR(svc_get_float(r.ch, SID_SLOPE, CQ_O2, st), -80.0, 1e-4);
        EXPECT_NEAR(svc_get_float(r.ch, SID_OFFSET, CQ_O2, st), -1.5, 1e-6);
        EXPECT_NEAR(image_float(r.slope_at), 80000.0 / 205.5883, 1e-3);
        EXPECT_FLOAT_EQ(image_float(r.zero_at), 1500.0f);
    }
    // The factory defaults store −0.0 zeros and show them as +0.
    svc_reset_scope(RS_CAL_SETTINGS);
    int st = -1;
    for (uint32_t at : {648u, 652u, 688u, 692u})
        EXPECT_TRUE(std::signbit(image_float(at)) && image_float(at) == 0.0f) << at;
    EXPECT_NEAR(image_float(640), SLOPE_HI, 1e-3);
    EXPECT_NEAR(image_float(700), SLOPE_LO, 1e-3);
    EXPECT_EQ(hx::read_image()[828], '\0');
    float z = svc_get_float(CH_B, SID_OFFSET, CQ_O2, st);
    EXPECT_FALSE(std::signbit(z));
    EXPECT_NEAR(svc_get_float(CH_B, SID_SLOPE, CQ_O2, st), -70.0, 1e-4);
    // Not an oxygen type: 0, nothing stored.
    acq_set_type(CH_A, 2);
    const std::string before = hx::read_image();
    svc_put_float(CH_A, SID_SLOPE, -80.0f, CQ_O2, st);
    EXPECT_EQ(svc_get_float(CH_A, SID_SLOPE, CQ_O2, st), 0.0f);
    EXPECT_EQ(hx::read_image(), before);
}

// A calibration accepted by the dispatch and the oxygen settings survive a
// restart.
TEST_F(O2Test, StoredResultSurvivesRestart)
{
    int st = -1;
    const uint32_t code = 0x100004;  // oxygen, channel A
    meas_set_cal_mode(CH_A, 0);      // manual points
    svc_set_cal_type(0);
    svc_set_point_index(0);
    svc_cal_set_point(code, 0, 7.0f, O2U_PPM, st);
    ASSERT_EQ(st, 0);
    o2_set_point_reading(CH_A, 0, 60000.0f, 20.0f);
    o2_set_work_pressure(CH_A, 1013.0f);
    svc_cal_compute(code, 0, 1, st);
    ASSERT_EQ(st, 0);
    float slope = 0.0f, offset = 0.0f;
    svc_cal_slope_offset(code, slope, offset, st);
    const double s = 60000.0 * s_of(20.0) / (0.2095 * (1013.0 - w_of(20.0)) * 7.0);
    EXPECT_NEAR(slope, -s * 205.5883 / 1000.0, 1e-3);
    cal_adjust_choice[CH_A] = CAL_ADJUST;
    svc_cal_accept(code, st);
    ASSERT_EQ(st, 0);
    svc_put_float(CH_B, SID_SALINITY, 35.0f, 0, st);
    svc_put_float(CH_B, SID_O2_PRESSURE_20MA, 3000.0f, 0, st);
    svc_put_byte(CH_B, SID_O2_OPTION_B, 1, st);

    hx::boot(true);
    acq_set_type(CH_A, 4);
    EXPECT_NEAR(o2_slope(CH_A), s, 1e-3);
    EXPECT_FLOAT_EQ(o2_cal_point_value(CH_A, 0), 7.0f);
    EXPECT_FLOAT_EQ(svc_get_float(CH_B, SID_SALINITY, 0, st), 35.0f);
    EXPECT_FLOAT_EQ(svc_get_float(0, SID_O2_PRESSURE_20MA, 0, st), 3000.0f);
    EXPECT_EQ(svc_get_byte(0, SID_O2_OPTION_B, st), 1);
    EXPECT_EQ(svc_get_byte(0, SID_O2_OPTION_A, st), 3);
}

// The saturation table between, at and beyond its rows, as a ppm point's
// fraction; the process pressure from channel B's current input.
TEST_F(O2Test, SaturationTableAndPressureInput)
{
    const struct {
        float t;
        double sat;
    } rows[] = {
        {24.5f, 8.34}, {25.0f, 8.26}, {-10.0f, 19.72}, {-12.0f, 19.72}, {80.005f, 2.88}, {79.5f, 2.93},
    };
    for (const auto& r : rows) {
        int st = -1;
        point(CH_A, 0, O2U_PPM, 4.0f, 1.0f, r.t);
        EXPECT_NEAR(o2_cal_value_fraction(CH_A, 0, st), 4.0 / r.sat, 1e-5) << r.t;
        EXPECT_EQ(st, 0);
    }
    int st = -1;
    svc_put_byte(0, SID_PROCESS_PRESSURE_SOURCE, 1, st);
    svc_put_float(0, SID_O2_PRESSURE_4MA, 0.0f, 0, st);
    svc_put_float(0, SID_O2_PRESSURE_20MA, 2000.0f, 0, st);
    const struct {
        float ma;
        float mbar;
    } inputs[] = {{12.0f, 1000.0f}, {25.0f, 2250.0f}, {2.0f, 0.0f}};
    for (const auto& in : inputs) {
        chan_input[CH_B].aux.store(in.ma);
        EXPECT_FLOAT_EQ(meas_o2_pressure(CH_B, st), in.mbar) << in.ma;
    }
    // Channel A keeps its setting.
    EXPECT_FLOAT_EQ(meas_o2_pressure(CH_A, st), 1013.0f);
}

// Without a readable image a channel's calibration load reports 130 and takes
// its active type's default slope, −0.0 zero and the default point values;
// the settings load takes the settings' defaults.
TEST(O2Load, FailedLoadTakesTheActiveTypesDefaults)
{
    const struct {
        uint8_t type;
        double slope;
    } rows[] = {{3, SLOPE_HI}, {4, SLOPE_LO}, {12, SLOPE_LO}};
    for (const auto& r : rows) {
        sensor_type_active[0].store(r.type);
        int st = -1;
        o2_load(0, 1, st);
        EXPECT_EQ(st, 130) << int(r.type);
        EXPECT_NEAR(o2_slope(0), r.slope, 1e-3) << int(r.type);
        EXPECT_TRUE(std::signbit(o2_zero_current(0)) && o2_zero_current(0) == 0.0f);
        EXPECT_FLOAT_EQ(o2_cal_point_value(0, 0), 100.0f);
        EXPECT_FLOAT_EQ(o2_cal_point_value(0, 1), 0.0f);
    }
    int st = 0;
    o2_set_salinity(1, 35.0f, st);  // RAM set, the write fails
    EXPECT_NE(st, 0);
    o2_load(0, 0, st);
    EXPECT_NE(st, 0);
    EXPECT_FLOAT_EQ(o2_salinity(1), 0.0f);
    EXPECT_FLOAT_EQ(o2_humidity(1), 1.0f);
    EXPECT_FLOAT_EQ(o2_pressure_range(1), 2000.0f);
    EXPECT_EQ(o2_setting_157(0), 3);
}
