// The service screens through the keys: the memory test's check, Set/Clear
// Lockout's passwords and stored byte, the keypad test, the revision pages,
// the relay and analog-output read-back, the optical-oxygen list, the
// display test's timeout and the Quick Setup notice's way on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/option_screens.h"
#include "fw_test.h"
#include "hw/hw_out.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/tmr.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "ui/diag.h"
#include "ui/menu.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "ui/ui_rule.h"

namespace {

// The x at which the Quick Setup notice's blinking text sits once the cursor has left its first
// field.
constexpr int ARROW_X = 138;

// Each test calls boot() itself instead of having SetUp do it, so a test can first prepare what
// the device will find, as the one that puts a folder in place of the file does.
class DiagTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
    }

    static void boot()
    {
        hx::boot();
        hx::advance_ms(3000);
    }

    // find_text gives the x where the text starts, so 0 means the item begins at the left edge of
    // row 12. Only the start is compared, so a longer item beginning with the same words matches
    // too.
    static bool shows_item(const std::string& text) { return hx::find_text(12, text) == 0; }

    // Steps the menu with UP until the item stands on row 12 and leaves it there, ready for ENTER.
    // It looks before each of the 12 presses and once after the last, so 13 positions are tried.
    static bool find_item(const std::string& text)
    {
        for (int n = 0; n < 12; ++n) {
            if (shows_item(text))
                return true;
            hx::press(KEY_UP);
        }
        return shows_item(text);
    }

    // MENU, then ENTER on each item of the path; a password page asked on
    // the way is given the factory password 00000.
    static void go(const std::vector<std::string>& path)
    {
        // ASSERT_TRUE ends only this helper, not the calling test, so callers check ui_top_state()
        // afterwards to see that they arrived.
        hx::press(KEY_MENU);
        for (const std::string& item : path) {
            ASSERT_TRUE(find_item(item)) << item << " / " << hx::row_text(11) << " / " << hx::row_text(12) << " state " << int(ui_top_state());
            hx::press(KEY_ENTER);
            // The last item is exempt: if its own screen is a parameter page, that page is left
            // open for the test instead of being confirmed.
            if (ui_top_state() == ST_PARAM_PAGE && path.back() != item)
                hx::press(KEY_ENTER);  // the password page's five zeros
        }
    }

    // The five digits of the lockout screen, entered by UP presses.
    static void type_password(const char* digits)
    {
        // Counts up from zero, so every digit must stand at 0 and the cursor on the first one. The
        // fifth CAL press moves past the last digit to the arrow, where UP switches between Yes
        // and No.
        for (int i = 0; i < 5; ++i) {
            for (int n = 0; n < digits[i] - '0'; ++n)
                hx::press(KEY_UP);
            hx::press(KEY_CAL);  // right: the next digit
        }
    }

    // Reads through the ee service and not from sys_settings, so a test can tell a stored setting
    // from one changed only in RAM.
    static uint8_t image_byte(uint32_t offset)
    {
        uint8_t b = 0;
        int status = 0;
        ee_read_bytes(offset, &b, 1, status);
        return b;
    }
};

TEST_F(DiagTest, MemoryTestPassesOnASoundImageOnly)
{
    struct Case {
        const char* what;
        void (*spoil)();
        const char* shown;
    };
    const Case cases[] = {
        {"sound image", [] {}, "Memory Test Passed"},
        {"markers overwritten", [] {
             // Opening with in and out keeps the existing content and does not create a file, so
             // this case must run before the one that removes it. Only bytes 2 and 3 change and
             // the length stays the same.
             std::fstream f(EE_FILE_NAME, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(2);
             f.write("XX", 2);
         }, "Memory Test FAILED"},
        {"file longer than an image", [] {
             // Append mode adds one byte at the end. The stream closes as the lambda returns, so
             // the byte is in the file before the menu is opened.
             std::ofstream f(EE_FILE_NAME, std::ios::app | std::ios::binary);
             f.write("z", 1);
         }, "Memory Test FAILED"},
        {"file removed", [] { std::remove(EE_FILE_NAME); }, "Memory Test FAILED"},
    };
    boot();
    // All cases share one boot and the loop does not restore the file between them, so the sound
    // image has to come first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        go({"Service", "Diagnostics", "Memory"});
        EXPECT_EQ(ui_top_state(), ST_MEMORY_TEST);
        EXPECT_EQ(hx::find_text(11, c.shown), 0);
        EXPECT_TRUE(hx::row_has_text(12, "Press ENTER to Continue"));
        // Returning to the main screen matters to the next case too, as go() starts from there
        // with MENU.
        hx::press(KEY_ENTER);
        EXPECT_EQ(ui_top_state(), ST_MAIN);
    }
}

TEST_F(DiagTest, MemoryTestFailsWhileTheDeviceRunsWithoutAFile)
{
    // Must come before boot(), so that the device already finds the name taken when it starts. The
    // ASSERT below confirms that it then runs from memory.
    std::filesystem::create_directory(EE_FILE_NAME);  // the name taken by a folder
    boot();
    ASSERT_TRUE(ee_in_memory());
    hx::advance_ms(5000);
    go({"Service", "Diagnostics", "Memory"});
    EXPECT_EQ(hx::find_text(11, "Memory Test FAILED"), 0);
}

TEST_F(DiagTest, LockoutTakesOnlyAValidPasswordAndStoresItsChoice)
{
    boot();
    ASSERT_EQ(sys_settings.lockout_enabled, 1);
    // A wrong password: "Invalid Password", the screen stays and the setting
    // is kept.
    go({"System", "Set/Clear Lockout"});
    ASSERT_EQ(ui_top_state(), ST_LOCKOUT);
    EXPECT_TRUE(hx::row_has_text(11, "Password =00000") || hx::row_has_text(11, "Password = 00000") ||
                hx::row_has_text(11, "00000"));
    type_password("12345");
    hx::press(KEY_UP);  // "No"
    hx::press(KEY_ENTER);
    EXPECT_TRUE(hx::row_has_text(11, "Invalid Password"));
    // The choice was already switched to "No", so a value of 1 here shows that the wrong password
    // kept it out of the edit copy.
    EXPECT_EQ(sys_settings_edit.lockout_enabled, 1);
    hx::press(KEY_ENTER);  // back on the screen, at its arrow
    EXPECT_EQ(ui_top_state(), ST_LOCKOUT);
    EXPECT_EQ(diag.lockout_cursor, DIAG_LOCKOUT_ARROW);

    // The master password (factory code 4861) on the digits: "Save Changes",
    // "Yes & Exit" stores the lockout byte.
    hx::press(KEY_CAL);  // arrow -> digit 0
    // Relies on the rejected digits having returned to zero. The leading 0 sends no UP press, so a
    // 1 left over from 12345 would stay in the first place.
    type_password("04861");
    hx::press(KEY_UP);  // Yes -> No
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    // Three copies are told apart here: the edit copy already holds 0, while the stored byte keeps
    // 1 until the save is confirmed. The live setting is checked after that.
    EXPECT_EQ(sys_settings_edit.lockout_enabled, 0);
    EXPECT_EQ(image_byte(CFG_SYSTEM_EE_LOCKOUT), 1);  // not before "Yes"
    hx::press(KEY_ENTER);  // "Yes & Exit"
    hx::advance_ms(2000);
    EXPECT_EQ(sys_settings.lockout_enabled, 0);
    EXPECT_EQ(image_byte(CFG_SYSTEM_EE_LOCKOUT), 0);

    // The factory administrator password 00000 turns it back on.
    go({"System", "Set/Clear Lockout"});
    // The choice counts the other way round from the setting: choice 1 is "No" and goes with
    // lockout_enabled 0.
    EXPECT_EQ(diag.lockout_choice, 1);  // "No" as stored
    // The digits already stand at 00000, so five CAL presses only carry the cursor across them to
    // the arrow.
    for (int i = 0; i < 5; ++i)
        hx::press(KEY_CAL);
    hx::press(KEY_UP);  // -> Yes
    // The first ENTER accepts the password and opens "Save Changes", the second takes "Yes &
    // Exit".
    hx::press(KEY_ENTER);
    hx::press(KEY_ENTER);
    EXPECT_EQ(image_byte(CFG_SYSTEM_EE_LOCKOUT), 1);
}

TEST_F(DiagTest, KeypadTestNamesEachKeyAndIgnoresHeldCodes)
{
    boot();
    go({"Service", "Diagnostics", "Keypad"});
    ASSERT_EQ(ui_top_state(), ST_KEYPAD_TEST);
    EXPECT_EQ(ui_key_mode, KM_KEYPAD_TEST);
    // Characters are 6 pixels wide. "Key pressed =" has 13, giving 78, and the opening bracket
    // adds 6, so the name starts at x 84.
    const int name_x = 6 * static_cast<int>(std::string("Key pressed =").size()) + 6;
    EXPECT_EQ(hx::find_text(11, "Key pressed =("), 0);
    EXPECT_EQ(std::string(lcd_blink.text), "None");
    EXPECT_EQ(lcd_blink.x, name_x);
    const struct {
        uint8_t key;
        const char* name;
    } keys[] = {{KEY_MENU, "MENU"}, {KEY_CAL, "CAL"}, {KEY_UP, "UP"}, {KEY_INFO, "INFO"}};
    for (const auto& k : keys) {
        hx::press(k.key);
        EXPECT_EQ(std::string(lcd_blink.text), k.name);
        EXPECT_EQ(hx::find_text(11, k.name), name_x);
        EXPECT_EQ(ui_top_state(), ST_KEYPAD_TEST);
    }
    // A key held into auto-repeat queues held and release codes only.
    hx::press(KEY_MENU, 2000);
    EXPECT_EQ(std::string(lcd_blink.text), "INFO");
    EXPECT_EQ(ui_top_state(), ST_KEYPAD_TEST);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
}

TEST_F(DiagTest, RevisionPagesWithAndWithoutADigitalSensor)
{
    boot();
    int status = 0;
    // Both arrays mix printable and unprintable bytes. 0x01, 0x7F and 0xFF each show as '0' while
    // the space stays, which gives "120A0Z 0"; in the serial number 0x00 and 0x80 turn to '0',
    // giving "S0042090~x".
    const uint8_t pn[8] = {'1', '2', 0x01, 'A', 0x7F, 'Z', ' ', 0xFF};
    ee_write_bytes(110, pn, 8, status);
    const uint8_t sn[10] = {'S', '0', '0', '4', '2', 0x00, '9', 0x80, '~', 'x'};
    ee_write_bytes(90, sn, 10, status);
    ASSERT_EQ(status, 0);

    struct Case {
        uint8_t detected;
        // Each list ends with page 0 again to prove the wrap: two UP presses bring it back for
        // types 255 and 14, three for type 0, which adds the sensor page.
        std::vector<std::string> pages;  // row 11 of each page, from page 0 by UP
    };
    const Case cases[] = {
        {255, {"PN 120A0Z 0", "Master:", "PN 120A0Z 0"}},
        {14, {"PN 120A0Z 0", "Master:", "PN 120A0Z 0"}},  // unsupported type
        {0, {"PN 120A0Z 0", "Master:", "Sensor FW:V_1.00", "PN 120A0Z 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detected);
        cfg_set_detected_type(CH_B, c.detected);
        hx::press(KEY_INFO);
        ASSERT_TRUE(find_item("Model/Software Revision"));
        hx::press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_REVISION);
        // x 72 is column 12, one blank after the 11 characters of "PN 120A0Z 0".
        EXPECT_EQ(hx::find_text(11, "K720/1 C_Ind"), 72);
        EXPECT_EQ(hx::find_text(12, "SN S0042090~x"), 0);
        for (size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(hx::find_text(11, c.pages[i]), 0) << i << ": " << hx::row_text(11);
            if (c.pages[i] == "Master:") {
                EXPECT_EQ(hx::find_text(11, "V_1.2.00"), 42);
                EXPECT_EQ(hx::find_text(12, "V_1.0.01"), 42);
            }
            hx::press(KEY_UP);
        }
        // Cleared so that ENTER ends on the main screen, from which the next case opens the INFO
        // menu.
        menu_changes_pending = 0;
        hx::press(KEY_ENTER);
        EXPECT_EQ(ui_top_state(), ST_MAIN);
    }
}

TEST_F(DiagTest, ReadRelaysShowsTheCoilsOnTwoPages)
{
    boot();
    go({"Service", "Diagnostics", "Read Relays"});
    ASSERT_EQ(ui_top_state(), ST_READ_RELAYS);
    // Expected positions come from the screen's own table. Dividing an x by 6 turns it into a
    // character index in the row text.
    const OptionScreen& p1 = option_screens[16];
    // The inverted alarm relay 2 is energised at rest.
    EXPECT_EQ(hx::find_text(11, "Relay1 ="), p1.label_x[0][0]);
    EXPECT_EQ(hx::row_text(11).substr(p1.value_x[0][1] / 6, 1), "1");
    EXPECT_EQ(hx::row_text(11).substr(p1.value_x[0][0] / 6, 1), "0");
    // Index 3 is the fourth relay, shown on row 12. The handler is called directly, and its -1
    // means that the event leads to no other screen.
    relay_state[3].store(1);  // every event redraws the coils
    EXPECT_EQ(diag_relays_key(EV_TICK), -1);
    EXPECT_EQ(hx::row_text(12).substr(p1.value_x[0][3] / 6, 1), "1");
    // The first ENTER only turns to the second page within the same state; the second one leaves.
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_READ_RELAYS);
    EXPECT_EQ(hx::find_text(12, "Relay5 ="), option_screens[17].label_x[0][2]);
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
}

TEST_F(DiagTest, ReadAnalogOutputsChoosesEachOutput)
{
    boot();
    go({"Service", "Diagnostics", "Read Analog Outputs"});
    ASSERT_EQ(ui_top_state(), ST_READ_AOUTS);
    // "Analog out" is 10 characters and a blank follows, so the number is at x 66. "1 = " takes
    // four more, which puts the value at x 90 and, after its five characters, "mA" at x 120.
    const int number_x = 6 * 10 + 6;  // after "Analog out "
    const int value_x = number_x + 24;
    auto shown_value = [&](int row) { return hx::row_text(row).substr(value_x / 6, 5); };
    auto want_value = [](int output) {
        char t[16];
        std::snprintf(t, sizeof t, "%5.2f", static_cast<double>(ao_current_ma[output].load()));
        return std::string(t);
    };
    // The selected number blinks, so it is drawn in its visible phase first; otherwise the row
    // text could lack it.
    lcd_blink_draw(0);  // the blinking number shown
    EXPECT_EQ(hx::find_text(11, "Analog out 1 ="), 0) << hx::row_text(11);
    EXPECT_EQ(hx::find_text(12, "Analog out 2 ="), 0) << hx::row_text(12);
    EXPECT_EQ(hx::find_text(11, "mA"), value_x + 30);
    EXPECT_EQ(shown_value(11), want_value(0));
    EXPECT_EQ(shown_value(12), want_value(1));
    // Row 11 through outputs 2, 3, 4 and back to 1 (3 and 4 are off at the
    // factory: 0.00); row 12 down from 2 to 1.
    for (int o : {1, 2, 3, 0}) {
        hx::press(KEY_UP);
        EXPECT_EQ(hx::row_text(11).substr(number_x / 6, 1), std::to_string(o + 1));
        EXPECT_EQ(shown_value(11), want_value(o));
    }
    EXPECT_EQ(shown_value(11 + 0).substr(0, 5), want_value(0));
    EXPECT_EQ(want_value(2), " 0.00");
    hx::press(KEY_CAL);  // right: row 12's number
    hx::press(KEY_INFO);  // down
    EXPECT_EQ(hx::row_text(12).substr(number_x / 6, 1), "1");
    EXPECT_EQ(shown_value(12), want_value(0));
    // The values follow the outputs with each second.
    ao_current_ma[0].store(9.5f);
    EXPECT_EQ(diag_aout_read_key(EV_TICK), -1);
    EXPECT_EQ(shown_value(12), " 9.50");
    hx::press(KEY_ENTER);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
}

TEST_F(DiagTest, OpticalOxygenListWrapsBothWays)
{
    boot();
    cfg_set_detected_type(CH_B, 7);
    // The state is pushed by hand instead of being reached through the menu, so its enter function
    // must be called by hand too. With the state on the stack, the key presses below reach this
    // screen.
    ui_state_stack[ui_state_depth++] = ST_O2_OPTICAL_DIAG;
    diag_o2opt_enter();
    EXPECT_EQ(hx::find_text(12, "Temperature bad"), 0);
    hx::press(KEY_MENU);  // left: the arrow
    EXPECT_EQ(diag.o2opt_cursor, 1);
    hx::press(KEY_UP);  // on the arrow: no step
    EXPECT_EQ(diag.o2opt_entry, 0);
    hx::press(KEY_CAL);
    // The list has 25 entries, 0 to 24, so the first step down wraps from 0 to 24 and the other 23
    // lead to 1. One pass follows each event.
    for (int i = 0; i < 24; ++i) {
        evq_post(EV_DOWN);
        hx::passes(1);
    }
    EXPECT_EQ(diag.o2opt_entry, 1);  // 24 back from 0 is entry 1
    // Two more steps go from 1 to 0 and then wrap to 24; the UP press below wraps from 24 to 0.
    evq_post(EV_DOWN);
    evq_post(EV_DOWN);
    hx::passes(4);
    EXPECT_EQ(diag.o2opt_entry, 24);
    EXPECT_EQ(hx::find_text(12, "Tboard = 12 @C"), 0);
    hx::press(KEY_UP);
    EXPECT_EQ(hx::find_text(12, "Temperature bad"), 0);
}

TEST_F(DiagTest, DisplayTestReturnsHomeAfterFifteenSeconds)
{
    boot();
    go({"Service", "Diagnostics", "Display"});
    ASSERT_EQ(ui_top_state(), ST_DISPLAY_TEST);
    EXPECT_EQ(lcd_frame[11 * LCD_WIDTH + 0], 0xFF);
    EXPECT_TRUE(tmr_is_running(TMR_RETURN));
    // The checks at 14 and 16 seconds enclose the 15-second timeout, leaving a second of slack on
    // either side.
    hx::advance_ms(14000);
    EXPECT_EQ(ui_top_state(), ST_DISPLAY_TEST);
    hx::advance_ms(2000);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
}

TEST_F(DiagTest, QuickSetupNoticeLeadsOnThroughTheConfigureLock)
{
    struct Case {
        uint8_t lock_flag;
        uint8_t lockout;
        uint32_t expected;
    };
    // The notice leads straight on only with the lock flag clear and lockout enabled. Either a set
    // flag or a disabled lockout brings the password page first.
    const Case cases[] = {
        {0, 1, 0x102C},
        {1, 1, EV_PASSWORD_PAGE},
        {0, 0, EV_PASSWORD_PAGE},  // free for the operator password
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock_flag);
        boot();
        // Set after boot(), which runs anew for each case, so that starting up cannot replace the
        // values under test.
        sys_settings.menu_lock_flags[MENU_LOCK_CONFIGURE] = c.lock_flag;
        sys_settings.lockout_enabled = c.lockout;
        diag_qsetup_notice_enter(0);
        EXPECT_EQ(hx::find_text(11, "Do not use after"), 0);
        EXPECT_EQ(hx::find_text(12, "configuration"), 0);
        EXPECT_EQ(std::string(lcd_blink.text), "D");
        // The meaning of ENTER depends on the cursor: on the blinking "D" it leads on, and after
        // EV_NEXT_FIELD has moved to the arrow it goes back.
        EXPECT_EQ(diag_qsetup_notice_key(EV_ENTER), static_cast<int32_t>(c.expected));
        EXPECT_EQ(diag_qsetup_notice_key(EV_NEXT_FIELD), -1);
        EXPECT_EQ(lcd_blink.x, ARROW_X);
        EXPECT_EQ(diag_qsetup_notice_key(EV_ENTER), static_cast<int32_t>(EV_BACK));
    }
}

TEST(DiagPrintable, BytesOutsidePrintableAsciiShowAsZero)
{
    // The values sit on both edges of the printable range: 0x20 and 0x7E are kept, their
    // neighbours 0x1F and 0x7F become '0'. The output needs a seventh byte for the terminator that
    // EXPECT_STREQ relies on.
    const uint8_t in[6] = {0x1F, 0x20, 0x7E, 0x7F, 0xFF, 'k'};
    char out[7];
    diag_printable(in, 6, out);
    EXPECT_STREQ(out, "0 ~00k");
}

}  // namespace
