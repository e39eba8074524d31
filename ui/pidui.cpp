// PID setup screens over pid_edit and the manual output key of the
// measurement screen. The corner x values are shown in the unit and prefix
// of the PID input line, as the scaled fields of the parameter pages are.
#include "ui/pidui.h"

#include <cmath>
#include <cstring>

#include "services/fmt.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg_range.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/cpe.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

// Drives the PID setup screens as small state machines: an enter function draws a page from
// pid_edit and places the cursor, and a key function turns events into edits. Choices such as
// output kind, relay or line go into pid_edit at once, while typed numbers live as text in the
// pidui_ fields until Enter, or a change of kind or pulse mode, parses and limits them. A key
// function returns -1 while its page stays and an event code when control moves on. The enter
// function has to run first, because the key function trusts the cursor and field texts it leaves
// behind. The manual output key stands apart: it looks at pid_config, not pid_edit, and steps the
// output through pid_get_manual and pid_set_manual.
uint8_t pidui_cursor = PIDUI_KIND;
uint8_t pidui_digit = 0;
CalEditField pidui_number = {};
uint8_t pidui_tune_item = PIDUI_T_LINE;
CalEditField pidui_tune_fields[3] = {};
uint8_t pidui_corner_item = PIDUI_C_LOW_X;
CalEditField pidui_corner_fields[4] = {};
// Index of each corner's unit within the unit set of the input line, low corner first. 75 means no
// unit, and the x text is then taken unscaled.
uint8_t pidui_corner_unit[2] = {75, 75};
// Held-key events counted since the last release in pidui_manual_key; the count selects the step
// size there.
uint8_t pidui_repeats = 0;

namespace {

constexpr int PIDUI_NUMBER_LEN = 3;
constexpr uint8_t PIDUI_NO_UNIT = 75;
// Codes that pidui_mode_key and pidui_tune_key hand back as the next event. They are positive, so
// they cannot be confused with the -1 that means the page stays.
constexpr EventCode PIDUI_EV_CONFLICT_RELAY = 0x1030;
constexpr EventCode PIDUI_EV_CONFLICT_AOUT = 0x1031;
constexpr EventCode PIDUI_EV_SET_POINT_PAGE = 0x1032;
constexpr EventCode PIDUI_EV_RELAY_HOLD = 0x1044;
constexpr EventCode PIDUI_EV_AOUT_HOLD = 0x1045;
constexpr EventCode PIDUI_EV_AOUT_SIDES = 0x104E;

bool pidui_up(EventCode e)
{
    return e == EV_UP || e == EV_UP_HELD;
}

bool pidui_step_event(EventCode e)
{
    return e == EV_UP || e == EV_UP_HELD || e == EV_DOWN || e == EV_DOWN_HELD;
}

uint8_t pidui_lang()
{
    return cfg_language();
}

// Measured in the current language, so columns computed from it shift with the translation; each
// character is 6 pixels wide.
int pidui_text_len(uint8_t group, uint8_t item)
{
    char buf[TXT_BUF_LEN];
    return txt_copy(txt_offset(group, item, pidui_lang()), buf);
}

// A plain draw also ends the running blink, as in the other draw helpers, so callers draw the old
// item plain before they draw the new one blinking.
void pidui_arrow(bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    lcd_draw_scroll_arrow(0, blink ? 1 : 0);
}

void pidui_text(int row, int x, uint8_t group, uint8_t item, bool blink)
{
    if (blink)
        lcd_draw_ui_text_blinking(row, x, group, item, pidui_lang());
    else
        lcd_draw_ui_text(row, x, group, item, pidui_lang());
}

// A value into a field of length characters: free integer digits and the
// decimals given, a '.' appended to a shorter text and the rest '0'; a text
// that does not fit shows '*' of the field's width.
void pidui_format(CalEditField& f, float value, int decimals, int length)
{
    // Formatted into a larger buffer first, so that the length can be checked before anything
    // reaches the field.
    char text[32];
    int n = fmt_number(value, 255, decimals, 0, text, sizeof text);
    std::memset(f.text, 0, sizeof f.text);
    f.position = 0;
    f.decimal = MSET_NO_POINT;
    if (length > MSET_FIELD_TEXT - 1)
        length = MSET_FIELD_TEXT - 1;
    // Six characters for a five-character field, or a value of class FC_PINF or above, give
    // "*****". The field then has no decimal position, and pidui_read returns its fallback while a
    // star is left in the text.
    if (n > length || fmt_float_class(value) >= FC_PINF) {
        std::memset(f.text, '*', static_cast<size_t>(length));
        return;
    }
    std::memcpy(f.text, text, static_cast<size_t>(n));
    // In a five-character field "12" becomes "12.00", "1.5" becomes "1.500" and "1234" becomes
    // "1234.". The padding gives every cursor position a character to step.
    if (n < length && std::strchr(f.text, '.') == nullptr)
        f.text[n++] = '.';
    while (n < length)
        f.text[n++] = '0';
    // The index of the point is kept so that the key functions can notice when it is typed over. A
    // full-width text without a point leaves MSET_NO_POINT.
    for (int i = 0; i < length; ++i)
        if (f.text[i] == '.') {
            f.decimal = i;
            break;
        }
}

// The number of a field; a field showing '*' reads as fallback.
float pidui_read(const CalEditField& f, float fallback)
{
    if (npg_text_has_star(f.text, MSET_FIELD_TEXT))
        return fallback;
    bool digit = false;
    return mset_text_number(f.text, digit);
}

// Side outputs of the output kind that are set (relays below 6, outputs
// below 4).
bool pidui_side_set(const PidConfig& p, int side)
{
    // Relay and output numbers count from 0, and the first number past the valid ones stands for
    // none, so one comparison covers none and larger values alike.
    return p.output_kind == PID_RELAYS ? p.relay[side] < PID_RELAY_NONE : p.aout[side] < PID_AOUT_NONE;
}

// ---- Mode ----------------------------------------------------------------------------

bool pidui_relays()
{
    return pid_edit.output_kind == PID_RELAYS;
}

// Pixel columns of the items on row 11. They are worked out again at each draw, because the texts
// before an item change length with language, kind and pulse mode.
struct ModeColumns {
    int kind;
    int pulse;
    int side1;
    int side2;
};

ModeColumns pidui_mode_columns()
{
    ModeColumns c{};
    c.kind = 6 * pidui_text_len(26, 1);  // after "PIDMode="
    int x = c.kind + 6 * pidui_text_len(66, pid_edit.output_kind & 1) + 6;
    c.pulse = x;
    // The pulse text takes up room for relays only; with analog outputs side1 falls on the same
    // column as pulse, which is not drawn then.
    if (pidui_relays())
        x += 6 * pidui_text_len(70, pid_edit.pulse_mode & 1) + 6;
    c.side1 = x;
    // A side item is one character, so 12 pixels are that character and one blank.
    c.side2 = x + 12;
    return c;
}

// Item of group 28 for a side output ("1".., "_").
uint8_t pidui_side_item(int side)
{
    if (pidui_relays())
        return pid_edit.relay[side] < PID_RELAY_NONE ? pid_edit.relay[side] : 6;
    return pid_edit.aout[side] < PID_AOUT_NONE ? pid_edit.aout[side] : 6;
}

// Has to agree with the layout in pidui_mode_draw_all: label, one blank, then the digits.
int pidui_number_x()
{
    int n = pidui_text_len(35, pid_edit.pulse_mode == PID_PULSE_FREQ ? 5 : 4);
    return 6 * n + 6;
}

void pidui_number_text()
{
    float v = pid_edit.pulse_mode == PID_PULSE_FREQ ? pid_edit.pulse_frequency : pid_edit.pulse_length;
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(v >= 0.0f))
        v = 0.0f;
    if (v > 999.0f)
        v = 999.0f;
    char text[16];
    // Rounds halves up: 12.5 gives 13. The limit of 999 before it keeps the result within three
    // digits.
    fmt_number(std::floor(v + 0.5f), PIDUI_NUMBER_LEN, 0, 0, text, sizeof text);
    std::memset(pidui_number.text, 0, sizeof pidui_number.text);
    std::memcpy(pidui_number.text, text, PIDUI_NUMBER_LEN);
    pidui_number.decimal = MSET_NO_POINT;
}

// The item under cursor c drawn blinking or plain.
void pidui_mode_draw(uint8_t c, bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    ModeColumns col = pidui_mode_columns();
    switch (c) {
    case PIDUI_KIND:
        pidui_text(11, col.kind, 66, pid_edit.output_kind & 1, blink);
        break;
    case PIDUI_PULSE:
        pidui_text(11, col.pulse, 70, pid_edit.pulse_mode & 1, blink);
        break;
    case PIDUI_SIDE1:
    case PIDUI_SIDE2:
        pidui_text(11, c == PIDUI_SIDE1 ? col.side1 : col.side2, 28, pidui_side_item(c - PIDUI_SIDE1), blink);
        break;
    case PIDUI_ROW12:
    case PIDUI_RANGE2:
        if (pidui_relays() && c == PIDUI_ROW12) {
            lcd_draw_edit_char(12, pidui_number_x(), pidui_number.text, pidui_digit, blink ? 1 : 0);
        } else {
            // The subtraction relies on PIDUI_RANGE2 following PIDUI_ROW12 directly.
            int side = c - PIDUI_ROW12;
            pidui_text(12, side ? 114 : 42, 53, pid_edit.aout_range[side] & 1, blink);
        }
        break;
    default:
        pidui_arrow(blink);
        break;
    }
}

// Draws all items plain and the cursor item last, so that it alone blinks. The number text is
// rebuilt from pid_edit, so digits still being typed are lost unless pidui_take_number ran before.
void pidui_mode_draw_all()
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = pidui_lang();
    lcd_draw_ui_text(11, 0, 26, 1, lang);  // "PIDMode="
    pidui_mode_draw(PIDUI_KIND, false);
    if (pidui_relays())
        pidui_mode_draw(PIDUI_PULSE, false);
    pidui_mode_draw(PIDUI_SIDE1, false);
    pidui_mode_draw(PIDUI_SIDE2, false);
    if (pidui_relays()) {
        bool freq = pid_edit.pulse_mode == PID_PULSE_FREQ;
        int n = lcd_draw_ui_text(12, 0, 35, freq ? 5 : 4, lang);  // "Pulse Length" / "Pulse Frequency"
        pidui_number_text();
        lcd_draw_text(12, 6 * n + 6, pidui_number.text);
        lcd_draw_ui_text(12, 6 * n + 6 + 6 * PIDUI_NUMBER_LEN + 6, 6, freq ? 17 : 6, lang);  // "p/m" / "sec"
    } else {
        for (int side = 0; side < 2; ++side) {
            int x = side ? 72 : 0;
            int n = lcd_draw_ui_text(12, x, 25, 0, lang);  // "Aout"
            lcd_draw_ui_text(12, x + 6 * n, 28, pidui_side_item(side), lang);
            lcd_draw_text(12, x + 6 * n + 6, "=");
            pidui_mode_draw(static_cast<uint8_t>(PIDUI_ROW12 + side), false);
        }
    }
    lcd_draw_scroll_arrow(0, 0);
    pidui_mode_draw(pidui_cursor, true);
}

// The relay cycles of a side: length mode side 1 none, 1, 3; side 2 none,
// 2, 4; frequency mode relay 3 or 4 alone.
void pidui_step_relay(int side, bool up)
{
    // Entries count from 0, so 0 and 2 are relays 1 and 3. Side 1 in length mode steps up from
    // none to 0, to 2 and back to none. The two sides share no relay, so no check against the
    // other side is needed.
    static const uint8_t length_cycle[2][3] = {{PID_RELAY_NONE, 0, 2}, {PID_RELAY_NONE, 1, 3}};
    static const uint8_t freq_cycle[2][2] = {{PID_RELAY_NONE, 2}, {PID_RELAY_NONE, 3}};
    bool freq = pid_edit.pulse_mode == PID_PULSE_FREQ;
    const uint8_t* cycle = freq ? freq_cycle[side] : length_cycle[side];
    int n = freq ? 2 : 3;
    int at = 0;  // a relay outside the cycle steps on from none
    for (int i = 0; i < n; ++i)
        if (cycle[i] == pid_edit.relay[side])
            at = i;
    // Stepping down adds n - 1 instead of subtracting, which keeps the index from going negative:
    // from index 0 of 3 it goes to 2.
    at = (at + (up ? 1 : n - 1)) % n;
    pid_edit.relay[side] = cycle[at];
}

// Outputs 0..3 and none (4) with wrap-around, over the other side's output.
void pidui_step_aout(int side, bool up)
{
    uint8_t other = pid_edit.aout[1 - side];
    int v = pid_edit.aout[side] <= PID_AOUT_NONE ? pid_edit.aout[side] : PID_AOUT_NONE;
    // With this side at 0 and the other at 1, a step up passes over 1 and stops at 2. None is
    // accepted even when the other side is none too, so the loop ends after two steps at most.
    for (int guard = 0; guard < 5; ++guard) {
        v = (v + (up ? 1 : 4)) % 5;
        if (v == PID_AOUT_NONE || v != other)
            break;
    }
    pid_edit.aout[side] = static_cast<uint8_t>(v);
}

// "PF" offers relays 3 and 4 only: other relays of the sides are cleared.
void pidui_pulse_rule()
{
    // Runs on entering the page and after each change of kind or pulse mode, before the drawing,
    // so the screen shows the cleared sides. The numbers 2 and 3 are relays 3 and 4 counted from
    // 0. The output kind is not looked at, so the relays are cleared behind analog outputs as
    // well.
    if (pid_edit.pulse_mode != PID_PULSE_FREQ)
        return;
    if (pid_edit.relay[0] != 2)
        pid_edit.relay[0] = PID_RELAY_NONE;
    if (pid_edit.relay[1] != 3)
        pid_edit.relay[1] = PID_RELAY_NONE;
}

// The cursor ring. Relays go kind, pulse, side 1, side 2, number, arrow; analog outputs go kind,
// side 1, side 2, range 1, range 2, arrow. pidui_mode_prev has to walk the same ring backwards, so
// a new item needs an entry in both.
uint8_t pidui_mode_next(uint8_t c)
{
    bool relays = pidui_relays();
    switch (c) {
    case PIDUI_ARROW: return PIDUI_KIND;
    case PIDUI_KIND: return relays ? PIDUI_PULSE : PIDUI_SIDE1;
    case PIDUI_PULSE: return PIDUI_SIDE1;
    case PIDUI_SIDE1: return PIDUI_SIDE2;
    case PIDUI_SIDE2: return PIDUI_ROW12;
    case PIDUI_ROW12: return relays ? PIDUI_ARROW : PIDUI_RANGE2;
    default: return PIDUI_ARROW;
    }
}

uint8_t pidui_mode_prev(uint8_t c)
{
    bool relays = pidui_relays();
    switch (c) {
    case PIDUI_KIND: return PIDUI_ARROW;
    case PIDUI_PULSE: return PIDUI_KIND;
    case PIDUI_SIDE1: return relays ? PIDUI_PULSE : PIDUI_KIND;
    case PIDUI_SIDE2: return PIDUI_SIDE1;
    case PIDUI_ROW12: return PIDUI_SIDE2;
    case PIDUI_RANGE2: return PIDUI_ROW12;
    default: return relays ? PIDUI_ROW12 : PIDUI_RANGE2;
    }
}

// Inside the pulse number the cursor walks the digits first and leaves the item only past its
// first or last one.
void pidui_mode_move(bool right)
{
    pidui_mode_draw(pidui_cursor, false);
    bool number = pidui_relays() && pidui_cursor == PIDUI_ROW12;
    if (number && right && pidui_digit + 1 < PIDUI_NUMBER_LEN) {
        ++pidui_digit;
    } else if (number && !right && pidui_digit > 0) {
        --pidui_digit;
    } else {
        uint8_t c = right ? pidui_mode_next(pidui_cursor) : pidui_mode_prev(pidui_cursor);
        pidui_cursor = c;
        // Coming from the left the number starts at its first digit, from the right at its last.
        // Set for every item, though only the pulse number uses it.
        pidui_digit = right ? 0 : PIDUI_NUMBER_LEN - 1;
    }
    pidui_mode_draw(pidui_cursor, true);
}

// The pulse number into its range; true when it had to be corrected.
bool pidui_take_number()
{
    float v = pidui_read(pidui_number, 0.0f);
    bool corrected = false;
    // The frequency has an upper limit only, so 000 is accepted; the length is limited at both
    // ends.
    if (pid_edit.pulse_mode == PID_PULSE_FREQ) {
        if (v > PIDUI_PULSE_FREQ_MAX) {
            v = PIDUI_PULSE_FREQ_MAX;
            corrected = true;
        }
        pid_edit.pulse_frequency = v;
    } else {
        if (v < PIDUI_PULSE_LENGTH_MIN || v > PIDUI_PULSE_LENGTH_MAX) {
            v = v < PIDUI_PULSE_LENGTH_MIN ? PIDUI_PULSE_LENGTH_MIN : PIDUI_PULSE_LENGTH_MAX;
            corrected = true;
        }
        pid_edit.pulse_length = v;
    }
    return corrected;
}

// The first side output that another function owns, as the conflict word.
int32_t pidui_owner_check()
{
    for (int side = 0; side < 2; ++side) {
        if (pidui_relays()) {
            uint8_t r = pid_edit.relay[side];
            uint8_t owner = r < PID_RELAY_NONE ? cfg_relay_owner(r) : 0;
            if (owner != 0) {
                // Owner in the low bits, side as 0x100 or 0x200, relay number from bit 12 up.
                // Relay index 2 on side 2 with owner 5 gives 5 + 8192 + 512 = 0x2205.
                opt_pid_conflict = static_cast<uint16_t>(owner + r * 4096 + (side ? 0x200 : 0x100));
                return static_cast<int32_t>(PIDUI_EV_CONFLICT_RELAY);
            }
        } else {
            uint8_t o = pid_edit.aout[side];
            uint8_t owner = o < PID_AOUT_NONE ? cfg_aout_owner(o) : 0;
            if (owner != 0) {
                opt_pid_conflict = static_cast<uint16_t>(owner + o + (side ? 0x400 : 0x300));
                return static_cast<int32_t>(PIDUI_EV_CONFLICT_AOUT);
            }
        }
    }
    return -1;
}

}  // namespace

void pidui_mode_enter(uint8_t at_arrow)
{
    pidui_cursor = at_arrow ? PIDUI_ARROW : PIDUI_KIND;
    pidui_digit = 0;
    pidui_pulse_rule();
    pidui_mode_draw_all();
    ui_key_mode = KM_NAV;
}

int32_t pidui_mode_key(EventCode event)
{
    uint8_t c = pidui_cursor;
    // Taken before any edit, so the branches below still follow the kind the page was drawn with,
    // even after the kind is switched.
    bool relays = pidui_relays();
    if (event == EV_RESUME) {
        pidui_mode_enter(1);
        return -1;
    }
    if (pidui_step_event(event)) {
        bool up = pidui_up(event);
        if (c == PIDUI_KIND || c == PIDUI_PULSE) {
            // Kind and pulse mode still have their old values here, so the number goes to the
            // setting it was typed for. The redraw below would otherwise replace it with the
            // stored one.
            if (relays)
                pidui_take_number();  // the number typed so far is kept
            if (c == PIDUI_KIND)
                pid_edit.output_kind = pid_edit.output_kind == PID_RELAYS ? PID_ANALOG : PID_RELAYS;
            else
                pid_edit.pulse_mode = pid_edit.pulse_mode == PID_PULSE_FREQ ? PID_PULSE_LENGTH : PID_PULSE_FREQ;
            pidui_pulse_rule();
            // A full redraw, because the new text moves the columns after it and row 12 may change
            // its content altogether.
            pidui_mode_draw_all();
        } else if (c == PIDUI_SIDE1 || c == PIDUI_SIDE2) {
            int side = c - PIDUI_SIDE1;
            if (relays)
                pidui_step_relay(side, up);
            else
                pidui_step_aout(side, up);
            // The relay item keeps its width of one character, so drawing it alone is enough.
            if (relays) {
                lcd_blink.active = 0;
                pidui_mode_draw(c, true);
            } else {
                pidui_mode_draw_all();  // row 12 names the side outputs too
            }
        } else if (c == PIDUI_ROW12 && relays) {
            cpe_step_digit('0', '9', &pidui_number.text[pidui_digit], up);
            pidui_mode_draw(c, true);
        } else if (c == PIDUI_ROW12 || c == PIDUI_RANGE2) {
            int side = c - PIDUI_ROW12;
            pid_edit.aout_range[side] = pid_edit.aout_range[side] ? 0 : 1;
            pidui_mode_draw(c, true);
        }
        return -1;
    }
    if (event == EV_NEXT_FIELD || event == EV_PREV_FIELD) {
        pidui_mode_move(event == EV_NEXT_FIELD);
        return -1;
    }
    if (event != EV_ENTER)
        return -1;

    // A corrected number keeps the user on the page to see the new value; the next Enter finds it
    // in range and goes on.
    if (relays && pidui_take_number()) {
        pidui_number_text();
        lcd_draw_text(12, pidui_number_x(), pidui_number.text);
        pidui_mode_draw(pidui_cursor, true);
        return -1;
    }
    bool arrow = c == PIDUI_ARROW;
    // Recorded before the owner check, so it is also set when a conflict leads away from the page.
    opt_last_key = arrow ? OPT_LAST_ARROW : OPT_LAST_FIELD;
    int32_t conflict = pidui_owner_check();
    if (conflict >= 0)
        return conflict;
    opt_pid_conflict = 0;
    if (arrow)
        return static_cast<int32_t>(EV_BACK_TO_MENU);
    if (relays)
        return static_cast<int32_t>(PIDUI_EV_RELAY_HOLD);
    // Exactly one side set leads to PIDUI_EV_AOUT_SIDES; both or none lead to PIDUI_EV_AOUT_HOLD.
    bool one = pidui_side_set(pid_edit, 0) != pidui_side_set(pid_edit, 1);
    return static_cast<int32_t>(one ? PIDUI_EV_AOUT_SIDES : PIDUI_EV_AOUT_HOLD);
}

// ---- Tune ------------------------------------------------------------------------------

namespace {

// Three parallel tables indexed by field: gain, Tr, Td. The length both pads the text and limits
// the cursor, so it has to match the room on the screen.
constexpr int pidui_tune_len[3] = {5, 4, 4};
constexpr int pidui_tune_row[3] = {11, 12, 12};
constexpr int pidui_tune_x[3] = {114, 18, 90};

int pidui_line_x()
{
    return 6 * pidui_text_len(35, 6) + 6;  // after "PID on"
}

// Returns a reference, so formatting and the Enter key use one mapping from field to setting.
float& pidui_tune_value(int f)
{
    return f == 0 ? pid_edit.gain : f == 1 ? pid_edit.reset_time : pid_edit.rate_time;
}

void pidui_tune_format(int f)
{
    float v = pidui_tune_value(f);
    int decimals;
    if (f == 0)
        decimals = fmt_decimals_for_width(v, 3);
    else
        decimals = v >= 99.95f ? 0 : fmt_decimals_for_width(v, 2);
    pidui_format(pidui_tune_fields[f], v, decimals, pidui_tune_len[f]);
}

void pidui_tune_draw(uint8_t item, bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    if (item == PIDUI_T_LINE) {
        pidui_text(11, pidui_line_x(), 51, pid_edit.input_line <= PID_LINE_NONE ? pid_edit.input_line : 4, blink);
    } else if (item == PIDUI_T_ARROW) {
        pidui_arrow(blink);
    } else {
        int f = item - PIDUI_T_GAIN;
        CalEditField& fl = pidui_tune_fields[f];
        lcd_draw_edit_char(pidui_tune_row[f], pidui_tune_x[f], fl.text, fl.position, blink ? 1 : 0);
    }
}

}  // namespace

// Formats the fields anew from pid_edit, so typed text that Enter has not taken is dropped.
// EV_RESUME comes back through here with the cursor on the arrow.
void pidui_tune_enter(uint8_t at_arrow)
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = pidui_lang();
    lcd_draw_ui_text(11, 0, 35, 6, lang);   // "PID on"
    lcd_draw_ui_text(11, 72, 35, 7, lang);  // "Gain ="
    lcd_draw_ui_text(12, 0, 35, 8, lang);   // "Tr="
    lcd_draw_text(12, 48, "m");
    lcd_draw_ui_text(12, 72, 35, 9, lang);  // "Td="
    lcd_draw_text(12, 120, "m");
    for (int f = 0; f < 3; ++f) {
        pidui_tune_format(f);
        lcd_draw_text(pidui_tune_row[f], pidui_tune_x[f], pidui_tune_fields[f].text);
    }
    pidui_tune_draw(PIDUI_T_LINE, false);
    lcd_draw_scroll_arrow(0, 0);
    pidui_tune_item = at_arrow ? PIDUI_T_ARROW : PIDUI_T_LINE;
    pidui_tune_draw(pidui_tune_item, true);
    ui_key_mode = KM_NAV;
}

int32_t pidui_tune_key(EventCode event)
{
    uint8_t item = pidui_tune_item;
    bool on_number = item >= PIDUI_T_GAIN && item <= PIDUI_T_TD;
    if (event == EV_RESUME) {
        pidui_tune_enter(1);
        return -1;
    }
    if (pidui_step_event(event)) {
        bool up = pidui_up(event);
        if (item == PIDUI_T_LINE) {
            int v = pid_edit.input_line <= PID_LINE_NONE ? pid_edit.input_line : PID_LINE_NONE;
            // Four lines and none form a ring of five: up from 4 gives 0, down from 0 gives 4.
            pid_edit.input_line = static_cast<uint8_t>((v + (up ? 1 : 4)) % 5);
            pidui_tune_draw(item, true);
        } else if (on_number) {
            CalEditField& f = pidui_tune_fields[item - PIDUI_T_GAIN];
            cpe_step_digit('.', '9', &f.text[f.position], up);
            // The digit just stepped may have replaced the point; the remembered index is then
            // dropped, so it does not refer to an ordinary digit.
            if (f.decimal != MSET_NO_POINT && f.text[f.decimal] != '.')
                f.decimal = MSET_NO_POINT;
            pidui_tune_draw(item, true);
        }
        return -1;
    }
    if (event == EV_NEXT_FIELD || event == EV_PREV_FIELD) {
        bool right = event == EV_NEXT_FIELD;
        pidui_tune_draw(item, false);
        if (on_number) {
            int fi = item - PIDUI_T_GAIN;
            CalEditField& f = pidui_tune_fields[fi];
            // Called whenever the cursor leaves a character, and by Enter for the character it is
            // still on, so a newly typed point is handled the same way on both paths.
            mset_field_set_point(f, f.position, pidui_tune_row[fi], pidui_tune_x[fi]);
            if (right && f.position + 1 < pidui_tune_len[fi]) {
                ++f.position;
                pidui_tune_draw(item, true);
                return -1;
            }
            if (!right && f.position > 0) {
                --f.position;
                pidui_tune_draw(item, true);
                return -1;
            }
        }
        // The item numbers have to run from 0 to 4 in cursor order; adding 4 steps back without
        // going negative.
        item = right ? static_cast<uint8_t>((item + 1) % 5) : static_cast<uint8_t>((item + 4) % 5);
        if (item >= PIDUI_T_GAIN && item <= PIDUI_T_TD) {
            int fi = item - PIDUI_T_GAIN;
            pidui_tune_fields[fi].position = right ? 0 : pidui_tune_len[fi] - 1;
        }
        pidui_tune_item = item;
        pidui_tune_draw(item, true);
        return -1;
    }
    if (event != EV_ENTER)
        return -1;

    if (on_number) {
        int fi = item - PIDUI_T_GAIN;
        CalEditField& f = pidui_tune_fields[fi];
        mset_field_set_point(f, f.position, pidui_tune_row[fi], pidui_tune_x[fi]);
    }
    // Takes all three fields, not just the one under the cursor. A field showing stars keeps its
    // stored value.
    for (int f = 0; f < 3; ++f)
        pidui_tune_value(f) = pidui_read(pidui_tune_fields[f], pidui_tune_value(f));
    // The limited gain is shown with the cursor moved to it, and the page stays until Enter is
    // pressed again. Formatting puts the cursor on the first character, so it comes before the
    // blinking draw.
    if (pid_edit.gain > PIDUI_GAIN_MAX) {
        pid_edit.gain = PIDUI_GAIN_MAX;
        lcd_blink.active = 0;
        pidui_tune_draw(item, false);
        pidui_tune_format(0);
        lcd_draw_text(pidui_tune_row[0], pidui_tune_x[0], pidui_tune_fields[0].text);
        pidui_tune_item = PIDUI_T_GAIN;
        pidui_tune_draw(PIDUI_T_GAIN, true);
        return -1;
    }
    return static_cast<int32_t>(item == PIDUI_T_ARROW ? EV_BACK_TO_MENU : PIDUI_EV_SET_POINT_PAGE);
}

// ---- Corner points -------------------------------------------------------------------

namespace {

constexpr int PIDUI_X_LEN = 5;
constexpr int PIDUI_Y_LEN = 5;

// The unit sets without a prefix the user can step.
bool pidui_set_has_prefix(uint8_t set)
{
    return !(set >= 6 && set <= 9) && set != 12;
}

// A line number beyond the real lines gives 75 as the code, the same number that marks a missing
// unit.
uint8_t pidui_input_code()
{
    uint8_t line = pid_edit.input_line;
    if (line >= LINE_COUNT)
        return PIDUI_NO_UNIT;
    return channel_cfg.display_cfg_edit.line_param[line];
}

// The base-unit value of a corner x text in its chosen unit.
float pidui_x_value(int corner, float fallback)
{
    float v = pidui_read(pidui_corner_fields[2 * corner], fallback);
    uint8_t idx = pidui_corner_unit[corner];
    if (idx == PIDUI_NO_UNIT)
        return v;
    uint8_t q = pidui_input_code();
    uint8_t code = npg_unit_code(q, idx);
    if (code != NPG_UNIT_NONE)
        v *= npg_unit_multiplier(code);
    if (q == 19 || q == 20 || q == 28 || q == 39)
        v *= 1000.0f;
    return v;
}

bool pidui_x_has_prefix(int corner)
{
    return pidui_corner_unit[corner] != PIDUI_NO_UNIT
        && pidui_set_has_prefix(npg_unit_set(pidui_input_code()));
}

// The x values start right after the longer label, so that the y values
// (54 or 42 further on) end before the page arrow.
int pidui_x_column(uint8_t variant)
{
    int a = pidui_text_len(35, variant ? 18 : 16);
    int b = pidui_text_len(35, variant ? 19 : 17);
    return 6 * (a > b ? a : b);
}

int pidui_field_x(uint8_t variant, int item)
{
    int x = pidui_x_column(variant);
    // Even items are x values, odd ones y values. An x with its prefix takes six characters or 36
    // pixels, so 42 leaves one blank character before the y and 54 leaves three.
    return (item & 1) ? x + (variant ? 54 : 42) : x;
}

int pidui_field_len(int item)
{
    return (item & 1) ? PIDUI_Y_LEN : PIDUI_X_LEN;
}

// The last cursor position of an item: the unit after an x with a prefix.
int pidui_last_position(int item)
{
    if (!(item & 1) && pidui_x_has_prefix(item / 2))
        return PIDUI_X_LEN;
    return pidui_field_len(item) - 1;
}

void pidui_draw_prefix(uint8_t variant, int corner, bool blink)
{
    if (!pidui_x_has_prefix(corner))
        return;
    // One character: a prefix, or blank for a unit without one.
    const char* text = npg_unit_text(npg_unit_code(pidui_input_code(), pidui_corner_unit[corner]));
    if (text[0] == 0 || text[1] != 0)
        text = " ";
    int x = pidui_field_x(variant, 2 * corner) + 6 * PIDUI_X_LEN;
    lcd_clear_rect(11 + corner, x, 6);
    if (blink)
        lcd_draw_text_blinking(11 + corner, x, text);
    else
        lcd_draw_text(11 + corner, x, text);
}

// item / 2 is the corner and also the row offset: items 0 and 1 are on row 11, items 2 and 3 on
// row 12.
void pidui_corner_draw(uint8_t variant, int item, bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    if (item >= PIDUI_C_ARROW) {
        pidui_arrow(blink);
        return;
    }
    CalEditField& f = pidui_corner_fields[item];
    if (f.position >= pidui_field_len(item)) {
        pidui_draw_prefix(variant, item / 2, blink);
        return;
    }
    lcd_draw_edit_char(11 + item / 2, pidui_field_x(variant, item), f.text, f.position, blink ? 1 : 0);
}

void pidui_format_x(uint8_t variant, int corner, float x)
{
    uint8_t code = NPG_UNIT_NONE;
    float v = npg_autoscale_kind(x, pid_edit.input_line, code);
    pidui_corner_unit[corner] =
        code == NPG_UNIT_NONE ? PIDUI_NO_UNIT : static_cast<uint8_t>(npg_unit_find(pidui_input_code(), code));
    // 999.95 with one decimal would round to "1000.0" and overflow five characters; without
    // decimals it becomes "1000.".
    int decimals = (std::fabs(v) + 0.05f >= 1000.0f) ? 0 : fmt_decimals_for_width(v, PIDUI_X_LEN - 2);
    CalEditField& f = pidui_corner_fields[2 * corner];
    // pidui_format puts the cursor back to 0, but this also runs in the middle of an edit when a
    // stepped x is out of range.
    int32_t position = f.position;  // the cursor stays where it was
    pidui_format(f, v, decimals, PIDUI_X_LEN);
    f.position = position;
    int fx = pidui_field_x(variant, 2 * corner);
    // Clears the prefix cell too, because pidui_draw_prefix draws nothing when the unit has no
    // prefix and an old one would remain.
    lcd_clear_rect(11 + corner, fx, 6 * (PIDUI_X_LEN + 1));
    lcd_draw_text(11 + corner, fx, f.text);
    pidui_draw_prefix(variant, corner, false);
}

void pidui_format_y(uint8_t variant, int corner, float y)
{
    // Keeps a rounding remainder such as -0.0003 from showing as "-0.00" at the low corner, whose
    // y is not negative.
    if (corner == 0 && y > -0.0005f && y < 0.0f)
        y = 0.0f;
    CalEditField& f = pidui_corner_fields[2 * corner + 1];
    // The minus sign costs one decimal, so "-0.50" and "0.500" both fill the five characters.
    pidui_format(f, y, y < 0.0f ? 2 : 3, PIDUI_Y_LEN);
    int fx = pidui_field_x(variant, 2 * corner + 1);
    lcd_clear_rect(11 + corner, fx, 6 * PIDUI_Y_LEN);
    lcd_draw_text(11 + corner, fx, f.text);
}

// The corners' x values from their fields, with the stored ones for a
// field that does not read.
float pidui_corner_x(int corner)
{
    return pidui_x_value(corner, corner == 0 ? pid_edit.corner_low_x : pid_edit.corner_high_x);
}

// A changed x into its range, and the corner's y reset to the line.
void pidui_corner_x_changed(uint8_t variant, int corner)
{
    float x = pidui_corner_x(corner);
    float sp = pid_edit.set_point;
    float db = pid_edit.dead_band;
    float clamped = x;
    // With set point 50, dead band 2 and upper limit 100, an x of 51 becomes 52 and 120 becomes
    // 100. The proportional limit is applied last, so it wins when set point plus dead band lies
    // beyond it. The low corner mirrors this.
    if (corner == 1) {
        if (clamped < sp + db)
            clamped = sp + db;
        if (clamped > pid_edit.prop_limit_high)
            clamped = pid_edit.prop_limit_high;
    } else {
        if (clamped > sp - db)
            clamped = sp - db;
        if (clamped < pid_edit.prop_limit_low)
            clamped = pid_edit.prop_limit_low;
    }
    if (clamped != x)
        pidui_format_x(variant, corner, clamped);
    float y = pidui_linear_y(pid_edit, static_cast<uint8_t>(corner), clamped);
    if (std::fabs(y) < 0.0001f)
        y = 0.0f;
    pidui_format_y(variant, corner, y);
}

}  // namespace

// The line runs from the edge of the dead band to the proportional limit of that side: with set
// point 50, dead band 2 and lower limit 0, side 0 spans 48 to 0. The result is 0 unless
// pid_scale_between writes another value.
float pidui_linear_y(const PidConfig& setup, uint8_t side, float x)
{
    float out = 0.0f;
    if (side == 0)
        pid_scale_between(setup.set_point - setup.dead_band, setup.prop_limit_low, x, out, false);
    else
        pid_scale_between(setup.set_point + setup.dead_band, setup.prop_limit_high, x, out, true);
    return out;
}

void pidui_corner_enter(uint8_t variant, uint8_t at_arrow)
{
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = pidui_lang();
    lcd_draw_ui_text(11, 0, 35, variant ? 18 : 16, lang);  // "CornerLow" / "Corner Low"
    lcd_draw_ui_text(12, 0, 35, variant ? 19 : 17, lang);  // "CornerHi" / "CornerHigh"
    pidui_format_x(variant, 0, pid_edit.corner_low_x);
    pidui_format_y(variant, 0, pid_edit.corner_low_y);
    pidui_format_x(variant, 1, pid_edit.corner_high_x);
    pidui_format_y(variant, 1, pid_edit.corner_high_y);
    lcd_draw_scroll_arrow(0, 0);
    pidui_corner_item = at_arrow ? PIDUI_C_ARROW : PIDUI_C_LOW_X;
    pidui_corner_draw(variant, pidui_corner_item, true);
    ui_key_mode = KM_NAV;
}

int32_t pidui_corner_key(EventCode event, uint8_t variant)
{
    int item = pidui_corner_item;
    bool on_field = item < PIDUI_C_ARROW;
    if (event == EV_RESUME) {
        pidui_corner_enter(variant, 1);
        return -1;
    }
    if (pidui_step_event(event)) {
        if (!on_field)
            return -1;
        bool up = pidui_up(event);
        CalEditField& f = pidui_corner_fields[item];
        if (f.position >= pidui_field_len(item)) {
            // The unit prefix of an x.
            int corner = item / 2;
            // The digits stay and are read in the new unit, so stepping the prefix changes the x
            // value and it is limited again below. An index outside the set, 75 included, steps on
            // from 0.
            int count = npg_unit_count(pidui_input_code());
            uint8_t idx = pidui_corner_unit[corner] < count ? pidui_corner_unit[corner] : 0;
            pidui_corner_unit[corner] = static_cast<uint8_t>((idx + (up ? 1 : count - 1)) % count);
        } else {
            // Only the first character may become a minus sign.
            cpe_step_digit(f.position == 0 ? '-' : '.', '9', &f.text[f.position], up);
            if (f.decimal != MSET_NO_POINT && f.text[f.decimal] != '.')
                f.decimal = MSET_NO_POINT;
        }
        // An x is limited at each step, while a y is checked only on Enter.
        if (!(item & 1))
            pidui_corner_x_changed(variant, item / 2);
        pidui_corner_draw(variant, item, true);
        return -1;
    }
    if (event == EV_NEXT_FIELD || event == EV_PREV_FIELD) {
        bool right = event == EV_NEXT_FIELD;
        pidui_corner_draw(variant, item, false);
        if (on_field) {
            CalEditField& f = pidui_corner_fields[item];
            // On the prefix the position lies past the text, so there is no character to pass on.
            if (f.position < pidui_field_len(item))
                mset_field_set_point(f, f.position, 11 + item / 2, pidui_field_x(variant, item));
            if (right && f.position < pidui_last_position(item)) {
                ++f.position;
                pidui_corner_draw(variant, item, true);
                return -1;
            }
            if (!right && f.position > 0) {
                --f.position;
                pidui_corner_draw(variant, item, true);
                return -1;
            }
        }
        item = right ? (item + 1) % 5 : (item + 4) % 5;
        // The arrow has no field; its item number would index past the four entries.
        if (item < PIDUI_C_ARROW)
            pidui_corner_fields[item].position = right ? 0 : pidui_last_position(item);
        pidui_corner_item = static_cast<uint8_t>(item);
        pidui_corner_draw(variant, item, true);
        return -1;
    }
    if (event != EV_ENTER)
        return -1;

    if (on_field) {
        CalEditField& f = pidui_corner_fields[item];
        if (f.position < pidui_field_len(item))
            mset_field_set_point(f, f.position, 11 + item / 2, pidui_field_x(variant, item));
    }
    PidConfig& p = pid_edit;
    // The x values are stored first, because the limits for y come from the line at the new x.
    p.corner_low_x = pidui_corner_x(0);
    p.corner_high_x = pidui_corner_x(1);
    p.corner_low_y = pidui_read(pidui_corner_fields[1], p.corner_low_y);
    p.corner_high_y = pidui_read(pidui_corner_fields[3], p.corner_high_y);
    float lin_low = pidui_linear_y(p, 0, p.corner_low_x);
    float lin_high = pidui_linear_y(p, 1, p.corner_high_x);
    int reset = -1;
    // The low y must lie between 0 and the line, the high y between the line and 0. The tolerances
    // are half of the last decimal shown: a line at 0.6667 shows 0.667 with three decimals, and
    // one at -0.6667 shows -0.67 with two. Both read back slightly too large and must still pass.
    if (p.corner_low_y < 0.0f || std::fabs(p.corner_low_y) > std::fabs(lin_low) + 0.0005f) {
        p.corner_low_y = lin_low;
        pidui_format_y(variant, 0, lin_low);
        reset = PIDUI_C_LOW_Y;
    }
    // The high corner's tolerance is ten times the low one's, as the device has it.
    if (p.corner_high_y > 0.0f || std::fabs(p.corner_high_y) > std::fabs(lin_high) + 0.005f) {
        p.corner_high_y = lin_high;
        pidui_format_y(variant, 1, lin_high);
        // When both corners were reset, the cursor goes to the low one.
        if (reset < 0)
            reset = PIDUI_C_HIGH_Y;
    }
    if (reset >= 0) {
        lcd_blink.active = 0;
        // The cursor may have been on the arrow, which would otherwise keep its highlighted look.
        lcd_draw_scroll_arrow(0, 0);
        pidui_corner_item = static_cast<uint8_t>(reset);
        pidui_corner_fields[reset].position = 0;
        pidui_corner_draw(variant, reset, true);
        return -1;
    }
    return static_cast<int32_t>(item == PIDUI_C_ARROW ? EV_BACK : EV_SAVE_CHANGES);
}

// ---- Manual output -----------------------------------------------------------------------

int32_t pidui_manual_key(EventCode event)
{
    // The same answer as for an event not handled below.
    if (pid_is_held())
        return static_cast<int32_t>(EV_PID_NOT_MANUAL);
    float step = 0.0f;
    switch (event) {
    case EV_UP:
        step = 0.2f;
        break;
    case EV_PID_DOWN:
        step = -0.2f;
        break;
    case EV_UP_HELD:
    case EV_DOWN_HELD: {
        // Stops at 255, because wrapping to 0 would drop a long press back to the smallest step.
        if (pidui_repeats < 255)
            ++pidui_repeats;
        // The first ten repeats move 0.2 percent each, the next five 2 percent, later ones 10.
        // Fifteen repeats thus add 2 + 10 = 12 percent.
        float s = pidui_repeats <= 10 ? 0.2f : pidui_repeats <= 15 ? 2.0f : 10.0f;
        step = event == EV_UP_HELD ? s : -s;
        break;
    }
    case EV_UP_RELEASE:
    case EV_DOWN_RELEASE:
        pidui_repeats = 0;
        return -1;
    default:
        return static_cast<int32_t>(EV_PID_NOT_MANUAL);
    }
    // The range by the sides set for the output kind.
    bool side1 = pidui_side_set(pid_config, 0);
    bool side2 = pidui_side_set(pid_config, 1);
    // Side 1 opens the positive half and side 2 the negative one; with neither set both limits are
    // 0 and so is the output.
    float lo = side2 ? -100.0f : 0.0f;
    float hi = side1 ? 100.0f : 0.0f;
    float p = pid_get_manual() * 100.0f;
    // With side 1 alone and an output of -30, the first pass gives 0 and the step up 0.2. Stepping
    // first would give -29.8, limited to 0, and the key press would be lost. The second pass stops
    // 99.9 + 0.2 at 100.
    for (int pass = 0; pass < 2; ++pass) {
        // Into the range first (a negative output with side 1 alone is 0),
        // then the step, limited again.
        if (p < lo)
            p = lo;
        if (p > hi)
            p = hi;
        if (pass == 0)
            p += step;
    }
    // Stored as a fraction, so 100 percent is 1.0. This happens on every accepted press, even when
    // the limits left the value unchanged.
    pid_set_manual(p / 100.0f);
    return -1;
}
