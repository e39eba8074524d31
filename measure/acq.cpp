// Channel acquisition and measurement slots.
#include "measure/acq.h"

#include <bit>
#include <mutex>

#include "hw/sim_input.h"
#include "measure/cond_settings.h"
#include "measure/meas.h"
#include "measure/ph.h"
#include "measure/ph_buf.h"
#include "measure/o2.h"
#include "measure/rtd.h"
#include "hw/afe.h"
#include "services/ee.h"
#include "services/fmt.h"
#include "services/types.h"

static_assert(std::atomic<float>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

ChannelInput chan_input[2];
std::atomic<uint32_t> sensor_type_active[2] = {ACQ_TYPE_NONE, ACQ_TYPE_NONE};
float afe_raw_current[2];

SignalFilter imp_filter[2][6];
SignalFilter cal_temp_filter;
SignalFilter cal_input_filter;
SignalFilter cal_value_filter;
uint8_t cal_menu_open = 0;

namespace {

// Reference scales of the channel filters' adaptive window.
constexpr float REF_POTENTIAL = 180.0f;
constexpr float REF_RESISTANCE = 100.0f;
constexpr float REF_CURRENT = 0.00001f;
constexpr float REF_TEMPERATURE = 20.0f;

constexpr uint8_t CHANNEL_FILTER_MODE = FLT_HIGH;

// The fields the 1000 ms refresh may touch (applied pair, value and status)
// are atomic; the configured pair, the row and the filter are worker-only.
struct SlotState {
    std::atomic<uint8_t> param;
    std::atomic<uint8_t> channel;
    uint8_t cfg_param;
    uint8_t cfg_channel;
    uint8_t table_index;
    std::atomic<float> value;
    std::atomic<int32_t> status;
    SignalFilter filter;
};
SlotState slots[ACQ_SLOTS];

// Primary and temperature filter of each channel; channel B's are pushed
// from the 1000 ms timer thread.
SignalFilter chan_filter[2][2];
std::mutex chan_filter_lock;

// Live value of the running calibration.
std::atomic<uint32_t> cal_live_code{0};
uint32_t cal_live_unit = 255;
std::atomic<float> cal_live_value{0.0f};
std::atomic<int32_t> cal_live_status{0};
AcqCalLiveSource cal_live_source = nullptr;  // worker only, set at start-up
// Written at start-up by the worker, read by the 1000 ms timer thread.
std::atomic<AcqDigitalHook> acq_digital_hook{nullptr};

// Demodulated electrode-impedance signals of channel A; positions 0 and 2
// stay 0.
float imp_vector[6];

// Front-end selections of the resistance input (no reader in this system).
constexpr uint8_t CELL_TWO_ELECTRODE = 2;
constexpr uint8_t CELL_FOUR_ELECTRODE = 4;
uint8_t cell_wiring[2];
uint8_t cell_range_flag[2];

bool channel_ok(uint8_t channel)
{
    return channel < 2;
}

bool slot_ok(uint8_t slot)
{
    return slot < ACQ_SLOTS;
}

void chan_push(uint8_t channel, uint8_t which, float x, float reference, int status)
{
    std::lock_guard<std::mutex> g(chan_filter_lock);
    flt_push(chan_filter[channel][which], x, reference, status);
}

void chan_reset(uint8_t channel, uint8_t which, uint8_t mode)
{
    std::lock_guard<std::mutex> g(chan_filter_lock);
    flt_reset(chan_filter[channel][which], mode);
}

void imp_push(uint8_t channel)
{
    for (int i = 0; i < 6; ++i)
        flt_push(imp_filter[channel][i], imp_vector[i], 0.0f, 0);
}

void set_primary_status(uint8_t channel, int32_t status)
{
    chan_input[channel].primary_status.store(static_cast<uint32_t>(status));
}

void set_potential_word(uint8_t channel, float v)
{
    chan_input[channel].primary_status.store(std::bit_cast<uint32_t>(v));
}

void store_temperature(uint8_t channel)
{
    int st = 0;
    float t = acq_temperature(channel, st);
    chan_input[channel].temperature.store(t);
    chan_input[channel].temperature_status.store(st);
}

void acquire_ph(uint8_t ch)
{
    store_temperature(ch);
    float v = sim_get_input(ch, SIM_VOLT);
    int st = 0;
    if (v > 2.001f)
        st = MS_HIGH;
    else if (v < -2.001f)
        st = MS_LOW;
    chan_input[ch].primary.store(v);
    chan_input[ch].potential_status.store(st);
    chan_push(ch, ACQ_PRIMARY, v, REF_POTENTIAL, st);
    // Electrode-impedance chain: the smoothed sample buffer feeds the glass
    // and reference demodulators, whose four outputs fill positions 1, 3, 4
    // and 5 of the vector; the averages of filters 1 and 3 go to the glass
    // module and of 4 and 5 to the reference module, then the joint solver
    // runs. The demodulators, the solver and the panel resistances rg/rr
    // (imp_rg, imp_rr) join here with the electrode-impedance modules.
    afe_smooth(ch, 101);
    imp_push(ch);
}

void acquire_conductivity(uint8_t ch)
{
    imp_push(ch);
    store_temperature(ch);
    float r = sim_get_input(ch, SIM_OHM);
    int st = r < 1e-29f ? MS_LOW : 0;
    chan_input[ch].primary.store(r);
    set_primary_status(ch, st);
    chan_push(ch, ACQ_PRIMARY, r, REF_RESISTANCE, st);
}

void acquire_oxygen(uint8_t ch)
{
    imp_push(ch);
    store_temperature(ch);
    float i = sim_get_input(ch, SIM_NA);
    chan_input[ch].primary.store(i);
    chan_input[ch].rr_ohm.store(0.0f);  // the oxygen status word
    chan_push(ch, ACQ_PRIMARY, i, REF_CURRENT, 0);
    int st = 0;
    float raw = flt_average(imp_filter[ch][1], st);
    if (st == 0)
        afe_raw_current[ch] = raw;
}

void live_cache_clear()
{
    cal_live_code.store(0);
    cal_live_unit = 255;
}

}  // namespace

int32_t acq_primary_status(uint8_t channel)
{
    if (!channel_ok(channel))
        return MS_HIGH;
    return static_cast<int32_t>(chan_input[channel].primary_status.load());
}

float acq_potential_word(uint8_t channel)
{
    if (!channel_ok(channel))
        return 0.0f;
    return std::bit_cast<float>(chan_input[channel].primary_status.load());
}

void acq_init()
{
    for (auto& t : sensor_type_active)
        t.store(ACQ_TYPE_NONE);
    live_cache_clear();
    acq_slots_init();
}

void acq_slots_init()
{
    for (auto& s : slots) {
        s.value.store(0.0f);
        s.status.store(0);
        s.param.store(PARAM_NONE);
        s.channel.store(CH_A);
        s.cfg_param = PARAM_NONE;
        s.cfg_channel = CH_A;
        s.table_index = 0;
    }
}

void acq_task()
{
    for (uint8_t ch = 0; ch < 2; ++ch) {
        if (measure_now[ch].load(std::memory_order_relaxed) == 0 || measure_now[ch].exchange(0) == 0)
            continue;
        if (!channel_is_digital[ch])
            acq_channel(ch);
        acq_update_slots(ch);
        // While the CAL menu is open the live calibration value follows
        // the channel.
        if (cal_menu_open)
            acq_cal_live_update(ch);
    }
}

void acq_tick_1s()
{
    for (uint8_t ch = 0; ch < 2; ++ch)
        if (channel_is_digital[ch])
            acq_digital_refresh(ch);
}

void acq_channel(uint8_t channel)
{
    if (!channel_ok(channel))
        return;
    switch (sensor_type_active[channel].load()) {
    case 0:
    case 9:
    case 10:
        acquire_ph(channel);
        break;
    case 1:
    case 2:
    case 8:
        acquire_conductivity(channel);
        break;
    case 3:
    case 4:
    case 12:
    case 20:
        acquire_oxygen(channel);
        break;
    default:
        break;
    }
}

float acq_rtd_read(uint8_t channel, int& status)
{
    status = 0;
    float r = sim_get_input(channel, SIM_RTD);
    if (r < 0.00001f)
        status = MS_LOW;
    else if (r >= 350000.0f)
        status = MS_HIGH;
    return r;
}

float acq_temperature(uint8_t channel, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    int st = 0;
    float r = acq_rtd_read(channel, st);
    chan_input[channel].rtd_ohm.store(r);
    chan_input[channel].rtd_status.store(st);
    chan_push(channel, ACQ_TEMPERATURE, r, REF_RESISTANCE, st);
    status = st;
    return acq_temp_by_source(channel, meas_temp_source(channel), r, status);
}

float acq_temp_by_source(uint8_t channel, uint8_t source, float resistance, int& status)
{
    float t;
    if (source == TS_MANUAL) {
        status = 0;
        t = meas_manual_temp(channel);
    } else {
        rtd_update(channel, resistance);
        if (status != 0) {
            // An RTD fault restarts the automatic detection.
            if (source == TS_AUTO)
                rtd_set_type(channel, RTD_AUTO);
            return 0.0f;
        }
        rtd_set_resistance(channel, resistance);
        t = rtd_temperature(channel, status);
    }
    if (status == 0)
        acq_temp_limit(t, status);
    return t;
}

void acq_temp_limit(float t, int& status)
{
    status = 0;
    if (t < -40.001f)
        status = MS_LOW;
    else if (t > 200.01f)
        status = MS_HIGH;
}

void acq_set_digital_hook(AcqDigitalHook hook)
{
    acq_digital_hook.store(hook);
}

void acq_digital_refresh(uint8_t channel)
{
    if (!channel_ok(channel))
        return;
    // A sensor whose detected type (svc_detected_type) differs from the
    // active type invalidates the channel instead of refreshing it; that
    // test joins here with the sensor detection.
    ChannelInput& in = chan_input[channel];
    float value;
    switch (sensor_type_active[channel].load()) {
    case 0:
    case 13:
        // pH/ORP and pH/pNa: the potential. The panel's glass, reference and
        // pNa glass resistances join here with the electrode-impedance
        // modules (imp_rg, imp_rr, the pNa glass resistance).
        value = sim_get_input(channel, SIM_VOLT);
        in.primary.store(value);
        set_potential_word(channel, value);
        in.potential_status.store(0);
        in.reserved.store(0);
        break;
    case 1:
    case 2:
        value = sim_get_input(channel, SIM_OHM);
        in.primary.store(value);
        set_primary_status(channel, 0);
        break;
    case 3:
    case 4:
    case 12:
        in.aux.store(sim_get_input(channel, SIM_AUX));
        value = sim_get_input(channel, SIM_NA);
        in.primary.store(value);
        in.rr_ohm.store(0.0f);
        in.potential_status.store(MS_HIGH);
        break;
    case 5:
        value = sim_get_input(channel, SIM_VOLT);
        set_potential_word(channel, value);
        in.reserved.store(0);
        break;
    default:
        return;  // nothing is refreshed, measure-now stays down
    }
    float t = sim_get_input(channel, SIM_TEMP);
    in.temperature.store(t);
    in.temperature_status.store(0);
    chan_push(channel, ACQ_PRIMARY, value, 0.0f, 0);
    chan_push(channel, ACQ_TEMPERATURE, t, 0.0f, 0);
    // The sensor-data state is 1: its data are present and its counters run.
    AcqDigitalHook hook = acq_digital_hook.load();
    if (hook)
        hook(channel);
    measure_now[channel].store(1);
}

void acq_update_slots(uint8_t channel)
{
    if (!channel_ok(channel))
        return;
    for (uint8_t s = 0; s < ACQ_SLOTS; ++s) {
        SlotState& slot = slots[s];
        uint8_t c = slot.channel.load();
        if (c != channel && c != CH_ANY)
            continue;
        int st = 0;
        float v = acq_slot_evaluate(s, st);
        flt_push(slot.filter, v, meas_param_table[slot.table_index % MEAS_PARAM_ROWS].filter_floor, st);
        float avg = flt_average(slot.filter, st);
        slot.value.store(avg);
        slot.status.store(st);
    }
}

float acq_slot_evaluate(uint8_t slot, int& status)
{
    status = 0;
    if (!slot_ok(slot)) {
        status = MS_HIGH;
        return 0.0f;
    }
    if (slots[slot].param.load() >= PARAM_NONE)
        return 0.0f;
    const MeasParam& row = meas_param_table[slots[slot].table_index % MEAS_PARAM_ROWS];
    float v = row.handler(slot, status);
    // Infinite or not a number (float class above 1), or a status the
    // display does not know, reads 0 and invalid; denormals pass.
    if (fmt_float_class(v) > FC_ZERO || status > MS_LOW) {
        v = 0.0f;
        status = MS_HIGH;
    }
    return v;
}

float acq_slot_value(uint8_t slot, int& status)
{
    if (!slot_ok(slot)) {
        status = MS_HIGH;
        return 0.0f;
    }
    status = slots[slot].status.load();
    return slots[slot].value.load();
}

uint8_t acq_slot_param(uint8_t slot)
{
    return slot_ok(slot) ? slots[slot].param.load() : PARAM_NONE;
}

uint8_t acq_slot_channel(uint8_t slot)
{
    return slot_ok(slot) ? slots[slot].channel.load() : static_cast<uint8_t>(CH_NONE);
}

uint8_t acq_slot_table_index(uint8_t slot)
{
    return slot_ok(slot) ? slots[slot].table_index : 0;
}

uint8_t acq_slot_cfg_param(uint8_t slot)
{
    return slot_ok(slot) ? slots[slot].cfg_param : PARAM_NONE;
}

uint8_t acq_slot_cfg_channel(uint8_t slot)
{
    return slot_ok(slot) ? slots[slot].cfg_channel : static_cast<uint8_t>(CH_NONE);
}

void acq_set_slot_param(uint8_t slot, uint8_t param)
{
    if (slot_ok(slot))
        slots[slot].param.store(param);
}

void acq_set_slot_channel(uint8_t slot, uint8_t channel)
{
    if (slot_ok(slot))
        slots[slot].channel.store(channel);
}

void acq_slot_lookup(uint8_t slot)
{
    if (!slot_ok(slot))
        return;
    uint8_t param = slots[slot].param.load();
    uint8_t row = 0;
    for (int r = 0; r < MEAS_PARAM_ROWS; ++r) {
        if (meas_param_table[r].param == param) {
            row = static_cast<uint8_t>(r);
            break;
        }
    }
    slots[slot].table_index = row;
}

int acq_slot_apply(uint8_t slot)
{
    if (!slot_ok(slot))
        return 0;
    SlotState& s = slots[slot];
    if (s.param.load() == s.cfg_param && s.channel.load() == s.cfg_channel)
        return 0;
    s.param.store(s.cfg_param);
    s.channel.store(s.cfg_channel);
    flt_clear(s.filter);
    acq_slot_lookup(slot);
    return 1;
}

void acq_configure_slot(uint8_t slot, uint8_t channel, uint8_t param)
{
    if (!slot_ok(slot))
        return;
    slots[slot].cfg_param = param;
    slots[slot].cfg_channel = channel;
    if (acq_slot_apply(slot)) {
        int st = 0;
        float v = acq_slot_evaluate(slot, st);
        slots[slot].value.store(v);
        slots[slot].status.store(st);
    }
}

float acq_channel_filter_avg(uint8_t channel, uint8_t which, int& status)
{
    if (!channel_ok(channel) || which > ACQ_TEMPERATURE) {
        status = MS_HIGH;
        return 0.0f;
    }
    std::lock_guard<std::mutex> g(chan_filter_lock);
    return flt_average(chan_filter[channel][which], status);
}

float acq_cal_live_value(uint32_t code, uint32_t unit, int& status)
{
    if (code != cal_live_code.load() || unit != cal_live_unit) {
        acq_reset_cal_filters();
        cal_live_code.store(code);
        cal_live_unit = unit;
        acq_cal_live_update(static_cast<uint8_t>(meas_code_channel(code)));
    }
    status = cal_live_status.load();
    return cal_live_value.load();
}

void acq_cal_live_update(uint8_t channel)
{
    if (meas_code_channel(cal_live_code.load()) != channel)
        return;
    float v = 0.0f;
    int st = MEAS_NOT_AVAILABLE;
    if (cal_live_source != nullptr) {
        st = 0;
        v = cal_live_source(cal_live_code.load(), cal_live_unit, st);
    }
    flt_push(cal_value_filter, v, 0.0f, st);
    float avg = flt_average(cal_value_filter, st);
    cal_live_value.store(avg);
    cal_live_status.store(st);
    // Codes whose channel field names no input channel have no inputs to
    // follow.
    if (channel_ok(channel))
        acq_cal_filters_push(channel);
}

void acq_set_cal_live_source(AcqCalLiveSource source)
{
    cal_live_source = source;
}

void acq_cal_filters_push(uint8_t channel)
{
    if (!channel_ok(channel))
        return;
    flt_push(cal_input_filter, cal_work[channel].raw, 0.0f, cal_work[channel].raw_status);
    int st = chan_input[channel].temperature_status.load();
    float t = chan_input[channel].temperature.load();
    if (st == 0)
        meas_temp_range_check(channel, t, st);
    flt_push(cal_temp_filter, t, 0.0f, st);
}

void acq_reset_cal_filters()
{
    flt_reset(cal_temp_filter, CHANNEL_FILTER_MODE);
    flt_reset(cal_input_filter, CHANNEL_FILTER_MODE);
    flt_reset(cal_value_filter, CHANNEL_FILTER_MODE);
}

void acq_set_type(uint8_t channel, uint8_t type)
{
    if (!channel_ok(channel))
        return;
    // The resistance input's range returns to automatic here with the
    // resistance meter module.
    live_cache_clear();
    if (type == sensor_type_active[channel].load())
        return;
    sensor_type_active[channel].store(type);
    acq_invalidate_channel(channel);
    acq_reset_channel_filters(channel);
    if (!channel_is_digital[channel]) {
        if (type == 1)
            cell_wiring[channel] = CELL_TWO_ELECTRODE;
        else if (type == 2)
            cell_wiring[channel] = CELL_FOUR_ELECTRODE;
        cell_range_flag[channel] = 0;
    }
    acq_type_reset(channel, type);
}

void acq_type_reset(uint8_t channel, uint8_t type)
{
    if (!channel_ok(channel))
        return;
    int st = 0;
    switch (type) {
    case 1:
    case 2:
    case 8:
        cond_load(channel, 1, st);
        break;
    case 0:
    case 13:
        // pH and pH/pNa: the channel's pH calibration reloads; a pH/ORP
        // sensor leaves the sodium buffer set, a pH/pNa sensor takes it.
        // The digital sensor's impedance references join here with the
        // electrode-impedance modules.
        ph_load(channel, 1, st);
        if (type == 13)
            ph_set_buffer_set(channel, PH_BUFFER_SET_NA, st);
        else
            ph_leave_na_buffer(channel, st);
        break;
    case 3:
    case 4:
    case 12:
    case 20:
        o2_load(channel, 1, st);
        break;
    default:
        break;
    }
}

void acq_invalidate_channel(uint8_t channel)
{
    if (!channel_ok(channel))
        return;
    for (auto& s : slots)
        if (s.channel.load() == channel)
            s.status.store(s.param.load() == PARAM_NONE ? 0 : MS_HIGH);
    if (meas_code_channel(cal_live_code.load()) == channel)
        cal_live_status.store(MS_HIGH);
    chan_push(channel, ACQ_PRIMARY, 0.0f, REF_RESISTANCE, MS_HIGH);
    chan_push(channel, ACQ_TEMPERATURE, 0.0f, REF_TEMPERATURE, MS_HIGH);
}

void acq_reset_channel_filters(uint8_t channel)
{
    if (!channel_ok(channel))
        return;
    for (auto& s : slots)
        if (s.channel.load() == channel)
            flt_clear(s.filter);
    chan_reset(channel, ACQ_PRIMARY, CHANNEL_FILTER_MODE);
    chan_reset(channel, ACQ_TEMPERATURE, CHANNEL_FILTER_MODE);
    acq_reset_diag_filters(channel);
}

void acq_reset_diag_filters(uint8_t channel)
{
    if (!channel_ok(channel) || channel_is_digital[channel])
        return;
    for (auto& f : imp_filter[channel])
        flt_reset(f, CHANNEL_FILTER_MODE);
}

uint8_t acq_active_type(uint8_t channel)
{
    return channel_ok(channel) ? static_cast<uint8_t>(sensor_type_active[channel].load()) : ACQ_TYPE_NONE;
}

uint8_t acq_sensor_state(uint8_t)
{
    return 1;
}

void acq_load_averaging(int& status)
{
    status = 0;
    for (uint8_t s = 0; s < ACQ_SLOTS; ++s) {
        uint8_t mode = ACQ_AVERAGING_DEFAULT;
        int st = 0;
        ee_read_u8(ACQ_EE_AVERAGING + s, mode, st);
        if (st != 0) {
            mode = ACQ_AVERAGING_DEFAULT;
            ee_keep(status, st);
        }
        if (mode > FLT_SPECIAL)
            mode = ACQ_AVERAGING_DEFAULT;
        flt_set_mode(slots[s].filter, mode);
    }
    acq_reset_channel_filters(0);
    acq_reset_channel_filters(1);
    // The PID controller's error filter (pid_error_filter) is reset to mode 3
    // here once the PID controller exists.
    acq_reset_cal_filters();
}

void acq_set_averaging(uint8_t slot, uint8_t mode, int& status)
{
    status = 0;
    if (!slot_ok(slot) || mode > FLT_SPECIAL) {
        status = MS_HIGH;  // refused: not an averaging mode or not a slot
        return;
    }
    flt_set_mode(slots[slot].filter, mode);
    ee_write_u8(ACQ_EE_AVERAGING + slot, mode, status);
}

uint8_t acq_averaging(uint8_t slot, int& status)
{
    status = 0;
    if (!slot_ok(slot)) {
        status = MS_HIGH;
        return ACQ_AVERAGING_DEFAULT;
    }
    uint8_t mode = flt_mode(slots[slot].filter);
    if (mode > FLT_SPECIAL) {
        acq_set_averaging(slot, ACQ_AVERAGING_DEFAULT, status);
        return ACQ_AVERAGING_DEFAULT;
    }
    return mode;
}

void acq_default_averaging(int& status)
{
    status = 0;
    for (uint8_t s = 0; s < ACQ_SLOTS; ++s) {
        int st = 0;
        acq_set_averaging(s, ACQ_AVERAGING_DEFAULT, st);
        if (st != 0 && status == 0)
            status = st;
    }
}
