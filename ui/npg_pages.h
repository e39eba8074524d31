// Parameter pages of the output and measurement groups: what each opens with
// from the edit copies, how it stores on ENTER, where its accepted ENTER
// leads, the scaled fields of the set point, output and PID pages with their
// units, and the editors of the test currents and the STC reference page.
//
// Pages: relays (0, 36), alarm relay (1), pH STC, IP and reference (2, 3,
// 18), cleaning (4), pressures (5), salinity and humidity (6), test currents
// (11), set points (13, 16, 17, 27), output range (14, 15), PID set point and
// limits (24 to 26). Worker thread only.
#pragma once
#include <cstdint>

#include "services/types.h"
#include "ui/npg.h"

// The channel whose pH and oxygen settings pages 2 (its own pair aside), 3,
// 5, 6 and 18 edit: the active channel (A when none is).
uint8_t npg_channel();
// The measurement line of a scaled page: the set point's source line
// (13, 16, 17, 27, 36), the output's (14, 15) or the PID input (24 to 26);
// 4 for any other page.
uint8_t npg_page_line(uint8_t page);
// The ParamCode of that line in the edited display record; 75 for line 4.
uint8_t npg_page_param(uint8_t page);

// Opening values of the pages of this module into values (with the edit
// copy repairs the pages make on opening); false for any other page.
bool npg_pages_values(uint8_t page, float values[2]);
// Stores a page's values into the edit copies; false for any other page.
bool npg_pages_apply(uint8_t page, const float values[2]);
// Where an accepted ENTER leads on pages 14, 15 and 24 (-1 after showing
// the follow-up page in place); false for any other page.
bool npg_pages_accept(uint8_t page, int32_t& result);

// ---- drawing ----
// A field value as the page opens it: the scaled pages autoscale it to the
// unit of their line and note the unit's index in the field; the value to
// draw is returned.
float npg_pages_open_value(uint8_t page, uint8_t field, float value);
// After a field is drawn: page 11 drives the output of the row with it.
void npg_pages_field_drawn(uint8_t page, uint8_t field, float value);
// The unit of a field whose record has none (scaled pages, page 36's
// hysteresis); end is the column after the field's last character.
void npg_pages_unit_after(uint8_t page, uint8_t field, int row, int end);
// Texts of pages 1, 15 and 18 that are not labels of their records.
void npg_pages_extras(uint8_t page);
// Page 18 with its switch on "No" shows no value.
bool npg_stc_ref_hidden();
// The unit text of a line's quantity at x (interface of the page engine):
// the prefix or concentration unit of code, the quantity's name unless
// short.
void npg_draw_unit(uint8_t field, int x, uint8_t line, uint8_t unit_code, bool blink, bool short_form);
// A scaled field redrawn from a value in base units, cursor on its first
// character when cursor is set.
void npg_draw_scaled_field(uint8_t page, uint8_t field, int x, float value, bool cursor, NumField& out);

// ---- editors ----
// Page 11, the set point, output and PID pages, page 18; results as the
// editors of the page engine.
int npg_key_aout_test(EventCode event, float values[2]);
int npg_key_scaled(EventCode event, float values[2]);
int npg_key_stc_ref(EventCode event, float values[2]);
// Page 1's polarity, stepped only while the "Power Failure" alarm is
// enabled in the edit copy; true when it changed.
bool npg_polarity_step();
