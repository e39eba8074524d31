// The screen accessors of the digital sensor and the sensor identity: thin
// forwards through which the user interface and the settings reach the
// detected and configured sensor, the data image (sdat.h), its counters and
// timers (sdat_count.h), setting 33, the version texts, and the empty
// hardware hook. The calibration and excitation accessors are in
// settings/svc.h.
//
// Threads: worker, except svc_stub (also the timer ticks; it does nothing)
// and what the forwarded modules allow.
#pragma once
#include <atomic>
#include <cstdint>

// The type applied to each channel from the detected sensor.
extern std::atomic<uint8_t> sensor_type_applied[2];

// ---- version texts ----
// "V_1.0.01" with its NUL (buf of 9); "1.00" with its NUL (buf of 5).
void svc_version_text(char* buf);
void svc_version_text2(int ignored, char* buf);

// ---- sensor identity ----
// Detected on the channel by the plug-and-play poll: type (255 none, 14
// unsupported), model code (type << 16 + model number), serial.
uint8_t svc_detected_type(uint8_t channel);
uint32_t svc_detected_model(uint8_t channel);
uint32_t svc_detected_serial(uint8_t channel);
// Serial of the configured sensor ("Serial-No.").
uint32_t svc_sensor_serial(uint8_t channel);
// The detected type is pH/ORP (0).
bool svc_is_ph_sensor(uint8_t channel);
// Amperometric oxygen: 3, 4, 12, 20.
bool svc_is_o2_type(uint8_t type);
// An oxygen sensor (optical or amperometric) detected: channel A's
// configured type becomes pH/ORP and is saved; then the detected type is
// applied and the channel's acquisition reset with its configured type.
void svc_apply_detected_type(uint8_t channel);
// Main-loop task: acquisition reset with the active type of every channel
// whose type change is pending.
void svc_pending_type_changes();
// The sensor-data state: 1 (loaded) for both channels.
uint8_t svc_sensor_data_state(uint8_t channel);
// The calibration date read from the sensor (the hook gives none: the
// default date), "yy/mm/dd" into buf of 9.
void svc_sensor_cal_date_text(uint8_t channel, uint8_t block, char* buf);
bool svc_cal_hist_present(uint8_t channel, uint8_t entry);

// ---- counters and limits ----
uint8_t svc_cip_limit(uint8_t channel);
uint8_t svc_sip_limit(uint8_t channel);
uint8_t svc_autoclave_limit(uint8_t channel);
uint32_t svc_cip_count(uint8_t channel);
uint32_t svc_sip_count(uint8_t channel);
uint32_t svc_autoclave_count(uint8_t channel);
void svc_inc_autoclave(uint8_t channel);
// The low byte of limit is stored.
void svc_set_cip_limit(uint8_t channel, uint32_t limit, int& status);
void svc_set_sip_limit(uint8_t channel, uint32_t limit, int& status);
void svc_set_autoclave_limit(uint8_t channel, uint32_t limit, int& status);
void svc_set_cip_undo(uint8_t channel);
void svc_cip_detect_reset(uint8_t channel);
void svc_sip_detect_reset(uint8_t channel);
void svc_set_sip_flag(uint8_t channel);
// 0 maintenance, 1 CIP, 2 SIP, 3 autoclave, 4 lifetime; other kinds nothing.
void svc_sensor_reset_by_kind(uint8_t channel, uint8_t kind);
// Forgets the changes of the channel's image.
void svc_sdat_discard(uint8_t channel);

// ---- maximum temperature, times and intervals ----
float svc_max_temp(uint8_t channel);
void svc_max_temp_date_text(uint8_t channel, char* buf);
float svc_lifetime_days(uint8_t channel);
float svc_maint_days(uint8_t channel);
float svc_adapt_days(uint8_t channel);
float svc_operating_days(uint8_t channel);
// The value of ParamCode 63, 64 or 65 (lifetime, maintenance, adaptive
// calibration, days, always of channel B) for a line on channel: 0 with
// status 3 while that channel's sensor data are absent or for another code.
float svc_dtk_days(uint8_t channel, uint8_t code, int& status);
float svc_lifetime_percent(uint8_t channel);
float svc_maint_percent(uint8_t channel);
float svc_adapt_percent(uint8_t channel);
// min(EEPROM 454 + 4 ch, 4000) / 10 days; min(EEPROM 462 + 4 ch, 4080) / 24
// whole days.
float svc_maint_interval(uint8_t channel);
float svc_adapt_interval(uint8_t channel);
void svc_set_maint_interval(uint8_t channel, float days);
void svc_set_adapt_interval(uint8_t channel, float days);

// ---- per-channel values ----
// The stored ORP offset, mV.
float svc_orp_offset(uint8_t channel);
// Setting 33 (drift control, EEPROM 828 + channel), written at once; a
// value above 1 or a channel above 1 is refused.
void svc_set_setting33(uint8_t channel, uint8_t value);
uint8_t svc_setting33(uint8_t channel);

// ---- constants and the hardware hook ----
int svc_true(int ignored);
int svc_false(int ignored);
// The device's port, wait and sensor-memory access; nothing here.
void svc_stub(int a = 0, int b = 0, int c = 0);
