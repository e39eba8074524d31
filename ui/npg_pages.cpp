// Parameter pages of the relays, alarm, cleaning, pH, oxygen, analog
// outputs, set points and PID: their values from the edit copies, their
// storing, the scaled fields with the units of their measurement lines, and
// the editors of the test currents, the scaled pages and the STC reference.
#include "ui/npg_pages.h"

#include <cmath>
#include <cstring>

#include "data/menu_tables.h"
#include "data/param_pages.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/fmt.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_conc.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_pressure.h"
#include "settings/cfg_range.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/mdsp.h"
#include "ui/menu.h"
#include "ui/opt.h"
#include "ui/pidui.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

// Measurement lines are numbered 0 to 3, so 4 stands for "no line". Lookups by line test against
// it first, because it is one past the last usable index.
constexpr uint8_t LINE_NONE = 4;
constexpr uint8_t PARAM_NONE_CODE = 75;
constexpr int OUTPUT_NUMBER_X = 24;   // the output number of pages 14 and 15
constexpr int ROW12_END = 138;        // the arrow's column
constexpr float HUMIDITY_MAX = 100.0f;
constexpr float HYSTERESIS_REPAIR = 5.0f;
// Largest hysteresis a page stores: the relay load refuses more.
constexpr float HYSTERESIS_STORE_MAX = 99.0f;
// Upper end of the digit stepping on page 11. A step beyond it does not stop at 22 but returns the
// value to 0.
constexpr float TEST_MA_MAX = 22.0f;

uint8_t lang()
{
    return cfg_language();
}

uint8_t page_id()
{
    return npg_page->id;
}

// Column of field f. A language past the table falls back to the columns of language 0, and f & 1
// keeps the index on the two rows a page has.
int fx(int f)
{
    return npg_page->field_x[lang() < NPG_LANGUAGES ? lang() : 0][f & 1];
}

int flen(int f)
{
    return npg_page->length[f & 1];
}

int frow(int f)
{
    return 11 + (f & 1);
}

// A column of 0 in the page record marks a row without a field, so no real field may start at
// column 0.
bool has_field(int f)
{
    return fx(f) != 0 && flen(f) > 0;
}

// True when the last menu was the main one. The scaled editor then keeps its cursor off the item
// number when wrapping, and page 14 goes on to the set point type instead of the hold mode.
bool quick_setup()
{
    return menu_last_id == MN_MAIN;
}

// An index past the set points reads as item 0, so the edit arrays are never indexed out of range.
// ao_n() clamps the same opt_item_index against the number of outputs, so which item it means
// depends on the page.
uint8_t sp_n()
{
    return opt_item_index < SP_COUNT ? opt_item_index : 0;
}

uint8_t ao_n()
{
    return opt_item_index < AO_COUNT ? opt_item_index : 0;
}

uint8_t relay_n()
{
    return opt_relay_index < RELAY_COUNT ? opt_relay_index : 0;
}

bool is_sp_page(uint8_t page)
{
    return page == PG_SP_HIGH_LOW || page == PG_SP_LIMIT || page == PG_SP_MARGIN || page == PG_SP_OFF;
}

bool is_scaled_page(uint8_t page)
{
    return page == PG_SP_HIGH_LOW || page == PG_AOUT_RANGE || page == PG_AOUT_MID || page == PG_SP_LIMIT
        || (page >= PG_PID_SET_POINT && page <= PG_PID_LIMITS_TEXT);
}

// Pages whose unit is drawn in the narrow form. The output pages 14 and 15 and the margin page 17
// are left out and get the quantity's name after the unit as well.
bool short_unit(uint8_t page)
{
    return page == PG_SP_HIGH_LOW || page == PG_SP_LIMIT || (page >= PG_PID_SET_POINT && page <= PG_SP_OFF);
}

// The set point's quantity is a voltage: its hysteresis is shown in mV.
bool sp_in_volts()
{
    uint8_t q = sp_edit_kind[sp_n()];
    return q == 15 || q == 34;
}

bool finite_in(float v, float lo, float hi)
{
    return v >= lo && v <= hi;  // false for NaN
}

// The page's sequence index of (cursor, field); 0 when it has none.
uint8_t seq_index_of(uint8_t page, int cursor, int field)
{
    int n = npg_seq_count(page);
    for (int i = 0; i < n; ++i) {
        NpgSeqStep s = npg_seq_step(page, i);
        if (s.cursor == cursor && s.field == field)
            return static_cast<uint8_t>(i);
    }
    return 0;
}

// ---- the edit copies of a page ----

float& hysteresis_edit()
{
    // Returned by reference so that npg_pages_values can repair an unusable value in the edit copy
    // itself, not only in what it shows.
    return relay_cfg_edit.hysteresis[relay_n()];
}

// Turns the number typed on page 0 or 36 into the stored hysteresis. For a voltage 50 (mV) becomes
// 0.05; otherwise -3 becomes 3 and 150 becomes 99.
float store_hysteresis(float y)
{
    float h = sp_in_volts() ? y / 1000.0f : y;
    h = std::fabs(h);  // the band is symmetric: a sign typed means nothing
    // The negated comparison is also true for NaN. The inner one then separates the two cases: too
    // large gives the maximum, NaN gives 0.
    if (!(h <= HYSTERESIS_STORE_MAX))
        h = h > HYSTERESIS_STORE_MAX ? HYSTERESIS_STORE_MAX : 0.0f;
    return h;
}

// The PID corners after the limits or the set point moved (pages 24 to 26).
// A corner's output is its linear output as the corner screens compute it
// (from set point -/+ dead band to the limit, at the corner's input), which
// stays within -1..1 wherever the corner lies.
void pid_corners_follow(bool from_limits)
{
    PidConfig& p = pid_edit;
    // A corner left outside the new limits moves onto the limit with full output, 1 on the low
    // side and -1 on the high side. This comes first because the linear output below is taken at
    // the corner's final input.
    if (from_limits) {
        if (p.corner_low_x < p.prop_limit_low) {
            p.corner_low_x = p.prop_limit_low;
            p.corner_low_y = 1.0f;
        }
        if (p.corner_high_x > p.prop_limit_high) {
            p.corner_high_x = p.prop_limit_high;
            p.corner_high_y = -1.0f;
        }
        // A corner still inside the limits keeps its output unless the line to the new limit has
        // passed it: the low corner may not fall below the line, nor the high corner rise above
        // it.
        float y = pidui_linear_y(p, 0, p.corner_low_x);
        if (y < p.corner_low_y)
            p.corner_low_y = y;
        y = pidui_linear_y(p, 1, p.corner_high_x);
        if (y > p.corner_high_y)
            p.corner_high_y = y;
        return;
    }
    // After a set point change the two corner inputs go through the same check as the limits. A
    // corner that the check leaves in place keeps its output, and one that it moves gets the
    // linear output at its new input.
    float nl = 0.0f;
    float nh = 0.0f;
    cfg_pid_limits_check(p.corner_low_x, p.corner_high_x, nl, nh);
    if (nl != p.corner_low_x) {
        p.corner_low_x = nl;
        p.corner_low_y = pidui_linear_y(p, 0, p.corner_low_x);
    }
    if (nh != p.corner_high_x) {
        p.corner_high_x = nh;
        p.corner_high_y = pidui_linear_y(p, 1, p.corner_high_x);
    }
}

// Stores the limits as corrected by cfg_pid_limits_check. Both results start as the given values,
// so a limit the check has no objection to is stored unchanged.
void pid_limits_widen(float low, float high)
{
    float nl = low;
    float nh = high;
    cfg_pid_limits_check(low, high, nl, nh);
    pid_edit.prop_limit_low = nl;
    pid_edit.prop_limit_high = nh;
}

// ---- drawing ----

int output_number_x(int f)
{
    // Each row has two label slots, and 2 * (f & 1) picks its first. Characters are 6 columns
    // wide, so a 5-character label at column 0 puts the output number at column 30.
    // draw_aout_label must arrive at the same column, or the blinking digit would land beside the
    // plain one.
    uint8_t item = npg_page->label_item[2 * (f & 1)];
    char buf[TXT_BUF_LEN];
    return npg_page->label_x[2 * (f & 1)] + 6 * txt_copy(txt_offset(34, item, lang()), buf);
}

// Page 11: the label of a row with its output number and " =".
void draw_aout_label(int f, bool blink)
{
    int row = frow(f);
    int x = npg_page->label_x[2 * (f & 1)];
    int end = x + 6 * lcd_draw_ui_text(row, x, 34, npg_page->label_item[2 * (f & 1)], lang());
    npg_draw_digit(row, end, npg_aout_numbers[f & 1] % AO_COUNT + 1, blink);
    lcd_draw_text(row, end + 6, " =");
}

void draw_aout_value(int f, float v, bool cursor)
{
    // Two integer digits and one decimal give a text such as "12.0". The editor of page 11 relies
    // on this layout: tens at position 0, units at 1, the point at 2 and tenths at 3.
    NumField& nf = npg_fields[f & 1];
    npg_format_field(v, 2, 1, flen(f), nf);
    lcd_draw_text(frow(f), fx(f), nf.text);
    if (cursor)
        lcd_draw_edit_char(frow(f), fx(f), nf.text, npg_cursor, 1);
}

// Sends a test current to the output that row f shows, with that output's own gain and offset. It
// acts on the output at once, not on an edit copy, so "Save Changes" has no part in it.
void drive_aout(int f, float v)
{
    uint8_t o = npg_aout_numbers[f & 1] % AO_COUNT;
    ao_output_ma(v, ao_gain(o), ao_offset(o), o);
}

// The item number of a set point or output page, on the row of field f.
void draw_item_number(uint8_t page, int f, bool blink)
{
    // Outputs and set points share opt_item_index. The page decides the count it is wrapped to and
    // the column it is drawn at, and the number shown is one higher than the index.
    bool output = page == PG_AOUT_RANGE || page == PG_AOUT_MID;
    int x = output ? OUTPUT_NUMBER_X : npg_item_x(lang());
    npg_draw_digit(frow(f), x, opt_item_index % (output ? AO_COUNT : SP_COUNT) + 1, blink);
}

// The unit at the unit position of field f, blinking or not.
void draw_unit_of(uint8_t page, int f, bool blink)
{
    // One empty character separates the field from its unit: a 5-character field at column 60 has
    // its unit at 60 + 30 + 6 = 96. npg_pages_unit_after and npg_draw_scaled_field use the same
    // column, so the blinking unit covers the plain one.
    int x = fx(f) + 6 * flen(f) + 6;
    uint8_t code = npg_unit_code(npg_page_param(page), npg_fields[f & 1].unit_index);
    npg_draw_unit(static_cast<uint8_t>(f), x, npg_page_line(page), code, blink, short_unit(page));
}

// The position the cursor is on, drawn as the cursor.
void draw_seq_position(uint8_t page)
{
    // The arrow and the item selector are tested first because they lie outside the character
    // range. What remains is a character below the field's length, or the unit at exactly that
    // length.
    int f = npg_field;
    int c = npg_cursor;
    if (c == NPG_CURSOR_ARROW)
        lcd_draw_scroll_arrow(0, 1);
    else if (c == NPG_CURSOR_ITEM && page == PG_AOUT_TEST)
        npg_draw_digit(frow(f), output_number_x(f), npg_aout_numbers[f & 1] % AO_COUNT + 1, true);
    else if (c == NPG_CURSOR_ITEM)
        draw_item_number(page, f, true);
    else if (c >= 0 && c < flen(f))
        lcd_draw_edit_char(frow(f), fx(f), npg_fields[f & 1].text, c, 1);
    else if (c == flen(f))
        draw_unit_of(page, f, true);
}

// A unit position the cursor passes over: the line's quantity has one unit.
bool skip_position(uint8_t page, int index)
{
    // Only the position right after the digits can be skipped. The selector (-1), the arrow (20)
    // and the characters are always stopped at, so the cursor loop has somewhere to end.
    NpgSeqStep s = npg_seq_step(page, index);
    if (s.cursor < 0 || s.cursor >= NPG_CURSOR_ARROW || s.cursor != flen(s.field))
        return false;
    return npg_unit_count(npg_page_param(page)) <= 1 || npg_fields[s.field & 1].unit_index == NPG_NO_UNIT_INDEX;
}

// The page a set point of a type shows.
uint8_t sp_page_for(uint8_t type)
{
    // Types that are neither off, a single limit nor a high/low pair fall through to the margin
    // page, which also catches a type value outside the known ones.
    if (type == SP_OFF)
        return PG_SP_OFF;
    if (type == SP_HIGH || type == SP_LOW)
        return PG_SP_LIMIT;
    if (type == SP_OUTSIDE || type == SP_BETWEEN)
        return PG_SP_HIGH_LOW;
    return PG_SP_MARGIN;
}

// values[f] of a scaled field: its number in the base unit of its line.
void read_scaled(uint8_t page, float values[2])
{
    uint8_t q = npg_page_param(page);
    for (int f = 0; f < 2; ++f) {
        // A row without a field reads as 0, so nothing from an earlier page's text can reach the
        // values.
        if (!has_field(f)) {
            values[f] = 0.0f;
            continue;
        }
        // A field showing '*' has no digits to parse, so it gives back the value it opened with.
        // Other texts are multiplied by the chosen unit: 1.5 with "m" gives 0.0015.
        const NumField& nf = npg_fields[f];
        if (npg_text_has_star(nf.text, NPG_TEXT_LEN))
            values[f] = npg_field_value(static_cast<uint8_t>(f));
        else
            npg_parse_scaled(static_cast<uint8_t>(f), q, nf.unit_index, nf.text, values);
    }
}

void stc_value_draw(uint8_t ch)
{
    float v = cfg_meas_edit.stc_ref_temp[ch];
    // Decimals are dropped once the value would round past 1000, so that the text has a better
    // chance of fitting the field. The integer digits are left free (255).
    int decimals = v + 0.05f > 1000.0f ? 0 : fmt_decimals_for_width(v, 3);
    npg_format_field(v, 255, decimals, flen(1), npg_fields[1]);
    lcd_draw_text(12, fx(1), npg_fields[1].text);
}

}  // namespace

// ---- lines and channel ----

uint8_t npg_channel()
{
    // The per-channel arrays have entries 0 and 1. Another active channel number reads as 0 and
    // cannot index past them.
    uint8_t ch = channel_cfg.active_channel;
    return ch <= 1 ? ch : 0;
}

uint8_t npg_page_line(uint8_t page)
{
    // Pages that belong to no set point, output or PID input keep "no line", and so does a stored
    // line number past 3. The result is therefore 0 to 4.
    uint8_t line = LINE_NONE;
    if (is_sp_page(page) || page == PG_RELAY_ABS)
        line = sp_cfg_edit.source_line[sp_n()];
    else if (page == PG_AOUT_RANGE || page == PG_AOUT_MID)
        line = ao_cfg_edit.source_line[ao_n()];
    else if (page >= PG_PID_SET_POINT && page <= PG_PID_LIMITS_TEXT)
        line = pid_edit.input_line;
    return line < LINE_NONE ? line : LINE_NONE;
}

uint8_t npg_page_param(uint8_t page)
{
    uint8_t line = npg_page_line(page);
    if (line >= LINE_NONE)
        return PARAM_NONE_CODE;
    // Taken from the edit copy of the display settings, so a quantity changed but not yet saved
    // already governs the units here. The result stays within 0 to 75, with 75 for no quantity.
    uint8_t q = channel_cfg.display_cfg_edit.line_param[line];
    return q <= PARAM_NONE_CODE ? q : PARAM_NONE_CODE;
}

// ---- values and storing ----

bool npg_pages_values(uint8_t page, float values[2])
{
    // A page with a field on row 12 only fills values[1] and leaves the caller's values[0] as it
    // was. Some cases also set npg_choice or npg_aout_numbers, which the editors and
    // npg_pages_apply go on to use.
    uint8_t ch = npg_channel();
    const MeasSettingsEdit& m = cfg_meas_edit;
    switch (page) {
    case PG_RELAY: {
        float& h = hysteresis_edit();
        // The range is tested in negated form so that NaN is repaired too. Anything negative or
        // from 99.5 on becomes 5.
        if (!(h >= 0.0f && h < 99.5f))
            h = HYSTERESIS_REPAIR;  // kept in the edit copy even without ENTER
        values[0] = relay_cfg_edit.delay[relay_n()];
        values[1] = h;
        return true;
    }
    case PG_RELAY_ABS: {
        float& h = hysteresis_edit();
        values[0] = relay_cfg_edit.delay[relay_n()];
        // For a voltage the stored value is in volts and shown in mV, so 0.05 opens as 50. A
        // stored value outside -2 to 2, or NaN, is set to 0 in the edit copy. store_hysteresis
        // divides by 1000 on the way back.
        if (sp_in_volts()) {
            if (!(h >= -2.0f && h <= 2.0f))
                h = 0.0f;
            values[1] = h * 1000.0f;
        } else {
            values[1] = h;
        }
        return true;
    }
    case PG_ALARM_RELAY: {
        // With no relay assigned, polarity and delay open as 0. npg_pages_apply makes the same
        // test and then stores nothing.
        uint8_t r = alarm_cfg_edit.relay;
        npg_choice[0] = r < RELAY_COUNT ? relay_cfg_edit.polarity[r] & 1 : 0;
        values[1] = r < RELAY_COUNT ? relay_cfg_edit.delay[r] : 0.0f;
        return true;
    }
    case PG_STC_AB:
        values[0] = m.stc[0];
        values[1] = m.stc[1];
        return true;
    case PG_IP_STC:
        values[0] = m.iso_point[ch];
        values[1] = m.stc[ch];
        return true;
    case PG_STC_REF:
        values[1] = m.stc_ref_temp[ch];
        return true;
    case PG_CLEANING:
        values[0] = clean_cfg_edit.interval;
        values[1] = clean_cfg_edit.clean_time;
        return true;
    case PG_PRESSURE:
        values[0] = m.cal_pressure[ch];
        values[1] = m.process_pressure[ch];
        // A unit number past PU_MAX opens as unit 0, and the stored one is only replaced when the
        // page is applied.
        npg_choice[0] = press_units_edit.cal_unit[ch] <= PU_MAX ? press_units_edit.cal_unit[ch] : 0;
        npg_choice[1] = press_units_edit.process_unit[ch] <= PU_MAX ? press_units_edit.process_unit[ch] : 0;
        return true;
    case PG_SALINITY:
        values[0] = m.salinity[ch];
        values[1] = m.humidity_pct[ch];
        return true;
    case PG_AOUT_TEST:
        // Both rows open at the default current on outputs 1 and 2 (indices 0 and 1). They must
        // start on different outputs, since the number stepping keeps them apart from there on.
        values[0] = AO_FIXED_DEFAULT_MA;
        values[1] = AO_FIXED_DEFAULT_MA;
        npg_aout_numbers[0] = 0;
        npg_aout_numbers[1] = 1;
        return true;
    case PG_SP_HIGH_LOW:
        values[0] = sp_cfg_edit.high[sp_n()];
        values[1] = sp_cfg_edit.low[sp_n()];
        return true;
    case PG_SP_LIMIT:
        // Any type other than SP_HIGH uses the low limit. Storing makes the same choice, so the
        // value goes back to where it was read.
        values[1] = sp_cfg_edit.type[sp_n()] == SP_HIGH ? sp_cfg_edit.high[sp_n()] : sp_cfg_edit.low[sp_n()];
        return true;
    case PG_SP_MARGIN:
        values[1] = sp_cfg_edit.margin[sp_n()];
        return true;
    case PG_AOUT_RANGE:
        // Runs before the two reads, so the page shows the range as this call leaves it.
        cfg_aout_range_default(ao_n());
        values[0] = ao_cfg_edit.minimum[ao_n()];
        values[1] = ao_cfg_edit.maximum[ao_n()];
        return true;
    case PG_AOUT_MID:
        // An auto-range output keeps its second maximum where a bi-linear one keeps its middle
        // value. The storing case and the label in npg_pages_extras must follow the same split.
        values[1] = ao_cfg_edit.type[ao_n()] == AO_AUTORANGE ? ao_cfg_edit.maximum2[ao_n()]
                                                              : ao_cfg_edit.middle[ao_n()];
        return true;
    case PG_PID_SET_POINT:
        values[0] = pid_edit.set_point;
        values[1] = pid_edit.dead_band;
        return true;
    case PG_PID_LIMITS:
    case PG_PID_LIMITS_TEXT:
        values[0] = pid_edit.prop_limit_low;
        values[1] = pid_edit.prop_limit_high;
        return true;
    // The page of a switched-off set point has no value to fill. The result is still true, because
    // false tells the caller that the page is not handled here.
    case PG_SP_OFF:
        return true;
    default:
        return false;
    }
}

bool npg_pages_apply(uint8_t page, const float values[2])
{
    float x = values[0];
    float y = values[1];
    uint8_t ch = npg_channel();
    MeasSettingsEdit& m = cfg_meas_edit;
    switch (page) {
    case PG_RELAY:
    case PG_RELAY_ABS:
        // A delay out of range is not limited but dropped to 0, and so is NaN: one second above
        // RLY_DELAY_MAX stores no delay at all.
        relay_cfg_edit.delay[relay_n()] = finite_in(x, 0.0f, RLY_DELAY_MAX) ? x : 0.0f;
        hysteresis_edit() = store_hysteresis(y);
        return true;
    case PG_ALARM_RELAY: {
        uint8_t r = alarm_cfg_edit.relay;
        if (r < RELAY_COUNT) {
            relay_cfg_edit.polarity[r] = npg_choice[0] & 1;
            relay_cfg_edit.delay[r] = finite_in(y, 0.0f, RLY_DELAY_MAX) ? y : 0.0f;
        }
        return true;
    }
    case PG_STC_AB:
        // Page 2 writes the entries of both channels at once. Page 3 writes the same stc array,
        // but only the active channel's entry.
        m.stc[0] = x;
        m.stc[1] = y;
        return true;
    case PG_IP_STC:
        m.iso_point[ch] = x;
        m.stc[ch] = y;
        return true;
    case PG_STC_REF:
        m.stc_ref_temp[ch] = y;
        return true;
    case PG_CLEANING:
        // Refused values are never stored, whichever ENTER brought them.
        if (x >= 0.0f && x <= npg_page->max && y >= 0.0f && y <= x * 3600.0f) {
            // The factor 3600 puts the interval into the clean time's unit: an interval of 2
            // allows a clean time up to 7200. At 7201 both values are dropped together, so the
            // stored pair always belongs together. NaN fails the comparisons and is dropped too.
            clean_cfg_edit.interval = x;
            clean_cfg_edit.clean_time = y;
        }
        return true;
    case PG_PRESSURE:
        m.cal_pressure[ch] = x;
        m.process_pressure[ch] = y;
        press_units_edit.cal_unit[ch] = npg_choice[0] <= PU_MAX ? npg_choice[0] : 0;
        press_units_edit.process_unit[ch] = npg_choice[1] <= PU_MAX ? npg_choice[1] : 0;
        return true;
    case PG_SALINITY:
        m.salinity[ch] = x;
        // Only the upper side is limited here: 120 is stored as 100, and a value below 100 goes in
        // as typed.
        m.humidity_pct[ch] = y > HUMIDITY_MAX ? HUMIDITY_MAX : y;
        return true;
    case PG_SP_HIGH_LOW: {
        uint8_t n = sp_n();
        // The pair is stored in order whichever way it was typed: 3 in H= and 7 in L= give high 7
        // and low 3. This matters when the item is changed, as the H= above L= check of ENTER is
        // not run then.
        sp_cfg_edit.high[n] = x < y ? y : x;
        sp_cfg_edit.low[n] = x < y ? x : y;
        return true;
    }
    case PG_SP_LIMIT:
        if (sp_cfg_edit.type[sp_n()] == SP_HIGH)
            sp_cfg_edit.high[sp_n()] = y;
        else
            sp_cfg_edit.low[sp_n()] = y;
        return true;
    case PG_SP_MARGIN:
        sp_cfg_edit.margin[sp_n()] = y;
        return true;
    case PG_AOUT_RANGE:
        // Sorted like the set point pair, so an output range typed the wrong way round is turned:
        // 10 and 2 store minimum 2 and maximum 10.
        ao_cfg_edit.minimum[ao_n()] = y < x ? y : x;
        ao_cfg_edit.maximum[ao_n()] = y < x ? x : y;
        return true;
    case PG_AOUT_MID:
        if (ao_cfg_edit.type[ao_n()] == AO_AUTORANGE)
            ao_cfg_edit.maximum2[ao_n()] = y;
        else
            ao_cfg_edit.middle[ao_n()] = y;
        return true;
    case PG_PID_SET_POINT:
        // The order counts: set point and dead band first, then the limits, then the corners. The
        // corner outputs are computed from all of the former, so moving the corners earlier would
        // place them on the old line.
        pid_edit.set_point = x;
        pid_edit.dead_band = y;
        pid_limits_widen(pid_edit.prop_limit_low, pid_edit.prop_limit_high);
        pid_corners_follow(false);
        return true;
    case PG_PID_LIMITS:
    case PG_PID_LIMITS_TEXT:
        // The limits are stored in corrected form before the corners follow, because the corners
        // are clamped to the stored limits and not to x and y.
        pid_limits_widen(x, y);
        pid_corners_follow(true);
        return true;
    // Nothing to store: the test currents went to the outputs while they were edited, and the off
    // page has no field.
    case PG_AOUT_TEST:
    case PG_SP_OFF:
        return true;
    default:
        return false;
    }
}

bool npg_pages_accept(uint8_t page, int32_t& result)
{
    switch (page) {
    case PG_AOUT_RANGE: {
        uint8_t t = ao_cfg_edit.type[ao_n()];
        if (t == AO_BILINEAR || t == AO_AUTORANGE) {
            // The second output page is shown directly, so no event is left to pass on and the
            // result is -1. The other branches return the event of the screen that comes next.
            npg_show(PG_AOUT_MID, 0);
            result = -1;
        } else if (t == AO_LOG) {
            result = static_cast<int32_t>(EV_OPT29_AOUT_DECADES);
        } else {
            result = static_cast<int32_t>(quick_setup() ? EV_OPT38_SP_TYPE : EV_AOUT_HOLD_MODE);
        }
        return true;
    }
    case PG_AOUT_MID:
        // A bi-linear output still has its hold mode to choose, while other types reaching this
        // page go on to the relay question.
        result = static_cast<int32_t>(ao_cfg_edit.type[ao_n()] == AO_BILINEAR ? EV_AOUT_HOLD_MODE
                                                                               : EV_OPT18_USE_RELAY);
        return true;
    case PG_PID_SET_POINT:
        // The limits follow on page 26 for quantities with a text unit such as ppm, and on page 25
        // for those with a prefix. Both are read, checked and stored alike in this code.
        result = static_cast<int32_t>(npg_kind_has_text_unit(npg_page_param(page)) ? EV_PG26_PROP_LIMITS
                                                                                     : EV_PG25_PROP_LIMITS);
        return true;
    default:
        return false;
    }
}

// ---- drawing ----

float npg_pages_open_value(uint8_t page, uint8_t field, float value)
{
    if (!is_scaled_page(page))
        return value;
    // Besides converting the value, this sets the field's unit_index, which npg_pages_unit_after
    // and the editor read later. It must therefore run before the unit is drawn. With "m" chosen,
    // 0.0015 is returned as 1.5.
    uint8_t code = NPG_UNIT_NONE;
    float v = npg_autoscale_kind(value, npg_page_line(page), code);
    npg_fields[field & 1].unit_index =
        code == NPG_UNIT_NONE ? NPG_NO_UNIT_INDEX : npg_unit_find(npg_page_param(page), code);
    return v;
}

void npg_pages_field_drawn(uint8_t page, uint8_t field, float value)
{
    // Drawing a field of page 11 already drives its output, so the current shown is also the one
    // put out before any key is pressed.
    if (page == PG_AOUT_TEST)
        drive_aout(field, value);
}

void npg_pages_unit_after(uint8_t page, uint8_t field, int row, int end)
{
    if (is_scaled_page(page)) {
        uint8_t code = npg_unit_code(npg_page_param(page), npg_fields[field & 1].unit_index);
        npg_draw_unit(field, end + 6, npg_page_line(page), code, false, short_unit(page));
    } else if (page == PG_RELAY_ABS && field == 1) {
        // The "mV" goes with the factor 1000 that page 36 applies to a voltage. A kind past the
        // name table gets an empty text.
        uint8_t q = sp_edit_kind[sp_n()];
        lcd_draw_text(row, end, sp_in_volts() ? "mV" : q < PARAM_CODES ? param_names[q] : "");
    }
}

void npg_pages_extras(uint8_t page)
{
    uint8_t l = lang();
    switch (page) {
    case PG_ALARM_RELAY:
        if (alarm_cfg_edit.relay < RELAY_COUNT)
            npg_draw_digit(12, 6, alarm_cfg_edit.relay + 1, false);
        break;
    case PG_AOUT_MID:
        // "mid=" for a bi-linear output, "max1=" for an auto-range one.
        lcd_draw_ui_text(12, npg_page->label_x[3], 34, ao_cfg_edit.type[ao_n()] == AO_AUTORANGE ? 22 : 21, l);
        break;
    case PG_STC_REF:
        // The stc_off bit itself is the text item, so a clear bit shows the first text of the
        // group and means that the value is in use. npg_key_stc_ref uses the same mapping.
        lcd_draw_ui_text_blinking(12, npg_switch_x(l), 1, cfg_meas_edit.stc_off[npg_channel()] & 1, l);
        break;
    default:
        break;
    }
}

bool npg_stc_ref_hidden()
{
    return (cfg_meas_edit.stc_off[npg_channel()] & 1) != 0;
}

void npg_draw_unit(uint8_t field, int x, uint8_t line, uint8_t unit_code, bool blink, bool short_form)
{
    int row = 11 + (field & 1);
    uint8_t q = line < LINE_NONE ? channel_cfg.display_cfg_edit.line_param[line] : PARAM_NONE_CODE;
    // The old unit is cleared before the new one is drawn, since a shorter text would leave its
    // tail behind. A narrow unit takes three characters (18 columns) for a text such as ppm or one
    // (6) for a prefix; the long form takes five (30).
    int width = short_form ? (npg_kind_has_text_unit(q) ? 18 : 6) : 30;
    // The area is cut off at the end of the row buffer. If x already lies at or past the end, the
    // width is not positive and clearing is skipped.
    if (x + width > LCD_ROW_BUFFER)
        width = LCD_ROW_BUFFER - x;
    if (width > 0)
        lcd_clear_rect(row, x, width);
    auto put = [&](const char* text, bool may_blink) {
        if (may_blink && blink)
            lcd_draw_text_blinking(row, x, text);
        else
            lcd_draw_text(row, x, text);
    };
    // Must come before the switch: without a line there is no quantity to look up, and the long
    // form leaves one blank.
    if (line >= LINE_NONE) {
        if (!short_form)
            lcd_draw_text(row, x, " ");
        return;
    }
    if (q > PARAM_NONE_CODE)
        return;
    const char* name = param_names[q];
    char text[24];
    switch (q) {
    case 0: case 1: case 2: case 3: case 15: case 19: case 20: case 28: case 29: case 30: case 31: case 34:
    case 39:
        // A prefix can be chosen by the user and so may blink. The name drawn after it is fixed
        // and stays plain. A code past the table draws an empty text.
        put(unit_code < NPG_UNIT_CODES ? npg_unit_text(unit_code) : "", true);
        if (!short_form) {
            // At most 16 characters are copied into a zeroed buffer of 24, which leaves room for
            // the added "U" and the zero byte. The "U" marks quantities 0 to 3 on a line whose
            // compensation is off.
            std::memset(text, 0, sizeof text);
            std::strncpy(text, name, 16);
            if (q <= 3 && !cfg_line_comp_enabled(line))
                std::strcat(text, "U");
            lcd_draw_text(row, x + 6, text);
        }
        return;
    case 4: case 5: case 11: case 21: case 22: case 23: case 27: case 40:
        // Quantity 11 is always in ppm. The others show their chosen text unit, codes 6 to 9, and
        // nothing when the code is outside that range.
        if (q == 11)
            put("ppm", true);
        else if (unit_code >= 6 && unit_code <= 9)
            put(npg_unit_text(unit_code), true);
        return;
    case 6: case 7: case 8: case 9: case 16: case 17: case 18: case 24: case 25: case 26: case 33: case 35:
    case 37: case 38: case 43: case 56: case 57: case 58: case 59: case 61: case 62:
        if (short_form) {
            // The narrow form has room for one character, so only the first letter of the name is
            // shown, closed with a zero byte.
            char first[2] = {name[0], 0};
            lcd_draw_text(row, x, first);
        } else {
            lcd_draw_text(row, x, name);
        }
        return;
    case 10:
        if (!short_form)
            lcd_draw_text(row, x, "pH");
        return;
    case 12: case 13: case 14: case 41:
        if (!short_form)
            lcd_draw_text(row, x, name);
        return;
    case 42:
        lcd_draw_text(row, x, short_form ? "ppm" : name);
        return;
    case 63: case 64: case 65:
        lcd_draw_text(row, x, "d");
        return;
    case 67:
        if (!short_form) {
            // The unit text comes from the concentration table's edit copy. The last byte is not
            // copied, so the zeroed buffer ends the text even when all characters are used.
            std::memset(text, 0, sizeof text);
            std::memcpy(text, conc_table_edit.unit_text, CONC_UNIT_LEN - 1);
            lcd_draw_text(row, x, text);
        }
        return;
    case PARAM_NONE_CODE:
        if (!short_form)
            lcd_draw_text(row, x, "    ");
        return;
    default:
        return;
    }
}

void npg_draw_scaled_field(uint8_t page, uint8_t field, int x, float value, bool cursor, NumField& out)
{
    int f = field & 1;
    uint8_t line = npg_page_line(page);
    uint8_t code = NPG_UNIT_NONE;
    float v = npg_autoscale_kind(value, line, code);
    int length = param_pages[page < NPG_PAGES ? page : 0].length[f];
    // Two characters of the field are held back from the decimals count. From 999.95 on no
    // decimals are asked for, which keeps the integer digits inside the field.
    int decimals = v + 0.05f >= 1000.0f ? 0 : fmt_decimals_for_width(v, length - 2);
    npg_format_field(v, 255, decimals, length, out);
    out.unit_index = code == NPG_UNIT_NONE ? NPG_NO_UNIT_INDEX : npg_unit_find(npg_page_param(page), code);
    lcd_clear_rect(frow(f), x, 6 * length);
    lcd_draw_text(frow(f), x, out.text);
    npg_draw_unit(static_cast<uint8_t>(f), x + 6 * length + 6, line, code, false, short_unit(page));
    // Set even when no cursor is asked for, so after two calls the second one decides where the
    // next key continues. A caller that redraws both fields must draw the one with the cursor
    // last.
    npg_seq_index = seq_index_of(page, 0, f);
    if (cursor) {
        npg_cursor = 0;
        npg_field = static_cast<uint8_t>(f);
        lcd_draw_edit_char(frow(f), x, out.text, 0, 1);
    }
}

// ---- editors ----

int npg_key_aout_test(EventCode event, float values[2])
{
    uint8_t page = page_id();
    // Both values are read back from the shown texts at each key, so the texts are the only place
    // where the test currents are kept between events.
    values[0] = npg_field_value(0);
    values[1] = npg_field_value(1);
    npg_seq_cursor();
    int last = npg_seq_count(page) - 1;
    switch (event) {
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD: {
        // Has to come before the index moves, because it restores the text at the position that is
        // blinking now.
        npg_blink_off();
        int i = npg_seq_index;
        if (event == EV_PREV_FIELD)
            i = i == 0 ? last : i - 1;
        else
            i = i >= last ? 0 : i + 1;
        npg_seq_index = static_cast<uint8_t>(i);
        npg_seq_cursor();
        draw_seq_position(page);
        return NPG_STAY;
    }
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        bool up = event == EV_UP || event == EV_UP_HELD;
        int f = npg_field & 1;
        int c = npg_cursor;
        if (c == NPG_CURSOR_ITEM) {
            // The next output, never the one the other row shows.
            int other = npg_aout_numbers[1 - f];
            // If the step lands on the other row's output it goes one further: from index 0 with
            // the other row on 1, UP gives 2. Past either end it wraps, again avoiding the other
            // row: from 2 with the other on 3, UP passes 3 and 4 and ends at 0.
            int n = npg_aout_numbers[f] + (up ? 1 : -1);
            if (n == other)
                n += up ? 1 : -1;
            if (n > 3)
                n = other == 0 ? 1 : 0;
            if (n < 0)
                n = other == 3 ? 2 : 3;
            npg_aout_numbers[f] = static_cast<uint8_t>(n);
            npg_blink_off();
            draw_aout_label(f, true);
            // A newly chosen output starts at the default current and does not take over the one
            // set for the previous output.
            values[f] = AO_FIXED_DEFAULT_MA;
            draw_aout_value(f, values[f], false);
        } else if (c == 0 || c == 1 || c == 3) {
            // Step size by character position, for a text such as "12.0". Entry 2 belongs to the
            // decimal point and is not used, as the condition above lets only 0, 1 and 3 through.
            static constexpr float steps[4] = {10.0f, 1.0f, 0.0f, 0.1f};
            float v = values[f] + (up ? steps[c] : -steps[c]);
            // Rounding to tenths keeps repeated steps of 0.1 from building up a binary error.
            // After that, anything outside 0 to 22 becomes 0: 15 plus 10 gives 0, not 22.
            v = std::round(v * 10.0f) / 10.0f;
            if (!(v >= 0.0f && v <= TEST_MA_MAX))
                v = 0.0f;
            values[f] = v;
            draw_aout_value(f, v, true);
        } else {
            return NPG_STAY;
        }
        // Reached after both kinds of change, so the output follows each key press without waiting
        // for ENTER.
        drive_aout(f, values[f]);
        return NPG_STAY;
    }
    case EV_ENTER:
        return npg_cursor == NPG_CURSOR_ARROW ? NPG_ARROW : NPG_ACCEPTED;
    default:
        return NPG_STAY;
    }
}

int npg_key_scaled(EventCode event, float values[2])
{
    uint8_t page = page_id();
    npg_seq_cursor();
    int last = npg_seq_count(page) - 1;
    int f = npg_field & 1;
    int c = npg_cursor;
    NumField& nf = npg_fields[f];
    bool qs = quick_setup();
    // True for pages whose sequence begins with the set point or output number. In quick setup
    // that position is left out when the cursor wraps around.
    bool selector_first = npg_seq_step(page, 0).cursor == NPG_CURSOR_ITEM;
    switch (event) {
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD: {
        npg_blink_off();
        // Leaving a character settles the decimal point: a '.' stepped in there becomes the
        // field's point and an earlier one turns into '0'. Without this the text could hold two
        // points when it is read.
        if (page != PG_SP_OFF && c >= 0 && c < flen(f))
            npg_set_decimal_pos(nf, c, frow(f), fx(f));
        int i = npg_seq_index;
        // Passes over unit positions that offer no choice. The guard bounds the search to last + 2
        // steps, so it ends even if no position qualifies.
        for (int guard = 0; guard <= last + 1; ++guard) {
            if (event == EV_NEXT_FIELD) {
                // With last = 6 and the selector at 0, quick setup goes from 6 to 1 with NEXT and
                // from 1 to 6 with PREV; otherwise 0 is part of the round.
                i = i >= last ? (qs && selector_first ? 1 : 0) : i + 1;
            } else {
                i = i == 0 ? last : i - 1;
                if (i == 0 && qs && selector_first)
                    i = last;
            }
            if (!skip_position(page, i))
                break;
        }
        npg_seq_index = static_cast<uint8_t>(i);
        npg_seq_cursor();
        draw_seq_position(page);
        return NPG_STAY;
    }
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        bool up = event == EV_UP || event == EV_UP_HELD;
        if (c == NPG_CURSOR_ITEM) {
            // The shown values are kept before another item is shown.
            if (page != PG_SP_OFF) {
                // Must happen while opt_item_index still names the old item, because npg_apply
                // stores through that index. After the change the values would land in the next
                // item.
                float v[2] = {0.0f, 0.0f};
                read_scaled(page, v);
                npg_apply(ST_PARAM_PAGE, page, v);
            }
            bool output = page == PG_AOUT_RANGE || page == PG_AOUT_MID;
            int count = output ? AO_COUNT : SP_COUNT;
            // Adding count - 1 steps back without a negative remainder: with a count of 4, item 0
            // becomes (0 + 3) % 4 = 3.
            int n = (opt_item_index % count + (up ? 1 : count - 1)) % count;
            opt_item_index = static_cast<uint8_t>(n);
            uint8_t next = page;
            if (!output) {
                // The next set point may be of another type, and its type decides the page.
                // npg_show then loads that item's values from the edit copies.
                npg_sp_type = sp_cfg_edit.type[n];
                next = sp_page_for(npg_sp_type);
            }
            npg_show(next, 0);
            return NPG_STAY;
        }
        if (c >= 0 && c == flen(f) && c < NPG_CURSOR_ARROW) {
            // Only the unit changes, the digits stay. The value therefore changes with it: 5 with
            // "m" reads as 0.005, and as 5 once the unit without a factor is chosen.
            npg_unit_step(event, npg_page_param(page), nf.unit_index);
            draw_unit_of(page, f, true);
            return NPG_STAY;
        }
        if (c >= 0 && c < flen(f)) {
            npg_step_number_char(c, static_cast<uint8_t>(f), up);
            lcd_draw_edit_char(frow(f), fx(f), nf.text, c, 1);
        }
        return NPG_STAY;
    }
    case EV_ENTER:
        break;
    default:
        return NPG_STAY;
    }

    bool arrow = c == NPG_CURSOR_ARROW;
    if (page == PG_SP_OFF)
        return arrow ? NPG_ARROW : NPG_ACCEPTED;
    // The character under the cursor may be a freshly typed '.', so the point is settled before
    // the texts are read.
    if (c >= 0 && c < flen(f))
        npg_set_decimal_pos(nf, c, frow(f), fx(f));
    read_scaled(page, values);
    if (page == PG_PID_LIMITS || page == PG_PID_LIMITS_TEXT) {
        float nl = values[0];
        float nh = values[1];
        // Corrected limits are only shown, not accepted: the page stays and a second ENTER
        // confirms them. This applies on the arrow as well.
        cfg_pid_limits_check(values[0], values[1], nl, nh);
        bool low_moved = nl != values[0];
        bool high_moved = nh != values[1];
        if (low_moved || high_moved) {
            npg_blink_off();
            // The high field is drawn first and takes the cursor only if the low one did not move.
            // When both moved, the low field is drawn last and ends up with the cursor and the
            // sequence index.
            if (high_moved)
                npg_draw_scaled_field(page, 1, fx(1), nh, !low_moved, npg_fields[1]);
            if (low_moved)
                npg_draw_scaled_field(page, 0, fx(0), nl, true, npg_fields[0]);
            return NPG_STAY;
        }
    }
    // Equal values and NaN are refused as well. From the arrow the check is passed over; if such a
    // pair is stored, npg_pages_apply puts it in order.
    if (page == PG_SP_HIGH_LOW && !(values[0] > values[1]) && !arrow) {
        // H= must lie above L=: the cursor goes back to H=.
        npg_blink_off();
        npg_seq_index = seq_index_of(page, 0, 0);
        npg_seq_cursor();
        lcd_draw_text(11, fx(0), npg_fields[0].text);
        lcd_draw_edit_char(11, fx(0), npg_fields[0].text, 0, 1);
        return NPG_STAY;
    }
    return arrow ? NPG_ARROW : NPG_ACCEPTED;
}

int npg_key_stc_ref(EventCode event, float values[2])
{
    // Last character position of the value, which is five characters long. The cursor is moved
    // directly here and not through the sequence table used by the scaled pages.
    constexpr int LAST = 4;
    uint8_t ch = npg_channel();
    uint8_t l = lang();
    bool yes = (cfg_meas_edit.stc_off[ch] & 1) == 0;
    // A reference to the global cursor, so each assignment below moves the page's cursor itself.
    int& c = npg_cursor;
    npg_field = 1;
    NumField& nf = npg_fields[1];
    switch (event) {
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        npg_blink_off();
        if (c >= 0 && c <= LAST)
            npg_set_decimal_pos(nf, c, 12, fx(1));
        // The round is selector, characters 0 to 4, arrow, selector. With the value switched off
        // it is only selector and arrow, since there are no characters to stop at. The last branch
        // also takes the selector (-1) to character 0.
        if (event == EV_NEXT_FIELD) {
            if (c == LAST || (c == NPG_CURSOR_ITEM && !yes))
                c = NPG_CURSOR_ARROW;
            else if (c == NPG_CURSOR_ARROW)
                c = NPG_CURSOR_ITEM;
            else
                c += 1;
        } else {
            // The same round backwards. From character 0 the decrement gives -1, which is the
            // selector.
            if (c == NPG_CURSOR_ARROW)
                c = yes ? LAST : NPG_CURSOR_ITEM;
            else if (c == NPG_CURSOR_ITEM)
                c = NPG_CURSOR_ARROW;
            else
                c -= 1;
        }
        if (c == NPG_CURSOR_ARROW)
            lcd_draw_scroll_arrow(0, 1);
        else if (c == NPG_CURSOR_ITEM)
            lcd_draw_ui_text_blinking(12, npg_switch_x(l), 1, yes ? 0 : 1, l);
        else
            lcd_draw_edit_char(12, fx(1), nf.text, c, 1);
        return NPG_STAY;
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        bool up = event == EV_UP || event == EV_UP_HELD;
        if (c == NPG_CURSOR_ITEM) {
            // Written to the edit copy at once, without ENTER. The variable yes keeps the state
            // from before the key, so the drawing below uses it inverted.
            cfg_meas_edit.stc_off[ch] = yes ? 1 : 0;
            npg_blink_off();
            int x = npg_switch_x(l);
            // Clears the switch text and the value up to the arrow's column, which removes the
            // number when the value is switched off.
            lcd_clear_rect(12, x, ROW12_END - x);
            lcd_draw_ui_text_blinking(12, x, 1, yes ? 1 : 0, l);
            // Switching on shows the value from the edit copy again, so digits typed earlier but
            // not accepted are lost.
            if (!yes)
                stc_value_draw(ch);
        } else if (c >= 0 && c <= LAST) {
            npg_step_number_char(c, 1, up);
            lcd_draw_edit_char(12, fx(1), nf.text, c, 1);
        }
        return NPG_STAY;
    }
    case EV_ENTER:
        if (c >= 0 && c <= LAST)
            npg_set_decimal_pos(nf, c, 12, fx(1));
        // Row 11 has no field on this page, and storing uses values[1] alone.
        values[0] = 0.0f;
        values[1] = npg_field_value(1);
        return c == NPG_CURSOR_ARROW ? NPG_ARROW : NPG_ACCEPTED;
    default:
        return NPG_STAY;
    }
}

bool npg_polarity_step()
{
    if (alarm_cfg_edit.enable[ALM_POWER_FAILURE] != 0)
        return false;  // "Power Failure" not enabled: the polarity stays
    // Only the choice on the page is flipped. The relay's polarity in the edit copy follows when
    // page 1 is stored through npg_pages_apply. The result tells the caller whether anything
    // changed.
    npg_choice[0] ^= 1;
    return true;
}
