// The clock bridge between the simulator's local time and the device clock.
#pragma once
#include <cstddef>

#include "host/platform/local_clock.h"

constexpr size_t CB_TEXT_LEN = 24;  // "YYYY/MM/DD,hh:mm:ss" and the zero byte

// "%4d/%02d/%02d,%02d:%02d:%02d" of the time; returns the length.
int cb_clock_text(const LocalTime& t, char* buf, size_t cap);

// Local time into the device clock (weekday 1 Sunday to 7 Saturday); the
// clock's text into buf.
void cb_sync_clock_to_firmware(LocalClock& clock, char* buf, size_t cap);

// The device clock into the local time: date and time of day from the
// device, the weekday and milliseconds kept. False when the clock refused.
bool cb_apply_firmware_clock(LocalClock& clock);

// The one-second tick: a date set on the device goes to the local time
// first, then the local time goes back into the device clock.
void cb_on_timer_1s(LocalClock& clock, char* buf, size_t cap);
