// Parameter pages as a user meets them: fields formatted from their values,
// characters stepped through their cycles, the decimal point moved, the
// password pages with their rules, the names and the date and time page,
// and the boxes of refused entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test.h"
#include "outputs/ao.h"
#include "services/acc.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/rtc.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "ui/cpe.h"
#include "ui/menu.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Stack = std::vector<uint8_t>;

Stack stack()
{
    return Stack(ui_state_stack, ui_state_stack + ui_state_depth);
}

std::string text(int field)
{
    return npg_fields[field].text;
}

// One event through the main pass (after any event queued before it, such
// as the one-second tick), and the passes its results take.
void ev(EventCode e, int passes = 1)
{
    evq_post(e);
    for (int i = 0; i < 10 && evq_pending(); ++i)
        hx::passes(1);
    hx::passes(static_cast<uint32_t>(passes));
}

class NpgTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        boot(true);
    }

    static void boot(bool valid_clock)
    {
        hx::boot(valid_clock);
        hx::passes(2);
        while (evq_pending())
            evq_pop();
    }

    // MENU, then the menu item that opens the page.
    static void open(uint32_t code)
    {
        hx::press(KEY_MENU);
        ASSERT_EQ(stack(), (Stack{0, 2}));
        ev(code, 2);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE) << std::hex << code;
    }

    // Types the characters with UP into the field under the cursor, moving
    // right with CAL between them; the cursor ends on the last one.
    static void type(const std::string& chars)
    {
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i > 0)
                ev(EV_NEXT_FIELD);
            ASSERT_GE(npg_cursor, 0);
            ASSERT_LT(npg_cursor, NPG_TEXT_LEN);
            for (int n = 0; n < 80 && npg_fields[npg_field].text[npg_cursor] != chars[i]; ++n)
                ev(EV_UP);
            ASSERT_EQ(npg_fields[npg_field].text[npg_cursor], chars[i]) << chars << " at " << i;
        }
    }

    // Waits out "Please wait..." after an answer of "Save Changes".
    static void answer_save(int answer)
    {
        ASSERT_EQ(ui_top_state(), ST_SAVE_CHANGES);
        for (int i = 0; i < answer; ++i)
            hx::press(KEY_UP);
        hx::press(KEY_ENTER);
        hx::passes(110);
    }

    static bool arrow_blinks()
    {
        return lcd_blink.active && lcd_blink.row == 12 && lcd_blink.x == NPG_ARROW_X;
    }

    // UP through the menu until row 12 shows the item.
    static bool find_item(const std::string& item)
    {
        for (int n = 0; n < 12; ++n) {
            if (hx::find_text(12, item) == 0)
                return true;
            hx::press(KEY_UP);
        }
        return false;
    }
};

}  // namespace

// ---- Fields ------------------------------------------------------------------------

TEST(NpgFields, ValuesFormatIntoTheirFields)
{
    struct Case {
        float value;
        int int_digits;  // 255 free
        int decimals;
        int length;
        const char* text;
        int point;
    } cases[] = {
        {12.3f, 255, 2, 5, "12.30", 2},
        {999.96f, 255, 0, 5, "1000.", 4},     // no decimals left: the point is appended
        {99.999f, 255, 1, 5, "100.0", 3},
        {-12.3f, 255, 1, 5, "-12.3", 3},
        {7.0f, 255, 0, 5, "7.", 1},
        {0.0f, 5, 0, 5, "00000", NPG_NO_POINT},  // a password field
        {5.0f, 3, 0, 3, "005", NPG_NO_POINT},
        {4.0f, 2, 1, 4, "04.0", 2},             // the test currents' fixed tenths
        // Values that do not fit show '*' of the field's width.
        {123456.0f, 255, 0, 5, "*****", NPG_NO_POINT},
        {123456.0f, 5, 0, 5, "*****", NPG_NO_POINT},  // not cut to its first digits
        {150.0f, 2, 1, 4, "****", NPG_NO_POINT},
        {1e30f, 255, 0, 5, "*****", NPG_NO_POINT},    // longer than a field's text can hold
        {-99999.0f, 255, 0, 5, "*****", NPG_NO_POINT},
        {INFINITY, 255, 0, 5, "*****", NPG_NO_POINT},
        {NAN, 255, 2, 5, "*****", NPG_NO_POINT},
    };
    for (const Case& c : cases) {
        NumField f{};
        f.scratch = 7;
        npg_format_field(c.value, c.int_digits, c.decimals, c.length, f);
        EXPECT_STREQ(f.text, c.text) << c.value;
        EXPECT_EQ(f.point, c.point) << c.value;
        EXPECT_EQ(f.scratch, 0);
    }
}

TEST(NpgFields, DecimalsThatFitTheField)
{
    struct Case {
        uint8_t page;
        uint8_t field;
        float value;
        int decimals;
    } cases[] = {
        {4, 0, 12.3f, 2},     // 5 characters: 12.30
        {4, 0, 0.5f, 3},      // 0.500
        {4, 0, 999.96f, 0},   // rounds to 1000: no decimals
        {4, 0, 1234.0f, 0},
        {2, 0, -12.3f, 1},    // the sign takes a character: -12.3
        {4, 1, 12.3f, 0},     // an integer field
        {3, 1, 999.96f, 2},   // the 6-character STC: 999.96
        {11, 0, 4.0f, 1},     // fixed tenths
        {29, 0, 12.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(npg_field_decimals(c.page, c.field, c.value), c.decimals)
            << int(c.page) << " " << int(c.field) << " " << c.value;
}

TEST_F(NpgTest, CharactersStepThroughTheirCycles)
{
    // From '0' down, then up again from the last; the cycle starts at '-'
    // where a sign may be typed, at '.' in a decimal field, at '0' in an
    // integer field.
    struct Case {
        uint8_t page;
        uint8_t field;
        int position;
        const char* down;  // the characters shown, stepping down from '0'
    } cases[] = {
        {2, 0, 0, ".-9876543210"},    // sign, decimal field
        {2, 0, 1, ".9876543210"},     // decimal field after its first character
        {4, 1, 0, "9876543210"},      // integer field
        {36, 0, 0, ".9876543210"},    // the relay delay may start with a point
        {24, 1, 0, ".9876543210"},    // the dead band has no sign
        {29, 0, 0, "9876543210"},     // the fixed-point interval's digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        npg_show(c.page, 0);
        npg_fields[c.field].text[c.position] = '0';
        std::string seen;
        for (size_t i = 0; i < std::strlen(c.down); ++i) {
            npg_step_field_char(c.position, c.field, false);
            seen += npg_fields[c.field].text[c.position];
        }
        EXPECT_EQ(seen, c.down);
        std::string back;
        for (size_t i = 0; i < std::strlen(c.down); ++i) {
            npg_step_field_char(c.position, c.field, true);
            back += npg_fields[c.field].text[c.position];
        }
        // Up from '0' walks the same cycle the other way round.
        std::string expected(c.down);
        expected = std::string(expected.rbegin() + 1, expected.rend()) + "0";
        EXPECT_EQ(back, expected);
    }
    // A '*' of a value that did not fit enters the cycle at either end.
    char c = '*';
    cpe_step_digit('-', '9', &c, true);
    EXPECT_EQ(c, '-');
    c = '*';
    cpe_step_digit('-', '9', &c, false);
    EXPECT_EQ(c, '9');

    // Names: blank, digits, capitals; the unit name: every code ' '..'z'.
    EXPECT_EQ(npg_step_name_char(' ', true), '0');
    EXPECT_EQ(npg_step_name_char('9', true), 'A');
    EXPECT_EQ(npg_step_name_char('Z', true), ' ');
    EXPECT_EQ(npg_step_name_char(' ', false), 'Z');
    EXPECT_EQ(npg_step_name_char('A', false), '9');
    EXPECT_EQ(npg_step_name_char('0', false), ' ');
    EXPECT_EQ(npg_step_name_char('a', true), ' ');
    EXPECT_EQ(npg_step_text_char('z', true), ' ');
    EXPECT_EQ(npg_step_text_char(' ', false), 'z');
    EXPECT_EQ(npg_step_text_char('a', true), 'b');
}

TEST_F(NpgTest, AStepppedPointBecomesTheDecimalPointWhenTheCursorLeavesIt)
{
    // Page 2's first field reading 12.30: its last character stepped down
    // to '.', the cursor moved away: the old point turns into '0'.
    ui_state_stack[ui_state_depth++] = ST_PARAM_PAGE;
    npg_show(2, 0);
    npg_format_field(12.3f, 255, 2, 5, npg_fields[0]);
    for (int i = 0; i < 4; ++i)
        ev(EV_NEXT_FIELD);
    ASSERT_EQ(npg_cursor, 4);
    ev(EV_DOWN);
    EXPECT_EQ(text(0), "12.3.");
    ev(EV_NEXT_FIELD);
    EXPECT_EQ(text(0), "1203.");
    EXPECT_EQ(npg_fields[0].point, 4);
    EXPECT_TRUE(hx::row_has_text(11, "1203."));
    float values[2];
    ev(EV_PREV_FIELD);
    ASSERT_EQ(npg_key_dispatch(EV_ENTER, values), NPG_ACCEPTED);
    EXPECT_FLOAT_EQ(values[0], 1203.0f);

    // Stepping the point away leaves the field without one: the digits read
    // as a whole number.
    npg_format_field(12.3f, 255, 2, 5, npg_fields[0]);
    npg_field = 0;
    npg_cursor = 2;
    ev(EV_UP);
    EXPECT_EQ(text(0), "12030");
    EXPECT_EQ(npg_fields[0].point, NPG_NO_POINT);
    ASSERT_EQ(npg_key_dispatch(EV_ENTER, values), NPG_ACCEPTED);
    EXPECT_FLOAT_EQ(values[0], 12030.0f);

    // A field still showing '*' reads as the value it opened with.
    std::memset(npg_fields[1].text, 0, NPG_TEXT_LEN);
    std::memcpy(npg_fields[1].text, "*****", 5);
    ASSERT_EQ(npg_key_dispatch(EV_ENTER, values), NPG_ACCEPTED);
    EXPECT_FLOAT_EQ(values[1], 0.0f);
}

TEST_F(NpgTest, EnterChecksAndCorrectionsOfTheGeneralEditor)
{
    struct Case {
        uint8_t page;
        const char* field0;
        const char* field1;
        int result;
        const char* shown0;  // the texts after ENTER
        const char* shown1;
    } cases[] = {
        {4, "2.000", "7200", NPG_ACCEPTED, "2.000", "7200"},
        {4, "2.000", "7201", NPG_BAD_CLEAN_TIME, "2.000", "7201"},  // more than 2 h
        {4, "999.9", "0000", NPG_ACCEPTED, "999.9", "0000"},
        {4, "1000.", "0000", NPG_BAD_INTERVAL, "1000.", "0000"},
        {6, "0.000", "120", NPG_ACCEPTED, "0.000", "100"},          // humidity to its limit
        {29, "400.0", "170", NPG_ACCEPTED, "400.0", "170"},
        {29, "401.0", "000", NPG_BAD_VALUE, "401.0", "000"},
        {29, "000.0", "171", NPG_BAD_VALUE, "000.0", "171"},
        {30, "1000", "000", NPG_ACCEPTED, "1000", "000"},
        {30, "1001", "000", NPG_BAD_VALUE, "1001", "000"},
        {34, "", "171", NPG_BAD_VALUE, "", "171"},
        {38, "7", "3", NPG_CORRECTED, "5", "3"},                    // point counts 2..5
        {38, "1", "0", NPG_CORRECTED, "2", "2"},
        {38, "2", "5", NPG_ACCEPTED, "2", "5"},
        {40, "250.0", "0.000", NPG_CORRECTED, "200.0", "0.000"},    // temperatures -40..200
        {40, "-50.0", "0.000", NPG_CORRECTED, "-40.0", "0.000"},
        {40, "-40.0", "0.000", NPG_ACCEPTED, "-40.0", "0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " " + c.field0 + " " + c.field1);
        npg_show(c.page, 0);
        std::strcpy(npg_fields[0].text, c.field0);
        std::strcpy(npg_fields[1].text, c.field1);
        npg_cursor = 0;
        npg_field = c.page == 34 ? 1 : 0;
        float values[2];
        EXPECT_EQ(npg_key_dispatch(EV_ENTER, values), c.result);
        EXPECT_EQ(text(0), c.shown0);
        EXPECT_EQ(text(1), c.shown1);
    }
}

TEST_F(NpgTest, IntervalsBeyondTheirLimitsAreNeverStored)
{
    // ENTER on the arrow does not check: the storing does.
    struct Case {
        uint8_t page;
        float maint;
        float adapt;
        bool kept;
    } cases[] = {
        {29, 400.0f, 170.0f, true}, {29, 400.1f, 0.0f, false}, {29, 0.0f, 170.2f, false}, {29, -1.0f, 0.0f, false},
        {30, 1000.0f, 0.0f, true},  {30, 1000.2f, 0.0f, false}, {34, 9999.0f, 170.0f, true}, {34, 0.0f, 171.0f, false},
        {4, 5000.0f, 0.0f, true},  // the cleaning page checks its own
    };
    for (const Case& c : cases) {
        const float values[2] = {c.maint, c.adapt};
        EXPECT_EQ(npg_values_in_limits(c.page, values), c.kept) << int(c.page) << " " << c.maint << " " << c.adapt;
    }
}

TEST_F(NpgTest, AnIndexPastItsTableShowsNothingAndGoesBack)
{
    lcd_clear_all();
    uint8_t key_mode = ui_key_mode;
    EXPECT_EQ(npg_enter(ST_PARAM_PAGE, NPG_PAGES), static_cast<int32_t>(EV_BACK));
    EXPECT_EQ(npg_enter(ST_PARAM_PAGE, 255), static_cast<int32_t>(EV_BACK));
    EXPECT_EQ(npg_enter(ST_CAL_POINT, UI_CAL_KIND_CODES), static_cast<int32_t>(EV_BACK));
    EXPECT_EQ(npg_enter(ST_OPTION, 0), static_cast<int32_t>(EV_BACK));
    for (int i = 0; i < LCD_PAGES * LCD_WIDTH; ++i)
        ASSERT_EQ(lcd_frame[i], 0);
    EXPECT_EQ(ui_key_mode, key_mode);
    // The last kind draws its point entry ("ORP").
    EXPECT_EQ(npg_enter(ST_CAL_POINT, UI_CAL_KIND_CODES - 1), -1);
    EXPECT_TRUE(hx::row_has_text(12, "ORP ="));
}

// ---- Passwords ---------------------------------------------------------------------

TEST_F(NpgTest, PasswordPageTakesTheAdministratorOrTheMasterPassword)
{
    ASSERT_EQ(acc_source(), ACC_FACTORY);
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"00000", true},   // the administrator password at its default 0
        {"04861", true},   // the factory master password
        {"48610", false},
        {"41927", false},  // the service access code is not a password here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open(MI_SYSTEM_PASSWORDS);
        EXPECT_EQ(npg_page, &param_pages[8]);
        EXPECT_EQ(hx::find_text(11, "Enter Password"), 0);
        EXPECT_TRUE(hx::row_has_text(12, "Change Admin Password"));
        type(c.typed);
        ev(EV_ENTER, 3);
        if (c.accepted) {
            EXPECT_EQ(stack(), (Stack{0, 2, ST_PARAM_PAGE, ST_PARAM_PAGE}));
            EXPECT_EQ(npg_page, &param_pages[9]);
            EXPECT_TRUE(hx::row_has_text(11, "Change Admin Password"));
            EXPECT_EQ(hx::find_text(12, "New Password ="), 0);
        } else {
            EXPECT_EQ(stack(), (Stack{0, 2, ST_PARAM_PAGE}));
            EXPECT_EQ(hx::find_text(11, "Invalid Password"), 0);
            EXPECT_EQ(hx::find_text(12, "Press ENTER to Continue"), 0);
            EXPECT_EQ(ui_key_mode, KM_ENTER_RESUME);
            // ENTER shows the page again with the cursor on the arrow.
            hx::press(KEY_ENTER);
            EXPECT_EQ(hx::find_text(11, "Enter Password"), 0);
            EXPECT_TRUE(arrow_blinks());
            EXPECT_EQ(npg_cursor, NPG_CURSOR_ARROW);
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
        ASSERT_EQ(stack(), (Stack{0}));
    }
    // "Configure Operator" leads to the lock screens instead.
    open(MI_SYSTEM_PASSWORDS);
    ev(EV_NEXT_FIELD);
    for (int i = 0; i < 4; ++i)
        ev(EV_NEXT_FIELD);
    ASSERT_EQ(npg_cursor, 5);
    ev(EV_UP);
    ev(EV_UP);
    EXPECT_EQ(npg_pw_action, NPG_PW_CONFIGURE);
    EXPECT_TRUE(hx::row_has_text(12, "Configure Operator"));
    ev(EV_ENTER, 3);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_PARAM_PAGE, ST_OPTION}));
    EXPECT_EQ(opt_edit.id, 39);
    EXPECT_TRUE(hx::row_has_text(11, "Cal Key"));
}

TEST_F(NpgTest, AStoredMasterPasswordReplacesTheFactoryOne)
{
    int status = 0;
    acc_store(1234, 54321, status);
    ASSERT_EQ(status, 0);
    boot(true);
    ASSERT_EQ(acc_source(), ACC_STORED);
    sys_settings.admin_password = 777;
    for (const char* typed : {"04861", "01234"}) {
        open(MI_SYSTEM_PASSWORDS);
        type(typed);
        ev(EV_ENTER, 3);
        bool accepted = std::string(typed) == "01234";
        EXPECT_EQ(npg_page == &param_pages[9], accepted) << typed;
        EXPECT_EQ(hx::find_text(11, "Invalid Password") == 0, !accepted) << typed;
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

TEST_F(NpgTest, ChangedPasswordIsSavedAndOpensTheOperatorsLocks)
{
    // The operator's password 24680, confirmed and saved.
    open(MI_SYSTEM_PASSWORDS);
    ev(EV_PREV_FIELD);  // the arrow
    ev(EV_PREV_FIELD);  // the action
    ev(EV_UP);
    EXPECT_EQ(npg_pw_action, NPG_PW_OPERATOR);
    ev(EV_NEXT_FIELD);
    ev(EV_NEXT_FIELD);  // character 0
    ev(EV_ENTER, 3);    // 00000, the administrator's
    ASSERT_EQ(npg_page, &param_pages[9]);
    EXPECT_TRUE(hx::row_has_text(11, "Change Oper Password"));
    type("24680");
    ev(EV_ENTER, 3);
    ASSERT_EQ(npg_page, &param_pages[10]);
    EXPECT_EQ(hx::find_text(11, "Re-enter password"), 0);
    EXPECT_EQ(sys_settings_edit.operator_password, 24680u);
    EXPECT_EQ(sys_settings.operator_password, 0u);
    type("24680");
    ev(EV_ENTER, 3);
    answer_save(0);  // "Yes & Exit"
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(sys_settings.operator_password, 24680u);
    std::string image = hx::read_image();
    EXPECT_EQ(ee_get_le32(reinterpret_cast<const uint8_t*>(image.data()) + CFG_SYSTEM_EE_OPERATOR_PW), 24680u);

    // With the lockout on, the CAL key and the locked menus ask for a
    // password; the operator's opens a lock that is free for the operator
    // (flag 0) and not one whose flag is set.
    sys_settings.lockout_enabled = 0;
    struct Case {
        const char* what;
        uint8_t lock;
        uint8_t flag;
        const char* typed;
        bool opens;
    } cases[] = {
        {"CAL, free", MENU_LOCK_CAL, 0, "24680", true},
        {"CAL, locked", MENU_LOCK_CAL, 1, "24680", false},
        {"CAL, locked, administrator", MENU_LOCK_CAL, 1, "00000", true},
        {"CAL, master", MENU_LOCK_CAL, 1, "04861", true},
        {"Configure, free", MENU_LOCK_CONFIGURE, 0, "24680", true},
        {"Configure, locked", MENU_LOCK_CONFIGURE, 1, "24680", false},
        {"Configure, wrong", MENU_LOCK_CONFIGURE, 0, "24681", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(sys_settings.menu_lock_flags, 0, MENU_LOCKS);
        sys_settings.menu_lock_flags[c.lock] = c.flag;
        if (c.lock == MENU_LOCK_CAL) {
            hx::press(KEY_CAL);
        } else {
            hx::press(KEY_MENU);
            hx::press(KEY_UP);  // "Configure"
            hx::press(KEY_ENTER);
        }
        ASSERT_EQ(npg_page, &param_pages[12]);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
        EXPECT_EQ(hx::find_text(12, "Enter Password"), 0);
        type(c.typed);
        ev(EV_ENTER, 3);
        if (!c.opens) {
            EXPECT_EQ(hx::find_text(11, "Invalid Password"), 0);
        } else if (c.lock == MENU_LOCK_CAL) {
            EXPECT_EQ(stack(), (Stack{0, ST_CAL_MENU}));
            EXPECT_EQ(hx::find_text(11, "Calibrate"), 0);
        } else {
            EXPECT_EQ(stack(), (Stack{0, ST_MENU_TREE}));
            EXPECT_EQ(hx::find_text(11, "Configure"), 0);
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
        ASSERT_EQ(stack(), (Stack{0}));
    }
}

TEST_F(NpgTest, AMismatchedRepetitionKeepsTheOldPassword)
{
    sys_settings.admin_password = 13579;
    open(MI_SYSTEM_PASSWORDS);
    type("13579");
    ev(EV_ENTER, 3);
    ASSERT_EQ(npg_page, &param_pages[9]);
    type("11111");
    ev(EV_ENTER, 3);
    type("22222");
    ev(EV_ENTER, 3);
    EXPECT_EQ(hx::find_text(11, "Passwords do not match"), 0);
    EXPECT_EQ(sys_settings_edit.admin_password, 13579u);
    // ENTER starts the entry again on page 9.
    hx::press(KEY_ENTER);
    EXPECT_EQ(npg_page, &param_pages[9]);
    EXPECT_EQ(hx::find_text(12, "New Password ="), 0);
    EXPECT_TRUE(arrow_blinks());

    // Leaving page 10 by its arrow keeps the old one too, and so does
    // leaving page 9 by its arrow; answering "Yes & Exit" later stores it
    // unchanged.
    ev(EV_NEXT_FIELD);
    ASSERT_EQ(npg_cursor, 0);
    type("99999");
    ev(EV_ENTER, 3);
    ASSERT_EQ(npg_page, &param_pages[10]);
    EXPECT_EQ(sys_settings_edit.admin_password, 99999u);
    ev(EV_PREV_FIELD);
    ASSERT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    ev(EV_ENTER, 3);
    EXPECT_EQ(npg_page, &param_pages[9]);
    EXPECT_TRUE(arrow_blinks());
    EXPECT_EQ(sys_settings_edit.admin_password, 13579u);
    ev(EV_NEXT_FIELD);
    type("88888");
    ev(EV_NEXT_FIELD);
    ASSERT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    ev(EV_ENTER, 3);
    EXPECT_EQ(npg_page, &param_pages[8]);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_PARAM_PAGE}));
    EXPECT_EQ(sys_settings_edit.admin_password, 13579u);
    evq_post(EV_SAVE_CHANGES);
    hx::passes(2);
    answer_save(0);
    EXPECT_EQ(sys_settings.admin_password, 13579u);
}

TEST_F(NpgTest, TechServiceTakesOnlyTheServiceAccessCode)
{
    struct Case {
        const char* typed;
        bool opens;
    } cases[] = {{"41927", true}, {"00000", false}, {"04861", false}, {"41928", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        hx::press(KEY_MENU);
        ASSERT_TRUE(find_item("Service"));
        hx::press(KEY_ENTER);
        ASSERT_TRUE(find_item("Tech Service"));
        hx::press(KEY_ENTER);
        ASSERT_EQ(ui_top_state(), ST_PARAM_PAGE);
        EXPECT_EQ(npg_page, &param_pages[20]);
        EXPECT_EQ(hx::find_text(11, "Service Technician"), 0);
        EXPECT_EQ(hx::find_text(12, "Enter Password"), 0);
        type(c.typed);
        ev(EV_ENTER, 3);
        if (c.opens) {
            EXPECT_EQ(stack(), (Stack{0, ST_MENU_TREE}));
            EXPECT_EQ(menu_node(), MN_TECH_SERVICE);
        } else {
            EXPECT_EQ(hx::find_text(11, "Invalid Password"), 0);
        }
        key_queue_put(KEY_ESC);
        hx::passes(3);
    }
}

// ---- Names, date and time --------------------------------------------------------------

TEST_F(NpgTest, NamesAreTypedAndSaved)
{
    open(MI_DISPLAY_BASE + 3);
    EXPECT_EQ(hx::find_text(11, "Name 1="), 0);
    EXPECT_EQ(hx::find_text(12, "Name 2="), 0);
    EXPECT_EQ(text(0), "         ");
    type("TANK 7");
    ev(EV_NEXT_FIELD);
    ev(EV_NEXT_FIELD);
    ev(EV_NEXT_FIELD);
    ev(EV_NEXT_FIELD);  // past the end of name 1: name 2
    ASSERT_EQ(npg_field, 1);
    type("B2");
    ev(EV_ENTER, 3);
    answer_save(0);
    EXPECT_STREQ(sys_settings.instrument_name[0], "TANK 7   ");
    EXPECT_STREQ(sys_settings.instrument_name[1], "B2       ");
    std::string image = hx::read_image();
    EXPECT_EQ(image.substr(CFG_SYSTEM_EE_NAMES, 9), "TANK 7   ");
    EXPECT_EQ(image.substr(CFG_SYSTEM_EE_NAMES + 10, 9), "B2       ");
}

TEST_F(NpgTest, AnImpossibleDateIsRefusedAndNeverSet)
{
    open(EV_SET_CLOCK_AT_START);
    EXPECT_EQ(hx::find_text(11, "Date(YY-MM-DD):"), 0);
    EXPECT_EQ(text(0), "26-12-18");  // the clock as it is
    EXPECT_EQ(text(1), "10:00:00");
    RtcImage before = rtc_image_read();
    rtc_apply_to_pc.store(0);
    type("080230");
    EXPECT_EQ(text(0), "08-02-30");
    ev(EV_ENTER, 3);
    EXPECT_EQ(hx::find_text(11, "Invalid Date&Time"), 0);
    hx::press(KEY_ENTER);
    EXPECT_EQ(text(0), "08-01-01");
    EXPECT_EQ(text(1), "00:00:00");
    EXPECT_EQ(cfg_clock_set_pending, 0);
    // A later "Yes & Exit" does not set the clock.
    evq_post(EV_SAVE_CHANGES);
    hx::passes(2);
    answer_save(0);
    RtcImage after = rtc_image_read();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(rtc_apply_to_pc.load(), 0u);
}

TEST_F(NpgTest, AValidDateIsSetByTheCommitOnly)
{
    rtc_apply_to_pc.store(0);
    open(EV_SET_CLOCK_AT_START);
    type("270704153000");  // 2027-07-04 15:30:00
    EXPECT_EQ(text(1), "15:30:00");
    ev(EV_ENTER, 3);
    EXPECT_EQ(ui_top_state(), ST_SAVE_CHANGES);
    EXPECT_EQ(rtc_image_read().year, 2026);
    answer_save(0);
    RtcImage set = rtc_image_read();
    EXPECT_EQ(set.year, 2027);
    EXPECT_EQ(set.month, 7);
    EXPECT_EQ(set.day, 4);
    EXPECT_EQ(set.hour, 15);
    EXPECT_EQ(set.minute, 30);
    EXPECT_EQ(rtc_apply_to_pc.load(), 1u);
    EXPECT_EQ(cfg_clock_set_pending, 0);

    // "No & Exit" drops a date entered, as it drops every edit.
    rtc_apply_to_pc.store(0);
    open(EV_SET_CLOCK_AT_START);
    type("300101");
    ev(EV_ENTER, 3);
    answer_save(2);
    EXPECT_EQ(stack(), (Stack{0}));
    int status = 0;  // any later commit
    cfg_commit_all(status, 1);
    EXPECT_EQ(rtc_image_read().year, 2027);
    EXPECT_EQ(rtc_apply_to_pc.load(), 0u);
}

TEST_F(NpgTest, InvalidClockAtStartIsSetAtOnceAndGoesHome)
{
    boot(false);
    ASSERT_EQ(stack(), (Stack{0, ST_PARAM_PAGE}));
    ASSERT_EQ(npg_page, &param_pages[28]);
    EXPECT_EQ(text(0), "08-01-01");
    EXPECT_EQ(clock_unset, 1);
    rtc_apply_to_pc.store(0);
    type("260315123456");
    ev(EV_ENTER, 4);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(clock_unset, 0);
    RtcImage set = rtc_image_read();
    EXPECT_EQ(set.year, 2026);
    EXPECT_EQ(set.month, 3);
    EXPECT_EQ(set.day, 15);
    EXPECT_EQ(set.hour, 12);
    EXPECT_EQ(set.minute, 34);
    EXPECT_EQ(set.second, 56);
    EXPECT_EQ(rtc_apply_to_pc.load(), 1u);
    // The date is not set a second time by a later commit.
    rtc_image_write(RtcImage{2026, 3, 15, 1, 13, 0, 0});
    rtc_apply_to_pc.store(0);
    int status = 0;
    cfg_commit_all(status, 1);
    EXPECT_EQ(rtc_image_read().hour, 13);
    EXPECT_EQ(rtc_apply_to_pc.load(), 0u);
}

// ---- Boxes and the output test flag ------------------------------------------------------

TEST_F(NpgTest, MessageBoxesWaitForEnterAndReenterThePage)
{
    open(MI_DISPLAY_BASE + 3);
    npg_msg_box(15);
    EXPECT_EQ(hx::find_text(11, "Concentration is not"), 0);
    EXPECT_EQ(hx::find_text(12, "increasing"), 0);
    EXPECT_TRUE(arrow_blinks());
    EXPECT_EQ(ui_key_mode, KM_ENTER_RESUME);
    hx::press(KEY_ENTER);
    EXPECT_EQ(hx::find_text(11, "Name 1="), 0);
    EXPECT_EQ(npg_cursor, NPG_CURSOR_ARROW);
    EXPECT_EQ(ui_key_mode, KM_NAV);

    npg_msg_error(2);
    EXPECT_EQ(hx::find_text(11, "Invalid Clean Time"), 0);
    EXPECT_EQ(hx::find_text(12, "Press ENTER to Continue"), 0);
    EXPECT_EQ(ui_key_mode, KM_ENTER_RESUME);
}

TEST_F(NpgTest, GoingHomeHandsTheAnalogOutputsBack)
{
    // Whatever took the outputs over (the test currents, an output
    // calibration), the next snapshot of the settings ends it.
    ao_test_active = 1;
    ev(EV_HOME, 2);
    EXPECT_EQ(ao_test_active, 0);
    ao_test_active = 1;
    hx::press(KEY_MENU);
    EXPECT_EQ(ao_test_active, 0);
}
