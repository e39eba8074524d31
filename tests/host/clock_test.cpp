// The simulator's local time (machine time plus an offset) and the bridge
// to the device clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "host/clock_bridge.h"
#include "host/platform/local_clock.h"
#include "services/rtc.h"

namespace {

using std::chrono::system_clock;

// A machine clock that stands still at an arbitrary instant.
system_clock::time_point machine_now()
{
    return system_clock::time_point(std::chrono::milliseconds(1300000000123LL));
}

LocalTime at(int y, int mo, int d, int h, int mi, int s)
{
    return LocalTime{y, mo, d, 0, h, mi, s, 0};
}

}  // namespace

TEST(LocalClock, SetChangesOnlyTheOffset)
{
    LocalClock clock(machine_now);
    LocalClock untouched(machine_now);
    ASSERT_TRUE(clock.set(at(2011, 6, 30, 9, 5, 3)));
    LocalTime t = clock.get();
    EXPECT_EQ(t.year, 2011);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 30);
    EXPECT_EQ(t.weekday, 4);  // Thursday
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 3);
    EXPECT_NE(clock.offset().count(), 0);
    EXPECT_EQ(untouched.offset().count(), 0);

    LocalTime m = untouched.get();  // the machine's time as before
    clock.set_offset(std::chrono::milliseconds(0));
    LocalTime back = clock.get();
    EXPECT_EQ(back.year, m.year);
    EXPECT_EQ(back.second, m.second);
    EXPECT_EQ(back.millisecond, 123);
}

TEST(LocalClock, OffsetFollowsTheMachineClock)
{
    system_clock::time_point now = machine_now();
    LocalClock clock([&] { return now; });
    ASSERT_TRUE(clock.set(at(2020, 2, 29, 23, 59, 59)));
    now += std::chrono::seconds(1);
    LocalTime t = clock.get();
    EXPECT_EQ(t.year, 2020);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(LocalClock, RefusesTimesThatDoNotExist)
{
    LocalClock clock(machine_now);
    clock.set_offset(std::chrono::milliseconds(5000));
    const LocalTime bad[] = {at(2011, 2, 30, 0, 0, 0), at(2011, 13, 1, 0, 0, 0), at(2011, 0, 1, 0, 0, 0),
                             at(2011, 4, 31, 0, 0, 0), at(2011, 1, 1, 24, 0, 0), at(2011, 1, 1, 0, 60, 0),
                             at(2011, 1, 1, 0, 0, 60), at(1800, 1, 1, 0, 0, 0)};
    for (const LocalTime& t : bad)
        EXPECT_FALSE(clock.set(t)) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_EQ(clock.offset().count(), 5000);
}

TEST(ClockBridge, TextFitsItsFormat)
{
    char buf[CB_TEXT_LEN];
    EXPECT_EQ(cb_clock_text(at(2011, 6, 30, 9, 5, 3), buf, sizeof buf), 19);
    EXPECT_STREQ(buf, "2011/06/30,09:05:03");
    char small[8];
    cb_clock_text(at(2011, 6, 30, 9, 5, 3), small, sizeof small);
    EXPECT_STREQ(small, "2011/06");
}

TEST(ClockBridge, LocalTimeIntoTheDeviceClock)
{
    LocalClock clock(machine_now);
    ASSERT_TRUE(clock.set(at(2011, 6, 30, 9, 5, 3)));
    char buf[CB_TEXT_LEN];
    cb_sync_clock_to_firmware(clock, buf, sizeof buf);
    EXPECT_STREQ(buf, "2011/06/30,09:05:03");
    RtcImage img = rtc_image_read();
    EXPECT_EQ(img.year, 2011);
    EXPECT_EQ(img.month, 6);
    EXPECT_EQ(img.day, 30);
    EXPECT_EQ(img.weekday, 5);  // Thursday, 1 Sunday to 7 Saturday
    EXPECT_EQ(img.hour, 9);
    EXPECT_EQ(img.minute, 5);
    EXPECT_EQ(img.second, 3);
}

TEST(ClockBridge, DateSetOnTheDeviceReachesTheLocalTime)
{
    LocalClock clock(machine_now);
    ASSERT_TRUE(clock.set(LocalTime{2011, 6, 30, 4, 9, 5, 3, 456}));
    DateTime d{2020, 2, 29, 1, 10, 20, 30};
    ASSERT_TRUE(rtc_set(d));
    char buf[CB_TEXT_LEN];
    cb_on_timer_1s(clock, buf, sizeof buf);
    EXPECT_EQ(rtc_apply_to_pc.load(), 0u);
    EXPECT_STREQ(buf, "2020/02/29,10:20:30");
    LocalTime t = clock.get();
    EXPECT_EQ(t.millisecond, 456);
    RtcImage img = rtc_image_read();
    EXPECT_EQ(img.year, 2020);
    EXPECT_EQ(img.weekday, 7);  // the device clock takes the local time back: a Saturday

    // Without a request the device clock just follows the local time.
    clock.set(at(2011, 6, 30, 9, 5, 3));
    cb_on_timer_1s(clock, buf, sizeof buf);
    EXPECT_STREQ(buf, "2011/06/30,09:05:03");
    EXPECT_EQ(rtc_image_read().year, 2011);
}
