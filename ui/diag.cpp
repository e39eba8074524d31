// Service screens: each enter function draws rows 11 and 12 and sets the key
// mode; the key functions take one event and give -1 or a stack result.
#include "ui/diag.h"

#include <cstdio>
#include <cstring>

#include "data/option_screens.h"
#include "dsensor/svc_dtk.h"
#include "hw/hw_out.h"
#include "services/acc.h"
#include "services/ee.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/tmr.h"
#include "services/txt.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "ui/menu.h"
#include "ui/npg.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

DiagState diag{};

namespace {

constexpr int CELL = 6;
constexpr int DIAG_UI_STAY = -1;
constexpr uint8_t OPT_SET_RELAYS_1_4 = 16;
constexpr uint8_t OPT_SET_RELAYS_5_6 = 17;
constexpr const char* DIAG_MODEL_TEXT = "K720/1 C_Ind";
constexpr const char* DIAG_FIRMWARE = "V_1.2.00";
// The optical sensor's spot and board temperatures, which this device has no
// sensor for: fixed numbers.
constexpr int DIAG_TSPOT = 11;
constexpr int DIAG_TBOARD = 12;

uint8_t diag_lang()
{
    return cfg_language();
}

// Columns of a UI text in the current language.
int diag_text_cols(uint8_t group, uint8_t item)
{
    char buf[32];
    return txt_copy(txt_offset(group, item, diag_lang()), buf) * CELL;
}

bool diag_is_up(EventCode e)
{
    return e == EV_UP || e == EV_UP_HELD;
}

bool diag_is_down(EventCode e)
{
    return e == EV_DOWN || e == EV_DOWN_HELD;
}

void diag_rows_clear()
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
}

// ---- keypad test -----------------------------------------------------------

int diag_keypad_name_x()
{
    return diag_text_cols(43, 4) + CELL;
}

int diag_keypad_name_width()
{
    return diag_lang() == LANG_SPANISH ? 42 : 30;
}

// ---- Read Analog Outputs ---------------------------------------------------

// Row layout in the current language: the label, the output's number and
// " =", a blank, the current (5 cells) and "mA", in columns that follow the
// label's length (at most 11 cells, so "mA" ends before the page arrow).
int diag_aout_number_x()
{
    return diag_text_cols(34, 9) + CELL;
}

int diag_aout_value_x()
{
    return diag_aout_number_x() + 4 * CELL;
}

int diag_aout_unit_x()
{
    return diag_aout_value_x() + 5 * CELL;
}

void diag_aout_draw_number(uint8_t row, bool blink)
{
    char n[2] = {static_cast<char>('1' + diag.aout[row]), 0};
    int r = 11 + row;
    if (blink)
        lcd_draw_text_blinking(r, diag_aout_number_x(), n);
    else
        lcd_draw_text(r, diag_aout_number_x(), n);
}

void diag_aout_show_cursor()
{
    lcd_blink.active = 0;
    diag_aout_draw_number(0, false);
    diag_aout_draw_number(1, false);
    lcd_draw_scroll_arrow(0, 0);
    if (diag.aout_cursor < 2)
        diag_aout_draw_number(diag.aout_cursor, true);
    else
        lcd_draw_scroll_arrow(0, 1);
}

// ---- optical-oxygen list ---------------------------------------------------

// Entry i: group 92 items 0..11, then group 93 items 0..12.
void diag_o2opt_text(uint8_t i, uint8_t& group, uint8_t& item)
{
    if (i < 12) {
        group = 92;
        item = i;
    } else {
        group = 93;
        item = static_cast<uint8_t>(i - 12);
    }
}

void diag_o2opt_draw()
{
    lcd_blink.active = 0;
    lcd_clear_rect(12, 0, LCD_ROW_BUFFER);
    uint8_t group = 0;
    uint8_t item = 0;
    diag_o2opt_text(diag.o2opt_entry, group, item);
    uint8_t lang = diag_lang();
    int n = diag.o2opt_cursor == 0 ? lcd_draw_ui_text_blinking(12, 0, group, item, lang)
                                   : lcd_draw_ui_text(12, 0, group, item, lang);
    if (group == 93 && item >= 11) {
        char t[12];
        std::snprintf(t, sizeof t, " %d @C", item == 11 ? DIAG_TSPOT : DIAG_TBOARD);
        lcd_draw_text(12, n * CELL, t);
    }
    lcd_draw_scroll_arrow(0, diag.o2opt_cursor == 1 ? 1 : 0);
}

// ---- revision ----------------------------------------------------------------

void diag_draw_image_text(int row, int x, uint32_t offset, int n)
{
    uint8_t bytes[10] = {};
    int status = 0;
    ee_read_bytes(offset, bytes, static_cast<uint32_t>(n), status);
    if (status != 0)
        std::memset(bytes, 0, sizeof bytes);
    char text[11];
    diag_printable(bytes, n, text);
    lcd_draw_text(row, x, text);
}

// ---- Set/Clear Lockout -----------------------------------------------------

int diag_lockout_digits_x()
{
    return diag_text_cols(38, 2) + CELL;
}

int diag_lockout_choice_x()
{
    return diag_text_cols(38, 3) + CELL;
}

void diag_lockout_draw_choice(bool blink)
{
    int x = diag_lockout_choice_x();
    lcd_clear_rect(12, x, 4 * CELL);
    if (blink)
        lcd_draw_ui_text_blinking(12, x, 1, diag.lockout_choice, diag_lang());
    else
        lcd_draw_ui_text(12, x, 1, diag.lockout_choice, diag_lang());
}

void diag_lockout_show_cursor()
{
    lcd_blink.active = 0;
    lcd_draw_text(11, diag_lockout_digits_x(), diag.lockout_digits);
    diag_lockout_draw_choice(false);
    lcd_draw_scroll_arrow(0, 0);
    if (diag.lockout_cursor < DIAG_LOCKOUT_YES_NO)
        lcd_draw_edit_char(11, diag_lockout_digits_x(), diag.lockout_digits, diag.lockout_cursor, 1);
    else if (diag.lockout_cursor == DIAG_LOCKOUT_YES_NO)
        diag_lockout_draw_choice(true);
    else
        lcd_draw_scroll_arrow(0, 1);
}

uint32_t diag_lockout_number()
{
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i)
        v = v * 10 + static_cast<uint32_t>(diag.lockout_digits[i] - '0');
    return v;
}

bool diag_lockout_password_ok(uint32_t v)
{
    return v == sys_settings.admin_password || v == sys_settings.operator_password ||
           acc_matches(ACC_MASTER, v);
}

// ---- Quick Setup notice ----------------------------------------------------

void diag_qsetup_show_focus()
{
    lcd_blink.active = 0;
    uint8_t lang = diag_lang();
    lcd_draw_ui_text(11, 0, 90, 13, lang);
    lcd_draw_scroll_arrow(0, 0);
    if (diag.qsetup_focus == 0) {
        char first[2] = {static_cast<char>(txt_byte(txt_offset(90, 13, lang))), 0};
        lcd_draw_text_blinking(11, 0, first);
    } else {
        lcd_draw_scroll_arrow(0, 1);
    }
}

}  // namespace

void diag_printable(const uint8_t* bytes, int n, char* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = (bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? static_cast<char>(bytes[i]) : '0';
    out[n] = 0;
}

void diag_display_enter()
{
    lcd_blink.active = 0;
    lcd_test_pattern();
    tmr_start_ticks(TMR_RETURN, DIAG_DISPLAY_TEST_S, false);  // a one-second slot
    ui_key_mode = KM_ENTER_HOME;
}

bool diag_memory_ok()
{
    return ee_file_check();
}

void diag_memory_enter()
{
    diag_rows_clear();
    uint8_t lang = diag_lang();
    lcd_draw_ui_text(11, 0, 43, diag_memory_ok() ? 7 : 8, lang);
    lcd_draw_ui_text(12, 0, 24, 0, lang);
    ui_key_mode = KM_ENTER_HOME;
}

void diag_keypad_enter()
{
    diag_rows_clear();
    uint8_t lang = diag_lang();
    int label = lcd_draw_ui_text(11, 0, 43, 4, lang) * CELL;
    lcd_draw_text(11, label, lang == LANG_SPANISH ? "(       )" : "(     )");
    lcd_draw_ui_text_blinking(11, diag_keypad_name_x(), 43, 9, lang);
    lcd_draw_ui_text(12, 0, 24, 0, lang);
    ui_key_mode = KM_KEYPAD_TEST;
}

int32_t diag_keypad_key(EventCode event)
{
    if (event >= EV_TEST_KEY_MENU && event <= EV_TEST_KEY_INFO) {
        lcd_blink.active = 0;
        lcd_clear_rect(11, diag_keypad_name_x(), diag_keypad_name_width());
        lcd_draw_ui_text_blinking(11, diag_keypad_name_x(), 43,
                                  static_cast<uint8_t>(event - EV_TEST_KEY_MENU), diag_lang());
        return DIAG_UI_STAY;
    }
    if (event == EV_ENTER)
        return static_cast<int32_t>(EV_HOME);
    return DIAG_UI_STAY;  // held and release codes, ticks
}

void diag_usb_enter()
{
    diag_rows_clear();
    uint8_t lang = diag_lang();
    lcd_draw_ui_text(11, 0, 38, 5, lang);
    lcd_draw_ui_text(12, 0, 24, 0, lang);
    ui_key_mode = KM_USB_PROMPT;
}

void diag_din_draw()
{
    for (uint8_t input = 0; input < 2; ++input) {
        int row = 11 + input;
        int x = diag_text_cols(43, static_cast<uint8_t>(5 + input)) + CELL;
        lcd_draw_text(row, x, cfg_din_level(input) ? "1" : "0");
    }
}

void diag_din_enter()
{
    diag_rows_clear();
    uint8_t lang = diag_lang();
    lcd_draw_ui_text(11, 0, 43, 5, lang);
    lcd_draw_ui_text(12, 0, 43, 6, lang);
    diag_din_draw();
    ui_key_mode = KM_ENTER_HOME;
}

void diag_relays_draw()
{
    const OptionScreen& s = option_screens[diag.relay_page == 0 ? OPT_SET_RELAYS_1_4 : OPT_SET_RELAYS_5_6];
    uint8_t lang = diag_lang();
    for (int f = 0; f < OPT_FIELDS; ++f) {
        if (s.label_item[f] == OPT_NO_LABEL)
            continue;
        int relay = s.label_item[f] - 3;  // "Relay1 =" is item 3
        if (relay < 0 || relay >= RELAY_COUNT)
            continue;
        int row = f < 2 ? 11 : 12;
        lcd_clear_rect(row, s.value_x[lang][f], s.value_width[lang][f]);
        lcd_draw_ui_text(row, s.value_x[lang][f], 42, relay_state[relay].load() ? 1 : 0, lang);
    }
}

void diag_relays_enter()
{
    diag_rows_clear();
    const OptionScreen& s = option_screens[diag.relay_page == 0 ? OPT_SET_RELAYS_1_4 : OPT_SET_RELAYS_5_6];
    uint8_t lang = diag_lang();
    for (int f = 0; f < OPT_FIELDS; ++f) {
        if (s.label_item[f] != OPT_NO_LABEL)
            lcd_draw_ui_text(f < 2 ? 11 : 12, s.label_x[lang][f], 24, s.label_item[f], lang);
    }
    diag_relays_draw();
    ui_key_mode = KM_NAV;
}

int32_t diag_relays_key(EventCode event)
{
    if (event == EV_ENTER) {
        if (diag.relay_page == 1)
            return static_cast<int32_t>(EV_HOME);
        diag.relay_page = 1;
        diag_relays_enter();
        return DIAG_UI_STAY;
    }
    diag_relays_draw();
    return DIAG_UI_STAY;
}

void diag_aout_draw_value(uint8_t row)
{
    int r = 11 + row;
    float ma = ao_current_ma[diag.aout[row] % DIAG_AOUTS].load();
    char t[16];
    std::snprintf(t, sizeof t, "%5.2f", static_cast<double>(ma));
    t[5] = 0;
    lcd_clear_rect(r, diag_aout_value_x(), 5 * CELL);
    lcd_draw_text(r, diag_aout_value_x(), t);
}

void diag_aout_read_enter()
{
    diag_rows_clear();
    diag.aout[0] = 0;
    diag.aout[1] = 1;
    diag.aout_cursor = 0;
    uint8_t lang = diag_lang();
    for (uint8_t row = 0; row < 2; ++row) {
        int r = 11 + row;
        lcd_draw_ui_text(r, 0, 34, 9, lang);
        lcd_draw_text(r, diag_aout_number_x() + CELL, " =");
        lcd_draw_ui_text(r, diag_aout_unit_x(), 6, 14, lang);
        diag_aout_draw_value(row);
    }
    diag_aout_show_cursor();
    ui_key_mode = KM_NAV;
}

int32_t diag_aout_read_key(EventCode event)
{
    if (event == EV_ENTER)
        return static_cast<int32_t>(diag.aout_cursor == 2 ? EV_BACK_TO_MENU : EV_HOME);
    if (diag.aout_cursor < 2 && (diag_is_up(event) || diag_is_down(event))) {
        uint8_t& o = diag.aout[diag.aout_cursor];
        o = static_cast<uint8_t>(diag_is_up(event) ? (o + 1) % DIAG_AOUTS : (o + DIAG_AOUTS - 1) % DIAG_AOUTS);
        diag_aout_show_cursor();
    } else if (event == EV_NEXT_FIELD) {
        diag.aout_cursor = static_cast<uint8_t>((diag.aout_cursor + 1) % 3);
        diag_aout_show_cursor();
    } else if (event == EV_PREV_FIELD) {
        diag.aout_cursor = static_cast<uint8_t>((diag.aout_cursor + 2) % 3);
        diag_aout_show_cursor();
    }
    diag_aout_draw_value(0);
    diag_aout_draw_value(1);
    return DIAG_UI_STAY;
}

void diag_o2opt_enter()
{
    diag_rows_clear();
    diag.o2opt_entry = 0;
    diag.o2opt_cursor = 0;
    diag_o2opt_draw();
    ui_key_mode = KM_NAV;
}

int32_t diag_o2opt_key(EventCode event)
{
    if (event == EV_ENTER)
        return static_cast<int32_t>(diag.o2opt_cursor == 1 ? EV_BACK_TO_MENU : EV_HOME);
    if (diag.o2opt_cursor == 0 && diag_is_up(event))
        diag.o2opt_entry = static_cast<uint8_t>((diag.o2opt_entry + 1) % DIAG_O2OPT_ENTRIES);
    else if (diag.o2opt_cursor == 0 && diag_is_down(event))
        diag.o2opt_entry = static_cast<uint8_t>((diag.o2opt_entry + DIAG_O2OPT_ENTRIES - 1) % DIAG_O2OPT_ENTRIES);
    else if (event == EV_NEXT_FIELD || event == EV_PREV_FIELD)
        diag.o2opt_cursor ^= 1;
    else
        return DIAG_UI_STAY;
    diag_o2opt_draw();
    return DIAG_UI_STAY;
}

uint8_t diag_revision_pages()
{
    return svc_detected_type(CH_B) < 14 ? 3 : 2;
}

void diag_revision_draw()
{
    diag_rows_clear();
    switch (diag.revision_page) {
    case 0:
        lcd_draw_text(11, 0, "PN ");
        diag_draw_image_text(11, 18, 110, 8);
        lcd_draw_text(11, 72, DIAG_MODEL_TEXT);
        lcd_draw_text(12, 0, "SN ");
        diag_draw_image_text(12, 18, 90, 10);
        break;
    case 1: {
        char comm[9];
        svc_version_text(comm);
        lcd_draw_text(11, 0, "Master:");
        lcd_draw_text(11, 42, DIAG_FIRMWARE);
        lcd_draw_text(12, 0, "Comm  :");
        lcd_draw_text(12, 42, comm);
        break;
    }
    default: {
        char ver[5];
        svc_version_text2(0, ver);
        int n = lcd_draw_text(11, 0, "Sensor FW:V_");
        lcd_draw_text(11, n * CELL, ver);
        n = lcd_draw_text(12, 0, "Sensor HW:V_");
        lcd_draw_text(12, n * CELL, ver);
        break;
    }
    }
}

void diag_revision_enter()
{
    diag.revision_page = 0;
    diag_revision_draw();
    ui_key_mode = KM_NAV;
}

int32_t diag_revision_key(EventCode event)
{
    uint8_t pages = diag_revision_pages();
    if (diag.revision_page >= pages)
        diag.revision_page = 0;
    if (diag_is_up(event)) {
        diag.revision_page = static_cast<uint8_t>((diag.revision_page + 1) % pages);
    } else if (diag_is_down(event)) {
        diag.revision_page = static_cast<uint8_t>((diag.revision_page + pages - 1) % pages);
    } else if (event == EV_RESUME) {
        diag.revision_page = 0;
    } else if (event == EV_ENTER) {
        return static_cast<int32_t>(menu_changes_pending ? EV_SAVE_CHANGES : EV_HOME);
    } else {
        return DIAG_UI_STAY;
    }
    diag_revision_draw();
    return DIAG_UI_STAY;
}

void diag_lockout_enter(uint8_t at_arrow)
{
    diag_rows_clear();
    uint8_t lang = diag_lang();
    lcd_draw_ui_text(11, 0, 38, 2, lang);
    lcd_draw_ui_text(12, 0, 38, 3, lang);
    std::memcpy(diag.lockout_digits, "00000", 6);
    diag.lockout_choice = sys_settings_edit.lockout_enabled ? 0 : 1;
    diag.lockout_cursor = at_arrow ? DIAG_LOCKOUT_ARROW : 0;
    diag_lockout_show_cursor();
    ui_key_mode = KM_NAV;
}

int32_t diag_lockout_key(EventCode event)
{
    uint8_t& c = diag.lockout_cursor;
    if (event == EV_RESUME) {
        diag_lockout_enter(1);
        return DIAG_UI_STAY;
    }
    if (event == EV_ENTER) {
        if (!diag_lockout_password_ok(diag_lockout_number())) {
            npg_msg_error(0);  // "Invalid Password"
            return DIAG_UI_STAY;
        }
        sys_settings_edit.lockout_enabled = diag.lockout_choice == 0 ? 1 : 0;
        return static_cast<int32_t>(c == DIAG_LOCKOUT_ARROW ? EV_BACK_TO_MENU : EV_SAVE_CHANGES);
    }
    if (diag_is_up(event) || diag_is_down(event)) {
        if (c < DIAG_LOCKOUT_YES_NO) {
            char& d = diag.lockout_digits[c];
            d = diag_is_up(event) ? (d == '9' ? '0' : static_cast<char>(d + 1))
                                  : (d == '0' ? '9' : static_cast<char>(d - 1));
        } else if (c == DIAG_LOCKOUT_YES_NO) {
            diag.lockout_choice ^= 1;
        }
    } else if (event == EV_NEXT_FIELD) {
        c = c < 4 ? static_cast<uint8_t>(c + 1) : c == 4 ? DIAG_LOCKOUT_YES_NO
            : c == DIAG_LOCKOUT_YES_NO ? DIAG_LOCKOUT_ARROW : 0;
    } else if (event == EV_PREV_FIELD) {
        c = (c > 0 && c < DIAG_LOCKOUT_YES_NO) ? static_cast<uint8_t>(c - 1)
            : c == 0 ? DIAG_LOCKOUT_ARROW : c == DIAG_LOCKOUT_ARROW ? DIAG_LOCKOUT_YES_NO : 4;
    } else {
        return DIAG_UI_STAY;
    }
    diag_lockout_show_cursor();
    return DIAG_UI_STAY;
}

void diag_qsetup_notice_enter(uint8_t focus)
{
    diag_rows_clear();
    uint8_t lang = diag_lang();
    lcd_draw_ui_text(12, 0, 90, 14, lang);
    diag.qsetup_focus = focus ? 1 : 0;
    diag_qsetup_show_focus();
    ui_key_mode = KM_NAV;
}

int32_t diag_qsetup_notice_key(EventCode event)
{
    if (event == EV_RESUME) {
        diag_qsetup_notice_enter(1);
        return DIAG_UI_STAY;
    }
    if (event == EV_NEXT_FIELD || event == EV_PREV_FIELD) {
        diag.qsetup_focus ^= 1;
        diag_qsetup_show_focus();
        return DIAG_UI_STAY;
    }
    if (event != EV_ENTER)
        return DIAG_UI_STAY;
    if (diag.qsetup_focus == 1)
        return static_cast<int32_t>(EV_BACK);
    // The Configure menu's own lock guards the Channel Setup it leads to.
    if (menu_item_needs_pw(MENU_LOCK_CONFIGURE))
        return static_cast<int32_t>(EV_PASSWORD_PAGE);
    return 0x102C;
}
