// Digital-sensor monitoring group. The cycle limits live in the sensor's
// area of the image (392 + channel for CIP, then every 12 bytes); the
// intervals belong to the sensor and are only carried here between the
// snapshot and the commit.
#include "settings/cfg_monitor.h"

#include "outputs/rly.h"
#include "services/ee.h"
#include "services/types.h"
#include "settings/cfg.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"

DtkMonitorConfig dtk_monitor;
DtkMonitorConfig dtk_monitor_edit;
uint32_t dtk_prev_relay[DTK_MON_OWNERS] = {6, 6, 6, 6, 6, 6};
std::atomic<uint8_t> cfg_dtk_cycle_armed[2];
uint8_t dtk_o2opt_sample_rate = 0;

namespace {

CfgDtkLimitSetter cfg_dtk_limit_setter[DTK_LIMITS] = {nullptr, nullptr, nullptr};

// Counter resets waiting for the sensor, by kind (1 waiting).
uint8_t dtk_reset_request[DTK_RESET_KINDS];

constexpr uint8_t CFG_MON_TYPE_COND2 = 1;
constexpr uint8_t CFG_MON_TYPE_COND4 = 2;

DtkMonitorConfig cfg_mon_default()
{
    DtkMonitorConfig d{};
    for (int i = 0; i < DTK_INDICATORS; ++i) {
        d.ind_enable[i] = CFG_MON_NO;
        d.ind_alarm[i] = CFG_MON_NO;
        d.ind_relay[i] = CFG_MON_RELAY_NONE;
    }
    for (int k = 0; k < DTK_LIMITS; ++k) {
        d.limit[k] = 0;
        d.limit_alarm[k] = CFG_MON_NO;
        d.limit_relay[k] = CFG_MON_RELAY_NONE;
    }
    d.cip_temp = CFG_MON_CIP_TEMP_DEFAULT;
    d.sip_temp = CFG_MON_SIP_TEMP_DEFAULT;
    d.line_show[0] = DTK_LINE_LIFE;
    d.line_show[1] = DTK_LINE_ADAPT;
    return d;
}

// The detections follow their limits: armed while a limit is set.
void cfg_mon_arm_detections(const DtkMonitorConfig& c)
{
    cfg_dtk_cycle_armed[0].store(c.limit[0] != 0 ? 1 : 0);
    cfg_dtk_cycle_armed[1].store(c.limit[1] != 0 ? 1 : 0);
}

// Reads the relay stored at offset into the previous-relay list (a read
// that fails leaves no relay to release), then writes the new one.
void cfg_mon_save_relay(uint32_t offset, uint8_t relay, int owner, int& status)
{
    uint8_t old = CFG_MON_RELAY_NONE;
    int s = 0;
    ee_read_u8(offset, old, s);
    ee_keep(status, s);
    dtk_prev_relay[owner] = s == 0 ? old : CFG_MON_RELAY_NONE;
    ee_keep_write_u8(offset, relay, status);
}

uint8_t cfg_mon_new_relay(const DtkMonitorConfig& c, int owner)
{
    return owner < DTK_LIMITS ? c.limit_relay[owner] : c.ind_relay[owner - DTK_LIMITS];
}

uint8_t cfg_mon_temp(uint32_t offset, uint8_t lo, uint8_t hi, uint8_t fallback, int& status)
{
    uint8_t v = ee_keep_read_u8(offset, fallback, 255, status);
    return (v < lo || v > hi) ? fallback : v;
}

}  // namespace

void cfg_dtk_set_limit_setters(CfgDtkLimitSetter cip, CfgDtkLimitSetter sip, CfgDtkLimitSetter autoclave)
{
    cfg_dtk_limit_setter[0] = cip;
    cfg_dtk_limit_setter[1] = sip;
    cfg_dtk_limit_setter[2] = autoclave;
}

void cfg_save_dtk_monitor(int& status)
{
    status = 0;
    const DtkMonitorConfig& c = dtk_monitor;
    for (int i = 0; i < DTK_INDICATORS; ++i) {
        uint32_t o = CFG_MON_EE_IND_STRIDE * static_cast<uint32_t>(i);
        ee_keep_write_u8(CFG_MON_EE_IND_ENABLE + o, c.ind_enable[i], status);
        ee_keep_write_u8(CFG_MON_EE_IND_ALARM + o, c.ind_alarm[i], status);
        cfg_mon_save_relay(CFG_MON_EE_IND_RELAY + o, c.ind_relay[i], DTK_LIMITS + i, status);
    }
    for (int k = 0; k < DTK_LIMITS; ++k) {
        uint32_t o = CFG_MON_EE_LIMIT_STRIDE * static_cast<uint32_t>(k);
        if (cfg_dtk_limit_setter[k]) {
            int s = 0;
            cfg_dtk_limit_setter[k](1, c.limit[k], s);
            if (status == 0)
                status = s;
        } else {
            ee_keep_write_u8(CFG_MON_EE_LIMIT + o, c.limit[k], status);
        }
        ee_keep_write_u8(CFG_MON_EE_LIMIT_ALARM + o, c.limit_alarm[k], status);
        cfg_mon_save_relay(CFG_MON_EE_LIMIT_RELAY + o, c.limit_relay[k], k, status);
    }
    ee_keep_write_u8(CFG_MON_EE_LINES, c.line_show[0], status);
    ee_keep_write_u8(CFG_MON_EE_LINES + 1, c.line_show[1], status);
    ee_keep_write_u8(CFG_MON_EE_CIP_TEMP, c.cip_temp, status);
    ee_keep_write_u8(CFG_MON_EE_SIP_TEMP, c.sip_temp, status);
}

void cfg_dtk_monitor_defaults(int& status)
{
    float maint = dtk_monitor.maint_interval, adapt = dtk_monitor.adapt_interval;
    dtk_monitor = cfg_mon_default();
    // The intervals are the sensor's, not this group's defaults.
    dtk_monitor.maint_interval = maint;
    dtk_monitor.adapt_interval = adapt;
    cfg_save_dtk_monitor(status);
    cfg_mon_arm_detections(dtk_monitor);
}

void cfg_dtk_monitor_load(int& status)
{
    status = 0;
    DtkMonitorConfig& c = dtk_monitor;
    for (int i = 0; i < DTK_INDICATORS; ++i) {
        uint32_t o = CFG_MON_EE_IND_STRIDE * static_cast<uint32_t>(i);
        c.ind_enable[i] = ee_keep_read_u8(CFG_MON_EE_IND_ENABLE + o, CFG_MON_NO, 1, status);
        c.ind_alarm[i] = ee_keep_read_u8(CFG_MON_EE_IND_ALARM + o, CFG_MON_NO, 1, status);
        c.ind_relay[i] = ee_keep_read_u8(CFG_MON_EE_IND_RELAY + o, CFG_MON_RELAY_NONE, CFG_MON_RELAY_NONE, status);
    }
    for (int k = 0; k < DTK_LIMITS; ++k) {
        uint32_t o = CFG_MON_EE_LIMIT_STRIDE * static_cast<uint32_t>(k);
        c.limit[k] = ee_keep_read_u8(CFG_MON_EE_LIMIT + o, 0, CFG_MON_LIMIT_MAX, status);
        c.limit_alarm[k] = ee_keep_read_u8(CFG_MON_EE_LIMIT_ALARM + o, CFG_MON_NO, 1, status);
        c.limit_relay[k] = ee_keep_read_u8(CFG_MON_EE_LIMIT_RELAY + o, CFG_MON_RELAY_NONE, CFG_MON_RELAY_NONE,
                                           status);
    }
    c.cip_temp = cfg_mon_temp(CFG_MON_EE_CIP_TEMP, CFG_MON_CIP_TEMP_MIN, CFG_MON_CIP_TEMP_MAX,
                              CFG_MON_CIP_TEMP_DEFAULT, status);
    c.sip_temp = cfg_mon_temp(CFG_MON_EE_SIP_TEMP, CFG_MON_SIP_TEMP_MIN, CFG_MON_SIP_TEMP_MAX,
                              CFG_MON_SIP_TEMP_DEFAULT, status);
    uint8_t lines[2] = {0, 0};
    int s = 0;
    ee_read_bytes(CFG_MON_EE_LINES, lines, 2, s);
    ee_keep(status, s);
    if (s != 0) {
        c.line_show[0] = DTK_LINE_LIFE;
        c.line_show[1] = DTK_LINE_ADAPT;
    } else {
        c.line_show[0] = lines[0] > DTK_LINE_ADAPT ? uint8_t{DTK_LINE_LIFE} : lines[0];
        c.line_show[1] = lines[1] > DTK_LINE_ADAPT ? uint8_t{DTK_LINE_ADAPT} : lines[1];
    }
    cfg_mon_arm_detections(c);
}

void cfg_dtk_monitor_snapshot()
{
    dtk_monitor_edit = dtk_monitor;
}

void cfg_commit_dtk_monitor(int& status)
{
    status = 0;
    // 1, 2: the blocks, lines and intervals (the sensor's values, carried
    // here; the adaptive interval in whole days).
    dtk_monitor = dtk_monitor_edit;
    dtk_monitor.adapt_interval = static_cast<float>(static_cast<int32_t>(dtk_monitor.adapt_interval));
    // 3. The detections follow the limits.
    cfg_mon_arm_detections(dtk_monitor);
    // 4. Save, noting the relays stored before.
    cfg_save_dtk_monitor(status);
    // 5. A relay an owner gave up is released.
    for (int k = 0; k < DTK_MON_OWNERS; ++k) {
        uint32_t old = dtk_prev_relay[k];
        if (old < CFG_MON_RELAY_NONE && old != cfg_mon_new_relay(dtk_monitor, k))
            rly_request_clear(static_cast<uint8_t>(old), 1u << (RLY_REQ_MONITOR_BIT + k), 0);
    }
    // 6. The counter resets answered "Yes".
    cfg_dtk_reset_pending_run();
}

void cfg_dtk_reset_pending_run()
{
    for (int k = 0; k < DTK_RESET_KINDS; ++k) {
        if (dtk_reset_pending[k] == 0) {
            dtk_reset_request[k] = 1;
            dtk_reset_pending[k] = 1;
        }
    }
}

bool cfg_dtk_reset_requested(uint8_t kind)
{
    return kind < DTK_RESET_KINDS && dtk_reset_request[kind] != 0;
}

void cfg_dtk_reset_request_clear(uint8_t kind)
{
    if (kind < DTK_RESET_KINDS)
        dtk_reset_request[kind] = 0;
}

uint8_t cfg_dtk_lines_shown()
{
    if (channel_cfg.active_channel != CH_B || cfg_dtk_mismatch(CH_B))
        return 0;
    uint8_t bits = 0;
    for (int i = 0; i < DTK_INDICATORS; ++i) {
        if (dtk_monitor.ind_enable[i] != 0)
            continue;
        if (dtk_monitor.line_show[0] == i + 1)
            bits |= 1;
        if (dtk_monitor.line_show[1] == i + 1)
            bits |= 2;
    }
    return bits;
}

uint8_t cfg_dtk_monitor_enable(uint8_t indicator)
{
    return indicator < DTK_INDICATORS ? dtk_monitor.ind_enable[indicator] : CFG_MON_NO;
}

uint8_t cfg_dtk_relay_owner(uint8_t relay)
{
    if (relay >= CFG_MON_RELAY_NONE)
        return 0;
    for (int i = 0; i < DTK_INDICATORS; ++i)
        if (dtk_monitor_edit.ind_relay[i] == relay)
            return static_cast<uint8_t>(CFG_OWNER_DTK_INDICATOR + 16 * i);
    for (int k = 0; k < DTK_LIMITS; ++k)
        if (dtk_monitor_edit.limit_relay[k] == relay)
            return static_cast<uint8_t>(CFG_OWNER_DTK_LIMIT + 16 * k);
    return 0;
}

bool cfg_dtk_release_owner(uint8_t owner)
{
    if (owner % 16 != 0 || owner < CFG_OWNER_DTK_INDICATOR || owner > CFG_OWNER_DTK_LIMIT + 32)
        return false;
    int n = (owner - CFG_OWNER_DTK_INDICATOR) / 16;
    if (n < DTK_INDICATORS)
        dtk_monitor_edit.ind_relay[n] = CFG_MON_RELAY_NONE;
    else
        dtk_monitor_edit.limit_relay[n - DTK_INDICATORS] = CFG_MON_RELAY_NONE;
    return true;
}

void cfg_dtk_monitor_type_changed(uint8_t channel, uint8_t type)
{
    if (channel == CH_A) {
        for (int i = 0; i < DTK_INDICATORS; ++i)
            dtk_monitor.ind_relay[i] = CFG_MON_RELAY_NONE;
        for (int k = 0; k < DTK_LIMITS; ++k)
            dtk_monitor.limit_relay[k] = CFG_MON_RELAY_NONE;
        return;
    }
    if (channel != CH_B || (type != CFG_MON_TYPE_COND2 && type != CFG_MON_TYPE_COND4))
        return;
    // A conductivity sensor has no indicators: both lines show the
    // lifetime indicator (off), no autoclave limit.
    DtkMonitorConfig& e = dtk_monitor_edit;
    for (int i = 0; i < DTK_INDICATORS; ++i)
        e.ind_enable[i] = CFG_MON_NO;
    e.line_show[0] = DTK_LINE_LIFE;
    e.line_show[1] = DTK_LINE_LIFE;
    dtk_menu_flags[3] = 0;
    dtk_menu_flags[4] = 0;
    e.limit[2] = 0;
    int s = 0;
    cfg_commit_dtk_monitor(s);
}
