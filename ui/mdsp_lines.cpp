// Measurement line assignment screen. Each row steps through the parameter
// list of the edited active channel's sensor type and the multipliers of the
// parameter's class; ENTER stores both rows' channel, parameter and
// multiplier into the channel group's edit copy, which "Save Changes" commits.
#include "ui/mdsp_lines.h"

#include "data/param_lists.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/mdsp.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

LineEdit mdsp_lines{};

namespace {

constexpr int32_t MDSP_LINES_STAY = -1;

constexpr int MDSP_LINES_ROW_1 = 11;
constexpr int MDSP_LINES_ROW_2 = 12;
constexpr int MDSP_LINES_LETTER_X = 0;
constexpr int MDSP_LINES_CHANNEL_X = 6;
constexpr int MDSP_LINES_NAME_X = 18;
constexpr int MDSP_LINES_OPEN_X = 78;   // "(", and the blank multiplier "(      )"
constexpr int MDSP_LINES_MULT_X = 84;
constexpr int MDSP_LINES_CLOSE_X = 120;  // ")"
constexpr int MDSP_LINES_ARROW_X = 138;

constexpr uint8_t MDSP_LINES_GROUP_LETTER = 51;   // "a".."d"
constexpr uint8_t MDSP_LINES_GROUP_CHANNEL = 60;  // "A", "B", "_"
constexpr uint8_t MDSP_LINES_GROUP_MULT = 22;     // "Auto".."Units"
constexpr uint8_t MDSP_LINES_CHANNEL_ANY = 2;

// Codes a row steps over: "@F" while SI mode is on, and on channel A the
// ORP potential and the digital sensor's day counters.
constexpr uint8_t MDSP_LINES_CODE_F = 13;
constexpr uint8_t MDSP_LINES_CODE_ORP = 34;
constexpr uint8_t MDSP_LINES_CODE_DAYS_FIRST = 63;
constexpr uint8_t MDSP_LINES_CODE_DAYS_LAST = 65;
constexpr uint8_t MDSP_LINES_SI_ON = 0;

// The key mode of the page left for "Save Changes", for the way back.
uint8_t mdsp_lines_saved_mode = KM_LINES_AB;

int mdsp_lines_text_row(int r)
{
    return r == 0 ? MDSP_LINES_ROW_1 : MDSP_LINES_ROW_2;
}

// Row 0 or 1 of a cursor position.
int mdsp_lines_row_of(uint8_t cursor)
{
    return cursor >= LC_PARAM_2 ? 1 : 0;
}

bool mdsp_lines_on_param(uint8_t cursor)
{
    return cursor == LC_PARAM_1 || cursor == LC_PARAM_2;
}

bool mdsp_lines_on_mult(uint8_t cursor)
{
    return cursor == LC_MULT_1 || cursor == LC_MULT_2;
}

uint8_t mdsp_lines_edit_channel()
{
    return channel_edit.active_channel > 1 ? 0 : channel_edit.active_channel;
}

const ParamList& mdsp_lines_list(uint8_t channel)
{
    return param_list(channel_edit.sensor_type[channel & 1]);
}

// The code at a row's list position; a position past the list reads as the
// list's last entry, "----".
uint8_t mdsp_lines_code(const LineEditRow& row)
{
    const ParamList& list = mdsp_lines_list(row.channel);
    if (list.count == 0)
        return PARAM_NONE;
    return list.codes[row.param_index < list.count ? row.param_index : list.count - 1];
}

uint8_t mdsp_lines_class(uint8_t code)
{
    return code < PARAM_CODE_COUNT ? param_class[code] : param_class[PARAM_NONE];
}

// Position of a multiplier in a code's class list; 0 when the class does
// not offer it.
uint8_t mdsp_lines_mult_position(uint8_t code, uint8_t multiplier)
{
    uint8_t c = mdsp_lines_class(code);
    for (uint8_t i = 0; i < param_class_counts[c]; ++i)
        if (param_class_multipliers[c][i] == multiplier)
            return i;
    return 0;
}

bool mdsp_lines_skipped(uint8_t code, uint8_t channel)
{
    if (code == MDSP_LINES_CODE_F && cfg_si_units_edit == MDSP_LINES_SI_ON)
        return true;
    return channel == 0
           && (code == MDSP_LINES_CODE_ORP || (code >= MDSP_LINES_CODE_DAYS_FIRST && code <= MDSP_LINES_CODE_DAYS_LAST));
}

// The next list position up or down, wrapping, past the skipped codes; at
// most one round, so a list of skipped codes cannot hold it.
uint8_t mdsp_lines_step_param(const LineEditRow& row, bool up)
{
    const ParamList& list = mdsp_lines_list(row.channel);
    uint8_t n = list.count;
    if (n == 0)
        return 0;
    uint8_t i = row.param_index < n ? row.param_index : static_cast<uint8_t>(n - 1);
    for (uint8_t k = 0; k < n; ++k) {
        if (up)
            i = static_cast<uint8_t>(i + 1 >= n ? 0 : i + 1);
        else
            i = static_cast<uint8_t>(i == 0 ? n - 1 : i - 1);
        if (!mdsp_lines_skipped(list.codes[i], row.channel))
            return i;
    }
    return row.param_index < n ? row.param_index : static_cast<uint8_t>(n - 1);
}

// The multiplier between the brackets; a text wider than the brackets
// (some languages' "Units") runs over ")" up to the page arrow's column.
void mdsp_lines_put_mult(int text_row, uint8_t multiplier, bool highlighted)
{
    uint8_t lang = cfg_language();
    lcd_clear_rect(text_row, MDSP_LINES_MULT_X, MDSP_LINES_ARROW_X - MDSP_LINES_MULT_X);
    int x = multiplier == UM_BLANK ? MDSP_LINES_OPEN_X : MDSP_LINES_MULT_X;
    int len = 0;
    if (multiplier <= UM_UNITS) {
        if (highlighted)
            len = lcd_draw_ui_text_blinking(text_row, x, MDSP_LINES_GROUP_MULT, multiplier, lang);
        else
            len = lcd_draw_ui_text(text_row, x, MDSP_LINES_GROUP_MULT, multiplier, lang);
    }
    if (x + 6 * len <= MDSP_LINES_CLOSE_X)
        lcd_draw_text(text_row, MDSP_LINES_CLOSE_X, ")");
}

void mdsp_lines_draw_row(uint8_t page, int r, bool highlighted)
{
    const LineEditRow& row = mdsp_lines.row[r];
    int y = mdsp_lines_text_row(r);
    uint8_t lang = cfg_language();
    lcd_draw_ui_text(y, MDSP_LINES_LETTER_X, MDSP_LINES_GROUP_LETTER, static_cast<uint8_t>(2 * page + r), lang);
    uint8_t ch = row.channel > MDSP_LINES_CHANNEL_ANY ? MDSP_LINES_CHANNEL_ANY : row.channel;
    lcd_draw_ui_text(y, MDSP_LINES_CHANNEL_X, MDSP_LINES_GROUP_CHANNEL, ch, lang);
    mdsp_draw_param_name(y, MDSP_LINES_NAME_X, mdsp_lines_code(row), highlighted);
    lcd_draw_text(y, MDSP_LINES_OPEN_X, "(");
    lcd_draw_text(y, MDSP_LINES_CLOSE_X, ")");
    if (row.multiplier != UM_BLANK)
        mdsp_lines_put_mult(y, row.multiplier, false);
}

// Both rows of the page into lines 2p and 2p + 1 of the edit copy, with
// the channel they were edited for and the page's multiplier positions.
void mdsp_lines_store(uint8_t page)
{
    DisplayConfig& e = channel_cfg.display_cfg_edit;
    for (int r = 0; r < 2; ++r) {
        int line = 2 * (page & 1) + r;
        const LineEditRow& row = mdsp_lines.row[r];
        e.line_channel[line] = row.channel;
        e.line_param[line] = mdsp_lines_code(row);
        e.line_multiplier[line] = row.multiplier;
    }
    for (int k = 0; k < 4; ++k)
        channel_cfg.line_pages_edit[4 * (page & 1) + k] = mdsp_lines.mult_pos[k];
}

void mdsp_lines_move(uint8_t cursor)
{
    lcd_blink.active = 0;
    mdsp_lines_draw_field(mdsp_lines, false);
    mdsp_lines.cursor = cursor;
    mdsp_lines_draw_field(mdsp_lines, true);
}

// MENU goes 1 -> arrow -> 5 -> 4 -> 2 -> 1, CAL the other way; the channel
// positions 0 and 3 are never visited.
uint8_t mdsp_lines_prev(uint8_t c)
{
    if (c == LC_PARAM_1)
        return LC_ARROW;
    if (c == LC_ARROW)
        return LC_MULT_2;
    if (c == LC_PARAM_2)
        return LC_MULT_1;
    return static_cast<uint8_t>(c - 1);
}

uint8_t mdsp_lines_next(uint8_t c)
{
    if (c == LC_MULT_2)
        return LC_ARROW;
    if (c == LC_ARROW)
        return LC_PARAM_1;
    if (c == LC_MULT_1)
        return LC_PARAM_2;
    return static_cast<uint8_t>(c + 1);
}

void mdsp_lines_step(bool up)
{
    LineEdit& rec = mdsp_lines;
    int r = mdsp_lines_row_of(rec.cursor);
    LineEditRow& row = rec.row[r];
    if (mdsp_lines_on_param(rec.cursor)) {
        rec.mult_pos[r] = 0;
        row.param_index = mdsp_lines_step_param(row, up);
    } else if (mdsp_lines_on_mult(rec.cursor)) {
        uint8_t c = mdsp_lines_class(mdsp_lines_code(row));
        uint8_t n = param_class_counts[c];
        uint8_t p = rec.mult_pos[r] < n ? rec.mult_pos[r] : 0;
        if (up)
            p = static_cast<uint8_t>(p + 1 >= n ? 0 : p + 1);
        else
            p = static_cast<uint8_t>(p == 0 ? n - 1 : p - 1);
        rec.mult_pos[r] = p;
        row.multiplier = param_class_multipliers[c][p];
    } else {
        return;
    }
    mdsp_lines_changed(rec);
}

}  // namespace

void mdsp_lines_load(uint8_t page)
{
    page &= 1;
    const DisplayConfig& e = channel_cfg.display_cfg_edit;
    uint8_t ch = mdsp_lines_edit_channel();
    const ParamList& list = mdsp_lines_list(ch);
    for (int k = 0; k < 4; ++k)
        mdsp_lines.mult_pos[k] = channel_cfg.line_pages_edit[4 * page + k];
    for (int r = 0; r < 2; ++r) {
        int line = 2 * page + r;
        LineEditRow& row = mdsp_lines.row[r];
        row.channel = ch;
        uint8_t code = e.line_param[line];
        row.param_index = mdsp_param_index(channel_edit.sensor_type[ch], code);
        row.multiplier = e.line_multiplier[line];
        if (row.param_index >= list.count) {
            // A code the list does not offer shows as "----", as ENTER
            // would store it.
            row.param_index = list.count > 0 ? static_cast<uint8_t>(list.count - 1) : 0;
            code = mdsp_lines_code(row);
            row.multiplier = param_default_multiplier(code);
        }
        mdsp_lines.mult_pos[r] = mdsp_lines_mult_position(code, row.multiplier);
    }
}

void mdsp_lines_enter(uint8_t page, uint8_t at_arrow)
{
    page &= 1;
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    mdsp_lines.cursor = LC_PARAM_1;
    mdsp_lines_load(page);
    mdsp_lines_draw_row(page, 0, at_arrow == 0);
    mdsp_lines_draw_row(page, 1, false);
    lcd_draw_scroll_arrow(0, at_arrow ? 1 : 0);
    if (at_arrow)
        mdsp_lines.cursor = LC_ARROW;
    ui_key_mode = static_cast<uint8_t>(KM_LINES_AB + page);
}

uint8_t mdsp_lines_draw_param(uint8_t cursor, uint8_t code, bool highlighted)
{
    int y = mdsp_lines_text_row(mdsp_lines_row_of(cursor));
    mdsp_draw_param_name(y, MDSP_LINES_NAME_X, code, highlighted);
    uint8_t m = param_default_multiplier(code);
    mdsp_lines_put_mult(y, m, false);
    return m;
}

void mdsp_lines_draw_mult(uint8_t cursor, uint8_t multiplier)
{
    mdsp_lines_put_mult(mdsp_lines_text_row(mdsp_lines_row_of(cursor)), multiplier, true);
}

void mdsp_lines_draw_field(const LineEdit& record, bool highlighted)
{
    uint8_t cursor = record.cursor;
    if (cursor == LC_ARROW) {
        lcd_draw_scroll_arrow(0, highlighted ? 1 : 0);
        return;
    }
    int r = mdsp_lines_row_of(cursor);
    int y = mdsp_lines_text_row(r);
    if (mdsp_lines_on_param(cursor))
        mdsp_draw_param_name(y, MDSP_LINES_NAME_X, mdsp_lines_code(record.row[r]), highlighted);
    else if (mdsp_lines_on_mult(cursor))
        mdsp_lines_put_mult(y, record.row[r].multiplier, highlighted);
}

void mdsp_lines_changed(LineEdit& record)
{
    int r = mdsp_lines_row_of(record.cursor);
    if (mdsp_lines_on_param(record.cursor))
        record.row[r].multiplier = mdsp_lines_draw_param(record.cursor, mdsp_lines_code(record.row[r]), true);
    else if (mdsp_lines_on_mult(record.cursor))
        mdsp_lines_draw_mult(record.cursor, record.row[r].multiplier);
}

int32_t mdsp_lines_key(EventCode event)
{
    LineEdit& rec = mdsp_lines;
    switch (event) {
    case EV_UP:
    case EV_UP_HELD:
        mdsp_lines_step(true);
        return MDSP_LINES_STAY;
    case EV_DOWN:
    case EV_DOWN_HELD:
        mdsp_lines_step(false);
        return MDSP_LINES_STAY;
    case EV_PREV_FIELD:
        mdsp_lines_move(mdsp_lines_prev(rec.cursor));
        return MDSP_LINES_STAY;
    case EV_NEXT_FIELD:
        mdsp_lines_move(mdsp_lines_next(rec.cursor));
        return MDSP_LINES_STAY;
    case EV_LINES_ENTER_AB:
        mdsp_lines_store(0);
        if (rec.cursor == LC_ARROW)
            return static_cast<int32_t>(ind_excitation_edit.model == EXC_MODEL_OTHER ? EV_TRANSFER_BACK : EV_BACK);
        mdsp_lines_enter(1, 0);
        return MDSP_LINES_STAY;
    case EV_LINES_ENTER_CD:
        mdsp_lines_store(1);
        if (rec.cursor == LC_ARROW) {
            mdsp_lines_enter(0, 1);
            return MDSP_LINES_STAY;
        }
        mdsp_lines_saved_mode = ui_key_mode;
        return static_cast<int32_t>(EV_SAVE_CHANGES);
    case EV_ESC:
        // Not reached through the stack rules, which take ESC home first.
        mdsp_lines_store(ui_key_mode == KM_LINES_AB ? 0 : 1);
        mdsp_lines_saved_mode = ui_key_mode;
        return static_cast<int32_t>(EV_SAVE_CHANGES);
    case EV_RESUME:
        mdsp_lines_enter(mdsp_lines_saved_mode == KM_LINES_CD ? 1 : 0, 1);
        return MDSP_LINES_STAY;
    default:
        return MDSP_LINES_STAY;
    }
}
