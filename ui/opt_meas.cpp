// Measurement and digital-sensor option screens: what each loads from the
// edit copies, writes back on ENTER and where ENTER leads; the channel
// setup's sensor-type lists.
#include "ui/opt_meas.h"

#include "hw/sim_input.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_relays.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "outputs/cln.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

// Moves values between the shared edit copies and the fields of the option screens for
// compensation, drift, sensor setup, monitoring and counter resets, and decides what follows them.
// opt_meas_load fills the fields, and a step of the channel field passes through opt_meas_stepped,
// which reloads the screen. On ENTER, opt_meas_commit has to run before opt_meas_enter_rule,
// because several rules read the edit copies and not the fields. Some of the resulting events lead
// to a screen shown in place, which opt_meas_show_result does. The static type lists decide what a
// channel's type index means, so load, commit, stepping and drawing all go through
// opt_sensor_types.
enum : uint8_t {
    OM_AVERAGING_CD = 8,
    OM_COMP_AB = 9,
    OM_COMP_CD = 10,
    OM_DRIFT_AB = 12,
    OM_PH_BUFFER = 13,
    OM_QUICK_LINE = 37,
    OM_MON_LIFETIME = 55,
    OM_MON_MAINT = 56,
    OM_MON_ADAPT = 57,
    OM_LIMIT_CIP = 58,
    OM_LIMIT_AUTOCLAVE = 60,
    OM_CHANNEL_SETUP = 61,
    OM_DISPLAY_MONITOR = 62,
    OM_RESET_MAINT = 63,
    OM_RESET_CIP_SIP = 64,
    OM_RESET_AC_LIFE = 65,
    OM_SAMPLING_RATE = 67,
    OM_RESET_LIFE = 70,
    OM_SENSOR_MODEL = 71,
    OM_TRANSFER = 72,
    OM_CAL_INFO = 73,
    OM_PROCESS_STRESS = 75,
};

constexpr uint8_t OM_NO = 1;  // "No" (text 1.1)
constexpr uint8_t OM_RELAY_NONE = 6;
constexpr uint8_t OM_SENSOR_GROUP = 59;  // sensor type names, item = type
constexpr uint8_t OM_TYPE_PH = 0;
constexpr uint8_t OM_TYPE_COND2 = 1;
constexpr uint8_t OM_TYPE_COND4 = 2;
constexpr uint8_t OM_TYPE_O2_HI = 3;
constexpr uint8_t OM_TYPE_O2_LO = 4;
constexpr uint8_t OM_TYPE_AUTO = 6;
constexpr uint8_t OM_TYPE_O2_OPT = 7;
constexpr uint8_t OM_TYPE_COND_IND = 8;
constexpr uint8_t OM_TYPE_PH_ALT = 10;
constexpr uint8_t OM_TYPE_PH_PNA = 13;
constexpr uint8_t OM_BUFFER_NA = 10;  // "Na+ 3.9M"
constexpr uint8_t OM_COMP_LIN25 = 4;
constexpr uint8_t OM_COMP_LIN20 = 11;
constexpr uint8_t OM_EXC_LEVEL_NAMED = 120;
constexpr float OM_SLOPE_3260 = 2.175f;
constexpr float OM_SLOPE_3260_PFA = 2.3f;

// Channel A carries the device's own inductive cell; channel B "Auto" and
// the types of the sensor models the panel offers.
const uint8_t om_types_a[] = {OM_TYPE_COND_IND};
const uint8_t om_types_b[] = {OM_TYPE_AUTO, OM_TYPE_PH, OM_TYPE_COND4, OM_TYPE_O2_HI,
                              OM_TYPE_O2_LO, OM_TYPE_O2_OPT, OM_TYPE_PH_PNA};

// The commit functions use this as their write guard: with a choice count of 4, values 0 to 3
// pass, and a stored 7 fails and stays as it was. A field without choices has count 0 and never
// passes. An id past the table is measured against record 0 so that the lookup stays inside the
// array.
bool om_in_range(const OptionEdit& edit, int field)
{
    const OptionScreen& r = option_screens[edit.id < OPT_SCREENS ? edit.id : 0];
    return edit.value[field] < r.choice_count[field];
}

uint8_t om_edit_type(uint8_t channel)
{
    return channel_edit.sensor_type[channel & 1];
}

uint8_t om_active()
{
    return channel_edit.active_channel & 1;
}

// An optical oxygen sensor found on the active channel B whose variant has
// no time to maintenance (variant flag 0).
bool om_o2opt_reset_case()
{
    // Two places have to agree on this test: the arrow of screen 64 leads to the menu when it
    // holds, and opt_meas_next_id sends 64 to 70. Changing the condition in one place alone would
    // make the way forward and the way back differ.
    return cfg_detected_type[CH_B] == OM_TYPE_O2_OPT && channel_cfg.active_channel == CH_B
           && sim_input.o2opt_variant[CH_B][0].load() == 0;
}

// The first of two neighbouring slots: screen 10 edits slots 2 and 3, screen 9 slots 0 and 1.
// Callers add 1 for the second field.
uint8_t om_comp_slot(uint8_t id)
{
    return id == OM_COMP_CD ? 2 : 0;
}

// Indicator screens 55..57 and limit screens 58..60 by their block.
int om_indicator(uint8_t id)
{
    // Screen 55 gives 0, 56 gives 1 and 57 gives 2. A smaller id would give a negative array
    // index, so call it only inside the cases for these screens.
    return id - OM_MON_LIFETIME;
}

int om_limit(uint8_t id)
{
    return id - OM_LIMIT_CIP;
}

// The indicator's relay is taken by the PID or an analog output while the
// indicator is on: the conflict screen asks first.
bool om_indicator_conflict(uint8_t id, const uint8_t* v)
{
    // Set before the test, whether or not there is a conflict, so that the conflict screen knows
    // which screen to return to.
    opt_origin = id;
    // Choice 0 means the indicator is on. The comparison with 6 comes first, so "no relay" never
    // reaches the ownership lookups. The values come from the screen's fields, not from the edit
    // copy.
    return v[0] == 0 && v[3] < OM_RELAY_NONE && (cfg_relay_used_by_pid(v[3]) || cfg_relay_used_by_aout(v[3]));
}

// The sensor-type index the channel setup shows: the automatic detection
// as "Auto", else the edited type; a type not in the list answers the
// list's length (shown by its own name, never written unless stepped).
uint8_t om_type_index(uint8_t channel)
{
    // Example for channel B: type 7 without the automatic flag gives index 5, and with the flag
    // the result is 0, the place of "Auto". Type 10 is not in the list and gives 7, the list's
    // length.
    const uint8_t* list = nullptr;
    uint8_t n = opt_sensor_types(channel, list);
    if (channel == CH_B && channel_cfg.sensor_flags_edit[CH_B] != 0)
        return opt_index_of(list, n, OM_TYPE_AUTO);
    return opt_index_of(list, n, om_edit_type(channel));
}

void om_commit_channel_setup(const uint8_t* v)
{
    uint8_t ch = v[0] & 1;
    // When the channel differs from the edit copy, only the channel is taken over. The type index
    // is left alone, since the same index can mean another type in the other channel's list.
    if (ch != channel_edit.active_channel) {
        channel_edit.active_channel = ch;
    } else {
        const uint8_t* list = nullptr;
        uint8_t n = opt_sensor_types(ch, list);
        if (v[2] < n) {
            uint8_t t = list[v[2]];
            // "Auto" sets only the flag. sensor_type keeps its last value, which the ENTER rules
            // go on reading through om_edit_type.
            if (t == OM_TYPE_AUTO) {
                channel_cfg.sensor_flags_edit[ch] = 1;
            } else {
                if (t != om_edit_type(ch)) {
                    // Called while sensor_type still holds the previous type, and skipped when the
                    // same type is confirmed again, so a plain ENTER does not count as a change of
                    // type.
                    cfg_sensor_type_changed(ch, t);
                    if (ch == CH_B)
                        dtk_accepted = 1;
                }
                channel_edit.sensor_type[ch] = t;
                // Without clearing the flag, om_type_index would go on showing "Auto" in place of
                // the type just chosen.
                channel_cfg.sensor_flags_edit[ch] = 0;
            }
        }
    }
    // The selector is shared with the set point and Quick Setup screens. Starting from 0 makes the
    // Quick Setup line screen begin with the first line.
    opt_selector = 0;
}

void om_commit_sensor_model(uint8_t model)
{
    ExcitationSettings& e = ind_excitation_edit;
    // The presets below apply only when the model really changes. Confirming the same model again
    // keeps a slope, frequency or level that was edited since.
    if (model != e.model) {
        cal_edit_values[CH_A].sensor_slope = model == EXC_MODEL_3260_PFA ? OM_SLOPE_3260_PFA : OM_SLOPE_3260;
        // Named models get fixed excitation: frequency index 0, drawn as "5 KHz" on the transfer
        // screen, and level 120. EXC_MODEL_OTHER keeps the frequency and level it finds, but its
        // slope is still preset to 2.175.
        if (model != EXC_MODEL_OTHER) {
            e.frequency = 0;
            e.level = OM_EXC_LEVEL_NAMED;
        }
    }
    e.model = model;
}

// After the channel setup or the sensor model: the line assignment, or the
// calibration Edit setup within Quick Setup.
EventCode om_after_sensor()
{
    return opt_from_quick_setup() ? EV_OPEN_CAL_EDIT_SETUP : EV_OPEN_LINE_SETUP;
}

// Reads the type from the edit copy, so the channel setup must be committed first. The inductive
// type goes to the sensor model screen with or without Quick Setup. The order of the later tests
// matters only within Quick Setup, where conductivity types 1 and 2 on channel A skip the line
// screen.
EventCode om_channel_setup_rule(bool field)
{
    if (!field)
        return EV_BACK;
    uint8_t t = om_edit_type(om_active());
    if (!opt_from_quick_setup())
        return t == OM_TYPE_COND_IND ? EV_OPT_SHOW_71 : EV_OPEN_LINE_SETUP;
    if (t == OM_TYPE_COND_IND)
        return EV_OPT_SHOW_71;
    if (om_active() == CH_A && (t == OM_TYPE_COND2 || t == OM_TYPE_COND4))
        return EV_OPEN_CAL_EDIT_SETUP;
    return EV_PNP_YES;  // the quick-setup line screen
}

}  // namespace

// Hands out a pointer to a static array, so the list stays valid after the call and must not be
// freed. The entries are single bytes, so sizeof is the count: 1 for channel A, 7 for any other
// channel value.
uint8_t opt_sensor_types(uint8_t channel, const uint8_t*& list)
{
    if (channel == CH_A) {
        list = om_types_a;
        return sizeof om_types_a;
    }
    list = om_types_b;
    return sizeof om_types_b;
}

bool opt_from_quick_setup()
{
    // The depth is capped at the array size so that a larger counter cannot make the loop read
    // past the stack. The whole stack is searched because other screens may lie above the Quick
    // Setup notice.
    int depth = ui_state_depth < UI_STACK_SIZE ? ui_state_depth : UI_STACK_SIZE;
    for (int i = 0; i < depth; ++i)
        if (ui_state_stack[i] == ST_QUICK_SETUP)
            return true;
    return false;
}

bool opt_any_linear_comp()
{
    // Looks at all slots, not just the two of the screen being left: a linear mode set on screen 9
    // still opens the coefficient page after screen 10.
    for (int s = 0; s < CFG_MEAS_SLOTS; ++s) {
        uint8_t m = cfg_meas_edit.comp_mode[s];
        if (m == OM_COMP_LIN25 || m == OM_COMP_LIN20)
            return true;
    }
    return false;
}

bool opt_meas_owns(uint8_t id)
{
    switch (id) {
    case OM_COMP_AB: case OM_COMP_CD: case OM_DRIFT_AB: case OM_PH_BUFFER:
    case OM_CHANNEL_SETUP: case OM_DISPLAY_MONITOR:
    case OM_RESET_MAINT: case OM_RESET_CIP_SIP: case OM_RESET_AC_LIFE: case OM_RESET_LIFE:
    case OM_SAMPLING_RATE: case OM_SENSOR_MODEL: case OM_TRANSFER: case OM_CAL_INFO: case OM_PROCESS_STRESS:
        return true;
    default:
        return id >= OM_MON_LIFETIME && id <= OM_LIMIT_AUTOCLAVE;
    }
}

// Fields a case does not set keep the 0 they start with and so show their first choice. Loading is
// not purely a read: the buffer screen may correct buffer_set in the edit copy before showing it.
void opt_meas_load(uint8_t id, uint8_t* v)
{
    MeasSettingsEdit& m = cfg_meas_edit;
    const DtkMonitorConfig& mon = dtk_monitor_edit;
    switch (id) {
    case OM_COMP_AB:
    case OM_COMP_CD: {
        uint8_t s = om_comp_slot(id);
        v[1] = m.comp_mode[s];
        v[3] = m.comp_mode[s + 1];
        break;
    }
    case OM_DRIFT_AB:
        v[1] = m.drift_control[CH_A];
        v[3] = m.drift_control[CH_B];
        break;
    case OM_PH_BUFFER: {
        uint8_t ch = om_active();
        uint8_t t = om_edit_type(ch);
        // A pH/pNa sensor uses the sodium buffer; a pH sensor never does.
        if (t == OM_TYPE_PH_PNA)
            m.buffer_set[ch] = OM_BUFFER_NA;
        else if (m.buffer_set[ch] == OM_BUFFER_NA && (t == OM_TYPE_PH || t == OM_TYPE_PH_ALT))
            m.buffer_set[ch] = 0;
        v[0] = m.drift_control[ch];
        v[3] = m.buffer_set[ch];
        break;
    }
    case OM_MON_LIFETIME:
    case OM_MON_MAINT:
    case OM_MON_ADAPT: {
        int i = om_indicator(id);
        v[0] = mon.ind_enable[i];
        v[2] = mon.ind_alarm[i];
        // The cleaning relay is never offered: it shows as "_".
        v[3] = mon.ind_relay[i] == clean_cfg_edit.relay ? OM_RELAY_NONE : mon.ind_relay[i];
        break;
    }
    case OM_LIMIT_CIP:
    case OM_LIMIT_CIP + 1:
    case OM_LIMIT_AUTOCLAVE: {
        int k = om_limit(id);
        v[2] = mon.limit_alarm[k];
        v[3] = mon.limit_relay[k];
        break;
    }
    case OM_CHANNEL_SETUP:
        v[0] = om_active();
        // Must follow the line above, because the index is looked up in the list of the channel
        // just put in field 0.
        v[2] = om_type_index(v[0]);
        break;
    case OM_DISPLAY_MONITOR:
        v[2] = opt_item_index < 2 ? opt_item_index : 0;
        v[3] = mon.line_show[v[2]];
        break;
    case OM_RESET_MAINT:
        // The reset questions open on "No", so pressing ENTER straight through resets nothing.
        v[2] = OM_NO;
        break;
    case OM_RESET_CIP_SIP:
    case OM_RESET_AC_LIFE:
        v[0] = OM_NO;
        v[2] = OM_NO;
        break;
    case OM_RESET_LIFE:
        v[2] = OM_NO;
        break;
    case OM_SENSOR_MODEL:
        v[3] = ind_excitation_edit.model;
        break;
    case OM_CAL_INFO:
        v[1] = cfg_get_slope_unit(CH_A);
        v[3] = cfg_get_offset_unit(CH_A);
        break;
    case OM_PROCESS_STRESS:
        // The shown choice is one above the stored value: a stored 2 shows as choice 3, and the
        // commit subtracts the 1 again.
        v[3] = static_cast<uint8_t>(process_stress + 1);
        break;
    default:  // the sampling rate starts at "1"; the transfer screen shows only
        break;
    }
}

void opt_meas_commit(const OptionEdit& edit)
{
    const uint8_t* v = edit.value;
    auto ok = [&](int f) { return om_in_range(edit, f); };
    MeasSettingsEdit& m = cfg_meas_edit;
    DtkMonitorConfig& mon = dtk_monitor_edit;
    switch (edit.id) {
    case OM_COMP_AB:
    case OM_COMP_CD: {
        uint8_t s = om_comp_slot(edit.id);
        if (ok(1))
            m.comp_mode[s] = v[1];
        if (ok(3))
            m.comp_mode[s + 1] = v[3];
        break;
    }
    case OM_DRIFT_AB:
        if (ok(1))
            m.drift_control[CH_A] = v[1];
        if (ok(3))
            m.drift_control[CH_B] = v[3];
        break;
    case OM_PH_BUFFER: {
        uint8_t ch = om_active();
        if (ok(0))
            m.drift_control[ch] = v[0];
        if (ok(3))
            m.buffer_set[ch] = v[3];
        break;
    }
    case OM_MON_LIFETIME:
    case OM_MON_MAINT:
    case OM_MON_ADAPT: {
        int i = om_indicator(edit.id);
        if (ok(0))
            mon.ind_enable[i] = v[0];
        if (ok(2))
            mon.ind_alarm[i] = v[2];
        if (ok(3))
            mon.ind_relay[i] = v[3];
        break;
    }
    case OM_LIMIT_CIP:
    case OM_LIMIT_CIP + 1:
    case OM_LIMIT_AUTOCLAVE: {
        int k = om_limit(edit.id);
        if (ok(2))
            mon.limit_alarm[k] = v[2];
        if (ok(3))
            mon.limit_relay[k] = v[3];
        break;
    }
    case OM_CHANNEL_SETUP:
        om_commit_channel_setup(v);
        break;
    case OM_DISPLAY_MONITOR:
        // Both fields must be valid, since field 2 selects the entry that field 3 is written to.
        if (ok(2) && ok(3))
            mon.line_show[v[2] & 1] = v[3];
        break;
    case OM_RESET_MAINT:
        if (ok(2))
            dtk_reset_pending[0] = v[2];
        break;
    case OM_RESET_CIP_SIP:
    case OM_RESET_AC_LIFE: {
        // Screen 64 fills entries 1 and 2, and screen 65 entries 3 and 4. Screen 63 uses entry 0,
        // and screen 70 shares entry 4 with the second question of 65. The stored number is the
        // choice index, so "No" is written as 1, not 0.
        int k = edit.id == OM_RESET_CIP_SIP ? 1 : 3;
        if (ok(0))
            dtk_reset_pending[k] = v[0];
        if (ok(2))
            dtk_reset_pending[k + 1] = v[2];
        break;
    }
    case OM_RESET_LIFE:
        if (ok(2))
            dtk_reset_pending[4] = v[2];
        break;
    case OM_SAMPLING_RATE:
        if (ok(2))
            dtk_o2opt_sample_rate = v[2];
        break;
    case OM_SENSOR_MODEL:
        if (ok(3))
            om_commit_sensor_model(v[3]);
        break;
    case OM_CAL_INFO:
        // No range check is needed here: any value other than 0 becomes unit 1.
        cfg_set_slope_unit(CH_A, v[1] ? 1 : 0);
        cfg_set_offset_unit(CH_A, v[3] ? 1 : 0);
        break;
    case OM_PROCESS_STRESS:
        // Choices 1 to 3 are stored as 0 to 2. Choice 0 is refused, because subtracting 1 would
        // wrap to 255 in a byte.
        if (v[3] >= 1 && v[3] <= 3)
            process_stress = static_cast<uint8_t>(v[3] - 1);
        break;
    default:
        break;
    }
}

EventCode opt_meas_enter_rule(uint8_t id, bool field, const uint8_t* v)
{
    switch (id) {
    case OM_COMP_AB:
        return field ? EV_OPT_NEXT : EV_BACK_TO_MENU;
    case OM_COMP_CD:
        if (!field)
            return EV_OPT_PREV;
        // Depends on the modes just committed: with a linear mode in any slot the coefficients are
        // asked for before saving.
        return opt_any_linear_comp() ? EV_OPEN_COMP_COEFF : EV_SAVE_CHANGES;
    case OM_PH_BUFFER:
        return field ? EV_OPEN_PH_SETUP : EV_BACK_TO_MENU;
    case OM_MON_LIFETIME:
    case OM_MON_MAINT:
        // Tested ahead of field or arrow, so leaving backwards with a relay already in use also
        // raises the question.
        if (om_indicator_conflict(id, v))
            return EV_OPT50_STOP_RELAY;
        if (field)
            return EV_OPT_NEXT;
        return id == OM_MON_LIFETIME ? EV_BACK_TO_MENU : EV_OPT_PREV;
    case OM_MON_ADAPT: {
        if (om_indicator_conflict(id, v))
            return EV_OPT50_STOP_RELAY;
        if (!field)
            return EV_OPT_PREV;
        // Uses the edited type first; only when it is neither pH type does the sensor actually
        // detected decide.
        uint8_t t = om_edit_type(CH_B);
        if (t == OM_TYPE_PH || t == OM_TYPE_PH_PNA)
            return EV_OPEN_MAINT_PH;
        if (cfg_detected_type[CH_B] == OM_TYPE_O2_OPT && channel_cfg.active_channel == CH_B)
            return EV_OPEN_ADAPT_O2OPT;
        return EV_OPEN_MAINT;
    }
    case OM_CHANNEL_SETUP:
        return om_channel_setup_rule(field);
    case OM_RESET_MAINT: {
        if (!field)
            return EV_BACK_TO_MENU;
        uint8_t t = cfg_detected_type[CH_B];
        return (t == OM_TYPE_O2_HI || t == OM_TYPE_O2_LO) ? EV_OPT_NEXT : EV_SAVE_CHANGES;
    }
    case OM_RESET_CIP_SIP:
        if (field)
            return EV_OPT_NEXT;
        return om_o2opt_reset_case() ? EV_BACK_TO_MENU : EV_OPT_PREV;
    case OM_RESET_AC_LIFE:
        return field ? EV_SAVE_CHANGES : EV_OPT_PREV;
    case OM_RESET_LIFE:
        return field ? EV_SAVE_CHANGES : EV_OPT_SHOW_64;
    case OM_SENSOR_MODEL:
        if (!field)
            return EV_PNP_NO;  // the channel setup, at its arrow
        return v[3] == EXC_MODEL_OTHER ? EV_OPEN_TRANSFER : om_after_sensor();
    case OM_TRANSFER:
        return field ? om_after_sensor() : EV_OPT71_SENSOR_MODEL;
    case OM_CAL_INFO:
        return field ? EV_SAVE_CHANGES : EV_BACK;
    default:  // drift control, limits, display lines, sampling rate, process stress
        return field ? EV_SAVE_CHANGES : EV_BACK_TO_MENU;
    }
}

// Returns an index, not a count: 0 for channel A's single entry and 6 for channel B's seven.
int opt_meas_highest(const OptionEdit& edit, int field, int fallback)
{
    if (edit.id == OM_CHANNEL_SETUP && field == 2) {
        const uint8_t* list = nullptr;
        return opt_sensor_types(edit.value[0] & 1, list) - 1;
    }
    return fallback;
}

bool opt_meas_draw_value(const OptionEdit& edit, int field, bool blink)
{
    if (edit.id != OM_CHANNEL_SETUP || field != 2)
        return false;
    const OptionScreen& r = option_screens[OM_CHANNEL_SETUP];
    uint8_t lang = cfg_language();
    const uint8_t* list = nullptr;
    uint8_t ch = edit.value[0] & 1;
    uint8_t n = opt_sensor_types(ch, list);
    uint8_t type = edit.value[2] < n ? list[edit.value[2]] : om_edit_type(ch);
    // The type number doubles as the text item, so it must stay below the number of names. Channel
    // B then falls back to "Auto", channel A to its inductive type.
    if (type >= r.choice_count[2])
        type = list[0];  // a type without a name shows as the list's first
    // The old name is erased first, or the end of a longer one would remain beside a shorter one.
    lcd_clear_rect(12, r.value_x[lang][2], r.value_width[lang][2]);
    if (blink)
        lcd_draw_ui_text_blinking(12, r.value_x[lang][2], OM_SENSOR_GROUP, type, lang);
    else
        lcd_draw_ui_text(12, r.value_x[lang][2], OM_SENSOR_GROUP, type, lang);
    return true;
}

void opt_meas_draw_extras(const OptionScreen& r, uint8_t lang)
{
    if (r.id != OM_TRANSFER)
        return;
    // The excitation frequency being edited: "5 KHz" or "10 KHz".
    lcd_draw_text(12, r.value_x[lang][2], ind_excitation_edit.frequency ? "10 KHz" : "5 KHz");
}

bool opt_meas_stepped(OptionEdit& edit, int field)
{
    if (edit.id != OM_CHANNEL_SETUP || field != 0)
        return false;
    // The other channel becomes the one being set up, with its own defaults.
    uint8_t ch = edit.value[0] & 1;
    // Has to be set before opt_show, whose load takes the channel from the edit copy and would
    // otherwise put the old one back. opt_show also refills the fields, so nothing read from them
    // earlier may be reused after it.
    channel_edit.active_channel = ch;
    cfg_sensor_type_changed(ch, om_edit_type(ch));
    opt_show(OM_CHANNEL_SETUP, 0);
    return true;
}

// The second argument of opt_show marks the direction: 0 starts on the first field when moving
// forward, 1 puts the cursor on the page arrow when coming back from a later screen.
bool opt_meas_show_result(EventCode e)
{
    switch (e) {
    case EV_OPT_SHOW_71:
        opt_show(OM_SENSOR_MODEL, 0);
        return true;
    case EV_OPT71_SENSOR_MODEL:
        opt_show(OM_SENSOR_MODEL, 1);
        return true;
    case EV_PNP_NO:
        opt_show(OM_CHANNEL_SETUP, 1);
        return true;
    case EV_OPT_SHOW_64:
        opt_show(OM_RESET_CIP_SIP, 1);
        return true;
    case EV_PNP_YES:
        opt_show(OM_QUICK_LINE, 0);
        return true;
    default:
        return false;
    }
}

uint8_t opt_meas_next_id(uint8_t id, uint8_t next)
{
    if (id == OM_RESET_CIP_SIP && om_o2opt_reset_case())
        return OM_RESET_LIFE;
    return next;
}
