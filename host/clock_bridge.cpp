#include "host/clock_bridge.h"

#include <cstdint>
#include <cstdio>

#include "services/rtc.h"

int cb_clock_text(const LocalTime& t, char* buf, size_t cap)
{
    if (cap == 0)
        return 0;
    int n = std::snprintf(buf, cap, "%4d/%02d/%02d,%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return static_cast<size_t>(n) < cap ? n : static_cast<int>(cap - 1);
}

void cb_sync_clock_to_firmware(LocalClock& clock, char* buf, size_t cap)
{
    LocalTime t = clock.get();
    cb_clock_text(t, buf, cap);
    RtcImage image{};
    image.year = t.year;
    image.month = static_cast<uint8_t>(t.month);
    image.day = static_cast<uint8_t>(t.day);
    image.weekday = static_cast<uint8_t>(t.weekday + 1);
    image.hour = static_cast<uint8_t>(t.hour);
    image.minute = static_cast<uint8_t>(t.minute);
    image.second = static_cast<uint8_t>(t.second);
    rtc_image_write(image);
}

bool cb_apply_firmware_clock(LocalClock& clock)
{
    RtcImage image = rtc_image_read();
    LocalTime t = clock.get();
    t.year = static_cast<uint16_t>(image.year);
    t.month = image.month;
    t.day = image.day;
    t.hour = image.hour;
    t.minute = image.minute;
    t.second = image.second;
    return clock.set(t);
}

void cb_on_timer_1s(LocalClock& clock, char* buf, size_t cap)
{
    if (rtc_apply_to_pc.exchange(0) != 0)
        cb_apply_firmware_clock(clock);
    cb_sync_clock_to_firmware(clock, buf, cap);
}
