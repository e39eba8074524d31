// The option screens of the outputs as a user meets them: opened from their
// menu items or screen codes, values stepped by keys with their rules, ENTER
// committing into the edit copies (never into the image before "Save
// Changes"), the result it leads to, the conflict screens and Set Relays
// switching relays at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fw_test.h"
#include "opt_screen_fixture.h"
#include "data/param_lists.h"
#include "data/param_pages.h"
#include "hw/sim_input.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_range.h"
#include "settings/cfg_relays.h"
#include "settings/chcfg.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/opt_out.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

class OptOutTest : public OptScreenTest {
protected:
    // The screen opened, with the events posted on the way taken.
    static void open(uint32_t code, const std::function<void()>& setup = {})
    {
        OptScreenTest::open(code, setup);
        hx::take_posted();
    }

    using OptScreenTest::keys;
    static void keys(const std::vector<uint8_t>& list)
    {
        for (uint8_t k : list)
            hx::press(k);
    }

    static bool posted(uint32_t code)
    {
        std::vector<uint32_t> p = hx::take_posted();
        return std::find(p.begin(), p.end(), code) != p.end();
    }

    // The values one key after another leaves in a field, from the screen
    // as it is.
    static std::vector<int> walk(uint8_t key, int n, int field)
    {
        std::vector<int> seen;
        for (int i = 0; i < n; ++i) {
            hx::press(key);
            seen.push_back(opt_edit.value[field]);
        }
        return seen;
    }
};

}  // namespace

TEST_F(OptOutTest, EachScreenLoadsStepsAndCommitsIntoTheEditCopyOnly)
{
    struct Case {
        const char* name;
        uint32_t code;
        std::function<void()> setup;  // on the fresh edit copies, before the screen opens
        std::vector<uint8_t> keys;    // before ENTER
        int field;                    // the field the keys change
        int loaded, shown;            // its value on opening and after the keys
        std::function<int()> edit;    // the setting it writes
        int committed;                // the setting after ENTER
        uint32_t next;                // what ENTER leads to
        int then_id;                  // the option screen shown then (-1: not checked)
    };
    auto pid_manual = [] { pid_edit.control_mode = PID_AUTO; };
    const Case cases[] = {
        {"set point type High", MI_CONFIGURE_BASE + 2, {}, {KEY_CAL, KEY_CAL, KEY_UP}, 3, 0, 1,
         [] { return sp_cfg_edit.type[0]; }, 1, 0x1024, 0},
        {"set point type wraps to Between, not past it", MI_CONFIGURE_BASE + 2, {}, {KEY_CAL, KEY_CAL, KEY_INFO}, 3,
         0, 4, [] { return sp_cfg_edit.type[0]; }, 4, 0xFFE, 0},
        {"set point 2 on line c", MI_CONFIGURE_BASE + 2, {}, {KEY_UP, KEY_CAL, KEY_UP}, 1, 0, 2,
         [] { return sp_cfg_edit.source_line[1]; }, 2, EV_SAVE_CHANGES, 0},
        {"set point out of range alarm", EV_OPT1_SP_OUT_OF_RANGE, [] { opt_item_index = 0; sp_cfg_edit.relay[0] = 6; }, {KEY_CAL, KEY_UP},
         1, 1, 0, [] { return sp_cfg_edit.range_alarm[0]; }, 0, EV_SAVE_CHANGES, 1},
        {"alarm relay 3", MI_CONFIGURE_BASE + 3, {}, {KEY_CAL, KEY_UP}, 2, 1, 2, [] { return alarm_cfg_edit.relay; },
         2, EV_OPT_NEXT, 21},
        {"alarm relay down over the cleaning relay to none", MI_CONFIGURE_BASE + 3, {}, {KEY_CAL, KEY_INFO}, 2, 1, 6,
         [] { return alarm_cfg_edit.relay; }, 6, EV_OPT_NEXT, 21},
        {"cleaning relay 2 takes it from the alarm", MI_CONFIGURE_BASE + 3, {}, {KEY_UP, KEY_CAL, KEY_UP}, 2, 1, 1,
         [] { return clean_cfg_edit.relay * 10 + alarm_cfg_edit.relay; }, 16, 0x1008, 20},
        {"alarm condition power failure", EV_OPT21_ALARM, {}, {KEY_CAL, KEY_UP}, 3, 1, 0,
         [] { return alarm_cfg_edit.enable[0]; }, 0, 0x1029, 21},
        {"relay 3 hold mode On", EV_OPT3_RELAY_HOLD, [] { opt_relay_index = 2; }, {KEY_UP}, 0, 1, 2,
         [] { return relay_cfg_edit.hold_mode[2]; }, 2, EV_SAVE_CHANGES, 3},
        {"the alarm relay keeps its hold mode", EV_OPT3_RELAY_HOLD, [] { opt_relay_index = 1; }, {KEY_UP}, 0, 1, 1,
         [] { return relay_cfg_edit.hold_mode[1]; }, 1, EV_SAVE_CHANGES, 3},
        {"cleaning relay inverted", EV_OPT19_RELAY_STATE, {}, {KEY_UP}, 2, 0, 1,
         [] { return clean_cfg_edit.relay_state * 10 + relay_cfg_edit.polarity[0]; }, 11, EV_SAVE_CHANGES, 19},
        {"auto-range relay 4 of output 1", EV_OPT18_USE_RELAY, {}, {KEY_UP, KEY_UP, KEY_UP, KEY_UP}, 0, 6, 3,
         [] { return ao_cfg_edit.range_relay[0]; }, 3, EV_AOUT_HOLD_MODE, 18},
        {"output 1 range wraps to 0-20", MI_CONFIGURE_BASE + 1, {}, {KEY_CAL, KEY_CAL, KEY_UP}, 3, 1, 0,
         [] { return ao_cfg_edit.range[0]; }, 0, EV_OPT_NEXT, 28},
        {"output alarm current steps over 3.6 mA on 0-20", 0x100B, [] { ao_cfg_edit.range[0] = 0; },
         {KEY_CAL, KEY_CAL, KEY_UP}, 2, 0, 2, [] { return ao_cfg_edit.alarm_current[0]; }, 2, 0xFFF, 28},
        {"output type Auto-Range", 0x100B, {}, {KEY_CAL, KEY_UP, KEY_UP}, 1, 0, 2,
         [] { return ao_cfg_edit.type[0]; }, 2, 0xFFF, 28},
        {"two decades", EV_OPT29_AOUT_DECADES, {}, {KEY_CAL, KEY_UP}, 3, 0, 1, [] { return ao_cfg_edit.decades[0]; }, 1,
         EV_AOUT_HOLD_MODE, 29},
        {"quick setup: no analog output on line a", 0x103F, {}, {KEY_CAL, KEY_CAL, KEY_UP}, 2, 0, 1,
         [] { return ao_cfg_edit.source_line[0]; }, 4, EV_OPT38_SP_TYPE, 38},
        {"quick setup: set point 1 High", EV_OPT38_SP_TYPE, {}, {KEY_UP, KEY_CAL, KEY_UP}, 3, 0, 1,
         [] { return sp_cfg_edit.type[0] * 10 + sp_cfg_edit.source_line[0]; }, 10, 0x1024, 38},
        {"PID display stays Yes in Manual", MI_PID_SETUP_BASE + 3, {}, {KEY_UP}, 2, 0, 0,
         [] { return pid_edit.display; }, 0, EV_SAVE_CHANGES, 43},
        {"PID display No in Auto", MI_PID_SETUP_BASE + 3, pid_manual, {KEY_UP}, 2, 0, 1,
         [] { return pid_edit.display; }, 1, EV_SAVE_CHANGES, 43},
        {"PID relay hold Last", 0x1044, {}, {KEY_UP}, 2, 0, 1, [] { return pid_hold_edit.relay_hold; }, 1,
         EV_SAVE_CHANGES, 53},
        {"PID analog hold Last Value", 0x1045, {}, {KEY_INFO}, 2, 0, 1, [] { return pid_hold_edit.analog_hold; }, 1,
         EV_SAVE_CHANGES, 54},
        {"PID two-sided", 0x104E, {}, {KEY_UP}, 3, 0, 1, [] { return pid_edit.two_sided; }, 1, 0x1045, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = hx::read_image();
        open(c.code, c.setup);
        EXPECT_EQ(opt_edit.value[c.field], c.loaded) << "loaded";
        keys(c.keys);
        EXPECT_EQ(opt_edit.cursor, c.field);
        EXPECT_EQ(opt_edit.value[c.field], c.shown) << "stepped";
        hx::press(KEY_ENTER);
        EXPECT_EQ(c.edit(), c.committed) << "committed";
        EXPECT_TRUE(posted(c.next)) << std::hex << c.next;
        if (c.then_id >= 0 && ui_top_state() == ST_OPTION) {
            EXPECT_EQ(opt_edit.id, c.then_id);
        }
        EXPECT_EQ(hx::read_image(), image) << "nothing reaches the image before Save Changes";
        key_queue_put(KEY_ESC);
        hx::passes(3);
        ASSERT_EQ(stack(), (Stack{0}));
    }
}

TEST_F(OptOutTest, ChangingASetPointsLineClearsItsValuesAtOnce)
{
    open(MI_CONFIGURE_BASE + 2, [] {
        sp_cfg_edit.high[0] = 5.0f;
        sp_cfg_edit.low[0] = 2.0f;
        sp_cfg_edit.margin[0] = 10.0f;
        sp_cfg_edit.type[0] = SP_HIGH;
    });
    EXPECT_EQ(opt_edit.value[3], SP_HIGH);
    hx::press(KEY_CAL);
    hx::press(KEY_UP);  // line b: committed as it is stepped
    EXPECT_EQ(sp_cfg_edit.source_line[0], 1);
    EXPECT_EQ(sp_cfg_edit.high[0], 0.0f);
    EXPECT_EQ(sp_cfg_edit.low[0], 0.0f);
    EXPECT_EQ(sp_cfg_edit.margin[0], 0.0f);
    EXPECT_EQ(sp_edit_kind[0], channel_cfg.display_cfg_edit.line_param[1]);
    EXPECT_EQ(sp_cfg_edit.type[0], SP_HIGH) << "the type stays";
    // Back to line a and ENTER: the same values stay cleared.
    hx::press(KEY_INFO);
    hx::press(KEY_ENTER);
    EXPECT_EQ(sp_cfg_edit.source_line[0], 0);
    EXPECT_EQ(sp_cfg_edit.high[0], 0.0f);
}

TEST_F(OptOutTest, ThePharmacopoeiaTypesNeedAConductivityLine)
{
    // A stored %USP set point on line a (conductivity) keeps its type; moved
    // to line b (temperature) it becomes Off.
    open(MI_CONFIGURE_BASE + 2, [] { sp_cfg_edit.type[0] = SP_USP; });
    EXPECT_EQ(opt_edit.value[3], SP_USP);
    hx::press(KEY_ENTER);
    EXPECT_EQ(sp_cfg_edit.type[0], SP_USP);
    EXPECT_TRUE(posted(0x1007));
    key_queue_put(KEY_ESC);
    hx::passes(3);
    open(MI_CONFIGURE_BASE + 2, [] { sp_cfg_edit.type[0] = SP_USP; });
    keys({KEY_CAL, KEY_UP});
    EXPECT_EQ(sp_cfg_edit.type[0], SP_OFF);
    EXPECT_EQ(opt_edit.value[3], SP_OFF) << "the type field shows it";
    hx::press(KEY_ENTER);
    EXPECT_TRUE(posted(EV_SAVE_CHANGES));
}

TEST_F(OptOutTest, AnOutputOnZeroToTwentyDropsItsLowAlarmCurrent)
{
    open(MI_CONFIGURE_BASE + 1, [] { ao_cfg_edit.alarm_current[0] = 1; });  // 3.6 mA on 4-20
    keys({KEY_CAL, KEY_CAL, KEY_UP});  // 0-20
    hx::press(KEY_ENTER);
    EXPECT_EQ(ao_cfg_edit.alarm_current[0], 0) << "3.6 mA becomes Off";
    ASSERT_EQ(opt_edit.id, 28);
    keys({KEY_CAL, KEY_CAL});
    ASSERT_EQ(opt_edit.cursor, 2);
    EXPECT_EQ(walk(KEY_UP, 3, 2), (std::vector<int>{2, 0, 2}));
    EXPECT_EQ(walk(KEY_INFO, 2, 2), (std::vector<int>{0, 2}));
}

TEST_F(OptOutTest, AlarmConditionsFollowTheEditedChannelSetup)
{
    struct Case {
        uint8_t active, type_b;
        std::vector<int> up;  // the conditions UP visits from 0, round to 0
    } cases[] = {
        {0, 1, {1, 11, 0}},
        {1, 1, {1, 4, 5, 6, 7, 0}},        // Cond(2)
        {1, 0, {1, 2, 3, 7, 0}},           // pH/ORP
        {1, 13, {1, 2, 3, 7, 0}},          // pH/pNa
        {1, 4, {1, 7, 0}},                 // O2 lo
        {1, 7, {1, 7, 8, 9, 10, 0}},       // O2 Opt
        {1, 14, {1, 7, 0}},                // unsupported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << int(c.active) << " type B " << int(c.type_b));
        open(EV_OPT21_ALARM, [&] {
            channel_edit.active_channel = c.active;
            channel_edit.sensor_type[1] = c.type_b;
            opt_item_index = 0;
        });
        ASSERT_EQ(opt_edit.cursor, 2);
        EXPECT_EQ(walk(KEY_UP, static_cast<int>(c.up.size()), 2), c.up);
        std::vector<int> down(c.up.rbegin() + 1, c.up.rend());
        down.push_back(0);
        EXPECT_EQ(walk(KEY_INFO, static_cast<int>(down.size()), 2), down) << "the same both ways";
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

TEST_F(OptOutTest, AnAlarmConditionStepsKeepTheEditsOfTheOneLeft)
{
    open(EV_OPT21_ALARM);
    keys({KEY_CAL, KEY_UP});  // "Power Failure" Yes
    keys({KEY_MENU, KEY_UP});  // "Software Failure"
    EXPECT_EQ(alarm_cfg_edit.enable[0], 0);
    EXPECT_EQ(opt_item_index, 1);
    EXPECT_EQ(opt_edit.value[3], alarm_cfg_edit.enable[1]);
    EXPECT_EQ(relay_cfg_edit.polarity[alarm_cfg_edit.relay], RLY_INVERTED);
    // With the power failure enabled the alarm relay's state is locked.
    key_queue_put(KEY_ESC);
    hx::passes(3);
    open(EV_OPT3_RELAY_HOLD, [] {
        opt_relay_index = 1;
        alarm_cfg_edit.enable[0] = 0;
        relay_cfg_edit.polarity[1] = RLY_INVERTED;
    });
    hx::press(KEY_CAL);
    ASSERT_EQ(opt_edit.cursor, 3);
    hx::press(KEY_UP);
    EXPECT_EQ(opt_edit.value[3], RLY_INVERTED);
}

TEST_F(OptOutTest, QuickSetupLineParametersSkipWhatTheChannelDoesNotOffer)
{
    // Line a on channel A (the inductive cell's list): from "@C" UP passes
    // "@F" in SI mode and the day counters on channel A, reaches "----",
    // wraps to the first entry; DOWN the same way back.
    open(0x103F, [] {
        cfg_si_units_edit = 0;  // SI units on
        channel_cfg.display_cfg_edit.line_param[0] = 12;
    });
    hx::press(KEY_CAL);
    ASSERT_EQ(opt_edit.cursor, 1);
    auto code = [] {
        const ParamList& l = param_list(channel_edit.sensor_type[0]);
        return int(l.codes[opt_edit.value[1]]);
    };
    std::vector<int> up, down;
    for (int i = 0; i < 2; ++i) {
        hx::press(KEY_UP);
        up.push_back(code());
    }
    EXPECT_EQ(up, (std::vector<int>{75, 1}));
    EXPECT_EQ(blinking(), "S/cm");
    for (int i = 0; i < 2; ++i) {
        hx::press(KEY_INFO);
        down.push_back(code());
    }
    EXPECT_EQ(down, (std::vector<int>{75, 12}));
    // Out of SI mode "@F" is offered.
    cfg_si_units_edit = 1;
    hx::press(KEY_UP);
    EXPECT_EQ(code(), 13);
    // ENTER: the line shows it with its class's default multiplier.
    channel_cfg.line_pages_edit[0] = 3;
    hx::press(KEY_ENTER);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[0], 13);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_multiplier[0], param_default_multiplier(13));
    EXPECT_EQ(channel_cfg.line_pages_edit[0], 0);
    EXPECT_TRUE(posted(0xFFF)) << "Analog Output? Yes leads to the output range";
    EXPECT_EQ(ao_cfg_edit.source_line[0], 0);
    EXPECT_EQ(ao_cfg_edit.range[0], 1);
}

TEST_F(OptOutTest, QuickSetupNoToTheSetPointSwitchesItOff)
{
    open(EV_OPT38_SP_TYPE, [] {
        opt_selector = 1;
        sp_cfg_edit.type[1] = SP_LOW;
    });
    EXPECT_EQ(sp_cfg_edit.source_line[1], 1) << "loaded onto its own line";
    EXPECT_EQ(opt_edit.value[1], 0) << "a set point in use answers Yes";
    hx::press(KEY_UP);  // "No"
    hx::press(KEY_ENTER);
    EXPECT_EQ(sp_cfg_edit.source_line[1], 4);
    EXPECT_TRUE(posted(EV_SAVE_CHANGES));
}

TEST_F(OptOutTest, ARelayThePidUsesAsksBeforeASetPointTakesIt)
{
    auto pid_on_relay_3 = [] {
        pid_edit.output_kind = PID_RELAYS;
        pid_edit.relay[0] = 2;
        pid_edit.relay[1] = 3;
        sp_cfg_edit.type[0] = SP_HIGH;
    };
    for (uint8_t answer : {0, 1}) {
        SCOPED_TRACE(answer ? "No" : "Yes");
        open(EV_OPT1_SP_OUT_OF_RANGE, pid_on_relay_3);  // set point 1 with relay 3
        ASSERT_EQ(opt_edit.value[3], 2);
        hx::press(KEY_ENTER);
        ASSERT_EQ(opt_edit.id, 50) << "shown in place";
        EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
        EXPECT_NE(hx::find_text(11, "#3"), -1);
        EXPECT_EQ(hx::find_text(12, "on PID"), 0);
        if (answer)
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
        if (answer == 0) {
            EXPECT_EQ(pid_edit.relay[0], 6);
            EXPECT_EQ(pid_edit.relay[1], 6);
            EXPECT_EQ(sp_cfg_edit.relay[0], 2);
            EXPECT_TRUE(posted(0x1025)) << "on to the relay page as screen 1";
        } else {
            EXPECT_EQ(pid_edit.relay[0], 2);
            EXPECT_EQ(sp_cfg_edit.relay[0], 6) << "the set point is left without a relay";
            EXPECT_TRUE(posted(EV_SAVE_CHANGES));
        }
        EXPECT_EQ(opt_edit.id, 1) << "the origin's record again";
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

TEST_F(OptOutTest, AnAutoRangeRelayOwnedByTheCleaningAsksToTakeIt)
{
    for (uint8_t answer : {0, 1}) {
        SCOPED_TRACE(answer ? "No" : "Yes");
        open(EV_OPT18_USE_RELAY, [] { ao_cfg_edit.range_relay[0] = 0; });  // relay 1, the cleaning's
        hx::press(KEY_ENTER);
        ASSERT_EQ(opt_edit.id, 52);
        EXPECT_EQ(conflict_owner, 32);
        EXPECT_NE(hx::find_text(11, "#1"), -1);
        EXPECT_NE(hx::find_text(12, "Clean"), -1);
        if (answer)
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
        EXPECT_EQ(clean_cfg_edit.relay, answer ? 0 : 6);
        EXPECT_EQ(ao_cfg_edit.range_relay[0], answer ? 6 : 0);
        EXPECT_TRUE(posted(EV_AOUT_HOLD_MODE));
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

TEST_F(OptOutTest, AnOutputThePidDrivesAsksBeforeItMeasures)
{
    auto pid_on_output_1 = [] {
        pid_edit.output_kind = PID_ANALOG;
        pid_edit.aout[0] = 0;
        pid_edit.aout[1] = 4;
    };
    open(MI_CONFIGURE_BASE + 1, pid_on_output_1);
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 48);
    EXPECT_NE(hx::find_text(12, "on PID"), -1);
    hx::press(KEY_ENTER);  // "Yes": the PID lets the output go
    EXPECT_EQ(pid_edit.aout[0], 4);
    EXPECT_EQ(opt_edit.id, 28) << "on to the output's next screen";
    key_queue_put(KEY_ESC);
    hx::passes(3);

    open(MI_CONFIGURE_BASE + 1, pid_on_output_1);
    hx::press(KEY_ENTER);
    keys({KEY_UP, KEY_ENTER});  // "No": the output is switched off
    EXPECT_EQ(ao_cfg_edit.source_line[0], 4);
    EXPECT_EQ(pid_edit.aout[0], 0);
    EXPECT_TRUE(posted(EV_SAVE_CHANGES));
    // The arrow of the conflict screen goes back to its origin.
    key_queue_put(KEY_ESC);
    hx::passes(3);
    open(MI_CONFIGURE_BASE + 1, pid_on_output_1);
    keys({KEY_CAL, KEY_CAL, KEY_CAL, KEY_ENTER});  // ENTER on 27's arrow
    ASSERT_EQ(opt_edit.id, 48);
    keys({KEY_CAL, KEY_ENTER});
    hx::passes(2);
    EXPECT_EQ(opt_edit.id, 27);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
}

TEST_F(OptOutTest, ThePidModeConflictsTakeTheRelayAndAskForTheSecond)
{
    // Over the PID Mode screen: PID relays 3 and 4, relay 3 the alarm's and
    // relay 4 set point 2's (in use).
    auto setup = [] {
        pid_edit.output_kind = PID_RELAYS;
        pid_edit.relay[0] = 2;
        pid_edit.relay[1] = 3;
        alarm_cfg_edit.relay = 2;
        sp_cfg_edit.type[1] = SP_LOW;
        opt_pid_conflict = static_cast<uint16_t>(CFG_OWNER_ALARM + 2 * 4096 + 256);
    };
    open(0x1030, setup);
    EXPECT_EQ(opt_edit.id, 46);
    EXPECT_NE(hx::find_text(12, "Alarm"), -1);
    hx::press(KEY_ENTER);  // "Yes"
    EXPECT_EQ(alarm_cfg_edit.relay, 6);
    EXPECT_TRUE(posted(0x1030)) << "the second relay's owner is asked next";
    EXPECT_EQ(opt_pid_conflict, CFG_OWNER_SETPOINT + 3 * 4096 + 512);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_OPTION}));
    EXPECT_NE(hx::find_text(12, "Set Point"), -1);
    keys({KEY_UP, KEY_ENTER});  // "No": the PID lets relay 4 go
    EXPECT_EQ(pid_edit.relay[1], 6);
    EXPECT_EQ(sp_cfg_edit.relay[1], 3);
    EXPECT_TRUE(posted(0x1044));
    hx::passes(2);
    ASSERT_EQ(opt_edit.id, 53);
    // The arrow of the relay hold goes back through the conflict screens.
    keys({KEY_CAL, KEY_ENTER});
    hx::passes(6);
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(OptOutTest, ThePidOutputConflictSwitchesTheMeasuringOutputOff)
{
    open(0x1031, [] {
        pid_edit.output_kind = PID_ANALOG;
        pid_edit.aout[0] = 1;
        pid_edit.aout[1] = 4;
        opt_pid_conflict = static_cast<uint16_t>(32 + 1 + 0x300);  // output 2 on its line
    });
    EXPECT_EQ(opt_edit.id, 47);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ao_cfg_edit.source_line[1], 4);
    EXPECT_EQ(ao_cfg_edit.maximum[1], 100.0f);
    EXPECT_EQ(ao_cfg_edit.minimum[1], 0.0f);
    EXPECT_TRUE(posted(0x104E)) << "one PID output: the sides next";
}

TEST_F(OptOutTest, SetRelaysSwitchesEachRelayAtOnceAndHoldsOffTheRelayTask)
{
    open(MI_DIAGNOSTICS_BASE + 5);
    EXPECT_EQ(relay_test_active, 1);
    ASSERT_EQ(opt_edit.id, 16);
    EXPECT_EQ(opt_edit.value[1], 0) << "relay 2 (the inverted alarm relay) is logically off";
    EXPECT_EQ(relay_state[1].load(), 1);
    keys({KEY_CAL, KEY_UP});  // relay 2 on: its inverted coil falls at once
    EXPECT_EQ(relay_state[1].load(), 0);
    hx::press(KEY_CAL);
    hx::press(KEY_UP);  // relay 3 on
    EXPECT_EQ(relay_state[2].load(), 1);
    hx::advance_ms(3000);  // the relay task leaves them alone
    EXPECT_EQ(relay_state[1].load(), 0);
    EXPECT_EQ(relay_state[2].load(), 1);
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 17);
    hx::press(KEY_UP);  // relay 5
    EXPECT_EQ(relay_state[4].load(), 1);
    hx::press(KEY_ENTER);  // home: the snapshot ends the test
    hx::passes(3);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(relay_test_active, 0);
    hx::advance_ms(2000);
    EXPECT_EQ(relay_state[1].load(), 1) << "the relay task has the relays again";
    EXPECT_EQ(relay_state[2].load(), 0);
    EXPECT_EQ(relay_state[4].load(), 0);
}

TEST_F(OptOutTest, QuickSetupArrowsGoBackByTheSensorAndTheAnswer)
{
    // Line screen: a conductivity sensor goes back; another type shows the
    // channel setup at its arrow.
    open(0x103F);
    hx::press(KEY_MENU);
    ASSERT_EQ(opt_edit.cursor, OPT_ARROW);
    hx::press(KEY_ENTER);
    EXPECT_TRUE(posted(EV_BACK));
    hx::passes(2);
    open(0x103F, [] { channel_edit.sensor_type[0] = 0; });
    keys({KEY_MENU, KEY_ENTER});
    EXPECT_EQ(opt_edit.id, 61);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    key_queue_put(KEY_ESC);
    hx::passes(3);

    // Set point screen: after "No" to the output, back to the line screen in
    // place; after "Yes", back to the output range page.
    opt_quick_answer = 1;
    open(EV_OPT38_SP_TYPE);
    keys({KEY_MENU, KEY_ENTER});
    EXPECT_EQ(opt_edit.id, 37);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    key_queue_put(KEY_ESC);
    hx::passes(3);
    opt_quick_answer = 0;
    open(EV_OPT38_SP_TYPE);
    keys({KEY_MENU, KEY_ENTER});
    EXPECT_EQ(opt_edit.id, 37) << "the record under the page";
    EXPECT_EQ(npg_page, &param_pages[14]);
}

TEST_F(OptOutTest, ChangingTheOutputKeepsTheDecadesOfTheOneLeft)
{
    open(EV_OPT29_AOUT_DECADES, [] { ao_cfg_edit.decades[1] = 3; });
    keys({KEY_CAL, KEY_UP});   // output 1: two decades
    keys({KEY_MENU, KEY_UP});  // output 2
    EXPECT_EQ(ao_cfg_edit.decades[0], 1);
    EXPECT_EQ(opt_item_index, 1);
    EXPECT_EQ(opt_edit.value[3], 3);
    EXPECT_EQ(opt_edit.cursor, 2) << "the screen is shown again for the new output";
}
