// The calibration point entry: unit prefixes and the autoscaled start
// value, decimals and the decimal point rule, the sign, the analog-output
// counts with their converter fraction and wrap, the automatic capture of
// kind 25 with its injected random bit and the "Signal not stable!" prompt,
// a pH point taken on stability that the dispatch refuses, the wait dots,
// and a process calibration on channel B through its type screen, the
// blinking channel letter and the "Cal out of limit" question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/flt.h"
#include "outputs/ao.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/cpe.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "settings/cfg_sensor.h"

namespace {

using Stack = std::vector<uint8_t>;

class CpeTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        sim_set_input(0, SIM_RTD, 1100.0f);
        hx::boot(true);
        hx::passes(2);
        hx::take_posted();
    }

    void TearDown() override
    {
        cpe_set_random_source(nullptr);
        FwTest::TearDown();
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

    // A point entry of kind for code with a start value, over the CAL menu.
    static void show(uint32_t code, uint8_t kind, float value)
    {
        ui_state_stack[1] = ST_CAL_MENU;
        ui_state_stack[2] = ST_CAL_POINT;
        ui_state_depth = 3;
        cal_code = code;
        cpe_point = 0;
        cpe_channel_b = 0;
        cpe_show(kind, value, 0);
        ui_key_mode = KM_NAV;
    }

    static std::string value_text()
    {
        return std::string(cpe_entry.text);
    }

    static bool blinking(int row, int x, const std::string& text)
    {
        return lcd_blink.active && lcd_blink.row == row && lcd_blink.x == x && text == lcd_blink.text;
    }
};

}  // namespace

// The start value autoscaled to the kind's prefixes; the prefix after the
// gap behind the digits, stepped by UP and INFO; ENTER hands the value
// times the prefix factor.
TEST_F(CpeTest, PrefixesOfTheResistanceAndConductivityPoints)
{
    struct Case {
        uint32_t code;
        uint8_t kind;
        float value;
        const char* digits;
        char prefix;
        const char* unit;
        int ups;           // UP presses on the prefix
        char stepped;      // the prefix after them
        double entered;    // the value ENTER hands
    } cases[] = {
        {0x100010, 0, 1500.0f, "1.5000", 'K', "^", 2, 'M', 1.5e6},          // K -> _ -> M
        {0x100010, 0, 2.5e6f, "2.5000", 'M', "^", 1, 'K', 2.5e3},
        {0x100010, 0, 0.02f, "0.0200", '_', "^", 0, '_', 0.02},            // no smaller prefix
        {0x100015, 5, 1100.0f, "1.1000", 'K', "^", 1, '_', 1.1},           // K and _ only
        {0x101002, 21, 0.00123f, "1.230", 'm', "S/cm", 1, '{', 1.23e-6},   // m -> micro
        {0x101002, 21, 5.0f, "5.000", '_', "S/cm", 2, '{', 5e-6},          // no larger prefix
        // Channel A's conductivity point is pre-set from the calibration's
        // point value (the cell's stored point, 0.001 S/cm after the
        // defaults) in the live reading's prefix (none).
        {0x100002, 21, 5.0f, "0.001", '_', "S/cm", 1, 'm', 1e-6},
        {0x100003, 20, 1.8e6f, "1.800", 'M', "^-cm", 1, 'K', 1800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        show(c.code, c.kind, c.value);
        cpe_channel_b = (c.code >> 12) & 1;
        const int d = cal_kind_table[c.kind].digits;
        EXPECT_EQ(value_text().substr(0, static_cast<size_t>(d)), c.digits);
        EXPECT_EQ(cpe_entry.text[d + 1], c.prefix);
        // Row 11: "A Point1 = " then the digits, the prefix 6 pixels after
        // them and the unit 12 pixels after the prefix.
        EXPECT_EQ(hx::find_text(11, std::string("A Point1 = ") + c.digits), 0);
        EXPECT_EQ(hx::find_text(11, c.unit), cpe_value_x + 6 * d + 18);
        EXPECT_EQ(hx::find_text(11, std::string(1, c.prefix == '{' ? '{' : c.prefix)), cpe_value_x + 6 * d + 6);

        // CAL over the digits, past the gap to the prefix, then the arrow.
        for (int i = 1; i < d; ++i) {
            hx::press(KEY_CAL);
            EXPECT_EQ(cpe_entry.cursor, i);
        }
        hx::press(KEY_CAL);
        EXPECT_EQ(cpe_entry.cursor, d + 1);
        for (int i = 0; i < c.ups; ++i)
            hx::press(KEY_UP);
        EXPECT_EQ(cpe_entry.text[d + 1], c.stepped);
        float v = 0.0f;
        cpe_key(EV_ENTER, v);
        EXPECT_NEAR(v, c.entered, c.entered * 1e-5);
        hx::press(KEY_CAL);
        EXPECT_EQ(cpe_entry.cursor, CPE_ARROW);
        hx::press(KEY_CAL);
        EXPECT_EQ(cpe_entry.cursor, 0);
        hx::press(KEY_MENU);
        EXPECT_EQ(cpe_entry.cursor, CPE_ARROW);
        hx::press(KEY_MENU);
        EXPECT_EQ(cpe_entry.cursor, d + 1);
    }
}

// Decimals that fit digits - 2, a '.' appended to a short text; a '.'
// stepped into a place becomes the decimal point when the cursor leaves it
// and the old point turns into '0'; the sign only where the kind allows it.
TEST_F(CpeTest, DecimalsDecimalPointRuleAndSign)
{
    struct Shown {
        uint8_t kind;
        float value;
        const char* text;
    } shown[] = {
        {19, 12.3f, "12.30"}, {19, 1.0f, "1.000"}, {19, 1234.0f, "1234."}, {19, -5.5f, "-5.50"},
        {19, 99999.0f, "99999"}, {6, 0.25f, "0.2500"}, {24, 250.0f, "250.0"},
    };
    for (const Shown& s : shown) {
        show(0x100001, s.kind, s.value);
        EXPECT_EQ(value_text().substr(0, cal_kind_table[s.kind].digits), s.text) << s.value;
    }

    // 12.30: the last 0 stepped down to '.', then the cursor leaves it.
    show(0x100001, 19, 12.3f);
    hx::press(KEY_CAL);
    for (int i = 0; i < 3; ++i)
        hx::press(KEY_CAL);
    ASSERT_EQ(cpe_entry.cursor, 4);
    hx::press(KEY_INFO);
    EXPECT_EQ(value_text(), "12.3.");
    hx::press(KEY_MENU);
    EXPECT_EQ(value_text(), "1203.");
    EXPECT_EQ(cpe_entry.decimal, 4);
    EXPECT_TRUE(hx::row_has_text(11, "= 1203."));
    float v = 0.0f;
    cpe_key(EV_ENTER, v);
    EXPECT_EQ(v, 1203.0f);
    // Stepping the point away leaves an integer.
    hx::press(KEY_CAL);
    hx::press(KEY_UP);
    EXPECT_EQ(value_text(), "12030");
    EXPECT_EQ(cpe_entry.decimal, CPE_NO_DECIMAL);
    cpe_key(EV_ENTER, v);
    EXPECT_EQ(v, 12030.0f);

    // The first character: '-' only for a kind that may be negative.
    struct Sign {
        uint32_t code;
        uint8_t kind;
        const char* downs;  // the first character after each INFO
    } signs[] = {
        {0x100001, 19, "0.-9"},  // temperature
        {0x100003, 20, "0.9"},   // resistivity
    };
    for (const Sign& s : signs) {
        show(s.code, s.kind, 1.0f);
        ASSERT_EQ(cpe_entry.text[0], '1');
        for (const char* c = s.downs; *c; ++c) {
            hx::press(KEY_INFO);
            EXPECT_EQ(cpe_entry.text[0], *c) << int(s.kind);
        }
    }
    show(0x100001, 19, 1.0f);
    press(KEY_INFO, 3);
    EXPECT_EQ(cpe_entry.text[0], '-');
    hx::press(KEY_CAL);  // "-.000" reads as -0
    cpe_key(EV_ENTER, v);
    EXPECT_EQ(v, 0.0f);
}

// An analog output's 4 mA point in converter counts: the cursor on the
// marked last digit; each step drives the output at once with the
// corrected fraction; a count past 50000 or below 0 becomes 0; the
// dispatch refuses the point (no output calibration here) and "Calibration
// Not Done" frees the outputs.
TEST_F(CpeTest, AnalogOutputCounts)
{
    sys_settings.cal_unlock = 0;
    press(KEY_CAL);
    press(KEY_UP, 2);  // Analog
    press(KEY_CAL);
    press(KEY_UP);     // output 2
    press(KEY_ENTER);
    ASSERT_EQ(stack(), (Stack{0, 1, ST_CAL_POINT}));
    EXPECT_EQ(ui_page_code, 0x1FF021u);
    EXPECT_EQ(cpe_kind, 11);
    EXPECT_EQ(hx::row_text(11), "Aout2 4mA Set 00001");
    EXPECT_EQ(hx::row_text(12), "Press ENTER when Done  $");
    EXPECT_EQ(cpe_entry.cursor, 4);
    EXPECT_TRUE(blinking(11, cpe_value_x + 24, "1"));
    EXPECT_EQ(ao_test_active, 1);
    const float other_output = ao_dac_fraction[0];  // output 1 as the output task left it

    auto fraction = [](int count) {
        double f = 1.0 - count / 50000.0;
        return 1.0015 * f / (1.0 + 0.0015 * f);
    };
    EXPECT_NEAR(ao_dac_fraction[1], fraction(1), 1e-6);
    hx::press(KEY_UP);
    EXPECT_EQ(value_text(), "00002");
    EXPECT_NEAR(ao_dac_fraction[1], fraction(2), 1e-6);

    // To 49999 by the digits, then ten more: 0.
    press(KEY_INFO, 2);
    EXPECT_EQ(value_text(), "00000");  // below 0 gives 0
    const int ups[5] = {4, 9, 9, 9, 9};
    press(KEY_MENU, 4);
    ASSERT_EQ(cpe_entry.cursor, 0);
    for (int i = 0; i < 5; ++i) {
        press(KEY_UP, ups[i]);
        if (i < 4)
            hx::press(KEY_CAL);
    }
    EXPECT_EQ(value_text(), "49999");
    EXPECT_NEAR(ao_dac_fraction[1], fraction(49999), 1e-6);
    hx::press(KEY_MENU);
    hx::press(KEY_UP);
    EXPECT_EQ(value_text(), "00000");
    EXPECT_NEAR(ao_dac_fraction[1], fraction(0), 1e-6);
    // The cursor: 4 to the arrow, the arrow to 0, 0 to the arrow.
    hx::press(KEY_CAL);
    EXPECT_EQ(cpe_entry.cursor, 4);
    hx::press(KEY_CAL);
    EXPECT_EQ(cpe_entry.cursor, CPE_ARROW);
    hx::press(KEY_CAL);
    EXPECT_EQ(cpe_entry.cursor, 0);
    hx::press(KEY_MENU);
    EXPECT_EQ(cpe_entry.cursor, CPE_ARROW);
    hx::press(KEY_CAL);
    EXPECT_EQ(ao_dac_fraction[0], other_output);  // the other outputs untouched while the test runs

    press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_CAL_NOT_DONE);
    EXPECT_EQ(ao_test_active, 0);
    EXPECT_EQ(ui_key_mode, KM_ENTER_HOME);

    // The arrow of the first output point goes back past the menu's prompt.
    key_queue_put(KEY_ESC);
    hx::passes(3);
    press(KEY_CAL);
    press(KEY_UP, 2);
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    press(KEY_MENU, 5);
    ASSERT_EQ(cpe_entry.cursor, CPE_ARROW);
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 1}));
}

// Kind 25: the automatic capture decides on every twelfth refresh by the
// random bit; ENTER before it brings "Signal not stable!", whose text takes
// the value anyway.
TEST_F(CpeTest, AutomaticCaptureAndTheUnstablePrompt)
{
    static std::vector<int> bits;
    bits = {0, 1};
    cpe_set_random_source([] {
        int b = bits.empty() ? 0 : bits.front();
        if (!bits.empty())
            bits.erase(bits.begin());
        return b;
    });
    channel_cfg.sensor_type[0] = 7;  // an optical oxygen sensor on channel A
    press(KEY_CAL);
    EXPECT_TRUE(hx::row_has_text(12, "O2 Opt"));
    press(KEY_ENTER);
    ASSERT_EQ(stack(), (Stack{0, 1, ST_CAL_POINT}));
    EXPECT_EQ(cpe_kind, 25);
    EXPECT_EQ(hx::find_text(11, "A Point1=100.0 %AIR"), 0);
    EXPECT_EQ(cpe_entry.cursor, cal_kind_table[25].digits + 1);  // on the unit
    press(KEY_UP);
    EXPECT_TRUE(hx::row_has_text(11, "%O2"));
    EXPECT_EQ(cpe_unit, 38);
    press(KEY_INFO);
    EXPECT_EQ(cpe_unit, 37);

    // The wait dots while the capture is open.
    bool dots = false;
    for (int i = 0; i < 8 && !dots; ++i) {
        hx::advance_ms(500);
        dots = hx::find_text(11, "..") == 126 || hx::find_text(11, "...") == 126;
    }
    EXPECT_TRUE(dots);

    // ENTER before the capture: the prompt; its arrow returns to the entry.
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 1, ST_CAL_POINT, ST_UNSTABLE_PROMPT}));
    EXPECT_TRUE(blinking(12, 0, "Signal not stable!"));
    press(KEY_CAL);
    EXPECT_TRUE(blinking(12, 138, "$"));
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 1, ST_CAL_POINT}));
    EXPECT_EQ(cpe_entry.cursor, CPE_ARROW);

    // Refreshes from a new draw: no capture on the twelfth (the bit is 0),
    // the capture on the twenty-fourth.
    cpe_show(25, 0.0f, 0);
    for (int tick = 1; tick <= 23; ++tick) {
        ui_dispatch(ST_CAL_POINT, EV_CAL_TICK);
        ASSERT_EQ(cpe_auto_capture[0], 0) << tick;
    }
    ui_dispatch(ST_CAL_POINT, EV_CAL_TICK);
    EXPECT_EQ(cpe_auto_capture[0], 1);
    EXPECT_EQ(hx::find_text(11, "..."), 126);
    EXPECT_FALSE(cpe_waiting_stable());
    press(KEY_ENTER);  // captured, one point: the result
    EXPECT_EQ(stack(), (Stack{0, 1, ST_CAL_POINT, ST_CAL_RESULT}));
    EXPECT_EQ(hx::find_text(11, "O2"), 0);
    EXPECT_EQ(hx::find_text(11, "1.00"), 48);  // the optical sensor's points
    EXPECT_EQ(hx::find_text(11, "0.00"), 102);

    // The prompt's text takes the unstable value: with one point the
    // result follows, with two the next point, the prompt gone from the stack.
    struct Case {
        uint8_t type;
        Stack after;
        uint8_t point;
    } cases[] = {
        {0, {0, 1, ST_CAL_POINT, ST_CAL_RESULT}, 0},
        {1, {0, 1, ST_CAL_POINT}, 1},
    };
    for (const Case& c : cases) {
        key_queue_put(KEY_ESC);
        hx::passes(3);
        press(KEY_CAL);
        press(KEY_ENTER);
        cal_type = c.type;
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_UNSTABLE_PROMPT);
        press(KEY_ENTER);
        EXPECT_EQ(stack(), c.after) << int(c.type);
        EXPECT_EQ(cpe_point, c.point);
        if (c.point == 1) {
            EXPECT_EQ(hx::find_text(11, "A Point2=0.000 %AIR"), 0);
        }
    }
}

// A pH point is taken once the signal is stable: after the first the
// second buffer's prompt follows; a second point in the same buffer is
// refused by the dispatch, and the calibration ends "Not Done" instead of
// computing beside a point that was not taken.
TEST_F(CpeTest, StablePhPointsTakenAndRefused)
{
    channel_cfg.sensor_type[0] = 0;  // pH/ORP
    cfg_begin_edit();
    acq_set_type(0, 0);
    hx::advance_ms(5000);
    auto dots = [] {
        std::string row = hx::row_text(11);
        return row.size() > 21 && row[21] == '.';
    };
    press(KEY_CAL);
    press(KEY_ENTER);  // pH, two points
    press(KEY_ENTER);  // the buffer prompt
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    EXPECT_EQ(cpe_kind, 18);
    EXPECT_TRUE(hx::row_has_text(11, "Point1 = -----"));
    EXPECT_TRUE(cpe_waiting_stable());
    // ENTER while the signal is not yet stable does nothing.
    press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_CAL_POINT);
    bool dotted = false;
    for (int s = 0; s < 120 && ui_top_state() == ST_CAL_POINT; ++s) {
        hx::advance_ms(500);
        dotted = dotted || dots();
    }
    EXPECT_TRUE(dotted);
    ASSERT_EQ(ui_top_state(), ST_BUFFER_PROMPT);
    EXPECT_EQ(cpe_point, 1);
    EXPECT_TRUE(hx::row_has_text(12, "Sensor is in Buffer 2"));

    // The same buffer again.
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
    EXPECT_TRUE(hx::row_has_text(11, "Point2 = "));
    hx::take_posted();
    for (int s = 0; s < 60 && ui_top_state() == ST_CAL_POINT; ++s)
        hx::advance_ms(1000);
    EXPECT_EQ(ui_top_state(), ST_CAL_NOT_DONE);
    // Straight from the entry: no compute was asked for.
    std::vector<uint32_t> posted = hx::take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), EV_CAL_NOT_DONE), posted.end());
    EXPECT_EQ(std::find(posted.begin(), posted.end(), EV_CAL_DONE_ADJUST), posted.end());
}

// A process calibration of channel B's optical sensor: the type screen
// with "Process", the capture, the blinking letter beside channel B's line
// while it is pending, CAL back into the point entry, the result with the
// optical points forced, "Cal out of limit" and its answers.
TEST_F(CpeTest, ProcessCalibrationOnChannelB)
{
    cfg_set_detected_type(1, 7);
    channel_cfg.sensor_type[1] = 7;
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    DisplayConfig& d = channel_cfg.display_cfg;
    d.line_slot[0] = 0;
    d.line_channel[0] = 1;
    d.line_param[0] = 0;
    cfg_begin_edit();

    struct Case {
        const char* what;
        int answer_ups;  // on "Continue?": 0 Yes, 1 No
        uint8_t end;
    } cases[] = {{"Yes", 0, ST_MAIN}, {"No", 1, ST_CAL_NOT_DONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        key_queue_put(KEY_ESC);
        hx::passes(3);
        press(KEY_CAL);
        EXPECT_EQ(hx::row_text(12), "Channel B O2 Opt       $");
        press(KEY_ENTER);
        ASSERT_EQ(stack(), (Stack{0, 1, ST_OPTION}));
        EXPECT_TRUE(hx::row_has_text(11, "O2 Optical"));
        EXPECT_TRUE(hx::row_has_text(12, "Slope"));
        press(KEY_UP, 2);
        EXPECT_TRUE(hx::row_has_text(12, "Process"));
        EXPECT_FALSE(hx::row_has_text(12, "Slope"));  // no target for a process calibration
        press(KEY_ENTER);
        EXPECT_EQ(cal_type, 2);
        EXPECT_EQ(cal_one_point_target, 1);
        ASSERT_EQ(ui_top_state(), ST_CAL_POINT);
        EXPECT_EQ(hx::find_text(11, "Press ENTER to Capture"), 0);
        EXPECT_TRUE(blinking(11, 36, "E"));

        press(KEY_ENTER);  // the sample
        EXPECT_EQ(stack(), (Stack{0}));
        EXPECT_EQ(cal_in_progress, 1);
        EXPECT_EQ(cal_channel, 1);
        EXPECT_EQ(cal_pending_code, 0x10000Bu);
        int st = 0;
        EXPECT_EQ(svc_get_byte(1, SID_CAL_MODE, st), 0);  // manual entry
        // The letter of channel B blinks at line a (the measurement screen
        // draws it once a second, the blink blanks it in between).
        bool on = false, off = false;
        for (int i = 0; i < 200; ++i) {
            hx::passes(1);
            if (hx::find_text(1, "B") == 0)
                on = true;
            else if (hx::find_text(1, " ") == 0)
                off = true;
        }
        EXPECT_TRUE(on);
        EXPECT_TRUE(off);

        // CAL opens the pending point entry; its value gives the result.
        press(KEY_CAL);
        EXPECT_EQ(stack(), (Stack{0, ST_CAL_POINT}));
        EXPECT_EQ(hx::find_text(11, "B Point1="), 0);
        press(KEY_ENTER);
        hx::passes(110);
        ASSERT_EQ(ui_top_state(), ST_CAL_RESULT);
        EXPECT_EQ(hx::find_text(11, "0.00"), 48);
        EXPECT_EQ(hx::find_text(11, "99.00"), 102);
        press(KEY_ENTER);  // "Adjust" with the optical sensor
        ASSERT_EQ(ui_top_state(), ST_OPTION);
        EXPECT_TRUE(hx::row_has_text(11, "Cal out of limit"));
        // The arrow goes back to the result menu.
        press(KEY_CAL);
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_CAL_RESULT);
        EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);
        press(KEY_CAL);
        press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_OPTION);
        press(KEY_UP, c.answer_ups);
        press(KEY_ENTER);
        hx::advance_ms(8000);
        EXPECT_EQ(ui_top_state(), c.end);
        EXPECT_EQ(cal_in_progress, 0);
        EXPECT_EQ(svc_get_byte(1, SID_CAL_MODE, st), 1);
        if (c.end == ST_MAIN) {
            // Ended: the letter stays.
            for (int i = 0; i < 100; ++i) {
                hx::passes(1);
                ASSERT_EQ(hx::find_text(1, "B"), 0) << i;
            }
        }
    }
}
