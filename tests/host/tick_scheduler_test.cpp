// The device tick scheduler stepped by hand on an injected clock.
#include <gtest/gtest.h>

#include <string>

#include "host/platform/tick_scheduler.h"

namespace {

using namespace std::chrono_literals;
using TP = TickScheduler::TimePoint;

class Ticks : public ::testing::Test {
protected:
    TP t0{std::chrono::seconds(100)};
    TP now = t0;
    std::string log;
    TickScheduler sched{[this] { return now; }};

    void add_device_ticks()
    {
        // The dialog's order: 20 ms, 5 ms, 1000 ms.
        ASSERT_EQ(sched.set_event(20ms, [this] { log += "T"; }), 1);
        ASSERT_EQ(sched.set_event(5ms, [this] { log += "f"; }), 2);
        ASSERT_EQ(sched.set_event(1000ms, [this] { log += "S"; }), 3);
    }
};

}  // namespace

TEST_F(Ticks, DueEventsRunInTheOrderTheyWereSet)
{
    add_device_ticks();
    sched.run_due(t0 + 4ms);
    EXPECT_EQ(log, "");
    sched.run_due(t0 + 5ms);
    EXPECT_EQ(log, "f");
    log.clear();
    sched.run_due(t0 + 20ms);
    EXPECT_EQ(log, "Tfff");
    log.clear();
    for (int ms = 25; ms <= 1000; ms += 5)
        sched.run_due(t0 + std::chrono::milliseconds(ms));
    EXPECT_EQ(std::count(log.begin(), log.end(), 'T'), 49);
    EXPECT_EQ(std::count(log.begin(), log.end(), 'f'), 196);
    ASSERT_EQ(std::count(log.begin(), log.end(), 'S'), 1);
    EXPECT_EQ(log.substr(log.size() - 3), "TfS");  // at 1000 ms all three, in order
}

TEST_F(Ticks, StallReplaysAFewPeriodsThenResynchronises)
{
    add_device_ticks();
    TP late = t0 + 10s;  // a stall of ten seconds
    sched.run_due(late);
    EXPECT_EQ(log, std::string(TICK_MAX_CALLS_PER_STEP, 'T') + std::string(TICK_MAX_CALLS_PER_STEP, 'f') +
                       std::string(TICK_MAX_CALLS_PER_STEP, 'S'));
    EXPECT_EQ(sched.next_deadline(), late + 5ms);
    log.clear();
    sched.run_due(late + 5ms);
    EXPECT_EQ(log, "f");
    log.clear();
    sched.run_due(late + 20ms);
    EXPECT_EQ(log, "Tfff");
}

TEST_F(Ticks, ShortStallIsCaughtUpInFullAndKeepsItsGrid)
{
    add_device_ticks();
    sched.run_due(t0 + 60ms);  // three 20 ms periods (caught up), twelve 5 ms ones (too many)
    EXPECT_EQ(log, "TTTffff");
    EXPECT_EQ(sched.next_deadline(), t0 + 65ms);  // the 5 ms event resynchronised
    log.clear();
    sched.run_due(t0 + 80ms);
    EXPECT_EQ(log, "Tffff");  // the 20 ms event stayed on its grid: 80 ms
    EXPECT_EQ(sched.next_deadline(), t0 + 85ms);
}

TEST_F(Ticks, KilledEventNeverRunsAgainAndFreesItsSlot)
{
    add_device_ticks();
    EXPECT_TRUE(sched.kill_event(2));
    EXPECT_FALSE(sched.kill_event(2));
    sched.run_due(t0 + 20ms);
    EXPECT_EQ(log, "T");
    now = t0 + 20ms;
    EXPECT_EQ(sched.set_event(5ms, [this] { log += "g"; }), 2);
    log.clear();
    sched.run_due(t0 + 25ms);
    EXPECT_EQ(log, "g");
}

TEST_F(Ticks, EventKilledFromItsOwnCallbackStops)
{
    int calls = 0;
    int id = 0;
    id = sched.set_event(5ms, [&] {
        if (++calls == 2)
            sched.kill_event(id);
    });
    ASSERT_GT(id, 0);
    sched.run_due(t0 + 15ms);
    sched.run_due(t0 + 40ms);
    EXPECT_EQ(calls, 2);
}

TEST_F(Ticks, RefusesBadPeriodsAndTooManyEvents)
{
    EXPECT_EQ(sched.set_event(0ms, [] {}), 0);
    EXPECT_EQ(sched.set_event(5ms, nullptr), 0);
    for (int i = 0; i < TICK_MAX_EVENTS; ++i)
        EXPECT_EQ(sched.set_event(5ms, [] {}), i + 1);
    EXPECT_EQ(sched.set_event(5ms, [] {}), 0);
    EXPECT_FALSE(sched.kill_event(0));
    EXPECT_FALSE(sched.kill_event(TICK_MAX_EVENTS + 1));
}

TEST_F(Ticks, NoEventsNoDeadline)
{
    EXPECT_EQ(sched.next_deadline(), TP::max());
    sched.run_due(t0 + 1h);
}
