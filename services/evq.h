// The event queue: a ring of ten 32-bit event codes (worker thread only).
#pragma once
#include <cstdint>
#include "services/types.h"

constexpr int EVQ_SIZE = 10;

struct EventQueue {
    EventCode entries[EVQ_SIZE];
    uint8_t write_index;
    uint8_t read_index;
    uint8_t count;
};

extern EventQueue event_queue;

void evq_reset();
void evq_post(EventCode code);
bool evq_pending();
EventCode evq_pop();

// An observer sees every code offered to the queue (diagnostics and tests).
using EvqObserver = void (*)(EventCode code);
void evq_set_observer(EvqObserver observer);
