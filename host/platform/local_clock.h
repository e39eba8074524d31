// The simulator's local time. It is the machine's time plus an offset kept
// in this process: setting the local time changes the offset and never the
// machine's clock.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

// Weekday 0 Sunday to 6 Saturday; month 1 to 12.
struct LocalTime {
    int year;
    int month;
    int day;
    int weekday;
    int hour;
    int minute;
    int second;
    int millisecond;
};

class LocalClock {
public:
    using SystemNow = std::function<std::chrono::system_clock::time_point()>;

    // system_now is the machine's clock; tests inject a fixed one.
    explicit LocalClock(SystemNow system_now = std::chrono::system_clock::now);

    LocalTime get() const;

    // Makes get() return t from now on (the weekday of t is not looked at).
    // False, with nothing changed, for a field out of range or a local time
    // that does not exist.
    bool set(const LocalTime& t);

    std::chrono::milliseconds offset() const;
    void set_offset(std::chrono::milliseconds offset);

private:
    SystemNow system_now_;
    std::atomic<int64_t> offset_ms_{0};
};

// The process's clock.
LocalClock& plt_local_clock();
