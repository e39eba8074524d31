// Measurement screen and autorange.
#include "ui/mdsp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/param_lists.h"
#include "dsensor/svc_dtk.h"
#include "measure/cond_conc.h"
#include "measure/cond_settings.h"
#include "outputs/pid.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_system.h"
#include "settings/svc.h"
#include "services/fmt.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/mth.h"
#include "services/txt.h"
#include "services/types.h"
#include "ui/mdsp_diag.h"
#include "ui/mdsp_marks.h"
#include "ui/msg_screen.h"

namespace {

// Turns a display record into the measurement screen: each line goes from a raw value through
// scaling and a unit prefix, a range check and a choice of decimals to the LCD, and the sensor
// diagnoses run once the lines are done. mdsp_main_refresh drives this. The autorange functions
// return the scaled value and hand a prefix index back by reference, which mdsp_draw_line_unit
// turns into a letter. The value variable is carried from line to line, so the lines must be
// worked through in order. The functions at the end give the parameter lists their names and
// positions.
constexpr int MDSP_NAME_COLUMN = 60;
constexpr int MDSP_UNIT_X = 108;
constexpr uint8_t MDSP_MARK_OVER = 65;
constexpr uint8_t MDSP_MARK_UNDER = 192;
constexpr uint8_t MDSP_TYPE_O2_OPT = 7;
// The inductive cell's zero beyond +-500.01: "Warning" "Zero" > 0.5 or < -0.5
// "mS/cm" (channel A ids; channel B's are 70 higher).
constexpr float MDSP_ZERO_LIMIT = 500.01f;
constexpr uint8_t MDSP_MSG_ZERO_HIGH = 37;
constexpr uint8_t MDSP_MSG_ZERO_LOW = 38;

// Text rows of the lines: the letter row of lines a, b; the rows of c, d.
const int mdsp_letter_row[2] = {1, 5};
const int mdsp_unit_page[2] = {2, 6};
const int mdsp_small_row[2] = {11, 12};

// Indexed by the prefix the autorange functions hand back: 0 mega, 1 kilo, 2 none, 3 milli, 4
// micro, 5 nano. The tables of mdsp_signed_steps use the same order, so both must change together.
const char* const mdsp_prefix_letter[6] = {"M", "K", " ", "m", "{", "n"};
const char* const mdsp_conc_prefix[4] = {"ppk", "ppm", "ppb", "ppt"};

// Resolution limits: rounding, upper and lower limit per decimals 0..3.
const float mdsp_round[4] = {0.52f, 0.052f, 0.0052f, 0.00052f};
// The limits shrink tenfold per decimal, so that a number keeps to four digits: 9999, 999.9,
// 99.99, 9.999.
const float mdsp_upper[4] = {10000.0f, 1000.0f, 100.0f, 10.0f};
const float mdsp_lower[4] = {-10000.0f, -1000.0f, -100.0f, -10.0f};

// Half of the last place shown, in display units. The refresh passes the line's resolution as
// flag: 0 gives 0.5, any other resolution 0.05. Without this margin 999.7 would stay in its range
// and then be rounded up to 1000.
float mdsp_margin(int flag)
{
    return flag ? 0.05f : 0.5f;
}

// Scale and prefix of the multipliers 1..5 (Nano, Micro, Milli, Mega, Kilo).
float mdsp_scale(uint8_t m)
{
    switch (m) {
    case 1: return 1e9f;
    case 2: return 1e6f;
    case 3: return 1e3f;
    case 4: return 1e-6f;
    case 5: return 1e-3f;
    default: return 1.0f;
    }
}

uint8_t mdsp_prefix_of(uint8_t m)
{
    static const uint8_t p[6] = {0, 5, 4, 3, 0, 1};
    return m <= 5 ? p[m] : m;
}

// Concentration scale of the multipliers 6..9 (ppk, ppm, ppb, ppt).
float mdsp_conc_scale(uint8_t m)
{
    // The value comes in ppm, so 7 is the neutral multiplier; 2.5 ppm with multiplier 8 is shown
    // as 2500 ppb.
    switch (m) {
    case 6: return 0.001f;
    case 7: return 1.0f;
    case 8: return 1000.0f;
    case 9: return 1e6f;
    default: return 1.0f;
    }
}

bool mdsp_in(uint8_t q, std::initializer_list<uint8_t> codes)
{
    for (uint8_t c : codes)
        if (q == c)
            return true;
    return false;
}

bool mdsp_prefix_unit(uint8_t q)
{
    return q <= 3 || mdsp_in(q, {15, 19, 20, 28, 29, 30, 31, 34, 39});
}

bool mdsp_conc_unit(uint8_t q)
{
    return mdsp_in(q, {4, 5, 21, 22, 23, 27, 40});
}

// Has to be tested before the plain name is drawn, because code 68 has a name in param_names that
// must not appear as a unit.
bool mdsp_no_unit(uint8_t q)
{
    return q == 32 || q == 36 || (q >= 44 && q <= 55) || q == 60 || q == 66 || (q >= 68 && q <= 74);
}

// These are shown unscaled in a fixed unit; the line's multiplier has no effect on them.
bool mdsp_plain_value(uint8_t q)
{
    return (q >= 6 && q <= 14) || (q >= 16 && q <= 18) || (q >= 24 && q <= 26) || q == 33 || q == 35 ||
           q == 37 || q == 38 || (q >= 41 && q <= 43) || (q >= 56 && q <= 59) || (q >= 61 && q <= 65) ||
           q == 67;
}

uint8_t mdsp_language()
{
    return cfg_language();
}

// Temperature compensation of the line's slot is on.
bool mdsp_line_comp_enabled(int line)
{
    return cond_comp_mode(static_cast<uint8_t>(line)) != 0;
}

// An empty line writes a blank, or the letter of the channel shown there before would stay.
void mdsp_channel_mark(int row, uint8_t ch, uint8_t q)
{
    if (ch > 1 || q == PARAM_NONE)
        lcd_draw_text(row, 0, " ");
    else
        lcd_draw_ui_text(row, 0, 60, ch, mdsp_language());
}

// Over- or under-range marks of a line.
void mdsp_draw_range_mark(int line, bool over, uint8_t ch, uint8_t q, uint8_t multiplier, uint8_t p)
{
    if (line < 2) {
        lcd_clear_big_band(line);
        lcd_draw_big_dashes(line, over ? MDSP_MARK_OVER : MDSP_MARK_UNDER);
    } else {
        int row = mdsp_small_row[line - 2];
        mdsp_channel_mark(row, ch, q);
        lcd_draw_text(row, 6, " ");
        lcd_fill_rect(row, MDSP_NAME_COLUMN + 6, LCD_WIDTH - 1 - (MDSP_NAME_COLUMN + 6), 1, 0);
        lcd_draw_text(row, MDSP_NAME_COLUMN + 12, over ? "*****" : "_____");
    }
    mdsp_draw_line_unit(q, multiplier, p, line, 1);
}

}  // namespace

// The position of an entry is its code, so the empty strings must stay in place.
// mdsp_draw_line_unit cuts a name after ten characters.
const char* const param_names[PARAM_CODES] = {
    "^-cm",   "S/cm",   "S/cm",   "S/m",    "TDS",    "TDS",    "%",      "%HCl",   // 0-7
    "%NaOH",  "%H2SO4", "pH CAL", "ppmCO2", "@C",     "@F",     "pH",     "V",      // 8-15
    "V",      "nA",     "nA",     "g/LO2",  "g/LO2",  "O2",     "O2",     "O2",     // 16-23
    "%air",   "%air",   "%air",   "O3",     "g/LO3",  "V",      "V",      "V",      // 24-31
    "",       "%H3PO4", "V ORP",  "%HNO3",  "",       "%",      "%",      "g/LO2",  // 32-39
    "O2",     "mbar",   "%",      "%",      "",       "",       "",       "",       // 40-47
    "",       "",       "",       "",       "",       "",       "",       "",       // 48-55
    "%NaCl",  "%HCl",   "%H2SO4", "%H2SO4", "",       "%NaOH",  "%HNO3",  "d RVW",  // 56-63
    "d PZK",  "d UHB",  "",       "",       "A",      "",       "",       "",       // 64-71
    "",       "",       "",       " ",                                                 // 72-75
};

float mdsp_autorange_small(float value, uint8_t& prefix, int flag)
{
    float m = mdsp_margin(flag);
    float v = value < 0 ? 0.0f : value;
    if (v + m * 1e-9f < 1e-6f) {
        prefix = 5;
        return value * 1e9f;
    }
    if (v + m * 1e-6f < 0.001f) {
        prefix = 4;
        return value * 1e6f;
    }
    if (v + m * 0.001f < 1.0f) {
        prefix = 3;
        return value * 1e3f;
    }
    prefix = 2;
    return value;
}

float mdsp_autorange_milli(float value, uint8_t& prefix, int flag)
{
    float m = mdsp_margin(flag);
    float v = value < 0 ? 0.0f : value;
    if (v + m * 0.001f < 1.0f) {
        prefix = 4;
        return value * 1000.0f;
    }
    prefix = 3;
    return value;
}

float mdsp_autorange_large(float value, uint8_t& prefix, int flag, int kind)
{
    float m = (kind == 6) ? 0.005f : mdsp_margin(flag);
    float v = value < 0 ? 0.0f : value;
    if (v + m < 1000.0f) {
        prefix = 2;
        return value;
    }
    if (v + m * 1000.0f < 1e6f) {
        prefix = 1;
        return value * 0.001f;
    }
    prefix = 0;
    return value * 1e-6f;
}

// The input is in ppm: 0.5 gives 500 ppb and 1500 gives 1.5 ppk.
float mdsp_autorange_conc(float value, uint8_t& prefix, int flag)
{
    float m = mdsp_margin(flag);
    if (mth_is_zero(value)) {
        prefix = 8;
        return 0.0f;
    }
    float v = value < 0 ? 0.0f : value;
    if (v + m * 0.001f < 1.0f) {
        prefix = 8;
        return value * 1000.0f;
    }
    if (v + m < 1000.0f) {
        prefix = 7;
        return value;
    }
    prefix = 6;
    return value * 0.001f;
}

// Reaches one step lower than mdsp_autorange_conc but has no ppk: 0.0005 ppm gives 500 ppt, while
// 1500 ppm stays 1500. The zero test matters here, as 0 would otherwise be labelled ppt instead of
// ppb.
float mdsp_autorange_conc_fine(float value, uint8_t& prefix, int flag)
{
    float m = mdsp_margin(flag);
    if (mth_is_zero(value)) {
        prefix = 8;
        return 0.0f;
    }
    float v = value < 0 ? 0.0f : value;
    if (v + m * 1e-6f < 0.001f) {
        prefix = 9;
        return value * 1e6f;
    }
    if (v + m * 0.001f < 1.0f) {
        prefix = 8;
        return value * 1000.0f;
    }
    prefix = 7;
    return value;
}

// Chooses by magnitude, so -0.02 gives -20 with the milli prefix.
float mdsp_autorange_signed_milli(float value, uint8_t& prefix, int flag)
{
    float m = mdsp_margin(flag);
    if (std::fabs(value) + m * 0.001f < 1.0f) {
        prefix = 3;
        return value * 1000.0f;
    }
    prefix = 2;
    return value;
}

namespace {

// Steps from nano (index 5) up to mega (index 0), on the magnitude.
float mdsp_signed_steps(float value, uint8_t& prefix, float m, int first)
{
    // All three tables are indexed by the prefix; limit and step have a filler at 0, because mega
    // has no upper bound and the loop stops at 1. step brings the margin into the unit of the
    // value. With margin 0.5, -0.25 fails the nano and micro limits and passes milli, as 0.25 +
    // 0.0005 is below 1, giving -250 and prefix 3. A NaN fails each comparison and comes back as
    // NaN with prefix 0.
    static const float limit[6] = {0.0f, 1e6f, 1000.0f, 1.0f, 0.001f, 1e-6f};
    static const float step[6] = {0.0f, 1000.0f, 1.0f, 0.001f, 1e-6f, 1e-9f};
    static const float scale[6] = {1e-6f, 1e-3f, 1.0f, 1e3f, 1e6f, 1e9f};
    float a = std::fabs(value);
    for (int i = first; i >= 1; --i) {
        if (a + m * step[i] < limit[i]) {
            prefix = static_cast<uint8_t>(i);
            return value * scale[i];
        }
    }
    prefix = 0;
    return value * scale[0];
}

}  // namespace

// Starts at nano without a case for zero, so 0 comes back with prefix 5.
float mdsp_autorange_signed_full(float value, uint8_t& prefix, int flag)
{
    return mdsp_signed_steps(value, prefix, mdsp_margin(flag), 5);
}

// Starts at micro, so smaller values become fractions of micro. Zero is taken out first, or it
// would be labelled micro instead of having no prefix.
float mdsp_autorange_signed_kind(float value, uint8_t& prefix, int flag, int kind)
{
    float m = (kind == 5) ? mdsp_margin(flag) : (kind == 6) ? 0.005f : 0.0005f;
    if (mth_is_zero(value)) {
        prefix = 2;
        return value;
    }
    return mdsp_signed_steps(value, prefix, m, 4);
}

// Writes the unit beside a value (mark 0) or beside a range mark (mark 1). The field is cleared
// before the code is checked, so a code above PARAM_NONE leaves it blank. Lines from 4 up draw
// nothing.
void mdsp_draw_line_unit(uint8_t q, uint8_t multiplier, uint8_t p, int line, int mark)
{
    int row, x;
    if (line < 2) {
        row = mdsp_unit_page[line];
        x = MDSP_UNIT_X;
        lcd_clear_rect(row, 109, 36);
    } else if (line < 4) {
        row = mdsp_small_row[line - 2];
        x = MDSP_NAME_COLUMN + 48;
        lcd_clear_rect(row, x, 36);
    } else {
        return;
    }
    if (q > PARAM_NONE)
        return;
    char name[12];
    // strncpy does not terminate a name that fills its count, so the end is set by hand. Ten
    // characters and the terminator leave one byte of the twelve for the U.
    std::strncpy(name, param_names[q], sizeof name - 2);
    name[sizeof name - 2] = 0;
    if (q <= 3 && !mdsp_line_comp_enabled(line))
        std::strcat(name, "U");  // uncompensated

    if (mdsp_prefix_unit(q)) {
        lcd_draw_text(row, x + 6, name);
        // Prefix 11 is a fixed setting without a letter. Beside a range mark the configured
        // multiplier decides: with 0 the autorange was to choose the prefix, and a marked value
        // has none to show.
        bool skip = (mark == 0 && p == 11) || (mark == 1 && (multiplier == 0 || multiplier == 11));
        if (!skip)
            lcd_draw_text(row, x, mdsp_prefix_letter[p > 5 ? 5 : p]);
    } else if (mdsp_conc_unit(q)) {
        // Outside 6..9 the label falls back to ppm, which matches the scale of 1 that
        // mdsp_conc_scale gives such codes.
        int i = (p >= 6 && p <= 9) ? p - 6 : 1;
        lcd_draw_text(row, x, mdsp_conc_prefix[i]);
        lcd_draw_text(row, x + 18, name);
    } else if (q == 67) {
        char unit[CONC_UNIT_LEN];
        // The last byte gives way to the terminator, so a text that fills the whole field loses
        // its last character.
        std::memcpy(unit, conc_table.unit_text, CONC_UNIT_LEN);
        unit[CONC_UNIT_LEN - 1] = 0;
        lcd_draw_text(row, x, unit);  // the user table's unit
    } else if (mdsp_no_unit(q)) {
        // these codes show no unit
    } else {
        lcd_draw_text(row, x, name);
    }
}

// The fixed resolutions are an upper bound: decimals are dropped until the rounded number fits.
// The loop ends at 0 without testing the limit of 10000, so the caller has to sort out larger
// values first.
int mdsp_line_decimals(float v, uint8_t resolution, uint8_t q)
{
    if (resolution >= 4) {
        // 999.95 + 0.052 already reaches 1000, so such a value is shown without decimals.
        if (v + 0.052f >= 1000.0f || v - 0.052f <= -1000.0f)
            return 0;
        int d = fmt_decimals_for_width(std::fabs(v), 3);
        if (q == 14 && d > 2)
            d = 2;
        return d;
    }
    int d = resolution;
    // 99.996 at resolution 2 gives 99.996 + 0.0052, which reaches 100, so one decimal is left and
    // the line shows 100.0 instead of 100.00.
    while (d > 0 && (v + mdsp_round[d] >= mdsp_upper[d] || v - mdsp_round[d] <= mdsp_lower[d]))
        d -= 1;
    return d;
}

// The number is right-aligned in a field of digits[indicator] characters with the unit behind it;
// a longer unit moves both left, so the right end stays put. Indicator 0 with a one-letter unit
// starts at 120 - 6 = 114, its four characters take 24 pixels, and the unit runs from 138 to 144.
void mdsp_draw_life_line(uint8_t channel, uint8_t indicator, int line)
{
    static constexpr int digits[4] = {4, 5, 3, 4};
    static constexpr int end_x[4] = {120, 114, 126, 114};
    // Keeps both tables in bounds. The refresh passes a stored setting minus 1 as uint8_t, so a 0
    // there would arrive as 255 and select the operating days.
    if (indicator > 3)
        indicator = 3;
    int row = line == 0 ? 11 : 12;
    uint8_t lang = cfg_language();
    lcd_clear_rect(row, 0, 145);
    lcd_draw_ui_text(row, 0, 83, indicator, lang);
    float days = indicator == 0   ? svc_lifetime_days(channel)
                 : indicator == 1 ? svc_maint_days(channel)
                 : indicator == 2 ? svc_adapt_days(channel)
                                  : svc_operating_days(channel);
    char num[FMT_BUF_LEN];
    int n = digits[indicator];
    int len = fmt_number(days, 255, indicator == 1 ? 1 : 0, 0, num, sizeof num);
    char text[FMT_BUF_LEN];
    if (len > n)
        std::snprintf(text, sizeof text, "%.*s", n, "*****");  // does not fit its field
    else
        std::snprintf(text, sizeof text, "%*s", n, num);
    char unit[TXT_BUF_LEN];
    int unit_len = txt_copy(txt_offset(6, 21, lang), unit);  // "d"
    int x = end_x[indicator] - 6 * unit_len;
    lcd_draw_text(row, x, text);
    lcd_draw_text(row, x + 6 * n, unit);
}

// The opposite warning is cleared before one is raised, so the two do not stand side by side. A
// zero within the limits, or exactly on one, clears both. Channel B's high warning is 70 + 37 =
// 107.
void mdsp_cond_zero_check(uint8_t channel)
{
    if (channel > 1)
        return;
    int s = 0;
    float zero = svc_get_float(channel, SID_OFFSET_PLAIN, CQ_CELL_IND, s);
    uint8_t high = static_cast<uint8_t>(channel * MSG_CHB_OFFSET + MDSP_MSG_ZERO_HIGH);
    uint8_t low = static_cast<uint8_t>(channel * MSG_CHB_OFFSET + MDSP_MSG_ZERO_LOW);
    if (zero > MDSP_ZERO_LIMIT) {
        msg_clear(low);
        msg_raise(high);
    } else if (zero < -MDSP_ZERO_LIMIT) {
        msg_clear(high);
        msg_raise(low);
    } else {
        msg_clear(high);
        msg_clear(low);
    }
}

namespace {

// The per-channel sensor checks after the lines.
void mdsp_run_diagnostics()
{
    mdsp_diag_run();
    // The optical oxygen sensor's messages belong to it while it is channel
    // B's configured and detected sensor and channel B is active.
    uint8_t detected_b = svc_detected_type(CH_B);
    bool optical = channel_cfg.sensor_type[1] == MDSP_TYPE_O2_OPT && detected_b == MDSP_TYPE_O2_OPT
                   && channel_cfg.active_channel == 1;
    if (!optical)
        msg_optical_clear();
}

}  // namespace

// pending keeps row 12 free: the PID line, the indicator, the second name and line d are all held
// back. The big lines and row 11 are drawn regardless of it.
void mdsp_main_refresh(const DisplayConfig& rec, uint8_t mode, bool pending)
{
    // The PID output line on row 12 (in % of full output).
    float pid_percent = 0.0f;
    if (mode == 2) {
        bool manual = pid_config.control_mode == PID_MANUAL;
        pid_percent = (manual ? pid_get_manual() : pid_get_output()) * 100.0f;
        if (!pending)
            mdsp_pid_out_line(manual ? 1 : 0, pid_percent);
    }

    // Lines 3 and 4 may show a monitoring indicator of the digital sensor
    // instead of their values (bit 1 line 3, bit 2 line 4).
    int s = 0;
    if (mode != 0) {
        s = cfg_dtk_lines_shown();
        // line_show counts the indicators from 1, while mdsp_draw_life_line counts them from 0.
        if (s & 1)
            mdsp_draw_life_line(CH_B, static_cast<uint8_t>(dtk_monitor.line_show[0] - 1), 0);
        if ((s & 2) && mode != 2 && !pending)
            mdsp_draw_life_line(CH_B, static_cast<uint8_t>(dtk_monitor.line_show[1] - 1), 1);
    }

    if (mode != 0) {
        if (sys_settings.name_column[0] != 0 && !(s & 1))
            lcd_draw_text(11, 12, sys_settings.instrument_name[0]);
        if (mode == 1 && !pending && s < 2 && sys_settings.name_column[1] != 0)
            lcd_draw_text(12, 12, sys_settings.instrument_name[1]);
    }

    // Declared outside the loop because a code without a branch below keeps what is already here.
    // For the first line that is the PID output in percent, or 0 outside mode 2.
    float v = pid_percent;
    for (int i = 0; i < LINE_COUNT; ++i) {
        // A slot number out of range falls back to the line's own number, which keeps the array
        // accesses below in bounds.
        uint8_t slot = rec.line_slot[i] < LINE_COUNT ? rec.line_slot[i] : static_cast<uint8_t>(i);
        uint8_t ch = rec.line_channel[slot];
        uint8_t q = rec.line_param[slot];
        uint8_t m = rec.line_multiplier[slot];
        uint8_t res = rec.line_resolution[slot];
        float value = rec.line_value[slot];
        int32_t status = rec.line_status[slot];
        int cls = fmt_float_class(value);
        bool small = i >= 2;
        if (small && mode == 0)
            break;
        // A hidden line is still calculated, since the line after it may take over its v.
        bool draw_small = small && !(i == 3 && (pending || mode == 2 || s >= 2)) && !(i == 2 && (s & 1));

        if (!small && !mdsp_mark_held(i))
            mdsp_channel_mark(mdsp_letter_row[i], ch, q);

        // This is a starting value: with multiplier 0 the autorange functions overwrite it, and
        // 6..9 and 11 go through as codes mdsp_draw_line_unit understands.
        uint8_t p = (m == 0 || m > 5) ? m : mdsp_prefix_of(m);

        // An infinite value is marked even if the status reports nothing. A NaN that gets into v
        // is marked as under-range after the scaling.
        bool over = status == 3 || cls == FC_PINF;
        bool under = !over && (status == 4 || cls == FC_NINF);
        if (!over && !under) {
            if (q == 0) {
                v = (m == 0) ? mdsp_autorange_large(value, p, res, 5) : (m == 11) ? value : value * mdsp_scale(m);
            } else if (q <= 3) {
                v = (m == 0) ? mdsp_autorange_small(value, p, res) : (m == 11) ? value : value * mdsp_scale(m);
            } else if (mdsp_conc_unit(q)) {
                if (m == 0)
                    v = (q == 4 || q == 5) ? mdsp_autorange_conc(value, p, res)
                                           : mdsp_autorange_conc_fine(value, p, res);
                else
                    v = value * mdsp_conc_scale(m);
            } else if (q == 15 || q == 34) {
                if (m == 11) {
                    v = value;
                } else {
                    v = value * mdsp_scale(m);
                    p = 3;
                }
            } else if (q == 19 || q == 20 || q == 28 || q == 39) {
                // The value is in milli units, so a fixed multiplier needs the factor 0.001 to
                // start from the base unit: 5 with multiplier 2 gives 5 * 1e6 * 0.001 = 5000
                // micro, and with multiplier 3 it stays 5.
                v = (m == 0) ? mdsp_autorange_milli(value, p, res) : value * mdsp_scale(m) * 0.001f;
            } else if (q >= 29 && q <= 31) {
                // The multiplier setting is not used here; number and prefix both come from the
                // autorange.
                v = mdsp_autorange_signed_full(value, p, res);
            } else if (q == PARAM_NONE) {
                v = 0.0f;
            } else if (mdsp_plain_value(q)) {
                v = value;
            }
            // Any other code shows the value of the line before it.
            if (v + 0.52f >= 10000.0f)
                over = true;
            else if (v - 0.52f <= -10000.0f || std::isnan(v))
                under = true;
        }

        // The limit applies to the scaled number: 9999.5 + 0.52 passes 10000, so it becomes a mark
        // before it could round to five digits.
        if (over || under) {
            if (!small || draw_small)
                mdsp_draw_range_mark(i, over, ch, q, m, p);
            continue;
        }

        int decimals = mdsp_line_decimals(v, res, q);
        if (!small) {
            lcd_draw_big_value(v, decimals, q, i);
            // p is final here, so the multiplier is passed as 0; with mark 0 it is not looked at.
            mdsp_draw_line_unit(q, 0, p, i, 0);
        } else if (draw_small) {
            int row = mdsp_small_row[i - 2];
            mdsp_channel_mark(row, ch, q);
            lcd_draw_text(row, 6, " ");
            // Clears from x 66 to the right, so a shorter number leaves no old digits, while the
            // instrument name that starts at x 12 keeps its columns.
            lcd_fill_rect(row, MDSP_NAME_COLUMN + 6, LCD_WIDTH - 1 - (MDSP_NAME_COLUMN + 6), 1, 0);
            if (q != PARAM_NONE) {
                lcd_draw_number(row, MDSP_NAME_COLUMN + 12, v, 255, decimals, 0);
                mdsp_draw_line_unit(q, 0, p, i, 0);
            }
        }
    }
    mdsp_run_diagnostics();
}

void mdsp_main_refresh_live(uint8_t mode, bool pending)
{
    mdsp_main_refresh(channel_cfg.display_cfg, mode, pending);
}

namespace {

constexpr int MDSP_PARAM_NAME_WIDTH = 60;  // x 18 up to the bracket at x 78

// The names are string literals and stay valid for the whole run. Entries are found by code, so
// their order is free.
struct ParamLongName {
    uint8_t code;
    const char* name;
};

// The names the parameter lists show where they differ from the unit: the
// curves of one substance, the sensor quantities, the day counters, the
// user table and "none"; and the oxygen quantities that draw no unit of
// their own (saturation in % O2, oxygen in the gas phase in ppm and %).
const ParamLongName mdsp_long_names[] = {
    {4, "TDS(NaCl)"}, {5, "TDS(CaCO3)"}, {7, "%HCl-1"},    {8, "%NaOH-1"},  {9, "%H2SO4-1"},
    {11, "CO2 CAL"},  {15, "Volts"},     {16, "Volts O2"}, {17, "Amps O2"}, {18, "Amps O2"},
    {34, "ORP"},      {35, "%HNO3-1"},   {44, "%O2"},      {46, "ppmO2(g)"}, {47, "%O2(g)"},
    {57, "%HCl-2"},   {58, "%H2SO4-2"},  {59, "%H2SO4-3"}, {61, "%NaOH-2"}, {62, "%HNO3-2"},
    {63, "RVW"},      {64, "PZK"},       {65, "UHB"},      {67, "%Conc."},  {75, "----"},
};

}  // namespace

// A missing code gives list.count, one past the last position, so a caller must compare before
// using the result as an index.
uint8_t mdsp_param_index(uint8_t sensor_type, uint8_t code)
{
    const ParamList& list = param_list(sensor_type);
    for (uint8_t i = 0; i < list.count; ++i)
        if (list.codes[i] == code)
            return i;
    return list.count;
}

// Code 7 gives "%HCl-1" and 57 "%HCl-2", although both have the unit "%HCl"; a code without an
// entry keeps its unit name. The clamp also bounds the access to param_names.
const char* mdsp_param_long_name(uint8_t code)
{
    if (code > PARAM_NONE)
        code = PARAM_NONE;
    for (const ParamLongName& n : mdsp_long_names)
        if (n.code == code)
            return n.name;
    return param_names[code];
}

// The whole field is cleared so that a short name leaves no rest of a longer one. Ten characters
// of 6 pixels fill it exactly, as "TDS(CaCO3)" does.
void mdsp_draw_param_name(int row, int x, uint8_t code, bool highlighted)
{
    lcd_clear_rect(row, x, MDSP_PARAM_NAME_WIDTH);
    const char* name = mdsp_param_long_name(code);
    if (highlighted)
        lcd_draw_text_blinking(row, x, name);
    else
        lcd_draw_text(row, x, name);
}
