// Calibrations run by keys: temperature calibrations of channel A with one
// and two points and the panel's RTD stepped between them, the result line,
// "Adjust" storing the fields, "Abort", "Calibrate" and ESC storing
// nothing, the configured type restored; a quantity whose calibration is not
// part of the firmware ending in "Calibration Not Done"; a store that fails
// under "Please wait..." reported as such.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "measure/rtd.h"
#include "services/ee.h"
#include "services/key.h"
#include "services/lcd_text.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/cpe.h"
#include "ui/mset.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

// Pt1000 curve (°C to ohm) and the platinum inverse of the temperature
// sensor.
double pt1000(double t)
{
    return 1000.0 * (1.0 + 0.0039078 * t - 5.7804e-7 * t * t);
}

double pt_temp(double r)
{
    double x = r - 1000.0;
    return 0.2558993 * x + 9.6795e-6 * x * x + 7.8947e-10 * x * x * x;
}

// The live reading of row 12 as the entry shows a temperature: one decimal.
std::string live_text(double r)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "T = %.1f  @C", pt_temp(r));
    return buf;
}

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

class CalFlowTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        sim_set_input(0, SIM_RTD, 1100.0f);
        hx::boot(true);
        hx::advance_ms(5000);  // the RTD settles in Auto
        hx::take_posted();
        configured = channel_cfg.sensor_type[0];
    }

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

    static void esc()
    {
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }

    // Types text over the value of the point entry, character by character
    // with UP, moving on with CAL; the cursor is left on the last character.
    static void type(const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            for (int n = 0; n < 13 && cpe_entry.text[i] != text[i]; ++n)
                hx::press(KEY_UP);
            ASSERT_EQ(cpe_entry.text[i], text[i]) << text << " at " << i;
            if (i + 1 < text.size())
                hx::press(KEY_CAL);
        }
    }

    // CAL, "Temperature", its type screen.
    static void open_temperature()
    {
        press(KEY_CAL);
        press(KEY_UP);
        ASSERT_TRUE(hx::row_has_text(12, "Temperature"));
        press(KEY_ENTER);
        ASSERT_EQ(stack(), (Stack{0, 1, ST_OPTION}));
        ASSERT_EQ(hx::row_text(11), "Temperature Calibration");
    }

    // The panel's RTD at r for long enough that the averaged reading follows.
    static void rtd(float r)
    {
        sim_set_input(0, SIM_RTD, r);
        hx::advance_ms(12000);
    }

    // Both points of a temperature calibration: 25 °C at 1100 ohm, then
    // 60 °C at 1250 ohm, up to the result screen.
    static void two_points()
    {
        open_temperature();
        EXPECT_TRUE(hx::row_has_text(12, "2 point"));
        press(KEY_ENTER);
        ASSERT_EQ(stack(), (Stack{0, 1, ST_OPTION, ST_CAL_POINT}));
        EXPECT_EQ(hx::find_text(11, "A Point1 = "), 0);
        EXPECT_EQ(hx::find_text(12, "T = "), 42);  // ends where "Point1 = " ends
        type("25.00");
        press(KEY_ENTER);
        EXPECT_FLOAT_EQ(rtd_state[0].cal_point_temp[0], 25.0f);
        EXPECT_EQ(hx::find_text(11, "A Point2 = "), 0);
        rtd(1250.0f);
        type("60.00");
        press(KEY_ENTER);
        ASSERT_EQ(stack(), (Stack{0, 1, ST_OPTION, ST_CAL_POINT, ST_CAL_RESULT}));
    }

    uint8_t configured = 0;
};

}  // namespace

// Two points, then "Adjust": the result line shows the multiplier and
// adder by the Pt1000 curve; after "Please wait..." "Calibration
// Successful", the five fields in the image, the re-install prompt, home.
TEST_F(CalFlowTest, TwoPointTemperatureCalibrationIsStored)
{
    // The live reading follows the panel while the point entry is open.
    open_temperature();
    press(KEY_ENTER);
    for (float r : {1250.0f, 1100.0f}) {
        rtd(r);
        EXPECT_TRUE(hx::row_has_text(12, live_text(r))) << hx::row_text(12);
    }
    esc();

    two_points();
    const double s = (pt1000(60.0) - pt1000(25.0)) / (1250.0 - 1100.0);
    const double a = pt1000(25.0) - s * 1100.0;
    std::string line = hx::row_text(11);
    EXPECT_EQ(line.substr(0, 7), "Temp M=");
    EXPECT_EQ(line.find("A="), 24u - 9u);  // label 4 characters, "A=" at 24 + 66
    EXPECT_NEAR(field_value(line, "M="), s, 2e-5) << line;
    EXPECT_NEAR(field_value(line, "A="), a, 2e-3) << line;
    EXPECT_EQ(hx::find_text(12, "Save"), 0);
    EXPECT_EQ(hx::find_text(12, "Adjust"), 30);
    EXPECT_TRUE(lcd_blink.active && lcd_blink.x == 30 && std::string(lcd_blink.text) == "Adjust");
    for (const char* answer : {"Calibrate", "Abort", "Adjust"}) {
        hx::press(KEY_UP);
        EXPECT_EQ(hx::find_text(12, answer), 30) << answer;
    }

    hx::press(KEY_ENTER);
    hx::passes(2);
    EXPECT_TRUE(hx::row_has_text(12, "Please wait..."));
    EXPECT_EQ(ui_key_mode, KM_KEYS_OFF);
    hx::passes(105);
    EXPECT_TRUE(hx::row_has_text(12, "Calibration Successful"));
    EXPECT_FLOAT_EQ(image_float(RTD_EE_POINT0), 25.0f);
    EXPECT_FLOAT_EQ(image_float(RTD_EE_POINT1), 60.0f);
    EXPECT_NEAR(image_float(RTD_EE_SLOPE), s, 1e-5);
    EXPECT_NEAR(image_float(RTD_EE_PT_OFFSET), a, 2e-3);
    EXPECT_EQ(ui_top_state(), ST_REINSTALL);
    hx::advance_ms(4000);
    EXPECT_TRUE(hx::row_has_text(11, "Re-install sensor"));
    hx::press(KEY_ENTER);
    hx::advance_ms(1500);
    EXPECT_EQ(stack(), (Stack{0}));

    // The calibration has ended: the configured type, no marked channel, no
    // entry flag; the channel reads the reference temperature.
    EXPECT_EQ(acq_active_type(0), configured);
    EXPECT_EQ(cal_hold_channel, uint32_t{CH_NONE});
    EXPECT_EQ(cal_entry_flag[0], 0);
    EXPECT_EQ(cal_menu_open, 0);
    int st = -1;
    rtd(1100.0f);
    EXPECT_NEAR(meas_temperature(0, st), 25.0, 2e-3);
    rtd(1250.0f);
    EXPECT_NEAR(meas_temperature(0, st), 60.0, 2e-3);
}

// One point, on the slope or on the offset: the value typed at 1100 ohm.
TEST_F(CalFlowTest, OnePointTemperatureCalibration)
{
    struct Case {
        const char* target;
        int target_ups;
        double slope, offset;
    } cases[] = {
        {"Slope", 0, pt1000(25.0) / 1100.0, 0.0},
        {"Offset", 1, 1.0, pt1000(25.0) - 1100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        esc();
        open_temperature();
        EXPECT_EQ(hx::row_text(12), "Type = 2 point         $");
        press(KEY_INFO);
        EXPECT_TRUE(hx::row_has_text(12, "1 point"));
        EXPECT_TRUE(hx::row_has_text(12, "Slope"));  // the target shows with one point
        press(KEY_CAL);
        press(KEY_UP, c.target_ups);
        EXPECT_TRUE(hx::row_has_text(12, c.target));
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
        EXPECT_EQ(cal_type, 0);
        EXPECT_EQ(cal_one_point_target, c.target_ups);
        type("25.00");
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_CAL_RESULT);
        std::string line = hx::row_text(11);
        EXPECT_NEAR(field_value(line, "M="), c.slope, 2e-5) << line;
        EXPECT_NEAR(field_value(line, "A="), c.offset, 2e-4) << line;
        press(KEY_ENTER);
        hx::passes(105);
        EXPECT_TRUE(hx::row_has_text(12, "Calibration Successful"));
        EXPECT_NEAR(image_float(RTD_EE_SLOPE), c.slope, 1e-5);
        EXPECT_NEAR(image_float(RTD_EE_PT_OFFSET), c.offset, 2e-4);
        hx::advance_ms(6000);
    }
}

// "Abort", "Calibrate" on channel A, and ESC on the result screen or on the
// point entry store nothing and end the calibration.
TEST_F(CalFlowTest, AbortCalibrateAndEscStoreNothing)
{
    const std::string image = hx::read_image();
    struct Case {
        const char* what;
        int answer_ups;  // -1: ESC on the result, -2: ESC on the point entry
        Stack after;
    } cases[] = {
        {"Abort", 2, {0, ST_REINSTALL}},
        {"Calibrate", 1, {0, ST_REINSTALL}},
        {"ESC on the result", -1, {0}},
        {"ESC on the point", -2, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        esc();
        if (c.answer_ups == -2) {
            open_temperature();
            press(KEY_ENTER);
            type("25.00");
            press(KEY_ENTER);
            ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
            esc();
        } else {
            rtd(1100.0f);
            two_points();
            if (c.answer_ups < 0) {
                esc();
            } else {
                press(KEY_UP, c.answer_ups);
                press(KEY_ENTER);
            }
        }
        EXPECT_EQ(stack(), c.after);
        hx::passes(110);
        EXPECT_FALSE(hx::row_has_text(12, "Calibration Successful"));
        if (c.after.size() > 1) {
            // The re-install prompt, then the measurement screen.
            hx::advance_ms(2000);
            hx::press(KEY_ENTER);
            hx::advance_ms(1500);
        }
        EXPECT_EQ(stack(), (Stack{0}));
        EXPECT_EQ(hx::read_image(), image);
        int st = 0;
        EXPECT_EQ(rtd_slope(0, st), 1.0f);
        EXPECT_EQ(rtd_offset(0, st), 0.0f);
        EXPECT_EQ(acq_active_type(0), configured);
        EXPECT_EQ(cal_entry_flag[0], 0);
    }
}

// ENTER on the page arrow of the point entry: from the second point back to
// the first, from the first back to the type screen.
TEST_F(CalFlowTest, ArrowOfThePointEntryGoesBack)
{
    open_temperature();
    press(KEY_ENTER);
    press(KEY_ENTER);  // point 1 taken as it stands
    ASSERT_TRUE(hx::row_has_text(11, "Point2 = "));
    press(KEY_MENU);
    ASSERT_EQ(cpe_entry.cursor, CPE_ARROW);
    press(KEY_ENTER);
    EXPECT_TRUE(hx::row_has_text(11, "Point1 = "));
    EXPECT_EQ(cpe_entry.cursor, CPE_ARROW);
    EXPECT_EQ(ui_top_state(), ST_CAL_POINT);
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 1, ST_OPTION}));
    EXPECT_EQ(hx::row_text(11), "Temperature Calibration");
}

// Conductivity of the inductive cell: Cal Compensation first, then its type
// screen and the point entry; the dispatch refuses the point (the panel
// gives no cell resistance, so there is no reading to take): "Calibration
// Not Done", nothing stored.
TEST_F(CalFlowTest, UnbuiltQuantityEndsCalibrationNotDone)
{
    const std::string image = hx::read_image();
    meas_set_cal_comp_coeff(0.0215f);
    press(KEY_CAL);
    press(KEY_ENTER);  // "Conductivity"
    ASSERT_EQ(stack(), (Stack{0, 1, ST_CAL_COMPENSATION}));
    EXPECT_EQ(hx::row_text(11), "Cal Compensation");
    EXPECT_EQ(hx::find_text(12, "Standard"), 0);
    // A linear mode shows its coefficient in %/°C; a digit is edited.
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(12), "Lin 25@C = 02.15 %/@C  $");
    press(KEY_CAL);
    EXPECT_EQ(mset_cc_cursor, MSET_CC_DIGITS);
    press(KEY_UP);
    EXPECT_TRUE(hx::row_has_text(12, "12.15"));
    press(KEY_CAL, 2);  // over the point to the last but one digit
    EXPECT_EQ(mset_cc_digit, 3);
    press(KEY_ENTER);
    EXPECT_EQ(meas_cal_comp_mode(), 4u);
    EXPECT_NEAR(meas_cal_comp_coeff(), 0.1215f, 1e-6f);

    ASSERT_EQ(stack(), (Stack{0, 1, ST_CAL_COMPENSATION, ST_OPTION}));
    EXPECT_EQ(hx::find_text(11, "Conductivity"), 0);
    EXPECT_TRUE(hx::row_has_text(12, "1 point"));
    press(KEY_UP);
    EXPECT_TRUE(hx::row_has_text(12, "Zero point"));  // channel A's second choice
    press(KEY_ENTER);
    EXPECT_EQ(cal_type, 0);
    EXPECT_EQ(cal_one_point_target, 1);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    EXPECT_TRUE(hx::row_has_text(11, "S/cm"));
    EXPECT_TRUE(hx::row_has_text(12, "C = *****"));  // no live conductivity to show
    press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_CAL_NOT_DONE);
    EXPECT_EQ(hx::row_text(11), "Calibration Not Done");
    EXPECT_EQ(hx::row_text(12), "Press ENTER to Exit");
    EXPECT_EQ(ui_key_mode, KM_ENTER_ONLY);
    press(KEY_ENTER);
    hx::advance_ms(3000);
    EXPECT_TRUE(hx::row_has_text(11, "Re-install sensor"));
    EXPECT_EQ(hx::read_image(), image);
}

// A store that fails while "Please wait..." shows ends in "Calibration Not
// Done", not in "Calibration Successful".
TEST_F(CalFlowTest, AFailedStoreIsReportedAsNotDone)
{
    two_points();
    // The image can no longer be written.
    std::filesystem::remove(EE_FILE_NAME);
    std::filesystem::create_directory(EE_FILE_NAME);
    press(KEY_ENTER);  // "Adjust"
    EXPECT_TRUE(hx::row_has_text(12, "Please wait..."));
    for (int i = 0; i < 110; ++i) {
        hx::passes(1);
        ASSERT_FALSE(hx::row_has_text(12, "Calibration Successful")) << i;
    }
    EXPECT_EQ(ui_top_state(), ST_CAL_NOT_DONE);
    EXPECT_EQ(hx::row_text(11), "Calibration Not Done");
}
