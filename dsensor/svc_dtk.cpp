// The digital sensor's accessors: one-line forwards to the sensor identity
// of the settings, the data image and its counters, and the few values the
// screens read beside them.
#include "dsensor/svc_dtk.h"

#include <cstring>

#include "dsensor/sdat.h"
#include "dsensor/sdat_count.h"
#include "measure/acq.h"
#include "measure/ph.h"
#include "services/mth.h"
#include "services/rtc.h"
#include "services/types.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

std::atomic<uint8_t> sensor_type_applied[2] = {CH_NONE, CH_NONE};

namespace {

constexpr const char* SVC_COMM_VERSION = "V_1.0.01";
constexpr const char* SVC_SENSOR_VERSION = "1.00";
constexpr uint8_t SVC_TYPE_PH = 0;
constexpr uint8_t SVC_TYPE_O2_OPT = 7;
constexpr uint8_t SVC_PARAM_LIFETIME_DAYS = 63;  // "d RVW"
constexpr uint8_t SVC_PARAM_MAINT_DAYS = 64;     // "d PZK"
constexpr uint8_t SVC_PARAM_ADAPT_DAYS = 65;     // "d UHB"

enum SvcResetKind : uint8_t { SRK_MAINT = 0, SRK_CIP = 1, SRK_SIP = 2, SRK_AUTOCLAVE = 3, SRK_LIFETIME = 4 };

bool svc_dtk_channel_ok(uint8_t channel)
{
    return channel < 2;
}

}  // namespace

// ---- version texts ----------------------------------------------------------

void svc_version_text(char* buf)
{
    std::memcpy(buf, SVC_COMM_VERSION, 9);
}

void svc_version_text2(int, char* buf)
{
    std::memcpy(buf, SVC_SENSOR_VERSION, 5);
}

// ---- sensor identity --------------------------------------------------------

uint8_t svc_detected_type(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? cfg_detected_type[channel] : uint8_t{CH_NONE};
}

uint32_t svc_detected_model(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? cfg_detected_model[channel] : 0;
}

uint32_t svc_detected_serial(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? cfg_detected_serial[channel] : 0;
}

uint32_t svc_sensor_serial(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? channel_cfg.sensor_serial[channel] : 0;
}

bool svc_is_ph_sensor(uint8_t channel)
{
    return svc_detected_type(channel) == SVC_TYPE_PH;
}

bool svc_is_o2_type(uint8_t type)
{
    return type == 3 || type == 4 || type == 12 || type == 20;
}

void svc_apply_detected_type(uint8_t channel)
{
    if (!svc_dtk_channel_ok(channel))
        return;
    uint8_t t = svc_detected_type(channel);
    if (t == SVC_TYPE_O2_OPT || svc_is_o2_type(t)) {
        channel_cfg.sensor_type[CH_A] = SVC_TYPE_PH;
        int s = 0;
        chcfg_save_type(CH_A, s);
    }
    sensor_type_applied[channel].store(t);
    acq_type_reset(channel, channel_cfg.sensor_type[channel]);
}

void svc_pending_type_changes()
{
    for (uint8_t ch = 0; ch < 2; ++ch) {
        if (sensor_type_change_pending[ch].exchange(0) != 0)
            acq_type_reset(ch, acq_active_type(ch));
    }
}

uint8_t svc_sensor_data_state(uint8_t)
{
    return 1;
}

void svc_sensor_cal_date_text(uint8_t channel, uint8_t, char* buf)
{
    DateTime d = rtc_default_date();
    if (svc_sensor_data_state(channel) == 1)
        svc_stub();  // the sensor's date would be read here
    mth_date_text(d, buf);
}

bool svc_cal_hist_present(uint8_t, uint8_t)
{
    return true;
}

// ---- counters and limits ----------------------------------------------------

uint8_t svc_cip_limit(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? sdat_cip_limit[channel] : 0;
}

uint8_t svc_sip_limit(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? sdat_sip_limit[channel] : 0;
}

uint8_t svc_autoclave_limit(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? sdat_autoclave_limit[channel] : 0;
}

uint32_t svc_cip_count(uint8_t channel)
{
    return sdat_cip_count(channel);
}

uint32_t svc_sip_count(uint8_t channel)
{
    return sdat_sip_count(channel);
}

uint32_t svc_autoclave_count(uint8_t channel)
{
    return sdat_autoclave_count(channel);
}

void svc_inc_autoclave(uint8_t channel)
{
    sdat_inc_autoclave(channel);
}

void svc_set_cip_limit(uint8_t channel, uint32_t limit, int& status)
{
    sdat_set_cip_limit(channel, static_cast<uint8_t>(limit), status);
}

void svc_set_sip_limit(uint8_t channel, uint32_t limit, int& status)
{
    sdat_set_sip_limit(channel, static_cast<uint8_t>(limit), status);
}

void svc_set_autoclave_limit(uint8_t channel, uint32_t limit, int& status)
{
    sdat_set_autoclave_limit(channel, static_cast<uint8_t>(limit), status);
}

void svc_set_cip_undo(uint8_t channel)
{
    sdat_set_cip_armed(channel);
}

void svc_cip_detect_reset(uint8_t channel)
{
    sdat_cip_detect_reset(channel);
}

void svc_sip_detect_reset(uint8_t channel)
{
    sdat_sip_detect_reset(channel);
}

void svc_set_sip_flag(uint8_t channel)
{
    sdat_set_sip_armed(channel);
}

void svc_sensor_reset_by_kind(uint8_t channel, uint8_t kind)
{
    switch (kind) {
    case SRK_MAINT:
        sdat_reset_maint(channel);
        break;
    case SRK_CIP:
        sdat_reset_cip(channel);
        break;
    case SRK_SIP:
        sdat_reset_sip(channel);
        break;
    case SRK_AUTOCLAVE:
        sdat_reset_autoclave(channel);
        break;
    case SRK_LIFETIME:
        sdat_reset_lifetime(channel);
        break;
    default:
        break;
    }
}

void svc_sdat_discard(uint8_t channel)
{
    sdat_clear_dirty(channel);
}

// ---- maximum temperature, times and intervals -------------------------------

float svc_max_temp(uint8_t channel)
{
    return sdat_max_temp(channel);
}

void svc_max_temp_date_text(uint8_t channel, char* buf)
{
    sdat_max_temp_date_text(channel, buf);
}

float svc_lifetime_days(uint8_t channel)
{
    return sdat_lifetime_days(channel);
}

float svc_maint_days(uint8_t channel)
{
    return sdat_maint_days(channel);
}

float svc_adapt_days(uint8_t channel)
{
    return sdat_adapt_days(channel);
}

float svc_operating_days(uint8_t channel)
{
    return sdat_operating_days(channel);
}

float svc_dtk_days(uint8_t channel, uint8_t code, int& status)
{
    status = 0;
    if (!svc_dtk_channel_ok(channel) || sdat_present[channel].load() == 0) {
        status = MS_HIGH;
        return 0.0f;
    }
    switch (code) {
    case SVC_PARAM_LIFETIME_DAYS:
        return svc_lifetime_days(CH_B);
    case SVC_PARAM_MAINT_DAYS:
        return svc_maint_days(CH_B);
    case SVC_PARAM_ADAPT_DAYS:
        return svc_adapt_days(CH_B);
    default:
        status = MS_HIGH;
        return 0.0f;
    }
}

float svc_lifetime_percent(uint8_t channel)
{
    return sdat_lifetime_percent(channel);
}

float svc_maint_percent(uint8_t channel)
{
    return sdat_maint_percent(channel);
}

float svc_adapt_percent(uint8_t channel)
{
    return sdat_adapt_percent(channel);
}

float svc_maint_interval(uint8_t channel)
{
    return sdat_maint_interval(channel);
}

float svc_adapt_interval(uint8_t channel)
{
    return sdat_adapt_interval(channel);
}

void svc_set_maint_interval(uint8_t channel, float days)
{
    sdat_set_maint_interval(channel, days);
}

void svc_set_adapt_interval(uint8_t channel, float days)
{
    // Whole days; below 0 or not a number is 0.
    uint32_t d = days >= 1.0f ? (days >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(days)) : 0;
    sdat_set_adapt_interval(channel, d);
}

// ---- per-channel values -----------------------------------------------------

float svc_orp_offset(uint8_t channel)
{
    return svc_dtk_channel_ok(channel) ? ph_orp_offset(channel) : 0.0f;
}

void svc_set_setting33(uint8_t channel, uint8_t value)
{
    int s = 0;
    svc_put_byte(channel, SID_DRIFT_CONTROL, value, s);
}

uint8_t svc_setting33(uint8_t channel)
{
    int s = 0;
    return static_cast<uint8_t>(svc_get_byte(channel, SID_DRIFT_CONTROL, s));
}

// ---- constants and the hardware hook ----------------------------------------

int svc_true(int)
{
    return 1;
}

int svc_false(int)
{
    return 0;
}

void svc_stub(int, int, int) {}
