// The CAL menu by keys: its fields with factory defaults and with channel B
// active, the unlock lock, the skips and the wrap of UP and INFO, the code
// ENTER gives for each target, the service menu's variant, sensor types
// without calibration items, the choice kept on a return, the inactivity
// timeout while the menu is open, and the buffer prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fw_test.h"
#include "measure/acq.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "settings/cfg_sensor.h"

namespace {

using Stack = std::vector<uint8_t>;

// The code by the menu's construction: 0x100000 + channel x 0x1000, OR
// kind << 8, OR first << 4, OR the type value.
uint32_t menu_code(uint32_t channel, uint32_t kind, uint32_t first, uint32_t value)
{
    return (0x100000 + channel * 0x1000) | kind << 8 | first << 4 | value;
}

// Row 12 with the page arrow at its end (column 138).
std::string with_arrow(const std::string& text)
{
    return text + std::string(23 - text.size(), ' ') + "$";
}

class CalMenuTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(2);
        hx::take_posted();
    }

    static Stack stack()
    {
        return Stack(ui_state_stack, ui_state_stack + ui_state_depth);
    }

    static void press(uint8_t key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            hx::press(key);
    }

    static void esc()
    {
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }

    // Opens the menu by CAL, steps the first field and the item field by UP,
    // presses ENTER and returns the codes posted besides the keys.
    static std::vector<uint32_t> choose(int first_ups, int item_ups)
    {
        esc();
        press(KEY_CAL);
        if (cal_menu.cursor == CAL_CURSOR_FIRST)
            press(KEY_UP, first_ups);
        if (item_ups > 0) {
            if (cal_menu.cursor == CAL_CURSOR_FIRST)
                press(KEY_CAL);
            press(KEY_UP, item_ups);
        }
        hx::take_posted();
        press(KEY_ENTER);
        std::vector<uint32_t> codes;
        for (uint32_t e : hx::take_posted())
            if (e >= EV_CAL_CODE_BASE)
                codes.push_back(e);
        return codes;
    }

    static bool blinking(int row, int x, const std::string& text)
    {
        return lcd_blink.active && lcd_blink.row == row && lcd_blink.x == x && text == lcd_blink.text;
    }
};

}  // namespace

// Factory defaults: channel A with its inductive cell, "Unlock Calibration"
// No: the target is locked on "Sensor" and the cursor goes between the item
// and the page arrow; UP and INFO wrap over the cell's four items; each item
// gives its code.
TEST_F(CalMenuTest, FactoryDefaultsOnChannelA)
{
    ASSERT_EQ(sys_settings.cal_unlock, 1);
    press(KEY_CAL);
    EXPECT_EQ(stack(), (Stack{0, 1}));
    EXPECT_EQ(hx::row_text(11), "Calibrate Sensor");
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel A Conductivity"));
    EXPECT_EQ(hx::find_text(11, "Sensor"), 60);
    EXPECT_TRUE(blinking(12, 60, "Conductivity"));
    EXPECT_EQ(cal_code, 0x100003u);  // the inductive cell's default
    EXPECT_EQ(ui_key_mode, KM_NAV);

    const char* items[] = {"Temperature", "Edit", "Verify", "Conductivity"};
    for (const char* item : items) {
        press(KEY_UP);
        EXPECT_EQ(hx::find_text(12, item), 60) << item;
        EXPECT_TRUE(blinking(12, 60, item));
    }
    press(KEY_INFO);
    EXPECT_TRUE(hx::row_has_text(12, "Verify"));

    // The locked target never takes the cursor.
    press(KEY_CAL);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);
    EXPECT_TRUE(blinking(12, 138, "$"));
    press(KEY_UP);  // nothing to step on the arrow
    EXPECT_TRUE(hx::row_has_text(12, "Verify"));
    press(KEY_CAL);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ITEM);
    press(KEY_MENU);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);
    press(KEY_MENU);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ITEM);

    struct Case {
        int ups;
        uint32_t value;  // type value of the item
    } cases[] = {{0, 2}, {1, 1}, {2, 6}, {3, 7}, {4, 2}};
    for (const Case& c : cases) {
        std::vector<uint32_t> codes = choose(0, c.ups);
        EXPECT_EQ(codes, (std::vector<uint32_t>{menu_code(0, 0, 0, c.value)})) << c.ups;
    }

    // ENTER on the page arrow goes back to the measurement screen and ends
    // the selection.
    esc();
    press(KEY_CAL);
    press(KEY_CAL);
    cal_hold_channel = 0;
    press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(cal_hold_channel, uint32_t{CH_NONE});
    EXPECT_EQ(cal_menu_open, 0);
}

// "Unlock Calibration" Yes: the target is a field of its own; CAL offers
// Sensor, Meter and Analog (no Unlock), the meter items of channel A are
// the three ranges and the temperature; the cursor cycles target, item,
// arrow.
TEST_F(CalMenuTest, UnlockedTargetsMeterSkipsAndCodes)
{
    sys_settings.cal_unlock = 0;
    press(KEY_CAL);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_FIRST);
    EXPECT_TRUE(blinking(11, 60, "Sensor"));
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel A Conductivity"));

    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "Calibrate Meter");
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel A Resistance 1"));
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "Calibrate Analog");
    EXPECT_EQ(hx::row_text(12), with_arrow("Analog Output 1"));
    EXPECT_EQ(hx::find_text(12, "1"), 84);
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "Calibrate Sensor");  // wraps: no Unlock from the CAL key
    press(KEY_INFO);
    EXPECT_EQ(hx::row_text(11), "Calibrate Analog");

    // Cursor: target, item, arrow, target; and back.
    const uint8_t next[] = {CAL_CURSOR_ITEM, CAL_CURSOR_ARROW, CAL_CURSOR_FIRST};
    for (uint8_t c : next) {
        press(KEY_CAL);
        EXPECT_EQ(cal_menu.cursor, c);
    }
    press(KEY_MENU);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);

    // Meter on channel A: Resistance 1 to 3 and Temperature only.
    press(KEY_MENU);
    ASSERT_EQ(cal_menu.cursor, CAL_CURSOR_ITEM);
    press(KEY_MENU);
    press(KEY_INFO);  // Analog -> Meter
    press(KEY_CAL);
    const char* meter[] = {"Resistance 2", "Resistance 3", "Temperature", "Resistance 1"};
    for (const char* m : meter) {
        press(KEY_UP);
        EXPECT_EQ(hx::find_text(12, m), 60) << m;
    }
    press(KEY_INFO);
    EXPECT_TRUE(hx::row_has_text(12, "Temperature"));

    struct Case {
        int first_ups, item_ups;
        uint32_t code;
    } cases[] = {
        {0, 0, menu_code(0, 0, 0, 2)},     // Sensor, Conductivity
        {1, 0, menu_code(0, 0, 1, 0)},     // Meter, Resistance 1
        {1, 2, menu_code(0, 0, 1, 2)},     // Meter, Resistance 3
        {1, 3, menu_code(0, 0, 1, 5)},     // Meter, Temperature
        {2, 0, menu_code(255, 0, 2, 0)},   // Analog output 1
        {2, 3, menu_code(255, 0, 2, 3)},   // Analog output 4
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> codes = choose(c.first_ups, c.item_ups);
        EXPECT_EQ(codes, (std::vector<uint32_t>{c.code})) << c.first_ups << " " << c.item_ups;
    }
    EXPECT_EQ(menu_code(255, 0, 2, 0), CC_AOUT_FIRST);
}

// Channel B active: its sensor's main quantity, ORP for a pH sensor, and
// Verify; Meter is not offered from the CAL key.
TEST_F(CalMenuTest, ChannelBActive)
{
    cfg_set_detected_type(0, 0);
    cfg_set_detected_type(1, 0);
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    ASSERT_EQ(channel_cfg.sensor_type[1], 0);  // pH/ORP
    press(KEY_CAL);
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel B pH"));
    EXPECT_EQ(cal_code, 0x101000u);
    const char* items[] = {"ORP", "Verify", "pH"};
    for (const char* item : items) {
        press(KEY_UP);
        EXPECT_EQ(hx::find_text(12, item), 60) << item;
    }
    press(KEY_INFO);
    EXPECT_TRUE(hx::row_has_text(12, "Verify"));
    EXPECT_EQ(choose(0, 0), (std::vector<uint32_t>{menu_code(1, 0, 0, 0)}));
    EXPECT_EQ(choose(0, 1), (std::vector<uint32_t>{menu_code(1, 0, 0, 29)}));
    EXPECT_EQ(choose(0, 2), (std::vector<uint32_t>{menu_code(1, 0, 0, 7)}));

    // Unlocked: Sensor and Analog only.
    sys_settings.cal_unlock = 0;
    esc();
    press(KEY_CAL);
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "Calibrate Analog");
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "Calibrate Sensor");
    press(KEY_INFO);
    EXPECT_EQ(hx::row_text(11), "Calibrate Analog");
    press(KEY_INFO);
    EXPECT_EQ(hx::row_text(11), "Calibrate Sensor");
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel B pH"));

    // An inductive cell on channel B: Conductivity and Verify.
    channel_cfg.sensor_type[1] = SENSOR_COND_IND;
    sys_settings.cal_unlock = 1;
    esc();
    press(KEY_CAL);
    EXPECT_TRUE(hx::row_has_text(12, "Conductivity"));
    press(KEY_UP);
    EXPECT_TRUE(hx::row_has_text(12, "Verify"));
    press(KEY_UP);
    EXPECT_TRUE(hx::row_has_text(12, "Conductivity"));
    EXPECT_EQ(choose(0, 1), (std::vector<uint32_t>{menu_code(1, 0, 0, 7)}));
}

// Channel A as pH/ORP offers no ORP; as pH/pNa it does.
TEST_F(CalMenuTest, ChannelAPhListHidesOrpForPhOrp)
{
    struct Case {
        uint8_t type;
        std::vector<std::string> items;
    } cases[] = {
        {0, {"mV", "Temperature", "Edit pH", "Edit mV", "Verify", "pH"}},
        {13, {"mV", "Temperature", "Edit pH", "Edit mV", "ORP", "Verify", "pH"}},
    };
    for (const Case& c : cases) {
        channel_cfg.sensor_type[0] = c.type;
        cfg_begin_edit();
        esc();
        press(KEY_CAL);
        EXPECT_TRUE(hx::row_has_text(12, "pH"));
        for (const std::string& item : c.items) {
            press(KEY_UP);
            EXPECT_EQ(hx::find_text(12, item), 60) << int(c.type) << " " << item;
        }
        press(KEY_INFO);
        EXPECT_TRUE(hx::row_has_text(12, "Verify")) << int(c.type);
    }
}

// Service > Calibrate: Meter, Analog and Unlock, from "Resistance 1" of
// channel A; Unlock opens "Unlock Calibration", whose answer is saved
// through "Save Changes" and locks or unlocks the next CAL menu.
TEST_F(CalMenuTest, ServiceCalibrateAndTheUnlockScreen)
{
    ui_state_stack[1] = ST_MENU_TREE;
    ui_state_depth = 2;
    cal_code = 0x100001;  // a previous calibration
    evq_post(MI_SERVICE_BASE + 1);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0, 2, 1}));
    EXPECT_EQ(hx::row_text(11), "Calibrate Meter");
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel A Resistance 1"));
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_FIRST);  // the service menu is never locked
    press(KEY_INFO);
    EXPECT_EQ(hx::row_text(11), "Calibrate Unlock");
    EXPECT_EQ(hx::row_text(12), with_arrow(""));
    press(KEY_UP);
    EXPECT_EQ(hx::row_text(11), "Calibrate Meter");
    press(KEY_UP, 2);
    EXPECT_EQ(hx::row_text(11), "Calibrate Unlock");
    // Unlock has one field: the cursor goes between it and the arrow.
    press(KEY_CAL);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);
    press(KEY_CAL);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_FIRST);

    hx::take_posted();
    press(KEY_ENTER);
    hx::passes(2);
    std::vector<uint32_t> posted = hx::take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), CC_UNLOCK), posted.end());
    EXPECT_EQ(stack(), (Stack{0, 2, 1, ST_OPTION}));
    EXPECT_TRUE(hx::row_has_text(11, "Unlock Calibration"));
    EXPECT_TRUE(hx::row_has_text(11, "No"));
    EXPECT_TRUE(hx::row_has_text(12, "Press ENTER to Continue"));
    press(KEY_UP);
    EXPECT_TRUE(hx::row_has_text(11, "Yes"));
    press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    press(KEY_ENTER);  // "Yes & Exit"
    hx::passes(110);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(sys_settings.cal_unlock, 0);
    EXPECT_EQ(static_cast<uint8_t>(hx::read_image()[CFG_SYSTEM_EE_CAL_UNLOCK]), 0);

    press(KEY_CAL);
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_FIRST);
    EXPECT_TRUE(blinking(11, 60, "Sensor"));

    // With channel B active the service menu offers all ten meter items.
    cfg_set_detected_type(0, 0);
    cfg_set_detected_type(1, 0);
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    esc();
    ui_state_stack[1] = ST_MENU_TREE;
    ui_state_depth = 2;
    evq_post(MI_SERVICE_BASE + 1);
    hx::passes(2);
    press(KEY_CAL);
    press(KEY_UP, 3);
    EXPECT_TRUE(hx::row_has_text(12, "Resistance 4"));
    press(KEY_INFO, 4);
    EXPECT_TRUE(hx::row_has_text(12, "Rr Diagnostic"));
}

// Sensor types without calibration items open "Sensor" on the active
// channel with no item, and ENTER stays; "Auto" (no default code) opens
// its pH list. Nothing is read past the tables.
TEST_F(CalMenuTest, SensorTypesWithoutAListOrADefault)
{
    cfg_set_detected_type(0, 0);
    cfg_set_detected_type(1, 0);
    for (uint8_t ch : {uint8_t{0}, uint8_t{1}}) {
        channel_cfg.active_channel = ch;
        hx::prompts_idle();
        const std::string channel = ch ? "Channel B" : "Channel A";
        for (uint8_t type : {uint8_t{9}, uint8_t{10}, uint8_t{11}, uint8_t{12}, uint8_t{14}}) {
            channel_cfg.sensor_type[ch] = type;
            esc();
            press(KEY_CAL);
            EXPECT_EQ(stack(), (Stack{0, 1}));
            EXPECT_EQ(hx::row_text(11), "Calibrate Sensor") << int(type);
            EXPECT_EQ(hx::row_text(12), with_arrow(channel)) << int(type);
            press(KEY_UP);
            press(KEY_INFO);
            EXPECT_EQ(hx::row_text(12), with_arrow(channel)) << int(type);
            hx::take_posted();
            press(KEY_ENTER);
            hx::passes(2);
            EXPECT_EQ(stack(), (Stack{0, 1})) << int(type);
            for (uint32_t e : hx::take_posted())
                EXPECT_LT(e, EV_CAL_CODE_BASE) << int(type);
        }
        channel_cfg.sensor_type[ch] = 6;  // Auto
        esc();
        press(KEY_CAL);
        EXPECT_EQ(hx::row_text(12), with_arrow(channel + " pH"));
        EXPECT_EQ(choose(0, 0), (std::vector<uint32_t>{menu_code(ch, 0, 0, 0)}));
    }
}

// A CAL press starts from the channel's default; coming back from the
// calibration's next screen keeps the choice.
TEST_F(CalMenuTest, CalStartsFromTheDefaultAReturnKeepsTheChoice)
{
    press(KEY_CAL);
    press(KEY_UP);  // Temperature
    press(KEY_ENTER);
    hx::passes(2);
    ASSERT_EQ(stack(), (Stack{0, 1, ST_OPTION}));
    EXPECT_TRUE(hx::row_has_text(11, "Temperature Calibration"));
    press(KEY_MENU);  // to the arrow
    press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0, 1}));
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel A Temperature"));
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);

    esc();
    press(KEY_CAL);
    EXPECT_EQ(hx::row_text(12), with_arrow("Channel A Conductivity"));
}

// While the CAL menu is open the inactivity time-out posts no EV_HOME; the
// measurement screen closes the menu and the time-out returns.
TEST_F(CalMenuTest, NoInactivityHomeWhileTheMenuIsOpen)
{
    press(KEY_CAL);
    ASSERT_EQ(cal_menu_open, 1);
    hx::take_posted();
    hx::advance_ms(250000);
    std::vector<uint32_t> posted = hx::take_posted();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), EV_HOME), 0);
    EXPECT_EQ(stack(), (Stack{0, 1}));

    esc();
    EXPECT_EQ(cal_menu_open, 0);
    hx::take_posted();
    hx::advance_ms(250000);
    posted = hx::take_posted();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), EV_HOME), 1);
}

// The buffer prompt of a pH calibration: ENTER blinks in every language's
// own place; ENTER on the text opens the point entry, on the arrow goes back.
TEST_F(CalMenuTest, BufferPrompt)
{
    channel_cfg.sensor_type[0] = 0;  // pH/ORP
    cfg_begin_edit();
    press(KEY_CAL);
    press(KEY_ENTER);  // pH: its type screen, two points
    hx::passes(2);
    ASSERT_EQ(hx::row_text(11), "pH  Calibration");
    EXPECT_TRUE(hx::row_has_text(12, "2 point"));
    press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0, 1, ST_OPTION, ST_BUFFER_PROMPT}));
    EXPECT_EQ(hx::row_text(11), "Press ENTER when");
    EXPECT_EQ(hx::row_text(12), with_arrow("Sensor is in Buffer 1"));
    EXPECT_TRUE(blinking(11, 36, "E"));

    press(KEY_CAL);
    EXPECT_EQ(cal_prompt_focus, 1);
    EXPECT_TRUE(blinking(12, 138, "$"));
    press(KEY_MENU);
    EXPECT_EQ(cal_prompt_focus, 0);
    press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0, 1, ST_OPTION, ST_BUFFER_PROMPT, ST_CAL_POINT}));
    esc();

    // In French the word ENTER starts at character 8.
    sys_settings.ui_language = LANG_FRENCH;
    ui_state_stack[1] = ST_CAL_MENU;
    ui_state_stack[2] = ST_OPTION;
    ui_state_depth = 3;
    evq_post(EV_OPEN_BUFFER_PROMPT);
    hx::passes(2);
    EXPECT_TRUE(blinking(11, 48, "E"));
    press(KEY_CAL);
    press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0, 1, ST_OPTION}));  // back to the type screen
}
