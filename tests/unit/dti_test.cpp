// The digital sensor's information screens as the user reaches them from the
// INFO and MENU trees, with the numbers they show worked out by hand from
// the sensor image's fields; the cycle-limit and transfer-ratio setups; and
// the range-mark formatters at their edges.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dsensor/sdat.h"
#include "dsensor/svc_dtk.h"
#include "outputs/ao.h"
#include "fw_test.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_sensor.h"
#include "measure/ph.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/dti.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Image = std::array<uint8_t, 544>;

// Writes value into count bits from bit first, least significant bit first.
void put_bits(Image& img, uint32_t first, uint32_t count, uint32_t value)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bit = first + i;
        uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        if ((value >> i) & 1u)
            img[bit / 8] |= mask;
        else
            img[bit / 8] &= static_cast<uint8_t>(~mask);
    }
}

void put_u16(Image& img, uint32_t at, uint16_t v)
{
    img[at] = static_cast<uint8_t>(v & 0xFF);
    img[at + 1] = static_cast<uint8_t>(v >> 8);
}

int fixed_rand()
{
    return 12345;
}

class DtiTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(2);
        dti_rand_source = nullptr;
        dti_rand_seed(1);
    }

    void TearDown() override
    {
        dti_rand_source = nullptr;
        FwTest::TearDown();
    }

    static void load(const Image& img)
    {
        Image ident{};
        sdat_fill(1, img.data(), ident.data(), 0);
        sdat_set_present(1);
    }

    // INFO, then the menu item's code (as the menu's ENTER posts it).
    static void open_info(uint32_t code)
    {
        hx::press(KEY_INFO);
        ASSERT_EQ(ui_top_state(), ST_INFO_TREE);
        evq_post(code);
        hx::passes(2);
    }

    static void open_menu(uint32_t code)
    {
        hx::press(KEY_MENU);
        ASSERT_EQ(ui_top_state(), ST_MENU_TREE);
        evq_post(code);
        hx::passes(2);
    }

    static std::string row(int r)
    {
        std::string t = hx::row_text(r);
        // The page arrow at the end of row 12 is no text.
        if (r == 12 && t.size() > 23)
            t.resize(23);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    }

    static std::string at(int r, int x, size_t n)
    {
        std::string t = hx::row_text(r);
        size_t c = static_cast<size_t>(x / 6);
        return c < t.size() ? t.substr(c, n) : std::string();
    }
};

}  // namespace

// ---- Formatters ---------------------------------------------------------------

TEST_F(DtiTest, FormattersMarkTheirRangesAndKeepTheirWidths)
{
    using Fn = int (*)(float);
    struct Case {
        const char* name;
        Fn draw;
        float v;
        const char* text;
        int length;
    } cases[] = {
        // Six characters after the autorange, its prefix letter at x + 36.
        {"value6 2e12", [](float v) { return dti_draw_value6(0, 0, v); }, 2e12f, "******", 6},
        {"value6 -2e11", [](float v) { return dti_draw_value6(0, 0, v); }, -2e11f, "______", 6},
        {"value6 1", [](float v) { return dti_draw_value6(0, 0, v); }, 1.0f, "1.0000", 6},
        {"value6 1500", [](float v) { return dti_draw_value6(0, 0, v); }, 1500.0f, "1.5000K", 6},
        {"value6 123456", [](float v) { return dti_draw_value6(0, 0, v); }, 123456.0f, "123.46K", 6},
        {"value6 0.002", [](float v) { return dti_draw_value6(0, 0, v); }, 0.002f, "2.0000m", 6},
        {"slope over", [](float v) { return dti_draw_slope(0, 0, v, 4); }, 99.96f, "****", 4},
        {"slope under", [](float v) { return dti_draw_slope(0, 0, v, 4); }, -99.96f, "____", 4},
        {"slope 59.16", [](float v) { return dti_draw_slope(0, 0, v, 4); }, 59.16f, "59.2", 4},
        {"slope 99.94", [](float v) { return dti_draw_slope(0, 0, v, 4); }, 99.94f, "99.9", 4},
        {"pct 120", [](float v) { return dti_draw_pct(0, 0, v, 5); }, 120.0f, "*****", 5},
        {"pct -110.1", [](float v) { return dti_draw_pct(0, 0, v, 5); }, -110.1f, "_____", 5},
        {"pct -100.2", [](float v) { return dti_draw_pct(0, 0, v, 5); }, -100.2f, "-100.", 5},
        {"pct 100", [](float v) { return dti_draw_pct(0, 0, v, 5); }, 100.0f, "100.0", 5},
        {"ph over", [](float v) { return dti_draw_ph(0, 0, v, 5); }, 14.01f, "*****", 5},
        {"ph under", [](float v) { return dti_draw_ph(0, 0, v, 5); }, -0.01f, "_____", 5},
        {"ph 7", [](float v) { return dti_draw_ph(0, 0, v, 5); }, 7.0f, "7.000", 5},
        {"mv over", [](float v) { return dti_draw_mv(0, 0, v, 5); }, 1000.0f, "*****", 5},
        {"mv under", [](float v) { return dti_draw_mv(0, 0, v, 5); }, -100.0f, "_____", 5},
        {"mv -7", [](float v) { return dti_draw_mv(0, 0, v, 5); }, -7.0f, "-7.00", 5},
        {"neg zero", [](float v) { return dti_draw_neg(0, 0, v, 5); }, 0.0f, "*****", 5},
        {"neg wide under", [](float v) { return dti_draw_neg(0, 0, v, 5); }, -999.95f, "_____", 5},
        {"neg narrow under", [](float v) { return dti_draw_neg(0, 0, v, 4); }, -999.5f, "____", 4},
        {"neg -70", [](float v) { return dti_draw_neg(0, 0, v, 5); }, -70.0f, "-70.0", 5},
        {"neg -350", [](float v) { return dti_draw_neg(0, 0, v, 5); }, -350.0f, "-350.", 5},
        {"small over", [](float v) { return dti_draw_small(0, 0, v, 5); }, 10.0f, "*****", 5},
        {"small narrow under", [](float v) { return dti_draw_small(0, 0, v, 4); }, -9.96f, "____", 4},
        {"small wide", [](float v) { return dti_draw_small(0, 0, v, 5); }, -9.96f, "-9.96", 5},
        {"small zero", [](float v) { return dti_draw_small(0, 0, v, 5); }, 0.0f, "0.000", 5},
        {"pct2 over", [](float v) { return dti_draw_pct2(11, 0, v, 4); }, 99.99f, "****", 4},
        {"pct2 under", [](float v) { return dti_draw_pct2(11, 0, v, 4); }, -100.0f, "____", 4},
        {"pct2 32", [](float v) { return dti_draw_pct2(11, 0, v, 4); }, 32.0f, "32.00", 5},
    };
    for (const Case& c : cases) {
        lcd_fill_bottom_rows(0);
        int n = c.draw(c.v);
        EXPECT_EQ(row(11), c.text) << c.name;
        EXPECT_EQ(n, c.length) << c.name;
    }
    // pos 1 draws on row 12.
    lcd_fill_bottom_rows(0);
    dti_draw_ph(1, 12, 7.0f, 5);
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(hx::find_text(12, "7.000"), 12);
}

TEST_F(DtiTest, TheGeneratorIsItsOwnAndStaysInRange)
{
    dti_rand_seed(7);
    std::vector<int> first;
    for (int i = 0; i < 200; ++i) {
        int v = dti_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        first.push_back(v);
    }
    dti_rand_seed(7);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(dti_rand(), first[static_cast<size_t>(i)]) << i;
    dti_rand_source = fixed_rand;
    EXPECT_EQ(dti_rand(), 12345);
}

// ---- Sensor information ------------------------------------------------------

TEST_F(DtiTest, SensorInfoPagesShowTypeDateSerialAndPartNumber)
{
    sensor_model_id[1] = (0u << 16) + 1130u;
    channel_cfg.sensor_serial[1] = 1234;
    open_info(MI_INFO_BASE + 1);
    ASSERT_EQ(ui_top_state(), ST_DTK_SENSOR_INFO);
    // "ChB" is 3 characters: k = 3.
    EXPECT_EQ(row(11), "ChB Type:    Vexal1130");
    EXPECT_EQ(hx::find_text(11, "Vexal"), 6 * 3 + 60);
    EXPECT_EQ(hx::find_text(11, "1130"), 6 * 3 + 90);
    EXPECT_EQ(hx::find_text(12, "Cal Date:"), 24);
    EXPECT_EQ(hx::find_text(12, "08/01/01"), 78);

    hx::press(KEY_UP);  // page 3
    EXPECT_EQ(dti_page, 3);
    EXPECT_EQ(hx::find_text(11, "Serial-No."), 24);
    EXPECT_EQ(hx::find_text(11, "0001234"), 6 * 3 + 72);
    EXPECT_EQ(hx::find_text(12, "Part-No."), 24);
    EXPECT_EQ(hx::find_text(12, "47306618"), 6 * 3 + 66);
    hx::press(KEY_UP);  // back to page 2
    EXPECT_EQ(dti_page, 2);
    hx::press(KEY_INFO);  // DOWN: the two pages alternate
    EXPECT_EQ(dti_page, 3);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_INFO_TREE);
}

TEST_F(DtiTest, SerialsOfEightAndMoreDigits)
{
    struct Case {
        uint32_t serial;
        const char* text;
        int x;
    } cases[] = {
        {9999999u, "9999999", 90},
        {12345678u, "12345678", 84},
        {100000000u, "********", 84},
        {4294967295u, "********", 84},  // an erased sensor memory
    };
    for (const Case& c : cases) {
        channel_cfg.sensor_serial[1] = c.serial;
        dti_show_sensor_info(3);
        EXPECT_EQ(hx::find_text(11, c.text), c.x) << c.serial;
        EXPECT_EQ(row(11).size(), static_cast<size_t>(c.x / 6) + std::strlen(c.text)) << c.serial;
    }
}

TEST_F(DtiTest, RussianSensorInfoHasItsOwnPrefix)
{
    sys_settings.ui_language = 6;
    channel_cfg.sensor_serial[1] = 1234;
    dti_show_sensor_info(3);
    // "B" and three spaces, k = 1: the label at x 12 over the last two.
    EXPECT_EQ(at(11, 0, 2), "B ");
    EXPECT_EQ(hx::find_text(11, "0001234"), 6 + 72);
    dti_show_sensor_info(2);
    EXPECT_EQ(hx::find_text(12, "08/01/01"), 6 + 66);
}

TEST_F(DtiTest, OpticalSensorInfoCarriesItsMark)
{
    cfg_set_detected_type(1, 7);
    dti_show_sensor_info(2);
    EXPECT_EQ(hx::find_text(11, "i"), 132);
    cfg_set_detected_type(1, 0);
    dti_show_sensor_info(2);
    EXPECT_EQ(hx::find_text(11, "i"), -1);
}

// ---- Calibration history ----------------------------------------------------------

TEST_F(DtiTest, CalibrationHistoryByTypeAndUnits)
{
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t slope_unit, offset_unit;
        const char* row11;
        const char* row12;
    } cases[] = {
        {"pH mV", 0, 1, 1, "Fact 08/01/01", "S=59.2mV/pH Z=-7.00mV"},
        {"pH %", 0, 0, 0, "Fact 08/01/01", "S=100.0%    Z=7.000pH"},
        {"pH/pNa", 13, 1, 0, "Fact 08/01/01", "S=59.2mV/pH Z=7.000pH"},
        {"Cond(2)", 1, 0, 0, "Fact 08/01/01 M=1.0000", "Fact 08/01/01 A=0.0000"},
        {"Cond Ind", 8, 0, 0, "Fact 08/01/01 M=1.0000", "Fact 08/01/01 A=0.0000"},
        {"O2 hi", 3, 0, 0, "Fact 08/01/01 Z=0.000nA", "Fact 08/01/01 S=-70.0nA"},
        {"O2 lo", 4, 0, 0, "Fact 08/01/01 Z=0.000nA", "Fact 08/01/01 S=-350.nA"},
        // 12345 / 1000 = 12.
        {"O2 Opt", 7, 0, 0, "Fact 08/01/01 P100=12.00", "Fact 08/01/01 P0=12.00"},
        {"O3", 5, 0, 0, "Fact 08/01/01", ""},
    };
    dti_rand_source = fixed_rand;
    for (const Case& c : cases) {
        channel_cfg.sensor_type[1] = c.type;
        cfg_set_slope_unit(1, c.slope_unit);
        cfg_set_offset_unit(1, c.offset_unit);
        dti_show_cal_history(0);
        EXPECT_EQ(hx::row_text(11).substr(0, 24).find_last_not_of(' ') + 1, std::string(c.row11).size()) << c.name;
        EXPECT_EQ(row(11).substr(0, std::string(c.row11).size()), c.row11) << c.name;
        EXPECT_EQ(row(12), c.row12) << c.name;
    }
}

TEST_F(DtiTest, CalibrationHistoryEntriesWrapBothWays)
{
    channel_cfg.sensor_type[1] = 0;
    open_info(MI_DTK_DIAGNOSTICS_BASE + 0);
    ASSERT_EQ(ui_top_state(), ST_DTK_CAL_HISTORY);
    EXPECT_EQ(at(11, 0, 4), "Fact");
    hx::press(KEY_INFO);  // DOWN from the first: the last
    EXPECT_EQ(dti_page, 5);
    EXPECT_EQ(at(11, 0, 4), "Cal3");
    hx::press(KEY_UP);  // UP after the last: the first
    EXPECT_EQ(dti_page, 0);
    hx::press(KEY_UP);
    EXPECT_EQ(at(11, 0, 3), "Act");
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_INFO_TREE);
}

// ---- Cycle counters ------------------------------------------------------------------

TEST_F(DtiTest, CycleCountersShowCountOfLimit)
{
    Image img{};
    img[355] = 5;   // CIP
    img[354] = 17;  // SIP
    img[353] = 12;  // autoclave
    load(img);
    int st = 0;
    svc_set_cip_limit(1, 254, st);
    svc_set_sip_limit(1, 30, st);
    svc_set_autoclave_limit(1, 7, st);
    struct Case {
        uint32_t item;
        uint8_t state;
        const char* title11;
        const char* row12;
    } cases[] = {
        {1, ST_DTK_CIP_CYCLES, "", "ChB CIP Cycles 5  of254"},
        {2, ST_DTK_SIP_CYCLES, "", "ChB SIP Cycles 17 of 30"},
        {3, ST_DTK_AUTOCLAVE_CYCLES, "ChB AutoClave", "Cycles  12 of  7"},
    };
    for (const Case& c : cases) {
        open_info(MI_DTK_DIAGNOSTICS_BASE + c.item);
        ASSERT_EQ(ui_top_state(), c.state);
        EXPECT_EQ(row(11), c.title11) << c.item;
        EXPECT_EQ(row(12), c.row12) << c.item;
        hx::press(KEY_ENTER);
        EXPECT_EQ(ui_top_state(), ST_INFO_TREE);
        evq_post(EV_HOME);
        hx::passes(2);
    }
    // Only the first two characters of "of" are drawn: every language's
    // text fits them.
    struct Lang {
        uint8_t language;
        const char* text;
    } langs[] = {{1, "5  / 254"}, {2, "5  / 254"}, {3, "5  di254"}};
    for (const Lang& l : langs) {
        sys_settings.ui_language = l.language;
        dti_show_cycles(0, 1);
        EXPECT_EQ(at(12, 90, 8), l.text) << int(l.language);
    }
}

// ---- Monitoring ------------------------------------------------------------------------

TEST_F(DtiTest, MonitoringShowsPercentWithItsBarAndSkipsDisabledIndicators)
{
    // Default layout (class 0): lifetime interval 10 x 10 days, 25 days left
    // -> 25 %; maintenance interval 25 x 2 days, 125 tenths left -> 12 days
    // -> 24 %; adaptive interval 240 h, 72 h left -> 100 - 30 = 70 %.
    Image img{};
    put_bits(img, 62 * 8 + 7, 9, 10);
    put_u16(img, 421, 25);
    put_bits(img, 61 * 8 + 6, 9, 25);
    put_u16(img, 423, 125);
    put_bits(img, 55 * 8 + 7, 12, 240);
    put_u16(img, 425, 72);
    put_u16(img, 417, 24 * 40);  // 40 operating days
    load(img);
    dtk_monitor.ind_enable[0] = 0;
    dtk_monitor.ind_enable[1] = 1;
    dtk_monitor.ind_enable[2] = 0;

    open_info(MI_DTK_DIAGNOSTICS_BASE + 4);
    ASSERT_EQ(ui_top_state(), ST_DTK_MONITORING);
    EXPECT_EQ(dti_page, 0);
    EXPECT_EQ(row(11), "Lifetime Indicator   25d");
    EXPECT_EQ(at(12, 114, 4), " 25%");
    // The bar: frame at 0 and 101, filled through column 25.
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + 0], 0xFF);
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + 25], 0xFF);
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + 26], 0x81);
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + 101], 0xFF);

    hx::press(KEY_UP);  // the maintenance is off: the adaptive timer
    EXPECT_EQ(dti_page, 2);
    EXPECT_EQ(row(11), "Adapt Cal Timer       3d");
    EXPECT_EQ(at(12, 114, 4), " 70%");
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + 70], 0xFF);
    EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + 71], 0x81);

    hx::press(KEY_UP);  // none after it: the operating days on row 12
    EXPECT_EQ(dti_page, 3);
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(row(12).substr(0, 14), "Operating Days");
    EXPECT_EQ(at(12, 108, 5), "  40d");

    hx::press(KEY_INFO);  // DOWN from 3: the nearest enabled below
    EXPECT_EQ(dti_page, 2);
    hx::press(KEY_INFO);
    EXPECT_EQ(dti_page, 0);
    hx::press(KEY_INFO);  // from 0 to 3
    EXPECT_EQ(dti_page, 3);

    // The unit's length moves the number: Russian "дн" is two cells.
    sys_settings.ui_language = 6;
    dti_show_monitor(1, 0);
    EXPECT_EQ(at(11, 120 - 12, 4), "  25");
    sys_settings.ui_language = 0;

    dtk_monitor.ind_enable[0] = 1;
    dtk_monitor.ind_enable[1] = 0;
    dti_show_monitor(1, 1);
    EXPECT_EQ(row(11), "Time to Maint      12.5d");
    EXPECT_EQ(at(12, 114, 4), " 24%");
}

TEST_F(DtiTest, MonitoringStartsOnTheFirstEnabledIndicator)
{
    for (int i = 0; i < 3; ++i)
        dtk_monitor.ind_enable[i] = 1;
    open_info(MI_DTK_DIAGNOSTICS_BASE + 4);
    EXPECT_EQ(dti_page, 3) << "none enabled";
    evq_post(EV_HOME);
    hx::passes(2);
    dtk_monitor.ind_enable[1] = 0;
    open_info(MI_DTK_DIAGNOSTICS_BASE + 4);
    EXPECT_EQ(dti_page, 1);
    // An interval of 0 reads 100 %.
    EXPECT_EQ(at(12, 114, 4), "100%");
}

// ---- Maximum temperature -------------------------------------------------------------

TEST_F(DtiTest, MaximumTemperatureWithItsDate)
{
    // v = 1234 -> (1234 - 500) / 10 = 73.4 degrees; day 4383 = 2010-01-01.
    Image img{};
    put_bits(img, 336 * 8, 12, 1234);
    put_bits(img, 337 * 8 + 4, 16, 4383);
    load(img);
    open_info(MI_DTK_DIAGNOSTICS_BASE + 5);
    ASSERT_EQ(ui_top_state(), ST_DTK_MAX_TEMP);
    EXPECT_EQ(hx::find_text(11, "ChB Max. Temperature"), 0);
    EXPECT_EQ(at(12, 0, 4), "Tmax");
    EXPECT_EQ(hx::find_text(12, "73.4"), 30);
    EXPECT_EQ(hx::find_text(12, "10/01/01"), 72);
    // The zero-filled image: -50 degrees on the default date.
    load(Image{});
    hx::advance_ms(1000);
    EXPECT_EQ(hx::find_text(12, " -50"), 30);
    EXPECT_EQ(hx::find_text(12, "08/01/01"), 72);
    // An optical sensor on the active channel B: "Tspot =", no date.
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    channel_cfg.sensor_type[1] = 7;
    dti_refresh_max_temp(1);
    EXPECT_EQ(at(12, 0, 7), "Tspot =");
    EXPECT_EQ(hx::find_text(12, " -50"), 48);
    EXPECT_EQ(hx::find_text(12, "08/01/01"), -1);
    channel_cfg.active_channel = 0;
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_INFO_TREE);
}

// ---- Cycle-limit setup ------------------------------------------------------------------

TEST_F(DtiTest, CycleLimitSetupChecksAndStoresItsValues)
{
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    open_menu(MI_DTK_SETUP_BASE + 1);
    ASSERT_EQ(ui_top_state(), ST_DTK_CYCLE_LIMIT);
    EXPECT_EQ(npg_cursor, 0);
    EXPECT_EQ(std::string(npg_fields[1].text), "055");
    // The limit at x 48 after "Max", the temperature at x 126 after "Temp".
    EXPECT_EQ(row(11), "CIP Max 000     Temp 055");

    // An UP on the first digit changes it.
    char before = npg_fields[0].text[0];
    hx::press(KEY_UP);
    EXPECT_NE(npg_fields[0].text[0], before);

    std::strcpy(npg_fields[0].text, "255");
    hx::press(KEY_ENTER);
    EXPECT_TRUE(hx::row_has_text(11, "Invalid Max. Value"));
    hx::press(KEY_ENTER);  // back to the page
    ASSERT_EQ(ui_top_state(), ST_DTK_CYCLE_LIMIT);

    std::strcpy(npg_fields[0].text, "100");
    std::strcpy(npg_fields[1].text, "029");
    hx::press(KEY_ENTER);
    EXPECT_TRUE(hx::row_has_text(11, "Invalid Value"));
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_DTK_CYCLE_LIMIT);

    npg_cursor = 0;
    std::strcpy(npg_fields[0].text, "100");
    std::strcpy(npg_fields[1].text, "060");
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    EXPECT_EQ(dtk_monitor_edit.limit[0], 100);
    EXPECT_EQ(dtk_monitor_edit.cip_temp, 60);
    hx::press(KEY_ENTER);  // "Yes & Exit"
    hx::passes(110);
    EXPECT_EQ(dtk_monitor.limit[0], 100);
    // The sensor services keep the limit the counter screen shows.
    EXPECT_EQ(svc_cip_limit(1), 100);
    dti_show_cycles(0, 1);
    EXPECT_EQ(at(12, 90, 8), "0  of100");
    EXPECT_EQ(static_cast<uint8_t>(hx::read_image()[393]), 100);
    EXPECT_EQ(static_cast<uint8_t>(hx::read_image()[429]), 60);
}

TEST_F(DtiTest, AutoclaveLimitHasNoTemperature)
{
    open_menu(MI_DTK_SETUP_BASE + 3);
    ASSERT_EQ(ui_top_state(), ST_DTK_CYCLE_LIMIT);
    EXPECT_EQ(dti_limit_kind, 2);
    EXPECT_EQ(row(11), "Autoclave Max  000");
    for (int p : {1, 2, 6, 7, 8, 0}) {
        hx::press(KEY_CAL);  // next position
        EXPECT_EQ(npg_cursor, p);
    }
    hx::press(KEY_MENU);  // back over the wrap
    EXPECT_EQ(npg_cursor, 8);
    hx::press(KEY_MENU);
    EXPECT_EQ(npg_cursor, 7);
    hx::press(KEY_MENU);
    EXPECT_EQ(npg_cursor, 6);
    hx::press(KEY_MENU);
    EXPECT_EQ(npg_cursor, 2);
    // The alarm choice is stepped on its position.
    hx::press(KEY_CAL);
    uint8_t alarm = opt_edit.value[2];
    hx::press(KEY_UP);
    EXPECT_NE(opt_edit.value[2], alarm);
    // ENTER on the arrow leaves without Save Changes.
    hx::press(KEY_CAL);
    hx::press(KEY_CAL);
    std::strcpy(npg_fields[0].text, "012");
    hx::press(KEY_ENTER);
    EXPECT_EQ(dtk_monitor_edit.limit[2], 12);
    EXPECT_EQ(dtk_monitor_edit.limit_alarm[2], opt_edit.value[2]);
    EXPECT_NE(ui_top_state(), ST_SAVE_CHANGES);
}

// ---- Transfer ratio ---------------------------------------------------------------------

TEST_F(DtiTest, TransferRatioIsLimitedThenStored)
{
    open_menu(EV_OPEN_TRANSFER);
    ASSERT_EQ(ui_top_state(), ST_TRANSFER);
    EXPECT_EQ(npg_cursor, 0);
    EXPECT_EQ(std::string(npg_fields[0].text), "120");
    std::strcpy(npg_fields[0].text, "000");
    hx::press(KEY_ENTER);
    EXPECT_EQ(std::string(npg_fields[0].text), "001");
    std::strcpy(npg_fields[0].text, "350");
    npg_cursor = 2;
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_TRANSFER);
    EXPECT_EQ(std::string(npg_fields[0].text), "300");
    EXPECT_EQ(npg_cursor, 0);
    EXPECT_EQ(hx::find_text(11, "300"), 90);
    hx::press(KEY_ENTER);  // ENTER again stores it
    EXPECT_EQ(ind_excitation_edit.level, 300);
    EXPECT_EQ(ui_top_state(), ST_LINE_SETUP);
}

TEST_F(DtiTest, TransferFrequencyAndTheWayBack)
{
    open_menu(EV_OPEN_TRANSFER);
    ASSERT_EQ(ui_top_state(), ST_TRANSFER);
    uint8_t f = ind_excitation_edit.frequency;
    for (int i = 0; i < 3; ++i)
        hx::press(KEY_CAL);
    EXPECT_EQ(npg_cursor, 3);
    hx::press(KEY_UP);
    EXPECT_NE(ind_excitation_edit.frequency, f);
    EXPECT_TRUE(lcd_blink.active);
    EXPECT_EQ(std::string(lcd_blink.text), ind_excitation_edit.frequency ? "10" : "5");
    hx::press(KEY_CAL);
    EXPECT_EQ(npg_cursor, 4);
    hx::press(KEY_CAL);
    EXPECT_EQ(npg_cursor, 0);
    hx::press(KEY_MENU);
    EXPECT_EQ(npg_cursor, 4);
    hx::press(KEY_ENTER);  // the arrow: back to the sensor model screen
    EXPECT_EQ(ui_top_state(), ST_OPTION);
    EXPECT_EQ(opt_edit.id, 71);
}

// ---- Calibration Data ------------------------------------------------------------------

TEST_F(DtiTest, CalibrationDataOfAPhSensorOnChannelBAndItsOrpPage)
{
    int st = 0;
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    channel_cfg.sensor_type[1] = 0;
    svc_put_float(1, 7, 58.0f, 0, st);
    svc_put_float(1, 8, -12.5f, 0, st);
    svc_put_float(1, 7, 1.0f, 6, st);
    svc_put_float(1, 8, 0.5f, 6, st);
    ph_set_orp_offset(1, -12.7f, st);
    hx::press(KEY_INFO);
    cfg_set_slope_unit(1, 1);
    cfg_set_offset_unit(1, 1);
    evq_post(MI_INFO_BASE + 2);
    hx::passes(2);
    ASSERT_EQ(ui_top_state(), ST_CAL_DATA);
    // e = 6 with the mV/pH slope unit.
    EXPECT_EQ(at(11, 0, 1), "B");
    EXPECT_EQ(at(11, 6, 1), "P");
    EXPECT_EQ(hx::find_text(11, "S="), 18);
    EXPECT_EQ(hx::find_text(11, "Z="), 90);
    EXPECT_EQ(hx::find_text(11, "58.0mV/pH"), 30);
    EXPECT_EQ(hx::find_text(11, "-12.5mV"), 102);
    EXPECT_EQ(at(12, 0, 2), "BS");
    EXPECT_EQ(hx::find_text(12, "M="), 18);
    EXPECT_EQ(hx::find_text(12, "A="), 90);
    EXPECT_EQ(hx::find_text(12, "1.0000"), 30);
    EXPECT_EQ(hx::find_text(12, "500.00m"), 102);

    hx::press(KEY_UP);  // the ORP offset page
    EXPECT_EQ(dti_cal_data_page, 1);
    EXPECT_EQ(at(12, 0, 6), "Offset");
    EXPECT_EQ(hx::find_text(12, "-12mV"), 42);
    hx::press(KEY_UP);  // and back
    EXPECT_EQ(dti_cal_data_page, 0);
    EXPECT_EQ(hx::find_text(11, "58.0mV/pH"), 30);
    hx::press(KEY_INFO);
    EXPECT_EQ(dti_cal_data_page, 1);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_INFO_TREE);
}

TEST_F(DtiTest, CalibrationDataOfTheInductiveCellOnChannelA)
{
    int st = 0;
    channel_cfg.active_channel = 0;
    svc_put_float(0, 7, 2.175f, 9, st);
    svc_put_float(0, 8, 0.0f, 9, st);
    open_info(MI_INFO_BASE + 2);
    ASSERT_EQ(ui_top_state(), ST_CAL_DATA);
    EXPECT_EQ(at(11, 0, 1), "A");
    EXPECT_EQ(hx::find_text(11, "M="), 18);
    EXPECT_EQ(hx::find_text(11, "A="), 84);
    // 2.175 with four decimals, the prefix " " after six characters.
    EXPECT_EQ(hx::find_text(11, "2.1750"), 30);
    EXPECT_EQ(hx::find_text(11, "0.0000"), 96);
    hx::press(KEY_UP);  // not a pH sensor: nothing turns
    EXPECT_EQ(dti_cal_data_page, 0);
}

TEST_F(DtiTest, CycleLimitOnARelayOfAnAnalogOutputAsksFirst)
{
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    open_menu(MI_DTK_SETUP_BASE + 2);
    ASSERT_EQ(ui_top_state(), ST_DTK_CYCLE_LIMIT);
    ASSERT_EQ(dti_limit_kind, 1);
    ao_cfg_edit.source_line[0] = 0;
    ao_cfg_edit.type[0] = AO_AUTORANGE;
    ao_cfg_edit.range_relay[0] = 2;
    opt_edit.value[3] = 2;
    struct Case {
        const char* limit;
        bool asks;
    } cases[] = {{"000", false}, {"010", true}};
    for (const Case& c : cases) {
        dti_show_cycle_limits(1, 0);
        opt_edit.value[3] = 2;
        std::strcpy(npg_fields[0].text, c.limit);
        std::strcpy(npg_fields[1].text, "120");
        int32_t r = dti_cycle_limits_key(EV_ENTER);
        EXPECT_EQ(r == static_cast<int32_t>(EV_OPT50_STOP_RELAY), c.asks) << c.limit;
        if (c.asks) {
            EXPECT_EQ(opt_origin, 59);
        }
        EXPECT_EQ(dtk_monitor_edit.limit_relay[1], 2) << c.limit;
        EXPECT_EQ(dtk_monitor_edit.sip_temp, 120) << c.limit;
    }
}

// The measurement screen shows a monitoring indicator on line 3 in place of
// its value while channel B is active with a matching sensor.
TEST_F(DtiTest, MeasurementScreenShowsTheLifeLine)
{
    Image img{};
    put_bits(img, 62 * 8 + 7, 9, 10);
    put_u16(img, 421, 25);
    load(img);
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    cfg_set_detected_type(1, channel_cfg.sensor_type[1]);
    cfg_set_detected_model(1, sensor_model_id[1]);
    dtk_monitor.ind_enable[0] = 0;
    dtk_monitor.line_show[0] = DTK_LINE_LIFE;
    dtk_monitor.line_show[1] = DTK_LINE_OFF;
    hx::advance_ms(2000);
    ASSERT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(row(11), "Lifetime Indicator   25d");
    dtk_monitor.ind_enable[0] = 1;  // off: line 3 is a value again
    hx::advance_ms(2000);
    EXPECT_EQ(hx::find_text(11, "Lifetime Indicator"), -1);
}
