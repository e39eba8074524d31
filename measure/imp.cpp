// Glass and reference electrode impedance: readings, checks, reference
// slots, demodulation and the calibration of the complex factors.
#include "measure/imp.h"

#include <atomic>
#include <cmath>

#include "hw/sim_input.h"
#include "services/ee.h"
#include "services/mth.h"

namespace {

constexpr float TINY = 1e-29f;
constexpr float DEMOD_SCALE = 1.589457194e-6f;
constexpr float PI = 3.14159265359f;
constexpr Complex RG_CAL_CONSTANT = {180000.0f, -278143424.0f};
constexpr Complex RR_CAL_CONSTANT = {590000.0f, -29589.7265625f};
constexpr float RG_POINTS_DEFAULT[2] = {3e7f, 5e8f};
constexpr float RR_POINTS_DEFAULT[2] = {30000.0f, 200000.0f};

struct ImpCal {
    Complex signal;
    Complex factor;
    Complex new_factor;
    float point_r[2];
    Complex point_signal[2];
};

ImpCal rg[2];
ImpCal rr[2];
// The reference slots are read by channel B's refresh on the tick thread.
std::atomic<float> rg_ref[2] = {0.0f, 0.0f};
std::atomic<float> rr_ref[2] = {0.0f, 0.0f};

bool ok_channel(uint8_t channel, uint8_t point, int& status)
{
    status = 0;
    if (channel > 1 || point > 1) {
        status = MS_HIGH;
        return false;
    }
    return true;
}

float glass_status(float r, int& status)
{
    if (r > 9.9989e9f && r < 9.9991e9f)
        status = IMP_NO_ELECTRODE;
    else if (r < 5e6f)
        status = MS_LOW;
    else if (r > 2e9f)
        status = MS_HIGH;
    else
        status = 0;
    return r;
}

void check(float r, float lo, float hi, float ref, int low_code, int high_code, int& status)
{
    if (r < lo)
        status = MS_LOW;
    else if (r > hi)
        status = MS_HIGH;
    else if (r < 0.3 * ref)  // in double: 0.3f would move the edge
        status = low_code;
    else if (r > 3.0 * ref)
        status = high_code;
    else
        status = 0;
}

// Three periods of 32 (glass) or six of 16 (reference) samples.
void demod(const float* x, int periods, int half, float& re, float& im, int& status)
{
    status = 0;
    re = im = 0.0f;
    if (x == nullptr) {
        status = MS_HIGH;
        return;
    }
    double s = 0.0, c = 0.0;
    for (int i = 0; i < half; ++i) {
        double b = 0.0;
        for (int j = 0; j < periods; ++j)
            b += x[2 * half * j + i] - x[2 * half * j + i + half];
        double theta = i * static_cast<double>(PI) / half;
        s += b * std::sin(theta);
        c += b * std::cos(theta);
    }
    re = static_cast<float>(-c * DEMOD_SCALE);
    im = static_cast<float>(-s * DEMOD_SCALE);
}

// Z = P1 P0 / (P1 - P0), times (1/R0 - 1/R1) and the calibration constant.
// Equal signals or a zero resistor give status 3 and no factor.
void compute(ImpCal& cal, Complex p0, Complex p1, Complex k, int& status)
{
    float r0 = cal.point_r[0], r1 = cal.point_r[1];
    Complex d = mth_csub(p1, p0);
    if (std::fabs(r0) < TINY || std::fabs(r1) < TINY || std::hypot(d.re, d.im) < TINY) {
        status = MS_HIGH;
        return;
    }
    Complex z = mth_cdiv(mth_cmul(p1, p0), d);
    float g = 1.0f / r0 - 1.0f / r1;
    Complex f = mth_cmul(Complex{z.re * g, z.im * g}, k);
    if (!std::isfinite(f.re) || !std::isfinite(f.im)) {
        status = MS_HIGH;
        return;
    }
    cal.new_factor = f;
}

// A channel's factor and calibration resistors into the image, each write
// made only while status is still 0.
void write_cal(uint32_t factor_field, uint32_t points_field, uint8_t channel, Complex factor, const float* points,
               int& status)
{
    uint32_t f = factor_field + 8u * channel, p = points_field + 8u * channel;
    if (status == 0)
        ee_write_float(f, factor.re, status);
    if (status == 0)
        ee_write_float(f + 4, factor.im, status);
    if (status == 0)
        ee_write_float(p, points[0], status);
    if (status == 0)
        ee_write_float(p + 4, points[1], status);
}

void accept(const ImpCal& cal, uint32_t factor_field, uint32_t points_field, uint8_t channel, int& status)
{
    status = 0;
    write_cal(factor_field, points_field, channel, cal.factor, cal.point_r, status);
}

Complex rel(Complex f, Complex d)
{
    return mth_cdiv(f, d);
}

void write_points(uint32_t field, const float* points, int& status)
{
    for (uint8_t ch = 0; ch < 2; ++ch) {
        if (status == 0)
            ee_write_float(field + 8u * ch, points[0], status);
        if (status == 0)
            ee_write_float(field + 8u * ch + 4, points[1], status);
    }
}

// A factor part from its factory copy when it reads as a number.
void factory_part(uint32_t copy, uint32_t field, float& part, int& status)
{
    bool ok = true;
    float v = ee_read_float_or(copy, part, ok);
    if (ok) {
        part = v;
        ee_keep_write_float(field, v, status);
    }
}

bool rg_ref_valid(float r)
{
    return r >= 5e6f && r <= 2e9f;
}

// The reference slot holds a reference resistance or a pNa glass reference.
bool rr_ref_valid(float r)
{
    return (r >= 2000.0f && r <= 150000.0f) || rg_ref_valid(r);
}

// One impedance input's calibration blocks: its RAM records, its EEPROM
// fields and its defaults. The reference slot's stored default may differ
// from the RAM one, as the device keeps them.
struct ImpBlock {
    ImpCal* cal;
    std::atomic<float>* ref;
    uint32_t ee_factor, ee_points, ee_ref, ee_fact_re, ee_fact_im;
    Complex factor_default;
    const float* points_default;
    float ref_ram_default;
    float ref_stored_default;
    bool (*ref_valid)(float);
};

const ImpBlock RG_BLOCK = {rg, rg_ref, IMP_EE_RG_FACTOR, IMP_EE_RG_POINTS, IMP_EE_RG_REF, IMP_EE_FACT_RG_RE,
                           IMP_EE_FACT_RG_IM, IMP_RG_FACTOR_DEFAULT, RG_POINTS_DEFAULT, IMP_RG_REF_DEFAULT,
                           IMP_RG_REF_DEFAULT, rg_ref_valid};
const ImpBlock RR_BLOCK = {rr, rr_ref, IMP_EE_RR_FACTOR, IMP_EE_RR_POINTS, IMP_EE_RR_REF, IMP_EE_FACT_RR_RE,
                           IMP_EE_FACT_RR_IM, IMP_RR_FACTOR_DEFAULT, RR_POINTS_DEFAULT, IMP_RR_REF_RAM_DEFAULT,
                           IMP_RR_REF_STORED_DEFAULT, rr_ref_valid};

void block_defaults(const ImpBlock& b, int& status)
{
    status = 0;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        write_cal(b.ee_factor, b.ee_points, ch, b.factor_default, b.points_default, status);
        int s = 0;
        ee_write_float(b.ee_ref + 4u * ch, b.ref_stored_default, s);
        ee_keep(status, s);
        ImpCal& c = b.cal[ch];
        c.factor = c.new_factor = b.factor_default;
        c.point_r[0] = b.points_default[0];
        c.point_r[1] = b.points_default[1];
        b.ref[ch].store(b.ref_ram_default);
    }
}

// Channel A's factor back from the production copy, its points and slot to
// their defaults.
void block_factory(const ImpBlock& b, int& status)
{
    status = 0;
    ImpCal& c = b.cal[0];
    factory_part(b.ee_fact_re, b.ee_factor, c.factor.re, status);
    factory_part(b.ee_fact_im, b.ee_factor + 4, c.factor.im, status);
    c.new_factor = c.factor;
    c.point_r[0] = b.points_default[0];
    c.point_r[1] = b.points_default[1];
    ee_keep_write_float(b.ee_points, c.point_r[0], status);
    ee_keep_write_float(b.ee_points + 4, c.point_r[1], status);
    b.ref[0].store(b.ref_ram_default);
    ee_keep_write_float(b.ee_ref, b.ref_stored_default, status);
}

void block_load(const ImpBlock& b, int& status)
{
    status = 0;
    bool ok = true;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        ImpCal& c = b.cal[ch];
        uint32_t f = b.ee_factor + 8u * ch, p = b.ee_points + 8u * ch;
        c.factor.re = ee_read_float_or(f, b.factor_default.re, ok);
        c.factor.im = ee_read_float_or(f + 4, b.factor_default.im, ok);
        c.new_factor = c.factor;
        c.point_r[0] = ee_read_float_or(p, b.points_default[0], ok);
        c.point_r[1] = ee_read_float_or(p + 4, b.points_default[1], ok);
        float r = ee_read_float_or(b.ee_ref + 4u * ch, b.ref_ram_default, ok);
        b.ref[ch].store(b.ref_valid(r) ? r : b.ref_ram_default);
    }
    if (!ok)
        status = MS_HIGH;
}

}  // namespace

// ---- glass ------------------------------------------------------------------

float imp_rg(uint8_t channel, int& status)
{
    if (channel > 1) {
        status = MS_HIGH;
        return 0.0f;
    }
    return glass_status(sim_get_input(channel, SIM_RG) * 1e6f, status);
}

float imp_pna_glass(uint8_t channel, int& status)
{
    if (channel > 1) {
        status = MS_HIGH;
        return 0.0f;
    }
    return glass_status(sim_get_input(channel, SIM_RR) * 1e6f, status);
}

float imp_glass_res_25(float t, float r)
{
    return r * std::pow(10.0f, (t - 25.0f) / 35.0f);
}

void imp_set_rg_ref(uint8_t channel, float ohm)
{
    if (channel > 1 || !(ohm >= 5e6f && ohm <= 2e9f))
        return;
    rg_ref[channel].store(ohm);
    int s = 0;
    ee_write_float(IMP_EE_RG_REF + 4u * channel, ohm, s);
}

float imp_rg_ref(uint8_t channel)
{
    return channel < 2 ? rg_ref[channel].load() : 0.0f;
}

void imp_rg_check(uint8_t channel, float ohm, int& status)
{
    check(ohm, 5e6f, 2e9f, imp_rg_ref(channel), IMP_RG_LOW, IMP_RG_HIGH, status);
}

void imp_pna_check(uint8_t channel, float ohm, int& status)
{
    check(ohm, 5e6f, 2e9f, imp_rr_ref(channel), IMP_RG_LOW, IMP_RG_HIGH, status);
}

void imp_rg_demod(const float* x, float& re, float& im, int& status)
{
    demod(x, 3, 16, re, im, status);
}

void imp_rg_set_re(uint8_t channel, float value)
{
    if (channel < 2)
        rg[channel].signal.re = value;
}

void imp_rg_set_im(uint8_t channel, float value)
{
    if (channel < 2)
        rg[channel].signal.im = -value;
}

void imp_rg_set_point(uint8_t channel, uint8_t point, float ohm, int& status)
{
    if (!ok_channel(channel, point, status))
        return;
    rg[channel].point_signal[point] = rg[channel].signal;
    rg[channel].point_r[point] = ohm;
}

float imp_rg_point(uint8_t channel, uint8_t point, int& status)
{
    return ok_channel(channel, point, status) ? rg[channel].point_r[point] : 0.0f;
}

void imp_rg_cal_compute(uint8_t channel, int& status)
{
    if (!ok_channel(channel, 0, status))
        return;
    Complex p[2];
    for (int i = 0; i < 2; ++i) {
        p[i] = rg[channel].point_signal[i];
        if (p[i].im < 0.0f)
            p[i] = Complex{-p[i].re, -p[i].im};
    }
    compute(rg[channel], p[0], p[1], RG_CAL_CONSTANT, status);
}

void imp_rg_cal_accept(uint8_t channel, int& status)
{
    if (!ok_channel(channel, 0, status))
        return;
    rg[channel].factor = rg[channel].new_factor;
    accept(rg[channel], IMP_EE_RG_FACTOR, IMP_EE_RG_POINTS, channel, status);
}

Complex imp_rg_new_factor(uint8_t channel)
{
    return channel < 2 ? rg[channel].new_factor : Complex{0.0f, 0.0f};
}

float imp_rg_factor_re(uint8_t channel, int& status)
{
    return ok_channel(channel, 0, status) ? rel(rg[channel].factor, IMP_RG_FACTOR_DEFAULT).re : 0.0f;
}

float imp_rg_factor_im(uint8_t channel, int& status)
{
    return ok_channel(channel, 0, status) ? rel(rg[channel].factor, IMP_RG_FACTOR_DEFAULT).im : 0.0f;
}

void imp_rg_defaults(int& status)
{
    block_defaults(RG_BLOCK, status);
}

void imp_rg_default_points(int& status)
{
    status = 0;
    write_points(IMP_EE_RG_POINTS, RG_POINTS_DEFAULT, status);
}

void imp_rg_factory(int& status)
{
    block_factory(RG_BLOCK, status);
}

void imp_rg_load(int& status)
{
    block_load(RG_BLOCK, status);
}

// ---- reference --------------------------------------------------------------

float imp_rr(uint8_t channel, int& status)
{
    if (channel > 1) {
        status = MS_HIGH;
        return 0.0f;
    }
    float r = sim_get_input(channel, SIM_RR) * 1000.0f;
    status = r < 2000.0f ? MS_LOW : (r > 150000.0f ? MS_HIGH : 0);
    return r;
}

float imp_ref_res_25(float t, float r)
{
    return r * (1.0f - 0.02f * (25.0f - t));
}

namespace {
void set_slot(uint8_t channel, float ohm, float lo, float hi)
{
    if (channel > 1 || !(ohm >= lo && ohm <= hi))
        return;
    rr_ref[channel].store(ohm);
    if (channel == CH_A) {
        int s = 0;
        ee_write_float(IMP_EE_RR_REF + 4u * channel, ohm, s);
    }
}
}  // namespace

void imp_set_rr_ref(uint8_t channel, float ohm)
{
    set_slot(channel, ohm, 2000.0f, 150000.0f);
}

void imp_set_pna_ref(uint8_t channel, float ohm)
{
    set_slot(channel, ohm, 5e6f, 2e9f);
}

float imp_rr_ref(uint8_t channel)
{
    return channel < 2 ? rr_ref[channel].load() : 0.0f;
}

void imp_rr_check(uint8_t channel, float ohm, int& status)
{
    check(ohm, 2000.0f, 150000.0f, imp_rr_ref(channel), IMP_RR_LOW, IMP_RR_HIGH, status);
}

void imp_rr_demod(const float* x, float& re, float& im, int& status)
{
    demod(x, 6, 8, re, im, status);
}

void imp_rr_set_re(uint8_t channel, float value)
{
    if (channel < 2)
        rr[channel].signal.re = value;
}

void imp_rr_set_im(uint8_t channel, float value)
{
    if (channel < 2)
        rr[channel].signal.im = -value;
}

void imp_rr_set_point(uint8_t channel, uint8_t point, float ohm, int& status)
{
    if (!ok_channel(channel, point, status))
        return;
    rr[channel].point_signal[point] = rr[channel].signal;
    rr[channel].point_r[point] = ohm;
}

float imp_rr_point(uint8_t channel, uint8_t point, int& status)
{
    return ok_channel(channel, point, status) ? rr[channel].point_r[point] : 0.0f;
}

void imp_rr_cal_compute(uint8_t channel, int& status)
{
    if (!ok_channel(channel, 0, status))
        return;
    compute(rr[channel], rr[channel].point_signal[0], rr[channel].point_signal[1], RR_CAL_CONSTANT, status);
}

void imp_rr_cal_accept(uint8_t channel, int& status)
{
    if (!ok_channel(channel, 0, status))
        return;
    rr[channel].factor = rr[channel].new_factor;
    accept(rr[channel], IMP_EE_RR_FACTOR, IMP_EE_RR_POINTS, channel, status);
}

Complex imp_rr_new_factor(uint8_t channel)
{
    return channel < 2 ? rr[channel].new_factor : Complex{0.0f, 0.0f};
}

float imp_rr_factor_re(uint8_t channel, int& status)
{
    return ok_channel(channel, 0, status) ? rel(rr[channel].factor, IMP_RR_FACTOR_DEFAULT).re : 0.0f;
}

float imp_rr_factor_im(uint8_t channel, int& status)
{
    return ok_channel(channel, 0, status) ? rel(rr[channel].factor, IMP_RR_FACTOR_DEFAULT).im : 0.0f;
}

void imp_rr_defaults(int& status)
{
    block_defaults(RR_BLOCK, status);
}

void imp_rr_default_points(int& status)
{
    status = 0;
    write_points(IMP_EE_RR_POINTS, RR_POINTS_DEFAULT, status);
}

void imp_rr_factory(int& status)
{
    block_factory(RR_BLOCK, status);
}

void imp_rr_load(int& status)
{
    block_load(RR_BLOCK, status);
}

void imp_solve(uint8_t, int& status)
{
    status = 0;
}
