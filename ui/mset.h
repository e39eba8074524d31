// Measurement settings and calibration edit screens: the temperature source
// of channel A with its fixed temperature (state 12), the live raw readings
// of "Verify Cal" (13), the direct entry of a channel's slopes and offsets
// ("Edit", states 20 and 40), the linear compensation coefficients of the
// lines (22), an analog output's hold mode with its fixed current (23) and
// Cal Compensation (38). All draw on rows 11 and 12 in key mode KM_NAV and
// write only edit copies, except Cal Compensation, which sets the
// calibration's compensation in RAM at once. Worker thread only.
#pragma once
#include <cstdint>

#include "services/types.h"

// ---- The text fields ----------------------------------------------------------

constexpr int MSET_FIELD_TEXT = 8;     // 7 characters and the zero byte
constexpr int32_t MSET_NO_POINT = 255; // a text without decimal point

// A number being edited character by character: its text, the character
// under the cursor and the index of its decimal point. The PID screens use
// the same fields.
struct CalEditField {
    char text[MSET_FIELD_TEXT];
    int32_t position;
    int32_t decimal;
};

// The decimal point rule: a '.' at position that is not already the
// decimal point becomes it, the previous point (if any) turning into '0',
// and the whole text is redrawn at (row, x). Anything else changes nothing.
void mset_field_set_point(CalEditField& field, int position, int row, int x);
// The number a text reads as (an optional '-', digits, one '.'; reading
// stops at anything else); has_digit tells whether any digit was read.
float mset_text_number(const char* text, bool& has_digit);

// ---- Temperature source ----------------------------------------------------------

constexpr uint8_t MSET_TS_SOURCE = 2;  // cursor on the source choice (or the fixed value)
constexpr uint8_t MSET_TS_ARROW = 20;  // cursor on the screen's own arrow
constexpr uint8_t MSET_TS_FIXED = 5;   // the "Fixed" choice

extern uint8_t mset_ts_cursor;

void mset_tempsrc_enter(uint8_t at_arrow);
// Key function of state 12: -1, EV_SAVE_CHANGES after ENTER on the choice or
// the fixed value, EV_BACK_TO_MENU after ENTER on the arrow.
int32_t mset_tempsrc_key(EventCode event);

// ---- Verify Cal -------------------------------------------------------------------

extern uint8_t mset_value_x;       // column of the number being edited (Verify: the channel letter)
extern uint8_t mset_verify_channel;

void mset_verify_enter(uint8_t channel, uint8_t at_arrow);
// Row 12: the channel's raw primary reading and its temperature input;
// re-arms the one-second refresh.
void mset_verify_draw(uint8_t channel);
// Key function of state 13: EV_VERIFY_TICK redraws, ENTER stops the
// refresh and gives EV_BACK_PAST_PROMPT.
int32_t mset_verify_key(EventCode event);

// ---- Calibration Edit ----------------------------------------------------------------

constexpr uint8_t MSET_EDIT_FIELDS = 4;
constexpr uint8_t MSET_EDIT_ARROW = 4;

extern uint8_t mset_edit_cursor;  // 0..3 a field, 4 the arrow
extern CalEditField mset_edit_fields[MSET_EDIT_FIELDS];

void mset_caledit_enter(uint8_t channel, uint8_t at_arrow);
// One value into its field (row 11 or 12, column 0 or 1) and drawn.
void mset_caledit_field(int row, int column, float value);
// The "Edit pH" variant of a row-11 field: 5 characters, the value limited
// to -9999..99999.
void mset_caledit_field_ph(int column, float value);
// Key function of states 20 and 40. ENTER refuses a cell constant below
// 1e-9, a zero sensor or temperature slope and a field without a number
// ("Invalid Value"), storing nothing; otherwise all four values go into the
// channel's calibration edit values.
int32_t mset_caledit_key(EventCode event, uint8_t channel);

// ---- Line compensation coefficients -------------------------------------------------------

extern uint8_t mset_comp_lines[4];
extern uint8_t mset_comp_count;
extern uint8_t mset_comp_page;
extern uint8_t mset_comp_cursor;

void mset_condcomp_enter(uint8_t page, uint8_t at_arrow);
// Key function of state 22.
int32_t mset_condcomp_key(EventCode event);

// ---- Analog output hold mode ------------------------------------------------------------

// Cursor of the hold screen: the output, the mode, the current's digits, the arrow.
constexpr uint8_t MSET_AH_OUTPUT = 0;
constexpr uint8_t MSET_AH_MODE = 2;
constexpr uint8_t MSET_AH_DIGITS = 4;
constexpr uint8_t MSET_AH_ARROW = 5;

extern uint8_t mset_ah_cursor;
extern uint8_t mset_ah_digit;  // digit position 0, 1, 3 of the current

void mset_aout_hold_enter(uint8_t output, uint8_t at_arrow);
// The fixed hold current with "mA" while "Fixed =" is chosen.
void mset_aout_fixed_draw(uint8_t output);
// Key function of states 23 and 41.
int32_t mset_aout_hold_key(EventCode event);

// ---- Cal Compensation -------------------------------------------------------------------

// Cursor of Cal Compensation: the mode, the coefficient's digits, the arrow.
constexpr uint8_t MSET_CC_MODE = 2;
constexpr uint8_t MSET_CC_DIGITS = 4;
constexpr uint8_t MSET_CC_ARROW = 5;
constexpr int MSET_CC_TEXT = 8;

extern float mset_cal_coeff_pct;   // the coefficient in %/°C while the screen is open
extern uint8_t mset_cc_cursor;     // MSET_CC_MODE, MSET_CC_DIGITS or MSET_CC_ARROW
extern uint8_t mset_cc_digit;      // digit position 0, 1, 3, 4 of the coefficient
extern char mset_cc_text[MSET_CC_TEXT];

// Draws the screen; at_arrow 1 with the cursor on the page arrow.
void mset_calcomp_enter(uint8_t at_arrow);
// The coefficient c (%/°C) for the linear modes, with "=" and "%/@C".
void mset_calcomp_draw(float c);
// Key function of state 38: -1, EV_OPEN_CAL_TYPE after ENTER on a field,
// EV_BACK after ENTER on the arrow.
int32_t mset_calcomp_key(EventCode event);
