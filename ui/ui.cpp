// UI state machine: the screen stack, dispatch of one event through the
// stack rules to a screen's enter or key function, the screens defined here
// and the once-a-second tick block.
#include "ui/ui.h"

#include <cstring>

#include "dsensor/svc_dtk.h"
#include "measure/acq.h"
#include "outputs/pid.h"
#include "outputs/sp.h"
#include "settings/cfg.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "hw/afe.h"
#include "outputs/ao.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/rtc.h"
#include "services/tmr.h"
#include "settings/chcfg.h"
#include "outputs/ao.h"
#include "settings/hold.h"
#include "settings/svc.h"
#include "ui/cal_diag.h"
#include "ui/cal_menu.h"
#include "ui/cal_meter.h"
#include "ui/cpe.h"
#include "ui/diag.h"
#include "ui/dti.h"
#include "ui/mset.h"
#include "ui/mdsp.h"
#include "ui/mdsp_diag.h"
#include "ui/mdsp_lines.h"
#include "ui/mdsp_marks.h"
#include "ui/menu.h"
#include "ui/msg_screen.h"
#include "ui/npg.h"
#include "ui/opt.h"
#include "ui/pidui.h"
#include "ui/pnp.h"
#include "ui/ui_events.h"
#include "ui/ui_rule.h"

// Runs the screens as a stack: an event goes with the top state into ui_dispatch, where
// ui_stack_rule decides whether the screen stays, another one is entered or the top screen handles
// the event. Enter functions and key functions are found through ui_screen_entries. Their result
// is a further event or -1 for none. On EV_TICK the key function runs first and ui_tick_block
// after it, which refreshes readings, holds, alarms and the sensor poll and may replace the
// result. ui_page_code tells the shared option, page and calibration point entries which content
// to show, so it has to be set before they are entered.
uint8_t ui_state_stack[UI_STACK_SIZE];
uint8_t ui_state_depth = 0;
uint8_t ui_key_mode = 0;
// While this is set, keys of the calibration point screen are dropped and the tick leaves out the
// sensor poll and the "Change to" offer.
uint8_t ui_busy = 0;
uint8_t ui_busy_passes = 0;
uint32_t ui_page_code = 0;
uint32_t ui_menu_origin = 0;
// 0 until the re-install text is on the display. ui_reinstall_key takes ENTER only when it is 1.
uint8_t ui_reinstall_drawn = 0;
uint8_t ui_last_msg_language = 0;
// Chosen by ui_enter_cal_edit_setup and read by the key function of that screen, because the
// calibration code set there does not carry the channel.
uint8_t ui_caledit_channel = 0;


namespace {

// Result of enter and key functions that raise no further event.
constexpr int32_t UI_STAY = -1;

// Set by an entry whose ui_page_code is not in its code table: the screen
// cannot be shown and the dispatch puts the stack back as it was.
bool ui_entry_refused = false;

uint8_t ui_active_channel()
{
    return channel_cfg.active_channel;
}

uint8_t ui_pnp_state()
{
    return pnp_state;
}

uint32_t ui_cal_code_now()
{
    return cal_code;
}

// Sensor type of a channel in the edit copy.
uint8_t ui_edit_type(uint8_t channel)
{
    // The mask keeps the index at 0 or 1 for any channel value.
    return channel_edit.sensor_type[channel & 1];
}

// While this is true, the line setup's working copy and the set point indicators of the lines are
// not refreshed from the live data.
bool ui_outputs_held_for_usb()
{
    bool held = cfg_hold_active();
    return held && sys_settings.usb_hold_mode != 0;
}

bool ui_pid_usable()
{
    return cfg_pid_usable();
}

// Mode 0 is used while another screen is on top, 1 for the measurement screen and 2 for the
// measurement screen with a usable PID.
void ui_refresh_main(uint8_t mode)
{
    mdsp_main_refresh(channel_cfg.display_cfg, mode, ui_messages_pending());
}

// Index of ui_page_code in a code table; a code that is not there refuses
// the entry.
bool ui_page_index(const uint32_t* table, int count, int& index)
{
    index = ui_code_index(table, count, ui_page_code);
    // ui_code_index gives the count itself for an unknown code. The flag set here makes
    // ui_dispatch undo the stack change, since the entry function's own result cannot tell a
    // refusal from a normal stay.
    if (index >= count) {
        ui_entry_refused = true;
        return false;
    }
    return true;
}

// The current values and statuses of the live lines into the line setup's
// working copy; the line assignments being edited there stay as they are.
void ui_refresh_edit_readings()
{
    const DisplayConfig& live = channel_cfg.display_cfg;
    DisplayConfig& edit = channel_cfg.display_cfg_edit;
    for (int i = 0; i < LINE_COUNT; ++i) {
        // Value and status are copied line by line instead of the whole record, because a full
        // copy would overwrite line assignments the user is just changing.
        edit.line_value[i] = live.line_value[i];
        edit.line_status[i] = live.line_status[i];
    }
}

// Slot i into line i of the live record; with freeze, a line fed by the
// channel under a calibration hold (or by either channel) keeps its value.
void ui_read_line_values(bool freeze)
{
    DisplayConfig& live = channel_cfg.display_cfg;
    uint32_t held = cal_hold_channel;
    for (uint8_t i = 0; i < LINE_COUNT; ++i) {
        // Only 0 and 1 name a held channel, so any other value of cal_hold_channel freezes
        // nothing. With channel 1 held, lines of channel 1 and of CH_ANY keep their last value
        // while lines of channel 0 go on.
        if (freeze && held < 2) {
            uint8_t ch = live.line_channel[i];
            if (ch == held || ch == CH_ANY)
                continue;
        }
        int status = 0;
        float value = acq_slot_value(i, status);
        live.line_value[i] = value;
        live.line_status[i] = status;
    }
}

// Ends any calibration or menu work, takes new edit copies and then shows either the sensor prompt
// of channel B or the measurement. All ways back to the measurement screen come through here, so
// state left over from other screens is reset in this place.
void ui_enter_main()
{
    // The hold after a calibration is timed from the return to this screen. The flag is cleared at
    // once, so a later entry does not start the time again.
    if (cal_hold_pending) {
        tmr_start_ticks(TMR_POST_CAL_HOLD, 20, false);
        cal_hold_pending = 0;
    }
    cal_unmark_channel();
    cal_menu_open = 0;
    ui_begin_edit();
    lcd_fill_bottom_rows(0);
    lcd_clear_text_rows();
    lcd_blink.active = 0;
    ui_key_mode = KM_MAIN;
    menu_last_id = 0;
    tmr_set_callback(TMR_BLINK, true, lcd_blink_tick);

    // Prompts belong to channel B and are shown only while it is the active channel. The
    // inactivity timer and any calibration are stopped first so that neither takes the screen away
    // from the prompt.
    if (ui_pnp_state() != UI_PNP_IDLE && ui_active_channel() == 1) {
        tmr_stop(TMR_INACTIVITY);
        cal_posthold_cancel();
        cal_end();
        // The order is fixed: pnp_resume takes the status that pnp_classify has just written. The
        // flag is cleared first, so each new choice is classified once.
        if (pnp_redraw) {
            pnp_redraw = 0;
            pnp_classify(CH_B);
            pnp_resume();
        }
        pnp_show_state();
        pnp_timer_task();
        // The measurement lines are not refreshed here, so rows 11 and 12 stay with the prompt.
        return;
    }

    // No line is frozen on entry, so the values are current at once. The ticks that follow respect
    // a calibration hold.
    ui_read_line_values(false);
    if (!ui_outputs_held_for_usb()) {
        // The working copy for the line setup starts from the live record. Skipped while the
        // outputs are held for USB, so the copy stays as it was.
        channel_cfg.display_cfg_edit = channel_cfg.display_cfg;
        sp_copy_line_indicators();
    }
    ui_refresh_main(ui_pid_usable() ? 2 : 1);
}

void ui_enter_menu_tree()
{
    ui_begin_edit();
    cfg_range_limits(CQ_CELL_IND, CH_A);
    cfg_range_limits(CQ_CELL, CH_B);
    // Set to 0 once new edit copies are taken, so changes counted from here on belong to this
    // visit of the menu.
    menu_changes_pending = 0;
    menu_open(MN_MAIN);
}

int32_t ui_enter_option(bool at_arrow)
{
    if (!at_arrow) {
        // These pages start at their first item. Other codes keep opt_item_index as the previous
        // screen left it, and so does an entry at the arrow.
        switch (ui_page_code) {
        case 0x400001: case 0x400002: case 0x400003: case 0x400006: case 0x900004:
            opt_item_index = 0;
            break;
        default:
            break;
        }
        if (ui_page_code == 0x400003)
            opt_setup_choice = 0;
    }
    int n = 0;
    if (!ui_page_index(option_screen_codes, UI_OPTION_CODES, n))
        return UI_STAY;
    // For an optical sensor (type 7) on channel B the screen after the one found is shown, which
    // must therefore be its optical form in option_screen_codes. The bound keeps the index inside
    // the table. An entry at the arrow skips this step.
    if (!at_arrow && ui_page_code == 0x600004 && ui_active_channel() == 1 && ui_edit_type(1) == 7
        && n + 1 < UI_OPTION_CODES)
        n += 1;
    int32_t r = opt_show(static_cast<uint8_t>(n), at_arrow ? 1 : 0);
    ui_key_mode = KM_NAV;
    return r;
}

int32_t ui_enter_page()
{
    // Code 0 marks the pages that no code opens: it is never a page's code.
    uint8_t n = npg_page_index(ui_page_code);
    // The stack was already changed by the rule when this runs, so an unknown code has to be
    // reported as a refusal and not just ignored.
    if (n >= UI_PAGE_CODES) {
        ui_entry_refused = true;
        return UI_STAY;
    }
    int32_t r = npg_enter(ST_PARAM_PAGE, n);
    ui_key_mode = KM_NAV;
    return r;
}

// The point entry of the kind whose code is ui_page_code; an unknown code
// gives EV_BACK (the entry just pushed is left).
int32_t ui_enter_cal_point()
{
    int n = ui_code_index(cal_kind_codes, UI_CAL_KIND_CODES, ui_page_code);
    return npg_enter(ST_CAL_POINT, static_cast<uint8_t>(n));
}

void ui_enter_cal_not_done()
{
    // An output test is ended before the message appears, so it does not go on behind it.
    ao_test_active = 0;
    lcd_blink.active = 0;
    lcd_fill_bottom_rows(0);
    uint8_t lang = cfg_language();
    lcd_draw_ui_text(11, 0, 4, 7, lang);  // "Calibration Not Done"
    lcd_draw_ui_text(12, 0, 4, 1, lang);  // "Press ENTER to Exit"
    if (cal_in_progress)
        cal_end_redraw();
    // A code of the special group or calibration type 2 returns home on ENTER. Other calibrations
    // use KM_ENTER_ONLY, and their ENTER leads to the re-install prompt through
    // ui_cal_not_done_key.
    bool home_on_enter = cal_type == 2 || ui_code_is_special_cal();
    ui_key_mode = home_on_enter ? KM_ENTER_HOME : KM_ENTER_ONLY;
}

void ui_enter_cal_edit_setup()
{
    uint8_t t = ui_edit_type(0);
    // Types 1, 2 and 8 on channel A are edited there; with any other type on A the edit goes to
    // channel B.
    ui_caledit_channel = (t == 1 || t == 2 || t == 8) ? 0 : 1;
    // Bits 12 to 15 of this code are 0, so ui_cal_channel would give channel A whatever was chosen
    // above. That is why the channel is kept in ui_caledit_channel.
    cal_code = 0x100006;
    mset_caledit_enter(ui_caledit_channel, 0);
}

void ui_enter_monitoring()
{
    dti_show_monitor(1, dti_first_indicator());
}

void ui_cal_menu_show(uint8_t kind)
{
    cal_menu_show(kind, 0);
}

// The measurement screen's key function, with the plug-and-play prompts
// that run on it.
int32_t ui_main_key(EventCode event)
{
    // Without a prompt, or with channel A active, keys act on the manual PID output. Otherwise the
    // prompt gets each event, ticks included, which is what keeps it moving.
    if (ui_pnp_state() == UI_PNP_IDLE || ui_active_channel() == 0) {
        if (!hold_pid_allowed())
            return UI_STAY;
        int32_t r = pidui_manual_key(event);
        // The event means that the key did not step the output, so nothing is drawn and it is not
        // passed on.
        if (r == static_cast<int32_t>(EV_PID_NOT_MANUAL))
            return UI_STAY;
        // The output line is drawn at once, so a held key shows its effect without waiting for the
        // next tick. The manual value is a fraction: 0.25 is shown as 25.
        mdsp_pid_out_line(1, pid_get_manual() * 100.0f);
        return r;
    }

    tmr_stop(TMR_INACTIVITY);
    cal_posthold_cancel();
    cal_end();
    if (pnp_redraw) {
        pnp_redraw = 0;
        // Only channel B is ever marked as pending, so the call for channel A returns without a
        // change.
        pnp_classify(CH_A);
        pnp_classify(CH_B);
        pnp_resume();
    }
    if (pnp_show_state() == static_cast<int32_t>(EV_PNP_WAIT_ANSWER)) {
        int32_t answer = pnp_answer_key(event);
        bool yes = answer == static_cast<int32_t>(EV_PNP_YES);
        bool no = answer == static_cast<int32_t>(EV_PNP_NO);
        // The answer belongs to the question on the display, so pnp_shown is read and not
        // pnp_state.
        uint8_t k = pnp_shown;
        if (k == PNP_ASK_AUTOCLAVE && (yes || no)) {
            lcd_blink.active = 0;
            if (yes) {
                // The cycle is counted, the keys go off and the pause starts. pnp_state keeps the
                // question's number until pnp_wait_timeout, or a new choice on the panel, ends the
                // pause.
                svc_inc_autoclave(CH_B);
                lcd_fill_bottom_rows(0);
                ui_key_mode = KM_KEYS_OFF;
                pnp_wait = 1;
                lcd_draw_ui_text(12, 0, 84, 11, cfg_language());  // "Please wait..."
            } else {
                pnp_state = PNP_IDLE;
            }
        } else if (yes || no) {
            // Picks the state that follows. From question 2, Yes gives 12 (load) and No 14
            // (remove); from question 20 they give 24 and 26. The lowest bit carries the channel
            // over and is 0 for channel B.
            bool near = k == 1 || k == 2;
            uint8_t base = yes ? (near ? 12 : 24) : (near ? 14 : 26);
            pnp_state = static_cast<uint8_t>(base + (k & 1));
        }
    }
    // Runs after the drawing, so a prompt drawn in this pass has its time started before expiry is
    // tested.
    pnp_timer_task();
    pnp_poll_panel();
    return UI_STAY;
}

// A tick in which channel B has a pending sensor choice yields EV_ESC, so a new sensor can also be
// what closes these screens.
int32_t ui_resistance_key(EventCode event)
{
    return (event == EV_ESC || event == EV_RESUME) ? static_cast<int32_t>(EV_HOME) : UI_STAY;
}

int32_t ui_back_on_enter(EventCode event)
{
    return event == EV_ENTER ? static_cast<int32_t>(EV_BACK_TO_MENU) : UI_STAY;
}

// Key functions of the states whose screens take more than one argument
// or have no module of their own.
int32_t ui_cal_menu_key(EventCode e) { return cal_menu_key(e, cal_menu); }
int32_t ui_cal_point_key(EventCode e) { return ui_busy ? UI_STAY : cpe_screen_key(e); }
int32_t ui_tempsrc_key(EventCode e) { return mset_tempsrc_key(e); }
int32_t ui_verify_key(EventCode e) { return mset_verify_key(e); }
int32_t ui_keypad_key(EventCode e) { return diag_keypad_key(e); }
// The state of the input is drawn on each event, ticks included, so the display follows it at
// least once a second.
int32_t ui_din_key(EventCode)
{
    diag_din_draw();
    return UI_STAY;
}
int32_t ui_lockout_key(EventCode e) { return diag_lockout_key(e); }
// Here the channel comes out of the calibration code, as it did on entry, so the code must not
// change while the screen is open.
int32_t ui_cal_edit_key(EventCode e)
{
    return mset_caledit_key(e, ui_cal_channel(ui_cal_code_now()));
}
int32_t ui_revision_key(EventCode e) { return diag_revision_key(e); }
int32_t ui_condcomp_key(EventCode e) { return mset_condcomp_key(e); }
int32_t ui_aout_hold_key(EventCode e) { return mset_aout_hold_key(e); }
int32_t ui_read_relays_key(EventCode e) { return diag_relays_key(e); }
int32_t ui_read_aouts_key(EventCode e) { return diag_aout_read_key(e); }
int32_t ui_cal_data_key(EventCode e) { return dti_cal_data_key(e); }
int32_t ui_pid_mode_key(EventCode e) { return pidui_mode_key(e); }
int32_t ui_pid_tune_key(EventCode e) { return pidui_tune_key(e); }
int32_t ui_pid_corners_1_key(EventCode e) { return pidui_corner_key(e, 1); }
int32_t ui_pid_corners_0_key(EventCode e) { return pidui_corner_key(e, 0); }
int32_t ui_calcomp_key(EventCode e) { return mset_calcomp_key(e); }
int32_t ui_buffer_prompt_key(EventCode e) { return cal_buffer_prompt_key(e); }
int32_t ui_cal_edit_setup_key(EventCode e)
{
    return mset_caledit_key(e, ui_caledit_channel);
}
int32_t ui_sensor_info_key(EventCode e) { return dti_sensor_info_key(e); }
int32_t ui_cal_history_key(EventCode e) { return dti_cal_history_key(e); }
int32_t ui_monitoring_key(EventCode e) { return dti_monitor_key(e); }
// The value is refreshed on each event before ENTER is looked at, so ticks keep it current.
int32_t ui_max_temp_key(EventCode e)
{
    dti_refresh_max_temp(1);
    return ui_back_on_enter(e);
}
int32_t ui_cycle_limit_key(EventCode e) { return dti_cycle_limits_key(e); }
int32_t ui_sensor_change_key(EventCode e) { return pnp_change_key(e); }
int32_t ui_o2opt_key(EventCode e) { return diag_o2opt_key(e); }
int32_t ui_unstable_key(EventCode e) { return cal_unstable_prompt_key(e); }
int32_t ui_transfer_key(EventCode e) { return dti_transfer_key(e); }
int32_t ui_quick_setup_key(EventCode e) { return diag_qsetup_notice_key(e); }

// Once a second, after the key function of the top state.
int32_t ui_tick_block(uint8_t top, int32_t result)
{
    // Read once, so the whole block works with the same active channel.
    uint8_t ach = ui_active_channel();
    bool clock_set = clock_unset == 0;
    // The hardware hook of a real front end is empty in the simulator.

    ui_read_line_values(true);
    if (!ui_outputs_held_for_usb())
        ui_refresh_edit_readings();

    // The normal lines are left alone on the "Change to" screen, with an unset clock and while a
    // prompt of channel B uses the display.
    if (top != ST_SENSOR_CHANGE && clock_set && (ach == 0 || ui_pnp_state() == UI_PNP_IDLE)) {
        // The display test needs the screen for itself, so no measurement is written over it.
        if (top != ST_DISPLAY_TEST)
            ui_refresh_main(top == ST_MAIN ? (ui_pid_usable() ? 2 : 1) : 0);
        if (top == ST_MAIN) {
            uint8_t lang = cfg_language();
            if (ui_messages_pending()) {
                // The text is drawn only when it is not yet blinking or the language has changed.
                // Drawing it on each tick would start the blinking over every second.
                if (!lcd_blink.active || lang != ui_last_msg_language) {
                    ui_last_msg_language = lang;
                    lcd_clear_rect(12, 0, LCD_WIDTH);
                    lcd_draw_ui_text_blinking(12, 0, 38, 4, lang);  // "Failure - Press ENTER"
                }
            } else {
                lcd_blink.active = 0;
            }
        }
    }

    // These three screens have no drawing of their own in the key function; calling their enter
    // function again each second is what updates the reading.
    if (top == ST_PH_GLASS_RES)
        mdsp_glass_res_enter(ach);
    else if (top == ST_PNA_GLASS_RES)
        mdsp_pna_glass_res_enter(ach);
    else if (top == ST_PH_REF_RES)
        mdsp_ref_res_enter(ach);

    if (clock_set)
        cal_diag_task();

    hold_refresh_cleaning();
    hold_refresh_aout();
    hold_refresh_setpoints();
    hold_refresh_alarm();
    hold_refresh_relays();
    hold_refresh_pid();

    afe_start_if_idle();
    afe_clear_ready();

    // Drawn again so that messages raised or cleared since the last tick show up. The cursor is
    // kept, because only ui_en_messages sets it to 0.
    if (top == ST_MESSAGES)
        msg_screen_enter();

    if (!ui_outputs_held_for_usb())
        sp_copy_line_indicators();

    // This is the date page shown at start-up while the clock is unset. Leaving here keeps the
    // sensor checks and the "Change to" offer from replacing it before the date is entered.
    if (top == ST_PARAM_PAGE && !clock_set)
        return result;

    pnp_disconnect_alarm();
    // Sensor mismatch, counters and timers are checked only with channel B active and no prompt
    // running, since a prompt may be about to change the configured sensor. The disconnect check
    // runs either way because it also clears its own alarm.
    if (ui_pnp_state() == UI_PNP_IDLE && ach == 1) {
        pnp_change_sensor_msg();
        pnp_dtk_checks();
    }

    if (ui_busy)
        return result;

    // The panel is polled for channel A too, as this is how a digital sensor plugged in there
    // leads to the offer. The result is used only for channel B, where it takes the place of the
    // key function's result.
    int32_t poll = pnp_poll_panel();
    if (ach == 1 && top != ST_SENSOR_CHANGE)
        result = poll;

    // The offer comes before any other result. pnp_change_key sets the value back to 0, which
    // stops the event.
    if (sensor_change_pending != 0 && top != ST_SENSOR_CHANGE)
        return static_cast<int32_t>(EV_OPEN_SENSOR_CHANGE);
    return result;
}

}  // namespace

uint8_t ui_top_state()
{
    // An empty stack counts as the measurement screen, and a depth beyond the array is limited, so
    // the index below stays in range.
    if (ui_state_depth == 0)
        return ST_MAIN;
    uint8_t depth = ui_state_depth > UI_STACK_SIZE ? UI_STACK_SIZE : ui_state_depth;
    return ui_state_stack[depth - 1];
}

// Bits 12 to 15 hold the channel: 0x1003 gives 1 and 0x0003 gives 0.
uint8_t ui_cal_channel(uint32_t code)
{
    return static_cast<uint8_t>((code >> 12) & 0xF);
}

int ui_event_filter(EventCode)
{
    return 1;
}

// The count stands for not found, also for a null table, so callers must compare with it before
// they use the index. If a code occurs twice, the first place counts.
int ui_code_index(const uint32_t* table, int count, uint32_t code)
{
    if (table == nullptr)
        return count;
    for (int i = 0; i < count; ++i)
        if (table[i] == code)
            return i;
    return count;
}

bool ui_messages_pending()
{
    return cfg_messages_pending();
}

namespace {

// The channel snapshot starts the option screens' line/set-point selector at
// the first item again; the settings cannot reach it, so the UI does it
// wherever it has new edit copies taken.
void ui_reset_option_selector()
{
    opt_selector = 0;
}

}  // namespace

// Use this instead of cfg_begin_edit alone: the option selector belongs to the UI, and without the
// reset it would still point to an item chosen in an earlier visit.
void ui_begin_edit()
{
    cfg_begin_edit();
    ui_reset_option_selector();
}

void ui_factory_reset()
{
    // Defaults (mode 0), load and new edit copies; the steps' statuses are
    // not reported.
    int status = 0;
    cfg_reset_system(status);
    ui_reset_option_selector();
}

bool ui_code_is_special_cal()
{
    uint32_t code = ui_cal_code_now();
    uint32_t low = code & 0xFF;
    // Special means a low byte from 16 to 25 or a code in the analog output range. 0x1012 has the
    // low byte 18 and qualifies, while 0x1006 does not.
    return (low >= 16 && low <= 25) || (code >= CC_AOUT_FIRST && code <= CC_AOUT_LAST);
}

int32_t ui_cal_not_done_key(EventCode event)
{
    return event == EV_ENTER ? static_cast<int32_t>(EV_OPEN_REINSTALL) : UI_STAY;
}

int32_t ui_reinstall_key(EventCode event)
{
    // The text waits for the result timer. tmr_take_expired is asked only while the text is
    // missing, so this screen leaves the timer alone once the text is drawn.
    if (ui_reinstall_drawn == 0 && tmr_take_expired(TMR_RESULT)) {
        ui_reinstall_drawn = 1;
        lcd_fill_bottom_rows(0);
        uint8_t lang = cfg_language();
        lcd_draw_ui_text(11, 0, 96, 1, lang);   // "Re-install sensor"
        lcd_draw_ui_text(12, 0, 38, 12, lang);  // "Press ENTER"
    }
    // ENTER before the text appears is ignored. Clearing the flag also makes a second ENTER do
    // nothing, so the return timer is started once; its expiry then leads on.
    if (event == EV_ENTER && ui_reinstall_drawn) {
        ui_reinstall_drawn = 0;
        tmr_start_ticks(TMR_RETURN, 1, false);
    }
    return UI_STAY;
}

namespace {

// Entry functions of the screen table.
int32_t ui_en_main() { ui_enter_main(); return UI_STAY; }
int32_t ui_en_cal_menu() { ui_cal_menu_show(0); return UI_STAY; }
int32_t ui_en_menu_tree() { ui_enter_menu_tree(); return UI_STAY; }
// Unlike the main menu, the info tree takes no new edit copies; it only opens its menu with the
// change marker at 0.
int32_t ui_en_info_tree()
{
    menu_changes_pending = 0;
    menu_open(MN_INFO);
    return UI_STAY;
}
int32_t ui_en_save_cal() { ui_cal_menu_show(1); return UI_STAY; }
int32_t ui_en_line_setup() { mdsp_lines_enter(0, 0); return UI_STAY; }
int32_t ui_en_option() { return ui_enter_option(false); }
int32_t ui_en_option_at_arrow() { return ui_enter_option(true); }
int32_t ui_en_cal_not_done() { ui_enter_cal_not_done(); return UI_STAY; }
int32_t ui_en_cal_result() { ui_cal_menu_show(2); return UI_STAY; }
int32_t ui_en_save_changes() { cal_menu_show(CMK_SAVE_CHANGES, 0); return UI_STAY; }
int32_t ui_save_changes_key(EventCode e) { return cal_menu_key(e, cal_menu); }
int32_t ui_en_temp_source()
{
    mset_tempsrc_enter(0);
    return UI_STAY;
}
int32_t ui_en_verify_cal()
{
    mset_verify_enter(ui_cal_channel(ui_cal_code_now()), 0);
    return UI_STAY;
}
int32_t ui_en_display_test() { diag_display_enter(); return UI_STAY; }
int32_t ui_en_memory_test() { diag_memory_enter(); return UI_STAY; }
int32_t ui_en_keypad_test() { diag_keypad_enter(); return UI_STAY; }
int32_t ui_en_usb_prompt() { diag_usb_enter(); return UI_STAY; }
int32_t ui_en_digital_input() { diag_din_enter(); return UI_STAY; }
int32_t ui_en_lockout() { diag_lockout_enter(0); return UI_STAY; }
// The calibration code must be set before this entry, since it alone names the channel.
int32_t ui_en_cal_edit()
{
    mset_caledit_enter(ui_cal_channel(ui_cal_code_now()), 0);
    return UI_STAY;
}
int32_t ui_en_revision() { diag_revision_enter(); return UI_STAY; }
int32_t ui_en_comp_coeff()
{
    mset_condcomp_enter(0, 0);
    return UI_STAY;
}
int32_t ui_en_aout_hold()
{
    mset_aout_hold_enter(opt_item_index, 0);
    return UI_STAY;
}
int32_t ui_en_messages()
{
    // The cursor starts at the first message only here. The tick calls msg_screen_enter directly
    // and so keeps the place the user has moved to.
    msg_cursor = 0;
    msg_mark_changed();
    msg_screen_enter();
    ui_key_mode = KM_NAV;
    return UI_STAY;
}
int32_t ui_en_read_relays()
{
    // The page is set before the drawing, otherwise the relay page of the last visit would come
    // up.
    diag.relay_page = 0;
    diag_relays_enter();
    return UI_STAY;
}
int32_t ui_en_read_aouts() { diag_aout_read_enter(); return UI_STAY; }
int32_t ui_en_meter_factors() { cal_meter_factors_enter(); return UI_STAY; }
int32_t ui_en_ph_glass_res() { mdsp_glass_res_enter(ui_active_channel()); return UI_STAY; }
int32_t ui_en_ph_ref_res() { mdsp_ref_res_enter(ui_active_channel()); return UI_STAY; }
int32_t ui_en_pna_glass_res() { mdsp_pna_glass_res_enter(ui_active_channel()); return UI_STAY; }
int32_t ui_en_cal_data() { dti_show_cal_data(ui_active_channel()); return UI_STAY; }
int32_t ui_en_pid_mode() { pidui_mode_enter(0); return UI_STAY; }
int32_t ui_en_pid_tune() { pidui_tune_enter(0); return UI_STAY; }
int32_t ui_en_pid_corners_1() { pidui_corner_enter(1, 0); return UI_STAY; }
int32_t ui_en_pid_corners_0() { pidui_corner_enter(0, 0); return UI_STAY; }
int32_t ui_en_cal_compensation()
{
    mset_calcomp_enter(0);
    return UI_STAY;
}
int32_t ui_en_buffer_prompt()
{
    cal_buffer_prompt(cpe_point, 0);
    return UI_STAY;
}
int32_t ui_en_cal_edit_setup() { ui_enter_cal_edit_setup(); return UI_STAY; }
int32_t ui_en_sensor_info() { dti_show_sensor_info(2); return UI_STAY; }
int32_t ui_en_cal_history() { dti_show_cal_history(0); return UI_STAY; }
int32_t ui_en_cycles(uint8_t kind)
{
    dti_show_cycles(kind, 1);
    return UI_STAY;
}
int32_t ui_en_cip_cycles() { return ui_en_cycles(0); }
int32_t ui_en_sip_cycles() { return ui_en_cycles(1); }
int32_t ui_en_autoclave_cycles() { return ui_en_cycles(2); }
int32_t ui_en_monitoring() { ui_enter_monitoring(); return UI_STAY; }
int32_t ui_en_max_temp() { dti_show_max_temp(1); return UI_STAY; }
int32_t ui_en_cycle_limit()
{
    // Codes 0x600001 to 0x600003 become kinds 0 to 2 (CIP, SIP, autoclave). Any other code draws
    // nothing, and the range test keeps the subtraction from wrapping round.
    if (ui_page_code >= 0x600001 && ui_page_code <= 0x600003)
        dti_show_cycle_limits(static_cast<uint8_t>(ui_page_code - 0x600001), 0);
    return UI_STAY;
}
int32_t ui_en_sensor_change()
{
    // A running calibration is ended first, because a Yes on this screen can change the active
    // channel under it.
    cal_end();
    pnp_change_enter(sensor_change_pending);
    return UI_STAY;
}
int32_t ui_en_o2_optical() { diag_o2opt_enter(); return UI_STAY; }
int32_t ui_en_unstable() { cal_unstable_prompt(0); return UI_STAY; }
int32_t ui_en_transfer() { dti_show_transfer(0); return UI_STAY; }
int32_t ui_en_transfer_at_arrow() { dti_show_transfer(1); return UI_STAY; }
int32_t ui_en_reinstall()
{
    // Nothing is drawn on entry: the previous text stays until ui_reinstall_key sees the result
    // timer run out.
    ui_reinstall_drawn = 0;
    ui_key_mode = KM_ENTER_ONLY;
    return UI_STAY;
}
int32_t ui_en_quick_setup() { diag_qsetup_notice_enter(0); return UI_STAY; }

}  // namespace

// A row per entry: the state it draws, its enter function and the key
// function of that state (null: the stack rules only).
const ScreenEntry ui_screen_entries[UI_SCREEN_ENTRIES] = {
    {EN_MAIN, ST_MAIN, ui_en_main, ui_main_key},
    {EN_CAL_MENU, ST_CAL_MENU, ui_en_cal_menu, ui_cal_menu_key},
    {EN_MENU_TREE, ST_MENU_TREE, ui_en_menu_tree, menu_key},
    {EN_INFO_TREE, ST_INFO_TREE, ui_en_info_tree, menu_key},
    {EN_CAL_POINT, ST_CAL_POINT, ui_enter_cal_point, ui_cal_point_key},
    {EN_SAVE_CAL, ST_SAVE_CAL, ui_en_save_cal, ui_cal_menu_key},
    {EN_LINE_SETUP, ST_LINE_SETUP, ui_en_line_setup, mdsp_lines_key},
    {EN_OPTION, ST_OPTION, ui_en_option, opt_screen_key},
    {EN_PARAM_PAGE, ST_PARAM_PAGE, ui_enter_page, npg_screen_key},
    {EN_CAL_NOT_DONE, ST_CAL_NOT_DONE, ui_en_cal_not_done, ui_cal_not_done_key},
    {EN_CAL_RESULT, ST_CAL_RESULT, ui_en_cal_result, ui_cal_menu_key},
    {EN_SAVE_CHANGES, ST_SAVE_CHANGES, ui_en_save_changes, ui_save_changes_key},
    {EN_TEMP_SOURCE, ST_TEMP_SOURCE, ui_en_temp_source, ui_tempsrc_key},
    {EN_VERIFY_CAL, ST_VERIFY_CAL, ui_en_verify_cal, ui_verify_key},
    {EN_DISPLAY_TEST, ST_DISPLAY_TEST, ui_en_display_test, nullptr},
    {EN_MEMORY_TEST, ST_MEMORY_TEST, ui_en_memory_test, nullptr},
    {EN_KEYPAD_TEST, ST_KEYPAD_TEST, ui_en_keypad_test, ui_keypad_key},
    {EN_USB_PROMPT, ST_USB_PROMPT, ui_en_usb_prompt, nullptr},
    {EN_DIGITAL_INPUT, ST_DIGITAL_INPUT, ui_en_digital_input, ui_din_key},
    {EN_LOCKOUT, ST_LOCKOUT, ui_en_lockout, ui_lockout_key},
    {EN_CAL_EDIT, ST_CAL_EDIT, ui_en_cal_edit, ui_cal_edit_key},
    {EN_REVISION, ST_REVISION, ui_en_revision, ui_revision_key},
    {EN_COMP_COEFF, ST_COMP_COEFF, ui_en_comp_coeff, ui_condcomp_key},
    {EN_AOUT_HOLD, ST_AOUT_HOLD, ui_en_aout_hold, ui_aout_hold_key},
    {EN_MESSAGES, ST_MESSAGES, ui_en_messages, msg_screen_key},
    {EN_READ_RELAYS, ST_READ_RELAYS, ui_en_read_relays, ui_read_relays_key},
    {EN_READ_AOUTS, ST_READ_AOUTS, ui_en_read_aouts, ui_read_aouts_key},
    {EN_METER_CAL_FACTORS, ST_METER_CAL_FACTORS, ui_en_meter_factors, cal_meter_factors_key},
    {EN_PH_GLASS_RES, ST_PH_GLASS_RES, ui_en_ph_glass_res, ui_resistance_key},
    {EN_PH_REF_RES, ST_PH_REF_RES, ui_en_ph_ref_res, ui_resistance_key},
    {EN_CAL_DATA, ST_CAL_DATA, ui_en_cal_data, ui_cal_data_key},
    {EN_PID_MODE, ST_PID_MODE, ui_en_pid_mode, ui_pid_mode_key},
    {EN_PID_TUNE, ST_PID_TUNE, ui_en_pid_tune, ui_pid_tune_key},
    {EN_PID_CORNERS_1, ST_PID_CORNERS_1, ui_en_pid_corners_1, ui_pid_corners_1_key},
    {EN_PID_CORNERS_0, ST_PID_CORNERS_0, ui_en_pid_corners_0, ui_pid_corners_0_key},
    {EN_CAL_COMPENSATION, ST_CAL_COMPENSATION, ui_en_cal_compensation, ui_calcomp_key},
    {EN_BUFFER_PROMPT, ST_BUFFER_PROMPT, ui_en_buffer_prompt, ui_buffer_prompt_key},
    {EN_CAL_EDIT_SETUP, ST_CAL_EDIT_SETUP, ui_en_cal_edit_setup, ui_cal_edit_setup_key},
    {EN_DTK_SENSOR_INFO, ST_DTK_SENSOR_INFO, ui_en_sensor_info, ui_sensor_info_key},
    {EN_DTK_CAL_HISTORY, ST_DTK_CAL_HISTORY, ui_en_cal_history, ui_cal_history_key},
    {EN_DTK_CIP_CYCLES, ST_DTK_CIP_CYCLES, ui_en_cip_cycles, ui_back_on_enter},
    {EN_DTK_SIP_CYCLES, ST_DTK_SIP_CYCLES, ui_en_sip_cycles, ui_back_on_enter},
    {EN_DTK_AUTOCLAVE_CYCLES, ST_DTK_AUTOCLAVE_CYCLES, ui_en_autoclave_cycles, ui_back_on_enter},
    {EN_DTK_MONITORING, ST_DTK_MONITORING, ui_en_monitoring, ui_monitoring_key},
    {EN_DTK_MAX_TEMP, ST_DTK_MAX_TEMP, ui_en_max_temp, ui_max_temp_key},
    {EN_DTK_CYCLE_LIMIT, ST_DTK_CYCLE_LIMIT, ui_en_cycle_limit, ui_cycle_limit_key},
    {EN_SENSOR_CHANGE, ST_SENSOR_CHANGE, ui_en_sensor_change, ui_sensor_change_key},
    {EN_O2_OPTICAL_DIAG, ST_O2_OPTICAL_DIAG, ui_en_o2_optical, ui_o2opt_key},
    {EN_UNSTABLE_PROMPT, ST_UNSTABLE_PROMPT, ui_en_unstable, ui_unstable_key},
    {EN_TRANSFER, ST_TRANSFER, ui_en_transfer, ui_transfer_key},
    {EN_OPTION_AT_ARROW, ST_OPTION, ui_en_option_at_arrow, opt_screen_key},
    {EN_TRANSFER_AT_ARROW, ST_TRANSFER, ui_en_transfer_at_arrow, ui_transfer_key},
    {EN_REINSTALL, ST_REINSTALL, ui_en_reinstall, ui_reinstall_key},
    {EN_QUICK_SETUP, ST_QUICK_SETUP, ui_en_quick_setup, ui_quick_setup_key},
    {EN_PNA_GLASS_RES, ST_PNA_GLASS_RES, ui_en_pna_glass_res, ui_resistance_key},
};

namespace {

// The key function of a state: the first row of the state that has one.
// State 41 is never pushed and keys as state 23.
int32_t ui_state_key(uint8_t state, EventCode event)
{
    // Mapped before the search because the alternative state has no row in the table, so its keys
    // would otherwise be dropped.
    if (state == ST_AOUT_HOLD_ALT)
        state = ST_AOUT_HOLD;
    for (const ScreenEntry& row : ui_screen_entries)
        if (row.state == state && row.key)
            return row.key(event);
    // The display, memory and USB screens have only the stack rules.
    return UI_STAY;
}

}  // namespace

int32_t ui_enter_screen(uint32_t entry)
{
    // Entries 4, 8, 26, 41 and 53 draw nothing; other values are no entry.
    for (const ScreenEntry& row : ui_screen_entries)
        if (row.entry == entry)
            return row.enter();
    // The stack was changed before this call, so an entry without a row leaves the old picture on
    // the display and raises no event.
    return UI_STAY;
}

int32_t ui_screen_handler(uint8_t state, EventCode event)
{
    // The key function also receives ticks, and its result goes into the tick block, which may
    // pass it on or replace it. Key functions therefore have to accept EV_TICK without treating it
    // as a key.
    int32_t r = ui_state_key(state, event);
    if (event == EV_TICK)
        r = ui_tick_block(state, r);
    return r;
}

int32_t ui_dispatch(uint8_t top, EventCode event)
{
    // A screen that cannot be shown (its code is not in its table) leaves
    // the stack as it was before the rule; over the empty stack of start-up
    // (the date page of an unset clock) it sends the device home instead,
    // so the stack is never left empty.
    uint8_t saved_stack[UI_STACK_SIZE];
    // Stack, depth and key mode are saved before ui_stack_rule runs, because the rule changes the
    // stack before it is known whether the new screen can be shown.
    std::memcpy(saved_stack, ui_state_stack, sizeof saved_stack);
    uint8_t saved_depth = ui_state_depth;
    uint8_t saved_key_mode = ui_key_mode;

    uint8_t new_top = top;
    uint32_t r = ui_stack_rule(top, event, new_top);
    // These results are events and not entries: the rule has uncovered or kept a screen, and that
    // screen (new_top) handles the event itself without being entered again.
    if (r == EV_RESUME || r == EV_PW_CONTINUE || r == EV_PID_DOWN)
        return ui_screen_handler(new_top, r);
    if (r == UI_RULE_STAY)
        return UI_STAY;
    if (r != UI_RULE_NONE) {
        // Cleared before the call, so the test below sees only a refusal by this very entry.
        ui_entry_refused = false;
        int32_t result = ui_enter_screen(r);
        if (ui_entry_refused) {
            ui_entry_refused = false;
            // All three saved values go back together. A restored stack with the refused screen's
            // key mode would leave the old screen with keys that raise the wrong events.
            std::memcpy(ui_state_stack, saved_stack, sizeof saved_stack);
            ui_state_depth = saved_depth;
            ui_key_mode = saved_key_mode;
            return saved_depth == 0 ? static_cast<int32_t>(EV_HOME) : UI_STAY;
        }
        return result;
    }
    // No rule applied, so the event belongs to the screen that was on top when it arrived.
    return ui_screen_handler(top, event);
}
