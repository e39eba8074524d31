// The digital-sensor monitoring group: its fields in the image with their
// defaults and repairs, the commit with its relay releases and counter
// resets, the monitoring relays among the relay owners, and what a sensor
// type change does to the group.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fw_test.h"
#include "measure/acq.h"
#include "outputs/alm.h"
#include "outputs/cln.h"
#include "outputs/rly.h"
#include "services/ee.h"
#include "services/types.h"
#include "settings/cfg.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

namespace {

class MonitorTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        ee_open_or_create();
        acq_init();
        int st = -1;
        svc_load_all(st);
        ASSERT_EQ(st, 0);
        cfg_load_all(st);
        ASSERT_EQ(st, 0);
    }

    static void put(uint32_t offset, uint8_t value)
    {
        int st = 0;
        ee_write_u8(offset, value, st);
        ASSERT_EQ(st, 0);
    }

    static uint8_t stored(uint32_t offset)
    {
        uint8_t v = 0;
        int st = 0;
        ee_read_u8(offset, v, st);
        EXPECT_EQ(st, 0);
        return v;
    }

    static void load()
    {
        int st = -1;
        cfg_dtk_monitor_load(st);
    }
};

uint32_t failing_offset = 0;
int fail_read_at(uint32_t offset, uint32_t length, bool write)
{
    return (!write && offset <= failing_offset && failing_offset < offset + length) ? 11 : 0;
}

}  // namespace

TEST_F(MonitorTest, AFreshImageGetsTheDefaultsInEveryField)
{
    struct Field {
        uint32_t offset;
        uint8_t value;
    } fields[] = {
        {370, 1}, {372, 1}, {374, 6}, {376, 1}, {378, 1}, {380, 6}, {382, 1}, {384, 1}, {386, 6},  // indicators
        {390, 1}, {391, 3},                                                                       // lines 3, 4
        {393, 0}, {401, 1}, {403, 6}, {405, 0}, {413, 1}, {415, 6}, {417, 0}, {425, 1}, {427, 6},  // limits
        {429, 55}, {431, 115},
    };
    for (const Field& f : fields)
        EXPECT_EQ(stored(f.offset), f.value) << f.offset;
    const DtkMonitorConfig& m = dtk_monitor;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.ind_enable[i], 1);
        EXPECT_EQ(m.ind_alarm[i], 1);
        EXPECT_EQ(m.ind_relay[i], 6);
        EXPECT_EQ(m.limit[i], 0);
        EXPECT_EQ(m.limit_alarm[i], 1);
        EXPECT_EQ(m.limit_relay[i], 6);
    }
    EXPECT_EQ(m.line_show[0], DTK_LINE_LIFE);
    EXPECT_EQ(m.line_show[1], DTK_LINE_ADAPT);
    EXPECT_EQ(cfg_dtk_cycle_armed[0].load(), 0);
    EXPECT_EQ(cfg_dtk_cycle_armed[1].load(), 0);
}

TEST_F(MonitorTest, EachDamagedFieldIsRepairedOnItsOwn)
{
    struct Case {
        uint32_t offset;
        uint8_t stored;
        int expected;
        uint8_t (*read)();
    } cases[] = {
        {429, 29, 55, [] { return dtk_monitor.cip_temp; }},
        {429, 30, 30, [] { return dtk_monitor.cip_temp; }},
        {429, 100, 100, [] { return dtk_monitor.cip_temp; }},
        {429, 101, 55, [] { return dtk_monitor.cip_temp; }},
        {431, 89, 115, [] { return dtk_monitor.sip_temp; }},
        {431, 90, 90, [] { return dtk_monitor.sip_temp; }},
        {431, 130, 130, [] { return dtk_monitor.sip_temp; }},
        {431, 131, 115, [] { return dtk_monitor.sip_temp; }},
        {376, 2, 1, [] { return dtk_monitor.ind_enable[1]; }},
        {376, 0, 0, [] { return dtk_monitor.ind_enable[1]; }},
        {384, 7, 1, [] { return dtk_monitor.ind_alarm[2]; }},
        {374, 7, 6, [] { return dtk_monitor.ind_relay[0]; }},
        {374, 5, 5, [] { return dtk_monitor.ind_relay[0]; }},
        {405, 255, 0, [] { return dtk_monitor.limit[1]; }},
        {405, 254, 254, [] { return dtk_monitor.limit[1]; }},
        {425, 2, 1, [] { return dtk_monitor.limit_alarm[2]; }},
        {427, 9, 6, [] { return dtk_monitor.limit_relay[2]; }},
        {390, 4, 1, [] { return dtk_monitor.line_show[0]; }},
        {390, 0, 0, [] { return dtk_monitor.line_show[0]; }},
        {391, 4, 3, [] { return dtk_monitor.line_show[1]; }},
        {391, 2, 2, [] { return dtk_monitor.line_show[1]; }},
    };
    for (const Case& c : cases) {
        put(c.offset, c.stored);
        load();
        EXPECT_EQ(c.read(), c.expected) << "offset " << c.offset << " stored " << int(c.stored);
        // The other fields keep their values.
        EXPECT_EQ(dtk_monitor.ind_relay[1], 6) << c.offset;
        EXPECT_EQ(dtk_monitor.limit_alarm[0], 1) << c.offset;
    }
}

TEST_F(MonitorTest, AnUnreadableFieldTakesItsDefaultAndTheLoadReportsIt)
{
    put(429, 70);
    put(374, 2);
    put(390, 2);
    put(391, 0);
    for (uint32_t offset : {429u, 374u, 391u}) {
        failing_offset = offset;
        ee_set_access_hook(fail_read_at);
        int st = 0;
        cfg_dtk_monitor_load(st);
        ee_set_access_hook(nullptr);
        EXPECT_NE(st, 0) << offset;
        EXPECT_EQ(dtk_monitor.cip_temp, offset == 429 ? 55 : 70) << offset;
        EXPECT_EQ(dtk_monitor.ind_relay[0], offset == 374 ? 6 : 2) << offset;
        // Both line bytes are read together: either both default or both as stored.
        EXPECT_EQ(dtk_monitor.line_show[0], offset == 391 ? 1 : 2) << offset;
        EXPECT_EQ(dtk_monitor.line_show[1], offset == 391 ? 3 : 0) << offset;
    }
}

TEST_F(MonitorTest, CyclelimitsArmTheDetectionOfTheirKind)
{
    put(393, 12);  // CIP
    load();
    EXPECT_EQ(cfg_dtk_cycle_armed[0].load(), 1);
    EXPECT_EQ(cfg_dtk_cycle_armed[1].load(), 0);
    cfg_dtk_monitor_snapshot();
    dtk_monitor_edit.limit[0] = 0;
    dtk_monitor_edit.limit[1] = 3;
    int st = -1;
    cfg_commit_dtk_monitor(st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(cfg_dtk_cycle_armed[0].load(), 0);
    EXPECT_EQ(cfg_dtk_cycle_armed[1].load(), 1);
    EXPECT_EQ(stored(393), 0);
    EXPECT_EQ(stored(405), 3);
}

TEST_F(MonitorTest, MovingARelayReleasesTheOldOneOfThatOwnerOnly)
{
    // The CIP alarm on relay 3, the lifetime indicator on relay 5, saved.
    cfg_dtk_monitor_snapshot();
    dtk_monitor_edit.limit_relay[0] = 2;
    dtk_monitor_edit.ind_relay[0] = 4;
    int st = -1;
    cfg_commit_dtk_monitor(st);
    ASSERT_EQ(st, 0);
    const uint32_t cip_bit = 1u << (RLY_REQ_MONITOR_BIT + 0);
    const uint32_t life_bit = 1u << (RLY_REQ_MONITOR_BIT + 3);
    relay_request[2] = cip_bit | RLY_REQ_CLEANING;
    relay_request[4] = life_bit;

    // The CIP alarm moves to relay 4; the indicator stays.
    cfg_dtk_monitor_snapshot();
    dtk_monitor_edit.limit_relay[0] = 3;
    cfg_commit_dtk_monitor(st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(relay_request[2], RLY_REQ_CLEANING) << "only the CIP request of relay 3 is released";
    EXPECT_EQ(relay_request[4], life_bit);
    EXPECT_EQ(stored(403), 3);
    EXPECT_EQ(dtk_prev_relay[0], 2u);

    // Saving again without a move releases nothing.
    relay_request[2] = cip_bit;
    cfg_dtk_monitor_snapshot();
    cfg_commit_dtk_monitor(st);
    EXPECT_EQ(relay_request[2], cip_bit);
}

TEST_F(MonitorTest, TheCommitOfAllSettingsSavesTheGroupOnlyWhileChannelBIsActive)
{
    for (uint8_t active : {uint8_t{0}, uint8_t{1}}) {
        channel_cfg.active_channel = active;
        cfg_begin_edit();
        dtk_monitor_edit.cip_temp = static_cast<uint8_t>(60 + active);
        int st = -1;
        cfg_commit_all(st, 1);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(stored(429), active ? 61 : 55) << int(active);
        EXPECT_EQ(dtk_monitor.cip_temp, active ? 61 : 55) << int(active);
    }
}

TEST_F(MonitorTest, AResetAnsweredYesIsRequestedOnceBySave)
{
    cfg_begin_edit();
    dtk_reset_pending[1] = 0;  // "Reset CIP" Yes
    int st = -1;
    cfg_commit_dtk_monitor(st);
    for (uint8_t k = 0; k < DTK_RESET_KINDS; ++k)
        EXPECT_EQ(cfg_dtk_reset_requested(k), k == 1) << int(k);
    EXPECT_EQ(dtk_reset_pending[1], 1);
    cfg_dtk_reset_request_clear(1);  // the sensor has reset its counter
    cfg_commit_dtk_monitor(st);
    EXPECT_FALSE(cfg_dtk_reset_requested(1)) << "a later save without a new Yes does nothing";
    cfg_dtk_reset_request_clear(9);  // a kind past the five changes nothing
}

TEST_F(MonitorTest, MonitoringRelaysOwnTheirRelayWhileChannelBIsEdited)
{
    cfg_begin_edit();
    dtk_monitor_edit.ind_relay[1] = 0;     // time to maintenance on relay 1
    dtk_monitor_edit.limit_relay[2] = 5;   // autoclave on relay 6
    alarm_cfg_edit.relay = 6;  // neither the alarm nor the cleaning asked first
    clean_cfg_edit.relay = 6;
    channel_edit.active_channel = CH_B;
    EXPECT_EQ(cfg_relay_owner_except(0, 4), 112);
    EXPECT_EQ(cfg_relay_owner(5), 176);
    channel_edit.active_channel = CH_A;
    EXPECT_EQ(cfg_relay_owner_except(0, 4), 0);
    EXPECT_EQ(cfg_relay_owner(5), 0);

    EXPECT_TRUE(cfg_dtk_release_owner(112));
    EXPECT_EQ(dtk_monitor_edit.ind_relay[1], 6);
    EXPECT_TRUE(cfg_dtk_release_owner(176));
    EXPECT_EQ(dtk_monitor_edit.limit_relay[2], 6);
    EXPECT_FALSE(cfg_dtk_release_owner(80));
    EXPECT_FALSE(cfg_dtk_release_owner(100));
}

TEST_F(MonitorTest, ASensorTypeChangeFreesOrSwitchesOffTheMonitoring)
{
    // Channel A: the live relays are freed.
    dtk_monitor.ind_relay[0] = 1;
    dtk_monitor.limit_relay[1] = 2;
    cfg_begin_edit();
    cfg_sensor_type_changed(CH_A, SENSOR_COND_IND);
    EXPECT_EQ(dtk_monitor.ind_relay[0], 6);
    EXPECT_EQ(dtk_monitor.limit_relay[1], 6);

    // Channel B with a Cond(4) sensor: indicators off, both lines the
    // lifetime indicator, no autoclave limit, committed at once.
    cfg_begin_edit();
    dtk_monitor_edit.ind_enable[2] = 0;
    dtk_monitor_edit.limit[2] = 9;
    dtk_monitor_edit.limit[0] = 4;
    dtk_menu_flags[3] = 9;
    dtk_menu_flags[4] = 1;
    cfg_sensor_type_changed(CH_B, 2);
    EXPECT_EQ(dtk_monitor.ind_enable[2], 1);
    EXPECT_EQ(dtk_monitor.line_show[0], DTK_LINE_LIFE);
    EXPECT_EQ(dtk_monitor.line_show[1], DTK_LINE_LIFE);
    EXPECT_EQ(dtk_monitor.limit[2], 0);
    EXPECT_EQ(dtk_monitor.limit[0], 4);
    EXPECT_EQ(dtk_menu_flags[3], 0);
    EXPECT_EQ(dtk_menu_flags[4], 0);
    EXPECT_EQ(stored(391), DTK_LINE_LIFE);
    EXPECT_EQ(stored(393), 4);

    // Another sensor type on B leaves the group alone.
    cfg_begin_edit();
    dtk_monitor_edit.ind_enable[0] = 0;
    cfg_sensor_type_changed(CH_B, 0);
    EXPECT_EQ(dtk_monitor.ind_enable[0], 1);
    EXPECT_EQ(dtk_monitor_edit.ind_enable[0], 0);
}

TEST_F(MonitorTest, TheMenuFlagsFollowTheLimitsAndTheIndicators)
{
    dtk_monitor.limit[1] = 7;
    cfg_begin_edit();
    EXPECT_EQ(dtk_menu_flags[1], 0);
    EXPECT_EQ(dtk_menu_flags[2], 7);
    EXPECT_EQ(dtk_menu_flags[4], 0);
    dtk_monitor.ind_enable[1] = 0;
    cfg_begin_edit();
    EXPECT_EQ(dtk_menu_flags[4], 1);
}

TEST_F(MonitorTest, LinesShowEnabledIndicatorsOnlyOnAMatchingChannelB)
{
    dtk_monitor.line_show[0] = DTK_LINE_MAINT;
    dtk_monitor.line_show[1] = DTK_LINE_ADAPT;
    dtk_monitor.ind_enable[1] = 0;
    channel_cfg.active_channel = CH_A;
    EXPECT_EQ(cfg_dtk_lines_shown(), 0);
    channel_cfg.active_channel = CH_B;
    cfg_set_detected_type(CH_B, channel_cfg.sensor_type[CH_B]);
    sensor_model_id[CH_B] = 0;
    cfg_set_detected_model(CH_B, 0);
    ASSERT_FALSE(cfg_dtk_mismatch(CH_B));
    EXPECT_EQ(cfg_dtk_lines_shown(), 1);
    dtk_monitor.ind_enable[2] = 0;
    EXPECT_EQ(cfg_dtk_lines_shown(), 3);
    dtk_monitor.line_show[0] = DTK_LINE_OFF;
    EXPECT_EQ(cfg_dtk_lines_shown(), 2);
    cfg_set_detected_type(CH_B, 14);  // an unsupported sensor
    EXPECT_EQ(cfg_dtk_lines_shown(), 0);
}
