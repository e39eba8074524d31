// Sensor identity and the output hold of the settings: the sensor detected
// on each channel and its mismatch with the configuration, the hold
// queries, the messages a channel leaves behind, and the re-defaulting of
// the edit copies when a channel's sensor type changes.
//
// Threads: worker only.
#pragma once
#include <cstdint>

// Detected sensor per channel, as the plug-and-play poll found it: the
// SensorType (255 none, 14 unsupported), the model code (type << 16 +
// model number) and the serial number. 255, 0, 0 until something is found.
extern uint8_t cfg_detected_type[2];
extern uint32_t cfg_detected_model[2];
extern uint32_t cfg_detected_serial[2];

// The calibration code of the running calibration, as the calibration flow
// keeps it; registered at start-up (the flow sits above the settings).
using CfgCalCodeFn = uint32_t (*)();
void cfg_set_cal_code_source(CfgCalCodeFn fn);
// The registered code; 0x1FFFFF (none) while nothing is registered.
uint32_t cfg_cal_code();
// The line setup of an optical oxygen sensor found on channel B, run by the
// sensor-type change after line a is defaulted; registered at start-up (the
// plug-and-play prompts sit above the settings).
using CfgO2OptApplyFn = void (*)();
void cfg_set_o2opt_apply(CfgO2OptApplyFn fn);

// ---- detection ----
// A channel above 1 is ignored.
void cfg_set_detected_type(uint8_t channel, uint8_t type);
void cfg_set_detected_model(uint8_t channel, uint32_t model);
void cfg_set_detected_serial(uint8_t channel, uint32_t serial);
// Channel B is active and the sensor detected on the channel differs from
// the configured one: its model code (not compared for a detected type
// above 7 or of 6), its type (not compared while none is detected), or it
// is unsupported (14). Always false while channel A is active.
bool cfg_dtk_mismatch(uint8_t channel);

// ---- output hold ----
// The present level of digital input 0 or 1.
uint8_t cfg_din_level(uint8_t input);
// False while the device clock was unset at start; else a mismatching
// sensor on the active channel B, a digital-input hold, a calibration hold
// or a running cleaning.
bool cfg_hold_active();
// cfg_hold_active, and then: a cleaning holds every channel, the digital
// input its own channel, a calibration hold the channel of the calibration
// code, and a mismatch channel B while B is active.
bool cfg_channel_in_hold(uint8_t channel);

// ---- messages of the channels ----
// Both channels: messages 3..48 and 70..73 (+ 70 per channel) and alarm
// bits 10 and 11 cleared.
void cfg_reset_all_channels();
// Messages 3..60 of the channel and its alarm bits 0..20 except 9 cleared;
// a channel above 1 is ignored.
void cfg_clear_channel_messages(uint8_t channel);

// ---- sensor-type change ----
// Per channel: set by a sensor-type change (and for both channels at
// start-up); the calibration diagnostics clear the channel's stale messages
// once and reset it.
extern uint8_t cal_diag_type_changed[2];
// Resolution of a line by its ParamCode: 0..3 and 14 two decimals, 15, 22
// and 34 none, the others one.
uint8_t cfg_line_default_resolution(uint8_t code, uint8_t line);
// Re-defaults the edit copies for a new sensor type on the channel:
// temperature source, sensor type and buffer set, the four lines, the set
// points, the analog outputs, the alarm and cleaning relays and the PID's
// input and outputs. A channel above 1 is ignored.
void cfg_sensor_type_changed(uint8_t channel, uint8_t type);
