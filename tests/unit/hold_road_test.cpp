// The output hold over simulated time, through the tick block and its six
// output tasks: a digital-input hold between and during cleanings, a hold of
// one channel, a calibration hold naming channel B, an unresolved channel-2
// line, the alarm relay and a relay without users during a hold, the Set
// Relays flag, a relay shared by three set points, and the order of the
// tasks within one second.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/evq.h"
#include "settings/cfg.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/hold.h"

namespace {

// Pt1000 by the IEC 60751 equation above 0 degrees C.
float pt1000_ohm(double t)
{
    return static_cast<float>(1000.0 * (1.0 + 3.9083e-3 * t - 5.775e-7 * t * t));
}

// The current of a Normal 4-20 mA output spanning 0..100 at value x.
float normal_ma(float x)
{
    return 4.0f + 16.0f * x / 100.0f;
}

constexpr float FIXED_MA = 12.0f;
constexpr uint8_t LINE_A = 0, LINE_B = 1, LINE_C = 2, LINE_D = 3;
constexpr uint8_t PARAM_TEMP = 12;

// What a second leaves behind, after its tick block.
struct Sample {
    uint8_t relay[RELAY_COUNT];
    float ma[AO_COUNT];
    uint8_t cleaning;
    bool hold;
};

class HoldRoadTest : public FwTest {
protected:
    std::vector<Sample> samples;

    void SetUp() override
    {
        FwTest::SetUp();
        sim_set_input(CH_A, SIM_RTD, pt1000_ohm(20.0));
        sim_set_input(CH_B, SIM_TEMP, 20.0f);
        hx::boot(true);
        hx::detect_configured_sensor(CH_B);
        hx::passes(2);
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

    // The four lines as (channel, ParamCode), committed on their own so that
    // the outputs set up afterwards keep their settings.
    static void set_lines(const uint8_t channel[4], const uint8_t param[4])
    {
        cfg_begin_edit();
        DisplayConfig& e = channel_cfg.display_cfg_edit;
        for (uint8_t i = 0; i < 4; ++i) {
            e.line_channel[i] = channel[i];
            e.line_param[i] = param[i];
            e.line_slot[i] = i;
        }
        commit();
    }

    // Set point n on a line, type High at 50, on a relay without delay or
    // hysteresis and with the given hold mode.
    static void high_setpoint(uint8_t n, uint8_t line, uint8_t relay, uint8_t hold_mode)
    {
        sp_cfg_edit.source_line[n] = line;
        sp_cfg_edit.relay[n] = relay;
        sp_cfg_edit.type[n] = SP_HIGH;
        sp_cfg_edit.range_alarm[n] = 1;
        sp_cfg_edit.high[n] = 50.0f;
        relay_cfg_edit.delay[relay] = 0.0f;
        relay_cfg_edit.hysteresis[relay] = 0.0f;
        relay_cfg_edit.hold_mode[relay] = hold_mode;
    }

    // Output i, Normal 4-20 over 0..100 on a line, with its hold mode.
    static void output(uint8_t i, uint8_t line, uint8_t hold_mode)
    {
        AoConfig& a = ao_cfg_edit;
        a.source_line[i] = line;
        a.type[i] = AO_NORMAL;
        a.range[i] = AO_RANGE_4_20;
        a.alarm_current[i] = AO_ALARM_OFF;
        a.minimum[i] = 0.0f;
        a.maximum[i] = 100.0f;
        a.hold_mode[i] = hold_mode;
        a.fixed_current[i] = FIXED_MA;
    }

    static void clear_setpoints()
    {
        for (int n = 0; n < SP_COUNT; ++n) {
            sp_cfg_edit.source_line[n] = SP_LINE_NONE;
            sp_cfg_edit.relay[n] = RELAY_NONE;
        }
    }

    // Whole seconds, each sampled after its tick block.
    void run_s(uint32_t seconds)
    {
        for (uint32_t s = 0; s < seconds; ++s) {
            hx::advance_ms(1000);
            Sample x{};
            for (int i = 0; i < RELAY_COUNT; ++i)
                x.relay[i] = relay_state[i].load();
            for (int i = 0; i < AO_COUNT; ++i)
                x.ma[i] = ao_current_ma[i].load();
            x.cleaning = clean_cycle_active;
            x.hold = cfg_hold_active();
            samples.push_back(x);
        }
    }

    const Sample& last() const { return samples.back(); }
};

}  // namespace

TEST_F(HoldRoadTest, DigitalInputHoldBetweenAndDuringCleanings)
{
    const uint8_t ch[4] = {CH_A, CH_A, CH_A, CH_A};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_NONE, PARAM_NONE};
    set_lines(ch, q);
    // Input 1 at High holds channel A; a cleaning every half hour for a
    // minute on relay 1; set point 1 on relay 3 (hold mode Off); output 1
    // Fixed, output 2 Last Value.
    sys_settings_edit.din_hold_level[0] = 1;
    clean_cfg_edit.interval = 0.5f;
    clean_cfg_edit.clean_time = 60.0f;
    clean_cfg_edit.relay = 0;
    clear_setpoints();
    high_setpoint(0, LINE_A, 2, RLY_HOLD_OFF);
    output(0, LINE_A, AO_HOLD_FIXED);
    output(1, LINE_A, AO_HOLD_LAST);
    relay_cfg_edit.delay[1] = 0.0f;  // the alarm relay without delay
    commit();

    // The first cleaning, then its 20 s recovery: every output held.
    run_s(100);
    ASSERT_EQ(samples[0].relay[0], 1);
    EXPECT_TRUE(samples[0].hold);
    EXPECT_FLOAT_EQ(samples[10].ma[0], FIXED_MA);
    EXPECT_FALSE(last().hold);
    EXPECT_EQ(last().relay[0], 0);
    EXPECT_NEAR(last().ma[0], normal_ma(20.0f), 0.01f);
    EXPECT_NEAR(last().ma[1], normal_ma(20.0f), 0.01f);

    // Between cleanings the input holds channel A: the outputs hold (Fixed
    // and Last), the set point is not evaluated, its relay goes to Off.
    sim_input.din[0].store(1);
    sim_set_input(CH_A, SIM_RTD, pt1000_ohm(60.0));
    run_s(30);
    EXPECT_TRUE(last().hold);
    EXPECT_EQ(last().cleaning, 0);
    EXPECT_FLOAT_EQ(last().ma[0], FIXED_MA);
    EXPECT_NEAR(last().ma[1], normal_ma(20.0f), 0.01f);
    EXPECT_EQ(last().relay[2], 0);
    EXPECT_EQ(relay_request[2], 0u);
    // The alarm relay is never held: it still follows the alarm word.
    EXPECT_EQ(last().relay[1], 1);  // inverted, at rest
    alm_set_bit(2, CH_A);
    run_s(2);
    EXPECT_EQ(last().relay[1], 0);
    alm_clear_all();
    run_s(2);
    EXPECT_EQ(last().relay[1], 1);

    // Released: the set point trips, its relay and the outputs follow.
    sim_input.din[0].store(0);
    run_s(2);
    EXPECT_FALSE(last().hold);
    EXPECT_EQ(last().relay[2], 1);
    EXPECT_NEAR(last().ma[0], normal_ma(60.0f), 0.05f);
    EXPECT_NEAR(last().ma[1], normal_ma(60.0f), 0.05f);

    // Held across the end of the interval (1800 s after the first start):
    // no cleaning starts; released, it starts within the second.
    size_t start = 0;
    run_s(1700 - static_cast<uint32_t>(samples.size()));
    sim_input.din[0].store(1);
    run_s(200);
    for (size_t i = 1700; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i].relay[0], 0) << "second " << i;
        ASSERT_EQ(samples[i].cleaning, 0) << "second " << i;
    }
    sim_input.din[0].store(0);
    run_s(1);
    EXPECT_EQ(last().relay[0], 1);
    EXPECT_EQ(last().cleaning, 1);
    start = samples.size() - 1;

    // A hold arriving during a cleaning: the cleaning completes on time,
    // the recovery hold ends at once, the input's hold remains.
    run_s(10);
    sim_input.din[0].store(1);
    run_s(60);
    size_t on = 0;
    for (size_t i = start; i < samples.size() && samples[i].relay[0]; ++i)
        ++on;
    EXPECT_EQ(on, 60u);
    EXPECT_EQ(samples[start + 60].cleaning, 0);
    EXPECT_TRUE(samples[start + 60].hold);
    sim_input.din[0].store(0);
    run_s(1);
    EXPECT_FALSE(last().hold);
}

TEST_F(HoldRoadTest, AHoldOfChannelBLeavesChannelAOutputsFree)
{
    const uint8_t ch[4] = {CH_A, CH_B, CH_A, CH_A};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_NONE, PARAM_NONE};
    set_lines(ch, q);
    channel_edit.active_channel = CH_B;  // input 2 holds channel B while B is active
    sys_settings_edit.din_hold_level[1] = 1;
    clear_setpoints();
    high_setpoint(0, LINE_A, 2, RLY_HOLD_OFF);
    high_setpoint(1, LINE_B, 3, RLY_HOLD_OFF);
    output(0, LINE_A, AO_HOLD_FIXED);
    output(1, LINE_B, AO_HOLD_FIXED);
    commit();
    run_s(10);
    ASSERT_EQ(channel_cfg.display_cfg.line_status[LINE_B], 0);
    EXPECT_NEAR(last().ma[1], normal_ma(20.0f), 0.05f);

    sim_input.din[1].store(1);
    sim_set_input(CH_A, SIM_RTD, pt1000_ohm(60.0));
    sim_set_input(CH_B, SIM_TEMP, 60.0f);
    run_s(20);
    EXPECT_TRUE(last().hold);
    EXPECT_FALSE(hold_channel_held(CH_A));
    EXPECT_TRUE(hold_channel_held(CH_B));
    // Channel A: evaluated and followed; channel B: its set point keeps its
    // last request, its relay holds Off, its output its fixed current.
    EXPECT_EQ(last().relay[2], 1);
    EXPECT_NEAR(last().ma[0], normal_ma(60.0f), 0.05f);
    EXPECT_EQ(relay_request[3], 0u);
    EXPECT_EQ(last().relay[3], 0);
    EXPECT_FLOAT_EQ(last().ma[1], FIXED_MA);

    sim_input.din[1].store(0);
    run_s(2);
    EXPECT_EQ(last().relay[3], 1);
    EXPECT_NEAR(last().ma[1], normal_ma(60.0f), 0.05f);
}

TEST_F(HoldRoadTest, ACalibrationHoldNamingChannelBHoldsChannelAToo)
{
    const uint8_t ch[4] = {CH_A, CH_A, CH_A, CH_A};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_NONE, PARAM_NONE};
    set_lines(ch, q);
    clear_setpoints();
    high_setpoint(0, LINE_A, 2, RLY_HOLD_ON);
    output(0, LINE_A, AO_HOLD_FIXED);
    output(1, LINE_A, AO_HOLD_LAST);
    pid_edit.input_line = LINE_A;
    pid_edit.output_kind = PID_ANALOG;
    pid_edit.aout[0] = 2;
    pid_edit.aout[1] = PID_AOUT_NONE;
    pid_edit.display = 0;
    commit();
    run_s(5);
    EXPECT_EQ(last().relay[2], 0);
    EXPECT_FALSE(pid_is_held());

    cal_hold_channel = CH_B;
    sim_set_input(CH_A, SIM_RTD, pt1000_ohm(60.0));
    run_s(20);
    EXPECT_TRUE(hold_outputs_hold());
    EXPECT_FALSE(cfg_hold_active());  // the calibration mark alone
    EXPECT_TRUE(hold_channel_held(CH_A));
    EXPECT_FLOAT_EQ(last().ma[0], FIXED_MA);
    EXPECT_NEAR(last().ma[1], normal_ma(20.0f), 0.05f);
    EXPECT_EQ(last().relay[2], 1);      // hold mode On
    EXPECT_EQ(relay_request[2], 0u);    // the set points wait
    EXPECT_TRUE(pid_is_held());

    cal_hold_channel = CH_NONE;
    run_s(2);
    EXPECT_FALSE(pid_is_held());
    EXPECT_NEAR(last().ma[0], normal_ma(60.0f), 0.05f);
    EXPECT_EQ(last().relay[2], 1);  // now requested by the set point
    EXPECT_NE(relay_request[2], 0u);
}

TEST_F(HoldRoadTest, AnUnresolvedChannel2LineIsNeverHeldForOutputsAlwaysForRelaysAndThePid)
{
    // Lines a and c on different channels: line b (channel 2) stays
    // unresolved; line d is channel B's.
    const uint8_t ch[4] = {CH_A, CH_ANY, CH_B, CH_B};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_TEMP, PARAM_TEMP};
    set_lines(ch, q);
    ASSERT_EQ(hold_line_channel(LINE_B), CH_ANY);
    sys_settings_edit.din_hold_level[0] = 1;  // input 1 holds channel A
    clear_setpoints();
    sp_cfg_edit.source_line[0] = LINE_B;  // type Off: a user of relay 5 all the same
    sp_cfg_edit.relay[0] = 4;
    sp_cfg_edit.type[0] = SP_OFF;
    sp_cfg_edit.source_line[1] = LINE_D;
    sp_cfg_edit.relay[1] = 5;
    sp_cfg_edit.type[1] = SP_OFF;
    relay_cfg_edit.hold_mode[4] = RLY_HOLD_ON;
    relay_cfg_edit.hold_mode[5] = RLY_HOLD_ON;
    output(0, LINE_B, AO_HOLD_FIXED);
    output(1, LINE_D, AO_HOLD_FIXED);
    pid_edit.input_line = LINE_B;
    pid_edit.output_kind = PID_ANALOG;
    pid_edit.aout[0] = 2;
    pid_edit.aout[1] = PID_AOUT_NONE;
    commit();
    run_s(3);
    // A slot on either channel is invalid: the over-range current.
    EXPECT_FLOAT_EQ(last().ma[0], 20.5f);

    sim_input.din[0].store(1);
    run_s(3);
    ASSERT_TRUE(hold_outputs_hold());
    EXPECT_FLOAT_EQ(last().ma[0], 20.5f);               // never held
    EXPECT_NEAR(last().ma[1], normal_ma(20.0f), 0.05f);  // channel B not held
    EXPECT_EQ(relay_channel[4], CH_ANY);
    EXPECT_EQ(last().relay[4], 1);  // held: hold mode On
    EXPECT_EQ(relay_channel[5], CH_B);
    EXPECT_EQ(last().relay[5], 0);  // channel B is not held
    EXPECT_TRUE(pid_is_held());

    // The same PID on line d (channel B) runs on.
    cfg_begin_edit();
    pid_edit.input_line = LINE_D;
    commit();
    run_s(2);
    EXPECT_FALSE(pid_is_held());

    // Lines a and c on one channel: line b takes line a's channel for the
    // relays, while the analog output still treats it as channel 2.
    const uint8_t same[4] = {CH_A, CH_ANY, CH_A, CH_B};
    set_lines(same, q);
    run_s(2);
    EXPECT_EQ(hold_line_channel(LINE_B), CH_A);
    EXPECT_EQ(relay_channel[4], CH_A);
    EXPECT_EQ(last().relay[4], 1);  // channel A is held
    EXPECT_FLOAT_EQ(last().ma[0], 20.5f);
}

TEST_F(HoldRoadTest, OutputsWithoutSourceAndRelaysWithoutUsersCountAsHeld)
{
    cfg_begin_edit();
    clear_setpoints();
    output(0, LINE_A, AO_HOLD_LAST);
    output(2, AO_LINE_NONE, AO_HOLD_FIXED);  // no source, Fixed
    sys_settings_edit.din_hold_level[0] = 1;
    relay_cfg_edit.hold_mode[4] = RLY_HOLD_OFF;
    commit();
    // A monitoring request on relay 5, which no set point or output uses.
    relay_request[4] = 1u << RLY_REQ_MONITOR_BIT;
    run_s(3);
    EXPECT_FALSE(last().hold);
    EXPECT_FLOAT_EQ(last().ma[2], FIXED_MA);  // held every second, hold or not
    EXPECT_EQ(last().relay[4], 1);
    EXPECT_EQ(relay_channel[4], CH_ANY);
    float shown = last().ma[0];
    ASSERT_GT(shown, 4.0f);

    // Output 1 switched off with Last Value keeps what it had.
    cfg_begin_edit();
    ao_cfg_edit.source_line[0] = AO_LINE_NONE;
    commit();
    run_s(3);
    EXPECT_FLOAT_EQ(last().ma[0], shown);

    // During a hold the unused relay goes to its hold mode despite its request.
    sim_input.din[0].store(1);
    run_s(2);
    EXPECT_EQ(last().relay[4], 0);
    sim_input.din[0].store(0);
    run_s(2);
    EXPECT_EQ(last().relay[4], 1);
}

TEST_F(HoldRoadTest, SetRelaysLeavesTheRelaysAndTheCleaningAlone)
{
    cfg_begin_edit();
    clean_cfg_edit.interval = 1.0f;
    clean_cfg_edit.clean_time = 30.0f;
    clean_cfg_edit.relay = 0;
    pid_edit.input_line = LINE_A;
    pid_edit.output_kind = PID_RELAYS;
    pid_edit.relay[0] = 2;
    pid_edit.relay[1] = PID_RELAY_NONE;
    commit();
    run_s(5);
    ASSERT_EQ(last().relay[0], 1);
    ASSERT_EQ(last().cleaning, 1);
    ASSERT_EQ(pid_running.load(), 1);

    // The screen takes the relays over: relay 1 off, relay 6 on.
    relay_test_active = 1;
    rly_write(0, 0);
    rly_write(5, 1);
    run_s(60);
    EXPECT_EQ(last().relay[0], 0);
    EXPECT_EQ(last().relay[5], 1);
    EXPECT_EQ(last().cleaning, 1);  // neither advanced nor paused
    EXPECT_EQ(pid_running.load(), 0);  // a PID on relays stops

    // The menus end it: the cleaning, long over, releases its relay and
    // starts its recovery, during which relay 6 keeps its last state (hold
    // mode Last); after it, relay 6 returns to its requests.
    cfg_begin_edit();
    run_s(1);
    EXPECT_EQ(last().relay[0], 0);
    EXPECT_EQ(last().cleaning, 1);
    EXPECT_EQ(last().relay[5], 1);
    EXPECT_EQ(pid_running.load(), 0);  // held, not restarted, while the recovery holds
    run_s(21);
    EXPECT_EQ(last().cleaning, 0);
    EXPECT_EQ(last().relay[5], 0);
    EXPECT_EQ(pid_running.load(), 1);
}

TEST_F(HoldRoadTest, ARelayOfSetPointsOnBothChannelsStaysHeldWhateverUsesItNext)
{
    // Set points on lines a (A), b (B) and c (A) share relay 5: once both
    // channels use it the relay is governed by no single channel, so a hold
    // of channel B alone holds it.
    const uint8_t ch[4] = {CH_A, CH_B, CH_A, CH_A};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_TEMP, PARAM_NONE};
    set_lines(ch, q);
    channel_edit.active_channel = CH_B;
    sys_settings_edit.din_hold_level[1] = 1;
    clear_setpoints();
    high_setpoint(0, LINE_A, 4, RLY_HOLD_ON);
    high_setpoint(1, LINE_B, 4, RLY_HOLD_ON);
    high_setpoint(2, LINE_C, 4, RLY_HOLD_ON);
    commit();
    run_s(3);
    EXPECT_EQ(relay_channel[4], CH_ANY);
    EXPECT_EQ(last().relay[4], 0);
    sim_input.din[1].store(1);
    run_s(2);
    EXPECT_EQ(relay_held[4], 1);
    EXPECT_EQ(last().relay[4], 1);
}

TEST_F(HoldRoadTest, RequestsRaisedInASecondMoveTheirRelaysInThatSecond)
{
    // The alarm (step 4) before the relays (step 5): without a delay the
    // alarm relay falls in the tick that sees the alarm bit.
    cfg_begin_edit();
    relay_cfg_edit.delay[1] = 0.0f;
    commit();
    run_s(2);
    ASSERT_EQ(last().relay[1], 1);
    alm_set_bit(2, CH_A);
    run_s(1);
    EXPECT_EQ(last().relay[1], 0);
}

TEST_F(HoldRoadTest, SetAnalogOutputsLeavesTheOutputsAlone)
{
    const uint8_t ch[4] = {CH_A, CH_A, CH_A, CH_A};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_NONE, PARAM_NONE};
    set_lines(ch, q);
    output(0, LINE_A, AO_HOLD_LAST);
    pid_edit.input_line = LINE_A;
    pid_edit.output_kind = PID_ANALOG;
    pid_edit.aout[0] = 3;
    pid_edit.aout[1] = PID_AOUT_NONE;
    commit();
    run_s(3);
    ASSERT_NEAR(last().ma[0], normal_ma(20.0f), 0.05f);
    ASSERT_EQ(pid_running.load(), 1);

    // The page drives output 1 itself.
    ao_test_active = 1;
    ao_output_ma(15.0f, ao_gain(0), ao_offset(0), 0);
    run_s(5);
    EXPECT_FLOAT_EQ(last().ma[0], 15.0f);
    EXPECT_EQ(pid_running.load(), 0);  // a PID on analog outputs stops

    cfg_begin_edit();
    run_s(1);
    EXPECT_NEAR(last().ma[0], normal_ma(20.0f), 0.05f);
    EXPECT_EQ(pid_running.load(), 1);
}

TEST_F(HoldRoadTest, AutoRangeRelaysFollowTheirOutputUnlessHeld)
{
    const uint8_t ch[4] = {CH_A, CH_A, CH_A, CH_A};
    const uint8_t q[4] = {PARAM_TEMP, PARAM_TEMP, PARAM_NONE, PARAM_NONE};
    set_lines(ch, q);
    // Output 1 on line a, Auto-Range 0..50 and 0..100, switching relay 5.
    clear_setpoints();
    output(0, LINE_A, AO_HOLD_LAST);
    ao_cfg_edit.type[0] = AO_AUTORANGE;
    ao_cfg_edit.maximum[0] = 50.0f;
    ao_cfg_edit.maximum2[0] = 100.0f;
    ao_cfg_edit.range_relay[0] = 4;
    sys_settings_edit.din_hold_level[0] = 1;
    commit();
    // Only the output switches its relay: a request on it changes nothing.
    relay_request[4] = 1u << RLY_REQ_MONITOR_BIT;
    run_s(5);
    EXPECT_NEAR(last().ma[0], 4.0f + 16.0f * 20.0f / 50.0f, 0.05f);
    EXPECT_EQ(last().relay[4], 0);  // lower range

    sim_set_input(CH_A, SIM_RTD, pt1000_ohm(60.0));
    run_s(20);
    EXPECT_NEAR(last().ma[0], normal_ma(60.0f), 0.05f);
    EXPECT_EQ(last().relay[4], 1);  // upper range

    // Held with channel A: the relay stays where it was.
    sim_input.din[0].store(1);
    sim_set_input(CH_A, SIM_RTD, pt1000_ohm(20.0));
    run_s(20);
    EXPECT_EQ(last().relay[4], 1);
    sim_input.din[0].store(0);
    run_s(3);
    EXPECT_EQ(last().relay[4], 0);

    // Inverted, the relay reads the other way.
    cfg_begin_edit();
    relay_cfg_edit.polarity[4] = RLY_INVERTED;
    commit();
    run_s(2);
    EXPECT_EQ(last().relay[4], 1);
}
