#include <gtest/gtest.h>

#include "measure/flt.h"

namespace {

SignalFilter make_filter(uint8_t mode)
{
    SignalFilter f{};
    flt_reset(f, mode);
    return f;
}

float average(SignalFilter& f, int& status)
{
    status = -1;
    return flt_average(f, status);
}

}  // namespace

TEST(FltAverage, MediumModeGrowsToSixNewestSamples)
{
    SignalFilter f = make_filter(FLT_MEDIUM);
    const float x[8] = {1, 4, 9, 16, 25, 36, 49, 64};
    // Mean of the samples held after each push: all of them up to six, then
    // the six newest.
    const float expected[8] = {1.0f, 2.5f, 14.0f / 3.0f, 7.5f, 11.0f, 91.0f / 6.0f, 139.0f / 6.0f, 199.0f / 6.0f};
    for (int i = 0; i < 8; ++i) {
        flt_push(f, x[i], 0.0f, 0);
        int st;
        EXPECT_FLOAT_EQ(average(f, st), expected[i]) << "after push " << i + 1;
        EXPECT_EQ(st, 0);
    }
    EXPECT_EQ(flt_count(f), 8);
}

TEST(FltAverage, StatusDiscardsHistoryUntilTheNextValidSample)
{
    SignalFilter f = make_filter(FLT_HIGH);
    flt_push(f, 5.0f, 0.0f, 0);
    flt_push(f, 7.0f, 0.0f, 0);
    flt_push(f, 100.0f, 0.0f, 4);
    int st;
    EXPECT_FLOAT_EQ(average(f, st), 1.0f);
    EXPECT_EQ(st, 4);
    flt_push(f, 42.0f, 0.0f, 0);
    EXPECT_FLOAT_EQ(average(f, st), 42.0f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(flt_count(f), 1);
    EXPECT_EQ(flt_mode(f), FLT_HIGH);  // clearing keeps the mode
}

TEST(FltAverage, EmptyFilterIsInvalid)
{
    SignalFilter f = make_filter(FLT_LOW);
    int st;
    EXPECT_FLOAT_EQ(average(f, st), 0.0f);
    EXPECT_EQ(st, 3);
}

TEST(FltAverage, ModeAboveFourStaysInsideTheWindowTable)
{
    SignalFilter f = make_filter(200);
    for (int i = 1; i <= 12; ++i)
        flt_push(f, static_cast<float>(i), 0.0f, 0);
    int st;
    // Averaged over the widest fixed window (10 samples: 3 .. 12).
    EXPECT_FLOAT_EQ(average(f, st), 7.5f);
    EXPECT_EQ(st, 0);
}

TEST(FltAdaptive, FastStepNarrowsToOneSampleThenWidensAlongRowZero)
{
    SignalFilter f = make_filter(FLT_SPECIAL);
    for (int i = 0; i < 12; ++i)
        flt_push(f, 10.0f, 0.0f, 0);
    int st;
    ASSERT_FLOAT_EQ(average(f, st), 10.0f);
    // r = |20 - 10| / ((20 + 10) / 2) = 2/3 > 0.5: row 0, window 1.
    flt_push(f, 20.0f, 0.0f, 0);
    EXPECT_EQ(f.adaptive_row, 0);
    EXPECT_EQ(f.adaptive_age, 0);
    EXPECT_FLOAT_EQ(average(f, st), 20.0f);
    for (int age = 1; age <= 11; ++age) {
        flt_push(f, 20.0f, 0.0f, 0);
        EXPECT_EQ(f.adaptive_row, 0);
        EXPECT_EQ(f.adaptive_age, age);
        average(f, st);
    }
    EXPECT_EQ(flt_adaptive_windows[f.adaptive_row][f.adaptive_age], 10);
}

TEST(FltAdaptive, ZeroSignalWithZeroReferenceNeverNarrows)
{
    SignalFilter f = make_filter(FLT_SPECIAL);
    int st;
    for (int i = 0; i < 14; ++i) {
        flt_push(f, 0.0f, 0.0f, 0);
        EXPECT_EQ(f.adaptive_row, 0);  // the 0/0 ratio picks row 3, which is never narrower
        EXPECT_FLOAT_EQ(average(f, st), 0.0f);
    }
    EXPECT_EQ(f.adaptive_age, 11);
    EXPECT_EQ(flt_adaptive_windows[f.adaptive_row][f.adaptive_age], 10);
}

TEST(FltAdaptive, ReferenceKeepsSmallSignalsFromNarrowing)
{
    SignalFilter f = make_filter(FLT_SPECIAL);
    int st;
    for (int i = 0; i < 12; ++i) {
        flt_push(f, 1.0f, 0.0f, 0);
        average(f, st);
    }
    // A step of 1 against a reference of 100 is a ratio of 0.01: no change.
    flt_push(f, 2.0f, 100.0f, 0);
    EXPECT_EQ(f.adaptive_row, 0);
    EXPECT_EQ(f.adaptive_age, 11);
    // The same step without the reference is a ratio of 2/3: row 0, age 0.
    flt_push(f, 4.0f, 0.0f, 0);
    EXPECT_EQ(f.adaptive_age, 0);
}

TEST(FltSampleBack, OnlySamplesThatExistAreReturned)
{
    SignalFilter f = make_filter(FLT_NONE);
    flt_push(f, 1.0f, 0.0f, 0);
    flt_push(f, 2.0f, 0.0f, 0);
    struct Case {
        uint32_t n;
        float value;
        int status;
    };
    const Case cases[] = {{0, 2.0f, 0}, {1, 1.0f, 0}, {2, 0.0f, 3}, {3, 0.0f, 3}, {100, 0.0f, 3}};
    for (const Case& c : cases) {
        int st = -1;
        EXPECT_FLOAT_EQ(flt_sample_back(f, c.n, st), c.value) << "n " << c.n;
        EXPECT_EQ(st, c.status) << "n " << c.n;
    }
}

TEST(FltSampleBack, FullRingReachesTheOldestSample)
{
    SignalFilter f = make_filter(FLT_NONE);
    for (int i = 1; i <= 20; ++i)
        flt_push(f, static_cast<float>(i), 0.0f, 0);
    int st = -1;
    EXPECT_FLOAT_EQ(flt_sample_back(f, 15, st), 5.0f);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(flt_sample_back(f, 16, st), 0.0f);
    EXPECT_EQ(st, 3);
}

TEST(FltMeanChange, ShortMeanDifference)
{
    SignalFilter f = make_filter(FLT_NONE);
    EXPECT_FLOAT_EQ(flt_mean_change(f, 3), 0.0f);  // fewer than 2 samples
    flt_push(f, 1.0f, 0.0f, 0);
    flt_push(f, 2.0f, 0.0f, 0);
    // m = 2 = count: a = mean(1, 2), then b = mean of the one sample before
    // the newest.
    EXPECT_FLOAT_EQ(flt_mean_change(f, 5), 0.5f);
    for (int i = 3; i <= 8; ++i)
        flt_push(f, static_cast<float>(i), 0.0f, 0);
    // m = 3: mean(6, 7, 8) - mean(5, 6, 7).
    EXPECT_FLOAT_EQ(flt_mean_change(f, 3), 1.0f);
    // m is limited to 5: mean(4..8) - mean(3..7).
    EXPECT_FLOAT_EQ(flt_mean_change(f, 9), 1.0f);
    EXPECT_FLOAT_EQ(flt_mean_change(f, 0), 0.0f);  // no samples asked for
}

TEST(FltMean, MeanBeforeAnEndPosition)
{
    SignalFilter f = make_filter(FLT_NONE);
    for (int i = 1; i <= 4; ++i)
        flt_push(f, static_cast<float>(i * 10), 0.0f, 0);
    EXPECT_FLOAT_EQ(flt_mean(f, f.index, 2), 35.0f);
    EXPECT_FLOAT_EQ(flt_mean(f, 2, 2), 15.0f);
    EXPECT_FLOAT_EQ(flt_mean(f, 2, 0), 0.0f);
}

namespace {

const StabilityCriteria general = {0.8f, 300, 20, 0};
const StabilityCriteria oxygen = {0.0f, 300, 60, 3};

}  // namespace

TEST(FltStability, GeneralCriteriaNeedTwentySamplesWithinTheThreshold)
{
    flt_stability_init(general);
    for (int i = 0; i < 19; ++i) {
        flt_stability_push(i % 2 ? 0.7f : 0.0f, 0);
        EXPECT_FALSE(flt_stable()) << "push " << i + 1;
    }
    flt_stability_push(0.0f, 0);
    EXPECT_TRUE(flt_stable());
    EXPECT_FLOAT_EQ(flt_range(), 0.7f);

    flt_stability_init(general);
    for (int i = 0; i < 20; ++i)
        flt_stability_push(i % 2 ? 0.8f : 0.0f, 0);
    EXPECT_FALSE(flt_stable());  // a spread of exactly the threshold is not stable
}

TEST(FltStability, SpreadIsTakenOverTheNewestSamplesOnly)
{
    flt_stability_init(general);
    flt_stability_push(50.0f, 0);
    for (int i = 0; i < 20; ++i)
        flt_stability_push(10.0f, 0);
    EXPECT_TRUE(flt_stable());
    EXPECT_FLOAT_EQ(flt_range(), 0.0f);
}

TEST(FltStability, RelativeModeAllowsANewestOver256)
{
    flt_stability_init(oxygen);
    for (int i = 0; i < 59; ++i)
        flt_stability_push(99.609375f, 0);
    flt_stability_push(100.0f, 0);
    EXPECT_TRUE(flt_stable());  // spread 0.390625 = 100 / 256

    flt_stability_init(oxygen);
    for (int i = 0; i < 59; ++i)
        flt_stability_push(99.6f, 0);
    flt_stability_push(100.0f, 0);
    EXPECT_FALSE(flt_stable());
}

TEST(FltStability, StatusRestartsTheRingButCountsAsSeen)
{
    flt_stability_init(general);
    for (int i = 0; i < 25; ++i)
        flt_stability_push(1.0f, 0);
    ASSERT_TRUE(flt_stable());
    flt_stability_push(1.0f, 3);
    EXPECT_FALSE(flt_stable());
    EXPECT_EQ(stability.filled, 0);
    EXPECT_EQ(stability.seen, 26);
}

TEST(FltStability, TimesOutOnThePushAfterTheTimeout)
{
    flt_stability_init(general);
    for (int i = 0; i < 300; ++i)
        flt_stability_push(static_cast<float>(i), i % 7 == 0 ? 4 : 0);
    EXPECT_FALSE(flt_timed_out());
    flt_stability_push(0.0f, 0);
    EXPECT_TRUE(flt_timed_out());
    flt_stability_init(general);
    EXPECT_FALSE(flt_timed_out());
}
