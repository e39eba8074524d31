// Digital-sensor monitoring group (channel B): per monitoring indicator and
// per cycle counter its alarm and relay, the cycle limits, the CIP and SIP
// detection temperatures, what display lines 3 and 4 show, the maintenance
// and adaptive-calibration intervals, and the counter resets asked for on
// the "Reset" screens until the sensor module carries them out.
//
// Threads: worker, except cfg_dtk_cycle_armed, read by the 1000 ms
// digital-channel tick (atomic).
#pragma once
#include <atomic>
#include <cstdint>

constexpr int DTK_INDICATORS = 3;    // 0 lifetime indicator, 1 time to maintenance, 2 adaptive timer
constexpr int DTK_LIMITS = 3;        // 0 CIP, 1 SIP, 2 autoclave
constexpr int DTK_MON_OWNERS = 6;    // k: 0..2 the limits, 3..5 the indicators
constexpr int DTK_RESET_KINDS = 5;   // 0 time to maint, 1 CIP, 2 SIP, 3 autoclave, 4 lifetime

// EEPROM fields (channel B's).
constexpr uint32_t CFG_MON_EE_IND_ENABLE = 370;  // + 6 i
constexpr uint32_t CFG_MON_EE_IND_ALARM = 372;   // + 6 i
constexpr uint32_t CFG_MON_EE_IND_RELAY = 374;   // + 6 i
constexpr uint32_t CFG_MON_EE_IND_STRIDE = 6;
constexpr uint32_t CFG_MON_EE_LINES = 390;       // lines 3 and 4
constexpr uint32_t CFG_MON_EE_LIMIT = 393;       // + 12 k: the cycle limit (392 + channel)
constexpr uint32_t CFG_MON_EE_LIMIT_ALARM = 401; // + 12 k
constexpr uint32_t CFG_MON_EE_LIMIT_RELAY = 403; // + 12 k
constexpr uint32_t CFG_MON_EE_LIMIT_STRIDE = 12;
constexpr uint32_t CFG_MON_EE_CIP_TEMP = 429;
constexpr uint32_t CFG_MON_EE_SIP_TEMP = 431;

// Defaults and limits.
constexpr uint8_t CFG_MON_NO = 1;             // Yes/No index of "No"
constexpr uint8_t CFG_MON_RELAY_NONE = 6;
constexpr uint8_t CFG_MON_LIMIT_MAX = 254;
constexpr uint8_t CFG_MON_CIP_TEMP_DEFAULT = 55;
constexpr uint8_t CFG_MON_CIP_TEMP_MIN = 30;
constexpr uint8_t CFG_MON_CIP_TEMP_MAX = 100;
constexpr uint8_t CFG_MON_SIP_TEMP_DEFAULT = 115;
constexpr uint8_t CFG_MON_SIP_TEMP_MIN = 90;
constexpr uint8_t CFG_MON_SIP_TEMP_MAX = 130;
// Display lines 3 and 4 (text group 81).
enum DtkLineShow : uint8_t { DTK_LINE_OFF = 0, DTK_LINE_LIFE = 1, DTK_LINE_MAINT = 2, DTK_LINE_ADAPT = 3 };

// Owner codes of the monitoring relays.
constexpr uint8_t CFG_OWNER_DTK_INDICATOR = 96;  // + 16 i
constexpr uint8_t CFG_OWNER_DTK_LIMIT = 144;     // + 16 k

struct DtkMonitorConfig {
    uint8_t ind_enable[DTK_INDICATORS];  // Yes/No index, 0 = "Yes"
    uint8_t ind_alarm[DTK_INDICATORS];
    uint8_t ind_relay[DTK_INDICATORS];   // 0..5, 6 none
    uint8_t limit[DTK_LIMITS];           // cycles, 0 = no limit
    uint8_t limit_alarm[DTK_LIMITS];
    uint8_t limit_relay[DTK_LIMITS];
    uint8_t cip_temp;                    // °C
    uint8_t sip_temp;                    // °C
    uint8_t line_show[2];                // display lines 3 and 4, DtkLineShow
    float maint_interval;                // days
    float adapt_interval;                // days
};

// Live copy and the menus' edit copy.
extern DtkMonitorConfig dtk_monitor;
extern DtkMonitorConfig dtk_monitor_edit;
// The relays stored before the last save, by owner k (0..2 CIP, SIP,
// autoclave, 3..5 indicators 0..2).
extern uint32_t dtk_prev_relay[DTK_MON_OWNERS];
// Per detection kind (0 CIP, 1 SIP): 1 while its cycle limit is set, 0 when
// the detection is to be reset. Written by the load and the commit.
extern std::atomic<uint8_t> cfg_dtk_cycle_armed[2];
// The sampling rate choice of the optical oxygen sensor (option screen 67):
// kept here for the sensor, which this simulator does not refresh.
extern uint8_t dtk_o2opt_sample_rate;

// The sensor services that keep the cycle limits (CIP, SIP, autoclave),
// registered at start-up from above this folder: the save hands each limit
// to them. Without them it writes the limits' EEPROM bytes itself.
using CfgDtkLimitSetter = void (*)(uint8_t channel, uint32_t limit, int& status);
void cfg_dtk_set_limit_setters(CfgDtkLimitSetter cip, CfgDtkLimitSetter sip, CfgDtkLimitSetter autoclave);
// Defaults into the live copy, saved.
void cfg_dtk_monitor_defaults(int& status);
// Every field read and repaired on its own; the cycle detections armed or
// reset by their limits.
void cfg_dtk_monitor_load(int& status);
// The live copy into the image, the previously stored relays noted first.
void cfg_save_dtk_monitor(int& status);
void cfg_dtk_monitor_snapshot();
// Edit to live, intervals, detections, save, the moved relays released,
// then the pending counter resets.
void cfg_commit_dtk_monitor(int& status);

// The counter resets: each kind answered "Yes" (dtk_reset_pending 0) since
// the snapshot becomes a request for the sensor and its pending flag 1.
void cfg_dtk_reset_pending_run();
// A reset of the kind waits for the sensor; the sensor clears it once done.
bool cfg_dtk_reset_requested(uint8_t kind);
void cfg_dtk_reset_request_clear(uint8_t kind);

// Bit 1: line 3 shows an enabled indicator, bit 2: line 4 does; only while
// channel B is active and its sensor matches the configuration, else 0.
uint8_t cfg_dtk_lines_shown();
// The live enable of indicator i (0 "Yes", 1 "No"; 1 past the three).
uint8_t cfg_dtk_monitor_enable(uint8_t indicator);

// Owner of a relay among the monitoring relays of the edit copy
// (indicators, then the limits), 0 when none; 6 and above are free.
uint8_t cfg_dtk_relay_owner(uint8_t relay);
// Takes the relay from the monitoring owner code (96..176) in the edit
// copy; false for another code.
bool cfg_dtk_release_owner(uint8_t owner);
// Step 9 of a sensor-type change: channel A frees the live monitoring
// relays; a Cond(2) or Cond(4) sensor on channel B switches the indicators
// off and commits the group at once.
void cfg_dtk_monitor_type_changed(uint8_t channel, uint8_t type);
