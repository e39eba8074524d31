#include <gtest/gtest.h>

#include <vector>

#include "fw_test.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/tmr.h"

namespace {

// The key scan alone, one call per 20 ms.
class KeyScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmr_init();
        key_init();
    }

    static void scans(int n)
    {
        for (int i = 0; i < n; ++i)
            key_scan();
    }

    static std::vector<uint8_t> queued()
    {
        std::vector<uint8_t> out;
        while (key_queue_nonempty())
            out.push_back(key_queue_get());
        return out;
    }
};

}  // namespace

TEST_F(KeyScanTest, ShortPressQueuesThePlainCodeAtRelease)
{
    key_press(KEY_MENU);
    scans(10);
    EXPECT_TRUE(queued().empty());
    key_set_current(KEY_NONE);
    scans(1);
    EXPECT_EQ(queued(), std::vector<uint8_t>{KEY_MENU});
}

TEST_F(KeyScanTest, HoldRepeatsEvery160msAndReportsTheRelease)
{
    key_press(KEY_UP);
    std::vector<int> repeat_scans;
    for (int scan = 1; scan <= 100; ++scan) {  // 2 s
        key_scan();
        for (uint8_t c : queued()) {
            EXPECT_EQ(c, 0x83);
            repeat_scans.push_back(scan);
        }
    }
    // Scan 59 (1.18 s), then every 8 scans (160 ms).
    EXPECT_EQ(repeat_scans, (std::vector<int>{59, 67, 75, 83, 91, 99}));
    key_set_current(KEY_NONE);
    scans(1);
    EXPECT_EQ(queued(), std::vector<uint8_t>{0x43});
}

TEST_F(KeyScanTest, ReleaseJustBeforeTheRepeatIsAShortPress)
{
    key_press(KEY_CAL);
    scans(50);  // the hold count runs out at the 51st scan
    key_set_current(KEY_NONE);
    scans(1);
    EXPECT_EQ(queued(), std::vector<uint8_t>{KEY_CAL});
}

TEST_F(KeyScanTest, QueueHoldsTwoCodesAndDropsTheThird)
{
    for (uint8_t k : {KEY_MENU, KEY_CAL, KEY_INFO}) {
        key_press(k);
        scans(2);
        key_set_current(KEY_NONE);
        scans(1);
    }
    EXPECT_EQ(queued(), (std::vector<uint8_t>{KEY_MENU, KEY_CAL}));
    key_queue_put(KEY_ESC);
    EXPECT_EQ(queued(), std::vector<uint8_t>{KEY_ESC});
}

TEST_F(KeyScanTest, TheScanRunsInsideTheTimerTick)
{
    key_press(KEY_ENTER);
    tmr_tick();
    tmr_tick();
    key_set_current(KEY_NONE);
    tmr_tick();
    EXPECT_EQ(queued(), std::vector<uint8_t>{KEY_ENTER});
}

TEST(KeyMap, EventsPerModeAndKey)
{
    struct Case { uint8_t mode; uint8_t code; uint32_t event; } cases[] = {
        {KM_MAIN, KEY_MENU, 0x02},     {KM_MAIN, KEY_CAL, 0x01},    {KM_MAIN, KEY_ENTER, 0x21},
        {KM_NAV, KEY_MENU, 0x07},      {KM_NAV, KEY_ENTER, 0x04},   {KM_LINES_AB, KEY_ENTER, 0x0E},
        {KM_LINES_CD, KEY_ENTER, 0x0F}, {KM_LINES_X, KEY_UP, 0xFF},  {KM_LINES_X, KEY_ENTER, 0x10},
        {KM_ENTER_HOME, KEY_ENTER, 0x0B}, {KM_KEYS_OFF, KEY_ENTER, 0xFF}, {KM_KEYPAD_TEST, KEY_INFO, 0x15},
        {KM_USB_PROMPT, KEY_UP, 0x20}, {KM_ENTER_RESUME, KEY_ENTER, 0x3E}, {KM_ENTER_ONLY, KEY_MENU, 0xFF},
        // Held, release and ESC codes pass unchanged in every mode.
        {KM_KEYS_OFF, KEY_ESC, 0xAC},  {KM_MAIN, 0x83, 0x83},       {KM_NAV, 0x45, 0x45},
        {200, KEY_MENU, 0xFF},         // a mode beyond the table disables the key
    };
    for (const Case& c : cases) {
        evq_reset();
        key_post_event(c.mode, c.code);
        ASSERT_TRUE(evq_pending());
        EXPECT_EQ(evq_pop(), c.event) << "mode " << int(c.mode) << " code " << int(c.code);
    }
}

namespace {
class BacklightTest : public FwTest {};
}

TEST_F(BacklightTest, ModesFollowKeysAndInactivity)
{
    struct Case { uint8_t mode; uint8_t after_key; uint8_t after_timeout; uint8_t after_pass; } cases[] = {
        {0, 1, 1, 1},
        {1, 0, 0, 0},
        {2, 1, 0, 0},  // dimmed after the time-out until the next key
    };
    for (const Case& c : cases) {
        backlight_mode = c.mode;
        bl_on_key();
        EXPECT_EQ(lcd_backlight_on.load(), c.after_key) << int(c.mode);
        bl_timeout();
        EXPECT_EQ(lcd_backlight_on.load(), c.after_timeout) << int(c.mode);
        bl_apply_mode();
        EXPECT_EQ(lcd_backlight_on.load(), c.after_pass) << int(c.mode);
    }
}

TEST_F(BacklightTest, StoredModeIsRepairedOnLoad)
{
    ee_open_or_create();
    int st = -1;
    backlight_mode = 2;
    bl_store(st);
    EXPECT_EQ(st, 0);
    backlight_mode = 0;
    bl_load(st);
    EXPECT_EQ(backlight_mode, 2);

    ee_write_u8(EE_BACKLIGHT_MODE, 7, st);
    bl_load(st);
    EXPECT_EQ(backlight_mode, 0);

    backlight_mode = 1;
    bl_set_default(st);
    EXPECT_EQ(backlight_mode, 0);
    EXPECT_EQ(hx::read_image()[EE_BACKLIGHT_MODE], 0);
}

TEST_F(BacklightTest, DimsAfter240sWithoutAKeyInAutoMode)
{
    hx::boot(true);
    backlight_mode = 2;
    hx::press(KEY_UP);
    EXPECT_EQ(lcd_backlight_on.load(), 1);
    hx::advance_ms(238 * 1000);
    EXPECT_EQ(lcd_backlight_on.load(), 1);
    hx::advance_ms(4 * 1000);
    EXPECT_EQ(lcd_backlight_on.load(), 0);
    hx::press(KEY_UP);
    EXPECT_EQ(lcd_backlight_on.load(), 1);
}
