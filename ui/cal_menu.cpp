// CAL menu and calibration flow. The four kinds of the menu share one record
// and one key function; the choice counts, the lowest values and the skips
// decide what UP and INFO offer; ENTER builds the code 0x100000 + channel ×
// 0x1000 | kind << 8 | first << 4 | type value. The run state, the marked
// channel, the refresh timer, the post-calibration hold and the two prompts
// of the point entry live here too.
#include "ui/cal_menu.h"

#include "dsensor/svc_dtk.h"
#include "measure/acq.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/tmr.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_result.h"
#include "ui/cpe.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

CalMenu cal_menu{};
uint32_t cal_menu_result = 0;
uint8_t cal_menu_last_item = 0;
uint8_t cal_from_service = 0;
uint8_t cal_prompt_focus = 0;
uint8_t cal_in_progress = 0;
uint8_t cal_channel = 0;
uint32_t cal_pending_code = CC_NONE;
uint32_t cal_code = CC_NONE;
uint8_t cal_hold_pending = 0;
uint8_t cal_one_point_target = 0;

constexpr uint8_t CAL_NO_TEXT = 255;

const uint8_t cal_menu_titles[CAL_MENU_KINDS][2] = {
    {0, CAL_NO_TEXT},  // "Calibrate"
    {6, 1},            // "Save Calibration", "Press ENTER to Exit"
    {CAL_NO_TEXT, 13}, // the result line, "Save"
    {9, 1},            // "Save Changes", "Press ENTER to Exit"
};

const uint8_t cal_first_field_groups[CAL_MENU_KINDS] = {0, 1, 1, 73};
const uint8_t cal_item_groups[4] = {3, 2, 28, 0};

const uint8_t cal_first_field_x[8][5] = {
    {60, 102, 84, 78, 60},   // English
    {54, 114, 96, 96, 48},   // French
    {60, 90, 48, 90, 48},    // German
    {78, 114, 42, 96, 54},   // Italian
    {54, 114, 102, 96, 48},  // Spanish
    {54, 114, 102, 96, 48},  // Portuguese
    {72, 108, 102, 84, 48},  // Russian
    {30, 114, 102, 84, 48},  // Japanese
};

const uint8_t cal_result_field_x[8] = {30, 42, 60, 60, 48, 42, 36, 30};

// The item lists of the sensor types (type values; above 28 the text is the
// value − 16).
const uint8_t cal_item_lists[CAL_SENSOR_TYPES][CAL_ITEMS_MAX] = {
    {0, 8, 1, 9, 10, 29, 7},  // 0 pH/ORP: pH, mV, Temperature, Edit pH, Edit mV, ORP, Verify
    {2, 3, 1, 6, 7},          // 1 Cond(2): Conductivity, Resistivity, Temperature, Edit, Verify
    {2, 3, 1, 6, 7},          // 2 Cond(4)
    {4, 1, 6, 7},             // 3 O2 hi: Oxygen, Temperature, Edit, Verify
    {4, 1, 6, 7},             // 4 O2 lo
    {5, 1, 6, 7},             // 5 O3: Ozone, ...
    {0, 8, 1, 9, 10, 29, 7},  // 6 Auto: as pH/ORP
    {11, 1, 6, 7},            // 7 O2 Opt
    {2, 1, 6, 7},             // 8 Cond Ind: Conductivity, Temperature, Edit, Verify
    {},                       // 9 to 12: none
    {},
    {},
    {},
    {0, 8, 1, 9, 10, 29, 7},  // 13 pH/pNa
};

const uint8_t cal_item_counts[CAL_SENSOR_TYPES] = {7, 5, 5, 4, 4, 4, 7, 4, 4, 0, 0, 0, 0, 7};

const uint32_t cal_default_codes[CAL_SENSOR_TYPES] = {
    0x100000, 0x100003, 0x100003, 0x100004, 0x100004, 0x100005, CC_NONE,
    0x10000B, 0x100003, 0, 0, 0, 0, 0x100000,
};

namespace {

constexpr uint8_t CAL_CHANNEL_NONE = 255;
constexpr uint32_t CAL_CODE_BASE = 0x100000;
constexpr uint8_t CAL_UNLOCK_NO = 1;         // "Unlock Calibration" = No: the target is locked
constexpr uint8_t CAL_METER_ITEMS = 10;
constexpr uint8_t CAL_AOUT_ITEMS = 4;
constexpr uint8_t CAL_ANSWERS = 3;           // kinds 2 and 3 ("No & $" is the page arrow)
constexpr int CAL_ROW12_WIDTH = 138;         // up to the page arrow
constexpr uint8_t SENSOR_PH = 0;
constexpr uint8_t SENSOR_O2_OPT = 7;
constexpr uint8_t SCOPE_END = 2;

uint8_t cal_lang()
{
    return cfg_language();
}

uint8_t cal_active_channel()
{
    return channel_cfg.active_channel == 1 ? 1 : 0;
}

uint8_t cal_configured_type(uint8_t channel)
{
    return channel_cfg.sensor_type[channel == 1 ? 1 : 0];
}

// Item count and the item list of a sensor type; a type without a list
// (9 to 12, 14 and anything beyond) has none.
uint8_t cal_sensor_count(uint8_t type)
{
    return type < CAL_SENSOR_TYPES ? cal_item_counts[type] : 0;
}

uint8_t cal_sensor_value(uint8_t type, uint8_t item)
{
    if (item >= cal_sensor_count(type))
        return 0;
    return cal_item_lists[type][item];
}

// The channel whose list the sensor items come from: the menu's channel,
// the active one when the menu shows none.
uint8_t cal_menu_channel(const CalMenu& m)
{
    return m.channel <= 1 ? m.channel : cal_active_channel();
}

// The channel of cal_code for the channel-B reduction of the list.
uint8_t cal_code_channel(const CalMenu& m)
{
    uint8_t ch = static_cast<uint8_t>((cal_code >> 12) & 0xF);
    return ch <= 1 ? ch : cal_menu_channel(m);
}

bool cal_first_locked()
{
    return cal_from_service == 0 && sys_settings.cal_unlock == CAL_UNLOCK_NO;
}

uint8_t cal_detected_type(uint8_t channel)
{
    return svc_detected_type(channel);
}

bool cal_b_optical()
{
    return channel_cfg.active_channel == 1 && cal_detected_type(1) == SENSOR_O2_OPT;
}

void cal_menu_draw_titles(uint8_t kind, uint8_t lang)
{
    const uint8_t* t = cal_menu_titles[kind];
    if (kind == CMK_RESULT) {
        float slope = 0.0f, zero = 99.0f;
        if (!cal_b_optical()) {
            int st = 0;
            svc_cal_compute(cal_code, cal_one_point_target, static_cast<uint8_t>(cpe_point + 1), st);
            svc_cal_slope_offset(cal_code, slope, zero, st);
        }
        cal_draw_result_line(cal_code, slope, zero);
    } else if (t[0] != CAL_NO_TEXT) {
        lcd_draw_ui_text(11, 0, 4, t[0], lang);
    }
    if (t[1] != CAL_NO_TEXT)
        lcd_draw_ui_text(12, 0, 4, t[1], lang);
}

void cal_draw(int row, int x, uint8_t group, uint8_t item, bool blink)
{
    uint8_t lang = cal_lang();
    if (blink)
        lcd_draw_ui_text_blinking(row, x, group, item, lang);
    else
        lcd_draw_ui_text(row, x, group, item, lang);
}

// The first field on row 11, cleared to the row's end first.
void cal_menu_draw_first(const CalMenu& m, bool blink)
{
    int x = cal_first_field_x[cal_lang()][m.kind];
    lcd_clear_rect(11, x, LCD_WIDTH - x);
    cal_draw(11, x, cal_first_field_groups[m.kind], m.first, blink);
}

// The item field on row 12.
void cal_menu_draw_type(const CalMenu& m, bool blink)
{
    uint8_t lang = cal_lang();
    int x;
    if (m.kind == CMK_RESULT)
        x = cal_result_field_x[lang];
    else if (m.channel != CAL_CHANNEL_NONE)
        x = cal_first_field_x[lang][4];
    else
        x = cal_first_field_x[lang][2];
    bool aout_number = m.kind == CMK_CHOICE && m.first == CT_ANALOG;
    lcd_clear_rect(12, x, aout_number ? 6 : CAL_ROW12_WIDTH - x);
    if (m.kind == CMK_RESULT) {
        cal_draw(12, x, 79, m.item, blink);
    } else if (m.kind == CMK_CHOICE && m.first == CT_SENSOR) {
        uint8_t type = cal_configured_type(cal_menu_channel(m));
        if (m.item >= cal_sensor_count(type))
            return;  // a sensor type without calibration items shows none
        uint8_t v = cal_sensor_value(type, m.item);
        cal_draw(12, x, 3, static_cast<uint8_t>(v > 28 ? v - 16 : v), blink);
    } else {
        cal_draw(12, x, cal_item_groups[m.first & 3], m.item, blink);
    }
}

// The first field and row 12 (channel text and item field).
void cal_menu_draw_kind(CalMenu& m, bool reset)
{
    bool plain = m.kind == CMK_CHOICE && cal_first_locked();
    cal_menu_draw_first(m, !plain);
    if (m.kind != CMK_SAVE_CHANGES && m.first == CT_UNLOCK) {
        m.channel = CAL_CHANNEL_NONE;
        lcd_clear_rect(12, 0, CAL_ROW12_WIDTH);
        return;
    }
    if (reset)
        m.item = 0;
    if (m.kind != CMK_CHOICE) {
        m.channel = CAL_CHANNEL_NONE;
        return;
    }
    lcd_clear_rect(12, 0, CAL_ROW12_WIDTH);
    if (m.first == CT_ANALOG) {
        m.channel = CAL_CHANNEL_NONE;
        lcd_draw_ui_text(12, 0, 4, 2, cal_lang());  // "Analog Output"
    } else {
        if (reset || m.channel > 1)
            m.channel = m.first == CT_METER ? 0 : cal_active_channel();
        lcd_draw_ui_text(12, 0, 4, static_cast<uint8_t>(4 + m.channel), cal_lang());  // "Channel A"/"B"
    }
    cal_menu_draw_type(m, plain);
}

// What is under the cursor, plain or blinking.
void cal_menu_draw_cursor(const CalMenu& m, bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    switch (m.cursor) {
    case CAL_CURSOR_ARROW:
        lcd_draw_scroll_arrow(0, blink ? 1 : 0);
        break;
    case CAL_CURSOR_ITEM:
        cal_menu_draw_type(m, blink);
        break;
    default:
        cal_menu_draw_first(m, blink);
        break;
    }
}

// Values the calibration choice does not offer (the skips), for the field
// under the cursor.
bool cal_menu_skipped(const CalMenu& m, uint8_t cursor, uint8_t v)
{
    if (m.kind != CMK_CHOICE)
        return false;
    bool b_active = channel_cfg.active_channel == 1;
    if (cursor == CAL_CURSOR_FIRST)
        return cal_from_service == 0 && b_active && v == CT_METER;
    if (cursor != CAL_CURSOR_ITEM)
        return false;
    if (m.first == CT_SENSOR) {
        if (b_active) {
            // Channel B: the main quantity (with ORP for the pH lists) and Verify.
            uint8_t count = cal_sensor_count(cal_configured_type(cal_code_channel(m)));
            if (count == CAL_ITEMS_MAX)
                return v >= 1 && v <= 4;
            return count >= 3 && (v == count - 3 || v == count - 2);
        }
        // Channel A as pH/ORP: no "ORP".
        uint8_t count = cal_sensor_count(cal_configured_type(cal_menu_channel(m)));
        return channel_edit.sensor_type[0] == SENSOR_PH && count >= 2 && v == count - 2;
    }
    if (m.first == CT_METER && !b_active)
        return !(v <= 2 || v == 5);  // "Resistance 1" to "3" and "Temperature"
    return false;
}

// Steps the value of the field under the cursor with wrap and skips.
void cal_menu_step(CalMenu& m, bool up)
{
    uint8_t c = m.cursor;
    uint8_t count = cal_menu_choice_count(m, c);
    uint8_t lo = cal_menu_lowest(m, c);
    if (count == 0 || lo >= count)
        return;
    uint8_t& value = c == CAL_CURSOR_FIRST ? m.first : m.item;
    int v = value < count ? value : lo;
    for (int guard = 0; guard <= count; ++guard) {
        if (up)
            v = v < count - 1 ? v + 1 : lo;
        else
            v = v > lo ? v - 1 : count - 1;
        if (!cal_menu_skipped(m, c, static_cast<uint8_t>(v)))
            break;
    }
    value = static_cast<uint8_t>(v);
}

void cal_menu_move(CalMenu& m, bool next)
{
    cal_menu_draw_cursor(m, false);
    uint8_t c = m.cursor;
    if (cal_menu_field_count(m) == 1) {
        uint8_t field = m.kind == CMK_RESULT ? CAL_CURSOR_ITEM : CAL_CURSOR_FIRST;
        c = c == CAL_CURSOR_ARROW ? field : CAL_CURSOR_ARROW;
    } else if (cal_menu_first_cursor(m) == CAL_CURSOR_ITEM) {
        c = c == CAL_CURSOR_ARROW ? CAL_CURSOR_ITEM : CAL_CURSOR_ARROW;
    } else if (next) {
        c = c == CAL_CURSOR_FIRST ? CAL_CURSOR_ITEM : c == CAL_CURSOR_ITEM ? CAL_CURSOR_ARROW : CAL_CURSOR_FIRST;
    } else {
        c = c == CAL_CURSOR_FIRST ? CAL_CURSOR_ARROW : c == CAL_CURSOR_ARROW ? CAL_CURSOR_ITEM : CAL_CURSOR_FIRST;
    }
    m.cursor = c;
    cal_menu_draw_cursor(m, true);
}

int32_t cal_menu_enter(CalMenu& m)
{
    if (m.cursor == CAL_CURSOR_ARROW) {
        switch (m.kind) {
        case CMK_SAVE_CAL:
        case CMK_RESULT:
            return static_cast<int32_t>(EV_POP);
        case CMK_CHOICE:
            cal_unmark_channel();
            return static_cast<int32_t>(EV_BACK);
        default:
            return static_cast<int32_t>(EV_BACK);
        }
    }
    uint32_t d = m.item;
    if (m.kind == CMK_CHOICE && m.first == CT_SENSOR) {
        uint8_t type = cal_configured_type(cal_menu_channel(m));
        if (m.item >= cal_sensor_count(type))
            return -1;  // nothing to calibrate on this sensor type
        d = cal_sensor_value(type, m.item);
    } else if (m.kind == CMK_CHOICE && m.first == CT_UNLOCK) {
        d = 0;
    }
    cal_menu_last_item = m.item;
    uint32_t code = CAL_CODE_BASE + static_cast<uint32_t>(m.channel) * 0x1000u;
    code |= static_cast<uint32_t>(m.kind) << 8 | static_cast<uint32_t>(m.first) << 4 | d;
    cal_menu_result = code;
    if ((code == CC_RESULT_ADJUST || code == CC_RESULT_CALIBRATE) && cal_b_optical())
        return static_cast<int32_t>(EV_OPT69_CAL_OUT_OF_LIMIT);
    if (code >= CC_RESULT_ADJUST && code <= CC_RESULT_ABORT)
        cal_end_redraw();
    return static_cast<int32_t>(code);
}

}  // namespace

// ---- the menu -----------------------------------------------------------

uint8_t cal_menu_choice_count(const CalMenu& m, uint8_t cursor)
{
    switch (m.kind) {
    case CMK_CHOICE:
        if (cursor == CAL_CURSOR_FIRST)
            return cal_from_service ? 4 : 3;
        if (cursor == 1)
            return 2;
        switch (m.first) {
        case CT_SENSOR: return cal_sensor_count(cal_configured_type(cal_menu_channel(m)));
        case CT_METER: return CAL_METER_ITEMS;
        case CT_ANALOG: return CAL_AOUT_ITEMS;
        default: return 2;
        }
    case CMK_SAVE_CAL:
        return 2;
    default:
        return CAL_ANSWERS;
    }
}

uint8_t cal_menu_lowest(const CalMenu& m, uint8_t cursor)
{
    return (m.kind == CMK_CHOICE && cursor == CAL_CURSOR_FIRST && cal_from_service) ? 1 : 0;
}

uint8_t cal_menu_first_cursor(const CalMenu& m)
{
    return (m.kind == CMK_CHOICE && cal_first_locked()) ? CAL_CURSOR_ITEM : CAL_CURSOR_FIRST;
}

uint8_t cal_menu_field_count(const CalMenu& m)
{
    if (m.kind != CMK_CHOICE || m.first == CT_UNLOCK)
        return 1;
    return m.first == CT_ANALOG ? 2 : 3;
}

void cal_menu_init(uint8_t origin)
{
    uint8_t ch = cal_active_channel();
    cal_menu = CalMenu{CMK_CHOICE, 0, ch, 0, CAL_CURSOR_FIRST};
    if (origin == 0) {
        uint8_t type = cal_configured_type(ch);
        uint32_t def = type < CAL_SENSOR_TYPES ? cal_default_codes[type] : 0;
        // "Auto" has no default code: its list (the pH list) on the active channel.
        if (def == CC_NONE)
            def = CAL_CODE_BASE;
        cal_code = ch * 0x1000u + def;
        if (cal_first_locked())
            cal_menu.cursor = CAL_CURSOR_ITEM;
    } else {
        cal_menu.channel = 0;
        cal_code = 0x100010;  // meter "Resistance 1" of channel A
    }
    cal_menu_open = 1;
    cal_menu_last_item = 0;
}

void cal_menu_show(uint8_t kind, uint8_t arrow)
{
    if (kind >= CAL_MENU_KINDS)
        return;
    cal_timer9_stop();
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    CalMenu& m = cal_menu;
    m.kind = kind;
    if (kind == CMK_CHOICE) {
        uint8_t low = static_cast<uint8_t>(cal_code & 0xFF);
        m.first = (low >= 27 && low <= 31) ? uint8_t{CT_SENSOR} : static_cast<uint8_t>((cal_code >> 4) & 0xF);
        if (m.first > CT_UNLOCK)
            m.first = CT_SENSOR;
        if (cal_from_service && m.first == CT_SENSOR)
            m.first = CT_METER;  // the service menu offers no sensor calibration
        m.channel = static_cast<uint8_t>((cal_code >> 12) & 0xF);
        if (m.channel > 1 && m.first <= CT_METER)
            m.channel = m.first == CT_METER ? 0 : cal_active_channel();
        m.item = cal_menu_last_item;
        if (m.first != CT_UNLOCK && m.item >= cal_menu_choice_count(m, CAL_CURSOR_ITEM))
            m.item = 0;
        m.cursor = cal_first_locked() ? CAL_CURSOR_ITEM : CAL_CURSOR_FIRST;
    } else {
        m.first = 0;
        m.channel = 0;
        m.item = 0;
        m.cursor = CAL_CURSOR_FIRST;
    }
    ui_key_mode = KM_NAV;
    uint8_t lang = cal_lang();
    cal_menu_draw_titles(kind, lang);
    if (kind == CMK_RESULT) {
        m.channel = CAL_CHANNEL_NONE;
        m.cursor = CAL_CURSOR_ITEM;
        cal_menu_draw_type(m, true);
    } else {
        cal_menu_draw_kind(m, false);
    }
    if (arrow) {
        cal_menu_draw_cursor(m, false);
        m.cursor = CAL_CURSOR_ARROW;
        lcd_draw_scroll_arrow(0, 1);
    } else {
        lcd_draw_scroll_arrow(0, 0);
    }
}

int32_t cal_menu_key(EventCode event, CalMenu& menu)
{
    if (menu.kind >= CAL_MENU_KINDS)
        return -1;
    switch (event) {
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        if (menu.cursor != CAL_CURSOR_FIRST && menu.cursor != CAL_CURSOR_ITEM)
            return -1;
        cal_menu_step(menu, event == EV_UP || event == EV_UP_HELD);
        if (menu.cursor == CAL_CURSOR_FIRST)
            cal_menu_draw_kind(menu, true);
        else
            cal_menu_draw_type(menu, true);
        return -1;
    }
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        cal_menu_move(menu, event == EV_NEXT_FIELD);
        return -1;
    case EV_ENTER:
        return cal_menu_enter(menu);
    case EV_RESUME:
        cal_menu_show(menu.kind, 1);
        return -1;
    default:
        return -1;
    }
}

// ---- the run state ----------------------------------------------------

void cal_begin(uint32_t code)
{
    cal_in_progress = 1;
    cal_channel = static_cast<uint8_t>((cal_code >> 12) & 0xF);
    cal_pending_code = code;
    int st = 0;
    svc_put_byte(cal_channel, SID_CAL_MODE, 0, st);
}

void cal_end()
{
    cal_in_progress = 0;
    int st = 0;
    svc_put_byte(cal_channel, SID_CAL_MODE, 1, st);
}

void cal_end_redraw()
{
    cal_end();
    cal_blink_letter(0);
}

void cal_end_if_running()
{
    if (cal_in_progress)
        cal_end_redraw();
}

bool cal_is_calibrating(uint8_t channel)
{
    return cal_in_progress && channel == cal_channel;
}

void cal_blink_letter(uint8_t blank)
{
    static const uint8_t rows[LINE_COUNT] = {1, 5, 11, 12};
    const DisplayConfig& d = channel_cfg.display_cfg;
    char letter[2] = {blank == 1 ? ' ' : static_cast<char>('A' + (cal_channel & 1)), 0};
    bool on_main = ui_top_state() == ST_MAIN;
    uint8_t dtk_lines = cfg_dtk_lines_shown();
    bool pid = cfg_pid_usable();
    for (uint8_t i = 0; i < LINE_COUNT; ++i) {
        uint8_t s = d.line_slot[i];
        if (s >= LINE_COUNT || d.line_channel[s] != cal_channel || d.line_param[s] == PARAM_NONE)
            continue;
        if (i <= 1 && cfg_channel_in_hold(i))
            continue;
        if (i >= 2 && !on_main)
            continue;
        if (i == 2 && (dtk_lines == 1 || dtk_lines == 3))
            continue;
        if (i == 3 && (pid || dtk_lines == 2 || dtk_lines == 3))
            continue;
        lcd_draw_text(rows[i], 0, letter);
    }
}

void cal_mark_channel(uint8_t channel, uint32_t code)
{
    cal_hold_channel = channel;
    svc_cal_select(SCOPE_END, code);
}

void cal_unmark_channel()
{
    cal_hold_channel = CH_NONE;
    svc_cal_select(SCOPE_END, 0);
}

void cal_timer9_start()
{
    tmr_start_ticks(TMR_CAL_REFRESH, 1, false);
}

void cal_timer9_stop()
{
    tmr_stop(TMR_CAL_REFRESH);
}

void cal_posthold_cancel()
{
    cal_hold_active = 0;
    tmr_stop(TMR_POST_CAL_HOLD);
    cal_hold_pending = 0;
}

// ---- the prompts ----------------------------------------------------------

namespace {

// Position of the word ENTER in "Press ENTER when", per language.
constexpr uint8_t CAL_ENTER_POS[8] = {6, 8, 0, 12, 6, 7, 8, 5};

void cal_prompt_toggle(void (*redraw)(uint8_t))
{
    redraw(cal_prompt_focus ? 0 : 1);
}

void cal_buffer_prompt_redraw(uint8_t arrow)
{
    cal_buffer_prompt(cpe_point, arrow);
}

}  // namespace

void cal_buffer_prompt(uint8_t buffer, uint8_t arrow)
{
    uint8_t lang = cal_lang();
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    ui_key_mode = KM_NAV;
    lcd_draw_ui_text(11, 0, 4, 10, lang);                                      // "Press ENTER when"
    lcd_draw_ui_text(12, 0, 4, static_cast<uint8_t>(buffer ? 12 : 11), lang);  // "... in Buffer 1/2"
    if (arrow) {
        cal_prompt_focus = 1;
        lcd_draw_scroll_arrow(0, 1);
    } else {
        cal_prompt_focus = 0;
        char text[TXT_BUF_LEN];
        txt_copy(txt_offset(4, 10, lang), text);
        lcd_draw_edit_char(11, 0, text, CAL_ENTER_POS[lang & 7], 1);
        lcd_draw_scroll_arrow(0, 0);
    }
}

int32_t cal_buffer_prompt_key(EventCode event)
{
    switch (event) {
    case EV_ENTER:
        if (cal_prompt_focus == 0)
            return static_cast<int32_t>(EV_OPEN_CAL_POINT);
        if (cpe_point == 1)
            cpe_point = 0;
        return static_cast<int32_t>(EV_BACK);
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        cal_prompt_toggle(cal_buffer_prompt_redraw);
        return -1;
    case EV_RESUME:
        cal_buffer_prompt(cpe_point, 1);
        return -1;
    default:
        return -1;
    }
}

void cal_unstable_prompt(uint8_t arrow)
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    ui_key_mode = KM_NAV;
    uint8_t lang = cal_lang();
    cal_prompt_focus = arrow ? 1 : 0;
    if (arrow)
        lcd_draw_ui_text(12, 0, 27, 8, lang);  // "Signal not stable!"
    else
        lcd_draw_ui_text_blinking(12, 0, 27, 8, lang);
    lcd_draw_scroll_arrow(0, arrow ? 1 : 0);
}

int32_t cal_unstable_prompt_key(EventCode event)
{
    switch (event) {
    case EV_ENTER: {
        if (cal_prompt_focus == 1)
            return static_cast<int32_t>(EV_POP);
        // The unstable value is taken: the prompt leaves the stack without
        // the point entry below being entered again.
        if (ui_state_depth > 1)
            ui_state_depth -= 1;
        uint8_t kind = cpe_kind;
        uint8_t points = kind < CAL_KINDS ? cal_kind_table[kind].points : 1;
        if (cal_type != 0 && cpe_point + 1 < points) {
            cpe_point += 1;
            cpe_show(kind, npg_cal_value_init(kind), 0);
            return -1;
        }
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    }
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        cal_prompt_toggle(cal_unstable_prompt);
        return -1;
    case EV_RESUME:
        cal_unstable_prompt(1);
        return -1;
    default:
        return -1;
    }
}
