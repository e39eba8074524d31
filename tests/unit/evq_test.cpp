#include <gtest/gtest.h>

#include "services/evq.h"

TEST(EventQueue, FullRingDropsTheEleventh)
{
    evq_reset();
    for (EventCode c = 1; c <= 11; ++c)
        evq_post(c);
    for (EventCode c = 1; c <= 10; ++c) {
        ASSERT_TRUE(evq_pending());
        EXPECT_EQ(evq_pop(), c);
    }
    EXPECT_FALSE(evq_pending());
}

TEST(EventQueue, OrderKeptAcrossTheRingEnd)
{
    evq_reset();
    EventCode next_in = 100, next_out = 100;
    for (int round = 0; round < 7; ++round) {
        for (int i = 0; i < 4; ++i)
            evq_post(next_in++);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(evq_pop(), next_out++);
    }
    EXPECT_FALSE(evq_pending());
}

TEST(EventQueue, ResetEmptiesAndEmptyPopIsNone)
{
    evq_post(5);
    evq_reset();
    EXPECT_FALSE(evq_pending());
    EXPECT_EQ(evq_pop(), EV_NONE);
    EXPECT_FALSE(evq_pending());
}
