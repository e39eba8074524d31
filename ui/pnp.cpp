// Sensor plug-and-play prompts of channel B on rows 11 and 12, the "Change
// to" screen between the analog and the digital input, and the digital-sensor alarms.
#include "ui/pnp.h"

#include <cstdio>
#include <cstring>

#include "data/param_lists.h"
#include "dsensor/svc_dtk.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "outputs/alm.h"
#include "outputs/rly.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/tmr.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_range.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/msg_screen.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

// Turns the panel's sensor choice for channel B into prompts on the display and into a configured
// sensor, and raises the alarms of the digital sensor. A new choice goes through pnp_poll_panel
// (detected sensor, pending flag, PNP_LOADING), pnp_classify (status number), pnp_resume (the
// status becomes pnp_state), pnp_show_state (drawn once) and pnp_timer_task (closing step and next
// state). Questions have no time limit: the caller reads pnp_answer_key and writes the next
// pnp_state itself. pnp_state is the prompt wanted and pnp_shown the one on the display, and a
// difference between them triggers the drawing. The alarm checks are separate and work from the
// detected sensor and the monitor limits.
uint8_t pnp_status[2] = {7, 8};
uint8_t pnp_pending[2] = {0, 0};
uint8_t pnp_state = PNP_IDLE;
uint8_t pnp_shown = PNP_IDLE;
uint8_t pnp_redraw = 0;
uint8_t pnp_wait = 0;
uint32_t pnp_wait_passes = 0;
uint8_t pnp_answer = 0;
uint8_t pnp_question_fresh = 0;
uint8_t sensor_change_pending = 0;
uint8_t pnp_last_choice = 0;
int32_t pnp_last_rtd = 0;
uint32_t dtk_alarm_state[PNP_ALARM_OWNERS] = {};
uint32_t dtk_relay_started[PNP_ALARM_OWNERS] = {};
uint32_t dtk_indicator_mask = 0;

namespace {

// Functions here that return int32_t give either an event for the caller to act on or this value,
// which means no event.
constexpr int32_t PNP_STAY = -1;

// The relay whose delay each owner started: an owner moved to another
// relay starts that relay's delay afresh.
uint8_t pnp_started_relay[PNP_ALARM_OWNERS] = {};
// Both this value and PNP_TYPE_UNSUPPORTED lie above 13, the last index of pnp_type_names, so they
// have no name and pnp_dtk_checks leaves at once for them.
constexpr uint8_t PNP_TYPE_NONE = 255;
constexpr uint8_t PNP_TYPE_UNSUPPORTED = 14;
constexpr uint8_t PNP_TYPE_O2_OPT = 7;
constexpr uint8_t PNP_AUTOCLAVE = 2;       // cycle-limit index of the autoclave count
constexpr uint32_t PNP_WAIT_PASSES = 101;  // main-loop passes of "Please wait..."
constexpr int PNP_ANSWER_X = 114;

// Alarm words, bits and messages of channel B.
constexpr uint8_t PNP_ALM_WORD_B = 1;
constexpr uint8_t PNP_ALM_DISCONNECT = 5;
constexpr uint8_t PNP_BIT_DISCONNECT = 13;
constexpr uint8_t PNP_BIT_CHANGE = 14;
// The three cycle counters take bits 17, 18 and 19, directly below the indicator bit 20. A fourth
// counter would run into it.
constexpr uint8_t PNP_BIT_COUNTER = 17;  // + k
constexpr uint8_t PNP_BIT_INDICATOR = 20;
constexpr uint8_t PNP_MSG_DISCONNECT = 124;
// The three timers use messages 125 to 127 and the counters start at 128, so a further timer would
// share an id with the first counter.
constexpr uint8_t PNP_MSG_CHANGE = 125;   // also the lifetime indicator's; + i for the timers
constexpr uint8_t PNP_MSG_COUNTER = 128;  // + k
constexpr uint8_t PNP_ALARM_ENABLE_DISCONNECT = 7;

// Text groups of the prompts.
constexpr uint8_t TG_YES_NO = 1;
constexpr uint8_t TG_GENERAL = 84;
constexpr uint8_t TG_CHB = 86;
constexpr uint8_t TG_ACCEPTS = 88;

// Indexed by the sensor type, 0 to 13. Types 9 to 12 keep empty entries so that type 13 stays at
// its index.
const char* const pnp_type_names[] = {
    "pH", "Cond", "Cond", "O2 hi", "O2 lo", "O3", "pH", "O2 Opt", "Zorvane", "", "", "", "", "pH/pNa",
};

uint8_t pnp_lang()
{
    return cfg_language();
}

// The text is copied only to learn its length, which differs between languages. Prompts that
// continue on the same row use it to place the next part.
int pnp_ui_text_length(uint8_t group, uint8_t item)
{
    char buf[TXT_BUF_LEN];
    return txt_copy(txt_offset(group, item, pnp_lang()), buf);
}

int pnp_text(int row, int x, uint8_t group, uint8_t item)
{
    return lcd_draw_ui_text(row, x, group, item, pnp_lang());
}

bool pnp_channel_b_active()
{
    return channel_cfg.active_channel == CH_B;
}

bool pnp_detected_optical()
{
    return svc_detected_type(CH_B) == PNP_TYPE_O2_OPT;
}

void pnp_draw_answer()
{
    // The field is cleared first because the Yes and No texts can differ in length. Without this
    // the end of the longer one would stay beside the shorter one.
    lcd_clear_rect(12, PNP_ANSWER_X, 30);
    lcd_draw_ui_text_blinking(12, PNP_ANSWER_X, TG_YES_NO, pnp_answer, pnp_lang());
}

// The model text at x with the model number over its characters 5 to 8.
void pnp_draw_model(int row, int x, bool question)
{
    lcd_draw_text(row, x, pnp_model_text(pnp_detected_optical(), question));
    char num[5];
    pnp_model_number(svc_detected_model(CH_B), num);
    // Characters are 6 pixels wide, so the five letters of the model text fill x to x + 29 and the
    // four digits land on the blanks that follow, in front of the optional "i".
    lcd_draw_text(row, x + 30, num);
}

// The "ChB accepts only" text of each configured type; the types without
// one of their own (O3, Auto, Cond Ind, 9..12, unsupported) show none.
int pnp_accepts_item(uint8_t type)
{
    switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 7: return 5;
    case 13: return 9;
    default: return -1;
    }
}

// Used when another unit or model is adopted without a type change. pnp_apply_sensor does the same
// itself, but only where the type differs.
void pnp_zero_intervals()
{
    svc_set_maint_interval(CH_B, 0.0f);
    svc_set_adapt_interval(CH_B, 0.0f);
}

// Draws a prompt state and starts its time or its question.
void pnp_draw(uint8_t st)
{
    bool question = st == PNP_ASK_NEW || st == PNP_ASK_MODEL || st == PNP_ASK_AUTOCLAVE;
    uint32_t seconds = (st == PNP_REMOVE || st == PNP_REMOVE_MODEL) ? 2 : 5;
    // States without a drawing leave before the rows are cleared, so idle and loading keep the
    // display, the blinking text and the prompt timer as they are.
    switch (st) {
    case PNP_ASK_NEW: case PNP_RESUME: case PNP_UNKNOWN: case PNP_NONE: case PNP_NOT_AUTO:
    case PNP_LOAD: case PNP_REMOVE: case PNP_LOAD_TYPE: case PNP_NEW_SERIAL: case PNP_ASK_MODEL:
    case PNP_ASK_AUTOCLAVE: case PNP_LOAD_MODEL: case PNP_REMOVE_MODEL:
        break;
    default:
        return;  // nothing to draw (idle, loading)
    }
    lcd_clear_text_rows();
    lcd_fill_bottom_rows(0);
    lcd_blink.active = 0;

    switch (st) {
    case PNP_ASK_NEW: {
        pnp_text(11, 0, TG_CHB, 0);  // "Change ChB to new Sensor"
        const char* name = pnp_type_name(svc_detected_type(CH_B));
        int n = static_cast<int>(std::strlen(name));
        // The model starts one blank after the name: "O2 hi" has five characters, so it is drawn
        // at x = (5 + 1) * 6 = 36.
        lcd_draw_text(12, 0, name);
        pnp_draw_model(12, (n + 1) * 6, true);
        break;
    }
    case PNP_RESUME:
        pnp_text(11, 0, TG_CHB, 3);      // "Resuming Operation ChB"
        pnp_text(12, 0, TG_GENERAL, 4);  // "with Previous Settings"
        break;
    case PNP_UNKNOWN:
        pnp_text(11, 0, TG_CHB, 6);  // "Unknown Sensor ChB"
        break;
    case PNP_NONE:
        pnp_text(11, 0, TG_CHB, 7);  // "No sensor on ChB"
        // This happens while drawing, so it runs once for each time the state is drawn and not on
        // each pass of pnp_show_state.
        svc_sdat_discard(CH_B);
        break;
    case PNP_NOT_AUTO: {
        pnp_text(11, 0, TG_CHB, 8);  // "ChB not Auto-Configured"
        // A type without a text of its own gives -1, and row 12 then stays blank.
        int item = pnp_accepts_item(channel_cfg.sensor_type[CH_B]);
        if (item >= 0)
            pnp_text(12, 0, TG_ACCEPTS, static_cast<uint8_t>(item));
        break;
    }
    case PNP_LOAD:
    case PNP_LOAD_MODEL:
        pnp_text(11, 0, TG_GENERAL, 2);  // "Stand by"
        pnp_text(12, 0, TG_CHB, 1);      // "Loading ChB Sensor Data"
        break;
    case PNP_REMOVE:
    case PNP_REMOVE_MODEL:
        pnp_text(11, 0, TG_GENERAL, 3);  // "Note:"
        pnp_text(12, 0, TG_CHB, 2);      // "ChB Remove Sensor"
        break;
    case PNP_LOAD_TYPE: {
        int k = pnp_ui_text_length(TG_CHB, 9);  // "ChB"
        pnp_text(11, 0, TG_CHB, 9);
        const char* name = pnp_type_name(svc_detected_type(CH_B));
        // Positions follow the translated length. With k = 3 and the name "pH" the name stands at
        // 24 and the model at 24 + 12 + 6 = 42.
        int x = 6 * (k + 1);
        lcd_draw_text(11, x, name);
        pnp_draw_model(11, x + 6 * static_cast<int>(std::strlen(name)) + 6, false);
        pnp_text(12, 0, TG_CHB, 1);
        break;
    }
    case PNP_NEW_SERIAL: {
        int k = pnp_ui_text_length(TG_GENERAL, 6);  // "New"
        pnp_text(11, 0, TG_GENERAL, 6);
        lcd_draw_text(11, 6 * (k + 1), "Vexal");
        char num[5];
        pnp_model_number(svc_detected_model(CH_B), num);
        // The word before starts at 6 * (k + 1) and is 30 pixels wide, which gives 6 * k + 36. For
        // k = 3 the number stands at 54 and the text after it at 90.
        lcd_draw_text(11, 6 * k + 36, num);
        pnp_text(11, 6 * k + 72, TG_CHB, 5);  // "on ChB"
        pnp_text(12, 0, TG_CHB, 1);
        int s = 0;
        // The new serial number is adopted and stored as the prompt is drawn. Once the time is up,
        // pnp_close only has to zero the intervals and apply the type.
        channel_cfg.sensor_serial[CH_B] = svc_detected_serial(CH_B);
        chcfg_save_serial(CH_B, s);
        break;
    }
    case PNP_ASK_MODEL:
        pnp_text(11, 0, TG_CHB, 0);
        pnp_draw_model(12, 0, true);
        break;
    case PNP_ASK_AUTOCLAVE:
        pnp_text(11, 0, TG_CHB, 4);      // "Increment autoclave ChB"
        pnp_text(12, 0, TG_GENERAL, 5);  // "Cycle Counter"
        break;
    default:
        break;
    }

    if (question) {
        // A question starts on Yes. The fresh flag must be cleared here: while it is set,
        // pnp_show_state draws again and does not report that an answer is awaited, so no key
        // would reach the question. The timer is stopped so that the question stays until it is
        // answered.
        pnp_answer = 0;
        pnp_question_fresh = 0;
        tmr_stop(TMR_PNP_PROMPT);
        ui_key_mode = KM_MAIN;
        pnp_draw_answer();
    } else {
        tmr_start_ticks(TMR_PNP_PROMPT, seconds, false);
    }
}

// What a timed state does once its time is up.
void pnp_close(uint8_t st)
{
    int s = 0;
    switch (st) {
    case PNP_RESUME:
        svc_apply_detected_type(CH_B);
        break;
    case PNP_LOAD:
    case PNP_LOAD_TYPE:
        pnp_apply_sensor(CH_B);
        break;
    case PNP_NEW_SERIAL:
        pnp_zero_intervals();
        svc_apply_detected_type(CH_B);
        break;
    // This state follows a Yes to PNP_ASK_MODEL, which is asked only when the detected type equals
    // the configured one. So only model and serial are adopted and stored, with no type change and
    // no commit of the settings.
    case PNP_LOAD_MODEL:
        sensor_model_id[CH_B] = svc_detected_model(CH_B);
        channel_cfg.sensor_serial[CH_B] = svc_detected_serial(CH_B);
        chcfg_save_model(CH_B, s);
        chcfg_save_serial(CH_B, s);
        pnp_zero_intervals();
        svc_apply_detected_type(CH_B);
        pnp_o2opt_apply();
        break;
    default:
        break;
    }
}

// The three timers share one alarm bit, so it is cleared only when no timer holds it any more.
// With mask 6 (timers 1 and 2), releasing timer 1 leaves 4 and the bit stays set; releasing timer
// 2 then clears it.
void pnp_indicator_release(int i)
{
    dtk_indicator_mask &= ~(1u << i);
    if (dtk_indicator_mask == 0)
        msg_clear_alarm_bit(PNP_BIT_INDICATOR, CH_B);
}

// The index order must match ind_enable, ind_alarm and ind_relay of dtk_monitor, because
// pnp_dtk_checks uses one index for all of them.
float pnp_remaining_days(int i)
{
    switch (i) {
    case 0: return svc_lifetime_days(CH_B);
    case 1: return svc_maint_days(CH_B);
    default: return svc_adapt_days(CH_B);
    }
}

// The order matches limit, limit_alarm and limit_relay of dtk_monitor; index 2 is PNP_AUTOCLAVE.
uint32_t pnp_count(int k)
{
    switch (k) {
    case 0: return svc_cip_count(CH_B);
    case 1: return svc_sip_count(CH_B);
    default: return svc_autoclave_count(CH_B);
    }
}

}  // namespace

// The range check is needed because a detected type can be 14 or 255, both beyond the table.
const char* pnp_type_name(uint8_t type)
{
    constexpr size_t n = sizeof(pnp_type_names) / sizeof(pnp_type_names[0]);
    return type < n ? pnp_type_names[type] : "";
}

const char* pnp_model_text(bool optical, bool question)
{
    if (question)
        return optical ? "Vexal    i?" : "Vexal     ?";
    return optical ? "Vexal    i" : "Vexal     ";
}

// Only the low 16 bits are the number; the bits above carry the sensor type. 0x00070834 gives
// "2100", a low part of 57 gives "0057" and one of 10000 gives "****". Both branches write the
// closing zero, so all 5 bytes of buf are needed.
void pnp_model_number(uint32_t model_code, char* buf)
{
    unsigned number = model_code & 0xFFFFu;
    if (number > 9999)
        std::memcpy(buf, "****", 5);
    else
        std::snprintf(buf, 5, "%04u", number);
}

void pnp_init()
{
    pnp_status[CH_A] = 7;
    pnp_status[CH_B] = 8;
    pnp_pending[CH_A] = pnp_pending[CH_B] = 0;
    pnp_redraw = 0;
    pnp_shown = PNP_IDLE;
    pnp_state = PNP_IDLE;
    pnp_wait = 0;
    pnp_wait_passes = 0;
    pnp_answer = 0;
    pnp_question_fresh = 0;
    sensor_change_pending = 0;
    pnp_last_choice = 0;
    pnp_last_rtd = 0;
    for (int k = 0; k < PNP_ALARM_OWNERS; ++k) {
        dtk_alarm_state[k] = dtk_relay_started[k] = 0;
        pnp_started_relay[k] = 0;
    }
    dtk_indicator_mask = 0;
    // Marking channel B as changed makes the poll below treat the panel's present choice as a new
    // one. Start-up therefore takes the same path as a later change, and the state ends as
    // PNP_LOADING with pnp_redraw set.
    sim_input.model_changed[CH_B].store(1);
    sim_input.model_changed[CH_A].store(0);
    pnp_poll_panel();
}

int32_t pnp_poll_panel()
{
    // The flag is taken before the choice is read, so that a choice made
    // meanwhile raises it again for the next poll.
    bool changed = sim_take_model_changed(CH_B);
    uint8_t s = sim_input.model_index[CH_B].load();
    int32_t r = sim_input.rtd_present.load();
    // The offer to change the input is made only when the choice or the RTD flag has changed since
    // the last poll. A declined offer therefore does not come back each second while the panel
    // stays the same.
    bool s_changed = s != pnp_last_choice;
    bool r_changed = r != pnp_last_rtd;
    // With channel B in use, the offer is the analog sensor (1) once no digital sensor is chosen
    // and the RTD is present. With channel A in use it is the DTK sensor (2) once one is chosen
    // and the RTD is absent.
    if (pnp_channel_b_active()) {
        if ((s_changed && s == SIM_MODEL_NONE && r != 0) || (s == SIM_MODEL_NONE && r_changed && r != 0))
            sensor_change_pending = 1;
    } else {
        if ((s_changed && s != SIM_MODEL_NONE && r == 0) || (s != SIM_MODEL_NONE && r_changed && r == 0))
            sensor_change_pending = 2;
    }
    pnp_last_choice = s;
    pnp_last_rtd = r;

    if (changed) {
        if (s == SIM_MODEL_NONE) {
            cfg_set_detected_type(CH_B, PNP_TYPE_NONE);
        } else if (s < SIM_MODEL_ROWS) {
            const SimModelRow& row = sim_model_rows[s];
            cfg_set_detected_model(CH_B, row.model_code);
            // The type is the part of the model code above bit 15: 0x00070834 is type 7, the
            // optical oxygen sensor.
            cfg_set_detected_type(CH_B, static_cast<uint8_t>(row.model_code >> 16));
            cfg_set_detected_serial(CH_B, row.serial);
        } else {
            cfg_set_detected_type(CH_B, PNP_TYPE_UNSUPPORTED);  // 12, or an index of no row
        }
        // A new choice ends the pause of a counted autoclave cycle; the keys
        // it locked come back with it.
        if (pnp_wait) {
            pnp_wait_passes = 0;
            ui_key_mode = KM_MAIN;
        }
        pnp_wait = 0;
        pnp_pending[CH_B] = 1;
        // PNP_LOADING has no drawing of its own, but it differs from idle. That sends the
        // measurement screen down its prompt path, where pnp_redraw has the choice classified.
        pnp_state = PNP_LOADING;
        pnp_redraw = 1;
    }
    // The event repeats on each poll until pnp_resume or pnp_timer_task takes the pending flag.
    return pnp_pending[CH_B] ? static_cast<int32_t>(EV_ESC) : PNP_STAY;
}

// Compares the detected sensor with the configured one and writes only pnp_status; pnp_resume
// makes it the prompt. The status is channel + k, so channel B (1) gets the even PNP_ state
// numbers: k = 3 gives 4, PNP_RESUME.
void pnp_classify(uint8_t channel)
{
    if (channel > CH_B || !pnp_pending[channel])
        return;
    uint8_t t = svc_detected_type(channel);
    uint8_t T = channel_cfg.sensor_type[channel];
    bool same_model = svc_detected_model(channel) == sensor_model_id[channel];
    bool same_serial = svc_detected_serial(channel) == channel_cfg.sensor_serial[channel];
    bool initialised = channel_cfg.sensor_initialised[channel] != 0;
    bool automatic = channel_cfg.sensor_flags[channel] != 0;
    uint8_t k;
    // The order of the tests matters. A missing or unsupported sensor is settled before any
    // comparison. Another type is refused with 9 unless the channel is automatic, asked about with
    // 1, or loaded without a question with 15 if the channel was not yet initialised. With equal
    // types, model and serial decide between 3 (same sensor), 17 (new serial) and 19 (new model).
    if (t == PNP_TYPE_NONE)
        k = 7;
    else if (t == PNP_TYPE_UNSUPPORTED)
        k = 5;
    else if (t != T)
        k = !automatic ? 9 : (initialised ? 1 : 15);
    else if (!initialised)
        k = 15;
    else if (same_model)
        k = same_serial ? 3 : 17;
    else
        k = 19;
    pnp_status[channel] = static_cast<uint8_t>(channel + k);
}

// Must follow pnp_classify, since it takes over whatever status was stored last. Clearing the
// pending flag also ends the EV_ESC results of pnp_poll_panel.
void pnp_resume()
{
    if (!pnp_pending[CH_B])
        return;
    pnp_pending[CH_B] = 0;
    pnp_state = pnp_status[CH_B];
    // If the same question is already on the display for an earlier choice, state and shown are
    // equal. The flag still forces a new drawing, so the type and model of the new sensor appear.
    if (pnp_state == PNP_ASK_NEW)
        pnp_question_fresh = 1;
}

// The call that draws a question returns no event; only a later call reports EV_PNP_WAIT_ANSWER. A
// key that arrives in the same pass as the drawing therefore cannot answer a question the user has
// not seen.
int32_t pnp_show_state()
{
    bool waiting = pnp_state == PNP_ASK_NEW || pnp_state == PNP_ASK_MODEL || pnp_state == PNP_ASK_AUTOCLAVE;
    if (pnp_shown == pnp_state) {
        if (!waiting)
            return PNP_STAY;
        if (pnp_question_fresh == 0)
            return static_cast<int32_t>(EV_PNP_WAIT_ANSWER);
    }
    pnp_draw(pnp_state);
    pnp_shown = pnp_state;
    return PNP_STAY;
}

int32_t pnp_answer_key(EventCode event)
{
    // The question runs in key mode KM_MAIN, so it listens for EV_OPEN_INFO and EV_MAIN_ENTER. The
    // "Change to" screen sets KM_NAV and listens for EV_DOWN and EV_ENTER instead.
    if (event == EV_OPEN_INFO || event == EV_UP || event == EV_UP_HELD || event == EV_DOWN_HELD) {
        pnp_answer = pnp_answer ? 0 : 1;
        pnp_draw_answer();
        return PNP_STAY;
    }
    if (event == EV_MAIN_ENTER)
        return static_cast<int32_t>(pnp_answer == 1 ? EV_PNP_NO : EV_PNP_YES);
    return PNP_STAY;
}

void pnp_timer_task()
{
    if (!tmr_take_expired(TMR_PNP_PROMPT))
        return;
    tmr_stop(TMR_PNP_PROMPT);
    uint8_t st = pnp_state;
    // The closing step runs only for a state that was really drawn. If a new choice has replaced
    // pnp_state in the meantime, the old prompt's sensor data is not applied.
    if (pnp_shown == st)
        pnp_close(st);
    bool loaded = st == PNP_RESUME || st == PNP_LOAD || st == PNP_NEW_SERIAL || st == PNP_LOAD_MODEL;
    // A limit of 0 means autoclave cycles are not counted, and then there is no question about
    // them. An optical sensor whose first variant flag is 0 also goes straight to idle.
    if (loaded && dtk_monitor.limit[PNP_AUTOCLAVE] > 0) {
        if (pnp_detected_optical() && sim_input.o2opt_variant[CH_B][0].load() == 0)
            pnp_shown = pnp_state = PNP_IDLE;
        else
            pnp_state = PNP_ASK_AUTOCLAVE;
    } else if (pnp_pending[CH_B]) {
        pnp_pending[CH_B] = 0;
        pnp_state = pnp_status[CH_B];
    } else {
        // Both values go to idle together, so the next prompt differs from pnp_shown and is drawn
        // even if it is the same one as before.
        pnp_shown = pnp_state = PNP_IDLE;
    }
}

void pnp_wait_timeout()
{
    if (!pnp_wait)
        return;
    pnp_wait_passes += 1;
    // The pause ends on the 101st pass. Until then the state stays at the autoclave question and
    // the keys stay off, so both are put back here.
    if (pnp_wait_passes >= PNP_WAIT_PASSES) {
        pnp_wait_passes = 0;
        pnp_wait = 0;
        pnp_state = PNP_IDLE;
        ui_key_mode = KM_MAIN;
    }
}

void pnp_change_enter(uint8_t kind)
{
    lcd_clear_text_rows();
    lcd_fill_bottom_rows(0);
    ui_key_mode = KM_NAV;
    // Only the edit copy gets the new channel. The live channel changes when pnp_change_key
    // commits on Yes.
    channel_edit.active_channel = kind == 2 ? CH_B : CH_A;
    pnp_text(11, 0, TG_GENERAL, 7);                   // "Change to"
    pnp_text(12, 0, TG_GENERAL, kind == 2 ? 8 : 9);   // "DTK Sensor?" / "Analog Sensor?"
    pnp_answer = 0;
    pnp_draw_answer();
    tmr_stop(TMR_PNP_PROMPT);
}

int32_t pnp_change_key(EventCode event)
{
    if (event == EV_UP || event == EV_DOWN || event == EV_UP_HELD || event == EV_DOWN_HELD) {
        pnp_answer = pnp_answer ? 0 : 1;
        pnp_draw_answer();
        return PNP_STAY;
    }
    if (event != EV_ENTER)
        return PNP_STAY;
    if (pnp_answer == 0) {
        uint8_t ch = channel_edit.active_channel > CH_B ? uint8_t{CH_A} : channel_edit.active_channel;
        // Yes keeps the type already configured for the channel. It is sent through
        // cfg_sensor_type_changed and committed together with the channel chosen in
        // pnp_change_enter.
        uint8_t t = channel_cfg.sensor_type[ch];
        channel_edit.sensor_type[ch] = t;
        cfg_sensor_type_changed(ch, t);
        int s = 0;
        cfg_commit_all(s, 0);
    }
    // Cleared for Yes and No alike; otherwise the next tick would open this screen again.
    sensor_change_pending = 0;
    pnp_shown = PNP_IDLE;
    // A choice that arrived but was not yet classified is kept: with pnp_redraw set the state
    // returns to PNP_LOADING, so the measurement screen deals with it next.
    pnp_state = pnp_redraw ? PNP_LOADING : PNP_IDLE;
    return static_cast<int32_t>(EV_HOME);
}

void pnp_apply_sensor(uint8_t channel)
{
    if (channel > CH_B)
        return;
    uint8_t t = svc_detected_type(channel);
    // The intervals are zeroed and the type change is worked through only for a different type.
    // Loading a sensor of the same type keeps its maintenance and calibration intervals.
    if (channel_edit.sensor_type[channel] != t) {
        channel_edit.sensor_type[channel] = t;
        svc_set_maint_interval(channel, 0.0f);
        svc_set_adapt_interval(channel, 0.0f);
        cfg_sensor_type_changed(channel, t);
    }
    sensor_model_id[channel] = svc_detected_model(channel);
    channel_cfg.sensor_serial[channel] = svc_detected_serial(channel);
    cfg_range_limits(CQ_CELL_IND, CH_A);
    cfg_range_limits(CQ_CELL, CH_B);
    int s = 0;
    cfg_commit_all(s, 0);
    svc_apply_detected_type(channel);
    // From the first loading on the channel counts as initialised. pnp_classify then asks before a
    // change of type instead of loading at once.
    if (channel_cfg.sensor_initialised[channel] == 0) {
        channel_cfg.sensor_initialised[channel] = 1;
        chcfg_save_initialised(channel, s);
    }
    pnp_o2opt_apply();
}

void pnp_o2opt_apply()
{
    if (!pnp_channel_b_active() || !pnp_detected_optical())
        return;
    const ParamList& list = param_list(PNP_TYPE_O2_OPT);
    DisplayConfig& live = channel_cfg.display_cfg;
    DisplayConfig& edit = channel_cfg.display_cfg_edit;
    // The first entry of the parameter list is the default, or PARAM_NONE for an empty list. With
    // the variant flag set the fourth entry is used, if there is one, and the line is shown in
    // ppb.
    uint8_t code = list.count > 0 ? list.codes[0] : PARAM_NONE;
    if (sim_input.o2opt_variant[CH_B][0].load() != 0) {
        if (list.count > 3)
            code = list.codes[3];
        live.line_multiplier[0] = edit.line_multiplier[0] = UM_PPB;
    }
    // Live record and edit copy are set alike, so a later copy from one to the other does not
    // bring the old parameter back. The acquisition slot must then be set to the same code, or the
    // line would show another quantity than it names.
    live.line_param[0] = edit.line_param[0] = code;
    acq_configure_slot(0, live.line_channel[0], code);
    int s = 0;
    chcfg_save_all(s);
}

void pnp_disconnect_alarm()
{
    // An enable value of 0 means the alarm is on; other values turn it off.
    if (alarm_cfg.enable[PNP_ALARM_ENABLE_DISCONNECT] == 0 && svc_detected_type(CH_B) == PNP_TYPE_NONE
        && pnp_channel_b_active()) {
        alm_set_bit(PNP_ALM_DISCONNECT, PNP_ALM_WORD_B);
        msg_set_alarm_bit(PNP_BIT_DISCONNECT, CH_B);
        msg_raise(PNP_MSG_DISCONNECT);
    } else {
        alm_clear_bit(PNP_ALM_DISCONNECT, PNP_ALM_WORD_B);
        msg_clear_alarm_bit(PNP_BIT_DISCONNECT, CH_B);
        msg_clear(PNP_MSG_DISCONNECT);
    }
}

void pnp_change_sensor_msg()
{
    if (cfg_dtk_mismatch(CH_B)) {
        msg_set_alarm_bit(PNP_BIT_CHANGE, CH_B);
        msg_raise(PNP_MSG_CHANGE);
        return;
    }
    msg_clear_alarm_bit(PNP_BIT_CHANGE, CH_B);
    // Message 125 also belongs to the lifetime timer. It is cleared here only if that timer still
    // has days left or is switched off; otherwise this function would clear each second what
    // pnp_dtk_checks raises.
    if (svc_lifetime_days(CH_B) > 0.0f || dtk_monitor.ind_enable[0] != 0)
        msg_clear(PNP_MSG_CHANGE);
}

void pnp_dtk_checks()
{
    uint8_t t = svc_detected_type(CH_B);
    // Without a supported sensor, or with one that does not match the setup, the function leaves
    // before it touches any message, alarm state or relay.
    if (t > 13 || cfg_dtk_mismatch(CH_B))
        return;

    // Cycle counters at their limits.
    for (int k = 0; k < DTK_LIMITS; ++k) {
        uint8_t bit = static_cast<uint8_t>(PNP_BIT_COUNTER + k);
        uint8_t id = static_cast<uint8_t>(PNP_MSG_COUNTER + k);
        uint32_t limit = dtk_monitor.limit[k];
        // A limit of 0 switches the counter off. Reaching the limit is enough: count 10 with limit
        // 10 raises the message.
        if (limit > 0 && pnp_count(k) >= limit) {
            // A value other than 0 means message only: the alarm bit and the relay are released
            // while the message is still raised.
            if (dtk_monitor.limit_alarm[k] != 0) {
                msg_clear_alarm_bit(bit, CH_B);
                dtk_alarm_state[k] = 0;
            } else {
                msg_set_alarm_bit(bit, CH_B);
                dtk_alarm_state[k] = 1;
            }
            msg_raise(id);
        } else {
            msg_clear_alarm_bit(bit, CH_B);
            msg_clear(id);
            dtk_alarm_state[k] = 0;
        }
    }

    // Lifetime, maintenance and calibration timers run out (an optical
    // sensor has no lifetime indicator).
    for (int i = (t == PNP_TYPE_O2_OPT ? 1 : 0); i < DTK_INDICATORS; ++i) {
        uint8_t id = static_cast<uint8_t>(PNP_MSG_CHANGE + i);
        uint32_t& held = dtk_alarm_state[DTK_LIMITS + i];
        // An indicator is on while ind_enable is 0, and less than 0.001 day counts as run out,
        // which avoids a test of a float for exactly zero.
        if (pnp_remaining_days(i) < 0.001f && dtk_monitor.ind_enable[i] == 0) {
            if (dtk_monitor.ind_alarm[i] != 0) {
                pnp_indicator_release(i);
                held = 0;
            } else {
                msg_set_alarm_bit(PNP_BIT_INDICATOR, CH_B);
                dtk_indicator_mask |= 1u << i;
                held = 1;
            }
            msg_raise(id);
        } else {
            msg_clear(id);
            pnp_indicator_release(i);
            held = 0;  // the timer runs again: its relay is given back
        }
    }

    if (t == PNP_TYPE_O2_OPT && t == channel_cfg.sensor_type[CH_B]) {
        msg_optical_update();
        // The timer loop skips the lifetime of an optical sensor, so its alarm state could be left
        // over from an earlier sensor. Clearing it makes the relay loop below give the relay back.
        dtk_alarm_state[DTK_LIMITS] = 0;
    }

    // The relays of the six owners, each after its delay; relay 6 is none.
    for (int k = 0; k < PNP_ALARM_OWNERS; ++k) {
        // Owners 0 to 2 are the counters and 3 to 5 the timers. Each has its own request bit
        // (owner 4: 0x1000000), so several can use one relay and one of them clearing its request
        // leaves the others' requests.
        uint8_t r = k < DTK_LIMITS ? dtk_monitor.limit_relay[k] : dtk_monitor.ind_relay[k - DTK_LIMITS];
        uint32_t bit = PNP_RELAY_SOURCE << k;
        if (r >= CFG_MON_RELAY_NONE) {
            dtk_relay_started[k] = 0;
            continue;
        }
        if (dtk_relay_started[k] && pnp_started_relay[k] != r)
            dtk_relay_started[k] = 0;
        // Each pass takes one step: no alarm withdraws the request, a new alarm starts the delay,
        // and a finished delay sets the request. A delay already running on the relay is not
        // started again, so a second owner does not lengthen the wait of the first.
        if (dtk_alarm_state[k] == 0) {
            rly_request_clear(r, bit, 0);
            dtk_relay_started[k] = 0;
        } else if (!rly_delay_running(r) && !dtk_relay_started[k]) {
            rly_request_delayed(r, bit, 0);
            dtk_relay_started[k] = 1;
            pnp_started_relay[k] = r;
        } else if (rly_delay_done(r)) {
            rly_request_set(r, bit, 0);
        }
    }
}
