// Measurement parameters and value getters: the table that binds each
// ParamCode to its getter, the temperature settings of both channels, the
// calibration records and the getters of the temperature and conductivity
// quantities.
#pragma once
#include <cstdint>

#include "services/types.h"


// Status of a quantity this firmware cannot evaluate: value 0, invalid.
constexpr int MEAS_NOT_AVAILABLE = MS_HIGH;

// EEPROM fields.
constexpr uint32_t MEAS_EE_SI_UNITS = 4;      // byte
constexpr uint32_t MEAS_EE_TEMP_SOURCE = 64;  // byte, + channel
constexpr uint32_t MEAS_EE_MANUAL_TEMP = 66;  // float, + 4 * channel

// Temperature sources (texts 33.0 .. 33.4; 5 the manual temperature).
constexpr uint8_t TS_AUTO = 0;
constexpr uint8_t TS_NTC22K = 1;
constexpr uint8_t TS_PT1000 = 2;
constexpr uint8_t TS_PT100 = 3;
constexpr uint8_t TS_OTHER_CHANNEL = 4;
constexpr uint8_t TS_MANUAL = 5;

// One row of the measurement-parameter table.
struct MeasParam {
    uint32_t param;
    float filter_floor;  // scale of a change for the adaptive averaging
    float (*handler)(uint8_t slot, int& status);
};
constexpr int MEAS_PARAM_ROWS = 37;
extern const MeasParam meas_param_table[MEAS_PARAM_ROWS];

// Calibration and sensor settings in use, per channel (conductivity view).
struct CondCalView {
    float cell_constant;  // 1/cm
    float cell_offset;    // S/cm on channel A, ohm·cm on channel B
};
struct ChannelCalRecord {
    CondCalView cond;
};

// Calibration in progress, per channel: the last raw reading of the
// channel with its status, then the conductivity view.
struct CondCalWork {
    float new_constant;
    float new_offset;
    float point_temp[2];
    float point_ref[2];
    float point_raw[2];
    float point_expected[2];
    float live_value;
};
struct CalWorkRecord {
    float raw;
    int32_t raw_status;
    CondCalWork cond;
};

extern ChannelCalRecord chan_cal[2];
extern CalWorkRecord cal_work[2];

// Calibration codes.
uint32_t meas_code_base(uint32_t code);
int meas_code_channel(uint32_t code);

// Temperature.
void meas_temp_range_check(uint8_t channel, float t, int& status);
float meas_temperature(uint8_t channel, int& status);
float meas_rtd_resistance(uint8_t channel, int& status);
void meas_rtd_status(uint8_t channel, uint32_t reciprocal_flag, int& status);
void meas_set_temp_source(uint8_t channel, uint8_t source, int& status);
uint8_t meas_temp_source(uint8_t channel);
void meas_set_manual_temp(uint8_t channel, float t, int& status);
float meas_manual_temp(uint8_t channel);
float meas_manual_temp_a();
void meas_load_temp_settings(int& status);
void meas_default_temp_settings(int& status);
float meas_cal_temperature(uint8_t channel, int& status);
void meas_set_cal_temp(uint8_t channel, float value, int status);
float meas_cal_temp(uint8_t channel, int& status);
float meas_cal_filter_a(int& status);
float meas_cal_filter_b(int& status);
void meas_set_cal_mode(uint8_t channel, uint8_t mode);
uint8_t meas_cal_mode(uint8_t channel);
void meas_set_setting52(uint8_t value, int& status);
uint8_t meas_setting52(int& status);

// Conductivity (S/cm, ohm·cm).
float meas_primary(uint8_t channel, int& status);
float meas_resistivity_raw(uint8_t channel, int& status);
float meas_resistivity_comp(uint8_t channel, int& status);
float meas_conductivity_comp(uint8_t channel, int& status);
float meas_resistivity_slot(uint8_t slot, int& status);
float meas_conductivity_slot(uint8_t slot, int& status);
float meas_conductivity_uncomp(uint8_t slot, int& status);
float meas_conductivity_mode(uint8_t channel, uint32_t mode, int& status);
void meas_cond_diag_check(float primary, float rtd_resistance, int& status);
void meas_set_cal_comp_mode(uint32_t mode);
uint32_t meas_cal_comp_mode();
void meas_set_cal_comp_coeff(float coefficient);
float meas_cal_comp_coeff();

// pH potential helpers.
float meas_primary_ph(uint8_t channel, int& status);
// The range checks only set the status; the value is returned unchanged.
float meas_clamp_mv(float x, int& status);
float meas_clamp_1v5(float x, int& status);
float meas_ph_range(float ph, int& status);
float meas_mv_value(uint8_t channel, int& status);
float meas_mv_filtered(uint8_t channel, int& status);
float meas_orp_value(uint8_t channel, int& status);
float meas_ph_value(uint8_t channel, int& status);
float meas_ph_value_b(uint8_t channel, int& status);
void meas_swap_range_status(int& status);

// Oxygen sensor helpers.
float meas_primary_o2(uint8_t channel, int& status);
float meas_o2_current(uint8_t channel, int& status);
float meas_o2_pressure(uint8_t channel, int& status);
float meas_o2_unit_a(uint8_t channel, uint32_t unit, float p, int& status);
float meas_o2_unit_b(uint8_t channel, float p, int& status);
float meas_o2_unit_c(uint8_t channel, float p, int& status);
float meas_o2_unit_d(uint8_t channel, int& status);
float meas_o2_by_param(uint8_t channel, uint32_t code, int& status);
void meas_drift_push(uint8_t channel);

// Handlers of the table.
float meas_param_none(uint8_t slot, int& status);
float meas_param_temperature(uint8_t slot, int& status);
float meas_param_cond(uint8_t slot, int& status);
float meas_param_dtk_days(uint8_t slot, int& status);
// The remaining lifetime, maintenance and adaptive-calibration times of the
// digital sensor (codes 63, 64, 65) come from its data image, which sits
// above the measurement; start-up registers the source (channel: the
// slot's). Unregistered, they read 0 with status 3.
using MeasDtkDaysSource = float (*)(uint8_t channel, uint8_t code, int& status);
void meas_set_dtk_days_source(MeasDtkDaysSource source);
float meas_param_ph(uint8_t slot, int& status);
float meas_param_o2(uint8_t slot, int& status);
