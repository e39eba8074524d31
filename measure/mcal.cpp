// Meter calibration of channel A's current, voltage, resistance and RTD
// inputs: points, computations, accepts, loads, defaults, factory restores.
#include "measure/mcal.h"

#include <cmath>

#include "measure/acq.h"
#include "measure/cond_settings.h"
#include "services/ee.h"
#include "services/types.h"

float mcal_demod_avg[2][3] = {};

namespace {

constexpr float CODE_MID = 32768.0f;
constexpr float I_GAIN_SCALE = 32768.0f * 2.7f / 2500.0f;
constexpr double I_OFFSET_NOMINAL = -925.9259259259259;
constexpr float I_REF_DEFAULT[2] = {0.0f, -675.0f};
constexpr float V_REF_DEFAULT[2] = {-1.5f, 1.5f};
constexpr float T_REF_DEFAULT[3] = {1000.0f, 3000.0f, 66000.0f};
// Reference resistors per range; the constant table holds 0 for range 4's
// first one, the defaults put 100 there.
constexpr float R_REF_TABLE[MCAL_RANGES][2] = {{300.0f, 435000.0f}, {15.0f, 300.0f}, {1.0f, 15.0f},
                                               {1000.0f, 10000.0f}, {0.0f, 1000.0f}};
constexpr float R_RANGE4_REF0 = 100.0f;
constexpr float R_FACTOR[MCAL_RANGES] = {3.7290945e-07f, 1.8352148e-05f, 1.8435299e-04f, 1.0f, 0.3f};

struct CurrentCal {
    float ref[2];
    float read_a[2], slope_a, offset_a, new_slope_a, new_offset_a;
    float read_b[2], slope_b, offset_b, new_slope_b, new_offset_b;
};
struct VoltageCal {
    float ref[2], gain, new_gain, read[2], new_offset, offset;
};
struct RangeCal {
    float ref[2], read[2], gain, offset, new_gain, new_offset;
};
struct ResistanceCal {
    RangeCal range[MCAL_RANGES];
    uint8_t requested, active;
    float last_reading, spare;
};
struct RtdCal {
    float ref[3], read[3], sorted_ref[3];
    float a, new_a, b, new_b, c, new_c;
};

CurrentCal cur;
VoltageCal volt;
ResistanceCal res;
RtdCal rtd;

bool channel_ok(uint8_t channel, int& status)
{
    status = 0;
    if (channel != 0) {
        status = MS_HIGH;
        return false;
    }
    return true;
}

// Channel A and a point index up to last; status 3 otherwise.
bool point_ok(uint8_t channel, uint8_t point, uint8_t last, int& status)
{
    if (!channel_ok(channel, status) || point > last) {
        status = MS_HIGH;
        return false;
    }
    return true;
}

// Writes while no earlier write of the series failed.
void write_while_ok(uint32_t offset, float v, int& s)
{
    if (s == 0)
        ee_write_float(offset, v, s);
}

float range_ref_default(int r, int p)
{
    return r == 4 && p == 0 ? R_RANGE4_REF0 : R_REF_TABLE[r][p];
}

}  // namespace

float mcal_diag_avg(uint8_t channel)
{
    return channel < 2 ? mcal_demod_avg[channel][0] : 0.0f;
}

// ---- current ----------------------------------------------------------------

void mcal_i_set_point(uint8_t channel, uint8_t point, float na, int& status)
{
    if (!point_ok(channel, point, 1, status))
        return;
    // The sign is kept: the default second point is -675 nA.
    cur.ref[point] = na;
    if (acq_active_type(channel) == 3)
        cur.read_b[point] = mcal_diag_avg(channel);
    else
        cur.read_a[point] = mcal_diag_avg(channel);
}

void mcal_i_set_aux(uint8_t channel, uint8_t point, float value, int& status)
{
    if (!point_ok(channel, point, 1, status))
        return;
    cur.read_b[point] = value;
}

float mcal_i_point(uint8_t channel, uint8_t point, int& status)
{
    if (!point_ok(channel, point, 1, status))
        return 0.0f;
    return cur.ref[point];
}

void mcal_i_compute(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return;
    uint8_t type = acq_active_type(channel);
    float di = cur.ref[1] - cur.ref[0];
    if (type == 4) {
        float dy = cur.read_a[1] - cur.read_a[0];
        if (std::fabs(dy) < 1e-29f) {
            status = MS_HIGH;
            return;
        }
        cur.new_slope_a = di / dy;
        cur.new_offset_a = cur.ref[0] - cur.new_slope_a * cur.read_a[0];
    }
    if (type == 3 || type == 4) {
        float dy = cur.read_b[1] - cur.read_b[0];
        if (std::fabs(dy) < 1e-29f) {
            status = MS_HIGH;
            return;
        }
        cur.new_slope_b = di / dy;
        cur.new_offset_b = cur.ref[0] - cur.new_slope_b * cur.read_b[0];
    }
}

void mcal_i_accept(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return;
    cur.slope_a = cur.new_slope_a;
    cur.offset_a = cur.new_offset_a;
    cur.slope_b = cur.new_slope_b;
    cur.offset_b = cur.new_offset_b;
    // Every field is written; the first failure is reported.
    ee_keep_write_float(MCAL_EE_I_REF, cur.ref[0], status);
    ee_keep_write_float(MCAL_EE_I_REF + 4, cur.ref[1], status);
    ee_keep_write_float(MCAL_EE_I_SLOPE_A, cur.slope_a, status);
    ee_keep_write_float(MCAL_EE_I_OFFSET_A, cur.offset_a, status);
    ee_keep_write_float(MCAL_EE_I_SLOPE_B, cur.slope_b, status);
    ee_keep_write_float(MCAL_EE_I_OFFSET_B, cur.offset_b, status);
}

float mcal_i_apply(uint8_t channel, float reading, int& status)
{
    if (!channel_ok(channel, status))
        return 0.0f;
    return cur.slope_b * reading + cur.offset_b;
}

namespace {
float i_gain_rel(float slope)
{
    return slope * I_GAIN_SCALE;
}
float i_offset_rel(float offset)
{
    return static_cast<float>(offset / I_OFFSET_NOMINAL - 1.0);
}
}  // namespace

float mcal_i_gain_display(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return 0.0f;
    return i_gain_rel(acq_active_type(channel) == 3 ? cur.slope_b : cur.slope_a);
}

float mcal_i_offset_display(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return 0.0f;
    return i_offset_rel(acq_active_type(channel) == 3 ? cur.offset_b : cur.offset_a);
}

float mcal_i_gain2_display(uint8_t channel, int& status)
{
    return channel_ok(channel, status) ? i_gain_rel(cur.slope_b) : 0.0f;
}

float mcal_i_offset2_display(uint8_t channel, int& status)
{
    return channel_ok(channel, status) ? i_offset_rel(cur.offset_b) : 0.0f;
}

void mcal_i_defaults(int& status)
{
    status = 0;
    cur = CurrentCal{{I_REF_DEFAULT[0], I_REF_DEFAULT[1]},
                     {0.0f, 0.0f}, MCAL_I_SLOPE_DEFAULT, MCAL_I_OFFSET_DEFAULT, MCAL_I_SLOPE_DEFAULT,
                     MCAL_I_OFFSET_DEFAULT,
                     {0.0f, 0.0f}, MCAL_I_SLOPE_DEFAULT, MCAL_I_OFFSET_DEFAULT, MCAL_I_SLOPE_DEFAULT,
                     MCAL_I_OFFSET_DEFAULT};
    ee_keep_write_float(MCAL_EE_I_REF, cur.ref[0], status);
    ee_keep_write_float(MCAL_EE_I_REF + 4, cur.ref[1], status);
    ee_keep_write_float(MCAL_EE_I_SLOPE_A, cur.slope_a, status);
    ee_keep_write_float(MCAL_EE_I_OFFSET_A, cur.offset_a, status);
    ee_keep_write_float(MCAL_EE_I_SLOPE_B, cur.slope_b, status);
    ee_keep_write_float(MCAL_EE_I_OFFSET_B, cur.offset_b, status);
    const uint8_t mark[2] = {'Q', 'W'};
    int s = 0;
    ee_write_bytes(MCAL_EE_I_MARK, mark, 2, s);
    ee_keep(status, s);
}

void mcal_i_default_points(int& status)
{
    status = 0;
    ee_keep_write_float(MCAL_EE_I_REF, I_REF_DEFAULT[0], status);
    ee_keep_write_float(MCAL_EE_I_REF + 4, I_REF_DEFAULT[1], status);
}

void mcal_i_factory(int& status)
{
    status = 0;
    bool ok = true;
    cur.ref[0] = I_REF_DEFAULT[0];
    cur.ref[1] = I_REF_DEFAULT[1];
    ee_keep_write_float(MCAL_EE_I_REF, cur.ref[0], status);
    ee_keep_write_float(MCAL_EE_I_REF + 4, cur.ref[1], status);
    cur.slope_a = ee_read_float_or(MCAL_EE_FACT_I_SLOPE_A, MCAL_I_SLOPE_DEFAULT, ok);
    cur.offset_a = ee_read_float_or(MCAL_EE_FACT_I_OFFSET_A, MCAL_I_OFFSET_DEFAULT, ok);
    cur.slope_b = ee_read_float_or(MCAL_EE_FACT_I_SLOPE_B, MCAL_I_SLOPE_DEFAULT, ok);
    cur.offset_b = ee_read_float_or(MCAL_EE_FACT_I_OFFSET_B, MCAL_I_OFFSET_DEFAULT, ok);
    ee_keep_write_float(MCAL_EE_I_SLOPE_A, cur.slope_a, status);
    ee_keep_write_float(MCAL_EE_I_OFFSET_A, cur.offset_a, status);
    ee_keep_write_float(MCAL_EE_I_SLOPE_B, cur.slope_b, status);
    ee_keep_write_float(MCAL_EE_I_OFFSET_B, cur.offset_b, status);
    cur.new_slope_a = cur.slope_a;
    cur.new_offset_a = cur.offset_a;
    cur.new_slope_b = cur.slope_b;
    cur.new_offset_b = cur.offset_b;
}

void mcal_i_load(int& status)
{
    status = 0;
    bool ok = true;
    cur.ref[0] = ee_read_float_or(MCAL_EE_I_REF, I_REF_DEFAULT[0], ok);
    cur.ref[1] = ee_read_float_or(MCAL_EE_I_REF + 4, I_REF_DEFAULT[1], ok);
    cur.slope_a = ee_read_float_or(MCAL_EE_I_SLOPE_A, MCAL_I_SLOPE_DEFAULT, ok);
    cur.offset_a = ee_read_float_or(MCAL_EE_I_OFFSET_A, MCAL_I_OFFSET_DEFAULT, ok);
    cur.slope_b = ee_read_float_or(MCAL_EE_I_SLOPE_B, MCAL_I_SLOPE_DEFAULT, ok);
    cur.offset_b = ee_read_float_or(MCAL_EE_I_OFFSET_B, MCAL_I_OFFSET_DEFAULT, ok);
    cur.read_a[0] = cur.read_a[1] = cur.read_b[0] = cur.read_b[1] = 0.0f;
    cur.new_slope_a = cur.slope_a;
    cur.new_offset_a = cur.offset_a;
    cur.new_slope_b = cur.slope_b;
    cur.new_offset_b = cur.offset_b;
    if (!ok)
        status = MS_HIGH;
}

float mcal_i_new_slope(uint8_t pair)
{
    return pair == 0 ? cur.new_slope_a : cur.new_slope_b;
}

float mcal_i_new_offset(uint8_t pair)
{
    return pair == 0 ? cur.new_offset_a : cur.new_offset_b;
}

// ---- voltage ----------------------------------------------------------------

void mcal_v_set_point(uint8_t channel, uint8_t point, float v, int& status)
{
    if (!point_ok(channel, point, 1, status))
        return;
    volt.ref[point] = v;
    volt.read[point] = mcal_diag_avg(channel);
}

float mcal_v_point(uint8_t channel, uint8_t point, int& status)
{
    if (!point_ok(channel, point, 1, status))
        return 0.0f;
    return volt.ref[point];
}

void mcal_v_compute(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return;
    float dy = volt.read[1] - volt.read[0];
    if (std::fabs(dy) < 1e-29f) {
        status = MS_HIGH;
        return;
    }
    volt.new_gain = (volt.ref[1] - volt.ref[0]) / dy;
    volt.new_offset = volt.ref[0] - volt.new_gain * volt.read[0];
}

void mcal_v_accept(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return;
    volt.gain = volt.new_gain;
    volt.offset = volt.new_offset;
    int s = 0;
    write_while_ok(MCAL_EE_V_REF, volt.ref[0], s);
    write_while_ok(MCAL_EE_V_REF + 4, volt.ref[1], s);
    write_while_ok(MCAL_EE_V_GAIN, volt.gain, s);
    write_while_ok(MCAL_EE_V_OFFSET, volt.offset, s);
    if (s != 0)
        status = MCAL_V_WRITE_FAILED;
}

float mcal_v_gain_display(uint8_t channel, int& status)
{
    return channel_ok(channel, status) ? volt.gain / MCAL_V_GAIN_DEFAULT : 0.0f;
}

float mcal_v_offset_display(uint8_t channel, int& status)
{
    return channel_ok(channel, status) ? volt.offset / MCAL_V_OFFSET_DEFAULT - 1.0f : 0.0f;
}

void mcal_v_range_check(float v, int& status)
{
    status = 0;
    if (v > 2.001f)
        status = MS_HIGH;
    else if (v < -2.001f)
        status = MS_LOW;
}

void mcal_v_defaults(int& status)
{
    status = 0;
    ee_keep_write_float(MCAL_EE_V_REF, V_REF_DEFAULT[0], status);
    ee_keep_write_float(MCAL_EE_V_REF + 4, V_REF_DEFAULT[1], status);
    ee_keep_write_float(MCAL_EE_V_GAIN, MCAL_V_GAIN_DEFAULT, status);
    ee_keep_write_float(MCAL_EE_V_OFFSET, MCAL_V_OFFSET_DEFAULT, status);
    volt = VoltageCal{{V_REF_DEFAULT[0], V_REF_DEFAULT[1]}, MCAL_V_GAIN_DEFAULT, MCAL_V_GAIN_DEFAULT,
                      {0.0f, 0.0f}, MCAL_V_OFFSET_DEFAULT, MCAL_V_OFFSET_DEFAULT};
}

void mcal_v_default_points(int& status)
{
    status = 0;
    ee_keep_write_float(MCAL_EE_V_REF, V_REF_DEFAULT[0], status);
    ee_keep_write_float(MCAL_EE_V_REF + 4, V_REF_DEFAULT[1], status);
}

void mcal_v_factory(int& status)
{
    status = 0;
    bool ok = true;
    float g = ee_read_float_or(MCAL_EE_FACT_V_GAIN, 0.0f, ok);
    float o = ee_read_float_or(MCAL_EE_FACT_V_OFFSET, 0.0f, ok);
    if (ok) {
        volt.gain = volt.new_gain = g;
        volt.offset = volt.new_offset = o;
        ee_keep_write_float(MCAL_EE_V_GAIN, g, status);
        ee_keep_write_float(MCAL_EE_V_OFFSET, o, status);
    }
    volt.ref[0] = V_REF_DEFAULT[0];
    volt.ref[1] = V_REF_DEFAULT[1];
    ee_keep_write_float(MCAL_EE_V_REF, volt.ref[0], status);
    ee_keep_write_float(MCAL_EE_V_REF + 4, volt.ref[1], status);
}

void mcal_v_load(int& status)
{
    status = 0;
    bool ok = true;
    volt.ref[0] = ee_read_float_or(MCAL_EE_V_REF, V_REF_DEFAULT[0], ok);
    volt.ref[1] = ee_read_float_or(MCAL_EE_V_REF + 4, V_REF_DEFAULT[1], ok);
    volt.gain = volt.new_gain = ee_read_float_or(MCAL_EE_V_GAIN, MCAL_V_GAIN_DEFAULT, ok);
    volt.offset = volt.new_offset = ee_read_float_or(MCAL_EE_V_OFFSET, MCAL_V_OFFSET_DEFAULT, ok);
    volt.read[0] = volt.read[1] = 0.0f;
    if (!ok)
        status = MS_HIGH;
}

float mcal_v_new_gain()
{
    return volt.new_gain;
}

float mcal_v_new_offset()
{
    return volt.new_offset;
}

// ---- resistance -------------------------------------------------------------

float mcal_r_conductance(uint8_t channel, uint8_t range, float x)
{
    if (channel > 1 || range >= MCAL_RANGES)
        return 1e12f;
    float u = (x - CODE_MID) * 2.5f / CODE_MID;
    float g = R_FACTOR[range] * u / 2.5f;
    float reading = excitation_level_sq[channel] * g * (1.0f + 5.0f * g);
    res.last_reading = reading;
    const RangeCal& rc = res.range[range];
    float cond = rc.gain * reading + rc.offset;
    float f = excitation_factor[channel];
    if (f >= 19999.9f && f <= 20000.1f) {
        if (range != 0) {
            cond = 0.969f * cond;
        } else {
            float k = cond_cell_constant(channel);
            if (std::fabs(k) < 1e-9f)
                k = 1e-9f;
            cond = 0.94f * cond - 2e-6f / k;
        }
        if (cond < 1e-12f)
            cond = 1e-12f;
    }
    if (cond < 1e-12f)
        cond = 1e-12f;
    return 1.0f / cond;
}

float mcal_r_measure(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return 0.0f;
    return mcal_r_conductance(channel, res.active, mcal_diag_avg(channel));
}

float mcal_r_value(uint8_t channel)
{
    int s = 0;
    mcal_r_measure(channel, s);
    return res.last_reading;
}

void mcal_r_set_point(uint8_t channel, uint8_t range, uint8_t point, float ohm, int& status)
{
    if (!channel_ok(channel, status) || range >= MCAL_RANGES || point > 1) {
        status = MS_HIGH;
        return;
    }
    if (!(std::fabs(ohm) >= 1e-9f)) {
        status = MCAL_TOO_CLOSE;
        return;
    }
    res.range[range].ref[point] = ohm;
    // Taken in the active range whatever range is being calibrated.
    res.range[range].read[point] = mcal_r_value(channel);
}

float mcal_r_point(uint8_t channel, uint8_t range, uint8_t point)
{
    if (channel != 0 || range >= MCAL_RANGES || point > 1)
        return 0.0f;
    return res.range[range].ref[point];
}

void mcal_r_compute(uint8_t channel, uint8_t range, int& status)
{
    if (!channel_ok(channel, status) || range >= MCAL_RANGES) {
        status = MS_HIGH;
        return;
    }
    RangeCal& rc = res.range[range];
    float dy = rc.read[1] - rc.read[0];
    // Equal readings stop here: nothing infinite reaches the working values.
    if (std::fabs(dy) < 1e-12f || std::fabs(rc.ref[0]) < 1e-9f || std::fabs(rc.ref[1]) < 1e-9f) {
        status = MS_HIGH;
        return;
    }
    rc.new_gain = (1.0f / rc.ref[1] - 1.0f / rc.ref[0]) / dy;
    rc.new_offset = 1.0f / rc.ref[1] - rc.read[1] * rc.new_gain;
}

void mcal_r_accept(uint8_t channel, uint8_t range, int& status)
{
    if (!channel_ok(channel, status) || range >= MCAL_RANGES) {
        status = MS_HIGH;
        return;
    }
    RangeCal& rc = res.range[range];
    rc.gain = rc.new_gain;
    rc.offset = rc.new_offset;
    int s = 0;
    write_while_ok(MCAL_EE_R_REF + 8u * range, rc.ref[0], s);
    write_while_ok(MCAL_EE_R_REF + 8u * range + 4, rc.ref[1], s);
    write_while_ok(MCAL_EE_R_GAIN + 4u * range, rc.gain, s);
    write_while_ok(MCAL_EE_R_OFFSET + 4u * range, rc.offset, s);
    if (s != 0)
        status = MCAL_R_WRITE_FAILED;
}

float mcal_r_gain_display(uint8_t channel, uint8_t range, int& status)
{
    if (!channel_ok(channel, status) || range >= MCAL_RANGES) {
        status = MS_HIGH;
        return 0.0f;
    }
    return res.range[range].gain;
}

float mcal_r_offset_display(uint8_t channel, uint8_t range, int& status)
{
    if (!channel_ok(channel, status) || range >= MCAL_RANGES) {
        status = MS_HIGH;
        return 0.0f;
    }
    return res.range[range].offset;
}

float mcal_r_new_gain(uint8_t range)
{
    return range < MCAL_RANGES ? res.range[range].new_gain : 0.0f;
}

float mcal_r_new_offset(uint8_t range)
{
    return range < MCAL_RANGES ? res.range[range].new_offset : 0.0f;
}

uint8_t mcal_r_range(uint8_t)
{
    return res.active;
}

uint8_t mcal_r_requested_range(uint8_t)
{
    return res.requested;
}

void mcal_r_set_range(uint8_t channel, uint8_t range)
{
    if (channel == 0 && range <= MCAL_RANGE_AUTO)
        res.requested = range;
}

void mcal_r_range_auto(uint8_t channel)
{
    if (channel == 0)
        res.requested = MCAL_RANGE_AUTO;
}

void mcal_r_check(float value, int& status)
{
    status = value < 1e-29f ? MS_LOW : 0;
}

void mcal_r_range_limit(float value, int& status)
{
    if (status == 0 && value >= 1e8f)
        status = MS_HIGH;
}

namespace {
void range_defaults(int r)
{
    RangeCal& rc = res.range[r];
    rc.ref[0] = range_ref_default(r, 0);
    rc.ref[1] = range_ref_default(r, 1);
    rc.read[0] = 0.1f;
    rc.read[1] = 1.0f;
    rc.gain = rc.new_gain = 1.0f;
    rc.offset = rc.new_offset = 0.0f;
}
}  // namespace

void mcal_r_defaults(int& status)
{
    status = 0;
    res.spare = 1.0f;
    ee_keep_write_float(MCAL_EE_R_SPARE, 1.0f, status);
    ee_keep_write_float(MCAL_EE_R_READING0, 0.0f, status);
    ee_keep_write_float(MCAL_EE_R_READING0 + 4, 0.0f, status);
    for (int r = 0; r < MCAL_RANGES; ++r) {
        range_defaults(r);
        const RangeCal& rc = res.range[r];
        ee_keep_write_float(MCAL_EE_R_REF + 8u * r, rc.ref[0], status);
        ee_keep_write_float(MCAL_EE_R_REF + 8u * r + 4, rc.ref[1], status);
        ee_keep_write_float(MCAL_EE_R_GAIN + 4u * r, rc.gain, status);
        ee_keep_write_float(MCAL_EE_R_OFFSET + 4u * r, rc.offset, status);
    }
    res.active = 1;
    res.requested = MCAL_RANGE_AUTO;
    res.last_reading = 0.0f;
}

void mcal_r_default_points(int& status)
{
    status = 0;
    for (int r = 0; r < MCAL_RANGES && status == 0; ++r) {
        ee_keep_write_float(MCAL_EE_R_REF + 8u * r, range_ref_default(r, 0), status);
        ee_keep_write_float(MCAL_EE_R_REF + 8u * r + 4, range_ref_default(r, 1), status);
    }
}

void mcal_r_load(int& status)
{
    status = 0;
    bool ok = true;
    res.spare = ee_read_float_or(MCAL_EE_R_SPARE, 1.0f, ok);
    float r0 = ee_read_float_or(MCAL_EE_R_READING0, 0.1f, ok);
    float r1 = ee_read_float_or(MCAL_EE_R_READING0 + 4, 1.0f, ok);
    bool defaulted = false;
    for (int r = 0; r < MCAL_RANGES; ++r) {
        RangeCal& rc = res.range[r];
        rc.ref[0] = ee_read_float_or(MCAL_EE_R_REF + 8u * r, 0.0f, ok);
        rc.ref[1] = ee_read_float_or(MCAL_EE_R_REF + 8u * r + 4, 0.0f, ok);
        rc.gain = ee_read_float_or(MCAL_EE_R_GAIN + 4u * r, 1.0f, ok);
        rc.offset = ee_read_float_or(MCAL_EE_R_OFFSET + 4u * r, 0.0f, ok);
        if (r == 0) {
            rc.read[0] = r0;
            rc.read[1] = r1;
        }
        if (!ok) {
            // Range 4 takes the defaults' first reference, not the table's 0.
            range_defaults(r);
            defaulted = true;
        }
        rc.new_gain = rc.gain;
        rc.new_offset = rc.offset;
    }
    res.active = 1;
    res.requested = MCAL_RANGE_AUTO;
    res.last_reading = 0.0f;
    if (defaulted)
        status = MCAL_R_DEFAULTED;
}

void mcal_r_factory(int& status)
{
    status = 0;
    ee_keep_write_float(MCAL_EE_R_READING0, 0.0f, status);
    ee_keep_write_float(MCAL_EE_R_READING0 + 4, 0.0f, status);
    for (int r = 0; r < MCAL_RANGES; ++r) {
        RangeCal& rc = res.range[r];
        rc.ref[0] = range_ref_default(r, 0);
        rc.ref[1] = range_ref_default(r, 1);
        ee_keep_write_float(MCAL_EE_R_REF + 8u * r, rc.ref[0], status);
        ee_keep_write_float(MCAL_EE_R_REF + 8u * r + 4, rc.ref[1], status);
        bool ok = true;
        float g = ee_read_float_or(MCAL_EE_FACT_R_GAIN + 4u * r, 1.0f, ok);
        float o = ee_read_float_or(MCAL_EE_FACT_R_OFFSET + 4u * r, 0.0f, ok);
        if (ok) {
            rc.gain = rc.new_gain = g;
            rc.offset = rc.new_offset = o;
            ee_keep_write_float(MCAL_EE_R_GAIN + 4u * r, g, status);
            ee_keep_write_float(MCAL_EE_R_OFFSET + 4u * r, o, status);
        }
    }
}

// ---- RTD --------------------------------------------------------------------

float mcal_t_reading(uint8_t channel)
{
    if (channel > 1)
        return 0.0f;
    return (mcal_demod_avg[channel][2] - CODE_MID) * 2.5f / CODE_MID;
}

void mcal_t_set_point(uint8_t channel, uint8_t point, float ohm, int& status)
{
    if (!point_ok(channel, point, 2, status))
        return;
    rtd.read[point] = mcal_t_reading(channel);
    rtd.ref[point] = ohm;
}

float mcal_t_point(uint8_t channel, uint8_t point, int& status)
{
    if (!point_ok(channel, point, 2, status))
        return 0.0f;
    return rtd.ref[point];
}

void mcal_t_compute(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return;
    // Sorted copies: the entered references and readings keep their order,
    // so that a repeated fit pairs them as entered.
    double R[3], y[3];
    for (int i = 0; i < 3; ++i) {
        rtd.sorted_ref[i] = rtd.ref[i];
        R[i] = rtd.ref[i];
        y[i] = rtd.read[i];
    }
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2 - i; ++j) {
            if (R[j] > R[j + 1]) {
                if (R[j] - R[j + 1] < 10.0) {
                    status = MCAL_TOO_CLOSE;
                    return;
                }
                std::swap(R[j], R[j + 1]);
                std::swap(y[j], y[j + 1]);
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        rtd.sorted_ref[i] = static_cast<float>(R[i]);
    const double tiny = 1e-29;
    if (std::fabs(y[1] - y[2]) < tiny || std::fabs(R[2] - R[1]) < tiny ||
        std::fabs(std::fabs(y[1] - y[2]) - std::fabs(R[2] - R[1])) < tiny || std::fabs(R[1] - R[0]) < tiny ||
        std::fabs(R[1] + rtd.new_c) < tiny) {
        status = MS_HIGH;
        return;
    }
    double e = (y[0] - y[1]) / (y[1] - y[2]);
    double q = (R[1] - R[0]) / (R[2] - R[1]);
    if (std::fabs(e - q) < tiny) {
        status = MS_HIGH;
        return;
    }
    double c = (R[1] - R[0] + R[1] * q - R[0] * e) / (e - q);
    double b = (y[0] - y[1]) * (R[0] + c) * (R[1] + c) / (R[1] - R[0]);
    double a = y[1] - b / (R[1] + c);
    float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
    if (!std::isfinite(fa) || !std::isfinite(fb) || !std::isfinite(fc)) {
        status = MS_HIGH;
        return;
    }
    rtd.new_a = fa;
    rtd.new_b = fb;
    rtd.new_c = fc;
}

void mcal_t_accept(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return;
    rtd.a = rtd.new_a;
    rtd.b = rtd.new_b;
    rtd.c = rtd.new_c;
    int s = 0;
    for (int i = 0; i < 3; ++i)
        write_while_ok(MCAL_EE_T_REF + 4u * i, rtd.ref[i], s);
    write_while_ok(MCAL_EE_T_C, rtd.c, s);
    write_while_ok(MCAL_EE_T_A, rtd.a, s);
    write_while_ok(MCAL_EE_T_B, rtd.b, s);
    if (s != 0)
        status = MCAL_T_WRITE_FAILED;
}

float mcal_t_display_a(uint8_t channel, int& status)
{
    if (!channel_ok(channel, status))
        return 0.0f;
    if (std::fabs(rtd.a) < 1e-9f) {
        status = MS_HIGH;
        return 0.0f;
    }
    return rtd.a / MCAL_T_A_DEFAULT;
}

float mcal_t_display_b(uint8_t channel, int& status)
{
    return channel_ok(channel, status) ? rtd.b / MCAL_T_B_DEFAULT : 0.0f;
}

float mcal_t_display_c(uint8_t channel, int& status)
{
    return channel_ok(channel, status) ? rtd.c / MCAL_T_C_DEFAULT : 0.0f;
}

void mcal_t_new_model(float& a, float& b, float& c)
{
    a = rtd.new_a;
    b = rtd.new_b;
    c = rtd.new_c;
}

void mcal_t_defaults(int& status)
{
    status = 0;
    for (int i = 0; i < 3; ++i) {
        rtd.ref[i] = T_REF_DEFAULT[i];
        write_while_ok(MCAL_EE_T_REF + 4u * i, rtd.ref[i], status);
    }
    rtd.a = rtd.new_a = MCAL_T_A_DEFAULT;
    rtd.b = rtd.new_b = MCAL_T_B_DEFAULT;
    rtd.c = rtd.new_c = MCAL_T_C_DEFAULT;
    write_while_ok(MCAL_EE_T_C, rtd.c, status);
    write_while_ok(MCAL_EE_T_A, rtd.a, status);
    write_while_ok(MCAL_EE_T_B, rtd.b, status);
}

void mcal_t_default_points(int& status)
{
    status = 0;
    for (int i = 0; i < 3; ++i) {
        rtd.ref[i] = T_REF_DEFAULT[i];
        write_while_ok(MCAL_EE_T_REF + 4u * i, rtd.ref[i], status);
    }
}

void mcal_t_load(int& status)
{
    status = 0;
    for (int i = 0; i < 3; ++i) {
        rtd.read[i] = 0.0f;
        rtd.sorted_ref[i] = 0.0f;
    }
    bool ok = true;
    float ref[3];
    for (int i = 0; i < 3; ++i)
        ref[i] = ee_read_float_or(MCAL_EE_T_REF + 4u * i, T_REF_DEFAULT[i], ok);
    float c = ee_read_float_or(MCAL_EE_T_C, MCAL_T_C_DEFAULT, ok);
    float a = ee_read_float_or(MCAL_EE_T_A, MCAL_T_A_DEFAULT, ok);
    float b = ee_read_float_or(MCAL_EE_T_B, MCAL_T_B_DEFAULT, ok);
    if (!ok) {
        for (int i = 0; i < 3; ++i)
            ref[i] = T_REF_DEFAULT[i];
        a = MCAL_T_A_DEFAULT;
        b = MCAL_T_B_DEFAULT;
        c = MCAL_T_C_DEFAULT;
        status = MCAL_T_DEFAULTED;
    }
    for (int i = 0; i < 3; ++i)
        rtd.ref[i] = ref[i];
    rtd.a = rtd.new_a = a;
    rtd.b = rtd.new_b = b;
    rtd.c = rtd.new_c = c;
}

void mcal_t_factory(int& status)
{
    status = 0;
    for (int i = 0; i < 3; ++i) {
        rtd.ref[i] = T_REF_DEFAULT[i];
        ee_keep_write_float(MCAL_EE_T_REF + 4u * i, rtd.ref[i], status);
    }
    bool ok = true;
    float a = ee_read_float_or(MCAL_EE_FACT_T_A, 0.0f, ok);
    float b = ee_read_float_or(MCAL_EE_FACT_T_B, 0.0f, ok);
    float c = ee_read_float_or(MCAL_EE_FACT_T_C, 0.0f, ok);
    if (ok) {
        rtd.a = rtd.new_a = a;
        rtd.b = rtd.new_b = b;
        rtd.c = rtd.new_c = c;
        ee_keep_write_float(MCAL_EE_T_C, c, status);
        ee_keep_write_float(MCAL_EE_T_A, a, status);
        ee_keep_write_float(MCAL_EE_T_B, b, status);
    }
}
