// Screen stack rules: keys and timers, the calibration flow, screen results,
// calibration codes, result-menu answers and menu item codes.
#include "ui/ui_rule.h"

#include "dsensor/svc_dtk.h"
#include "outputs/alm.h"
#include "settings/cfg.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "settings/svc.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/rtc.h"
#include "services/tmr.h"
#include "settings/chcfg.h"
#include "ui/cal_diag.h"
#include "ui/cal_menu.h"
#include "ui/cpe.h"
#include "settings/hold.h"
#include "ui/menu.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/pnp.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

const uint8_t ui_origin_states[6] = {0, ST_CAL_MENU, ST_MENU_TREE, ST_INFO_TREE, ST_MAIN, ST_MESSAGES};
const uint8_t ui_origin_entries[6] = {0, EN_CAL_MENU, EN_MENU_TREE, EN_INFO_TREE, 4, EN_MESSAGES};

const uint8_t ui_diag_states[10] = {
    0, ST_DIGITAL_INPUT, ST_DISPLAY_TEST, ST_KEYPAD_TEST, ST_MEMORY_TEST,
    ST_OPTION, ST_READ_RELAYS, ST_PARAM_PAGE, ST_READ_AOUTS, ST_O2_OPTICAL_DIAG,
};
const uint8_t ui_diag_entries[10] = {
    0, EN_DIGITAL_INPUT, EN_DISPLAY_TEST, EN_KEYPAD_TEST, EN_MEMORY_TEST,
    EN_OPTION, EN_READ_RELAYS, EN_PARAM_PAGE, EN_READ_AOUTS, EN_O2_OPTICAL_DIAG,
};

const uint32_t ui_rule_option_codes[UI_RULE_OPTION_CODES] = {
    0xFFC, 0x1000, 0x1002, 0x1009, 0x100B, 0x1011, 0x1020, 0x1023, 0x1026, 0x1028,
    0x102C, 0x1030, 0x1031, 0x1039, 0x103F, 0x1042, 0x1044, 0x1045, 0x104E, 0x1069,
};

const uint32_t ui_rule_page_codes[UI_RULE_PAGE_CODES] = {
    0xFFE, 0xFFF, 0x1007, 0x1008, 0x100C, 0x1018, 0x1024, 0x1025, 0x1027, 0x1029, 0x1032,
    0x1033, 0x1034, 0x1041, 0x104C, 0x104D, 0x1055, 0x1083, 0x1086, 0x1087, 0x1088, 0x1089,
};

namespace {

constexpr uint8_t SCOPE_END_SELECTION = 2;

// The store of the calibration under "Please wait..." failed: the end of
// the wait reports it instead of the success.
bool ui_accept_failed = false;

bool ui_in(const uint32_t* list, int count, uint32_t code)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == code)
            return true;
    return false;
}

uint8_t ui_active_channel()
{
    return channel_cfg.active_channel;
}

bool ui_prompt_runs_on_b()
{
    return pnp_state != UI_PNP_IDLE && ui_active_channel() == 1;
}

uint8_t ui_detected_type(uint8_t channel)
{
    return svc_detected_type(channel);
}

uint32_t ui_cal_code()
{
    return cal_code;
}

uint8_t ui_cal_type()
{
    return cal_type;
}

void ui_cal_select_end()
{
    svc_cal_select(SCOPE_END_SELECTION, 0);
}

uint8_t ui_point_index()
{
    return cpe_point;
}

// Computes the calibration of cal_code over the points entered so far.
int ui_cal_compute()
{
    int status = 0;
    uint8_t point = cal_one_point_target;
    svc_cal_compute(ui_cal_code(), point, static_cast<uint8_t>(ui_point_index() + 1), status);
    return status;
}

uint32_t ui_poll_panel()
{
    int32_t r = pnp_poll_panel();
    return static_cast<uint32_t>(r);
}

void ui_draw_row12(uint8_t group, uint8_t item)
{
    lcd_clear_rect(12, 0, LCD_WIDTH);
    lcd_draw_ui_text(12, 0, group, item, cfg_language());
}

// The type-selection option screen of a calibration code (0x1011 to 0x1015).
uint32_t ui_type_screen_code(uint32_t code)
{
    uint32_t c = code & 0xF00FFF;
    return c > 0x100002 ? c - 0xFEFF0 : c - 0xFEFEF;
}

uint32_t ui_open_option(uint32_t code)
{
    ui_page_code = code;
    return ui_push(ST_OPTION, EN_OPTION);
}

uint32_t ui_open_page(uint32_t code)
{
    ui_page_code = code;
    return ui_push(ST_PARAM_PAGE, EN_PARAM_PAGE);
}

uint32_t ui_back_result()
{
    return ui_top_state() == ST_MAIN ? static_cast<uint32_t>(EN_MAIN) : EV_RESUME;
}

// Enters the root menu chosen by the origin as the second stack entry.
uint32_t ui_open_origin_at_depth2(uint32_t origin)
{
    ui_state_stack[1] = ui_origin_states[origin];
    ui_state_depth = 2;
    if (ui_origin_entries[origin] == EN_CAL_MENU) {
        cal_from_service = 0;
        cal_menu_init(0);
    }
    return ui_origin_entries[origin];
}

uint32_t ui_rule_main_keys(EventCode event)
{
    if (ui_prompt_runs_on_b())
        return UI_RULE_NONE;
    if (event == EV_OPEN_CAL && ui_active_channel() == 1 && ui_detected_type(1) >= 14)
        return UI_RULE_NONE;
    if (event == EV_OPEN_INFO && hold_pid_allowed())
        return EV_PID_DOWN;
    if (event == EV_OPEN_CAL && menu_item_needs_pw(MENU_LOCK_CAL)) {
        ui_menu_origin = 1;
        return ui_open_page(EV_PASSWORD_PAGE);
    }
    if (event == EV_OPEN_CAL && cal_in_progress) {
        ui_page_code = cal_pending_code;
        cpe_point = 0;
        return ui_push(ST_CAL_POINT, EN_CAL_POINT);
    }
    uint32_t r = ui_push(ui_origin_states[event], ui_origin_entries[event]);
    if (r == EN_CAL_MENU) {
        cal_from_service = 0;
        cal_menu_init(0);
    }
    return r;
}

uint32_t ui_rule_wait_done()
{
    switch (ui_menu_origin) {
    case CC_SAVE_YES_EXIT:
        cal_end_if_running();
        bl_on_key();
        return ui_home(false);
    case CC_SAVE_YES_BACK:
        ui_pop();
        return ui_back_result();
    case EV_CAL_DONE_ADJUST:
        return ui_push(ST_CAL_RESULT, EN_CAL_RESULT);
    default:
        break;
    }
    if (ui_accept_failed) {
        ui_accept_failed = false;
        tmr_stop(TMR_CAL_REFRESH);
        return ui_push(ST_CAL_NOT_DONE, EN_CAL_NOT_DONE);
    }
    ui_draw_row12(4, 3);  // "Calibration Successful"
    if (ui_cal_type() == 2 || (ui_code_is_special_cal() && ui_menu_origin == CC_SAVE_CAL_YES)) {
        tmr_start_ticks(TMR_RETURN, 5, false);
        return UI_RULE_NONE;
    }
    tmr_start_ticks(TMR_RESULT, 3, false);
    return ui_push(ST_REINSTALL, EN_REINSTALL);
}

uint32_t ui_rule_keys_timers(uint8_t top, EventCode event)
{
    switch (event) {
    case EV_OPEN_CAL:
    case EV_OPEN_MENU:
    case EV_OPEN_INFO:
        return ui_rule_main_keys(event);
    case EV_HOME:
        if (top == ST_DISPLAY_TEST) {
            tmr_stop(TMR_RETURN);
            lcd_clear_all();
        } else if (top == ST_CAL_NOT_DONE) {
            ui_cal_select_end();
        }
        clock_unset = 0;
        return ui_busy ? UI_RULE_NONE : ui_home(true);
    case EV_ESC:
        clock_unset = 0;
        if (ui_busy)
            return UI_RULE_NONE;
        if (top == ST_MAIN)
            return UI_RULE_NONE;
        // Leaving a calibration screen ends that calibration before going home.
        if (top == ST_CAL_POINT || top == ST_CAL_RESULT)
            cal_end_redraw();
        tmr_stop(TMR_RETURN);
        return ui_home(true);
    case EV_MAIN_ENTER:
        if ((pnp_state == UI_PNP_IDLE || ui_active_channel() == 0)
            && ui_messages_pending())
            return ui_push(ST_MESSAGES, EN_MESSAGES);
        return UI_RULE_NONE;
    case EV_WAIT_DONE:
        return ui_rule_wait_done();
    case EV_RESUME:
        return EV_RESUME;
    case EV_CAL_DONE_SAVE: {
        int status = ui_cal_compute();
        if (status == 0)
            return ui_push(ST_SAVE_CAL, EN_SAVE_CAL);
        tmr_stop(TMR_CAL_REFRESH);
        return ui_push(ST_CAL_NOT_DONE, EN_CAL_NOT_DONE);
    }
    case EV_CAL_DONE_ADJUST: {
        int status = ui_cal_compute();
        if (ui_detected_type(1) == 7 && ui_active_channel() == 1) {
            ui_wait(event);
            return ui_poll_panel();
        }
        if (status == 0)
            return ui_push(ST_CAL_RESULT, EN_CAL_RESULT);
        tmr_stop(TMR_CAL_REFRESH);
        return ui_push(ST_CAL_NOT_DONE, EN_CAL_NOT_DONE);
    }
    default:
        return UI_RULE_NONE;
    }
}

uint32_t ui_rule_password_ok()
{
    uint8_t under = ui_state_depth >= 2 ? ui_state_stack[ui_state_depth - 2] : static_cast<uint8_t>(ST_MAIN);
    if (under == ST_MAIN && ui_menu_origin >= 1 && ui_menu_origin <= 5) {
        if (ui_menu_origin == 1 && cal_in_progress) {
            ui_page_code = cal_pending_code;
            cpe_point = 0;
            ui_state_stack[1] = ST_CAL_POINT;
            ui_state_depth = 2;
            return EN_CAL_POINT;
        }
        return ui_open_origin_at_depth2(ui_menu_origin);
    }
    if (under == ST_QUICK_SETUP) {
        ui_page_code = 0x102C;
        ui_state_stack[ui_state_depth - 1] = ST_OPTION;
        return EN_OPTION;
    }
    ui_pop();
    return EV_PW_CONTINUE;
}

uint32_t ui_rule_screen_results(EventCode event)
{
    switch (event) {
    case EV_BACK_TO_MENU:
        ui_key_mode = KM_NAV;
        ui_state_depth = 2;
        return EV_RESUME;
    case EV_POP_OLD:
        ui_pop();
        return UI_RULE_NONE;
    case EV_REDRAW:
        return EV_RESUME;
    case EV_CAL_NOT_DONE:
        tmr_stop(TMR_CAL_REFRESH);
        return ui_push(ST_CAL_NOT_DONE, EN_CAL_NOT_DONE);
    case EV_SAVE_CHANGES:
        return ui_push(ST_SAVE_CHANGES, EN_SAVE_CHANGES);
    case EV_BACK:
        ui_pop();
        return ui_back_result();
    case EV_BACK_PAST_PROMPT:
        ui_pop();
        if (ui_top_state() == ST_BUFFER_PROMPT || ui_top_state() == ST_UNSTABLE_PROMPT)
            ui_pop();
        return EV_RESUME;
    case EV_POP:
        ui_pop();
        return EV_RESUME;
    case EV_OPEN_LINE_SETUP:
        return ui_push(ST_LINE_SETUP, EN_LINE_SETUP);
    case EV_PASSWORD_OK:
        return ui_rule_password_ok();
    case EV_OPEN_COMP_COEFF:
        return ui_push(ST_COMP_COEFF, EN_COMP_COEFF);
    case EV_OPEN_CAL_POINT: {
        // The channel digit is dropped; the output codes have none to drop.
        uint32_t code = ui_cal_code();
        ui_page_code = (code >= CC_AOUT_FIRST && code <= CC_AOUT_LAST) ? code : code & 0xF00FFF;
        return ui_push(ST_CAL_POINT, EN_CAL_POINT);
    }
    case EV_OPEN_CAL_TYPE:
        return ui_open_option(ui_type_screen_code(ui_cal_code()));
    case EV_CLEAR_MESSAGES:
        msg_clear_all();
        alm_clear_all();
        for (uint8_t ch = 0; ch < 2; ++ch) {
            msg_clear_alarm_bit(10, ch);
            msg_clear_alarm_bit(11, ch);
        }
        cal_diag_task();
        return ui_home(false);
    case EV_RESET_SYSTEM:
        ui_factory_reset();
        cfg_reset_all_channels();
        cal_end_redraw();
        return ui_home(false);
    case EV_RESET_METER_CAL:
    case EV_RESET_ANALOG_CAL:
        svc_reset_scope(event == EV_RESET_METER_CAL ? RS_METER_FACTORY : RS_AOUT_FACTORY);
        return ui_home(false);
    case EV_OPEN_PID_CORNERS_1:
        return ui_push(ST_PID_CORNERS_1, EN_PID_CORNERS_1);
    case EV_OPEN_PID_CORNERS_0:
        return ui_push(ST_PID_CORNERS_0, EN_PID_CORNERS_0);
    case EV_OPEN_BUFFER_PROMPT:
        return ui_push(ST_BUFFER_PROMPT, EN_BUFFER_PROMPT);
    case EV_OPEN_CAL_EDIT_SETUP:
        return ui_push(ST_CAL_EDIT_SETUP, EN_CAL_EDIT_SETUP);
    case EV_OPEN_SENSOR_CHANGE:
        return ui_push(ST_SENSOR_CHANGE, EN_SENSOR_CHANGE);
    case EV_OPEN_UNSTABLE_PROMPT:
        return ui_push(ST_UNSTABLE_PROMPT, EN_UNSTABLE_PROMPT);
    case EV_OPT69_CAL_OUT_OF_LIMIT:
        return ui_open_option(EV_OPT69_CAL_OUT_OF_LIMIT);
    case EV_CAL_LIMIT_BACK:
        ui_pop();
        cal_menu_show(CMK_RESULT, 1);
        opt_set_screen(68);
        return UI_RULE_NONE;
    case EV_OPEN_TRANSFER:
        ui_page_code = EV_OPEN_TRANSFER;
        return ui_push(ST_TRANSFER, EN_TRANSFER);
    case EV_OPT71_SENSOR_MODEL:
        ui_page_code = 0x47;
        return ui_push(ST_OPTION, EN_OPTION_AT_ARROW);
    case EV_TRANSFER_BACK:
        ui_page_code = EV_TRANSFER_BACK;
        ui_pop();
        return EN_TRANSFER_AT_ARROW;
    case EV_OPT37_VIA_1061:
        return ui_open_option(0x103F);
    case EV_OPEN_REINSTALL: {
        uint32_t r = ui_push(ST_REINSTALL, EN_REINSTALL);
        if (r != UI_RULE_STAY)
            tmr_start_ticks(TMR_RESULT, 1, false);
        return r;
    }
    default:
        break;
    }
    if (ui_in(ui_rule_option_codes, UI_RULE_OPTION_CODES, event))
        return ui_open_option(event);
    if (ui_in(ui_rule_page_codes, UI_RULE_PAGE_CODES, event))
        return ui_open_page(event);
    return UI_RULE_NONE;
}

bool ui_is_edit_code(uint32_t code)
{
    switch (code) {
    case 0x100006: case 0x101006: case 0x100009: case 0x101009: case 0x10000A: case 0x10100A:
        return true;
    default:
        return false;
    }
}

// A sensor or meter calibration code: the point entry, the type selection
// or the Cal Compensation screen, and the output hold of the calibration.
uint32_t ui_rule_cal_start(EventCode code, uint8_t type)
{
    if (type >= 16 && type <= 25)
        cal_mark_channel(ui_cal_channel(code), code);
    else
        cal_unmark_channel();
    uint32_t c = code & 0xF00FFF;
    ui_page_code = c;
    cpe_channel_b = ui_cal_channel(code) == 1 ? 1 : 0;
    cpe_point = 0;
    cal_code = code;
    bool one_point = type == 2 || type == 3 || type == 4 || type == 5 || type == 11;
    cal_type = one_point ? 0 : 1;
    cal_one_point_target = 0;

    uint32_t r;
    if (type == 2 || type == 3)
        r = ui_push(ST_CAL_COMPENSATION, EN_CAL_COMPENSATION);
    else if (type < 6)
        r = ui_open_option(ui_type_screen_code(code));
    else if (code == 0x10100B)
        r = ui_open_option(0x1050);
    else
        r = ui_push(ST_CAL_POINT, EN_CAL_POINT);

    cal_hold_pending = 1;
    if (sys_settings.cal_hold_enable == 0) {
        cal_hold_active = 1;
        tmr_stop(TMR_POST_CAL_HOLD);
    } else {
        cal_posthold_cancel();
    }
    return r;
}

// "Save Calibration" Yes, "Adjust" and "Calibrate".
uint32_t ui_rule_cal_store(EventCode event)
{
    uint8_t ach = ui_active_channel();
    if ((event == CC_RESULT_ADJUST || event == CC_RESULT_CALIBRATE) && ach < 2)
        cal_adjust_choice[ach] = static_cast<uint8_t>(event & 0xFF);
    if (event == CC_RESULT_CALIBRATE && ach == 0) {
        ui_home(true);
        if (ui_cal_type() == 2)
            return EN_MAIN;
        tmr_start_ticks(TMR_RESULT, 1, false);
        return ui_push(ST_REINSTALL, EN_REINSTALL);
    }
    ui_cal_select_end();
    cpe_point = 0;
    lcd_fill_bottom_rows(0);
    lcd_blink.active = 0;
    ui_key_mode = KM_KEYS_OFF;
    ui_menu_origin = event;
    uint32_t code = ui_cal_code();
    if (ui_is_edit_code(code)) {
        ui_draw_row12(4, 3);  // "Calibration Successful"
        cfg_store_range_limits(code);
        tmr_start_ticks(TMR_RETURN, 1, false);
    } else {
        ui_busy = 1;
        ui_draw_row12(84, 11);  // "Please wait..."
        int status = 0;
        svc_cal_accept(code, status);
        ui_accept_failed = status != 0;
    }
    return UI_RULE_NONE;
}

uint32_t ui_rule_commit(EventCode event)
{
    ui_wait(event);
    int status = 0;
    cfg_commit_all(status, 1);
    if (event == CC_SAVE_YES_EXIT && ui_active_channel() == 1)
        return ui_poll_panel();
    return UI_RULE_NONE;
}

uint32_t ui_rule_cal_codes(EventCode event)
{
    uint32_t channel_part = event & 0xFF000;
    uint8_t type = static_cast<uint8_t>(event & 0xFF);
    // Codes of channel A (0x100000 + type) or B (0x101000 + type).
    if ((channel_part == 0 || channel_part == 0x1000) && (event & 0xF00) == 0) {
        bool start = type <= 5 || type == 8 || type == 11 || (type >= 16 && type <= 25) || type == 29;
        if (start)
            return ui_rule_cal_start(event, type);
        if (type == 6 || type == 9 || type == 10) {
            cal_code = event;
            cal_type = 0;
            cal_unmark_channel();
            return ui_push(ST_CAL_EDIT, EN_CAL_EDIT);
        }
        if (type == 7) {
            cal_unmark_channel();
            cal_code = event;
            return ui_push(ST_VERIFY_CAL, EN_VERIFY_CAL);
        }
        return UI_RULE_NONE;
    }
    if (event >= CC_AOUT_FIRST && event <= CC_AOUT_LAST) {
        cal_unmark_channel();
        cal_code = event;
        ui_page_code = event;
        cpe_point = 0;
        uint32_t r = ui_push(ST_CAL_POINT, EN_CAL_POINT);
        cal_posthold_cancel();
        return r;
    }
    switch (event) {
    case CC_UNLOCK:
        ui_page_code = event;
        cal_code = event;
        cal_posthold_cancel();
        return ui_push(ST_OPTION, EN_OPTION);
    case CC_SAVE_CAL_YES:
    case CC_RESULT_ADJUST:
    case CC_RESULT_CALIBRATE:
        return ui_rule_cal_store(event);
    case CC_SAVE_CAL_NO:
    case CC_RESULT_ABORT:
        if (ui_cal_type() == 2 || (ui_code_is_special_cal() && event == CC_SAVE_CAL_NO))
            return ui_busy ? UI_RULE_NONE : ui_home(true);
        ui_home(true);
        tmr_start_ticks(TMR_RESULT, 1, false);
        return ui_push(ST_REINSTALL, EN_REINSTALL);
    case CC_SAVE_YES_EXIT:
    case CC_SAVE_YES_BACK:
        return ui_rule_commit(event);
    case CC_SAVE_NO_EXIT:
        return ui_busy ? UI_RULE_NONE : ui_home(true);
    default:
        return UI_RULE_NONE;
    }
}

uint32_t ui_rule_menu_items(EventCode event)
{
    uint32_t base = event & 0xFF0000;
    uint32_t item = event & 0xFFFF;
    switch (event) {
    case MI_QUICK_SETUP:
        return ui_push(ST_QUICK_SETUP, EN_QUICK_SETUP);
    case EV_PASSWORD_PAGE:
        return ui_open_page(event);
    case MI_INFO_BASE + 0:
        return ui_push(ST_MESSAGES, EN_MESSAGES);
    case MI_INFO_BASE + 1:
        return ui_push(ST_DTK_SENSOR_INFO, EN_DTK_SENSOR_INFO);
    case MI_INFO_BASE + 2:
        return ui_push(ST_CAL_DATA, EN_CAL_DATA);
    case MI_INFO_BASE + 4:
    case MI_DIAGNOSTICS_BASE + 0:
        return ui_push(ST_REVISION, EN_REVISION);
    case MI_CONFIGURE_BASE + 1:
    case MI_CONFIGURE_BASE + 2:
    case MI_CONFIGURE_BASE + 3:
    case MI_CONFIGURE_BASE + 6:
    case MI_SYSTEM_BASE + 0:
    case MI_SYSTEM_BASE + 1:
    case MI_SYSTEM_BASE + 4:
    case MI_DTK_SETUP_BASE + 0:
    case MI_DTK_SETUP_BASE + 4:
    case MI_DTK_SETUP_BASE + 5:
    case MI_MEASUREMENT_BASE + 3:
    case MI_MEASUREMENT_BASE + 4:
    case EV_OPT21_ALARM:
    case MI_DISPLAY_BASE + 0:
    case MI_DISPLAY_BASE + 1:
    case MI_DISPLAY_BASE + 2:
    case MI_DISPLAY_BASE + 4:
    case MI_DIAGNOSTICS_BASE + 5:
    case MI_COMP_BASE + 0:
    case MI_COMP_BASE + 1:
    case MI_TECH_SERVICE_BASE + 4:
    case MI_PID_SETUP_BASE + 3:
        return ui_open_option(event);
    case MI_SYSTEM_PASSWORDS:
        npg_pw_action = NPG_PW_ADMIN;
        return ui_open_page(event);
    case EV_SET_CLOCK_AT_START:
    case MI_MEASUREMENT_BASE + 5:
    case MI_DISPLAY_BASE + 3:
    case MI_DIAGNOSTICS_BASE + 7:
    case MI_COMP_BASE + 2:
    case MI_SERVICE_BASE + 2:
        return ui_open_page(event);
    case MI_SYSTEM_LOCKOUT:
        return ui_push(ST_LOCKOUT, EN_LOCKOUT);
    case MI_DTK_SETUP_BASE + 1:
    case MI_DTK_SETUP_BASE + 2:
    case MI_DTK_SETUP_BASE + 3:
        ui_page_code = event;
        return ui_push(ST_DTK_CYCLE_LIMIT, EN_DTK_CYCLE_LIMIT);
    case MI_MEASUREMENT_BASE + 0:
        ui_page_code = 0x102C;
        return ui_push(ST_OPTION, EN_OPTION);
    case MI_MEASUREMENT_BASE + 1:
        return ui_push(ST_TEMP_SOURCE, EN_TEMP_SOURCE);
    case EV_AOUT_HOLD_MODE:
        return ui_push(ST_AOUT_HOLD, EN_AOUT_HOLD);
    case MI_SERVICE_BASE + 1: {
        uint32_t r = ui_push(ST_CAL_MENU, EN_CAL_MENU);
        if (r != UI_RULE_STAY) {
            cal_from_service = 1;
            cal_menu_init(1);
        }
        return r;
    }
    case MI_TECH_SERVICE_BASE + 0:
        return ui_push(ST_METER_CAL_FACTORS, EN_METER_CAL_FACTORS);
    case MI_TECH_SERVICE_BASE + 1:
        return ui_push(ST_PH_GLASS_RES, EN_PH_GLASS_RES);
    case MI_TECH_SERVICE_BASE + 2:
        return ui_push(ST_PH_REF_RES, EN_PH_REF_RES);
    case MI_TECH_SERVICE_BASE + 3:
        return ui_push(ST_PNA_GLASS_RES, EN_PNA_GLASS_RES);
    case MI_PID_SETUP_BASE + 1:
        return ui_push(ST_PID_TUNE, EN_PID_TUNE);
    case MI_PID_SETUP_BASE + 2:
        return ui_push(ST_PID_MODE, EN_PID_MODE);
    default:
        break;
    }
    if (base == MI_DIAGNOSTICS_BASE && item >= 1 && item <= 9 && item != 5 && item != 7)
        return ui_push(ui_diag_states[item], ui_diag_entries[item]);
    if (base == MI_DTK_DIAGNOSTICS_BASE && item <= 5)
        return ui_push(static_cast<uint8_t>(43 + item), static_cast<uint8_t>(43 + item));
    return UI_RULE_NONE;
}

}  // namespace

uint32_t ui_push(uint8_t state, uint8_t entry)
{
    if (ui_state_depth == 0) {
        // The date page at start-up opens over an empty stack: the
        // measurement screen is put beneath it.
        ui_state_stack[0] = ST_MAIN;
        ui_state_depth = 1;
    }
    if (ui_state_depth >= UI_STACK_SIZE)
        return UI_RULE_STAY;
    ui_state_stack[ui_state_depth] = state;
    ui_state_depth += 1;
    return entry;
}

void ui_pop()
{
    if (ui_state_depth > 1)
        ui_state_depth -= 1;
}

uint32_t ui_home(bool clear_blink)
{
    if (clear_blink)
        lcd_blink.active = 0;
    ui_state_stack[0] = ST_MAIN;
    ui_state_depth = 1;
    return EN_MAIN;
}

void ui_wait(EventCode event)
{
    ui_busy = 1;
    ui_menu_origin = event;
    lcd_blink.active = 0;
    ui_key_mode = KM_KEYS_OFF;
    lcd_fill_bottom_rows(0);
    lcd_draw_ui_text(12, 0, 84, 11, cfg_language());  // "Please wait..."
}

uint32_t ui_stack_rule(uint8_t top, EventCode event, uint8_t& new_top)
{
    uint32_t r;
    if (event < EV_SCREEN_FIRST)
        r = ui_rule_keys_timers(top, event);
    else if (event <= EV_SCREEN_LAST)
        r = ui_rule_screen_results(event);
    else if (event >= EV_CAL_CODE_BASE && event < EV_MENU_FIRST)
        r = ui_rule_cal_codes(event);
    else if (event >= EV_MENU_FIRST && event <= EV_MENU_LAST)
        r = ui_rule_menu_items(event);
    else
        r = UI_RULE_NONE;
    new_top = ui_top_state();
    return r;
}
