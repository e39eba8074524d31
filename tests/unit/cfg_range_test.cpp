// Range limits, output ownership, derived defaults, the PID's limits and
// usability, the hold queries and the sensor-type change, on the edit
// copies and through the commit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/param_lists.h"
#include "fw_test.h"
#include "measure/cond_settings.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/sp.h"
#include "services/evq.h"
#include "services/msg.h"
#include "services/rtc.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/hold.h"
#include "settings/svc.h"

namespace {

bool msg_is_active(uint8_t id)
{
    for (uint8_t i = 0; i < msg_active_count(); ++i)
        if (msg_active_at(i) == id)
            return true;
    return false;
}

class CfgRangeTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(2);
        while (evq_pending())
            evq_pop();
        cfg_begin_edit();
    }

    static void commit()
    {
        int st = -1;
        cfg_commit_all(st, 1);
        ASSERT_EQ(st, 0);
        cfg_begin_edit();
    }

    // Every relay user of the edit copies off relay r.
    static void free_all()
    {
        alarm_cfg_edit.relay = RELAY_NONE;
        clean_cfg_edit.relay = RELAY_NONE;
        for (int n = 0; n < SP_COUNT; ++n) {
            sp_cfg_edit.relay[n] = RELAY_NONE;
            sp_cfg_edit.type[n] = SP_OFF;
        }
        for (int i = 0; i < AO_COUNT; ++i) {
            ao_cfg_edit.range_relay[i] = RELAY_NONE;
            ao_cfg_edit.type[i] = AO_NORMAL;
        }
        pid_edit.relay[0] = pid_edit.relay[1] = PID_RELAY_NONE;
    }
};

}  // namespace

TEST_F(CfgRangeTest, OwnersAreAskedInTheirOrder)
{
    // Relay 3 (index 2): each row adds a user; the first one asked answers.
    struct Row {
        const char* added;
        void (*add)();
        uint8_t except_ao1;  // cfg_relay_owner_except(2, output 1)
        uint8_t owner;       // cfg_relay_owner(2)
    } rows[] = {
        {"nothing", [] {}, 0, 0},
        {"output 2 on Auto-Range, no source", [] {
             ao_cfg_edit.type[1] = AO_AUTORANGE;
             ao_cfg_edit.range_relay[1] = 2;
             ao_cfg_edit.source_line[1] = AO_LINE_NONE;
         }, 64 + 1, 0},
        {"output 1 on Auto-Range in use", [] {
             ao_cfg_edit.type[0] = AO_AUTORANGE;
             ao_cfg_edit.range_relay[0] = 2;
             ao_cfg_edit.source_line[0] = 0;
         }, 64 + 1, 64 + 0},
        {"the PID on relays", [] {
             pid_edit.output_kind = PID_RELAYS;
             pid_edit.relay[1] = 2;
         }, 80, 64 + 0},
        {"set point 4, type Off", [] {
             sp_cfg_edit.relay[3] = 2;
             sp_cfg_edit.source_line[3] = 0;
         }, 80, 64 + 0},
        {"set point 4 High", [] { sp_cfg_edit.type[3] = SP_HIGH; }, 48, 48},
        {"the cleaning", [] { clean_cfg_edit.relay = 2; }, 32, 32},
        {"the alarm", [] { alarm_cfg_edit.relay = 2; }, 16, 16},
    };
    free_all();
    for (const Row& r : rows) {
        r.add();
        EXPECT_EQ(cfg_relay_owner_except(2, 0), r.except_ao1) << r.added;
        EXPECT_EQ(cfg_relay_owner(2), r.owner) << r.added;
    }
    EXPECT_EQ(cfg_relay_owner(6), 0);
    EXPECT_EQ(cfg_relay_owner_except(200, AO_NONE), 0);
    EXPECT_EQ(cfg_relay_owner(3), 0);

    // Outputs in use answer 16 × (output + 1).
    ao_cfg_edit.source_line[2] = AO_LINE_NONE;
    ao_cfg_edit.source_line[3] = 3;
    EXPECT_EQ(cfg_aout_owner(0), 16);
    EXPECT_EQ(cfg_aout_owner(2), 0);
    EXPECT_EQ(cfg_aout_owner(3), 64);
    EXPECT_EQ(cfg_aout_owner(AO_NONE), 0);
}

TEST_F(CfgRangeTest, OutputRangesFollowTheKindOfTheirLine)
{
    // Line a shows S/cm, output 1 on it; line b °C, output 2 on it.
    struct Row {
        uint8_t code;
        float min, max;
    } rows[] = {
        {12, 0.0f, 100.0f}, {0, 1e7f, 2e7f}, {3, 1e-7f, 1e-5f}, {4, 0.0f, 1000.0f}, {10, 2.0f, 12.0f},
        {13, 0.0f, 200.0f}, {14, 2.0f, 12.0f}, {15, 0.0f, 1.5f}, {23, 0.0f, 0.02f}, {41, 0.0f, 200.0f},
        {53, -0.1f, 0.1f},  {55, -0.3f, 0.3f}, {56, 0.0f, 100.0f}, {1, 1e-7f, 1e-5f},
    };
    for (const Row& r : rows) {
        channel_cfg.display_cfg_edit.line_param[0] = r.code;
        ao_cfg_edit.maximum2[0] = 7.0f;
        ao_cfg_edit.middle[0] = 7.0f;
        commit();
        EXPECT_FLOAT_EQ(ao_cfg.minimum[0], r.min) << int(r.code);
        EXPECT_FLOAT_EQ(ao_cfg.maximum[0], r.max) << int(r.code);
        EXPECT_FLOAT_EQ(ao_cfg.maximum2[0], r.max) << int(r.code);
        EXPECT_FLOAT_EQ(ao_cfg.middle[0], 0.0f) << int(r.code);
        EXPECT_EQ(ao_edit_param[0], r.code);
    }
    // An unchanged kind keeps the user's range.
    ao_cfg_edit.maximum[0] = 5e-6f;
    commit();
    EXPECT_FLOAT_EQ(ao_cfg.maximum[0], 5e-6f);
    // Switched off: 0..100 and code 75 remembered.
    ao_cfg_edit.source_line[1] = AO_LINE_NONE;
    ao_cfg_edit.minimum[1] = 3.0f;
    commit();
    EXPECT_FLOAT_EQ(ao_cfg.minimum[1], 0.0f);
    EXPECT_FLOAT_EQ(ao_cfg.maximum[1], 100.0f);
    EXPECT_FLOAT_EQ(ao_cfg.maximum2[1], 100.0f);
    EXPECT_EQ(ao_edit_param[1], PARAM_NONE);
}

TEST_F(CfgRangeTest, SetPointKindsFollowTheirLine)
{
    // Set point 1 on line a, High at 7.5 with a low and a margin.
    channel_cfg.display_cfg_edit.line_param[0] = 14;  // pH
    channel_edit.sensor_type[0] = 0;                  // a pH sensor on A
    commit();
    EXPECT_EQ(sp_cfg.type[0], SP_OFF);
    EXPECT_FLOAT_EQ(sp_cfg.high[0], 12.0f);  // the pH sensor's default
    EXPECT_TRUE(cfg_sp_kind_is_special(0));
    sp_cfg_edit.type[0] = SP_HIGH;
    sp_cfg_edit.high[0] = 7.5f;
    sp_cfg_edit.low[0] = 3.0f;
    sp_cfg_edit.margin[0] = 4.0f;
    commit();
    EXPECT_EQ(sp_cfg.type[0], SP_HIGH);  // same kind: kept
    EXPECT_FLOAT_EQ(sp_cfg.high[0], 7.5f);

    // pH to temperature: "Off" and values 0 at the next commit.
    channel_cfg.display_cfg_edit.line_param[0] = 12;
    commit();
    EXPECT_EQ(sp_cfg.type[0], SP_OFF);
    EXPECT_FLOAT_EQ(sp_cfg.high[0], 0.0f);
    EXPECT_FLOAT_EQ(sp_cfg.low[0], 0.0f);
    EXPECT_FLOAT_EQ(sp_cfg.margin[0], 0.0f);
    EXPECT_TRUE(cfg_sp_kind_is_special(0));  // °C

    // The default of the kinds 14, 22 and 26 by the edited sensor type of
    // the active channel, including the types past the device's table.
    struct Row {
        uint8_t type;
        uint8_t code;
        float high;
    } rows[] = {
        {0, 14, 12.0f}, {10, 14, 12.0f}, {13, 14, 12.0f}, {3, 26, 50.0f}, {12, 26, 50.0f},
        {4, 22, 0.04f}, {14, 22, 0.0f},  {5, 22, 0.5f},   {8, 14, 0.0f},  {4, 1, 0.0f},
    };
    for (const Row& r : rows) {
        channel_cfg.display_cfg_edit.line_param[0] = 75;  // a different kind in between
        commit();
        channel_edit.sensor_type[0] = r.type;
        channel_cfg.display_cfg_edit.line_param[0] = r.code;
        commit();
        EXPECT_FLOAT_EQ(sp_cfg.high[0], r.high) << int(r.type) << " " << int(r.code);
    }
    EXPECT_FALSE(cfg_sp_kind_is_special(0));

    // No source: the kind is forgotten, the high value cleared.
    sp_cfg_edit.source_line[0] = SP_LINE_NONE;
    sp_cfg_edit.high[0] = 9.0f;
    commit();
    EXPECT_EQ(sp_edit_kind[0], PARAM_NONE);
    EXPECT_FLOAT_EQ(sp_cfg.high[0], 0.0f);
}

TEST_F(CfgRangeTest, PidLimitsMoveOneStepBeyondSetPointAndDeadBand)
{
    // Line a shows °C (the plain rule for displayable values).
    channel_cfg.display_cfg_edit.line_param[0] = 12;
    pid_edit.input_line = 0;
    // Steps: |x| in (1, 10] gives 1e-5 × 10 = 1e-4 plain (5e-4 wide); for
    // |x| in (1e4, 1e5] the plain step is 0 and the step before it 1.
    struct Row {
        const char* what;
        float s, d, low, high;
        uint8_t bits;
        float new_low, new_high;
    } rows[] = {
        {"inside the limits", 7.0f, 0.5f, 6.0f, 8.0f, 0, 6.0f, 8.0f},
        {"both beyond", 7.0f, 0.5f, 7.0f, 7.0f, 3, 6.5f - 1e-4f, 7.5f + 1e-4f},
        {"within a wide step", 7.0f, 0.5f, 6.5003f, 7.4996f, 0, 6.5003f, 7.4996f},
        {"large values", 20000.0f, 0.0f, 25000.0f, 15000.0f, 3, 19999.0f, 20001.0f},
        {"not displayable", 200000.0f, 0.0f, 1.0f, 2.0f, 0, 200000.0f, 200000.0f},
    };
    for (const Row& r : rows) {
        pid_edit.set_point = r.s;
        pid_edit.dead_band = r.d;
        float lo = 0.0f, hi = 0.0f;
        EXPECT_EQ(cfg_pid_limits_check(r.low, r.high, lo, hi), r.bits) << r.what;
        EXPECT_FLOAT_EQ(lo, r.new_low) << r.what;
        EXPECT_FLOAT_EQ(hi, r.new_high) << r.what;
        // A moved limit leaves room for control beyond s ± d.
        if (r.bits & 2) {
            EXPECT_GT(hi, r.s + r.d) << r.what;
        }
        if (r.bits & 1) {
            EXPECT_LT(lo, r.s - r.d) << r.what;
        }
    }
    // Codes that never show a value fall back to the set point.
    channel_cfg.display_cfg_edit.line_param[0] = 63;
    pid_edit.set_point = 3.0f;
    float lo = 0.0f, hi = 0.0f;
    EXPECT_EQ(cfg_pid_limits_check(0.0f, 10.0f, lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, 3.0f);
    EXPECT_FLOAT_EQ(hi, 3.0f);
    // g/L O2 is shown × 1000: 150 is beyond its display.
    EXPECT_TRUE(cfg_displayable(20, 15.0f));
    EXPECT_FALSE(cfg_displayable(20, 150.0f));
    EXPECT_TRUE(cfg_displayable(0, 5e10f));
    EXPECT_FALSE(cfg_displayable(4, 1e8f));
}

TEST_F(CfgRangeTest, StepsOfThePidScreens)
{
    struct Row {
        float x, plain, wide;
    } rows[] = {
        {0.0f, 1e-17f, 5e-17f},  {7.0f, 1e-4f, 5e-4f},      {-7.0f, 1e-4f, 5e-4f}, {14.0f, 1e-3f, 5e-3f},
        {0.5f, 1e-5f, 5e-5f},    {20000.0f, 0.0f, 5.0f},     {6e10f, 0.0f, 500000.0f},
    };
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(cfg_step(r.x, false), r.plain) << r.x;
        EXPECT_FLOAT_EQ(cfg_step(r.x, true), r.wide) << r.x;
    }
    // Non-finite values end the count.
    EXPECT_EQ(cfg_step(NAN, false), cfg_step(0.0f, false));
    EXPECT_FALSE(std::isnan(cfg_step(INFINITY, true)));
}

TEST_F(CfgRangeTest, PidUsable)
{
    struct Row {
        const char* what;
        uint8_t input, display, kind, r0, r1, a0, a1;
        bool usable;
    } rows[] = {
        {"no input", 4, 0, PID_ANALOG, 6, 6, 0, 4, false},
        {"not shown", 0, 1, PID_ANALOG, 6, 6, 0, 4, false},
        {"relays, none set", 0, 0, PID_RELAYS, 6, 6, 0, 1, false},
        {"relays, one", 0, 0, PID_RELAYS, 6, 3, 4, 4, true},
        {"outputs, none set", 0, 0, PID_ANALOG, 0, 1, 4, 4, false},
        {"outputs, one", 0, 0, PID_ANALOG, 6, 6, 4, 2, true},
    };
    for (const Row& r : rows) {
        PidConfig& p = pid_config;
        p.input_line = r.input;
        p.display = r.display;
        p.output_kind = r.kind;
        p.relay[0] = r.r0;
        p.relay[1] = r.r1;
        p.aout[0] = r.a0;
        p.aout[1] = r.a1;
        EXPECT_EQ(cfg_pid_usable(), r.usable) << r.what;
    }
    // With channel B active the sensor on the input's channel must be known.
    channel_cfg.active_channel = CH_B;
    hx::prompts_idle();
    channel_cfg.display_cfg.line_channel[0] = CH_B;
    cfg_set_detected_type(CH_B, 255);
    EXPECT_FALSE(cfg_pid_usable());  // nothing detected
    cfg_set_detected_type(CH_B, 0);
    EXPECT_TRUE(cfg_pid_usable());
    cfg_set_detected_type(CH_B, 14);
    EXPECT_FALSE(cfg_pid_usable());
}

TEST_F(CfgRangeTest, CalibrationEditValuesAreSanityLimited)
{
    // A stored cell constant of 2e6 loads into the edit value as 1.
    int st = 0;
    cond_set_cell_constant(0, 2e6f, st);
    ASSERT_EQ(st, 0);
    cfg_range_limits(CQ_CELL_IND, CH_A);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_slope, 1.0f);
    // Inside the limits it stays; the menu entry reads both channels.
    cond_set_cell_constant(0, 999998.0f, st);
    cond_set_cell_offset(0, -0.00005f, st);  // shown × 1e6: -50
    cfg_range_limits(CQ_CELL_IND, CH_A);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_slope, 999998.0f);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_offset, -50.0f);
    cond_set_cell_constant(0, 999999.6f, st);  // + 0.5 reaches 1e6
    cfg_range_limits(CQ_CELL_IND, CH_A);
    EXPECT_FLOAT_EQ(cal_edit_values[0].sensor_slope, 1.0f);

    // The narrow limits of an oxygen sensor: 1e5 and -1e4.
    channel_cfg.sensor_type[1] = 4;
    cond_set_cell_constant(1, 2e5f, st);
    cfg_range_limits(CQ_CELL, CH_B);
    EXPECT_FLOAT_EQ(cal_edit_values[1].sensor_slope, 1.0f);
    channel_cfg.sensor_type[1] = 1;
    cfg_range_limits(CQ_CELL, CH_B);
    EXPECT_FLOAT_EQ(cal_edit_values[1].sensor_slope, 2e5f);

    // Stored back by code: the edit values of channel A's inductive cell at
    // the commit from the menus.
    cfg_range_limits(CQ_CELL_IND, CH_A);
    cal_edit_values[0].sensor_slope = 2.5f;
    cal_edit_values[0].temp_offset = 0.25f;
    commit();
    EXPECT_FLOAT_EQ(cond_cell_constant(0), 2.5f);
    EXPECT_FLOAT_EQ(svc_get_float(0, SID_OFFSET, CQ_TEMP, st), 0.25f);
    // Sub-ids by code.
    EXPECT_EQ(cfg_range_sub_id(0, 0x100006), 9);  // Cond Ind
    channel_cfg.sensor_type[1] = 1;
    EXPECT_EQ(cfg_range_sub_id(1, 0x101006), 2);  // Cond(2) on B
    EXPECT_EQ(cfg_range_sub_id(0, 0x100009), 0);
    EXPECT_EQ(cfg_range_sub_id(0, 0x100002), 1);
}

TEST_F(CfgRangeTest, MismatchAndHoldQueries)
{
    // Channel A active: never a mismatch.
    cfg_set_detected_type(CH_B, 14);
    EXPECT_FALSE(cfg_dtk_mismatch(CH_B));
    channel_cfg.active_channel = CH_B;
    hx::prompts_idle();
    channel_cfg.sensor_type[1] = 1;
    sensor_model_id[1] = (1u << 16) + 10;
    struct Row {
        uint8_t type;
        uint32_t model;
        bool mismatch;
    } rows[] = {
        {255, 0, false},                 // nothing detected
        {14, 0, true},                   // unsupported
        {1, (1u << 16) + 10, false},     // as configured
        {1, (1u << 16) + 11, true},      // another model
        {2, (2u << 16) + 10, true},      // another type
        {8, 0, true},                    // model not compared, type differs
    };
    for (const Row& r : rows) {
        cfg_set_detected_type(CH_B, r.type);
        cfg_set_detected_model(CH_B, r.model);
        EXPECT_EQ(cfg_dtk_mismatch(CH_B), r.mismatch) << int(r.type) << " " << r.model;
    }
    channel_cfg.sensor_type[1] = 8;
    cfg_set_detected_model(CH_B, 12345);  // a type above 7 compares no model
    EXPECT_FALSE(cfg_dtk_mismatch(CH_B));
    EXPECT_FALSE(cfg_hold_active());
    EXPECT_FALSE(hold_channel_held(CH_B));
    cfg_set_detected_type(CH_B, 14);
    EXPECT_TRUE(cfg_hold_active());
    EXPECT_TRUE(cfg_channel_in_hold(CH_B));
    EXPECT_FALSE(cfg_channel_in_hold(CH_A));
    EXPECT_TRUE(hold_channel_held(CH_B));
    EXPECT_FALSE(hold_channel_held(CH_A));

    // An unset clock: no hold at all, whatever holds otherwise.
    clock_unset = 1;
    EXPECT_FALSE(cfg_hold_active());
    EXPECT_FALSE(cfg_channel_in_hold(CH_B));
    clock_unset = 0;

    // A calibration hold holds the channel of the calibration code for the
    // settings' query, every channel for the outputs.
    channel_cfg.active_channel = CH_A;
    static uint32_t code = 0x101001;
    cfg_set_cal_code_source([] { return code; });
    cal_hold_active = 1;
    EXPECT_TRUE(cfg_channel_in_hold(CH_B));
    EXPECT_FALSE(cfg_channel_in_hold(CH_A));
    EXPECT_TRUE(hold_channel_held(CH_A));
    cal_hold_active = 0;
    // A cleaning holds every channel.
    clean_cycle_active = 1;
    EXPECT_TRUE(cfg_channel_in_hold(CH_A));
    EXPECT_TRUE(cfg_channel_in_hold(CH_B));
    clean_cycle_active = 0;
    EXPECT_FALSE(cfg_hold_active());
}

TEST_F(CfgRangeTest, ChannelMessagesClearedOnReset)
{
    for (uint8_t id : {3, 48, 49, 60, 61, 70, 73, 74, 3 + 70, 48 + 70, 49 + 70, 70 + 70, 73 + 70})
        msg_raise(id);
    msg_set_alarm_bit(9, 0);
    msg_set_alarm_bit(10, 0);
    msg_set_alarm_bit(11, 1);
    cfg_reset_all_channels();
    for (uint8_t id : {3, 48, 70, 73, 3 + 70, 48 + 70, 70 + 70, 73 + 70})
        EXPECT_FALSE(msg_is_active(id)) << int(id);
    for (uint8_t id : {49, 60, 61, 49 + 70})
        EXPECT_TRUE(msg_is_active(id)) << int(id);
    EXPECT_EQ(chan_alarm_bits[0], 1u << 9);
    EXPECT_EQ(chan_alarm_bits[1], 0u);

    // The active channel changing at a commit clears the old channel's
    // messages 3..60 and alarm bits but 9.
    msg_set_alarm_bit(4, 0);
    channel_edit.active_channel = CH_B;
    commit();
    EXPECT_FALSE(msg_is_active(49));
    EXPECT_FALSE(msg_is_active(60));
    EXPECT_TRUE(msg_is_active(61));
    EXPECT_TRUE(msg_is_active(49 + 70));
    EXPECT_EQ(chan_alarm_bits[0], 1u << 9);
}

TEST_F(CfgRangeTest, SensorTypeChangeRedefaultsTheEditCopies)
{
    // O2 lo on channel A.
    cfg_sensor_type_changed(CH_A, 4);
    const DisplayConfig& e = channel_cfg.display_cfg_edit;
    EXPECT_EQ(cfg_meas_edit.temp_source[0], 1);  // "Use NTC22K"
    EXPECT_EQ(channel_edit.sensor_type[0], 4);
    EXPECT_EQ(e.line_param[0], param_list_first(4));
    EXPECT_EQ(e.line_param[0], 22);
    EXPECT_EQ(e.line_param[1], 12);
    EXPECT_EQ(e.line_param[2], PARAM_NONE);
    EXPECT_EQ(e.line_param[3], PARAM_NONE);
    const uint8_t res[4] = {0, 1, 1, 1};
    const uint8_t mult[4] = {UM_PPB, UM_BLANK, UM_BLANK, UM_BLANK};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.line_resolution[i], res[i]) << i;
        EXPECT_EQ(e.line_multiplier[i], mult[i]) << i;
        EXPECT_EQ(e.line_slot[i], i);
        EXPECT_EQ(e.line_channel[i], CH_A);
    }
    EXPECT_EQ(sp_cfg_edit.source_line[0], 0);
    EXPECT_EQ(sp_cfg_edit.relay[0], 2);
    EXPECT_EQ(sp_cfg_edit.source_line[1], 1);
    EXPECT_EQ(sp_cfg_edit.relay[1], 3);
    EXPECT_FLOAT_EQ(sp_cfg_edit.high[0], 0.04f);
    for (int n = 0; n < SP_COUNT; ++n) {
        EXPECT_EQ(sp_cfg_edit.type[n], SP_OFF);
        EXPECT_EQ(sp_cfg_edit.range_alarm[n], 1);
    }
    for (int n = 2; n < SP_COUNT; ++n) {
        EXPECT_EQ(sp_cfg_edit.source_line[n], SP_LINE_NONE);
        EXPECT_EQ(sp_cfg_edit.relay[n], RELAY_NONE);
    }
    const uint8_t src[4] = {0, 1, AO_LINE_NONE, AO_LINE_NONE};
    for (int i = 0; i < AO_COUNT; ++i) {
        EXPECT_EQ(ao_cfg_edit.source_line[i], src[i]);
        EXPECT_EQ(ao_cfg_edit.type[i], AO_NORMAL);
        EXPECT_EQ(ao_cfg_edit.range[i], AO_RANGE_4_20);
        EXPECT_EQ(ao_cfg_edit.alarm_current[i], AO_ALARM_OFF);
        EXPECT_EQ(ao_cfg_edit.hold_mode[i], AO_HOLD_LAST);
        EXPECT_FLOAT_EQ(ao_cfg_edit.fixed_current[i], 4.0f);
        EXPECT_EQ(ao_cfg_edit.range_relay[i], RELAY_NONE);
    }
    EXPECT_EQ(alarm_cfg_edit.relay, 1);
    EXPECT_EQ(clean_cfg_edit.relay, 0);
    EXPECT_EQ(pid_edit.input_line, PID_LINE_NONE);
    EXPECT_EQ(pid_edit.relay[0], PID_RELAY_NONE);
    EXPECT_EQ(pid_edit.aout[1], PID_AOUT_NONE);

    // Committed: the outputs take the ranges of their new kinds and set
    // point 1 the default of its kind.
    commit();
    EXPECT_EQ(channel_cfg.sensor_type[0], 4);
    EXPECT_FLOAT_EQ(ao_cfg.minimum[0], 0.0f);
    EXPECT_FLOAT_EQ(ao_cfg.maximum[0], 0.1f);
    EXPECT_FLOAT_EQ(ao_cfg.maximum[1], 100.0f);
    EXPECT_FLOAT_EQ(sp_cfg.high[0], 0.04f);

    // Channel B: the pH/pNa sensor takes buffer set 10, pH/ORP set 0; a
    // channel-A pH sensor keeps the source "Auto".
    cfg_sensor_type_changed(CH_B, 13);
    EXPECT_EQ(cfg_meas_edit.buffer_set[1], 10);
    EXPECT_EQ(cfg_meas_edit.temp_source[1], 0);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[0], 14);
    EXPECT_EQ(channel_cfg.display_cfg_edit.line_resolution[0], 2);
    cfg_sensor_type_changed(CH_B, 0);
    EXPECT_EQ(cfg_meas_edit.buffer_set[1], 0);
    cfg_sensor_type_changed(CH_A, 0);
    EXPECT_EQ(cfg_meas_edit.temp_source[0], 0);
    EXPECT_FLOAT_EQ(sp_cfg_edit.high[0], 12.0f);
}

TEST_F(CfgRangeTest, ParameterListsEndWithNoneAndStartWithTheDefaults)
{
    for (uint8_t t = 0; t < PARAM_LIST_TYPES; ++t) {
        const ParamList& l = param_list(t);
        ASSERT_GT(l.count, 0) << int(t);
        EXPECT_EQ(l.codes[l.count - 1], PARAM_NONE) << int(t);
        for (uint8_t k = 0; k + 1 < l.count; ++k)
            EXPECT_LT(l.codes[k], PARAM_NONE) << int(t);
    }
    // The factory line a of the inductive cell; the optical sensor's fourth
    // entry in ppb (dissolved oxygen).
    EXPECT_EQ(param_list_first(8), 1);
    EXPECT_EQ(param_list(7).codes[3], 22);
    EXPECT_EQ(param_class_multipliers[param_class[22]][0], UM_PPB);
    EXPECT_EQ(param_list_first(200), PARAM_NONE);
}
