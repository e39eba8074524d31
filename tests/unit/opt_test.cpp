// The option-list editor as a user meets it: screens opened from their menu
// codes, keys pressed, values stepped and ENTER committing into the edit
// copies; "Save Changes" keeping or dropping them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fw_test.h"
#include "opt_screen_fixture.h"
#include "measure/acq.h"
#include "outputs/cln.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_system.h"
#include "settings/cfg_pressure.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/menu.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

// Tells the arrow from a field by where the blinking text stands, and answers "Save Changes" in
// one call. Fields, arrow and answers share the single lcd_blink, so a check of it also shows
// where the cursor is.
class OptionEditorTest : public OptScreenTest {
protected:
    static bool arrow_blinks()
    {
        // The arrow is known by its place, row 12 at x 138, not by its text. The active flag is
        // needed too, because a place alone does not say that something blinks there.
        return lcd_blink.active && lcd_blink.row == 12 && lcd_blink.x == 138;
    }

    // ENTER on the field, then the answer of "Save Changes" (0 "Yes & Exit",
    // 1 "Yes & $", 2 "No & Exit").
    static void enter_and_answer(int answer)
    {
        // An ASSERT that fails in this helper returns from the helper alone; the calling test goes
        // on and fails at its next check.
        hx::press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
        // The dialog starts on "Yes & Exit", so the number of UP presses equals the answer: 2
        // steps to "No & Exit".
        for (int i = 0; i < answer; ++i)
            hx::press(KEY_UP);
        // After a "Yes" answer the keys are off until the wait is over, so callers run wait_out()
        // before they press keys or look at the stack again.
        hx::press(KEY_ENTER);
    }
};

}  // namespace

TEST_F(OptionEditorTest, EachScreenWritesItsOwnSettingIntoTheEditCopy)
{
    // The values are read through functions, not stored once, because each case looks at them
    // before and after its key presses.
    struct Case {
        const char* name;
        uint32_t code;
        int field;  // the field stepped up once
        std::function<int()> edit_value;
        std::function<int()> live_value;
    } cases[] = {
        {"display lines", MI_DISPLAY_BASE + 0, 1, [] { return channel_cfg.display_cfg_edit.line_slot[1]; },
         [] { return channel_cfg.display_cfg.line_slot[1]; }},
        {"error display", EV_OPT5_ERROR_DISPLAY, 2, [] { return sys_settings_edit.error_display; },
         [] { return sys_settings.error_display; }},
        {"resolution", MI_DISPLAY_BASE + 1, 3, [] { return channel_cfg.display_cfg_edit.line_resolution[3]; },
         [] { return channel_cfg.display_cfg.line_resolution[3]; }},
        {"language", MI_SYSTEM_BASE + 0, 0, [] { return sys_settings_edit.ui_language; },
         [] { return sys_settings.ui_language; }},
        {"hold outputs", MI_CONFIGURE_BASE + 6, 0, [] { return sys_settings_edit.cal_hold_enable; },
         [] { return sys_settings.cal_hold_enable; }},
        {"backlight", MI_DISPLAY_BASE + 2, 2, [] { return sys_settings_edit.backlight_mode; },
         [] { return static_cast<int>(backlight_mode); }},
        {"USB hold", MI_SYSTEM_BASE + 1, 2, [] { return sys_settings_edit.usb_hold_mode; },
         [] { return sys_settings.usb_hold_mode; }},
    };
    // Each round has to start and end at the home screen, since open() presses MENU and expects
    // exactly the menu above home.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.code);
        int before = c.edit_value();
        // MENU has just taken the edit copies from the live settings, so both must agree before
        // the first step.
        ASSERT_EQ(before, c.live_value());
        // CAL runs round the fields and the arrow. The field must be one the screen has, or this
        // loop would not end.
        while (opt_edit.cursor != c.field)
            hx::press(KEY_CAL);
        hx::press(KEY_UP);
        // The count is read before ENTER, because ENTER may put another screen in place: the
        // display lines lead to the error display, and opt_screen then points there.
        int count = opt_screen->choice_count[c.field];
        EXPECT_EQ(c.edit_value(), before) << "stepping alone changes nothing";
        hx::press(KEY_ENTER);
        // The step wraps at the number of choices: with 3 choices a value of 0 becomes 1 and a
        // value of 2 becomes 0.
        EXPECT_EQ(c.edit_value(), (before + 1) % count);
        EXPECT_EQ(c.live_value(), before) << "the live copy waits for Save Changes";
        // ENTER has led either to a following screen or to "Save Changes". ESC leaves both for
        // home without saving, so the next case meets untouched live settings.
        key_queue_put(KEY_ESC);
        hx::passes(3);
        ASSERT_EQ(stack(), (Stack{0}));
    }
}

TEST_F(OptionEditorTest, ScreenWithFieldsTwoAndThreeOnlyStartsOnFieldTwo)
{
    // The relay screen 5/6: fields 2 and 3 only.
    opt_show(17, 0);
    // Fields 0 and 1 do not exist here, so the start is the first field present, not index 0.
    EXPECT_EQ(opt_edit.cursor, 2);
    // The walk is a ring of 2, 3 and the arrow. The first three steps go once round forwards and
    // the last three once round backwards, each ending on field 2.
    struct Step {
        EventCode key;
        uint8_t cursor;
    } steps[] = {
        {EV_NEXT_FIELD, 3}, {EV_NEXT_FIELD, OPT_ARROW}, {EV_NEXT_FIELD, 2},
        {EV_PREV_FIELD, OPT_ARROW}, {EV_PREV_FIELD, 3}, {EV_PREV_FIELD, 2},
    };
    for (const Step& s : steps) {
        // The editor is called directly, without the key queue or the screen stack, so the test
        // sees the cursor logic alone.
        opt_key(s.key, opt_edit);
        EXPECT_EQ(opt_edit.cursor, s.cursor) << s.key;
        EXPECT_EQ(arrow_blinks(), s.cursor == OPT_ARROW);
    }
    // A field on each row: the cursor visits 0, 2, 3 and the arrow.
    opt_show(22, 0);
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
        // The cursor is noted before it moves, so the starting field 0 is in the list and the move
        // after the fourth entry is not.
        visited.push_back(opt_edit.cursor);
        opt_key(EV_NEXT_FIELD, opt_edit);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 2, 3, OPT_ARROW}));
}

TEST_F(OptionEditorTest, ValuesWrapAtBothEnds)
{
    open(MI_DISPLAY_BASE + 2);  // Backlight
    ASSERT_EQ(opt_edit.cursor, 2);
    std::vector<std::string> up;
    // Backlight starts at value 0, "On"; three steps up give 1, 2 and, by the wrap, 0 again.
    for (int i = 0; i < 3; ++i) {
        hx::press(KEY_UP);
        up.push_back(blinking());
    }
    EXPECT_EQ(up, (std::vector<std::string>{"On 50%", "Auto Off 50%", "On"}));
    // INFO is the step down key on these screens: from 0 it wraps to the last choice, 2.
    hx::press(KEY_INFO);
    EXPECT_EQ(blinking(), "Auto Off 50%");

    // Process stress offers its choices 1 to 3 only.
    opt_show(75, 0);
    // With a lowest choice of 1, stepping down from 1 must give 3 and not 0, and stepping up from
    // 3 must give 1.
    opt_edit.value[3] = 1;
    opt_key(EV_DOWN, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 3);
    opt_key(EV_UP, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 1);
}

TEST_F(OptionEditorTest, ChangingTheDigitalInputKeepsTheLevelSetForTheOther)
{
    open(MI_CONFIGURE_BASE + 6);  // Hold Outputs
    // The screen has one level field for both inputs; field 2 selects the input whose level field
    // 3 shows.
    keys({KEY_CAL, KEY_CAL});     // to the level of input 1
    ASSERT_EQ(opt_edit.cursor, 3);
    ASSERT_EQ(opt_edit.value[3], 2);  // "Off"
    hx::press(KEY_INFO);              // "High"
    EXPECT_EQ(blinking(), "High");
    // MENU goes back from the level to the input field. The step to input 2 must first store the
    // level shown for input 1, or loading the other level into field 3 would lose it.
    keys({KEY_MENU, KEY_UP});  // input 2
    EXPECT_EQ(sys_settings_edit.din_hold_level[0], 1) << "input 1's level was committed before the change";
    EXPECT_EQ(opt_edit.value[2], 1);
    // Field 3 now holds input 2's own level, still "Off" (2), not the "High" (1) just chosen for
    // input 1.
    EXPECT_EQ(opt_edit.value[3], 2);
    // The cursor is on the input field, so the level is looked for as plain text on row 12 and not
    // as the blinking text.
    EXPECT_NE(hx::find_text(12, "Off"), -1);
    // One step up from 2, the last choice, wraps to 0, which is "Low".
    keys({KEY_CAL, KEY_UP});  // input 2 "Low"
    enter_and_answer(0);
    wait_out();
    EXPECT_EQ(sys_settings.din_hold_level[0], 1);
    EXPECT_EQ(sys_settings.din_hold_level[1], 0);
    std::string image = hx::read_image();
    // The two levels are stored as neighbouring bytes, input 1 first; both must be there although
    // the screen showed one at a time.
    EXPECT_EQ(image[CFG_SYSTEM_EE_DIN_HOLD], 1);
    EXPECT_EQ(image[CFG_SYSTEM_EE_DIN_HOLD + 1], 0);
}

TEST_F(OptionEditorTest, DisplayLinesLeadToTheErrorDisplayScreenAndBack)
{
    open(MI_DISPLAY_BASE + 0);
    keys({KEY_UP, KEY_ENTER});  // line 1 shows slot b
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_slot[0], 1);
    // Showing the next screen in place leaves the stack as deep as before, so going back is
    // decided by the option screens and not by popping a state.
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION})) << "the next screen is shown in place";
    EXPECT_EQ(opt_edit.id, 5);
    EXPECT_EQ(opt_edit.cursor, 2);
    EXPECT_TRUE(hx::row_has_text(12, "Error Display"));
    // The error display has its single field at index 2, so one CAL reaches the arrow.
    keys({KEY_CAL, KEY_ENTER});  // the arrow: back to the display lines
    EXPECT_EQ(opt_edit.id, 4);
    EXPECT_TRUE(arrow_blinks());
    // Going back loads the screen again from the edit copy, into which the first ENTER had
    // committed slot b as 1.
    EXPECT_EQ(opt_edit.value[0], 1) << "the edit is still there";
    hx::press(KEY_ENTER);  // the arrow of the first screen: back to the menu
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(OptionEditorTest, ResolutionStepsOverThreeDecimalsForAPhLine)
{
    // The live copy has to be set before open(), because MENU takes the edit copies from it.
    channel_cfg.display_cfg.line_param[0] = 14;  // line a shows pH
    channel_cfg.display_cfg.line_resolution[0] = 2;
    open(MI_DISPLAY_BASE + 1);
    // For pH the step up from 2 passes over 3, the "0.001" choice, and lands on 4, "Auto"; the
    // step down below passes over it in the same way.
    hx::press(KEY_UP);
    EXPECT_EQ(opt_edit.value[0], 4);
    EXPECT_EQ(blinking(), "Auto");
    hx::press(KEY_INFO);
    EXPECT_EQ(opt_edit.value[0], 2);
    // Line b shows another quantity and keeps "0.001".
    keys({KEY_CAL, KEY_UP, KEY_UP});
    // Two steps from 1 reach 3, so the skip depends on each line's own quantity and not on the
    // screen as a whole.
    EXPECT_EQ(opt_edit.value[1], 3);
}

TEST_F(OptionEditorTest, AValueBeyondItsChoicesShowsTheLastAndIsKeptUntilStepped)
{
    // 0xFF lies far beyond the five choices 0 to 4. Set in the live copy, it reaches the edit copy
    // through MENU.
    channel_cfg.display_cfg.line_resolution[1] = 0xFF;  // an unrepaired byte
    open(MI_DISPLAY_BASE + 1);
    const OptionScreen& r = option_screens[6];
    EXPECT_EQ(hx::find_text(11, "Auto"), r.value_x[0][1]) << "drawn as the last choice";
    // ENTER writes all fields and not just the one under the cursor. Line b was not stepped, so
    // its 0xFF must go back as it was, although "Auto" is drawn for it.
    hx::press(KEY_ENTER);  // on field 0: every field is committed
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_resolution[1], 0xFF);
    // In "Save Changes" CAL moves from the answer to the arrow, and ENTER there reopens the screen
    // with its own arrow selected.
    keys({KEY_CAL, KEY_ENTER});  // the arrow of "Save Changes": back to the screen
    ASSERT_EQ(ui_top_state(), ST_OPTION);
    ASSERT_EQ(opt_edit.cursor, OPT_ARROW);
    // From the arrow MENU walks backwards through fields 3, 2 and 1.
    keys({KEY_MENU, KEY_MENU, KEY_MENU});  // d, c, b
    ASSERT_EQ(opt_edit.cursor, 1);
    // The step counts from what is shown: 0xFF appears as choice 4, and one up from 4 wraps to 0,
    // which reads "1".
    hx::press(KEY_UP);  // from the shown "Auto" on to "1"
    EXPECT_EQ(blinking(), "1");
    hx::press(KEY_ENTER);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_resolution[1], 0);
}

TEST_F(OptionEditorTest, AScreenWithoutAFieldStartsOnTheArrow)
{
    opt_show(72, 0);
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    EXPECT_TRUE(arrow_blinks());
    for (EventCode e : {EV_NEXT_FIELD, EV_PREV_FIELD, EV_UP, EV_DOWN}) {
        // The result of opt_key() tells its caller what to do next. With no field there is nothing
        // to move to or to step, so these keys leave the cursor where it is.
        EXPECT_EQ(opt_key(e, opt_edit), OPT_KEY_STAY);
        EXPECT_EQ(opt_edit.cursor, OPT_ARROW) << e;
    }
    // ENTER is the one key that acts here, and it reports the arrow and not a field.
    EXPECT_EQ(opt_key(EV_ENTER, opt_edit), OPT_KEY_ARROW);
}

TEST_F(OptionEditorTest, AnIdPastTheTableShowsNothingAndGoesBack)
{
    opt_show(42, 0);
    // The whole frame is copied so that a single pixel drawn for a bad id would show up in the
    // comparison.
    std::vector<uint8_t> frame(lcd_frame, lcd_frame + sizeof lcd_frame);
    // OPT_SCREENS is the first id past the table and 255 the largest an 8 bit id can hold. Both
    // must answer EV_BACK before the table is read.
    EXPECT_EQ(opt_show(OPT_SCREENS, 0), static_cast<int32_t>(EV_BACK));
    EXPECT_EQ(opt_show(255, 1), static_cast<int32_t>(EV_BACK));
    EXPECT_EQ(std::vector<uint8_t>(lcd_frame, lcd_frame + sizeof lcd_frame), frame);
    // A refused id leaves the current screen pointer on the last valid entry, so code using
    // opt_screen still reads a real table row.
    EXPECT_EQ(opt_screen, &option_screens[42]);
    opt_set_screen(OPT_SCREENS);
    EXPECT_EQ(opt_screen, &option_screens[42]);
    // An edit made by hand with a bad id shows that opt_key() checks the id it is given, not just
    // the current screen.
    OptionEdit past{OPT_SCREENS, {0, 0, 0, 0}, 0};
    EXPECT_EQ(opt_key(EV_ENTER, past), OPT_KEY_STAY);
    EXPECT_EQ(opt_key(EV_UP, past), OPT_KEY_STAY);
    // Without a table row to name a following screen, ENTER on a field falls back to asking about
    // the changes.
    EXPECT_EQ(opt_enter_rule(OPT_SCREENS, OPT_KEY_FIELD), EV_SAVE_CHANGES);
}

TEST_F(OptionEditorTest, TheCleaningRelayIsSteppedOverButNoneStaysAChoice)
{
    // Setup goes into field 0, value into the field under the cursor, and clean is the cleaning
    // relay. Only a relay choice equal to the cleaning relay is skipped, and not when the value is
    // 6, which means no relay.
    struct Case {
        uint8_t id, cursor, setup, value, clean;
        bool skipped;
    } cases[] = {
        {1, 3, 0, 2, 2, true},   // set point relay
        {2, 3, 0, 2, 2, true},
        {55, 3, 0, 2, 2, true},  // monitoring indicator relay
        {60, 3, 0, 2, 2, true},  // autoclave limit relay
        {2, 3, 0, 3, 2, false},
        {2, 3, 0, 6, 6, false},  // no cleaning relay: "_" is offered
        {20, 2, 0, 2, 2, true},  // the alarm relay
        {20, 2, 1, 2, 2, false}, // the cleaning relay itself
        {18, 0, 0, 2, 2, false}, // not a relay field of these screens
    };
    for (const Case& c : cases) {
        // The relay is taken from the edit copy, so a cleaning relay chosen but not yet saved
        // already counts.
        clean_cfg_edit.relay = c.clean;
        OptionEdit e{c.id, {c.setup, 0, 0, 0}, c.cursor};
        // This must follow the setup value: for screen 18 the cursor is on field 0, and the tested
        // value has to replace the setup there.
        e.value[c.cursor] = c.value;
        EXPECT_EQ(opt_skip_clean_relay(option_screens[c.id], e), c.skipped)
            << "screen " << int(c.id) << " value " << int(c.value) << " cleaning relay " << int(c.clean);
    }

    // Stepping a set point's relay.
    opt_show(2, 0);
    ASSERT_EQ(opt_edit.cursor, 3);
    // With relay index 2 taken by cleaning, the step up from 1 gives 3 and the step down from 3
    // gives 1.
    clean_cfg_edit.relay = 2;
    opt_edit.value[3] = 1;
    opt_key(EV_UP, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 3);
    opt_key(EV_DOWN, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 1);
    // When cleaning has no relay its value is 6, the same as the "_" choice. Skipping it would
    // take away the way to choose no relay, so 5, 6, 0 and back to 6 must all work.
    clean_cfg_edit.relay = 6;
    opt_edit.value[3] = 5;
    opt_key(EV_UP, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 6);
    EXPECT_EQ(blinking(), "_");
    opt_key(EV_UP, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 0);
    opt_key(EV_DOWN, opt_edit);
    EXPECT_EQ(opt_edit.value[3], 6);
}

TEST_F(OptionEditorTest, PidRelayConflictNamesTheWholeOwner)
{
    const OptionScreen& r = option_screens[46];
    struct Case {
        uint8_t owner;
        const char* text;
        // True where the text starts at the left edge of row 12; otherwise it stands at the x of
        // value field 2.
        bool at_x0;
    } cases[] = {
        {64, "Aout1", false}, {66, "Aout3", false}, {67, "Aout4", false}, {16, "Alarm", false},
        {32, "Clean", false}, {48, "Set Point", false}, {96, "Lifetime I", false}, {176, "AutoClave", false},
        {80, "on PID", true},
    };
    for (const Case& c : cases) {
        // Relay 3 (index 2) of PID relay slot 1.
        opt_pid_conflict = static_cast<uint16_t>(c.owner + 2 * 4096 + 512);
        // The word packs owner, relay index and slot together. For the first case 64 + 8192 + 512
        // makes 8768, and the owner taken out of it must be 64 again, without the relay or slot
        // parts.
        EXPECT_EQ(opt_pid_conflict_owner(opt_pid_conflict), c.owner);
        opt_show(46, 0);
        EXPECT_EQ(hx::find_text(12, c.text), c.at_x0 ? 0 : r.value_x[0][2]) << c.text;
        // The relay number is drawn one higher than its index, so index 2 reads "#3", and its "#"
        // stands 6 columns left of the value field.
        EXPECT_EQ(hx::find_text(11, "#3"), r.value_x[0][0] - 6) << c.text;
    }
}

TEST_F(OptionEditorTest, SetLanguageYesAndExitSavesItThroughPleaseWait)
{
    // Settings saved once as they are (the first save after the factory
    // defaults also clears channel A's detection flag).
    int st = 0;
    // Without this first save, the save under test would also change bytes that have nothing to do
    // with the language, and the byte by byte comparison below would fail.
    cfg_commit_all(st, 1);
    ASSERT_EQ(st, 0);
    std::string before = hx::read_image();
    open(MI_SYSTEM_BASE + 0);
    // Two steps from 0, English, reach 2.
    keys({KEY_UP, KEY_UP});  // German
    EXPECT_EQ(blinking(), "German");
    hx::press(KEY_ENTER);
    ASSERT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_SAVE_CHANGES}));
    EXPECT_TRUE(hx::row_has_text(11, "Save Changes"));
    EXPECT_EQ(blinking(), "Yes & Exit");

    hx::press(KEY_ENTER);
    // ENTER returns with the save still in progress: busy is set and the keys are off, while the
    // new language is already in the live settings.
    EXPECT_EQ(ui_busy, 1);
    EXPECT_EQ(ui_key_mode, KM_KEYS_OFF);
    EXPECT_TRUE(hx::row_has_text(12, "Please wait..."));
    EXPECT_EQ(sys_settings.ui_language, 2);
    // These keys would move the cursor or answer the dialog a second time if they got through; the
    // unchanged stack shows that they were dropped.
    keys({KEY_MENU, KEY_UP, KEY_ENTER});  // keys are off
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_SAVE_CHANGES}));
    wait_out();
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(ui_key_mode, KM_MAIN);
    EXPECT_EQ(cfg_language(), 2);

    // Only the language byte of the image changed.
    std::string after = hx::read_image();
    ASSERT_EQ(after.size(), before.size());
    // Comparing every other byte shows that saving one setting leaves its neighbours and the other
    // groups in the image as they were.
    for (size_t i = 0; i < after.size(); ++i) {
        if (i != CFG_SYSTEM_EE_LANGUAGE) {
            EXPECT_EQ(after[i], before[i]) << "offset " << i;
        }
    }
    EXPECT_EQ(after[CFG_SYSTEM_EE_LANGUAGE], 2);

    // The screens now speak German, and so they do after a restart.
    open(MI_SYSTEM_BASE + 0);
    EXPECT_TRUE(hx::row_has_text(11, "Sprache"));
    // The restart shows that the language comes back from what was stored and does not just live
    // on in memory.
    hx::boot(true);
    hx::passes(2);
    EXPECT_EQ(sys_settings.ui_language, 2);
    open(MI_SYSTEM_BASE + 0);
    EXPECT_TRUE(hx::row_has_text(11, "Sprache"));
}

TEST_F(OptionEditorTest, NoAndExitLeavesImageAndLiveSettingsAlone)
{
    std::string before = hx::read_image();
    // A full copy of the structure, so that a change in any setting would be noticed and not just
    // one in the language.
    SystemSettings live = sys_settings;
    open(MI_SYSTEM_BASE + 0);
    keys({KEY_UP, KEY_ENTER});
    ASSERT_EQ(sys_settings_edit.ui_language, 1);
    // INFO steps down from the first answer and wraps to the last, so one press is enough.
    hx::press(KEY_INFO);  // "No & Exit"
    EXPECT_EQ(blinking(), "No & Exit");
    hx::press(KEY_ENTER);
    // No wait_out() here: "No" saves nothing, so there is no "Please wait..." and the home screen
    // is reached at once.
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(ui_busy, 0);
    EXPECT_EQ(hx::read_image(), before);
    EXPECT_EQ(std::memcmp(&sys_settings, &live, sizeof live), 0);
    EXPECT_EQ(sys_settings_edit.ui_language, 0) << "the edit copies are taken anew";
}

TEST_F(OptionEditorTest, SavedBacklightChoiceDimsTheDisplay)
{
    ASSERT_EQ(lcd_backlight_on.load(), 1);
    open(MI_DISPLAY_BASE + 2);
    hx::press(KEY_UP);  // "On 50%"
    enter_and_answer(0);
    wait_out();
    EXPECT_EQ(backlight_mode, 1);
    // "On 50%" is represented by the backlight flag being 0; the change takes effect with the
    // save, without a restart.
    EXPECT_EQ(lcd_backlight_on.load(), 0);
    EXPECT_EQ(static_cast<uint8_t>(hx::read_image()[EE_BACKLIGHT_MODE]), 1);
    // This UP is pressed at the home screen. It must not bring back full light, which a save of
    // "On" does below.
    hx::press(KEY_UP);  // a key keeps the display dimmed in this mode
    EXPECT_EQ(lcd_backlight_on.load(), 0);

    open(MI_DISPLAY_BASE + 2);
    // The saved value is 1 now, so a single step down reaches 0, "On".
    hx::press(KEY_INFO);  // back to "On"
    enter_and_answer(0);
    wait_out();
    EXPECT_EQ(lcd_backlight_on.load(), 1);
}

TEST_F(OptionEditorTest, SaveChangesOffersThreeAnswersAndTheArrowGoesBack)
{
    open(MI_SYSTEM_BASE + 1);  // USB hold
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    // The answer's position comes from the menu table, so the test follows a change of the layout.
    const int x = cal_first_field_x[0][CMK_SAVE_CHANGES];
    EXPECT_EQ(hx::find_text(11, "Save Changes"), 0);
    EXPECT_EQ(hx::find_text(11, "Yes & Exit"), x);
    EXPECT_EQ(hx::find_text(12, "Press ENTER to Exit"), 0);
    std::vector<std::string> up;
    for (int i = 0; i < 3; ++i) {
        hx::press(KEY_UP);
        up.push_back(blinking());
    }
    EXPECT_EQ(up, (std::vector<std::string>{"Yes & $", "No & Exit", "Yes & Exit"}));
    hx::press(KEY_INFO);
    EXPECT_EQ(blinking(), "No & Exit");

    // The answers' codes.
    for (uint8_t first = 0; first < 3; ++first) {
        // A menu built locally leaves the one on the display alone, so the keys further down still
        // continue from "No & Exit".
        CalMenu m{CMK_SAVE_CHANGES, first, 255, 0, CAL_CURSOR_FIRST};
        // The three codes lie 0x10 apart in the order of the answers: "No & Exit", with index 2,
        // gives CC_SAVE_YES_EXIT + 0x20.
        EXPECT_EQ(static_cast<uint32_t>(cal_menu_key(EV_ENTER, m)), CC_SAVE_YES_EXIT + 0x10u * first);
    }

    // MENU and CAL go between the answer and the arrow; ENTER there goes
    // back to the screen, which shows its arrow.
    hx::press(KEY_MENU);
    EXPECT_TRUE(arrow_blinks());
    hx::press(KEY_CAL);
    EXPECT_EQ(blinking(), "No & Exit");
    // From the answer to the arrow again, so that the following ENTER goes back and does not
    // answer.
    hx::press(KEY_CAL);
    hx::press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
    EXPECT_EQ(opt_edit.id, 49);
    EXPECT_TRUE(arrow_blinks());
    // ENTER on the USB screen's arrow pops back to the menu.
    hx::press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(OptionEditorTest, YesAndStayKeepsEditingOnTheSameScreen)
{
    open(MI_SYSTEM_BASE + 1);  // USB hold
    hx::press(KEY_UP);
    enter_and_answer(1);  // "Yes & $"
    // The live setting has its new value before the wait is over; what the wait delays is the
    // return to the screen.
    EXPECT_EQ(sys_settings.usb_hold_mode, 1);
    wait_out();
    // "Yes & $" takes away just the dialog and keeps the option screen below it, where "Yes &
    // Exit" would have gone home.
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
    EXPECT_EQ(opt_edit.id, 49);
    EXPECT_EQ(opt_edit.value[2], 1);
    EXPECT_TRUE(hx::row_has_text(12, "Last Values"));
}

TEST_F(OptionEditorTest, MenuLockScreensWalkTheSixLocks)
{
    // Reached from System > Passwords with "Configure Operator"; each screen
    // sets two locks, ENTER on a field goes on, the arrow goes back.
    open(EV_OPT39_LOCKS_CAL_QSETUP);
    EXPECT_EQ(opt_edit.id, 39);
    EXPECT_TRUE(hx::row_has_text(11, "Cal Key"));
    EXPECT_TRUE(hx::row_has_text(12, "Quick Setup"));
    hx::press(KEY_UP);  // Cal Key: "No"
    hx::press(KEY_ENTER);
    // The flag is 1 for "No": it tells that the menu is locked, not that it is allowed.
    EXPECT_EQ(sys_settings_edit.menu_lock_flags[MENU_LOCK_CAL], 1);
    EXPECT_EQ(opt_edit.id, 40);
    EXPECT_TRUE(hx::row_has_text(11, "Configuration"));
    // The screen opens on its first field, Configuration, so one CAL is needed to reach System.
    keys({KEY_CAL, KEY_UP, KEY_ENTER});  // System: "No"
    EXPECT_EQ(sys_settings_edit.menu_lock_flags[MENU_LOCK_SYSTEM], 1);
    EXPECT_EQ(opt_edit.id, 41);
    EXPECT_TRUE(hx::row_has_text(12, "Service"));
    // From the first field MENU goes straight to the arrow, because the ring of fields closes
    // there.
    hx::press(KEY_MENU);
    ASSERT_TRUE(arrow_blinks());
    hx::press(KEY_ENTER);  // the arrow: back to screen 40
    EXPECT_EQ(opt_edit.id, 40);
    EXPECT_TRUE(arrow_blinks());
    // From the arrow CAL wraps to the first field. ENTER then goes forward again and commits the
    // values as loaded, so the "No" for System survives the detour.
    keys({KEY_CAL, KEY_ENTER});  // on to 41 again
    ASSERT_EQ(opt_edit.id, 41);
    keys({KEY_UP, KEY_CAL, KEY_UP});  // PID Setup and Service: "No"
    // Screen 41 is the last of the three, so ENTER on its field asks about the changes and does
    // not show a further screen.
    enter_and_answer(0);
    wait_out();
    // One "Yes" saves the locks from all three screens together, because each ENTER had gathered
    // its two into the same edit copy.
    for (uint8_t lock : {MENU_LOCK_CAL, MENU_LOCK_SYSTEM, MENU_LOCK_PID_SETUP, MENU_LOCK_SERVICE})
        EXPECT_EQ(sys_settings.menu_lock_flags[lock], 1) << int(lock);
    for (uint8_t lock : {MENU_LOCK_QUICK_SETUP, MENU_LOCK_CONFIGURE})
        EXPECT_EQ(sys_settings.menu_lock_flags[lock], 0) << int(lock);
    std::string image = hx::read_image();
    EXPECT_EQ(image[CFG_SYSTEM_EE_MENU_LOCKS + MENU_LOCK_SERVICE], 1);

    // The first screen's arrow goes back to what opened it.
    open(EV_OPT39_LOCKS_CAL_QSETUP);
    // Two CALs pass both fields and reach the arrow.
    keys({KEY_CAL, KEY_CAL, KEY_ENTER});
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(OptionEditorTest, SiUnitsModeIsChosenUnderTechServiceAndSaved)
{
    open(MI_TECH_SERVICE_BASE + 4);
    EXPECT_EQ(opt_edit.id, 74);
    EXPECT_EQ(hx::find_text(12, "SI Units Mode = "), 0);
    EXPECT_EQ(blinking(), "No");
    hx::press(KEY_UP);
    EXPECT_EQ(blinking(), "Yes");
    // The stored sense is the reverse of the choice index: "No" is kept as 1 and "Yes" as 0.
    EXPECT_EQ(cfg_si_units_edit, 1) << "only ENTER writes it";
    enter_and_answer(0);
    wait_out();
    EXPECT_EQ(cfg_si_units_edit, 0);
    int status = 0;
    EXPECT_EQ(svc_get_byte(0, SID_SI_UNITS, status), 0);
    // Saving the mode has a further effect: the calibration pressure unit follows it although this
    // screen does not offer that unit.
    EXPECT_EQ(press_units.cal_unit[0], PU_HPA) << "the SI branch took the SI pressure units";
}

// ---- Set Averaging -----------------------------------------------------------

namespace {

// The index is the averaging value itself, so the order must stay that of the screen's choices.
const char* const averaging_names[5] = {"None", "Low", "Medium", "High", "Special"};

// The live averaging of each slot, stored by id.
void set_live_averaging(const uint8_t (&modes)[4])
{
    int st = 0;
    for (uint8_t slot = 0; slot < 4; ++slot)
        svc_put_byte(slot, SID_AVERAGING, modes[slot], st);
    ASSERT_EQ(st, 0);
}

}  // namespace

TEST_F(OptionEditorTest, SetAveragingStepsEachSlotAndSavesItOnlyOnYes)
{
    uint8_t live[4] = {1, 2, 3, 4};  // "Low", "Medium", "High", "Special"
    set_live_averaging(live);
    struct Row {
        // Screen 7 edits slots 0 and 1, screen 8 slots 2 and 3; on both, field 1 holds the lower
        // slot and field 3 the higher.
        uint8_t screen, field, slot;
    } rows[] = {{7, 1, 0}, {7, 3, 1}, {8, 1, 2}, {8, 3, 3}};
    // The rounds build on each other: every save is entered into live, and the next round expects
    // it as its starting point.
    for (const Row& row : rows) {
        SCOPED_TRACE("slot " + std::to_string(row.slot));
        const std::string image = hx::read_image();
        open(MI_MEASUREMENT_BASE + 4);
        ASSERT_EQ(opt_edit.id, 7);
        if (row.screen == 8)
            hx::press(KEY_ENTER);  // screen 7 as it is: on to lines c and d in place
        ASSERT_EQ(opt_edit.id, row.screen);
        ASSERT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
        EXPECT_EQ(opt_edit.cursor, 1) << "the first field";

        // Both slots loaded from the edit copy; the other field drawn plain.
        const uint8_t first = row.screen == 8 ? 2 : 0;
        // Here first is the lower slot of the screen: 2 on screen 8, so fields 1 and 3 must hold
        // slots 2 and 3.
        EXPECT_EQ(opt_edit.value[1], live[first]);
        EXPECT_EQ(opt_edit.value[3], live[first + 1]);
        EXPECT_EQ(blinking(), averaging_names[live[first]]);
        EXPECT_EQ(hx::find_text(12, averaging_names[live[first + 1]]), option_screens[row.screen].value_x[0][3]);

        while (opt_edit.cursor != row.field)
            hx::press(KEY_CAL);
        // Once round upwards and once downwards, each through its wrap, then two up.
        const uint8_t v0 = live[row.slot];
        std::vector<std::string> seen, want;
        // Five steps make one full round. From "Special", 4, going up gives 0, 1, 2, 3, 4.
        for (int k = 1; k <= 5; ++k) {
            hx::press(KEY_UP);
            seen.push_back(blinking());
            want.push_back(averaging_names[(v0 + k) % 5]);
        }
        for (int k = 1; k <= 5; ++k) {
            hx::press(KEY_INFO);
            seen.push_back(blinking());
            // The added 5 keeps the left side of the remainder from going negative: from 4 the
            // steps down give 3, 2, 1, 0 and then 4.
            want.push_back(averaging_names[(v0 + 5 - k) % 5]);
        }
        EXPECT_EQ(seen, want);
        // Both rounds ended on the old value, so two more steps decide the choice: 1 becomes 3, 2
        // becomes 4, 3 becomes 0 and 4 becomes 1.
        keys({KEY_UP, KEY_UP});
        const uint8_t chosen = static_cast<uint8_t>((v0 + 2) % 5);
        EXPECT_EQ(cfg_meas_edit.averaging[row.slot], v0) << "stepping alone changes nothing";

        hx::press(KEY_ENTER);
        for (uint8_t slot = 0; slot < 4; ++slot) {
            // ENTER writes both slots of the screen, so the slot that was not stepped must come
            // out with its old value.
            EXPECT_EQ(cfg_meas_edit.averaging[slot], slot == row.slot ? chosen : live[slot]) << int(slot);
            int st = 0;
            EXPECT_EQ(acq_averaging(slot, st), live[slot]) << "live until saved, slot " << int(slot);
        }
        if (row.screen == 7) {
            // The next screen in place, cursor on its first field; its ENTER asks.
            EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
            EXPECT_EQ(opt_edit.id, 8);
            EXPECT_EQ(opt_edit.cursor, 1);
            EXPECT_TRUE(hx::row_has_text(11, "c"));
            // Screen 7 leads to screen 8, and that one has to be passed with a second ENTER before
            // the dialog appears. A round for screen 8 is already there.
            hx::press(KEY_ENTER);
        }
        ASSERT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_SAVE_CHANGES}));
        EXPECT_EQ(hx::read_image(), image) << "nothing stored before Save Changes";

        hx::press(KEY_ENTER);  // "Yes & Exit"
        wait_out();
        ASSERT_EQ(stack(), (Stack{0}));
        // Updated before the stored bytes are checked, so the loop below compares all four slots,
        // including those saved in earlier rounds.
        live[row.slot] = chosen;
        int st = 0;
        EXPECT_EQ(acq_averaging(row.slot, st), chosen);
        const std::string saved = hx::read_image();
        for (uint8_t slot = 0; slot < 4; ++slot)
            EXPECT_EQ(static_cast<uint8_t>(saved[ACQ_EE_AVERAGING + slot]), live[slot]) << int(slot);
    }
}

TEST_F(OptionEditorTest, SetAveragingArrowsLeadBackThroughBothScreens)
{
    open(MI_MEASUREMENT_BASE + 4);
    // Slot a starts at 4, "Special", so one step up wraps to 0. ENTER keeps it in the edit copy
    // while the screen changes.
    keys({KEY_UP, KEY_ENTER});  // slot a one up, on to c and d
    ASSERT_EQ(opt_edit.id, 8);
    hx::press(KEY_MENU);  // from the first field to the arrow
    EXPECT_TRUE(arrow_blinks());
    hx::press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
    EXPECT_EQ(opt_edit.id, 7) << "the previous screen, at its arrow";
    EXPECT_TRUE(arrow_blinks());
    EXPECT_EQ(opt_edit.value[1], 0) << "slot a's edit is kept (Special one up wraps to None)";
    hx::press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0, 2}));
    // Leaving by the arrow does not undo anything: the edit copy still holds the 0 while the user
    // is in the menu.
    EXPECT_EQ(cfg_meas_edit.averaging[0], 0);
}

TEST_F(OptionEditorTest, SetAveragingOffersNoSpecialForAnOpticalOxygenSensorOnChannelB)
{
    // Slots a and b are both "Special", so one can be stepped and the other left alone to see what
    // becomes of it.
    set_live_averaging({4, 4, 1, 4});
    channel_cfg.sensor_type[1] = 7;  // O2 Opt
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    open(MI_MEASUREMENT_BASE + 4);
    // The stored 4 is not among the choices offered now and is loaded as 0.
    EXPECT_EQ(opt_edit.value[1], 0) << "Special shows as None";
    EXPECT_EQ(blinking(), "None");
    EXPECT_EQ(hx::find_text(12, "None"), option_screens[7].value_x[0][3]);
    // Down from 0 would wrap to 4; with that choice gone the step goes on to 3.
    hx::press(KEY_INFO);
    EXPECT_EQ(blinking(), "High") << "the wrap steps over Special";
    hx::press(KEY_UP);
    EXPECT_EQ(blinking(), "None");
    keys({KEY_INFO, KEY_ENTER});
    EXPECT_EQ(cfg_meas_edit.averaging[0], 3);
    // Slot b was never stepped, yet its 4 becomes 0, because the value was already replaced on
    // loading. A resolution beyond its choices is treated differently: that one keeps its byte
    // until it is stepped.
    EXPECT_EQ(cfg_meas_edit.averaging[1], 0) << "written back as shown";

    // With channel A active, Special is offered again.
    key_queue_put(KEY_ESC);
    // ESC drops the edits, so the next opening starts again from the live "Special" in slot a.
    hx::passes(3);
    // The sensor type of channel B stays set, so the return of "Special" is due to the active
    // channel alone.
    channel_cfg.active_channel = 0;
    open(MI_MEASUREMENT_BASE + 4);
    EXPECT_EQ(blinking(), "Special");
    hx::press(KEY_UP);
    EXPECT_EQ(blinking(), "None");
    hx::press(KEY_INFO);
    EXPECT_EQ(blinking(), "Special");
}

// ---- System > Reset -----------------------------------------------------------

TEST_F(OptionEditorTest, ResetAsksAreYouSureBeforeTheChosenReset)
{
    const char* const choices[3] = {"System", "Meter Cal", "Analog Cal"};
    struct Row {
        uint8_t choice, screen;
        const char* title;
        EventCode reset;
    } rows[] = {
        {0, 23, "System", EV_RESET_SYSTEM},
        {1, 24, "Meter Calibration", EV_RESET_METER_CAL},
        {2, 25, "Analog Calibration", EV_RESET_ANALOG_CAL},
    };
    const OptionScreen& r = option_screens[14];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        open(MI_SYSTEM_BASE + 4);
        ASSERT_EQ(opt_edit.id, 14);
        EXPECT_EQ(opt_edit.cursor, 0);
        EXPECT_EQ(opt_edit.value[0], 0);
        EXPECT_EQ(opt_edit.value[1], 0);
        EXPECT_EQ(hx::find_text(11, "Reset"), 0);
        EXPECT_EQ(blinking(), "System");
        // The question mark belongs right behind the value field, at its x plus its width, so it
        // keeps its place when a shorter or longer choice is shown.
        EXPECT_EQ(hx::find_text(11, "?"), r.value_x[0][0] + r.value_width[0][0]);
        EXPECT_EQ(hx::find_text(11, "Yes"), r.value_x[0][1]);
        EXPECT_EQ(hx::find_text(12, "Press ENTER to Continue"), 0);
        // Both wraps, then the choice.
        hx::press(KEY_INFO);
        EXPECT_EQ(blinking(), "Analog Cal");
        hx::press(KEY_UP);
        EXPECT_EQ(blinking(), "System");
        // Both wraps ended on "System", value 0, so the number of steps is the index of the
        // choice.
        for (int k = 0; k < row.choice; ++k)
            hx::press(KEY_UP);
        EXPECT_EQ(blinking(), choices[row.choice]);
        EXPECT_NE(hx::find_text(11, "?"), -1) << "the question mark stays";

        const std::string image = hx::read_image();
        hx::press(KEY_ENTER);
        ASSERT_EQ(stack(), (Stack{0, 2, ST_OPTION})) << "the question is shown in place";
        // The three questions have consecutive ids in the order of the choices: 23, 24 and 25.
        EXPECT_EQ(opt_edit.id, row.screen);
        EXPECT_EQ(opt_edit.cursor, 2);
        EXPECT_EQ(blinking(), "Yes");
        EXPECT_EQ(hx::find_text(11, "Reset"), 0);
        EXPECT_EQ(hx::find_text(11, row.title), option_screens[row.screen].label_x[0][1]);
        EXPECT_EQ(hx::find_text(12, "Are you sure?"), 0);

        // Its arrow goes back to the Reset screen at the arrow, loaded anew.
        keys({KEY_MENU, KEY_ENTER});
        EXPECT_EQ(opt_edit.id, 14);
        EXPECT_TRUE(arrow_blinks());
        // The Reset screen keeps no choice: after going back it stands on "System" again, so the
        // choice has to be stepped to once more below.
        EXPECT_EQ(opt_edit.value[0], 0);
        // From the arrow CAL wraps round to field 0, where the choice is made.
        hx::press(KEY_CAL);
        for (int k = 0; k < row.choice; ++k)
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
        ASSERT_EQ(opt_edit.id, row.screen);
        EXPECT_EQ(hx::read_image(), image) << "nothing is reset or stored while asking";

        // Empties the record of posted codes, so that what is found below comes from the next
        // ENTER and not from the way here.
        hx::take_posted();
        hx::press(KEY_ENTER);  // "Yes"
        std::vector<uint32_t> posted = hx::take_posted();
        // The code is searched for and not expected alone, because one ENTER may post other codes
        // as well.
        EXPECT_NE(std::find(posted.begin(), posted.end(), row.reset), posted.end());
        hx::passes(2);
        EXPECT_EQ(stack(), (Stack{0}));
    }
    // The Reset screen's own arrow goes back to the menu.
    open(MI_SYSTEM_BASE + 4);
    keys({KEY_MENU, KEY_ENTER});
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(OptionEditorTest, NoOnTheResetScreensGoesWithoutAReset)
{
    // A saved language that the System reset would take back to English.
    open(MI_SYSTEM_BASE + 0);
    keys({KEY_UP, KEY_UP});
    enter_and_answer(0);
    wait_out();
    // The language serves as the witness: a System reset would set it to 0, so a 2 after each
    // round shows that none took place.
    ASSERT_EQ(sys_settings.ui_language, 2);
    struct Row {
        const char* what;
        // A choice of 0 to 2 is the number of UP presses on the Reset screen, and the question
        // shown then has the id 23 plus it.
        int choice;     // -1: "No" on the Reset screen itself
        bool pending;   // a menu leaf entered before
        EventCode result;
    } rows[] = {
        {"No on Reset, nothing entered", -1, false, EV_HOME},
        {"No on Reset after a menu entry", -1, true, EV_SAVE_CHANGES},
        {"No on System?", 0, false, EV_HOME},
        {"No on Meter Calibration?", 1, false, EV_HOME},
        {"No on Analog Calibration?", 2, false, EV_HOME},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string image = hx::read_image();
        open(MI_SYSTEM_BASE + 4);
        // Set after the screen is open, so this is the value that ENTER finds. With "No" on the
        // Reset screen it decides between going home and asking about the entries made before.
        menu_changes_pending = row.pending ? 1 : 0;
        if (row.choice < 0) {
            keys({KEY_CAL, KEY_UP});  // field 1 "No"
            EXPECT_EQ(opt_edit.value[1], 1);
        } else {
            for (int k = 0; k < row.choice; ++k)
                hx::press(KEY_UP);
            hx::press(KEY_ENTER);
            ASSERT_EQ(opt_edit.id, 23 + row.choice);
            hx::press(KEY_UP);
            EXPECT_EQ(opt_edit.value[2], 1);  // "No"
        }
        hx::take_posted();
        hx::press(KEY_ENTER);
        std::vector<uint32_t> posted = hx::take_posted();
        EXPECT_NE(std::find(posted.begin(), posted.end(), row.result), posted.end());
        // All three reset codes are looked for, so a "No" that starts a different reset than the
        // one asked about would fail too.
        for (EventCode reset : {EV_RESET_SYSTEM, EV_RESET_METER_CAL, EV_RESET_ANALOG_CAL})
            EXPECT_EQ(std::find(posted.begin(), posted.end(), reset), posted.end()) << reset;
        // In this case the dialog is still open. ESC leaves it without saving, so this round also
        // ends at home with the image unchanged.
        if (row.result == EV_SAVE_CHANGES) {
            EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION, ST_SAVE_CHANGES}));
            key_queue_put(KEY_ESC);
            hx::passes(3);
        }
        EXPECT_EQ(stack(), (Stack{0}));
        EXPECT_EQ(hx::read_image(), image);
        EXPECT_EQ(sys_settings.ui_language, 2);
    }
}

TEST_F(OptionEditorTest, SystemResetFromTheMenuKeepsPasswordsAndLocks)
{
    // MENU has to come first: it takes new edit copies and would overwrite values put there
    // earlier.
    hx::press(KEY_MENU);
    sys_settings_edit.admin_password = 1234;
    sys_settings_edit.operator_password = 777;
    sys_settings_edit.menu_lock_flags[4] = 1;
    sys_settings_edit.menu_lock_flags[5] = 1;
    sys_settings_edit.ui_language = 3;
    sys_settings_edit.error_display = 1;
    sys_settings_edit.cal_unlock = 0;
    int st = 0;
    // Makes the edited values live and stores them, so the reset has something to keep and
    // something to change in both places.
    cfg_commit_all(st, 1);
    ASSERT_EQ(st, 0);
    // Gives every slot "Low", so that a return to the default can be seen afterwards.
    set_live_averaging({1, 1, 1, 1});
    key_queue_put(KEY_ESC);
    hx::passes(3);

    // MENU > System > Reset, as a user walks there.
    keys({KEY_MENU, KEY_UP, KEY_UP, KEY_ENTER});
    ASSERT_EQ(menu_node(), MN_SYSTEM);
    // The steps are limited, so a menu without this item fails at the check below and does not
    // loop without end.
    for (int n = 0; n < 6 && menu_item() != 4; ++n)
        hx::press(KEY_UP);
    ASSERT_EQ(menu_item(), 4);
    // Set with the menu already open, because opening it puts the selector back to 0; the value
    // must be gone after the reset.
    opt_selector = 2;
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_OPTION);
    ASSERT_EQ(opt_edit.id, 14);
    hx::press(KEY_ENTER);  // "System", "Yes"
    ASSERT_EQ(opt_edit.id, 23);
    hx::press(KEY_ENTER);  // "Are you sure?" "Yes"
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0}));

    const std::string image = hx::read_image();
    auto u32_at = [&](uint32_t offset) {
        uint32_t v = 0;
        // Copied byte by byte because the offset in the image need not be aligned for a 32 bit
        // read.
        std::memcpy(&v, image.data() + offset, 4);
        return v;
    };
    // Kept: both passwords and the menu locks, live, edited and stored.
    EXPECT_EQ(sys_settings.admin_password, 1234u);
    EXPECT_EQ(sys_settings.operator_password, 777u);
    EXPECT_EQ(sys_settings_edit.admin_password, 1234u);
    // The stored passwords are checked apart from the live ones, since a reset could keep one and
    // overwrite the other.
    EXPECT_EQ(u32_at(CFG_SYSTEM_EE_ADMIN_PW), 1234u);
    EXPECT_EQ(u32_at(CFG_SYSTEM_EE_OPERATOR_PW), 777u);
    EXPECT_EQ(sys_settings.menu_lock_flags[4], 1);
    EXPECT_EQ(sys_settings.menu_lock_flags[5], 1);
    EXPECT_EQ(image[CFG_SYSTEM_EE_MENU_LOCKS + 4], 1);
    // Reset: the rest of the system settings and the calibration settings.
    EXPECT_EQ(sys_settings.ui_language, 0);
    EXPECT_EQ(sys_settings.error_display, 0);
    EXPECT_EQ(sys_settings.cal_unlock, 1);
    EXPECT_EQ(image[CFG_SYSTEM_EE_LANGUAGE], 0);
    EXPECT_EQ(static_cast<uint8_t>(image[ACQ_EE_AVERAGING]), ACQ_AVERAGING_DEFAULT);
    EXPECT_EQ(cfg_meas_edit.averaging[0], ACQ_AVERAGING_DEFAULT);
    // The marker must still be in the image after the reset has rewritten the settings.
    EXPECT_EQ(image.substr(CFG_EE_MARKER, 2), "SC");
    EXPECT_EQ(opt_selector, 0);
    hx::press(KEY_MENU);
    EXPECT_TRUE(hx::row_has_text(11, "MENU")) << "English again";
}

// ---- New edit copies -----------------------------------------------------------

TEST_F(OptionEditorTest, TheLineAndSetPointSelectorStartsOverWithNewEditCopies)
{
    // The selector is set by hand before each key, so a 0 afterwards can only come from that key.
    opt_selector = 2;
    hx::press(KEY_MENU);  // the MENU tree takes new edit copies
    EXPECT_EQ(ui_top_state(), ST_MENU_TREE);
    EXPECT_EQ(opt_selector, 0);
    opt_selector = 3;
    key_queue_put(KEY_ESC);  // and so does the measurement screen
    hx::passes(3);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(opt_selector, 0);
    // INFO takes none.
    opt_selector = 1;
    // The INFO tree does not take new edit copies, so the selector keeps its value; this is the
    // counterpart to the two cases above.
    hx::press(KEY_INFO);
    EXPECT_EQ(ui_top_state(), ST_INFO_TREE);
    EXPECT_EQ(opt_selector, 1);
}
