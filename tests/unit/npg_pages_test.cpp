// The parameter pages of the relays, alarm, cleaning, pH, oxygen, analog
// outputs, set points and PID as a user meets them: each page opens with
// the values of the edit copies, keys edit its fields (with their units),
// ENTER checks and stores into the edit copy and leads on, and only "Save
// Changes" Yes reaches the image. End to end: a set point limit typed on its
// page switches its relay, an output range typed on its page sets the
// current.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fw_test.h"
#include "invariants.h"
#include "hw/sim_input.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_pressure.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/menu.h"
#include "ui/npg.h"
#include "ui/npg_pages.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

// Copies the used part of the state stack, bottom state first, so a test can compare it with a
// literal list: {0, 2} after MENU, {0} once everything is closed.
Stack stack()
{
    return Stack(ui_state_stack, ui_state_stack + ui_state_depth);
}

// Returns a copy, so a text taken before a key press does not change with it. The index must be
// that of a field the shown page has filled.
std::string text(int field)
{
    return npg_fields[field].text;
}

// The helpers below are built on ASSERT, which ends only the helper it fails in. The calling test
// then runs on, so the first failure reported is the one to look at.
class NpgPagesTest : public FwTest {
protected:
    // The tables of cases call TearDown and SetUp by hand between cases, so this has to leave the
    // same state however often it runs. Events still queued after the start are drawn off, or they
    // would be handled together with the first key of the test.
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(2);
        while (evq_pending())
            evq_pop();
    }

    // MENU, edits of the fresh edit copies, then the code that opens the
    // page (the menus' Configure list is the menu shown last, as when the
    // pages are reached from their option screens).
    static void open(uint32_t code, const std::function<void()>& setup = {})
    {
        hx::press(KEY_MENU);
        ASSERT_EQ(stack(), (Stack{0, 2}));
        // Set before setup runs so that a case can replace it, as the Quick Setup case does with
        // MN_MAIN.
        menu_last_id = MN_CONFIGURE;
        // Has to follow MENU: that key renews the edit copies, and values set earlier would be
        // lost. It also has to precede the page, which takes its fields from the edit copies as it
        // opens.
        if (setup)
            setup();
        // Translates the code into the page's index, which is also its id: 0xFFE gives 13, the
        // page of a set point's high and low.
        uint8_t page = npg_page_index(code);
        if (code == 0x1019 || code == 0x100E || code == 0x100A) {
            // Shown in place by the page before them (no stack rule takes
            // their codes): the state is pushed and the page shown directly.
            evq_post(0x100C);
            hx::passes(2);
            ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
            // Puts the wanted page in place of the one 0x100C opened, so the checks below hold for
            // both ways in.
            npg_enter(ST_PARAM_PAGE, page);
        } else {
            evq_post(code);
            hx::passes(2);
        }
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE) << std::hex << code;
        ASSERT_EQ(npg_page->id, page);
        // Drops what opening the page posted; a later take_posted() then returns only what the
        // keys of the test caused.
        hx::take_posted();
    }

    // CAL until the cursor is on character c of field f.
    static void go_to(int f, int c)
    {
        // CAL moves forward only and comes round past the arrow, so a field before the cursor is
        // reached too. The limit of 30 presses turns a position that does not exist into a failure
        // instead of an endless loop. If the cursor is already there, no key is pressed.
        for (int i = 0; i < 30 && !(npg_cursor == c && npg_field == f); ++i)
            hx::press(KEY_CAL);
        ASSERT_TRUE(npg_cursor == c && npg_field == f) << f << " " << c;
    }

    // Types the characters into field f from its first one, UP stepping
    // each until it shows; the cursor stays on the last one.
    static void type(int f, const std::string& s)
    {
        go_to(f, 0);
        for (size_t i = 0; i < s.size(); ++i) {
            // A character that already matches takes no UP: for "025" over "010" the first 0 is
            // left alone. Thirteen steps are enough for the ten digits, the point and the minus
            // sign, so a character the field does not offer ends the loop and fails below.
            for (int k = 0; k < 13 && npg_fields[f].text[i] != s[i]; ++k)
                hx::press(KEY_UP);
            ASSERT_EQ(npg_fields[f].text[i], s[i]) << text(f);
            // No CAL after the last character, so that after a text of five characters one more
            // CAL reaches the unit.
            if (i + 1 < s.size())
                hx::press(KEY_CAL);
        }
    }

    // UP on the unit position of field f until the field's unit is code.
    static void unit(uint8_t page, int f, uint8_t code)
    {
        // Characters 0 to 4 are the number and position 5 is its unit. A line with a single unit
        // has no such stop, so this helper is only for lines with several.
        go_to(f, 5);
        // Compares unit codes and not unit_index, because the index counts within the list of the
        // page's own quantity. The page given must therefore be the one shown. Codes used below
        // are 2 for the plain unit, 3 for milli and 4 for micro.
        for (int k = 0; k < 6 && npg_unit_code(npg_page_param(page), npg_fields[f].unit_index) != code; ++k)
            hx::press(KEY_UP);
        ASSERT_EQ(npg_unit_code(npg_page_param(page), npg_fields[f].unit_index), code);
    }

    static float image_float(uint32_t offset)
    {
        // The image is read anew at each call, so values before and after a save can be compared.
        // The bytes are copied out because an offset need not be aligned for a float; offset plus
        // four must lie within the image.
        std::string img = hx::read_image();
        float v = 0.0f;
        std::memcpy(&v, img.data() + offset, sizeof v);
        return v;
    }

    // "Save Changes": the answer (UP steps from "Yes & Exit"), then the
    // wait.
    static void save_changes(int ups)
    {
        // The flow must already stand at the question; the keys below would otherwise edit
        // whatever screen is on top. No UP answers "Yes & Exit", two answer "No & Exit".
        ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
        for (int i = 0; i < ups; ++i)
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
        // The screen stays for a while after the answer. Callers compare the stack with {0} right
        // afterwards, so these passes have to outlast that wait.
        hx::passes(110);
    }
};

}  // namespace

// Runs each case through the same path: restart, open the page on prepared edit copies, compare
// the fields, type, press ENTER, then look at the edit copies and at where ENTER led.
TEST_F(NpgPagesTest, EachPageOpensWithItsEditCopyAndStoresWhatIsTyped)
{
    struct Case {
        const char* name;
        uint32_t code;
        std::function<void()> setup;   // edit copies before the page opens
        std::string shown0, shown1;    // the fields as the page opens ("?" unchecked)
        std::function<void()> keys;    // the edit, ending on a field
        std::function<bool()> stored;  // the edit copies after ENTER
        uint8_t then_state;            // the state on top after ENTER (POSTED: the result only)
        int then_id;                   // its page or option screen (-1 unchecked), or the result
    };
    // Bound to the global edit copy itself and not to a snapshot, so the lambdas that capture it
    // see the values of the current case after each restart.
    MeasSettingsEdit& m = cfg_meas_edit;
    constexpr uint8_t POSTED = 255;  // a screen other helpers' modules open
    // The table is built once, before the first case, but its lambdas run later inside the loop.
    // Nothing in them may rely on the state at this point.
    const Case cases[] = {
        {"relay delay and hysteresis", 0x1025,
         [] { opt_relay_index = 2; relay_cfg_edit.delay[2] = 10.0f; relay_cfg_edit.hysteresis[2] = 5.0f; },
         "010", "05", [] { type(0, "025"); type(1, "07"); },
         [] { return relay_cfg_edit.delay[2] == 25.0f && relay_cfg_edit.hysteresis[2] == 7.0f; }, ST_OPTION, 3},
        {"alarm relay polarity and delay", 0x1029,
         [] {
             alarm_cfg_edit.relay = 1;
             // Has to be 0: with the power failure alarm enabled, UP leaves the polarity as it is
             // and this case could not turn Inverted into Normal.
             alarm_cfg_edit.enable[ALM_POWER_FAILURE] = 0;
             relay_cfg_edit.polarity[1] = RLY_INVERTED;
             relay_cfg_edit.delay[1] = 1.0f;
         },
         "?", "001", [] { hx::press(KEY_UP); type(1, "012"); },
         [] { return relay_cfg_edit.polarity[1] == RLY_NORMAL && relay_cfg_edit.delay[1] == 12.0f; },
         ST_SAVE_CHANGES, -1},
        {"pH STC of both channels, then IP and STC in place", 0x1019,
         [&] { m.stc[0] = 0.0f; m.stc[1] = 0.0f; }, "0.000", "0.000", [] { type(0, "-.015"); type(1, "0.020"); },
         [&] { return std::fabs(m.stc[0] + 0.015f) < 1e-6f && std::fabs(m.stc[1] - 0.02f) < 1e-6f; },
         ST_PARAM_PAGE, 3},
        {"isothermal point and STC, then the reference in place", 0x100C,
         [&] { m.iso_point[0] = 7.0f; m.stc[0] = 0.0f; }, "7.000", "0.0000",
         [] { type(0, "6.500"); type(1, "0.0200"); },
         [&] { return m.iso_point[0] == 6.5f && std::fabs(m.stc[0] - 0.02f) < 1e-6f; }, ST_PARAM_PAGE, 18},
        {"STC reference temperature", 0x1018, [&] { m.stc_off[0] = 0; m.stc_ref_temp[0] = 25.0f; }, "?", "25.00",
         [] { type(1, "30.00"); }, [&] { return m.stc_ref_temp[0] == 30.0f; }, POSTED, EV_OPT73_CAL_INFO},
        {"cleaning interval and time", 0x1008,
         [] { clean_cfg_edit.interval = 24.0f; clean_cfg_edit.clean_time = 60.0f; }, "24.00", "0060",
         [] { type(0, "2.000"); type(1, "7200"); },
         [] { return clean_cfg_edit.interval == 2.0f && clean_cfg_edit.clean_time == 7200.0f; }, ST_OPTION, 19},
        {"pressures with their units, then salinity in place", 0xB00002,
         [&] {
             // Four digits fill the field of five characters with the point last, so 1013 opens as
             // "1013.".
             m.cal_pressure[0] = 1013.0f;
             m.process_pressure[0] = 1013.0f;
             press_units_edit.cal_unit[0] = PU_MBAR;
             press_units_edit.process_unit[0] = PU_MBAR;
         },
         "1013.", "1013.",
         [] {
             type(0, "760.0");
             hx::press(KEY_CAL);  // the unit after the field
             // One step from mbar leads to hPa. The two units are equal in size, so the number
             // stays 760 and only the unit code shows the change; the process pressure keeps its
             // mbar.
             hx::press(KEY_UP);
             type(1, "1000.");
         },
         [&] {
             return m.cal_pressure[0] == 760.0f && press_units_edit.cal_unit[0] == PU_HPA
                 && m.process_pressure[0] == 1000.0f && press_units_edit.process_unit[0] == PU_MBAR;
         },
         ST_PARAM_PAGE, 6},
        {"salinity and humidity", 0x100E, [&] { m.salinity[0] = 0.0f; m.humidity_pct[0] = 100.0f; }, "0.000", "100",
         [] { type(0, "35.00"); type(1, "080"); },
         [&] { return m.salinity[0] == 35.0f && m.humidity_pct[0] == 80.0f; }, ST_SAVE_CHANGES, -1},
        {"set point 2 high and low, the low one in micro", 0xFFE,
         [] {
             // Indexes count from 0, so this is set point 2. Its limits are kept in the base unit:
             // 0.002 opens as 2.000 with the unit milli, 0.001 as 1.000.
             opt_item_index = 1;
             sp_cfg_edit.source_line[1] = 0;
             sp_cfg_edit.type[1] = SP_OUTSIDE;
             sp_cfg_edit.high[1] = 0.002f;
             sp_cfg_edit.low[1] = 0.001f;
             // Kept equal to the type in the edit copy, as in the other set point cases.
             npg_sp_type = SP_OUTSIDE;
         },
         "2.000", "1.000",
         [] {
             type(0, "5.000");
             // The unit comes before the number: typing then settles each character, whatever the
             // change of unit did to the text. 500.0 in micro is stored as 5e-4.
             unit(13, 1, 4);
             type(1, "500.0");
         },
         [] { return std::fabs(sp_cfg_edit.high[1] - 0.005f) < 1e-9f && std::fabs(sp_cfg_edit.low[1] - 5e-4f) < 1e-9f; },
         ST_OPTION, 1},
        {"set point limit of a High set point", 0x1024,
         [] {
             opt_item_index = 0;
             sp_cfg_edit.source_line[0] = 0;
             sp_cfg_edit.type[0] = SP_HIGH;
             // A High set point has one limit, so row 12 carries its value as field 1 and field 0
             // is not checked.
             sp_cfg_edit.high[0] = 0.002f;
             npg_sp_type = SP_HIGH;
         },
         "?", "2.000", [] { type(1, "3.000"); },
         [] { return std::fabs(sp_cfg_edit.high[0] - 0.003f) < 1e-9f; }, ST_OPTION, 1},
        {"set point limit of a Low set point", 0x1024,
         [] {
             opt_item_index = 0;
             sp_cfg_edit.source_line[0] = 0;
             sp_cfg_edit.type[0] = SP_LOW;
             // High and low differ so that the text tells which one the page took: 1.000 is the
             // low limit. Typing 3.000 puts it above the unused high value, which must neither be
             // swapped nor changed.
             sp_cfg_edit.high[0] = 0.002f;
             sp_cfg_edit.low[0] = 0.001f;
             npg_sp_type = SP_LOW;
         },
         "?", "1.000", [] { type(1, "3.000"); },
         [] { return std::fabs(sp_cfg_edit.low[0] - 0.003f) < 1e-9f && sp_cfg_edit.high[0] == 0.002f; }, ST_OPTION,
         1},
        {"set point margin", 0x1007,
         [] {
             opt_item_index = 0;
             sp_cfg_edit.type[0] = SP_USP;
             // A margin has no milli or micro scaling: 10 opens as 10.00 and 20.00 is stored as
             // 20.
             sp_cfg_edit.margin[0] = 10.0f;
             npg_sp_type = SP_USP;
         },
         "?", "10.00", [] { type(1, "20.00"); }, [] { return sp_cfg_edit.margin[0] == 20.0f; }, ST_OPTION, 1},
        {"a set point that is off", 0x1041,
         [] {
             opt_item_index = 0;
             // An off set point has nothing to type; ENTER still has to lead on to the same option
             // screen as the other types.
             sp_cfg_edit.type[0] = SP_OFF;
             npg_sp_type = SP_OFF;
         },
         "?", "?", [] {}, [] { return sp_cfg_edit.type[0] == SP_OFF; }, ST_OPTION, 1},
        {"output range of a normal output", 0xFFF,
         [] {
             opt_item_index = 0;
             ao_cfg_edit.source_line[0] = 0;
             ao_cfg_edit.type[0] = AO_NORMAL;
             // Only the maximum is typed, so the case also shows that ENTER leaves the minimum at
             // exactly 0.
             ao_cfg_edit.minimum[0] = 0.0f;
             ao_cfg_edit.maximum[0] = 0.002f;
         },
         "0.000", "2.000", [] { type(1, "4.000"); },
         [] { return ao_cfg_edit.minimum[0] == 0.0f && std::fabs(ao_cfg_edit.maximum[0] - 0.004f) < 1e-9f; },
         ST_AOUT_HOLD, -1},
        {"output range of a bi-linear output, then its mid point in place", 0xFFF,
         [] {
             opt_item_index = 0;
             ao_cfg_edit.source_line[0] = 0;
             // The type decides the way on: a normal output goes to the hold mode from this page,
             // a bi-linear one first gets page 15 for its mid point.
             ao_cfg_edit.type[0] = AO_BILINEAR;
             ao_cfg_edit.maximum[0] = 0.002f;
         },
         "?", "2.000", [] {}, [] { return std::fabs(ao_cfg_edit.maximum[0] - 0.002f) < 1e-9f; }, ST_PARAM_PAGE, 15},
        {"mid point of a bi-linear output", 0x100A,
         [] {
             opt_item_index = 0;
             ao_cfg_edit.source_line[0] = 0;
             ao_cfg_edit.type[0] = AO_BILINEAR;
             ao_cfg_edit.middle[0] = 0.001f;
         },
         "?", "1.000", [] { type(1, "1.500"); },
         [] { return std::fabs(ao_cfg_edit.middle[0] - 0.0015f) < 1e-9f; }, ST_AOUT_HOLD, -1},
        {"second range of an auto-range output", 0x100A,
         [] {
             opt_item_index = 0;
             ao_cfg_edit.source_line[0] = 0;
             ao_cfg_edit.type[0] = AO_AUTORANGE;
             // Opens as 20.00 in milli. The tolerance of this case is 1e-8 and not 1e-9 because
             // neighbouring floats near 0.03 are already about 2e-9 apart.
             ao_cfg_edit.maximum2[0] = 0.02f;
         },
         "?", "20.00", [] { type(1, "30.00"); },
         [] { return std::fabs(ao_cfg_edit.maximum2[0] - 0.03f) < 1e-8f; }, ST_OPTION, 18},
        {"PID set point and dead band", 0x1032,
         [] {
             // The limits of 0 and 0.01 enclose both the old set point and the typed 0.002, so
             // ENTER has nothing to widen and goes on to the limits on page 25.
             pid_edit.input_line = 0;
             pid_edit.set_point = 0.001f;
             pid_edit.dead_band = 0.0f;
             pid_edit.prop_limit_low = 0.0f;
             pid_edit.prop_limit_high = 0.01f;
         },
         "1.000", "0.000", [] { type(0, "2.000"); },
         [] { return std::fabs(pid_edit.set_point - 0.002f) < 1e-9f && pid_edit.dead_band == 0.0f; }, ST_PARAM_PAGE,
         25},
        {"PID proportional limits", 0x1034,
         [] {
             // The typed 08.00, with a leading zero to fill the five characters, becomes 0.008.
             // Set point 0.001 with no dead band still lies between 0 and 0.008, so the page lets
             // go; limits that cut into the band would keep it open.
             pid_edit.input_line = 0;
             pid_edit.set_point = 0.001f;
             pid_edit.dead_band = 0.0f;
             pid_edit.prop_limit_low = 0.0f;
             pid_edit.prop_limit_high = 0.01f;
         },
         "0.000", "10.00", [] { type(1, "08.00"); },
         [] { return pid_edit.prop_limit_low == 0.0f && std::fabs(pid_edit.prop_limit_high - 0.008f) < 1e-9f; },
         ST_PID_CORNERS_0, -1},
        {"relay of a set point in volts: its hysteresis in mV", 0x1083,
         [] {
             opt_relay_index = 3;
             opt_item_index = 0;
             // This kind keeps its hysteresis in volts but edits it in mV: 0.005 opens as 5.000,
             // and 20.00 is stored as 0.02.
             sp_edit_kind[0] = 15;
             relay_cfg_edit.delay[3] = 10.0f;
             relay_cfg_edit.hysteresis[3] = 0.005f;
         },
         "010", "5.000", [] { type(0, ".50"); type(1, "20.00"); },
         [] {
             // 0.5 is exact in binary and is compared directly; 0.02 is not, hence the tolerance.
             return relay_cfg_edit.delay[3] == 0.5f && std::fabs(relay_cfg_edit.hysteresis[3] - 0.02f) < 1e-7f;
         },
         ST_OPTION, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each round first takes that down and starts
        // afresh. Without this an edit of one case would show up in the next.
        TearDown();
        SetUp();
        open(c.code, c.setup);
        if (c.shown0 != "?") {
            EXPECT_EQ(text(0), c.shown0);
        }
        if (c.shown1 != "?") {
            EXPECT_EQ(text(1), c.shown1);
        }
        c.keys();
        // Clears what typing posted, so a result found below can only come from ENTER.
        hx::take_posted();
        hx::press(KEY_ENTER);
        EXPECT_TRUE(c.stored()) << hx::row_text(11) << "|" << hx::row_text(12);
        if (c.then_state == POSTED) {
            // The screen that follows belongs elsewhere, so the case is content with finding the
            // result among the posted events, at whatever position.
            std::vector<uint32_t> p = hx::take_posted();
            EXPECT_NE(std::find(p.begin(), p.end(), static_cast<uint32_t>(c.then_id)), p.end());
            continue;
        }
        EXPECT_EQ(ui_top_state(), c.then_state);
        // then_id is read in two ways: as a page id while a parameter page is on top, otherwise as
        // the id of an option screen. A negative value skips both.
        if (c.then_id >= 0 && ui_top_state() == ST_PARAM_PAGE) {
            EXPECT_EQ(npg_page->id, c.then_id);
        } else if (c.then_id >= 0) {
            EXPECT_EQ(opt_edit.id, c.then_id);
        }
        // Nothing reaches the live settings before "Save Changes".
        EXPECT_EQ(relay_cfg.delay[2], 10.0f);
    }
}

TEST_F(NpgPagesTest, ASetPointLimitTypedOnItsPageSwitchesRelayThreeAfterItsDelay)
{
    // The limit is typed as a conductivity; with another quantity on line a the numbers below
    // would mean nothing.
    ASSERT_EQ(channel_cfg.display_cfg.line_param[0], 1) << "line a shows conductivity";
    sim_set_input(0, SIM_RTD, 1097.35f);  // 25 °C on the Pt1000
    sim_set_input(0, SIM_OHM, 2175.0f);   // below 2 mS/cm
    // Gives the measurement time to settle on the new inputs before the line is read.
    hx::advance_ms(5000);
    float below = channel_cfg.display_cfg.line_value[0];
    ASSERT_EQ(channel_cfg.display_cfg.line_status[0], 0);
    ASSERT_GT(below, 0.0f);
    // About 0.00182, so the line starts well under the limit. After the step it must exceed
    // 0.0022, which keeps both readings clear of the switching point.
    ASSERT_LT(below, 0.002f / 1.1f);

    // MENU > Configure > Set Points: set point 1 on line a, type High.
    hx::press(KEY_MENU);
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);  // Configure
    hx::press(KEY_UP);
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);  // Set Points
    ASSERT_EQ(ui_top_state(), ST_OPTION);
    ASSERT_EQ(opt_edit.id, 0);
    ASSERT_EQ(sp_cfg_edit.source_line[0], 0);
    // Two CAL move from the first field to the type, UP steps it to High.
    for (uint8_t k : {KEY_CAL, KEY_CAL, KEY_UP})
        hx::press(k);
    // Accepts the type in the edit copy or in the option screen's own value, whichever holds it
    // before ENTER.
    ASSERT_EQ(sp_cfg_edit.type[0] == SP_HIGH || opt_edit.value[3] == SP_HIGH, true);
    hx::press(KEY_ENTER);
    // Its limit page: 2 mS/cm.
    ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
    ASSERT_EQ(npg_page->id, 16);
    type(1, "2.000");
    // Set explicitly so that 2.000 means 0.002; the row below shows that the number itself stayed
    // as typed.
    unit(16, 1, 3);  // "m"
    EXPECT_TRUE(hx::row_has_text(12, "SP1 High = 2.000 m"));
    hx::press(KEY_ENTER);
    EXPECT_FLOAT_EQ(sp_cfg_edit.high[0], 0.002f);
    // A "not equal" check in disguise: the comparison yields 1 if the live limit is already 0.002
    // and 0 otherwise, and 0 is expected.
    EXPECT_FLOAT_EQ(sp_cfg.high[0] == 0.002f ? 1.0f : 0.0f, 0.0f) << "not live before Save Changes";
    // Out of range alarm and relay, the relay's delay page, its hold mode,
    // then "Save Changes" "Yes & Exit".
    ASSERT_EQ(ui_top_state(), ST_OPTION);
    ASSERT_EQ(opt_edit.id, 1);
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
    ASSERT_EQ(npg_page->id, 0);
    // The delay is taken over unchanged; these 10 s are what the timing at the end of the test
    // measures.
    EXPECT_EQ(text(0), "010");
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_OPTION);
    ASSERT_EQ(opt_edit.id, 3);
    hx::press(KEY_ENTER);
    save_changes(0);
    ASSERT_EQ(stack(), (Stack{0}));
    ASSERT_EQ(sp_cfg.type[0], SP_HIGH);
    // Index 2 is relay 3, which is why relay_state[2] is watched below.
    ASSERT_EQ(sp_cfg.relay[0], 2);
    EXPECT_FLOAT_EQ(sp_cfg.high[0], 0.002f);
    // The live value and the stored one are checked apart, since a save has to update both.
    EXPECT_FLOAT_EQ(image_float(SP_EE_HIGH), 0.002f);

    // With the set point live but the line still low, the relay must stay off; otherwise the
    // switching below would prove nothing.
    hx::advance_ms(5000);
    EXPECT_EQ(relay_state[2].load(), 0) << "below the limit";
    // Conductivity goes with the inverse of the resistance: 435 ohm instead of 2175 gives five
    // times the value.
    sim_set_input(0, SIM_OHM, 2175.0f / 5.0f);  // five times the conductivity
    uint64_t start = hx::now_ms();
    // Steps of one second, so the time found is up to a second late. The cap of 30 s ends the loop
    // if the relay never switches.
    while (relay_state[2].load() == 0 && hx::now_ms() - start < 30000)
        hx::advance_ms(1000);
    uint64_t took = hx::now_ms() - start;
    ASSERT_GT(channel_cfg.display_cfg.line_value[0], 0.002f * 1.1f);
    EXPECT_EQ(relay_state[2].load(), 1);
    EXPECT_GE(took, 10000u) << "relay 3's delay is 10 s";
    // The room above 10 s is for the measurement to follow the step and for the one-second
    // polling.
    EXPECT_LE(took, 16000u);
}

TEST_F(NpgPagesTest, AnOutputRangeTypedOnItsPageSetsTheCurrent)
{
    sim_set_input(0, SIM_RTD, 1097.35f);
    sim_set_input(0, SIM_OHM, 2175.0f);
    hx::advance_ms(5000);
    ASSERT_EQ(ao_cfg.source_line[0], 0);
    // The expected current at the end is built on this range: 4 mA at the minimum and 16 mA more
    // at the maximum.
    ASSERT_EQ(ao_cfg.range[0], AO_RANGE_4_20);

    // MENU > Configure > Analog Outputs: output 1, its type, its range.
    hx::press(KEY_MENU);
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);  // Configure
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);  // Analog Outputs
    ASSERT_EQ(ui_top_state(), ST_OPTION);
    ASSERT_EQ(opt_edit.id, 27);
    // ENTER accepts the values as they stand and leads from option screen 27 through 28 to the
    // range page.
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 28);
    hx::press(KEY_ENTER);
    ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
    ASSERT_EQ(npg_page->id, 14);
    // 0 to 2 mS/cm.
    type(0, "0.000");
    type(1, "2.000");
    // Only the maximum needs its unit set: a minimum of 0 is 0 in each of them.
    unit(14, 1, 3);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ao_cfg_edit.minimum[0], 0.0f);
    EXPECT_FLOAT_EQ(ao_cfg_edit.maximum[0], 0.002f);
    ASSERT_EQ(ui_top_state(), ST_AOUT_HOLD);
    // The hold mode screen's ENTER on its field leads to "Save Changes".
    evq_post(EV_SAVE_CHANGES);
    hx::passes(2);
    save_changes(0);
    ASSERT_EQ(stack(), (Stack{0}));
    EXPECT_FLOAT_EQ(ao_cfg.maximum[0], 0.002f);

    // The current follows the line within the new range.
    for (float ohm : {2175.0f, 2175.0f * 2.0f}) {
        sim_set_input(0, SIM_OHM, ohm);
        hx::advance_ms(4000);
        float v = channel_cfg.display_cfg.line_value[0];
        ASSERT_GT(v, 0.0f);
        ASSERT_LT(v, 0.002f);
        // Linear over the range: a line value of 0.001 is half of 0.002 and gives 4 + 8 = 12 mA.
        EXPECT_NEAR(ao_current_ma[0].load(), 4.0f + 16.0f * v / 0.002f, 0.02f) << v;
    }
}

// Typed values beyond a rule meet one of three fates here: they are refused with a message,
// clamped, or put in order by a swap or a widening. The table pairs each with what the edit copies
// must hold after ENTER.
TEST_F(NpgPagesTest, ChecksAndRepairsAtTheirLimits)
{
    struct Case {
        const char* name;
        uint32_t code;
        std::function<void()> setup;
        std::function<void()> keys;     // ENTER follows
        std::function<bool()> stored;   // the edit copies after ENTER
        const char* row11;              // a text row 11 then shows ("" unchecked)
        uint8_t page_after;             // the page shown then (255: another state)
    };
    // The interval counts in hours and the clean time in seconds, so an interval of 2.000 allows
    // 7200 s and 7201 is one too many.
    auto cleaning = [] {
        clean_cfg_edit.interval = 24.0f;
        clean_cfg_edit.clean_time = 60.0f;
    };
    // A refusal must store neither field. In the 7201 case the interval of 2.000 is valid by
    // itself, yet 24 has to remain.
    auto kept = [] { return clean_cfg_edit.interval == 24.0f && clean_cfg_edit.clean_time == 60.0f; };
    auto sp_outside = [] {
        opt_item_index = 0;
        sp_cfg_edit.source_line[0] = 0;
        sp_cfg_edit.type[0] = SP_OUTSIDE;
        sp_cfg_edit.high[0] = 0.002f;
        sp_cfg_edit.low[0] = 0.001f;
        npg_sp_type = SP_OUTSIDE;
    };
    // Returns a setup function. Kind and hysteresis are captured by value because the function
    // runs long after this call has ended.
    auto relay_of_line = [](uint8_t kind, float h) {
        return [kind, h] {
            opt_relay_index = 3;
            opt_item_index = 0;
            sp_edit_kind[0] = kind;
            relay_cfg_edit.hysteresis[3] = h;
        };
    };
    // Among the clamps, 101 % humidity becomes 100, a hysteresis of 99999 becomes 99, and -0.50
    // loses its sign and becomes 0.5.
    const Case cases[] = {
        {"interval at its maximum", 0x1008, cleaning, [] { type(0, "999.9"); },
         [] { return std::fabs(clean_cfg_edit.interval - 999.9f) < 1e-3f; }, "", 255},
        {"interval above its maximum", 0x1008, cleaning, [] { type(0, "1000."); }, kept, "Invalid Interval", 255},
        {"clean time one second over the interval", 0x1008, cleaning, [] { type(0, "2.000"); type(1, "7201"); },
         kept, "Invalid Clean Time", 255},
        {"humidity above 100 %", 0x100E, [] { cfg_meas_edit.humidity_pct[0] = 50.0f; }, [] { type(1, "101"); },
         [] { return cfg_meas_edit.humidity_pct[0] == 100.0f && text(1) == "100"; }, "", 255},
        {"set point high not above low: swapped, the page stays", 0xFFE, sp_outside,
         [] { type(0, "5.000"); type(1, "7.000"); },
         [] {
             // Typed as high 5 and low 7, stored as high 7 and low 5. The cursor returns to the
             // first character and the page stays, so the exchanged values are seen before going
             // on.
             return std::fabs(sp_cfg_edit.high[0] - 0.007f) < 1e-9f && std::fabs(sp_cfg_edit.low[0] - 0.005f) < 1e-9f
                 && npg_field == 0 && npg_cursor == 0;
         },
         "", 13},
        {"output minimum above maximum: swapped", 0xFFF,
         [] {
             // The typed minimum of 4.000 milli is 0.004, above the maximum of 0.002, so the two
             // change places. Unlike the set point page, this one still moves on.
             opt_item_index = 0;
             ao_cfg_edit.source_line[0] = 0;
             ao_cfg_edit.minimum[0] = 0.0f;
             ao_cfg_edit.maximum[0] = 0.002f;
         },
         [] { type(0, "4.000"); unit(14, 0, 3); },
         [] {
             return std::fabs(ao_cfg_edit.minimum[0] - 0.002f) < 1e-9f
                 && std::fabs(ao_cfg_edit.maximum[0] - 0.004f) < 1e-9f;
         },
         "", 255},
        {"a hysteresis typed with a sign is stored as its size", 0x1083, relay_of_line(14, 0.1f),
         [] { type(1, "-0.50"); }, [] { return relay_cfg_edit.hysteresis[3] == 0.5f; }, "", 255},
        {"a hysteresis beyond what the relays keep", 0x1083, relay_of_line(12, 1.0f), [] { type(1, "99999"); },
         [] { return relay_cfg_edit.hysteresis[3] == 99.0f; }, "", 255},
        {"PID limits inside set point and dead band are widened, the page stays", 0x1034,
         [] {
             // The band runs from 0.005 - 0.001 = 0.004 to 0.006. A low limit typed as 0.006 would
             // cut into it and is moved out to just under 0.004, which still reads 4.000. The high
             // limit of 0.01 is already outside and stays.
             pid_edit.input_line = 0;
             pid_edit.set_point = 0.005f;
             pid_edit.dead_band = 0.001f;
             pid_edit.prop_limit_low = 0.0f;
             pid_edit.prop_limit_high = 0.01f;
         },
         [] { type(0, "6.000"); },
         [] {
             return pid_edit.prop_limit_low < 0.004f && std::fabs(pid_edit.prop_limit_high - 0.01f) < 1e-9f
                 && text(0) == "4.000";
         },
         "", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open(c.code, c.setup);
        c.keys();
        hx::press(KEY_ENTER);
        EXPECT_TRUE(c.stored()) << hx::row_text(11) << "|" << hx::row_text(12);
        // A message text marks a refused entry. Only then does a further ENTER bring the page
        // back.
        if (c.row11[0] != 0) {
            EXPECT_TRUE(hx::row_has_text(11, c.row11)) << hx::row_text(11);
            EXPECT_EQ(ui_key_mode, KM_ENTER_RESUME);
            // ENTER shows the page again with the values kept.
            hx::press(KEY_ENTER);
            EXPECT_EQ(ui_top_state(), ST_PARAM_PAGE);
            // The literals are the start values of the cleaning setup, the one setup used by the
            // cases with a message. A case with a message on another page would need its own
            // expected texts here.
            EXPECT_EQ(text(0), "24.00");
            EXPECT_EQ(text(1), "0060");
        }
        if (c.page_after != 255) {
            EXPECT_EQ(ui_top_state(), ST_PARAM_PAGE);
            EXPECT_EQ(npg_page->id, c.page_after);
        }
    }
}

TEST_F(NpgPagesTest, StoredValuesOutsideTheirRangeOpenRepaired)
{
    // A relay hysteresis of 120 % opens as 05 and stays 5 in the edit copy
    // without ENTER; a volts hysteresis beyond 2 V opens as 0 mV.
    open(0x1025, [] {
        opt_relay_index = 0;
        relay_cfg_edit.hysteresis[0] = 120.0f;
    });
    EXPECT_EQ(text(1), "05");
    EXPECT_TRUE(hx::row_has_text(12, "R1 Hysteresis = 05 %"));
    // Opening alone has repaired the edit copy; no key was pressed on the page.
    EXPECT_EQ(relay_cfg_edit.hysteresis[0], 5.0f);

    // The second page needs a restart because open() expects the stack to be {0, 2} after MENU.
    TearDown();
    SetUp();
    open(0x1083, [] {
        opt_relay_index = 1;
        opt_item_index = 0;
        sp_edit_kind[0] = 34;
        relay_cfg_edit.hysteresis[1] = 3.0f;
    });
    EXPECT_EQ(relay_cfg_edit.hysteresis[1], 0.0f);
    // Checked as a number, not as text, so the check does not depend on how many digits a zero is
    // shown with.
    EXPECT_EQ(npg_field_value(1), 0.0f);
    EXPECT_NE(hx::find_text(12, "mV"), -1);
}

TEST_F(NpgPagesTest, TestCurrentsDriveTheOutputsAtOnce)
{
    open(0xA00007);
    EXPECT_EQ(text(0), "04.0");
    EXPECT_EQ(text(1), "04.0");
    // Opening the page is enough to put the outputs under test: both shown outputs carry 4 mA
    // before a key is pressed.
    EXPECT_EQ(ao_test_active, 1);
    EXPECT_FLOAT_EQ(ao_current_ma[0].load(), 4.0f);
    EXPECT_FLOAT_EQ(ao_current_ma[1].load(), 4.0f);
    // Row 11's output number: UP skips output 2 (on row 12) to output 3.
    ASSERT_EQ(npg_cursor, NPG_CURSOR_ITEM);
    hx::press(KEY_UP);
    // Numbers count from 0 here, so 2 is output 3. Output 2 is passed over because one output
    // cannot stand on both rows.
    EXPECT_EQ(npg_aout_numbers[0], 2);
    EXPECT_TRUE(hx::row_has_text(11, "Analog out3 ="));
    EXPECT_FLOAT_EQ(ao_current_ma[2].load(), 4.0f);
    // Its tens digit: 14 mA at once, then 22 mA is the top and beyond it 0.
    hx::press(KEY_CAL);
    hx::press(KEY_UP);
    // The digit acts without ENTER; text and output change together.
    EXPECT_EQ(text(0), "14.0");
    EXPECT_FLOAT_EQ(ao_current_ma[2].load(), 14.0f);
    hx::press(KEY_CAL);
    // UP adds one unit to the whole value and does not merely turn a digit: eight steps from 14
    // carry into the tens and give 22.
    for (int i = 0; i < 8; ++i)
        hx::press(KEY_UP);
    EXPECT_EQ(text(0), "22.0");
    EXPECT_FLOAT_EQ(ao_current_ma[2].load(), 22.0f);
    hx::press(KEY_CAL);  // the tenths
    // A tenth more would be 22.1, above the top, so the value starts again from 0.
    hx::press(KEY_UP);
    EXPECT_EQ(text(0), "00.0");
    EXPECT_FLOAT_EQ(ao_current_ma[2].load(), 0.0f);
    // INFO steps down; from 0 there is nothing below, and it does not jump to the top.
    hx::press(KEY_INFO);
    EXPECT_EQ(text(0), "00.0") << "below 0 is 0";
    // The output task leaves the test currents alone.
    hx::press(KEY_MENU);  // the units
    // Two steps on the units and one on the tens give 02.0 and then 12.0, a value distinct from
    // those before.
    hx::press(KEY_UP);
    hx::press(KEY_UP);
    hx::press(KEY_MENU);  // the tens
    hx::press(KEY_UP);
    EXPECT_EQ(text(0), "12.0");
    // Time enough for the output task to run. If it ignored the test, it would replace the 12 mA
    // with the current of its own line.
    hx::advance_ms(3000);
    EXPECT_FLOAT_EQ(ao_current_ma[2].load(), 12.0f);
    // ENTER on a digit goes home, the currents still on the outputs.
    hx::press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_FLOAT_EQ(ao_current_ma[2].load(), 12.0f);
}

// The other way out: ENTER on a digit closes everything, ENTER on the arrow ends the test and goes
// back to the menu.
TEST_F(NpgPagesTest, TheArrowOfTheTestCurrentsReleasesTheOutputs)
{
    open(0xA00007);
    // The cursor opens on the output number, and one step back from there wraps to the arrow.
    hx::press(KEY_MENU);  // the arrow
    ASSERT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ao_test_active, 0);
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(NpgPagesTest, ChangingTheSetPointNumberKeepsTheValuesAndOpensThePageOfItsType)
{
    open(0xFFE, [] {
        opt_item_index = 0;
        sp_cfg_edit.source_line[0] = 0;
        sp_cfg_edit.type[0] = SP_OUTSIDE;
        sp_cfg_edit.high[0] = 0.002f;
        sp_cfg_edit.low[0] = 0.001f;
        // Three neighbouring set points of different types, so that each UP on the number has to
        // change the page as well as the values.
        sp_cfg_edit.type[1] = SP_OFF;
        sp_cfg_edit.type[2] = SP_HIGH;
        sp_cfg_edit.source_line[2] = 0;
        sp_cfg_edit.high[2] = 0.0005f;
        npg_sp_type = SP_OUTSIDE;
    });
    // Left without ENTER on purpose: the change of number must store it by itself.
    type(0, "3.000");
    // Back to the set point number, then UP: set point 2 is off.
    while (npg_cursor != NPG_CURSOR_ITEM)
        hx::press(KEY_MENU);
    hx::press(KEY_UP);
    // Stored under the old number, before index 1 became the current one.
    EXPECT_FLOAT_EQ(sp_cfg_edit.high[0], 0.003f);
    EXPECT_EQ(npg_page->id, 27);
    EXPECT_EQ(opt_item_index, 1);
    EXPECT_TRUE(hx::row_has_text(12, "SP2 Off"));
    // UP again: set point 3 is High, its limit page in micro.
    hx::press(KEY_UP);
    EXPECT_EQ(npg_page->id, 16);
    EXPECT_EQ(opt_item_index, 2);
    // The unit follows the size of the value: 0.0005 opens in micro as 500.0, where 0.002 opens in
    // milli as 2.000.
    EXPECT_EQ(text(1), "500.0");
    EXPECT_TRUE(hx::row_has_text(12, "SP3 High = 500.0 {"));
}

TEST_F(NpgPagesTest, ThePolarityOfTheAlarmRelayFollowsThePowerFailureAlarm)
{
    for (uint8_t enable : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(enable);
        TearDown();
        SetUp();
        open(0x1029, [enable] {
            alarm_cfg_edit.relay = 1;
            alarm_cfg_edit.enable[ALM_POWER_FAILURE] = enable;
            relay_cfg_edit.polarity[1] = RLY_INVERTED;
        });
        EXPECT_TRUE(hx::row_has_text(11, "Inverted"));
        EXPECT_TRUE(hx::row_has_text(12, "R2 Delay ="));
        hx::press(KEY_UP);
        // With the alarm enabled the relay stays Inverted against both UP and ENTER; with it
        // disabled the same keys make it Normal.
        bool changes = enable == 0;
        EXPECT_EQ(hx::row_has_text(11, "Normal"), changes);
        hx::press(KEY_ENTER);
        EXPECT_EQ(relay_cfg_edit.polarity[1], changes ? RLY_NORMAL : RLY_INVERTED);
    }
}

TEST_F(NpgPagesTest, TheStcReferenceSwitchShowsAndHidesItsValue)
{
    open(0x1018, [] {
        cfg_meas_edit.stc_off[0] = 1;
        cfg_meas_edit.stc_ref_temp[0] = 25.0f;
    });
    EXPECT_TRUE(hx::row_has_text(12, "No"));
    EXPECT_EQ(hx::find_text(12, "25.00"), -1) << "no value while off";
    // The switch writes to the edit copy at once, and the value appears with it; ENTER is not
    // needed for either.
    hx::press(KEY_UP);
    EXPECT_EQ(cfg_meas_edit.stc_off[0], 0);
    EXPECT_NE(hx::find_text(12, "25.00"), -1);
    // Possible only now: while the value is hidden the cursor has no field 1 to reach.
    type(1, "20.00");
    hx::press(KEY_ENTER);
    EXPECT_EQ(cfg_meas_edit.stc_ref_temp[0], 20.0f);
}

TEST_F(NpgPagesTest, OnlySaveChangesYesWritesThePagesValuesIntoTheImage)
{
    for (int answer : {0, 2}) {  // "Yes & Exit", "No & Exit"
        SCOPED_TRACE(answer);
        TearDown();
        SetUp();
        // Taken before any key, as the values that must survive "No".
        float interval = image_float(CLN_EE_INTERVAL);
        float time = image_float(CLN_EE_TIME);
        // If the stored interval were already 12, "Yes" and "No" would leave the same image and
        // the test would prove nothing.
        ASSERT_NE(interval, 12.0f);
        open(0x1008);
        type(0, "12.00");
        type(1, "0090");
        hx::press(KEY_ENTER);  // the cleaning relay's state, then Save Changes
        ASSERT_EQ(ui_top_state(), ST_OPTION);
        hx::press(KEY_ENTER);
        EXPECT_FLOAT_EQ(image_float(CLN_EE_INTERVAL), interval) << "not before the answer";
        save_changes(answer);
        EXPECT_EQ(stack(), (Stack{0}));
        bool yes = answer == 0;
        EXPECT_FLOAT_EQ(image_float(CLN_EE_INTERVAL), yes ? 12.0f : interval);
        EXPECT_FLOAT_EQ(image_float(CLN_EE_TIME), yes ? 90.0f : time);
        // The live setting follows the same rule as the image: changed by "Yes", untouched by
        // "No".
        EXPECT_FLOAT_EQ(clean_cfg.interval, yes ? 12.0f : interval);
    }
}

TEST_F(NpgPagesTest, TheCursorPassesTheUnitOnlyWhereTheLineHasSeveral)
{
    struct Case {
        const char* name;
        uint8_t line_param;  // ParamCode of line a
        bool quick_setup;
        int after_field0;    // CAL from field 0's last character: its unit (5) or field 1 (0)
        int past_arrow;      // CAL from the arrow: the selector (-1) or character 0
    } cases[] = {
        {"conductivity", 1, false, 5, NPG_CURSOR_ITEM},
        {"pH: one unit", 14, false, 0, NPG_CURSOR_ITEM},
        {"in Quick Setup the set point number is skipped", 1, true, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open(0xFFE, [&c] {
            channel_cfg.display_cfg_edit.line_param[0] = c.line_param;
            opt_item_index = 0;
            sp_cfg_edit.source_line[0] = 0;
            sp_cfg_edit.type[0] = SP_OUTSIDE;
            // 8 and 6 are plausible for pH as well and already in order, so one setup serves all
            // the lines.
            sp_cfg_edit.high[0] = 8.0f;
            sp_cfg_edit.low[0] = 6.0f;
            npg_sp_type = SP_OUTSIDE;
            // Replaces the value open() has set; coming from the main menu is what makes the page
            // behave as in Quick Setup.
            if (c.quick_setup)
                menu_last_id = MN_MAIN;
        });
        EXPECT_EQ(npg_cursor, c.quick_setup ? 0 : NPG_CURSOR_ITEM);
        // The last character of field 0, from where the next CAL shows whether a unit follows:
        // position 5 if it does, character 0 of field 1 if not.
        go_to(0, 4);
        hx::press(KEY_CAL);
        EXPECT_EQ(npg_cursor, c.after_field0);
        while (npg_cursor != NPG_CURSOR_ARROW)
            hx::press(KEY_CAL);
        // From the arrow the cursor wraps to the start of the page, which in Quick Setup is the
        // first character because the number cannot be changed there.
        hx::press(KEY_CAL);
        EXPECT_EQ(npg_cursor, c.past_arrow);
        EXPECT_EQ(npg_field, 0);
    }
}

// A wider dead band pushes the corners outwards, and the page of limits that follows depends on
// the quantity of the input line.
TEST_F(NpgPagesTest, ThePidSetPointMovesTheCornersAndLeadsByTheInputsUnit)
{
    struct Case {
        const char* name;
        uint8_t line_param;
        uint8_t then_page;
    } cases[] = {
        {"conductivity", 1, 25},
        {"ppm: a text unit", 11, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open(0x1032, [&c] {
            channel_cfg.display_cfg_edit.line_param[0] = c.line_param;
            pid_edit.input_line = 0;
            pid_edit.set_point = 5.0f;
            pid_edit.dead_band = 0.0f;
            pid_edit.prop_limit_low = 0.0f;
            pid_edit.prop_limit_high = 10.0f;
            // Both corners lie within 3 to 7, the band typed below, so both have to move.
            pid_edit.corner_low_x = 4.0f;
            pid_edit.corner_high_x = 6.0f;
        });
        // A dead band of 2 around 5: the band reaches past both corners.
        type(1, "2.000");
        // Makes 2.000 mean 2 and not 0.002. The ppm line has a single unit and no position to
        // step, so the call is skipped there.
        if (npg_unit_count(c.line_param) > 1)
            unit(24, 1, 2);  // plain S/cm
        hx::press(KEY_ENTER);
        EXPECT_EQ(pid_edit.dead_band, 2.0f);
        EXPECT_LT(pid_edit.corner_low_x, 3.0f);
        EXPECT_GT(pid_edit.corner_high_x, 7.0f);
        // A moved corner takes its linear output: 0 at set point -/+ dead
        // band, 1 (low) or -1 (high) at the limit, so never beyond them.
        EXPECT_NEAR(pid_edit.corner_low_y, (3.0f - pid_edit.corner_low_x) / 3.0f, 1e-4f);
        EXPECT_NEAR(pid_edit.corner_high_y, -(pid_edit.corner_high_x - 7.0f) / 3.0f, 1e-4f);
        EXPECT_GE(pid_edit.corner_low_y, 0.0f);
        EXPECT_LE(pid_edit.corner_low_y, 1.0f);
        EXPECT_GE(pid_edit.corner_high_y, -1.0f);
        EXPECT_LE(pid_edit.corner_high_y, 0.0f);
        EXPECT_GE(pid_edit.prop_limit_low, 0.0f) << "the limits already held the band";
        EXPECT_LE(pid_edit.prop_limit_high, 10.0f);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
        EXPECT_EQ(npg_page->id, c.then_page);
    }
}

// Follows a clamped value beyond the edit copy, into the live settings and the image.
TEST_F(NpgPagesTest, AHysteresisTypedBeyondWhatTheRelayKeepsIsCommittedWithinItsRange)
{
    open(0x1083, [] {
        opt_relay_index = 3;
        opt_item_index = 0;
        sp_edit_kind[0] = 12;  // °C
    });
    // Both repairs at once: the sign is dropped, then 9999 is cut to 99.
    type(1, "-9999");
    hx::press(KEY_ENTER);
    ASSERT_EQ(opt_edit.id, 3);
    hx::press(KEY_ENTER);
    save_changes(0);
    EXPECT_EQ(relay_cfg.hysteresis[3], 99.0f);
    // One float of four bytes for each relay, so relay index 3 lies 12 bytes after the start.
    EXPECT_EQ(image_float(RLY_EE_HYSTERESIS + 4 * 3), 99.0f);
    // Beyond the one value, the settings as a whole must still keep the shared invariants after
    // the save.
    EXPECT_EQ(hx::broken_invariants(-1), "");
}
