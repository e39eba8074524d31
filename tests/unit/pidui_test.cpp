// The PID setup screens by keys: the side relays offered in pulse length
// and pulse frequency mode, the analog sides skipping each other, the pulse
// number corrected into its range, the conflict word of an owned output,
// the gain limit, the corner points' y against the straight line; and the
// manual output stepped from the measurement screen with held keys, within
// the limits of the sides set, drawn on the PID line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "services/evq.h"
#include "services/key.h"
#include "settings/cfg_range.h"
#include "settings/chcfg.h"
#include "ui/opt.h"
#include "ui/pidui.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

class PidUiTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::advance_ms(3000);
        hx::take_posted();
    }

    static Stack stack() { return Stack(ui_state_stack, ui_state_stack + ui_state_depth); }

    static void press(uint8_t key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            hx::press(key);
        hx::passes(2);
    }

    static void post(EventCode e, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            evq_post(e);
            hx::passes(1);
            for (int n = 0; n < 10 && evq_pending(); ++n)
                hx::passes(1);
        }
    }

    // MENU, the edit copy prepared, then the screen's code.
    template <typename F>
    static void open(EventCode code, F prepare)
    {
        hx::press(KEY_MENU);
        prepare();
        evq_post(code);
        hx::passes(3);
    }

    static bool posted(uint32_t e)
    {
        std::vector<uint32_t> p = hx::take_posted();
        return std::find(p.begin(), p.end(), e) != p.end();
    }

    // The PID's input line, its set point and dead band, its proportional
    // limits and its two corners (x, y) in the edit copy.
    struct PidLine {
        uint8_t input_line;
        float set_point, dead_band, limit_low, limit_high, low_x, low_y, high_x, high_y;
    };
    static void set_pid_line(const PidLine& l)
    {
        pid_edit.input_line = l.input_line;
        pid_edit.set_point = l.set_point;
        pid_edit.dead_band = l.dead_band;
        pid_edit.prop_limit_low = l.limit_low;
        pid_edit.prop_limit_high = l.limit_high;
        pid_edit.corner_low_x = l.low_x;
        pid_edit.corner_low_y = l.low_y;
        pid_edit.corner_high_x = l.high_x;
        pid_edit.corner_high_y = l.high_y;
    }

    // Nothing else owns a relay or an output.
    static void free_outputs()
    {
        alarm_cfg_edit.relay = 6;
        clean_cfg_edit.relay = 6;
        for (int i = 0; i < AO_COUNT; ++i)
            ao_cfg_edit.source_line[i] = AO_NONE;
    }
};

}  // namespace

// Length mode: side 1 offers relays 1 and 3, side 2 relays 2 and 4;
// frequency mode relay 3 or 4 alone.
TEST_F(PidUiTest, ModeOffersTheRelaysOfEachPulseMode)
{
    struct Row {
        uint8_t pulse_mode;
        int side;
        uint8_t key;
        std::vector<uint8_t> relays;  // after each press
    };
    const Row rows[] = {
        {PID_PULSE_LENGTH, 0, KEY_UP, {0, 2, 6, 0}},
        {PID_PULSE_LENGTH, 0, KEY_INFO, {2, 0, 6}},
        {PID_PULSE_LENGTH, 1, KEY_UP, {1, 3, 6}},
        {PID_PULSE_FREQ, 0, KEY_UP, {2, 6, 2}},
        {PID_PULSE_FREQ, 1, KEY_INFO, {3, 6}},
    };
    for (const Row& r : rows) {
        open(MI_PID_SETUP_BASE + 2, [&] {
            pid_edit.output_kind = PID_RELAYS;
            pid_edit.pulse_mode = r.pulse_mode;
            pid_edit.relay[0] = pid_edit.relay[1] = 6;
        });
        ASSERT_EQ(ui_top_state(), ST_PID_MODE);
        EXPECT_EQ(hx::find_text(11, "PIDMode=Relays"), 0);
        EXPECT_EQ(hx::find_text(11, r.pulse_mode ? "PF" : "PL"), 90);
        EXPECT_EQ(hx::find_text(12, r.pulse_mode ? "Pulse Frequency" : "Pulse Length"), 0);
        press(KEY_CAL, 2 + r.side);
        ASSERT_EQ(pidui_cursor, PIDUI_SIDE1 + r.side);
        for (size_t i = 0; i < r.relays.size(); ++i) {
            press(r.key);
            EXPECT_EQ(pid_edit.relay[r.side], r.relays[i]) << int(r.pulse_mode) << " " << r.side << " " << i;
            std::string shown = r.relays[i] < 6 ? std::string(1, char('1' + r.relays[i])) : "_";
            EXPECT_EQ(hx::row_text(11).substr(r.side ? 20 : 18, 1), shown);
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// Analog outputs: the kind toggles, each side steps 1..4 and "_" with
// wrap-around over the other side's output; row 12 shows the sides with
// their ranges, which toggle.
TEST_F(PidUiTest, ModeAnalogSidesSkipEachOther)
{
    open(MI_PID_SETUP_BASE + 2, [] {
        pid_edit.output_kind = PID_RELAYS;
        pid_edit.aout[0] = 4;
        pid_edit.aout[1] = 1;
        pid_edit.aout_range[0] = pid_edit.aout_range[1] = 1;
    });
    press(KEY_UP);
    EXPECT_EQ(pid_edit.output_kind, PID_ANALOG);
    EXPECT_EQ(hx::find_text(11, "PIDMode=Analogout"), 0);
    EXPECT_EQ(hx::row_text(12), "Aout_= 4-20 Aout2= 4-20$");
    press(KEY_CAL);
    ASSERT_EQ(pidui_cursor, PIDUI_SIDE1);
    const uint8_t up[] = {0, 2, 3, 4, 0};
    for (uint8_t want : up) {
        press(KEY_UP);
        EXPECT_EQ(pid_edit.aout[0], want);
    }
    press(KEY_INFO, 2);  // 0 -> 4 -> 3
    EXPECT_EQ(pid_edit.aout[0], 3);
    press(KEY_CAL, 2);  // side 2, then side 1's range
    press(KEY_UP);
    EXPECT_EQ(pid_edit.aout_range[0], 0);
    EXPECT_EQ(hx::row_text(12), "Aout4= 0-20 Aout2= 4-20$");
}

// The pulse number is corrected into 1..600 s or up to 180 p/m and the
// screen stays; a number within its range leads on to the relay hold.
TEST_F(PidUiTest, ModePulseNumberIsCorrectedOnEnter)
{
    struct Row {
        uint8_t pulse_mode;
        const char* typed;
        float stored;
        bool stays;
        const char* shown;
    };
    const Row rows[] = {
        {PID_PULSE_LENGTH, "000", 1.0f, true, "001"},
        {PID_PULSE_LENGTH, "700", 600.0f, true, "600"},
        {PID_PULSE_LENGTH, "600", 600.0f, false, "600"},
        {PID_PULSE_FREQ, "200", 180.0f, true, "180"},
        {PID_PULSE_FREQ, "000", 0.0f, false, "000"},
    };
    for (const Row& r : rows) {
        open(MI_PID_SETUP_BASE + 2, [&] {
            free_outputs();
            pid_edit.output_kind = PID_RELAYS;
            pid_edit.pulse_mode = r.pulse_mode;
            pid_edit.relay[0] = pid_edit.relay[1] = 6;
        });
        press(KEY_CAL, 4);
        ASSERT_EQ(pidui_cursor, PIDUI_ROW12);
        std::memcpy(pidui_number.text, r.typed, 3);
        hx::take_posted();
        press(KEY_ENTER);
        EXPECT_FLOAT_EQ(r.pulse_mode ? pid_edit.pulse_frequency : pid_edit.pulse_length, r.stored) << r.typed;
        EXPECT_EQ(posted(0x1044), !r.stays) << r.typed;
        if (r.stays) {
            EXPECT_EQ(ui_top_state(), ST_PID_MODE);
            EXPECT_EQ(hx::find_text(12, r.shown), r.pulse_mode ? 96 : 78) << r.typed;
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// An owned side output: the conflict word names owner, output and side,
// and the conflict screen's code follows; free outputs clear the word.
TEST_F(PidUiTest, ModeOwnerChecksSetTheConflictWord)
{
    struct Row {
        uint8_t kind;
        uint8_t side1, side2;
        uint8_t clean_relay, alarm_relay;
        int8_t aout_in_use;  // -1 none
        uint16_t word;
        uint32_t result;
    };
    const Row rows[] = {
        // Relay 1 (index 0) is the cleaning relay (32), side 1.
        {PID_RELAYS, 0, 1, 0, 6, -1, 32 + 0 * 4096 + 0x100, 0x1030},
        // Side 1 free, relay 4 (index 3) the alarm relay (16) on side 2.
        {PID_RELAYS, 2, 3, 6, 3, -1, 16 + 3 * 4096 + 0x200, 0x1030},
        {PID_RELAYS, 2, 3, 6, 6, -1, 0, 0x1044},
        // Output 2 (index 1) is a measurement output (owner 32), side 2.
        {PID_ANALOG, 0, 1, 6, 6, 1, 32 + 1 + 0x400, 0x1031},
        {PID_ANALOG, 0, 1, 6, 6, -1, 0, 0x1045},
        {PID_ANALOG, 4, 1, 6, 6, -1, 0, 0x104E},
    };
    for (const Row& r : rows) {
        open(MI_PID_SETUP_BASE + 2, [&] {
            free_outputs();
            clean_cfg_edit.relay = r.clean_relay;
            alarm_cfg_edit.relay = r.alarm_relay;
            if (r.aout_in_use >= 0)
                ao_cfg_edit.source_line[r.aout_in_use] = 0;
            pid_edit.output_kind = r.kind;
            pid_edit.pulse_mode = PID_PULSE_LENGTH;
            pid_edit.pulse_length = 10.0f;
            if (r.kind == PID_RELAYS) {
                pid_edit.relay[0] = r.side1;
                pid_edit.relay[1] = r.side2;
            } else {
                pid_edit.aout[0] = r.side1;
                pid_edit.aout[1] = r.side2;
            }
        });
        opt_pid_conflict = 0xFFFF;
        hx::take_posted();
        press(KEY_ENTER);
        EXPECT_EQ(opt_pid_conflict, r.word) << int(r.kind) << " " << int(r.side1) << " " << int(r.side2);
        EXPECT_TRUE(posted(r.result)) << std::hex << r.result;
        EXPECT_EQ(opt_last_key, OPT_LAST_FIELD);
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
    // ENTER on the arrow with nothing owned goes back to the list.
    open(MI_PID_SETUP_BASE + 2, [] {
        free_outputs();
        pid_edit.output_kind = PID_RELAYS;
    });
    press(KEY_MENU);
    EXPECT_EQ(pidui_cursor, PIDUI_ARROW);
    press(KEY_ENTER);
    EXPECT_EQ(opt_last_key, OPT_LAST_ARROW);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE}));
}

// A gain of 25 becomes 20 with the cursor on the gain; the times typed are
// taken, and ENTER on a field then leads to the set point page.
TEST_F(PidUiTest, TuneLimitsTheGain)
{
    open(MI_PID_SETUP_BASE + 1, [] {
        pid_edit.input_line = 0;
        pid_edit.gain = 1.0f;
        pid_edit.reset_time = 2.5f;
        pid_edit.rate_time = 0.0f;
    });
    ASSERT_EQ(ui_top_state(), ST_PID_TUNE);
    EXPECT_EQ(hx::row_text(11), "PID on a    Gain = 1.000");
    EXPECT_EQ(hx::row_text(12), "Tr=2.50 m   Td=0.00 m  $");
    press(KEY_UP);
    EXPECT_EQ(pid_edit.input_line, 1);
    press(KEY_CAL);
    ASSERT_EQ(pidui_tune_item, PIDUI_T_GAIN);
    std::memcpy(pidui_tune_fields[0].text, "25.00", 5);
    pidui_tune_fields[0].decimal = 2;
    press(KEY_CAL, 5);  // through the gain to Tr's first digit
    press(KEY_UP);      // Tr 3.50
    hx::take_posted();
    press(KEY_ENTER);
    EXPECT_FLOAT_EQ(pid_edit.gain, 20.0f);
    EXPECT_FLOAT_EQ(pid_edit.reset_time, 3.5f);
    EXPECT_EQ(pidui_tune_item, PIDUI_T_GAIN);
    EXPECT_EQ(hx::find_text(11, "20.00"), 114);
    EXPECT_FALSE(posted(0x1032));
    press(KEY_ENTER);
    EXPECT_TRUE(posted(0x1032));
}

// The corners: a changed x is kept between its limits and resets the y to
// the straight line; ENTER resets a y beyond the line (the low corner within
// 0.0005, the high one within 0.005) and stays on it.
TEST_F(PidUiTest, CornerYFollowsTheStraightLine)
{
    // Set point 7 ± 0.5, limits 5 and 9: the low line runs from 6.5 (0) to
    // 5 (1), the high one from 7.5 (0) to 9 (-1).
    auto setup = [] { set_pid_line({4, 7.0f, 0.5f, 5.0f, 9.0f, 6.0f, 0.3f, 8.0f, -0.3f}); };
    open(EV_OPEN_PID_CORNERS_0, setup);
    ASSERT_EQ(ui_top_state(), ST_PID_CORNERS_0);
    EXPECT_NEAR(pidui_linear_y(pid_edit, 0, 6.0f), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(pidui_linear_y(pid_edit, 1, 8.0f), -1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(hx::row_text(11), "Corner Low6.000  0.300");
    EXPECT_EQ(hx::row_text(12), "CornerHigh8.000  -0.30 $");

    struct Row {
        const char* low_y;
        const char* high_y;
        bool stays;
        float low_after, high_after;
    };
    const float third = 1.0f / 3.0f;
    const Row rows[] = {
        {"0.500", "-0.30", true, third, -0.3f},
        {"0.333", "-0.33", false, 0.333f, -0.33f},
        {"0.334", "-0.30", true, third, -0.3f},   // 0.0007 above the line
        {"0.300", "0.100", true, 0.3f, -third},   // a positive high y
        {"-0.10", "-0.30", true, third, -0.3f},   // a negative low y
    };
    for (const Row& r : rows) {
        std::memcpy(pidui_corner_fields[1].text, r.low_y, 5);
        std::memcpy(pidui_corner_fields[3].text, r.high_y, 5);
        hx::take_posted();
        press(KEY_ENTER);
        EXPECT_NEAR(pid_edit.corner_low_y, r.low_after, 1e-5f) << r.low_y << " " << r.high_y;
        EXPECT_NEAR(pid_edit.corner_high_y, r.high_after, 1e-5f) << r.low_y << " " << r.high_y;
        if (r.stays) {
            EXPECT_EQ(ui_top_state(), ST_PID_CORNERS_0) << r.low_y;
            EXPECT_TRUE(pidui_corner_item == PIDUI_C_LOW_Y || pidui_corner_item == PIDUI_C_HIGH_Y);
        } else {
            EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES) << r.low_y;
            key_queue_put(KEY_ESC);
            hx::passes(3);
            open(EV_OPEN_PID_CORNERS_0, setup);
        }
    }

    // The low x raised past set point - dead band is lowered to it, and its
    // y is reset to the line there (0).
    pidui_corner_item = PIDUI_C_LOW_X;
    pidui_corner_fields[0].position = 0;
    press(KEY_UP);  // 6.000 -> 7.000
    EXPECT_EQ(hx::find_text(11, "6.500"), 60);
    EXPECT_EQ(hx::find_text(11, "0.000"), 102);
    // The high x stepped below set point + dead band is raised to it.
    press(KEY_CAL, 10);  // over the low y to the high x
    ASSERT_EQ(pidui_corner_item, PIDUI_C_HIGH_X);
    press(KEY_INFO);  // 8.000 -> 7.000
    EXPECT_EQ(hx::find_text(12, "7.500"), 60);
    EXPECT_EQ(hx::find_text(12, "0.000"), 102);
    press(KEY_ENTER);
    EXPECT_FLOAT_EQ(pid_edit.corner_low_x, 6.5f);
    EXPECT_FLOAT_EQ(pid_edit.corner_high_x, 7.5f);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
}

// The two tolerances: a low y may lie 0.0005 beyond the line, a high y
// 0.005. Corners at 5.996 and 8.004 put the line at 0.336 and -0.336.
TEST_F(PidUiTest, CornerTolerancesDifferBySide)
{
    struct Row {
        const char* low_y;
        const char* high_y;
        bool low_kept, high_kept;
    };
    const Row rows[] = {
        {"0.336", "-0.34", true, true},   // high 0.004 beyond: kept
        {"0.337", "-0.34", false, true},  // low 0.001 beyond: reset
        {"0.336", "-0.35", true, false},  // high 0.014 beyond: reset
    };
    for (const Row& r : rows) {
        open(EV_OPEN_PID_CORNERS_1, [] {
            set_pid_line({4, 7.0f, 0.5f, 5.0f, 9.0f, 5.996f, 0.3f, 8.004f, -0.3f});
        });
        ASSERT_EQ(ui_top_state(), ST_PID_CORNERS_1);
        EXPECT_EQ(hx::find_text(11, "CornerLow5.996"), 0);
        std::memcpy(pidui_corner_fields[1].text, r.low_y, 5);
        std::memcpy(pidui_corner_fields[3].text, r.high_y, 5);
        press(KEY_ENTER);
        float low = pidui_linear_y(pid_edit, 0, 5.996f);
        float high = pidui_linear_y(pid_edit, 1, 8.004f);
        EXPECT_NEAR(low, 0.336f, 1e-5f);
        EXPECT_NEAR(pid_edit.corner_low_y, r.low_kept ? std::stof(r.low_y) : low, 1e-5f) << r.low_y;
        EXPECT_NEAR(pid_edit.corner_high_y, r.high_kept ? std::stof(r.high_y) : high, 1e-5f) << r.high_y;
        EXPECT_EQ(ui_top_state(), r.low_kept && r.high_kept ? ST_SAVE_CHANGES : ST_PID_CORNERS_1);
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

namespace {

// A usable PID in Manual on the live setup, the measurement screen on top.
void manual_pid(uint8_t aout1, uint8_t aout2)
{
    pid_config.input_line = 0;
    pid_config.display = 0;
    pid_config.output_kind = PID_ANALOG;
    pid_config.aout[0] = aout1;
    pid_config.aout[1] = aout2;
    pid_config.control_mode = PID_MANUAL;
    pid_set_manual(0.0f);
    pidui_repeats = 0;
}

}  // namespace

// Held UP: 0.2 % for the first ten repeats, 2 % for the next five, then 10 %,
// never beyond 100 %; a release starts the steps again from 0.2 %.
TEST_F(PidUiTest, ManualOutputStepsWithHeldKeys)
{
    manual_pid(0, 1);
    ASSERT_EQ(stack(), (Stack{ST_MAIN}));
    struct Row {
        int repeats;
        float percent;
    };
    const Row rows[] = {{1, 0.2f}, {9, 2.0f}, {1, 4.0f}, {4, 12.0f}, {1, 22.0f}, {7, 92.0f}, {3, 100.0f}};
    for (const Row& r : rows) {
        post(EV_UP_HELD, r.repeats);
        EXPECT_NEAR(pid_get_manual() * 100.0f, r.percent, 1e-3f) << r.repeats;
    }
    post(EV_UP_RELEASE);
    post(EV_DOWN_HELD);
    EXPECT_NEAR(pid_get_manual() * 100.0f, 99.8f, 1e-3f);
    post(EV_DOWN_HELD, 15);  // nine more of 0.2, five of 2, one of 10
    EXPECT_NEAR(pid_get_manual() * 100.0f, 99.8f - 1.8f - 10.0f - 10.0f, 1e-3f);

    // The keys themselves: UP adds 0.2; INFO takes 0.2 off through the rule.
    pid_set_manual(0.5f);
    press(KEY_UP);
    EXPECT_NEAR(pid_get_manual() * 100.0f, 50.2f, 1e-3f);
    press(KEY_INFO);
    EXPECT_NEAR(pid_get_manual() * 100.0f, 50.0f, 1e-3f);
    EXPECT_EQ(stack(), (Stack{ST_MAIN}));
    // Held by the key scan: repeats from one second on, up to the limit.
    hx::key_down(KEY_UP);
    hx::advance_ms(6000);
    hx::key_up();
    hx::passes(5);
    EXPECT_NEAR(pid_get_manual() * 100.0f, 100.0f, 1e-3f);
    EXPECT_EQ(pidui_repeats, 0);
}

// The limits by the sides set: both -100..100, side 1 alone 0..100, side 2
// alone -100..0; while the PID is held nothing changes.
TEST_F(PidUiTest, ManualOutputLimitsBySides)
{
    struct Row {
        uint8_t aout1, aout2;
        float start;
        EventCode event;
        int times;
        float end;
    };
    const Row rows[] = {
        {0, 1, -99.9f, EV_PID_DOWN, 2, -100.0f},
        {0, 4, 0.1f, EV_PID_DOWN, 3, 0.0f},
        {0, 4, -30.0f, EV_UP, 1, 0.2f},  // a negative output counts as 0
        {4, 1, -0.1f, EV_UP, 2, 0.0f},
        {4, 1, -99.9f, EV_PID_DOWN, 1, -100.0f},
    };
    for (const Row& r : rows) {
        manual_pid(r.aout1, r.aout2);
        pid_manual_value = r.start / 100.0f;
        post(r.event, r.times);
        EXPECT_NEAR(pid_get_manual() * 100.0f, r.end, 1e-3f) << int(r.aout1) << int(r.aout2) << " " << r.start;
    }
    manual_pid(0, 1);
    pid_hold_enter();
    EXPECT_EQ(pidui_manual_key(EV_UP), static_cast<int32_t>(EV_PID_NOT_MANUAL));
    EXPECT_NEAR(pid_get_manual(), 0.0f, 1e-6f);
}

// The measurement screen in mode 2 hands the PID output line the manual
// output in Manual and the controller's output in Auto, once a second; a
// step of the manual output redraws it at once.
TEST_F(PidUiTest, MeasurementScreenDrawsThePidLine)
{
    manual_pid(0, 1);
    pid_set_manual(-0.1234f);
    hx::advance_ms(1100);
    EXPECT_TRUE(hx::row_has_text(12, "Man Ctrl Out")) << hx::row_text(12);
    EXPECT_TRUE(hx::row_has_text(12, "Man Ctrl Out 12.3%")) << hx::row_text(12);  // the magnitude
    post(EV_UP);
    EXPECT_TRUE(hx::row_has_text(12, "Man Ctrl Out 12.1%")) << hx::row_text(12);

    pid_config.control_mode = PID_AUTO;
    pid_output = 0.5f;
    hx::advance_ms(1000);
    EXPECT_TRUE(hx::row_has_text(12, "Auto Ctrl Out")) << hx::row_text(12);
}

// A corner x shows in the unit of the input line (here "^-cm", stepped
// through "M", "K", "_"); a new prefix scales the value, which is then kept
// between its limits.
TEST_F(PidUiTest, CornerXInTheInputLinesUnit)
{
    open(EV_OPEN_PID_CORNERS_1, [] {
        channel_cfg.display_cfg_edit.line_param[0] = 0;
        set_pid_line({0, 3000.0f, 0.0f, 1000.0f, 5000.0f, 1500.0f, 0.75f, 4000.0f, -0.5f});
    });
    ASSERT_EQ(ui_top_state(), ST_PID_CORNERS_1);
    EXPECT_EQ(hx::row_text(11), "CornerLow1.500K   0.750");
    EXPECT_EQ(hx::row_text(12), "CornerHi 4.000K   -0.50$");
    press(KEY_CAL, 5);  // to the prefix after the five characters
    press(KEY_UP);      // "K" -> "_": 1.5 ohm-cm, below the low limit
    EXPECT_EQ(hx::row_text(11), "CornerLow1.000K   1.000");
    press(KEY_INFO);  // "M": 1.0e6, above set point - dead band
    EXPECT_EQ(hx::row_text(11), "CornerLow3.000K   0.000");
    press(KEY_ENTER);
    EXPECT_FLOAT_EQ(pid_edit.corner_low_x, 3000.0f);
    EXPECT_FLOAT_EQ(pid_edit.corner_low_y, 0.0f);
    EXPECT_FLOAT_EQ(pid_edit.corner_high_x, 4000.0f);
}

// A corner x whose autorange gives a unit the input line's set lacks (oxygen
// in ppm below 0.001 ppm autoranges to ppt; the set holds ppm and ppb) shows
// in the nearest unit of the set, and ENTER reads it back unchanged.
TEST_F(PidUiTest, CornerXOutsideTheSetsUnitsKeepsItsValue)
{
    open(EV_OPEN_PID_CORNERS_1, [] {
        channel_cfg.display_cfg_edit.line_param[0] = 40;
        set_pid_line({0, 0.002f, 0.0f, 0.0001f, 0.004f, 0.0005f, 0.5f, 0.003f, -0.5f});
    });
    ASSERT_EQ(ui_top_state(), ST_PID_CORNERS_1);
    EXPECT_EQ(hx::row_text(11), "CornerLow0.500    0.500");  // 0.5 ppb
    press(KEY_ENTER);
    EXPECT_NEAR(pid_edit.corner_low_x, 0.0005f, 1e-7f);
    EXPECT_NEAR(pid_edit.corner_high_x, 0.003f, 1e-7f);
}
