// Conductivity temperature compensation. Every method works on
// resistivities in ohm·cm; the conductivity in S/cm is the reciprocal.
#pragma once
#include <cstdint>

// Compensation modes (texts 32.mode).
constexpr uint8_t TC_NONE = 0;
constexpr uint8_t TC_STANDARD = 1;
constexpr uint8_t TC_LIGHT84 = 2;
constexpr uint8_t TC_STD75 = 3;
constexpr uint8_t TC_LIN25 = 4;
constexpr uint8_t TC_GLYCOL_HALF = 5;
constexpr uint8_t TC_GLYCOL1 = 6;
constexpr uint8_t TC_CATION = 7;
constexpr uint8_t TC_ALCOHOL = 8;
constexpr uint8_t TC_AMMONIA = 9;
constexpr uint8_t TC_NAT_WATER = 10;
constexpr uint8_t TC_LIN20 = 11;
constexpr uint8_t TC_MODE_MAX = 11;

// Value of a method that cannot compute (ohm·cm).
constexpr float TC_FAIL = 1e20f;

// One cell of the factor table: kappa_ref = f * kappa_T + p (S/cm).
struct TcompCell {
    float f;
    float p;
};
constexpr int TC_ROWS = 51;  // -50 .. 200 degC in steps of 5
constexpr int TC_COLUMNS = 6;
extern const TcompCell tcomp_table[TC_ROWS][TC_COLUMNS];
extern const float cond_nat_water_table[36];  // f25 at 0 .. 35 degC

float cond_nat_water_factor(float t);
// direction 1 forward (measured -> reference temperature), 0 backward.
float tcomp_compensate(int direction, float rho, float t, uint32_t mode);
int tcomp_lookup(uint32_t mode, float t, float& f0, float& f1, float& p0, float& p1);
float tcomp_cation(float rho, float t);
float tcomp_ammonia(float rho, float t);
// Forward compensation of a displayed conductivity quantity; the status is
// the channel's temperature status (cleared by mode 0).
float cond_compensate_resistivity(uint8_t channel, uint32_t mode, float coefficient, float rho, int& status);
