// Software timers. The 20 ms tick runs on the tick thread, every other call
// on the worker; a short lock around each slot operation and around one tick
// keeps them from interleaving.
#include "services/tmr.h"

#include <mutex>

namespace {

TimerSlot timer_slots[TMR_COUNT];
std::mutex tmr_lock;

bool tmr_valid(uint8_t id)
{
    return id < TMR_COUNT;
}

void tmr_tick_range(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        TimerSlot& s = timer_slots[i];
        if (!s.running)
            continue;
        s.count += 1;
        if (s.count < s.period)
            continue;
        s.expired = 1;
        if (s.auto_reload)
            s.count = 0;
        else
            s.running = 0;
        if (s.in_tick && s.callback != nullptr) {
            s.callback();
            s.expired = 0;
        }
    }
}

}  // namespace

void tmr_init()
{
    std::lock_guard<std::mutex> g(tmr_lock);
    for (TimerSlot& s : timer_slots)
        s = TimerSlot{};
    TimerSlot& p = timer_slots[TMR_PRESCALER];
    p.running = 1;
    p.auto_reload = 1;
    p.count = 50;
    p.period = 50;
}

void tmr_start_ticks(uint8_t id, uint32_t ticks, bool auto_reload)
{
    if (!tmr_valid(id))
        return;
    std::lock_guard<std::mutex> g(tmr_lock);
    TimerSlot& s = timer_slots[id];
    s.auto_reload = auto_reload ? 1 : 0;
    s.count = 0;
    s.period = ticks;
    s.running = 1;
    s.expired = 0;
}

void tmr_start_ms(uint8_t id, uint32_t ms, bool auto_reload)
{
    tmr_start_ticks(id, ms / 20, auto_reload);
}

void tmr_restart(uint8_t id)
{
    if (!tmr_valid(id))
        return;
    std::lock_guard<std::mutex> g(tmr_lock);
    TimerSlot& s = timer_slots[id];
    s.count = 0;
    s.expired = 0;
    s.running = 1;
}

void tmr_stop(uint8_t id)
{
    if (!tmr_valid(id))
        return;
    std::lock_guard<std::mutex> g(tmr_lock);
    timer_slots[id].running = 0;
    timer_slots[id].expired = 0;
}

void tmr_set_callback(uint8_t id, bool in_tick, TimerCallback callback)
{
    if (!tmr_valid(id))
        return;
    std::lock_guard<std::mutex> g(tmr_lock);
    timer_slots[id].in_tick = in_tick ? 1 : 0;
    timer_slots[id].callback = callback;
}

bool tmr_is_running(uint8_t id)
{
    if (!tmr_valid(id))
        return false;
    std::lock_guard<std::mutex> g(tmr_lock);
    return timer_slots[id].running != 0;
}

bool tmr_take_expired(uint8_t id)
{
    if (!tmr_valid(id))
        return false;
    std::lock_guard<std::mutex> g(tmr_lock);
    TimerSlot& s = timer_slots[id];
    if (!s.running)
        return s.expired != 0;  // a run-out one-shot keeps reporting
    if (s.expired) {
        s.expired = 0;
        return true;
    }
    return false;
}

void tmr_tick()
{
    std::lock_guard<std::mutex> g(tmr_lock);
    tmr_tick_range(0, 4);
    TimerSlot& p = timer_slots[TMR_PRESCALER];
    p.count -= 1;
    if (p.count == 0) {
        p.count = p.period;
        tmr_tick_range(6, 21);
    }
}

void tmr_run_deferred(uint8_t first, uint8_t last)
{
    for (int i = first; i <= last && i < TMR_COUNT; ++i) {
        TimerCallback cb = nullptr;
        {
            std::lock_guard<std::mutex> g(tmr_lock);
            TimerSlot& s = timer_slots[i];
            if (s.expired && !s.in_tick && s.callback != nullptr) {
                s.expired = 0;
                cb = s.callback;
            }
        }
        if (cb != nullptr)
            cb();  // outside the lock: a deferred callback may use the timers
    }
}

TimerSlot tmr_slot(uint8_t id)
{
    if (!tmr_valid(id))
        return TimerSlot{};
    std::lock_guard<std::mutex> g(tmr_lock);
    return timer_slots[id];
}
