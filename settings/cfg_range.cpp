// Range limits, owners of shared outputs, derived defaults and the PID's
// usability and limits.
#include "settings/cfg_range.h"

#include <cmath>

#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/sp.h"
#include "services/types.h"
#include "settings/cfg.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

CalEditValues cal_edit_values[2] = {{1.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}};

namespace {

constexpr uint8_t CFG_TYPE_PH = 0;
constexpr uint8_t CFG_TYPE_O2_HI = 3;
constexpr uint8_t CFG_TYPE_O2_LO = 4;
constexpr uint8_t CFG_TYPE_PH_PNA = 13;
constexpr uint8_t CFG_TYPE_KNOWN_LIMIT = 14;  // detected types below this are known
constexpr uint8_t CFG_PARAM_PH = 14;

constexpr uint32_t CFG_CODE_EDIT_CELL = 0x100006;
constexpr uint32_t CFG_CODE_EDIT_IND = 0x100009;
constexpr uint32_t CFG_CODE_MASK = 0xF00FFF;

// Sanity limits of the edit values.
constexpr float CFG_LIMIT_HIGH = 1e6f;
constexpr float CFG_LIMIT_LOW = -1e5f;
constexpr float CFG_LIMIT_HIGH_NARROW = 1e5f;
constexpr float CFG_LIMIT_LOW_NARROW = -1e4f;

// Sub-id of the sensor slope and offset by sensor type (0..8; 9 and above 0).
constexpr uint8_t cfg_type_sub_ids[] = {0, 2, 2, 3, 3, 3, 8, 8, 9};

// Set-point default by sensor type: pH 12, O2 hi 50, O2 lo 0.04, O3 0.5.
// Beyond the device's twelve entries: pH/pNa (13) as pH, oxygen (12) as the
// high range, an unsupported sensor (14) 0.
constexpr float cfg_sp_defaults[] = {12.0f, 0.0f, 0.0f, 50.0f, 0.04f, 0.5f, 0.0f, 0.0f,
                                     0.0f,  0.0f, 12.0f, 0.0f, 50.0f, 12.0f, 0.0f};

// Step arithmetic of the PID screens.
constexpr float CFG_STEP_START = 1e-12f;
constexpr float CFG_STEP_FIRST = 1e-17f;
constexpr float CFG_STEP_PLAIN_ZERO = 0.1f;
constexpr float CFG_STEP_WIDE = 5.0f;
constexpr float CFG_STEP_CAP = 500001.0f;
constexpr float CFG_STEP_CAPPED = 500000.0f;

// A value of the edit values stays when it lies strictly inside the limits
// by more than 0.5.
float cfg_sane(float v, float high, float low, float reset)
{
    return (low < v - 0.5f && v + 0.5f < high) ? v : reset;
}

float cfg_step_capped(float s)
{
    return s > CFG_STEP_CAP ? CFG_STEP_CAPPED : s;
}

// The step a limit is moved beyond s ± d: the plain step, or where that
// is 0 (large values) the step before the plain rule, so that the limit
// never lands on s ± d itself.
float cfg_limit_margin(float x)
{
    float plain = cfg_step(x, false);
    return plain != 0.0f ? plain : cfg_step_capped(cfg_step_raw(x));
}

// The ParamCode of a line of the edited record, 75 for none.
uint8_t cfg_edit_line_param(uint8_t line)
{
    return line < LINE_COUNT ? channel_cfg.display_cfg_edit.line_param[line] : PARAM_NONE;
}

uint8_t cfg_edit_active_type()
{
    uint8_t ch = channel_edit.active_channel <= CH_B ? channel_edit.active_channel : uint8_t{CH_A};
    return channel_edit.sensor_type[ch];
}

}  // namespace

const float cfg_range_max[CFG_RANGE_CODES] = {
    2e7f,   1e-5f, 1e-5f, 1e-5f, 1000.0f, 1000.0f, 100.0f, 100.0f, 100.0f, 100.0f,  // 0-9
    12.0f,  50.0f, 100.0f, 200.0f, 12.0f, 1.5f,   1.5f,    1000.0f, 1000.0f, 20.0f,  // 10-19
    20.0f,  0.1f,  0.1f,   0.02f,  100.0f, 100.0f, 100.0f, 20.0f,  20.0f,  100.0f,  // 20-29
    100.0f, 100.0f, 100.0f, 40.0f, 1.5f,   10.0f,  100.0f, 100.0f, 100.0f, 100.0f,  // 30-39
    100.0f, 200.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, // 40-49
    100.0f, 10.0f, 100.0f, 0.1f,   12.0f,  0.3f,   100.0f, 100.0f, 100.0f, 100.0f,  // 50-59
    100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, // 60-69
    100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f,                                 // 70-75
};

const float cfg_range_min[CFG_RANGE_CODES] = {
    1e7f, 1e-7f, 1e-7f, 1e-7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   // 0-9
    2.0f, 0.0f,  0.0f,  0.0f,  2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   // 10-19
    0.0f, 0.0f,  0.0f,  0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   // 20-29
    0.0f, 0.0f,  0.0f,  0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   // 30-39
    0.0f, 0.0f,  0.0f,  0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   // 40-49
    0.0f, 0.0f,  0.0f,  -0.1f, 2.0f, -0.3f, 0.0f, 0.0f, 0.0f, 0.0f,  // 50-59
    0.0f, 0.0f,  0.0f,  0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   // 60-69
    0.0f, 0.0f,  0.0f,  0.0f,  0.0f, 0.0f,                           // 70-75
};

float cfg_sp_default_for_type(uint8_t type)
{
    return type < sizeof cfg_sp_defaults / sizeof cfg_sp_defaults[0] ? cfg_sp_defaults[type] : 0.0f;
}

// ---- calibration edit values ----

void cfg_range_limits(uint8_t sub_id, uint8_t channel)
{
    if (channel > CH_B)
        return;
    uint8_t type = channel_cfg.sensor_type[channel];
    bool ph = (type == CFG_TYPE_PH || type == CFG_TYPE_PH_PNA) && sub_id != 1;
    bool narrow = ph || type == CFG_TYPE_O2_HI || type == CFG_TYPE_O2_LO;
    float high = narrow ? CFG_LIMIT_HIGH_NARROW : CFG_LIMIT_HIGH;
    float low = narrow ? CFG_LIMIT_LOW_NARROW : CFG_LIMIT_LOW;
    int s = 0;
    CalEditValues& v = cal_edit_values[channel];
    v.sensor_slope = cfg_sane(svc_get_float(channel, SID_SLOPE, sub_id, s), high, low, 1.0f);
    v.sensor_offset = cfg_sane(svc_get_float(channel, SID_OFFSET, sub_id, s), high, low, 0.0f);
    v.temp_slope = cfg_sane(svc_get_float(channel, SID_SLOPE, CQ_TEMP, s), CFG_LIMIT_HIGH, CFG_LIMIT_LOW, 1.0f);
    v.temp_offset = cfg_sane(svc_get_float(channel, SID_OFFSET, CQ_TEMP, s), CFG_LIMIT_HIGH, CFG_LIMIT_LOW, 0.0f);
}

uint8_t cfg_range_sub_id(uint8_t channel, uint32_t code)
{
    uint32_t c = code & CFG_CODE_MASK;
    if (c == CFG_CODE_EDIT_CELL) {
        uint8_t type = channel <= CH_B ? channel_cfg.sensor_type[channel] : uint8_t{0};
        return type < sizeof cfg_type_sub_ids ? cfg_type_sub_ids[type] : uint8_t{0};
    }
    return c == CFG_CODE_EDIT_IND ? 0 : 1;
}

void cfg_range_limits_for_code(uint8_t channel, bool by_type)
{
    uint32_t code = by_type ? CFG_CODE_EDIT_CELL : cfg_cal_code();
    cfg_range_limits(cfg_range_sub_id(channel, code), channel);
}

void cfg_store_range_limits(uint32_t code)
{
    uint8_t channel = static_cast<uint8_t>((code >> 12) & 0xF);
    if (channel > CH_B)
        return;
    uint8_t sub = cfg_range_sub_id(channel, code);
    const CalEditValues& v = cal_edit_values[channel];
    int s = 0;
    svc_put_float(channel, SID_SLOPE, v.sensor_slope, sub, s);
    svc_put_float(channel, SID_OFFSET, v.sensor_offset, sub, s);
    svc_put_float(channel, SID_SLOPE, v.temp_slope, CQ_TEMP, s);
    svc_put_float(channel, SID_OFFSET, v.temp_offset, CQ_TEMP, s);
}

// ---- owners ----

uint8_t cfg_relay_owner_except(uint8_t relay, uint8_t skip_output)
{
    if (relay >= RELAY_COUNT)
        return CFG_OWNER_FREE;
    if (alarm_cfg_edit.relay == relay)
        return CFG_OWNER_ALARM;
    if (clean_cfg_edit.relay == relay)
        return CFG_OWNER_CLEANING;
    const SetpointConfig& sp = sp_cfg_edit;
    for (int n = 0; n < SP_COUNT; ++n)
        if (sp.relay[n] == relay && sp.source_line[n] != SP_LINE_NONE && sp.type[n] != SP_OFF)
            return CFG_OWNER_SETPOINT;
    if (channel_edit.active_channel == CH_B && cfg_dtk_relay_owner(relay) != 0)
        return cfg_dtk_relay_owner(relay);
    if (pid_edit.output_kind == PID_RELAYS && (pid_edit.relay[0] == relay || pid_edit.relay[1] == relay))
        return CFG_OWNER_PID;
    for (uint8_t i = 0; i < AO_COUNT; ++i)
        if (i != skip_output && ao_cfg_edit.type[i] == AO_AUTORANGE && ao_cfg_edit.range_relay[i] == relay)
            return static_cast<uint8_t>(CFG_OWNER_AOUT + i);
    return CFG_OWNER_FREE;
}

uint8_t cfg_relay_owner(uint8_t relay)
{
    if (relay >= RELAY_COUNT)
        return CFG_OWNER_FREE;
    if (alarm_cfg_edit.relay == relay)
        return CFG_OWNER_ALARM;
    if (clean_cfg_edit.relay == relay)
        return CFG_OWNER_CLEANING;
    const SetpointConfig& sp = sp_cfg_edit;
    for (int n = 0; n < SP_COUNT; ++n)
        if (sp.relay[n] == relay && sp.source_line[n] != SP_LINE_NONE && sp.type[n] != SP_OFF)
            return CFG_OWNER_SETPOINT;
    if (channel_edit.active_channel == CH_B && cfg_dtk_relay_owner(relay) != 0)
        return cfg_dtk_relay_owner(relay);
    for (uint8_t i = 0; i < AO_COUNT; ++i)
        if (ao_cfg_edit.source_line[i] != AO_LINE_NONE && ao_cfg_edit.type[i] == AO_AUTORANGE &&
            ao_cfg_edit.range_relay[i] == relay)
            return static_cast<uint8_t>(CFG_OWNER_AOUT + i);
    return CFG_OWNER_FREE;
}

uint8_t cfg_aout_owner(uint8_t output)
{
    if (output >= AO_COUNT || ao_cfg_edit.source_line[output] == AO_LINE_NONE)
        return CFG_OWNER_FREE;
    return static_cast<uint8_t>(16 * (output + 1));
}

// ---- derived defaults ----

void cfg_aout_range_default(uint8_t output)
{
    if (output >= AO_COUNT)
        return;
    AoConfig& a = ao_cfg_edit;
    uint8_t src = a.source_line[output];
    if (src >= AO_LINES) {
        ao_edit_param[output] = PARAM_NONE;
        a.maximum[output] = 100.0f;
        a.maximum2[output] = 100.0f;
        a.minimum[output] = 0.0f;
        a.middle[output] = 0.0f;
        return;
    }
    uint8_t code = cfg_edit_line_param(src);
    if (code == ao_edit_param[output])
        return;
    ao_edit_param[output] = code;
    uint8_t row = code < CFG_RANGE_CODES ? code : uint8_t{PARAM_NONE};
    a.maximum[output] = cfg_range_max[row];
    a.maximum2[output] = a.maximum[output];
    a.minimum[output] = cfg_range_min[row];
    a.middle[output] = 0.0f;
}

void cfg_aout_range_all()
{
    for (uint8_t i = 0; i < AO_COUNT; ++i)
        cfg_aout_range_default(i);
}

void cfg_sp_kind_refresh(uint8_t n)
{
    if (n >= SP_COUNT)
        return;
    SetpointConfig& sp = sp_cfg_edit;
    uint8_t src = sp.source_line[n];
    if (src < SP_LINES) {
        uint8_t code = cfg_edit_line_param(src);
        if (code == sp_edit_kind[n])
            return;
        sp_edit_kind[n] = code;
        sp.type[n] = SP_OFF;
        bool has_default = code == CFG_PARAM_PH || code == 22 || code == 26;  // pH, oxygen
        sp.high[n] = has_default ? cfg_sp_default_for_type(cfg_edit_active_type()) : 0.0f;
        sp.low[n] = 0.0f;
        sp.margin[n] = 0.0f;
    } else if (sp_edit_kind[n] != PARAM_NONE) {
        sp_edit_kind[n] = PARAM_NONE;
        sp.high[n] = 0.0f;
    }
}

void cfg_sp_kind_refresh_all()
{
    for (uint8_t n = 0; n < SP_COUNT; ++n)
        cfg_sp_kind_refresh(n);
}

bool cfg_sp_kind_is_special(uint8_t n)
{
    if (n >= SP_COUNT)
        return false;
    uint8_t k = sp_edit_kind[n];
    return k == 12 || k == 13 || k == 14 || k == 15 || k == 34;
}

// ---- the PID ----

bool cfg_pid_usable()
{
    const PidConfig& p = pid_config;
    if (p.input_line >= PID_LINE_NONE || p.display == 1)
        return false;
    if (p.output_kind == PID_RELAYS && p.relay[0] >= PID_RELAY_NONE && p.relay[1] >= PID_RELAY_NONE)
        return false;
    if (p.output_kind == PID_ANALOG && p.aout[0] >= PID_AOUT_NONE && p.aout[1] >= PID_AOUT_NONE)
        return false;
    if (channel_cfg.active_channel != CH_B)
        return true;
    // A line of either channel counts as channel B's while B is active.
    uint8_t ch = channel_cfg.display_cfg.line_channel[p.input_line];
    if (ch > CH_B)
        ch = CH_B;
    return cfg_detected_type[ch] < CFG_TYPE_KNOWN_LIMIT;
}

float cfg_step_raw(float x)
{
    float limit = CFG_STEP_START;
    float step = CFG_STEP_FIRST;
    float m = std::fabs(x);
    // Ends for every input: a non-finite magnitude stops once the limit
    // overflows to infinity, NaN at once.
    while (m > limit) {
        limit *= 10.0f;
        step *= 10.0f;
    }
    return step;
}

float cfg_step(float x, bool wide)
{
    float s = cfg_step_raw(x);
    if (wide)
        s *= CFG_STEP_WIDE;
    else if (s >= CFG_STEP_PLAIN_ZERO)
        s = 0.0f;
    return cfg_step_capped(s);
}

bool cfg_displayable(uint8_t code, float x)
{
    switch (code) {
    case 0: case 29: case 30: case 31:
        return -1e10f < x - 1e6f && x + 1e6f < 1e11f;
    case 4: case 5:
        return -1e7f < x - 1000.0f && x + 1000.0f < 1e8f;
    case 19: case 20: case 28: case 39: {
        float y = 1000.0f * x;
        return -10000.0f < y - 1.0f && y + 1.0f < 100000.0f;
    }
    default:
        break;
    }
    bool never = code == 32 || code == 36 || (code >= 44 && code <= 55) || code == 60 ||
                 (code >= 63 && code <= 74) || code > PARAM_NONE;
    if (never)
        return false;
    return -10000.0f < x - 1.0f && x + 1.0f < 100000.0f;
}

uint8_t cfg_pid_limits_check(float low, float high, float& new_low, float& new_high)
{
    float s = pid_edit.set_point;
    float d = pid_edit.dead_band;
    uint8_t code = cfg_edit_line_param(pid_edit.input_line);
    uint8_t bits = 0;
    new_low = low;
    new_high = high;
    float lo = s - d;
    if (!cfg_displayable(code, lo)) {
        new_low = s;
    } else if (lo < low - cfg_step(low, false) - cfg_step(lo, true)) {
        new_low = lo - cfg_limit_margin(lo);
        bits |= 1;
    }
    float hi = s + d;
    if (!cfg_displayable(code, hi)) {
        new_high = s;
    } else if (hi > high + cfg_step(hi, true)) {
        new_high = hi + cfg_limit_margin(hi);
        bits |= 2;
    }
    return bits;
}
