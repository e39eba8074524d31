// The measurement-settings screens by keys: the temperature source of
// channel A with "Fixed" and its temperature up to "Save Changes", the live
// readings of Verify Cal refreshed until ENTER, the calibration Edit fields
// with their character and decimal point rules and the refused values, the
// linear compensation coefficients on one and two pages, and the analog
// output's fixed hold current kept within 0..22 mA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "outputs/ao.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd_text.h"
#include "services/tmr.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_range.h"
#include "settings/chcfg.h"
#include "data/menu_tables.h"
#include "ui/menu.h"
#include "ui/mset.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

class MsetTest : public FwTest {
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

    // MENU, then the item or screen code as the menu would post it.
    static void open(EventCode code)
    {
        hx::press(KEY_MENU);
        evq_post(code);
        hx::passes(3);
    }

    // "Yes & Exit" on "Save Changes" and the wait after it.
    static void yes_and_exit()
    {
        ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
        press(KEY_ENTER);
        hx::passes(110);
        ASSERT_EQ(stack(), (Stack{ST_MAIN}));
    }

    // CAL, then the CAL menu's choice whose text is name.
    static void cal_choice(const std::string& name)
    {
        press(KEY_CAL);
        for (int i = 0; i < 8 && hx::find_text(12, name) < 0; ++i)
            press(KEY_UP);
        ASSERT_GE(hx::find_text(12, name), 0) << name;
        press(KEY_ENTER);
    }
};

}  // namespace

// The sources cycle Auto, NTC22K, Pt1000, Pt100, Fixed and round; a stored
// "Use Other Channel" is shown and left by the first step either way.
TEST_F(MsetTest, TemperatureSourceCyclesWithoutOtherChannel)
{
    struct Row {
        uint8_t stored;
        uint8_t key;
        std::vector<std::string> shown;  // after each press
    };
    const Row rows[] = {
        {4, KEY_UP, {"Auto", "Use NTC22K", "Use Pt1000", "Use Pt100", "Fixed", "Auto"}},
        {4, KEY_INFO, {"Use Pt100", "Use Pt1000", "Use NTC22K", "Auto", "Fixed", "Use Pt100"}},
    };
    for (const Row& r : rows) {
        int st = 0;
        meas_set_temp_source(0, r.stored, st);
        open(MI_MEASUREMENT_BASE + 1);
        ASSERT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE, ST_TEMP_SOURCE}));
        EXPECT_EQ(hx::row_text(12), "A:Use Other Channel    $");
        for (size_t i = 0; i < r.shown.size(); ++i) {
            press(r.key);
            EXPECT_EQ(hx::find_text(12, r.shown[i]), 12) << int(r.key) << " step " << i;
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// "Fixed" with its stored temperature; a digit changed, ENTER stores both
// values and opens "Save Changes"; "Yes & Exit" makes them live.
TEST_F(MsetTest, FixedTemperatureReachesSaveChanges)
{
    int st = 0;
    meas_set_manual_temp(0, 25.0f, st);
    open(MI_MEASUREMENT_BASE + 1);
    while (hx::find_text(12, "Fixed") != 12)
        press(KEY_UP);
    EXPECT_EQ(hx::row_text(12), "A:Fixed = 25.00 @C     $");
    press(KEY_CAL);  // from the label to the first digit
    press(KEY_UP);
    EXPECT_EQ(hx::find_text(12, "35.00"), 60);
    press(KEY_ENTER);
    yes_and_exit();
    EXPECT_EQ(meas_temp_source(0), 5);
    EXPECT_FLOAT_EQ(meas_manual_temp(0), 35.0f);
}

// Past the last digit the page arrow is reached; nothing moves from there
// and only ENTER leads on, to "Save Changes". The screen's own arrow
// (reached with a sensor source) goes back to the menu.
TEST_F(MsetTest, FixedValueArrowLeadsOnlyToSaveChanges)
{
    open(MI_MEASUREMENT_BASE + 1);
    while (hx::find_text(12, "Fixed") != 12)
        press(KEY_UP);
    press(KEY_CAL, 6);  // label, five characters, arrow
    EXPECT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    press(KEY_CAL);
    press(KEY_MENU);
    EXPECT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);

    key_queue_put(KEY_ESC);
    hx::passes(3);
    open(MI_MEASUREMENT_BASE + 1);
    press(KEY_INFO, 2);  // Auto, Fixed, Pt100
    EXPECT_EQ(hx::find_text(12, "Use Pt100"), 12);
    press(KEY_CAL);
    EXPECT_EQ(mset_ts_cursor, MSET_TS_ARROW);
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE}));
}

// Verify Cal shows channel A's cell resistance with its prefix and the RTD
// with "^", refreshed once a second while the screen is up, until ENTER.
TEST_F(MsetTest, VerifyRefreshesUntilEnter)
{
    sim_set_input(0, SIM_OHM, 500.0f);
    sim_set_input(0, SIM_RTD, 1100.0f);
    hx::advance_ms(15000);
    cal_choice("Verify");
    ASSERT_EQ(ui_top_state(), ST_VERIFY_CAL);
    EXPECT_EQ(hx::row_text(11), "Verify Cal:Channel A");
    std::string before = hx::row_text(12);
    EXPECT_EQ(before.substr(0, 4), "Ch A");
    EXPECT_EQ(hx::find_text(12, "^"), 72);
    EXPECT_EQ(hx::find_text(12, "K^"), 120);  // 1100 ohm at x 84 in K
    EXPECT_TRUE(tmr_is_running(TMR_VERIFY));

    sim_set_input(0, SIM_OHM, 800.0f);
    sim_set_input(0, SIM_RTD, 1300.0f);
    hx::advance_ms(15000);
    EXPECT_NE(hx::row_text(12), before);
    EXPECT_EQ(ui_top_state(), ST_VERIFY_CAL);

    press(KEY_ENTER);
    EXPECT_FALSE(tmr_is_running(TMR_VERIFY));
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_CAL_MENU}));
    hx::take_posted();
    hx::advance_ms(3000);
    for (uint32_t e : hx::take_posted())
        EXPECT_NE(e, EV_VERIFY_TICK);
}

// Character 0 steps down from '0' to '.', then '-'; a '.' stepped in becomes
// the decimal point when the cursor leaves it, the old point turning into
// '0'; ENTER on a field stores all four values and asks "Save Calibration".
TEST_F(MsetTest, CalEditCharacterAndPointRules)
{
    cal_choice("Edit");
    ASSERT_EQ(ui_top_state(), ST_CAL_EDIT);
    mset_edit_fields[0] = {};
    std::memcpy(mset_edit_fields[0].text, "0.5000", 6);
    mset_edit_fields[0].decimal = 1;
    press(KEY_INFO);
    EXPECT_EQ(mset_edit_fields[0].text[0], '.');
    press(KEY_INFO);
    EXPECT_EQ(mset_edit_fields[0].text[0], '-');
    press(KEY_UP, 2);
    EXPECT_EQ(mset_edit_fields[0].text[0], '0');
    // "0.5000": position 3 becomes '.', then the cursor leaves it.
    press(KEY_CAL, 3);
    for (int i = 0; i < 11 && mset_edit_fields[0].text[3] != '.'; ++i)
        press(KEY_INFO);
    ASSERT_EQ(std::string(mset_edit_fields[0].text), "0.5.00");
    EXPECT_EQ(mset_edit_fields[0].decimal, 1);
    press(KEY_CAL);
    EXPECT_EQ(std::string(mset_edit_fields[0].text), "005.00");
    EXPECT_EQ(mset_edit_fields[0].decimal, 3);
    EXPECT_EQ(hx::find_text(11, "005.00"), 30);

    CalEditValues before = cal_edit_values[0];
    press(KEY_ENTER);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_slope, 5.0f);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_offset, before.sensor_offset);
    EXPECT_FLOAT_EQ(cal_edit_values[0].temp_slope, before.temp_slope);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CAL);
}

// ENTER refuses what no calibration can use with "Invalid Value" and keeps
// the edit values; ENTER on the box shows the screen again at its arrow.
TEST_F(MsetTest, CalEditRefusesUnusableValues)
{
    struct Row {
        const char* what;
        int field;
        const char* text;
        bool refused;
    };
    const Row rows[] = {
        {"negative cell constant", 0, "-.1750", true},
        {"zero cell constant", 0, "0.0000", true},
        {"smallest shown cell constant", 0, ".00001", false},
        {"zero temperature slope", 2, "0.0000", true},
        {"no number", 1, "......", true},
        {"a sign alone", 3, "-.....", true},
        {"zero offsets", 1, "0.0000", false},
    };
    for (const Row& r : rows) {
        cal_choice("Edit");
        ASSERT_EQ(ui_top_state(), ST_CAL_EDIT) << r.what;
        CalEditValues before = cal_edit_values[0];
        std::memset(mset_edit_fields[r.field].text, 0, MSET_FIELD_TEXT);
        std::memcpy(mset_edit_fields[r.field].text, r.text, std::strlen(r.text));
        mset_edit_fields[r.field].decimal = MSET_NO_POINT;
        press(KEY_ENTER);
        if (r.refused) {
            EXPECT_EQ(hx::row_text(11), "Invalid Value") << r.what;
            EXPECT_EQ(hx::row_text(12), "Press ENTER to Continue$") << r.what;
            EXPECT_EQ(std::memcmp(&before, &cal_edit_values[0], sizeof before), 0) << r.what;
            press(KEY_ENTER);
            EXPECT_EQ(ui_top_state(), ST_CAL_EDIT) << r.what;
            EXPECT_EQ(mset_edit_cursor, MSET_EDIT_ARROW) << r.what;
            EXPECT_EQ(hx::find_text(11, "M="), 18) << r.what;
        } else {
            EXPECT_EQ(ui_top_state(), ST_SAVE_CAL) << r.what;
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// One linear line: a single row whose fourth digit leads to the arrow.
// Three: lines a and b on page 0, ENTER on a digit shows line d alone on
// page 1; its arrow goes back to page 0's arrow.
TEST_F(MsetTest, CompensationCoefficientsOnOneAndTwoPages)
{
    hx::press(KEY_MENU);
    cfg_meas_edit.comp_mode[1] = 4;
    cfg_meas_edit.comp_coeff_pct[1] = 2.0f;
    evq_post(EV_OPEN_COMP_COEFF);
    hx::passes(3);
    ASSERT_EQ(ui_top_state(), ST_COMP_COEFF);
    EXPECT_EQ(hx::row_text(11), "b:Comp= 02.00 %/@C");
    EXPECT_EQ(hx::row_text(12), std::string(23, ' ') + "$");
    press(KEY_CAL, 3);
    press(KEY_UP);
    press(KEY_CAL);
    EXPECT_EQ(mset_comp_cursor, 4);  // the arrow
    press(KEY_MENU);
    press(KEY_ENTER);
    EXPECT_FLOAT_EQ(cfg_meas_edit.comp_coeff_pct[1], 2.01f);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);

    key_queue_put(KEY_ESC);
    hx::passes(3);
    hx::press(KEY_MENU);
    cfg_meas_edit.comp_mode[0] = 11;
    cfg_meas_edit.comp_mode[1] = 4;
    cfg_meas_edit.comp_mode[3] = 4;
    cfg_meas_edit.comp_coeff_pct[0] = 1.5f;
    cfg_meas_edit.comp_coeff_pct[1] = 2.0f;
    cfg_meas_edit.comp_coeff_pct[3] = 12.25f;
    evq_post(EV_OPEN_COMP_COEFF);
    hx::passes(3);
    EXPECT_EQ(hx::row_text(11), "a:Comp= 01.50 %/@C");
    EXPECT_EQ(hx::row_text(12), "b:Comp= 02.00 %/@C     $");
    press(KEY_UP);  // 11.50 for line a
    press(KEY_ENTER);
    EXPECT_FLOAT_EQ(cfg_meas_edit.comp_coeff_pct[0], 11.5f);
    ASSERT_EQ(ui_top_state(), ST_COMP_COEFF);
    EXPECT_EQ(mset_comp_page, 1);
    EXPECT_EQ(hx::row_text(11), "d:Comp= 12.25 %/@C");
    EXPECT_EQ(mset_comp_cursor, 0);
    press(KEY_MENU);  // from the first digit to the arrow
    EXPECT_EQ(mset_comp_cursor, 4);
    press(KEY_ENTER);
    EXPECT_EQ(mset_comp_page, 0);
    EXPECT_EQ(hx::row_text(11), "a:Comp= 11.50 %/@C");
    EXPECT_EQ(mset_comp_cursor, 8);
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE}));
}

// Each digit of the fixed hold current steps by its place; a result above
// 22 mA or below 0 becomes 0.
TEST_F(MsetTest, HoldCurrentStaysWithinItsRange)
{
    struct Row {
        float current;
        int cal_presses;  // from the mode: 1 tens, 2 units, 3 tenths
        uint8_t key;
        const char* shown;
        float stored;
    };
    const Row rows[] = {
        {21.5f, 1, KEY_UP, "00.0", 0.0f},
        {11.5f, 1, KEY_UP, "21.5", 21.5f},
        {21.5f, 2, KEY_UP, "00.0", 0.0f},
        {21.9f, 3, KEY_UP, "22.0", 22.0f},
        {0.0f, 3, KEY_INFO, "00.0", 0.0f},
        {5.0f, 2, KEY_INFO, "04.0", 4.0f},
        {4.0f, 1, KEY_INFO, "00.0", 0.0f},
    };
    for (const Row& r : rows) {
        hx::press(KEY_MENU);
        opt_item_index = 1;
        ao_cfg_edit.hold_mode[1] = AO_HOLD_FIXED;
        ao_cfg_edit.fixed_current[1] = r.current;
        evq_post(EV_AOUT_HOLD_MODE);
        hx::passes(3);
        ASSERT_EQ(ui_top_state(), ST_AOUT_HOLD);
        EXPECT_EQ(hx::row_text(11), "Aout 2 hold mode");
        press(KEY_CAL);  // output -> mode
        press(KEY_CAL, r.cal_presses);
        press(r.key);
        // The current one character after "Fixed =", "mA" right after it.
        int x = hx::find_text(12, "Fixed =");
        EXPECT_EQ(hx::find_text(12, r.shown), x + 48) << r.current << " " << r.cal_presses;
        EXPECT_EQ(hx::find_text(12, "mA"), x + 72);
        press(KEY_ENTER);
        EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
        EXPECT_NEAR(ao_cfg_edit.fixed_current[1], r.stored, 1e-5f) << r.current;
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// "Last Value" shows no current; stepping to "Fixed =" draws it, and the
// arrow after the tenths digit leads back to the output's decades screen.
TEST_F(MsetTest, HoldModeShowsTheCurrentOnlyWhenFixed)
{
    hx::press(KEY_MENU);
    opt_item_index = 0;
    ao_cfg_edit.hold_mode[0] = AO_HOLD_LAST;
    ao_cfg_edit.fixed_current[0] = 4.0f;
    evq_post(EV_AOUT_HOLD_MODE);
    hx::passes(3);
    int x = hx::find_text(12, "Last Value");
    EXPECT_GE(x, 0);
    EXPECT_EQ(hx::find_text(12, "mA"), -1);
    press(KEY_CAL);
    press(KEY_UP);
    EXPECT_EQ(hx::find_text(12, "Fixed = 04.0mA"), x);
    press(KEY_INFO);
    EXPECT_EQ(hx::find_text(12, "Last Value"), x);
    EXPECT_EQ(hx::find_text(12, "mA"), -1);
    press(KEY_UP);
    press(KEY_CAL, 4);  // three digits, then the arrow
    EXPECT_EQ(mset_ah_cursor, MSET_AH_ARROW);
    press(KEY_ENTER);
    EXPECT_EQ(ao_cfg_edit.hold_mode[0], AO_HOLD_FIXED);
    EXPECT_EQ(opt_screen, &option_screens[29]);
}

// From the CAL menu, "Save Calibration" Yes stores all four values: they
// read back from the stored calibration.
TEST_F(MsetTest, CalEditValuesAreStoredByYes)
{
    cal_choice("Edit");
    ASSERT_EQ(ui_top_state(), ST_CAL_EDIT);
    press(KEY_MENU, 4);  // from field 0 over the arrow to field 3's fourth character
    ASSERT_EQ(mset_edit_cursor, 3);
    const std::string offset = mset_edit_fields[3].text;
    press(KEY_UP);
    press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_SAVE_CAL);
    float typed = cal_edit_values[0].temp_offset;
    EXPECT_NE(std::string(mset_edit_fields[3].text), offset);
    press(KEY_ENTER);  // "Yes"
    EXPECT_TRUE(hx::row_has_text(12, "Calibration Successful"));
    hx::advance_ms(2000);
    EXPECT_EQ(stack(), (Stack{ST_MAIN}));
    cal_edit_values[0] = {};
    cfg_range_limits_for_code(0, true);
    EXPECT_FLOAT_EQ(cal_edit_values[0].temp_offset, typed);
}

// From the channel setup the screen walks channel A's values, then channel
// B's when B carries an inductive sensor, and leads on by the sensor model
// choice or to the analog output question.
TEST_F(MsetTest, CalEditFromTheChannelSetup)
{
    struct Row {
        uint8_t b_type;
        uint8_t model;
        bool on_arrow;
        uint32_t result;  // posted; 0: the screen goes on to channel B
    };
    const Row rows[] = {
        {0, EXC_MODEL_3260, false, 0x103F},
        {0, EXC_MODEL_3260, true, EV_OPT71_SENSOR_MODEL},
        {0, EXC_MODEL_OTHER, true, EV_TRANSFER_BACK},
        {SENSOR_COND_IND, EXC_MODEL_3260, false, 0},
    };
    for (const Row& r : rows) {
        hx::press(KEY_MENU);
        menu_last_id = MN_MAIN;  // as after the MENU list's Quick Setup item
        channel_edit.sensor_type[1] = r.b_type;
        ind_excitation_edit.model = r.model;
        evq_post(EV_OPEN_CAL_EDIT_SETUP);
        hx::passes(3);
        ASSERT_EQ(ui_top_state(), ST_CAL_EDIT_SETUP);
        EXPECT_EQ(hx::row_text(11).substr(0, 2), "Ap");
        if (r.on_arrow)
            press(KEY_MENU);
        hx::take_posted();
        press(KEY_ENTER);
        std::vector<uint32_t> p = hx::take_posted();
        if (r.result != 0) {
            EXPECT_NE(std::find(p.begin(), p.end(), r.result), p.end()) << std::hex << r.result;
        } else {
            EXPECT_EQ(ui_caledit_channel, 1);
            EXPECT_EQ(hx::row_text(11).substr(0, 2), "Bp");
            press(KEY_MENU);  // B's arrow
            press(KEY_ENTER);
            EXPECT_EQ(ui_caledit_channel, 0);
            EXPECT_EQ(hx::row_text(11).substr(0, 2), "Ap");
            EXPECT_EQ(mset_edit_cursor, MSET_EDIT_ARROW);
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// The reading's unit follows the channel's sensor type: a potential in V
// with its prefix, a current in nA, a resistance in ohm.
TEST_F(MsetTest, VerifyUnitsBySensorType)
{
    struct Row {
        uint8_t type;
        const char* at_66;  // prefix and unit
        const char* value;  // at x 30
    };
    const Row rows[] = {{0, "mV", "100.0"}, {3, "nA", "50.00"}, {8, " ^", "500.0"}};
    for (const Row& r : rows) {
        channel_cfg.sensor_type[0] = r.type;
        acq_set_type(0, r.type);
        sim_set_input(0, SIM_VOLT, 100.0f);  // mV
        sim_set_input(0, SIM_NA, 50.0f);
        sim_set_input(0, SIM_OHM, 500.0f);
        sim_set_input(0, SIM_RTD, 1100.0f);
        hx::advance_ms(8000);
        cal_choice("Verify");
        ASSERT_EQ(ui_top_state(), ST_VERIFY_CAL) << int(r.type);
        hx::advance_ms(1100);
        const std::string row = hx::row_text(12);
        EXPECT_EQ(row.substr(11, 2), r.at_66) << int(r.type) << " " << row;
        EXPECT_EQ(row.substr(5, 5), r.value) << int(r.type) << " " << row;
        // Channel A's temperature input is its RTD resistance: 1.100 K^.
        EXPECT_EQ(row.substr(14, 5), "1.100") << row;
        EXPECT_EQ(row.substr(20, 2), "K^") << row;
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}
