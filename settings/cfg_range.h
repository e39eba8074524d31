// Range limits and shared outputs: the calibration edit values with their
// sanity limits, the owner queries of relays and analog outputs on the edit
// copies, the values derived from the kind of a line (output ranges,
// set-point kinds), the PID's usability and the check of its limits against
// set point and dead band.
//
// Threads: worker only.
#pragma once
#include <cstdint>

// ---- calibration edit values ----
struct CalEditValues {
    float sensor_slope;
    float sensor_offset;
    float temp_slope;
    float temp_offset;
};
// Per channel, for the calibration Edit screen.
extern CalEditValues cal_edit_values[2];

// Reads the channel's sensor slope and offset with the sub-id and its
// temperature slope and offset into its edit values, each sanity-limited
// (an unusable slope becomes 1, an offset 0). A channel above 1 is ignored.
void cfg_range_limits(uint8_t sub_id, uint8_t channel);
// The sub-id of a channel by its sensor type (by_type), or else by the
// running calibration code; then cfg_range_limits.
void cfg_range_limits_for_code(uint8_t channel, bool by_type);
// The sub-id a calibration code gives: 0x100006 the channel's type, 0x100009
// 0, any other 1 (the channel field ignored).
uint8_t cfg_range_sub_id(uint8_t channel, uint32_t code);
// Writes the four edit values of the code's channel (bits 12..15) back.
void cfg_store_range_limits(uint32_t code);

// ---- measured-quantity tables ----
constexpr int CFG_RANGE_CODES = 76;
// Default maximum and minimum of an analog output by the ParamCode of its
// source line.
extern const float cfg_range_max[CFG_RANGE_CODES];
extern const float cfg_range_min[CFG_RANGE_CODES];
// Set-point default by sensor type; a type above 14 answers 0.
float cfg_sp_default_for_type(uint8_t type);

// ---- owners (edit copies) ----
enum CfgOwner : uint8_t {
    CFG_OWNER_FREE = 0,
    CFG_OWNER_ALARM = 16,
    CFG_OWNER_CLEANING = 32,
    CFG_OWNER_SETPOINT = 48,
    CFG_OWNER_AOUT = 64,  // + output
    CFG_OWNER_PID = 80,
};
// The owner of relay 0..5 (6 and above are free), asked in this order:
// alarm, cleaning, a set point in use, while the edited active channel is B
// the monitoring relays (indicators 96..128, cycle limits 144..176), the PID
// on relays, an Auto-Range output other than skip_output.
uint8_t cfg_relay_owner_except(uint8_t relay, uint8_t skip_output);
// As above without the PID and without a skipped output; the analog output
// must be in use.
uint8_t cfg_relay_owner(uint8_t relay);
// 16 × (output + 1) for an output in use, else 0 (also for 4, none).
uint8_t cfg_aout_owner(uint8_t output);

// ---- derived defaults (edit copies) ----
// An output whose source line's ParamCode changed takes that code's range;
// an output switched off takes 0..100 and forgets its code.
void cfg_aout_range_default(uint8_t output);
void cfg_aout_range_all();
// A set point whose source line's ParamCode changed starts as "Off" with
// the values of the new kind; one without a source forgets its kind.
void cfg_sp_kind_refresh(uint8_t n);
void cfg_sp_kind_refresh_all();
// The kind is °C, °F, pH, V or V ORP.
bool cfg_sp_kind_is_special(uint8_t n);

// ---- the PID ----
// The live PID setup can run: an input, shown, with an output of its kind;
// with channel B active the sensor on the input's channel must be known.
bool cfg_pid_usable();
// Smallest step of a value as the PID screens show it (32-bit floats):
// plain 0 from 0.1 up; wide × 5; at most 500000. step_raw before either.
float cfg_step_raw(float x);
float cfg_step(float x, bool wide);
// The value fits the PID input's display for the ParamCode.
bool cfg_displayable(uint8_t code, float x);
// Checks the PID's proportional limits against the edited set point and
// dead band: bit 1 a new low limit, bit 2 a new high one, each moved one
// step beyond s − d or s + d (values that cannot be shown fall back to s).
uint8_t cfg_pid_limits_check(float low, float high, float& new_low, float& new_high);
