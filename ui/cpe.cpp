// Calibration point entry. Row 11: the channel letter, the kind's label with
// the point number, the value (digits, a gap, the prefix letter) and the
// unit; row 12: the live reading under it. A process calibration first
// captures a sample ("Press ENTER to Capture") and later takes the
// laboratory value. The analog-output variant shows five converter digits
// and drives the output with every change.
#include "ui/cpe.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "measure/acq.h"
#include "measure/meas.h"
#include "outputs/ao.h"
#include "services/fmt.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/cal_value.h"
#include "ui/mdsp.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

ValueEntry cpe_entry{};
uint8_t cpe_channel_b = 0;
uint8_t cpe_point = 0;
uint8_t cpe_kind = 0;
uint8_t cpe_unit = 0;
uint8_t cpe_unit_index = 0;
int cpe_value_x = 0;
uint8_t cpe_not_stable = 0;
uint8_t cpe_auto_capture[2] = {0, 0};
CalPointValue cpe_live{};

const float prefix_factors[CPE_PREFIXES] = {1e6f, 1e3f, 1.0f, 1e-3f, 1e-6f, 1e-9f};

namespace {

constexpr uint32_t CPE_AOUT_CODES = 0x1FF020;
constexpr int CPE_AOUT_FULL = 50000;
constexpr int CPE_AOUT_DIGITS = 5;
constexpr uint8_t CPE_PH_BUFFER_NONE = 8;
constexpr uint8_t SENSOR_O2_HI = 3;
constexpr uint8_t CPE_DOTS_X = 126;

// Kinds.
constexpr uint8_t K_RES_LAST = 5;    // meter kinds 0..5 are resistances
constexpr uint8_t K_METER_LAST = 9;
constexpr uint8_t K_AOUT_FIRST = 10;
constexpr uint8_t K_AOUT_20MA = 14;
constexpr uint8_t K_AOUT_LAST = 17;
constexpr uint8_t K_PH = 18;
constexpr uint8_t K_TEMP = 19;
constexpr uint8_t K_RES = 20;
constexpr uint8_t K_COND = 21;
constexpr uint8_t K_O2 = 22;
constexpr uint8_t K_O3 = 23;
constexpr uint8_t K_O2_AUTO = 25;

const char CPE_PREFIX_LETTERS[CPE_PREFIXES] = {'M', 'K', '_', 'm', '{', 'n'};

int (*cpe_random_bit)() = nullptr;

int cpe_standard_bit()
{
    return std::rand() & 1;
}

const CalKindInfo& cpe_info()
{
    return cal_kind_table[cpe_kind < CAL_KINDS ? cpe_kind : 0];
}

int cpe_digits()
{
    return cpe_info().digits;
}

uint8_t cpe_lang()
{
    return cfg_language();
}

uint8_t cpe_channel()
{
    return cpe_channel_b ? 1 : 0;
}

bool cpe_process()
{
    return cal_type == 2;
}

// The capture phase of a process calibration: no sample taken yet.
bool cpe_capture_phase()
{
    return cal_type == 2 && !cal_in_progress;
}

// A process calibration waiting for its laboratory value.
bool cpe_pending()
{
    return cal_type == 2 && cal_in_progress;
}

bool cpe_is_aout(uint8_t kind)
{
    return kind >= K_AOUT_FIRST && kind <= K_AOUT_LAST;
}

bool cpe_unit_list_kind(uint8_t kind)
{
    return kind == K_O2 || kind == K_O3 || kind == K_O2_AUTO;
}

bool cpe_prefix_kind(uint8_t kind)
{
    return kind <= K_RES_LAST || kind == K_RES || kind == K_COND;
}

int cpe_setting(uint8_t id)
{
    int st = 0;
    return svc_get_byte(cpe_channel(), id, st);
}

// A pH point whose value comes from the recognised buffer.
bool cpe_recognised_ph()
{
    return cpe_kind == K_PH && cpe_setting(SID_BUFFER_SET) != CPE_PH_BUFFER_NONE && !cpe_process();
}

int cpe_prefix_x()
{
    return cpe_value_x + 6 * cpe_digits() + 6;
}

// Column of the unit: after the prefix letter, or where the prefix would be.
int cpe_unit_x()
{
    return cpe_prefix_kind(cpe_kind) ? cpe_prefix_x() + 12 : cpe_prefix_x();
}

const char* cpe_unit_text()
{
    const CalUnitList* list = cal_kind_units(cpe_kind);
    if (list == nullptr)
        return "";
    return list->text[cpe_unit_index < list->count ? cpe_unit_index : 0];
}

// Writes the prefix letter behind the digits (the gap between stays).
void cpe_put_prefix_letter()
{
    int d = cpe_digits();
    int len = static_cast<int>(strnlen(cpe_entry.text, CPE_TEXT_LEN - 1));
    for (int i = len; i < d + 1 && i < CPE_TEXT_LEN - 1; ++i)
        cpe_entry.text[i] = ' ';
    int p = cpe_entry.prefix >= 0 && cpe_entry.prefix < CPE_PREFIXES ? cpe_entry.prefix : 2;
    cpe_entry.text[d + 1] = CPE_PREFIX_LETTERS[p];
    cpe_entry.text[d + 2] = 0;
}

// The number of the value text: a sign, digits and one point; the prefix
// letter and anything else end it.
float cpe_parse()
{
    bool has_digit = false;
    return fmt_parse_number(cpe_entry.text, cpe_digits(), has_digit);
}

// The decimal point rule: a '.' under the cursor becomes the decimal point,
// an earlier one turns into '0', and the value is redrawn.
void cpe_set_decimal_pos()
{
    int c = cpe_entry.cursor;
    if (c < 0 || c >= cpe_digits() || cpe_entry.text[c] != '.' || cpe_entry.decimal == c)
        return;
    int old = cpe_entry.decimal;
    if (old >= 0 && old < cpe_digits() && cpe_entry.text[old] == '.')
        cpe_entry.text[old] = '0';
    cpe_entry.decimal = c;
    char digits[CPE_TEXT_LEN] = {};
    std::memcpy(digits, cpe_entry.text, static_cast<size_t>(cpe_digits()));
    lcd_draw_text(11, cpe_value_x, digits);
}

// The value into the text with the given decimals; a text shorter than the
// digits gets a '.', one too long for them is shown as '*'.
void cpe_format_value(float value, int decimals)
{
    int d = cpe_digits();
    char buf[CPE_TEXT_LEN];
    int n = fmt_number(value, 255, decimals, 0, buf, sizeof buf);
    if (n > d) {
        std::memset(buf, '*', static_cast<size_t>(d));
        buf[d] = 0;
        n = d;
    } else if (n < d) {
        buf[n++] = '.';
        buf[n] = 0;
    }
    std::memset(cpe_entry.text, 0, sizeof cpe_entry.text);
    std::memcpy(cpe_entry.text, buf, static_cast<size_t>(n));
    const char* dot = std::strchr(cpe_entry.text, '.');
    cpe_entry.decimal = dot ? static_cast<int32_t>(dot - cpe_entry.text) : CPE_NO_DECIMAL;
}

void cpe_draw_digits()
{
    char digits[CPE_TEXT_LEN] = {};
    std::memcpy(digits, cpe_entry.text, static_cast<size_t>(cpe_digits()));
    lcd_draw_text(11, cpe_value_x, digits);
}

void cpe_draw_unit_choice(bool blink)
{
    if (cpe_capture_phase() && (cpe_kind == K_O2 || cpe_kind == K_O3)) {
        lcd_clear_rect(12, cpe_value_x + 36, 36);
        if (blink)
            lcd_draw_text_blinking(12, cpe_value_x + 36, cpe_unit_text());
        else
            lcd_draw_text(12, cpe_value_x + 36, cpe_unit_text());
        return;
    }
    int x = cpe_unit_x();
    lcd_clear_rect(11, x, cpe_kind == K_O3 ? 24 : 36);
    if (blink)
        lcd_draw_text_blinking(11, x, cpe_unit_text());
    else
        lcd_draw_text(11, x, cpe_unit_text());
}

void cpe_draw_prefix(bool blink)
{
    int p = cpe_entry.prefix >= 0 && cpe_entry.prefix < CPE_PREFIXES ? cpe_entry.prefix : 2;
    if (blink)
        lcd_draw_ui_text_blinking(11, cpe_prefix_x(), 45, static_cast<uint8_t>(p), cpe_lang());
    else
        lcd_draw_ui_text(11, cpe_prefix_x(), 45, static_cast<uint8_t>(p), cpe_lang());
}

// The cursor mark at the current position, or its removal.
void cpe_cursor_show()
{
    int c = cpe_entry.cursor;
    if (c == CPE_ARROW)
        lcd_draw_scroll_arrow(0, 1);
    else if (c == cpe_digits() + 1 && cpe_unit_list_kind(cpe_kind))
        cpe_draw_unit_choice(true);
    else if (c == cpe_digits() + 1)
        cpe_draw_prefix(true);
    else if (c >= 0 && c < cpe_digits())
        lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, c, 1);
}

void cpe_cursor_hide()
{
    lcd_blink.active = 0;
    int c = cpe_entry.cursor;
    if (c == CPE_ARROW)
        lcd_draw_scroll_arrow(0, 0);
    else if (c == cpe_digits() + 1 && cpe_unit_list_kind(cpe_kind))
        cpe_draw_unit_choice(false);
    else if (c == cpe_digits() + 1)
        cpe_draw_prefix(false);
    else if (c >= 0 && c < cpe_digits())
        lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, c, 0);
}

// The live reading of row 12; prefill on the first draw of a point.
void cpe_draw_live(bool prefill = false)
{
    int st = 0;
    cpe_live.code = cal_code;
    cpe_live.value = acq_cal_live_value(cal_code, cpe_unit, st);
    cpe_live.status = st != 0 ? MS_HIGH : 0;
    cpe_live.unit = cpe_unit_list_kind(cpe_kind) ? cpe_unit_index : cpe_info().unit;
    cal_draw_point_value(12, cpe_value_x, cpe_live, 1, prefill);
}

// Steps the prefix of the prefix kinds.
void cpe_step_prefix(bool up)
{
    int p = cpe_entry.prefix;
    int lo = 0, hi = 2;  // "M", "K", "_"
    if (cpe_kind == K_RES_LAST)
        lo = 1;  // "K", "_"
    else if (cpe_kind == K_COND)
        lo = 2, hi = 4;  // "_", "m", micro
    if (p < lo || p > hi)
        p = up ? hi : lo;
    p = up ? (p < hi ? p + 1 : lo) : (p > lo ? p - 1 : hi);
    cpe_entry.prefix = p;
    cpe_put_prefix_letter();
}

void cpe_step_unit(bool up)
{
    const CalUnitList* list = cal_kind_units(cpe_kind);
    if (list == nullptr)
        return;
    int n = list->count;
    if (cpe_kind == K_O2 && channel_cfg.sensor_type[cpe_channel()] == SENSOR_O2_HI)
        n = 3;
    int u = cpe_unit_index < n ? cpe_unit_index : 0;
    u = up ? (u + 1 < n ? u + 1 : 0) : (u > 0 ? u - 1 : n - 1);
    cpe_unit_index = static_cast<uint8_t>(u);
    cpe_unit = list->code[u];
}

// The wait dots' phase of kind 25's capture: "..." once captured.
void cpe_draw_captured()
{
    cpe_draw_wait_dots(3);
}

// The buffer value of a recognised pH point.
void cpe_draw_reading(float value, int status)
{
    if (status != 0) {
        std::memset(cpe_entry.text, 0, sizeof cpe_entry.text);
        std::memcpy(cpe_entry.text, "-----", 5);
        cpe_entry.decimal = CPE_NO_DECIMAL;
    } else {
        int dec = fmt_decimals_for_width(value, cpe_digits() - 2);
        cpe_format_value(value, dec > 2 ? 2 : dec);
    }
    cpe_draw_digits();
    if (cpe_entry.cursor == 0)
        lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, 0, 1);
}

int32_t cpe_tick(float& value)
{
    if (cpe_kind == K_PH && !cpe_process()) {
        if (cpe_recognised_ph()) {
            float v = 0.0f;
            int st = 0;
            svc_cal_point_value(cal_code, cpe_point, v, st);
            cpe_not_stable = st != 0 ? 1 : 0;
            cpe_draw_reading(v, st);
        }
        if (cpe_setting(SID_DRIFT_CONTROL) == 0) {
            if (cpe_setting(SID_STABLE_TIMED_OUT))
                return static_cast<int32_t>(EV_CAL_NOT_DONE);
            if (cpe_setting(SID_STABLE)) {
                value = cpe_parse();
                return CPE_CAPTURED;
            }
        }
    } else if (cpe_kind == K_O2_AUTO && !cpe_process() && !cpe_auto_capture[0]) {
        if (cpe_setting(SID_STABLE_TIMED_OUT))
            return static_cast<int32_t>(EV_CAL_NOT_DONE);
        if (cpe_auto_capture[1] > 10) {
            cpe_auto_capture[1] = 0;
            int bit = cpe_random_bit ? cpe_random_bit() : cpe_standard_bit();
            if (bit & 1) {
                value = cpe_parse();
                cpe_auto_capture[0] = 1;
                cpe_draw_captured();
            }
        } else {
            cpe_auto_capture[1] += 1;
        }
    }
    cpe_draw_live();
    return -1;
}

// The cursor's next position on a sensor or meter point.
int32_t cpe_moved(int32_t c, bool right)
{
    int d = cpe_digits();
    if (cpe_recognised_ph() || (cpe_kind == K_PH && cpe_capture_phase()))
        return c == CPE_ARROW ? 0 : CPE_ARROW;
    if (cpe_capture_phase() || (cpe_kind == K_COND && cal_one_point_target == 1))
        return c == CPE_ARROW ? d + 1 : CPE_ARROW;
    int last = cpe_info().prefix ? d + 1 : d - 1;
    if (right) {
        if (c == CPE_ARROW)
            return 0;
        if (c >= last)
            return CPE_ARROW;
        return c + 1 == d ? d + 1 : c + 1;
    }
    if (c == CPE_ARROW)
        return last;
    if (c <= 0)
        return CPE_ARROW;
    return c - 1 == d ? d - 1 : c - 1;
}

// The five converter digits of an output count.
void cpe_aout_text(int count)
{
    std::memset(cpe_entry.text, 0, sizeof cpe_entry.text);
    fmt_uint_digits(static_cast<uint32_t>(count), CPE_AOUT_DIGITS, cpe_entry.text, sizeof cpe_entry.text);
    cpe_entry.decimal = CPE_NO_DECIMAL;
}

int cpe_aout_count()
{
    int v = 0;
    for (int i = 0; i < CPE_AOUT_DIGITS; ++i) {
        char c = cpe_entry.text[i];
        v = v * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
    }
    return v;
}

uint8_t cpe_aout_output()
{
    int o = cpe_kind - K_AOUT_FIRST - 4 * cpe_point;
    return static_cast<uint8_t>(o >= 0 && o < AO_COUNT ? o : 0);
}

void cpe_aout_drive()
{
    ao_dac_write(1.0f - static_cast<float>(cpe_aout_count()) / CPE_AOUT_FULL, cpe_aout_output());
}

void cpe_draw_arrow(uint8_t arrow)
{
    if (arrow) {
        lcd_blink.active = 0;
        cpe_entry.cursor = CPE_ARROW;
        lcd_draw_scroll_arrow(0, 1);
    } else {
        lcd_draw_scroll_arrow(0, 0);
    }
}

// The kind's code for cal_begin.
uint32_t cpe_begin_code(uint8_t kind)
{
    switch (kind) {
    case K_PH: return 0x100000;
    case K_RES: return 0x100003;
    case K_COND: return 0x100002;
    case K_O2: return 0x100004;
    default: return 0x10000B;
    }
}

}  // namespace

void cpe_set_random_source(int (*bit)())
{
    cpe_random_bit = bit;
}

void cpe_step_digit(char lo, char hi, char* c, bool up)
{
    if (c == nullptr)
        return;
    if (*c < lo || *c > hi) {
        *c = up ? lo : hi;
        return;
    }
    if (up) {
        if (*c == hi)
            *c = lo;
        else if (*c == '.')
            *c = '0';
        else
            *c = static_cast<char>(*c + 1);
    } else {
        if (*c == lo)
            *c = hi;
        else if (*c == '0')
            *c = '.';
        else
            *c = static_cast<char>(*c - 1);
    }
}

void cpe_enter_kind(uint8_t kind)
{
    if (kind >= CAL_KINDS)
        return;
    std::memset(cpe_entry.text, 0, 12);
    cpe_entry.cursor = 0;
    cpe_entry.prefix = 0;
    cpe_entry.decimal = CPE_NO_DECIMAL;
    if (cpe_is_aout(kind))
        npg_show_aout_cal(kind, npg_cal_value_init(kind), 0);
    else
        cpe_show(kind, npg_cal_value_init(kind), 0);
}

float npg_cal_value_init(uint8_t)
{
    svc_set_point_index(cal_one_point_target);
    float v = 0.0f;
    int st = 0;
    svc_cal_point_value(cal_code, cpe_point, v, st);
    if (st == MS_HIGH || st == MS_LOW || !(std::fabs(v) <= 1e12f))
        return 1.0f;
    return v;
}

void cpe_show(uint8_t kind, float value, uint8_t arrow)
{
    if (kind >= CAL_KINDS)
        return;
    uint8_t lang = cpe_lang();
    svc_select_stability(cal_code);
    svc_set_cal_entry_flag(static_cast<uint8_t>((cal_code >> 12) & 0xF));
    cpe_kind = kind;
    const CalKindInfo& info = cpe_info();
    int d = info.digits;
    if ((kind == K_PH || kind == K_RES || kind == K_COND || kind == K_O2 || kind == K_O2_AUTO) && cpe_process())
        cal_posthold_cancel();

    cpe_entry.cursor = 0;
    cpe_entry.prefix = 0;
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    lcd_draw_ui_text(11, 0, 60, cpe_channel(), lang);  // "A" / "B"
    lcd_draw_ui_text(12, 0, 60, cpe_channel(), lang);

    // Row 11: label, point number, " = ".
    char label[TXT_BUF_LEN + 8];
    int n = txt_copy(txt_offset(5, info.label1, lang), label);
    label[n++] = static_cast<char>('1' + (cpe_point < 9 ? cpe_point : 8));
    const char* eq = kind == K_O2_AUTO ? "=" : " = ";
    std::strcpy(label + n, eq);
    int label_len = static_cast<int>(std::strlen(label));
    lcd_draw_text(11, 12, label);
    cpe_value_x = 12 + 6 * label_len;

    if (!arrow) {
        if (!cpe_pending()) {
            cpe_unit_index = 0;
            cpe_unit = info.unit;
        }
        cpe_auto_capture[0] = 0;
        cpe_auto_capture[1] = 0;
    }

    // Autoscaled prefix of the resistance and conductivity kinds.
    if (cpe_prefix_kind(kind)) {
        uint8_t p = 2;
        float scaled = mdsp_autorange_signed_kind(value, p, 1, d);
        bool resistance = kind != K_COND;
        if ((resistance && p > 2) || (!resistance && p < 2) || p >= CPE_PREFIXES) {
            p = 2;
            scaled = value;
        }
        value = scaled;
        cpe_entry.prefix = p;
    } else if (cpe_unit_list_kind(kind) && value + 0.5f >= 100000.0f) {
        value = 99999.0f;
    }

    int decimals;
    if (kind == K_O2_AUTO) {
        value = (cpe_point == 0 && cal_one_point_target == 0) ? 100.0f : 0.0f;
        decimals = fmt_decimals_for_width(value, d - 2);
    } else if (value + 0.5f <= std::pow(10.0f, static_cast<float>(d - 1))) {
        decimals = fmt_decimals_for_width(value, d - 2);
    } else {
        decimals = 0;
    }

    // The value and its cursor mark.
    bool capture_prefix_only = (kind == K_RES || kind == K_COND) && cpe_capture_phase();
    if (kind == K_PH && cpe_recognised_ph()) {
        std::memset(cpe_entry.text, 0, sizeof cpe_entry.text);
        std::memcpy(cpe_entry.text, "-----", 5);
        cpe_entry.decimal = CPE_NO_DECIMAL;
        cpe_draw_digits();
        lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, 0, 1);
    } else {
        cpe_format_value(value, decimals);
        if (cpe_prefix_kind(kind))
            cpe_put_prefix_letter();
        if (capture_prefix_only) {
            std::memset(cpe_entry.text, ' ', static_cast<size_t>(d));
            cpe_entry.decimal = CPE_NO_DECIMAL;
            cpe_entry.cursor = d + 1;
            cpe_draw_prefix(true);
        } else {
            cpe_draw_digits();
            if (cpe_prefix_kind(kind))
                cpe_draw_prefix(false);
            if (!((kind == K_O2 || kind == K_O3) && cpe_point == 0))
                lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, 0, 1);
        }
    }

    // Units.
    if (cpe_unit_list_kind(kind)) {
        if (kind == K_O3)
            lcd_draw_text(11, cpe_unit_x() + 24, "O3");
        if (cpe_point == 0) {
            cpe_entry.cursor = d + 1;
            cpe_draw_unit_choice(true);
        } else {
            cpe_draw_unit_choice(false);
        }
    } else if (info.unit != CAL_NO_UNIT) {
        int x = cpe_unit_x();
        lcd_draw_ui_text(11, x, 6, info.unit, lang);
        if ((kind == K_RES || kind == K_COND) && meas_cal_comp_mode() == 0)
            lcd_draw_text(11, x + 24, "U");  // uncompensated
    }

    // Row 12: the second label ending where row 11's label ends.
    char label2[TXT_BUF_LEN + 4];
    int n2 = txt_copy(txt_offset(5, info.label2, lang), label2);
    std::strcpy(label2 + n2, eq);
    int x2 = cpe_value_x - 6 * static_cast<int>(std::strlen(label2));
    lcd_draw_text(12, x2 > 12 ? x2 : 12, label2);
    cpe_draw_live(!arrow);

    // The capture phase of a process calibration.
    if (cpe_capture_phase()) {
        char capture[TXT_BUF_LEN];
        txt_copy(txt_offset(4, 14, lang), capture);
        lcd_clear_rect(11, 0, LCD_WIDTH);
        lcd_draw_text(11, 0, capture);
        if (kind == K_O2 || kind == K_O3)
            cpe_draw_unit_choice(true);
        else
            lcd_draw_edit_char(11, 0, capture, 6, 1);
    }

    cal_timer9_start();
    cpe_draw_arrow(arrow);
}

void npg_show_aout_cal(uint8_t kind, float count, uint8_t arrow)
{
    if (!cpe_is_aout(kind))
        return;
    uint8_t lang = cpe_lang();
    ao_test_active = 1;
    cpe_kind = kind;
    cpe_point = kind >= K_AOUT_20MA ? 1 : 0;
    // The cursor starts on the last digit, where its mark is.
    cpe_entry.cursor = CPE_AOUT_DIGITS - 1;
    cpe_entry.prefix = 0;
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    const CalKindInfo& info = cpe_info();
    int x = 6 * lcd_draw_ui_text(11, 0, 5, info.label1, lang) + 6;
    x += 6 * lcd_draw_ui_text(11, x, 5, info.label2, lang) + 6;
    cpe_value_x = x;
    int c = std::isfinite(count) && count > 0.0f ? static_cast<int>(count + 0.5f) : 0;
    if (c > CPE_AOUT_FULL)
        c = CPE_AOUT_FULL;
    cpe_aout_text(c);
    lcd_draw_text(11, cpe_value_x, cpe_entry.text);
    lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, CPE_AOUT_DIGITS - 1, 1);
    lcd_draw_ui_text(12, 0, 4, 8, lang);  // "Press ENTER when Done"
    cpe_draw_arrow(arrow);
    cpe_aout_drive();
}

int32_t cpe_key_dispatch(EventCode event, float& value)
{
    return cpe_is_aout(cpe_kind) ? cpe_key_aout(event, value) : cpe_key(event, value);
}

int32_t cpe_key(EventCode event, float& value)
{
    int d = cpe_digits();
    int32_t& c = cpe_entry.cursor;
    switch (event) {
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        if (c >= CPE_ARROW || c < 0 || cpe_recognised_ph())
            return -1;
        if (cpe_kind == K_PH && cpe_capture_phase())
            return -1;
        if (cpe_kind == K_COND && (cpe_capture_phase() || cal_one_point_target == 1))
            return -1;
        bool up = event == EV_UP || event == EV_UP_HELD;
        if (c == d + 1) {
            if (cpe_unit_list_kind(cpe_kind)) {
                cpe_step_unit(up);
                cpe_draw_unit_choice(true);
            } else if (cpe_info().prefix) {
                cpe_step_prefix(up);
                cpe_draw_prefix(true);
            }
            return -1;
        }
        if (c >= d)
            return -1;
        char lo = (c == 0 && cpe_info().negative) ? '-' : '.';
        cpe_step_digit(lo, '9', &cpe_entry.text[c], up);
        if (cpe_entry.decimal >= 0 && cpe_entry.decimal < d && cpe_entry.text[cpe_entry.decimal] != '.')
            cpe_entry.decimal = CPE_NO_DECIMAL;
        lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, c, 1);
        return -1;
    }
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        cpe_cursor_hide();
        cpe_set_decimal_pos();
        c = cpe_moved(c, event == EV_NEXT_FIELD);
        cpe_cursor_show();
        return -1;
    case EV_ENTER: {
        if (cpe_kind == K_PH && !cpe_process() && c != CPE_ARROW && cpe_setting(SID_DRIFT_CONTROL) == 0
            && cpe_setting(SID_STABLE) == 0)
            return CPE_WAIT_STABLE;
        cpe_set_decimal_pos();
        value = cpe_parse();
        if (cpe_kind < K_O2 && cpe_info().prefix) {
            int p = cpe_entry.prefix >= 0 && cpe_entry.prefix < CPE_PREFIXES ? cpe_entry.prefix : 2;
            value *= prefix_factors[p];
        }
        if (cpe_recognised_ph() && cpe_not_stable)
            return static_cast<int32_t>(EV_CAL_NOT_DONE);
        return -1;
    }
    case EV_CAL_TICK:
        return cpe_tick(value);
    default:
        return -1;
    }
}

int32_t cpe_key_aout(EventCode event, float& value)
{
    int32_t& c = cpe_entry.cursor;
    switch (event) {
    case EV_UP:
    case EV_UP_HELD:
    case EV_DOWN:
    case EV_DOWN_HELD: {
        if (c < 0 || c >= CPE_AOUT_DIGITS)
            return -1;
        static const int steps[CPE_AOUT_DIGITS] = {10000, 1000, 100, 10, 1};
        bool up = event == EV_UP || event == EV_UP_HELD;
        int count = cpe_aout_count() + (up ? steps[c] : -steps[c]);
        if (count > CPE_AOUT_FULL || count < 0)
            count = 0;
        cpe_aout_text(count);
        lcd_draw_text(11, cpe_value_x, cpe_entry.text);
        lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, c, 1);
        cpe_aout_drive();
        return -1;
    }
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD: {
        bool right = event == EV_NEXT_FIELD;
        lcd_blink.active = 0;
        if (c == CPE_ARROW)
            lcd_draw_scroll_arrow(0, 0);
        else
            lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, c, 0);
        if (right)
            c = c == CPE_AOUT_DIGITS - 1 ? CPE_ARROW : c == CPE_ARROW ? 0 : c + 1;
        else
            c = c == 0 ? CPE_ARROW : c == CPE_ARROW ? CPE_AOUT_DIGITS - 1 : c - 1;
        if (c == CPE_ARROW)
            lcd_draw_scroll_arrow(0, 1);
        else
            lcd_draw_edit_char(11, cpe_value_x, cpe_entry.text, c, 1);
        return -1;
    }
    case EV_ENTER:
        value = static_cast<float>(cpe_aout_count());
        return -1;
    default:
        return -1;
    }
}

int32_t cpe_next_step(uint8_t kind)
{
    if (kind >= CAL_KINDS)
        return static_cast<int32_t>(EV_CAL_NOT_DONE);
    const CalKindInfo& info = cal_kind_table[kind];
    bool remaining = cpe_point + 1 < info.points;
    if (kind <= K_METER_LAST) {
        if (remaining) {
            cpe_point += 1;
            return kind;
        }
        return static_cast<int32_t>(EV_CAL_DONE_SAVE);
    }
    if (kind < K_AOUT_20MA) {
        cpe_point += 1;
        return kind + 4;
    }
    if (kind <= K_AOUT_LAST)
        return static_cast<int32_t>(EV_CAL_DONE_SAVE);

    bool process = cpe_process();
    bool pending = cpe_pending();
    if (!remaining) {
        if (kind == K_O2_AUTO && !cpe_auto_capture[0])
            return static_cast<int32_t>(EV_OPEN_UNSTABLE_PROMPT);
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    }
    int st = 0;
    if (kind == K_TEMP && svc_rtd_type(cpe_channel(), st) == 1)
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    if ((kind == K_PH || kind == K_O2) && (cal_type == 0 || pending))
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    if ((kind == K_O2_AUTO || kind == K_RES || kind == K_COND) && pending)
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    if ((kind == K_PH || kind == K_RES || kind == K_COND || kind == K_O2 || kind == K_O2_AUTO) && process
        && !pending) {
        cal_begin(cpe_begin_code(kind));
        return static_cast<int32_t>(EV_HOME);
    }
    if (kind == K_O2_AUTO && !process) {
        if (!cpe_auto_capture[0])
            return static_cast<int32_t>(EV_OPEN_UNSTABLE_PROMPT);
        if (cal_type == 0)
            return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
        cpe_point += 1;
        return kind;
    }
    if (kind == K_PH && !process) {
        cpe_point += 1;
        return static_cast<int32_t>(EV_OPEN_BUFFER_PROMPT);
    }
    if (cal_type == 0)
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    cpe_point += 1;
    return kind;
}

int32_t cpe_screen_key(EventCode event)
{
    float value = 0.0f;
    uint8_t kind = cpe_kind < CAL_KINDS ? cpe_kind : 0;
    if (event == EV_ENTER) {
        int32_t r = cpe_key_dispatch(EV_ENTER, value);
        if (r == CPE_WAIT_STABLE)
            return -1;
        int err = 0;
        svc_cal_set_point(cal_code, cpe_point, value, cpe_unit, err);
        if (cpe_entry.cursor == CPE_ARROW) {
            if (cpe_point == 0) {
                if (cpe_pending()) {
                    cal_end_redraw();
                    return static_cast<int32_t>(EV_HOME);
                }
                return static_cast<int32_t>(cal_code < CPE_AOUT_CODES ? EV_BACK : EV_BACK_PAST_PROMPT);
            }
            if (kind == K_PH)
                return static_cast<int32_t>(EV_BACK);
            cpe_point -= 1;
            if (kind >= K_AOUT_20MA && kind <= K_AOUT_LAST)
                cpe_kind = static_cast<uint8_t>(kind - 4);
            return static_cast<int32_t>(EV_REDRAW);
        }
        if (err != 0 || r == static_cast<int32_t>(EV_CAL_NOT_DONE))
            return static_cast<int32_t>(EV_CAL_NOT_DONE);
        int32_t e = cpe_next_step(kind);
        if (e == kind) {
            cpe_show(kind, npg_cal_value_init(kind), 0);
            return -1;
        }
        if (e == kind + 4 && cpe_is_aout(kind)) {
            npg_show_aout_cal(static_cast<uint8_t>(kind + 4), npg_cal_value_init(static_cast<uint8_t>(kind + 4)), 0);
            return -1;
        }
        return e;
    }
    if (event == EV_ENTER_LEAVE)
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    if (event == EV_RESUME) {
        if (cpe_is_aout(kind))
            npg_show_aout_cal(kind, npg_cal_value_init(kind), 1);
        else
            cpe_show(kind, npg_cal_value_init(kind), 1);
        return -1;
    }
    int32_t r = cpe_key_dispatch(event, value);
    if (r == CPE_CAPTURED) {
        int err = 0;
        svc_cal_set_point(cal_code, cpe_point, value, cpe_unit, err);
        // A point the dispatch refused ends the calibration: a two-point
        // compute would otherwise run on a stale first point.
        if (err != 0)
            return static_cast<int32_t>(EV_CAL_NOT_DONE);
        if (cpe_point == 0 && cal_type == 1) {
            cpe_point = 1;
            return static_cast<int32_t>(EV_OPEN_BUFFER_PROMPT);
        }
        return static_cast<int32_t>(EV_CAL_DONE_ADJUST);
    }
    return r;
}

bool cpe_waiting_stable()
{
    if (ui_top_state() != ST_CAL_POINT || cpe_process())
        return false;
    if (cpe_kind == K_PH)
        return cpe_setting(SID_DRIFT_CONTROL) == 0;
    if (cpe_kind == K_O2_AUTO)
        return !cpe_auto_capture[0] && !ui_busy;
    return false;
}

void cpe_draw_wait_dots(uint8_t phase)
{
    lcd_clear_rect(11, CPE_DOTS_X, 18);
    const char* dots = phase == 1 ? "." : phase == 2 ? ".." : "...";
    lcd_draw_text(11, CPE_DOTS_X, dots);
}
