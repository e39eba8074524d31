// The calibration result line on row 11: the label of the calibrated
// quantity (with the Russian and Japanese temperature labels), the field
// names and both values at their columns for conductivity, resistivity,
// temperature, pH with the slope in % or mV/pH, oxygen, the optical sensor
// and mV; the '.' appended to a short value and overdrawn by the mV/pH unit;
// the values too large for their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "measure/ph.h"
#include "settings/svc.h"
#include "ui/cpe.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/cal_menu.h"
#include "ui/cal_result.h"

namespace {

class CalResultTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(3);
    }

    // Draws the line of code for a channel of sensor type t on a clear row.
    static void draw(uint32_t code, uint8_t t, float slope, float zero)
    {
        channel_cfg.sensor_type[(code >> 12) & 1] = t;
        cal_code = code;
        lcd_clear_rect(11, 0, LCD_WIDTH);
        cal_draw_result_line(code, slope, zero);
    }

    static std::string ui_text(uint8_t group, uint8_t item, uint8_t lang)
    {
        char buf[TXT_BUF_LEN];
        txt_copy(txt_offset(group, item, lang), buf);
        return buf;
    }
};

struct At {
    std::string text;
    int x;
};

// Row 11 shows text from column x: the columns of the text drawn on a
// scratch row match.
bool text_at(const std::string& text, int x)
{
    uint8_t saved[LCD_WIDTH];
    std::memcpy(saved, lcd_frame, LCD_WIDTH);
    lcd_clear_rect(0, 0, LCD_WIDTH);
    int n = 6 * lcd_draw_text(0, x, text.c_str());
    bool same = x + n <= LCD_WIDTH && std::memcmp(lcd_frame + x, lcd_frame + 11 * LCD_WIDTH + x, n) == 0;
    std::memcpy(lcd_frame, saved, LCD_WIDTH);
    return same;
}

void expect_row(const std::vector<At>& texts, const char* what)
{
    for (const At& a : texts)
        EXPECT_TRUE(text_at(a.text, a.x)) << what << ": \"" << a.text << "\" at " << a.x << " in \""
                                          << hx::row_text(11) << "\"";
}

}  // namespace

// Label width w: the first field name at w + 6, its value at w + 18; the
// second at w + 72 (w + 66 for temperature), its value 12 further.
TEST_F(CalResultTest, MultiplierAndAdderLines)
{
    sys_settings.ui_language = LANG_ENGLISH;
    draw(0x100002, 8, 0.9876f, 12.5f);  // conductivity, channel A
    expect_row({{"C", 0}, {"M=", 12}, {"0.98760", 24}, {"A=", 78}, {"12.5000", 90}}, "conductivity");
    draw(0x101003, 1, 123456.0f, -3.0f);  // resistivity, channel B: a short value gets its '.'
    expect_row({{"R", 0}, {"M=", 12}, {"123456.", 24}, {"A=", 78}, {"-3.0000", 90}}, "resistivity");
    draw(0x100001, 8, 1.0001f, -2.5f);  // temperature
    expect_row({{"Temp", 0}, {"M=", 30}, {"1.00010", 42}, {"A=", 90}, {"-2.5000", 102}}, "temperature");
    draw(0x100002, 8, 1e6f, -100000.0f);  // beyond seven characters
    expect_row({{"*******", 24}, {"*******", 90}}, "too large");
    draw(0x100002, 8, 999999.0f, -99999.0f);
    expect_row({{"999999.", 24}, {"-99999.", 90}}, "largest");
}

TEST_F(CalResultTest, TemperatureLabelInRussianAndJapanese)
{
    sys_settings.ui_language = LANG_RUSSIAN;
    draw(0x100001, 8, 1.0001f, -2.5f);
    expect_row({{"Bpem", 0}, {ui_text(90, 6, LANG_RUSSIAN), 30}, {"1.00010", 42}, {ui_text(90, 7, LANG_RUSSIAN), 90}},
               "Russian");
    sys_settings.ui_language = LANG_JAPANESE;
    draw(0x100001, 8, 1.0001f, -2.5f);
    std::string label = ui_text(2, 5, LANG_JAPANESE);
    int w = 6 * static_cast<int>(label.size());
    expect_row({{label, 0}, {ui_text(90, 6, LANG_JAPANESE), w + 6}, {"1.00010", w + 18}, {"-2.5000", w + 78}},
               "Japanese");
}

// pH of a pH sensor on channel B: slope in % at w + 18 with "%" at w + 54,
// or in mV/pH with the unit at w + 42 over the value's appended '.'; the
// zero (in pH or mV) at w + 84, 6 further with mV/pH, its unit at w + 120.
TEST_F(CalResultTest, PhSlopeInPercentAndMvPerPh)
{
    sys_settings.ui_language = LANG_ENGLISH;
    cfg_set_slope_unit(0, 0);
    cfg_set_offset_unit(0, 0);
    draw(0x101000, 0, 98.5f, 7.02f);
    expect_row({{"pH", 0}, {"S=", 18}, {"98.50", 30}, {"%", 66}, {"Z=", 84}, {"7.020", 96}, {"pH", 132}}, "%");
    draw(0x101000, 0, 1234.0f, 7.0f);  // no decimals from 1000 on: "1234."
    expect_row({{"1234.", 30}, {"%", 66}}, "% without decimals");
    draw(0x101000, 0, 100000.0f, -9999.2f);
    expect_row({{"*****", 30}, {"*****", 96}}, "% too large");

    cfg_set_slope_unit(0, 1);
    cfg_set_offset_unit(0, 1);
    draw(0x101000, 13, 58.27f, -12.3f);  // pH/pNa alike
    expect_row({{"S=", 18}, {"58.3mV/pH", 30}, {"Z=", 90}, {"-12.3", 102}, {"mV", 132}}, "mV/pH");
    EXPECT_FALSE(text_at("58.3.", 30));
    cfg_set_slope_unit(0, 0);
    cfg_set_offset_unit(0, 0);
}

// Oxygen currents in nA (six characters), the optical sensor's two points
// at x 48 and 102, and an mV calibration with the seven-character values.
TEST_F(CalResultTest, OxygenOpticalAndMv)
{
    sys_settings.ui_language = LANG_ENGLISH;
    draw(0x100004, 3, -1234.4f, 1e-11f);
    expect_row({{"O2", 0}, {"S=", 18}, {"-1234.", 30}, {"nA", 66}, {"Z=", 84}, {"0.0000", 96}, {"nA", 132}}, "O2 hi");
    draw(0x100004, 4, -345.678f, -0.25f);
    expect_row({{"-345.7", 30}, {"-0.250", 96}}, "O2 lo");
    draw(0x10100B, 7, 0.0f, 99.0f);
    expect_row({{"O2", 0}, {"P100=", 18}, {"0.00", 48}, {"P0=", 84}, {"99.00", 102}}, "optical");
    draw(0x10101D, 0, 1.0f, -25.5f);  // ORP of a pH sensor
    expect_row({{"mV", 0}, {"S=", 18}, {"1.00000", 30}, {"Z=", 84}, {"-25.500", 96}}, "ORP");
}

// A two-point pH calibration of channel B through the dispatch (an
// electrode of slope 95 % and offset 5 mV at an isothermal point of 7),
// then the result screen: 95.00 % and the zero point 7 + 5 / (59.16 × 0.95)
// = 7.089 pH; in mV/pH 0.95 × 59.16 = 56.2 and the offset 5.000 mV.
TEST_F(CalResultTest, AfterAPhCalibration)
{
    constexpr uint32_t PH_B = 0x101000;
    sys_settings.ui_language = LANG_ENGLISH;
    channel_cfg.sensor_type[1] = 0;
    sensor_type_active[1].store(0);
    meas_set_cal_mode(1, 1);
    svc_set_cal_type(1);
    auto mv_of = [](float ph, float t) { return 5.0f - 0.95f * (54.2f + 0.1984f * t) * (ph - 7.0f); };
    const float buffers[2][2] = {{7.02f, 20.0f}, {4.01f, 30.0f}};  // buffer set 0 at 20 and 30 °C
    for (uint32_t p = 0; p < 2; ++p) {
        chan_input[1].primary.store(mv_of(buffers[p][0], buffers[p][1]) / 1000.0f);
        chan_input[1].potential_status.store(0);
        chan_input[1].temperature.store(buffers[p][1]);
        chan_input[1].temperature_status.store(0);
        acq_reset_cal_filters();
        int st = -1;
        for (int i = 0; i < 10; ++i) {
            svc_cal_live_value(PH_B, 0, st);
            acq_cal_filters_push(1);
        }
        float shown = 0.0f;
        svc_cal_point_value(PH_B, p, shown, st);
        svc_cal_set_point(PH_B, p, 0.0f, 0, st);
        ASSERT_EQ(st, 0) << p;
    }
    cal_code = PH_B;
    cpe_point = 1;
    for (uint8_t units : {0, 1}) {
        // The display units as stored, then the menus' copies taken from them.
        int st = 0;
        svc_put_byte(0, SID_SLOPE_UNIT, units, st);
        svc_put_byte(0, SID_OFFSET_UNIT, units, st);
        ASSERT_EQ(st, 0);
        cfg_begin_edit();
        ASSERT_EQ(cfg_get_slope_unit(0), units);
        lcd_clear_rect(11, 0, LCD_WIDTH);
        cal_menu_show(CMK_RESULT, 0);
        if (units == 0)
            expect_row({{"pH", 0}, {"S=", 18}, {"95.00", 30}, {"%", 66}, {"Z=", 84}, {"7.089", 96}, {"pH", 132}},
                       "% and pH");
        else
            expect_row({{"S=", 18}, {"56.2mV/pH", 30}, {"Z=", 90}, {"5.000", 102}, {"mV", 132}}, "mV/pH and mV");
    }
}
