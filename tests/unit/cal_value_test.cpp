// The calibration value display by calibration code: decimals from the
// kind's digits, the range marks, the autoranged prefix with its hysteresis,
// the units and their columns, a value beyond ±1e12 shown as 1, a process
// calibration not yet running drawing no unit, and the output codes drawing
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fw_test.h"
#include "measure/meas.h"
#include "services/lcd.h"
#include "services/fmt.h"
#include "services/lcd_text.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/cal_value.h"
#include "ui/cpe.h"

namespace {

constexpr int X = 48;

class CalValueTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(3);
        cal_type = 0;
        cal_in_progress = 0;
    }
};

// Row 12 shows text from column x (compared column by column with the text
// drawn on a scratch row).
bool text_at(const std::string& text, int x)
{
    uint8_t saved[LCD_WIDTH];
    std::memcpy(saved, lcd_frame, LCD_WIDTH);
    lcd_clear_rect(0, 0, LCD_WIDTH);
    int n = 6 * lcd_draw_text(0, x, text.c_str());
    bool same = x + n <= LCD_WIDTH && std::memcmp(lcd_frame + x, lcd_frame + 12 * LCD_WIDTH + x, n) == 0;
    std::memcpy(lcd_frame, saved, LCD_WIDTH);
    return same;
}

bool blank(int x, int width)
{
    for (int i = x; i < x + width; ++i)
        if (lcd_frame[12 * LCD_WIDTH + i] != 0)
            return false;
    return true;
}

struct Row {
    const char* what;
    uint8_t kind;
    uint32_t code;
    float value;
    uint8_t status;
    uint32_t unit;
    const char* number;  // at X, "" none
    const char* unit_text;
    int unit_x;          // from X; -1 none
    const char* prefix;  // at X + prefix_x, "" none
    int prefix_x;
};

}  // namespace

TEST_F(CalValueTest, ValuesByCode)
{
    meas_set_cal_comp_mode(1);
    const Row rows[] = {
        {"pH at most 2 decimals", 18, 0x100000, 7.0123f, 0, 0, "7.01", "pH", 36, "", 0},
        {"pH beyond 1e12 shows 1", 18, 0x101000, 5e12f, 0, 0, "1.00", "pH", 36, "", 0},
        {"pH over range", 18, 0x100000, 100000.0f, 0, 0, "*****", "pH", 36, "", 0},
        {"pH under range", 18, 0x100000, -10000.0f, 0, 0, "_____", "pH", 36, "", 0},
        {"temperature at most 1 decimal", 19, 0x100001, 25.06f, 0, 0, "25.1", "@C", 36, "", 0},
        {"conductivity in micro", 21, 0x100002, 0.0009995f, 0, 0, "999.5", "S/cm", 42, "{", 36},
        {"conductivity past the micro margin", 21, 0x100002, 0.00099996f, 0, 0, "1.000", "S/cm", 42, "m", 36},
        {"conductivity over 100000 in its prefix", 21, 0x100002, 100000.0f, 0, 0, "*****", "S/cm", 42, "", 0},
        {"conductivity marked by the reading", 21, 0x101002, 0.5f, 3, 0, "*****", "S/cm", 42, "", 0},
        {"resistivity in kilo", 20, 0x100003, 1500.0f, 0, 0, "1.500", "^-cm", 42, "K", 36},
        {"oxygen %sat", 22, 0x100004, 98.76f, 0, 0, "98.8", "%sat", 36, "", 0},
        {"oxygen mg/L", 22, 0x101004, 8.123f, 0, 1, "8.12", "mg/L", 36, "", 0},
        {"ozone ppb", 23, 0x100005, 12.36f, 0, 0, "12.4", "ppb", 36, "", 0},
        {"ozone {g/l", 23, 0x100005, 12.346f, 0, 1, "12.35", "{g/l", 36, "", 0},
        {"mV", 24, 0x100008, -123.4f, 0, 0, "-123", "mV", 36, "", 0},
        {"ORP", 26, 0x10101D, 250.0f, 0, 0, "250", "mV", 36, "", 0},
        {"optical %AIR", 25, 0x10100B, 98.766f, 0, 0, "98.77", "%AIR", 36, "", 0},
        {"optical ppmgas", 25, 0x10100B, 12.6f, 0, 7, "13", "ppmgas", 36, "", 0},
        {"optical mbar", 25, 0x10100B, 12.25f, 0, 6, "12.3", "mbar", 36, "", 0},
        {"meter voltage", 6, 0x100016, 1.2345f, 0, 0, "1.2345", "V", 42, "", 0},
        {"meter current", 7, 0x100017, -250.0f, 0, 0, "-250.0", "nA", 42, "", 0},
        {"meter resistance in kilo", 0, 0x100010, 1500.0f, 0, 0, "1.5000", "^", 48, "K", 42},
        {"meter resistance past its margin", 0, 0x100012, 999.996f, 0, 0, "1.0000", "^", 48, "K", 42},
        {"meter resistance in ohm", 5, 0x100015, 999.99f, 0, 0, "999.99", "^", 48, " ", 42},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        cpe_kind = r.kind;
        lcd_fill_rect(12, 0, LCD_WIDTH, 1, 0xFF);  // the clear of the field is seen
        CalPointValue v{r.code, r.value, r.status, r.unit};
        cal_draw_point_value(12, X, v, 0);
        EXPECT_TRUE(text_at(r.number, X)) << hx::row_text(12);
        if (r.unit_x >= 0) {
            EXPECT_TRUE(text_at(r.unit_text, X + r.unit_x)) << hx::row_text(12);
        }
        if (r.prefix[0] != 0) {
            EXPECT_TRUE(text_at(r.prefix, X + r.prefix_x)) << hx::row_text(12);
        } else if (r.unit_x == 42) {
            EXPECT_TRUE(blank(X + 36, 6)) << "no prefix: " << hx::row_text(12);
        }
        // The field's 72 columns were cleared: right of the unit nothing is left.
        int end = X + r.unit_x + 6 * static_cast<int>(std::strlen(r.unit_text));
        EXPECT_TRUE(blank(end, X + 72 - end)) << hx::row_text(12);
    }
}

// A record beyond ±1e12 is itself set to 1; the output codes draw nothing
// (only the clear); the uncompensated conductivity unit.
TEST_F(CalValueTest, RecordRepairOutputsAndUncompensatedUnit)
{
    cpe_kind = 18;
    CalPointValue v{0x100000, -2e12f, 0, 0};
    cal_draw_point_value(12, X, v, 0);
    EXPECT_EQ(v.value, 1.0f);

    cpe_kind = 10;
    lcd_fill_rect(12, 0, LCD_WIDTH, 1, 0xFF);
    CalPointValue out{0x1FF020, 1234.0f, 0, 0};
    cal_draw_point_value(12, X, out, 0);
    EXPECT_TRUE(blank(X, 72));

    meas_set_cal_comp_mode(0);
    cpe_kind = 21;
    CalPointValue c{0x100002, 0.5f, 0, 0};
    cal_draw_point_value(12, X, c, 0);
    EXPECT_TRUE(text_at("m", X + 36));
    EXPECT_TRUE(text_at("S/cmU", X + 42));
}

// A process calibration shown before it runs: 30 columns cleared, and the
// oxygen value without its unit.
TEST_F(CalValueTest, ProcessCalibrationNotRunning)
{
    cal_type = 2;
    cal_in_progress = 0;
    cpe_kind = 22;
    lcd_fill_rect(12, 0, LCD_WIDTH, 1, 0xFF);
    CalPointValue v{0x100004, 1.0f, 0, 0};
    cal_draw_point_value(12, X, v, 0);
    EXPECT_TRUE(text_at("1.0", X));
    EXPECT_TRUE(blank(X + 24, 6));
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + X + 36], 0xFF);  // beyond the 30 cleared columns
    cal_type = 0;
}

// The live conductivity of channel A pre-sets the entry: the kind's initial
// value scaled to the live reading's prefix (1413 when the scaled value
// exceeds 99999), the prefix letter behind the digits; with the "Offset"
// choice the entry keeps its text and the prefix letter blinks under the
// cursor.
TEST_F(CalValueTest, ConductivityPrefillsTheEntry)
{
    cal_code = 0x100002;
    cpe_kind = 21;
    cpe_value_x = 30;
    const int d = cal_kind_table[21].digits;
    struct Row {
        float live;
        uint8_t prefix;
        float scale;
        const char* letter;
    } rows[] = {
        {0.0005f, 4, 1e6f, "{"},
        {0.5f, 3, 1e3f, "m"},
        {2.0f, 2, 1.0f, "_"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.live);
        cal_one_point_target = 0;
        std::memset(cpe_entry.text, 0, sizeof cpe_entry.text);
        float init = npg_cal_value_init(21) * r.scale;
        if (init > 99999.0f)
            init = r.prefix == 3 ? 1.413f : 1413.0f;
        char want[32];
        int n = fmt_number(init, 255, fmt_decimals_for_width(init, d - 2), 0, want, sizeof want);
        if (n < d) {
            want[n++] = '.';
            want[n] = 0;
        }
        want[d] = 0;
        CalPointValue v{0x100002, r.live, 0, 0};
        cal_draw_point_value(12, X, v, 1, true);
        EXPECT_EQ(std::string(cpe_entry.text, static_cast<size_t>(d)), want);
        EXPECT_EQ(cpe_entry.prefix, r.prefix);
        EXPECT_EQ(cpe_entry.text[d + 1], r.letter[0]);
        EXPECT_EQ(cpe_entry.cursor, 0);
        EXPECT_EQ(hx::find_text(11, r.letter), cpe_value_x + d * 6 + 6) << hx::row_text(11);
    }
    // "Offset": the text stays, the prefix blinks as the cursor.
    cal_one_point_target = 1;
    std::strcpy(cpe_entry.text, "12.34");
    CalPointValue v{0x100002, 0.0005f, 0, 0};
    cal_draw_point_value(12, X, v, 1, true);
    EXPECT_EQ(std::string(cpe_entry.text, 5), "12.34");
    EXPECT_EQ(cpe_entry.cursor, d + 1);
    EXPECT_TRUE(lcd_blink.active);
    EXPECT_EQ(lcd_blink.x, cpe_value_x + d * 6 + 6);
    // Channel B's readings pre-set nothing.
    cal_one_point_target = 0;
    std::strcpy(cpe_entry.text, "77777");
    CalPointValue b{0x101002, 0.0005f, 0, 0};
    cal_draw_point_value(12, X, b, 1, true);
    EXPECT_EQ(std::string(cpe_entry.text, 5), "77777");
}
