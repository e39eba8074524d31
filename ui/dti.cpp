// The digital sensor's information and diagnostics screens, the cycle-limit
// and transfer-ratio setups, and the range-mark formatters.
#include "ui/dti.h"

#include <cstdio>
#include <cstring>

#include "data/option_screens.h"
#include "data/param_pages.h"
#include "dsensor/svc_dtk.h"
#include "services/fmt.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_relays.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_diag.h"
#include "ui/mdsp.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/opt_meas.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

// Shared by three screens, with a meaning that depends on the last one shown: 2 or 3 for sensor
// information, 0 to 5 for a calibration history entry, 0 to 3 for a monitoring indicator. Each
// show function stores it and the matching key function steps from it, so a screen must be shown
// before its keys are handled.
uint8_t dti_page = 0;
// Signed, because a DOWN key steps it from 0 to -1 before dti_show_cal_page wraps it to 1.
int8_t dti_cal_data_page = 0;
// 0 CIP, 1 SIP, 2 autoclave. It is added to the first screen and page number, and it indexes the
// temperature limits, which have no entry for 2.
uint8_t dti_limit_kind = 0;
// With the initial state 1 the first number from dti_rand is 16838: 1103515245 + 12345 =
// 1103527590, shifted right by 16 bits.
uint32_t dti_rand_state = 1;
// When set, it replaces the built-in generator, and the seed then has no effect.
int (*dti_rand_source)() = nullptr;

namespace {

constexpr uint8_t DTI_CH_B = 1;
constexpr uint8_t LANG_RU = 6;
constexpr uint8_t TYPE_PH = 0;
constexpr uint8_t TYPE_COND2 = 1;
constexpr uint8_t TYPE_COND4 = 2;
constexpr uint8_t TYPE_O2_HI = 3;
constexpr uint8_t TYPE_O2_LO = 4;
constexpr uint8_t TYPE_O2_OPT = 7;
constexpr uint8_t TYPE_COND_IND = 8;
constexpr uint8_t TYPE_PH_PNA = 13;

// The calibration sub-id of each sensor type's own quantity: 0 for the pH
// types and 9 to 15, 2 the conductivity cells, 3 oxygen and ozone, 8 Auto and
// optical oxygen, 9 the inductive cell.
constexpr uint8_t CALQ_TEMPERATURE = 6;
constexpr uint8_t SETTING_SLOPE = 7;
constexpr uint8_t SETTING_OFFSET = 8;

// Cycle-limit setup: the option screens and pages of CIP, SIP, autoclave.
constexpr uint8_t DTI_LIMIT_SCREEN = 58;
constexpr uint8_t DTI_LIMIT_PAGE = 31;
constexpr int DTI_LIMIT_ALARM = 6;   // cursor on the option screen's field 2
constexpr int DTI_LIMIT_RELAY = 7;   // field 3
// The cursor runs through nine positions: 0 to 2 the characters of the first number, 3 to 5 those
// of the second, then alarm, relay and arrow.
constexpr int DTI_LIMIT_ARROW = 8;
// A tenth above the largest whole limit, so that 254 passes the comparison and 255 fails.
constexpr float DTI_LIMIT_MAX = 254.1f;
// Indexed by dti_limit_kind 0 or 1. The bounds lie a tenth outside the round values: CIP takes 30
// to 100, SIP 90 to 130.
constexpr float DTI_TEMP_LOW[2] = {29.9f, 89.9f};
constexpr float DTI_TEMP_HIGH[2] = {100.1f, 130.1f};

// Transfer-ratio setup.
constexpr uint8_t DTI_TRANSFER_SCREEN = 72;
constexpr uint8_t DTI_TRANSFER_PAGE = 35;
constexpr int DTI_TRANSFER_FREQ = 3;
constexpr int DTI_TRANSFER_ARROW = 4;
constexpr float DTI_RATIO_MIN = 1.0f;
constexpr float DTI_RATIO_MAX = 300.0f;

// Prefix letters of the autorange index 0..5.
constexpr const char* DTI_PREFIX[6] = {"M", "K", " ", "m", "{", "n"};

// The formatters take a position instead of a row: 0 is the upper text row, any other value the
// lower one.
int dti_row(uint8_t pos)
{
    return pos == 0 ? 11 : 12;
}

uint8_t dti_lang()
{
    return cfg_language();
}

// Blinking is switched off before the rows are cleared, so that a field of the previous screen is
// not left blinking on the new one.
void dti_clear_rows()
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
}

// The blinking field stops, its text shown.
void dti_blink_plain()
{
    if (lcd_blink.active) {
        lcd_blink_draw(0);
        lcd_blink.active = 0;
    }
}

// A run of n copies of c (at most a row) at x.
int dti_draw_run(int row, int x, char c, int n)
{
    // Room for a full row and its terminator. The clamps below keep n inside it; a negative n
    // draws an empty string and returns 0.
    char buf[LCD_CHARS_PER_ROW + 1];
    if (n < 0)
        n = 0;
    if (n > LCD_CHARS_PER_ROW)
        n = LCD_CHARS_PER_ROW;
    std::memset(buf, c, static_cast<size_t>(n));
    buf[n] = 0;
    lcd_draw_text(row, x, buf);
    return n;
}

// fmt_number with free integer digits, a '.' appended while shorter than w.
int dti_draw_dotted(int row, int x, float v, int decimals, int w)
{
    char buf[FMT_BUF_LEN + 1];
    int len = fmt_number(v, 255, decimals, 0, buf, FMT_BUF_LEN);
    // At most one point is added, without padding to w: "99" with w = 4 becomes "99.". Callers
    // therefore place a unit by the returned count, not by w. The length test leaves room for the
    // point and the terminator.
    if (len < w && len < static_cast<int>(FMT_BUF_LEN)) {
        buf[len++] = '.';
        buf[len] = 0;
    }
    return lcd_draw_text(row, x, buf);
}

// As dti_draw_dotted, but without the added point; n serves just to choose the decimals.
int dti_draw_plain(int row, int x, float v, int n)
{
    return lcd_draw_number(row, x, v, 255, fmt_decimals_for_width(v, n - 2), 0);
}

bool dti_is_ph(uint8_t type)
{
    return type == TYPE_PH || type == TYPE_PH_PNA;
}

bool dti_is_cond(uint8_t type)
{
    return type == TYPE_COND2 || type == TYPE_COND4 || type == TYPE_COND_IND;
}

// Channel B active with an optical oxygen sensor configured.
bool dti_b_optical()
{
    return channel_cfg.active_channel == DTI_CH_B && channel_cfg.sensor_type[DTI_CH_B] == TYPE_O2_OPT;
}

// The same over the edit copies (the monitoring screen's skip).
bool dti_b_optical_edit()
{
    return channel_edit.active_channel == DTI_CH_B && channel_edit.sensor_type[DTI_CH_B] == TYPE_O2_OPT;
}

// The stored setting is inverted: 0 means that the indicator is shown.
bool dti_enabled(uint8_t i)
{
    return cfg_dtk_monitor_enable(i) == 0;
}

// Draws the prefix of the sensor information rows; returns k, its width in
// characters.
int dti_draw_chb(int row, uint8_t lang)
{
    // Four characters are drawn but 1 is returned. The labels start at 6 * (k + 1) = 12, over the
    // trailing spaces.
    if (lang == LANG_RU) {
        lcd_draw_text(row, 0, "B   ");
        return 1;
    }
    return lcd_draw_ui_text(row, 0, 86, 9, lang);
}

// The slope of a pH sensor in its unit at x of row: mV/pH (width 4) or % of
// the theoretical slope (width 5); the unit right after the number.
void dti_draw_ph_slope(int row, int x, float mv_per_ph, float percent)
{
    // The formatters want a position, so the row is turned back into one.
    uint8_t pos = row == 11 ? 0 : 1;
    // Unit 1 is mV/pH, any other value percent. Characters are 6 pixels wide, so the unit starts
    // at x + 6 * n.
    if (cfg_get_slope_unit(DTI_CH_B) == 1) {
        int n = dti_draw_slope(pos, x, mv_per_ph, 4);
        lcd_draw_text(row, x + 6 * n, "mV/pH");
    } else {
        int n = dti_draw_pct(pos, x, percent, 5);
        lcd_draw_text(row, x + 6 * n, "%");
    }
}

// The zero point, by the same scheme as the slope: mV when the offset unit is 1, else pH. The
// caller supplies both values and one of them is drawn.
void dti_draw_ph_zero(int row, int x, float mv, float ph)
{
    uint8_t pos = row == 11 ? 0 : 1;
    if (cfg_get_offset_unit(DTI_CH_B) == 1) {
        int n = dti_draw_mv(pos, x, mv, 5);
        lcd_draw_text(row, x + 6 * n, "mV");
    } else {
        int n = dti_draw_ph(pos, x, ph, 5);
        lcd_draw_text(row, x + 6 * n, "pH");
    }
}

// ---- The cycle-limit setup's cursor -------------------------------------------

const ParamPage& dti_limit_page()
{
    // The three kinds have consecutive pages, 31 to 33.
    return param_pages[DTI_LIMIT_PAGE + dti_limit_kind];
}

// A language without a column in the table falls back to language 0. The mask keeps the field
// index at 0 or 1.
int dti_field_x(const ParamPage& p, int field)
{
    uint8_t lang = dti_lang();
    return p.field_x[lang < NPG_LANGUAGES ? lang : 0][field & 1];
}

// Position p of the cycle-limit setup drawn blinking or plain.
void dti_limit_draw(int p, bool blink)
{
    // A blinking field has to be stopped before its plain text is drawn, or it would go on
    // blinking after the cursor has left.
    if (!blink)
        dti_blink_plain();
    if (p == DTI_LIMIT_ARROW) {
        lcd_draw_scroll_arrow(0, blink ? 1 : 0);
    } else if (p == DTI_LIMIT_ALARM || p == DTI_LIMIT_RELAY) {
        // Positions 6 and 7 become the option screen's fields 2 and 3.
        opt_edit.cursor = static_cast<uint8_t>(p - 4);
        opt_draw_field(opt_edit, p - 4, blink);
    } else if (p >= 0 && p < 6) {
        // Three characters to a field: position 4 is field 1, character 1.
        int f = p / 3;
        int x = dti_field_x(dti_limit_page(), f);
        if (blink)
            lcd_draw_edit_char(11, x, npg_fields[f].text, p % 3, 1);
        else
            lcd_draw_text(11, x, npg_fields[f].text);
    }
}

int dti_limit_next(int p, int dir)
{
    // Steps around the ring 0 to 8. The autoclave setup has no second number, so its positions 3
    // to 5 are passed over: from 2 forward to 6, from 6 back to 2.
    do {
        p += dir;
        if (p > DTI_LIMIT_ARROW)
            p = 0;
        if (p < 0)
            p = DTI_LIMIT_ARROW;
    } while (dti_limit_kind == 2 && p >= 3 && p <= 5);
    return p;
}


// ---- Transfer ratio ---------------------------------------------------------

const ParamPage& dti_transfer_page()
{
    return param_pages[DTI_TRANSFER_PAGE];
}

int dti_freq_x()
{
    uint8_t lang = dti_lang();
    return option_screens[DTI_TRANSFER_SCREEN].value_x[lang < OPT_LANGUAGES ? lang : 0][2];
}

// Positions 0 to 2 are the characters of the ratio, 3 the frequency, 4 the arrow.
void dti_transfer_draw(int p, bool blink)
{
    if (!blink)
        dti_blink_plain();
    if (p == DTI_TRANSFER_ARROW) {
        lcd_draw_scroll_arrow(0, blink ? 1 : 0);
    } else if (p == DTI_TRANSFER_FREQ) {
        const char* f = ind_excitation_edit.frequency ? "10" : "5";
        // Six characters are cleared, since "5 KHz" is one shorter than "10 KHz" and would leave
        // its last letter behind.
        lcd_clear_rect(12, dti_freq_x(), 36);  // "10 KHz" or "5 KHz"
        if (blink)
            lcd_draw_text_blinking(12, dti_freq_x(), f);
        else
            lcd_draw_text(12, dti_freq_x(), f);
        // The unit follows the number, 6 or 12 pixels on, and is drawn apart from it so that the
        // number alone blinks.
        lcd_draw_text(12, dti_freq_x() + 6 * static_cast<int>(std::strlen(f)), " KHz");
    } else if (p >= 0 && p < 3) {
        int x = dti_field_x(dti_transfer_page(), 0);
        if (blink)
            lcd_draw_edit_char(11, x, npg_fields[0].text, p, 1);
        else
            lcd_draw_text(11, x, npg_fields[0].text);
    }
}

// Field 0 written as an integer of three digits.
void dti_set_integer_field(NumField& f, float v)
{
    std::memset(&f, 0, sizeof f);
    f.point = NPG_NO_POINT;
    f.unit_index = NPG_NO_UNIT_INDEX;
    // Rounds half up and keeps the result within three digits. The values passed here are the
    // ratio limits, which give "001" and "300".
    uint32_t n = v < 0.0f ? 0u : static_cast<uint32_t>(v + 0.5f);
    if (n > 999)
        n = 999;
    std::snprintf(f.text, sizeof f.text, "%03u", static_cast<unsigned>(n));
}

// An empty field still needs its "no point" and "no unit" markers, so they are set after the zero
// fill.
void dti_clear_field(NumField& f)
{
    std::memset(&f, 0, sizeof f);
    f.point = NPG_NO_POINT;
    f.unit_index = NPG_NO_UNIT_INDEX;
}

}  // namespace

// ---- The generator -------------------------------------------------------------

void dti_rand_seed(uint32_t seed)
{
    dti_rand_state = seed;
}

// Returns 0 to 32767 from the built-in generator. An outside source is clamped to 0 to
// DTI_RAND_MAX instead.
int dti_rand()
{
    if (dti_rand_source) {
        int v = dti_rand_source();
        return v < 0 ? 0 : (v > DTI_RAND_MAX ? DTI_RAND_MAX : v);
    }
    // A linear congruential step; the unsigned arithmetic wraps modulo 2^32 by design. The result
    // is taken from bits 16 to 30, because the low bits of such a generator repeat after short
    // periods.
    dti_rand_state = dti_rand_state * 1103515245u + 12345u;
    return static_cast<int>((dti_rand_state >> 16) & 0x7FFF);
}

// ---- Formatters ------------------------------------------------------------------

int dti_draw_value6(uint8_t pos, int x, float v)
{
    int row = dti_row(pos);
    // Index 2 is the blank prefix, the starting point for the autorange call.
    uint8_t prefix = 2;
    float s = mdsp_autorange_signed_kind(v, prefix, 1, 7);
    // Written as a negated comparison so that a value that is not a number also ends in asterisks.
    // The formatters below do the same: '*' stands for too high or not a number, '_' for too low.
    // Neither run gets a prefix letter.
    if (!(s <= 1000000.0f))
        return dti_draw_run(row, x, '*', 6);
    if (s < -100000.0f)
        return dti_draw_run(row, x, '_', 6);
    // From 99999.5 upwards the number rounds to six digits and has no room for decimals.
    int decimals = s + 0.5f >= 100000.0f ? 0 : fmt_decimals_for_width(s, 4);
    int n = dti_draw_dotted(row, x, s, decimals, 6);
    // The letter has a fixed place after six character cells, however short the number is, and is
    // not part of the returned count.
    lcd_draw_text(row, x + 36, DTI_PREFIX[prefix < 6 ? prefix : 5]);
    return n;
}

// The limit is 99.95 because at one decimal that value would round to 100.0 and need another
// character.
int dti_draw_slope(uint8_t pos, int x, float v, int w)
{
    int row = dti_row(pos);
    if (!(v <= 99.95f))
        return dti_draw_run(row, x, '*', w);
    if (v < -99.95f)
        return dti_draw_run(row, x, '_', w);
    return dti_draw_dotted(row, x, v, fmt_decimals_for_width(v, w - 2), w);
}

int dti_draw_pct(uint8_t pos, int x, float v, int w)
{
    int row = dti_row(pos);
    if (!(v <= 110.0f))
        return dti_draw_run(row, x, '*', w);
    if (v < -110.0f)
        return dti_draw_run(row, x, '_', w);
    // From -99.5 downwards the value rounds to three digits and a sign, so the decimals are
    // dropped: -99.7 is written as -100.
    int decimals = v - 0.5f <= -100.0f ? 0 : fmt_decimals_for_width(v, w - 2);
    return dti_draw_dotted(row, x, v, decimals, w);
}

// Outside the pH scale of 0 to 14 the field is filled with n marks.
int dti_draw_ph(uint8_t pos, int x, float v, int n)
{
    int row = dti_row(pos);
    if (!(v <= 14.0f))
        return dti_draw_run(row, x, '*', n);
    if (v < 0.0f)
        return dti_draw_run(row, x, '_', n);
    return dti_draw_plain(row, x, v, n);
}

// The limits are uneven because the sign takes a character: "999.9" and "-99.9" both fill five.
int dti_draw_mv(uint8_t pos, int x, float v, int n)
{
    int row = dti_row(pos);
    if (!(v <= 999.9f))
        return dti_draw_run(row, x, '*', n);
    if (v < -99.9f)
        return dti_draw_run(row, x, '_', n);
    return dti_draw_plain(row, x, v, n);
}

// For quantities that are negative by nature, such as the oxygen slope, so zero already counts as
// too high.
int dti_draw_neg(uint8_t pos, int x, float v, int w)
{
    int row = dti_row(pos);
    if (!(v < 0.0f))  // zero, positive or not a number
        return dti_draw_run(row, x, '*', w);
    // A narrow field has no room for decimals, and -999.44 is still written as -999 where -999.5
    // would round to -1000.
    if (v < (w < 5 ? -999.44f : -999.91f))
        return dti_draw_run(row, x, '_', w);
    return dti_draw_dotted(row, x, v, fmt_decimals_for_width(v, w - 2), w);
}

// The lower limit depends on n and the upper one does not, since a minus sign takes one of the
// characters.
int dti_draw_small(uint8_t pos, int x, float v, int n)
{
    int row = dti_row(pos);
    if (!(v <= 9.9905f))
        return dti_draw_run(row, x, '*', n);
    if (v < (n < 5 ? -9.95f : -9.9905f))
        return dti_draw_run(row, x, '_', n);
    return dti_draw_plain(row, x, v, n);
}

// Takes the row itself, unlike the formatters above. The decimals are fixed at two, so n sets just
// the length of the overflow marks: 5.00 takes four characters and 12.34 five.
int dti_draw_pct2(int row, int x, float v, int n)
{
    if (!(v < 99.99f))
        return dti_draw_run(row, x, '*', n);
    if (v < -99.99f)
        return dti_draw_run(row, x, '_', n);
    return lcd_draw_number(row, x, v, 255, 2, 0);
}

// ---- Sensor information ------------------------------------------------------------

void dti_show_sensor_info(uint8_t page)
{
    dti_page = page;
    dti_clear_rows();
    uint8_t lang = dti_lang();
    int k = dti_draw_chb(11, lang);
    dti_draw_chb(12, lang);
    char buf[16];
    // Page 2 shows type and calibration date; any other page shows serial and part number.
    if (page == 2) {
        lcd_draw_ui_text(11, 6 * (k + 1), 84, 12, lang);  // "Type:"
        lcd_draw_text(11, 6 * k + 60, "Vexal");
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(sensor_model_id[DTI_CH_B] & 0xFFFFu));
        // Joins on to the name without a gap: five characters from 6k + 60 end at 6k + 90.
        lcd_draw_text(11, 6 * k + 90, buf);
        // Uses the type the sensor reports, not the configured one.
        if (svc_detected_type(DTI_CH_B) == TYPE_O2_OPT)
            lcd_draw_text(11, 132, "i");
        lcd_draw_ui_text(12, 6 * (k + 1), 84, 13, lang);  // "Cal Date:"
        // Eight characters and the terminator, empty until it is filled.
        char date[9] = {};
        svc_sensor_cal_date_text(DTI_CH_B, 0, date);
        lcd_draw_text(12, 6 * k + (lang == LANG_RU ? 66 : 60), date);
    } else {
        lcd_draw_ui_text(11, 6 * (k + 1), 84, 14, lang);  // "Serial-No."
        uint32_t serial = svc_sensor_serial(DTI_CH_B);
        // Both lengths end at the same column: seven digits from 72 and eight from 66 both reach
        // 114, plus 6k.
        if (serial < 10000000u) {
            std::snprintf(buf, sizeof buf, "%07u", static_cast<unsigned>(serial));
            lcd_draw_text(11, 6 * k + 72, buf);
        } else if (serial < 100000000u) {
            std::snprintf(buf, sizeof buf, "%08u", static_cast<unsigned>(serial));
            lcd_draw_text(11, 6 * k + 66, buf);
        } else {
            // Nine digits or more (an erased sensor memory reads 4294967295)
            // do not fit the eight-digit field.
            dti_draw_run(11, 6 * k + 66, '*', 8);
        }
        lcd_draw_ui_text(12, 6 * (k + 1), 84, 15, lang);  // "Part-No."
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(DTI_PART_NUMBER));
        lcd_draw_text(12, 6 * k + 66, buf);
    }
    lcd_draw_scroll_arrow(0, 1);
}

// Returns the event to go on with, or -1 when the screen stays. UP and DOWN both swap pages 2 and
// 3.
int32_t dti_sensor_info_key(EventCode event)
{
    switch (event) {
    case EV_ENTER:
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    case EV_UP:
        dti_page = dti_page > 2 ? 2 : static_cast<uint8_t>(dti_page + 1);
        break;
    case EV_DOWN:
        dti_page = dti_page < 3 ? 3 : static_cast<uint8_t>(dti_page - 1);
        break;
    default:
        return -1;
    }
    dti_show_sensor_info(dti_page);
    return -1;
}

// ---- Calibration history ---------------------------------------------------------------

void dti_show_cal_history(uint8_t entry)
{
    // Entries run from 0 to 5; anything above restarts at 0.
    if (entry > 5)
        entry = 0;
    dti_page = entry;
    dti_clear_rows();
    uint8_t lang = dti_lang();
    const char* date = "08/01/01";
    lcd_draw_ui_text(11, 0, 82, entry, lang);
    lcd_draw_text(11, 30, date);
    uint8_t type = channel_cfg.sensor_type[DTI_CH_B];
    // The pH types need the whole lower row for slope and zero point, so the entry label and date
    // stand once. The other types repeat them in the lower row and put their values to the right.
    if (dti_is_ph(type)) {
        lcd_draw_ui_text(12, 0, 90, 2, lang);   // "S="
        lcd_draw_ui_text(12, 72, 90, 3, lang);  // "Z="
        dti_draw_ph_slope(12, 12, 59.16f, 100.0f);
        dti_draw_ph_zero(12, 84, -7.0f, 7.0f);
    } else if (dti_is_cond(type)) {
        lcd_draw_ui_text(12, 0, 82, entry, lang);
        lcd_draw_text(12, 30, date);
        lcd_draw_ui_text(11, 84, 90, 6, lang);  // "M="
        dti_draw_value6(0, 96, 1.0f);
        lcd_draw_ui_text(12, 84, 90, 7, lang);  // "A="
        dti_draw_value6(1, 96, 0.0f);
    } else if (type == TYPE_O2_HI || type == TYPE_O2_LO) {
        lcd_draw_ui_text(12, 0, 82, entry, lang);
        lcd_draw_text(12, 30, date);
        lcd_draw_ui_text(11, 84, 90, 3, lang);  // "Z="
        // Five characters from 96 end at 126, where the unit begins.
        dti_draw_small(0, 96, 0.0f, 5);
        lcd_draw_text(11, 126, "nA");
        lcd_draw_ui_text(12, 84, 90, 2, lang);  // "S="
        dti_draw_neg(1, 96, type == TYPE_O2_HI ? -70.0f : -350.0f, 5);
        lcd_draw_text(12, 126, "nA");
    } else if (type == TYPE_O2_OPT) {
        lcd_draw_ui_text(12, 0, 82, entry, lang);
        lcd_draw_text(12, 30, date);
        lcd_draw_ui_text(11, 84, 90, 11, lang);  // "P100="
        dti_draw_pct2(11, 114, static_cast<float>(dti_rand() / 1000), 4);
        lcd_draw_ui_text(12, 84, 90, 12, lang);  // "P0="
        dti_draw_pct2(12, 102, static_cast<float>(dti_rand() / 1000), 4);
    }
    lcd_draw_scroll_arrow(0, 1);
}

// Steps through the six entries as a ring: UP from 5 gives 0, DOWN from 0 gives 5.
int32_t dti_cal_history_key(EventCode event)
{
    switch (event) {
    case EV_ENTER:
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    case EV_UP:
        dti_page = dti_page >= 5 ? 0 : static_cast<uint8_t>(dti_page + 1);
        break;
    case EV_DOWN:
        dti_page = dti_page == 0 || dti_page > 5 ? 5 : static_cast<uint8_t>(dti_page - 1);
        break;
    default:
        return -1;
    }
    svc_cal_hist_present(DTI_CH_B, dti_page);  // every entry is present
    dti_show_cal_history(dti_page);
    return -1;
}

// ---- Cycle counters ------------------------------------------------------------------

void dti_show_cycles(uint8_t kind, uint8_t channel)
{
    dti_clear_rows();
    uint8_t lang = dti_lang();
    uint32_t limit, count;
    switch (kind) {
    case 0:
        limit = svc_cip_limit(channel);
        count = svc_cip_count(channel);
        break;
    case 1:
        limit = svc_sip_limit(channel);
        count = svc_sip_count(channel);
        break;
    default:
        // An unknown kind is treated as autoclave. Storing 2 makes the layout tests below agree
        // with the counters read here.
        kind = 2;
        limit = svc_autoclave_limit(channel);
        count = svc_autoclave_count(channel);
        break;
    }
    if (kind < 2) {
        lcd_draw_ui_text(12, 0, 88, static_cast<uint8_t>(6 + kind), lang);
    } else {
        lcd_draw_ui_text(11, 0, 88, 8, lang);   // "ChB AutoClave"
        lcd_draw_ui_text(12, 0, 84, 10, lang);  // "Cycles"
    }
    char of[TXT_BUF_LEN];
    // The text is cut to two characters to keep the line at eight: three for the count, two here,
    // three for the limit.
    txt_copy(txt_offset(90, 8, lang), of);
    of[2] = 0;
    char text[48];
    char c[8];
    // The count is left-aligned and the limit right-aligned, so 7 of 50 is written as "7  ", the
    // two letters and " 50". A count above 999 shows asterisks; the remainder keeps the limit to
    // three digits.
    if (count > 999)
        std::snprintf(c, sizeof c, "***");
    else
        std::snprintf(c, sizeof c, "%-3u", static_cast<unsigned>(count));
    std::snprintf(text, sizeof text, "%s%s%3u", c, of, static_cast<unsigned>(limit % 1000));
    lcd_draw_text(12, kind < 2 ? 90 : 48, text);
    lcd_draw_scroll_arrow(0, 1);
}

// ---- Monitoring ----------------------------------------------------------------------

uint8_t dti_first_indicator()
{
    // Returns the first enabled indicator: 0 lifetime, 1 maintenance, 2 adaptation, or 3 if there
    // is none. Maintenance is passed over for optical oxygen.
    bool skip_maint = dti_b_optical_edit();
    for (uint8_t i = 0; i < 3; ++i) {
        if (i == 1 && skip_maint)
            continue;
        if (dti_enabled(i))
            return i;
    }
    return 3;
}

void dti_show_monitor(uint8_t channel, uint8_t indicator)
{
    // Page 3 is the one without a bar; larger numbers land there too.
    if (indicator > 3)
        indicator = 3;
    dti_page = indicator;
    dti_clear_rows();
    float value = 0.0f;
    switch (indicator) {
    case 0:
        value = svc_lifetime_percent(channel);
        break;
    case 1:
        value = svc_maint_percent(channel);
        break;
    case 2:
        value = svc_adapt_percent(channel);
        break;
    default:
        break;
    }
    if (value > 100.0f)
        value = 100.0f;
    mdsp_draw_life_line(channel, indicator, indicator == 3 ? 1 : 0);
    if (indicator < 3) {
        // A value that is not a number passes the upper clamp unchanged and is caught here,
        // together with negative ones. The conversion to int then gets 0 to 100, and the text
        // stays within four characters.
        if (!(value >= 0.0f))
            value = 0.0f;
        int filled = static_cast<int>(value + 0.5f);
        lcd_draw_bar(12, filled);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%3d%%", filled);
        lcd_draw_text(12, 114, buf);
    }
    lcd_draw_scroll_arrow(0, 1);
}

// Moves through pages 0 to 3 as a ring, leaving out disabled indicators and, for optical oxygen,
// maintenance. Page 3 needs no enabling, so there is a page to land on even with every indicator
// disabled.
int32_t dti_monitor_key(EventCode event)
{
    int i = dti_page;
    bool opt = dti_b_optical();
    switch (event) {
    case EV_ENTER:
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    case EV_UP: {
        // The search starts at the next indicator, or at 0 from page 3. From page 2 it starts at
        // 3, so the loop does not run and page 3 follows.
        int start = i <= 2 ? i + 1 : 0;
        if (i == 0 && opt)
            start = 2;
        int next = 3;
        for (int n = start; n < 3; ++n) {
            if (n == 1 && opt)
                continue;
            if (dti_enabled(static_cast<uint8_t>(n))) {
                next = n;
                break;
            }
        }
        i = next;
        break;
    }
    case EV_DOWN: {
        if (i == 0) {
            i = 3;
            break;
        }
        int n = (i == 2 && opt) ? 0 : i - 1;
        // Walks down past indicators that are not shown; with 1 disabled, page 2 leads to 0. The
        // walk ends at 0 without testing whether that one is enabled.
        while (n > 0 && (!dti_enabled(static_cast<uint8_t>(n)) || (n == 1 && opt)))
            --n;
        i = n;
        break;
    }
    default:
        return -1;
    }
    dti_show_monitor(DTI_CH_B, static_cast<uint8_t>(i));
    return -1;
}

// ---- Maximum temperature ------------------------------------------------------------

namespace {

void dti_draw_max_temp_row(uint8_t channel)
{
    float t = svc_max_temp(channel);
    // Decided by the configured channel B, not by the channel passed in. It selects the label, the
    // column of the value and whether a date follows.
    bool opt = dti_b_optical();
    lcd_draw_text(12, 0, opt ? "Tspot =" : "Tmax");
    char num[FMT_BUF_LEN];
    int len = fmt_number(t, 255, fmt_decimals_for_width(t, 2), 0, num, sizeof num);
    char buf[FMT_BUF_LEN + 4];
    // Short numbers are padded on the left to four characters, so that the unit keeps its place.
    std::snprintf(buf, sizeof buf, "%*s@C", len < 4 ? 4 : len, num);
    lcd_draw_text(12, opt ? 48 : 30, buf);
    if (!opt) {
        char date[9] = {};
        svc_max_temp_date_text(channel, date);
        lcd_draw_text(12, 72, date);
    }
}

}  // namespace

void dti_show_max_temp(uint8_t channel)
{
    dti_clear_rows();
    lcd_draw_ui_text(11, 0, 20, 5, dti_lang());  // "ChB Max. Temperature"
    dti_draw_max_temp_row(channel);
    lcd_draw_scroll_arrow(0, 1);
}

// Redraws the value row alone. The heading and the arrow remain from dti_show_max_temp, which must
// have run before.
void dti_refresh_max_temp(uint8_t channel)
{
    lcd_clear_rect(12, 0, 138);
    dti_draw_max_temp_row(channel);
}

// ---- Cycle-limit setup -----------------------------------------------------------------

void dti_show_cycle_limits(uint8_t kind, uint8_t arrow)
{
    dti_limit_kind = kind > 2 ? 2 : kind;
    dti_clear_field(npg_fields[0]);
    dti_clear_field(npg_fields[1]);
    npg_cursor = 0;
    dti_clear_rows();
    opt_show(static_cast<uint8_t>(DTI_LIMIT_SCREEN + dti_limit_kind), 0);
    npg_show(static_cast<uint8_t>(DTI_LIMIT_PAGE + dti_limit_kind), 0);
    // Set again after npg_show, so that the position starts at 0 whatever that call left in it.
    npg_cursor = 0;
    npg_field = 0;
    // With arrow set, the screen comes up with the cursor on the arrow instead of the first
    // character; EV_RESUME uses this.
    if (arrow) {
        dti_blink_plain();
        lcd_draw_scroll_arrow(0, 1);
        npg_cursor = DTI_LIMIT_ARROW;
    } else {
        lcd_draw_scroll_arrow(0, 0);
        dti_limit_draw(0, true);
    }
}

// On this screen npg_cursor counts through numbers, options and arrow together. The arrow keys go
// to the numeric editor below 6 and to the option editor for 6 and 7, and do nothing on the arrow.
int32_t dti_cycle_limits_key(EventCode event)
{
    int p = npg_cursor;
    if (p < 0 || p > DTI_LIMIT_ARROW)
        p = 0;
    switch (event) {
    case EV_NEXT_FIELD:
    case EV_PREV_FIELD:
        // The old position is drawn plain before the new one starts to blink, because both use the
        // same blink record.
        dti_limit_draw(p, false);
        p = dti_limit_next(p, event == EV_NEXT_FIELD ? 1 : -1);
        npg_cursor = p;
        dti_limit_draw(p, true);
        return -1;
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD:
        if (p < 6) {
            float values[2];
            npg_cursor = p;
            npg_field = 0;
            npg_key_numeric(event, values);
        } else if (p < DTI_LIMIT_ARROW) {
            opt_edit.cursor = static_cast<uint8_t>(p - 4);
            opt_key(event, opt_edit);
        }
        return -1;
    case EV_RESUME:
        dti_show_cycle_limits(dti_limit_kind, 1);
        return -1;
    case EV_ENTER:
        break;
    default:
        return -1;
    }

    bool on_arrow = p == DTI_LIMIT_ARROW;
    // Records how the screen was left. The relay branch below returns the same event in both
    // cases, so the difference is kept here.
    opt_last_key = on_arrow ? OPT_LAST_ARROW : OPT_LAST_FIELD;
    // The autoclave page has one number; the second is passed as 0 and not checked.
    float values[2] = {npg_field_value(0), dti_limit_kind < 2 ? npg_field_value(1) : 0.0f};
    opt_commit(opt_edit);
    // The negated comparison also rejects a value that is not a number.
    if (!(values[0] <= DTI_LIMIT_MAX) || values[0] < 0.0f) {
        npg_msg_error(5);  // "Invalid Max. Value"
        return -1;
    }
    // The kind is tested first because it indexes the limits, which have two entries.
    if (dti_limit_kind < 2
        && (!(values[1] >= DTI_TEMP_LOW[dti_limit_kind]) || values[1] > DTI_TEMP_HIGH[dti_limit_kind])) {
        npg_msg_error(6);  // "Invalid Value"
        return -1;
    }
    // Reached after both checks, so a rejected number is not applied.
    npg_apply(ST_PARAM_PAGE, static_cast<uint8_t>(DTI_LIMIT_PAGE + dti_limit_kind), values);
    uint8_t relay = opt_edit.value[3];
    // A relay already used by a PID controller or an analog output leads to the stop-relay event,
    // unless the limit is 0. The origin tells that screen which setup it was called from.
    if ((cfg_relay_used_by_pid(relay) || cfg_relay_used_by_aout(relay)) && values[0] > 0.1f) {
        opt_origin = static_cast<uint8_t>(DTI_LIMIT_SCREEN + dti_limit_kind);
        return static_cast<int32_t>(EV_OPT50_STOP_RELAY);
    }
    return static_cast<int32_t>(on_arrow ? EV_BACK : EV_SAVE_CHANGES);
}

// ---- Transfer ratio ------------------------------------------------------------------

void dti_show_transfer(uint8_t arrow)
{
    dti_clear_field(npg_fields[0]);
    npg_cursor = 0;
    dti_clear_rows();
    opt_show(DTI_TRANSFER_SCREEN, 0);
    npg_show(DTI_TRANSFER_PAGE, 0);
    npg_cursor = 0;
    npg_field = 0;
    if (arrow) {
        dti_blink_plain();
        lcd_draw_scroll_arrow(0, 1);
        npg_cursor = DTI_TRANSFER_ARROW;
    } else {
        lcd_draw_scroll_arrow(0, 0);
        dti_transfer_draw(0, true);
    }
}

// Positions run as a ring from 0 to 4, and one outside it restarts at 0. ENTER on the arrow and
// ENTER on a field follow different paths.
int32_t dti_transfer_key(EventCode event)
{
    int p = npg_cursor;
    if (p < 0 || p > DTI_TRANSFER_ARROW)
        p = 0;
    switch (event) {
    case EV_NEXT_FIELD:
    case EV_PREV_FIELD:
        dti_transfer_draw(p, false);
        p += event == EV_NEXT_FIELD ? 1 : -1;
        if (p > DTI_TRANSFER_ARROW)
            p = 0;
        if (p < 0)
            p = DTI_TRANSFER_ARROW;
        npg_cursor = p;
        dti_transfer_draw(p, true);
        return -1;
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD:
        if (p < DTI_TRANSFER_FREQ) {
            float values[2];
            npg_field = 0;
            npg_key_numeric(event, values);
        } else if (p == DTI_TRANSFER_FREQ) {
            // The toggle acts on the edit copy at once, without waiting for ENTER.
            ind_excitation_edit.frequency = ind_excitation_edit.frequency ? 0 : 1;
            dti_transfer_draw(p, true);
        }
        return -1;
    case EV_ENTER:
        break;
    default:
        return -1;
    }
    // Leaves before the range check and the commit, so a ratio typed just before is not applied on
    // this path.
    if (p == DTI_TRANSFER_ARROW)
        return static_cast<int32_t>(EV_OPT71_SENSOR_MODEL);
    float values[2] = {npg_field_value(0), 0.0f};
    // A ratio out of range is replaced by the nearest limit and shown again: 350 becomes "300",
    // and 0 or a value that is not a number "001". The screen stays, and another ENTER is needed
    // to apply it.
    if (!(values[0] >= DTI_RATIO_MIN) || values[0] > DTI_RATIO_MAX) {
        float v = values[0] > DTI_RATIO_MAX ? DTI_RATIO_MAX : DTI_RATIO_MIN;
        dti_blink_plain();
        dti_set_integer_field(npg_fields[0], v);
        npg_cursor = 0;
        npg_field = 0;
        int x = dti_field_x(dti_transfer_page(), 0);
        lcd_clear_rect(11, x, 18);
        lcd_draw_text(11, x, npg_fields[0].text);
        lcd_draw_edit_char(11, x, npg_fields[0].text, 0, 1);
        return -1;
    }
    // Options and ratio are stored together, after the ratio has passed.
    opt_commit(opt_edit);
    npg_apply(ST_PARAM_PAGE, DTI_TRANSFER_PAGE, values);
    return static_cast<int32_t>(opt_from_quick_setup() ? EV_OPEN_CAL_EDIT_SETUP : EV_OPEN_LINE_SETUP);
}

// ---- Calibration Data ------------------------------------------------------------------

namespace {

// The channel last shown, remembered for the page and key functions, which do not receive one.
uint8_t dti_cal_channel = 0;

}  // namespace

void dti_show_cal_data(uint8_t channel)
{
    // Keeps the channel at 0 or 1, as it indexes the configuration arrays.
    channel &= 1;
    dti_cal_channel = channel;
    dti_cal_data_page = 0;
    uint8_t type = channel_cfg.sensor_type[channel];
    // Shifts the right column by one character for slopes in mV/pH. Four digits from 30 and the
    // five-letter unit end at 84, just where that column would begin; with "%" the text ends at
    // 66.
    int e = (dti_is_ph(type) && cfg_get_slope_unit(channel) == 1) ? 6 : 0;
    dti_clear_rows();
    uint8_t lang = dti_lang();
    lcd_draw_ui_text(11, 0, 60, channel, lang);
    // Optical oxygen has its two values in the upper row and returns here, without slope, offset
    // or temperature.
    if (channel == DTI_CH_B && dti_b_optical()) {
        lcd_draw_text(11, 6, "P");
        lcd_draw_ui_text(11, 18, 90, 11, lang);  // "P100="
        dti_draw_pct2(11, 48, static_cast<float>(dti_rand() / 100), 4);
        lcd_draw_ui_text(11, 84, 90, 12, lang);  // "P0="
        dti_draw_pct2(11, 102, static_cast<float>(dti_rand() / 100), 4);
        return;
    }
    lcd_draw_ui_text(12, 0, 60, channel, lang);
    lcd_draw_text(11, 6, "P");
    lcd_draw_text(12, 6, "S");
    bool cond = type == TYPE_COND2 || type == TYPE_COND4 || type == TYPE_COND_IND;
    lcd_draw_ui_text(11, 18, 90, cond ? 6 : 2, lang);
    lcd_draw_ui_text(11, e + 84, 90, cond ? 7 : 3, lang);
    // The lower row is the temperature calibration, labelled as multiplier and adder for every
    // type that gets this far.
    lcd_draw_ui_text(12, 18, 90, 6, lang);
    lcd_draw_ui_text(12, e + 84, 90, 7, lang);

    int status = 0;
    // The mask keeps the table index within 0 to 15.
    uint8_t q = cal_quantity_by_type[type & 15];
    float slope = svc_get_float(channel, SETTING_SLOPE, q, status);
    float offset = svc_get_float(channel, SETTING_OFFSET, q, status);
    float t_slope = svc_get_float(channel, SETTING_SLOPE, CALQ_TEMPERATURE, status);
    float t_offset = svc_get_float(channel, SETTING_OFFSET, CALQ_TEMPERATURE, status);
    if (dti_is_ph(type)) {
        if (cfg_get_slope_unit(channel) == 1) {
            int n = dti_draw_slope(0, 30, slope, 4);
            lcd_draw_text(11, 30 + 6 * n, "mV/pH");
        } else {
            int n = dti_draw_pct(0, 30, slope, 5);
            lcd_draw_text(11, 30 + 6 * n, "%");
        }
        if (cfg_get_offset_unit(channel) == 1) {
            int n = dti_draw_mv(0, e + 96, offset, 5);
            lcd_draw_text(11, e + 96 + 6 * n, "mV");
        } else {
            int n = dti_draw_ph(0, e + 96, offset, 5);
            lcd_draw_text(11, e + 96 + 6 * n, "pH");
        }
    } else if (type == TYPE_O2_HI || type == TYPE_O2_LO) {
        // The units have fixed places, six characters after the numbers at 30 and 96, because both
        // numbers are drawn with width 6.
        lcd_draw_text(11, 66, "nA");
        lcd_draw_text(11, 132, "nA");
        dti_draw_neg(0, 30, slope, 6);
        dti_draw_small(0, 96, offset, 6);
    } else {
        dti_draw_value6(0, 30, slope);
        dti_draw_value6(0, 96 + e, offset);
    }
    dti_draw_value6(1, 30, t_slope);
    dti_draw_value6(1, 96 + e, t_offset);
}

// Wraps the page after a step in either direction: 2 becomes 0 and -1 becomes 1.
void dti_show_cal_page()
{
    if (dti_cal_data_page > 1)
        dti_cal_data_page = 0;
    if (dti_cal_data_page < 0)
        dti_cal_data_page = 1;
    // Page 1 replaces just the lower row with the ORP offset, so the upper row of page 0 remains
    // above it. Going back redraws both rows.
    if (dti_cal_data_page == 1) {
        lcd_blink.active = 0;
        lcd_clear_rect(12, 0, 145);
        lcd_draw_text(12, 0, "Offset");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(svc_orp_offset(dti_cal_channel)));
        int n = lcd_draw_text(12, 42, buf);
        lcd_draw_text(12, 42 + 6 * n, "mV");
    } else {
        dti_show_cal_data(dti_cal_channel);
    }
}

int32_t dti_cal_data_key(EventCode event)
{
    if (event == EV_ENTER)
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    uint8_t ch = dti_cal_channel;
    // Only a pH sensor on the active channel has a second page. Elsewhere ENTER is the one key
    // with an effect.
    if (!dti_is_ph(channel_cfg.sensor_type[ch]) || ch != channel_cfg.active_channel)
        return -1;
    int step = 0;
    if (event == EV_UP || event == EV_UP_HELD)
        step = 1;
    else if (event == EV_DOWN || event == EV_DOWN_HELD)
        step = -1;
    else
        return -1;
    // On the other channel the page is not moved, and the call below redraws the current one.
    if (channel_cfg.active_channel == DTI_CH_B)
        dti_cal_data_page = static_cast<int8_t>(dti_cal_data_page + step);
    dti_show_cal_page();
    return -1;
}
