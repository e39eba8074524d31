// The six measurement-settings screens. Three borrow an option-screen record
// for their labels and choice field (11, 30, 51) and add a number the option
// editor cannot hold; the temperature source also borrows parameter page 7
// and its editor for the fixed temperature. Values go to the edit copies
// (Cal Compensation: to the calibration at once).
#include "ui/mset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/param_pages.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "outputs/ao.h"
#include "services/fmt.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/tmr.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_range.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/cal_menu.h"
#include "ui/cpe.h"
#include "ui/mdsp.h"
#include "ui/menu.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

uint8_t mset_value_x = 66;
uint8_t mset_ts_cursor = MSET_TS_SOURCE;
uint8_t mset_verify_channel = 0;
uint8_t mset_edit_cursor = 0;
CalEditField mset_edit_fields[MSET_EDIT_FIELDS] = {};
uint8_t mset_comp_lines[4] = {};
uint8_t mset_comp_count = 0;
uint8_t mset_comp_page = 0;
uint8_t mset_comp_cursor = 0;
uint8_t mset_ah_cursor = MSET_AH_OUTPUT;
uint8_t mset_ah_digit = 0;
float mset_cal_coeff_pct = 0.0f;
uint8_t mset_cc_cursor = MSET_CC_MODE;
uint8_t mset_cc_digit = 0;
char mset_cc_text[MSET_CC_TEXT] = {};

namespace {

constexpr int MSET_ARROW_X = 138;  // the page arrow of row 12

bool mset_is_up(EventCode e)
{
    return e == EV_UP || e == EV_UP_HELD;
}

bool mset_is_step(EventCode e)
{
    return e == EV_UP || e == EV_UP_HELD || e == EV_DOWN || e == EV_DOWN_HELD;
}

void mset_arrow(bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    lcd_draw_scroll_arrow(0, blink ? 1 : 0);
}

// At most n characters of text into dst (cap bytes, zero-filled first).
void mset_put(char* dst, size_t cap, const char* text, size_t n)
{
    std::memset(dst, 0, cap);
    size_t len = std::strlen(text);
    if (len > n)
        len = n;
    if (len > cap - 1)
        len = cap - 1;
    std::memcpy(dst, text, len);
}

// A text into a field of at most MSET_FIELD_TEXT - 1 characters.
void mset_copy_text(CalEditField& f, const char* text)
{
    mset_put(f.text, sizeof f.text, text, sizeof f.text - 1);
    f.decimal = MSET_NO_POINT;
    for (int i = 0; i < MSET_FIELD_TEXT - 1 && f.text[i] != 0; ++i) {
        if (f.text[i] == '.') {
            f.decimal = i;
            break;
        }
    }
    f.position = 0;
}

// ---- Temperature source --------------------------------------------------------

constexpr uint8_t MSET_OPT_TEMP_SOURCE = 11;
constexpr uint8_t MSET_PAGE_FIXED = 7;
constexpr int MSET_TS_CHOICE_X = 12;  // the source text, "Fixed" (page 7's label column)
constexpr int MSET_TS_EQ_X = 48;
constexpr int MSET_TS_VALUE_X = 60;
constexpr int MSET_TS_UNIT_X = 96;
constexpr int MSET_TS_LENGTH = 5;

uint8_t& mset_ts_value()
{
    return opt_edit.value[2];
}

void mset_ts_draw_source(bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    uint8_t lang = cfg_language();
    uint8_t v = mset_ts_value();
    if (v == MSET_TS_FIXED) {
        if (blink)
            lcd_draw_ui_text_blinking(12, MSET_TS_CHOICE_X, 34, 6, lang);  // "Fixed"
        else
            lcd_draw_ui_text(12, MSET_TS_CHOICE_X, 34, 6, lang);
        return;
    }
    uint8_t item = v < MSET_TS_FIXED ? v : 0;
    if (blink)
        lcd_draw_ui_text_blinking(12, MSET_TS_CHOICE_X, 75, item, lang);
    else
        lcd_draw_ui_text(12, MSET_TS_CHOICE_X, 75, item, lang);
}

// "Fixed" "=" temperature "@C" from the choice column on.
void mset_ts_draw_fixed(bool blink_label)
{
    uint8_t lang = cfg_language();
    lcd_clear_rect(12, MSET_TS_CHOICE_X, MSET_ARROW_X - MSET_TS_CHOICE_X);
    lcd_draw_text(12, MSET_TS_EQ_X, "=");
    lcd_draw_text(12, MSET_TS_VALUE_X, npg_fields[1].text);
    lcd_draw_ui_text(12, MSET_TS_UNIT_X, 6, 3, lang);  // "@C"
    mset_ts_draw_source(blink_label);
}

void mset_ts_draw_choice(bool blink)
{
    if (mset_ts_value() == MSET_TS_FIXED) {
        mset_ts_draw_fixed(blink);
        npg_cursor = NPG_CURSOR_ITEM;
        npg_field = 1;
        return;
    }
    lcd_clear_rect(12, MSET_TS_CHOICE_X, MSET_ARROW_X - MSET_TS_CHOICE_X);
    mset_ts_draw_source(blink);
}

}  // namespace

void mset_field_set_point(CalEditField& field, int position, int row, int x)
{
    if (position < 0 || position >= MSET_FIELD_TEXT - 1 || field.text[position] != '.')
        return;
    if (field.decimal == position)
        return;
    if (field.decimal != MSET_NO_POINT && field.decimal >= 0 && field.decimal < MSET_FIELD_TEXT - 1)
        field.text[field.decimal] = '0';
    field.decimal = position;
    lcd_draw_text(row, x, field.text);
}

float mset_text_number(const char* text, bool& has_digit)
{
    return fmt_parse_number(text, MSET_FIELD_TEXT, has_digit);
}

void mset_tempsrc_enter(uint8_t at_arrow)
{
    lcd_blink.active = 0;
    opt_set_screen(MSET_OPT_TEMP_SOURCE);
    opt_edit.id = MSET_OPT_TEMP_SOURCE;
    opt_edit.cursor = MSET_TS_SOURCE;
    npg_page = &param_pages[MSET_PAGE_FIXED];
    for (NumField& f : npg_fields) {
        f.scratch = 0;
        std::memset(f.text, 0, 12);
        f.point = NPG_NO_POINT;
    }
    npg_cursor = NPG_CURSOR_ITEM;
    npg_field = 1;
    float values[2];
    npg_page_values(MSET_PAGE_FIXED, values);
    for (int f = 0; f < 2; ++f) {
        int decimals = values[f] + 0.05f >= 1000.0f ? 0 : fmt_decimals_for_width(values[f], MSET_TS_LENGTH - 2);
        npg_format_field(values[f], 255, decimals, MSET_TS_LENGTH, npg_fields[f]);
    }
    lcd_fill_bottom_rows(0);
    opt_load(MSET_OPT_TEMP_SOURCE);
    opt_edit.cursor = MSET_TS_SOURCE;
    lcd_draw_ui_text(12, 0, 23, 14, cfg_language());  // "A:"
    mset_ts_draw_choice(at_arrow == 0);
    mset_ts_cursor = MSET_TS_SOURCE;
    if (at_arrow) {
        mset_arrow(true);
        mset_ts_cursor = MSET_TS_ARROW;
        npg_field = 1;
    } else {
        lcd_draw_scroll_arrow(0, 0);
    }
    ui_key_mode = KM_NAV;
}

int32_t mset_tempsrc_key(EventCode event)
{
    uint8_t& v = mset_ts_value();
    float values[2] = {0.0f, 0.0f};
    if (event == EV_RESUME) {
        mset_tempsrc_enter(1);
        return -1;
    }
    if (event == EV_ENTER) {
        opt_commit(opt_edit);
        npg_key_numeric(EV_ENTER, values);
        // A value that did not fit its field ("*****") keeps the stored one.
        if (npg_text_has_star(npg_fields[1].text, NPG_TEXT_LEN))
            values[1] = cfg_meas_edit.manual_temp[0];
        npg_apply(ST_PARAM_PAGE, MSET_PAGE_FIXED, values);
        return static_cast<int32_t>(mset_ts_cursor == MSET_TS_ARROW ? EV_BACK_TO_MENU : EV_SAVE_CHANGES);
    }
    bool fixed = v == MSET_TS_FIXED;
    if (mset_is_step(event)) {
        if (mset_ts_cursor != MSET_TS_SOURCE)
            return -1;
        if (fixed && npg_cursor >= 0) {
            npg_key_numeric(event, values);
            return -1;
        }
        int n = v;
        if (mset_is_up(event)) {
            n = n < 3 ? n + 1 : n + 2;
            if (n > MSET_TS_FIXED)
                n = 0;
        } else {
            n = n == MSET_TS_FIXED ? 3 : n - 1;
            if (n < 0)
                n = MSET_TS_FIXED;
        }
        v = static_cast<uint8_t>(n);
        mset_ts_draw_choice(true);
        return -1;
    }
    if (event != EV_PREV_FIELD && event != EV_NEXT_FIELD)
        return -1;
    if (mset_ts_cursor == MSET_TS_ARROW) {
        mset_arrow(false);
        mset_ts_cursor = MSET_TS_SOURCE;
        if (!fixed) {
            mset_ts_draw_source(true);
        } else if (event == EV_PREV_FIELD) {
            npg_cursor = MSET_TS_LENGTH - 1;
            npg_field = 1;
            lcd_draw_edit_char(12, MSET_TS_VALUE_X, npg_fields[1].text, MSET_TS_LENGTH - 1, 1);
        } else {
            lcd_draw_text(12, MSET_TS_VALUE_X, npg_fields[1].text);
            mset_ts_draw_source(true);
            npg_cursor = NPG_CURSOR_ITEM;
            npg_field = 1;
        }
        return -1;
    }
    if (!fixed) {
        mset_ts_draw_source(false);
        mset_ts_cursor = MSET_TS_ARROW;
        mset_arrow(true);
        return -1;
    }
    // The fixed value: the page editor moves its cursor until it reaches
    // the page arrow, which only ENTER leaves.
    if (npg_cursor == NPG_CURSOR_ARROW)
        return -1;
    npg_key_numeric(event, values);
    return -1;
}

// ---- Verify Cal ---------------------------------------------------------------------

namespace {

constexpr int MSET_VF_VALUE_X = 30;
constexpr int MSET_VF_PREFIX_X = 66;
constexpr int MSET_VF_UNIT_X = 72;
constexpr int MSET_VF_TEMP_X = 84;
constexpr int MSET_VF_TEMP_UNIT_X = 120;
const char* const mset_prefix_letters[6] = {"M", "K", "_", "m", "{", "n"};

// Display kind of a sensor type: 0 resistance, 1 potential, 5 and 6
// current, 7 the optical value.
int mset_verify_kind(uint8_t type)
{
    switch (type) {
    case 0: case 13: return 1;
    case 3: case 4: return 5;
    case 11: return 6;
    case 7: return 7;
    default: return 0;
    }
}

const char* mset_verify_unit(int kind)
{
    switch (kind) {
    case 1: return "V";
    case 5: case 6: return "A";
    case 7: return "@";
    default: return "^";
    }
}

// A reading of at most four integer digits at x, or the marks of its status.
void mset_verify_number(int x, float value, int status)
{
    if (status == 3 || !(value + 0.5f < 10000.0f)) {
        lcd_draw_text(12, x, "*****");
    } else if (status == 4) {
        lcd_draw_text(12, x, "_____");
    } else {
        lcd_draw_number(12, x, value, 255, fmt_decimals_for_width(value, 3), 0);
    }
}

}  // namespace

void mset_verify_draw(uint8_t channel)
{
    uint8_t ch = channel & 1;
    uint8_t lang = cfg_language();
    lcd_clear_rect(12, 0, 137);
    int kind = mset_verify_kind(acq_active_type(ch));
    lcd_draw_ui_text(12, 0, 38, 1, lang);   // "Ch"
    lcd_draw_ui_text(12, 18, 60, ch, lang);

    int status = 0;
    float v = acq_channel_filter_avg(ch, 0, status);
    uint8_t p = 2;
    if (status != 3 && status != 4) {
        if (kind == 0 || kind == 1)
            v = mdsp_autorange_signed_kind(v, p, 1, 5);
        if (v > 1e12f || v < -1e12f)
            v = 0.0f;
    }
    mset_verify_number(MSET_VF_VALUE_X, v, status);
    if (p == 2)
        lcd_draw_text(12, MSET_VF_PREFIX_X, (kind == 5 || kind == 6) ? "n" : " ");
    else if (p < 6)
        lcd_draw_text(12, MSET_VF_PREFIX_X, mset_prefix_letters[p]);
    lcd_draw_text(12, kind == 7 ? 60 : MSET_VF_UNIT_X, mset_verify_unit(kind));

    if (kind != 7) {
        int ts = 0;
        float t = acq_channel_filter_avg(ch, 1, ts);
        uint8_t tp = 2;
        if (ts != 3 && ts != 4 && ch == 0)
            t = mdsp_autorange_large(t, tp, 1, 5);
        mset_verify_number(MSET_VF_TEMP_X, t, ts);
        if (ch == 1) {
            lcd_draw_text(12, MSET_VF_TEMP_UNIT_X, "@C");
        } else {
            lcd_draw_text(12, MSET_VF_TEMP_UNIT_X, tp == 2 || tp >= 6 ? " " : mset_prefix_letters[tp]);
            lcd_draw_text(12, MSET_VF_TEMP_UNIT_X + 6, "^");
        }
    }
    tmr_start_ticks(TMR_VERIFY, 1, false);
}

void mset_verify_enter(uint8_t channel, uint8_t /*at_arrow*/)
{
    uint8_t ch = channel & 1;
    lcd_fill_bottom_rows(0);
    lcd_blink.active = 0;
    uint8_t lang = cfg_language();
    int n = lcd_draw_ui_text(11, 0, 38, 0, lang);  // "Verify Cal:Channel"
    mset_value_x = static_cast<uint8_t>(6 * n + 6);
    lcd_draw_ui_text(11, mset_value_x, 60, ch, lang);
    mset_verify_draw(ch);
    mset_verify_channel = ch;
    mset_arrow(true);
    ui_key_mode = KM_NAV;
}

int32_t mset_verify_key(EventCode event)
{
    switch (event) {
    case EV_ENTER:
        tmr_stop(TMR_VERIFY);
        return static_cast<int32_t>(EV_BACK_PAST_PROMPT);
    case EV_VERIFY_TICK:
        mset_verify_draw(mset_verify_channel);
        return -1;
    case EV_RESUME:
        mset_verify_enter(mset_verify_channel, 1);
        return -1;
    default:
        return -1;
    }
}

// ---- Calibration Edit ------------------------------------------------------------------

namespace {

constexpr uint32_t MSET_CODE_EDIT_PH = 0x100009;
constexpr uint8_t SENSOR_O2_HI = 3;
constexpr uint8_t SENSOR_O2_LO = 4;
constexpr float MSET_MIN_CELL_CONSTANT = 1e-9f;
constexpr uint8_t MSET_ERR_INVALID_VALUE = 6;  // "Invalid Value"
constexpr uint8_t MSET_OPT_CHANNEL_SETUP = 61;
// The Quick Setup's line and analog output question (option screen 37).
constexpr EventCode MSET_EV_QUICK_LINE = 0x103F;

bool mset_edit_ph()
{
    return (cal_code & 0xFF0FFF) == MSET_CODE_EDIT_PH;
}

int mset_edit_row(int k)
{
    return 11 + k / 2;
}

int mset_edit_x(int k)
{
    return (k & 1) ? 96 : 30;
}

int mset_edit_length(int k)
{
    return (k < 2 && mset_edit_ph()) ? 5 : 6;
}

bool mset_is_cell(uint8_t type)
{
    return type == 1 || type == 2 || type == SENSOR_COND_IND;
}

void mset_edit_draw(int k, bool blink)
{
    if (k >= MSET_EDIT_FIELDS) {
        mset_arrow(blink);
        return;
    }
    CalEditField& f = mset_edit_fields[k];
    lcd_draw_edit_char(mset_edit_row(k), mset_edit_x(k), f.text, f.position, blink ? 1 : 0);
}

// The text of a value in a field of length characters: a '.' appended to
// a shorter text and the rest filled with '0', so every position of the
// field holds a character.
void mset_edit_format(CalEditField& f, float value, int decimals, int length)
{
    char text[32];
    fmt_number(value, 255, decimals, 0, text, sizeof text);
    int n = static_cast<int>(std::strlen(text));
    if (n < length) {
        bool point = std::strchr(text, '.') != nullptr;
        if (!point)
            text[n++] = '.';
        while (n < length)
            text[n++] = '0';
        text[n] = 0;
    }
    mset_copy_text(f, text);
}

// Refuses what no calibration can use; a refusal shows "Invalid Value".
bool mset_edit_values_ok(uint8_t channel, const float v[4])
{
    for (const CalEditField& f : mset_edit_fields) {
        bool digit = false;
        mset_text_number(f.text, digit);
        if (!digit)
            return false;
    }
    if (mset_is_cell(opt_edit_type(channel))) {
        if (!(v[0] >= MSET_MIN_CELL_CONSTANT))
            return false;
    } else if (v[0] == 0.0f) {
        return false;
    }
    return v[2] != 0.0f;
}

}  // namespace

void mset_caledit_field(int row, int column, float value)
{
    int k = (row == 12 ? 2 : 0) + (column & 1);
    int decimals = value + 0.05f < 100000.0f ? fmt_decimals_for_width(value, 4) : 0;
    CalEditField& f = mset_edit_fields[k];
    mset_edit_format(f, value, decimals, 6);
    lcd_draw_text(mset_edit_row(k), mset_edit_x(k), f.text);
}

void mset_caledit_field_ph(int column, float value)
{
    if (value > 99999.1f)
        value = 99999.0f;
    if (value < -9999.1f)
        value = -9999.0f;
    int k = column & 1;
    int decimals = (value + 0.5f >= 10000.0f || value - 0.5f <= -1000.0f) ? 0 : fmt_decimals_for_width(value, 3);
    CalEditField& f = mset_edit_fields[k];
    mset_edit_format(f, value, decimals, 5);
    lcd_draw_text(11, mset_edit_x(k), f.text);
}

void mset_caledit_enter(uint8_t channel, uint8_t at_arrow)
{
    uint8_t ch = channel & 1;
    uint8_t lang = cfg_language();
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    mset_edit_cursor = 0;
    uint8_t type = opt_edit_type(ch);
    for (int row = 11; row <= 12; ++row) {
        lcd_draw_ui_text(row, 0, 60, ch, lang);
        lcd_draw_text(row, 6, row == 11 ? "p" : "s");
        bool ma = row == 12 || type == SENSOR_COND_IND;
        lcd_draw_ui_text(row, 18, 90, ma ? 6 : 2, lang);  // "M=" / "S="
        lcd_draw_ui_text(row, 84, 90, ma ? 7 : 3, lang);  // "A=" / "Z="
    }
    if (mset_edit_ph()) {
        lcd_draw_text(11, 60, "%");
        lcd_draw_text(11, 126, "pH");
    } else if (type == SENSOR_O2_HI || type == SENSOR_O2_LO) {
        lcd_draw_text(11, 66, "nA");
        lcd_draw_text(11, 132, "nA");
    }
    if (at_arrow == 0 && ui_top_state() != ST_CAL_EDIT_SETUP)
        cfg_range_limits_for_code(ch, false);
    const CalEditValues& v = cal_edit_values[ch];
    if (mset_edit_ph()) {
        mset_caledit_field_ph(0, v.sensor_slope);
        mset_caledit_field_ph(1, v.sensor_offset);
    } else {
        mset_caledit_field(11, 0, v.sensor_slope);
        mset_caledit_field(11, 1, v.sensor_offset);
    }
    mset_caledit_field(12, 0, v.temp_slope);
    mset_caledit_field(12, 1, v.temp_offset);
    mset_edit_draw(0, true);
    if (at_arrow) {
        lcd_draw_edit_char(11, mset_edit_x(0), mset_edit_fields[0].text, 0, 0);
        mset_arrow(true);
        mset_edit_cursor = MSET_EDIT_ARROW;
    } else {
        lcd_draw_scroll_arrow(0, 0);
    }
    ui_key_mode = KM_NAV;
}

int32_t mset_caledit_key(EventCode event, uint8_t channel)
{
    uint8_t ch = channel & 1;
    int k = mset_edit_cursor;
    bool on_field = k < MSET_EDIT_FIELDS;
    if (event == EV_RESUME) {
        mset_caledit_enter(ch, 1);
        return -1;
    }
    if (mset_is_step(event)) {
        if (!on_field)
            return -1;
        CalEditField& f = mset_edit_fields[k];
        int p = f.position;
        if (p < 0 || p >= mset_edit_length(k))
            return -1;
        cpe_step_digit(p == 0 ? '-' : '.', '9', &f.text[p], mset_is_up(event));
        if (f.decimal != MSET_NO_POINT && f.text[f.decimal] != '.')
            f.decimal = MSET_NO_POINT;
        mset_edit_draw(k, true);
        return -1;
    }
    if (event == EV_PREV_FIELD || event == EV_NEXT_FIELD) {
        mset_edit_draw(k, false);
        if (on_field) {
            CalEditField& f = mset_edit_fields[k];
            mset_field_set_point(f, f.position, mset_edit_row(k), mset_edit_x(k));
        }
        if (event == EV_NEXT_FIELD) {
            if (!on_field) {
                k = 0;
                mset_edit_fields[0].position = 0;
            } else {
                CalEditField& f = mset_edit_fields[k];
                f.position += 1;
                if (f.position >= mset_edit_length(k)) {
                    f.position = 0;
                    k += 1;  // field 3 leads to the arrow
                }
            }
        } else {
            if (!on_field) {
                k = MSET_EDIT_FIELDS - 1;
                mset_edit_fields[k].position = mset_edit_length(k) - 1;
            } else if (mset_edit_fields[k].position == 0) {
                if (k == 0) {
                    k = MSET_EDIT_ARROW;
                } else {
                    k -= 1;
                    mset_edit_fields[k].position = mset_edit_length(k) - 1;
                }
            } else {
                mset_edit_fields[k].position -= 1;
            }
        }
        mset_edit_cursor = static_cast<uint8_t>(k);
        mset_edit_draw(k, true);
        return -1;
    }
    if (event != EV_ENTER)
        return -1;

    if (on_field) {
        CalEditField& f = mset_edit_fields[k];
        mset_field_set_point(f, f.position, mset_edit_row(k), mset_edit_x(k));
    }
    float v[MSET_EDIT_FIELDS];
    for (int i = 0; i < MSET_EDIT_FIELDS; ++i) {
        bool digit = false;
        v[i] = mset_text_number(mset_edit_fields[i].text, digit);
    }
    if (!mset_edit_values_ok(ch, v)) {
        npg_msg_error(MSET_ERR_INVALID_VALUE);
        return -1;
    }
    CalEditValues& e = cal_edit_values[ch];
    e.sensor_slope = v[0];
    e.sensor_offset = v[1];
    e.temp_slope = v[2];
    e.temp_offset = v[3];

    if (menu_last_id == 0)
        return static_cast<int32_t>(on_field ? EV_CAL_DONE_SAVE : EV_BACK_PAST_PROMPT);
    bool b_inductive = opt_edit_type(1) == SENSOR_COND_IND;
    if (!on_field) {
        if (ui_caledit_channel == 0)
            return static_cast<int32_t>(ind_excitation_edit.model == EXC_MODEL_OTHER ? EV_TRANSFER_BACK
                                                                                      : EV_OPT71_SENSOR_MODEL);
        if (b_inductive) {
            ui_caledit_channel = 0;
            return static_cast<int32_t>(EV_RESUME);
        }
        opt_set_screen(MSET_OPT_CHANNEL_SETUP);
        return static_cast<int32_t>(EV_BACK);
    }
    if (ui_caledit_channel == 0 && b_inductive) {
        ui_caledit_channel = 1;
        mset_caledit_enter(1, 0);
        return -1;
    }
    return static_cast<int32_t>(MSET_EV_QUICK_LINE);
}

// ---- Line compensation coefficients ---------------------------------------------------------

namespace {

constexpr uint8_t COMP_LIN25 = 4;
constexpr uint8_t COMP_LIN20 = 11;
constexpr uint8_t mset_comp_digit_pos[4] = {0, 1, 3, 4};

uint8_t mset_comp_rows()
{
    int left = mset_comp_count - 2 * mset_comp_page;
    if (left <= 0)
        return 0;
    return left >= 2 ? 2 : 1;
}

uint8_t mset_comp_arrow()
{
    return static_cast<uint8_t>(4 * mset_comp_rows());
}

void mset_comp_draw(uint8_t c, bool blink)
{
    if (c >= mset_comp_arrow()) {
        mset_arrow(blink);
        return;
    }
    int r = c / 4;
    lcd_draw_edit_char(11 + r, mset_value_x, npg_fields[r].text, mset_comp_digit_pos[c % 4], blink ? 1 : 0);
}

}  // namespace

void mset_condcomp_enter(uint8_t page, uint8_t at_arrow)
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = cfg_language();
    mset_comp_count = 0;
    for (uint8_t line = 0; line < CFG_MEAS_SLOTS; ++line) {
        uint8_t m = cfg_meas_edit.comp_mode[line];
        if (m == COMP_LIN25 || m == COMP_LIN20)
            mset_comp_lines[mset_comp_count++] = line;
    }
    mset_comp_page = page > 1 ? 1 : page;
    uint8_t rows = mset_comp_rows();
    for (uint8_t r = 0; r < rows; ++r) {
        uint8_t line = mset_comp_lines[2 * mset_comp_page + r];
        int row = 11 + r;
        int n = lcd_draw_ui_text(row, 0, 51, line, lang);
        n += lcd_draw_ui_text(row, 6 * n, 38, 11, lang);  // ":Comp="
        mset_value_x = static_cast<uint8_t>(6 * n + 6);
        char text[16];
        fmt_number(cfg_meas_edit.comp_coeff_pct[line], 2, 2, 0, text, sizeof text);
        mset_put(npg_fields[r].text, sizeof npg_fields[r].text, text, 5);
        npg_fields[r].point = 2;
        npg_fields[r].scratch = 0;
        lcd_draw_text(row, mset_value_x, npg_fields[r].text);
        lcd_draw_text(row, mset_value_x + 36, "%/@C");
    }
    mset_comp_cursor = 0;
    if (rows > 0)
        mset_comp_draw(0, true);
    if (at_arrow || rows == 0) {
        mset_comp_cursor = mset_comp_arrow();
        mset_arrow(true);
    } else {
        lcd_draw_scroll_arrow(0, 0);
    }
    ui_key_mode = KM_NAV;
}

int32_t mset_condcomp_key(EventCode event)
{
    uint8_t arrow = mset_comp_arrow();
    uint8_t c = mset_comp_cursor;
    if (event == EV_RESUME) {
        mset_condcomp_enter(mset_comp_page, 1);
        return -1;
    }
    if (event == EV_PW_CONTINUE) {
        mset_condcomp_enter(mset_comp_page, 0);
        return -1;
    }
    if (mset_is_step(event)) {
        if (c >= arrow)
            return -1;
        cpe_step_digit('0', '9', &npg_fields[c / 4].text[mset_comp_digit_pos[c % 4]], mset_is_up(event));
        mset_comp_draw(c, true);
        return -1;
    }
    if (event == EV_PREV_FIELD || event == EV_NEXT_FIELD) {
        mset_comp_draw(c, false);
        if (event == EV_NEXT_FIELD)
            c = c >= arrow ? 0 : static_cast<uint8_t>(c + 1);
        else
            c = c == 0 ? arrow : static_cast<uint8_t>(c - 1);
        mset_comp_cursor = c;
        mset_comp_draw(c, true);
        return -1;
    }
    if (event != EV_ENTER)
        return -1;
    for (uint8_t r = 0; r < mset_comp_rows(); ++r) {
        bool digit = false;
        float v = mset_text_number(npg_fields[r].text, digit);
        cfg_meas_edit.comp_coeff_pct[mset_comp_lines[2 * mset_comp_page + r]] = v;
    }
    if (c >= arrow) {
        if (mset_comp_page == 1) {
            mset_comp_page = 0;
            return static_cast<int32_t>(EV_RESUME);
        }
        return static_cast<int32_t>(EV_BACK);
    }
    if (mset_comp_page == 0 && mset_comp_count > 2) {
        mset_comp_page = 1;
        return static_cast<int32_t>(EV_PW_CONTINUE);
    }
    return static_cast<int32_t>(EV_SAVE_CHANGES);
}

// ---- Analog output hold mode -------------------------------------------------------------------

namespace {

constexpr uint8_t MSET_OPT_AOUT_HOLD = 30;
constexpr uint8_t MSET_OPT_AUTORANGE_RELAY = 18;
constexpr uint8_t MSET_OPT_DECADES = 29;
constexpr float MSET_HOLD_MAX_MA = 22.0f;
constexpr uint8_t mset_ah_last_digit = 3;

uint8_t mset_ah_output()
{
    return opt_item_index & 3;
}

bool mset_ah_fixed()
{
    return opt_edit.value[2] == AO_HOLD_FIXED;
}

float mset_ah_read()
{
    bool digit = false;
    return mset_text_number(npg_fields[1].text, digit);
}

void mset_ah_text(float h)
{
    char text[16];
    fmt_number(h, 2, 1, 0, text, sizeof text);
    mset_put(npg_fields[1].text, sizeof npg_fields[1].text, text, 4);
}

// Field 0 (output) or 2 (mode) of the borrowed record with its value.
void mset_ah_draw_value(int field, bool blink)
{
    const OptionScreen& r = option_screens[MSET_OPT_AOUT_HOLD];
    uint8_t lang = cfg_language();
    int row = field < 2 ? 11 : 12;
    int x = r.value_x[lang][field];
    int width = r.value_width[lang][field];
    if (field == 2 && mset_ah_fixed() && width > mset_value_x - x)
        width = mset_value_x - x;  // the current beside it stays
    lcd_clear_rect(row, x, width);
    uint8_t group = field == 0 ? 28 : 50;
    uint8_t item = opt_edit.value[field];
    if (blink)
        lcd_draw_ui_text_blinking(row, x, group, item, lang);
    else
        lcd_draw_ui_text(row, x, group, item, lang);
}

void mset_ah_draw(uint8_t cursor, bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    if (cursor == MSET_AH_DIGITS)
        lcd_draw_edit_char(12, mset_value_x, npg_fields[1].text, mset_ah_digit, blink ? 1 : 0);
    else if (cursor == MSET_AH_ARROW)
        lcd_draw_scroll_arrow(0, blink ? 1 : 0);
    else
        mset_ah_draw_value(cursor, blink);
}

void mset_ah_to(uint8_t cursor, uint8_t digit)
{
    mset_ah_cursor = cursor;
    mset_ah_digit = digit;
    opt_edit.cursor = cursor <= MSET_AH_MODE ? cursor : OPT_ARROW;
    mset_ah_draw(cursor, true);
}

// The option editor clears the mode's widest text, over the current.
void mset_ah_redraw_current(bool fixed)
{
    if (fixed)
        lcd_draw_text(12, mset_value_x, npg_fields[1].text);
}

// The mode and, with "Fixed =", the current into the output's edit copy.
void mset_ah_store(bool with_current, float h)
{
    uint8_t out = mset_ah_output();
    if (opt_edit.value[2] <= AO_HOLD_FIXED)
        ao_cfg_edit.hold_mode[out] = opt_edit.value[2];
    if (with_current)
        ao_cfg_edit.fixed_current[out] = h;
}

}  // namespace

void mset_aout_fixed_draw(uint8_t output)
{
    if (!mset_ah_fixed()) {
        // Only the mode's own text stays.
        const OptionScreen& r = option_screens[MSET_OPT_AOUT_HOLD];
        uint8_t lang = cfg_language();
        int from = r.value_x[lang][2] + r.value_width[lang][2];
        if (from < MSET_ARROW_X)
            lcd_clear_rect(12, from, MSET_ARROW_X - from);
        return;
    }
    lcd_clear_rect(12, mset_value_x, MSET_ARROW_X - mset_value_x);
    mset_ah_text(ao_cfg_edit.fixed_current[output & 3]);
    mset_ah_digit = 0;
    lcd_draw_text(12, mset_value_x, npg_fields[1].text);
    lcd_draw_ui_text(12, mset_value_x + 24, 6, 14, cfg_language());  // "mA"
}

void mset_aout_hold_enter(uint8_t output, uint8_t at_arrow)
{
    uint8_t out = output & 3;
    opt_item_index = out;
    opt_show(MSET_OPT_AOUT_HOLD, at_arrow);
    // The current stands one character after "Fixed =".
    const OptionScreen& r = option_screens[MSET_OPT_AOUT_HOLD];
    uint8_t lang = cfg_language();
    char label[TXT_BUF_LEN];
    int w = txt_copy(txt_offset(50, 1, lang), label);
    mset_value_x = static_cast<uint8_t>(r.value_x[lang][2] + 6 * w + 6);
    // The output and its hold mode into the borrowed record's fields.
    opt_edit.value[0] = out;
    opt_edit.value[2] = ao_cfg_edit.hold_mode[out] <= AO_HOLD_FIXED ? ao_cfg_edit.hold_mode[out] : 0;
    mset_ah_cursor = at_arrow ? MSET_AH_ARROW : MSET_AH_OUTPUT;
    mset_ah_draw_value(0, mset_ah_cursor == MSET_AH_OUTPUT);
    mset_ah_draw_value(2, false);
    if (at_arrow)
        mset_arrow(true);
    mset_aout_fixed_draw(out);
    ui_key_mode = KM_NAV;
}

int32_t mset_aout_hold_key(EventCode event)
{
    bool fixed = mset_ah_fixed();
    float h = fixed ? mset_ah_read() : 0.0f;
    uint8_t c = mset_ah_cursor;
    switch (event) {
    case EV_RESUME:
        mset_aout_hold_enter(mset_ah_output(), 1);
        return -1;
    case EV_ENTER:
    case EV_ESC:
        opt_commit(opt_edit);
        mset_ah_store(fixed, h);
        if (event == EV_ENTER && c == MSET_AH_ARROW) {
            opt_set_screen(ao_cfg_edit.type[mset_ah_output()] == AO_AUTORANGE ? MSET_OPT_AUTORANGE_RELAY
                                                                              : MSET_OPT_DECADES);
            return static_cast<int32_t>(EV_BACK);
        }
        return static_cast<int32_t>(EV_SAVE_CHANGES);
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD:
        if (c == MSET_AH_OUTPUT || c == MSET_AH_MODE) {
            mset_ah_store(fixed, h);
            uint8_t old_out = mset_ah_output();
            opt_edit.cursor = c;
            opt_key(event, opt_edit);
            if (c == MSET_AH_OUTPUT && mset_ah_output() != old_out) {
                mset_aout_hold_enter(mset_ah_output(), 0);
            } else if (c == MSET_AH_MODE) {
                mset_aout_fixed_draw(mset_ah_output());
                mset_ah_draw(MSET_AH_MODE, true);
            }
        } else if (c == MSET_AH_DIGITS) {
            float step = mset_ah_digit == 0 ? 10.0f : mset_ah_digit == 1 ? 1.0f : 0.1f;
            h += mset_is_up(event) ? step : -step;
            if (h > MSET_HOLD_MAX_MA + 0.001f || h < -0.001f)
                h = 0.0f;
            mset_ah_text(h);
            lcd_draw_text(12, mset_value_x, npg_fields[1].text);
            mset_ah_draw(MSET_AH_DIGITS, true);
        }
        return -1;
    case EV_PREV_FIELD:
        if (c == MSET_AH_OUTPUT || c == MSET_AH_MODE) {
            opt_edit.cursor = c;
            opt_key(event, opt_edit);
            mset_ah_redraw_current(fixed);
            mset_ah_cursor = opt_edit.cursor == OPT_ARROW ? MSET_AH_ARROW : opt_edit.cursor;
            return -1;
        }
        mset_ah_draw(c, false);
        if (c == MSET_AH_ARROW)
            mset_ah_to(fixed ? MSET_AH_DIGITS : MSET_AH_MODE, mset_ah_last_digit);
        else if (mset_ah_digit > 0)
            mset_ah_to(MSET_AH_DIGITS, static_cast<uint8_t>(mset_ah_digit == 3 ? 1 : 0));
        else
            mset_ah_to(MSET_AH_MODE, 0);
        return -1;
    case EV_NEXT_FIELD:
        if (c == MSET_AH_OUTPUT || c == MSET_AH_MODE || c == MSET_AH_ARROW) {
            opt_edit.cursor = c == MSET_AH_ARROW ? OPT_ARROW : c;
            opt_key(event, opt_edit);
            mset_ah_redraw_current(fixed);
            if (opt_edit.cursor == OPT_ARROW && fixed) {
                lcd_blink.active = 0;
                lcd_draw_scroll_arrow(0, 0);
                mset_ah_to(MSET_AH_DIGITS, 0);
            } else {
                mset_ah_cursor = opt_edit.cursor == OPT_ARROW ? MSET_AH_ARROW : opt_edit.cursor;
            }
            return -1;
        }
        mset_ah_draw(c, false);
        if (mset_ah_digit < mset_ah_last_digit)
            mset_ah_to(MSET_AH_DIGITS, static_cast<uint8_t>(mset_ah_digit == 1 ? 3 : 1));
        else
            mset_ah_to(MSET_AH_ARROW, 0);
        return -1;
    default:
        return -1;
    }
}

// ---- Cal Compensation ---------------------------------------------------------------------

namespace {

constexpr uint8_t MODE_LIN25 = 4;
constexpr uint8_t MODE_LIN20 = 11;
constexpr uint8_t MSET_CC_LAST_DIGIT = 4;
constexpr int MSET_ROW12_END = 138;

bool mset_linear()
{
    uint8_t m = opt_edit.value[2];
    return m == MODE_LIN25 || m == MODE_LIN20;
}

float mset_coeff_read()
{
    return static_cast<float>(std::atof(mset_cc_text));
}

void mset_draw_mode(bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    const OptionScreen& r = option_screens[OPT_CAL_COMP];
    uint8_t lang = cfg_language();
    int x = r.value_x[lang][2];
    lcd_clear_rect(12, x, r.value_width[lang][2]);
    uint8_t v = opt_edit.value[2] < r.choice_count[2] ? opt_edit.value[2] : 1;
    if (blink)
        lcd_draw_ui_text_blinking(12, x, 32, v, lang);
    else
        lcd_draw_ui_text(12, x, 32, v, lang);
}

void mset_draw_digit(bool blink)
{
    lcd_draw_edit_char(12, mset_value_x, mset_cc_text, mset_cc_digit, blink ? 1 : 0);
}

void mset_draw_arrow(bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    lcd_draw_scroll_arrow(0, blink ? 1 : 0);
}

// Hides the mark of the cursor's place.
void mset_hide()
{
    lcd_blink.active = 0;
    if (mset_cc_cursor == MSET_CC_MODE)
        mset_draw_mode(false);
    else if (mset_cc_cursor == MSET_CC_DIGITS)
        mset_draw_digit(false);
    else
        mset_draw_arrow(false);
}

void mset_to(uint8_t cursor, uint8_t digit)
{
    mset_cc_cursor = cursor;
    mset_cc_digit = digit;
    if (cursor == MSET_CC_MODE)
        mset_draw_mode(true);
    else if (cursor == MSET_CC_DIGITS)
        mset_draw_digit(true);
    else
        mset_draw_arrow(true);
    opt_edit.cursor = cursor == MSET_CC_MODE ? MSET_CC_MODE : OPT_ARROW;
}

}  // namespace

void mset_calcomp_draw(float c)
{
    const OptionScreen& r = option_screens[OPT_CAL_COMP];
    uint8_t lang = cfg_language();
    int eq = mset_value_x - 12;
    int from = r.value_x[lang][2] + r.value_width[lang][2];
    lcd_clear_rect(12, from, MSET_ROW12_END - from);
    if (!mset_linear())
        return;
    fmt_number(c, 2, 2, 0, mset_cc_text, sizeof mset_cc_text);
    mset_cc_digit = 0;
    lcd_draw_text(12, eq, "=");
    lcd_draw_text(12, mset_value_x, mset_cc_text);
    lcd_draw_text(12, mset_value_x + 36, "%/@C");
}

void mset_calcomp_enter(uint8_t at_arrow)
{
    opt_show(OPT_CAL_COMP, at_arrow);
    const OptionScreen& r = option_screens[OPT_CAL_COMP];
    uint8_t lang = cfg_language();
    mset_value_x = static_cast<uint8_t>(r.value_x[lang][2] + r.value_width[lang][2] + 18);
    mset_cal_coeff_pct = meas_cal_comp_coeff() * 100.0f;
    mset_calcomp_draw(mset_cal_coeff_pct);
    mset_cc_cursor = at_arrow ? MSET_CC_ARROW : MSET_CC_MODE;
    ui_key_mode = KM_NAV;
}

int32_t mset_calcomp_key(EventCode event)
{
    bool linear = mset_linear();
    float c = linear ? mset_coeff_read() : mset_cal_coeff_pct;
    switch (event) {
    case EV_ENTER:
        opt_commit(opt_edit);
        if (linear)
            meas_set_cal_comp_coeff(c / 100.0f);
        return static_cast<int32_t>(mset_cc_cursor == MSET_CC_ARROW ? EV_BACK : EV_OPEN_CAL_TYPE);
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD:
        if (mset_cc_cursor == MSET_CC_MODE) {
            if (linear)
                mset_cal_coeff_pct = c;
            opt_edit.cursor = MSET_CC_MODE;
            opt_key(event, opt_edit);
            mset_calcomp_draw(mset_cal_coeff_pct);
        } else if (mset_cc_cursor == MSET_CC_DIGITS) {
            bool up = event == EV_UP || event == EV_UP_HELD;
            cpe_step_digit('0', '9', &mset_cc_text[mset_cc_digit], up);
            mset_draw_digit(true);
        }
        return -1;
    case EV_PREV_FIELD:
        mset_hide();
        if (mset_cc_cursor == MSET_CC_ARROW)
            mset_to(linear ? MSET_CC_DIGITS : MSET_CC_MODE, MSET_CC_LAST_DIGIT);
        else if (mset_cc_cursor == MSET_CC_DIGITS && mset_cc_digit > 0)
            mset_to(MSET_CC_DIGITS, static_cast<uint8_t>(mset_cc_digit == 3 ? 1 : mset_cc_digit - 1));
        else if (mset_cc_cursor == MSET_CC_DIGITS)
            mset_to(MSET_CC_MODE, 0);
        else
            mset_to(MSET_CC_ARROW, 0);
        return -1;
    case EV_NEXT_FIELD:
        mset_hide();
        if (mset_cc_cursor == MSET_CC_MODE)
            mset_to(linear ? MSET_CC_DIGITS : MSET_CC_ARROW, 0);
        else if (mset_cc_cursor == MSET_CC_DIGITS && mset_cc_digit < MSET_CC_LAST_DIGIT)
            mset_to(MSET_CC_DIGITS, static_cast<uint8_t>(mset_cc_digit == 1 ? 3 : mset_cc_digit + 1));
        else if (mset_cc_cursor == MSET_CC_DIGITS)
            mset_to(MSET_CC_ARROW, 0);
        else
            mset_to(MSET_CC_MODE, 0);
        return -1;
    case EV_RESUME:
        mset_calcomp_enter(1);
        return -1;
    default:
        return -1;
    }
}
