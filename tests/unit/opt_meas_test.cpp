// The measurement and digital-sensor option screens as a user meets them:
// opened from their menu items, stepped, committed into the edit copies by
// ENTER and saved only by "Save Changes"; the channel setup's way through the
// sensor model to the line assignment; the special stepping rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dsensor/sdat.h"
#include "dsensor/svc_dtk.h"
#include "fw_test.h"
#include "ui/npg.h"
#include "opt_screen_fixture.h"
#include "hw/sim_input.h"
#include "measure/meas.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/opt.h"
#include "ui/opt_meas.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

// Adds cursor movement to the shared option screen fixture. The tests press keys or call the enter
// rule directly, then read the open screen's state in opt_edit, the edit copies, the state stack
// and the stored image, so that each stage between a key press and a saved setting can be checked
// on its own.
class OptMeasTest : public OptScreenTest {
protected:
    // Moves the cursor with KEY_CAL, which also passes over the arrow and wraps round, so a field
    // before the current one can be reached too. A failed ASSERT here leaves only this helper; the
    // calling test runs on with the cursor in the wrong place.
    static void to_field(int field)
    {
        // Six presses are the limit, so a field that the screen steps over ends in a failed check
        // instead of an endless loop.
        for (int guard = 0; opt_edit.cursor != field && guard < 6; ++guard)
            hx::press(KEY_CAL);
        ASSERT_EQ(opt_edit.cursor, field);
    }
};

// The stored compensation modes other than the three offered.
constexpr uint8_t STANDARD = 1, LIN25 = 4, LIN20 = 11;

}  // namespace

// Runs every row through the same path: open the screen, step a field, ENTER, then back out. The
// edit copy has to stay as it was while stepping and change on ENTER, and the image has to stay
// the same throughout.
TEST_F(OptMeasTest, EachScreenLoadsStepsAndCommitsItsSettingAndLeadsOn)
{
    // edit_value is a function so that rows can read edit copies of different types as an int,
    // both before and after ENTER. Choices are not always stored as counted on the screen: one UP
    // from compensation mode 1 gives 4, and in the indicator settings 0 means enabled.
    struct Case {
        const char* name;
        uint32_t code;
        uint8_t id;
        std::function<void()> adjust;  // edit copies before the screen opens
        int field;
        int steps;  // UP (positive) or DOWN presses
        std::function<int()> edit_value;
        int expected;
        uint8_t next_id;   // the screen shown in place after ENTER, or 255
        Stack next_stack;  // the stack after ENTER
    } cases[] = {
        {"compensation a", MI_COMP_BASE + 0, 9, [] { cfg_meas_edit.comp_mode[0] = STANDARD; }, 1, 1,
         [] { return cfg_meas_edit.comp_mode[0]; }, LIN25, 10, {0, 2, ST_OPTION}},
        {"compensation b", MI_COMP_BASE + 0, 9, [] { cfg_meas_edit.comp_mode[1] = STANDARD; }, 3, -1,
         [] { return cfg_meas_edit.comp_mode[1]; }, LIN20, 10, {0, 2, ST_OPTION}},
        {"drift control", MI_COMP_BASE + 1, 13, [] { cfg_meas_edit.drift_control[0] = 0; }, 0, 1,
         [] { return cfg_meas_edit.drift_control[0]; }, 1, 13, {0, 2, ST_OPTION, ST_PARAM_PAGE}},  // IP and STC
        {"pH buffer", MI_COMP_BASE + 1, 13, [] { cfg_meas_edit.buffer_set[0] = 2; }, 3, -2,
         [] { return cfg_meas_edit.buffer_set[0]; }, 0, 13, {0, 2, ST_OPTION, ST_PARAM_PAGE}},
        {"lifetime indicator", MI_DTK_SETUP_BASE + 0, 55, {}, 0, 1,
         [] { return dtk_monitor_edit.ind_enable[0]; }, 0, 56, {0, 2, ST_OPTION}},
        {"lifetime alarm", MI_DTK_SETUP_BASE + 0, 55, {}, 2, 1, [] { return dtk_monitor_edit.ind_alarm[0]; }, 0,
         56, {0, 2, ST_OPTION}},
        {"lifetime relay", MI_DTK_SETUP_BASE + 0, 55, {}, 3, -2, [] { return dtk_monitor_edit.ind_relay[0]; }, 4,
         56, {0, 2, ST_OPTION}},
        {"display line 3", MI_DISPLAY_BASE + 4, 62, {}, 3, 1, [] { return dtk_monitor_edit.line_show[0]; }, 2,
         255, {0, 2, ST_OPTION, ST_SAVE_CHANGES}},
        {"reset time to maintenance", MI_DTK_SETUP_BASE + 4, 63, {}, 2, 1, [] { return dtk_reset_pending[0]; }, 0,
         255, {0, 2, ST_OPTION, ST_SAVE_CHANGES}},
        {"sampling rate", MI_MEASUREMENT_BASE + 3, 67, {}, 2, 3, [] { return dtk_o2opt_sample_rate; }, 3, 255,
         {0, 2, ST_OPTION, ST_SAVE_CHANGES}},
        {"process stress", MI_DTK_SETUP_BASE + 5, 75, {}, 3, 1, [] { return process_stress; }, 2, 255,
         {0, 2, ST_OPTION, ST_SAVE_CHANGES}},
        {"cal info slope unit", EV_OPT73_CAL_INFO, 73, [] { cfg_set_slope_unit(0, 0); }, 1, 1,
         [] { return cfg_get_slope_unit(0); }, 1, 255, {0, 2, ST_OPTION, ST_SAVE_CHANGES}},
        {"sensor model", EV_OPT71_SENSOR_MODEL, 71, [] { ind_excitation_edit.model = EXC_MODEL_3260; }, 3, 1,
         [] { return ind_excitation_edit.model; }, EXC_MODEL_3260_PFA, 255, {0, 2, ST_OPTION, ST_LINE_SETUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's adjust function changes the edit copies before the screen loads its fields
        // from them; a change made after opening would not show in the fields.
        open(c.code, c.adjust);
        ASSERT_EQ(opt_edit.id, c.id);
        // Taken after opening, so the comparison further down covers just the stepping and the
        // ENTER of this row.
        const std::string image = hx::read_image();
        const int before = c.edit_value();
        to_field(c.field);
        // The sign of steps selects the key and its size the number of presses: -2 on the pH
        // buffer row means two presses of KEY_INFO, the DOWN key here, and takes buffer 2 to 0.
        for (int k = 0; k < (c.steps > 0 ? c.steps : -c.steps); ++k)
            hx::press(c.steps > 0 ? KEY_UP : KEY_INFO);
        EXPECT_EQ(c.edit_value(), before) << "stepping alone writes nothing";
        hx::press(KEY_ENTER);
        EXPECT_EQ(c.edit_value(), c.expected);
        // opt_edit keeps the last option screen when another state is put on top of it. The drift
        // control row therefore still expects id 13 although a parameter page is on the stack by
        // then.
        if (c.next_id != 255) {
            EXPECT_EQ(opt_edit.id, c.next_id);
        }
        EXPECT_EQ(stack(), c.next_stack);
        EXPECT_EQ(hx::read_image(), image) << "the image waits for Save Changes";
        // Backs out to the bare state 0 before the next row. The stack check is an ASSERT because
        // a row starting from a leftover screen would make the later failures meaningless.
        key_queue_put(KEY_ESC);
        hx::passes(3);
        ASSERT_EQ(stack(), (Stack{0}));
    }
}

// Calls the enter rule without keys or a display and compares the event it returns. This covers
// targets that are separate pages, and shows how the same screen leads elsewhere depending on the
// sensor and the cursor.
TEST_F(OptMeasTest, EnterRulesOfTheScreensWhoseTargetsArePages)
{
    // With field true the rule is asked as if ENTER were pressed on a field; with false, as if the
    // cursor stood on the arrow, which in these rows leads backwards.
    struct Case {
        const char* name;
        uint8_t id;
        std::function<void()> setup;
        bool field;
        EventCode expected;
    } cases[] = {
        {"pH setup", 13, {}, true, EV_OPEN_PH_SETUP},
        {"pH setup arrow", 13, {}, false, EV_BACK_TO_MENU},
        {"compensation c, d with a linear slot", 10, [] { cfg_meas_edit.comp_mode[2] = LIN20; }, true,
         EV_OPEN_COMP_COEFF},
        {"compensation c, d without", 10, [] { for (auto& m : cfg_meas_edit.comp_mode) m = STANDARD; }, true,
         EV_SAVE_CHANGES},
        {"compensation c, d arrow", 10, {}, false, EV_OPT_PREV},
        {"adaptive timer, pH sensor on B", 57, [] { channel_edit.sensor_type[1] = 0; }, true, EV_OPEN_MAINT_PH},
        {"adaptive timer, pH/pNa on B", 57, [] { channel_edit.sensor_type[1] = 13; }, true, EV_OPEN_MAINT_PH},
        {"adaptive timer, optical O2 found on active B", 57,
         [] {
             // The optical case needs more than the edited type that is enough for the pH rows:
             // type 7 is also entered as the detected sensor and channel B is made the active one.
             channel_edit.sensor_type[1] = 7;
             cfg_detected_type[1] = 7;
             channel_cfg.active_channel = 1;
             hx::prompts_idle();
         },
         true, EV_OPEN_ADAPT_O2OPT},
        {"adaptive timer, other", 57, [] { channel_edit.sensor_type[1] = 3; }, true, EV_OPEN_MAINT},
        {"adaptive timer arrow", 57, {}, false, EV_OPT_PREV},
        {"maintenance arrow", 56, {}, false, EV_OPT_PREV},
        {"lifetime arrow", 55, {}, false, EV_BACK_TO_MENU},
        {"reset maintenance, no O2 sensor", 63, [] { cfg_detected_type[1] = 0; }, true, EV_SAVE_CHANGES},
        {"reset maintenance, O2 lo found", 63, [] { cfg_detected_type[1] = 4; }, true, EV_OPT_NEXT},
        {"reset maintenance arrow", 63, {}, false, EV_BACK_TO_MENU},
        {"reset CIP, SIP arrow", 64, {}, false, EV_OPT_PREV},
        {"reset CIP, SIP arrow, optical O2 found", 64,
         [] {
             // For a detected optical sensor the reset screens begin at 64, so the arrow there has
             // no earlier reset screen to go to and returns to the menu. The row before, without a
             // detected sensor, gets EV_OPT_PREV.
             cfg_detected_type[1] = 7;
             channel_cfg.active_channel = 1;
             hx::prompts_idle();
         },
         false, EV_BACK_TO_MENU},
        {"reset lifetime arrow", 70, {}, false, EV_OPT_SHOW_64},
        {"drift control A, B", 12, {}, true, EV_SAVE_CHANGES},
        {"CIP limit", 58, {}, true, EV_SAVE_CHANGES},
        {"transfer arrow", 72, {}, false, EV_OPT71_SENSOR_MODEL},
        {"transfer", 72, {}, true, EV_OPEN_LINE_SETUP},
        {"cal info arrow", 73, {}, false, EV_BACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared state is put back first and setup runs last, so a row's own values win.
        // Without this, the detected type 7 and active channel 1 of an optical row would carry
        // over into the rows after it.
        cfg_begin_edit();
        cfg_detected_type[1] = 0;
        channel_cfg.active_channel = 0;
        if (c.setup)
            c.setup();
        // The same field values go into every row, so differing results come from the screen, the
        // cursor position and the setup alone.
        uint8_t v[4] = {1, 1, 1, 6};
        EXPECT_EQ(opt_meas_enter_rule(c.id, c.field, v), c.expected) << std::hex << c.expected;
    }
}

// Checks the stepping from stored modes that the screen does not offer as well as from those it
// does. A step goes to the nearest offered mode in its direction and wraps at the ends.
TEST_F(OptMeasTest, CompensationStepsOnlyThroughItsThreeModesFromAnyStoredMode)
{
    // From each stored mode UP and DOWN reach an offered mode; the cycle is
    // Standard -> Lin 25 -> Lin 20 -> Standard.
    struct Case {
        // The offered modes are 1, 4 and 11. A stored 2 lies between 1 and 4, so UP gives 4 and
        // DOWN gives 1; a stored 0 lies below them all, so UP gives 1 and DOWN wraps to 11.
        uint8_t stored, up, down;
    } cases[] = {
        {STANDARD, LIN25, LIN20}, {LIN25, LIN20, STANDARD}, {LIN20, STANDARD, LIN25},
        {0, STANDARD, LIN20},     {2, LIN25, STANDARD},     {7, LIN20, LIN25},
        // Beyond the choices: shown, and stepped, as the last one ("Lin 20@C").
        {12, STANDARD, LIN25},    {200, STANDARD, LIN25},
    };
    for (const Case& c : cases) {
        // The screen is opened afresh for each direction, because the first press already replaces
        // the stored mode in the field with an offered one.
        for (int dir : {1, -1}) {
            SCOPED_TRACE("stored " + std::to_string(c.stored) + " dir " + std::to_string(dir));
            open(MI_COMP_BASE + 0, [&] { cfg_meas_edit.comp_mode[1] = c.stored; });
            to_field(3);
            hx::press(dir > 0 ? KEY_UP : KEY_INFO);
            EXPECT_EQ(opt_edit.value[3], dir > 0 ? c.up : c.down);
            key_queue_put(KEY_ESC);
            hx::passes(3);
        }
    }
    // The calibration compensation screen follows the same cycle and is set at once.
    open(MI_COMP_BASE + 0);
    // Mode 2 is not offered either, so UP has to reach Lin 25 (4) as in the table above. ENTER
    // then changes the calibration's mode directly, with no save step in between.
    meas_set_cal_comp_mode(2);
    opt_show(51, 0);  // as its own state shows it
    hx::press(KEY_UP);
    EXPECT_EQ(opt_edit.value[2], LIN25);
    hx::press(KEY_ENTER);
    EXPECT_EQ(meas_cal_comp_mode(), LIN25);
}

// Follows a change of slot a through screen 10 to the coefficient page, and checks that the live
// mode is still Standard at that point.
TEST_F(OptMeasTest, CompensationSavedOnYesReachesTheSlot)
{
    // All slots start as Standard, so the Lin 25 chosen for slot a is the one reason for the
    // coefficient page. With no linear slot the rule for screen 10 goes to saving instead.
    open(MI_COMP_BASE + 0, [] { for (auto& m : cfg_meas_edit.comp_mode) m = STANDARD; });
    to_field(1);
    hx::press(KEY_UP);  // a: Lin 25
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 10);
    hx::press(KEY_ENTER);  // c, d as they are
    ASSERT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_COMP_COEFF})) << "a linear slot asks for its coefficient";
    int st = 0;
    EXPECT_EQ(svc_get_byte(0, SID_COMP_MODE, st), STANDARD) << "live until saved";
}

// Opening the screen already corrects a buffer that does not fit the sensor type, and stepping
// then stays within the buffers allowed for that type.
TEST_F(OptMeasTest, BufferListFollowsTheSensorType)
{
    // pH/ORP on channel A being edited: a stored sodium buffer becomes the
    // first, and the sodium buffer is not offered.
    open(MI_COMP_BASE + 1, [] {
        channel_edit.active_channel = 0;
        channel_edit.sensor_type[0] = 0;
        cfg_meas_edit.buffer_set[0] = 10;
    });
    // The replacement is made in the edit copy too, not just in the field shown, so saving without
    // touching the field stores buffer 0 and not 10.
    EXPECT_EQ(opt_edit.value[3], 0);
    EXPECT_EQ(cfg_meas_edit.buffer_set[0], 0);
    to_field(3);
    // DOWN from buffer 0 wraps to 9 and not to 10, the sodium buffer, which is left out of the
    // cycle for this sensor type.
    hx::press(KEY_INFO);
    EXPECT_EQ(opt_edit.value[3], 9) << "the wrap ends at JIS Z 8802";
    hx::press(KEY_UP);
    EXPECT_EQ(opt_edit.value[3], 0);
    key_queue_put(KEY_ESC);
    hx::passes(3);

    // pH/pNa: the sodium buffer, and the cursor only between field 0 and the arrow.
    open(MI_COMP_BASE + 1, [] {
        channel_edit.active_channel = 0;
        channel_edit.sensor_type[0] = 13;
        cfg_meas_edit.buffer_set[0] = 3;
    });
    // The reverse case: the stored buffer 3 does not suit a pH/pNa sensor and shows as 10. With a
    // single possible buffer, the cursor has no reason to stop on field 3.
    EXPECT_EQ(opt_edit.value[3], 10);
    EXPECT_EQ(opt_edit.cursor, 0);
    hx::press(KEY_CAL);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    hx::press(KEY_CAL);
    EXPECT_EQ(opt_edit.cursor, 0);
}

// Fixes the order of the type lists, since stepping through the channel setup follows it, and ties
// channel B's list to the simulator's sensor models.
TEST_F(OptMeasTest, SensorTypeListsPerChannel)
{
    const uint8_t* list = nullptr;
    ASSERT_EQ(opt_sensor_types(0, list), 1);
    EXPECT_EQ(list[0], SENSOR_COND_IND);
    // Starts empty. The next call points list at channel B's types and returns their number, and
    // assign then copies that many.
    std::vector<uint8_t> b(list, list + 0);
    uint8_t n = opt_sensor_types(1, list);
    b.assign(list, list + n);
    // "Auto", then each type among the panel's sensor models once.
    EXPECT_EQ(b, (std::vector<uint8_t>{6, 0, 2, 3, 4, 7, 13}));
    // A simulator model whose sensor type is missing from the list could not be chosen by type in
    // the channel setup, so adding such a model fails here.
    for (int row = 0; row < SIM_MODEL_ROWS; ++row)
        EXPECT_NE(std::find(b.begin(), b.end(), sim_model_rows[row].sensor_type), b.end()) << row;
}

// Walks forwards, back by the arrow and forwards again before choosing a model, so both directions
// between screens 61 and 71 are checked along with where the cursor lands.
TEST_F(OptMeasTest, ChannelSetupOnChannelALeadsThroughTheSensorModelToTheLines)
{
    open(EV_OPT61_CHANNEL_SETUP, [] { channel_edit.active_channel = 0; });
    ASSERT_EQ(opt_edit.id, 61);
    EXPECT_TRUE(hx::row_has_text(12, "Cond Ind"));
    EXPECT_EQ(opt_edit.cursor, 0);
    hx::press(KEY_CAL);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW) << "channel A's type field is stepped over";
    hx::press(KEY_CAL);
    const std::string image = hx::read_image();
    hx::press(KEY_ENTER);
    // The sensor model in place, its first field.
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
    ASSERT_EQ(opt_edit.id, 71);
    // Going forwards lands on the model field, while going back lands on the arrow of screen 61.
    // One more KEY_CAL there wraps to the channel field, from which ENTER leads on again.
    EXPECT_EQ(opt_edit.cursor, 3);
    // Its arrow leads back to the channel setup at its arrow.
    hx::press(KEY_CAL);
    hx::press(KEY_ENTER);
    EXPECT_EQ(opt_edit.id, 61);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    hx::press(KEY_CAL);
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 71);

    // "Vexal3260-PFA": the cell's slope and the named model's excitation.
    ind_excitation_edit.frequency = 1;
    ind_excitation_edit.level = 50;
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_slope, 2.3f);
    EXPECT_EQ(ind_excitation_edit.frequency, 0);
    EXPECT_EQ(ind_excitation_edit.level, 120);
    EXPECT_EQ(ind_excitation_edit.model, EXC_MODEL_3260_PFA);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_LINE_SETUP})) << "the line assignment";
    EXPECT_EQ(hx::read_image(), image);
}

// The counterpart of the named models: "Other" leaves the excitation as edited, so level 80 stays
// where the PFA model would have set 120, and the transfer page comes before the lines.
TEST_F(OptMeasTest, SensorModelOtherOpensTheTransferRatioAndKeepsTheExcitation)
{
    open(EV_OPT71_SENSOR_MODEL, [] {
        ind_excitation_edit.model = EXC_MODEL_3260;
        ind_excitation_edit.level = 80;
    });
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW) << "opened by its code at the arrow";
    hx::press(KEY_CAL);
    keys({KEY_UP, KEY_UP, KEY_ENTER});  // "Other"
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_slope, 2.175f);
    EXPECT_EQ(ind_excitation_edit.level, 80);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_TRANSFER}));
}

// Covers both results of the type field on channel B: a named type goes into the edit copy, while
// "Auto" sets the detection flag and leaves the edited type alone.
TEST_F(OptMeasTest, ChannelSetupOnChannelBChoosesATypeOrAutomaticDetection)
{
    open(EV_OPT61_CHANNEL_SETUP, [] {
        channel_edit.active_channel = 0;
        channel_edit.sensor_type[1] = 0;
        channel_cfg.sensor_flags_edit[1] = 0;
    });
    // The channel field takes effect while stepping, before any ENTER, because the type shown and
    // the channel of the display lines depend on it.
    hx::press(KEY_UP);  // channel "DTK"
    EXPECT_EQ(channel_edit.active_channel, 1);
    EXPECT_EQ(opt_edit.value[0], 1);
    EXPECT_TRUE(hx::row_has_text(12, "pH/ORP"));
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_channel[0], 1) << "the lines follow the chosen channel";
    to_field(2);
    // UP walks the list; DOWN from the first wraps to pH/pNa.
    std::vector<std::string> seen;
    // Channel B's list has seven entries, so seven presses go once round: from pH/ORP through the
    // others and back to it. A skipped or repeated entry would change the sequence.
    for (int k = 0; k < 7; ++k) {
        hx::press(KEY_UP);
        seen.push_back(blinking());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Cond(4)", "O2 hi", "O2 lo", "O2 Opt", "pH/pNa", "Auto", "pH/ORP"}));
    keys({KEY_UP});  // Cond(4)
    hx::press(KEY_ENTER);
    EXPECT_EQ(channel_edit.sensor_type[1], 2);
    EXPECT_EQ(dtk_accepted, 1);
    EXPECT_EQ(channel_cfg.sensor_flags_edit[1], 0);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_LINE_SETUP}));
    EXPECT_EQ(channel_cfg.sensor_type[1], 0) << "live until saved";

    // "Auto" only sets the detection flag.
    key_queue_put(KEY_ESC);
    hx::passes(3);
    open(EV_OPT61_CHANNEL_SETUP, [] {
        channel_edit.active_channel = 1;
        channel_edit.sensor_type[1] = 3;
        channel_cfg.sensor_flags_edit[1] = 0;
    });
    EXPECT_TRUE(hx::row_has_text(12, "O2 hi"));
    to_field(2);
    keys({KEY_INFO, KEY_INFO, KEY_INFO});  // O2 hi -> Cond(4) -> pH/ORP -> Auto
    EXPECT_EQ(blinking(), "Auto");
    hx::press(KEY_ENTER);
    EXPECT_EQ(channel_cfg.sensor_flags_edit[1], 1);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_LINE_SETUP}));
    // The type from before stays at 3 although the field passed over Cond(4) and pH/ORP on its way
    // to "Auto".
    EXPECT_EQ(channel_edit.sensor_type[1], 3);
    EXPECT_EQ(dtk_accepted, 0);
}

// Inside Quick Setup the same two screens lead elsewhere than from the menu: the sensor model goes
// to the calibration edit, where the plain path opens the line assignment.
TEST_F(OptMeasTest, ChannelSetupWithinQuickSetupLeadsToTheCalibrationEditOrTheLine)
{
    // The Quick Setup notice under the screen.
    hx::press(KEY_MENU);
    channel_edit.active_channel = 0;
    // Builds the stack by hand. Each entry goes in together with its depth (index 2 with depth 3,
    // index 3 with depth 4), and the Quick Setup state must lie directly beneath the option screen
    // to be recognised.
    ui_state_stack[2] = ST_QUICK_SETUP;
    ui_state_depth = 3;
    ui_page_code = EV_OPT61_CHANNEL_SETUP;
    ui_state_stack[3] = ST_OPTION;
    ui_state_depth = 4;
    opt_show(61, 0);
    // The screen was put up without the usual opening by a menu item, so the key mode for
    // navigation has to be set here before the presses below.
    ui_key_mode = KM_NAV;
    EXPECT_TRUE(opt_from_quick_setup());
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 71);
    hx::press(KEY_ENTER);  // "Vexal3260"
    EXPECT_EQ(stack(), (Stack{0, 2, ST_QUICK_SETUP, ST_OPTION, ST_CAL_EDIT_SETUP}));

    // A pH sensor on channel B: on to the quick-setup line screen in place.
    cfg_begin_edit();
    // Asks the rule directly, with new edit copies, as the hand-built stack has moved on to the
    // calibration edit by now.
    channel_edit.active_channel = 1;
    channel_edit.sensor_type[1] = 0;
    uint8_t v[4] = {1, 0, 1, 1};
    EXPECT_EQ(opt_meas_enter_rule(61, true, v), EV_PNP_YES);
}

// The optical type in the edit copy is enough to leave out screen 56, in both directions: 55 leads
// to 57, and 57 leads back to 55.
TEST_F(OptMeasTest, MonitoringScreensWalkTheIndicatorsAndSkipTimeToMaintForAnOpticalSensor)
{
    open(MI_DTK_SETUP_BASE + 0, [] {
        channel_edit.active_channel = 1;
        channel_edit.sensor_type[1] = 7;
    });
    ASSERT_EQ(opt_edit.id, 55);
    hx::press(KEY_ENTER);
    EXPECT_EQ(opt_edit.id, 57) << "no time to maintenance for an optical sensor";
    hx::press(KEY_MENU);
    hx::press(KEY_ENTER);
    EXPECT_EQ(opt_edit.id, 55);
}

// An indicator may not silently take over a relay that the PID edit uses; the rule returns a
// question first, but only while the indicator is enabled.
TEST_F(OptMeasTest, AnIndicatorRelayThePidUsesAsksFirst)
{
    open(MI_DTK_SETUP_BASE + 0, [] {
        pid_edit.output_kind = PID_RELAYS;
        pid_edit.relay[0] = 4;
    });
    keys({KEY_UP});  // enabled
    to_field(3);
    // Steps until relay value 4, the one given to the PID above, is shown, whatever value the
    // screen opened with.
    while (opt_edit.value[3] != 4)
        hx::press(KEY_UP);
    uint8_t v[4] = {opt_edit.value[0], 0, opt_edit.value[2], opt_edit.value[3]};
    EXPECT_EQ(opt_meas_enter_rule(55, true, v), EV_OPT50_STOP_RELAY);
    // The screen that raised the question is remembered in opt_origin.
    EXPECT_EQ(opt_origin, 55);
    v[0] = 1;  // switched off: no question
    EXPECT_EQ(opt_meas_enter_rule(55, true, v), EV_OPT_NEXT);
}

// Both display lines share one choice field, so changing the line field has to store the choice
// made so far before it loads that of the other line.
TEST_F(OptMeasTest, DisplayLineChoiceKeepsTheOtherLineAndSkipsTimeToMaintForAnOpticalSensor)
{
    open(MI_DISPLAY_BASE + 4, [] {
        dtk_monitor_edit.line_show[0] = 1;
        dtk_monitor_edit.line_show[1] = 3;
        channel_edit.sensor_type[1] = 7;
    });
    ASSERT_EQ(opt_edit.id, 62);
    EXPECT_EQ(opt_edit.cursor, 2);
    to_field(3);
    // Choice 2 is the time to maintenance, which an optical sensor lacks, so UP goes from 1
    // straight to 3.
    hx::press(KEY_UP);
    EXPECT_EQ(opt_edit.value[3], 3) << "Time to Maint is stepped over";
    to_field(2);
    hx::press(KEY_UP);  // line 4: the edit of line 3 is kept
    EXPECT_EQ(dtk_monitor_edit.line_show[0], 3);
    EXPECT_EQ(opt_edit.value[2], 1);
    EXPECT_EQ(opt_edit.value[3], 3);
    to_field(3);
    // The two presses go from 3 to 1, over choice 2, and then to 0.
    hx::press(KEY_INFO);
    hx::press(KEY_INFO);
    EXPECT_EQ(opt_edit.value[3], 0) << "down over Time to Maint to Off";
    hx::press(KEY_ENTER);
    EXPECT_EQ(dtk_monitor_edit.line_show[1], 0);
}

// Goes through the three reset screens with a single Yes and checks that just that counter is
// cleared, and not before the save is confirmed.
TEST_F(OptMeasTest, ResetScreensRequestTheirCountersOnlyWhenSavedOnChannelB)
{
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    cfg_detected_type[1] = 3;  // O2 hi: all three reset screens
    // Gives the simulated sensor counters other than 0, so a cleared one can be told from one that
    // was left alone.
    std::vector<uint8_t> sensor(SDAT_IMAGE_SIZE, 0);
    sensor[SDAT_CIP] = 9;  // nine CIP and two SIP cycles counted
    sensor[SDAT_SIP] = 2;
    sdat_fill(CH_B, sensor.data(), nullptr, 0);
    open(MI_DTK_SETUP_BASE + 4, [] { channel_edit.active_channel = 1; });
    ASSERT_EQ(opt_edit.id, 63);
    EXPECT_EQ(opt_edit.value[2], 1) << "No";
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 64);
    hx::press(KEY_UP);  // Reset CIP: Yes
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 65);
    // A pending entry of 0 means the reset is requested, and 1 is "No", the same coding as the
    // field on the screen.
    EXPECT_EQ(dtk_reset_pending[1], 0);
    const std::string image = hx::read_image();
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    EXPECT_EQ(svc_cip_count(CH_B), 9u) << "nothing before Yes";
    EXPECT_EQ(hx::read_image(), image);
    hx::press(KEY_ENTER);  // "Yes & Exit"
    wait_out();
    // The SIP count stays at 2 because its field was left at "No", although both counters are on
    // the same screen.
    EXPECT_EQ(svc_cip_count(CH_B), 0u);
    EXPECT_EQ(svc_sip_count(CH_B), 2u);
}

// Screens 63 and 65 are left out: the sequence is 64, then 70, then saving. The way back from 70
// is checked as well before the reset is chosen.
TEST_F(OptMeasTest, AnOpticalSensorResetsOnlyItsLifetimeIndicator)
{
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    cfg_detected_type[1] = 7;
    sim_input.o2opt_variant[1][0].store(0);
    open(MI_DTK_SETUP_BASE + 4, [] {
        channel_edit.active_channel = 1;
        channel_edit.sensor_type[1] = 7;
    });
    ASSERT_EQ(opt_edit.id, 64) << "the menu item starts at CIP, SIP";
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 70);
    hx::press(KEY_CAL);
    hx::press(KEY_ENTER);
    EXPECT_EQ(opt_edit.id, 64) << "back to CIP, SIP at the arrow";
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    hx::press(KEY_CAL);
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 70);
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);
    EXPECT_EQ(dtk_reset_pending[4], 0);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
}

// The field counts from 1 and the setting from 0: "Medium" shows as field value 2, yet "High", one
// step above it, is stored as 2.
TEST_F(OptMeasTest, ProcessStressOffersLowToHigh)
{
    open(MI_DTK_SETUP_BASE + 5);
    EXPECT_EQ(opt_edit.value[3], 2) << "Medium";
    EXPECT_TRUE(hx::row_has_text(12, "Medium"));
    keys({KEY_UP});
    EXPECT_EQ(blinking(), "High");
    keys({KEY_UP});
    EXPECT_EQ(blinking(), "Low") << "the lowest choice is 1";
    keys({KEY_INFO});
    EXPECT_EQ(blinking(), "High");
    hx::press(KEY_ENTER);
    EXPECT_EQ(process_stress, 2);
}

// Follows the enable flag through its three places: the edit copy after ENTER, the live settings
// and the image after the commit.
TEST_F(OptMeasTest, MonitoringEditsReachTheImageOnYesWithChannelBActive)
{
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    open(MI_DTK_SETUP_BASE + 0, [] { channel_edit.active_channel = 1; });
    // UP takes the flag from 1 to 0, and 0 is the enabled state, hence the zeros expected in the
    // live settings and in byte 370 of the image.
    hx::press(KEY_UP);  // lifetime indicator on
    const std::string image = hx::read_image();
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 56);
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 57);
    EXPECT_EQ(hx::read_image(), image);
    EXPECT_EQ(dtk_monitor.ind_enable[0], 1);
    // The adaptive timer leads to its page; save from there is not built, so
    // save the edit copies as "Save Changes" does.
    int st = -1;
    cfg_commit_all(st, 1);
    EXPECT_EQ(dtk_monitor.ind_enable[0], 0);
    EXPECT_EQ(static_cast<uint8_t>(hx::read_image()[370]), 0);
}

// Relay values count from 0, so 2 is relay 3, and 6 stands for no relay. An indicator stored on
// the cleaning relay opens as 6, and the stepping passes over 2.
TEST_F(OptMeasTest, IndicatorRelayNeverShowsOrOffersTheCleaningRelay)
{
    open(MI_DTK_SETUP_BASE + 0, [] {
        clean_cfg_edit.relay = 2;
        dtk_monitor_edit.ind_relay[0] = 2;
    });
    EXPECT_EQ(opt_edit.value[3], 6) << "the cleaning relay shows as _";
    to_field(3);
    keys({KEY_INFO, KEY_INFO, KEY_INFO, KEY_INFO});
    EXPECT_EQ(opt_edit.value[3], 1) << "6, 5, 4, 3, then over relay 3 to relay 2";
    hx::press(KEY_ENTER);
    EXPECT_EQ(dtk_monitor_edit.ind_relay[0], 1);
}

// Channel A's setting is in field 1 and channel B's in field 3. ENTER commits both, so the
// untouched one has to keep its value.
TEST_F(OptMeasTest, DriftControlOfBothChannels)
{
    open(MI_COMP_BASE + 1, [] {
        cfg_meas_edit.drift_control[0] = 1;
        cfg_meas_edit.drift_control[1] = 0;
    });
    opt_show(12, 0);  // reached by rules only
    EXPECT_EQ(opt_edit.cursor, 1);
    EXPECT_EQ(opt_edit.value[1], 1);
    EXPECT_EQ(opt_edit.value[3], 0);
    to_field(3);
    hx::press(KEY_UP);
    EXPECT_EQ(blinking(), "Manual");
    hx::press(KEY_ENTER);
    EXPECT_EQ(cfg_meas_edit.drift_control[0], 1);
    EXPECT_EQ(cfg_meas_edit.drift_control[1], 1);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
}

// The monitoring screens end on the sensor's interval page: a conductivity
// sensor's maintenance interval in whole days (page 30) opens on the
// sensor's value, and the value typed there reaches the sensor with "Save
// Changes".
TEST_F(OptMeasTest, TheIntervalPageAfterTheMonitoringScreensStoresInTheSensor)
{
    // The sensor must be detected and hold its intervals before the screens open, because the page
    // shows the sensor's own values and not those of an edit copy in the device.
    channel_cfg.active_channel = 1;
    channel_cfg.sensor_type[1] = 1;
    hx::detect_configured_sensor(1);
    hx::prompts_idle();
    svc_set_maint_interval(1, 30.0f);
    svc_set_adapt_interval(1, 12.0f);
    open(MI_DTK_SETUP_BASE + 0, [] { channel_edit.active_channel = 1; });
    ASSERT_EQ(opt_edit.id, 55);
    // Three ENTERs pass the screens 55, 56 and 57; the last one opens the interval page for this
    // sensor type.
    hx::press(KEY_ENTER);
    hx::press(KEY_ENTER);
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
    ASSERT_EQ(npg_page->id, 30);
    EXPECT_TRUE(hx::row_has_text(11, "0030")) << hx::row_text(11);
    EXPECT_TRUE(hx::row_has_text(12, "012")) << hx::row_text(12);
    hx::press(KEY_CAL);  // the second digit
    hx::press(KEY_UP);   // 130 days (the page takes up to 1000)
    EXPECT_TRUE(hx::row_has_text(11, "0130")) << hx::row_text(11);
    hx::press(KEY_ENTER);
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 30.0f) << "nothing before Save Changes";
    // Passes whatever screens lie between the page and the save question. The depth check ends the
    // loop if the menu is left altogether, and the ASSERT below then reports it.
    while (ui_top_state() != ST_SAVE_CHANGES && ui_state_depth > 1)
        hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    hx::press(KEY_ENTER);  // "Yes & Exit"
    wait_out();
    EXPECT_FLOAT_EQ(svc_maint_interval(1), 130.0f);
    // The adaptation interval is on the same page and was not edited, so saving must leave it at
    // 12.
    EXPECT_FLOAT_EQ(svc_adapt_interval(1), 12.0f);
}
