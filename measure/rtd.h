// Temperature sensors (NTC22K, Pt1000, Pt100) of the front end and their
// calibration.
#pragma once
#include <cstdint>

constexpr uint8_t RTD_AUTO = 0;
constexpr uint8_t RTD_NTC22K = 1;
constexpr uint8_t RTD_PT1000 = 2;
constexpr uint8_t RTD_PT100 = 3;

// Status of a failed calibration store or of a load that fell back to defaults.
constexpr int RTD_STORE_FAILED = 101;

// EEPROM fields (floats, per channel).
constexpr uint32_t RTD_EE_POINT0 = 576;  // + 8 * channel
constexpr uint32_t RTD_EE_POINT1 = 580;  // + 8 * channel
constexpr uint32_t RTD_EE_SLOPE = 592;   // + 4 * channel
constexpr uint32_t RTD_EE_PT_OFFSET = 600;
constexpr uint32_t RTD_EE_NTC_OFFSET = 608;

struct RtdState {
    uint8_t rtd_type;
    uint8_t rtd_settle;
    float rtd_resistance;
    float pt_slope;
    float pt_offset;
    float ntc_offset;
    float cal_point_temp[2];
    float cal_point_ohm[2];
    float new_pt_slope;
    float new_pt_offset;
    float new_ntc_offset;
};

extern RtdState rtd_state[2];

void rtd_set_type(uint8_t channel, uint8_t type);
uint8_t rtd_detect_type(uint8_t channel);
void rtd_update(uint8_t channel, float r);
void rtd_set_resistance(uint8_t channel, float r);
float rtd_resistance(uint8_t channel);
float rtd_temperature(uint8_t channel, int& status);
float rtd_pt1000_res(float t);
float rtd_pt_temp(uint8_t channel, float r, int& status);
float rtd_ntc_temp(uint8_t channel, float r, int& status);

void rtd_load(int& status);
void rtd_defaults(int& status);
void rtd_channel_defaults(uint8_t channel, int& status);

void rtd_cal_capture(uint8_t channel, uint8_t point, float t, int& status);
float rtd_cal_point(uint8_t channel, uint8_t point, int& status);
void rtd_cal_two_point(uint8_t channel, int& status);
void rtd_cal_one_point(uint8_t channel, uint8_t offset_mode, int& status);
void rtd_cal_accept(uint8_t channel, int& status);

float rtd_slope(uint8_t channel, int& status);
float rtd_offset(uint8_t channel, int& status);
float rtd_cal_slope_new(uint8_t channel, int& status);
float rtd_cal_offset_new(uint8_t channel, int& status);
void rtd_set_slope(uint8_t channel, float value, int& status);
void rtd_set_offset(uint8_t channel, float value, int& status);
