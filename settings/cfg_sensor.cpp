// Sensor identity, the hold queries of the settings, the channels' messages
// and the sensor-type change on the edit copies.
#include "settings/cfg_sensor.h"

#include "data/param_lists.h"
#include "hw/dio.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/msg.h"
#include "services/rtc.h"
#include "services/types.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/hold.h"
#include "settings/svc.h"

uint8_t cfg_detected_type[2] = {CH_NONE, CH_NONE};
uint32_t cfg_detected_model[2] = {0, 0};
uint32_t cfg_detected_serial[2] = {0, 0};

namespace {

constexpr uint8_t CFG_TYPE_PH = 0;
constexpr uint8_t CFG_TYPE_O2_HI = 3;
constexpr uint8_t CFG_TYPE_O2_LO = 4;
constexpr uint8_t CFG_TYPE_AUTO = 6;
constexpr uint8_t CFG_TYPE_O2_OPT = 7;
constexpr uint8_t CFG_TYPE_PH_PNA = 13;
constexpr uint8_t CFG_TYPE_UNSUPPORTED = 14;
constexpr uint8_t CFG_TYPE_NONE = 255;

constexpr uint8_t CFG_TEMP_AUTO = 0;
constexpr uint8_t CFG_TEMP_NTC22K = 1;
constexpr uint8_t CFG_BUFFER_NA = 10;  // "Na+ 3.9M"
constexpr uint8_t CFG_PARAM_TEMP = 12;
constexpr uint8_t CFG_PARAM_PH = 14;
constexpr uint8_t CFG_PARAM_V = 15;
constexpr uint8_t CFG_PARAM_O2 = 22;
constexpr uint8_t CFG_PARAM_ORP = 34;
constexpr uint8_t CFG_ALARM_RELAY = 1;     // relay 2
constexpr uint8_t CFG_CLEAN_RELAY = 0;     // relay 1
constexpr uint8_t CFG_SP1_RELAY = 2;       // relay 3
constexpr uint8_t CFG_SP2_RELAY = 3;       // relay 4

constexpr uint8_t CFG_ALARM_BIT_KEPT = 9;  // kept when the active channel changes

CfgCalCodeFn cfg_cal_code_fn = nullptr;

void cfg_clear_ids(uint8_t first, uint8_t last, uint8_t channel)
{
    for (int id = first; id <= last; ++id)
        msg_clear(static_cast<uint8_t>(id + MSG_CHB_OFFSET * channel));
}

}  // namespace

void cfg_set_cal_code_source(CfgCalCodeFn fn)
{
    cfg_cal_code_fn = fn;
}

uint32_t cfg_cal_code()
{
    return cfg_cal_code_fn ? cfg_cal_code_fn() : CAL_CODE_NONE;
}

void cfg_set_detected_type(uint8_t channel, uint8_t type)
{
    if (channel <= CH_B)
        cfg_detected_type[channel] = type;
}

void cfg_set_detected_model(uint8_t channel, uint32_t model)
{
    if (channel <= CH_B)
        cfg_detected_model[channel] = model;
}

void cfg_set_detected_serial(uint8_t channel, uint32_t serial)
{
    if (channel <= CH_B)
        cfg_detected_serial[channel] = serial;
}

bool cfg_dtk_mismatch(uint8_t channel)
{
    if (channel_cfg.active_channel != CH_B || channel > CH_B)
        return false;
    uint8_t t = cfg_detected_type[channel];
    if (t == CFG_TYPE_UNSUPPORTED)
        return true;
    bool model_compared = t <= CFG_TYPE_O2_OPT && t != CFG_TYPE_AUTO;
    if (model_compared && cfg_detected_model[channel] != sensor_model_id[channel])
        return true;
    return t != CFG_TYPE_NONE && t != channel_cfg.sensor_type[channel];
}

uint8_t cfg_din_level(uint8_t input)
{
    return dio_read_input(PortDesc{input & 1u, 0});
}

bool cfg_hold_active()
{
    if (clock_unset)
        return false;
    uint8_t ach = channel_cfg.active_channel;
    if (ach == CH_B && cfg_dtk_mismatch(CH_B))
        return true;
    return cfg_din_hold_request(ach) != 0 || cal_hold_active || clean_cycle_active;
}

bool cfg_channel_in_hold(uint8_t channel)
{
    if (!cfg_hold_active())
        return false;
    if (clean_cycle_active)
        return true;
    if (cfg_din_hold_request(channel_cfg.active_channel) - 1 == channel)
        return true;
    if (cal_hold_active && ((cfg_cal_code() >> 12) & 0xFF) == channel)
        return true;
    return channel == CH_B && channel_cfg.active_channel == CH_B && cfg_dtk_mismatch(CH_B);
}

void cfg_reset_all_channels()
{
    for (uint8_t ch = 0; ch < 2; ++ch) {
        cfg_clear_ids(3, 48, ch);
        cfg_clear_ids(70, 73, ch);
        msg_clear_alarm_bit(10, ch);
        msg_clear_alarm_bit(11, ch);
    }
}

void cfg_clear_channel_messages(uint8_t channel)
{
    if (channel > CH_B)
        return;
    cfg_clear_ids(3, 60, channel);
    for (uint8_t bit = 0; bit <= 20; ++bit)
        if (bit != CFG_ALARM_BIT_KEPT)
            msg_clear_alarm_bit(bit, channel);
}

uint8_t cfg_line_default_resolution(uint8_t code, uint8_t)
{
    if (code <= 3 || code == CFG_PARAM_PH)
        return 2;
    if (code == CFG_PARAM_V || code == CFG_PARAM_O2 || code == CFG_PARAM_ORP)
        return 0;
    return 1;
}

void cfg_sensor_type_changed(uint8_t channel, uint8_t type)
{
    if (channel > CH_B)
        return;
    // 1. Temperature source.
    bool o2 = type == CFG_TYPE_O2_HI || type == CFG_TYPE_O2_LO;
    cfg_meas_edit.temp_source[channel] = (channel == CH_A && o2) ? CFG_TEMP_NTC22K : CFG_TEMP_AUTO;
    // 2. Sensor type, and the buffer set of a pH sensor on channel B.
    channel_edit.sensor_type[channel] = type;
    if (channel == CH_B && type == CFG_TYPE_PH_PNA)
        cfg_meas_edit.buffer_set[CH_B] = CFG_BUFFER_NA;
    else if (channel == CH_B && type == CFG_TYPE_PH)
        cfg_meas_edit.buffer_set[CH_B] = 0;
    // 3. Line parameters. (The optical sensor's own line a is set by the
    // plug-and-play prompts when they find one.)
    DisplayConfig& e = channel_cfg.display_cfg_edit;
    e.line_param[0] = param_list_first(type);
    e.line_param[1] = CFG_PARAM_TEMP;
    e.line_param[2] = PARAM_NONE;
    e.line_param[3] = PARAM_NONE;
    // 4. The rest of each line.
    uint8_t ach = channel_edit.active_channel;
    for (uint8_t i = 0; i < LINE_COUNT; ++i) {
        e.line_resolution[i] = cfg_line_default_resolution(e.line_param[i], i);
        e.line_multiplier[i] = param_default_multiplier(e.line_param[i]);
        channel_cfg.line_pages_edit[(i / 2) * 4 + (i % 2)] = 0;
        e.line_slot[i] = i;
        e.line_channel[i] = ach;
    }
    // 5. Set points: 1 on line a with relay 3, 2 on line b with relay 4.
    SetpointConfig& sp = sp_cfg_edit;
    for (int n = 0; n < SP_COUNT; ++n) {
        sp.source_line[n] = SP_LINE_NONE;
        sp.relay[n] = RELAY_NONE;
        sp.type[n] = SP_OFF;
        sp.range_alarm[n] = 1;
        sp.high[n] = 0.0f;
        sp.low[n] = 0.0f;
        sp.margin[n] = 0.0f;
    }
    sp.source_line[0] = 0;
    sp.relay[0] = CFG_SP1_RELAY;
    sp.source_line[1] = 1;
    sp.relay[1] = CFG_SP2_RELAY;
    sp.high[0] = cfg_sp_default_for_type(type);
    // 6. Analog outputs 1 and 2 on lines a and b.
    AoConfig& ao = ao_cfg_edit;
    for (uint8_t i = 0; i < AO_COUNT; ++i) {
        ao.source_line[i] = i < 2 ? i : AO_LINE_NONE;
        ao.type[i] = AO_NORMAL;
        ao.range[i] = AO_RANGE_4_20;
        ao.alarm_current[i] = AO_ALARM_OFF;
        ao.hold_mode[i] = AO_HOLD_LAST;
        ao.fixed_current[i] = AO_FIXED_DEFAULT_MA;
        ao.range_relay[i] = RELAY_NONE;
    }
    // 7. The alarm and cleaning relays.
    alarm_cfg_edit.relay = CFG_ALARM_RELAY;
    clean_cfg_edit.relay = CFG_CLEAN_RELAY;
    // 8. The PID loses its input and outputs.
    pid_edit.input_line = PID_LINE_NONE;
    pid_edit.relay[0] = pid_edit.relay[1] = PID_RELAY_NONE;
    pid_edit.aout[0] = pid_edit.aout[1] = PID_AOUT_NONE;
    // 9. The digital sensor's monitoring relays and indicators.
    cfg_dtk_monitor_type_changed(channel, type);
}
