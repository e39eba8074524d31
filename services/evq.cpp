// Event queue: a ring of ten codes; a post to a full queue is dropped.
#include "services/evq.h"

EventQueue event_queue;

namespace {
EvqObserver evq_observer = nullptr;
}

void evq_set_observer(EvqObserver observer)
{
    evq_observer = observer;
}

void evq_reset()
{
    event_queue.write_index = 0;
    event_queue.read_index = 0;
    event_queue.count = 0;
}

void evq_post(EventCode code)
{
    if (evq_observer != nullptr)
        evq_observer(code);
    if (event_queue.count >= EVQ_SIZE)
        return;
    event_queue.entries[event_queue.write_index] = code;
    event_queue.write_index = static_cast<uint8_t>((event_queue.write_index + 1) % EVQ_SIZE);
    event_queue.count += 1;
}

bool evq_pending()
{
    return event_queue.count > 0;
}

EventCode evq_pop()
{
    // Popping an empty queue is a caller's fault; it yields "none".
    if (event_queue.count == 0)
        return EV_NONE;
    EventCode code = event_queue.entries[event_queue.read_index];
    event_queue.read_index = static_cast<uint8_t>((event_queue.read_index + 1) % EVQ_SIZE);
    event_queue.count -= 1;
    return code;
}
