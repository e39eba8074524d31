// Two pieces of the measurement screen: the PID output line on row 12 and
// the blinking hold and channel marks in column 0 of the big lines' letter
// rows (row 1 channel A, row 5 channel B). Worker thread only.
#pragma once
#include <cstdint>

// Row 12: "Auto Ctrl Out" (mode 0) or "Man Ctrl Out" (mode 1), |percent|
// with one decimal (none from 100 on), "%", and for a pH input line "acid"
// or "base" by the controller's output state.
void mdsp_pid_out_line(uint8_t mode, float percent);
// The hold mark "H" (blank 1: a blank) on the rows of the held channels: both
// while a cleaning runs; the digital-input hold's channel; the calibration
// hold's channel; row 5 for a mismatching sensor on the active channel B.
void mdsp_blink_hold(uint8_t blank);
// The same places with the letter of the channel line a (row 1) or line b
// (row 5) shows: "A", "B", "H" for either channel.
void mdsp_blink_chan(uint8_t blank);
// Line a (0) or b (1) has its letter row held: the outputs are held and the
// hold mark blinks there, so the line's refresh leaves column 0 to the marks.
bool mdsp_mark_held(int line);
