// The state machine through the main pass: keys to stack changes, the
// "Please wait..." period, re-entry after "Yes & $", the entries that look
// a code up, the screens drawn here and the once-a-second tick block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "fw_test.h"
#include "measure/acq.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "device/sys.h"
#include "services/rtc.h"
#include "services/tmr.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "settings/hold.h"
#include "ui/npg.h"
#include "ui/diag.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "ui/opt.h"
#include "ui/pnp.h"
#include "ui/ui_rule.h"

namespace {

// The calibration flow's state, set by the cases.
uint32_t& t_cal_code = cal_code;
uint8_t& t_cal_type = cal_type;
uint32_t& t_hold_channel = cal_hold_channel;

class UiDispatchTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
    }

    static void boot()
    {
        hx::boot(true);
        hx::passes(2);  // the first home event
        drain();
    }

    static void drain()
    {
        while (evq_pending())
            evq_pop();
        hx::take_posted();
    }

    static void set_stack(std::initializer_list<uint8_t> states)
    {
        ui_state_depth = 0;
        for (uint8_t s : states)
            ui_state_stack[ui_state_depth++] = s;
    }

    static std::vector<uint8_t> stack()
    {
        return std::vector<uint8_t>(ui_state_stack, ui_state_stack + ui_state_depth);
    }
};

using Stack = std::vector<uint8_t>;

}  // namespace

TEST_F(UiDispatchTest, KeysThroughTheMainPassChangeTheStack)
{
    boot();

    // Opening the MENU tree takes new edit copies.
    sys_settings_edit.error_display = 1;
    hx::press(KEY_MENU);
    EXPECT_EQ(stack(), (Stack{0, 2}));
    EXPECT_TRUE(hx::row_has_text(11, "MENU"));
    EXPECT_EQ(hx::find_text(12, "Quick Setup"), 0);
    EXPECT_EQ(sys_settings_edit.error_display, 0);

    // The ESC button goes home; entering the measurement screen drops the
    // edits again.
    sys_settings_edit.error_display = 1;
    key_queue_put(KEY_ESC);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(ui_key_mode, KM_MAIN);
    EXPECT_EQ(sys_settings_edit.error_display, 0);

    hx::press(KEY_CAL);
    EXPECT_EQ(stack(), (Stack{0, 1}));
    EXPECT_EQ(cal_menu_open, 1);  // prepared by the CAL key, then drawn
    EXPECT_EQ(cal_from_service, 0);
    EXPECT_EQ(hx::find_text(11, "Calibrate"), 0);
    EXPECT_EQ(hx::find_text(12, "Channel A"), 0);

    // The menu's key mode: INFO steps a field instead of opening INFO.
    EXPECT_EQ(ui_key_mode, KM_NAV);
    hx::press(KEY_INFO);
    EXPECT_EQ(stack(), (Stack{0, 1}));
}

TEST_F(UiDispatchTest, PleaseWaitKeepsTheKeysOffFor101PassesThenGoesHome)
{
    boot();
    cal_in_progress = 1;  // a process calibration waits: "Yes & Exit" ends it
    set_stack({0, 2, 11});
    sys_settings_edit.error_display = 1;
    evq_post(CC_SAVE_YES_EXIT);
    hx::passes(1);
    ASSERT_EQ(ui_busy, 1);
    EXPECT_EQ(sys_settings.error_display, 1);  // committed
    EXPECT_TRUE(hx::row_has_text(12, "Please wait..."));
    hx::take_posted();

    int done_at = -1;
    for (int pass = 1; pass <= 101; ++pass) {
        ASSERT_EQ(ui_key_mode, KM_KEYS_OFF) << pass;
        if (pass % 10 == 0)
            key_queue_put(pass % 20 == 0 ? KEY_MENU : KEY_ENTER);
        if (pass == 50)
            key_queue_put(KEY_ESC);
        hx::passes(1);
        for (uint32_t e : hx::take_posted()) {
            EXPECT_TRUE(e == EV_NONE || e == EV_TICK || e == EV_ESC || e == EV_WAIT_DONE) << std::hex << e;
            if (e == EV_WAIT_DONE) {
                EXPECT_EQ(done_at, -1);
                done_at = pass;
            }
        }
        if (done_at < 0) {
            ASSERT_EQ(stack(), (Stack{0, 2, 11})) << pass;
        }
    }
    EXPECT_EQ(done_at, 101);
    hx::passes(3);  // the end of the wait may queue behind a tick
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(ui_key_mode, KM_MAIN);
    EXPECT_EQ(ui_busy, 0);
    EXPECT_EQ(cal_in_progress, 0);
    EXPECT_FALSE(hx::row_has_text(12, "Please wait..."));
}

TEST_F(UiDispatchTest, YesAndStayPopsBackAndReentersTheScreenBelow)
{
    boot();
    // The error display screen with the cursor on its field, then "Save
    // Changes" over it.
    set_stack({0, 2, 7});
    opt_show(5, 0);
    ASSERT_EQ(opt_edit.cursor, 2);
    set_stack({0, 2, 7, 11});
    sys_settings_edit.error_display = 1;
    evq_post(CC_SAVE_YES_BACK);
    hx::passes(1);
    EXPECT_EQ(ui_busy, 1);
    EXPECT_EQ(ui_key_mode, KM_KEYS_OFF);
    EXPECT_EQ(sys_settings.error_display, 1);  // committed
    hx::passes(105);
    EXPECT_EQ(stack(), (Stack{0, 2, 7}));
    // The option screen is entered again, with the cursor on the arrow.
    EXPECT_TRUE(hx::row_has_text(12, "Error Display"));
    EXPECT_EQ(opt_edit.cursor, OPT_ARROW);
    EXPECT_EQ(ui_key_mode, KM_NAV);

    // From the first level it goes back to the measurement screen.
    set_stack({0, 11});
    evq_post(CC_SAVE_YES_BACK);
    hx::passes(106);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(ui_key_mode, KM_MAIN);
}

TEST_F(UiDispatchTest, AnEntryWhoseCodeIsNotInItsTableStaysOnTheCurrentScreen)
{
    boot();

    // Every code a rule gives an option screen or a page is in its table
    // now; the entry of one that is not (here forced) is refused and the
    // stack and the screen stay.
    opt_show(42, 0);
    set_stack({0, 2, ST_OPTION});
    ui_key_mode = KM_LINES_AB;
    ui_page_code = 0x1FFFF;
    EXPECT_EQ(ui_enter_screen(EN_OPTION), -1);
    EXPECT_EQ(opt_edit.id, 42);
    EXPECT_EQ(ui_key_mode, KM_LINES_AB);
    // A code in the table opens its screen.
    set_stack({0, 2});
    EXPECT_EQ(ui_dispatch(ST_MENU_TREE, EV_OPT5_ERROR_DISPLAY), -1);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_OPTION}));
    EXPECT_EQ(opt_edit.id, 5);
    EXPECT_EQ(ui_key_mode, KM_NAV);
    EXPECT_TRUE(hx::row_has_text(12, "Error Display"));
    set_stack({0, 2, 8});
    ui_key_mode = KM_LINES_AB;
    EXPECT_EQ(ui_dispatch(ST_PARAM_PAGE, EV_PG9_NEW_PASSWORD), -1);
    EXPECT_EQ(stack(), (Stack{0, 2, 8, ST_PARAM_PAGE}));
    EXPECT_EQ(npg_page, &param_pages[9]);
    EXPECT_EQ(ui_key_mode, KM_NAV);
    EXPECT_TRUE(hx::row_has_text(12, "New Password ="));

    // A point-entry code: the entry draws its kind (the temperature point).
    set_stack({0, 2});
    ui_key_mode = KM_LINES_AB;
    t_cal_code = 0x100001;
    EXPECT_EQ(ui_dispatch(ST_MENU_TREE, EV_OPEN_CAL_POINT), -1);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_CAL_POINT}));
    EXPECT_EQ(ui_key_mode, KM_NAV);
    EXPECT_TRUE(hx::row_has_text(11, "Point1 ="));

    // A calibration code that is no kind of point entry: the entry leaves
    // at once (EV_BACK), reading nothing past the kind table.
    set_stack({0, 2});
    t_cal_code = 0x100007;  // Verify
    EXPECT_EQ(ui_dispatch(ST_MENU_TREE, EV_OPEN_CAL_POINT), static_cast<int32_t>(EV_BACK));
    EXPECT_EQ(ui_page_code, 0x100007u);
    EXPECT_EQ(stack(), (Stack{0, 2, ST_CAL_POINT}));
    ui_dispatch(ST_CAL_POINT, EV_BACK);
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(UiDispatchTest, InvalidClockStartOpensTheDatePageOverTheMeasurementScreen)
{
    hx::boot(false);
    hx::passes(1);
    EXPECT_EQ(stack(), (Stack{0, 8}));
    EXPECT_EQ(npg_page, &param_pages[28]);
    EXPECT_EQ(ui_key_mode, KM_NAV);
    EXPECT_EQ(hx::find_text(11, "Date(YY-MM-DD):"), 0);
    EXPECT_EQ(hx::find_text(11, "08-01-01"), 90);
    EXPECT_EQ(hx::find_text(12, "00:00:00"), 90);
    hx::advance_ms(2000);
    // The calibration diagnostics are skipped while the clock is unset: the
    // start's type-change flags are still there.
    EXPECT_EQ(cal_diag_type_changed[0], 1);
    for (int i = 0; i < 11 * LCD_WIDTH; ++i)
        ASSERT_EQ(lcd_frame[i], 0) << "the measurement lines are not drawn";

    // The page answers ESC once the date is entered.
    evq_post(EV_ESC);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(clock_unset, 0);
    hx::advance_ms(1000);
    EXPECT_EQ(cal_diag_type_changed[0], 0);
}

TEST_F(UiDispatchTest, AScreenRefusedOverTheEmptyStartStackGoesHome)
{
    // Over the empty stack of the start (an unset clock's date page that
    // cannot be shown), a refused screen sends the device home instead of
    // leaving the stack empty. A screen not shown yet: refused over the
    // menu, it leaves the stack as it was.
    boot();
    uint32_t refused = 0;
    for (uint32_t event : {EV_OPT71_SENSOR_MODEL, EV_OPT18_USE_RELAY, uint32_t{0x1025}}) {
        set_stack({0, 2});
        if (ui_dispatch(ST_MENU_TREE, event) == -1 && stack() == Stack{0, 2}) {
            refused = event;
            break;
        }
    }
    if (refused == 0)
        GTEST_SKIP() << "every screen tried can be shown: none is refused";
    set_stack({});
    EXPECT_EQ(ui_dispatch(ST_MAIN, refused), static_cast<int32_t>(EV_HOME)) << std::hex << refused;
    EXPECT_EQ(stack(), Stack{});
    drain();
    evq_post(EV_HOME);
    hx::passes(2);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(ui_key_mode, KM_MAIN);
}

TEST_F(UiDispatchTest, RejectedCalibrationShowsTheReinstallPromptThenGoesHome)
{
    boot();
    set_stack({0, 1, 3, 10});
    t_cal_code = 0x100000;
    t_cal_type = 1;
    evq_post(CC_RESULT_ABORT);
    hx::passes(1);
    EXPECT_EQ(stack(), (Stack{0, ST_REINSTALL}));
    EXPECT_EQ(ui_key_mode, KM_ENTER_ONLY);
    EXPECT_FALSE(hx::row_has_text(11, "Re-install sensor"));

    hx::advance_ms(2100);  // timer 21, then a tick draws the prompt
    EXPECT_TRUE(hx::row_has_text(11, "Re-install sensor"));
    EXPECT_TRUE(hx::row_has_text(12, "Press ENTER"));
    EXPECT_EQ(stack(), (Stack{0, ST_REINSTALL}));
    EXPECT_EQ(ui_key_mode, KM_ENTER_ONLY);

    hx::press(KEY_ENTER);  // timer 7: the display is cleared and home follows
    hx::advance_ms(2100);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_FALSE(hx::row_has_text(11, "Re-install sensor"));
    EXPECT_EQ(ui_key_mode, KM_MAIN);
}

TEST_F(UiDispatchTest, CalibrationNotDoneScreen)
{
    struct Case {
        uint32_t cal_code;
        uint8_t cal_type;
        uint8_t key_mode;
    } cases[] = {
        {0x100000, 0, KM_ENTER_ONLY},
        {0x100000, 2, KM_ENTER_HOME},
        {0x100013, 1, KM_ENTER_HOME},
        {0x1FF020, 0, KM_ENTER_HOME},
    };
    boot();
    for (const Case& c : cases) {
        t_cal_code = c.cal_code;
        t_cal_type = c.cal_type;
        set_stack({0, 1, 3});
        tmr_start_ticks(TMR_CAL_REFRESH, 1, false);
        EXPECT_EQ(ui_dispatch(ST_CAL_POINT, EV_CAL_NOT_DONE), -1);
        EXPECT_EQ(stack(), (Stack{0, 1, 3, 9}));
        EXPECT_FALSE(tmr_is_running(TMR_CAL_REFRESH));
        EXPECT_TRUE(hx::row_has_text(11, "Calibration Not Done"));
        EXPECT_TRUE(hx::row_has_text(12, "Press ENTER to Exit"));
        EXPECT_EQ(ui_key_mode, c.key_mode) << std::hex << c.cal_code;
    }
    // ENTER in the ENTER-only mode opens the re-install prompt.
    t_cal_type = 0;
    t_cal_code = 0x100000;
    ui_dispatch(ST_CAL_POINT, EV_CAL_NOT_DONE);
    EXPECT_EQ(ui_dispatch(ST_CAL_NOT_DONE, EV_ENTER), static_cast<int32_t>(EV_OPEN_REINSTALL));
    EXPECT_EQ(ui_dispatch(ST_CAL_NOT_DONE, EV_UP), -1);
    EXPECT_EQ(ui_dispatch(ST_CAL_NOT_DONE, EV_OPEN_REINSTALL), -1);
    EXPECT_EQ(ui_top_state(), ST_REINSTALL);
    EXPECT_TRUE(tmr_is_running(TMR_RESULT));
}

TEST_F(UiDispatchTest, EveryEntryAndKeyFunctionIsSafe)
{
    boot();
    // Every entry draws nothing it should not and answers -1.
    ui_page_code = 0;
    for (uint32_t entry = 1; entry < 70; ++entry) {
        set_stack({0, 2});
        // The point entry of a code that is no kind leaves at once.
        int32_t expect = entry == EN_CAL_POINT ? static_cast<int32_t>(EV_BACK) : -1;
        EXPECT_EQ(ui_enter_screen(entry), expect) << entry;
    }
    EXPECT_EQ(ui_enter_screen(0xFFFFFFFFu), -1);
    // Every state's key function answers -1, except the screens defined here
    // and the menus, the measurement-settings and PID screens, the option
    // screens, the parameter pages, "Save Changes", the Messages screen, the
    // line setup, the calibration and the service screens (tested on their
    // own).
    const EventCode events[] = {EV_ENTER, EV_UP, EV_ESC, EV_RESUME, EV_TICK, 0x1FF300};
    for (int state = 1; state <= 60; ++state) {
        if (state == ST_MENU_TREE || state == ST_INFO_TREE || state == ST_OPTION || state == ST_SAVE_CHANGES
            || state == ST_PARAM_PAGE || state == ST_MESSAGES || state == ST_LINE_SETUP)
            continue;
        // The calibration flow's screens.
        if (state == ST_CAL_MENU || state == ST_CAL_POINT || state == ST_SAVE_CAL || state == ST_CAL_RESULT
            || state == ST_CAL_COMPENSATION || state == ST_BUFFER_PROMPT || state == ST_UNSTABLE_PROMPT)
            continue;
        // The measurement-settings and PID setup screens.
        if (state == ST_TEMP_SOURCE || state == ST_VERIFY_CAL || state == ST_CAL_EDIT || state == ST_CAL_EDIT_SETUP
            || state == ST_COMP_COEFF || state == ST_AOUT_HOLD || state == ST_AOUT_HOLD_ALT || state == ST_PID_MODE
            || state == ST_PID_TUNE || state == ST_PID_CORNERS_1 || state == ST_PID_CORNERS_0)
            continue;
        // The service screens.
        if (state == ST_KEYPAD_TEST || state == ST_DIGITAL_INPUT || state == ST_LOCKOUT || state == ST_REVISION
            || state == ST_READ_RELAYS || state == ST_READ_AOUTS || state == ST_O2_OPTICAL_DIAG
            || state == ST_QUICK_SETUP)
            continue;
        // The digital sensor's two setup screens.
        if (state == ST_DTK_CYCLE_LIMIT || state == ST_TRANSFER)
            continue;
        for (EventCode e : events) {
            int32_t expect = -1;
            if (state == ST_CAL_NOT_DONE && e == EV_ENTER)
                expect = EV_OPEN_REINSTALL;
            if ((state == ST_PH_GLASS_RES || state == ST_PH_REF_RES || state == ST_PNA_GLASS_RES)
                && (e == EV_ESC || e == EV_RESUME))
                expect = EV_HOME;
            if (state == ST_SENSOR_CHANGE && e == EV_ENTER)
                expect = EV_HOME;
            // The digital sensor's information screens leave on ENTER.
            if ((state == ST_CAL_DATA || (state >= ST_DTK_SENSOR_INFO && state <= ST_DTK_MAX_TEMP))
                && e == EV_ENTER)
                expect = EV_BACK_TO_MENU;
            EXPECT_EQ(ui_screen_handler(static_cast<uint8_t>(state), e), expect) << state << " " << e;
        }
    }
    // Each entry of the screen table belongs to one state.
    for (const ScreenEntry& s : ui_screen_entries) {
        EXPECT_LT(s.entry, UI_ENTRY_COUNT);
        EXPECT_NE(s.entry, 4);
        EXPECT_NE(s.entry, 8);
        EXPECT_NE(s.entry, 26);
        EXPECT_NE(s.entry, 41);
        EXPECT_NE(s.entry, 53);
    }
}

TEST_F(UiDispatchTest, TickFreezesOnlyTheLinesOfTheCalibratedChannel)
{
    boot();
    DisplayConfig& live = channel_cfg.display_cfg;
    const uint8_t line_channels[4] = {0, 1, 2, 0};
    std::memcpy(live.line_channel, line_channels, 4);

    struct Case {
        uint32_t held;
        bool frozen[4];
    } cases[] = {
        {CH_A, {true, false, true, true}},
        {CH_B, {false, true, true, false}},
        {CH_NONE, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        t_hold_channel = c.held;
        for (int i = 0; i < 4; ++i) {
            live.line_value[i] = 123.0f;
            live.line_status[i] = 77;
        }
        ui_dispatch(ST_MAIN, EV_TICK);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(live.line_status[i] == 77, c.frozen[i]) << c.held << " line " << i;
    }
}

TEST_F(UiDispatchTest, TickKeepsTheLineSetupBeingEdited)
{
    boot();
    DisplayConfig& live = channel_cfg.display_cfg;
    DisplayConfig& edit = channel_cfg.display_cfg_edit;
    set_stack({0, 2, 6});
    edit.line_param[1] = 13;  // line b: temperature in @F instead of @C
    edit.line_resolution[1] = 0;
    uint8_t live_param = live.line_param[1];
    ASSERT_NE(live_param, 13);
    live.line_status[0] = 77;
    live.line_value[0] = 5.0f;

    hx::advance_ms(3000);  // three ticks over the line setup
    EXPECT_EQ(edit.line_param[1], 13);
    EXPECT_EQ(edit.line_resolution[1], 0);
    EXPECT_EQ(live.line_param[1], live_param);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edit.line_value[i], live.line_value[i]);  // the readings follow
        EXPECT_EQ(edit.line_status[i], live.line_status[i]);
    }

    // "Yes & Exit" then takes the edited setup.
    set_stack({0, 2, 6, 11});
    evq_post(CC_SAVE_YES_EXIT);
    hx::passes(1);
    EXPECT_EQ(live.line_param[1], 13);

    // Held outputs with "USB Hold" leave the working copy's readings alone.
    hx::passes(110);
    cal_hold_active = 1;  // a calibration holds the outputs
    sys_settings.usb_hold_mode = 1;
    edit.line_value[0] = -1.0f;
    ui_dispatch(ST_MAIN, EV_TICK);
    EXPECT_EQ(edit.line_value[0], -1.0f);
}

TEST_F(UiDispatchTest, TickRefreshesTheMeasurementScreenUnlessTheDisplayTestIsOnTop)
{
    boot();

    struct Case {
        uint8_t top;
        uint8_t clock_unset_now;
        bool drawn;
    } cases[] = {
        {ST_MAIN, 0, true},
        {ST_OPTION, 0, true},
        {ST_DISPLAY_TEST, 0, false},
        {ST_SENSOR_CHANGE, 0, false},
        {ST_MAIN, 1, false},
    };
    for (const Case& c : cases) {
        clock_unset = c.clock_unset_now;
        cal_diag_type_changed[0] = 1;  // the diagnostics' first run resets it
        lcd_clear_all();
        ui_screen_handler(c.top, EV_TICK);
        bool drawn = false;
        for (int i = 0; i < 11 * LCD_WIDTH; ++i)
            drawn = drawn || lcd_frame[i] != 0;
        EXPECT_EQ(drawn, c.drawn) << int(c.top) << " " << int(c.clock_unset_now);
        EXPECT_EQ(cal_diag_type_changed[0], c.clock_unset_now ? 1 : 0);
    }
    clock_unset = 0;
}

TEST_F(UiDispatchTest, PendingMessagesBlinkOnTheMeasurementScreen)
{
    boot();
    msg_raise(3);
    sys_settings.error_display = 1;
    ui_dispatch(ST_MAIN, EV_TICK);
    EXPECT_TRUE(hx::row_has_text(12, "Failure - Press ENTER"));
    EXPECT_EQ(lcd_blink.active, 1);
    EXPECT_EQ(lcd_blink.row, 12);

    // ENTER on the measurement screen opens the Messages.
    EXPECT_EQ(ui_dispatch(ST_MAIN, EV_MAIN_ENTER), -1);
    EXPECT_EQ(stack(), (Stack{0, ST_MESSAGES}));
    EXPECT_EQ(ui_key_mode, KM_NAV);

    set_stack({0});
    msg_clear(3);
    ui_dispatch(ST_MAIN, EV_TICK);
    EXPECT_EQ(lcd_blink.active, 0);
    EXPECT_EQ(ui_dispatch(ST_MAIN, EV_MAIN_ENTER), -1);
    EXPECT_EQ(stack(), (Stack{0}));

    // With "Error Display" off the messages stay on the list only.
    msg_raise(3);
    msg_raise(4);
    sys_settings.error_display = 0;
    ui_dispatch(ST_MAIN, EV_TICK);
    EXPECT_EQ(lcd_blink.active, 0);
}

TEST_F(UiDispatchTest, TickTailOutputTasksPollAndSensorChange)
{
    boot();
    // The start-up poll found channel B's choice: it waits for its
    // classification, so the poll answers EV_ESC, taken only while channel B
    // is active and the top is not the "Change to" screen.
    ASSERT_EQ(pnp_pending[CH_B], 1);
    EXPECT_EQ(ui_screen_handler(ST_PH_GLASS_RES, EV_TICK), -1);  // channel A
    channel_cfg.active_channel = 1;
    EXPECT_EQ(ui_screen_handler(ST_PH_GLASS_RES, EV_TICK), static_cast<int32_t>(EV_ESC));
    EXPECT_EQ(ui_screen_handler(ST_SENSOR_CHANGE, EV_TICK), -1);

    sensor_change_pending = 2;
    EXPECT_EQ(ui_screen_handler(ST_PH_GLASS_RES, EV_TICK), static_cast<int32_t>(EV_OPEN_SENSOR_CHANGE));
    EXPECT_EQ(ui_screen_handler(ST_SENSOR_CHANGE, EV_TICK), -1);

    // While busy the output tasks still run (a request reaches its relay),
    // the poll and the sensor change wait.
    ui_busy = 1;
    relay_request[5] = 1u << RLY_REQ_MONITOR_BIT;
    EXPECT_EQ(ui_screen_handler(ST_PH_GLASS_RES, EV_TICK), -1);
    EXPECT_EQ(relay_state[5].load(), 1);
    ui_busy = 0;
    sensor_change_pending = 0;
}

TEST_F(UiDispatchTest, ResultsHandedToTheNewTopState)
{
    boot();
    // Back to the menu: the menu resumes and draws its item again. The
    // item is a locked "Configure", whose ENTER asks for the password.
    sys_settings.lockout_enabled = 0;
    hx::press(KEY_MENU);
    hx::press(KEY_UP);
    hx::press(KEY_ENTER);
    set_stack({0, 2, 7, 8});
    lcd_fill_bottom_rows(0);
    ui_key_mode = KM_MAIN;
    EXPECT_EQ(ui_dispatch(ST_PARAM_PAGE, EV_BACK_TO_MENU), -1);
    EXPECT_EQ(hx::find_text(12, "Configure"), 0);
    EXPECT_EQ(ui_key_mode, KM_NAV);
    // A password accepted inside the menu continues there: the submenu opens.
    set_stack({0, 2, 8});
    ui_dispatch(ST_PARAM_PAGE, EV_PASSWORD_OK);
    EXPECT_EQ(hx::find_text(11, "Configure"), 0);
    EXPECT_EQ(hx::find_text(12, "Measurement"), 0);
    // No rule: the state that was on top gets the event (the language
    // screen steps its choice), and its result is the dispatch's.
    set_stack({0, 2, 7});
    opt_show(15, 0);
    EXPECT_EQ(ui_dispatch(ST_OPTION, EV_UP), -1);
    EXPECT_EQ(opt_edit.value[0], 1);
    EXPECT_TRUE(hx::row_has_text(11, "French"));
    set_stack({0, 2, ST_READ_AOUTS});
    diag_aout_read_enter();
    EXPECT_EQ(ui_dispatch(ST_READ_AOUTS, EV_PREV_FIELD), -1);  // to the arrow
    EXPECT_EQ(ui_dispatch(ST_READ_AOUTS, EV_ENTER), static_cast<int32_t>(EV_BACK_TO_MENU));
    // Pop-old: the popped screen still gets the code (Read Relays redraws
    // its values with it).
    set_stack({0, 2, ST_READ_RELAYS});
    diag.relay_page = 0;
    diag_relays_enter();
    relay_state[0].store(1);
    EXPECT_EQ(ui_dispatch(ST_READ_RELAYS, EV_POP_OLD), -1);
    EXPECT_EQ(hx::row_text(11).substr(option_screens[16].value_x[0][0] / 6, 1), "1");
    EXPECT_EQ(stack(), (Stack{0, 2}));
}

TEST_F(UiDispatchTest, ManualPidOutputOnTheMeasurementScreen)
{
    boot();
    // A usable PID in Manual mode offers its output on the screen.
    pid_config.input_line = 0;
    pid_config.display = 0;
    pid_config.output_kind = PID_ANALOG;
    pid_config.aout[0] = 0;
    pid_config.control_mode = PID_MANUAL;
    pid_set_manual(0.25f);
    // INFO steps the output down through the rule, UP through the screen.
    // The manual output line: "Man Ctrl Out", the output and "%".
    EXPECT_EQ(ui_dispatch(ST_MAIN, EV_OPEN_INFO), -1);
    EXPECT_EQ(hx::row_text(12), "Man Ctrl Out 24.8%");
    EXPECT_EQ(ui_dispatch(ST_MAIN, EV_UP), -1);
    EXPECT_EQ(hx::row_text(12), "Man Ctrl Out 25.0%");
    EXPECT_EQ(stack(), (Stack{0}));
    // Other events leave the line alone.
    lcd_draw_text(12, 78, "x");
    EXPECT_EQ(ui_dispatch(ST_MAIN, EV_ESC), -1);
    EXPECT_EQ(hx::row_text(12), "Man Ctrl Out x5.0%");
}
