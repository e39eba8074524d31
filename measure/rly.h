// Relays: the physical state of the six relay coils.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int RELAY_COUNT = 6;
constexpr uint8_t RELAY_NONE = 6;

// 1 = coil energised; written by the worker and the 5 ms tick (PID pulses),
// read by the host.
extern std::atomic<uint8_t> relay_state[RELAY_COUNT];

// Initial hardware writes at start-up (no hardware in the simulator).
void rly_hw_init();
void rly_write(uint8_t relay, int on);
