// Parameter pages: the table lookups, drawing a page, the field editors and
// ENTER with its storing, the password rules and the message boxes.
//
// The password pages, the names, the date and time and the concentration
// table open and store here; the pages of the output and measurement groups
// take their values, storing, scaled fields and editors from
// ui/npg_pages.cpp. The units of the scaled fields are here too: their
// sets, the autoscale to a measurement line's unit and the reading back
// into base units.
#include "ui/npg.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "data/menu_tables.h"
#include "outputs/ao.h"
#include "services/acc.h"
#include "services/fmt.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/mth.h"
#include "services/rtc.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_conc.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/cpe.h"
#include "ui/mdsp.h"
#include "ui/menu.h"
#include "ui/npg_pages.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

NumField npg_fields[2];
const ParamPage* npg_page = &param_pages[0];
int32_t npg_cursor = 0;
uint8_t npg_field = 0;
uint8_t npg_seq_index = 0;
uint8_t npg_aout_numbers[2] = {0, 1};
uint8_t npg_choice[2] = {0, 0};
uint8_t npg_pw_action = NPG_PW_ADMIN;
uint8_t npg_sp_type = 0;
uint32_t npg_pw_repeat = 0;
uint8_t conc_row = 0;
uint8_t temp_row = 0;
uint8_t cond_row = 0;

namespace {

static_assert(UI_PAGE_CODES == NPG_PAGES, "one opening code per page");

constexpr uint8_t NPG_ITEM_X[NPG_LANGUAGES] = {12, 12, 12, 12, 12, 12, 24, 12};
constexpr uint8_t NPG_SWITCH_X[NPG_LANGUAGES] = {72, 72, 78, 72, 78, 78, 78, 60};
constexpr int NPG_OUTPUT_NUMBER_X = 24;  // the output number of pages 14, 15

// The cursor sequences: positions (cursor, field) in order; the last one is
// the arrow.
struct SeqTable {
    uint8_t first_page;
    uint8_t last_page;
    uint8_t count;
    NpgSeqStep steps[14];
};

const SeqTable npg_seq_tables[] = {
    {11, 11, 9, {{-1, 0}, {0, 0}, {1, 0}, {3, 0}, {-1, 1}, {0, 1}, {1, 1}, {3, 1}, {20, 1}}},
    {13, 14, 14,
     {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
      {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {20, 1}}},
    {15, 15, 7, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {20, 1}}},
    {16, 16, 8, {{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {20, 1}}},
    {17, 17, 7, {{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {20, 1}}},
    {24, 26, 13,
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
      {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {20, 1}}},
    {27, 27, 2, {{-1, 1}, {20, 1}}},
};

// The values the shown page opened with: a field still showing '*' (its
// value did not fit) reads as this value.
float npg_open_values[2] = {0.0f, 0.0f};
// Column of page 1's polarity choice, after "Relay State =".
int npg_choice_x = 0;

bool npg_is(uint8_t page, std::initializer_list<uint8_t> pages)
{
    for (uint8_t p : pages)
        if (p == page)
            return true;
    return false;
}

uint8_t npg_lang()
{
    return cfg_language();
}

uint8_t npg_id()
{
    return npg_page->id;
}

int npg_len(int field)
{
    return npg_page->length[field & 1];
}

int npg_row(int field)
{
    if (npg_id() == PG_CIP || npg_id() == PG_SIP)
        return 11;
    return 11 + (field & 1);
}

int npg_x(int field)
{
    return npg_page->field_x[npg_lang()][field & 1];
}

int npg_text_width(uint8_t group, uint8_t item)
{
    char buf[TXT_BUF_LEN];
    return 6 * txt_copy(txt_offset(group, item, npg_lang()), buf);
}

// The pages run inside Quick Setup: the menu shown last is the top MENU list.
bool npg_quick_setup()
{
    return menu_last_id == MN_MAIN;
}

// The concentration table being edited: its counts (read within 2..5), the
// rows of the pages (a row past the table reads as its last one) and the
// factors of the conductivity prefixes " ", "m" and micro.
const ConcTable& npg_tab()
{
    return conc_table_edit;
}

int npg_conc_count(uint8_t n)
{
    return n < CONC_POINTS_MIN ? CONC_POINTS_MIN : n > CONC_POINTS_MAX ? CONC_POINTS_MAX : n;
}

int npg_points()
{
    return npg_conc_count(npg_tab().conc_point_count);
}

int npg_temps()
{
    return npg_conc_count(npg_tab().conc_temp_count);
}

int npg_conc_r()
{
    int last = (npg_points() - 1) / 2;
    return conc_row < last ? conc_row : last;
}

int npg_temp_i()
{
    int last = npg_temps() - 1;
    return temp_row < last ? temp_row : last;
}

int npg_cond_q()
{
    int last = npg_points() / 2 - 1;
    return cond_row < last ? cond_row : last;
}

float npg_prefix_factor(uint8_t choice)
{
    static constexpr float factors[3] = {1.0f, 0.001f, 0.000001f};
    return factors[choice % 3];
}

// Pages whose cursor leaves the field for the arrow at both ends.
bool npg_field1_only(uint8_t page)
{
    return npg_is(page, {PG_NEW_PASSWORD, PG_REPEAT_PASSWORD, PG_UNLOCK, PG_SERVICE, PG_ADAPT})
        || npg_single_field(page);
}

}  // namespace

void npg_blink_off()
{
    if (lcd_blink.active) {
        lcd_blink_draw(0);
        lcd_blink.active = 0;
    }
}

void npg_draw_digit(int row, int x, int digit, bool blink)
{
    char text[2] = {static_cast<char>('0' + digit), 0};
    if (blink)
        lcd_draw_text_blinking(row, x, text);
    else
        lcd_draw_text(row, x, text);
}

namespace {

bool npg_sign_allowed(uint8_t field)
{
    uint8_t id = npg_id();
    if (!npg_page->sign_first)
        return false;
    return !((id == PG_PID_SET_POINT && field == 1) || (id == PG_RELAY_ABS && field == 0)
             || (id == PG_CONC_TEMP && field == 1));
}

// A field's number: an optional sign, digits and one point; reading stops
// at anything else.
float npg_parse_text(const char* text)
{
    bool has_digit = false;
    return fmt_parse_number(text, NPG_TEXT_LEN, has_digit);
}

// A five-digit entry as a whole number (passwords, codes).
uint32_t npg_whole(float value)
{
    if (!(value >= 0.0f) || value > 99999.0f)
        return 100000;  // never a password
    return static_cast<uint32_t>(value);
}

// ---- Drawing -----------------------------------------------------------------

void npg_draw_position_blinking()
{
    uint8_t id = npg_id();
    uint8_t lang = npg_lang();
    int f = npg_field;
    int c = npg_cursor;
    NumField& nf = npg_fields[f & 1];
    if (c == NPG_CURSOR_ARROW) {
        lcd_draw_scroll_arrow(0, 1);
    } else if (c >= 0 && c < npg_len(f)) {
        lcd_draw_edit_char(npg_row(f), npg_x(f), nf.text, c, 1);
    } else if (c == NPG_CURSOR_ITEM) {
        if (id == PG_ALARM_RELAY)
            lcd_draw_ui_text_blinking(11, npg_choice_x, 29, npg_choice[0] & 1, lang);
        else if (id == PG_FIXED_TEMP)
            lcd_draw_ui_text_blinking(npg_row(f), npg_page->label_x[2 * f], npg_label_group(id),
                                      npg_page->label_item[2 * f], lang);
    } else if (c == npg_len(f)) {
        int x = npg_x(f) + 6 * npg_len(f);
        if (id == PG_PRESSURE) {
            lcd_clear_rect(npg_row(f), x + 6, 24);
            lcd_draw_ui_text_blinking(npg_row(f), x + 6, 54, npg_choice[f] <= 4 ? npg_choice[f] : 0, lang);
        } else if (id == PG_CONC_TEMP || id == PG_CONC_COND) {
            static const char* const prefixes[3] = {" ", "m", "{"};
            lcd_draw_text_blinking(npg_row(f), x, prefixes[npg_choice[f] % 3]);
        }
    }
}

// The unit after field f.
void npg_draw_unit_after(int f)
{
    uint8_t id = npg_id();
    uint8_t lang = npg_lang();
    int row = npg_row(f);
    int end = npg_x(f) + 6 * npg_len(f);
    uint8_t unit = npg_page->unit[f];
    if (unit == NPG_NO_UNIT) {
        // Page 5's pressure units; the scaled pages' units come with their
        // measurement lines (set points, outputs, PID), page 36's with the
        // set point's quantity.
        if (id == PG_PRESSURE)
            lcd_draw_ui_text(row, end + 6, 54, npg_choice[f] <= 4 ? npg_choice[f] : 0, lang);
        else
            npg_pages_unit_after(id, static_cast<uint8_t>(f), row, end);
        return;
    }
    if (id == PG_CONC_TEMP && f == 1) {
        static const char* const prefixes[3] = {" ", "m", "{"};
        lcd_draw_text(row, end, prefixes[npg_choice[f] % 3]);
        lcd_draw_ui_text(row, end + 6, 6, unit, lang);
        return;
    }
    if (id == PG_CONC_COND) {
        static const char* const prefixes[3] = {" ", "m", "{"};
        lcd_draw_text(row, end, prefixes[npg_choice[f] % 3]);
        lcd_draw_ui_text(row, end + 6, 6, unit, lang);
        return;
    }
    int gap = npg_is(id, {PG_MAINT, PG_MAINT_INT, PG_ADAPT}) ? 0 : 6;
    lcd_draw_ui_text(row, end + gap, 6, unit, lang);
}

// A concentration as a label shows it: the decimals that fit 3 digits,
// '*' when longer than the 5 characters the row leaves for it.
void npg_conc_text(float value, char out[8])
{
    char text[FMT_BUF_LEN];
    int n = fmt_number(value, 255, fmt_decimals_for_width(value, 3), 0, text, sizeof text);
    if (n > 5 || fmt_float_class(value) >= FC_PINF) {
        std::memcpy(out, "*****", 6);
        return;
    }
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
}

// A label of the concentration pages: the text of group 35, then its
// completion and " =".
void npg_draw_conc_label(int row, uint8_t item, const char* completion)
{
    uint8_t lang = npg_lang();
    int x = npg_page->label_x[row == 11 ? 0 : 2];
    int end = x + 6 * lcd_draw_ui_text(row, x, 35, item, lang);
    char text[12];
    std::memset(text, 0, sizeof text);
    std::strncpy(text, completion, 8);
    std::strcat(text, " =");
    lcd_draw_text(row, end, text);
}

// Pages 39 to 41: "Concentration" and its number, "Temp" and its number,
// "Cond_" and the concentration of its column; the one-field rows label
// row 12 only.
void npg_draw_conc_labels()
{
    uint8_t id = npg_id();
    const ConcTable& t = npg_tab();
    bool single = npg_single_field(id);
    char text[8];
    if (id == PG_CONC) {
        int j = 2 * npg_conc_r();
        if (!single) {
            char n0[2] = {static_cast<char>('1' + j), 0};
            npg_draw_conc_label(11, 24, n0);
        }
        char n1[2] = {static_cast<char>('1' + j + (single ? 0 : 1)), 0};
        npg_draw_conc_label(12, 24, n1);
    } else if (id == PG_CONC_TEMP) {
        char n0[2] = {static_cast<char>('1' + npg_temp_i()), 0};
        npg_draw_conc_label(11, 20, n0);
        npg_conc_text(t.conc_points[0], text);
        npg_draw_conc_label(12, 25, text);
    } else {
        int j = 1 + 2 * npg_cond_q();
        if (!single) {
            npg_conc_text(t.conc_points[j], text);
            npg_draw_conc_label(11, 25, text);
        }
        npg_conc_text(t.conc_points[single ? j : j + 1], text);
        npg_draw_conc_label(12, 25, text);
    }
}

// Labels of the page, completed with the numbers built at run time.
void npg_draw_labels(bool at_arrow)
{
    uint8_t id = npg_id();
    uint8_t lang = npg_lang();
    uint8_t group = npg_label_group(id);
    if (id >= PG_CONC && id <= PG_CONC_COND) {
        npg_draw_conc_labels();
        return;
    }
    for (int i = 0; i < 4; ++i) {
        uint8_t item = npg_page->label_item[i];
        if (item == NPG_NO_LABEL)
            continue;
        int row = 11 + i / 2;
        int x = npg_page->label_x[i];
        int end = x + 6 * lcd_draw_ui_text(row, x, group, item, lang);
        bool first = i == 0 || i == 2;
        if ((id == PG_RELAY || id == PG_RELAY_ABS) && first) {
            npg_draw_digit(row, end, opt_relay_index % 6 + 1, false);
        } else if (id == PG_AOUT_TEST) {
            // The output number follows the label, " =" after it.
            npg_draw_digit(row, end, npg_aout_numbers[i / 2] % 4 + 1, false);
            lcd_draw_text(row, end + 6, " =");
        } else if (id >= PG_SP_HIGH_LOW && id <= PG_SP_MARGIN && first) {
            bool output = id == PG_AOUT_RANGE || id == PG_AOUT_MID;
            int nx = output ? NPG_OUTPUT_NUMBER_X : npg_item_x(lang);
            npg_draw_digit(row, nx, opt_item_index % (output ? 4 : 6) + 1, false);
            if (id == PG_SP_HIGH_LOW) {
                int tx = npg_type_x(lang);
                int w = lcd_draw_ui_text(row, tx, 71, npg_sp_type <= 7 ? npg_sp_type : 0, lang);
                lcd_draw_ui_text(row, tx + 6 * w, 71, row == 11 ? 8 : 9, lang);  // "H=" / "L="
            }
        }
    }
    if (id == PG_AOUT_TEST) {
        ao_test_active = 1;
        npg_seq_index = at_arrow ? 8 : 0;
    } else if (id >= PG_SP_HIGH_LOW && id <= PG_SP_MARGIN) {
        int last = npg_seq_count(id) - 1;
        npg_seq_index = at_arrow ? static_cast<uint8_t>(last) : (npg_quick_setup() ? 1 : 0);
    } else if (id >= PG_PID_SET_POINT && id <= PG_PID_LIMITS_TEXT) {
        npg_seq_index = at_arrow ? 12 : 0;
    }
}

// Texts of a page that are not labels of its record.
void npg_draw_extras()
{
    uint8_t id = npg_id();
    uint8_t lang = npg_lang();
    switch (id) {
    case PG_SP_LIMIT:
    case PG_SP_MARGIN:
        lcd_draw_ui_text(12, npg_type_x(lang), 71, npg_sp_type <= 7 ? npg_sp_type : 0, lang);
        lcd_draw_text(12, npg_x(1) - 12, "=");
        break;
    case PG_PASSWORD:
        lcd_draw_ui_text(12, 0, 62, npg_pw_action % 3, lang);
        break;
    case PG_NEW_PASSWORD:
        lcd_draw_ui_text(11, 0, 62, npg_pw_action % 3, lang);
        break;
    case PG_REPEAT_PASSWORD:
        lcd_draw_ui_text(11, 0, 62, 3, lang);  // "Re-enter password"
        break;
    case PG_SERVICE:
        lcd_draw_ui_text(11, 0, 41, 8, lang);  // "Service Technician"
        break;
    case PG_ALARM_RELAY: {
        int w = lcd_draw_ui_text(11, npg_page->label_x[0], 24, 11, lang);  // "Relay State ="
        npg_choice_x = npg_page->label_x[0] + 6 * w + 6;
        lcd_draw_ui_text(11, npg_choice_x, 29, npg_choice[0] & 1, lang);
        npg_pages_extras(id);
        break;
    }
    default:
        npg_pages_extras(id);
        break;
    }
}

// Page 27: a set point that is off shows only "SP", its type and number.
void npg_draw_sp_off(bool at_arrow)
{
    uint8_t lang = npg_lang();
    lcd_draw_ui_text(12, npg_page->label_x[2], 34, 13, lang);  // "SP"
    lcd_draw_ui_text(12, npg_type_x(lang), 71, npg_sp_type <= 7 ? npg_sp_type : 0, lang);
    npg_draw_digit(12, npg_item_x(lang), opt_item_index % 6 + 1, true);
    npg_seq_index = at_arrow ? 1 : 0;
}

void npg_set_text(NumField& f, const char* text, int length)
{
    std::memset(f.text, 0, sizeof f.text);
    int n = length < NPG_TEXT_LEN - 1 ? length : NPG_TEXT_LEN - 1;
    std::memcpy(f.text, text, static_cast<size_t>(n));
    f.scratch = 0;
    f.point = NPG_NO_POINT;
}

void npg_draw_fields()
{
    uint8_t id = npg_id();
    float values[2];
    std::memcpy(values, npg_open_values, sizeof values);
    if (id == PG_NAMES) {
        for (int f = 0; f < 2; ++f) {
            npg_set_text(npg_fields[f], sys_settings_edit.instrument_name[f], 9);
            lcd_draw_text(npg_row(f), npg_x(f), npg_fields[f].text);
        }
        npg_cursor = 0;
        lcd_draw_edit_char(11, npg_x(0), npg_fields[0].text, 0, 1);
    } else if (id == PG_DATE_TIME) {
        if (!rtc_validate(clock_edit))
            clock_edit = rtc_default_date();
        char text[9];
        npg_date_text(clock_edit, text);
        npg_set_text(npg_fields[0], text, 8);
        npg_time_text(clock_edit, text);
        npg_set_text(npg_fields[1], text, 8);
        for (int f = 0; f < 2; ++f)
            lcd_draw_text(npg_row(f), npg_x(f), npg_fields[f].text);
        npg_cursor = 0;
        lcd_draw_edit_char(11, npg_x(0), npg_fields[0].text, 0, 1);
    } else if (id == PG_CONC_UNIT) {
        // The unit name, blanks after its end, so that all six characters
        // can be typed.
        char text[7] = "      ";
        const char* unit = npg_tab().unit_text;
        for (int i = 0; i < 6 && unit[i] != 0; ++i)
            text[i] = unit[i];
        npg_set_text(npg_fields[1], text, 6);
        lcd_draw_text(12, npg_x(1), npg_fields[1].text);
        npg_cursor = 0;
        lcd_draw_edit_char(12, npg_x(1), npg_fields[1].text, 0, 1);
    } else {
        for (int f = 0; f < 2; ++f) {
            int x = npg_x(f);
            if (x == 0 || (f == 0 && npg_single_field(id)))
                continue;
            npg_cursor = npg_is(id, {PG_ALARM_RELAY, PG_AOUT_TEST, PG_STC_REF}) ? NPG_CURSOR_ITEM : 0;
            int length = npg_len(f);
            int int_digits = npg_page->decimals[f] != 0 ? 255 : length;
            if (id == PG_AOUT_TEST)
                int_digits = 2;
            else if (id == PG_MAINT && f == 0)
                int_digits = 3;
            float value = npg_pages_open_value(id, static_cast<uint8_t>(f), values[f]);
            int decimals = npg_field_decimals(id, static_cast<uint8_t>(f), value);
            npg_draw_field(static_cast<uint8_t>(f), x, value, int_digits, decimals, 0, npg_fields[f]);
            npg_draw_unit_after(f);
            npg_pages_field_drawn(id, static_cast<uint8_t>(f), value);
        }
    }
    npg_field = 0;
    if (npg_is(id, {PG_NEW_PASSWORD, PG_REPEAT_PASSWORD, PG_UNLOCK, PG_AOUT_MID, PG_SP_LIMIT, PG_SP_MARGIN,
                    PG_STC_REF, PG_SERVICE, PG_SP_OFF, PG_ADAPT})
        || npg_single_field(id))
        npg_field = 1;
}

// ---- The editors' moves --------------------------------------------------------

bool npg_has_field(int field)
{
    return npg_x(field) != 0 && npg_len(field) > 0;
}

// Pages whose one field is on row 12 (or whose row-11 field is absent).
bool npg_row12_only(uint8_t page)
{
    return npg_field1_only(page) || (page != PG_ALARM_RELAY && !npg_has_field(0));
}

bool npg_has_choice(uint8_t page, int field)
{
    return page == PG_PRESSURE || page == PG_CONC_COND || (page == PG_CONC_TEMP && field == 1);
}

// MENU on the general editor.
void npg_numeric_left()
{
    uint8_t id = npg_id();
    int& c = npg_cursor;
    int f = npg_field;
    if (c == NPG_CURSOR_ARROW) {
        if (!npg_has_field(f) && id != PG_ALARM_RELAY)
            npg_field = static_cast<uint8_t>(f = 1 - f);
        c = npg_has_choice(id, f) ? npg_len(f) : npg_len(f) - 1;
    } else if ((c == 0 || c == NPG_CURSOR_ITEM) && f == 1) {
        if (npg_row12_only(id)) {
            c = NPG_CURSOR_ARROW;
        } else if (id == PG_FIXED_TEMP) {
            c = c == NPG_CURSOR_ITEM ? NPG_CURSOR_ARROW : NPG_CURSOR_ITEM;
        } else {
            // Field 0's last character, its choice (page 5), or page 1's
            // polarity (its field 0 has no characters).
            npg_field = 0;
            c = id == PG_PRESSURE ? npg_len(0) : npg_len(0) - 1;
        }
    } else if (c == 0 || c == NPG_CURSOR_ITEM) {
        if (id == PG_ALARM_RELAY || id == PG_FIXED_TEMP)
            c = c == NPG_CURSOR_ITEM ? NPG_CURSOR_ARROW : NPG_CURSOR_ITEM;
        else
            c = NPG_CURSOR_ARROW;
        if (c == NPG_CURSOR_ARROW)
            npg_field = 1;
    } else {
        c -= 1;
        if (id == PG_MAINT && f == 0 && c == 3)
            c = 2;  // over the fixed point
    }
}

// CAL on the general editor.
void npg_numeric_right()
{
    uint8_t id = npg_id();
    int& c = npg_cursor;
    if (c == NPG_CURSOR_ARROW) {
        if (id == PG_ALARM_RELAY) {
            npg_field = 0;
            c = NPG_CURSOR_ITEM;
        } else if (npg_row12_only(id)) {
            npg_field = 1;
            c = 0;
        } else {
            npg_field = 0;
            c = 0;
        }
        return;
    }
    int f = npg_field;
    int length = npg_len(f);
    bool was_choice = c == length;
    c += 1;
    if (id == PG_MAINT && f == 0 && c == 3)
        c = 4;
    if (c < length)
        return;
    if (c == length && npg_has_choice(id, f) && !was_choice)
        return;  // stops on the choice after the digits
    if (f == 0 && npg_has_field(1)) {
        npg_field = 1;
        c = id == PG_FIXED_TEMP ? NPG_CURSOR_ITEM : 0;
    } else {
        npg_field = 1;
        c = NPG_CURSOR_ARROW;
    }
}

// UP or DOWN on the general editor.
void npg_numeric_step(bool up)
{
    uint8_t id = npg_id();
    int c = npg_cursor;
    int f = npg_field;
    if (c >= NPG_CURSOR_ARROW)
        return;
    if (id == PG_CIP || id == PG_SIP) {
        // Both fields on row 11: positions 0..2 field 0, 3..5 field 1.
        if (c < 0 || c > 5)
            return;
        int field = c / 3;
        int pos = c % 3;
        npg_step_field_char(pos, static_cast<uint8_t>(field), up);
        lcd_draw_edit_char(11, npg_x(field), npg_fields[field].text, pos, 1);
        return;
    }
    NumField& nf = npg_fields[f];
    if (c == npg_len(f)) {
        int step = up ? 1 : -1;
        if ((id == PG_CONC_TEMP && f == 1) || id == PG_CONC_COND) {
            npg_choice[f] = static_cast<uint8_t>((npg_choice[f] + 3 + step) % 3);
        } else if (id == PG_PRESSURE) {
            // In SI mode only "kPa " and "hPa " are offered.
            int u = npg_choice[f] <= 4 ? npg_choice[f] : 0;
            do
                u = (u + 5 + step) % 5;
            while (cfg_si_units_edit == 0 && u != 1 && u != 3);
            npg_choice[f] = static_cast<uint8_t>(u);
        } else {
            return;
        }
        npg_draw_position_blinking();
        return;
    }
    if (c >= 0) {
        npg_step_number_char(c, static_cast<uint8_t>(f), up);
        lcd_draw_edit_char(npg_row(f), npg_x(f), nf.text, c, 1);
    }
    if (c == NPG_CURSOR_ITEM && id == PG_ALARM_RELAY && npg_polarity_step())
        npg_draw_position_blinking();
}

}  // namespace

// ---- The table -------------------------------------------------------------------

uint8_t npg_page_index(uint32_t code)
{
    if (code == 0)
        return NPG_PAGES;
    return static_cast<uint8_t>(ui_code_index(page_open_codes, NPG_PAGES, code));
}

uint8_t npg_label_group(uint8_t page)
{
    if (page == PG_DATE_TIME || page == PG_MAINT || page == PG_MAINT_INT || page == PG_ADAPT)
        return 36;
    if (page == PG_NAMES || page == PG_USB_RATE || (page >= PG_PID_SET_POINT && page <= PG_TRANSFER)
        || page >= PG_CONC_UNIT)
        return 35;
    return 34;
}

int npg_item_x(uint8_t language)
{
    return NPG_ITEM_X[language < NPG_LANGUAGES ? language : 0];
}

int npg_type_x(uint8_t language)
{
    return npg_item_x(language) + 12;
}

int npg_switch_x(uint8_t language)
{
    return NPG_SWITCH_X[language < NPG_LANGUAGES ? language : 0];
}

int npg_seq_count(uint8_t page)
{
    for (const SeqTable& t : npg_seq_tables)
        if (page >= t.first_page && page <= t.last_page)
            return t.count;
    return 0;
}

NpgSeqStep npg_seq_step(uint8_t page, int index)
{
    for (const SeqTable& t : npg_seq_tables)
        if (page >= t.first_page && page <= t.last_page && index >= 0 && index < t.count)
            return t.steps[index];
    return NpgSeqStep{static_cast<int8_t>(NPG_CURSOR_ARROW), 1};
}

void npg_seq_cursor()
{
    NpgSeqStep s = npg_seq_step(npg_id(), npg_seq_index);
    npg_cursor = s.cursor;
    npg_field = s.field;
}

// ---- The engine ------------------------------------------------------------------

int32_t npg_enter(uint8_t state, uint8_t index)
{
    if (state == ST_PARAM_PAGE) {
        if (index >= NPG_PAGES)
            return static_cast<int32_t>(EV_BACK);
        for (NumField& f : npg_fields) {
            std::memset(f.text, 0, sizeof f.text);
            f.scratch = 0;
            f.point = NPG_NO_POINT;
            f.unit_index = NPG_NO_UNIT_INDEX;
        }
        // The date page opens on the clock as it is now; a date entered but
        // not yet saved stays.
        if (index == PG_DATE_TIME && !clock_unset && !cfg_clock_set_pending)
            rtc_get(clock_edit);
        npg_show(index, 0);
        ui_key_mode = KM_NAV;
        return -1;
    }
    if (state == ST_CAL_POINT) {
        if (index >= UI_CAL_KIND_CODES)
            return static_cast<int32_t>(EV_BACK);
        cpe_enter_kind(index);
        ui_key_mode = KM_NAV;
        return -1;
    }
    return static_cast<int32_t>(EV_BACK);
}

void npg_show(uint8_t page, uint8_t at_arrow)
{
    if (page >= NPG_PAGES)
        return;
    npg_page = &param_pages[page];
    npg_page_values(page, npg_open_values);
    lcd_blink.active = 0;
    if (!npg_is(page, {PG_CIP, PG_SIP, PG_AUTOCLAVE, PG_TRANSFER}))
        lcd_fill_bottom_rows(0);
    if (page == PG_SP_OFF) {
        npg_draw_sp_off(at_arrow != 0);
        npg_field = 1;
    } else {
        npg_draw_labels(at_arrow != 0);
        npg_draw_extras();
        npg_draw_fields();
    }
    if (at_arrow) {
        lcd_blink.active = 0;
        lcd_draw_scroll_arrow(0, 1);
        npg_cursor = NPG_CURSOR_ARROW;
        npg_field = page == PG_PASSWORD ? 0 : 1;
    } else {
        lcd_draw_scroll_arrow(0, 0);
        if (npg_seq_count(page) > 0)
            npg_seq_cursor();  // the cursor where the page's sequence starts
    }
    ui_key_mode = KM_NAV;
}

void npg_page_values(uint8_t page, float values[2])
{
    values[0] = 0.0f;
    values[1] = 0.0f;
    switch (page) {
    case PG_FIXED_TEMP:
        values[1] = cfg_meas_edit.manual_temp[0];
        break;
    case PG_PASSWORD:
        // The new-password copies start as the current passwords.
        sys_settings_edit.admin_password = sys_settings.admin_password;
        sys_settings_edit.operator_password = sys_settings.operator_password;
        break;
    case PG_CONC_POINTS:
        values[0] = static_cast<float>(npg_temps());
        values[1] = static_cast<float>(npg_points());
        break;
    case PG_CONC: {
        const float* c = npg_tab().conc_points;
        int j = 2 * npg_conc_r();
        if (npg_single_field(page)) {
            values[1] = c[j];
        } else {
            values[0] = c[j];
            values[1] = c[j + 1];
        }
        break;
    }
    case PG_CONC_TEMP: {
        int i = npg_temp_i();
        values[0] = npg_tab().conc_temps[i];
        values[1] = npg_autoscale_prefix(npg_tab().conc_values[i][0], npg_choice[1]);
        break;
    }
    case PG_CONC_COND: {
        const float* k = npg_tab().conc_values[npg_temp_i()];
        int j = 1 + 2 * npg_cond_q();
        if (npg_single_field(page)) {
            values[1] = npg_autoscale_prefix(k[j], npg_choice[1]);
        } else {
            values[0] = npg_autoscale_prefix(k[j], npg_choice[0]);
            values[1] = npg_autoscale_prefix(k[j + 1], npg_choice[1]);
        }
        break;
    }
    case PG_CIP:
    case PG_SIP: {
        // An optical oxygen sensor opens with its own detection temperatures.
        DtkMonitorConfig& m = dtk_monitor_edit;
        if (channel_cfg.sensor_type[1] == 7) {
            m.cip_temp = 60;
            m.sip_temp = 100;
        }
        values[0] = m.limit[page - PG_CIP];
        values[1] = page == PG_CIP ? m.cip_temp : m.sip_temp;
        break;
    }
    case PG_AUTOCLAVE:
        values[0] = dtk_monitor_edit.limit[2];
        break;
    case PG_MAINT:
    case PG_MAINT_INT:
    case PG_ADAPT:
        // The sensor's intervals as the monitoring group's snapshot read them.
        values[0] = dtk_monitor_edit.maint_interval;
        values[1] = dtk_monitor_edit.adapt_interval;
        break;
    case PG_TRANSFER:
        values[0] = ind_excitation_edit.level;
        break;
    default:
        // Pages 9, 10, 12 and 20 open on 0; the names, the date and the
        // concentration unit are texts. The output and measurement groups'
        // pages take their values in their module.
        npg_pages_values(page, values);
        break;
    }
}

int npg_field_decimals(uint8_t page, uint8_t field, float value)
{
    if (page >= NPG_PAGES)
        return 0;
    const ParamPage& p = param_pages[page];
    int f = field & 1;
    if (page == PG_AOUT_TEST || (page == PG_MAINT && f == 0))
        return 1;  // the fixed tenths
    if (page == PG_IP_STC && f == 1)
        return fmt_decimals_for_width(value, p.length[f] - 2);
    if (p.decimals[f] == 0 || value + 0.05f >= 1000.0f)
        return 0;
    return fmt_decimals_for_width(value, p.length[f] - 2);
}

void npg_format_field(float value, int int_digits, int decimals, int length, NumField& field)
{
    if (length < 1)
        length = 1;
    if (length > NPG_TEXT_LEN - 1)
        length = NPG_TEXT_LEN - 1;
    char text[48];
    char free_text[48];
    int n = fmt_number(value, int_digits, decimals, 0, text, sizeof text);
    int n_free = fmt_number(value, 255, decimals, 0, free_text, sizeof free_text);
    bool too_long = fmt_float_class(value) >= FC_PINF || n > length || n_free > length;
    std::memset(field.text, 0, sizeof field.text);
    field.scratch = 0;
    field.point = NPG_NO_POINT;
    if (too_long) {
        std::memset(field.text, '*', static_cast<size_t>(length));
        return;
    }
    std::memcpy(field.text, text, static_cast<size_t>(n));
    if (n < length)
        field.text[n] = '.';
    for (int i = 0; i < NPG_TEXT_LEN && field.text[i] != 0; ++i) {
        if (field.text[i] == '.') {
            field.point = i;
            break;
        }
    }
}

void npg_draw_field(uint8_t field, int x, float value, int int_digits, int decimals, uint32_t exp_flag,
                    NumField& out)
{
    (void)exp_flag;  // no page shows an exponent
    uint8_t id = npg_id();
    uint8_t lang = npg_lang();
    int f = field & 1;
    int row = npg_row(f);
    npg_format_field(value, int_digits, decimals, npg_len(f), out);
    if (id == PG_STC_REF && npg_stc_ref_hidden())
        return;  // the switch on "No" shows no value
    lcd_draw_text(row, x, out.text);
    bool qs = npg_quick_setup();
    if (npg_is(id, {PG_NEW_PASSWORD, PG_REPEAT_PASSWORD, PG_UNLOCK, PG_SERVICE})) {
        lcd_draw_edit_char(row, x, out.text, 0, 1);
    } else if (f == 0) {
        if (id == PG_AOUT_TEST) {
            int nx = npg_page->label_x[0] + npg_text_width(34, npg_page->label_item[0]);
            npg_draw_digit(11, nx, npg_aout_numbers[0] % 4 + 1, true);
        } else if (id == PG_SP_HIGH_LOW || id == PG_AOUT_RANGE) {
            if (!qs) {
                bool output = id == PG_AOUT_RANGE;
                npg_draw_digit(11, output ? NPG_OUTPUT_NUMBER_X : npg_item_x(lang),
                               opt_item_index % (output ? 4 : 6) + 1, true);
            } else {
                lcd_draw_edit_char(row, x, out.text, 0, 1);
            }
        } else if ((id == PG_CIP || id == PG_SIP) && field == 1) {
            // Both fields on row 11: the cursor is on the first.
        } else {
            lcd_draw_edit_char(row, x, out.text, 0, 1);
        }
    } else {
        if ((id == PG_SP_LIMIT || id == PG_SP_MARGIN) && !qs)
            npg_draw_digit(12, npg_item_x(lang), opt_item_index % 6 + 1, true);
        else if (npg_is(id, {PG_SP_LIMIT, PG_SP_MARGIN, PG_AOUT_MID, PG_ADAPT}) || npg_single_field(id))
            lcd_draw_edit_char(row, x, out.text, 0, 1);
    }
}

void npg_date_text(const DateTime& d, char out[9])
{
    int year = d.year >= 2000 ? (d.year - 2000) % 100 : 0;
    const int parts[3] = {year, d.month % 100, d.day % 100};
    for (int i = 0; i < 3; ++i) {
        out[3 * i] = static_cast<char>('0' + parts[i] / 10);
        out[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
        if (i < 2)
            out[3 * i + 2] = '-';
    }
    out[8] = 0;
}

void npg_time_text(const DateTime& d, char out[9])
{
    const int parts[3] = {d.hour % 100, d.minute % 100, d.second % 100};
    for (int i = 0; i < 3; ++i) {
        out[3 * i] = static_cast<char>('0' + parts[i] / 10);
        out[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
        if (i < 2)
            out[3 * i + 2] = ':';
    }
    out[8] = 0;
}

void npg_parse_date_time(DateTime& d)
{
    auto two = [](const char* t, int at) {
        int hi = t[at] >= '0' && t[at] <= '9' ? t[at] - '0' : 0;
        int lo = t[at + 1] >= '0' && t[at + 1] <= '9' ? t[at + 1] - '0' : 0;
        return static_cast<uint8_t>(hi * 10 + lo);
    };
    const char* date = npg_fields[0].text;
    const char* time = npg_fields[1].text;
    d.year = static_cast<uint16_t>(2000 + two(date, 0));
    d.month = two(date, 3);
    d.day = two(date, 6);
    d.hour = two(time, 0);
    d.minute = two(time, 3);
    d.second = two(time, 6);
}

bool npg_text_has_star(const char* text, int cap)
{
    for (int i = 0; i < cap && text[i] != 0; ++i)
        if (text[i] == '*')
            return true;
    return false;
}

float npg_field_value(uint8_t field)
{
    const NumField& f = npg_fields[field & 1];
    if (npg_text_has_star(f.text, NPG_TEXT_LEN))
        return npg_open_values[field & 1];
    return npg_parse_text(f.text);
}

// ---- The editors -------------------------------------------------------------------

void npg_step_field_char(int position, uint8_t field, bool up)
{
    int f = field & 1;
    if (position < 0 || position >= npg_len(f) || position >= NPG_TEXT_LEN - 1)
        return;
    char lo;
    if (position == 0 && npg_sign_allowed(static_cast<uint8_t>(f)))
        lo = '-';
    else if (position == 0 && npg_page->sign_first && npg_page->decimals[f] == 0)
        lo = '.';  // page 36's delay may start with a point
    else if (npg_page->decimals[f] != 0 && !(npg_id() == PG_MAINT && f == 0))
        lo = '.';
    else
        lo = '0';
    cpe_step_digit(lo, '9', &npg_fields[f].text[position], up);
}

void npg_step_number_char(int position, uint8_t field, bool up)
{
    npg_step_field_char(position, field, up);
    NumField& nf = npg_fields[field & 1];
    if (nf.point != NPG_NO_POINT && (nf.point >= NPG_TEXT_LEN || nf.text[nf.point] != '.'))
        nf.point = NPG_NO_POINT;
}

char npg_step_name_char(char c, bool up)
{
    if (up) {
        if (c == ' ')
            return '0';
        if (c >= '0' && c < '9')
            return static_cast<char>(c + 1);
        if (c == '9')
            return 'A';
        if (c >= 'A' && c < 'Z')
            return static_cast<char>(c + 1);
        return ' ';
    }
    if (c == ' ')
        return 'Z';
    if (c > 'A' && c <= 'Z')
        return static_cast<char>(c - 1);
    if (c == 'A')
        return '9';
    if (c > '0' && c <= '9')
        return static_cast<char>(c - 1);
    return ' ';
}

char npg_step_text_char(char c, bool up)
{
    if (c < ' ' || c > 'z')
        return ' ';
    if (up)
        return c == 'z' ? ' ' : static_cast<char>(c + 1);
    return c == ' ' ? 'z' : static_cast<char>(c - 1);
}

void npg_set_decimal_pos(NumField& field, int position, int row, int x)
{
    if (position < 0 || position >= NPG_TEXT_LEN - 1 || field.text[position] != '.')
        return;
    if (field.point != NPG_NO_POINT && field.point != position && field.point >= 0 && field.point < NPG_TEXT_LEN)
        field.text[field.point] = '0';
    field.point = position;
    lcd_draw_text(row, x, field.text);
}

int npg_key_numeric(EventCode event, float values[2])
{
    uint8_t id = npg_id();
    int f = npg_field;
    switch (event) {
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        npg_blink_off();
        if (npg_cursor >= 0 && npg_cursor < npg_len(f) && id != PG_CIP && id != PG_SIP)
            npg_set_decimal_pos(npg_fields[f], npg_cursor, npg_row(f), npg_x(f));
        if (event == EV_PREV_FIELD)
            npg_numeric_left();
        else
            npg_numeric_right();
        npg_draw_position_blinking();
        return NPG_STAY;
    case EV_UP:
    case EV_UP_HELD:
        npg_numeric_step(true);
        return NPG_STAY;
    case EV_DOWN:
    case EV_DOWN_HELD:
        npg_numeric_step(false);
        return NPG_STAY;
    case EV_ENTER:
        break;
    default:
        return NPG_STAY;
    }

    if (npg_cursor >= 0 && npg_cursor < npg_len(f) && id != PG_CIP && id != PG_SIP)
        npg_set_decimal_pos(npg_fields[f], npg_cursor, npg_row(f), npg_x(f));
    values[0] = npg_field_value(0);
    values[1] = npg_field_value(1);
    if (npg_cursor == NPG_CURSOR_ARROW)
        return NPG_ARROW;
    switch (id) {
    case PG_CLEANING:
        if (values[0] > npg_page->max)
            return NPG_BAD_INTERVAL;
        if (values[1] > values[0] * 3600.0f)
            return NPG_BAD_CLEAN_TIME;
        return NPG_ACCEPTED;
    case PG_MAINT:
    case PG_MAINT_INT:
    case PG_ADAPT:
        return npg_values_in_limits(id, values) ? NPG_ACCEPTED : NPG_BAD_VALUE;
    case PG_SALINITY:
        if (values[1] > 100.0f) {
            npg_blink_off();
            npg_set_text(npg_fields[1], "100", 3);
            npg_field = 1;
            npg_cursor = 0;
            lcd_clear_rect(12, npg_x(1), 6 * npg_len(1));
            lcd_draw_text(12, npg_x(1), npg_fields[1].text);
            lcd_draw_edit_char(12, npg_x(1), npg_fields[1].text, 0, 1);
        }
        return NPG_ACCEPTED;
    case PG_CONC_POINTS: {
        bool corrected = false;
        for (int i = 0; i < 2; ++i) {
            if (values[i] >= 2.0f && values[i] <= 5.0f)
                continue;
            npg_blink_off();
            npg_set_text(npg_fields[i], values[i] > 5.0f ? "5" : "2", 1);
            npg_field = static_cast<uint8_t>(i);
            npg_cursor = 0;
            lcd_draw_edit_char(npg_row(i), npg_x(i), npg_fields[i].text, 0, 1);
            corrected = true;
        }
        return corrected ? NPG_CORRECTED : NPG_ACCEPTED;
    }
    case PG_CONC_TEMP:
        if (values[0] > 200.01f || values[0] < -40.01f) {
            npg_blink_off();
            npg_set_text(npg_fields[0], values[0] > 200.01f ? "200.0" : "-40.0", 5);
            npg_fields[0].point = 3;
            npg_field = 0;
            npg_cursor = 0;
            lcd_draw_text(11, npg_x(0), npg_fields[0].text);
            lcd_draw_edit_char(11, npg_x(0), npg_fields[0].text, 0, 1);
            return NPG_CORRECTED;
        }
        return NPG_ACCEPTED;
    default:
        return NPG_ACCEPTED;
    }
}

int npg_key_password(EventCode event, float values[2])
{
    // Characters 0..4 of the field, 5 the action on row 12, 20 the arrow.
    constexpr int CHOICE = 5;
    int& c = npg_cursor;
    switch (event) {
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        npg_blink_off();
        if (c >= 0 && c < CHOICE)
            npg_set_decimal_pos(npg_fields[0], c, 11, npg_x(0));
        if (event == EV_PREV_FIELD)
            c = c == 0 ? NPG_CURSOR_ARROW : c == NPG_CURSOR_ARROW ? CHOICE : c - 1;
        else
            c = c == CHOICE ? NPG_CURSOR_ARROW : c == NPG_CURSOR_ARROW ? 0 : c + 1;
        npg_field = 0;
        if (c == NPG_CURSOR_ARROW)
            lcd_draw_scroll_arrow(0, 1);
        else if (c == CHOICE)
            lcd_draw_ui_text_blinking(12, 0, 62, npg_pw_action % 3, npg_lang());
        else
            lcd_draw_edit_char(11, npg_x(0), npg_fields[0].text, c, 1);
        return NPG_STAY;
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        bool up = event == EV_UP || event == EV_UP_HELD;
        if (c == CHOICE) {
            npg_pw_action = static_cast<uint8_t>((npg_pw_action % 3 + (up ? 1 : 2)) % 3);
            lcd_clear_rect(12, 0, 137);
            lcd_draw_ui_text_blinking(12, 0, 62, npg_pw_action, npg_lang());
        } else if (c >= 0 && c < CHOICE) {
            npg_step_field_char(c, 0, up);
            lcd_draw_edit_char(11, npg_x(0), npg_fields[0].text, c, 1);
        }
        return NPG_STAY;
    }
    case EV_ENTER:
        if (c >= 0 && c < CHOICE)
            npg_set_decimal_pos(npg_fields[0], c, 11, npg_x(0));
        values[0] = npg_field_value(0);
        return c == NPG_CURSOR_ARROW ? NPG_ARROW : NPG_ACCEPTED;
    default:
        return NPG_STAY;
    }
}

int npg_key_text(EventCode event, float values[2])
{
    uint8_t id = npg_id();
    int& c = npg_cursor;
    int f = npg_field;
    switch (event) {
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        if (c < 0 || c >= npg_len(f))
            return NPG_STAY;
        bool up = event == EV_UP || event == EV_UP_HELD;
        char& ch = npg_fields[f].text[c];
        if (id == PG_NAMES)
            ch = npg_step_name_char(ch, up);
        else if (id == PG_DATE_TIME)
            cpe_step_digit('0', '9', &ch, up);
        else
            ch = npg_step_text_char(ch, up);
        lcd_draw_edit_char(npg_row(f), npg_x(f), npg_fields[f].text, c, 1);
        return NPG_STAY;
    }
    case EV_PREV_FIELD:
        npg_blink_off();
        if (c == NPG_CURSOR_ARROW) {
            c = npg_len(f) - 1;
        } else if (c == 0 && f == 1 && id != PG_CONC_UNIT) {
            npg_field = 0;
            c = npg_len(0) - 1;
        } else if (c == 0) {
            c = NPG_CURSOR_ARROW;
            npg_field = 1;
        } else {
            c -= 1;
            if (id == PG_DATE_TIME && (c == 2 || c == 5))
                c -= 1;  // over the separators
        }
        break;
    case EV_NEXT_FIELD:
        npg_blink_off();
        if (c == NPG_CURSOR_ARROW) {
            npg_field = id == PG_CONC_UNIT ? 1 : 0;
            c = 0;
        } else {
            c += 1;
            if (id == PG_DATE_TIME && (c == 2 || c == 5))
                c += 1;
            if (c >= npg_len(f)) {
                if (f == 0) {
                    npg_field = 1;
                    c = 0;
                } else {
                    c = NPG_CURSOR_ARROW;
                }
            }
        }
        break;
    case EV_ENTER:
        values[0] = 0.0f;
        values[1] = 0.0f;
        if (c == NPG_CURSOR_ARROW)
            return NPG_ARROW;
        if (id == PG_DATE_TIME) {
            npg_parse_date_time(clock_edit);
            return rtc_validate(clock_edit) ? NPG_ACCEPTED : NPG_BAD_DATE;
        }
        return NPG_ACCEPTED;
    default:
        return NPG_STAY;
    }
    npg_draw_position_blinking();
    return NPG_STAY;
}

int npg_key_dispatch(EventCode event, float values[2])
{
    switch (npg_id()) {
    case PG_PASSWORD:
        return npg_key_password(event, values);
    case PG_NAMES:
    case PG_DATE_TIME:
    case PG_CONC_UNIT:
        return npg_key_text(event, values);
    case PG_AOUT_TEST:
        return npg_key_aout_test(event, values);
    case PG_SP_HIGH_LOW:
    case PG_AOUT_RANGE:
    case PG_AOUT_MID:
    case PG_SP_LIMIT:
    case PG_SP_MARGIN:
    case PG_PID_SET_POINT:
    case PG_PID_LIMITS:
    case PG_PID_LIMITS_TEXT:
    case PG_SP_OFF:
        return npg_key_scaled(event, values);
    case PG_STC_REF:
        return npg_key_stc_ref(event, values);
    default:
        return npg_key_numeric(event, values);
    }
}

// ---- ENTER, storing and boxes ----------------------------------------------------

namespace {

// The new-password copy of the chosen account back to its password.
void npg_pw_restore()
{
    if (npg_pw_action == NPG_PW_ADMIN)
        sys_settings_edit.admin_password = sys_settings.admin_password;
    else
        sys_settings_edit.operator_password = sys_settings.operator_password;
}

bool npg_admin_or_master(uint32_t value)
{
    return value == sys_settings.admin_password || acc_matches(ACC_MASTER, value);
}

uint8_t npg_state_below()
{
    return ui_state_depth >= 2 ? ui_state_stack[ui_state_depth - 2] : static_cast<uint8_t>(ST_MAIN);
}

int32_t npg_password_rule(uint8_t page, const float values[2])
{
    uint32_t value = npg_whole(page == PG_PASSWORD ? values[0] : values[1]);
    switch (page) {
    case PG_PASSWORD:
        if (npg_admin_or_master(value))
            return static_cast<int32_t>(npg_pw_action == NPG_PW_CONFIGURE ? EV_OPT39_LOCKS_CAL_QSETUP
                                                                          : EV_PG9_NEW_PASSWORD);
        break;
    case PG_UNLOCK: {
        if (npg_admin_or_master(value))
            return static_cast<int32_t>(EV_PASSWORD_OK);
        if (value == sys_settings.operator_password) {
            uint8_t below = npg_state_below();
            // The CAL key over the measurement screen, or the chosen item of
            // the MENU list (lock position item + 1).
            if (below == ST_MAIN && menu_lock_free(MENU_LOCK_CAL))
                return static_cast<int32_t>(EV_PASSWORD_OK);
            if (below == ST_MENU_TREE && menu_lock_free(static_cast<uint8_t>(menu_item() + 1)))
                return static_cast<int32_t>(EV_PASSWORD_OK);
        }
        break;
    }
    case PG_SERVICE:
        if (acc_matches(ACC_SERVICE, value))
            return static_cast<int32_t>(EV_PASSWORD_OK);
        break;
    default:
        break;
    }
    npg_msg_error(0);  // "Invalid Password"
    return -1;
}

int32_t npg_after_arrow(uint8_t page)
{
    bool qs = npg_quick_setup();
    switch (page) {
    case PG_SALINITY:
    case PG_AOUT_MID:
        npg_show(static_cast<uint8_t>(page - 1), 1);
        return -1;
    case PG_REPEAT_PASSWORD:
        npg_pw_restore();
        npg_show(PG_NEW_PASSWORD, 1);
        return -1;
    case PG_STC_REF:
        npg_show(PG_IP_STC, 1);
        return -1;
    case PG_STC_AB:
    case PG_UNLOCK:
    case PG_ALARM_RELAY:
    case PG_PID_SET_POINT:
    case PG_MAINT:
    case PG_MAINT_INT:
    case PG_ADAPT:
    case PG_CONC_UNIT:
        return static_cast<int32_t>(EV_BACK);
    case PG_IP_STC:
        opt_set_screen(13);
        return static_cast<int32_t>(EV_BACK);
    case PG_CLEANING:
        opt_set_screen(20);
        return static_cast<int32_t>(EV_BACK);
    case PG_RELAY:
    case PG_RELAY_ABS:
        opt_set_screen(1);
        return static_cast<int32_t>(EV_BACK);
    case PG_AOUT_RANGE:
        opt_set_screen(qs ? 37 : 28);
        return static_cast<int32_t>(EV_BACK);
    case PG_SP_HIGH_LOW:
    case PG_SP_LIMIT:
    case PG_SP_MARGIN:
    case PG_SP_OFF:
        opt_set_screen(qs ? 38 : 0);
        return static_cast<int32_t>(EV_BACK);
    case PG_NEW_PASSWORD:
        npg_pw_restore();
        npg_page = &param_pages[PG_PASSWORD];
        return static_cast<int32_t>(EV_BACK);
    case PG_PID_LIMITS:
    case PG_PID_LIMITS_TEXT:
        npg_page = &param_pages[PG_PID_SET_POINT];
        return static_cast<int32_t>(EV_BACK);
    case PG_DATE_TIME:
        cfg_clock_set_pending = 0;
        return static_cast<int32_t>(clock_unset ? EV_ESC : EV_BACK_TO_MENU);
    case PG_CONC_POINTS:
        npg_page = &param_pages[PG_CONC_UNIT];
        return static_cast<int32_t>(EV_BACK);
    case PG_CONC:
        // The previous row, or the point counts from the first.
        if (npg_conc_r() > 0) {
            conc_row = static_cast<uint8_t>(npg_conc_r() - 1);
            npg_page = &param_pages[PG_CONC];
        } else {
            npg_page = &param_pages[PG_CONC_POINTS];
        }
        return static_cast<int32_t>(EV_BACK);
    case PG_CONC_TEMP:
        // The last conductivity row of the previous temperature point, or
        // the last concentration row from the first point.
        if (npg_temp_i() > 0) {
            temp_row = static_cast<uint8_t>(npg_temp_i() - 1);
            cond_row = static_cast<uint8_t>(npg_points() / 2 - 1);
            npg_page = &param_pages[PG_CONC_COND];
        } else {
            conc_row = static_cast<uint8_t>((npg_points() - 1) / 2);
            npg_page = &param_pages[PG_CONC];
        }
        return static_cast<int32_t>(EV_BACK);
    case PG_CONC_COND:
        if (npg_cond_q() > 0) {
            cond_row = static_cast<uint8_t>(npg_cond_q() - 1);
            npg_page = &param_pages[PG_CONC_COND];
        } else {
            npg_page = &param_pages[PG_CONC_TEMP];
        }
        return static_cast<int32_t>(EV_BACK);
    case PG_AOUT_TEST:
        ao_test_active = 0;
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    default:
        // Pages 5, 7, 8, 19, 20, 31, 32, 33 and 35 go back to the menu.
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    }
}

int32_t npg_after_accept(uint8_t page, const float values[2])
{
    bool qs = npg_quick_setup();
    switch (page) {
    case PG_STC_AB:
    case PG_PRESSURE:
    case PG_NEW_PASSWORD:
        npg_show(static_cast<uint8_t>(page + 1), 0);
        return -1;
    case PG_IP_STC:
        npg_show(PG_STC_REF, 0);
        return -1;
    case PG_STC_REF:
        return static_cast<int32_t>(EV_OPT73_CAL_INFO);
    case PG_RELAY:
    case PG_RELAY_ABS:
        return static_cast<int32_t>(EV_OPT3_RELAY_HOLD);
    case PG_CLEANING:
        return static_cast<int32_t>(EV_OPT19_RELAY_STATE);
    case PG_AOUT_TEST:
        return static_cast<int32_t>(EV_HOME);
    case PG_SP_HIGH_LOW:
    case PG_SP_LIMIT:
    case PG_SP_MARGIN:
        return static_cast<int32_t>(qs ? EV_OPT2_SP_RELAY : EV_OPT1_SP_OUT_OF_RANGE);
    case PG_SP_OFF:
        return static_cast<int32_t>(EV_OPT1_SP_OUT_OF_RANGE);
    case PG_PID_LIMITS_TEXT:
        return static_cast<int32_t>(EV_OPEN_PID_CORNERS_1);
    case PG_PID_LIMITS:
        return static_cast<int32_t>(EV_OPEN_PID_CORNERS_0);
    case PG_PASSWORD:
    case PG_UNLOCK:
    case PG_SERVICE:
        return npg_password_rule(page, values);
    case PG_REPEAT_PASSWORD: {
        uint32_t wanted = npg_pw_action == NPG_PW_ADMIN ? sys_settings_edit.admin_password
                                                        : sys_settings_edit.operator_password;
        if (npg_pw_repeat == wanted)
            return static_cast<int32_t>(EV_SAVE_CHANGES);
        npg_pw_restore();
        npg_msg_error(3);  // "Passwords do not match"
        return -1;
    }
    case PG_DATE_TIME:
        if (clock_unset) {
            rtc_set(clock_edit);
            cfg_clock_set_pending = 0;
            return static_cast<int32_t>(EV_ESC);
        }
        return static_cast<int32_t>(EV_SAVE_CHANGES);
    case PG_CONC_UNIT:
        return static_cast<int32_t>(EV_PG38_CONC_POINTS);
    case PG_CONC_POINTS:
        conc_row = 0;
        return static_cast<int32_t>(EV_PG39_CONC);
    case PG_CONC:
        if (!npg_conc_last_row()) {
            conc_row = static_cast<uint8_t>(npg_conc_r() + 1);
            return static_cast<int32_t>(EV_PG39_CONC);
        }
        if (!npg_conc_rising()) {
            npg_msg_box(15);  // "Concentration is not" / "increasing"
            return -1;
        }
        temp_row = 0;
        return static_cast<int32_t>(EV_PG40_CONC_TEMP);
    case PG_CONC_TEMP:
        if (npg_temp_i() > 0 && !npg_temp_rising(static_cast<uint8_t>(npg_temp_i()))) {
            npg_msg_box(17);  // "Temperature is not" / "increasing"
            return -1;
        }
        cond_row = 0;
        return static_cast<int32_t>(EV_PG41_CONC_COND);
    case PG_CONC_COND: {
        if (!npg_cond_last_row()) {
            cond_row = static_cast<uint8_t>(npg_cond_q() + 1);
            return static_cast<int32_t>(EV_PG41_CONC_COND);
        }
        uint8_t i = static_cast<uint8_t>(npg_temp_i());
        if (i == 0 && !npg_cond_monotonic_first()) {
            npg_msg_box(19);  // "Cond is not increasing" / "or decreasing"
            return -1;
        }
        if (i > 0 && !npg_cond_row_monotonic(i)) {
            npg_msg_box(21);  // "Cond sequence does not" / "follow Cond_T1"
            return -1;
        }
        if (npg_temp_last_row())
            return static_cast<int32_t>(EV_SAVE_CHANGES);
        temp_row = static_cast<uint8_t>(i + 1);
        return static_cast<int32_t>(EV_PG40_CONC_TEMP);
    }
    case PG_AOUT_RANGE:
    case PG_AOUT_MID:
    case PG_PID_SET_POINT: {
        // By the output's type and the PID input's unit.
        int32_t result = -1;
        npg_pages_accept(page, result);
        return result;
    }
    default:
        // Pages 1, 6, 7, 19 and 29 to 35.
        return static_cast<int32_t>(EV_SAVE_CHANGES);
    }
}

// A count from its field: truncated, then within 2..5.
uint8_t npg_count_of(float value)
{
    if (!(value >= static_cast<float>(CONC_POINTS_MIN)))
        return CONC_POINTS_MIN;
    if (value >= static_cast<float>(CONC_POINTS_MAX))
        return CONC_POINTS_MAX;
    return static_cast<uint8_t>(value);
}

// Pages 37 to 41 into the concentration table's edit copy, at the rows the
// pages show.
void npg_apply_conc(uint8_t page, const float values[2])
{
    ConcTable& t = conc_table_edit;
    switch (page) {
    case PG_CONC_UNIT:
        std::memcpy(t.unit_text, npg_fields[1].text, CONC_UNIT_LEN - 1);
        t.unit_text[CONC_UNIT_LEN - 1] = 0;
        break;
    case PG_CONC_POINTS:
        t.conc_temp_count = npg_count_of(values[0]);
        t.conc_point_count = npg_count_of(values[1]);
        break;
    case PG_CONC: {
        int j = 2 * npg_conc_r();
        if (npg_single_field(page)) {
            t.conc_points[j] = values[1];
        } else {
            t.conc_points[j] = values[0];
            t.conc_points[j + 1] = values[1];
        }
        break;
    }
    case PG_CONC_TEMP: {
        int i = npg_temp_i();
        float temp = values[0];
        t.conc_temps[i] = temp > 200.0f ? 200.0f : temp < -40.0f ? -40.0f : temp;
        t.conc_values[i][0] = values[1] * npg_prefix_factor(npg_choice[1]);
        break;
    }
    case PG_CONC_COND: {
        float* k = t.conc_values[npg_temp_i()];
        int j = 1 + 2 * npg_cond_q();
        if (npg_single_field(page)) {
            k[j] = values[1] * npg_prefix_factor(npg_choice[1]);
        } else {
            k[j] = values[0] * npg_prefix_factor(npg_choice[0]);
            k[j + 1] = values[1] * npg_prefix_factor(npg_choice[1]);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

bool npg_values_in_limits(uint8_t page, const float values[2])
{
    switch (page) {
    case PG_MAINT:
        return values[0] >= 0.0f && values[0] <= 400.01f && values[1] >= 0.0f && values[1] <= 170.1f;
    case PG_MAINT_INT:
        return values[0] >= 0.0f && values[0] <= 1000.1f && values[1] >= 0.0f && values[1] <= 170.1f;
    case PG_ADAPT:
        return values[1] >= 0.0f && values[1] <= 170.1f;
    default:
        return true;
    }
}

void npg_apply(uint8_t state, uint8_t page, const float values[2])
{
    if (state != ST_PARAM_PAGE)
        return;
    SystemSettings& sys = sys_settings_edit;
    switch (page) {
    case PG_NEW_PASSWORD:
        if (npg_pw_action == NPG_PW_ADMIN)
            sys.admin_password = npg_whole(values[1]) % 100000;
        else
            sys.operator_password = npg_whole(values[1]) % 100000;
        break;
    case PG_REPEAT_PASSWORD:
        npg_pw_repeat = npg_whole(values[1]);
        break;
    case PG_NAMES:
        for (int n = 0; n < 2; ++n) {
            std::memcpy(sys.instrument_name[n], npg_fields[n].text, 9);
            sys.instrument_name[n][9] = 0;
        }
        break;
    case PG_DATE_TIME:
        if (rtc_validate(clock_edit))
            cfg_clock_set_pending = 1;
        break;
    case PG_FIXED_TEMP:
        cfg_meas_edit.manual_temp[0] = values[1];
        break;
    case PG_MAINT:
    case PG_MAINT_INT:
    case PG_ADAPT:
        // Values beyond their limits are never stored, whichever ENTER
        // brought them (on the arrow the editor does not check). The
        // monitoring group's commit hands the intervals to the sensor.
        if (!npg_values_in_limits(page, values))
            return;
        if (page != PG_ADAPT)
            dtk_monitor_edit.maint_interval = values[0];
        dtk_monitor_edit.adapt_interval = values[1];
        break;
    case PG_CONC_UNIT:
    case PG_CONC_POINTS:
    case PG_CONC:
    case PG_CONC_TEMP:
    case PG_CONC_COND:
        npg_apply_conc(page, values);
        break;
    case PG_CIP:
    case PG_SIP:
    case PG_AUTOCLAVE: {
        // The screen checked the limits; whatever reaches here is kept to
        // the fields' ranges.
        DtkMonitorConfig& m = dtk_monitor_edit;
        float limit = values[0] < 0.0f ? 0.0f : values[0];
        m.limit[page - PG_CIP] = static_cast<uint8_t>(limit > CFG_MON_LIMIT_MAX ? CFG_MON_LIMIT_MAX : limit);
        if (page != PG_AUTOCLAVE) {
            float t = values[1] < 0.0f ? 0.0f : (values[1] > 255.0f ? 255.0f : values[1]);
            (page == PG_CIP ? m.cip_temp : m.sip_temp) = static_cast<uint8_t>(t);
        }
        break;
    }
    case PG_TRANSFER: {
        float r = values[0] < 1.0f ? 1.0f : (values[0] > 300.0f ? 300.0f : values[0]);
        ind_excitation_edit.level = static_cast<uint16_t>(r);
        break;
    }
    default:
        // Pages 8, 12 and 20 to 23 store nothing; the output and
        // measurement groups' pages store in their module.
        npg_pages_apply(page, values);
        break;
    }
}

int32_t npg_screen_key(EventCode event)
{
    switch (event) {
    case EV_ENTER: {
        float values[2] = {0.0f, 0.0f};
        int r = npg_key_dispatch(EV_ENTER, values);
        uint8_t page = npg_id();
        npg_apply(ST_PARAM_PAGE, page, values);
        switch (r) {
        case NPG_ARROW:
            return npg_after_arrow(page);
        case NPG_ACCEPTED:
            return npg_after_accept(page, values);
        case NPG_BAD_INTERVAL:
            npg_msg_error(1);
            return -1;
        case NPG_BAD_CLEAN_TIME:
            npg_msg_error(2);
            return -1;
        case NPG_BAD_DATE:
            npg_msg_error(4);
            return -1;
        case NPG_BAD_VALUE:
            npg_msg_error(6);
            return -1;
        default:
            return -1;
        }
    }
    case EV_ENTER_LEAVE:
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    case EV_RESUME: {
        // After "Passwords do not match" the entry starts again on page 9.
        uint8_t page = npg_id() == PG_REPEAT_PASSWORD ? static_cast<uint8_t>(PG_NEW_PASSWORD) : npg_id();
        npg_show(page, 1);
        return -1;
    }
    default: {
        float values[2] = {0.0f, 0.0f};
        int r = npg_key_dispatch(event, values);
        return r < 0 ? -1 : r;
    }
    }
}

void npg_msg_error(uint8_t item)
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = npg_lang();
    lcd_draw_ui_text(11, 0, 40, item, lang);
    lcd_draw_ui_text(12, 0, 24, 0, lang);  // "Press ENTER to Continue"
    lcd_draw_scroll_arrow(0, 1);
    ui_key_mode = KM_ENTER_RESUME;
}

void npg_msg_box(uint8_t item)
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = npg_lang();
    lcd_draw_ui_text(11, 0, 90, item, lang);
    lcd_draw_ui_text(12, 0, 90, static_cast<uint8_t>(item + 1), lang);
    lcd_draw_scroll_arrow(0, 1);
    ui_key_mode = KM_ENTER_RESUME;
}

// ---- The concentration table pages ---------------------------------------------

bool npg_conc_last_row()
{
    return conc_row >= (npg_points() - 1) / 2;
}

bool npg_cond_last_row()
{
    return cond_row >= npg_points() / 2 - 1;
}

bool npg_temp_last_row()
{
    return temp_row >= npg_temps() - 1;
}

bool npg_single_field(uint8_t page)
{
    bool odd = npg_points() % 2 != 0;
    return page == PG_CONC_UNIT || (page == PG_CONC && npg_conc_last_row() && odd)
        || (page == PG_CONC_COND && npg_cond_last_row() && !odd);
}

bool npg_conc_rising()
{
    const float* c = npg_tab().conc_points;
    for (int j = 1; j < npg_points(); ++j)
        if (!(c[j] - c[j - 1] > 0.0001f))
            return false;
    return true;
}

bool npg_temp_rising(uint8_t i)
{
    if (i == 0)
        return true;
    if (i >= CONC_POINTS_MAX)
        return false;
    const float* t = npg_tab().conc_temps;
    return t[i] - t[i - 1] > 0.0001f;
}

namespace {

// The reading of the table refuses two neighbouring conductivities closer
// than this: every step must go beyond it.
constexpr float NPG_COND_STEP = 1e-9f;

// Every step of conductivity row i beyond NPG_COND_STEP, upward or downward.
bool npg_cond_steps(int i, bool rising)
{
    const float* k = npg_tab().conc_values[i];
    for (int j = 1; j < npg_points(); ++j) {
        float step = k[j] - k[j - 1];
        if (rising ? !(step > NPG_COND_STEP) : !(step < -NPG_COND_STEP))
            return false;
    }
    return true;
}

}  // namespace

bool npg_cond_monotonic_first()
{
    const float* k = npg_tab().conc_values[0];
    float first = k[1] - k[0];
    if (first > NPG_COND_STEP)
        return npg_cond_steps(0, true);
    if (first < -NPG_COND_STEP)
        return npg_cond_steps(0, false);
    return false;  // the first two alike
}

bool npg_cond_row_monotonic(uint8_t i)
{
    if (i >= CONC_POINTS_MAX)
        return false;
    const float* k0 = npg_tab().conc_values[0];
    return npg_cond_steps(i, k0[0] < k0[1]);
}

// ---- Units of the scaled fields ------------------------------------------------

namespace {

struct NpgUnit {
    float multiplier;
    const char* text;
};

const NpgUnit npg_units[NPG_UNIT_CODES] = {
    {1e6f, "M"},      {1e3f, "K"},     {1.0f, "_"},     {1e-3f, "m"},  {1e-6f, "{"},
    {1e-9f, "n"},     {1000.0f, "ppk"}, {1.0f, "ppm"},  {0.001f, "ppb"}, {1e-6f, "ppt"},
    {1.0f, ""},       {0.001f, ""},    {1e-6f, ""},
};

struct NpgUnitSet {
    uint8_t count;
    uint8_t codes[6];
};

// The unit codes a quantity may take, in stepping order.
const NpgUnitSet npg_unit_sets[NPG_UNIT_SETS] = {
    {3, {0, 1, 2}},           // 0 resistivity
    {4, {5, 4, 3, 2}},        // 1 conductivity
    {3, {6, 7, 8}},           // 2 TDS
    {2, {3, 4}},              // 3 dissolved oxygen in g/L (shown milli, micro)
    {2, {7, 8}},              // 4 oxygen ppm, ppb
    {3, {7, 8, 9}},           // 5 oxygen ppm, ppb, ppt
    {1, {10}},                // 6 a single unit without text
    {1, {5}},                 // 7 nano
    {1, {3}},                 // 8 milli
    {1, {4}},                 // 9 micro
    {2, {2, 3}},              // 10 volts and millivolts
    {6, {1, 2, 3, 4, 5, 7}},  // 11 voltages from kilo to nano
    {1, {0}},                 // 12 mega
};

constexpr uint8_t NPG_SET_PLAIN = 6;

// The unit set of every ParamCode.
const uint8_t npg_param_unit_set[PARAM_CODES] = {
    0,  1,  1,  1,  2,  2,  6,  6,   // 0-7
    6,  6,  6,  12, 6,  6,  6,  10,  // 8-15
    9,  7,  7,  3,  3,  5,  5,  5,   // 16-23
    6,  6,  6,  4,  3,  11, 11, 11,  // 24-31
    6,  6,  10, 6,  6,  6,  6,  3,   // 32-39
    4,  6,  6,  6,  6,  6,  6,  6,   // 40-47
    6,  6,  6,  6,  6,  10, 6,  10,  // 48-55
    6,  6,  6,  6,  6,  6,  6,  6,   // 56-63
    6,  6,  6,  6,  6,  6,  6,  6,   // 64-71
    6,  6,  6,  6,                   // 72-75
};

const NpgUnitSet& npg_set_of(uint8_t param)
{
    return npg_unit_sets[npg_unit_set(param)];
}

// The quantities whose autorange works a thousand times finer than their
// unit codes say.
bool npg_thousandfold(uint8_t param)
{
    return param == 19 || param == 20 || param == 28 || param == 39;
}

// The unit of the set nearest to a code the set does not hold, by the ratio
// of their multipliers (the first of equals in stepping order).
uint8_t npg_unit_nearest(const NpgUnitSet& set, uint8_t code)
{
    double m = npg_unit_multiplier(code);
    uint8_t best = set.codes[0];
    double best_ratio = 0.0;
    for (int i = 0; i < set.count; ++i) {
        double r = npg_unit_multiplier(set.codes[i]) / m;
        if (r < 1.0)
            r = 1.0 / r;
        if (i == 0 || r < best_ratio) {
            best = set.codes[i];
            best_ratio = r;
        }
    }
    return best;
}

}  // namespace

float npg_unit_multiplier(uint8_t code)
{
    return code < NPG_UNIT_CODES ? npg_units[code].multiplier : 1.0f;
}

const char* npg_unit_text(uint8_t code)
{
    return code < NPG_UNIT_CODES ? npg_units[code].text : "";
}

uint8_t npg_unit_set(uint8_t param)
{
    return param < PARAM_CODES ? npg_param_unit_set[param] : NPG_SET_PLAIN;
}

int npg_unit_count(uint8_t param)
{
    return npg_set_of(param).count;
}

uint8_t npg_unit_code(uint8_t param, int32_t index)
{
    const NpgUnitSet& set = npg_set_of(param);
    return index >= 0 && index < set.count ? set.codes[index] : NPG_UNIT_NONE;
}

int32_t npg_unit_find(uint8_t param, uint8_t code)
{
    const NpgUnitSet& set = npg_set_of(param);
    for (int i = 0; i < set.count; ++i)
        if (set.codes[i] == code)
            return i;
    return NPG_NO_UNIT_INDEX;
}

float npg_autoscale_kind(float value, uint8_t line, uint8_t& code)
{
    code = NPG_UNIT_NONE;
    if (line >= LINE_COUNT)
        return value;
    uint8_t q = channel_cfg.display_cfg_edit.line_param[line];
    uint8_t set = npg_unit_set(q);
    if (mth_is_zero(value) && (set == 0 || set == 1 || set == 10 || set == 11)) {
        code = 2;
        return 0.0f;
    }
    uint8_t p = NPG_UNIT_NONE;
    float v = value;
    if (q == 0)
        v = mdsp_autorange_large(value, p, 1, 5);
    else if (q >= 1 && q <= 3)
        v = mdsp_autorange_small(value, p, 1);
    else if (q == 4 || q == 5)
        v = mdsp_autorange_conc(value, p, 1);
    else if (q == 15 || q == 34)
        v = mdsp_autorange_signed_milli(value, p, 1);
    else if (npg_thousandfold(q))
        v = mdsp_autorange_milli(value, p, 1);
    else if ((q >= 21 && q <= 23) || q == 40)
        v = mdsp_autorange_conc_fine(value, p, 1);
    else if (q >= 29 && q <= 31)
        v = mdsp_autorange_signed_full(value, p, 1);
    else
        return value;
    if (npg_unit_find(q, p) == NPG_NO_UNIT_INDEX) {
        // Oxygen in ppm below about 0.001 ppm autoranges to ppt and the
        // voltages from 1e6 on to "M", which their sets do not offer.
        uint8_t nearest = npg_unit_nearest(npg_unit_sets[set], p);
        v = static_cast<float>(static_cast<double>(v) * npg_unit_multiplier(p) / npg_unit_multiplier(nearest));
        p = nearest;
    }
    code = p;
    return v;
}

float npg_autoscale_prefix(float value, uint8_t& prefix)
{
    float v = value > 0.0f ? value : 0.0f;  // NaN too
    if (v + 5e-7f < 0.001f) {
        prefix = 2;
        return v * 1e6f;
    }
    if (v + 0.0005f < 1.0f) {
        prefix = 1;
        return v * 1000.0f;
    }
    prefix = 0;
    return v;
}

void npg_unit_step(EventCode event, uint8_t param, int32_t& index)
{
    int n = npg_unit_count(param);
    if (index < 0 || index >= n)
        return;
    if (event == EV_UP || event == EV_UP_HELD)
        index = index + 1 >= n ? 0 : index + 1;
    else if (event == EV_DOWN || event == EV_DOWN_HELD)
        index = index == 0 ? n - 1 : index - 1;
}

void npg_parse_scaled(uint8_t field, uint8_t param, int32_t index, const char* text, float values[2])
{
    double v = text ? npg_parse_text(text) : 0.0;
    uint8_t code = npg_unit_code(param, index);
    if (code != NPG_UNIT_NONE) {
        v *= npg_unit_multiplier(code);
        if (npg_thousandfold(param))
            v *= 1000.0;
    }
    values[field & 1] = static_cast<float>(v);
}

bool npg_kind_has_text_unit(uint8_t param)
{
    switch (param) {
    case 4: case 5: case 11: case 21: case 22: case 23: case 27: case 40: case 42:
        return true;
    default:
        return false;
    }
}
