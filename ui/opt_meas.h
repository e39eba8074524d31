// Option screens of the measurement and digital-sensor settings: averaging,
// compensation, drift control and buffer, channel setup and sensor model,
// the monitoring indicators, cycle limits, display lines and counter resets,
// calibration info units, sampling rate and process stress.
#pragma once
#include <cstdint>

#include "data/option_screens.h"
#include "services/types.h"
#include "ui/opt.h"

// True for the screens this module loads, commits and leads on.
bool opt_meas_owns(uint8_t id);
// Fills value[0..3] of screen id from the edit copies (value starts at 0).
void opt_meas_load(uint8_t id, uint8_t* value);
// Writes the record back into the edit copies (a value beyond its choices
// is written only once stepped).
void opt_meas_commit(const OptionEdit& edit);
// Where ENTER leads: on a field (field true) or on the page arrow.
EventCode opt_meas_enter_rule(uint8_t id, bool field, const uint8_t* value);

// The highest choice of a field where it differs from the table's count
// (the channel setup's type list); otherwise fallback.
int opt_meas_highest(const OptionEdit& edit, int field, int fallback);
// Draws a value the table cannot (the channel's sensor type); false when the
// field is drawn the common way.
bool opt_meas_draw_value(const OptionEdit& edit, int field, bool blink);
// The texts a screen draws besides labels and values.
void opt_meas_draw_extras(const OptionScreen& record, uint8_t language);
// After a step: a selector that reloads its screen (the channel setup's
// channel) does so and answers true.
bool opt_meas_stepped(OptionEdit& edit, int field);
// The results that show another screen in place (the sensor model, the
// channel setup, the reset screen 64, the quick-setup line); true when
// shown.
bool opt_meas_show_result(EventCode result);
// The screen EV_OPT_NEXT shows after id (64 leads to 70 for an optical
// oxygen sensor); next otherwise.
uint8_t opt_meas_next_id(uint8_t id, uint8_t next);

// Any measurement slot's compensation edit value is "Lin 25@C" or "Lin 20@C".
bool opt_any_linear_comp();
// The sensor types the channel setup offers on a channel: channel A its
// fixed type, channel B "Auto" and the types of the panel's sensor models.
uint8_t opt_sensor_types(uint8_t channel, const uint8_t*& list);
// Opened within a Quick Setup flow (the Quick Setup notice is on the stack).
bool opt_from_quick_setup();
