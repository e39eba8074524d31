// Periodic device ticks on one thread of their own. Each event has a period
// and a callback; deadlines are kept on a monotonic clock. Events due at the
// same step run in the order they were set. After a stall an event is
// replayed at most TICK_MAX_CALLS_PER_STEP times and then resynchronised to
// the current time, so a long stall never turns into a burst of ticks.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

constexpr int TICK_MAX_EVENTS = 8;
constexpr int TICK_MAX_CALLS_PER_STEP = 4;  // the due call plus up to three missed ones

class TickScheduler {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using NowFn = std::function<TimePoint()>;
    using Callback = std::function<void()>;

    // now is the clock the deadlines are kept on; tests inject their own and
    // call wake() after moving it.
    explicit TickScheduler(NowFn now = Clock::now);
    ~TickScheduler();
    TickScheduler(const TickScheduler&) = delete;
    TickScheduler& operator=(const TickScheduler&) = delete;

    // Adds a periodic event, first due one period from now. Returns its id
    // (1 or more), or 0 when the period is not positive or no slot is free.
    int set_event(std::chrono::milliseconds period, Callback callback);

    // Removes an event. When it returns, the callback is not running and will
    // not run again (called from a callback, it only stops later calls).
    bool kill_event(int id);

    // Starts the tick thread (once).
    void start();

    // Ends the tick thread and removes every event. Not from a callback.
    void stop();

    // Runs every event that is due at now. The tick thread calls this; tests
    // may call it directly without starting the thread.
    void run_due(TimePoint now);

    // The earliest deadline of a live event, or TimePoint::max() when none.
    TimePoint next_deadline() const;

    // Makes the thread look at the clock again at once.
    void wake();

private:
    struct Slot {
        bool live = false;
        std::chrono::nanoseconds period{0};
        TimePoint next{};
        Callback callback;
    };

    void thread_main();
    TimePoint next_deadline_locked() const;

    NowFn now_;
    mutable std::mutex state_lock_;  // slots, flags
    std::mutex run_lock_;            // held while callbacks run
    std::condition_variable cv_;
    Slot slots_[TICK_MAX_EVENTS];
    bool stopping_ = false;
    bool poked_ = false;
    std::thread thread_;
    std::thread::id running_thread_{};  // the thread inside run_due
};
