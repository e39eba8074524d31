// Option screens: drawing, key handling and cursor rules of the option-list
// editor, and the load, commit and ENTER rule of the screens whose settings
// groups exist. A screen whose group is not built yet has no opening code,
// so its menu item opens nothing.
#include "ui/opt.h"

#include <cstring>

#include "outputs/cln.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "measure/meas.h"
#include "services/tmr.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/menu.h"
#include "ui/opt_meas.h"
#include "ui/opt_out.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

OptionEdit opt_edit{};
const OptionScreen* opt_screen = &option_screens[0];
uint8_t opt_item_index = 0;
uint8_t opt_origin = 0;
uint8_t opt_last_key = 0;
uint8_t opt_selector = 0;
uint8_t opt_setup_choice = 0;
uint8_t opt_relay_index = 0;
uint16_t opt_pid_conflict = 0;

static_assert(UI_OPTION_CODES == OPT_SCREENS, "one opening code per option screen");

const uint32_t option_screen_codes[OPT_SCREENS] = {
    MI_CONFIGURE_BASE + 2,  // 0 Configure > Set Points
    EV_OPT1_SP_OUT_OF_RANGE,  // 1 set point range and relay
    EV_OPT2_SP_RELAY,       // 2 set point relay
    EV_OPT3_RELAY_HOLD,     // 3 relay hold and state
    MI_DISPLAY_BASE + 0,    // 4 Display > Measurement
    EV_OPT5_ERROR_DISPLAY,  // 5 error display
    MI_DISPLAY_BASE + 1,    // 6 Display > Resolution
    MI_MEASUREMENT_BASE + 4,  // 7 Measurement > Set Averaging
    OPT_CODE_NONE,          // 8 averaging c, d
    MI_COMP_BASE + 0,       // 9 compensation a, b (Comp/pH/O2 > Resistivity)
    OPT_CODE_NONE,          // 10 compensation c, d
    MI_MEASUREMENT_BASE + 1,  // 11 temperature source (shown by its own state)
    OPT_CODE_NONE,          // 12 drift control A, B
    MI_COMP_BASE + 1,       // 13 drift control and buffer (Comp/pH/O2 > pH)
    MI_SYSTEM_BASE + 4,     // 14 System > Reset
    MI_SYSTEM_BASE + 0,     // 15 System > Set Language
    MI_DIAGNOSTICS_BASE + 5,  // 16 Diagnostics > Set Relays
    OPT_CODE_NONE,          // 17 set relays 5, 6 (next of 16)
    EV_OPT18_USE_RELAY,     // 18 auto-range relay
    EV_OPT19_RELAY_STATE,   // 19 cleaning relay state
    MI_CONFIGURE_BASE + 3,  // 20 Configure > Alarm/Clean
    EV_OPT21_ALARM,         // 21 alarm conditions
    MI_CONFIGURE_BASE + 6,  // 22 Configure > Hold Outputs
    EV_OPT_RESET_SYSTEM_Q,  // 23 reset system?
    EV_OPT_RESET_METER_Q,   // 24 reset meter calibration?
    EV_OPT_RESET_ANALOG_Q,  // 25 reset analog calibration?
    CC_UNLOCK,              // 26 unlock calibration
    MI_CONFIGURE_BASE + 1,  // 27 Configure > Analog Outputs
    0x100B,                 // 28 analog output type and alarm
    EV_OPT29_AOUT_DECADES,  // 29 analog output decades
    OPT_CODE_NONE,          // 30 analog output hold mode (shown by the output hold screen)
    0x1011,                 // 31 pH calibration type
    0x1012,                 // 32 temperature calibration type
    0x1013,                 // 33 resistivity calibration type
    0x1014,                 // 34 oxygen calibration type
    0x1015,                 // 35 ozone calibration
    OPT_CODE_NONE,          // 36 sensor types (never opened)
    0x103F,                 // 37 quick setup line
    EV_OPT38_SP_TYPE,       // 38 quick setup set point
    EV_OPT39_LOCKS_CAL_QSETUP, // 39 menu locks 1 (System > Passwords, "Configure Operator")
    OPT_CODE_NONE,          // 40 menu locks 2
    OPT_CODE_NONE,          // 41 menu locks 3
    MI_DISPLAY_BASE + 2,    // 42 Display > Backlight
    MI_PID_SETUP_BASE + 3,  // 43 PID Setup > PID Display Setup
    OPT_CODE_NONE,          // 44 PID relays (drawn by the PID Mode screen)
    OPT_CODE_NONE,          // 45 PID analog outputs (drawn by the PID Mode screen)
    0x1030,                 // 46 stop PID relay
    0x1031,                 // 47 stop PID analog output
    OPT_CODE_NONE,          // 48 stop analog output on PID (shown in place)
    MI_SYSTEM_BASE + 1,     // 49 System > USB
    EV_OPT50_STOP_RELAY,    // 50 stop relay (PID or output)
    0x103A,                 // 51 calibration compensation (shown by its own state)
    OPT_CODE_NONE,          // 52 stop auto-range relay (shown in place)
    0x1044,                 // 53 PID relay hold
    0x1045,                 // 54 PID analog hold
    MI_DTK_SETUP_BASE + 0,  // 55 lifetime indicator (DTK Setup > Sensor Monitoring)
    OPT_CODE_NONE,          // 56 time to maintenance
    OPT_CODE_NONE,          // 57 adaptive calibration timer
    OPT_CODE_NONE,          // 58 CIP cycle limit
    OPT_CODE_NONE,          // 59 SIP cycle limit
    OPT_CODE_NONE,          // 60 autoclave cycle limit
    EV_OPT61_CHANNEL_SETUP, // 61 channel setup (Measurement > Channel Setup)
    MI_DISPLAY_BASE + 4,    // 62 display sensor monitoring
    MI_DTK_SETUP_BASE + 4,  // 63 reset time to maintenance (Reset DTK Counter/Timer)
    OPT_CODE_NONE,          // 64 reset CIP, SIP
    OPT_CODE_NONE,          // 65 reset autoclave, lifetime
    0x104E,                 // 66 PID analog output sides
    MI_MEASUREMENT_BASE + 3, // 67 sampling rate (Measurement > O2 Opt sampling rate)
    0x1050,                 // 68 optical oxygen calibration type
    EV_OPT69_CAL_OUT_OF_LIMIT,  // 69 calibration out of limit
    OPT_CODE_NONE,          // 70 reset lifetime
    0x47,                   // 71 sensor model (EV_OPT71_SENSOR_MODEL opens it by this code)
    OPT_CODE_NONE,          // 72 transfer ratio and frequency
    EV_OPT73_CAL_INFO,      // 73 calibration info units
    MI_TECH_SERVICE_BASE + 4, // 74 Tech Service > SI Units Mode
    MI_DTK_SETUP_BASE + 5,  // 75 process stress (DTK Setup > RVW Stress Adjustment)
};

namespace {

constexpr uint8_t OPT_RELAY_NONE = 6;  // "_" in the relay choices
constexpr uint8_t OPT_TEMP_SOURCE_FIXED = 5;  // "Fixed" of the temperature source
constexpr uint8_t SENSOR_PH = 0;
constexpr uint8_t SENSOR_PH_ALT = 10;
constexpr uint8_t SENSOR_PH_PNA = 13;
constexpr uint8_t SENSOR_O2_OPT = 7;
constexpr uint8_t PARAM_PH = 14;
constexpr uint8_t RES_0_001 = 3;      // "0.001" (text 30.3)
constexpr uint8_t AVG_SPECIAL = 4;    // "Special" (text 31.4)
constexpr uint8_t MON_MAINT = 2;      // "Time to Maint" (text 81.2)
constexpr uint8_t CAL_ITEM_COND = 2;  // the conductivity calibration (type value 2)
constexpr uint8_t CAL_TWO_POINT = 1;  // "2 point", on screen 33 channel A "Zero point"
constexpr uint8_t OPT_YES = 0;        // "Yes" (text 1.0)
constexpr uint8_t RESET_CHOICES = 3;  // "System", "Meter Cal", "Analog Cal"

int opt_row(int field)
{
    return 11 + field / 2;
}

const OptionScreen& opt_record(const OptionEdit& edit)
{
    return option_screens[edit.id < OPT_SCREENS ? edit.id : 0];
}

bool opt_present(const OptionScreen& r, int field)
{
    return r.choice_group[field] != OPT_NO_FIELD;
}

}  // namespace

bool opt_in_range(const OptionEdit& edit, int field)
{
    return edit.value[field] < opt_record(edit).choice_count[field];
}

uint8_t opt_edit_type(uint8_t channel)
{
    return channel_edit.sensor_type[channel & 1];
}

namespace {

uint8_t opt_edited_active_type()
{
    return opt_edit_type(channel_edit.active_channel);
}

bool opt_b_is_o2_opt()
{
    return opt_edit_type(1) == SENSOR_O2_OPT && channel_edit.active_channel == 1;
}

// The first of the two measurement slots an averaging screen edits (7: a
// and b, 8: c and d), on fields 1 and 3.
uint8_t opt_averaging_slot(uint8_t id)
{
    return id == OPT_AVERAGING_CD ? 2 : 0;
}

// The item drawn for a value: a value beyond the choices (an unrepaired
// stored byte) shows as the last choice instead of a text past the group.
uint8_t opt_shown_item(const OptionEdit& edit, int field)
{
    const OptionScreen& r = opt_record(edit);
    uint8_t v = edit.value[field];
    uint8_t count = r.choice_count[field];
    if (count == 0)
        return 0;
    if (v >= count)
        v = static_cast<uint8_t>(count - 1);
    return v;
}

// Screen 73's unit fields: slope on row 11 (field 1), offset on row 12
// (field 3); the one under the cursor blinks.
void opt_draw_calinfo(const OptionEdit& edit)
{
    const OptionScreen& r = opt_record(edit);
    uint8_t lang = cfg_language();
    const char* texts[2] = {edit.value[1] ? "[mV/pH]" : "[%]", edit.value[3] ? "[mV]" : "[pH]"};
    for (int k = 0; k < 2; ++k) {
        int f = 1 + 2 * k;
        lcd_clear_rect(opt_row(f), r.value_x[lang][f], r.value_width[lang][f]);
        if (edit.cursor == f)
            lcd_draw_text_blinking(opt_row(f), r.value_x[lang][f], texts[k]);
        else
            lcd_draw_text(opt_row(f), r.value_x[lang][f], texts[k]);
    }
}

// Draws the value of a field over its cleared area, blinking or plain.
void opt_draw_value(const OptionEdit& edit, int field, bool blink)
{
    const OptionScreen& r = opt_record(edit);
    uint8_t group = r.choice_group[field];
    if (group == OPT_NO_FIELD)
        return;
    if (edit.id == OPT_CAL_INFO) {
        opt_draw_calinfo(edit);
        return;
    }
    if (group == OPT_OWN_VALUE) {
        opt_out_draw_own(edit, field, blink);  // drawn by the screen that owns the value
        return;
    }
    if (opt_meas_draw_value(edit, field, blink))
        return;
    uint8_t lang = cfg_language();
    int row = opt_row(field);
    int x = r.value_x[lang][field];
    uint8_t item = opt_shown_item(edit, field);
    if (edit.id == OPT_CAL_TYPE_RES && field == 2) {
        // Channel A calibrates its zero point instead of a second point.
        int w = r.value_width[lang][2] > r.value_width[lang][3] ? r.value_width[lang][2] : r.value_width[lang][3];
        lcd_clear_rect(row, x, w);
        if (item == CAL_TWO_POINT && channel_cfg.active_channel == 0) {
            group = 96;
            item = 0;  // "Zero point"
        }
    } else {
        lcd_clear_rect(row, x, r.value_width[lang][field]);
    }
    if (blink)
        lcd_draw_ui_text_blinking(row, x, group, item, lang);
    else
        lcd_draw_ui_text(row, x, group, item, lang);
}

// The one-point target of screens 32 and 68 is shown for a one-point
// calibration only.
bool opt_target_hidden(const OptionEdit& edit)
{
    return (edit.id == OPT_CAL_TYPE_TEMP || edit.id == OPT_CAL_TYPE_O2OPT) && edit.value[2] != 0;
}

void opt_draw_target(const OptionEdit& edit)
{
    if (opt_target_hidden(edit)) {
        const OptionScreen& r = opt_record(edit);
        uint8_t lang = cfg_language();
        lcd_clear_rect(12, r.value_x[lang][3], r.value_width[lang][3]);
    } else {
        opt_draw_value(edit, 3, edit.cursor == 3);
    }
}

// Draws what is under the cursor: blinking, or plain (the blinking stops).
void opt_draw_cursor(const OptionEdit& edit, bool blink)
{
    if (!blink)
        lcd_blink.active = 0;
    if (edit.cursor == OPT_ARROW)
        lcd_draw_scroll_arrow(0, blink ? 1 : 0);
    else if (edit.cursor < OPT_FIELDS)
        opt_draw_value(edit, edit.cursor, blink);
}

// The texts and numbers a screen draws besides its labels and choices.
void opt_draw_extras(const OptionScreen& r, uint8_t lang)
{
    uint8_t id = r.id;
    char digit[2] = {0, 0};
    switch (id) {
    case OPT_SI_UNITS:
        lcd_draw_text(12, 0, "SI Units Mode = ");
        break;
    case OPT_PROCESS_STRESS:
        lcd_draw_ui_text(11, 0, 21, 5, lang);  // "RVW Stress Adjustment"
        break;
    case OPT_STOP_PID_RELAY: {
        // "Stop Relay #<relay>" / "on <owner>"
        opt_draw_relay_conflict(r, lang, opt_pid_conflict_relay(opt_pid_conflict),
                                opt_pid_conflict_owner(opt_pid_conflict));
        break;
    }
    case OPT_SP_RANGE:
    case OPT_SP_RELAY:
        if (id == OPT_SP_RANGE && lang >= LANG_ITALIAN)
            lcd_draw_ui_text(12, r.label_x[lang][3], 24, 17, lang);  // "Use Relay #"
        lcd_draw_text(12, r.value_x[lang][3] - 6, "#");
        if (id == OPT_SP_RELAY)
            lcd_draw_ui_text(12, r.value_x[lang][2], 28, opt_selector < 6 ? opt_selector : 6, lang);
        break;
    case OPT_SP_SOURCE:
        lcd_draw_ui_text(12, r.value_x[lang][2], 28, opt_item_index < 6 ? opt_item_index : 6, lang);
        break;
    case OPT_QUICK_SP:
        lcd_draw_ui_text(12, r.value_x[lang][2], 28, opt_selector < 6 ? opt_selector : 6, lang);
        lcd_draw_ui_text(11, r.value_x[lang][0], 51, opt_selector < 4 ? opt_selector : 4, lang);
        break;
    case OPT_AOUT_SOURCE:
    case OPT_STOP_AOUT_ON_PID:
        digit[0] = static_cast<char>('1' + (opt_item_index & 3));
        lcd_draw_text(id == OPT_AOUT_SOURCE ? 12 : 11, r.value_x[lang][0], digit);
        break;
    case OPT_RELAY_HOLD:
        digit[0] = static_cast<char>('1' + (opt_relay_index < 6 ? opt_relay_index : 5));
        lcd_draw_text(12, r.value_x[lang][2], digit);
        break;
    case OPT_RESET:
        lcd_draw_text(11, r.value_x[lang][0] + r.value_width[lang][0], "?");  // after the Reset choice
        break;
    default:
        opt_out_draw_extras(id, lang);
        opt_meas_draw_extras(r, lang);
        break;
    }
}

// ---- Stepping -------------------------------------------------------------

int opt_highest(const OptionEdit& edit, int field)
{
    const OptionScreen& r = opt_record(edit);
    int count = r.choice_count[field];
    uint8_t id = edit.id;
    int own = opt_out_highest(edit, field);
    if (own >= 0)
        return own;
    if ((id == OPT_SP_SOURCE || id == OPT_QUICK_SP) && field == 3)
        return count - 4;  // set point types 0..4
    if (id == OPT_PROCESS_STRESS)
        return count - 2;
    if (id == OPT_PH_BUFFER && field == 3) {
        uint8_t t = opt_edited_active_type();
        if (t == SENSOR_PH || t == SENSOR_PH_ALT)
            return count - 2;  // no "Na+ 3.9M"
    }
    return opt_meas_highest(edit, field, count - 1);
}

int opt_lowest(const OptionEdit& edit)
{
    return edit.id == OPT_PROCESS_STRESS ? 1 : 0;
}

bool opt_is_compensation_field(const OptionEdit& edit, int field)
{
    if (edit.id == OPT_COMP_AB || edit.id == OPT_COMP_CD)
        return field == 1 || field == 3;
    return edit.id == OPT_CAL_COMP && field == 2;
}

// Values a screen does not offer in the current configuration.
bool opt_not_offered(const OptionEdit& edit, int field, int v)
{
    uint8_t id = edit.id;
    if (id == OPT_RESOLUTION)
        return v == RES_0_001 && channel_cfg.display_cfg_edit.line_param[field] == PARAM_PH;
    if (opt_is_compensation_field(edit, field))
        return v != 1 && v != 4 && v != 11;  // "Standard", "Lin 25@C", "Lin 20@C"
    if ((id == OPT_AVERAGING_AB || id == OPT_AVERAGING_CD) && (field == 1 || field == 3))
        return v == AVG_SPECIAL && opt_b_is_o2_opt();
    if (id == OPT_DISPLAY_MONITOR && field == 3)
        return v == MON_MAINT && opt_edit_type(1) == SENSOR_O2_OPT;
    if (opt_out_not_offered(edit, field, v))
        return true;
    OptionEdit probe = edit;
    probe.cursor = static_cast<uint8_t>(field);
    probe.value[field] = static_cast<uint8_t>(v);
    return opt_skip_clean_relay(opt_record(edit), probe);
}

// Item selectors: committed before they change, so that the edits of the
// item being left reach its edit copy.
bool opt_is_selector(uint8_t id, int field)
{
    static const uint8_t field0[] = {0, 1, 18, 19, 20, 27, 28, 30, 37, 61};
    static const uint8_t field2[] = {3, 21, 22, 29, 62};
    if (field == 0)
        return opt_index_of(field0, sizeof field0, id) < sizeof field0;
    if (field == 2)
        return opt_index_of(field2, sizeof field2, id) < sizeof field2;
    return false;
}

void opt_step(OptionEdit& edit, int dir)
{
    int c = edit.cursor;
    const OptionScreen& r = opt_record(edit);
    if (c >= OPT_FIELDS || !opt_present(r, c) || r.choice_count[c] == 0)
        return;
    int hi = opt_highest(edit, c);
    int lo = opt_lowest(edit);
    if (hi < lo || opt_out_locked(edit, c))
        return;
    if (opt_is_selector(edit.id, c))
        opt_commit(edit);

    // A value beyond the choices steps on from the last choice, where it is shown.
    int v = edit.value[c];
    if (v >= r.choice_count[c])
        v = r.choice_count[c] - 1;
    if (edit.id == OPT_CAL_TYPE_O2 && c == 2) {
        v = 2 - v;  // "1 point" <-> "Process"
    } else {
        int old = v;
        v += dir;
        // Wrap, and step over what the screen does not offer, in the same
        // direction; at most once round the choices.
        int guard = 0;
        for (; guard <= 2 * (hi - lo + 2); ++guard) {
            if (v < lo)
                v = hi;
            else if (v > hi)
                v = lo;
            else if (opt_not_offered(edit, c, v))
                v += dir;
            else
                break;
        }
        if (guard > 2 * (hi - lo + 2))
            v = old;  // nothing else is offered
    }
    edit.value[c] = static_cast<uint8_t>(v);

    // Redraw: a selector shows its new item; other fields redraw their value.
    uint8_t id = edit.id;
    bool reshow = opt_out_item_stepped(edit, c);
    if (reshow) {
    } else if (c == 0 && (id == OPT_SP_SOURCE || id == OPT_SP_RANGE || id == OPT_AOUT_SOURCE || id == OPT_AOUT_TYPE)) {
        opt_item_index = edit.value[0];
        reshow = true;
    } else if (c == 2 && (id == OPT_ALARM_CONDITIONS || id == OPT_AOUT_DECADES || id == OPT_DISPLAY_MONITOR)) {
        opt_item_index = edit.value[2];
        reshow = true;
    } else if (c == 0 && id == OPT_ALARM_CLEAN) {
        opt_setup_choice = edit.value[0];
        reshow = true;
    } else if (c == 0 && id == OPT_QUICK_LINE) {
        opt_selector = edit.value[0];
        reshow = true;
    } else if (c == 0 && id == OPT_AOUT_HOLD) {
        opt_item_index = edit.value[0];
    }
    if (reshow) {
        opt_show(id, 0);
        return;
    }
    if (opt_meas_stepped(edit, c))
        return;
    if (id == OPT_HOLD_OUTPUTS && c == 2) {
        // The chosen digital input's hold level into field 3.
        opt_item_index = edit.value[2];
        edit.value[3] = sys_settings_edit.din_hold_level[edit.value[2] & 1];
        opt_draw_value(edit, 3, false);
    }
    opt_out_stepped(edit, c);
    opt_draw_value(edit, c, true);
    if (c == 2 && (id == OPT_CAL_TYPE_TEMP || id == OPT_CAL_TYPE_O2OPT))
        opt_draw_target(edit);
}

// ---- Cursor -----------------------------------------------------------------

// Fields the cursor stops at: present, and on the channel setup with the
// analog channel chosen not the parameter field.
bool opt_cursor_stop(const OptionEdit& edit, int field)
{
    if (!opt_present(opt_record(edit), field))
        return false;
    return !(edit.id == OPT_CHANNEL_SETUP && field == 2 && edit.value[0] == 0);
}

bool opt_ph_pna_buffer(const OptionEdit& edit)
{
    return edit.id == OPT_PH_BUFFER && opt_edited_active_type() == SENSOR_PH_PNA;
}

bool opt_temp_two_point(const OptionEdit& edit)
{
    return opt_target_hidden(edit);
}

void opt_move(OptionEdit& edit, int dir)
{
    uint8_t first = opt_first_field(opt_record(edit));
    opt_draw_cursor(edit, false);
    int c = edit.cursor;
    if (first == OPT_ARROW) {
        c = OPT_ARROW;  // a screen without a field keeps the cursor on the arrow
    } else if (dir < 0) {
        if (opt_ph_pna_buffer(edit))
            c = c == OPT_ARROW ? 0 : OPT_ARROW;
        else if (c == OPT_ARROW && opt_temp_two_point(edit))
            c = 2;
        else if (c != OPT_ARROW && c <= first)
            c = OPT_ARROW;
        else {
            int n = (c == OPT_ARROW ? OPT_FIELDS : c) - 1;
            while (n > first && !opt_cursor_stop(edit, n))
                --n;
            c = n;
        }
    } else {
        if (c == OPT_ARROW)
            c = first;
        else if (opt_temp_two_point(edit) || (opt_ph_pna_buffer(edit) && c == 0))
            c = OPT_ARROW;
        else {
            int n = c + 1;
            while (n < OPT_FIELDS && !opt_cursor_stop(edit, n))
                ++n;
            c = n < OPT_FIELDS ? n : OPT_ARROW;
        }
    }
    edit.cursor = static_cast<uint8_t>(c);
    opt_draw_cursor(edit, true);
}

// The screen in place of the shown one, as EV_OPT_PREV / EV_OPT_NEXT lead.
int32_t opt_show_neighbour(uint8_t id, EventCode e)
{
    if (e == EV_OPT_PREV) {
        int prev = id - 1;
        if (id == OPT_MON_ADAPT && opt_b_is_o2_opt())
            prev = id - 2;  // no time to maintenance for an optical sensor
        return prev < 0 ? static_cast<int32_t>(EV_BACK) : opt_show(static_cast<uint8_t>(prev), 1);
    }
    int next = id + 1;
    if (id == OPT_MON_LIFETIME && opt_b_is_o2_opt())
        next = id + 2;
    next = opt_meas_next_id(id, static_cast<uint8_t>(next));
    return opt_show(static_cast<uint8_t>(next), 0);
}

}  // namespace

// ---- Interfaces -------------------------------------------------------------

uint8_t opt_label_group(uint8_t id, uint8_t field)
{
    if ((id == OPT_MON_MAINT || id == OPT_MON_ADAPT) && field == 0)
        return 83;  // "Time to Maint", "Adapt Cal Timer"
    if (id <= 13 || id == OPT_QUICK_SP)
        return 23;
    if (id <= 26)
        return 24;
    if (id <= 37 || (id >= 39 && id <= 42) || id == OPT_CAL_TYPE_O2OPT)
        return 25;
    if (id <= 62)
        return 26;
    return 27;
}

uint8_t opt_first_field(const OptionScreen& record)
{
    for (uint8_t f = 0; f < OPT_FIELDS; ++f)
        if (record.choice_group[f] != OPT_NO_FIELD)
            return f;
    return OPT_ARROW;
}

uint8_t opt_index_of(const uint8_t* list, uint8_t length, uint8_t value)
{
    for (uint8_t i = 0; i < length; ++i)
        if (list[i] == value)
            return i;
    return length;
}

bool opt_skip_clean_relay(const OptionScreen& record, const OptionEdit& edit)
{
    uint8_t id = record.id;
    uint8_t c = edit.cursor;
    bool relay_field = false;
    if (id == OPT_SP_RANGE || id == OPT_SP_RELAY || (id >= OPT_MON_LIFETIME && id <= OPT_LIMIT_AUTOCLAVE))
        relay_field = c == 3;
    else if (id == OPT_ALARM_CLEAN)
        relay_field = c == 2 && edit.value[0] == 0;  // the alarm relay
    if (!relay_field || c >= OPT_FIELDS)
        return false;
    uint8_t clean = clean_cfg_edit.relay;
    uint8_t v = edit.value[c];
    // With no cleaning relay "_" stays a choice.
    return v != OPT_RELAY_NONE && v == clean;
}

bool opt_owner_text(uint8_t owner, uint8_t& group, uint8_t& item, bool& at_x0)
{
    at_x0 = false;
    switch (owner) {
    case 16: group = 63; item = 0; return true;   // "Alarm"
    case 32: group = 63; item = 1; return true;   // "Clean"
    case 48: group = 23; item = 25; return true;  // "Set Point"
    case 80: group = 26; item = 6; at_x0 = true; return true;  // "on PID"
    default: break;
    }
    if (owner >= 64 && owner <= 67) {
        group = 5;
        item = static_cast<uint8_t>(10 + owner - 64);  // "Aout1".."Aout4"
        return true;
    }
    if (owner >= 96 && owner <= 176 && owner % 16 == 0) {
        group = 89;
        item = static_cast<uint8_t>(owner / 16 - 6);  // "Lifetime I" .. "AutoClave"
        return true;
    }
    return false;
}

void opt_draw_relay_conflict(const OptionScreen& r, uint8_t lang, uint8_t relay, uint8_t owner)
{
    lcd_draw_text(11, r.value_x[lang][0] - 6, "#");
    lcd_draw_ui_text(11, r.value_x[lang][0], 28, relay < 6 ? relay : OPT_RELAY_NONE, lang);
    uint8_t group = 0, item = 0;
    bool at_x0 = false;
    if (!opt_owner_text(owner, group, item, at_x0))
        return;
    if (at_x0) {
        lcd_clear_rect(12, 0, r.value_x[lang][3]);
        lcd_draw_ui_text(12, 0, group, item, lang);
    } else {
        lcd_draw_ui_text(12, r.value_x[lang][2], group, item, lang);
    }
}

uint8_t opt_pid_conflict_owner(uint16_t word)
{
    // The whole owner code is in the low byte: an output owner 64 + i keeps
    // its output number.
    return static_cast<uint8_t>(word & 0xFF);
}

uint8_t opt_pid_conflict_relay(uint16_t word)
{
    uint8_t relay = static_cast<uint8_t>((word >> 12) & 0xF);
    return relay < 6 ? relay : OPT_RELAY_NONE;
}

void opt_set_screen(uint8_t id)
{
    if (id < OPT_SCREENS) {
        opt_screen = &option_screens[id];
        opt_edit.id = id;  // the record a resume shows again
    }
}

void opt_draw_field(const OptionEdit& edit, int field, bool blink)
{
    if (edit.id < OPT_SCREENS && field >= 0 && field < OPT_FIELDS)
        opt_draw_value(edit, field, blink);
}

int32_t opt_show(uint8_t id, uint8_t at_arrow)
{
    if (id >= OPT_SCREENS)
        return static_cast<int32_t>(EV_BACK);
    ui_key_mode = KM_NAV;
    lcd_blink.active = 0;
    opt_screen = &option_screens[id];
    const OptionScreen& r = *opt_screen;
    opt_edit.id = id;
    opt_edit.cursor = opt_first_field(r);
    lcd_fill_bottom_rows(0);
    uint8_t lang = cfg_language();
    for (uint8_t f = 0; f < OPT_FIELDS; ++f) {
        if (r.label_item[f] == OPT_NO_LABEL)
            continue;
        uint8_t group = opt_label_group(id, f), item = r.label_item[f];
        if (id == OPT_CAL_TYPE_RES && f == 0 && (cal_code & 0xFF) == CAL_ITEM_COND) {
            group = 26;
            item = 8;  // "Conductivity"
        }
        lcd_draw_ui_text(opt_row(f), r.label_x[lang][f], group, item, lang);
    }
    opt_draw_extras(r, lang);
    opt_load(id);
    if (at_arrow)
        opt_edit.cursor = OPT_ARROW;
    for (uint8_t f = 0; f < OPT_FIELDS; ++f)
        opt_draw_value(opt_edit, f, f == opt_edit.cursor);
    if (opt_target_hidden(opt_edit))
        lcd_clear_rect(12, r.value_x[lang][3], r.value_width[lang][3]);  // no target unless one point
    lcd_draw_scroll_arrow(0, opt_edit.cursor == OPT_ARROW ? 1 : 0);
    opt_out_shown(opt_edit);
    return -1;
}

void opt_load(uint8_t id)
{
    std::memset(opt_edit.value, 0, sizeof opt_edit.value);
    uint8_t* v = opt_edit.value;
    if (opt_out_has(id)) {
        opt_out_load(id, v);
        return;
    }
    const DisplayConfig& lines = channel_cfg.display_cfg_edit;
    const SystemSettings& sys = sys_settings_edit;
    switch (id) {
    case OPT_DISPLAY_LINES:
        std::memcpy(v, lines.line_slot, OPT_FIELDS);
        break;
    case OPT_ERROR_DISPLAY:
        v[2] = sys.error_display;
        break;
    case OPT_RESOLUTION:
        std::memcpy(v, lines.line_resolution, OPT_FIELDS);
        break;
    case OPT_AVERAGING_AB:
    case OPT_AVERAGING_CD: {
        uint8_t slot = opt_averaging_slot(id);
        v[1] = cfg_meas_edit.averaging[slot];
        v[3] = cfg_meas_edit.averaging[slot + 1];
        // "Special" is not offered for an optical oxygen sensor on the
        // active channel B: it shows, and is written back, as "None".
        for (int f : {1, 3})
            if (v[f] == AVG_SPECIAL && opt_b_is_o2_opt())
                v[f] = 0;
        break;
    }
    case OPT_LANGUAGE:
        v[0] = sys.ui_language;
        break;
    case OPT_HOLD_OUTPUTS:
        v[0] = sys.cal_hold_enable;
        v[2] = opt_item_index < 2 ? opt_item_index : 0;
        v[3] = sys.din_hold_level[v[2]];
        break;
    case OPT_BACKLIGHT:
        v[2] = sys.backlight_mode;
        break;
    case OPT_USB_HOLD:
        v[2] = sys.usb_hold_mode;
        break;
    case OPT_UNLOCK:
        v[0] = sys.cal_unlock;
        break;
    case OPT_CAL_TYPE_PH:
    case OPT_CAL_TYPE_TEMP:
    case OPT_CAL_TYPE_O2OPT:
        v[2] = cal_type;
        v[3] = cal_one_point_target;
        break;
    case OPT_CAL_TYPE_RES:
        // Channel A's zero-point calibration is a one-point run on the offset.
        v[2] = (channel_cfg.active_channel == 0 && cal_type == 0 && cal_one_point_target == 1) ? CAL_TWO_POINT
                                                                                             : cal_type;
        break;
    case OPT_CAL_TYPE_O2:
        v[2] = cal_type == 2 ? 2 : 0;
        v[3] = cal_one_point_target;
        break;
    case OPT_CAL_TYPE_O3:
        v[3] = cal_one_point_target;
        break;
    case OPT_TEMP_SOURCE:
        v[2] = cfg_meas_edit.temp_source[0];
        break;
    case OPT_CAL_COMP: {
        uint32_t mode = meas_cal_comp_mode();
        v[2] = static_cast<uint8_t>(mode < 255 ? mode : 255);
        break;
    }
    case OPT_LOCKS_1:
    case OPT_LOCKS_2:
    case OPT_LOCKS_3: {
        int first = 2 * (id - OPT_LOCKS_1);
        v[0] = sys.menu_lock_flags[first];
        v[2] = sys.menu_lock_flags[first + 1];
        break;
    }
    case OPT_SI_UNITS:
        v[3] = cfg_si_units_edit;
        break;
    default:  // the Reset screen ("System", "Yes") and its questions ("Yes") among them
        if (opt_meas_owns(id))
            opt_meas_load(id, v);
        break;
    }
}

void opt_commit(const OptionEdit& edit)
{
    if (opt_out_has(edit.id)) {
        opt_out_commit(edit);
        return;
    }
    const uint8_t* v = edit.value;
    DisplayConfig& lines = channel_cfg.display_cfg_edit;
    SystemSettings& sys = sys_settings_edit;
    auto ok = [&](int f) { return opt_in_range(edit, f); };
    switch (edit.id) {
    case OPT_DISPLAY_LINES:
        for (int i = 0; i < LINE_COUNT; ++i)
            if (ok(i))
                lines.line_slot[i] = v[i];
        break;
    case OPT_ERROR_DISPLAY:
        if (ok(2))
            sys.error_display = v[2];
        break;
    case OPT_RESOLUTION:
        for (int i = 0; i < LINE_COUNT; ++i)
            if (ok(i))
                lines.line_resolution[i] = v[i];
        break;
    case OPT_AVERAGING_AB:
    case OPT_AVERAGING_CD: {
        uint8_t slot = opt_averaging_slot(edit.id);
        if (ok(1))
            cfg_meas_edit.averaging[slot] = v[1];
        if (ok(3))
            cfg_meas_edit.averaging[slot + 1] = v[3];
        break;
    }
    case OPT_LANGUAGE:
        if (ok(0))
            sys.ui_language = v[0];
        break;
    case OPT_HOLD_OUTPUTS:
        if (ok(0))
            sys.cal_hold_enable = v[0];
        if (ok(2) && ok(3))
            sys.din_hold_level[v[2]] = v[3];
        break;
    case OPT_BACKLIGHT:
        if (ok(2))
            sys.backlight_mode = v[2];
        break;
    case OPT_USB_HOLD:
        if (ok(2))
            sys.usb_hold_mode = v[2];
        break;
    case OPT_UNLOCK:
        if (ok(0))
            sys.cal_unlock = v[0];
        break;
    case OPT_CAL_TYPE_PH:
        if (ok(2))
            cal_type = v[2];
        break;
    case OPT_CAL_TYPE_TEMP:
    case OPT_CAL_TYPE_O2:
        if (ok(2))
            cal_type = v[2];
        if (ok(3))
            cal_one_point_target = v[3];
        break;
    case OPT_CAL_TYPE_RES:
        if (!ok(2))
            break;
        if (channel_cfg.active_channel == 0 && v[2] == CAL_TWO_POINT) {
            cal_type = 0;
            cal_one_point_target = 1;
        } else {
            cal_type = v[2];
            if (channel_cfg.active_channel == 0)
                cal_one_point_target = 0;
        }
        break;
    case OPT_CAL_TYPE_O3:
        if (ok(3))
            cal_one_point_target = v[3];
        break;
    case OPT_CAL_TYPE_O2OPT:
        if (!ok(2))
            break;
        cal_type = v[2];
        if (v[2] == 0) {
            if (ok(3))
                cal_one_point_target = v[3];
        } else {
            cal_one_point_target = v[2] == 1 ? 0 : 1;
        }
        break;
    case OPT_TEMP_SOURCE:
        // Sources 0..5 ("Fixed" beyond the record's choices); a stored
        // "Use Other Channel" goes back as it was.
        if (v[2] <= OPT_TEMP_SOURCE_FIXED)
            cfg_meas_edit.temp_source[0] = v[2];
        break;
    case OPT_CAL_COMP:
        if (ok(2))
            meas_set_cal_comp_mode(v[2]);
        break;
    case OPT_LOCKS_1:
    case OPT_LOCKS_2:
    case OPT_LOCKS_3: {
        int first = 2 * (edit.id - OPT_LOCKS_1);
        if (ok(0))
            sys.menu_lock_flags[first] = v[0];
        if (ok(2))
            sys.menu_lock_flags[first + 1] = v[2];
        break;
    }
    case OPT_SI_UNITS:
        if (ok(3))
            cfg_si_units_edit = v[3];
        break;
    default:
        if (opt_meas_owns(edit.id))
            opt_meas_commit(edit);
        break;
    }
}

EventCode opt_enter_rule(uint8_t id, int enter_result)
{
    if (opt_out_has(id))
        return opt_out_enter_rule(id, enter_result);
    bool field = enter_result == OPT_KEY_FIELD;
    const uint8_t* v = opt_edit.value;
    switch (id) {
    case OPT_DISPLAY_LINES:
    case OPT_AVERAGING_AB:
        return field ? EV_OPT_NEXT : EV_BACK_TO_MENU;
    case OPT_ERROR_DISPLAY:
    case OPT_AVERAGING_CD:
        return field ? EV_SAVE_CHANGES : EV_OPT_PREV;
    case OPT_RESET:
        if (!field)
            return EV_BACK_TO_MENU;
        if (v[1] != OPT_YES)
            return menu_changes_pending ? EV_SAVE_CHANGES : EV_HOME;
        return EV_OPT_RESET_SYSTEM_Q + (v[0] < RESET_CHOICES ? v[0] : 0);
    case OPT_RESET_SYSTEM_Q:
    case OPT_RESET_METER_Q:
    case OPT_RESET_ANALOG_Q: {
        static const EventCode resets[RESET_CHOICES] = {EV_RESET_SYSTEM, EV_RESET_METER_CAL, EV_RESET_ANALOG_CAL};
        if (!field)
            return EV_OPT_RESET_MENU;
        return v[2] == OPT_YES ? resets[id - OPT_RESET_SYSTEM_Q] : EV_HOME;
    }
    case OPT_USB_HOLD:
        return field ? EV_SAVE_CHANGES : EV_BACK;
    case OPT_UNLOCK:
        return field ? EV_SAVE_CHANGES : EV_BACK_PAST_PROMPT;
    case OPT_CAL_TYPE_PH:
        if (!field)
            return EV_BACK;
        return opt_edit.value[2] == 2 ? EV_OPEN_CAL_POINT : EV_OPEN_BUFFER_PROMPT;
    case OPT_CAL_TYPE_TEMP:
    case OPT_CAL_TYPE_RES:
    case OPT_CAL_TYPE_O2:
    case OPT_CAL_TYPE_O3:
    case OPT_CAL_TYPE_O2OPT:
        return field ? EV_OPEN_CAL_POINT : EV_BACK;
    case OPT_CAL_LIMIT:
        if (!field)
            return EV_CAL_LIMIT_BACK;
        if (opt_edit.value[2] != 0)
            return EV_CAL_NOT_DONE;
        // "Continue": the result menu's answer goes on as if given there.
        cal_end_redraw();
        return cal_menu_result;
    case OPT_LOCKS_1:
        return field ? EV_OPT_NEXT : EV_BACK;
    case OPT_LOCKS_2:
        return field ? EV_OPT_NEXT : EV_OPT_PREV;
    case OPT_LOCKS_3:
        return field ? EV_SAVE_CHANGES : EV_OPT_PREV;
    default:
        if (opt_meas_owns(id))
            return opt_meas_enter_rule(id, field, v);
        return field ? EV_SAVE_CHANGES : EV_BACK_TO_MENU;
    }
}

int opt_key(EventCode event, OptionEdit& edit)
{
    if (edit.id >= OPT_SCREENS)
        return OPT_KEY_STAY;
    switch (event) {
    case EV_ENTER:
        return edit.cursor == OPT_ARROW ? OPT_KEY_ARROW : OPT_KEY_FIELD;
    case EV_UP:
    case EV_UP_HELD:
        opt_step(edit, 1);
        break;
    case EV_DOWN:
    case EV_DOWN_HELD:
        opt_step(edit, -1);
        break;
    case EV_PREV_FIELD:
        opt_move(edit, -1);
        break;
    case EV_NEXT_FIELD:
        opt_move(edit, 1);
        break;
    default:
        break;
    }
    return OPT_KEY_STAY;
}

int32_t opt_screen_key(EventCode event)
{
    uint8_t id = opt_edit.id;
    if (event == EV_RESUME) {
        opt_last_key = 0;
        if ((id == OPT_CAL_TYPE_PH || id == OPT_CAL_TYPE_RES || id == OPT_CAL_TYPE_O2)
            && sys_settings.usb_hold_mode == 0) {
            // Back on the type screen: the outputs are held again.
            cal_hold_active = 1;
            tmr_stop(TMR_POST_CAL_HOLD);
        }
        if (id == OPT_STOP_PID_RELAY || id == OPT_STOP_PID_AOUT)
            return static_cast<int32_t>(EV_BACK);
        if (id == OPT_STOP_AOUT_ON_PID || id == OPT_STOP_RELAY || id == OPT_STOP_AUTORANGE_RELAY) {
            if (opt_origin > 57)
                return static_cast<int32_t>(EV_BACK);
            return opt_show(opt_origin, 1);
        }
        return opt_show(id, 1);
    }
    if (event != EV_ENTER) {
        opt_key(event, opt_edit);
        return -1;
    }
    int r = opt_key(EV_ENTER, opt_edit);
    opt_commit(opt_edit);
    static const uint8_t noting[] = {1, 2, 18, 20, 27, 37, 55, 56, 57};
    if (opt_index_of(noting, sizeof noting, id) < sizeof noting)
        opt_last_key = r == OPT_KEY_ARROW ? OPT_LAST_ARROW : OPT_LAST_FIELD;
    EventCode e = opt_enter_rule(id, r);
    // A conflict screen's rule may have put its origin's record back: the
    // previous and next screens are those of the record now shown.
    uint8_t now = opt_edit.id;
    if (e == EV_OPT_PREV || e == EV_OPT_NEXT) {
        int32_t shown = opt_show_neighbour(now, e);
        if (shown == static_cast<int32_t>(EV_BACK))
            return shown;
    } else if (e == EV_OPT_RESET_MENU) {
        opt_show(OPT_RESET, 1);
    } else if (e >= EV_OPT_RESET_SYSTEM_Q && e <= EV_OPT_RESET_ANALOG_Q) {
        opt_show(static_cast<uint8_t>(OPT_RESET_SYSTEM_Q + (e - EV_OPT_RESET_SYSTEM_Q)), 0);
    } else if (e == EV_OPT_SHOW_48 || e == EV_OPT_SHOW_50 || e == EV_OPT_SHOW_52) {
        opt_show(e == EV_OPT_SHOW_48 ? OPT_STOP_AOUT_ON_PID : e == EV_OPT_SHOW_50 ? OPT_STOP_RELAY
                                                                                : OPT_STOP_AUTORANGE_RELAY, 0);
    } else {
        opt_meas_show_result(e);
    }
    return static_cast<int32_t>(e);
}
