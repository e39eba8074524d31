// The relay users over simulated hours, through the once-a-second tick
// block and its output tasks: the cleaning cycle's on-time and hold per
// cycle, an interval shorter than the cleaning, a calibration hold pausing
// it, the alarm relay's delay and its move to another relay, and a
// pharmacopoeia set point on the measured, uncompensated conductivity.
#include <gtest/gtest.h>

#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/cond_settings.h"
#include "measure/tcomp.h"
#include "outputs/alm.h"
#include "outputs/cln.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/evq.h"
#include "settings/cfg.h"
#include "settings/chcfg.h"
#include "settings/hold.h"

namespace {

// What each second leaves behind, sampled after the output tasks.
struct Sample {
    uint8_t relay[RELAY_COUNT];
    uint8_t hold;
};
std::vector<Sample> samples;

float pt1000_ohm(double t)
{
    return static_cast<float>(1000.0 * (1.0 + 3.9083e-3 * t - 5.775e-7 * t * t));
}

// Whole seconds of ticks and passes, each sampled after its tick block;
// a remainder below a second runs unsampled.
void run_ms(uint32_t ms)
{
    for (uint32_t s = 0; s < ms / 1000u; ++s) {
        hx::advance_ms(1000);
        Sample x{};
        for (int i = 0; i < RELAY_COUNT; ++i)
            x.relay[i] = relay_state[i].load();
        x.hold = clean_cycle_active;
        samples.push_back(x);
    }
    if (ms % 1000u)
        hx::advance_ms(ms % 1000u);
}

class RelayUsersRoadTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        samples.clear();
    }

    static void boot()
    {
        hx::boot(true);
        hx::passes(2);
        run_ms(1000);
        while (evq_pending())
            evq_pop();
    }

    static void commit()
    {
        int st = -1;
        cfg_commit_all(st, 1);
        ASSERT_EQ(st, 0);
        cfg_begin_edit();
    }

    // Runs of equal values of one sample field from sample first on: (value,
    // length) pairs.
    template <typename F>
    static std::vector<std::pair<int, int>> runs(size_t first, F field)
    {
        std::vector<std::pair<int, int>> out;
        for (size_t i = first; i < samples.size(); ++i) {
            int v = field(samples[i]);
            if (out.empty() || out.back().first != v)
                out.push_back({v, 0});
            ++out.back().second;
        }
        return out;
    }

    static size_t first_on(size_t from, int relay)
    {
        for (size_t i = from; i < samples.size(); ++i)
            if (samples[i].relay[relay])
                return i;
        return samples.size();
    }
};

}  // namespace

TEST_F(RelayUsersRoadTest, CleaningEveryHalfHourForAMinuteHoldsEightySeconds)
{
    boot();
    ASSERT_FALSE(samples.empty());
    cfg_begin_edit();
    clean_cfg_edit.interval = 0.5f;
    clean_cfg_edit.clean_time = 60.0f;
    clean_cfg_edit.relay = 0;
    commit();
    size_t from = samples.size();
    run_ms(3u * 1800u * 1000u + 500u);

    size_t start = first_on(from, 0);
    ASSERT_LE(start - from, 1u);  // the first cleaning in the first second
    auto relay = runs(start, [](const Sample& s) { return int(s.relay[0]); });
    auto hold = runs(start, [](const Sample& s) { return int(s.hold); });
    ASSERT_GE(relay.size(), 6u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(relay[2 * c], (std::pair<int, int>{1, 60})) << "cycle " << c;
        EXPECT_EQ(hold[2 * c], (std::pair<int, int>{1, 80})) << "cycle " << c;
        if (2 * c + 1 < int(relay.size()) - 1) {
            EXPECT_EQ(relay[2 * c + 1], (std::pair<int, int>{0, 1800 - 60})) << "cycle " << c;
            EXPECT_EQ(hold[2 * c + 1], (std::pair<int, int>{0, 1800 - 80})) << "cycle " << c;
        }
    }
    // The other relays never moved; the inverted alarm relay rests energised.
    for (size_t i = from; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].relay[1], 1);
        EXPECT_EQ(samples[i].relay[2], 0);
    }

    // Cleaning time 0: the running cycle releases its relay within a second.
    run_ms(30u * 1000u);  // 30 s into the fourth cleaning
    ASSERT_EQ(samples.back().relay[0], 1);
    cfg_begin_edit();
    clean_cfg_edit.clean_time = 0.0f;
    commit();
    run_ms(1000);
    EXPECT_EQ(samples.back().relay[0], 0);
    EXPECT_EQ(samples.back().hold, 0);
    from = samples.size();
    run_ms(2u * 3600u * 1000u);
    for (size_t i = from; i < samples.size(); ++i)
        ASSERT_EQ(samples[i].relay[0] + samples[i].hold, 0) << "second " << i - from;
}

TEST_F(RelayUsersRoadTest, AnIntervalShorterThanTheCleaningStillEndsEachCleaning)
{
    boot();
    cfg_begin_edit();
    clean_cfg_edit.interval = 0.01f;  // 36 s
    clean_cfg_edit.clean_time = 60.0f;
    clean_cfg_edit.relay = 3;
    commit();
    size_t from = samples.size();
    run_ms(3600u * 1000u);
    size_t start = first_on(from, 3);
    auto relay = runs(start, [](const Sample& s) { return int(s.relay[3]); });
    ASSERT_GE(relay.size(), 40u);
    // 60 s on, then the 20 s recovery off, and the next cleaning at once.
    for (size_t k = 0; k + 1 < relay.size(); ++k)
        EXPECT_EQ(relay[k], (std::pair<int, int>{k % 2 == 0 ? 1 : 0, k % 2 == 0 ? 60 : 20})) << "run " << k;
    // Cleanings and their recoveries follow each other: the outputs stay held.
    for (size_t i = start; i < samples.size(); ++i)
        ASSERT_EQ(samples[i].hold, 1) << "second " << i - start;
}

TEST_F(RelayUsersRoadTest, AHoldPausingTheCycleLetsTheCleaningFinish)
{
    boot();
    cfg_begin_edit();
    clean_cfg_edit.interval = 0.5f;
    clean_cfg_edit.clean_time = 60.0f;
    clean_cfg_edit.relay = 0;
    commit();
    run_ms(10u * 1000u);
    // A hold arriving during the cleaning: it finishes on time, and the
    // recovery hold ends with it.
    cal_hold_active = 1;
    size_t from = samples.size();
    run_ms(120u * 1000u);
    auto relay = runs(from, [](const Sample& s) { return int(s.relay[0]); });
    auto hold = runs(from, [](const Sample& s) { return int(s.hold); });
    ASSERT_GE(relay.size(), 2u);
    EXPECT_EQ(relay[0].first, 1);
    EXPECT_GE(relay[0].second, 49);
    EXPECT_LE(relay[0].second, 51);  // the rest of the minute
    EXPECT_EQ(hold[0].second, relay[0].second);
    cal_hold_active = 0;
    run_ms(1800u * 1000u - 130u * 1000u + 2000u);  // the next cleaning
    from = first_on(samples.size() - 5, 0);
    ASSERT_LT(from, samples.size());
    run_ms(70u * 1000u);
    // A hold arriving in the recovery ends the recovery hold at once.
    ASSERT_EQ(samples.back().hold, 1);
    ASSERT_EQ(samples.back().relay[0], 0);
    cal_hold_active = 1;
    run_ms(1000);
    EXPECT_EQ(samples.back().hold, 0);
}

TEST_F(RelayUsersRoadTest, TheAlarmRelayFollowsTheAlarmWordsAfterItsDelay)
{
    boot();
    // At rest the inverted alarm relay 2 is energised.
    run_ms(2000);
    EXPECT_EQ(samples.back().relay[1], 1);
    // A diagnostic bit: the request one second later, the relay falls.
    alm_set_bit(5, 0);  // a bit no sensor diagnosis of this setup clears
    size_t from = samples.size();
    run_ms(5000);
    auto relay = runs(from, [](const Sample& s) { return int(s.relay[1]); });
    ASSERT_EQ(relay.size(), 2u);
    EXPECT_EQ(relay[0], (std::pair<int, int>{1, 1}));
    EXPECT_EQ(relay[1].first, 0);
    EXPECT_EQ(relay_request[1], RLY_REQ_ALARM);

    // The alarm relay is never held: during a cleaning it still follows.
    cfg_begin_edit();
    clean_cfg_edit.interval = 1.0f;
    clean_cfg_edit.clean_time = 30.0f;
    clean_cfg_edit.relay = 0;
    commit();
    run_ms(3000);
    ASSERT_EQ(samples.back().hold, 1);
    alm_clear_bit(5, 0);
    // Channel B's word (bits 8 to 10 belong to the optical sensor, 0 to 4 and
    // 13 to the sensor diagnoses, 5 to the digital sensor's disconnection,
    // cleared every second).
    alm_set_bit(6, 1);
    run_ms(3000);
    EXPECT_EQ(samples.back().relay[1], 0);
    alm_clear_all();
    run_ms(1000);  // dropped in the next second
    EXPECT_EQ(samples.back().relay[1], 1);
    EXPECT_EQ(relay_request[1], 0u);

    // Moved to relay 4 (delay 10 s) during an alarm: relay 2 rests again at
    // once, relay 4 takes the alarm after its delay.
    alm_set_bit(6, 0);
    run_ms(3000);
    ASSERT_EQ(samples.back().relay[1], 0);
    run_ms(40u * 1000u);  // past the cleaning and its recovery
    cfg_begin_edit();
    alarm_cfg_edit.relay = 3;
    commit();
    run_ms(1000);
    EXPECT_EQ(samples.back().relay[1], 1);
    EXPECT_EQ(relay_request[1], 0u);
    from = samples.size();
    run_ms(12u * 1000u);
    size_t on = first_on(from - 1, 3);
    ASSERT_LT(on, samples.size());
    EXPECT_EQ(on - (from - 1), 10u);  // the delay of relay 4
    EXPECT_EQ(relay_request[3], RLY_REQ_ALARM);
}

TEST_F(RelayUsersRoadTest, PharmacopoeiaSetPointOnTheUncompensatedConductivity)
{
    // K = 2.175 /cm: R = 2.175 / c. At 20 °C the stage 1 limit is 1.1 µS/cm.
    sim_set_input(0, SIM_RTD, pt1000_ohm(20.0));
    sim_set_input(0, SIM_OHM, 2.175e6f);  // 1.0 µS/cm
    boot();
    int st = 0;
    cond_set_comp_mode(0, TC_NONE, st);
    cfg_begin_edit();
    sp_cfg_edit.type[0] = SP_USP;  // line a, relay 3
    sp_cfg_edit.margin[0] = 0.0f;
    commit();
    run_ms(20u * 1000u);
    EXPECT_EQ(samples.back().relay[2], 0);
    EXPECT_EQ(sp_state[0], 255);

    sim_set_input(0, SIM_OHM, 1.8125e6f);  // 1.2 µS/cm: above the limit
    run_ms(5u * 1000u);
    EXPECT_EQ(sp_state[0] & 0x0F, SP_USP);
    EXPECT_EQ(samples.back().relay[2], 0);  // relay 3's delay of 10 s
    run_ms(10u * 1000u);
    EXPECT_EQ(samples.back().relay[2], 1);
    EXPECT_EQ(sp_state[0] & 0x0F, SP_USP);
    EXPECT_EQ(sp_line_indicator[0], SP_USP);

    // 1.08 µS/cm: below the limit, but not below it by the 5 % band.
    sim_set_input(0, SIM_OHM, 2.175e6f / 1.08f);
    run_ms(5u * 1000u);
    EXPECT_EQ(samples.back().relay[2], 1);
    EXPECT_EQ(sp_state[0], 255);
    // 1.0 µS/cm: released.
    sim_set_input(0, SIM_OHM, 2.175e6f);
    run_ms(5u * 1000u);
    EXPECT_EQ(samples.back().relay[2], 0);

    // A 20 % margin: the limit 0.88 µS/cm trips at 1.0 µS/cm.
    cfg_begin_edit();
    sp_cfg_edit.margin[0] = 20.0f;
    commit();
    run_ms(13u * 1000u);
    EXPECT_EQ(samples.back().relay[2], 1);

    // A compensated line never trips.
    cond_set_comp_mode(0, TC_STANDARD, st);
    sim_set_input(0, SIM_OHM, 1.8125e6f);
    run_ms(3u * 1000u);
    EXPECT_EQ(samples.back().relay[2], 0);
    EXPECT_EQ(sp_state[0], 255);
}
