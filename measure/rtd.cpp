// Temperature sensors: resistance to temperature, automatic detection of
// the sensor kind, and the per-channel temperature calibration.
#include "measure/rtd.h"

#include <cmath>

#include "measure/meas.h"
#include "services/ee.h"
#include "services/mth.h"
#include "services/types.h"

// Start values equal the defaults, so conversions are sane before the load.
RtdState rtd_state[2] = {
    {RTD_AUTO, 0, 0.0f, 1.0f, 0.0f, 0.0f, {0.0f, 50.0f}, {0.0f, 1.0f}, 1.0f, 0.0f, 0.0f},
    {RTD_AUTO, 0, 0.0f, 1.0f, 0.0f, 0.0f, {0.0f, 50.0f}, {0.0f, 1.0f}, 1.0f, 0.0f, 0.0f},
};

namespace {

// Platinum inverse, ascending powers of x = calibrated resistance - 1000.
const float pt_inverse[4] = {0.0f, 0.2558993f, 9.6795e-6f, 7.8947e-10f};

// Steinhart-Hart coefficients of the NTC22K.
constexpr float NTC_A = 8.54202339e-4f;
constexpr float NTC_B = 2.37746501e-4f;
constexpr float NTC_C = 1.22679e-7f;

constexpr float AUTO_NTC_OHM = 2000.0f;   // at or above: an NTC
constexpr float AUTO_PT100_OHM = 500.0f;  // below: a Pt100
constexpr float PT_MAX_OHM = 3000.0f;     // upper end of a (scaled) Pt1000
constexpr float CAL_MIN_OHM = 0.1f;

bool rtd_channel_ok(uint8_t channel)
{
    return channel < 2;
}

float rtd_platinum_or_limit(uint8_t channel, float r, int& status)
{
    if (r >= PT_MAX_OHM) {
        status = MS_HIGH;
        return 200.0f;
    }
    return rtd_pt_temp(channel, r, status);
}

void rtd_write(uint32_t offset, float value, bool& ok)
{
    if (!ok)
        return;
    int s = 0;
    ee_write_float(offset, value, s);
    if (s != 0)
        ok = false;
}

}  // namespace

void rtd_set_type(uint8_t channel, uint8_t type)
{
    if (!rtd_channel_ok(channel))
        return;
    RtdState& st = rtd_state[channel];
    if (type == RTD_NTC22K || type == RTD_PT1000 || type == RTD_PT100) {
        st.rtd_type = type;
    } else {
        // Automatic detection skips the next three readings while the
        // sensor settles.
        st.rtd_type = RTD_AUTO;
        st.rtd_settle = 3;
    }
}

uint8_t rtd_detect_type(uint8_t channel)
{
    if (!rtd_channel_ok(channel))
        return RTD_AUTO;
    const RtdState& st = rtd_state[channel];
    if (st.rtd_type == RTD_AUTO && st.rtd_resistance >= AUTO_NTC_OHM)
        return RTD_NTC22K;
    return st.rtd_type;
}

void rtd_update(uint8_t channel, float r)
{
    if (!rtd_channel_ok(channel))
        return;
    RtdState& st = rtd_state[channel];
    if (st.rtd_settle > 0) {
        --st.rtd_settle;
        return;
    }
    st.rtd_resistance = r;
    st.rtd_type = rtd_detect_type(channel);
}

void rtd_set_resistance(uint8_t channel, float r)
{
    if (rtd_channel_ok(channel))
        rtd_state[channel].rtd_resistance = r;
}

float rtd_resistance(uint8_t channel)
{
    return rtd_channel_ok(channel) ? rtd_state[channel].rtd_resistance : 0.0f;
}

float rtd_pt1000_res(float t)
{
    return 1000.0f * (1.0f + 0.0039078f * t - 5.7804e-7f * t * t);
}

float rtd_pt_temp(uint8_t channel, float r, int& status)
{
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    const RtdState& st = rtd_state[channel];
    float x = st.pt_slope * r + st.pt_offset - 1000.0f;
    float t = mth_poly(pt_inverse, x, 4);
    if (t > 200.0f) {
        status = MS_HIGH;
        return 200.0f;
    }
    if (t < -40.0f) {
        status = MS_LOW;
        return -40.0f;
    }
    return t;
}

float rtd_ntc_temp(uint8_t channel, float r, int& status)
{
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float l = std::log(r < 1e-9f ? 1e-9f : r);
    float t = 1.0f / (NTC_A + NTC_B * l + NTC_C * l * l * l) - 273.15f + rtd_state[channel].ntc_offset;
    if (t > 140.0f) {
        status = MS_HIGH;
        return 140.0f;
    }
    if (t < -30.0f) {
        status = MS_LOW;
        return -30.0f;
    }
    return t;
}

float rtd_temperature(uint8_t channel, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float r = rtd_state[channel].rtd_resistance;
    switch (rtd_state[channel].rtd_type) {
    case RTD_NTC22K:
        return rtd_ntc_temp(channel, r, status);
    case RTD_PT1000:
        return rtd_platinum_or_limit(channel, r, status);
    case RTD_PT100:
        return rtd_platinum_or_limit(channel, r * 10.0f, status);
    default:
        // Auto: an NTC from 2000 ohm, a Pt100 below 500 ohm, a Pt1000 between.
        if (r >= AUTO_NTC_OHM)
            return rtd_ntc_temp(channel, r, status);
        if (r < AUTO_PT100_OHM)
            r *= 10.0f;
        return rtd_pt_temp(channel, r, status);
    }
}

void rtd_load(int& status)
{
    bool all_valid = true;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        RtdState& st = rtd_state[ch];
        int s = 0;
        ee_read_float(RTD_EE_POINT0 + 8u * ch, st.cal_point_temp[0], s);
        all_valid = all_valid && s == 0;
        ee_read_float(RTD_EE_POINT1 + 8u * ch, st.cal_point_temp[1], s);
        all_valid = all_valid && s == 0;
        ee_read_float(RTD_EE_SLOPE + 4u * ch, st.pt_slope, s);
        all_valid = all_valid && s == 0;
        ee_read_float(RTD_EE_PT_OFFSET + 4u * ch, st.pt_offset, s);
        all_valid = all_valid && s == 0;
        ee_read_float(RTD_EE_NTC_OFFSET + 4u * ch, st.ntc_offset, s);
        all_valid = all_valid && s == 0;
        // Once a read has failed, this and every later channel take the defaults.
        if (!all_valid) {
            st.pt_slope = 1.0f;
            st.pt_offset = 0.0f;
            st.ntc_offset = 0.0f;
            st.cal_point_temp[0] = 0.0f;
            st.cal_point_temp[1] = 50.0f;
        }
        st.new_pt_slope = st.pt_slope;
        st.new_pt_offset = st.pt_offset;
        st.new_ntc_offset = st.ntc_offset;
        st.rtd_resistance = 0.0f;
        st.cal_point_ohm[0] = 0.0f;
        st.cal_point_ohm[1] = 1.0f;
    }
    status = all_valid ? 0 : RTD_STORE_FAILED;
}

void rtd_channel_defaults(uint8_t channel, int& status)
{
    if (!rtd_channel_ok(channel))
        return;
    RtdState& st = rtd_state[channel];
    st.pt_slope = 1.0f;
    st.new_pt_slope = 1.0f;
    st.pt_offset = 0.0f;
    st.new_pt_offset = 0.0f;
    st.ntc_offset = 0.0f;
    st.new_ntc_offset = 0.0f;
    const uint32_t offsets[5] = {RTD_EE_POINT0 + 8u * channel, RTD_EE_POINT1 + 8u * channel,
                                 RTD_EE_SLOPE + 4u * channel, RTD_EE_PT_OFFSET + 4u * channel,
                                 RTD_EE_NTC_OFFSET + 4u * channel};
    const float values[5] = {0.0f, 50.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5 && status == 0; ++i)
        ee_write_float(offsets[i], values[i], status);
}

void rtd_defaults(int& status)
{
    status = 0;
    rtd_channel_defaults(0, status);
    rtd_channel_defaults(1, status);
}

void rtd_cal_capture(uint8_t channel, uint8_t point, float t, int& status)
{
    if (!rtd_channel_ok(channel) || point > 1) {
        status = MS_HIGH;
        return;
    }
    RtdState& st = rtd_state[channel];
    float r = meas_cal_filter_b(status);
    if (status != 0)
        r = st.rtd_resistance;
    if (st.rtd_type == RTD_PT100 || (st.rtd_type == RTD_AUTO && r < AUTO_PT100_OHM))
        r *= 10.0f;
    st.cal_point_ohm[point] = r;
    st.cal_point_temp[point] = t;
}

float rtd_cal_point(uint8_t channel, uint8_t point, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel) || point > 1) {
        status = MS_HIGH;
        return 0.0f;
    }
    return rtd_state[channel].cal_point_temp[point];
}

void rtd_cal_two_point(uint8_t channel, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    RtdState& st = rtd_state[channel];
    float r0 = st.cal_point_ohm[0];
    float r1 = st.cal_point_ohm[1];
    if (std::fabs(r1 - r0) < CAL_MIN_OHM || st.rtd_type == RTD_NTC22K) {
        status = MS_HIGH;
        return;
    }
    float ideal0 = rtd_pt1000_res(st.cal_point_temp[0]);
    float ideal1 = rtd_pt1000_res(st.cal_point_temp[1]);
    st.new_pt_slope = (ideal1 - ideal0) / (r1 - r0);
    st.new_pt_offset = ideal0 - st.new_pt_slope * r0;
}

void rtd_cal_one_point(uint8_t channel, uint8_t offset_mode, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    RtdState& st = rtd_state[channel];
    float r0 = st.cal_point_ohm[0];
    float t0 = st.cal_point_temp[0];
    if (st.rtd_type == RTD_NTC22K) {
        int s = 0;
        float t = rtd_ntc_temp(channel, r0, s);
        st.new_ntc_offset = st.ntc_offset + t0 - t;
    } else if (offset_mode != 0) {
        st.new_pt_slope = 1.0f;
        st.new_pt_offset = rtd_pt1000_res(t0) - r0;
    } else if (std::fabs(r0) < CAL_MIN_OHM) {
        status = MS_HIGH;
    } else {
        st.new_pt_slope = rtd_pt1000_res(t0) / r0;
        st.new_pt_offset = 0.0f;
    }
}

void rtd_cal_accept(uint8_t channel, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    RtdState& st = rtd_state[channel];
    st.pt_slope = st.new_pt_slope;
    st.pt_offset = st.new_pt_offset;
    st.ntc_offset = st.new_ntc_offset;
    bool ok = true;
    rtd_write(RTD_EE_POINT0 + 8u * channel, st.cal_point_temp[0], ok);
    rtd_write(RTD_EE_POINT1 + 8u * channel, st.cal_point_temp[1], ok);
    rtd_write(RTD_EE_SLOPE + 4u * channel, st.pt_slope, ok);
    rtd_write(RTD_EE_PT_OFFSET + 4u * channel, st.pt_offset, ok);
    rtd_write(RTD_EE_NTC_OFFSET + 4u * channel, st.ntc_offset, ok);
    if (!ok)
        status = RTD_STORE_FAILED;
}

namespace {

// The channel's state, or nullptr with status 3 for a channel beyond 0 and 1.
const RtdState* rtd_state_of(uint8_t channel, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return nullptr;
    }
    return &rtd_state[channel];
}

}  // namespace

float rtd_slope(uint8_t channel, int& status)
{
    const RtdState* st = rtd_state_of(channel, status);
    if (st == nullptr)
        return 0.0f;
    return st->rtd_type == RTD_NTC22K ? 1.0f : st->pt_slope;
}

float rtd_offset(uint8_t channel, int& status)
{
    const RtdState* st = rtd_state_of(channel, status);
    if (st == nullptr)
        return 0.0f;
    return st->rtd_type == RTD_NTC22K ? st->ntc_offset : st->pt_offset;
}

float rtd_cal_slope_new(uint8_t channel, int& status)
{
    const RtdState* st = rtd_state_of(channel, status);
    if (st == nullptr)
        return 0.0f;
    return st->rtd_type == RTD_NTC22K ? 1.0f : st->new_pt_slope;
}

float rtd_cal_offset_new(uint8_t channel, int& status)
{
    const RtdState* st = rtd_state_of(channel, status);
    if (st == nullptr)
        return 0.0f;
    return st->rtd_type == RTD_NTC22K ? st->new_ntc_offset : st->new_pt_offset;
}

void rtd_set_slope(uint8_t channel, float value, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    RtdState& st = rtd_state[channel];
    if (st.rtd_type == RTD_NTC22K)
        return;
    st.pt_slope = value;
    st.new_pt_slope = value;
    ee_write_float(RTD_EE_SLOPE + 4u * channel, value, status);
}

void rtd_set_offset(uint8_t channel, float value, int& status)
{
    status = 0;
    if (!rtd_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    RtdState& st = rtd_state[channel];
    if (st.rtd_type == RTD_NTC22K) {
        st.ntc_offset = value;
        st.new_ntc_offset = value;
        ee_write_float(RTD_EE_NTC_OFFSET + 4u * channel, value, status);
    } else {
        st.pt_offset = value;
        st.new_pt_offset = value;
        ee_write_float(RTD_EE_PT_OFFSET + 4u * channel, value, status);
    }
}
