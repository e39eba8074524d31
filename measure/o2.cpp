// Dissolved oxygen: quantities, calibration and settings.
#include "measure/o2.h"

#include <cmath>
#include <functional>

#include "measure/acq.h"
#include "measure/meas.h"
#include "services/ee.h"
#include "services/mth.h"

namespace {

// Sensor current relative to 25 °C, of T − 25.
constexpr float POLY_C[6] = {1.0f, 0.024974f, 0.0002280794f, 7.850421e-07f, -3.22459e-10f, -5.154592e-12f};
// Water vapour pressure (mbar) of T − 20; 31.6716 mbar at 25 °C.
constexpr float POLY_W[6] = {23.373f, 1.4478f, 0.039262f, 0.00059652f, 5.3782e-06f, 3.042e-08f};
// Oxygen solubility in air-saturated fresh water at 1013 mbar (mg/L) of T,
// a polynomial fit of the Benson and Krause (1984) equilibrium
// concentrations in the form APHA 4500-O tabulates them.
constexpr float POLY_S[6] = {14.646009f, -0.4102272f, 0.008538494f, -0.00011381568f, 8.261194e-07f,
                             -2.7825549e-09f};
// Salinity correction (mg/L per g/kg) of T, after the salinity factor of
// ISO 5814.
constexpr float POLY_K[7] = {0.087336294f, -0.0030706192f, 7.961664e-05f, -1.6465789e-06f,
                             2.261889e-08f,  -1.643671e-10f, 4.688701e-13f};

// Saturation concentration (mg/L, 1013 mbar, air-saturated fresh water)
// per °C from −10 °C to 80 °C, as the device prints it; from the Benson and
// Krause (1984) values of APHA 4500-O above 0 °C, extrapolated below. It
// turns ppm and ppb points into a fraction of saturation; the measurement
// uses the polynomial S.
constexpr float SAT_TABLE[91] = {
    19.72f, 19.12f, 18.54f, 17.98f, 17.44f, 16.98f, 16.46f, 15.97f, 15.5f,  15.05f,  // −10..−1
    14.62f, 14.22f, 13.83f, 13.46f, 13.11f, 12.77f, 12.45f, 12.14f, 11.84f, 11.56f,  // 0..9
    11.29f, 11.03f, 10.78f, 10.54f, 10.31f, 10.08f, 9.87f,  9.66f,  9.47f,  9.28f,   // 10..19
    9.09f,  8.91f,  8.74f,  8.58f,  8.42f,  8.26f,  8.11f,  7.97f,  7.83f,  7.69f,   // 20..29
    7.56f,  7.43f,  7.3f,   7.18f,  7.06f,  6.95f,  6.83f,  6.72f,  6.61f,  6.51f,   // 30..39
    6.41f,  6.32f,  6.23f,  6.14f,  6.05f,  5.96f,  5.88f,  5.79f,  5.71f,  5.63f,   // 40..49
    5.55f,  5.47f,  5.39f,  5.31f,  5.24f,  5.16f,  5.08f,  5.0f,   4.91f,  4.83f,   // 50..59
    4.74f,  4.67f,  4.58f,  4.5f,   4.41f,  4.33f,  4.24f,  4.15f,  4.06f,  3.97f,   // 60..69
    3.88f,  3.79f,  3.69f,  3.59f,  3.5f,   3.4f,   3.3f,   3.19f,  3.09f,  2.98f,   // 70..79
    2.88f,                                                                           // 80
};

constexpr float TINY = 1e-29f;

// Oxygen view of the calibration in use, per channel.
struct O2Cal {
    float zero_current;
    float slope;
    float salinity;
    float humidity;
    float cal_pressure;
    float proc_pressure;
    uint8_t cal_pressure_source;
};

// Oxygen view of the calibration in progress, per channel.
struct O2Work {
    float cal_pressure_used;
    float new_zero;
    float new_slope;
    float point_value[2];
    float point_current[2];
    float point_temp[2];
    uint8_t point_unit[2];
};

O2Cal o2_cal[2] = {
    {-0.0f, O2_SLOPE_LO_DEFAULT, 0.0f, 1.0f, O2_STD_PRESSURE, O2_STD_PRESSURE, 0},
    {-0.0f, O2_SLOPE_LO_DEFAULT, 0.0f, 1.0f, O2_STD_PRESSURE, O2_STD_PRESSURE, 0},
};
O2Work o2_work[2] = {
    {O2_STD_PRESSURE, -0.0f, O2_SLOPE_LO_DEFAULT, {100.0f, 0.0f}, {0.0f, 0.0f}, {25.0f, 25.0f}, {O2U_AIR, O2U_AIR}},
    {O2_STD_PRESSURE, -0.0f, O2_SLOPE_LO_DEFAULT, {100.0f, 0.0f}, {0.0f, 0.0f}, {25.0f, 25.0f}, {O2U_AIR, O2U_AIR}},
};

float p4 = 0.0f;
float p20 = 2000.0f;
uint8_t p_source = 0;
uint8_t o2_option_byte[2] = {3, 3};

bool ch_ok(uint8_t ch)
{
    return ch < 2;
}

uint8_t ch_of(uint8_t ch)
{
    return ch < 2 ? ch : 0;
}

bool is_hi(uint8_t ch)
{
    return acq_active_type(ch) == O2_TYPE_HI;
}

uint32_t slope_field(uint8_t ch)
{
    return (is_hi(ch) ? O2_EE_SLOPE_HI : O2_EE_SLOPE_LO) + 4u * ch;
}

uint32_t zero_field(uint8_t ch)
{
    return (is_hi(ch) ? O2_EE_ZERO_HI : O2_EE_ZERO_LO) + 4u * ch;
}

float active_default_slope(uint8_t ch)
{
    return is_hi(ch) ? O2_SLOPE_HI_DEFAULT : O2_SLOPE_LO_DEFAULT;
}

bool known_unit(uint8_t u)
{
    return u == O2U_AIR || u == O2U_PPB || u == O2U_PPM || u == O2U_O2 || u == O2U_GAS_PCT || u == O2U_GAS_PPM;
}

float channel_temp(uint8_t ch)
{
    int st = 0;
    return meas_temperature(ch, st);  // its status is not used here
}

// Dissolved oxygen of a current at a temperature, before the clamp: the
// oxygen partial pressure of air-saturated water at 1013 mbar, then the
// solubility with the salinity correction.
float conc_raw(uint8_t ch, float i, float t, float& d)
{
    const O2Cal& c = o2_cal[ch];
    d = c.slope * O2_AIR_FRACTION * (O2_STD_PRESSURE - o2_poly_w(t));
    return (i - c.zero_current) * (o2_poly_s(t) - c.salinity * o2_poly_k(t));
}

void settings_defaults_ram(uint8_t ch)
{
    o2_cal[ch].salinity = 0.0f;
    o2_cal[ch].humidity = 1.0f;
    o2_cal[ch].cal_pressure = O2_STD_PRESSURE;
    o2_cal[ch].proc_pressure = O2_STD_PRESSURE;
    o2_cal[ch].cal_pressure_source = 0;
}

}  // namespace

// ---- polynomials and table --------------------------------------------------

float o2_poly_c(float t)
{
    return mth_poly(POLY_C, t - 25.0f, 6);
}

float o2_poly_w(float t)
{
    return mth_poly(POLY_W, t - 20.0f, 6);
}

float o2_poly_s(float t)
{
    return mth_poly(POLY_S, t, 6);
}

float o2_poly_k(float t)
{
    return mth_poly(POLY_K, t, 7);
}

float o2_sat_table(float t)
{
    if (!(t > -10.0f))
        return SAT_TABLE[0];
    if (t > 80.0f)
        return SAT_TABLE[90];
    int i = 0;
    while (i < 90 && static_cast<float>(i - 10) < t)
        ++i;
    float t0 = static_cast<float>(i - 11);
    return SAT_TABLE[i - 1] + (t - t0) * (SAT_TABLE[i] - SAT_TABLE[i - 1]);
}

// ---- measurement ---------------------------------------------------------------

float o2_current_temp_corr(float i, float t, int& status)
{
    float c = o2_poly_c(t);
    if (std::fabs(c) < TINY) {
        status = MS_HIGH;
        return i / TINY;
    }
    return i / c;
}

float o2_limit_sat(float x, float max, int& status)
{
    if (x < -0.25f) {
        status = MS_LOW;
        return 0.0f;
    }
    if (x < 0.0f)
        return 0.0f;
    if (x > max * 100.0f) {
        status = MS_HIGH;
        return max * 100.0f;
    }
    return x;
}

float o2_limit_conc(float x, float max, int& status)
{
    if (x < -0.025f) {
        status = MS_LOW;
        return 0.0f;
    }
    if (x < 0.0f)
        return 0.0f;
    if (x > max) {
        status = MS_HIGH;
        return max;
    }
    return x;
}

namespace {

float sat_at(uint8_t ch, uint32_t unit, float i, float p, float t, int& status)
{
    status = 0;
    float f = O2_AIR_FRACTION;
    float max = 2.0f;
    if (is_hi(ch))
        max = 5.0f;
    if (unit == 100 || unit == 44) {
        max = 2.0f;
        f = 1.0f;
    }
    const O2Cal& c = o2_cal[ch];
    float d = c.slope * f * (p - o2_poly_w(t));
    if (std::fabs(d) < TINY) {
        status = MS_HIGH;
        return max * 100.0f;
    }
    return o2_limit_sat((i - c.zero_current) * 100.0f / d, max, status);
}

}  // namespace

float o2_sat(uint8_t channel, uint32_t unit, float i, float p, int& status)
{
    uint8_t ch = ch_of(channel);
    return sat_at(ch, unit, i, p, channel_temp(ch), status);
}

float o2_conc(uint8_t channel, float i, int& status)
{
    uint8_t ch = ch_of(channel);
    status = 0;
    float max = is_hi(ch) ? 50.0f : 20.0f;
    float d = 0.0f;
    float n = conc_raw(ch, i, channel_temp(ch), d);
    if (std::fabs(d) < TINY) {
        status = MS_HIGH;
        return 0.0f;
    }
    return o2_limit_conc(n / d, max, status);
}

float o2_gas_percent(uint8_t channel, float i, float p, int& status)
{
    uint8_t ch = ch_of(channel);
    status = 0;
    float d = o2_cal[ch].slope * p;
    if (std::fabs(d) < 3.0f) {
        status = MS_HIGH;
        return 10000.0f;
    }
    float x = (i - o2_cal[ch].zero_current) * 100.0f / d;
    if (x < 0.0f) {
        status = MS_LOW;
        return 0.0f;
    }
    if (x > 100.01f) {
        status = MS_HIGH;
        return 100.0f;
    }
    return x;
}

float o2_gas_ppm(uint8_t channel, float i, float p, int& status)
{
    float x = o2_gas_percent(channel, i, p, status) * 10000.0f;
    if (x > 9999.1f) {
        status = MS_HIGH;
        return 9999.0f;
    }
    return x;
}

float o2_pressure_from_input()
{
    float a = chan_input[1].aux.load();
    if (!(a >= 0.0f))
        a = 0.0f;
    if (a > 22.0f)
        a = 22.0f;
    float p = p4 + (p20 - p4) * (a - 4.0f) / 16.0f;
    return p < 0.0f ? 0.0f : p;
}

// ---- point entry --------------------------------------------------------------

void o2_set_cal_point_unit(uint8_t channel, uint8_t point, uint8_t unit)
{
    if (ch_ok(channel) && point < 2)
        o2_work[channel].point_unit[point] = unit;
}

uint8_t o2_cal_point_unit(uint8_t channel, uint8_t point)
{
    return o2_work[ch_of(channel)].point_unit[point < 2 ? point : 0];
}

void o2_set_cal_point_value(uint8_t channel, uint8_t point, float value, int& status)
{
    status = 0;
    if (!ch_ok(channel) || point > 1) {
        status = MS_HIGH;
        return;
    }
    o2_work[channel].point_value[point] = value;
}

float o2_cal_point_value(uint8_t channel, uint8_t point)
{
    return o2_work[ch_of(channel)].point_value[point < 2 ? point : 0];
}

void o2_set_point_reading(uint8_t channel, uint8_t point, float current, float temp)
{
    if (!ch_ok(channel) || point > 1)
        return;
    o2_work[channel].point_current[point] = current;
    o2_work[channel].point_temp[point] = temp;
}

float o2_cal_pressure(uint8_t channel, uint8_t cal_type)
{
    uint8_t ch = ch_of(channel);
    if (cal_type == 2 && o2_cal[ch].cal_pressure_source == 1) {
        int st = 0;
        return meas_o2_pressure(ch, st);
    }
    return o2_cal[ch].cal_pressure;
}

void o2_cal_capture(uint8_t channel, uint8_t point, uint8_t cal_type, float value, int& status)
{
    status = 0;
    if (!ch_ok(channel) || point > 1) {
        status = MS_HIGH;
        return;
    }
    O2Work& w = o2_work[channel];
    float t = meas_cal_filter_a(status);
    if (status == 0) {
        w.point_temp[point] = t;
        float i = meas_cal_filter_b(status);
        if (status == 0)
            w.point_current[point] = i;
    }
    if (cal_type != 2 && status == 0)
        w.point_value[point] = value;
    w.cal_pressure_used = o2_cal_pressure(channel, cal_type);
}

void o2_set_work_pressure(uint8_t channel, float p)
{
    if (ch_ok(channel))
        o2_work[channel].cal_pressure_used = p;
}

float o2_work_pressure(uint8_t channel)
{
    return o2_work[ch_of(channel)].cal_pressure_used;
}

// ---- computation ----------------------------------------------------------------

float o2_cal_value_fraction(uint8_t channel, uint8_t point, int& status)
{
    status = 0;
    const O2Work& w = o2_work[ch_of(channel)];
    uint8_t k = point == 0 ? 0 : 1;
    float v = w.point_value[k];
    float t = w.point_temp[k];
    switch (w.point_unit[k]) {
    case O2U_AIR:
    case O2U_O2:
        return v / 100.0f;
    case O2U_PPB:
        return (v / 1000.0f) / o2_sat_table(t);
    case O2U_PPM:
        return v / o2_sat_table(t);
    case O2U_GAS_PCT:
    case O2U_GAS_PPM:
        return 0.0f;
    default:
        status = 132;
        return 0.0f;
    }
}

void o2_cal_compute(uint8_t channel, uint8_t point, uint8_t cal_type, int& status)
{
    status = 0;
    if (!ch_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    const O2Cal& c = o2_cal[channel];
    O2Work& w = o2_work[channel];
    float p = w.cal_pressure_used;
    float rh = cal_type == 2 ? 1.0f : c.humidity;
    w.new_slope = c.slope;
    w.new_zero = c.zero_current;
    uint8_t k = point == 0 ? 0 : 1;
    float t = w.point_temp[k];
    meas_temp_range_check(channel, t, status);
    if (status != 0)
        return;
    uint8_t u = w.point_unit[k];
    float v = w.point_value[k];
    float i = w.point_current[k];
    float f = o2_cal_value_fraction(channel, k, status);
    if (status != 0)
        return;
    float wv = o2_poly_w(t);
    // A ppm or ppb point relates to the measurement's own term, the oxygen
    // partial pressure of air-saturated water at 1013 mbar and the point's
    // temperature, so that the solution reads back its value at any
    // temperature.
    float dry = O2_AIR_FRACTION * (O2_STD_PRESSURE - wv);
    float sol = o2_poly_s(t) - c.salinity * o2_poly_k(t);
    if (u == O2U_PPB)
        v /= 1000.0f;
    if (k == 0) {
        float d = 0.0f;
        float n = i - c.zero_current;
        switch (u) {
        case O2U_AIR: d = (p - rh * wv) * O2_AIR_FRACTION * f; break;
        case O2U_O2: d = (p - rh * wv) * f; break;
        case O2U_GAS_PCT: d = p * v; n *= 100.0f; break;
        case O2U_GAS_PPM: d = p * v; n *= 1000000.0f; break;
        default: d = dry * v; n *= sol; break;  // ppb, ppm
        }
        if (std::fabs(d) < TINY) {
            status = MS_HIGH;
            return;
        }
        w.new_slope = n / d;
        return;
    }
    float s = c.slope;
    switch (u) {
    case O2U_AIR: w.new_zero = i - s * O2_AIR_FRACTION * f * (p - rh * wv); break;
    case O2U_O2: w.new_zero = i - s * f * (p - rh * wv); break;
    case O2U_GAS_PCT: w.new_zero = i - v * s * p / 100.0f; break;
    case O2U_GAS_PPM: w.new_zero = i - v * s * p / 1000000.0f; break;
    default:  // ppb, ppm
        if (std::fabs(sol) < TINY) {
            status = MS_HIGH;
            return;
        }
        w.new_zero = i - s * dry * v / sol;
        break;
    }
}

void o2_cal_save(uint8_t channel, int& status)
{
    status = 0;
    if (!ch_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    O2Cal& c = o2_cal[channel];
    const O2Work& w = o2_work[channel];
    c.slope = w.new_slope;
    c.zero_current = w.new_zero;
    ee_keep_write_float(slope_field(channel), c.slope, status);
    ee_keep_write_float(zero_field(channel), c.zero_current, status);
    ee_keep_write_float(O2_EE_POINT_VALUE + 8u * channel, w.point_value[0], status);
    ee_keep_write_float(O2_EE_POINT_VALUE + 8u * channel + 4u, w.point_value[1], status);
}

void o2_fill_sensor_cal_record(uint8_t channel, uint8_t point, uint8_t cal_type, SensorCalRecord& record)
{
    if (!ch_ok(channel))
        return;
    const O2Cal& c = o2_cal[channel];
    const O2Work& w = o2_work[channel];
    float rh = cal_type == 2 ? 1.0f : c.humidity;
    auto put = [&record](uint32_t off, float v) { scr_put_float(record, off, v); };
    for (uint32_t k = 0; k < 2; ++k) {
        put(0 + 4 * k, -w.point_current[k]);
        put(8 + 4 * k, (w.cal_pressure_used - rh * o2_poly_w(w.point_temp[k])) * O2_AIR_FRACTION);
        put(16 + 4 * k, w.cal_pressure_used);
        put(24 + 4 * k, rh * 100.0f);
        put(40 + 4 * k, w.point_temp[k]);
    }
    put(32, -o2_air_current(channel));
    put(36, -c.zero_current);
    uint8_t k = point == 0 ? 0 : 1;
    if (cal_type == 2)
        put(52, w.point_value[k] * (w.point_unit[k] == O2U_GAS_PPM ? 10.0f : 1000.0f));
    scr_put_u8(record, SCR_POINTS, cal_type <= 2 ? cal_type : 0);
    uint8_t kind = 7;
    if (k == 0) {
        if (cal_type == 2) {
            switch (w.point_unit[0]) {
            case O2U_AIR: kind = 2; break;
            case O2U_GAS_PCT: kind = 4; break;
            case O2U_O2: kind = 8; break;
            default: kind = 3; break;
            }
        } else {
            kind = rh < 0.999f ? 1 : 0;
        }
    }
    scr_put_u8(record, SCR_METHOD, kind);
}

// ---- point evaluation -----------------------------------------------------------

float o2_sat_cal_point(uint8_t channel, uint32_t unit, uint8_t point, float p, int& status)
{
    uint8_t ch = ch_of(channel);
    uint8_t k = point == 0 ? 0 : 1;
    return sat_at(ch, unit, o2_work[ch].point_current[k], p, o2_work[ch].point_temp[k], status);
}

float o2_gas_percent_cal_point(uint8_t channel, uint8_t point, float p, int& status)
{
    uint8_t ch = ch_of(channel);
    return o2_gas_percent(ch, o2_work[ch].point_current[point == 0 ? 0 : 1], p, status);
}

float o2_conc_cal_point(uint8_t channel, uint8_t point, int& status)
{
    status = 0;
    uint8_t ch = ch_of(channel);
    uint8_t k = point == 0 ? 0 : 1;
    float d = 0.0f;
    float n = conc_raw(ch, o2_work[ch].point_current[k], o2_work[ch].point_temp[k], d);
    // A vanishing denominator is no reading: 0, invalid.
    if (std::fabs(d) < TINY) {
        status = MS_HIGH;
        return 0.0f;
    }
    if (d < 0.0f)
        return 0.0f;
    return o2_limit_sat(n / d, is_hi(ch) ? 50.0f : 20.0f, status);
}

// ---- calibration values -----------------------------------------------------------

float o2_slope(uint8_t channel)
{
    return o2_cal[ch_of(channel)].slope;
}

float o2_zero_current(uint8_t channel)
{
    return o2_cal[ch_of(channel)].zero_current;
}

float o2_air_current(uint8_t channel)
{
    return o2_cal[ch_of(channel)].slope * O2_AIR_FRACTION * O2_DRY_PRESSURE_25 / 1000.0f;
}

float o2_air_current_work(uint8_t channel)
{
    return o2_work[ch_of(channel)].new_slope * O2_AIR_FRACTION * O2_DRY_PRESSURE_25 / 1000.0f;
}

float o2_zero(uint8_t channel)
{
    return o2_cal[ch_of(channel)].zero_current / 1000.0f;
}

float o2_zero_work(uint8_t channel)
{
    return o2_work[ch_of(channel)].new_zero / 1000.0f;
}

void o2_set_slope(uint8_t channel, float s, int& status)
{
    status = 0;
    if (!ch_ok(channel) || s == 0.0f || !std::isfinite(s)) {
        status = MS_HIGH;
        return;
    }
    o2_work[channel].new_slope = s;
    ee_store_float(o2_cal[channel].slope, slope_field(channel), s, status);
}

void o2_set_air_current(uint8_t channel, float na, int& status)
{
    o2_set_slope(channel, na * 1000.0f / O2_PO2_25, status);
}

void o2_set_zero(uint8_t channel, float na, int& status)
{
    status = 0;
    if (!ch_ok(channel) || !std::isfinite(na)) {
        status = MS_HIGH;
        return;
    }
    o2_work[channel].new_zero = na * 1000.0f;
    ee_store_float(o2_cal[channel].zero_current, zero_field(channel), na * 1000.0f, status);
}

// ---- settings ------------------------------------------------------------------------

namespace {

void set_byte(uint8_t& field, uint32_t offset, uint8_t v, int& status)
{
    status = 0;
    field = v;
    ee_write_u8(offset, v, status);
}

}  // namespace

float o2_humidity(uint8_t channel)
{
    return o2_cal[ch_of(channel)].humidity;
}

void o2_set_humidity(uint8_t channel, float v, int& status)
{
    uint8_t ch = ch_of(channel);
    ee_store_float(o2_cal[ch].humidity, O2_EE_HUMIDITY + 4u * ch, v, status);
}

float o2_salinity(uint8_t channel)
{
    return o2_cal[ch_of(channel)].salinity;
}

void o2_set_salinity(uint8_t channel, float v, int& status)
{
    uint8_t ch = ch_of(channel);
    ee_store_float(o2_cal[ch].salinity, O2_EE_SALINITY + 4u * ch, v, status);
}

float o2_cal_pressure_setting(uint8_t channel)
{
    return o2_cal[ch_of(channel)].cal_pressure;
}

void o2_set_cal_pressure(uint8_t channel, float v, int& status)
{
    uint8_t ch = ch_of(channel);
    ee_store_float(o2_cal[ch].cal_pressure, O2_EE_CAL_PRESSURE + 4u * ch, v, status);
}

float o2_proc_pressure(uint8_t channel)
{
    return o2_cal[ch_of(channel)].proc_pressure;
}

void o2_set_proc_pressure(uint8_t channel, float v, int& status)
{
    uint8_t ch = ch_of(channel);
    ee_store_float(o2_cal[ch].proc_pressure, O2_EE_PROC_PRESSURE + 4u * ch, v, status);
}

uint8_t o2_cal_pressure_source(uint8_t channel)
{
    return o2_cal[ch_of(channel)].cal_pressure_source;
}

void o2_set_cal_pressure_source(uint8_t channel, uint8_t v, int& status)
{
    uint8_t ch = ch_of(channel);
    set_byte(o2_cal[ch].cal_pressure_source, O2_EE_CAL_P_SOURCE + ch, v, status);
}

uint8_t o2_pressure_source()
{
    return p_source;
}

void o2_set_pressure_source(uint8_t v, int& status)
{
    status = 0;
    if (v != p_source)
        set_byte(p_source, O2_EE_P_SOURCE, v, status);
}

float o2_pressure_range(uint8_t index)
{
    return index == 0 ? p4 : p20;
}

void o2_set_pressure_range(uint8_t index, float v, int& status)
{
    if (index == 0)
        ee_store_float(p4, O2_EE_P4, v, status);
    else
        ee_store_float(p20, O2_EE_P20, v, status);
}

uint8_t o2_setting_157(uint8_t channel)
{
    return o2_option_byte[ch_of(channel)];
}

void o2_set_setting_157(uint8_t channel, uint8_t v, int& status)
{
    status = 0;
    uint8_t ch = ch_of(channel);
    if (v != o2_option_byte[ch])
        set_byte(o2_option_byte[ch], O2_EE_OPTION + ch, v, status);
}

// ---- load and defaults ------------------------------------------------------------------

void o2_load(uint8_t channel, uint8_t mode, int& status)
{
    status = 0;
    if (mode == 1) {
        if (!ch_ok(channel)) {
            status = MS_HIGH;
            return;
        }
        O2Cal& c = o2_cal[channel];
        O2Work& w = o2_work[channel];
        int s = 0;
        w.point_unit[1] = O2U_AIR;
        float v0 = 0.0f, v1 = 0.0f, slope = 0.0f, zero = 0.0f;
        uint8_t unit = O2U_AIR;
        ee_keep_step(s, ee_read_float, O2_EE_POINT_VALUE + 8u * channel, std::ref(v0));
        ee_keep_step(s, ee_read_float, O2_EE_POINT_VALUE + 8u * channel + 4u, std::ref(v1));
        ee_keep_step(s, ee_read_u8, O2_EE_POINT0_UNIT, std::ref(unit));
        ee_keep_step(s, ee_read_float, slope_field(channel), std::ref(slope));
        ee_keep_step(s, ee_read_float, zero_field(channel), std::ref(zero));
        w.point_unit[0] = known_unit(unit) ? unit : O2U_AIR;
        if (s != 0) {
            // The active type's own default, not the O2 hi slope for all.
            status = 130;
            slope = active_default_slope(channel);
            zero = -0.0f;
            v0 = 100.0f;
            v1 = 0.0f;
        }
        c.slope = slope;
        c.zero_current = zero;
        w.point_value[0] = v0;
        w.point_value[1] = v1;
        w.new_zero = zero;
        w.new_slope = slope;
        w.point_current[0] = 0.0f;
        w.point_current[1] = 0.0f;
        return;
    }
    for (uint8_t ch = 0; ch < 2; ++ch) {
        O2Cal& c = o2_cal[ch];
        int s = 0;
        float h = 0.0f, cp = 0.0f, pp = 0.0f, sal = 0.0f;
        uint8_t src = 0;
        ee_keep_step(s, ee_read_float, O2_EE_HUMIDITY + 4u * ch, std::ref(h));
        ee_keep_step(s, ee_read_float, O2_EE_CAL_PRESSURE + 4u * ch, std::ref(cp));
        ee_keep_step(s, ee_read_float, O2_EE_PROC_PRESSURE + 4u * ch, std::ref(pp));
        ee_keep_step(s, ee_read_float, O2_EE_SALINITY + 4u * ch, std::ref(sal));
        ee_keep_step(s, ee_read_u8, O2_EE_CAL_P_SOURCE + ch, std::ref(src));
        if (s != 0) {
            settings_defaults_ram(ch);
            ee_keep(status, s);
            continue;
        }
        c.humidity = h;
        c.cal_pressure = cp;
        c.proc_pressure = pp;
        c.salinity = sal;
        c.cal_pressure_source = src <= 1 ? src : 0;
    }
    int s = 0;
    float a = 0.0f, b = 0.0f;
    uint8_t src = 0, o0 = 0, o1 = 0;
    ee_keep_step(s, ee_read_float, O2_EE_P4, std::ref(a));
    ee_keep_step(s, ee_read_float, O2_EE_P20, std::ref(b));
    ee_keep_step(s, ee_read_u8, O2_EE_P_SOURCE, std::ref(src));
    ee_keep_step(s, ee_read_u8, O2_EE_OPTION, std::ref(o0));
    ee_keep_step(s, ee_read_u8, O2_EE_OPTION + 1u, std::ref(o1));
    if (s != 0) {
        o2_option_byte[0] = o2_option_byte[1] = 3;
        p_source = 0;
        p4 = 0.0f;
        p20 = 2000.0f;
        ee_keep(status, s);
        return;
    }
    p4 = a;
    p20 = b;
    p_source = src <= 1 ? src : 0;
    o2_option_byte[0] = o0 <= 4 ? o0 : 3;
    o2_option_byte[1] = o1 <= 4 ? o1 : 3;
}

void o2_reload_humidity_pressure(uint8_t channel)
{
    if (!ch_ok(channel))
        return;
    int s = 0;
    float h = 0.0f, cp = 0.0f;
    ee_read_float(O2_EE_HUMIDITY + 4u * channel, h, s);
    o2_cal[channel].humidity = s == 0 ? h : 1.0f;
    s = 0;
    ee_read_float(O2_EE_CAL_PRESSURE + 4u * channel, cp, s);
    o2_cal[channel].cal_pressure = s == 0 ? cp : O2_STD_PRESSURE;
}

void o2_factory_defaults(uint8_t mode, int& status)
{
    status = 0;
    if (mode == 0) {
        // Each calibration write runs only while no write has failed, over
        // both channels; the RAM values are set regardless.
        for (uint8_t ch = 0; ch < 2; ++ch) {
            O2Cal& c = o2_cal[ch];
            O2Work& w = o2_work[ch];
            w.point_unit[0] = O2U_AIR;
            if (status == 0)
                ee_write_u8(O2_EE_POINT0_UNIT, O2U_AIR, status);
            if (status == 0)
                ee_write_float(O2_EE_POINT_VALUE + 8u * ch, 100.0f, status);
            if (status == 0)
                ee_write_float(O2_EE_POINT_VALUE + 8u * ch + 4u, 0.0f, status);
            if (status == 0)
                ee_write_float(O2_EE_ZERO_HI + 4u * ch, -0.0f, status);
            if (status == 0)
                ee_write_float(O2_EE_ZERO_LO + 4u * ch, -0.0f, status);
            if (status == 0)
                ee_write_float(O2_EE_SLOPE_HI + 4u * ch, O2_SLOPE_HI_DEFAULT, status);
            if (status == 0)
                ee_write_float(O2_EE_SLOPE_LO + 4u * ch, O2_SLOPE_LO_DEFAULT, status);
            w.point_value[0] = 100.0f;
            w.point_value[1] = 0.0f;
            c.slope = w.new_slope = O2_SLOPE_HI_DEFAULT;
            c.zero_current = w.new_zero = -0.0f;
            int s = 0;
            ee_write_u8(O2_EE_DRIFT_CONTROL + ch, 0, s);
        }
    }
    for (uint8_t ch = 0; ch < 2; ++ch) {
        int s = 0;
        // A detected optical oxygen sensor keeps its own settings.
        if (acq_detected_type(ch) != 7) {
            ee_keep_step(status, o2_set_salinity, ch, 0.0f);
            ee_keep_step(status, o2_set_humidity, ch, 1.0f);
            ee_keep_step(status, o2_set_cal_pressure, ch, O2_STD_PRESSURE);
            ee_keep_step(status, o2_set_proc_pressure, ch, O2_STD_PRESSURE);
        }
        o2_set_cal_pressure_source(ch, 0, s);
        ee_keep(status, s);
    }
    ee_keep_step(status, o2_set_pressure_range, uint8_t{0}, 0.0f);
    ee_keep_step(status, o2_set_pressure_range, uint8_t{1}, 2000.0f);
    // The option bytes and the source are written whatever their RAM copy.
    for (uint8_t ch = 0; ch < 2; ++ch) {
        o2_option_byte[ch] = 3;
        ee_keep_write_u8(O2_EE_OPTION + ch, 3, status);
    }
    p_source = 0;
    ee_keep_write_u8(O2_EE_P_SOURCE, 0, status);
}
