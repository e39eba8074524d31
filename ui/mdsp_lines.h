// Measurement line assignment screen: the parameter and unit multiplier of
// lines a, b (then c, d) chosen from the list of the edited channel's sensor.
// Worker thread only; edits the channel group's edit copy and nothing else.
#pragma once
#include <cstdint>

#include "services/types.h"

// Cursor positions: the parameter and multiplier of row 1 and row 2, and
// the page arrow (the channel positions 0 and 3 are never visited).
enum LineCursor : uint8_t {
    LC_PARAM_1 = 1,
    LC_MULT_1 = 2,
    LC_PARAM_2 = 4,
    LC_MULT_2 = 5,
    LC_ARROW = 20,
};

struct LineEditRow {
    uint8_t channel;
    uint8_t param_index;  // position in the channel's parameter list
    uint8_t multiplier;   // UnitMultiplier
};

// The two rows of a page, the cursor and the multiplier positions within
// the rows' class lists (bytes 0 and 1 are rows 1 and 2; 2 and 3 are kept
// as the page's stored bytes).
struct LineEdit {
    LineEditRow row[2];
    uint8_t cursor;
    uint8_t mult_pos[4];
};

// The record of the page shown (lines a, b in key mode 2; c, d in 3).
extern LineEdit mdsp_lines;

// Fills the record of a page from the edit copy.
void mdsp_lines_load(uint8_t page);
// Draws a page on rows 11 and 12 with the cursor on row 1's parameter, or
// with at_arrow on the blinking page arrow; key mode 2 (a, b) or 3 (c, d).
void mdsp_lines_enter(uint8_t page, uint8_t at_arrow);
// The key function of the line setup state: -1 or a result event.
int32_t mdsp_lines_key(EventCode event);

// The parameter of the cursor's row and its class's default multiplier,
// which it returns.
uint8_t mdsp_lines_draw_param(uint8_t cursor, uint8_t code, bool highlighted);
// The multiplier of the cursor's row, blinking.
void mdsp_lines_draw_mult(uint8_t cursor, uint8_t multiplier);
// The field under the cursor: arrow, parameter name or multiplier.
void mdsp_lines_draw_field(const LineEdit& record, bool highlighted);
// After a value change: a new parameter redraws its row and takes its class
// default multiplier; a new multiplier is redrawn.
void mdsp_lines_changed(LineEdit& record);
