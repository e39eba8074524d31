// The MENU and INFO menus through the keys: every menu walked both ways with
// its skips and wrap, the memo of the last item, leaving by the top arrow,
// the locks and the password continuation, the items that depend on the
// sensor, and "PID A/M" edited in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "outputs/pid.h"
#include "ui/menu.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "settings/cfg_sensor.h"

namespace {

uint8_t& t_detected_b = cfg_detected_type[1];
uint32_t& t_model_b = cfg_detected_model[1];

// Channel B's configuration and what is detected there.
enum Variant { FACTORY, B_NO_SENSOR, B_PH, B_COND2, B_O2OPT, B_O2OPT_OTHER_MODEL, B_MISMATCH };

struct SetupRow {
    uint8_t active;
    uint8_t configured_b;
    uint8_t detected_b;
    bool same_model;
};

const SetupRow setup_rows[] = {
    {0, 0, 255, true},  // FACTORY: channel A in use, nothing on B
    {1, 0, 255, true},  // B_NO_SENSOR
    {1, 0, 0, true},    // B_PH
    {1, 1, 1, true},    // B_COND2
    {1, 7, 7, true},    // B_O2OPT
    {1, 7, 7, false},   // B_O2OPT_OTHER_MODEL
    {1, 0, 8, true},    // B_MISMATCH: an inductive cell where a pH sensor is configured
};

constexpr int ARROW_X = 138;

class MenuTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        t_detected_b = 255;
        hx::boot(true);
        hx::passes(2);
        drain();
    }

    static void drain()
    {
        while (evq_pending())
            evq_pop();
        hx::take_posted();
    }

    static void apply(Variant s)
    {
        const SetupRow& r = setup_rows[s];
        channel_cfg.active_channel = r.active;
        hx::prompts_idle();
        channel_cfg.sensor_type[1] = r.configured_b;
        t_detected_b = r.detected_b;
        t_model_b = r.same_model ? sensor_model_id[1] : sensor_model_id[1] + 1;
        cfg_begin_edit();
    }

    static void home()
    {
        key_queue_put(KEY_ESC);
        hx::passes(3);
        ASSERT_EQ(ui_state_depth, 1);
        drain();
    }

    static std::vector<uint8_t> stack()
    {
        return std::vector<uint8_t>(ui_state_stack, ui_state_stack + ui_state_depth);
    }

    // Row 12 shows exactly this item at x 0 (nothing after it before the arrow).
    static bool shows_item(const std::string& text)
    {
        if (hx::find_text(12, text) != 0)
            return false;
        for (int x = 6 * static_cast<int>(text.size()); x < ARROW_X; ++x)
            if (lcd_frame[12 * LCD_WIDTH + x] != 0)
                return false;
        return true;
    }

    static std::string shown_blink()
    {
        return lcd_blink.active ? std::string(lcd_blink.text) : std::string("(none)");
    }

    static bool find_item(const std::string& text)
    {
        for (int n = 0; n < 12; ++n) {
            if (shows_item(text))
                return true;
            hx::press(KEY_UP);
        }
        return shows_item(text);
    }

    static bool posted(const std::vector<uint32_t>& ev, uint32_t code)
    {
        return std::find(ev.begin(), ev.end(), code) != ev.end();
    }

    // The password page accepted the password: the rule pops it and the
    // menu continues. The page engine may not have been able to open.
    static void accept_password()
    {
        if (ui_top_state() != ST_PARAM_PAGE)
            ui_state_stack[ui_state_depth++] = ST_PARAM_PAGE;
        evq_post(EV_PASSWORD_OK);
        hx::passes(2);
    }

    // ENTER on each item of the path in turn, through any password asked.
    static void go(const std::vector<std::string>& path)
    {
        for (const std::string& item : path) {
            ASSERT_TRUE(find_item(item)) << item;
            hx::take_posted();
            hx::press(KEY_ENTER);
            std::vector<uint32_t> ev = hx::take_posted();
            if (posted(ev, EV_PASSWORD_PAGE) || posted(ev, 0xC00002))
                accept_password();
        }
    }
};

struct WalkCase {
    const char* what;
    Variant setup;
    uint8_t root_key;
    std::vector<std::string> path;
    const char* title;
    std::vector<std::string> items;  // one lap as UP shows them, from the opening item
};

}  // namespace

TEST_F(MenuTest, EachMenuWalksBothWaysWithItsSkipsAndWrap)
{
    const std::vector<std::string> diagnostics = {
        "Model/Software Revision", "Digital Input", "Display", "Keypad", "Memory",
        "Set Relays", "Read Relays", "Set Analog Outputs", "Read Analog Outputs"};
    std::vector<std::string> diagnostics_o2 = diagnostics;
    diagnostics_o2.push_back("O2 Optical");

    const WalkCase cases[] = {
        {"MENU", FACTORY, KEY_MENU, {}, "MENU",
         {"Quick Setup", "Configure", "System", "PID Setup", "Service"}},
        {"INFO with channel A in use hides the digital-sensor items", FACTORY, KEY_INFO, {}, "INFO",
         {"Messages", "Calibration Data", "Model/Software Revision"}},
        {"Configure without channel B hides DTK Setup", FACTORY, KEY_MENU, {"Configure"}, "Configure",
         {"Measurement", "Analog Outputs", "Set Points", "Alarm/Clean", "Display", "Hold Outputs"}},
        {"System", FACTORY, KEY_MENU, {"System"}, "System",
         {"Set Language", "USB", "Passwords", "Set/Clear Lockout", "Reset", "Set Date&Time"}},
        {"Service", FACTORY, KEY_MENU, {"Service"}, "Service", {"Diagnostics", "Calibrate", "Tech Service"}},
        {"Measurement with an inductive cell on A", FACTORY, KEY_MENU, {"Configure", "Measurement"},
         "Measurement Setup",
         {"Channel Setup", "Temperature Source", "Resistivity", "Set Averaging", "Concentration Table"}},
        {"Display without channel B hides DTK Sensor Monitoring", FACTORY, KEY_MENU, {"Configure", "Display"},
         "Display Setup", {"Measurement", "Resolution", "Backlight", "Name"}},
        {"Diagnostics without an optical sensor", FACTORY, KEY_MENU, {"Service", "Diagnostics"}, "Diagnostics",
         diagnostics},
        {"Tech Service for a conductivity cell on A", FACTORY, KEY_MENU, {"Service", "Tech Service"},
         "Service Technician", {"Meter Cal Factors", "SI Units Mode"}},
        {"PID Setup", FACTORY, KEY_MENU, {"PID Setup"}, "PID Setup",
         {"PID A/M Manual", "Tune Parameters", "Mode", "PID Display Setup"}},  // the factory mode

        {"INFO with no sensor on channel B", B_NO_SENSOR, KEY_INFO, {}, "INFO",
         {"Messages", "Model/Software Revision"}},
        {"Configure with no sensor on channel B", B_NO_SENSOR, KEY_MENU, {"Configure"}, "Configure",
         {"Measurement", "Analog Outputs", "Set Points", "Alarm/Clean", "Display", "Hold Outputs"}},
        {"Measurement of a pH channel B", B_NO_SENSOR, KEY_MENU, {"Configure", "Measurement"},
         "Measurement Setup", {"Channel Setup", "pH", "Set Averaging"}},
        {"Display with channel B", B_NO_SENSOR, KEY_MENU, {"Configure", "Display"}, "Display Setup",
         {"Measurement", "Resolution", "Backlight", "Name", "DTK Sensor Monitoring"}},

        {"INFO with a pH sensor on B", B_PH, KEY_INFO, {}, "INFO",
         {"Messages", "DTK Sensor Info", "Calibration Data", "DTK Diagnostics", "Model/Software Revision"}},
        {"DTK Diagnostics by the menu flags", B_PH, KEY_INFO, {"DTK Diagnostics"}, "DTK Diagnostics",
         {"ChB Cal History", "ChB Max. Temperature"}},
        {"Configure with a pH sensor on B", B_PH, KEY_MENU, {"Configure"}, "Configure",
         {"Measurement", "Analog Outputs", "Set Points", "Alarm/Clean", "DTK Setup", "Display", "Hold Outputs"}},
        {"DTK Setup of a pH sensor", B_PH, KEY_MENU, {"Configure", "DTK Setup"}, "DTK Setup",
         {"Sensor Monitoring", "CIP Cycle Limit", "SIP Cycle Limit", "AutoClave Cycle Limit",
          "Reset DTK Counter/Timer", "RVW Stress Adjustment"}},
        {"Tech Service for a pH sensor on B", B_PH, KEY_MENU, {"Service", "Tech Service"}, "Service Technician",
         {"Meter Cal Factors", "pH Glass Resistance", "pH Reference Resistance", "SI Units Mode"}},

        {"DTK Setup of a two-electrode cell opens on its first cycle limit", B_COND2, KEY_MENU,
         {"Configure", "DTK Setup"}, "DTK Setup", {"CIP Cycle Limit", "SIP Cycle Limit"}},
        {"Display with a two-electrode cell on B", B_COND2, KEY_MENU, {"Configure", "Display"}, "Display Setup",
         {"Measurement", "Resolution", "Backlight", "Name"}},
        {"Measurement of a conductivity channel B", B_COND2, KEY_MENU, {"Configure", "Measurement"},
         "Measurement Setup", {"Channel Setup", "Resistivity", "Set Averaging", "Concentration Table"}},
        {"Tech Service for a conductivity cell on B", B_COND2, KEY_MENU, {"Service", "Tech Service"},
         "Service Technician", {"Meter Cal Factors", "SI Units Mode"}},

        {"Diagnostics with an optical sensor on B", B_O2OPT, KEY_MENU, {"Service", "Diagnostics"}, "Diagnostics",
         diagnostics_o2},
        {"Measurement of an optical sensor", B_O2OPT, KEY_MENU, {"Configure", "Measurement"}, "Measurement Setup",
         {"Channel Setup", "O2", "O2 Opt sampling rate", "Set Averaging"}},
        {"DTK Setup of an optical sensor", B_O2OPT, KEY_MENU, {"Configure", "DTK Setup"}, "DTK Setup",
         {"Sensor Monitoring", "CIP Cycle Limit", "SIP Cycle Limit", "Reset DTK Counter/Timer"}},
        {"Diagnostics with an optical sensor of another model", B_O2OPT_OTHER_MODEL, KEY_MENU,
         {"Service", "Diagnostics"}, "Diagnostics", diagnostics},
        {"Measurement with an optical sensor of another model", B_O2OPT_OTHER_MODEL, KEY_MENU,
         {"Configure", "Measurement"}, "Measurement Setup", {"Channel Setup", "O2", "Set Averaging"}},

        {"INFO with a mismatched sensor", B_MISMATCH, KEY_INFO, {}, "INFO",
         {"Messages", "Model/Software Revision"}},
        {"Configure with a mismatched sensor", B_MISMATCH, KEY_MENU, {"Configure"}, "Configure",
         {"Measurement", "Analog Outputs", "Set Points", "Alarm/Clean", "Display", "Hold Outputs"}},
    };

    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        home();
        apply(c.setup);
        hx::press(c.root_key);
        go(c.path);
        ASSERT_EQ(hx::find_text(11, c.title), 0);
        EXPECT_EQ(hx::find_text(12, "$"), ARROW_X);
        size_t n = c.items.size();
        ASSERT_TRUE(shows_item(c.items[0])) << shown_blink();
        for (size_t k = 1; k <= n; ++k) {
            hx::press(KEY_UP);
            EXPECT_TRUE(shows_item(c.items[k % n])) << "UP to " << c.items[k % n] << ", shown " << shown_blink();
        }
        for (size_t k = 1; k <= n; ++k) {
            hx::press(KEY_INFO);
            const std::string& want = c.items[(n - k % n) % n];
            EXPECT_TRUE(shows_item(want)) << "INFO to " << want << ", shown " << shown_blink();
        }
        EXPECT_EQ(hx::find_text(11, c.title), 0);
        EXPECT_EQ(ui_key_mode, KM_NAV);
    }
}

TEST_F(MenuTest, TheMemoKeepsTheLastItemOnTheWayUpAndWhenAScreenReturns)
{
    hx::press(KEY_MENU);
    go({"System", "Set/Clear Lockout"});
    EXPECT_EQ(stack(), (std::vector<uint8_t>{ST_MAIN, ST_MENU_TREE, ST_LOCKOUT}));
    EXPECT_EQ(menu_last_id, MN_SYSTEM);

    // The screen returns: the menu shows the item it was left from.
    lcd_fill_bottom_rows(0);
    evq_post(EV_BACK);
    hx::passes(2);
    EXPECT_TRUE(shows_item("Set/Clear Lockout"));
    EXPECT_EQ(hx::find_text(11, "System"), 0);
    EXPECT_EQ(lcd_blink.x, 0);

    // CAL puts the cursor on the arrow, which blinks; UP does nothing there.
    hx::press(KEY_CAL);
    EXPECT_EQ(lcd_blink.x, ARROW_X);
    EXPECT_STREQ(lcd_blink.text, "$");
    hx::press(KEY_UP);
    EXPECT_TRUE(shows_item("Set/Clear Lockout"));

    // Up to MENU, which shows "System" again.
    hx::press(KEY_ENTER);
    EXPECT_EQ(hx::find_text(11, "MENU"), 0);
    EXPECT_TRUE(shows_item("System"));
    EXPECT_EQ(lcd_blink.x, 0);
    EXPECT_EQ(menu_last_id, MN_MAIN);

    // Going down a menu opens it on its first item; coming back up shows
    // the item it was opened from.
    hx::press(KEY_ENTER);
    EXPECT_TRUE(shows_item("Set Language"));
    EXPECT_EQ(menu_last_id, MN_SYSTEM);
    hx::press(KEY_MENU);  // MENU moves the cursor too
    EXPECT_EQ(lcd_blink.x, ARROW_X);
    hx::press(KEY_ENTER);
    EXPECT_TRUE(shows_item("System"));

    home();
    EXPECT_EQ(menu_last_id, 0);
}

TEST_F(MenuTest, TheTopArrowGoesHomeOrAsksToSaveChanges)
{
    struct Case {
        const char* what;
        uint8_t root_key;
        std::vector<std::string> leaf_path;
        EventCode result;
        std::vector<uint8_t> stack_after;
    };
    const Case cases[] = {
        {"nothing entered", KEY_MENU, {}, EV_HOME, {ST_MAIN}},
        {"a configuration screen entered", KEY_MENU, {"System", "Set/Clear Lockout"}, EV_SAVE_CHANGES,
         {ST_MAIN, ST_MENU_TREE, ST_SAVE_CHANGES}},
        {"a service diagnostic entered", KEY_MENU, {"Service", "Diagnostics", "Digital Input"}, EV_HOME,
         {ST_MAIN}},
        {"an information screen entered", KEY_INFO, {"Messages"}, EV_HOME, {ST_MAIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home();
        hx::press(c.root_key);
        go(c.leaf_path);
        if (!c.leaf_path.empty()) {
            evq_post(EV_BACK);
            hx::passes(2);
        }
        // Up level by level: the arrow, then ENTER.
        std::vector<uint32_t> ev;
        for (int level = 0; level < 4 && (ui_top_state() == ST_MENU_TREE || ui_top_state() == ST_INFO_TREE);
             ++level) {
            hx::press(KEY_CAL);
            hx::take_posted();
            hx::press(KEY_ENTER);
            ev = hx::take_posted();
            if (ui_top_state() != ST_MENU_TREE && ui_top_state() != ST_INFO_TREE)
                break;
        }
        EXPECT_TRUE(posted(ev, c.result));
        EXPECT_EQ(stack(), c.stack_after);
    }

    // The INFO tree starts with nothing pending whatever MENU left.
    home();
    hx::press(KEY_MENU);
    go({"System", "Set/Clear Lockout"});
    EXPECT_EQ(menu_changes_pending, 1);
    home();
    hx::press(KEY_INFO);
    EXPECT_EQ(menu_changes_pending, 0);
}

TEST_F(MenuTest, LockedSubmenusAskForThePasswordThenOpen)
{
    struct Case {
        const char* item;
        uint8_t position;
        const char* title;
    };
    const Case cases[] = {
        {"Configure", MENU_LOCK_CONFIGURE, "Configure"},
        {"System", MENU_LOCK_SYSTEM, "System"},
        {"PID Setup", MENU_LOCK_PID_SETUP, "PID Setup"},
        {"Service", MENU_LOCK_SERVICE, "Service"},
    };
    // With the lockout off a submenu asks only when its own flag is set;
    // with the lockout on every one asks.
    for (uint8_t lockout_on : {0, 1}) {
        for (const Case& locked : cases) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.item) + (lockout_on ? " lockout on" : " flag of ") + locked.item);
                home();
                sys_settings.lockout_enabled = lockout_on ? 0 : 1;
                std::memset(sys_settings.menu_lock_flags, 0, sizeof sys_settings.menu_lock_flags);
                if (!lockout_on)
                    sys_settings.menu_lock_flags[locked.position] = 1;
                hx::press(KEY_MENU);
                ASSERT_TRUE(find_item(c.item));
                hx::take_posted();
                hx::press(KEY_ENTER);
                bool asks = lockout_on || c.position == locked.position;
                EXPECT_EQ(posted(hx::take_posted(), EV_PASSWORD_PAGE), asks);
                if (asks) {
                    EXPECT_EQ(hx::find_text(12, "Enter Password"), 0);
                    accept_password();
                }
                EXPECT_EQ(hx::find_text(11, c.title), 0);
                EXPECT_EQ(menu_last_id, menu_node());
                EXPECT_EQ(stack(), (std::vector<uint8_t>{ST_MAIN, ST_MENU_TREE}));
            }
        }
    }
}

TEST_F(MenuTest, LockPositionsCombineTheirFlagWithTheLockout)
{
    struct Case {
        uint8_t lockout_enabled;  // 0 "Yes": the lockout is on
        uint8_t flag;
        bool free;
        bool needs_pw;
    };
    const Case cases[] = {
        {1, 0, false, false},
        {1, 1, false, true},
        {0, 0, true, true},
        {0, 1, false, true},
    };
    for (const Case& c : cases) {
        sys_settings.lockout_enabled = c.lockout_enabled;
        for (uint8_t p = 0; p < MENU_LOCKS; ++p) {
            std::memset(sys_settings.menu_lock_flags, 1 - c.flag, sizeof sys_settings.menu_lock_flags);
            sys_settings.menu_lock_flags[p] = c.flag;
            EXPECT_EQ(menu_lock_free(p), c.free) << int(c.lockout_enabled) << int(c.flag) << int(p);
            EXPECT_EQ(menu_item_needs_pw(p), c.needs_pw) << int(c.lockout_enabled) << int(c.flag) << int(p);
        }
        // There is no seventh lock.
        EXPECT_FALSE(menu_lock_free(MENU_LOCKS));
        EXPECT_FALSE(menu_item_needs_pw(MENU_LOCKS));
    }

    // The CAL key asks for the password with the lockout on.
    home();
    std::memset(sys_settings.menu_lock_flags, 0, sizeof sys_settings.menu_lock_flags);
    sys_settings.lockout_enabled = 0;
    hx::press(KEY_CAL);
    EXPECT_EQ(ui_menu_origin, 1u);
    EXPECT_EQ(ui_page_code, EV_PASSWORD_PAGE);
}

TEST_F(MenuTest, TechServiceAlwaysGoesThroughTheServiceAccessPage)
{
    hx::press(KEY_MENU);
    go({"Service"});
    ASSERT_TRUE(find_item("Tech Service"));
    hx::take_posted();
    hx::press(KEY_ENTER);
    EXPECT_TRUE(posted(hx::take_posted(), 0xC00002));
    EXPECT_EQ(hx::find_text(11, "Service"), 0);
    accept_password();
    EXPECT_EQ(hx::find_text(11, "Service Technician"), 0);
    EXPECT_EQ(menu_last_id, MN_TECH_SERVICE);
}

TEST_F(MenuTest, CompensationItemFollowsTheEditedSensorType)
{
    struct Case {
        Variant setup;
        const char* text;
        EventCode code;
    };
    const Case cases[] = {
        {FACTORY, "Resistivity", 0xB00000},
        {B_NO_SENSOR, "pH", 0xB00001},
        {B_O2OPT, "O2", 0xB00002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        home();
        apply(c.setup);
        hx::press(KEY_MENU);
        go({"Configure", "Measurement"});
        ASSERT_TRUE(find_item(c.text));
        EXPECT_EQ(menu_item(), 2);
        hx::take_posted();
        hx::press(KEY_ENTER);
        EXPECT_TRUE(posted(hx::take_posted(), c.code));
        EXPECT_EQ(menu_changes_pending, 1);
    }
}

TEST_F(MenuTest, PidAutoManualIsEditedInsideTheList)
{
    // The item carries the mode of the PID edit copy; the factory setup is
    // Manual.
    hx::press(KEY_MENU);
    go({"PID Setup"});
    EXPECT_TRUE(shows_item("PID A/M Manual"));
    EXPECT_EQ(hx::find_text(12, "Manual"), 48);
    EXPECT_STREQ(lcd_blink.text, "PID A/M Manual");

    // CAL: the value field, where UP and INFO toggle the mode.
    hx::press(KEY_CAL);
    EXPECT_EQ(lcd_blink.x, 48);
    EXPECT_STREQ(lcd_blink.text, "Manual");
    hx::press(KEY_UP);
    EXPECT_EQ(pid_edit.control_mode, PID_AUTO);
    EXPECT_EQ(hx::find_text(12, "Auto"), 48);
    EXPECT_STREQ(lcd_blink.text, "Auto");
    hx::press(KEY_INFO);
    EXPECT_EQ(pid_edit.control_mode, PID_MANUAL);
    hx::press(KEY_UP);
    EXPECT_EQ(pid_config.control_mode, PID_MANUAL);  // the live setup waits for the save

    // The focus cycles item, value, arrow with CAL and back with MENU.
    hx::press(KEY_CAL);
    EXPECT_EQ(lcd_blink.x, ARROW_X);
    hx::press(KEY_CAL);
    EXPECT_EQ(lcd_blink.x, 0);
    hx::press(KEY_MENU);
    EXPECT_EQ(lcd_blink.x, ARROW_X);
    hx::press(KEY_MENU);
    EXPECT_EQ(lcd_blink.x, 48);

    // ENTER asks "Save Changes".
    hx::take_posted();
    hx::press(KEY_ENTER);
    EXPECT_TRUE(posted(hx::take_posted(), EV_SAVE_CHANGES));
    EXPECT_EQ(stack(), (std::vector<uint8_t>{ST_MAIN, ST_MENU_TREE, ST_SAVE_CHANGES}));
}
