// PID setup screens: Mode (state 34: output kind, pulse mode, the two side
// outputs and the pulse number or the output ranges), Tune (35: input line,
// gain, reset and rate time), the corner points (36 and 37) and the manual
// output stepped on the measurement screen. The screens edit pid_edit, which
// "Save Changes" commits; the manual output goes to the controller at once.
// Worker thread only.
#pragma once
#include <cstdint>

#include "outputs/pid.h"
#include "services/types.h"
#include "ui/mset.h"

// ---- Mode -----------------------------------------------------------------------

// Cursor of the Mode screen.
enum : uint8_t {
    PIDUI_KIND = 0,
    PIDUI_PULSE = 1,
    PIDUI_SIDE1 = 2,
    PIDUI_SIDE2 = 3,
    PIDUI_ROW12 = 4,   // relays: the pulse number; analog: side 1's range
    PIDUI_RANGE2 = 5,  // analog: side 2's range
    PIDUI_ARROW = 6,
};

constexpr float PIDUI_PULSE_LENGTH_MIN = 1.0f;
constexpr float PIDUI_PULSE_LENGTH_MAX = 600.0f;
constexpr float PIDUI_PULSE_FREQ_MAX = 180.0f;
constexpr float PIDUI_GAIN_MAX = 20.0f;

extern uint8_t pidui_cursor;
extern uint8_t pidui_digit;        // digit of the pulse number, 0..2
extern CalEditField pidui_number;  // the pulse length or frequency, three digits

// Draws the Mode screen; at_arrow 1 (a re-enter) with the cursor on the arrow.
void pidui_mode_enter(uint8_t at_arrow);
// Key function of state 34. ENTER corrects the pulse number into its range
// (and stays), checks the side outputs' owners (0x1030, 0x1031 with the
// conflict word set) and leads on to the hold screens (0x1044, 0x1045,
// 0x104E) or, from the arrow, back to the list.
int32_t pidui_mode_key(EventCode event);

// ---- Tune -----------------------------------------------------------------------

// Items of the Tune screen: the input letter, gain, Tr, Td, the arrow.
enum : uint8_t { PIDUI_T_LINE = 0, PIDUI_T_GAIN = 1, PIDUI_T_TR = 2, PIDUI_T_TD = 3, PIDUI_T_ARROW = 4 };

extern uint8_t pidui_tune_item;
extern CalEditField pidui_tune_fields[3];  // gain, Tr, Td

void pidui_tune_enter(uint8_t at_arrow);
// Key function of state 35: a gain above 20 becomes 20 and the screen stays;
// otherwise 0xFF0 from the arrow, else 0x1032 (the set point page).
int32_t pidui_tune_key(EventCode event);

// ---- Corner points ----------------------------------------------------------------

// Items: low x, low y, high x, high y, the arrow.
enum : uint8_t { PIDUI_C_LOW_X = 0, PIDUI_C_LOW_Y = 1, PIDUI_C_HIGH_X = 2, PIDUI_C_HIGH_Y = 3, PIDUI_C_ARROW = 4 };

extern uint8_t pidui_corner_item;
extern CalEditField pidui_corner_fields[4];
extern uint8_t pidui_corner_unit[2];  // unit index of the low and high x (75: no unit)

// The error of the straight line at a corner's x: low (side 0) from set
// point - dead band (0) to the low limit (1), high (side 1) from set point +
// dead band (0) to the high limit (-1), of the setup given. The corner
// screens and the set point and limit pages use it alike.
float pidui_linear_y(const PidConfig& setup, uint8_t side, float x);

// Variant 1 (state 36, after the text-unit limits page) or 0 (state 37).
void pidui_corner_enter(uint8_t variant, uint8_t at_arrow);
// Key function of states 36 and 37: ENTER resets a y beyond its linear
// value (and stays on it); otherwise 0xFF4, or 0xFF5 from the arrow.
int32_t pidui_corner_key(EventCode event, uint8_t variant);

// ---- Manual output ----------------------------------------------------------------

extern uint8_t pidui_repeats;  // repeats of the held key so far

// A key of the measurement screen while the PID is in Manual: UP and the
// down event step the manual output by 0.2 %, held keys by 0.2, 2 and 10 %
// as the repeats go on, within the limits of the sides set. -1 for the
// handled events; 0x103B while held or for any other event.
int32_t pidui_manual_key(EventCode event);
