// Relays.
#include "measure/rly.h"

std::atomic<uint8_t> relay_state[RELAY_COUNT];

void rly_hw_init()
{
    // The relay drivers need no set-up in the simulator.
}

void rly_write(uint8_t relay, int on)
{
    if (relay >= RELAY_COUNT)
        return;
    relay_state[relay].store(on != 0 ? 1 : 0);
}
