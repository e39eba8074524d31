// The channel-B sensor prompts as a user meets them: a sensor chosen,
// changed or removed on the panel, the rows the device shows, the answers
// given with the keys, and what the configuration adopts; the "Change to"
// screen between the analog and the digital input; the counter alarms with
// their messages and delayed relays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fw_test.h"
#include "dsensor/sdat_count.h"
#include "dsensor/svc_dtk.h"
#include "hw/sim_input.h"
#include "outputs/alm.h"
#include "outputs/rly.h"
#include "services/key.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/tmr.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "ui/pnp.h"
#include "ui/ui.h"

namespace {

// Rows of the panel's channel-B list (model code, serial).
constexpr uint8_t ROW_1130 = 0;      // pH, 1130, 7374000
constexpr uint8_t ROW_1240 = 1;      // pH, 1240, 7800003
constexpr uint8_t ROW_O2_HI = 3;     // not a supported model
constexpr uint8_t ROW_3120 = 5;      // Cond(2), 134192, 7400001
constexpr uint8_t ROW_1130_2 = 6;    // pH, 1130, 7900005

bool message_active(uint8_t id)
{
    for (uint8_t i = 0; i < msg_active_count(); ++i)
        if (msg_active_at(i) == id)
            return true;
    return false;
}

uint32_t image_u32(const std::string& img, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, img.data() + at, 4);
    return v;
}

class PnpTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        sim_reset();
        hx::boot(true);
        hx::passes(2);
    }

    void TearDown() override
    {
        sim_reset();
        FwTest::TearDown();
    }

    static std::string row(int r) { return hx::row_text(r); }

    static std::string blinking() { return lcd_blink.active ? std::string(lcd_blink.text) : std::string(); }

    static void seconds(uint32_t s) { hx::advance_ms(1000 * s); }

    // With channel A active, the RTD input switched off and a digital sensor
    // chosen: "Change to" "DTK Sensor?" comes up; Yes makes channel B active.
    static void choose_b_from_a(uint8_t model_row)
    {
        sim_input.rtd_present.store(0);
        sim_select_sensor(CH_B, model_row);
        seconds(2);
        ASSERT_EQ(ui_top_state(), ST_SENSOR_CHANGE);
        EXPECT_EQ(row(11), "Change to");
        EXPECT_TRUE(hx::row_has_text(12, "DTK Sensor?"));
        EXPECT_EQ(blinking(), "Yes");
        EXPECT_EQ(lcd_blink.x, 114);
        hx::press(KEY_ENTER);
        hx::passes(3);
        ASSERT_EQ(channel_cfg.active_channel, CH_B);
    }

    // Channel B active with the sensor of model_row adopted and the prompts
    // idle again.
    static void sensor_b_adopted(uint8_t model_row)
    {
        choose_b_from_a(model_row);
        seconds(7);
        ASSERT_EQ(pnp_state, PNP_IDLE);
        ASSERT_EQ(channel_cfg.sensor_initialised[CH_B], 1);
    }

    // A new choice on the panel, then the second that finds it.
    static void choose(uint8_t model_row)
    {
        sim_select_sensor(CH_B, model_row);
        seconds(2);
    }
};

// A first sensor on the channel (not initialised yet): its type and model on
// row 11, "Loading ChB Sensor Data" for five seconds, then adopted and saved.
TEST_F(PnpTest, NewSensorIsLoadedAndAdopted)
{
    choose_b_from_a(ROW_1130);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(row(11), "ChB pH Vexal1130");
    EXPECT_EQ(row(12), "Loading ChB Sensor Data");
    EXPECT_EQ(channel_cfg.sensor_initialised[CH_B], 0);

    seconds(3);
    EXPECT_EQ(row(12), "Loading ChB Sensor Data");
    EXPECT_EQ(channel_cfg.sensor_initialised[CH_B], 0) << "applied only when the time is up";
    seconds(3);
    EXPECT_EQ(pnp_state, PNP_IDLE);
    EXPECT_EQ(channel_cfg.sensor_initialised[CH_B], 1);
    EXPECT_EQ(channel_cfg.sensor_type[CH_B], 0);
    EXPECT_EQ(sensor_model_id[CH_B], 1130u);
    EXPECT_EQ(channel_cfg.sensor_serial[CH_B], 7374000u);
    std::string img = hx::read_image();
    EXPECT_EQ(static_cast<uint8_t>(img[CHCFG_EE_INITIALISED + 1]), 1);
    EXPECT_EQ(image_u32(img, CHCFG_EE_SERIAL + 4), 7374000u);
    EXPECT_EQ(image_u32(img, CHCFG_EE_MODEL + 4), 1130u);
    EXPECT_EQ(static_cast<uint8_t>(img[CHCFG_EE_ACTIVE]), 1);
    EXPECT_FALSE(message_active(125)) << "the sensor matches its configuration";
}

// The same sensor after a restart resumes; the same model with another
// serial is loaded as a new sensor of that model and its serial taken.
TEST_F(PnpTest, ResumeAfterRestartAndNewSerial)
{
    sensor_b_adopted(ROW_1130);

    hx::boot(true);
    hx::passes(3);
    ASSERT_EQ(channel_cfg.active_channel, CH_B);
    EXPECT_EQ(row(11), "Resuming Operation ChB");
    EXPECT_EQ(row(12), "with Previous Settings");
    seconds(3);
    EXPECT_EQ(row(11), "Resuming Operation ChB");
    seconds(3);
    EXPECT_EQ(pnp_state, PNP_IDLE);

    choose(ROW_1130_2);
    EXPECT_EQ(hx::find_text(11, "New"), 0);
    EXPECT_EQ(hx::find_text(11, "Vexal1130"), 24);
    EXPECT_EQ(hx::find_text(11, "on ChB"), 90);
    EXPECT_EQ(row(12), "Loading ChB Sensor Data");
    EXPECT_EQ(channel_cfg.sensor_serial[CH_B], 7900005u);
    EXPECT_EQ(image_u32(hx::read_image(), CHCFG_EE_SERIAL + 4), 7900005u);
    seconds(6);
    EXPECT_EQ(pnp_state, PNP_IDLE);
    EXPECT_EQ(sensor_model_id[CH_B], 1130u);
}

// Another model of the configured type asks first: No shows "Note:" for two
// seconds and keeps the configuration; Yes adopts model and serial.
TEST_F(PnpTest, DifferentModelAsksBeforeAdopting)
{
    sensor_b_adopted(ROW_1130);

    choose(ROW_1240);
    EXPECT_EQ(row(11), "Change ChB to new Sensor");
    EXPECT_TRUE(hx::row_has_text(12, "Vexal1240 ?"));
    EXPECT_EQ(hx::find_text(12, "Vexal1240 ?"), 0);
    EXPECT_EQ(blinking(), "Yes");
    hx::press(KEY_INFO);
    EXPECT_EQ(blinking(), "No");
    hx::press(KEY_ENTER);
    seconds(1);
    EXPECT_EQ(row(11), "Note:");
    EXPECT_EQ(row(12), "ChB Remove Sensor");
    seconds(3);
    EXPECT_EQ(pnp_state, PNP_IDLE);
    EXPECT_EQ(sensor_model_id[CH_B], 1130u);
    EXPECT_EQ(channel_cfg.sensor_serial[CH_B], 7374000u);
    EXPECT_TRUE(message_active(125)) << "the sensor found is not the configured one";
    EXPECT_NE(chan_alarm_bits[CH_B] & (1u << 14), 0u);

    choose(ROW_1130);
    seconds(6);  // resumed
    choose(ROW_1240);
    EXPECT_EQ(blinking(), "Yes");
    hx::press(KEY_ENTER);
    seconds(1);
    EXPECT_EQ(row(11), "Stand by");
    EXPECT_EQ(row(12), "Loading ChB Sensor Data");
    seconds(6);
    EXPECT_EQ(pnp_state, PNP_IDLE);
    EXPECT_EQ(sensor_model_id[CH_B], 1240u);
    EXPECT_EQ(channel_cfg.sensor_serial[CH_B], 7800003u);
    EXPECT_EQ(image_u32(hx::read_image(), CHCFG_EE_MODEL + 4), 1240u);
    seconds(1);
    EXPECT_FALSE(message_active(125));
}

// A sensor of another type on a channel set to "Auto" asks with its type
// name; Yes changes the channel's type.
TEST_F(PnpTest, OtherTypeOnAutoChannelChangesTheType)
{
    sensor_b_adopted(ROW_1130);
    choose(ROW_3120);
    EXPECT_EQ(row(11), "Change ChB to new Sensor");
    EXPECT_EQ(hx::find_text(12, "Cond Vexal3120 ?"), 0);
    hx::press(KEY_ENTER);
    seconds(1);
    EXPECT_EQ(row(11), "Stand by");
    seconds(6);
    EXPECT_EQ(channel_cfg.sensor_type[CH_B], 2);
    EXPECT_EQ(sensor_model_id[CH_B], 134192u);
    EXPECT_EQ(channel_cfg.sensor_serial[CH_B], 7400001u);
}

// An unsupported sensor and no sensor: their rows for five seconds; with the
// "ChB Disconnected" alarm enabled the removal raises its message and bits.
TEST_F(PnpTest, UnsupportedSensorAndDisconnect)
{
    sensor_b_adopted(ROW_1130);
    alarm_cfg.enable[7] = 0;

    choose(ROW_O2_HI);
    EXPECT_EQ(row(11), "Unknown Sensor ChB");
    EXPECT_EQ(row(12), "");
    EXPECT_EQ(svc_detected_type(CH_B), 14);
    seconds(6);
    EXPECT_EQ(pnp_state, PNP_IDLE);
    EXPECT_EQ(channel_cfg.sensor_type[CH_B], 0) << "nothing adopted";
    EXPECT_TRUE(message_active(125));

    choose(SIM_MODEL_NONE);
    EXPECT_EQ(row(11), "No sensor on ChB");
    EXPECT_TRUE(message_active(124));
    EXPECT_NE(alm_word(1) & (1u << 5), 0u);
    EXPECT_NE(chan_alarm_bits[CH_B] & (1u << 13), 0u);
    seconds(6);
    EXPECT_EQ(pnp_state, PNP_IDLE);
    EXPECT_EQ(sensor_model_id[CH_B], 1130u);

    choose(ROW_1130);
    seconds(1);
    EXPECT_FALSE(message_active(124));
    EXPECT_EQ(alm_word(1) & (1u << 5), 0u);
    EXPECT_EQ(chan_alarm_bits[CH_B] & (1u << 13), 0u);
}

// A channel with a fixed type names the type it accepts; a type without an
// "accepts only" text of its own shows none rather than another group's.
TEST_F(PnpTest, FixedTypeChannelNamesWhatItAccepts)
{
    sensor_b_adopted(ROW_1130);
    channel_cfg.sensor_flags[CH_B] = 0;

    struct Case {
        uint8_t configured;
        const char* row12;
    } cases[] = {
        {1, "ChB accepts only Cond(2)"},
        {13, "ChB accepts only pH/pNa"},
        {8, ""},
        {5, ""},
    };
    bool cond = false;  // the rows alternate, so that each is a new choice
    for (const Case& c : cases) {
        channel_cfg.sensor_type[CH_B] = c.configured;
        cond = !cond;
        choose(cond ? ROW_3120 : ROW_1130);
        EXPECT_EQ(row(11), "ChB not Auto-Configured") << int(c.configured);
        EXPECT_EQ(row(12), c.row12) << int(c.configured);
        seconds(6);
        EXPECT_EQ(channel_cfg.sensor_type[CH_B], c.configured);
    }
}

// With an autoclave limit set, a resume asks to count a cycle; Yes counts
// it, shows "Please wait..." and locks the keys until the 101st main pass.
TEST_F(PnpTest, AutoclaveQuestionAfterResume)
{
    sensor_b_adopted(ROW_1130);
    hx::boot(true);
    hx::passes(3);
    ASSERT_EQ(row(11), "Resuming Operation ChB");
    dtk_monitor.limit[2] = 3;
    uint32_t before = svc_autoclave_count(CH_B);
    seconds(6);
    EXPECT_EQ(row(11), "Increment autoclave ChB");
    EXPECT_EQ(hx::find_text(12, "Cycle Counter"), 0);
    EXPECT_EQ(blinking(), "Yes");
    hx::press(KEY_ENTER);
    EXPECT_EQ(svc_autoclave_count(CH_B), before + 1);
    EXPECT_EQ(row(12), "Please wait...");
    EXPECT_EQ(ui_key_mode, KM_KEYS_OFF);
    ASSERT_EQ(pnp_wait, 1);
    ASSERT_LT(pnp_wait_passes, 100u);
    hx::passes(100 - pnp_wait_passes);  // the 100th pass of the pause
    EXPECT_EQ(ui_key_mode, KM_KEYS_OFF);
    EXPECT_EQ(pnp_wait, 1);
    hx::passes(1);
    EXPECT_EQ(ui_key_mode, KM_MAIN);
    EXPECT_EQ(pnp_wait, 0);
    EXPECT_EQ(pnp_state, PNP_IDLE);

    // No leaves the count alone (the sensor's image starts anew with the
    // device).
    hx::boot(true);
    hx::passes(3);
    dtk_monitor.limit[2] = 3;
    before = svc_autoclave_count(CH_B);
    seconds(6);
    ASSERT_EQ(row(11), "Increment autoclave ChB");
    hx::press(KEY_UP);
    EXPECT_EQ(blinking(), "No");
    hx::press(KEY_ENTER);
    EXPECT_EQ(svc_autoclave_count(CH_B), before);
    EXPECT_EQ(pnp_state, PNP_IDLE);
}

// With channel A active, a digital sensor chosen while the RTD input is off
// offers "DTK Sensor?"; No stays on channel A. On channel B, no sensor and the
// RTD input back offer "Analog Sensor?"; Yes returns to channel A.
TEST_F(PnpTest, ChangeToScreenBetweenTheInputs)
{
    sim_input.rtd_present.store(0);
    sim_select_sensor(CH_B, ROW_1240);
    seconds(2);
    ASSERT_EQ(ui_top_state(), ST_SENSOR_CHANGE);
    EXPECT_EQ(row(11), "Change to");
    EXPECT_TRUE(hx::row_has_text(12, "DTK Sensor?"));
    hx::press(KEY_INFO);
    EXPECT_EQ(blinking(), "No");
    hx::press(KEY_ENTER);
    hx::passes(3);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(channel_cfg.active_channel, CH_A);
    EXPECT_EQ(sensor_change_pending, 0);
    seconds(2);
    EXPECT_EQ(ui_top_state(), ST_MAIN) << "asked once per change";

    sim_input.rtd_present.store(1);
    seconds(1);
    sim_input.rtd_present.store(0);
    seconds(2);
    ASSERT_EQ(ui_top_state(), ST_SENSOR_CHANGE);
    hx::press(KEY_ENTER);
    hx::passes(3);
    ASSERT_EQ(channel_cfg.active_channel, CH_B);
    seconds(7);
    ASSERT_EQ(pnp_state, PNP_IDLE);

    sim_select_sensor(CH_B, SIM_MODEL_NONE);
    seconds(7);
    sim_input.rtd_present.store(1);
    seconds(2);
    ASSERT_EQ(ui_top_state(), ST_SENSOR_CHANGE);
    EXPECT_TRUE(hx::row_has_text(12, "Analog Sensor?"));
    hx::press(KEY_ENTER);
    hx::passes(3);
    EXPECT_EQ(channel_cfg.active_channel, CH_A);
}

class PnpAlarmTest : public PnpTest {
protected:
    // A CIP cycle: 301 s above the CIP temperature, then back down.
    static void cip_cycle()
    {
        sim_set_input(CH_B, SIM_TEMP, 70.0f);
        seconds(302);
        sim_set_input(CH_B, SIM_TEMP, 25.0f);
    }

    void SetUp() override
    {
        PnpTest::SetUp();
        sensor_b_adopted(ROW_1130);
        dtk_monitor.limit[0] = 1;
        dtk_monitor.limit_relay[0] = 3;
        sdat_set_cip_armed(CH_B);
        relay_cfg.delay[3] = 5.0f;
    }
};

// A CIP count at its limit with the alarm on: message and alarm bit at
// once, the relay request after the relay's delay, released when the count
// falls.
TEST_F(PnpAlarmTest, CounterAlarmRelayAfterItsDelay)
{
    dtk_monitor.limit_alarm[0] = 0;
    const uint32_t bit = PNP_RELAY_SOURCE;
    sim_set_input(CH_B, SIM_TEMP, 70.0f);
    int waited = 0;
    while (svc_cip_count(CH_B) == 0 && waited < 400) {
        seconds(1);
        ++waited;
    }
    ASSERT_EQ(svc_cip_count(CH_B), 1u);
    sim_set_input(CH_B, SIM_TEMP, 25.0f);
    seconds(1);
    EXPECT_TRUE(message_active(128));
    EXPECT_NE(chan_alarm_bits[CH_B] & (1u << 17), 0u);
    EXPECT_EQ(relay_request[3] & bit, 0u) << "not before the delay";
    seconds(2);
    EXPECT_EQ(relay_request[3] & bit, 0u);
    seconds(5);
    EXPECT_NE(relay_request[3] & bit, 0u);

    // Moved to relay 5 (the old relay given back as the monitoring commit
    // does): relay 5 after its own delay.
    relay_cfg.delay[4] = 4.0f;
    dtk_monitor.limit_relay[0] = 4;
    rly_request_clear(3, bit, 0);
    seconds(2);
    EXPECT_EQ(relay_request[4] & bit, 0u);
    seconds(5);
    EXPECT_NE(relay_request[4] & bit, 0u);
    EXPECT_EQ(relay_request[3] & bit, 0u);

    svc_sensor_reset_by_kind(CH_B, 1);  // the CIP count back to 0
    seconds(2);
    EXPECT_EQ(relay_request[4] & bit, 0u);
    EXPECT_FALSE(message_active(128));
    EXPECT_EQ(chan_alarm_bits[CH_B] & (1u << 17), 0u);
}

// The same count with the alarm choice No: the message only.
TEST_F(PnpAlarmTest, CounterAtLimitWithAlarmNoRaisesTheMessageOnly)
{
    dtk_monitor.limit_alarm[0] = 1;
    cip_cycle();
    ASSERT_EQ(svc_cip_count(CH_B), 1u);
    seconds(10);
    EXPECT_TRUE(message_active(128));
    EXPECT_EQ(chan_alarm_bits[CH_B] & (1u << 17), 0u);
    EXPECT_EQ(relay_request[3] & PNP_RELAY_SOURCE, 0u);
    EXPECT_EQ(dtk_alarm_state[0], 0u);
}

// Relay 6 is none: no owner touches a relay past the six, nor the cleaning.
TEST_F(PnpAlarmTest, RelayNoneIsNeverTouched)
{
    dtk_monitor.limit_alarm[0] = 0;
    dtk_monitor.limit_relay[0] = 6;
    uint32_t before[RELAY_COUNT];
    std::memcpy(before, relay_request, sizeof(before));
    uint8_t cleaning_running = tmr_slot(TMR_CLEAN_INTERVAL).running;
    cip_cycle();
    seconds(15);
    EXPECT_TRUE(message_active(128));
    EXPECT_EQ(dtk_relay_started[0], 0u);
    EXPECT_EQ(tmr_slot(TMR_CLEAN_INTERVAL).running, cleaning_running);
    for (int r = 0; r < RELAY_COUNT; ++r)
        EXPECT_EQ(relay_request[r] & PNP_RELAY_SOURCE, before[r] & PNP_RELAY_SOURCE) << r;
}

}  // namespace

namespace {

// An optical oxygen sensor found on the active channel B sets line a to the
// first entry of its list, or with the variant flag to the fourth with the
// multiplier 8, in the live and the edit line setup, and saves it; on
// channel A or with another sensor nothing changes.
TEST_F(PnpTest, OpticalSensorLineSetup)
{
    struct Case {
        uint8_t active, detected, variant;
        uint8_t param, multiplier;  // 0 for unchanged
    } cases[] = {
        {1, 7, 0, 26, 0},
        {1, 7, 1, 22, 8},
        {0, 7, 1, 0, 0},
        {1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        channel_cfg.display_cfg.line_param[0] = channel_cfg.display_cfg_edit.line_param[0] = 1;
        channel_cfg.display_cfg.line_multiplier[0] = channel_cfg.display_cfg_edit.line_multiplier[0] = 3;
        channel_cfg.active_channel = c.active;
        cfg_detected_type[CH_B] = c.detected;
        sim_input.o2opt_variant[CH_B][0].store(c.variant);
        pnp_o2opt_apply();
        uint8_t param = c.param ? c.param : 1;
        uint8_t mult = c.multiplier ? c.multiplier : 3;
        EXPECT_EQ(channel_cfg.display_cfg.line_param[0], param) << int(c.active) << int(c.detected);
        EXPECT_EQ(channel_cfg.display_cfg_edit.line_param[0], param);
        EXPECT_EQ(channel_cfg.display_cfg.line_multiplier[0], mult);
        EXPECT_EQ(channel_cfg.display_cfg_edit.line_multiplier[0], mult);
        if (c.param) {
            EXPECT_EQ(static_cast<uint8_t>(hx::read_image()[CHCFG_EE_DISPLAY + 4]), c.param);
        }
    }
}

}  // namespace
