// Start-up, the main loop pass and the end-of-pass housekeeping, all on the
// firmware worker thread.
#include "device/sys.h"

#include <cstring>

#include "dsensor/sdat.h"
#include "dsensor/sdat_count.h"
#include "dsensor/svc_dtk.h"
#include "hw/afe.h"
#include "measure/acq.h"
#include "measure/meas.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "settings/cfg.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_sensor.h"
#include "settings/svc.h"
#include "services/acc.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/mth.h"
#include "services/rtc.h"
#include "services/tmr.h"
#include "services/txt.h"
#include "settings/chcfg.h"
#include "ui/cal_menu.h"
#include "ui/cpe.h"
#include "ui/mdsp_marks.h"
#include "ui/pnp.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

uint32_t sys_hold_blink_toggle = 0;
uint8_t sys_wait_dots = 0;

namespace {

void sys_draw_centred(int row, const char* text)
{
    lcd_draw_text(row, lcd_centre_x(static_cast<int>(std::strlen(text))), text);
}

// The calibration code the calibration flow keeps, for the settings' hold
// queries.
uint32_t sys_cal_code()
{
    return cal_code;
}

// The monitoring settings' view of channel B's digital sensor.
uint8_t sys_mon_limit(uint8_t kind)
{
    return kind == 0 ? svc_cip_limit(CH_B) : kind == 1 ? svc_sip_limit(CH_B) : svc_autoclave_limit(CH_B);
}

void sys_mon_set_limit(uint8_t kind, uint32_t limit, int& status)
{
    if (kind == 0)
        svc_set_cip_limit(CH_B, limit, status);
    else if (kind == 1)
        svc_set_sip_limit(CH_B, limit, status);
    else
        svc_set_autoclave_limit(CH_B, limit, status);
}

float sys_mon_maint_interval() { return svc_maint_interval(CH_B); }
float sys_mon_adapt_interval() { return svc_adapt_interval(CH_B); }
void sys_mon_set_maint_interval(float days) { svc_set_maint_interval(CH_B, days); }
void sys_mon_set_adapt_interval(float days) { svc_set_adapt_interval(CH_B, days); }

void sys_mon_detection(uint8_t kind, bool armed)
{
    if (kind == 0)
        armed ? svc_set_cip_undo(CH_B) : svc_cip_detect_reset(CH_B);
    else
        armed ? svc_set_sip_flag(CH_B) : svc_sip_detect_reset(CH_B);
}

void sys_mon_reset_by_kind(uint8_t kind)
{
    svc_sensor_reset_by_kind(CH_B, kind);
}

// The warning icons stay drawn over the display test.
bool sys_display_test_shown()
{
    return ui_top_state() == ST_DISPLAY_TEST;
}

void sys_blink_work()
{
    // The dots of a point entry waiting for a stable reading.
    if (cpe_waiting_stable()) {
        sys_wait_dots += 1;
        cpe_draw_wait_dots(sys_wait_dots);
        if (sys_wait_dots > 3)
            sys_wait_dots = 0;
    } else {
        sys_wait_dots = 0;
    }
    if (lcd_icon_phase == 1) {
        lcd_icon_phase = 0;
        for (int ch = 0; ch < 2; ++ch) {
            if (lcd_warn_icons & (1u << ch))
                lcd_draw_icon(ch);
            if (cal_in_progress)
                cal_blink_letter(0);
        }
        // While the outputs are held the hold mark and the channel letters
        // take turns in column 0 of the held channels' rows.
        if (cfg_hold_active()) {
            if (sys_hold_blink_toggle == 0)
                mdsp_blink_hold(0);
            else
                mdsp_blink_chan(0);
        }
    } else {
        lcd_icon_phase = 1;
        for (int ch = 0; ch < 2; ++ch) {
            if (lcd_warn_icons & (1u << ch))
                lcd_erase_icon(ch);
            if (cal_in_progress)
                cal_blink_letter(1);
        }
        if (cfg_hold_active()) {
            if (sys_hold_blink_toggle == 0) {
                mdsp_blink_hold(1);
                sys_hold_blink_toggle = 1;
            } else {
                mdsp_blink_chan(1);
                sys_hold_blink_toggle = 0;
            }
        }
    }
    if (lcd_blink.active) {
        lcd_blink.phase ^= 1;
        lcd_blink_draw(lcd_blink.phase == 1 ? 1 : 0);
    }
}

}  // namespace

void sys_busy_wait()
{
    mth_delay(2000000);
}

void sys_start_screen()
{
    sys_draw_centred(11, TXT_MODEL_TEXT);
    sys_draw_centred(12, TXT_VERSION_TEXT);
}

void sys_init()
{
    lcd_backlight_on.store(1);
    // The 5 ms tick drives the PID's relay pulses while the controller runs.
    afe_set_pulse_hook(pid_pulse_tick, &pid_running);
    ee_open_or_create();
    acq_init();
    acq_set_cal_live_source(svc_cal_live_value);
    acq_set_detected_type_source(svc_detected_type);
    // The digital sensor's image starts zero-filled; the 1000 ms refresh
    // marks its data present and runs its counters.
    sdat_init();
    acq_set_digital_hook(sdat_refresh);
    meas_set_dtk_days_source(svc_dtk_days);
    svc_set_sensor_image_hooks({sdat_load_limits, sdat_factory_limits, sdat_write_orp_offset,
                                sdat_write_orp_offset_both});
    cfg_dtk_set_sensor({sys_mon_limit, sys_mon_set_limit, sys_mon_maint_interval, sys_mon_adapt_interval,
                        sys_mon_set_maint_interval, sys_mon_set_adapt_interval, sys_mon_detection,
                        sdat_set_detect_temps, sys_mon_reset_by_kind});
    cfg_set_cal_code_source(sys_cal_code);
    cfg_set_o2opt_apply(pnp_o2opt_apply);
    lcd_init();
    tmr_init();
    rly_hw_init();

    sys_start_screen();
    sys_busy_wait();

    int s1 = 0;
    svc_load_all(s1);

    key_init();
    msg_set_display_test_check(sys_display_test_shown);
    msg_reset_all();
    evq_reset();

    int s2 = 0;
    cfg_load_all(s2);
    // The access codes file beside the image (the factory codes without it).
    acc_load();

    // Also when the store could not use the file it found (moved aside,
    // unreadable or not a file).
    if (s1 != 0 || s2 != 0 || ee_found_unusable()) {
        lcd_fill_rect(12, 0, LCD_WIDTH, 1, 0);  // no version text left behind
        lcd_draw_text(12, 0, "EEPROM Error!");
        sys_busy_wait();
    }

    svc_cal_select(2, 0);

    ui_state_depth = 0;
    lcd_blink_tick_flag.store(0);

    tmr_start_ms(TMR_20MS, 20, true);
    tmr_start_ms(TMR_100MS, 100, true);
    tmr_start_ms(TMR_TICK, 1000, true);
    tmr_start_ms(TMR_BLINK, 500, true);

    bl_on_key();
    cal_diag_type_changed[0] = 1;
    cal_diag_type_changed[1] = 1;
    ui_key_mode = KM_MAIN;

    tmr_start_ticks(TMR_INACTIVITY, 5, false);
    tmr_start_ticks(TMR_INACTIVITY, 240, true);

    cal_end_if_running();
    pnp_init();

    // The host shows the start screen during its settling wait.
    chcfg_publish();
    lcd_publish_frame();
}

void sys_post_init()
{
    bool valid = rtc_get(clock_edit);
    if (!valid) {
        clock_edit = rtc_default_date();
        clock_unset = 1;
    } else {
        clock_unset = 0;
    }
    if (valid) {
        ui_state_stack[0] = ST_MAIN;
        ui_state_depth = 1;
        evq_post(EV_HOME);
    } else {
        evq_post(EV_SET_CLOCK_AT_START);
        tmr_set_callback(TMR_BLINK, true, lcd_blink_tick);
    }
}

void sys_main_pass()
{
    svc_pending_type_changes();
    tmr_run_deferred(TMR_100MS, TMR_100MS);
    acq_task();

    bl_apply_mode();

    if (key_queue_nonempty()) {
        key_post_event(ui_key_mode, key_queue_get());
        tmr_restart(TMR_INACTIVITY);
        bl_on_key();
    }

    // No return to the measurement screen while the CAL menu is open.
    if (tmr_take_expired(TMR_INACTIVITY)) {
        if (!cal_menu_open)
            evq_post(EV_HOME);
        bl_timeout();
    }

    if (ui_busy) {
        ui_busy_passes += 1;
        if (ui_busy_passes > 100) {
            ui_busy_passes = 0;
            ui_busy = 0;
            evq_post(EV_WAIT_DONE);
        }
    }
    pnp_wait_timeout();

    // One event per pass through the state machine; its result is handled
    // in a later pass.
    if (evq_pending()) {
        EventCode event = evq_pop();
        if (ui_event_filter(event)) {
            int32_t result = ui_dispatch(ui_top_state(), event);
            if (result != -1 && result != static_cast<int32_t>(EV_NONE))
                evq_post(static_cast<EventCode>(result));
        }
    }

    sys_periodic();
    chcfg_publish();
    lcd_publish_frame();
}

void sys_periodic()
{
    if (lcd_blink_tick_flag.load() && ui_top_state() != ST_DISPLAY_TEST) {
        sys_blink_work();
        lcd_blink_tick_flag.store(0);
    }

    // The four timers in one poll, their events in this order.
    uint32_t expired = tmr_take_expired_set(tmr_id_bit(TMR_TICK) | tmr_id_bit(TMR_CAL_REFRESH) |
                                            tmr_id_bit(TMR_RETURN) | tmr_id_bit(TMR_VERIFY));
    if (expired & tmr_id_bit(TMR_TICK))
        evq_post(EV_TICK);
    if (expired & tmr_id_bit(TMR_CAL_REFRESH)) {
        evq_post(EV_CAL_TICK);
        tmr_start_ticks(TMR_CAL_REFRESH, 1, false);
    }
    if (expired & tmr_id_bit(TMR_RETURN)) {
        tmr_stop(TMR_RETURN);
        lcd_clear_all();
        evq_post(EV_HOME);
    }
    if (expired & tmr_id_bit(TMR_VERIFY)) {
        evq_post(EV_VERIFY_TICK);
        tmr_start_ticks(TMR_VERIFY, 1, false);
    }
}
