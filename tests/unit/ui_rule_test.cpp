// The screen stack rules, checked at the level of ui_stack_rule and
// ui_dispatch with the stack contents set up by each case.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "fw_test.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "measure/rtd.h"
#include "outputs/alm.h"
#include "outputs/pid.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_system.h"
#include "settings/svc.h"
#include "settings/chcfg.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "device/sys.h"
#include "services/rtc.h"
#include "services/tmr.h"
#include "ui/cal_menu.h"
#include "ui/cpe.h"
#include "ui/opt.h"
#include "ui/pnp.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "ui/ui_rule.h"
#include "settings/cfg_sensor.h"

namespace {

// The calibration flow's state, set and read by the cases.
uint32_t& t_cal_code = cal_code;
uint32_t& t_cal_pending = cal_pending_code;
uint8_t& t_cal_in_progress = cal_in_progress;
uint8_t& t_cal_type = cal_type;
uint8_t& t_cal_hold_pending = cal_hold_pending;
uint8_t& t_cal_hold_active = cal_hold_active;
uint8_t& t_cpe_point = cpe_point;
uint8_t& t_cpe_channel_b = cpe_channel_b;
std::vector<std::string> calls;

// Temperature calibration codes: their compute and accept are observed in
// the temperature sensor's state and the image.
constexpr uint32_t TEMP_CAL_A = 0x100001;
constexpr uint32_t TEMP_CAL_B = 0x101001;

// Channel ch as a platinum sensor whose recorded points lie at 1100 and
// 1100 + spread ohm for 25 and 50 degrees C, with a pending result of slope
// new_slope and nothing computed from the points yet.
void t_temp_points(uint8_t ch, float spread, float new_slope = 1.0f)
{
    RtdState& st = rtd_state[ch];
    st.rtd_type = RTD_PT1000;
    st.cal_point_temp[0] = 25.0f;
    st.cal_point_temp[1] = 50.0f;
    st.cal_point_ohm[0] = 1100.0f;
    st.cal_point_ohm[1] = 1100.0f + spread;
    st.pt_slope = 1.0f;
    st.pt_offset = 0.0f;
    st.new_pt_slope = new_slope;
    st.new_pt_offset = 0.0f;
}

// The two-point slope of those points by the Pt1000 curve.
float t_two_point_slope(float spread)
{
    auto pt = [](double t) { return 1000.0 * (1.0 + 0.0039078 * t - 5.7804e-7 * t * t); };
    return static_cast<float>((pt(50.0) - pt(25.0)) / spread);
}


void wire_cal_links()
{
}

// A process calibration pending, to see whether a rule ends it.
void t_pending()
{
    cal_in_progress = 1;
}

bool t_ended()
{
    return cal_in_progress == 0;
}

class UiRuleTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        while (evq_pending())
            evq_pop();
        hx::take_posted();
        calls.clear();
        wire_cal_links();
        cal_adjust_choice[0] = cal_adjust_choice[1] = 9;  // no answer yet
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

    static uint32_t rule(EventCode event)
    {
        uint8_t new_top = 0xEE;
        uint32_t r = ui_stack_rule(ui_top_state(), event, new_top);
        EXPECT_EQ(new_top, ui_top_state());
        return r;
    }
};

using Stack = std::vector<uint8_t>;

struct RuleCase {
    const char* what;
    Stack before;
    EventCode event;
    uint32_t result;
    Stack after;
};

}  // namespace

TEST_F(UiRuleTest, StackResultsPushPopAndHome)
{
    const RuleCase cases[] = {
        {"back from the first menu level enters the measurement screen", {0, 2}, EV_BACK, EN_MAIN, {0}},
        {"back from deeper resumes", {0, 2, 7}, EV_BACK, EV_RESUME, {0, 2}},
        {"back at the bottom stays at one entry", {0}, EV_BACK, EN_MAIN, {0}},
        {"pop resumes", {0, 2, 7, 8}, EV_POP, EV_RESUME, {0, 2, 7}},
        {"pop never leaves an empty stack", {0}, EV_POP, EV_RESUME, {0}},
        {"pop-old hands the code on", {0, 2, 7}, EV_POP_OLD, UI_RULE_NONE, {0, 2}},
        {"past the buffer prompt", {0, 1, 39, 3}, EV_BACK_PAST_PROMPT, EV_RESUME, {0, 1}},
        {"past the unstable prompt", {0, 1, 3, 52, 3}, EV_BACK_PAST_PROMPT, EV_RESUME, {0, 1, 3}},
        {"past no prompt", {0, 1, 7, 3}, EV_BACK_PAST_PROMPT, EV_RESUME, {0, 1, 7}},
        {"back to the menu", {0, 2, 7, 8, 7}, EV_BACK_TO_MENU, EV_RESUME, {0, 2}},
        {"redraw", {0, 2, 7}, EV_REDRAW, EV_RESUME, {0, 2, 7}},
        {"save changes", {0, 2}, EV_SAVE_CHANGES, EN_SAVE_CHANGES, {0, 2, 11}},
        {"line setup", {0, 2, 7}, EV_OPEN_LINE_SETUP, EN_LINE_SETUP, {0, 2, 7, 6}},
        {"option code", {0, 2}, 0x1026, EN_OPTION, {0, 2, 7}},
        {"page code", {0, 2, 7}, 0x1027, EN_PARAM_PAGE, {0, 2, 7, 8}},
        {"comp coefficients", {0, 2, 7}, EV_OPEN_COMP_COEFF, EN_COMP_COEFF, {0, 2, 7, 22}},
        {"PID corners", {0, 2, 35}, EV_OPEN_PID_CORNERS_0, EN_PID_CORNERS_0, {0, 2, 35, 37}},
        {"sensor change", {0}, EV_OPEN_SENSOR_CHANGE, EN_SENSOR_CHANGE, {0, 50}},
        {"transfer", {0, 2, 7}, EV_OPEN_TRANSFER, EN_TRANSFER, {0, 2, 7, 53}},
        {"transfer back", {0, 2, 53, 8}, EV_TRANSFER_BACK, EN_TRANSFER_AT_ARROW, {0, 2, 53}},
        {"sensor model option at its arrow", {0, 2}, EV_OPT71_SENSOR_MODEL, EN_OPTION_AT_ARROW, {0, 2, 7}},
        {"any other screen result", {0, 2, 7}, 0x1003, UI_RULE_NONE, {0, 2, 7}},
        {"home", {0, 2, 7, 8}, EV_HOME, EN_MAIN, {0}},
        {"resume", {0, 2, 7}, EV_RESUME, EV_RESUME, {0, 2, 7}},
        {"a plain key", {0, 2}, EV_UP, UI_RULE_NONE, {0, 2}},
        {"ESC on the measurement screen goes to its key function", {0}, EV_ESC, UI_RULE_NONE, {0}},
        {"MENU", {0}, EV_OPEN_MENU, EN_MENU_TREE, {0, 2}},
        {"INFO", {0}, EV_OPEN_INFO, EN_INFO_TREE, {0, 4}},
        {"CAL", {0}, EV_OPEN_CAL, EN_CAL_MENU, {0, 1}},
        {"a code beyond the menus", {0}, 0xF00006, UI_RULE_NONE, {0}},
    };
    for (const RuleCase& c : cases) {
        set_stack({});
        for (uint8_t s : c.before)
            ui_state_stack[ui_state_depth++] = s;
        EXPECT_EQ(rule(c.event), c.result) << c.what;
        EXPECT_EQ(stack(), c.after) << c.what;
    }
    set_stack({0, 2});
    rule(EV_OPT71_SENSOR_MODEL);
    EXPECT_EQ(ui_page_code, 0x47u);
    set_stack({0, 2, 53, 8});
    rule(EV_TRANSFER_BACK);
    EXPECT_EQ(ui_page_code, EV_TRANSFER_BACK);
}

TEST_F(UiRuleTest, OptionAndPageCodesSetThePageCode)
{
    for (uint32_t code : ui_rule_option_codes) {
        set_stack({0, 2});
        EXPECT_EQ(rule(code), EN_OPTION);
        EXPECT_EQ(ui_page_code, code);
        EXPECT_EQ(ui_top_state(), ST_OPTION);
    }
    for (uint32_t code : ui_rule_page_codes) {
        set_stack({0, 2});
        EXPECT_EQ(rule(code), EN_PARAM_PAGE);
        EXPECT_EQ(ui_page_code, code);
        EXPECT_EQ(ui_top_state(), ST_PARAM_PAGE);
    }
    set_stack({0, 2, 7});
    EXPECT_EQ(rule(EV_OPT37_VIA_1061), EN_OPTION);
    EXPECT_EQ(ui_page_code, 0x103Fu);
    set_stack({0, 2, 7});
    EXPECT_EQ(rule(EV_OPT69_CAL_OUT_OF_LIMIT), EN_OPTION);
    EXPECT_EQ(ui_page_code, 0x1053u);
}

TEST_F(UiRuleTest, MenuItemCodes)
{
    struct MenuCase {
        uint32_t code;
        uint8_t state;
        uint32_t entry;
        uint32_t page_code;  // 0: not checked
    } cases[] = {
        {0x200000, ST_QUICK_SETUP, EN_QUICK_SETUP, 0},
        {0x200020, ST_PARAM_PAGE, EN_PARAM_PAGE, 0x200020},
        {0x300000, ST_MESSAGES, EN_MESSAGES, 0},
        {0x300001, ST_DTK_SENSOR_INFO, EN_DTK_SENSOR_INFO, 0},
        {0x300002, ST_CAL_DATA, EN_CAL_DATA, 0},
        {0x300004, ST_REVISION, EN_REVISION, 0},
        {0x400001, ST_OPTION, EN_OPTION, 0x400001},
        {0x400006, ST_OPTION, EN_OPTION, 0x400006},
        {0x500001, ST_OPTION, EN_OPTION, 0x500001},
        {0x500002, ST_PARAM_PAGE, EN_PARAM_PAGE, 0x500002},
        {0x500003, ST_LOCKOUT, EN_LOCKOUT, 0},
        {0x500005, ST_PARAM_PAGE, EN_PARAM_PAGE, 0x500005},
        {0x600002, ST_DTK_CYCLE_LIMIT, EN_DTK_CYCLE_LIMIT, 0x600002},
        {0x600005, ST_OPTION, EN_OPTION, 0x600005},
        {0x700000, ST_OPTION, EN_OPTION, 0x102C},
        {0x700001, ST_TEMP_SOURCE, EN_TEMP_SOURCE, 0},
        {0x700005, ST_PARAM_PAGE, EN_PARAM_PAGE, 0x700005},
        {0x800000, ST_AOUT_HOLD, EN_AOUT_HOLD, 0},
        {0x800001, ST_OPTION, EN_OPTION, 0x800001},
        {0x900003, ST_PARAM_PAGE, EN_PARAM_PAGE, 0x900003},
        {0xA00000, ST_REVISION, EN_REVISION, 0},
        {0xA00001, ST_DIGITAL_INPUT, EN_DIGITAL_INPUT, 0},
        {0xA00002, ST_DISPLAY_TEST, EN_DISPLAY_TEST, 0},
        {0xA00003, ST_KEYPAD_TEST, EN_KEYPAD_TEST, 0},
        {0xA00004, ST_MEMORY_TEST, EN_MEMORY_TEST, 0},
        {0xA00005, ST_OPTION, EN_OPTION, 0xA00005},
        {0xA00006, ST_READ_RELAYS, EN_READ_RELAYS, 0},
        {0xA00007, ST_PARAM_PAGE, EN_PARAM_PAGE, 0xA00007},
        {0xA00008, ST_READ_AOUTS, EN_READ_AOUTS, 0},
        {0xA00009, ST_O2_OPTICAL_DIAG, EN_O2_OPTICAL_DIAG, 0},
        {0xB00001, ST_OPTION, EN_OPTION, 0xB00001},
        {0xB00002, ST_PARAM_PAGE, EN_PARAM_PAGE, 0xB00002},
        {0xC00001, ST_CAL_MENU, EN_CAL_MENU, 0},
        {0xC00002, ST_PARAM_PAGE, EN_PARAM_PAGE, 0xC00002},
        {0xD00000, ST_METER_CAL_FACTORS, EN_METER_CAL_FACTORS, 0},
        {0xD00001, ST_PH_GLASS_RES, EN_PH_GLASS_RES, 0},
        {0xD00002, ST_PH_REF_RES, EN_PH_REF_RES, 0},
        {0xD00003, ST_PNA_GLASS_RES, EN_PNA_GLASS_RES, 0},
        {0xD00004, ST_OPTION, EN_OPTION, 0xD00004},
        {0xE00001, ST_PID_TUNE, EN_PID_TUNE, 0},
        {0xE00002, ST_PID_MODE, EN_PID_MODE, 0},
        {0xE00003, ST_OPTION, EN_OPTION, 0xE00003},
        {0xF00000, ST_DTK_CAL_HISTORY, EN_DTK_CAL_HISTORY, 0},
        {0xF00003, ST_DTK_AUTOCLAVE_CYCLES, EN_DTK_AUTOCLAVE_CYCLES, 0},
        {0xF00005, ST_DTK_MAX_TEMP, EN_DTK_MAX_TEMP, 0},
    };
    for (const MenuCase& c : cases) {
        set_stack({0, 2});
        ui_page_code = 0;
        cal_menu_open = 0;
        EXPECT_EQ(rule(c.code), c.entry) << std::hex << c.code;
        EXPECT_EQ(stack(), (Stack{0, 2, c.state})) << std::hex << c.code;
        if (c.page_code != 0) {
            EXPECT_EQ(ui_page_code, c.page_code) << std::hex << c.code;
        }
    }
    // Service > Calibrate prepared the menu from the service side.
    EXPECT_EQ(cal_from_service, 1);
    EXPECT_EQ(cal_code, 0x100010u);

    // Submenus and the PID A/M item are handled inside the menu.
    for (uint32_t code : {0xE00000u, 0x400000u, 0xA0000Au, 0x100000u + 0x30u}) {
        set_stack({0, 2});
        EXPECT_EQ(rule(code), UI_RULE_NONE) << std::hex << code;
        EXPECT_EQ(stack(), (Stack{0, 2}));
    }
}

TEST_F(UiRuleTest, FullStackRefusesAPush)
{
    set_stack({0});
    for (int i = 1; i < UI_STACK_SIZE; ++i)
        ui_state_stack[ui_state_depth++] = ST_OPTION;
    ASSERT_EQ(ui_state_depth, UI_STACK_SIZE);
    uint8_t before[UI_STACK_SIZE];
    std::memcpy(before, ui_state_stack, sizeof before);

    EXPECT_EQ(rule(EV_SAVE_CHANGES), UI_RULE_STAY);
    EXPECT_EQ(rule(0x1026), UI_RULE_STAY);
    EXPECT_EQ(ui_state_depth, UI_STACK_SIZE);
    EXPECT_EQ(std::memcmp(before, ui_state_stack, sizeof before), 0);
    // Through the dispatch nothing is drawn and nothing posted.
    EXPECT_EQ(ui_dispatch(ui_top_state(), EV_OPEN_REINSTALL), -1);
    EXPECT_EQ(ui_state_depth, UI_STACK_SIZE);
    EXPECT_FALSE(tmr_is_running(TMR_RESULT));
    // A pop still works from the full stack.
    EXPECT_EQ(rule(EV_POP), EV_RESUME);
    EXPECT_EQ(ui_state_depth, UI_STACK_SIZE - 1);
}

TEST_F(UiRuleTest, PushOntoAnEmptyStackKeepsTheMeasurementScreenBeneath)
{
    set_stack({});
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(rule(EV_SET_CLOCK_AT_START), EN_PARAM_PAGE);
    EXPECT_EQ(stack(), (Stack{0, 8}));
    EXPECT_EQ(rule(EV_BACK), EN_MAIN);
    EXPECT_EQ(stack(), (Stack{0}));
}

TEST_F(UiRuleTest, EscFromACalibrationScreenEndsItAndGoesHome)
{
    for (uint8_t top : {ST_CAL_POINT, ST_CAL_RESULT}) {
        t_pending();
        set_stack({0, 1, top});
        clock_unset = 1;
        tmr_start_ticks(TMR_RETURN, 5, false);
        EXPECT_EQ(rule(EV_ESC), EN_MAIN) << int(top);
        EXPECT_EQ(stack(), (Stack{0}));
        EXPECT_TRUE(t_ended());
        EXPECT_EQ(clock_unset, 0);
        EXPECT_FALSE(tmr_is_running(TMR_RETURN));
    }
    // Any other screen goes home without ending a calibration.
    t_pending();
    set_stack({0, 2, 7});
    EXPECT_EQ(rule(EV_ESC), EN_MAIN);
    EXPECT_FALSE(t_ended());
    cal_in_progress = 0;
}

TEST_F(UiRuleTest, HomeAndEscDuringAWaitLeaveTheStack)
{
    set_stack({0, 2, 11});
    ui_busy = 1;
    struct BusyCase {
        EventCode event;
        uint8_t clock_unset_after;
    } cases[] = {{EV_HOME, 0}, {EV_ESC, 0}, {CC_SAVE_NO_EXIT, 1}};
    for (const BusyCase& c : cases) {
        clock_unset = 1;
        EXPECT_EQ(rule(c.event), UI_RULE_NONE) << c.event;
        EXPECT_EQ(stack(), (Stack{0, 2, 11}));
        EXPECT_EQ(clock_unset, c.clock_unset_after) << c.event;
    }
    set_stack({0, 3});
    t_pending();
    EXPECT_EQ(rule(EV_ESC), UI_RULE_NONE);
    EXPECT_FALSE(t_ended());
    cal_in_progress = 0;
    ui_busy = 0;
}

TEST_F(UiRuleTest, HomeFromTheDisplayTestAndCalNotDone)
{
    set_stack({0, 2, 8, ST_DISPLAY_TEST});
    lcd_fill_text_rows(0xFF);
    tmr_start_ticks(TMR_RETURN, 15, false);
    EXPECT_EQ(rule(EV_HOME), EN_MAIN);
    EXPECT_FALSE(tmr_is_running(TMR_RETURN));
    EXPECT_EQ(lcd_frame[0], 0);

    set_stack({0, 1, 3, ST_CAL_NOT_DONE});
    EXPECT_EQ(rule(EV_HOME), EN_MAIN);
    EXPECT_EQ(stack(), (Stack{0}));
}

TEST_F(UiRuleTest, PasswordAccepted)
{
    // After CAL over the measurement screen: the CAL menu at depth 2.
    set_stack({0, 8});
    ui_menu_origin = 1;
    EXPECT_EQ(rule(EV_PASSWORD_OK), EN_CAL_MENU);
    EXPECT_EQ(stack(), (Stack{0, 1}));
    EXPECT_EQ(cal_menu_open, 1);
    EXPECT_EQ(cal_from_service, 0);

    // With a process calibration pending: its point entry.
    set_stack({0, 8});
    t_cal_in_progress = 1;
    t_cal_pending = 0x100000;
    t_cpe_point = 1;
    EXPECT_EQ(rule(EV_PASSWORD_OK), EN_CAL_POINT);
    EXPECT_EQ(stack(), (Stack{0, 3}));
    EXPECT_EQ(ui_page_code, 0x100000u);
    EXPECT_EQ(t_cpe_point, 0);
    t_cal_in_progress = 0;

    // Over the Quick Setup notice: the channel setup replaces the page.
    set_stack({0, 59, 8});
    EXPECT_EQ(rule(EV_PASSWORD_OK), EN_OPTION);
    EXPECT_EQ(stack(), (Stack{0, 59, 7}));
    EXPECT_EQ(ui_page_code, 0x102Cu);

    // Over a menu: pop and continue.
    set_stack({0, 2, 8});
    EXPECT_EQ(rule(EV_PASSWORD_OK), EV_PW_CONTINUE);
    EXPECT_EQ(stack(), (Stack{0, 2}));

    // An origin that names no root menu never indexes the tables.
    set_stack({0, 8});
    ui_menu_origin = CC_SAVE_YES_EXIT;
    EXPECT_EQ(rule(EV_PASSWORD_OK), EV_PW_CONTINUE);
    EXPECT_EQ(stack(), (Stack{0}));
}

TEST_F(UiRuleTest, CalKeyRules)
{
    // Password for the CAL key: its lock flag is set.
    sys_settings.menu_lock_flags[0] = 1;
    set_stack({0});
    EXPECT_EQ(rule(EV_OPEN_CAL), EN_PARAM_PAGE);
    EXPECT_EQ(stack(), (Stack{0, 8}));
    EXPECT_EQ(ui_page_code, EV_PASSWORD_PAGE);
    EXPECT_EQ(ui_menu_origin, 1u);
    sys_settings.menu_lock_flags[0] = 0;

    // A pending process calibration: straight to its point entry.
    set_stack({0});
    t_cal_in_progress = 1;
    t_cal_pending = 0x101000;
    EXPECT_EQ(rule(EV_OPEN_CAL), EN_CAL_POINT);
    EXPECT_EQ(ui_page_code, 0x101000u);
    t_cal_in_progress = 0;

    // Channel B with an unsupported or missing sensor ignores CAL.
    uint8_t& detected = cfg_detected_type[1];
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    for (uint8_t d : {uint8_t{14}, uint8_t{255}}) {
        detected = d;
        set_stack({0});
        EXPECT_EQ(rule(EV_OPEN_CAL), UI_RULE_NONE);
        EXPECT_EQ(stack(), (Stack{0}));
    }
    detected = 0;
    set_stack({0});
    EXPECT_EQ(rule(EV_OPEN_CAL), EN_CAL_MENU);

    // A plug-and-play prompt on channel B ignores all three keys.
    pnp_state = PNP_ASK_NEW;
    for (EventCode e : {EV_OPEN_CAL, EV_OPEN_MENU, EV_OPEN_INFO}) {
        set_stack({0});
        EXPECT_EQ(rule(e), UI_RULE_NONE);
    }
    channel_cfg.active_channel = 0;
    set_stack({0});
    EXPECT_EQ(rule(EV_OPEN_MENU), EN_MENU_TREE);
    pnp_state = PNP_IDLE;

    // INFO becomes the PID output step while the manual output is offered:
    // a usable PID in Manual mode.
    pid_config.input_line = 0;
    pid_config.display = 0;
    pid_config.output_kind = PID_ANALOG;
    pid_config.aout[0] = 0;
    pid_config.control_mode = PID_MANUAL;
    set_stack({0});
    EXPECT_EQ(rule(EV_OPEN_INFO), EV_PID_DOWN);
    EXPECT_EQ(stack(), (Stack{0}));
}

TEST_F(UiRuleTest, CalibrationCodesRouteToTheirScreens)
{
    struct CalCase {
        uint32_t code;
        uint8_t state;
        uint32_t entry;
        uint32_t page_code;
        uint8_t cal_type;
        uint8_t channel_b;
    } cases[] = {
        {0x100000, ST_OPTION, EN_OPTION, 0x1011, 1, 0},            // pH: type selection
        {0x101001, ST_OPTION, EN_OPTION, 0x1012, 1, 1},            // temperature on B
        {0x100002, ST_CAL_COMPENSATION, EN_CAL_COMPENSATION, 0x100002, 0, 0},
        {0x101003, ST_CAL_COMPENSATION, EN_CAL_COMPENSATION, 0x100003, 0, 1},
        {0x100004, ST_OPTION, EN_OPTION, 0x1014, 0, 0},
        {0x100005, ST_OPTION, EN_OPTION, 0x1015, 0, 0},
        {0x100008, ST_CAL_POINT, EN_CAL_POINT, 0x100008, 1, 0},
        {0x10000B, ST_CAL_POINT, EN_CAL_POINT, 0x10000B, 0, 0},
        {0x10100B, ST_OPTION, EN_OPTION, 0x1050, 0, 1},            // O2 Opt on B
        {0x100010, ST_CAL_POINT, EN_CAL_POINT, 0x100010, 1, 0},    // meter
        {0x100019, ST_CAL_POINT, EN_CAL_POINT, 0x100019, 1, 0},
        {0x10101D, ST_CAL_POINT, EN_CAL_POINT, 0x10001D, 1, 1},    // ORP on B
    };
    for (const CalCase& c : cases) {
        cal_hold_channel = 7;  // neither marked nor unmarked
        set_stack({0, 1});
        t_cal_hold_pending = 0;
        t_cal_hold_active = 0;
        EXPECT_EQ(rule(c.code), c.entry) << std::hex << c.code;
        EXPECT_EQ(stack(), (Stack{0, 1, c.state})) << std::hex << c.code;
        EXPECT_EQ(ui_page_code, c.page_code) << std::hex << c.code;
        EXPECT_EQ(t_cal_code, c.code);
        EXPECT_EQ(t_cal_type, c.cal_type) << std::hex << c.code;
        EXPECT_EQ(t_cpe_channel_b, c.channel_b);
        EXPECT_EQ(t_cal_hold_pending, 1);
        EXPECT_EQ(t_cal_hold_active, 1);  // "Hold Outputs?" is Yes by default
        bool meter = (c.code & 0xFF) >= 16 && (c.code & 0xFF) <= 25;
        // A meter calibration marks channel A; others clear the mark.
        EXPECT_EQ(cal_hold_channel, meter ? uint32_t{CH_A} : uint32_t{CH_NONE}) << std::hex << c.code;
    }

    // Outputs not held during calibrations: the post-calibration hold ends.
    sys_settings.cal_hold_enable = 1;
    set_stack({0, 1});
    t_cal_hold_active = 1;
    tmr_start_ticks(TMR_POST_CAL_HOLD, 20, false);
    rule(0x100000);
    EXPECT_EQ(t_cal_hold_active, 0);
    EXPECT_EQ(t_cal_hold_pending, 0);
    EXPECT_FALSE(tmr_is_running(TMR_POST_CAL_HOLD));

    struct OtherCase {
        uint32_t code;
        uint8_t state;
        uint32_t entry;
    } others[] = {
        {0x100006, ST_CAL_EDIT, EN_CAL_EDIT},
        {0x101009, ST_CAL_EDIT, EN_CAL_EDIT},
        {0x10000A, ST_CAL_EDIT, EN_CAL_EDIT},
        {0x101007, ST_VERIFY_CAL, EN_VERIFY_CAL},
        {0x1FF020, ST_CAL_POINT, EN_CAL_POINT},
        {0x1FF023, ST_CAL_POINT, EN_CAL_POINT},
        {0x1FF030, ST_OPTION, EN_OPTION},
    };
    for (const OtherCase& c : others) {
        set_stack({0, 1});
        t_cal_type = 1;
        EXPECT_EQ(rule(c.code), c.entry) << std::hex << c.code;
        EXPECT_EQ(stack(), (Stack{0, 1, c.state})) << std::hex << c.code;
        EXPECT_EQ(t_cal_code, c.code);
    }
    EXPECT_EQ(ui_page_code, 0x1FF030u);

    // Codes of no calibration kind are left to the screen.
    for (uint32_t code : {0x10000Cu, 0x10001Au, 0x100100u, 0x102000u, 0x1FF040u}) {
        set_stack({0, 1});
        EXPECT_EQ(rule(code), UI_RULE_NONE) << std::hex << code;
        EXPECT_EQ(stack(), (Stack{0, 1}));
    }
}

TEST_F(UiRuleTest, CalibrationFinishedComputesTheResult)
{
    // A temperature calibration whose two points lie 100 ohm apart computes;
    // points at one resistance do not.
    struct DoneCase {
        EventCode event;
        float spread;
        uint8_t state;
        uint32_t entry;
    } cases[] = {
        {EV_CAL_DONE_SAVE, 100.0f, ST_SAVE_CAL, EN_SAVE_CAL},
        {EV_CAL_DONE_SAVE, 0.0f, ST_CAL_NOT_DONE, EN_CAL_NOT_DONE},
        {EV_CAL_DONE_ADJUST, 100.0f, ST_CAL_RESULT, EN_CAL_RESULT},
        {EV_CAL_DONE_ADJUST, 0.0f, ST_CAL_NOT_DONE, EN_CAL_NOT_DONE},
        {EV_CAL_NOT_DONE, 100.0f, ST_CAL_NOT_DONE, EN_CAL_NOT_DONE},
    };
    t_cal_code = TEMP_CAL_A;
    for (const DoneCase& c : cases) {
        calls.clear();
        set_stack({0, 1, 3});
        t_temp_points(0, c.spread);
        t_cpe_point = 1;
        tmr_start_ticks(TMR_CAL_REFRESH, 1, false);
        EXPECT_EQ(rule(c.event), c.entry);
        EXPECT_EQ(stack(), (Stack{0, 1, 3, c.state}));
        if (c.event != EV_CAL_NOT_DONE && c.spread > 0.0f) {
            // Over the points entered so far: the two-point result.
            EXPECT_NEAR(rtd_state[0].new_pt_slope, t_two_point_slope(c.spread), 1e-5f);
        }
        EXPECT_EQ(tmr_is_running(TMR_CAL_REFRESH), c.state != ST_CAL_NOT_DONE);
    }
    // A quantity whose calibration is not part of the firmware computes nothing.
    t_cal_code = 0x100000;
    set_stack({0, 1, 3});
    EXPECT_EQ(rule(EV_CAL_DONE_SAVE), EN_CAL_NOT_DONE);
}

TEST_F(UiRuleTest, ResultMenuAnswersAndTheirTimers)
{
    // "No" or "Abort": the re-install prompt over the measurement screen after 1 s,
    // or straight home for a process calibration or a meter "No".
    struct NoCase {
        EventCode event;
        uint32_t cal_code;
        uint8_t cal_type;
        Stack after;
        bool timer21;
    } nos[] = {
        {CC_SAVE_CAL_NO, 0x100000, 0, {0, ST_REINSTALL}, true},
        {CC_RESULT_ABORT, 0x100000, 1, {0, ST_REINSTALL}, true},
        {CC_RESULT_ABORT, 0x100000, 2, {0}, false},
        {CC_SAVE_CAL_NO, 0x100012, 0, {0}, false},
        {CC_SAVE_CAL_NO, 0x1FF021, 0, {0}, false},
        {CC_RESULT_ABORT, 0x100012, 0, {0, ST_REINSTALL}, true},
        {CC_RESULT_ABORT, TEMP_CAL_A, 1, {0, ST_REINSTALL}, true},
        {CC_SAVE_CAL_NO, TEMP_CAL_B, 0, {0, ST_REINSTALL}, true},
    };
    for (const NoCase& c : nos) {
        set_stack({0, 1, 3, 10});
        t_cal_code = c.cal_code;
        t_cal_type = c.cal_type;
        tmr_stop(TMR_RESULT);
        t_temp_points(0, 100.0f, 1.5f);
        t_temp_points(1, 100.0f, 1.5f);
        const std::string image = hx::read_image();
        uint32_t r = rule(c.event);
        // Nothing is stored.
        EXPECT_EQ(hx::read_image(), image) << std::hex << c.event << " " << c.cal_code;
        EXPECT_EQ(rtd_state[0].pt_slope, 1.0f);
        EXPECT_EQ(rtd_state[1].pt_slope, 1.0f);
        EXPECT_EQ(stack(), c.after) << std::hex << c.event << " " << c.cal_code;
        EXPECT_EQ(r, c.timer21 ? uint32_t{EN_REINSTALL} : uint32_t{EN_MAIN});
        EXPECT_EQ(tmr_is_running(TMR_RESULT), c.timer21);
        if (c.timer21) {
            EXPECT_EQ(tmr_slot(TMR_RESULT).period, 1u);
            EXPECT_EQ(tmr_slot(TMR_RESULT).auto_reload, 0);
        }
    }

    // "Yes" after a calibration Edit: "Calibration Successful", then home
    // after 1 s; the edited values are stored, no calibration is accepted.
    calls.clear();
    set_stack({0, 1, 20, 5});
    t_cal_code = 0x101006;
    cal_edit_values[1].temp_offset = 0.5f;
    EXPECT_EQ(rule(CC_SAVE_CAL_YES), UI_RULE_NONE);
    EXPECT_TRUE(hx::row_has_text(12, "Calibration Successful"));
    EXPECT_TRUE(tmr_is_running(TMR_RETURN));
    EXPECT_EQ(tmr_slot(TMR_RETURN).period, 1u);
    EXPECT_EQ(ui_key_mode, KM_KEYS_OFF);
    EXPECT_EQ(ui_busy, 0);
    int edit_st = 0;
    EXPECT_FLOAT_EQ(svc_get_float(1, SID_OFFSET, CQ_TEMP, edit_st), 0.5f);
    EXPECT_FLOAT_EQ(svc_get_float(1, SID_SLOPE, CQ_TEMP, edit_st), 1.0f);
    EXPECT_EQ(rtd_state[1].pt_slope, 1.0f);

    // "Adjust": the calibration is stored during a "Please wait..." period.
    calls.clear();
    tmr_stop(TMR_RETURN);
    set_stack({0, 1, 3, 10});
    t_cal_code = TEMP_CAL_B;
    channel_cfg.active_channel = 1;
    hx::prompts_idle();
    t_temp_points(1, 100.0f, 1.25f);
    EXPECT_EQ(rule(CC_RESULT_ADJUST), UI_RULE_NONE);
    EXPECT_EQ(ui_busy, 1);
    EXPECT_EQ(ui_menu_origin, CC_RESULT_ADJUST);
    EXPECT_EQ(cal_adjust_choice[1], CAL_ADJUST);
    EXPECT_EQ(rtd_state[1].pt_slope, 1.25f);  // accepted
    float stored = 0.0f;
    int st = 0;
    ee_read_float(RTD_EE_SLOPE + 4, stored, st);
    EXPECT_EQ(stored, 1.25f);
    EXPECT_TRUE(hx::row_has_text(12, "Please wait..."));
    EXPECT_EQ(stack(), (Stack{0, 1, 3, 10}));
    ui_busy = 0;

    // "Calibrate" on channel B is stored like "Adjust"; on channel A it is not.
    calls.clear();
    t_temp_points(1, 100.0f, 1.5f);
    EXPECT_EQ(rule(CC_RESULT_CALIBRATE), UI_RULE_NONE);
    EXPECT_EQ(cal_adjust_choice[1], CAL_CALIBRATE);
    EXPECT_EQ(rtd_state[1].pt_slope, 1.5f);
    ui_busy = 0;
    calls.clear();
    channel_cfg.active_channel = 0;
    t_cal_type = 0;
    t_cal_code = TEMP_CAL_A;
    tmr_stop(TMR_RESULT);
    set_stack({0, 1, 3, 10});
    t_temp_points(0, 100.0f, 1.5f);
    std::string image = hx::read_image();
    EXPECT_EQ(rule(CC_RESULT_CALIBRATE), EN_REINSTALL);
    EXPECT_EQ(stack(), (Stack{0, ST_REINSTALL}));
    EXPECT_EQ(cal_adjust_choice[0], CAL_CALIBRATE);
    EXPECT_EQ(rtd_state[0].pt_slope, 1.0f);  // not stored
    EXPECT_EQ(hx::read_image(), image);
    EXPECT_TRUE(tmr_is_running(TMR_RESULT));
    t_cal_type = 2;
    set_stack({0, 1, 3, 10});
    EXPECT_EQ(rule(CC_RESULT_CALIBRATE), EN_MAIN);
    EXPECT_EQ(stack(), (Stack{0}));
}

TEST_F(UiRuleTest, EndOfTheWaitByItsOrigin)
{
    struct WaitCase {
        uint32_t origin;
        uint32_t cal_code;
        uint8_t cal_type;
        Stack before;
        uint32_t result;
        Stack after;
        uint8_t timer;      // started timer, 0 none
        uint32_t seconds;
    } cases[] = {
        {CC_SAVE_YES_EXIT, 0x100000, 0, {0, 2, 11}, EN_MAIN, {0}, 0, 0},
        {CC_SAVE_YES_BACK, 0x100000, 0, {0, 2, 7, 11}, EV_RESUME, {0, 2, 7}, 0, 0},
        {CC_SAVE_YES_BACK, 0x100000, 0, {0, 11}, EN_MAIN, {0}, 0, 0},
        {EV_CAL_DONE_ADJUST, 0x101000, 0, {0, 1, 3}, EN_CAL_RESULT, {0, 1, 3, 10}, 0, 0},
        {CC_RESULT_ADJUST, 0x100000, 1, {0, 1, 3, 10}, EN_REINSTALL, {0, 1, 3, 10, 54}, TMR_RESULT, 3},
        {CC_RESULT_ADJUST, 0x100000, 2, {0, 1, 3, 10}, UI_RULE_NONE, {0, 1, 3, 10}, TMR_RETURN, 5},
        {CC_SAVE_CAL_YES, 0x100011, 0, {0, 1, 3, 5}, UI_RULE_NONE, {0, 1, 3, 5}, TMR_RETURN, 5},
        {CC_SAVE_CAL_YES, 0x1FF022, 0, {0, 1, 3, 5}, UI_RULE_NONE, {0, 1, 3, 5}, TMR_RETURN, 5},
    };
    for (const WaitCase& c : cases) {
        t_pending();
        set_stack({});
        for (uint8_t s : c.before)
            ui_state_stack[ui_state_depth++] = s;
        ui_menu_origin = c.origin;
        t_cal_code = c.cal_code;
        t_cal_type = c.cal_type;
        tmr_stop(TMR_RESULT);
        tmr_stop(TMR_RETURN);
        lcd_clear_all();
        EXPECT_EQ(rule(EV_WAIT_DONE), c.result) << std::hex << c.origin;
        EXPECT_EQ(stack(), c.after) << std::hex << c.origin;
        if (c.timer != 0) {
            EXPECT_TRUE(tmr_is_running(c.timer)) << std::hex << c.origin;
            EXPECT_EQ(tmr_slot(c.timer).period, c.seconds);
            EXPECT_TRUE(hx::row_has_text(12, "Calibration Successful"));
        } else {
            EXPECT_FALSE(tmr_is_running(TMR_RESULT));
            EXPECT_FALSE(tmr_is_running(TMR_RETURN));
        }
        EXPECT_EQ(t_ended(), c.origin == CC_SAVE_YES_EXIT) << std::hex << c.origin;
        cal_in_progress = 0;
    }
}

TEST_F(UiRuleTest, ScreenResultsWithSideEffects)
{
    cal_diag_type_changed[0] = 1;  // the diagnostics' run resets it
    msg_raise(3);
    msg_set_alarm_bit(10, 0);
    msg_set_alarm_bit(11, 1);
    msg_set_alarm_bit(6, 1);
    // Both diagnostic alarm words are cleared with the messages.
    alm_set_bit(3, 0);
    alm_set_bit(13, 1);
    set_stack({0, 2, 7});
    lcd_blink.active = 1;
    EXPECT_EQ(rule(EV_CLEAR_MESSAGES), EN_MAIN);
    EXPECT_EQ(stack(), (Stack{0}));
    EXPECT_EQ(lcd_blink.active, 1);  // home without touching the blinking field
    EXPECT_EQ(cal_diag_type_changed[0], 0);  // the diagnostics ran
    // The lists and their history are emptied, bits 10 and 11 of both
    // channels cleared; bit 6 is left.
    EXPECT_EQ(msg_active_count(), 0);
    EXPECT_EQ(msg_history_length(), 0);
    EXPECT_EQ(chan_alarm_bits[0], 0u);
    EXPECT_EQ(chan_alarm_bits[1], 1u << 6);
    EXPECT_EQ(alm_word(0), 0u);
    EXPECT_EQ(alm_word(1), 0u);

    // The system reset: factory defaults reloaded into live and edit copies,
    // the option screens' selector back at the first item.
    calls.clear();
    t_pending();
    msg_raise(5);
    msg_raise(5 + 70);
    msg_set_alarm_bit(10, 1);
    sys_settings.error_display = 1;
    sys_settings_edit.error_display = 1;
    opt_selector = 3;
    set_stack({0, 2, 7});
    EXPECT_EQ(rule(EV_RESET_SYSTEM), EN_MAIN);
    EXPECT_EQ(sys_settings.error_display, 0);
    EXPECT_EQ(sys_settings_edit.error_display, 0);
    EXPECT_EQ(opt_selector, 0);
    EXPECT_TRUE(t_ended());
    EXPECT_EQ(msg_active_count(), 0);  // the channels' messages went with it
    EXPECT_EQ(chan_alarm_bits[1] & (1u << 10), 0u);

    // The meter (scope 0) and analog-output (scope 3) factory calibrations
    // restore blocks that have no owner in this firmware: neither answer may
    // reset what the other scopes own (the calibration settings of scope 2,
    // the temperature settings of scope 4), and both go home.
    int st = 0;
    svc_put_byte(0, SID_AVERAGING, 1, st);
    svc_put_byte(1, SID_TEMP_SOURCE, TS_MANUAL, st);
    svc_put_float(1, SID_MANUAL_TEMP, 30.0f, 0, st);
    svc_put_float(1, SID_SLOPE, 0.5f, CQ_CELL, st);
    ASSERT_EQ(st, 0);
    const std::string image = hx::read_image();
    for (EventCode e : {EV_RESET_ANALOG_CAL, EV_RESET_METER_CAL}) {
        set_stack({0, 2, 7});
        EXPECT_EQ(rule(e), EN_MAIN) << e;
        EXPECT_EQ(stack(), (Stack{0})) << e;
        EXPECT_EQ(hx::read_image(), image) << e;
        EXPECT_EQ(svc_get_byte(0, SID_AVERAGING, st), 1) << e;
        EXPECT_EQ(meas_temp_source(1), TS_MANUAL) << e;
        EXPECT_FLOAT_EQ(svc_get_float(1, SID_SLOPE, CQ_CELL, st), 0.5f) << e;
    }

    // The type screen of the current calibration and its point entry.
    t_cal_code = 0x101004;
    set_stack({0, 1, 38});
    EXPECT_EQ(rule(EV_OPEN_CAL_TYPE), EN_OPTION);
    EXPECT_EQ(ui_page_code, 0x1014u);
    EXPECT_EQ(rule(EV_OPEN_CAL_POINT), EN_CAL_POINT);
    EXPECT_EQ(ui_page_code, 0x100004u);
    EXPECT_EQ(stack(), (Stack{0, 1, 38, 7, 3}));
    // An output code keeps its channel field: it is the kind's code whole.
    t_cal_code = 0x1FF022;
    set_stack({0, 1});
    EXPECT_EQ(rule(EV_OPEN_CAL_POINT), EN_CAL_POINT);
    EXPECT_EQ(ui_page_code, 0x1FF022u);
    EXPECT_EQ(ui_enter_screen(EN_CAL_POINT), -1);
    EXPECT_EQ(hx::row_text(11), "Aout3 4mA Set 00001");

    // Back from "Cal out of limit" to the result menu.
    set_stack({0, 1, 3, 10, 7});
    lcd_clear_all();
    EXPECT_EQ(rule(EV_CAL_LIMIT_BACK), UI_RULE_NONE);
    EXPECT_EQ(stack(), (Stack{0, 1, 3, 10}));
    EXPECT_EQ(cal_menu.kind, CMK_RESULT);  // the result menu, at its arrow
    EXPECT_EQ(cal_menu.cursor, CAL_CURSOR_ARROW);
    EXPECT_TRUE(hx::row_has_text(12, "Save"));
    EXPECT_EQ(opt_screen, &option_screens[68]);
}
