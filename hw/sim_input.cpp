// The simulated-input store.
#include "hw/sim_input.h"

SimInputStore sim_input;

namespace {

// Start values at load time: every input 0, RTD present.
struct SimInputStart {
    SimInputStart() { sim_reset(); }
} sim_input_start;

bool sim_channel_ok(uint8_t channel)
{
    return channel < 2;
}

// Kind 8 shares kind 2's value; kind 9 and kinds above 10 are not stored.
int sim_storage_kind(uint8_t kind)
{
    if (kind == SIM_OHM2)
        return SIM_OHM;
    if (kind == SIM_IGNORED || kind >= SIM_KINDS)
        return -1;
    return kind;
}

}  // namespace

const SimModelRow sim_model_rows[SIM_MODEL_ROWS] = {
    {"Vexal1130", 0, 1130, 7374000},
    {"Vexal1240", 0, 1240, 7800003},
    {"Vexal1350", 0, 1350, 7700002},
    {"Vexal2410", 3, 199018, 7500007},
    {"Vexal2510 THO", 4, 264654, 7600008},
    {"Vexal3120i", 2, 134192, 7400001},
    {"Vexal1130(2)", 0, 1130, 7900005},
    {"Vexal2480i", 7, 461232, 7900006},
    {"Vexal2470i", 7, 461222, 7900007},
    {"Vexal2570i", 7, 461322, 7900008},
    {"Vexal2480i(V2.00)", 7, 461232, 7900007},
    {"Vexal1355i", 13, 853323, 7374000},
};

const uint32_t sim_supported_models[5] = {1130, 1240, 1350, 134192, 853323};

const uint8_t sim_primary_kind[SIM_SENSOR_TYPES] = {1, 2, 2, 3, 3, 1, 3, 7, 2, 1, 1, 9, 1, 1};

const char* const sim_unit_text[SIM_SENSOR_TYPES] = {"mV", "ohm", "ohm", "nA", "nA", "mV", "nA",
                                                      " ",  "ohm", "mv",  "mv", " ",  "mV", "mV"};

void sim_reset()
{
    for (auto& ch : sim_input.inputs)
        for (auto& v : ch)
            v.store(0.0f);
    for (int c = 0; c < 2; ++c) {
        sim_input.din[c].store(0);
        sim_input.model_code[c].store(0);
        sim_input.sensor_serial[c].store(0);
        sim_input.model_index[c].store(0);
        sim_input.model_changed[c].store(0);
        sim_input.o2opt_variant[c][0].store(0);
        sim_input.o2opt_variant[c][1].store(0);
    }
    sim_input.rtd_present.store(1);
}

bool sim_kind_stored(uint8_t kind)
{
    return sim_storage_kind(kind) >= 0;
}

float sim_get_input(uint8_t channel, uint8_t kind)
{
    int k = sim_storage_kind(kind);
    if (!sim_channel_ok(channel) || k < 0)
        return 0.0f;
    return sim_input.inputs[channel][k].load();
}

void sim_set_input(uint8_t channel, uint8_t kind, float value)
{
    int k = sim_storage_kind(kind);
    if (!sim_channel_ok(channel) || k < 0)
        return;
    if (kind == SIM_VOLT)
        value /= 1000.0f;  // the panel gives millivolts
    sim_input.inputs[channel][k].store(value);
}

void sim_add_input(uint8_t channel, uint8_t kind, float step)
{
    int k = sim_storage_kind(kind);
    if (!sim_channel_ok(channel) || k < 0)
        return;
    if (kind == SIM_VOLT)
        step /= 1000.0f;
    std::atomic<float>& slot = sim_input.inputs[channel][k];
    float old = slot.load();
    float next;
    do {
        if (kind == SIM_AUX && old > 22.0f)
            next = 22.0f;  // brought back into 0..22 without the step
        else if (kind == SIM_AUX && old < 0.0f)
            next = 0.0f;
        else
            next = old + step;
    } while (!slot.compare_exchange_weak(old, next));
}

void sim_select_sensor(uint8_t channel, uint8_t row)
{
    if (!sim_channel_ok(channel))
        return;
    bool changed = row != sim_input.model_index[channel].load();
    uint8_t index = row == SIM_MODEL_NONE ? SIM_MODEL_NONE : SIM_MODEL_UNKNOWN;
    if (row < SIM_MODEL_ROWS) {
        for (uint32_t code : sim_supported_models) {
            if (sim_model_rows[row].model_code == code) {
                index = row;
                break;
            }
        }
    }
    // The index first, then the flag: whoever takes the flag reads the new
    // index.
    sim_input.model_index[channel].store(index);
    if (changed)
        sim_input.model_changed[channel].store(1);
}

void sim_set_sensor_codes(uint8_t channel, uint32_t model_code, uint32_t serial)
{
    if (!sim_channel_ok(channel))
        return;
    sim_input.model_code[channel].store(model_code);
    sim_input.sensor_serial[channel].store(serial);
}

bool sim_take_model_changed(uint8_t channel)
{
    if (!sim_channel_ok(channel))
        return false;
    return sim_input.model_changed[channel].exchange(0) != 0;
}
