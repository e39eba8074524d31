// Calibration services: the dispatch of every calibration step by CalCode to
// the module that owns the quantity, the start-up load of the calibration
// blocks and their factory reset, the calibration-related settings by
// SettingId, the reset by scope, the electrode and cell diagnostics, the
// sensor calibration records and the inductive excitation accessors.
//
// Threads: worker only.
#pragma once
#include <cstdint>

#include "measure/scr.h"

constexpr uint32_t SVC_EE_SIGNATURE = 2;  // "QV" once the calibration blocks exist
constexpr uint32_t CAL_CODE_NONE = 0x1FFFFF;

// Settings reached by id (f float, b byte). The first argument of an access
// is the measurement slot for the per-slot ids, else the channel.
enum SettingId : uint8_t {
    SID_STC = 0,                       // f, pH solution temperature coefficient, pH/°C
    SID_ISO_POINT = 1,                 // f, isothermal point, pH
    SID_CAL_MODE = 2,                  // b, 1 automatic, 0 manual
    SID_COMP_MODE = 3,                 // b, per slot
    SID_COMP_COEFF = 4,                // f, per slot, fraction per °C
    SID_TEMP_SOURCE = 5,               // b
    SID_MANUAL_TEMP = 6,               // f, °C
    SID_SLOPE = 7,                     // f, by CalQuantity, in the pH display unit
    SID_OFFSET = 8,                    // f, by CalQuantity, in the pH display unit
    SID_AO_GAIN = 11,                  // f, per analog output
    SID_AO_OFFSET = 12,                // f, per analog output
    SID_SLOPE_PLAIN = 14,              // f, by CalQuantity
    SID_OFFSET_PLAIN = 15,             // f, by CalQuantity
    SID_AVERAGING = 20,                // b, per slot
    SID_BUFFER_SET = 21,               // b
    SID_CAL_PRESSURE = 22,             // f, mbar
    SID_PROCESS_PRESSURE = 23,         // f, mbar
    SID_HUMIDITY = 24,                 // f, fraction
    SID_SALINITY = 25,                 // f
    SID_STC_OFF = 26,                  // b
    SID_STC_REF_TEMP = 27,             // f, °C
    SID_CAL_PRESSURE_SOURCE = 28,      // b
    SID_SLOPE_UNIT = 29,               // b, 0 "[%]", 1 "[mV/pH]"
    SID_OFFSET_UNIT = 30,              // b, 0 "[pH]", 1 "[mV]"
    SID_STABLE = 31,                   // b, read only
    SID_STABLE_TIMED_OUT = 32,         // b, read only
    SID_DRIFT_CONTROL = 33,            // b, 0 Auto, 1 Manual
    SID_PROCESS_PRESSURE_SOURCE = 47,  // b
    SID_O2_PRESSURE_4MA = 48,          // f
    SID_O2_PRESSURE_20MA = 49,         // f
    SID_O2_OPTION_A = 50,              // b
    SID_O2_OPTION_B = 51,              // b
    SID_SI_UNITS = 52,                 // b, 0 SI units on, 1 off (EEPROM 4)
};

// The quantity of a slope or offset access (ids 7, 8, 14, 15).
enum CalQuantity : uint8_t {
    CQ_PH = 0,
    CQ_ORP = 1,
    CQ_CELL = 2,                 // cell constant and offset
    CQ_O2 = 3,
    CQ_ORP_READ_ONLY = 5,
    CQ_TEMP = 6,                 // temperature slope and offset in use
    CQ_CELL_IND = 9,             // as 2, the offset shown × 1e6
    CQ_PH_READ_ONLY = 10,
    CQ_ORP_OFFSET_READ_ONLY = 14,
};

// Reset scopes.
enum ResetScope : uint8_t {
    RS_METER_FACTORY = 0,   // factory meter calibration
    RS_CAL_SETTINGS = 2,    // calibration settings
    RS_AOUT_FACTORY = 3,    // analog-output factory calibration
    RS_TEMP_SETTINGS = 4,   // temperature source and manual temperature
    RS_ALL = 10,            // scopes 0, 3 and 2
};

// Answers of the calibration result menu (text group 79).
enum CalAdjustChoice : uint8_t { CAL_ADJUST = 0, CAL_CALIBRATE = 1, CAL_ABORT = 2 };

// Kinds of svc_diag_value.
enum DiagKind : uint8_t {
    DK_TEMPERATURE = 12,
    DK_GLASS = 18,       // glass resistance at 25 °C, MOhm
    DK_REFERENCE = 19,   // reference resistance at 25 °C, ohm
    DK_PNA_GLASS = 20,   // pNa glass resistance at 25 °C, MOhm
    DK_CELL = 200,       // conductivity cell: 3 dry, 4 shorted
    DK_CELL_DEV = 201,   // conductivity cell deviation: 3
    DK_CELL_PH = 202,
};
// Status of a diagnostic check that has no finding.
constexpr int SVC_NO_FINDING = 5;
// Bits of the flag word a digital conductivity sensor keeps in its channel
// record's glass-resistance field.
constexpr uint32_t SVC_CELL_FLAG_LOW = 1u << 2;   // shorted cell
constexpr uint32_t SVC_CELL_FLAG_DEV = 1u << 3;   // cell deviation
constexpr uint32_t SVC_CELL_FLAG_HIGH = 1u << 4;  // dry cell

// The point being entered (0 or 1), set by svc_set_point_index.
extern uint32_t cal_point_index;
// The last recognised pH buffer while the stability wait runs.
extern float ph_latched_buffer;
// The result menu's answer per channel (CalAdjustChoice); the screen-stack
// rules write it before the accept.
extern uint8_t cal_adjust_choice[2];
// Per channel: seconds the open point entry has been shown (counted at each
// once-a-second live value while the entry flag is set, up to 65535) and the
// entry flag; recording a point copies the seconds into the sensor record.
extern uint16_t cal_point_seconds[2];
extern uint8_t cal_entry_flag[2];
// The calibration data set handed to each channel's digital sensor.
extern SensorCalRecord sensor_cal_record[2];
// The calibration type of the run: 0 one point, 1 two points, 2 process.
// Written by the calibration flow and its type screens.
extern uint8_t cal_type;
// The calibration hold of the outputs: set while a calibration holds them
// (and during the post-calibration hold); and the channel marked for a meter
// calibration (CH_NONE when none), whose lines keep their values. Written by
// the calibration flow; read by the line refresh and the output hold.
extern uint8_t cal_hold_active;
extern uint32_t cal_hold_channel;

// ---- start-up and factory reset ---------------------------------------------

// Start-up load of the calibration blocks (signature "QV", factory reset
// when it is missing); status only for a read error or a signature that
// cannot be established.
void svc_load_all(int& status);
// Every calibration block to its defaults and the signature; each step
// overwrites the status, so the last one decides it.
void svc_factory_reset(int& status);

// ---- calibration dispatch ---------------------------------------------------
// One calibration, in the order the screens call the steps: select, then per
// point stability criteria, point index, entry flag, once a second the live
// value and the point value, the point recorded; after the last point
// compute, slope/offset, accept (after the result menu set the choice); the
// end selects code 0. A code's quantity is found by meas_code_base. Codes of
// no calibration are ignored by every step (status 0, value 0, slope 1 and
// offset 0). Temperature, conductivity and resistivity, pH, mV and ORP, the
// meter inputs and the electrode impedances are routed to their modules;
// oxygen runs on a channel whose active type is an oxygen type (on any other
// channel its code does nothing, status 0). The analog-output calibrations
// read invalid (status 3) here, and their steps fail with status 3 and store
// nothing.

// scope is not used. Code 0 ends any calibration: both channels back to
// their configured types, the excitation setting reloaded, the entry flags
// and point seconds cleared. Meter codes switch the channel's active type:
// resistance ranges to 8 with the 10000 excitation, voltage, Rg and Rr to 0,
// current to 4.
void svc_cal_select(int scope, uint32_t code);
// The calibration type of the run (cal_type: 0 one point, 1 two point, 2
// process), set by the calibration flow when it is chosen; read by the pH,
// conductivity and oxygen steps.
void svc_set_cal_type(uint8_t type);
uint8_t svc_cal_type();
// Loads the stability criteria of the code into the stability detector.
void svc_select_stability(uint32_t code);
// The point being entered (the one-point target for a one-point run).
void svc_set_point_index(uint32_t point);
// A point entry of the channel opens: sets its entry flag (the point seconds
// restart when the flag was clear). Clearing drops the flag and the seconds.
void svc_set_cal_entry_flag(uint8_t channel);
void svc_clear_cal_entry_flag(uint8_t channel);
// Copies the channel's point seconds into its sensor record (offset 72 for
// point 0, 74 otherwise), then clears them and the entry flag.
void svc_copy_point_seconds(uint8_t channel, uint32_t point);
// The live value of the calibration (acquisition calls it once a second
// through acq_cal_live_value); a value that is not finite gives status 3.
float svc_cal_live_value(uint32_t code, uint32_t unit, int& status);
// The reference value of a point (temperature: the point's temperature).
void svc_cal_point_value(uint32_t code, uint32_t point, float& value, int& status);
// Records a point with the entered value (temperature: °C, with the
// averaged raw input).
void svc_cal_set_point(uint32_t code, uint32_t point, float value, uint32_t unit, int& status);
// Computes the calibration over points points; point is the one-point
// target for a one-point calibration (0 slope, 1 offset).
void svc_cal_compute(uint32_t code, uint8_t point, uint8_t points, int& status);
// Slope and offset of the computed calibration for the result line; a zero
// of either sign or a value that is not finite reads +0.
void svc_cal_slope_offset(uint32_t code, float& slope, float& offset, int& status);
// Stores the computed calibration (with the channel's cal_adjust_choice
// where the quantity asks for it).
void svc_cal_accept(uint32_t code, int& status);

// ---- meter calibration values and diagnostics -------------------------------

// Rewrites the default points of the meter inputs, the impedance reference
// resistors and the analog outputs, stopping at the first failure.
void svc_write_default_points(int& status);
// A meter-calibration value of the service page by index (100..114): the
// resistance range's gain and offset (sub the range), the voltage and current
// inputs' relative gain and offset, the RTD model, the impedance factors
// relative to their defaults. Other indices read 0.
float svc_meter_cal_display(uint8_t channel, uint8_t index, uint8_t sub, int& status);
// Electrode-resistance and cell diagnostics by DiagKind; other kinds read
// 25.0 with status 0. A channel beyond 0 and 1 gives status 3.
float svc_diag_value(uint8_t channel, int unused, uint8_t kind, int& status);
// The finding of a resistance R (ohm) read with reading_status: 3 too high,
// 4 too low, SVC_NO_FINDING none (also for a glass resistance too high
// below 0 °C or too low above 50 °C); a temperature fault passes its status.
void svc_diag_check(uint8_t channel, uint8_t kind, int reading_status, float ohm, int& status);
// The temperature-sensor type in use (RtdType).
uint8_t svc_rtd_type(uint8_t channel, int& status);

// ---- settings by id and resets ----------------------------------------------

// Settings by id. Ids whose owner is not part of the firmware read 0 and
// write nothing (status 0); a float read gives 0 for a zero of either sign
// or a value that is not finite.
float svc_get_float(uint8_t index, uint8_t id, uint8_t quantity, int& status);
void svc_put_float(uint8_t index, uint8_t id, float value, uint8_t quantity, int& status);
int svc_get_byte(uint8_t index, uint8_t id, int& status);
void svc_put_byte(uint8_t index, uint8_t id, int value, int& status);

// Reset by scope (ResetScope); other scopes do nothing.
void svc_reset_scope(uint8_t scope);
// The compensation mode of a slot (setting 3).
uint8_t svc_comp_mode(uint8_t slot);
// The inductive-sensor defaults (cell constant of channel A, excitation).
void svc_ind_defaults(int& status);

// Inductive excitation of a channel: the frequency choice sets the
// excitation factor (1: 20000, else 10000), the level the squared level;
// the setters store the value (one setting for both channels), the loaders
// read and repair it (choice above 1 → 0; level 0 or above 300 → 120).
// A channel above 1 is refused with status 3.
void svc_set_excitation(uint8_t channel, uint8_t choice, int& status);
void svc_set_excitation_v(uint8_t channel, uint16_t level, int& status);
uint8_t svc_load_excitation(uint8_t channel, int& status);
uint16_t svc_load_excitation_v(uint8_t channel, int& status);

// ---- the digital sensor's steps ---------------------------------------------
// The sensor's data image sits above the settings; start-up registers its
// steps: the cycle limits loaded at start and set at a factory reset, the
// ORP offset stored into the image at an ORP accept (both fields with
// "Adjust"). A null step is skipped.
struct SvcSensorImageHooks {
    void (*load_limits)();
    void (*factory_limits)();
    void (*orp_offset)(uint8_t channel);
    void (*orp_offset_both)(uint8_t channel);
};
void svc_set_sensor_image_hooks(const SvcSensorImageHooks& hooks);
