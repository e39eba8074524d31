// Channel acquisition and measurement slots: the simulated signals of each
// channel into its input record once a second, the channel filters, the four
// measurement slots a to d with their averaging, the live value of a running
// calibration and the active sensor type of each channel.
//
// Threads: channel A is acquired on the worker; channel B's record, its two
// channel filters and its measure-now flag are written by the 1000 ms timer
// callback. Every record field is a single atomic word; the channel filters
// are kept under a small lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "measure/flt.h"
#include "hw/afe.h"

constexpr int ACQ_SLOTS = 4;
constexpr uint32_t ACQ_EE_AVERAGING = 8;  // byte, + slot
constexpr uint8_t ACQ_AVERAGING_DEFAULT = FLT_SPECIAL;
constexpr uint8_t ACQ_TYPE_NONE = 255;

// Channel filter selectors.
constexpr uint8_t ACQ_PRIMARY = 0;
constexpr uint8_t ACQ_TEMPERATURE = 1;

// Raw input record of a channel.
struct ChannelInput {
    std::atomic<float> temperature;
    std::atomic<int32_t> temperature_status;
    std::atomic<float> rtd_ohm;
    std::atomic<int32_t> rtd_status;
    std::atomic<float> aux;
    std::atomic<float> primary;
    // Conductivity: the status of primary. pH/ORP and O3 sensors on channel
    // B: the bits of the sensor potential in V.
    std::atomic<uint32_t> primary_status;
    std::atomic<float> rg_ohm;
    std::atomic<float> rr_ohm;  // oxygen sensors: the oxygen status word (0)
    std::atomic<int32_t> potential_status;
    std::atomic<int32_t> reserved;
    std::atomic<int32_t> rg_status;
    std::atomic<int32_t> rr_status;
    std::atomic<float> pna_rg_ohm;
    std::atomic<int32_t> pna_rg_status;
};

extern ChannelInput chan_input[2];
extern std::atomic<uint32_t> sensor_type_active[2];
extern float afe_raw_current[2];

// Worker-only filters.
extern SignalFilter imp_filter[2][6];
extern SignalFilter cal_temp_filter;
extern SignalFilter cal_input_filter;
extern SignalFilter cal_value_filter;

void acq_init();
void acq_slots_init();
void acq_task();
void acq_tick_1s();
void acq_channel(uint8_t channel);
float acq_temperature(uint8_t channel, int& status);
float acq_rtd_read(uint8_t channel, int& status);
float acq_temp_by_source(uint8_t channel, uint8_t source, float resistance, int& status);
void acq_temp_limit(float t, int& status);
void acq_digital_refresh(uint8_t channel);
// The digital sensor's once-a-second work (its data present, its cycle
// counters), run by the digital refresh on the 1000 ms timer thread; the
// sensor module sits above acquisition, so start-up registers it. Null: none.
using AcqDigitalHook = void (*)(uint8_t channel);
void acq_set_digital_hook(AcqDigitalHook hook);
void acq_update_slots(uint8_t channel);
float acq_slot_evaluate(uint8_t slot, int& status);
float acq_slot_value(uint8_t slot, int& status);
uint8_t acq_slot_param(uint8_t slot);
uint8_t acq_slot_channel(uint8_t slot);
uint8_t acq_slot_table_index(uint8_t slot);
uint8_t acq_slot_cfg_param(uint8_t slot);
uint8_t acq_slot_cfg_channel(uint8_t slot);
void acq_set_slot_param(uint8_t slot, uint8_t param);
void acq_set_slot_channel(uint8_t slot, uint8_t channel);
void acq_configure_slot(uint8_t slot, uint8_t channel, uint8_t param);
int acq_slot_apply(uint8_t slot);
void acq_slot_lookup(uint8_t slot);
float acq_channel_filter_avg(uint8_t channel, uint8_t which, int& status);
// Set by the CAL menu while it is open (worker only): the acquisition task
// then refreshes the live calibration value of each channel it acquires.
extern uint8_t cal_menu_open;
// The live value of a running calibration, cached per code and unit: a new
// code or unit restarts the calibration filters and evaluates at once.
float acq_cal_live_value(uint32_t code, uint32_t unit, int& status);
// The live value comes from the calibration dispatch, which sits above
// acquisition; start-up registers it. Unregistered, it reads 0, invalid.
using AcqCalLiveSource = float (*)(uint32_t code, uint32_t unit, int& status);
void acq_set_cal_live_source(AcqCalLiveSource source);
void acq_cal_live_update(uint8_t channel);
void acq_cal_filters_push(uint8_t channel);
void acq_reset_cal_filters();
void acq_set_type(uint8_t channel, uint8_t type);
void acq_type_reset(uint8_t channel, uint8_t type);
void acq_invalidate_channel(uint8_t channel);
void acq_reset_channel_filters(uint8_t channel);
void acq_reset_diag_filters(uint8_t channel);
uint8_t acq_active_type(uint8_t channel);
uint8_t acq_sensor_state(uint8_t channel);
void acq_load_averaging(int& status);
void acq_set_averaging(uint8_t slot, uint8_t mode, int& status);
uint8_t acq_averaging(uint8_t slot, int& status);
void acq_default_averaging(int& status);

// The two readings of the primary status word.
int32_t acq_primary_status(uint8_t channel);
float acq_potential_word(uint8_t channel);
