// pH, ORP and mV model.
#include "measure/ph.h"

#include <cmath>

#include "measure/meas.h"
#include "services/ee.h"
#include "services/types.h"

namespace {

constexpr PhCalView PH_VIEW_DEFAULT = {1.0f, 0.0f, 0.0f, 7.0f, 0.0f, 25.0f, 1, 0, 0};
constexpr PhCalWork PH_WORK_DEFAULT = {1.0f, 0.0f, 0.0f, {0, 0}, {25.0f, 25.0f}, {4.0f, 7.0f}, 0.0f, {0, 0}};

uint8_t slope_unit = 0;
uint8_t offset_unit = 0;

bool channel_ok(uint8_t channel)
{
    return channel < 2;
}

// Floors a divisor at 1e-9 in magnitude, keeping its sign.
float floor_divisor(float x)
{
    if (std::fabs(x) < 1e-9f)
        return x < 0.0f ? -1e-9f : 1e-9f;
    return x;
}

// A channel's float setting takes only a finite value of channel A or B;
// status MS_HIGH otherwise.
bool setting_ok(uint8_t channel, float v, int& status)
{
    status = 0;
    if (channel_ok(channel) && std::isfinite(v))
        return true;
    status = MS_HIGH;
    return false;
}

}  // namespace

PhCalView ph_cal[2] = {PH_VIEW_DEFAULT, PH_VIEW_DEFAULT};
PhCalWork ph_work[2] = {PH_WORK_DEFAULT, PH_WORK_DEFAULT};

float ph_nernst_slope(float slope, float t)
{
    return slope * (54.2f + 0.1984f * t);
}

float ph_from_mv(uint8_t channel, float mv, float t, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float s = ph_nernst_slope(ph_cal[channel].slope, t);
    if (!(std::fabs(s) >= 1e-9f)) {
        status = MS_HIGH;
        return 0.0f;
    }
    return ph_cal[channel].ip - (mv - ph_cal[channel].offset) / s;
}

float ph_mv_to_ph_units(float mv)
{
    return mv / PH_SLOPE_25;
}

float ph_units_to_mv(float x)
{
    return floor_divisor(x * PH_SLOPE_25);
}

float ph_orp_apply_offset(uint8_t channel, float v)
{
    return channel_ok(channel) ? v + ph_cal[channel].orp_offset / 1000.0f : v;
}

float ph_zero_point(uint8_t channel)
{
    if (!channel_ok(channel))
        return 0.0f;
    return ph_cal[channel].ip + ph_cal[channel].offset / ph_units_to_mv(ph_cal[channel].slope);
}

float ph_work_zero_point(uint8_t channel)
{
    if (!channel_ok(channel))
        return 0.0f;
    return ph_cal[channel].ip + ph_work[channel].new_offset / ph_units_to_mv(ph_work[channel].new_slope);
}

void ph_set_zero_point(uint8_t channel, float ph, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    ph_set_offset(channel, (ph - ph_cal[channel].ip) * PH_SLOPE_25 * ph_cal[channel].slope, status);
}

float ph_slope_pct(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].slope * 100.0f : 0.0f;
}

float ph_work_slope_pct(uint8_t channel)
{
    return channel_ok(channel) ? ph_work[channel].new_slope * 100.0f : 0.0f;
}

void ph_set_slope_pct(uint8_t channel, float pct, int& status)
{
    status = 0;
    if (!channel_ok(channel) || pct == 0.0f || !std::isfinite(pct)) {
        status = MS_HIGH;
        return;
    }
    ph_work[channel].new_slope = pct / 100.0f;
    ee_store_float(ph_cal[channel].slope, PH_EE_SLOPE + 4u * channel, pct / 100.0f, status);
}

float ph_offset(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].offset : 0.0f;
}

float ph_work_offset(uint8_t channel)
{
    return channel_ok(channel) ? ph_work[channel].new_offset : 0.0f;
}

void ph_set_offset(uint8_t channel, float mv, int& status)
{
    if (!setting_ok(channel, mv, status))
        return;
    ph_work[channel].new_offset = mv;
    ee_store_float(ph_cal[channel].offset, PH_EE_OFFSET + 4u * channel, mv, status);
}

float ph_orp_offset(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].orp_offset : 0.0f;
}

float ph_orp_offset_work(uint8_t channel)
{
    return channel_ok(channel) ? ph_work[channel].orp_offset : 0.0f;
}

void ph_set_orp_offset(uint8_t channel, float mv, int& status)
{
    if (!setting_ok(channel, mv, status))
        return;
    ph_work[channel].orp_offset = mv;
    ee_store_float(ph_cal[channel].orp_offset, PH_EE_ORP_OFFSET + 4u * channel, mv, status);
}

float ph_orp_reference(uint8_t channel)
{
    return channel_ok(channel) ? ph_work[channel].orp_reference : 0.0f;
}

void ph_set_orp_reference(uint8_t channel, float mv, int& status)
{
    if (setting_ok(channel, mv, status))
        ee_store_float(ph_work[channel].orp_reference, PH_EE_ORP_REFERENCE + 4u * channel, mv, status);
}

float ph_isothermal_point(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].ip : 7.0f;
}

void ph_set_isothermal_point(uint8_t channel, float ph, int& status)
{
    if (setting_ok(channel, ph, status))
        ee_store_float(ph_cal[channel].ip, PH_EE_IP + 4u * channel, ph, status);
}

float ph_stc(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].stc : 0.0f;
}

void ph_set_stc(uint8_t channel, float stc, int& status)
{
    if (setting_ok(channel, stc, status))
        ee_store_float(ph_cal[channel].stc, PH_EE_STC + 4u * channel, stc, status);
}

float ph_stc_ref_temp(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].stc_ref : 25.0f;
}

void ph_set_stc_ref_temp(uint8_t channel, float t, int& status)
{
    if (setting_ok(channel, t, status))
        ee_store_float(ph_cal[channel].stc_ref, PH_EE_STC_REF + 4u * channel, t, status);
}

uint8_t ph_stc_off(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].stc_off : 1;
}

void ph_set_stc_off(uint8_t channel, uint8_t off, int& status)
{
    status = 0;
    if (!channel_ok(channel) || off > 1) {
        status = MS_HIGH;
        return;
    }
    ph_cal[channel].stc_off = off;
    ee_write_u8(PH_EE_STC_OFF + channel, off, status);
}

uint8_t ph_slope_unit(uint8_t)
{
    return slope_unit;
}

void ph_set_slope_unit(uint8_t channel, uint8_t unit, int& status)
{
    status = 0;
    if (channel != 0)
        return;
    if (unit > 1) {
        status = MS_HIGH;
        return;
    }
    slope_unit = unit;
    ee_write_u8(PH_EE_SLOPE_UNIT, unit, status);
}

uint8_t ph_offset_unit(uint8_t)
{
    return offset_unit;
}

void ph_set_offset_unit(uint8_t channel, uint8_t unit, int& status)
{
    status = 0;
    if (channel != 0)
        return;
    if (unit > 1) {
        status = MS_HIGH;
        return;
    }
    offset_unit = unit;
    ee_write_u8(PH_EE_OFFSET_UNIT, unit, status);
}

uint8_t ph_buffer_set(uint8_t channel)
{
    return channel_ok(channel) ? ph_cal[channel].buffer_set : 0;
}

void ph_set_buffer_set(uint8_t channel, uint8_t set, int& status)
{
    status = 0;
    if (!channel_ok(channel) || set > 10) {
        status = MS_HIGH;
        return;
    }
    ph_cal[channel].buffer_set = set;
    ee_write_u8(PH_EE_BUFFER_SET + channel, set, status);
}

void ph_load(uint8_t channel, int mode, int& status)
{
    status = 0;
    if (mode == 1) {
        if (!channel_ok(channel)) {
            status = MS_HIGH;
            return;
        }
        PhCalView& c = ph_cal[channel];
        PhCalWork& w = ph_work[channel];
        bool ok = true;
        float slope = ee_read_float_or(PH_EE_SLOPE + 4u * channel, 0.0f, ok);
        float offset = ee_read_float_or(PH_EE_OFFSET + 4u * channel, 0.0f, ok);
        float b0 = ee_read_float_or(PH_EE_BUFFER_0 + 8u * channel, 0.0f, ok);
        float b1 = ee_read_float_or(PH_EE_BUFFER_1 + 8u * channel, 0.0f, ok);
        float orp = ee_read_float_or(PH_EE_ORP_OFFSET + 4u * channel, 0.0f, ok);
        if (!ok) {
            slope = 1.0f;
            offset = 0.0f;
            b0 = 4.0f;
            b1 = 7.0f;
            orp = 0.0f;
        }
        c.slope = slope;
        c.offset = offset;
        c.orp_offset = orp;
        w.point_buffer[0] = b0;
        w.point_buffer[1] = b1;
        w.new_slope = slope;
        w.new_offset = offset;
        w.orp_offset = orp;
        float ref = 0.0f;
        ee_read_float(PH_EE_ORP_REFERENCE + 4u * channel, ref, status);
        w.orp_reference = status == 0 && std::isfinite(ref) ? ref : 0.0f;
        return;
    }
    // Start-up: the STC group of both channels, then channel A's units.
    bool repaired = false;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        bool ok = true;
        float stc = ee_read_float_or(PH_EE_STC + 4u * ch, 0.0f, ok);
        float ref = ee_read_float_or(PH_EE_STC_REF + 4u * ch, 0.0f, ok);
        uint8_t off = 1;
        int s = 0;
        ee_read_u8(PH_EE_STC_OFF + ch, off, s);
        if (!ok || s != 0 || off > 1) {
            stc = 0.0f;
            off = 1;
            ref = 25.0f;
            repaired = true;
        }
        ph_cal[ch].stc = stc;
        ph_cal[ch].stc_ref = ref;
        ph_cal[ch].stc_off = off;
    }
    int s = 0;
    uint8_t u = 0;
    ee_read_u8(PH_EE_SLOPE_UNIT, u, s);
    slope_unit = s == 0 && u <= 1 ? u : 0;
    s = 0;
    ee_read_u8(PH_EE_OFFSET_UNIT, u, s);
    offset_unit = s == 0 && u <= 1 ? u : 0;
    if (repaired)
        status = PH_STATUS_GROUP_REPAIRED;
}

void ph_factory_defaults(uint8_t, int& status)
{
    // Every field is written; the first failing access is the one reported.
    status = 0;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        ee_keep_step(status, ph_set_stc, ch, 0.0f);
        ee_keep_step(status, ph_set_slope_pct, ch, 100.0f);
        ee_keep_step(status, ph_set_offset, ch, 0.0f);
        ph_work[ch].point_buffer[0] = 4.0f;
        ph_work[ch].point_buffer[1] = 7.0f;
        ee_keep_write_float(PH_EE_BUFFER_0 + 8u * ch, 4.0f, status);
        ee_keep_write_float(PH_EE_BUFFER_1 + 8u * ch, 7.0f, status);
        ee_keep_step(status, ph_set_stc_off, ch, uint8_t(1));
        ee_keep_step(status, ph_set_stc_ref_temp, ch, 25.0f);
        ee_keep_step(status, ph_set_orp_offset, ch, 0.0f);
        ee_keep_step(status, ph_set_orp_reference, ch, 0.0f);
    }
    ee_keep_step(status, ph_set_slope_unit, uint8_t(0), uint8_t(0));
    ee_keep_step(status, ph_set_offset_unit, uint8_t(0), uint8_t(0));
}

void ph_orp_capture(uint8_t channel, float reference, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    float mv = meas_cal_filter_b(status);
    ph_work[channel].point_mv[0] = mv;
    ph_work[channel].orp_reference = reference;
}

void ph_orp_compute(uint8_t channel, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    float d = ph_work[channel].orp_reference - ph_work[channel].point_mv[0];
    float limit = 1000.0f;
    if (channel == 1) {
        // Whole mV, halves away from zero.
        d = d < 0.00001f ? std::trunc(d - 0.5f) : std::trunc(d + 0.5f);
        limit = 200.0f;
    }
    ph_work[channel].orp_offset = d;
    if (std::fabs(d) > limit)
        status = 2;
}

void ph_orp_accept(uint8_t channel, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    ee_keep_step(status, ph_set_orp_offset, channel, ph_work[channel].orp_offset);
    ee_keep_write_float(PH_EE_ORP_REFERENCE + 4u * channel, ph_work[channel].orp_reference, status);
}
