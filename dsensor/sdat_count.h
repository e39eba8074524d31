// The digital sensor's cycle counters and timers: CIP and SIP cycles
// detected once a second from the measured temperature, the autoclave
// count, the cycle limits and intervals in the EEPROM image, the remaining
// lifetime, maintenance and adaptive-calibration times with their
// percentages, and their restarts and resets. Counts and remaining times
// live in the data image (sdat.h).
//
// Threads: sdat_tick runs on the 1000 ms timer thread, everything else on
// the worker. The detection state and the image are guarded by
// sdat_lock[channel] (never held across an EEPROM access); the detection
// temperatures are atomic; limits are worker-only.
#pragma once
#include <atomic>
#include <cstdint>

// EEPROM fields: cycle limits (byte + channel), intervals (u32 + 4 × channel).
constexpr uint32_t SDAT_EE_CIP_LIMIT = 392;
constexpr uint32_t SDAT_EE_SIP_LIMIT = 404;
constexpr uint32_t SDAT_EE_AUTOCLAVE_LIMIT = 416;
constexpr uint32_t SDAT_EE_MAINT_INTERVAL = 454;  // tenths of a day
constexpr uint32_t SDAT_EE_ADAPT_INTERVAL = 462;  // hours
constexpr uint8_t SDAT_COUNT_MAX = 254;
constexpr uint8_t SDAT_LIMIT_FACTORY = 254;
constexpr uint32_t SDAT_CYCLE_SECONDS = 300;
constexpr uint32_t SDAT_LOCK_SECONDS = 7200;
constexpr float SDAT_HYSTERESIS = 5.0f;

// Detection temperatures (°C) in use: CIP 55 and SIP 115 until the
// monitoring settings give theirs (sdat_set_detect_temps).
constexpr uint8_t SDAT_CIP_TEMP_DEFAULT = 55;
constexpr uint8_t SDAT_SIP_TEMP_DEFAULT = 115;

// Detection state per channel (guarded by sdat_lock[channel]).
struct SdatDetect {
    uint32_t cip_seconds;
    uint32_t sip_seconds;
    uint8_t cip_lock;   // 1 while the 2-hour lock after a CIP cycle runs
    uint8_t sip_lock;
    uint8_t cip_armed;  // 1 while CIP monitoring is on: a SIP cycle takes a CIP count back
    uint8_t sip_armed;  // set by the SIP flag; nothing reads it
};
extern SdatDetect sdat_detect[2];

// Cycle limits (0 to 254) of each channel, worker only.
extern uint8_t sdat_cip_limit[2];
extern uint8_t sdat_sip_limit[2];
extern uint8_t sdat_autoclave_limit[2];

// Detection state idle, limits 0, detection temperatures to their defaults.
void sdat_count_init();

// ---- once a second (1000 ms timer thread) ----
// The digital refresh: the sensor's data are present, then sdat_tick.
void sdat_refresh(uint8_t channel);
// CIP then SIP detection on the channel's measured temperature; a changed
// count commits its block.
void sdat_tick(uint8_t channel);

// ---- detection setup (worker) ----
// The temperatures the detections compare with (the monitoring settings).
void sdat_set_detect_temps(uint8_t cip_c, uint8_t sip_c);
uint8_t sdat_cip_temp();
uint8_t sdat_sip_temp();
void sdat_set_cip_armed(uint8_t channel);
void sdat_set_sip_armed(uint8_t channel);
// Detection idle; CIP also disarmed.
void sdat_cip_detect_reset(uint8_t channel);
void sdat_sip_detect_reset(uint8_t channel);
// A copy of the detection state (tests, screens).
SdatDetect sdat_detect_state(uint8_t channel);

// ---- counts ----
uint32_t sdat_cip_count(uint8_t channel);
uint32_t sdat_sip_count(uint8_t channel);
uint32_t sdat_autoclave_count(uint8_t channel);
// After a confirmed autoclave cycle: the count up to 254 (sensor present).
void sdat_inc_autoclave(uint8_t channel);
// Count := 0 (sensor present).
void sdat_reset_cip(uint8_t channel);
void sdat_reset_sip(uint8_t channel);
void sdat_reset_autoclave(uint8_t channel);

// ---- limits ----
// Stores the limit and writes its EEPROM byte when it differs from the RAM
// value; a channel above 1 is refused with status 3.
void sdat_set_cip_limit(uint8_t channel, uint8_t limit, int& status);
void sdat_set_sip_limit(uint8_t channel, uint8_t limit, int& status);
void sdat_set_autoclave_limit(uint8_t channel, uint8_t limit, int& status);
// Start-up, digital channel: each limit from the image; read error or 255 → 254.
void sdat_load_limits();
// Factory reset, digital channel: limits 254 and both intervals 0, written.
void sdat_factory_limits();

// ---- intervals ----
// Maintenance interval in days (v = tenths, rounded) and adaptive interval
// in whole days (v = hours) into the image field (sensor present, kind not
// 1 or 2, only when it differs) and, always, into their EEPROM field (0 for
// an interval below 0.01 days, or of 0 days).
void sdat_set_maint_interval(uint8_t channel, float days);
void sdat_set_adapt_interval(uint8_t channel, uint32_t days);
// The EEPROM fields as the settings screens read them: min(v, 4000) / 10
// days and min(v, 4080) / 24 whole days; a read error reads 0.
float sdat_maint_interval(uint8_t channel);
float sdat_adapt_interval(uint8_t channel);

// ---- remaining times (days) and percentages (0..100) ----
float sdat_lifetime_days(uint8_t channel);
float sdat_maint_days(uint8_t channel);
float sdat_adapt_days(uint8_t channel);
float sdat_operating_days(uint8_t channel);
float sdat_lifetime_percent(uint8_t channel);
float sdat_maint_percent(uint8_t channel);
float sdat_adapt_percent(uint8_t channel);

// ---- restarts and resets ----
// Remaining adaptive time := its interval (digital channel, present, kind
// not 1 or 2).
void sdat_restart_adapt(uint8_t channel);
void sdat_restart_adapt_locked(uint8_t channel);
// Time to maintenance restarted; the default layout also resets history
// records 2, 5, 4 and 3.
void sdat_reset_maint(uint8_t channel);
// Default layout only: the maintenance reset, then the remaining lifetime
// restarted, the operating time cleared and records 5, 4 and 3 reset.
void sdat_reset_lifetime(uint8_t channel);
