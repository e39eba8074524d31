#include "host/platform/local_clock.h"

#include <ctime>

namespace {

int64_t clk_epoch_ms(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

int64_t clk_floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

LocalClock::LocalClock(SystemNow system_now) : system_now_(std::move(system_now)) {}

LocalTime LocalClock::get() const
{
    int64_t ms = clk_epoch_ms(system_now_()) + offset_ms_.load();
    int64_t secs = clk_floor_div(ms, 1000);
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,  tm.tm_wday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec,   static_cast<int>(ms - secs * 1000)};
}

bool LocalClock::set(const LocalTime& t)
{
    if (t.year < 1900 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.millisecond < 0 || t.millisecond > 999)
        return false;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    std::time_t tt = std::mktime(&tm);
    if (tt == static_cast<std::time_t>(-1))
        return false;
    // mktime moves a day past the month's end or a skipped hour; refuse those.
    if (tm.tm_year != t.year - 1900 || tm.tm_mon != t.month - 1 || tm.tm_mday != t.day ||
        tm.tm_hour != t.hour || tm.tm_min != t.minute || tm.tm_sec != t.second)
        return false;
    int64_t wanted = static_cast<int64_t>(tt) * 1000 + t.millisecond;
    offset_ms_.store(wanted - clk_epoch_ms(system_now_()));
    return true;
}

std::chrono::milliseconds LocalClock::offset() const
{
    return std::chrono::milliseconds(offset_ms_.load());
}

void LocalClock::set_offset(std::chrono::milliseconds offset)
{
    offset_ms_.store(offset.count());
}

LocalClock& plt_local_clock()
{
    static LocalClock clock;
    return clock;
}
