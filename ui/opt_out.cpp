// Option screens of the outputs: load, commit, stepping rules and ENTER
// rules of the set point, relay, alarm/cleaning, analog output, Quick Setup,
// PID and conflict screens. The editor itself is ui/opt.cpp.
#include "ui/opt_out.h"

#include "data/param_lists.h"
#include "data/param_pages.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_range.h"
#include "settings/cfg_relays.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/mdsp.h"
#include "ui/npg.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

// Loads, commits and leads on the option screens for set points, relays, analog outputs, Quick
// Setup and PID, and settles who owns a relay or output when two functions want it. opt_out_load
// fills the fields, the stepping functions limit and react to changes, opt_out_commit writes the
// edit copies, and opt_out_enter_rule then reads those copies to choose the next event. When a
// rule finds a conflict it records the origin and the owner in shared variables and leads to a
// question screen. That screen's commit releases one side, and its rule resumes the flow of the
// origin. The Set Relays screens are different: they switch relays while being stepped.
uint8_t conflict_owner = 0;
// The last answer to field 2 of the Quick Setup line screen. It outlives that screen: the set
// point screen uses it to find the way back, and the output conflict screen to find the way
// forward.
uint8_t opt_quick_answer = 0;

namespace {

constexpr uint8_t OPT_YES = 0;
constexpr uint8_t OPT_NO = 1;
constexpr uint8_t LINE_NONE = 4;
constexpr uint8_t PARAM_NONE_CODE = 75;
constexpr uint8_t SETUP_ALARM = 0;
constexpr uint8_t SETUP_CLEANING = 1;
constexpr uint8_t RANGE_0_20 = 0;
constexpr uint8_t ALARM_3_6_MA = 1;

// Event codes of the screens and pages these rules lead to.
constexpr EventCode EV_PG_SP_HIGH_LOW = 0xFFE;
constexpr EventCode EV_PG_AOUT_RANGE = 0xFFF;
constexpr EventCode EV_PG_SP_MARGIN = 0x1007;
constexpr EventCode EV_PG_CLEANING = 0x1008;
constexpr EventCode EV_PG_SP_LIMIT = 0x1024;
constexpr EventCode EV_PG_RELAY = 0x1025;
constexpr EventCode EV_PG_ALARM_RELAY = 0x1029;
constexpr EventCode EV_OPT46_STOP_PID_RELAY = 0x1030;
constexpr EventCode EV_OPT47_STOP_PID_AOUT = 0x1031;
constexpr EventCode EV_PG_SP_OFF = 0x1041;
constexpr EventCode EV_OPT53_PID_RELAY_HOLD = 0x1044;
constexpr EventCode EV_OPT54_PID_AOUT_HOLD = 0x1045;
constexpr EventCode EV_OPT66_PID_SIDES = 0x104E;
constexpr EventCode EV_PG_RELAY_ABS = 0x1083;

// Parameter pages the rules put under a screen being left.
constexpr uint8_t PAGE_SP_HIGH_LOW = 13;
constexpr uint8_t PAGE_AOUT_RANGE = 14;
constexpr uint8_t PAGE_AOUT_MID = 15;
constexpr uint8_t PAGE_SP_LIMIT = 16;
constexpr uint8_t PAGE_SP_MARGIN = 17;
constexpr uint8_t PAGE_SP_OFF = 27;

// Replaces rather than clamps: an index of 9 with a count of 4 and fallback 0 gives 0, not 3.
uint8_t clip(uint8_t v, uint8_t count, uint8_t fallback)
{
    return v < count ? v : fallback;
}

// Set points are reached through two different indices: screens 0 and 1 use opt_item_index,
// screens 2 and 38 use opt_selector. Load, commit and ENTER rule of a screen must use the same
// one, or they would work on different set points.
uint8_t sp_item()
{
    return clip(opt_item_index, SP_COUNT, 0);
}

uint8_t sp_selector()
{
    return clip(opt_selector, SP_COUNT, 0);
}

uint8_t ao_item()
{
    return clip(opt_item_index, AO_COUNT, 0);
}

uint8_t quick_line()
{
    return clip(opt_selector, 2, 0);
}

// The relay of a field of the Set Relays screens.
uint8_t set_relays_relay(uint8_t id, int field)
{
    // Screen 16 maps fields 0 to 3 to relays 0 to 3. Screen 17 uses only fields 2 and 3, which
    // become relays 4 and 5.
    return static_cast<uint8_t>(id == OPT_SET_RELAYS_14 ? field : field + 2);
}

// The logical state of a relay as its polarity makes it.
uint8_t relay_logical(uint8_t relay)
{
    // Equal state and polarity give 0, different ones 1: an inverted relay (polarity 1) in state 1
    // reads as 0. The mask keeps the result a valid choice index.
    return static_cast<uint8_t>((relay_state[relay].load() ^ rly_polarity[relay].load()) & 1);
}

bool relay_used(uint8_t relay)
{
    return cfg_relay_used_by_pid(relay) || cfg_relay_used_by_aout(relay);
}

// The edited PID drives analog outputs and output o, in use, is one of them.
bool aout_on_pid(uint8_t o)
{
    if (o >= AO_COUNT || pid_edit.output_kind != PID_ANALOG)
        return false;
    // An output without a source line is free for the PID, so sharing it is no conflict.
    if (ao_cfg_edit.source_line[o] >= AO_LINE_NONE)
        return false;
    return pid_edit.aout[0] == o || pid_edit.aout[1] == o;
}

// The PID relay or output slot (0 side 1, 1 side 2) of the conflict word.
int pid_relay_slot()
{
    // The nibble holds slot + 1 for relays and slot + 3 for outputs. A nibble of 2 is relay side 2
    // (slot 1), and a nibble of 4 is output side 2. A word of the wrong kind can give a slot
    // outside 0 and 1, so callers check before indexing.
    return static_cast<int>((opt_pid_conflict >> 8) & 0xF) - 1;
}

int pid_aout_slot()
{
    return static_cast<int>((opt_pid_conflict >> 8) & 0xF) - 3;
}

bool pid_one_output()
{
    // True when exactly one side has an output; both or none give false. Only then does the flow
    // include the PID sides screen.
    return (pid_edit.aout[0] < AO_COUNT) != (pid_edit.aout[1] < AO_COUNT);
}

bool state_below_is_option()
{
    return ui_state_depth >= 2 && ui_state_stack[ui_state_depth - 2] == ST_OPTION;
}

void page_below(uint8_t page)
{
    // Sets the page that the EV_BACK returned afterwards is meant to show. A number past the table
    // leaves the current page as it is.
    if (page < NPG_PAGES)
        npg_page = &param_pages[page];
}

// The page that follows a set point by its type: 27 off, 13 outside or
// between, 16 high or low, 17 the pharmacopoeia types.
uint8_t sp_page_of_type(uint8_t type)
{
    if (type == SP_OFF)
        return PAGE_SP_OFF;
    if (type == SP_OUTSIDE || type == SP_BETWEEN)
        return PAGE_SP_HIGH_LOW;
    if (type == SP_HIGH || type == SP_LOW)
        return PAGE_SP_LIMIT;
    return PAGE_SP_MARGIN;
}

// Where ENTER goes from a set point's type; type "Off" asks for the Off page
// on screen 0 while any set point is on, else for Save Changes.
EventCode sp_type_rule(uint8_t n, bool from_screen0)
{
    uint8_t t = sp_cfg_edit.type[n];
    // Stored before any return, because the page that follows takes the type from here.
    npg_sp_type = t;
    if (t == SP_OUTSIDE || t == SP_BETWEEN)
        return EV_PG_SP_HIGH_LOW;
    if (t == SP_HIGH || t == SP_LOW)
        return EV_PG_SP_LIMIT;
    if (t != SP_OFF)
        return EV_PG_SP_MARGIN;
    if (from_screen0)
        for (uint8_t i = 0; i < SP_COUNT; ++i)
            if (sp_cfg_edit.type[i] != SP_OFF)
                return EV_PG_SP_OFF;
    return EV_SAVE_CHANGES;
}

// The relay pages of set point n: the absolute band for temperatures, pH
// and volts, the percent band otherwise.
EventCode sp_relay_page(uint8_t n)
{
    return cfg_sp_kind_is_special(n) ? EV_PG_RELAY_ABS : EV_PG_RELAY;
}

// Screens 1 and 2: the set point's relay on ENTER.
EventCode sp_relay_rule(uint8_t id, uint8_t n, bool field)
{
    // Recorded first so that the conflict screen can find its way back and, on a "No", drop the
    // relay from the right set point.
    opt_origin = id;
    uint8_t r = sp_cfg_edit.relay[n];
    // Without a relay there is nothing to configure or to dispute, so the relay page is skipped.
    if (field && r >= RELAY_COUNT)
        return EV_SAVE_CHANGES;
    // Asked for the arrow as well: leaving backwards does not avoid a relay that the PID or an
    // output already uses.
    if (relay_used(r))
        return EV_OPT_SHOW_50;
    if (field)
        return id == OPT_SP_RANGE ? sp_relay_page(n) : EV_SAVE_CHANGES;
    // Backwards, the page depends on the type: a "between" set point gets page 13 beneath it, a
    // "high" one page 16.
    page_below(sp_page_of_type(sp_cfg_edit.type[n]));
    npg_sp_type = sp_cfg_edit.type[n];
    return EV_BACK;
}

// The alarm conditions offered by the edited channel setup.
bool condition_offered(int k)
{
    // The order of the tests carries the rule. Power and software failure are settled first for
    // any sensor, then channel A, then an unsupported sensor on B, and only after that the ranges
    // by sensor type. The index is signed so that a step below 0 is refused here.
    if (k < 0 || k >= ALM_CONDITIONS)
        return false;
    if (k == ALM_POWER_FAILURE || k == ALM_SOFTWARE_FAILURE)
        return true;
    if (channel_edit.active_channel == CH_A)
        return k == ALM_IND_DEFECT;
    uint8_t t = opt_edit_type(CH_B);
    if (t >= 14)  // an unsupported sensor or none
        return k == ALM_CHB_DISCONNECTED;
    if (k == ALM_IND_DEFECT)
        return false;
    if (k >= ALM_SHAFT_ERROR)
        return t == 7;  // the optical oxygen sensor's own diagnostics
    if (k >= ALM_DRY_SENSOR && k <= ALM_CELL_DEVIATION)
        return t == 1 || t == 2;
    if (k == ALM_RR_DIAG)
        return t == 0 || t == 9 || t == 10 || t == 13;
    if (k == ALM_RG_DIAG)
        return t == 0 || t == 13;
    return true;  // 7: the sensor's connection
}

// Screen 37: the line's channel and the parameter list of its sensor type.
uint8_t quick_channel()
{
    // A line with no channel assigned takes the channel being set up, so the parameter list always
    // belongs to some sensor type.
    uint8_t ch = channel_cfg.display_cfg_edit.line_channel[quick_line()];
    return ch <= CH_B ? ch : channel_edit.active_channel;
}

const ParamList& quick_list()
{
    return param_list(opt_edit_type(quick_channel()));
}

uint8_t quick_code(int index)
{
    const ParamList& l = quick_list();
    if (l.count == 0)
        return PARAM_NONE_CODE;
    // An index outside the list, on either side, gives the last entry; an empty list gives code
    // 75. Callers can therefore pass a field value without checking it.
    return l.codes[index >= 0 && index < l.count ? index : l.count - 1];
}

bool quick_code_skipped(uint8_t code)
{
    // Units choice 0 is SI mode. The edit copy is read, so an unsaved change already affects what
    // is offered.
    bool si = cfg_si_units_edit == 0;
    if (code == 13 && si)
        return true;  // °F is not offered in SI mode
    if (quick_channel() != CH_A)
        return false;
    return code == 34 || (code >= 63 && code <= 65);  // V ORP, the digital sensor's day counters
}

// Draws a one-digit number.
void draw_digit(int row, int x, int n)
{
    // Anything outside 0 to 9 is drawn as "0", because the text has room for one digit and its
    // terminator.
    char text[2] = {static_cast<char>('0' + (n >= 0 && n <= 9 ? n : 0)), 0};
    lcd_draw_text(row, x, text);
}

// The conflict screens go back to the screen that raised them.
EventCode back_to_origin_resume()
{
    // Conflicts are raised by screens up to 57; a higher number is not an origin to return to, so
    // a plain step back is used.
    if (opt_origin > 57)
        return EV_BACK;
    opt_set_screen(opt_origin);
    return EV_RESUME;
}

}  // namespace

// ---- owner release ----------------------------------------------------------

bool opt_release_aout_from_pid(uint8_t output)
{
    if (!aout_on_pid(output))
        return false;
    // Clears both sides if both name the output, so no second reference is left behind.
    for (uint8_t& a : pid_edit.aout)
        if (a == output)
            a = PID_AOUT_NONE;
    return true;
}

// Unlike the output variant this ignores the PID's output kind: a relay is also taken from a PID
// currently set to analog outputs. The result tells whether anything changed.
bool opt_release_relay_from_pid(uint8_t relay)
{
    if (relay >= RELAY_COUNT)
        return false;
    bool released = false;
    for (uint8_t& r : pid_edit.relay)
        if (r == relay) {
            r = PID_RELAY_NONE;
            released = true;
        }
    return released;
}

void opt_release_owner(uint8_t owner)
{
    // The relay in dispute is the range relay of the output being edited, not a parameter. The
    // function must run before that output's relay is changed.
    uint8_t relay = ao_cfg_edit.range_relay[ao_item()];
    if (relay >= RELAY_COUNT)
        return;
    switch (owner) {
    case CFG_OWNER_ALARM:
        if (alarm_cfg_edit.relay == relay)
            alarm_cfg_edit.relay = RELAY_NONE;
        return;
    case CFG_OWNER_CLEANING:
        // Cleared without comparing, so the owner code must have been determined for this same
        // relay.
        clean_cfg_edit.relay = RELAY_NONE;
        return;
    case CFG_OWNER_SETPOINT:
        for (uint8_t& r : sp_cfg_edit.relay)
            if (r == relay)
                r = RELAY_NONE;
        return;
    case CFG_OWNER_PID:
        // If side 1 does not hold the relay, side 2 is taken to be the holder and cleared without
        // a further check.
        if (pid_edit.relay[0] == relay)
            pid_edit.relay[0] = PID_RELAY_NONE;
        else
            pid_edit.relay[1] = PID_RELAY_NONE;
        return;
    default:
        break;
    }
    // The output number is the distance from the base code: base + 2 clears the range relay of
    // output index 2.
    if (owner >= CFG_OWNER_AOUT && owner < CFG_OWNER_AOUT + AO_COUNT)
        ao_cfg_edit.range_relay[owner - CFG_OWNER_AOUT] = RELAY_NONE;
    // The digital-sensor monitoring owners (96..176) belong to the monitoring
    // group, which owns no relay in this firmware yet.
}

// ---- load, commit, rules ----------------------------------------------------

bool opt_out_has(uint8_t id)
{
    switch (id) {
    case OPT_SP_SOURCE: case OPT_SP_RANGE: case OPT_SP_RELAY: case OPT_RELAY_HOLD:
    case OPT_SET_RELAYS_14: case OPT_SET_RELAYS_56: case OPT_AUTORANGE_RELAY: case OPT_CLEAN_STATE:
    case OPT_ALARM_CLEAN: case OPT_ALARM_CONDITIONS:
    case OPT_AOUT_SOURCE: case OPT_AOUT_TYPE: case OPT_AOUT_DECADES: case OPT_AOUT_HOLD:
    case OPT_QUICK_LINE: case OPT_QUICK_SP:
    case OPT_PID_DISPLAY: case OPT_PID_RELAYS: case OPT_PID_AOUTS:
    case OPT_STOP_PID_RELAY: case OPT_STOP_PID_AOUT: case OPT_STOP_AOUT_ON_PID: case OPT_STOP_RELAY:
    case OPT_STOP_AUTORANGE_RELAY: case OPT_PID_RELAY_HOLD: case OPT_PID_AOUT_HOLD: case OPT_PID_SIDES:
        return true;
    default:
        return false;
    }
}

// Besides reading, this repairs the shared indices and some edit values, so merely opening a
// screen can change an edit copy. Fields without an assignment keep the value the caller put in.
void opt_out_load(uint8_t id, uint8_t v[OPT_FIELDS])
{
    SetpointConfig& sp = sp_cfg_edit;
    AoConfig& ao = ao_cfg_edit;
    switch (id) {
    case OPT_SP_SOURCE: {
        // The corrected index is written back, so the commit and the ENTER rule later work on the
        // set point shown here.
        uint8_t n = opt_item_index = sp_item();
        cfg_sp_kind_refresh(n);
        v[0] = n;
        v[1] = sp.source_line[n];
        v[3] = sp.type[n];
        break;
    }
    case OPT_SP_RANGE:
    case OPT_SP_RELAY: {
        uint8_t n = id == OPT_SP_RANGE ? (opt_item_index = sp_item()) : sp_selector();
        // The cleaning relay is never a set point's relay.
        if (sp.relay[n] < RELAY_COUNT && sp.relay[n] == clean_cfg_edit.relay)
            sp.relay[n] = RELAY_NONE;
        v[0] = n;
        v[1] = sp.range_alarm[n];
        v[3] = sp.relay[n];
        // Screen 2 edits just the relay. Its other fields are zeroed after the shared assignments
        // above.
        if (id == OPT_SP_RELAY)
            v[0] = v[1] = 0;
        break;
    }
    case OPT_RELAY_HOLD: {
        uint8_t r = opt_relay_index = clip(opt_relay_index, RELAY_COUNT, 0);
        v[0] = relay_cfg_edit.hold_mode[r];
        v[3] = relay_cfg_edit.polarity[r];
        break;
    }
    case OPT_SET_RELAYS_14:
        for (int f = 0; f < OPT_FIELDS; ++f)
            v[f] = relay_logical(set_relays_relay(id, f));
        break;
    case OPT_SET_RELAYS_56:
        // Relays 5 and 6 (indices 4 and 5) sit in fields 2 and 3, matching set_relays_relay.
        v[2] = relay_logical(4);
        v[3] = relay_logical(5);
        break;
    case OPT_AUTORANGE_RELAY: {
        uint8_t o = opt_item_index = ao_item();
        uint8_t r = ao.range_relay[o];
        v[0] = r;
        v[2] = r < RELAY_COUNT ? relay_cfg_edit.polarity[r] : 0;
        break;
    }
    case OPT_CLEAN_STATE: {
        uint8_t r = clean_cfg_edit.relay;
        // With no cleaning relay chosen there is no polarity to read, so the state kept with the
        // cleaning settings is shown instead. The commit writes both to keep them equal.
        v[2] = r < RELAY_COUNT ? relay_cfg_edit.polarity[r] : clean_cfg_edit.relay_state;
        break;
    }
    case OPT_ALARM_CLEAN:
        opt_setup_choice = clip(opt_setup_choice, 2, SETUP_ALARM);
        v[0] = opt_setup_choice;
        v[2] = opt_setup_choice == SETUP_ALARM ? alarm_cfg_edit.relay : clean_cfg_edit.relay;
        break;
    case OPT_ALARM_CONDITIONS:
        // Changing the sensor can make the remembered condition unavailable. Power failure is a
        // sure replacement, as it is offered for any sensor.
        if (!condition_offered(opt_item_index))
            opt_item_index = ALM_POWER_FAILURE;
        v[2] = opt_item_index;
        v[3] = alarm_cfg_edit.enable[opt_item_index];
        break;
    case OPT_AOUT_SOURCE:
    case OPT_AOUT_TYPE:
    case OPT_AOUT_DECADES:
    case OPT_AOUT_HOLD: {
        uint8_t o = opt_item_index = ao_item();
        if (id == OPT_AOUT_SOURCE) {
            v[0] = o;
            v[1] = ao.source_line[o];
            v[3] = ao.range[o];
        } else if (id == OPT_AOUT_TYPE) {
            v[0] = o;
            v[1] = ao.type[o];
            v[2] = ao.alarm_current[o];
        } else if (id == OPT_AOUT_DECADES) {
            v[2] = o;
            v[3] = ao.decades[o];
        } else {
            v[0] = o;
            v[2] = ao.hold_mode[o];
        }
        break;
    }
    case OPT_QUICK_LINE: {
        // Stored before quick_list is called, which finds its channel through this selector.
        uint8_t line = opt_selector = quick_line();
        v[0] = line;
        const ParamList& l = quick_list();
        uint8_t index = opt_index_of(l.codes, l.count, channel_cfg.display_cfg_edit.line_param[line]);
        // A code the list does not hold shows as its last entry ("----").
        v[1] = index < l.count ? index : static_cast<uint8_t>(l.count ? l.count - 1 : 0);
        v[2] = ao.source_line[line] == line ? OPT_YES : OPT_NO;
        break;
    }
    case OPT_QUICK_SP: {
        uint8_t n = sp_selector();
        // Quick Setup pairs set point n with line n, already on loading. A set point with no line
        // of its own number gets 4, "none". The kind is refreshed after the pairing, so the order
        // matters.
        sp.source_line[n] = static_cast<uint8_t>(n < SP_LINES ? n : LINE_NONE);
        cfg_sp_kind_refresh(n);
        v[1] = sp.type[n] != SP_OFF ? OPT_YES : OPT_NO;
        v[3] = sp.type[n];
        break;
    }
    case OPT_PID_DISPLAY:
        // In manual mode the display is forced on in the edit copy too, not merely on the screen.
        if (pid_edit.control_mode == PID_MANUAL)
            pid_edit.display = OPT_YES;
        v[2] = pid_edit.display;
        break;
    case OPT_PID_RELAYS:
        if (pid_edit.pulse_mode == PID_PULSE_FREQ) {
            // Pulse frequency drives relays 3 and 4 only.
            if (pid_edit.relay[0] == 0)
                pid_edit.relay[0] = PID_RELAY_NONE;
            if (pid_edit.relay[1] == 1)
                pid_edit.relay[1] = PID_RELAY_NONE;
        }
        v[0] = pid_edit.output_kind;
        v[1] = pid_edit.pulse_mode;
        v[2] = pid_edit.relay[0];
        v[3] = pid_edit.relay[1];
        break;
    case OPT_PID_AOUTS:
        v[0] = pid_edit.output_kind;
        v[2] = pid_edit.aout[0];
        v[3] = pid_edit.aout[1];
        break;
    case OPT_PID_RELAY_HOLD:
        v[2] = pid_hold_edit.relay_hold;
        break;
    case OPT_PID_AOUT_HOLD:
        v[2] = pid_hold_edit.analog_hold;
        break;
    case OPT_PID_SIDES:
        v[3] = pid_edit.two_sided;
        break;
    default:  // the conflict screens open on "Yes"
        break;
    }
}

// Writes in dependency order: the later lines of a case often correct values by what the earlier
// ones stored. It may run more than once per visit, since stepping the source on screen 0 also
// calls it.
void opt_out_commit(const OptionEdit& edit)
{
    const uint8_t* v = edit.value;
    SetpointConfig& sp = sp_cfg_edit;
    AoConfig& ao = ao_cfg_edit;
    auto ok = [&](int f) { return opt_in_range(edit, f); };
    switch (edit.id) {
    case OPT_SP_SOURCE: {
        uint8_t n = sp_item();
        if (ok(1) && v[1] != sp.source_line[n]) {
            sp.source_line[n] = v[1];
            sp.high[n] = sp.low[n] = sp.margin[n] = 0.0f;
        }
        // Taken from the edit copy after the write above, so the kind is right even when field 1
        // was out of range and left unwritten.
        uint8_t line = sp.source_line[n];
        uint8_t code = line < SP_LINES ? channel_cfg.display_cfg_edit.line_param[line] : PARAM_NONE_CODE;
        sp_edit_kind[n] = code;
        if (ok(3))
            sp.type[n] = v[3];
        // The pharmacopoeia types need a resistivity or conductivity line.
        if (sp.type[n] >= SP_USP && (code > 11 || line >= SP_LINES))
            sp.type[n] = SP_OFF;
        break;
    }
    case OPT_SP_RANGE:
    case OPT_SP_RELAY: {
        uint8_t n = edit.id == OPT_SP_RANGE ? sp_item() : sp_selector();
        if (edit.id == OPT_SP_RANGE && ok(1))
            sp.range_alarm[n] = v[1];
        if (ok(3)) {
            sp.relay[n] = v[3];
            // Passes the relay on to the Relay Hold screen. The value for "none" may end up here;
            // that screen's load replaces it with 0.
            opt_relay_index = v[3];
        }
        break;
    }
    case OPT_RELAY_HOLD: {
        uint8_t r = clip(opt_relay_index, RELAY_COUNT, 0);
        bool alarm_relay = r == alarm_cfg_edit.relay;
        if (ok(0) && !alarm_relay)
            relay_cfg_edit.hold_mode[r] = v[0];
        if (ok(3))
            relay_cfg_edit.polarity[r] = v[3];
        // Must come after the polarity from field 3, which it overrides.
        if (alarm_relay && alarm_cfg_edit.enable[ALM_POWER_FAILURE] == OPT_YES)
            relay_cfg_edit.polarity[r] = RLY_INVERTED;  // energised while the power is there
        // The cleaning settings keep their own copy of the relay's resting state. It is taken
        // last, after the polarity is final.
        if (r == clean_cfg_edit.relay)
            clean_cfg_edit.relay_state = relay_cfg_edit.polarity[r];
        break;
    }
    case OPT_AUTORANGE_RELAY: {
        uint8_t o = ao_item();
        if (ok(0))
            ao.range_relay[o] = v[0];
        // Read again after the write, so the polarity goes to the newly chosen relay and not to
        // the former one.
        uint8_t r = ao.range_relay[o];
        if (r < RELAY_COUNT && ok(2))
            relay_cfg_edit.polarity[r] = v[2];
        break;
    }
    case OPT_CLEAN_STATE: {
        if (!ok(2))
            break;
        uint8_t r = clean_cfg_edit.relay;
        clean_cfg_edit.relay_state = v[2];
        if (r < RELAY_COUNT) {
            relay_cfg_edit.polarity[r] = v[2];
            // A cleaning relay cannot also serve the PID, so the PID gives it up here without a
            // question.
            opt_release_relay_from_pid(r);
        }
        break;
    }
    case OPT_ALARM_CLEAN:
        if (!ok(2))
            break;
        // opt_setup_choice decides the target, not field 0, so it has to match the choice on
        // screen by the time of the commit.
        if (opt_setup_choice == SETUP_ALARM) {
            alarm_cfg_edit.relay = v[2];
            if (v[2] < RELAY_COUNT)
                relay_cfg_edit.hold_mode[v[2]] = RLY_HOLD_LAST;
        } else {
            clean_cfg_edit.relay = v[2];
            // Alarm and cleaning never share a relay: cleaning wins and the alarm is left without
            // one. If both are "none" the assignment changes nothing.
            if (alarm_cfg_edit.relay == v[2])
                alarm_cfg_edit.relay = RELAY_NONE;
        }
        break;
    case OPT_ALARM_CONDITIONS: {
        uint8_t k = clip(opt_item_index, ALM_CONDITIONS, 0);
        if (ok(3))
            alarm_cfg_edit.enable[k] = v[3];
        uint8_t r = alarm_cfg_edit.relay;
        // The same rule as on the Relay Hold screen, applied here because the power failure
        // condition may just have been switched on.
        if (alarm_cfg_edit.enable[ALM_POWER_FAILURE] == OPT_YES && r < RELAY_COUNT)
            relay_cfg_edit.polarity[r] = RLY_INVERTED;
        break;
    }
    case OPT_AOUT_SOURCE: {
        uint8_t o = ao_item();
        if (ok(1))
            ao.source_line[o] = v[1];
        if (ok(3))
            ao.range[o] = v[3];
        // Checked after the new range is stored. Changing an output from 4-20 to 0-20 with alarm
        // choice 1 turns that choice into 0.
        if (ao.range[o] == RANGE_0_20 && ao.alarm_current[o] == ALARM_3_6_MA)
            ao.alarm_current[o] = 0;  // 3.6 mA is below a 0-20 range's zero
        break;
    }
    case OPT_AOUT_TYPE: {
        uint8_t o = ao_item();
        if (ok(1))
            ao.type[o] = v[1];
        if (ok(2) && !(v[2] == ALARM_3_6_MA && ao.range[o] == RANGE_0_20))
            ao.alarm_current[o] = v[2];
        break;
    }
    case OPT_AOUT_DECADES:
        if (ok(3))
            ao.decades[ao_item()] = v[3];
        break;
    case OPT_AOUT_HOLD:
        if (ok(2))
            ao.hold_mode[ao_item()] = v[2];
        break;
    case OPT_QUICK_LINE: {
        uint8_t line = ok(0) ? v[0] : quick_line();
        // Must precede quick_code, which looks up the parameter list through opt_selector. With
        // the old line the same index could give another code.
        opt_selector = line;
        DisplayConfig& lines = channel_cfg.display_cfg_edit;
        uint8_t code = quick_code(v[1]);
        // Pages and multiplier are reset only for a new parameter, so confirming the same one
        // keeps the line's other settings.
        if (code != lines.line_param[line]) {
            channel_cfg.line_pages_edit[line] = 0;
            lines.line_multiplier[line] = param_default_multiplier(code);
            lines.line_param[line] = code;
        }
        if (ok(2))
            opt_quick_answer = v[2];
        // Tests the remembered answer, not the field, so an out-of-range field repeats the
        // previous choice.
        if (opt_quick_answer == OPT_YES) {
            ao.source_line[line] = line;
            ao.type[line] = AO_NORMAL;
            ao.range[line] = 1;  // "4-20"
        } else {
            ao.source_line[line] = AO_LINE_NONE;
        }
        break;
    }
    case OPT_QUICK_SP: {
        uint8_t n = sp_selector();
        if (ok(3))
            sp.type[n] = v[3];
        // With "No", the type above is still stored, but the set point loses its source line.
        sp.source_line[n] = v[1] == OPT_YES && n < SP_LINES ? n : LINE_NONE;
        break;
    }
    case OPT_PID_DISPLAY:
        if (ok(2))
            pid_edit.display = pid_edit.control_mode == PID_MANUAL ? OPT_YES : v[2];
        break;
    case OPT_PID_RELAYS:
        // The pulse mode (field 1) is written by the PID Mode screen.
        if (ok(0))
            pid_edit.output_kind = v[0];
        if (ok(2))
            pid_edit.relay[0] = v[2];
        if (ok(3))
            pid_edit.relay[1] = v[3];
        break;
    case OPT_PID_AOUTS:
        if (ok(0))
            pid_edit.output_kind = v[0];
        if (ok(2))
            pid_edit.aout[0] = v[2];
        if (ok(3))
            pid_edit.aout[1] = v[3];
        break;
    case OPT_STOP_PID_RELAY: {
        int k = pid_relay_slot();
        if (k < 0 || k > 1)
            break;
        uint8_t r = pid_edit.relay[k];
        // "No" takes the relay from the PID and leaves the other owner as it was. "Yes" goes on
        // below and takes it from everyone else.
        if (v[3] != OPT_YES) {
            pid_edit.relay[k] = PID_RELAY_NONE;
            break;
        }
        // An empty side has nothing to claim. Without this stop, a "none" code could be compared
        // with the relays of the other functions.
        if (r >= RELAY_COUNT)
            break;
        // The relay becomes the PID's alone.
        if (alarm_cfg_edit.relay == r)
            alarm_cfg_edit.relay = RELAY_NONE;
        if (clean_cfg_edit.relay == r)
            clean_cfg_edit.relay = RELAY_NONE;
        for (uint8_t& s : sp.relay)
            if (s == r)
                s = RELAY_NONE;
        for (uint8_t& a : ao.range_relay)
            if (a == r)
                a = RELAY_NONE;
        break;
    }
    case OPT_STOP_PID_AOUT: {
        int k = pid_aout_slot();
        if (k < 0 || k > 1)
            break;
        uint8_t o = pid_edit.aout[k];
        if (v[3] != OPT_YES) {
            pid_edit.aout[k] = PID_AOUT_NONE;
            break;
        }
        // An output with no source line is already free and keeps its limits. Otherwise it is
        // detached and its span goes back to 0 to 100.
        if (o < AO_COUNT && ao.source_line[o] != AO_LINE_NONE) {
            ao.source_line[o] = AO_LINE_NONE;
            ao.maximum[o] = 100.0f;
            ao.minimum[o] = 0.0f;
        }
        break;
    }
    case OPT_STOP_AOUT_ON_PID: {
        uint8_t o = ao_item();
        // "Yes" ends the PID's use of the output, and "No" ends the output's own use by clearing
        // its source line. Either way a single user remains.
        if (v[3] == OPT_YES)
            opt_release_aout_from_pid(o);
        else
            ao.source_line[o] = AO_LINE_NONE;
        break;
    }
    case OPT_STOP_RELAY: {
        uint8_t r = conflict_relay;
        if (v[3] == OPT_YES) {
            // Both PID sides are cleared, even if only one held the disputed relay. The outputs
            // lose only the range relays equal to it.
            pid_edit.relay[0] = pid_edit.relay[1] = PID_RELAY_NONE;
            for (uint8_t& a : ao.range_relay)
                if (a == r)
                    a = RELAY_NONE;
            break;
        }
        // "No": the relay chosen on the screen that asked is dropped.
        if (opt_origin == OPT_SP_RANGE)
            sp.relay[sp_item()] = RELAY_NONE;
        else if (opt_origin == OPT_SP_RELAY)
            sp.relay[sp_selector()] = RELAY_NONE;
        else if (opt_origin == OPT_ALARM_CLEAN && opt_setup_choice == SETUP_ALARM)
            alarm_cfg_edit.relay = RELAY_NONE;
        else if (opt_origin == OPT_ALARM_CLEAN)
            clean_cfg_edit.relay = RELAY_NONE;
        break;
    }
    case OPT_STOP_AUTORANGE_RELAY:
        if (v[3] == OPT_YES)
            opt_release_owner(conflict_owner);
        else
            ao.range_relay[ao_item()] = RELAY_NONE;
        break;
    case OPT_PID_RELAY_HOLD:
        if (ok(2))
            pid_hold_edit.relay_hold = v[2];
        break;
    case OPT_PID_AOUT_HOLD:
        if (ok(2))
            pid_hold_edit.analog_hold = v[2];
        break;
    case OPT_PID_SIDES:
        if (ok(3))
            pid_edit.two_sided = v[3];
        break;
    default:  // Set Relays switches the relays while stepping; nothing to write
        break;
    }
}

// Expects the commit to have run, since most rules judge the edit copies. It is more than a
// lookup: it sets the origin, conflict owner, page and screen that the next step relies on.
EventCode opt_out_enter_rule(uint8_t id, int enter_result)
{
    bool field = enter_result == OPT_KEY_FIELD;
    const uint8_t* v = opt_edit.value;
    switch (id) {
    case OPT_SP_SOURCE:
        return field ? sp_type_rule(sp_item(), true) : EV_BACK_TO_MENU;
    case OPT_SP_RANGE:
        return sp_relay_rule(id, sp_item(), field);
    case OPT_SP_RELAY:
        return sp_relay_rule(id, sp_selector(), field);
    case OPT_RELAY_HOLD:
    case OPT_CLEAN_STATE:
        return field ? EV_SAVE_CHANGES : EV_BACK;
    case OPT_SET_RELAYS_14:
        return field ? EV_OPT_NEXT : EV_BACK_TO_MENU;
    case OPT_SET_RELAYS_56:
        return field ? EV_HOME : EV_OPT_PREV;
    case OPT_AUTORANGE_RELAY: {
        opt_origin = id;
        uint8_t o = ao_item();
        // The output itself is left out of the search, as it would otherwise be reported as the
        // owner of its own relay.
        uint8_t owner = cfg_relay_owner_except(ao_cfg_edit.range_relay[o], o);
        if (owner != CFG_OWNER_FREE) {
            // Kept for screen 52, which draws this owner and releases it on "Yes".
            conflict_owner = owner;
            return EV_OPT_SHOW_52;
        }
        if (field)
            return EV_AOUT_HOLD_MODE;
        page_below(PAGE_AOUT_MID);
        return EV_BACK;
    }
    case OPT_ALARM_CLEAN: {
        opt_origin = id;
        bool cleaning = opt_setup_choice == SETUP_CLEANING;
        uint8_t r = cleaning ? clean_cfg_edit.relay : alarm_cfg_edit.relay;
        if (field && cleaning && r >= RELAY_COUNT)
            return EV_SAVE_CHANGES;
        if (relay_used(r))
            return EV_OPT_SHOW_50;
        if (!field)
            return EV_BACK_TO_MENU;
        return cleaning ? EV_PG_CLEANING : EV_OPT_NEXT;
    }
    case OPT_ALARM_CONDITIONS:
        if (!field)
            return EV_OPT_PREV;
        return alarm_cfg_edit.relay >= RELAY_COUNT ? EV_SAVE_CHANGES : EV_PG_ALARM_RELAY;
    case OPT_AOUT_SOURCE:
        opt_origin = id;
        if (aout_on_pid(ao_item()))
            return EV_OPT_SHOW_48;
        return field ? EV_OPT_NEXT : EV_BACK_TO_MENU;
    case OPT_AOUT_TYPE:
        return field ? EV_PG_AOUT_RANGE : EV_OPT_PREV;
    case OPT_AOUT_DECADES:
        return field ? EV_AOUT_HOLD_MODE : EV_BACK;
    case OPT_QUICK_LINE: {
        opt_origin = id;
        uint8_t line = quick_line();
        if (aout_on_pid(line)) {
            // The conflict screen works on opt_item_index, while this screen uses opt_selector, so
            // the number is copied across.
            opt_item_index = line;  // the output screen 48 names
            return EV_OPT_SHOW_48;
        }
        if (field)
            return opt_quick_answer == OPT_YES ? EV_PG_AOUT_RANGE : EV_OPT38_SP_TYPE;
        // Reverses the way into Quick Setup: for the conductivity types it simply steps back, for
        // others the channel setup is shown again.
        uint8_t t = opt_edit_type(channel_edit.active_channel);
        if (t == 1 || t == 2 || t == SENSOR_COND_IND)
            return EV_BACK;
        return EV_PNP_NO;  // the channel setup, at its arrow
    }
    case OPT_QUICK_SP:
        if (field)
            return v[1] == OPT_YES ? sp_type_rule(sp_selector(), false) : EV_SAVE_CHANGES;
        opt_item_index = sp_selector();
        // With "No" the output range page was not part of the way here, so the line screen comes
        // directly before this one. With "Yes" that page is put back in between.
        if (opt_quick_answer != OPT_YES)
            return EV_OPT_PREV;
        opt_set_screen(OPT_QUICK_LINE);
        page_below(PAGE_AOUT_RANGE);
        return EV_BACK;
    case OPT_STOP_PID_RELAY: {
        if (!field)
            return EV_BACK;
        if (pid_relay_slot() == 0) {
            uint8_t second = pid_edit.relay[1];
            uint8_t owner = second < RELAY_COUNT ? cfg_relay_owner(second) : uint8_t{CFG_OWNER_FREE};
            if (owner != CFG_OWNER_FREE) {
                // Packs the next question. Relay index 2 with owner code 48 gives 48 + 8192 + 512
                // = 8752, which unpacks to relay 2, slot 1 and owner 48. The slot is now 1, so
                // this branch is not taken again and the questions end after side 2.
                opt_pid_conflict = static_cast<uint16_t>(owner + second * 4096 + 512);
                return EV_OPT46_STOP_PID_RELAY;
            }
        }
        return opt_last_key == OPT_LAST_ARROW ? EV_BACK_TO_MENU : EV_OPT53_PID_RELAY_HOLD;
    }
    case OPT_STOP_PID_AOUT: {
        if (!field)
            return EV_BACK;
        if (pid_aout_slot() == 0) {
            uint8_t second = pid_edit.aout[1];
            uint8_t owner = cfg_aout_owner(second);
            if (owner != CFG_OWNER_FREE) {
                // Here the output sits in the lowest four bits and the owner in the next four:
                // output index 1 with owner code 32 gives 1057. The 1024 marks side 2 and ends the
                // chain.
                opt_pid_conflict = static_cast<uint16_t>(owner + second + 1024);
                return EV_OPT47_STOP_PID_AOUT;
            }
        }
        if (opt_last_key == OPT_LAST_ARROW)
            return EV_BACK_TO_MENU;
        return pid_one_output() ? EV_OPT66_PID_SIDES : EV_OPT54_PID_AOUT_HOLD;
    }
    case OPT_STOP_AOUT_ON_PID:
        if (!field)
            return back_to_origin_resume();
        // field is the answer on this screen, while opt_last_key can still hold how the origin was
        // left. After ESC the user was on the way out, so the flow goes to saving and not to the
        // next screen.
        if (opt_last_key == OPT_LAST_ESC)
            return EV_SAVE_CHANGES;
        if (opt_last_key == OPT_LAST_ARROW)
            return EV_BACK;
        // The origin becomes the current record again, so the flow goes on from it and not from
        // the conflict screen.
        opt_set_screen(opt_origin);
        if (opt_origin == OPT_AOUT_SOURCE)
            return v[3] == OPT_YES ? EV_OPT_NEXT : EV_SAVE_CHANGES;
        // The range page follows only if the output was taken from the PID and Quick Setup was
        // told to use it. A "No" to either leads to the set point question.
        return v[3] != OPT_YES || opt_quick_answer != OPT_YES ? EV_OPT38_SP_TYPE : EV_PG_AOUT_RANGE;
    case OPT_STOP_RELAY:
        if (!field)
            return back_to_origin_resume();
        if (opt_last_key == OPT_LAST_ESC)
            return EV_SAVE_CHANGES;
        if (opt_last_key == OPT_LAST_ARROW) {
            // These two indicator screens have one before them, so the arrow goes there. Screen 55
            // is the first of its group and falls through to the menu.
            if (opt_origin == 56 || opt_origin == 57) {
                opt_set_screen(opt_origin);
                return EV_OPT_PREV;
            }
            return opt_origin == OPT_ALARM_CLEAN || opt_origin > 54 ? EV_BACK_TO_MENU : EV_BACK;
        }
        opt_set_screen(opt_origin);
        if (v[3] != OPT_YES)
            return EV_SAVE_CHANGES;
        if (opt_origin == OPT_ALARM_CLEAN && opt_setup_choice == SETUP_CLEANING)
            return EV_PG_CLEANING;
        // 57 is missing here on purpose of the flow: it is the last indicator screen and ends in
        // Save Changes below.
        if (opt_origin == OPT_ALARM_CLEAN || opt_origin == 55 || opt_origin == 56)
            return EV_OPT_NEXT;
        if (opt_origin == OPT_SP_RANGE)
            return sp_relay_page(sp_item());
        return EV_SAVE_CHANGES;
    case OPT_STOP_AUTORANGE_RELAY:
        if (!field)
            return back_to_origin_resume();
        return opt_last_key == OPT_LAST_ARROW ? EV_BACK : EV_AOUT_HOLD_MODE;
    case OPT_PID_RELAY_HOLD:
        if (field)
            return EV_SAVE_CHANGES;
        // Only if an option screen lies underneath does going back show one; then its record must
        // be the conflict screen's.
        if (state_below_is_option())
            opt_set_screen(OPT_STOP_PID_RELAY);
        return EV_BACK;
    case OPT_PID_AOUT_HOLD:
        if (field)
            return EV_SAVE_CHANGES;
        // Follows the way forward in reverse: the sides screen comes between only when a single
        // output is assigned.
        if (state_below_is_option())
            opt_set_screen(pid_one_output() ? OPT_PID_SIDES : OPT_STOP_PID_AOUT);
        return EV_BACK;
    case OPT_PID_SIDES:
        if (field)
            return opt_last_key == OPT_LAST_ARROW ? EV_BACK_TO_MENU : EV_OPT54_PID_AOUT_HOLD;
        if (state_below_is_option())
            opt_set_screen(OPT_STOP_PID_AOUT);
        return EV_BACK;
    default:  // 30, 43, 44, 45 and the rest
        return field ? EV_SAVE_CHANGES : EV_BACK_TO_MENU;
    }
}

// ---- stepping -----------------------------------------------------------------

int opt_out_highest(const OptionEdit& edit, int field)
{
    // The list length varies with the sensor type, so the limit is worked out on the spot; a list
    // of 12 gives 11. An empty list gives 0, and other fields answer -1.
    if (edit.id == OPT_QUICK_LINE && field == 1) {
        const ParamList& l = quick_list();
        return l.count ? l.count - 1 : 0;
    }
    return -1;
}

bool opt_out_not_offered(const OptionEdit& edit, int field, int v)
{
    switch (edit.id) {
    case OPT_ALARM_CONDITIONS:
        return field == 2 && !condition_offered(v);
    case OPT_AOUT_TYPE:
        // The counterpart of the check in the commit: stepping passes over the 3.6 mA choice while
        // the output's range is 0-20.
        return field == 2 && v == ALARM_3_6_MA && ao_cfg_edit.range[ao_item()] == RANGE_0_20;
    case OPT_QUICK_LINE:
        return field == 1 && quick_code_skipped(quick_code(v));
    default:
        return false;
    }
}

bool opt_out_locked(const OptionEdit& edit, int field)
{
    if (edit.id != OPT_RELAY_HOLD || opt_relay_index != alarm_cfg_edit.relay)
        return false;
    // The alarm relay keeps its hold mode, and stays inverted while the
    // power failure raises the alarm.
    return field == 0 || (field == 3 && alarm_cfg_edit.enable[ALM_POWER_FAILURE] == OPT_YES);
}

bool opt_out_item_stepped(OptionEdit& edit, int field)
{
    if (edit.id == OPT_AUTORANGE_RELAY && field == 0) {
        // Written at once, not on ENTER, because the polarity shown in field 2 belongs to the
        // relay in field 0 and is loaded through this entry.
        ao_cfg_edit.range_relay[ao_item()] = edit.value[0];
        return true;
    }
    return false;
}

void opt_out_stepped(OptionEdit& edit, int field)
{
    switch (edit.id) {
    case OPT_SET_RELAYS_14:
    case OPT_SET_RELAYS_56:
        // The test flag is raised before the relay is switched. The step acts on the real relay
        // immediately, with no commit in between.
        relay_test_active = 1;
        rly_set(set_relays_relay(edit.id, field), edit.value[field]);
        break;
    case OPT_SP_SOURCE:
        if (field == 1) {
            // Committing right away applies the source rules while still on the screen. If the new
            // line is neither resistivity nor conductivity, a pharmacopoeia type falls back to
            // "Off", so field 3 is read again and redrawn.
            opt_out_commit(edit);
            edit.value[3] = sp_cfg_edit.type[sp_item()];
            opt_draw_field(edit, 3, false);
        }
        break;
    case OPT_PID_DISPLAY:
        if (pid_edit.control_mode == PID_MANUAL)
            edit.value[2] = OPT_YES;
        break;
    default:
        break;
    }
}

void opt_out_shown(const OptionEdit& edit)
{
    if (edit.id != OPT_SET_RELAYS_14 && edit.id != OPT_SET_RELAYS_56)
        return;
    relay_test_active = 1;
    // Screen 17 starts at field 2 because its first two fields hold no relay. Starting at 0 would
    // address relay indices 2 and 3, which belong to screen 16.
    for (int f = edit.id == OPT_SET_RELAYS_14 ? 0 : 2; f < OPT_FIELDS; ++f)
        rly_set(set_relays_relay(edit.id, f), edit.value[f]);
}

// ---- drawing --------------------------------------------------------------------

void opt_out_draw_extras(uint8_t id, uint8_t lang)
{
    const OptionScreen& r = option_screens[id < OPT_SCREENS ? id : 0];
    switch (id) {
    case OPT_STOP_PID_AOUT:
        // The output index is stored from 0 and drawn from 1, while the owner digit is drawn as
        // stored: the word 1057 shows "2" in both places.
        draw_digit(11, r.value_x[lang][0], (opt_pid_conflict & 0xF) + 1);
        draw_digit(12, r.value_x[lang][2], (opt_pid_conflict >> 4) & 0xF);
        break;
    case OPT_STOP_RELAY:
        opt_draw_relay_conflict(r, lang, conflict_relay, relay_conflict_owner);
        break;
    case OPT_STOP_AUTORANGE_RELAY:
        opt_draw_relay_conflict(r, lang, ao_cfg_edit.range_relay[ao_item()], conflict_owner);
        break;
    default:
        break;
    }
}

bool opt_out_draw_own(const OptionEdit& edit, int field, bool blink)
{
    if (edit.id != OPT_QUICK_LINE || field != 1)
        return false;
    const OptionScreen& r = option_screens[OPT_QUICK_LINE];
    uint8_t lang = cfg_language();
    int x = r.value_x[lang][1];
    lcd_clear_rect(11, x, r.value_width[lang][1]);
    uint8_t code = quick_code(edit.value[1]);
    // A code past the name table is drawn as an empty text, so the cleared field stays blank.
    const char* name = code < PARAM_CODES ? param_names[code] : "";
    if (blink)
        lcd_draw_text_blinking(11, x, name);
    else
        lcd_draw_text(11, x, name);
    return true;
}
