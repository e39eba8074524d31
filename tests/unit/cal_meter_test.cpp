// Meter Cal Factors: the constant formatter's edge cases, and the four pages
// (resistance ranges 1 to 3, the RTD input) turned by ENTER, the last one
// returning to the measurement screen.
#include <gtest/gtest.h>

#include <string>

#include "fw_test.h"
#include "services/key.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/cal_meter.h"
#include "ui/ui.h"

namespace {

class CalMeterTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(3);
    }
};

std::string value_text(float v)
{
    char buf[32];
    cal_meter_value_text(v, buf, sizeof buf);
    return buf;
}

// The text of a constant as the service page reads it.
std::string meter_text(uint8_t index, uint8_t sub)
{
    int st = 0;
    return value_text(svc_meter_cal_display(0, index, sub, st));
}

}  // namespace

// Six characters: the decimals that keep four digits, none from 10000 on, a
// '.' appended to a shorter text, "******" beyond the field; a small
// negative value shows as 0.
TEST(CalMeterValue, FormatterEdgeCases)
{
    struct Row {
        float v;
        const char* text;
    } rows[] = {
        {1.5f, "1.5000"},      {0.0f, "0.0000"},       {-5.0f, "-5.000"},     {9999.4f, "9999.4"},
        {10000.0f, "10000."},  {12345.0f, "12345."},   {123456.0f, "123456"}, {999999.4f, "999999"},
        {1000000.0f, "******"}, {-0.00005f, "0.0000"}, {-99999.4f, "-99999"},
        {-99999.6f, "******"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(value_text(r.v), r.text) << r.v;
}

TEST_F(CalMeterTest, PagesTurnedByEnter)
{
    ui_state_stack[0] = ST_MAIN;
    ui_state_stack[1] = ST_MENU_TREE;
    ui_state_depth = 2;
    ui_key_mode = KM_NAV;
    ui_dispatch(ST_MENU_TREE, 0xD00000);  // Service Technician > Meter Cal Factors
    ASSERT_EQ(ui_top_state(), ST_METER_CAL_FACTORS);
    EXPECT_EQ(cal_prompt_focus, 0);
    for (uint8_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        std::string range = "R" + std::to_string(n);
        EXPECT_EQ(hx::find_text(11, "A " + range), 0);
        EXPECT_EQ(hx::find_text(11, "M=" + meter_text(100, n - 1)), 30);
        EXPECT_EQ(hx::find_text(11, "A=" + meter_text(101, n - 1)), 84);
        EXPECT_EQ(hx::row_text(12), "");
        hx::press(KEY_ENTER);
        EXPECT_EQ(cal_prompt_focus, n);
    }
    EXPECT_EQ(hx::find_text(11, "A T"), 0);
    EXPECT_EQ(hx::find_text(12, "A T"), 0);
    EXPECT_EQ(hx::find_text(11, "a=" + meter_text(106, 0)), 30);
    EXPECT_EQ(hx::find_text(11, "b=" + meter_text(107, 0)), 84);
    EXPECT_EQ(hx::find_text(12, "c=" + meter_text(108, 0)), 30);
    // Other keys stay on the page; ENTER on the last one goes home.
    hx::press(KEY_UP);
    EXPECT_EQ(ui_top_state(), ST_METER_CAL_FACTORS);
    hx::press(KEY_ENTER);
    hx::passes(3);
    EXPECT_EQ(ui_state_depth, 1);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
}
