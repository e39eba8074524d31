// Parameter pages: the page engine of screen state 8 over the page table
// (data/param_pages.h), the field editors, ENTER with its storing into the
// edit copies, the three password pages and the two kinds of message box.
//
// Values typed on a page reach only the edit copies; the live settings
// change when "Save Changes" is answered with a Yes. A page whose settings
// group is not part of the firmware has no opening code and stores nothing;
// the output and measurement groups' pages are in ui/npg_pages.h.
// Worker thread only.
#pragma once
#include <cstdint>

#include "data/param_pages.h"
#include "services/types.h"

constexpr int NPG_TEXT_LEN = 16;            // a field's text, with its zero byte
constexpr int32_t NPG_CURSOR_ITEM = -1;     // the item or choice selector
constexpr int32_t NPG_CURSOR_ARROW = 20;    // the page arrow
constexpr int32_t NPG_NO_POINT = 255;       // a text without decimal point
constexpr int32_t NPG_NO_UNIT_INDEX = 75;   // a field without unit
constexpr int NPG_ARROW_X = 138;            // column of the page arrow on row 12

// Pages by number (their records in param_pages).
enum : uint8_t {
    PG_RELAY = 0,
    PG_ALARM_RELAY = 1,
    PG_STC_AB = 2,
    PG_IP_STC = 3,
    PG_CLEANING = 4,
    PG_PRESSURE = 5,
    PG_SALINITY = 6,
    PG_FIXED_TEMP = 7,
    PG_PASSWORD = 8,
    PG_NEW_PASSWORD = 9,
    PG_REPEAT_PASSWORD = 10,
    PG_AOUT_TEST = 11,
    PG_UNLOCK = 12,
    PG_SP_HIGH_LOW = 13,
    PG_AOUT_RANGE = 14,
    PG_AOUT_MID = 15,
    PG_SP_LIMIT = 16,
    PG_SP_MARGIN = 17,
    PG_STC_REF = 18,
    PG_NAMES = 19,
    PG_SERVICE = 20,
    PG_USB_RATE = 21,
    PG_PID_SET_POINT = 24,
    PG_PID_LIMITS = 25,
    PG_PID_LIMITS_TEXT = 26,
    PG_SP_OFF = 27,
    PG_DATE_TIME = 28,
    PG_MAINT = 29,
    PG_MAINT_INT = 30,
    PG_CIP = 31,
    PG_SIP = 32,
    PG_AUTOCLAVE = 33,
    PG_ADAPT = 34,
    PG_TRANSFER = 35,
    PG_RELAY_ABS = 36,
    PG_CONC_UNIT = 37,
    PG_CONC_POINTS = 38,
    PG_CONC = 39,
    PG_CONC_TEMP = 40,
    PG_CONC_COND = 41,
};

// One edit field: the characters being edited, a scratch cursor, the
// position of its decimal point and the unit chosen for it.
struct NumField {
    char text[NPG_TEXT_LEN];
    int32_t scratch;
    int32_t point;
    int32_t unit_index;
};

// Editor results, handed to the ENTER processing.
constexpr int NPG_STAY = -1;
constexpr int NPG_ARROW = 0;            // ENTER on the page arrow
constexpr int NPG_ACCEPTED = 2;         // ENTER on a field, values accepted
constexpr int NPG_BAD_INTERVAL = 3;     // "Invalid Interval"
constexpr int NPG_BAD_CLEAN_TIME = 4;   // "Invalid Clean Time"
constexpr int NPG_BAD_DATE = 5;         // "Invalid Date&Time"
constexpr int NPG_BAD_VALUE = 6;        // "Invalid Value"
constexpr int NPG_CORRECTED = 255;      // a value was set to its limit; the page stays

// The password action of pages 8 to 10 (text group 62).
enum : uint8_t { NPG_PW_ADMIN = 0, NPG_PW_OPERATOR = 1, NPG_PW_CONFIGURE = 2 };

// Engine state. npg_page is the shown page, or the page to show again when
// the state below is resumed. npg_cursor: -1 the selector, 0 .. length - 1 a
// character, length the choice after the digits, 20 the arrow.
extern NumField npg_fields[2];
extern const ParamPage* npg_page;
extern int32_t npg_cursor;
extern uint8_t npg_field;
extern uint8_t npg_seq_index;
extern uint8_t npg_aout_numbers[2];
extern uint8_t npg_choice[2];
extern uint8_t npg_pw_action;
extern uint8_t npg_sp_type;
// The repetition typed on page 10, compared with the new password.
extern uint32_t npg_pw_repeat;
// The rows of the concentration table pages, kept between visits: page 39
// shows concentrations 2 conc_row and 2 conc_row + 1, pages 40 and 41 the
// temperature point temp_row, page 41 the conductivities 1 + 2 cond_row and
// 2 + 2 cond_row of that point.
extern uint8_t conc_row;
extern uint8_t temp_row;
extern uint8_t cond_row;

// ---- The table -------------------------------------------------------------

// Index of an opening code in page_open_codes; NPG_PAGES when no page has it
// (code 0 included: it marks pages without a code).
uint8_t npg_page_index(uint32_t code);
// Text group of a page's labels.
uint8_t npg_label_group(uint8_t page);
// Columns per language that several pages share: the set point or output
// number after "SP", the set point type after it, the Yes/No switch of
// page 18.
int npg_item_x(uint8_t language);
int npg_type_x(uint8_t language);
int npg_switch_x(uint8_t language);
// The positions of the cursor sequence of pages 11, 13 to 17 and 24 to 27
// (count 0 for the other pages).
struct NpgSeqStep {
    int8_t cursor;
    uint8_t field;
};
int npg_seq_count(uint8_t page);
NpgSeqStep npg_seq_step(uint8_t page, int index);

// ---- The engine ------------------------------------------------------------

// The enter function of states 8 and 3. State 8: the page of index
// (npg_show with the cursor on the first field). State 3: the calibration
// point entry of kind index. An index past its table (42 pages, 27 kinds)
// or another state draws nothing and returns EV_BACK; otherwise -1.
int32_t npg_enter(uint8_t state, uint8_t index);
// Draws a page: labels, values from the edit copies, the arrow (blinking
// with at_arrow 1, the cursor then on it).
void npg_show(uint8_t page, uint8_t at_arrow);
// The values a page opens with, from the edit copies (0 when the page's
// settings group is not part of the firmware).
void npg_page_values(uint8_t page, float values[2]);
// The decimals a value opens with in a field: none in an integer field or
// from 1000 on, else as many as fit the field's length less two (one for
// the pages with a fixed tenth).
int npg_field_decimals(uint8_t page, uint8_t field, float value);
// The text of a value in a field of length characters: fmt_number with the
// integer digits (255 free) and decimals, a '.' appended when shorter than
// the field; a value whose text is longer than the field (or than a field's
// text can hold) becomes '*' of the field's width. The decimal point
// position is set; the scratch cursor cleared.
void npg_format_field(float value, int int_digits, int decimals, int length, NumField& field);
// The formatted value drawn at x on the row of field, with the page's
// cursor marks.
void npg_draw_field(uint8_t field, int x, float value, int int_digits, int decimals, uint32_t exp_flag,
                    NumField& out);
// "YY-MM-DD" and "HH:MM:SS".
void npg_date_text(const DateTime& d, char out[9]);
void npg_time_text(const DateTime& d, char out[9]);
// Page 28's two texts back into the date (no range check).
void npg_parse_date_time(DateTime& d);
// The number a field's text reads as: sign, digits and point; a field still
// showing '*' (its value did not fit) reads as the value it opened with.
float npg_field_value(uint8_t field);
// A field's text (at most cap characters) shows '*': its value did not fit.
bool npg_text_has_star(const char* text, int cap);
// The blinking field off, its text shown.
void npg_blink_off();
// One digit (0..9) at x on row, blinking or plain.
void npg_draw_digit(int row, int x, int digit, bool blink);

// ---- The editors -------------------------------------------------------------

// One event on the shown page through its editor; values receive the two
// field values on ENTER. Returns an editor result.
int npg_key_dispatch(EventCode event, float values[2]);
int npg_key_numeric(EventCode event, float values[2]);
int npg_key_password(EventCode event, float values[2]);
int npg_key_text(EventCode event, float values[2]);

// Character stepping: a numeric field character of the shown page (the
// cycle starts at '-' where a sign may be typed, else '.' in a decimal and
// '0' in an integer field), a name character (' ', '0'..'9', 'A'..'Z') and a
// text character (' ' to 'z').
void npg_step_field_char(int position, uint8_t field, bool up);
// The same, and the field's decimal point forgotten once its character is
// no longer a '.'.
void npg_step_number_char(int position, uint8_t field, bool up);
char npg_step_name_char(char c, bool up);
char npg_step_text_char(char c, bool up);
// A '.' at position becomes the field's decimal point, an earlier point
// turning into '0'; the text is redrawn at x of row.
void npg_set_decimal_pos(NumField& field, int position, int row, int x);
// npg_cursor and npg_field from npg_seq_index.
void npg_seq_cursor();

// ---- ENTER, storing and boxes ------------------------------------------------

// The key function of state 8.
int32_t npg_screen_key(EventCode event);
// Stores the values of a page into the edit copies (state is always 8).
void npg_apply(uint8_t state, uint8_t page, const float values[2]);
// Pages 29, 30 and 34: the maintenance and adaptive calibration intervals
// within their limits; true for every other page.
bool npg_values_in_limits(uint8_t page, const float values[2]);
// An error text of group 40 over "Press ENTER to Continue"; ENTER then
// re-enters the page.
void npg_msg_error(uint8_t item);
// A two-row message of group 90 (items item and item + 1), the same way.
void npg_msg_box(uint8_t item);

// ---- The concentration table pages (over conc_table_edit) --------------------

// The page shows one field, on row 12: page 37; page 39 on its last row
// with an odd number of concentrations; page 41 on its last row with an
// even number.
bool npg_single_field(uint8_t page);
// The last row of page 39 and of page 41, the last temperature point.
bool npg_conc_last_row();
bool npg_cond_last_row();
bool npg_temp_last_row();
// The checks before the table can be saved: every concentration above the
// one before by more than 0.0001; temperature point i above point i - 1 by
// more than 0.0001; the conductivities of the first temperature point
// strictly rising or strictly falling, every step beyond 1e-9 S/cm (equal
// first two fail); those of point i stepping the same way, beyond 1e-9,
// so that every column the reading interpolates stays strictly monotonic.
bool npg_conc_rising();
bool npg_temp_rising(uint8_t i);
bool npg_cond_monotonic_first();
bool npg_cond_row_monotonic(uint8_t i);

// ---- Units of the scaled fields -----------------------------------------------

// Unit codes 0..12: "M" "K" "_" "m" micro "n", "ppk" "ppm" "ppb" "ppt", and
// three without text. A value in base units is the shown value times the
// code's multiplier. 75: no unit.
constexpr int NPG_UNIT_CODES = 13;
constexpr int NPG_UNIT_SETS = 13;
constexpr uint8_t NPG_UNIT_NONE = 75;
// Multiplier and text of a unit code (1 and "" for a code past the table).
float npg_unit_multiplier(uint8_t code);
const char* npg_unit_text(uint8_t code);
// The unit set of a ParamCode (set 6, the single unit without text, for
// every code not listed and for codes past 75), its size and the unit code
// at a position (NPG_UNIT_NONE outside the set).
uint8_t npg_unit_set(uint8_t param);
int npg_unit_count(uint8_t param);
uint8_t npg_unit_code(uint8_t param, int32_t index);
// A value in the unit its measurement line's quantity autoranges to (edit
// copy of the display configuration); code receives the unit code, always
// one of the quantity's set, or NPG_UNIT_NONE with the value unchanged (line
// 4, none, or a quantity without autorange). A routine's prefix that the set
// does not offer becomes the set's nearest unit, the value rescaled to it.
float npg_autoscale_kind(float value, uint8_t line, uint8_t& code);
// A conductivity (S/cm) for pages 40 and 41 in the prefix it shows with:
// 0 " " (x 1), 1 "m" (x 0.001), 2 micro (x 1e-6); a negative value shows 0.
float npg_autoscale_prefix(float value, uint8_t& prefix);
// The position of a unit code in the ParamCode's set; NPG_NO_UNIT_INDEX
// when the set does not hold it.
int32_t npg_unit_find(uint8_t param, uint8_t code);
// UP (EV_UP, EV_UP_HELD) one unit on, wrapping to the first; DOWN one back,
// wrapping to the last. An index outside the set (no unit) stays.
void npg_unit_step(EventCode event, uint8_t param, int32_t& index);
// values[field] := the number of a field's text (at most NPG_TEXT_LEN
// characters) times the multiplier of the unit at index, and 1000 more for
// the quantities 19, 20, 28 and 39; read plain when index is not a position
// of the set (NPG_NO_UNIT_INDEX among them).
void npg_parse_scaled(uint8_t field, uint8_t param, int32_t index, const char* text, float values[2]);
// The quantity's unit is a text ("ppm" and the like) rather than a prefix.
bool npg_kind_has_text_unit(uint8_t param);
