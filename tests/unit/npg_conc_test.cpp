// The user concentration table as a user enters it on its pages (their
// shapes, the checks with their boxes, the way back, the stored values and
// the table on a measurement line), and the units of the scaled fields: the
// autoscale to a line's quantity, the unit steps and the reading back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "settings/cfg.h"
#include "settings/cfg_conc.h"
#include "settings/chcfg.h"
#include "services/lcd_text.h"
#include "ui/npg.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

Stack stack()
{
    return Stack(ui_state_stack, ui_state_stack + ui_state_depth);
}

// ---- Units ----------------------------------------------------------------------

// The quantity of measurement line a (edit copy), which the autoscale reads.
void line_a(uint8_t param)
{
    channel_cfg.display_cfg_edit.line_param[0] = param;
}

TEST(NpgUnits, AutoscaleToTheUnitOfTheLinesQuantity)
{
    struct Case {
        uint8_t param;
        float value;
        uint8_t code;
        float shown;
    };
    const Case cases[] = {
        // Conductivity: 0 on "_"; nano up to just below 1 micro with the
        // one-decimal margin, then micro.
        {1, 0.0f, 2, 0.0f},
        {1, 0.0000123f, 4, 12.3f},
        {1, 0.9999e-6f, 5, 999.9f},
        {1, 0.99996e-6f, 4, 0.99996f},
        {1, 0.5f, 3, 500.0f},
        {1, 2.0f, 2, 2.0f},
        // Resistivity: "_" below 1000 less the margin, then "K", "M".
        {0, 999.94f, 2, 999.94f},
        {0, 999.96f, 1, 0.99996f},
        {0, 2.5e6f, 0, 2.5f},
        // TDS in ppk, ppm, ppb.
        {4, 5429.9f, 6, 5.4299f},
        {4, 0.5f, 8, 500.0f},
        // Millivolts below one volt, either sign.
        {15, -0.5f, 3, -500.0f},
        {15, 1.2f, 2, 1.2f},
        // Oxygen in g/L: its codes say milli and micro for mg/L and ug/L.
        {19, 0.0005f, 4, 0.5f},
        {19, 2.0f, 3, 2.0f},
        // Oxygen ppm below about 0.001 ppm: the routine's ppt is not in the
        // set, the nearest unit ppb is taken and the value shown in it.
        {40, 0.0005f, 8, 0.5f},
        {40, 0.0015f, 8, 1.5f},
        {40, 2.0f, 7, 2.0f},
        {21, 0.0005f, 9, 500.0f},  // the ppm of set 5 keeps ppt
        // Voltages: "M" is not in the set, "K" is taken from 1e6 on.
        {29, 2e6f, 1, 2000.0f},
        {29, 0.0f, 2, 0.0f},
        {29, -0.0005f, 4, -500.0f},
        // No autorange: no unit, the value as it is.
        {12, 25.0f, NPG_UNIT_NONE, 25.0f},
        {27, 0.0005f, NPG_UNIT_NONE, 0.0005f},
    };
    for (const Case& c : cases) {
        line_a(c.param);
        uint8_t code = 0;
        float shown = npg_autoscale_kind(c.value, 0, code);
        EXPECT_EQ(code, c.code) << "q " << int(c.param) << " value " << c.value;
        EXPECT_NEAR(shown, c.shown, std::fabs(c.shown) * 1e-5f + 1e-9f) << "q " << int(c.param) << " value " << c.value;
    }
    // Line 4 is none.
    uint8_t code = 0;
    EXPECT_EQ(npg_autoscale_kind(0.5f, 4, code), 0.5f);
    EXPECT_EQ(code, NPG_UNIT_NONE);
}

// Whatever the quantity and the value, the unit chosen is one the field can
// step to and read back, and the shown value read back in it is the value.
TEST(NpgUnits, EveryAutoscaledValueReadsBackInItsUnit)
{
    for (int q = 0; q <= 75; ++q) {
        line_a(static_cast<uint8_t>(q));
        for (int e = -12; e <= 10; ++e) {
            for (float sign : {1.0f, -1.0f}) {
                float value = sign * 3.0f * static_cast<float>(std::pow(10.0, e));
                uint8_t code = 0;
                float shown = npg_autoscale_kind(value, 0, code);
                if (code == NPG_UNIT_NONE) {
                    EXPECT_EQ(shown, value) << "q " << q;
                    continue;
                }
                int32_t index = npg_unit_find(static_cast<uint8_t>(q), code);
                ASSERT_NE(index, NPG_NO_UNIT_INDEX) << "q " << q << " value " << value << " code " << int(code);
                ASSERT_LT(index, npg_unit_count(static_cast<uint8_t>(q)));
                if (std::fabs(value) < 1e-12f) {
                    EXPECT_EQ(shown, 0.0f);
                    continue;
                }
                // Base units: the shown value times the unit's multiplier, a
                // thousand more for the oxygen quantities in g/L.
                bool thousand = q == 19 || q == 20 || q == 28 || q == 39;
                double base = static_cast<double>(shown) * npg_unit_multiplier(code) * (thousand ? 1000.0 : 1.0);
                EXPECT_NEAR(base, value, std::fabs(value) * 1e-5) << "q " << q << " value " << value;
                // A shown value a field can hold reads back so.
                double a = std::fabs(static_cast<double>(shown));
                if (a >= 0.001 && a < 99999.0) {
                    char text[NPG_TEXT_LEN];
                    std::snprintf(text, sizeof text, "%.6f", a);
                    float values[2] = {0.0f, 0.0f};
                    npg_parse_scaled(1, static_cast<uint8_t>(q), index, text, values);
                    EXPECT_NEAR(values[1], std::fabs(value), std::fabs(value) * 1e-4f)
                        << "q " << q << " value " << value << " code " << int(code);
                }
            }
        }
    }
}

TEST(NpgUnits, EnteredTextsInBaseUnits)
{
    float values[2] = {0.0f, 0.0f};
    // 1.500 with "K" on a resistivity line: 1500 ohm-cm.
    npg_parse_scaled(0, 0, npg_unit_find(0, 1), "1.500", values);
    EXPECT_FLOAT_EQ(values[0], 1500.0f);
    // Micro on a conductivity line.
    npg_parse_scaled(1, 1, npg_unit_find(1, 4), "12.30", values);
    EXPECT_NEAR(values[1], 12.3e-6f, 1e-11f);
    // Oxygen in g/L: "m" reads a thousand times more than its multiplier.
    npg_parse_scaled(1, 19, npg_unit_find(19, 3), "2.000", values);
    EXPECT_FLOAT_EQ(values[1], 2.0f);
    npg_parse_scaled(1, 19, npg_unit_find(19, 4), "500.0", values);
    EXPECT_FLOAT_EQ(values[1], 0.5f);
    // No unit, and a position the set does not have: plain.
    npg_parse_scaled(1, 1, NPG_NO_UNIT_INDEX, "-7.25", values);
    EXPECT_FLOAT_EQ(values[1], -7.25f);
    npg_parse_scaled(1, 1, 4, "7.25", values);
    EXPECT_FLOAT_EQ(values[1], 7.25f);
    npg_parse_scaled(0, 40, 2, "3.5", values);
    EXPECT_FLOAT_EQ(values[0], 3.5f);
    // A code outside the set has no position.
    EXPECT_EQ(npg_unit_find(40, 9), NPG_NO_UNIT_INDEX);
    EXPECT_EQ(npg_unit_find(29, 0), NPG_NO_UNIT_INDEX);
}

// UP walks each set in its order and wraps to the first; DOWN walks it
// backwards; a field without unit stays.
TEST(NpgUnits, UnitsStepThroughTheirSetsAndWrap)
{
    struct Case {
        std::vector<uint8_t> params;
        std::vector<uint8_t> codes;
    };
    const Case cases[] = {
        {{0}, {0, 1, 2}},
        {{1, 2, 3}, {5, 4, 3, 2}},
        {{4, 5}, {6, 7, 8}},
        {{19, 20, 28, 39}, {3, 4}},
        {{27, 40}, {7, 8}},
        {{21, 22, 23}, {7, 8, 9}},
        {{17, 18}, {5}},
        {{16}, {4}},
        {{15, 34, 53, 55}, {2, 3}},
        {{29, 30, 31}, {1, 2, 3, 4, 5, 7}},
        {{11}, {0}},
        {{6, 12, 14, 42, 67, 74, 75, 200}, {10}},
    };
    for (const Case& c : cases) {
        for (uint8_t q : c.params) {
            ASSERT_EQ(npg_unit_count(q), static_cast<int>(c.codes.size())) << "q " << int(q);
            int32_t index = 0;
            for (size_t n = 0; n <= c.codes.size(); ++n) {
                EXPECT_EQ(npg_unit_code(q, index), c.codes[n % c.codes.size()]) << "q " << int(q) << " UP " << n;
                npg_unit_step(n % 2 ? EV_UP_HELD : EV_UP, q, index);
            }
            index = 0;
            for (size_t n = 1; n <= c.codes.size(); ++n) {
                npg_unit_step(n % 2 ? EV_DOWN : EV_DOWN_HELD, q, index);
                EXPECT_EQ(npg_unit_code(q, index), c.codes[c.codes.size() - n]) << "q " << int(q) << " DOWN " << n;
            }
            int32_t none = NPG_NO_UNIT_INDEX;
            npg_unit_step(EV_UP, q, none);
            EXPECT_EQ(none, NPG_NO_UNIT_INDEX);
        }
    }
    for (int q = 0; q <= 75; ++q) {
        bool text = q == 4 || q == 5 || q == 11 || q == 21 || q == 22 || q == 23 || q == 27 || q == 40 || q == 42;
        EXPECT_EQ(npg_kind_has_text_unit(static_cast<uint8_t>(q)), text) << "q " << q;
    }
}

TEST(NpgUnits, ConductivityPrefixOfTheTablePages)
{
    struct Case {
        float value;
        uint8_t prefix;
        float shown;
    };
    const Case cases[] = {
        {0.0000008f, 2, 0.8f},  {0.0f, 2, 0.0f},        {-0.002f, 2, 0.0f},
        {0.000999f, 2, 999.0f}, {0.0009996f, 1, 0.9996f}, {0.9994f, 1, 999.4f},
        {0.9996f, 0, 0.9996f},  {1.5f, 0, 1.5f},
    };
    for (const Case& c : cases) {
        uint8_t prefix = 9;
        float shown = npg_autoscale_prefix(c.value, prefix);
        EXPECT_EQ(prefix, c.prefix) << c.value;
        EXPECT_NEAR(shown, c.shown, c.shown * 1e-5f) << c.value;
    }
}

// ---- The pages ---------------------------------------------------------------------

// One event through the main pass and the passes its results take.
void ev(EventCode e, int passes = 1)
{
    evq_post(e);
    for (int i = 0; i < 10 && evq_pending(); ++i)
        hx::passes(1);
    hx::passes(static_cast<uint32_t>(passes));
}

// Where the pages are: the page, its rows and whether it shows one field.
struct Where {
    int page;
    int conc;
    int temp;
    int cond;
};

Where where()
{
    return {npg_page->id, conc_row, temp_row, cond_row};
}

bool operator==(const Where& a, const Where& b)
{
    if (a.page != b.page)
        return false;
    if (a.page == 39)
        return a.conc == b.conc;
    if (a.page == 40)
        return a.temp == b.temp;
    if (a.page == 41)
        return a.temp == b.temp && a.cond == b.cond;
    return true;
}

std::ostream& operator<<(std::ostream& os, const Where& w)
{
    return os << "page " << w.page << " conc " << w.conc << " temp " << w.temp << " cond " << w.cond;
}

// A table of nt temperatures and np concentrations (1, 2, ...) whose rows
// rise: k[i][j] = 0.001 (j + 1) + 0.0001 i S/cm at 10, 20, ... C.
void fill(ConcTable& t, int nt, int np)
{
    t.conc_temp_count = static_cast<uint8_t>(nt);
    t.conc_point_count = static_cast<uint8_t>(np);
    for (int i = 0; i < CONC_POINTS_MAX; ++i) {
        t.conc_temps[i] = 10.0f * static_cast<float>(i + 1);
        t.conc_points[i] = static_cast<float>(i + 1);
        for (int j = 0; j < CONC_POINTS_MAX; ++j)
            t.conc_values[i][j] = 0.001f * static_cast<float>(j + 1) + 0.0001f * static_cast<float>(i);
    }
}

class NpgConcTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(2);
        while (evq_pending())
            evq_pop();
    }

    // MENU (which takes the edit copies), then the table set in the edit
    // copy and the page of code opened over the menu.
    static void open(uint32_t code, int nt, int np)
    {
        hx::press(KEY_MENU);
        ASSERT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE}));
        fill(conc_table_edit, nt, np);
        ev(code, 2);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
    }

    // The ESC button: home.
    static void esc()
    {
        key_queue_put(KEY_ESC);
        hx::passes(5);
    }

    // UP until the item shows on row 12.
    static bool find_item(const std::string& item)
    {
        for (int n = 0; n < 12; ++n) {
            if (hx::find_text(12, item) == 0)
                return true;
            hx::press(KEY_UP);
        }
        return false;
    }

    // MENU > Configure > Measurement > Concentration Table, by keys.
    static void open_by_keys()
    {
        hx::press(KEY_MENU);
        ASSERT_TRUE(find_item("Configure"));
        hx::press(KEY_ENTER);
        ASSERT_TRUE(find_item("Measurement"));
        hx::press(KEY_ENTER);
        ASSERT_TRUE(find_item("Concentration Table"));
        hx::press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
        ASSERT_EQ(npg_page->id, 37);
    }

    // Steps the character under the cursor to c with UP or DOWN (INFO),
    // whichever is shorter along the cycle.
    static void step_to(char c, const std::string& cycle)
    {
        char& now = npg_fields[npg_field].text[npg_cursor];
        size_t from = cycle.find(now);
        size_t to = cycle.find(c);
        ASSERT_NE(to, std::string::npos) << c;
        ASSERT_NE(from, std::string::npos) << now;
        size_t n = cycle.size();
        size_t up = (to + n - from) % n;
        for (size_t k = 0; k < (up <= n - up ? up : n - up); ++k)
            hx::press(up <= n - up ? KEY_UP : KEY_INFO);
        ASSERT_EQ(now, c);
    }

    // Types a whole field from the cursor on its first character, moving
    // right with CAL; the cursor ends after the last character.
    static void type(const std::string& text, const std::string& cycle, bool cal_after_last = true)
    {
        ASSERT_EQ(npg_cursor, 0);
        for (size_t i = 0; i < text.size(); ++i) {
            step_to(text[i], cycle);
            if (i + 1 < text.size() || cal_after_last)
                hx::press(KEY_CAL);
        }
    }

    static constexpr const char* DIGITS = ".0123456789";
    static constexpr const char* SIGNED = "-.0123456789";
    static constexpr const char* INTEGER = "0123456789";
};

std::string cycle_text()
{
    std::string s;
    for (char c = ' '; c <= 'z'; ++c)
        s += c;
    return s;
}

// Page 39 shows two concentrations a row, the last row of an odd count one
// on row 12; page 40 a temperature and the first conductivity; page 41 two
// more conductivities a row, the last row of an even count one on row 12.
// ENTER on a field walks the whole table; with five temperatures and five
// concentrations the walk holds 20 pages above the menu and "Save Changes"
// 23 states in all.
TEST_F(NpgConcTest, PageShapesForTwoThreeAndFivePoints)
{
    struct Visit {
        Where at;
        std::string row11;  // the label, "" for a row without field
        std::string row12;
    };
    auto temp_pages = [](int i, int np) {
        std::vector<Visit> v;
        std::string t = "Temp" + std::to_string(i + 1) + " =";
        v.push_back({{40, 0, i, 0}, t, "Cond_1.000 ="});
        if (np == 2)
            v.push_back({{41, 0, i, 0}, "", "Cond_2.000 ="});
        if (np == 3)
            v.push_back({{41, 0, i, 0}, "Cond_2.000 =", "Cond_3.000 ="});
        if (np == 5) {
            v.push_back({{41, 0, i, 0}, "Cond_2.000 =", "Cond_3.000 ="});
            v.push_back({{41, 0, i, 1}, "Cond_4.000 =", "Cond_5.000 ="});
        }
        return v;
    };
    struct Shape {
        int nt;
        int np;
        std::vector<Visit> conc_pages;
    };
    const Shape shapes[] = {
        {2, 2, {{{39, 0, 0, 0}, "Concentration1 =", "Concentration2 ="}}},
        {2, 3,
         {{{39, 0, 0, 0}, "Concentration1 =", "Concentration2 ="}, {{39, 1, 0, 0}, "", "Concentration3 ="}}},
        {5, 5,
         {{{39, 0, 0, 0}, "Concentration1 =", "Concentration2 ="},
          {{39, 1, 0, 0}, "Concentration3 =", "Concentration4 ="},
          {{39, 2, 0, 0}, "", "Concentration5 ="}}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE("T " + std::to_string(s.nt) + " N " + std::to_string(s.np));
        open(MI_MEASUREMENT_BASE + 5, s.nt, s.np);
        EXPECT_EQ(npg_page->id, 37);
        EXPECT_TRUE(npg_single_field(37));
        hx::press(KEY_ENTER);
        ASSERT_EQ(npg_page->id, 38);
        EXPECT_EQ(std::string(npg_fields[0].text), std::to_string(s.nt));
        EXPECT_EQ(std::string(npg_fields[1].text), std::to_string(s.np));
        hx::press(KEY_ENTER);

        std::vector<Visit> visits = s.conc_pages;
        for (int i = 0; i < s.nt; ++i)
            for (const Visit& v : temp_pages(i, s.np))
                visits.push_back(v);
        for (const Visit& v : visits) {
            ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
            ASSERT_EQ(where(), v.at);
            bool single = v.row11.empty();
            EXPECT_EQ(npg_single_field(npg_page->id), single) << where();
            EXPECT_EQ(npg_field, single ? 1 : 0) << where();
            EXPECT_EQ(npg_cursor, 0) << where();
            if (single) {
                EXPECT_EQ(hx::row_text(11), "") << where();
            } else {
                EXPECT_EQ(hx::find_text(11, v.row11), 0) << where() << "\n" << hx::row_text(11);
            }
            EXPECT_EQ(hx::find_text(12, v.row12), 0) << where() << "\n" << hx::row_text(12);
            if (v.at.page == 39) {
                // Concentrations 2r + 1 and 2r + 2 as the fields show them.
                int n = 2 * v.at.conc + 1;
                EXPECT_EQ(std::string(npg_fields[single ? 1 : 0].text), std::to_string(n) + ".000") << where();
                if (!single) {
                    EXPECT_EQ(std::string(npg_fields[1].text), std::to_string(n + 1) + ".000") << where();
                }
            } else {
                // Conductivities in mS/cm.
                EXPECT_GT(hx::find_text(12, "mS/cm"), 0) << where() << "\n" << hx::row_text(12);
                if (v.at.page == 41 && !single) {
                    EXPECT_GT(hx::find_text(11, "mS/cm"), 0) << where();
                }
                if (v.at.page == 40) {
                    EXPECT_GT(hx::find_text(11, "@C"), 0) << where();
                }
            }
            hx::press(KEY_ENTER);
        }
        ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES) << where();
        Stack expected{ST_MAIN, ST_MENU_TREE};
        expected.insert(expected.end(), 2 + visits.size(), ST_PARAM_PAGE);
        expected.push_back(ST_SAVE_CHANGES);
        EXPECT_EQ(stack(), expected);
        if (s.nt == 5 && s.np == 5) {
            EXPECT_EQ(stack().size(), 23u);
        }
        esc();
    }
}

// Every refused table shows its box; ENTER on the box shows the page again,
// the cursor on its arrow, and nothing goes on to the next page.
TEST_F(NpgConcTest, RefusedTablesShowTheirBoxes)
{
    struct Case {
        const char* name;
        uint32_t code;
        int conc, temp, cond;
        void (*edit)(ConcTable&);
        const char* row11;
        const char* row12;
    };
    const Case cases[] = {
        {"concentrations alike", EV_PG39_CONC, 1, 0, 0,
         [](ConcTable& t) {
             t.conc_points[1] = 10.0f;
             t.conc_points[2] = 10.00005f;
         },
         "Concentration is not",
         "increasing"},
        {"concentrations falling", EV_PG39_CONC, 1, 0, 0, [](ConcTable& t) { t.conc_points[2] = 1.5f; },
         "Concentration is not", "increasing"},
        {"temperatures alike", EV_PG40_CONC_TEMP, 0, 1, 0, [](ConcTable& t) { t.conc_temps[1] = 10.0f; },
         "Temperature is not", "increasing"},
        {"first row 5, 4, 4.5 mS/cm", EV_PG41_CONC_COND, 0, 0, 0,
         [](ConcTable& t) {
             t.conc_values[0][0] = 0.005f;
             t.conc_values[0][1] = 0.004f;
             t.conc_values[0][2] = 0.0045f;
         },
         "Cond is not increasing", "or decreasing"},
        // The reading refuses two neighbours alike: so do the pages.
        {"first row with a flat step", EV_PG41_CONC_COND, 0, 0, 0,
         [](ConcTable& t) { t.conc_values[0][2] = t.conc_values[0][1]; }, "Cond is not increasing",
         "or decreasing"},
        {"first row, first two alike", EV_PG41_CONC_COND, 0, 0, 0,
         [](ConcTable& t) { t.conc_values[0][1] = t.conc_values[0][0]; }, "Cond is not increasing",
         "or decreasing"},
        {"second row falling", EV_PG41_CONC_COND, 0, 1, 0,
         [](ConcTable& t) {
             t.conc_values[1][0] = 0.003f;
             t.conc_values[1][1] = 0.002f;
             t.conc_values[1][2] = 0.001f;
         },
         "Cond sequence does not", "follow Cond_T1"},
        {"second row with a flat step", EV_PG41_CONC_COND, 0, 1, 0,
         [](ConcTable& t) { t.conc_values[1][1] = t.conc_values[1][0]; }, "Cond sequence does not",
         "follow Cond_T1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hx::press(KEY_MENU);
        fill(conc_table_edit, 2, 3);
        c.edit(conc_table_edit);
        conc_row = static_cast<uint8_t>(c.conc);
        temp_row = static_cast<uint8_t>(c.temp);
        cond_row = static_cast<uint8_t>(c.cond);
        ev(c.code, 2);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
        Where at = where();
        size_t depth = stack().size();
        hx::press(KEY_ENTER);
        EXPECT_EQ(stack().size(), depth);
        EXPECT_EQ(hx::find_text(11, c.row11), 0) << hx::row_text(11);
        EXPECT_EQ(hx::find_text(12, c.row12), 0) << hx::row_text(12);
        EXPECT_EQ(ui_key_mode, KM_ENTER_RESUME);
        hx::press(KEY_ENTER);
        EXPECT_EQ(stack().size(), depth);
        EXPECT_EQ(where(), at);
        EXPECT_EQ(npg_cursor, NPG_CURSOR_ARROW);
        EXPECT_TRUE(lcd_blink.active && lcd_blink.row == 12 && lcd_blink.x == NPG_ARROW_X);
        esc();
    }
}

// The checks on their own, at the limits the reading of the table needs.
TEST_F(NpgConcTest, ChecksAtTheirLimits)
{
    ConcTable& t = conc_table_edit;
    fill(t, 3, 3);
    EXPECT_TRUE(npg_conc_rising());
    t.conc_points[2] = t.conc_points[1] + 0.0002f;
    EXPECT_TRUE(npg_conc_rising());
    t.conc_points[2] = t.conc_points[1] + 0.00005f;
    EXPECT_FALSE(npg_conc_rising());

    fill(t, 3, 3);
    EXPECT_TRUE(npg_temp_rising(0));
    EXPECT_TRUE(npg_temp_rising(2));
    t.conc_temps[2] = t.conc_temps[1] - 1.0f;
    EXPECT_FALSE(npg_temp_rising(2));

    // Falling rows pass when every row falls; steps of 2e-9 pass, 5e-10 not.
    fill(t, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.conc_values[i][j] = 1e-6f - 2e-9f * static_cast<float>(j) * (1.0f + static_cast<float>(i));
    EXPECT_TRUE(npg_cond_monotonic_first());
    EXPECT_TRUE(npg_cond_row_monotonic(1));
    EXPECT_TRUE(npg_cond_row_monotonic(2));
    t.conc_values[0][2] = t.conc_values[0][1] - 5e-10f;
    EXPECT_FALSE(npg_cond_monotonic_first());
    t.conc_values[0][2] = t.conc_values[0][1] - 2e-9f;
    t.conc_values[2][1] = t.conc_values[2][0] - 5e-10f;
    EXPECT_FALSE(npg_cond_row_monotonic(2));
    // A rising row against falling first row.
    t.conc_values[2][1] = t.conc_values[2][0] + 1e-7f;
    t.conc_values[2][2] = t.conc_values[2][1] + 1e-7f;
    EXPECT_FALSE(npg_cond_row_monotonic(2));
}

// ENTER on the arrow goes back one page: through the conductivity rows, to
// the last conductivity row of the temperature point before, to the last
// concentration row, the point counts, the unit and the menu.
TEST_F(NpgConcTest, TheArrowGoesBackThroughTheTable)
{
    open(MI_MEASUREMENT_BASE + 5, 2, 5);
    const Where forward[] = {
        {38, 0, 0, 0}, {39, 0, 0, 0}, {39, 1, 0, 0}, {39, 2, 0, 0}, {40, 0, 0, 0},
        {41, 0, 0, 0}, {41, 0, 0, 1}, {40, 0, 1, 0}, {41, 0, 1, 0}, {41, 0, 1, 1},
    };
    for (const Where& w : forward) {
        hx::press(KEY_ENTER);
        ASSERT_EQ(where(), w);
    }
    size_t depth = stack().size();
    ASSERT_EQ(depth, 2u + 11u);
    const Where back[] = {
        {41, 0, 1, 0}, {40, 0, 1, 0}, {41, 0, 0, 1}, {41, 0, 0, 0}, {40, 0, 0, 0},
        {39, 2, 0, 0}, {39, 1, 0, 0}, {39, 0, 0, 0}, {38, 0, 0, 0}, {37, 0, 0, 0},
    };
    hx::press(KEY_MENU);  // from the first character to the arrow
    ASSERT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    for (const Where& w : back) {
        hx::press(KEY_ENTER);
        depth -= 1;
        ASSERT_EQ(stack().size(), depth) << w;
        ASSERT_EQ(where(), w);
        EXPECT_EQ(npg_cursor, NPG_CURSOR_ARROW) << w;
    }
    hx::press(KEY_ENTER);
    EXPECT_EQ(stack(), (Stack{ST_MAIN, ST_MENU_TREE}));
}

// What the pages store: counts within 2..5, temperatures within -40..200
// (the page stays with the limit shown), conductivities by their prefix.
TEST_F(NpgConcTest, ValuesAreStoredWithinTheirLimitsAndPrefixes)
{
    open(EV_PG38_CONC_POINTS, 2, 2);
    type("7", INTEGER);
    hx::press(KEY_ENTER);
    EXPECT_EQ(npg_page->id, 38);
    EXPECT_EQ(std::string(npg_fields[0].text), "5");
    EXPECT_EQ(conc_table_edit.conc_temp_count, 5);
    esc();

    // 0.00000080 S/cm opens with micro and shows 0.800; with "m" 1.5 is
    // stored as 0.0015 S/cm.
    hx::press(KEY_MENU);
    fill(conc_table_edit, 2, 2);
    conc_table_edit.conc_values[0][0] = 0.0000008f;
    temp_row = 0;
    ev(EV_PG40_CONC_TEMP, 2);
    ASSERT_EQ(npg_page->id, 40);
    EXPECT_EQ(npg_choice[1], 2);
    EXPECT_EQ(std::string(npg_fields[1].text), "0.800");
    EXPECT_GT(hx::find_text(12, "{S/cm"), 0) << hx::row_text(12);
    // The temperature 250 is shown and stored as 200.
    type("250.0", SIGNED);
    ASSERT_EQ(npg_field, 1);
    type("1.500", DIGITS);
    ASSERT_EQ(npg_cursor, 5);  // the prefix
    hx::press(KEY_UP);
    hx::press(KEY_UP);
    EXPECT_EQ(npg_choice[1], 1);
    EXPECT_GT(hx::find_text(12, "mS/cm"), 0) << hx::row_text(12);
    hx::press(KEY_ENTER);
    EXPECT_EQ(npg_page->id, 40);
    EXPECT_EQ(std::string(npg_fields[0].text), "200.0");
    EXPECT_EQ(conc_table_edit.conc_temps[0], 200.0f);
    EXPECT_NEAR(conc_table_edit.conc_values[0][0], 0.0015f, 1e-9f);
    // -45 gives -40; the cursor is on the temperature again.
    ASSERT_EQ(npg_cursor, 0);
    ASSERT_EQ(npg_field, 0);
    type("-45.0", SIGNED);
    hx::press(KEY_ENTER);
    EXPECT_EQ(std::string(npg_fields[0].text), "-40.0");
    EXPECT_EQ(conc_table_edit.conc_temps[0], -40.0f);
    hx::press(KEY_ENTER);
    EXPECT_EQ(npg_page->id, 41);
}

// Pt1000 by the IEC 60751 equation above 0 degrees C.
float pt1000_ohm(double t)
{
    return static_cast<float>(1000.0 * (1.0 + 3.9083e-3 * t - 5.775e-7 * t * t));
}

float image_float(const std::string& image, size_t at)
{
    float v = 0.0f;
    std::memcpy(&v, image.data() + at, sizeof v);
    return v;
}

// A 2 x 2 table entered by keys and saved: concentrations 0 and 10 "g/l" at
// 5 / 15 mS/cm (20 C) and 7 / 17 mS/cm (30 C). Line a on the table reads a
// cell of 2.175 /cm at 181.25 ohm, 12 mS/cm, at 22 C: the column there runs
// 5.4 .. 15.4 mS/cm, so 10 x (12 - 5.4) / 10 = 6.6 g/l.
TEST_F(NpgConcTest, ATableEnteredByKeysShowsOnAMeasurementLine)
{
    sim_set_input(0, SIM_RTD, pt1000_ohm(22.0));
    sim_set_input(0, SIM_OHM, 181.25f);
    open_by_keys();
    const std::string text = cycle_text();
    type("g/l   ", text, false);
    hx::press(KEY_ENTER);
    ASSERT_EQ(npg_page->id, 38);
    hx::press(KEY_ENTER);  // 2 and 2
    ASSERT_EQ(npg_page->id, 39);
    hx::press(KEY_CAL);
    hx::press(KEY_CAL);
    hx::press(KEY_CAL);
    hx::press(KEY_CAL);
    hx::press(KEY_CAL);
    ASSERT_EQ(npg_field, 1);
    type("10.00", DIGITS, false);
    hx::press(KEY_ENTER);
    const char* first[2] = {"5.000", "7.000"};
    const char* second[2] = {"15.00", "17.00"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(where(), (Where{40, 0, i, 0}));
        type(i == 0 ? "20.00" : "30.00", SIGNED);
        type(first[i], DIGITS);
        while (npg_choice[1] != 1)  // "m"
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
        ASSERT_EQ(where(), (Where{41, 0, i, 0}));
        type(second[i], DIGITS);
        while (npg_choice[1] != 1)
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
    }
    ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    hx::press(KEY_ENTER);  // "Yes"
    hx::passes(110);
    ASSERT_EQ(ui_top_state(), ST_MAIN);

    // Saved: the image holds the table.
    std::string image = hx::read_image();
    EXPECT_EQ(image[CFG_CONC_EE_TEMP_COUNT], 2);
    EXPECT_EQ(image[CFG_CONC_EE_POINT_COUNT], 2);
    EXPECT_EQ(std::string(image.data() + CFG_CONC_EE_UNIT), "g/l   ");
    EXPECT_EQ(image_float(image, CFG_CONC_EE_TEMPS), 20.0f);
    EXPECT_EQ(image_float(image, CFG_CONC_EE_TEMPS + 4), 30.0f);
    EXPECT_EQ(image_float(image, CFG_CONC_EE_POINTS), 0.0f);
    EXPECT_EQ(image_float(image, CFG_CONC_EE_POINTS + 4), 10.0f);
    EXPECT_NEAR(image_float(image, cfg_conc_value_offset(0, 0)), 0.005f, 1e-9f);
    EXPECT_NEAR(image_float(image, cfg_conc_value_offset(0, 1)), 0.015f, 1e-9f);
    EXPECT_NEAR(image_float(image, cfg_conc_value_offset(1, 0)), 0.007f, 1e-9f);
    EXPECT_NEAR(image_float(image, cfg_conc_value_offset(1, 1)), 0.017f, 1e-9f);

    // Line a on the user table, channel A.
    cfg_begin_edit();
    DisplayConfig& e = channel_cfg.display_cfg_edit;
    e.line_channel[0] = 0;
    e.line_param[0] = 67;
    int st = -1;
    cfg_commit_all(st, 1);
    ASSERT_EQ(st, 0);
    hx::advance_ms(20000);
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_status[0], 0);
    EXPECT_NEAR(d.line_value[0], 6.6f, 0.02f);
    EXPECT_EQ(hx::find_text(2, "g/l"), 108) << hx::frame_art(0, 3);
    uint8_t saved[LCD_PAGES * LCD_WIDTH];
    std::copy(lcd_frame, lcd_frame + sizeof saved, saved);
    lcd_draw_big_value(6.6f, 1, 67, 0);
    std::string expected = hx::band_art(0);
    std::copy(saved, saved + sizeof saved, lcd_frame);
    EXPECT_EQ(hx::band_art(0), expected) << hx::frame_art(0, 3);
}

}  // namespace
