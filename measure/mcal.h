// Meter calibration of channel A's front-end inputs: current and voltage
// (gain and offset from two points), the five resistance ranges and the RTD
// input (three-parameter fit); their EEPROM fields, loads, defaults and
// factory restores. Worker only.
#pragma once
#include <cstdint>

// Statuses.
constexpr int MCAL_TOO_CLOSE = 2;        // reference too small or RTD references within 10 ohm
constexpr int MCAL_V_WRITE_FAILED = 31;
constexpr int MCAL_T_DEFAULTED = 40;
constexpr int MCAL_T_WRITE_FAILED = 41;
constexpr int MCAL_R_DEFAULTED = 50;
constexpr int MCAL_R_WRITE_FAILED = 51;

// EEPROM fields (channel A).
constexpr uint32_t MCAL_EE_V_REF = 128;     // 2 floats
constexpr uint32_t MCAL_EE_V_GAIN = 140;
constexpr uint32_t MCAL_EE_V_OFFSET = 144;
constexpr uint32_t MCAL_EE_I_REF = 160;     // 2 floats
constexpr uint32_t MCAL_EE_I_SLOPE_A = 168;
constexpr uint32_t MCAL_EE_I_OFFSET_A = 172;
constexpr uint32_t MCAL_EE_I_SLOPE_B = 176;
constexpr uint32_t MCAL_EE_I_OFFSET_B = 180;
constexpr uint32_t MCAL_EE_I_MARK = 184;    // "QW"
constexpr uint32_t MCAL_EE_T_REF = 192;     // 3 floats
constexpr uint32_t MCAL_EE_T_C = 204;
constexpr uint32_t MCAL_EE_T_A = 208;
constexpr uint32_t MCAL_EE_T_B = 212;
constexpr uint32_t MCAL_EE_R_REF = 256;     // + 8 * range, 2 floats
constexpr uint32_t MCAL_EE_R_GAIN = 296;    // + 4 * range
constexpr uint32_t MCAL_EE_R_OFFSET = 316;  // + 4 * range
constexpr uint32_t MCAL_EE_R_SPARE = 336;
constexpr uint32_t MCAL_EE_R_READING0 = 344;  // 2 floats, range 0's readings
// Factory copies (read only).
constexpr uint32_t MCAL_EE_FACT_T_A = 1728;
constexpr uint32_t MCAL_EE_FACT_T_B = 1736;
constexpr uint32_t MCAL_EE_FACT_T_C = 1744;
constexpr uint32_t MCAL_EE_FACT_V_GAIN = 1752;
constexpr uint32_t MCAL_EE_FACT_V_OFFSET = 1760;
constexpr uint32_t MCAL_EE_FACT_R_GAIN = 1768;    // + 4 * range
constexpr uint32_t MCAL_EE_FACT_R_OFFSET = 1808;  // + 4 * range
constexpr uint32_t MCAL_EE_FACT_I_SLOPE_A = 1848;
constexpr uint32_t MCAL_EE_FACT_I_OFFSET_A = 1856;
constexpr uint32_t MCAL_EE_FACT_I_SLOPE_B = 2009;
constexpr uint32_t MCAL_EE_FACT_I_OFFSET_B = 2017;

constexpr int MCAL_RANGES = 5;
constexpr uint8_t MCAL_RANGE_AUTO = 5;
constexpr float MCAL_I_SLOPE_DEFAULT = 0.028257016f;
constexpr float MCAL_I_OFFSET_DEFAULT = -925.9259f;
constexpr float MCAL_V_GAIN_DEFAULT = -7.62939453125e-5f;
constexpr float MCAL_V_OFFSET_DEFAULT = 2.5f;
constexpr float MCAL_T_A_DEFAULT = 0.577f;
constexpr float MCAL_T_B_DEFAULT = 1881.202f;
constexpr float MCAL_T_C_DEFAULT = 1000.0f;

// The averages of channel A's front-end demodulation filters (converter
// values): 0 the measured input, 2 the RTD; acquisition sets them after each
// push. Nothing fills these positions in the simulator, so they read 0;
// their status is ignored.
extern float mcal_demod_avg[2][3];
float mcal_diag_avg(uint8_t channel);

// Current input (nA): pair A (low-range oxygen) and pair B.
void mcal_i_set_point(uint8_t channel, uint8_t point, float na, int& status);
void mcal_i_set_aux(uint8_t channel, uint8_t point, float value, int& status);
float mcal_i_point(uint8_t channel, uint8_t point, int& status);
void mcal_i_compute(uint8_t channel, int& status);
void mcal_i_accept(uint8_t channel, int& status);
float mcal_i_apply(uint8_t channel, float reading, int& status);
float mcal_i_gain_display(uint8_t channel, int& status);
float mcal_i_offset_display(uint8_t channel, int& status);
float mcal_i_gain2_display(uint8_t channel, int& status);
float mcal_i_offset2_display(uint8_t channel, int& status);
void mcal_i_defaults(int& status);
void mcal_i_default_points(int& status);
void mcal_i_factory(int& status);
void mcal_i_load(int& status);
float mcal_i_new_slope(uint8_t pair);  // 0 pair A, 1 pair B
float mcal_i_new_offset(uint8_t pair);

// Voltage input (V).
void mcal_v_set_point(uint8_t channel, uint8_t point, float v, int& status);
float mcal_v_point(uint8_t channel, uint8_t point, int& status);
void mcal_v_compute(uint8_t channel, int& status);
void mcal_v_accept(uint8_t channel, int& status);
float mcal_v_gain_display(uint8_t channel, int& status);
float mcal_v_offset_display(uint8_t channel, int& status);
void mcal_v_range_check(float v, int& status);
void mcal_v_defaults(int& status);
void mcal_v_default_points(int& status);
void mcal_v_factory(int& status);
void mcal_v_load(int& status);
float mcal_v_new_gain();
float mcal_v_new_offset();

// Resistance input, ranges 0 to 4.
float mcal_r_conductance(uint8_t channel, uint8_t range, float x);
float mcal_r_measure(uint8_t channel, int& status);
float mcal_r_value(uint8_t channel);
void mcal_r_set_point(uint8_t channel, uint8_t range, uint8_t point, float ohm, int& status);
float mcal_r_point(uint8_t channel, uint8_t range, uint8_t point);
void mcal_r_compute(uint8_t channel, uint8_t range, int& status);
void mcal_r_accept(uint8_t channel, uint8_t range, int& status);
float mcal_r_gain_display(uint8_t channel, uint8_t range, int& status);
float mcal_r_offset_display(uint8_t channel, uint8_t range, int& status);
float mcal_r_new_gain(uint8_t range);
float mcal_r_new_offset(uint8_t range);
uint8_t mcal_r_range(uint8_t channel);
uint8_t mcal_r_requested_range(uint8_t channel);
void mcal_r_set_range(uint8_t channel, uint8_t range);
void mcal_r_range_auto(uint8_t channel);
void mcal_r_check(float value, int& status);
void mcal_r_range_limit(float value, int& status);
void mcal_r_defaults(int& status);
void mcal_r_default_points(int& status);
void mcal_r_load(int& status);
void mcal_r_factory(int& status);

// RTD input: reading(R) = a + b / (R + c), V.
float mcal_t_reading(uint8_t channel);
void mcal_t_set_point(uint8_t channel, uint8_t point, float ohm, int& status);
float mcal_t_point(uint8_t channel, uint8_t point, int& status);
void mcal_t_compute(uint8_t channel, int& status);
void mcal_t_accept(uint8_t channel, int& status);
float mcal_t_display_a(uint8_t channel, int& status);
float mcal_t_display_b(uint8_t channel, int& status);
float mcal_t_display_c(uint8_t channel, int& status);
void mcal_t_new_model(float& a, float& b, float& c);
void mcal_t_defaults(int& status);
void mcal_t_default_points(int& status);
void mcal_t_load(int& status);
void mcal_t_factory(int& status);
