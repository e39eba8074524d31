// The measurement line assignment screen through the keys: rows, stepping
// with wrap and skipped codes, class multipliers, the cursor path, pages
// a/b and c/d, "Save Changes", and lines set by keys reaching the
// measurement screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/param_lists.h"
#include "fw_test.h"
#include "hw/sim_input.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/mdsp.h"
#include "ui/mdsp_lines.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

constexpr uint8_t TYPE_PH = 0;
constexpr uint8_t TYPE_O2_HI = 3;
constexpr uint8_t TYPE_COND_IND = 8;

// A row of the screen as read back: line letter, channel letter, the name
// from column 3, "(" at column 13, the multiplier from column 14, ")" at 20.
std::string line_row(char letter, char channel, const std::string& name, const std::string& mult)
{
    std::string s(21, ' ');
    s[0] = letter;
    s[1] = channel;
    s.replace(3, name.size(), name);
    s[13] = '(';
    s.replace(14, mult.size(), mult);
    s[20] = ')';
    return s;
}

std::string with_arrow(const std::string& row)
{
    return row + std::string(23 - row.size(), ' ') + "$";
}

float pt1000_ohm(double t)
{
    return static_cast<float>(1000.0 * (1.0 + 3.9083e-3 * t - 5.775e-7 * t * t));
}

double poly(std::initializer_list<double> c, double x)
{
    double sum = 0.0, p = 1.0;
    for (double a : c) {
        sum += a * p;
        p *= x;
    }
    return sum;
}

class LineSetupTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        sim_set_input(0, SIM_RTD, pt1000_ohm(25.0));
        sim_set_input(0, SIM_OHM, 217.5f);
        hx::boot(true);
        hx::passes(2);
        hx::press(KEY_MENU);  // the MENU tree, with fresh edit copies
    }

    // The line setup pushed over the MENU tree, as the channel setup flow
    // pushes it.
    static void open_lines()
    {
        evq_post(EV_OPEN_LINE_SETUP);
        hx::passes(2);
    }

    static Stack stack() { return Stack(ui_state_stack, ui_state_stack + ui_state_depth); }

    static void press(uint8_t key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            hx::press(key);
    }

    static bool blinking(int row, int x, const std::string& text)
    {
        return lcd_blink.active && lcd_blink.row == row && lcd_blink.x == x && text == lcd_blink.text;
    }

    static uint8_t row_code(int r)
    {
        const LineEditRow& row = mdsp_lines.row[r];
        const ParamList& l = param_list(channel_edit.sensor_type[row.channel & 1]);
        return l.codes[row.param_index];
    }

    // "Save Changes" answered with the item `ups` steps below "Yes & Exit",
    // or with its page arrow ("No & $").
    static void answer_save(int ups, bool arrow = false)
    {
        EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
        press(KEY_UP, ups);
        if (arrow)
            press(KEY_CAL);
        press(KEY_ENTER);
        hx::passes(110);
    }
};

}  // namespace

TEST_F(LineSetupTest, OpensOnLinesAAndBWithTheFirstParameterBlinking)
{
    open_lines();
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE, ST_LINE_SETUP}));
    EXPECT_EQ(ui_key_mode, KM_LINES_AB);
    // Factory lines: conductivity in "Milli", temperature with the blank
    // multiplier.
    EXPECT_EQ(hx::row_text(11), line_row('a', 'A', "S/cm", "Milli"));
    EXPECT_EQ(hx::row_text(12), with_arrow(line_row('b', 'A', "@C", "")));
    EXPECT_EQ(mdsp_lines.cursor, LC_PARAM_1);
    EXPECT_TRUE(blinking(11, 18, "S/cm"));
}

// UP and INFO over the list of the edited channel's sensor: the ends wrap,
// "@F" is stepped over in SI mode, and on channel A "ORP" and the three day
// counters; no list loops.
TEST_F(LineSetupTest, ParameterStepsWrapAndSkip)
{
    struct Case {
        uint8_t type;
        uint8_t channel;
        bool si_on;
        uint8_t start;
        uint8_t key;
        std::vector<uint8_t> codes;  // after each press
    };
    const Case cases[] = {
        // The last entry wraps to the first and back.
        {TYPE_COND_IND, 0, false, 75, KEY_UP, {1, 0}},
        {TYPE_COND_IND, 0, false, 1, KEY_INFO, {75, 13, 12}},
        // SI mode on channel A: from "@C" straight to "----" and back.
        {TYPE_COND_IND, 0, true, 12, KEY_UP, {75, 1}},
        {TYPE_COND_IND, 0, true, 75, KEY_INFO, {12, 67}},
        // Channel B offers "@F" and the day counters.
        {TYPE_COND_IND, 1, false, 12, KEY_UP, {13, 63, 64, 65, 75}},
        {TYPE_COND_IND, 1, true, 12, KEY_UP, {63}},
        // pH on channel A steps over "ORP"; on channel B it offers it.
        {TYPE_PH, 0, false, 15, KEY_UP, {12, 13, 75, 14, 15}},
        {TYPE_PH, 1, false, 15, KEY_UP, {34, 12}},
        {TYPE_PH, 0, true, 14, KEY_INFO, {75, 12, 15, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " channel " << int(c.channel) << " si "
                                        << c.si_on << " from " << int(c.start));
        evq_post(EV_HOME);
        hx::passes(2);
        hx::press(KEY_MENU);
        channel_edit.active_channel = c.channel;
        channel_edit.sensor_type[c.channel] = c.type;
        cfg_si_units_edit = c.si_on ? 0 : 1;
        channel_cfg.display_cfg_edit.line_param[0] = c.start;
        open_lines();
        ASSERT_EQ(ui_top_state(), ST_LINE_SETUP);
        ASSERT_EQ(row_code(0), c.start);
        for (uint8_t want : c.codes) {
            press(c.key);
            EXPECT_EQ(row_code(0), want);
            EXPECT_TRUE(blinking(11, 18, mdsp_param_long_name(want))) << lcd_blink.text;
        }
    }
}

// A new parameter takes the first multiplier of its class, and the row
// shows it; the blank multiplier leaves the brackets empty.
TEST_F(LineSetupTest, ParameterTakesItsClassDefaultMultiplier)
{
    struct Step {
        const char* name;
        uint8_t multiplier;
        const char* text;
    };
    const Step cond[] = {
        {"^-cm", UM_AUTO, "Auto"},       {"S/m", UM_AUTO, "Auto"},      {"TDS(NaCl)", UM_AUTO, "Auto"},
        {"TDS(CaCO3)", UM_AUTO, "Auto"}, {"%NaCl", UM_BLANK, ""},       {"%HCl-1", UM_BLANK, ""},
    };
    open_lines();
    for (const Step& s : cond) {
        press(KEY_UP);
        EXPECT_EQ(hx::row_text(11), line_row('a', 'A', s.name, s.text));
        EXPECT_EQ(mdsp_lines.row[0].multiplier, s.multiplier) << s.name;
    }

    // The oxygen list's classes: blank, g/L (Milli), dissolved (ppb), current (Nano).
    const Step o2[] = {
        {"%air", UM_BLANK, ""}, {"%O2", UM_BLANK, ""},  {"g/LO2", UM_MILLI, "Milli"}, {"O2", UM_PPB, "ppb"},
        {"O2", UM_PPB, "ppb"},  {"ppmO2(g)", UM_BLANK, ""}, {"%O2(g)", UM_BLANK, ""}, {"Amps O2", UM_NANO, "Nano"},
    };
    evq_post(EV_HOME);
    hx::passes(2);
    hx::press(KEY_MENU);
    channel_edit.sensor_type[0] = TYPE_O2_HI;
    channel_cfg.display_cfg_edit.line_param[0] = 26;
    open_lines();
    for (const Step& s : o2) {
        press(KEY_UP);
        EXPECT_EQ(hx::row_text(11), line_row('a', 'A', s.name, s.text));
        EXPECT_EQ(mdsp_lines.row[0].multiplier, s.multiplier) << s.name;
    }
}

// The multiplier steps from the line's own multiplier within its class
// ("Milli" is the fourth of Auto, Nano, Micro, Milli, Units); one the class
// does not offer counts as the first.
TEST_F(LineSetupTest, MultiplierStepsFromTheLinesMultiplier)
{
    struct Case {
        uint8_t start;
        uint8_t key;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {UM_MILLI, KEY_UP, {"Units", "Auto", "Nano"}},
        {UM_MILLI, KEY_INFO, {"Micro", "Nano", "Auto", "Units"}},
        {UM_PPK, KEY_UP, {"Nano", "Micro"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.start));
        evq_post(EV_HOME);
        hx::passes(2);
        hx::press(KEY_MENU);
        channel_cfg.display_cfg_edit.line_multiplier[0] = c.start;
        channel_cfg.line_pages_edit[0] = 0;  // the stored position plays no part
        open_lines();
        press(KEY_CAL);
        for (const char* t : c.texts) {
            press(c.key);
            EXPECT_TRUE(blinking(11, 84, t)) << lcd_blink.text;
        }
    }
}

// German "Einheiten" is wider than the brackets: it runs over ")", and the
// next multiplier leaves none of it behind.
TEST_F(LineSetupTest, WideMultiplierTextLeavesNoTrace)
{
    sys_settings.ui_language = 2;
    open_lines();
    press(KEY_CAL);
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "aA S/cm      (Einheiten");
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), line_row('a', 'A', "S/cm", "Auto"));
}

// MENU and CAL: 1 -> 2 -> 4 -> 5 -> arrow -> 1, and back; the field left is
// drawn plain, the new one blinks.
TEST_F(LineSetupTest, CursorPathOverTheFieldsAndTheArrow)
{
    channel_cfg.display_cfg_edit.line_multiplier[1] = UM_BLANK;
    open_lines();
    struct Field {
        uint8_t cursor;
        int row, x;
        const char* text;
    };
    const Field forward[] = {
        {LC_MULT_1, 11, 84, "Milli"}, {LC_PARAM_2, 12, 18, "@C"}, {LC_MULT_2, 12, 78, "(      )"},
        {LC_ARROW, 12, 138, "$"},     {LC_PARAM_1, 11, 18, "S/cm"},
    };
    for (const Field& f : forward) {
        press(KEY_CAL);
        EXPECT_EQ(mdsp_lines.cursor, f.cursor);
        EXPECT_TRUE(blinking(f.row, f.x, f.text)) << int(f.cursor) << " " << lcd_blink.text;
        EXPECT_EQ(hx::row_text(11), line_row('a', 'A', "S/cm", "Milli"));
        EXPECT_EQ(hx::row_text(12), with_arrow(line_row('b', 'A', "@C", "")));
    }
    const uint8_t back[] = {LC_ARROW, LC_MULT_2, LC_PARAM_2, LC_MULT_1, LC_PARAM_1};
    for (uint8_t c : back) {
        press(KEY_MENU);
        EXPECT_EQ(mdsp_lines.cursor, c);
    }
}

// ENTER on a field of a/b stores both lines and shows c/d; on c/d's arrow
// it goes back to a/b at the arrow; on a/b's arrow the screen leaves (to
// the transfer page when the inductive sensor model is "Other").
TEST_F(LineSetupTest, PagesAbAndCd)
{
    open_lines();
    press(KEY_UP);  // line a: resistivity
    press(KEY_ENTER);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[0], 0);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_multiplier[0], UM_AUTO);
    EXPECT_EQ(channel_cfg.display_cfg.line_param[0], 1);  // the live line waits for "Save Changes"
    EXPECT_EQ(ui_key_mode, KM_LINES_CD);
    EXPECT_EQ(hx::row_text(11), line_row('c', 'A', "----", ""));
    EXPECT_EQ(hx::row_text(12), with_arrow(line_row('d', 'A', "----", "")));
    EXPECT_TRUE(blinking(11, 18, "----"));

    press(KEY_MENU);  // the arrow
    press(KEY_ENTER);
    EXPECT_EQ(ui_key_mode, KM_LINES_AB);
    EXPECT_EQ(mdsp_lines.cursor, LC_ARROW);
    EXPECT_TRUE(blinking(12, 138, "$"));
    EXPECT_EQ(hx::row_text(11), line_row('a', 'A', "^-cm", "Auto"));

    hx::take_posted();
    press(KEY_ENTER);
    hx::passes(1);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE}));
    std::vector<uint32_t> posted = hx::take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), EV_BACK), posted.end());

    ind_excitation_edit.model = EXC_MODEL_OTHER;
    open_lines();
    press(KEY_MENU);
    hx::take_posted();
    press(KEY_ENTER);
    posted = hx::take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), EV_TRANSFER_BACK), posted.end());
    EXPECT_EQ(std::find(posted.begin(), posted.end(), EV_BACK), posted.end());
}

// ENTER on a field of c/d asks "Save Changes": "No & $" returns to c/d at
// its arrow, "No & Exit" keeps the live lines, "Yes & Exit" makes the lines
// and their multiplier positions live and stores them.
TEST_F(LineSetupTest, SaveChangesCommitsTheLines)
{
    open_lines();
    press(KEY_CAL);
    press(KEY_UP);  // line a: "Units" (position 4)
    press(KEY_ENTER);
    press(KEY_UP);  // line c: "S/cm" after "----"
    press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE, ST_LINE_SETUP, ST_SAVE_CHANGES}));

    answer_save(0, true);  // "No & $"
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE, ST_LINE_SETUP}));
    EXPECT_EQ(ui_key_mode, KM_LINES_CD);
    EXPECT_EQ(mdsp_lines.cursor, LC_ARROW);
    EXPECT_EQ(hx::row_text(11), line_row('c', 'A', "S/cm", "Auto"));

    press(KEY_CAL);  // row 1's parameter
    press(KEY_ENTER);
    answer_save(2);  // "No & Exit"
    EXPECT_EQ(stack(), (Stack{ST_MAIN}));
    EXPECT_EQ(channel_cfg.display_cfg.line_multiplier[0], UM_MILLI);
    EXPECT_EQ(channel_cfg.display_cfg.line_param[2], PARAM_NONE);

    hx::press(KEY_MENU);
    open_lines();
    press(KEY_CAL);
    press(KEY_UP);
    press(KEY_ENTER);
    press(KEY_UP);
    press(KEY_ENTER);
    answer_save(0);  // "Yes & Exit"
    EXPECT_EQ(stack(), (Stack{ST_MAIN}));
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_multiplier[0], UM_UNITS);
    EXPECT_EQ(d.line_param[2], 1);
    EXPECT_EQ(d.line_multiplier[2], UM_AUTO);
    EXPECT_EQ(channel_cfg.line_pages[0], 4);
    std::string image = hx::read_image();
    EXPECT_EQ(static_cast<uint8_t>(image[CHCFG_EE_DISPLAY + 8]), UM_UNITS);
    EXPECT_EQ(static_cast<uint8_t>(image[CHCFG_EE_DISPLAY + 6]), 1);
    EXPECT_EQ(static_cast<uint8_t>(image[CHCFG_EE_LINE_PAGES]), 4);
}

// The once-a-second tick refreshes the working copy's values only: lines
// stored by ENTER stay through ten seconds, and the page shown is not
// redrawn over.
TEST_F(LineSetupTest, EditsSurviveTheTicks)
{
    open_lines();
    press(KEY_UP, 3);  // line a: TDS(NaCl)
    press(KEY_ENTER);
    hx::advance_ms(10000);
    const DisplayConfig& e = channel_cfg.display_cfg_edit;
    EXPECT_EQ(e.line_param[0], 4);
    EXPECT_EQ(e.line_multiplier[0], UM_AUTO);
    EXPECT_EQ(e.line_value[1], channel_cfg.display_cfg.line_value[1]);
    EXPECT_EQ(e.line_status[1], channel_cfg.display_cfg.line_status[1]);
    EXPECT_EQ(hx::row_text(11).substr(0, 2), "cA");
    EXPECT_EQ(hx::row_text(12).substr(0, 2), "dA");
    press(KEY_ENTER);
    answer_save(0);
    EXPECT_EQ(channel_cfg.display_cfg.line_param[0], 4);
}

// ENTER stores the edited active channel with the parameters: after the
// channel setup changed only the channel, the lines follow it.
TEST_F(LineSetupTest, EnterStoresTheEditedChannel)
{
    channel_edit.active_channel = 1;
    channel_edit.sensor_type[1] = TYPE_COND_IND;
    open_lines();
    EXPECT_EQ(hx::row_text(11), line_row('a', 'B', "S/cm", "Milli"));
    press(KEY_ENTER);
    const DisplayConfig& e = channel_cfg.display_cfg_edit;
    EXPECT_EQ(e.line_channel[0], 1);
    EXPECT_EQ(e.line_channel[1], 1);
    EXPECT_EQ(e.line_param[0], 1);
    EXPECT_EQ(e.line_param[1], 12);
    EXPECT_EQ(e.line_channel[2], 0);  // lines c and d are stored by their own page
}

// A line whose code the channel's list does not offer shows "----", and
// ENTER stores none rather than a parameter the user never chose.
TEST_F(LineSetupTest, CodeNotInTheListShowsNone)
{
    EXPECT_EQ(mdsp_param_index(TYPE_PH, 1), param_list(TYPE_PH).count);
    channel_edit.sensor_type[0] = TYPE_PH;  // the lines still show conductivity
    open_lines();
    EXPECT_EQ(hx::row_text(11), line_row('a', 'A', "----", ""));
    EXPECT_EQ(hx::row_text(12), with_arrow(line_row('b', 'A', "@C", "")));
    press(KEY_ENTER);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[0], PARAM_NONE);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_multiplier[0], UM_BLANK);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[1], 12);
}

// ESC goes home by the stack rule before the screen sees it: nothing is
// stored.
TEST_F(LineSetupTest, EscGoesHomeWithoutSaving)
{
    open_lines();
    press(KEY_UP);
    press(KEY_ENTER);
    key_queue_put(KEY_ESC);
    hx::passes(3);
    EXPECT_EQ(stack(), (Stack{ST_MAIN}));
    EXPECT_EQ(channel_cfg.display_cfg.line_param[0], 1);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[0], 1);
}

// Every parameter a list offers has a name of its own on the screen.
TEST(LineNames, EveryOfferedCodeIsNamed)
{
    for (uint8_t t = 0; t < PARAM_LIST_TYPES; ++t) {
        const ParamList& l = param_list(t);
        for (uint8_t i = 0; i < l.count; ++i) {
            std::string name = mdsp_param_long_name(l.codes[i]);
            EXPECT_NE(name.find_first_not_of(' '), std::string::npos) << int(t) << " " << int(l.codes[i]);
            EXPECT_NE(name, "%") << int(l.codes[i]);
            EXPECT_LE(name.size(), 10u) << name;  // up to the bracket at x 78
        }
    }
}

// End to end: TDS on line a and hydrochloric acid (low range) on line b
// chosen by the keys show the values the conversions give for the panel's
// cell: 21.75 ohm with K = 2.175 /cm is 0.1 S/cm at 25 C.
TEST_F(LineSetupTest, LinesSetByKeysShowTheirConcentrations)
{
    sim_set_input(0, SIM_OHM, 21.75f);
    open_lines();
    press(KEY_UP, 3);  // S/cm -> ^-cm -> S/m -> TDS(NaCl)
    EXPECT_EQ(hx::row_text(11), line_row('a', 'A', "TDS(NaCl)", "Auto"));
    press(KEY_CAL, 2);
    press(KEY_INFO, 11);  // @C down to %HCl-1
    EXPECT_EQ(hx::row_text(12), with_arrow(line_row('b', 'A', "%HCl-1", "")));
    press(KEY_ENTER);
    press(KEY_ENTER);
    answer_save(0);
    ASSERT_EQ(stack(), (Stack{ST_MAIN}));
    hx::advance_ms(20000);

    const double k = 0.1, t = 25.0, m = k * 1000.0;
    double tds = std::max(10000.0 * poly({-0.00067043, 0.050306, 0.00045024, -4.4225e-06}, m), 462060.0 * k - 0.025416);
    double y = poly({1.5211, -0.031883, 0.00060729, -8.2117e-06, 5.2244e-08}, t) * k
               + poly({0.006706, -0.0002025, -2.055e-05, 8.407e-07, 1.329e-08, -8.721e-10, 9.028e-12}, t);
    double hcl = poly({-0.00758389, 25.6469, -159.215, 565.515, -814.433, 425.589}, y);
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_status[0], 0);
    EXPECT_NEAR(d.line_value[0], tds, tds * 1e-3);
    EXPECT_EQ(d.line_status[1], 0);
    EXPECT_NEAR(d.line_value[1], hcl, 1e-3);

    // 51098 ppm autoranges to ppk with one decimal; the acid in % with one.
    uint8_t saved[LCD_PAGES * LCD_WIDTH];
    std::copy(lcd_frame, lcd_frame + sizeof saved, saved);
    lcd_draw_big_value(static_cast<float>(tds / 1000.0), 1, 4, 0);
    lcd_draw_big_value(static_cast<float>(hcl), 1, 7, 1);
    std::string want_a = hx::band_art(0), want_b = hx::band_art(1);
    std::copy(saved, saved + sizeof saved, lcd_frame);
    EXPECT_EQ(hx::band_art(0), want_a) << hx::frame_art(0, 3);
    EXPECT_EQ(hx::band_art(1), want_b) << hx::frame_art(4, 7);
    EXPECT_EQ(hx::find_text(2, "ppk"), 108);
    EXPECT_EQ(hx::find_text(2, "TDS"), 126);
    EXPECT_EQ(hx::find_text(6, "%HCl"), 108);
}
