// Option screens: the generic option-list editor of screen state 7 over the
// option-screen table (data/option_screens.h), and per screen what it loads
// from the edit copies, what ENTER writes back and where ENTER leads.
//
// Only the edit copies change here; the live settings change when "Save
// Changes" is answered with a Yes. Worker thread only.
#pragma once
#include <cstdint>

#include "data/option_screens.h"
#include "services/types.h"

constexpr uint8_t OPT_ARROW = 4;  // cursor position of the page arrow

// Option screens by id (their records in option_screens).
enum : uint8_t {
    OPT_SP_SOURCE = 0,
    OPT_SP_RANGE = 1,
    OPT_SP_RELAY = 2,
    OPT_RELAY_HOLD = 3,
    OPT_DISPLAY_LINES = 4,
    OPT_ERROR_DISPLAY = 5,
    OPT_RESOLUTION = 6,
    OPT_AVERAGING_AB = 7,
    OPT_AVERAGING_CD = 8,
    OPT_COMP_AB = 9,
    OPT_COMP_CD = 10,
    OPT_TEMP_SOURCE = 11,
    OPT_PH_BUFFER = 13,
    OPT_RESET = 14,
    OPT_LANGUAGE = 15,
    OPT_SET_RELAYS_14 = 16,
    OPT_SET_RELAYS_56 = 17,
    OPT_AUTORANGE_RELAY = 18,
    OPT_CLEAN_STATE = 19,
    OPT_ALARM_CLEAN = 20,
    OPT_ALARM_CONDITIONS = 21,
    OPT_HOLD_OUTPUTS = 22,
    OPT_RESET_SYSTEM_Q = 23,
    OPT_RESET_METER_Q = 24,
    OPT_RESET_ANALOG_Q = 25,
    OPT_UNLOCK = 26,
    OPT_AOUT_SOURCE = 27,
    OPT_AOUT_TYPE = 28,
    OPT_AOUT_DECADES = 29,
    OPT_AOUT_HOLD = 30,
    OPT_CAL_TYPE_PH = 31,
    OPT_CAL_TYPE_TEMP = 32,
    OPT_CAL_TYPE_RES = 33,
    OPT_CAL_TYPE_O2 = 34,
    OPT_CAL_TYPE_O3 = 35,
    OPT_QUICK_LINE = 37,
    OPT_QUICK_SP = 38,
    OPT_LOCKS_1 = 39,
    OPT_LOCKS_2 = 40,
    OPT_LOCKS_3 = 41,
    OPT_BACKLIGHT = 42,
    OPT_PID_DISPLAY = 43,
    OPT_PID_RELAYS = 44,
    OPT_PID_AOUTS = 45,
    OPT_STOP_PID_RELAY = 46,
    OPT_STOP_PID_AOUT = 47,
    OPT_STOP_AOUT_ON_PID = 48,
    OPT_USB_HOLD = 49,
    OPT_STOP_RELAY = 50,
    OPT_CAL_COMP = 51,
    OPT_STOP_AUTORANGE_RELAY = 52,
    OPT_PID_RELAY_HOLD = 53,
    OPT_PID_AOUT_HOLD = 54,
    OPT_MON_LIFETIME = 55,
    OPT_MON_MAINT = 56,
    OPT_MON_ADAPT = 57,
    OPT_LIMIT_AUTOCLAVE = 60,
    OPT_CHANNEL_SETUP = 61,
    OPT_DISPLAY_MONITOR = 62,
    OPT_PID_SIDES = 66,
    OPT_CAL_TYPE_O2OPT = 68,
    OPT_CAL_LIMIT = 69,
    OPT_CAL_INFO = 73,
    OPT_SI_UNITS = 74,
    OPT_PROCESS_STRESS = 75,
};

// Results of opt_key.
constexpr int OPT_KEY_STAY = -1;
constexpr int OPT_KEY_ARROW = 0;  // ENTER on the page arrow
constexpr int OPT_KEY_FIELD = 2;  // ENTER on a field

// opt_last_key values read by the conflict screens.
constexpr uint8_t OPT_LAST_FIELD = 4;
constexpr uint8_t OPT_LAST_ARROW = 34;
constexpr uint8_t OPT_LAST_ESC = 172;

// The opening code of a screen that nothing opens (yet).
constexpr uint32_t OPT_CODE_NONE = 0xFFFFFFFFu;

// The shown screen: its id, the choice index of fields 0..3 and the cursor
// (0..3 a field, 4 the page arrow).
struct OptionEdit {
    uint8_t id;
    uint8_t value[OPT_FIELDS];
    uint8_t cursor;
};

extern OptionEdit opt_edit;
extern const OptionScreen* opt_screen;
// The item a multi-item screen shows (set point, output, digital input...).
extern uint8_t opt_item_index;
// The screen that raised a conflict screen, and the last ENTER (or ESC).
extern uint8_t opt_origin;
extern uint8_t opt_last_key;
// Second item selector (line or set point number) and the alarm/cleaning
// chooser.
extern uint8_t opt_selector;
extern uint8_t opt_setup_choice;
extern uint8_t opt_relay_index;
// The PID conflict word: bits 0..7 the owner code of the relay, 8..11 the
// PID relay slot + 1, 12..15 the relay. Set by the PID Mode screen and by the
// conflict screen when it checks the second PID relay.
extern uint16_t opt_pid_conflict;

// The opening code of every screen, by id (OPT_CODE_NONE: not opened by a
// code); ui_enter_screen looks ui_page_code up here.
extern const uint32_t option_screen_codes[OPT_SCREENS];

// ---- The editor -----------------------------------------------------------

// Shows screen id: key mode navigation, rows 11 and 12 redrawn with the
// labels, values (loaded by opt_load) and the page arrow; the cursor on the
// first field, or on the arrow with at_arrow 1. An id past the table shows
// nothing and returns EV_BACK; otherwise -1.
int32_t opt_show(uint8_t id, uint8_t at_arrow);
// opt_screen and opt_edit's id := the record of id, which a resume shows
// again (ids past the table are ignored).
void opt_set_screen(uint8_t id);
// Fills opt_edit's values from the edit copies.
void opt_load(uint8_t id);
// One key: UP/DOWN step the field under the cursor, MENU/CAL move the
// cursor; ENTER returns OPT_KEY_ARROW or OPT_KEY_FIELD, anything else -1.
int opt_key(EventCode event, OptionEdit& edit);
// The value of a field drawn as the screen draws it, blinking or plain
// (screens that combine an option screen with a page move their own cursor).
void opt_draw_field(const OptionEdit& edit, int field, bool blink);
// Writes the values back into the edit copies. A value beyond its choice
// count (an unrepaired stored value shown as the last choice) is written
// only once it has been stepped.
void opt_commit(const OptionEdit& edit);
// Where ENTER leads from screen id (enter_result from opt_key).
EventCode opt_enter_rule(uint8_t id, int enter_result);
// The key function of screen state 7.
int32_t opt_screen_key(EventCode event);

// ---- Small operations -------------------------------------------------------

// Text group of a field's label.
uint8_t opt_label_group(uint8_t id, uint8_t field);
// The first field with a choice group; OPT_ARROW when the screen has none.
uint8_t opt_first_field(const OptionScreen& record);
// Position of value in list (length when absent).
uint8_t opt_index_of(const uint8_t* list, uint8_t length, uint8_t value);
// True when the value under the cursor is the cleaning relay on a relay
// field of screens 1, 2, 20 (alarm chosen), 55..60; relay "_" (none) is
// never stepped over.
bool opt_skip_clean_relay(const OptionScreen& record, const OptionEdit& edit);
// The text of a relay owner on the conflict screens (owner codes 16..176);
// false for a code without one. at_x0: the text replaces "on" at x 0.
bool opt_owner_text(uint8_t owner, uint8_t& group, uint8_t& item, bool& at_x0);
// "#" and the relay on row 11, the owner's text on row 12: the relay
// conflict screens.
void opt_draw_relay_conflict(const OptionScreen& r, uint8_t lang, uint8_t relay, uint8_t owner);
// The value of a field is one of its screen's choices.
bool opt_in_range(const OptionEdit& edit, int field);
// The sensor type of a channel in the channel edit copy.
uint8_t opt_edit_type(uint8_t channel);
// Owner code and relay of the PID conflict word.
uint8_t opt_pid_conflict_owner(uint16_t word);
uint8_t opt_pid_conflict_relay(uint16_t word);
