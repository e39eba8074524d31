// Sensor calibrations run by keys from the CAL key: the conductivity cell
// of channel A on one point with the panel's cell resistance, its stored
// constant and reading kept after a second start; a two-point pH
// calibration on buffers recognised at two temperatures; an oxygen ppm
// calibration read back at three temperatures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/cond_settings.h"
#include "measure/meas.h"
#include "measure/ph.h"
#include "measure/ph_buf.h"
#include "services/key.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cpe.h"
#include "ui/ui.h"

namespace {

using Stack = std::vector<uint8_t>;

float image_float(uint32_t offset)
{
    std::string b = hx::read_image().substr(offset, 4);
    float v = 0.0f;
    std::memcpy(&v, b.data(), 4);
    return v;
}

// The number after a field name on a text row ("M=", "A=").
double field_value(const std::string& row, const std::string& name)
{
    size_t at = row.find(name);
    if (at == std::string::npos)
        return NAN;
    return std::strtod(row.c_str() + at + name.size(), nullptr);
}

class QuantityFlowTest : public FwTest {
protected:
    static Stack stack()
    {
        return Stack(ui_state_stack, ui_state_stack + ui_state_depth);
    }

    static void press(uint8_t key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            hx::press(key);
        hx::passes(2);
    }

    // "Adjust" on the result screen, the store, the re-install prompt, home.
    static void adjust_and_home()
    {
        ASSERT_EQ(ui_top_state(), ST_CAL_RESULT);
        press(KEY_ENTER);
        hx::passes(105);
        EXPECT_TRUE(hx::row_has_text(12, "Calibration Successful"));
        hx::advance_ms(4000);
        EXPECT_TRUE(hx::row_has_text(11, "Re-install sensor"));
        hx::press(KEY_ENTER);
        hx::advance_ms(1500);
        EXPECT_EQ(stack(), (Stack{0}));
    }

    // The cursor of the point entry onto position pos (CAL moves right).
    static void cursor_to(int pos)
    {
        for (int n = 0; n < 12 && cpe_entry.cursor != pos; ++n)
            press(KEY_CAL);
        ASSERT_EQ(cpe_entry.cursor, pos);
    }

    // Types text over the entry's digits with UP.
    static void type(const char* text)
    {
        for (int i = 0; text[i] != 0; ++i) {
            cursor_to(i);
            for (int n = 0; n < 13 && cpe_entry.text[i] != text[i]; ++n)
                press(KEY_UP);
            ASSERT_EQ(cpe_entry.text[i], text[i]) << text << " at " << i;
        }
    }

};

// Pt1000 resistance at t °C.
float pt1000(float t)
{
    return 1000.0f * (1.0f + 3.9083e-3f * t - 5.775e-7f * t * t);
}

}  // namespace

// The cell of channel A (inductive, the default) in the 1413 uS/cm solution
// at 100 ohm: the entry offers the stored first reference; ENTER takes it,
// the result line shows K = R0 / E0 = 100 / 707.7141 = 0.1413 /cm, "Adjust"
// stores it; the line reads the solution back, also after a second start.
TEST_F(QuantityFlowTest, ConductivityOnePointOnChannelAByKeys)
{
    sim_set_input(0, SIM_RTD, 1100.0f);
    sim_set_input(0, SIM_OHM, 100.0f);
    hx::boot(true);
    hx::advance_ms(5000);
    ASSERT_EQ(acq_active_type(0), SENSOR_COND_IND);
    int st = -1;
    meas_set_cal_comp_mode(0);        // references as they are
    svc_put_byte(0, SID_COMP_MODE, 0, st);  // the line uncompensated
    acq_configure_slot(0, CH_A, 1);   // S/cm
    const float k_before = cond_cell_constant(0);

    press(KEY_CAL);
    ASSERT_TRUE(hx::row_has_text(12, "Conductivity"));
    press(KEY_ENTER);
    ASSERT_EQ(hx::row_text(11), "Cal Compensation");
    press(KEY_ENTER);
    ASSERT_EQ(hx::row_text(11), "Conductivity Calibration");
    EXPECT_TRUE(hx::row_has_text(12, "1 point"));
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    EXPECT_TRUE(hx::row_has_text(11, "1.413 m S/cm")) << hx::row_text(11);
    // The live value follows the panel with the constant in use.
    hx::advance_ms(15000);
    char live[32];
    std::snprintf(live, sizeof live, "C = %.2f mS/cm", k_before / 100.0f * 1000.0f);
    EXPECT_TRUE(hx::row_has_text(12, live)) << hx::row_text(12);
    press(KEY_ENTER);
    const double k = 100.0 / 707.7141;
    std::string line = hx::row_text(11);
    EXPECT_NEAR(field_value(line, "M="), k, 1e-5) << line;
    EXPECT_NEAR(field_value(line, "A="), 0.0, 1e-5) << line;
    EXPECT_EQ(cond_cell_constant(0), k_before);  // nothing before the accept
    adjust_and_home();
    EXPECT_NEAR(image_float(COND_EE_CONSTANT), k, 1e-6);
    EXPECT_NEAR(image_float(COND_EE_POINT_REF), 707.7141, 1e-2);
    EXPECT_EQ(acq_active_type(0), SENSOR_COND_IND);

    hx::advance_ms(20000);
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_status[0], 0);
    EXPECT_NEAR(d.line_value[0], 1413e-6, 1413e-6 * 1e-4);

    // A second start keeps the constant: 250 ohm reads K / 250.
    sim_set_input(0, SIM_OHM, 250.0f);
    hx::boot(true);
    hx::advance_ms(25000);
    EXPECT_NEAR(cond_cell_constant(0), k, 1e-6);
    EXPECT_EQ(acq_slot_param(0), 1);
    EXPECT_EQ(d.line_status[0], 0);
    EXPECT_NEAR(d.line_value[0], k / 250.0, k / 250.0 * 1e-4);
}

// Channel A configured pH, an electrode of slope 95 % and offset 5 mV at
// the isothermal point 7: two points on the buffers of set 0 recognised at
// 20 °C (7.02) and at 30 °C (4.01), each taken when the potential is stable;
// "Adjust" stores slope and offset, and the line reads pH 9 at 40 °C.
TEST_F(QuantityFlowTest, PhTwoPointOnRecognisedBuffersByKeys)
{
    auto mv_of = [](double ph, double t) { return 5.0 - 0.95 * (54.2 + 0.1984 * t) * (ph - 7.0); };
    sim_set_input(0, SIM_RTD, pt1000(20.0f));
    sim_set_input(0, SIM_VOLT, static_cast<float>(mv_of(7.02, 20.0)));
    hx::boot(true);
    channel_cfg.sensor_type[0] = 0;
    acq_set_type(0, 0);
    hx::advance_ms(10000);

    press(KEY_CAL);
    ASSERT_TRUE(hx::row_has_text(12, "Channel A pH"));
    press(KEY_ENTER);
    ASSERT_EQ(hx::row_text(11), "pH  Calibration");
    EXPECT_TRUE(hx::row_has_text(12, "2 point"));
    press(KEY_ENTER);
    EXPECT_TRUE(hx::row_has_text(12, "Sensor is in Buffer 1"));
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    hx::advance_ms(30000);  // taken once stable
    ASSERT_TRUE(hx::row_has_text(12, "Sensor is in Buffer 2")) << hx::row_text(12);
    EXPECT_NEAR(ph_cal_buffer(0, 0), 7.02f, 1e-4f);

    sim_set_input(0, SIM_RTD, pt1000(30.0f));
    sim_set_input(0, SIM_VOLT, static_cast<float>(mv_of(4.01, 30.0)));
    hx::advance_ms(30000);
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    hx::advance_ms(30000);
    ASSERT_EQ(ui_top_state(), ST_CAL_RESULT) << hx::row_text(12);
    EXPECT_NEAR(ph_cal_buffer(0, 1), 4.01f, 1e-4f);
    // Slope in %, zero point IP + offset / (59.16 x slope) in pH.
    std::string line = hx::row_text(11);
    EXPECT_NEAR(field_value(line, "S="), 95.0, 0.1) << line;
    EXPECT_NEAR(field_value(line, "Z="), 7.0 + 5.0 / (59.16 * 0.95), 2e-3) << line;
    adjust_and_home();
    EXPECT_NEAR(ph_slope_pct(0), 95.0f, 0.02f);
    EXPECT_NEAR(ph_offset(0), 5.0f, 0.02f);
    EXPECT_NEAR(image_float(PH_EE_SLOPE), 0.95f, 2e-4f);
    EXPECT_NEAR(image_float(PH_EE_OFFSET), 5.0f, 0.02f);

    acq_configure_slot(0, CH_A, 14);
    sim_set_input(0, SIM_RTD, pt1000(40.0f));
    sim_set_input(0, SIM_VOLT, static_cast<float>(mv_of(9.0, 40.0)));
    hx::advance_ms(30000);
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_status[0], 0);
    EXPECT_NEAR(d.line_value[0], 9.0f, 5e-3f);
}

// Channel A configured O2 lo: a one-point slope calibration on a solution
// of 8 ppm, run at 25 °C and at two other temperatures, each stored with
// "Adjust"; the ppm line then reads 8 ppm at the point's temperature.
TEST_F(QuantityFlowTest, OxygenPpmCalibrationReadsBackByKeys)
{
    sim_set_input(0, SIM_NA, -350.0f);
    hx::boot(true);
    int st = -1;
    channel_cfg.sensor_type[0] = 4;
    acq_set_type(0, 4);
    meas_set_temp_source(0, TS_MANUAL, st);
    acq_configure_slot(0, CH_A, 22);  // ppm
    const DisplayConfig& d = channel_cfg.display_cfg;
    for (float t : {25.0f, 10.0f, 40.0f}) {
        SCOPED_TRACE(t);
        meas_set_manual_temp(0, t, st);
        hx::advance_ms(5000);
        press(KEY_CAL);
        ASSERT_TRUE(hx::row_has_text(12, "Channel A Oxygen"));
        press(KEY_ENTER);
        ASSERT_TRUE(hx::row_has_text(12, "1 point Slope"));
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
        cursor_to(6);  // the unit: %sat, mg/L, ppm
        press(KEY_UP, 2);
        ASSERT_TRUE(hx::row_has_text(11, "ppm"));
        type("8.000");
        hx::advance_ms(80000);  // the oxygen point waits for a stable current
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_CAL_RESULT) << hx::row_text(12);
        adjust_and_home();
        hx::advance_ms(20000);
        EXPECT_EQ(d.line_status[0], 0);
        EXPECT_NEAR(d.line_value[0], 8.0f, 2e-3f);
    }
}
