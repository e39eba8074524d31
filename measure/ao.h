// Analog outputs: the current requested for each of the four outputs.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int AO_COUNT = 4;

// mA, 0 when an output is off; written by the worker, read by the host.
extern std::atomic<float> ao_current_ma[AO_COUNT];

void ao_output_off(uint8_t output);
