// The measurement screen: four measurement lines with autoranged units and
// over/under-range marks, and the autorange routines other screens share.
#pragma once
#include <cstdint>

#include "settings/chcfg.h"

constexpr int PARAM_CODES = 76;

// Short unit name of every ParamCode, as the measurement lines show it.
extern const char* const param_names[PARAM_CODES];

// Draws the lines of the record: mode 0 lines a and b only, 1 all four,
// 2 all four with the PID output on row 12.
void mdsp_main_refresh(const DisplayConfig& record, uint8_t mode, bool messages_pending);
// The same over the live record (the state machine's refresh).
void mdsp_main_refresh_live(uint8_t mode, bool messages_pending);

float mdsp_autorange_small(float value, uint8_t& prefix, int flag);
float mdsp_autorange_milli(float value, uint8_t& prefix, int flag);
float mdsp_autorange_large(float value, uint8_t& prefix, int flag, int kind);
float mdsp_autorange_conc(float value, uint8_t& prefix, int flag);
float mdsp_autorange_conc_fine(float value, uint8_t& prefix, int flag);
float mdsp_autorange_signed_milli(float value, uint8_t& prefix, int flag);
float mdsp_autorange_signed_full(float value, uint8_t& prefix, int flag);
float mdsp_autorange_signed_kind(float value, uint8_t& prefix, int flag, int kind);

void mdsp_draw_line_unit(uint8_t param, uint8_t multiplier, uint8_t prefix, int line, int mark);
// A monitoring indicator of the digital sensor on line c (line 0, row 11) or
// d (1, row 12): its label and its remaining days. Indicator 0 lifetime,
// 1 time to maintenance, 2 adaptive calibration timer, 3 operating days.
void mdsp_draw_life_line(uint8_t channel, uint8_t indicator, int line);
// The inductive cell's zero check of a channel: raises or clears its zero
// warnings from the stored zero.
void mdsp_cond_zero_check(uint8_t channel);

// The decimals a line shows for a value at a resolution (4 = Auto).
int mdsp_line_decimals(float value, uint8_t resolution, uint8_t param);

// Position of a code in the parameter list of a sensor type, or the list's
// length when the list does not offer it.
uint8_t mdsp_param_index(uint8_t sensor_type, uint8_t code);
// The name a parameter list shows for a code (longer than its unit where
// two codes share one); a code above 75 gives the name of 75, "----".
const char* mdsp_param_long_name(uint8_t code);
// The long name on a text row from x, in the 60 columns up to the line
// setup's bracket, highlighted (the blinking field) or plain.
void mdsp_draw_param_name(int row, int x, uint8_t code, bool highlighted);
