// Electrode resistance readouts and sensor diagnoses. Each diagnosis raises
// at most one message of its group and clears the others; the absolute range
// faults set the alarm bits, the warnings about a change since the last
// calibration leave them off.
#include "ui/mdsp_diag.h"

#include <cstring>

#include "dsensor/svc_dtk.h"
#include "measure/imp.h"
#include "outputs/alm.h"
#include "services/fmt.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/mdsp.h"
#include "ui/ui.h"

// Checks the electrodes and cells of the active channel, turns each status into a message and
// alarm bits, and fills row 12 with a resistance readout on request. mdsp_diag_run walks both
// channels and either runs a diagnosis or clears its messages, depending on sensor type and alarm
// setup. The functions ending in _status map a status to a message; their callers just fetch it.
// glass_range_fault links two of them: the glass check writes it and the pNa check, which shares
// the glass alarm bits, reads it, so the glass check must run first.
uint8_t glass_range_fault = 0;
// Indexed by channel; a nonzero entry makes mdsp_diag_o2_jumper raise its message, 0 makes it
// clear it.
uint8_t mdsp_o2_jumper_flag[2] = {0, 0};

namespace {

// Message table entries (channel B's ids are 70 higher).
constexpr uint8_t E_REF_HIGH = 43, E_REF_LOW = 44, E_REF_UP = 45, E_REF_DOWN = 46;
constexpr uint8_t E_GLS_HIGH = 47, E_GLS_LOW = 48, E_GLS_UP = 49, E_GLS_DOWN = 50;
constexpr uint8_t E_O2_JUMPER = 51, E_DRY = 52, E_SHORTED = 53, E_CELL_DEV = 68;
constexpr uint8_t E_PNA_HIGH = 74, E_PNA_LOW = 75, E_PNA_UP = 76, E_PNA_DOWN = 77;

// Bits of the diagnostic alarm word and of the message list's alarm word.
constexpr uint8_t ALM_BIT_GLASS = 0, ALM_BIT_REF = 1, ALM_BIT_DRY = 3, ALM_BIT_SHORTED = 4, ALM_BIT_CELL_DEV = 13;
// The two alarm words number the same fault differently, glass being bit 0 in one and bit 7 in the
// other, so the constants must not be swapped.
constexpr uint8_t MSG_BIT_GLASS = 7, MSG_BIT_REF = 8, MSG_BIT_O2_JUMPER = 12, MSG_BIT_DRY = 15,
                  MSG_BIT_SHORTED = 16, MSG_BIT_CELL_DEV = 27;

// Check statuses of the electrode inputs.
constexpr int ST_GLASS_DOWN = 71, ST_GLASS_UP = 72, ST_REF_DOWN = 81, ST_REF_UP = 82;

constexpr uint8_t TYPE_PH = 0, TYPE_COND2 = 1, TYPE_COND4 = 2, TYPE_O2_LO = 4, TYPE_COND_IND = 8;
// TYPE_KNOWN is an exclusive upper bound: a detected type of 14 or more counts as no sensor to
// diagnose.
constexpr uint8_t TYPE_PH_PNA = 13, TYPE_KNOWN = 14;
// Zero means enabled, so a setting has to be compared with this constant and not tested for being
// nonzero.
constexpr uint8_t ENABLED = 0;  // "Yes" in the diagnostic alarm setup

constexpr int READOUT_VALUE_X = 90;
// The label starts at x 12 with 6 pixels per character: the 14 characters of "pNa Glass Res=" end
// at 96, the 13 of "pH Glass Res=" at 90.
constexpr int READOUT_PNA_VALUE_X = 96;
constexpr int READOUT_UNIT_X = 120;

// The highest entry, 77, gives 147 on channel B, so the sum fits its type.
uint8_t mdsp_id(uint8_t channel, uint8_t entry)
{
    return static_cast<uint8_t>(channel * MSG_CHB_OFFSET + entry);
}

// Raises entry `raise` of a group of four after clearing the other three;
// 0 raises none and clears all four.
void mdsp_group(uint8_t channel, const uint8_t (&group)[4], uint8_t raise)
{
    // The entry about to be raised is left out of the clearing, so a lasting fault is not taken
    // down and put up again on each pass.
    for (uint8_t e : group)
        if (e != raise)
            msg_clear(mdsp_id(channel, e));
    if (raise != 0)
        msg_raise(mdsp_id(channel, raise));
}

// Clears a bit of the message word only when it is set: clearing an empty
// word would erase the channel's icon area once a second for nothing.
void mdsp_clear_msg_bit(uint8_t bit, uint8_t channel)
{
    if ((chan_alarm_bits[channel] >> bit) & 1u)
        msg_clear_alarm_bit(bit, channel);
}

// Changes both alarm words together, so that the alarm and the message list agree about a fault.
void mdsp_bits(uint8_t channel, bool set, uint8_t alm_bit, uint8_t msg_bit)
{
    if (set) {
        alm_set_bit(alm_bit, channel);
        msg_set_alarm_bit(msg_bit, channel);
    } else {
        alm_clear_bit(alm_bit, channel);
        mdsp_clear_msg_bit(msg_bit, channel);
    }
}

constexpr uint8_t glass_group[4] = {E_GLS_HIGH, E_GLS_LOW, E_GLS_UP, E_GLS_DOWN};
constexpr uint8_t pna_group[4] = {E_PNA_HIGH, E_PNA_LOW, E_PNA_UP, E_PNA_DOWN};
constexpr uint8_t ref_group[4] = {E_REF_HIGH, E_REF_LOW, E_REF_UP, E_REF_DOWN};

// The 0 for channel A lies below TYPE_KNOWN, so the detection test in mdsp_diag_run lets it pass.
uint8_t mdsp_detected(uint8_t channel)
{
    if (channel == 0)
        return 0;  // channel A's analog sensor is always there
    return svc_detected_type(CH_B);
}

bool mdsp_enabled(uint8_t condition)
{
    return alarm_cfg.enable[condition] == ENABLED;
}

// The glass (or pNa glass) input's own status, before the temperature
// normalisation and the check.
int mdsp_glass_input_status(uint8_t kind, uint8_t channel)
{
    // Stays 0 for the reference electrode, where mdsp_readout_text does not look at it.
    int s = 0;
    if (kind == DK_PNA_GLASS)
        imp_pna_glass(channel, s);
    else if (kind == DK_GLASS)
        imp_rg(channel, s);
    return s;
}

// A channel above 1 is read and shown as channel A here, whereas the diagnoses ignore it. The
// bottom rows are cleared and the blinking stopped before the new text is drawn.
void mdsp_readout(uint8_t channel, uint8_t kind, uint8_t label, int value_x, const char* unit)
{
    uint8_t ch = channel <= 1 ? channel : 0;
    uint8_t lang = cfg_language();
    lcd_fill_bottom_rows(0);
    lcd_blink.active = 0;
    ui_key_mode = KM_ENTER_RESUME;
    lcd_draw_ui_text(12, 0, 60, ch, lang);       // "A", "B"
    lcd_draw_ui_text(12, 12, 38, label, lang);   // "pH Glass Res=", "pH Ref Res =", "pNa Glass Res="
    int s = 0;
    float v = svc_diag_value(ch, 0, kind, s);
    char buf[FMT_BUF_LEN];
    mdsp_readout_text(kind, v, s, mdsp_glass_input_status(kind, ch), buf, sizeof buf);
    lcd_draw_text(12, value_x, buf);
    lcd_draw_text(12, READOUT_UNIT_X, unit);
}

}  // namespace

// The statuses 71, 72, 81 and 82 still give a number, because they report a change since the
// calibration and not a reading out of range. Each pair counts for its own electrode: 81 on a
// glass readout gives marks.
void mdsp_readout_text(uint8_t kind, float value, int status, int input_status, char* buf, int cap)
{
    // Four marks and the terminator need five bytes. A smaller buffer is left untouched, so the
    // caller must not print it.
    if (cap < 5)
        return;
    bool ref = kind == DK_REFERENCE;
    bool number = status == 0 || (ref ? (status == ST_REF_DOWN || status == ST_REF_UP)
                                      : (status == ST_GLASS_DOWN || status == ST_GLASS_UP));
    if (number) {
        // The reference resistance comes in ohm and is shown in Kohm, 12000 as 12; the glass value
        // is shown as it comes, in Mohm.
        fmt_number(ref ? value / 1000.0f : value, 255, 0, 0, buf, static_cast<size_t>(cap));
        return;
    }
    // A glass too low above 50 °C is no finding of the check, but the input
    // itself still reads too low.
    bool low = status == MS_LOW || (!ref && status == SVC_NO_FINDING && input_status == MS_LOW);
    std::strcpy(buf, low ? "____" : "****");
}

void mdsp_glass_res_enter(uint8_t channel)
{
    mdsp_readout(channel, DK_GLASS, 6, READOUT_VALUE_X, "Mohm");
}

void mdsp_pna_glass_res_enter(uint8_t channel)
{
    mdsp_readout(channel, DK_PNA_GLASS, 13, READOUT_PNA_VALUE_X, "Mohm");
}

void mdsp_ref_res_enter(uint8_t channel)
{
    mdsp_readout(channel, DK_REFERENCE, 7, READOUT_VALUE_X, "Kohm");
}

// On channel B status 72 raises message 70 + 49 = 119 and leaves the alarm bits off, while MS_HIGH
// raises 117 and sets them. A status without a case clears the group and the bits, which is how a
// fault ends.
void mdsp_diag_glass_status(uint8_t channel, int status)
{
    if (channel > 1)
        return;
    uint8_t raise = 0;
    switch (status) {
    case MS_HIGH: raise = E_GLS_HIGH; break;
    case MS_LOW: raise = E_GLS_LOW; break;
    case ST_GLASS_UP: raise = E_GLS_UP; break;
    case ST_GLASS_DOWN: raise = E_GLS_DOWN; break;
    default: break;  // 0, 5 (no finding) and any status the check does not name
    }
    bool range = raise == E_GLS_HIGH || raise == E_GLS_LOW;
    // Written on each call for a valid channel, also with 0, because the pNa check relies on it to
    // decide whether the shared bits may be cleared.
    glass_range_fault = range ? 1 : 0;
    mdsp_group(channel, glass_group, raise);
    mdsp_bits(channel, range, ALM_BIT_GLASS, MSG_BIT_GLASS);
}

// With the glass at fault and the pNa glass in range, the pNa messages go but the alarm bits stay.
// With the faults the other way round, the glass check has just cleared the bits and this one sets
// them again.
void mdsp_diag_pna_glass_status(uint8_t channel, int status)
{
    if (channel > 1)
        return;
    uint8_t raise = 0;
    switch (status) {
    case MS_HIGH: raise = E_PNA_HIGH; break;
    case MS_LOW: raise = E_PNA_LOW; break;
    case ST_GLASS_UP: raise = E_PNA_UP; break;
    case ST_GLASS_DOWN: raise = E_PNA_DOWN; break;
    default: break;
    }
    mdsp_group(channel, pna_group, raise);
    // The alarm bits are the glass electrode's: a glass range fault keeps them.
    if (raise == E_PNA_HIGH || raise == E_PNA_LOW)
        mdsp_bits(channel, true, ALM_BIT_GLASS, MSG_BIT_GLASS);
    else if (glass_range_fault == 0)
        mdsp_bits(channel, false, ALM_BIT_GLASS, MSG_BIT_GLASS);
}

// The reference has alarm bits of its own, so no flag is needed to share them.
void mdsp_diag_ref_status(uint8_t channel, int status)
{
    if (channel > 1)
        return;
    uint8_t raise = 0;
    switch (status) {
    case MS_HIGH: raise = E_REF_HIGH; break;
    case MS_LOW: raise = E_REF_LOW; break;
    case ST_REF_UP: raise = E_REF_UP; break;
    case ST_REF_DOWN: raise = E_REF_DOWN; break;
    default: break;
    }
    mdsp_group(channel, ref_group, raise);
    mdsp_bits(channel, raise == E_REF_HIGH || raise == E_REF_LOW, ALM_BIT_REF, MSG_BIT_REF);
}

// The measured value is dropped; the status written to s decides.
void mdsp_diag_glass(uint8_t channel)
{
    int s = 0;
    svc_diag_value(channel, 0, DK_GLASS, s);
    mdsp_diag_glass_status(channel, s);
}

void mdsp_diag_pna_glass(uint8_t channel)
{
    int s = 0;
    svc_diag_value(channel, 0, DK_PNA_GLASS, s);
    mdsp_diag_pna_glass_status(channel, s);
}

void mdsp_diag_ref(uint8_t channel)
{
    int s = 0;
    svc_diag_value(channel, 0, DK_REFERENCE, s);
    mdsp_diag_ref_status(channel, s);
}

// Selector 0 stands for glass and pNa glass, which share their alarm bits; any other value is the
// reference. The pNa messages are cleared on channel B alone.
void mdsp_diag_clear_group(uint8_t which, uint8_t channel)
{
    if (channel > 1)
        return;
    if (which == 0) {
        mdsp_group(channel, glass_group, 0);
        if (channel == 1)
            mdsp_group(channel, pna_group, 0);
        mdsp_bits(channel, false, ALM_BIT_GLASS, MSG_BIT_GLASS);
    } else {
        mdsp_group(channel, ref_group, 0);
        mdsp_bits(channel, false, ALM_BIT_REF, MSG_BIT_REF);
    }
}

void mdsp_diag_dry_clear(uint8_t channel)
{
    if (channel > 1)
        return;
    msg_clear(mdsp_id(channel, E_DRY));
    mdsp_bits(channel, false, ALM_BIT_DRY, MSG_BIT_DRY);
}

void mdsp_diag_short_clear(uint8_t channel)
{
    if (channel > 1)
        return;
    msg_clear(mdsp_id(channel, E_SHORTED));
    mdsp_bits(channel, false, ALM_BIT_SHORTED, MSG_BIT_SHORTED);
}

void mdsp_diag_celldev_clear(uint8_t channel)
{
    if (channel > 1)
        return;
    msg_clear(mdsp_id(channel, E_CELL_DEV));
    mdsp_bits(channel, false, ALM_BIT_CELL_DEV, MSG_BIT_CELL_DEV);
}

// Dry and shorted are the two ends of one cell reading, so they exclude each other. This withdraws
// the shorted message at once but not its alarm bits; those fall when mdsp_diag_run goes on to the
// short check or its clearing.
void mdsp_diag_dry(uint8_t channel)
{
    if (channel > 1)
        return;
    int s = 0;
    svc_diag_value(channel, 0, DK_CELL, s);
    if (s != MS_HIGH) {
        mdsp_diag_dry_clear(channel);
        return;
    }
    msg_clear(mdsp_id(channel, E_SHORTED));
    mdsp_bits(channel, true, ALM_BIT_DRY, MSG_BIT_DRY);
    msg_raise(mdsp_id(channel, E_DRY));
}

// The counterpart of mdsp_diag_dry at the low end. The dry alarm bits are left to that function,
// which clears them for any status but MS_HIGH.
void mdsp_diag_short(uint8_t channel)
{
    if (channel > 1)
        return;
    int s = 0;
    svc_diag_value(channel, 0, DK_CELL, s);
    if (s != MS_LOW) {
        mdsp_diag_short_clear(channel);
        return;
    }
    msg_clear(mdsp_id(channel, E_DRY));
    mdsp_bits(channel, true, ALM_BIT_SHORTED, MSG_BIT_SHORTED);
    msg_raise(mdsp_id(channel, E_SHORTED));
}

// MS_HIGH alone counts as a deviation; a low status clears the message like a good one.
void mdsp_diag_celldev(uint8_t channel)
{
    if (channel > 1)
        return;
    int s = 0;
    svc_diag_value(channel, 0, DK_CELL_DEV, s);
    if (s != MS_HIGH) {
        mdsp_diag_celldev_clear(channel);
        return;
    }
    mdsp_bits(channel, true, ALM_BIT_CELL_DEV, MSG_BIT_CELL_DEV);
    msg_raise(mdsp_id(channel, E_CELL_DEV));
}

// This fault has a bit in the message word but none in the diagnostic alarm word, so mdsp_bits is
// not used.
void mdsp_diag_o2_jumper_clear(uint8_t channel)
{
    if (channel > 1)
        return;
    msg_clear(mdsp_id(channel, E_O2_JUMPER));
    mdsp_clear_msg_bit(MSG_BIT_O2_JUMPER, channel);
}

void mdsp_diag_o2_jumper(uint8_t channel)
{
    if (channel > 1)
        return;
    if (mdsp_o2_jumper_flag[channel] == 0) {
        mdsp_diag_o2_jumper_clear(channel);
        return;
    }
    msg_set_alarm_bit(MSG_BIT_O2_JUMPER, channel);
    msg_raise(mdsp_id(channel, E_O2_JUMPER));
}

void mdsp_diag_run()
{
    uint8_t active = channel_cfg.active_channel;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        uint8_t t = channel_cfg.sensor_type[ch];
        // At most one channel is on. The other one takes the clearing branches below, so its
        // electrode and cell messages do not outlast a change of the active channel.
        bool on = ch == active && mdsp_detected(ch) < TYPE_KNOWN;
        if (on && (t == TYPE_PH || t == TYPE_PH_PNA)) {
            if (mdsp_enabled(ALM_RG_DIAG)) {
                mdsp_diag_glass(ch);
                if (t == TYPE_PH_PNA)
                    mdsp_diag_pna_glass(ch);
            } else {
                mdsp_diag_clear_group(0, ch);
            }
            // The pNa type has no reference check: its reference group is cleared even with the
            // alarm enabled.
            if (mdsp_enabled(ALM_RR_DIAG) && t == TYPE_PH)
                mdsp_diag_ref(ch);
            else
                mdsp_diag_clear_group(1, ch);
        } else {
            mdsp_diag_clear_group(0, ch);
            mdsp_diag_clear_group(1, ch);
        }

        // The cell checks exist for channel B alone. Each has its own setting, and disabling one
        // clears that message and its bits without touching the others.
        if (on && ch == 1 && (t == TYPE_COND2 || t == TYPE_COND4)) {
            if (mdsp_enabled(ALM_DRY_SENSOR))
                mdsp_diag_dry(ch);
            else
                mdsp_diag_dry_clear(ch);
            if (mdsp_enabled(ALM_CELL_SHORTED))
                mdsp_diag_short(ch);
            else
                mdsp_diag_short_clear(ch);
            if (mdsp_enabled(ALM_CELL_DEVIATION))
                mdsp_diag_celldev(ch);
            else
                mdsp_diag_celldev_clear(ch);
        } else {
            mdsp_diag_dry_clear(ch);
            mdsp_diag_short_clear(ch);
            mdsp_diag_celldev_clear(ch);
        }

        // Channel A alone has the zero and jumper checks. The jumper message is cleared in each
        // other case, on channel B too.
        if (ch == 0 && active == 0 && t == TYPE_COND_IND)
            mdsp_cond_zero_check(0);
        if (ch == 0 && active == 0 && t == TYPE_O2_LO)
            mdsp_diag_o2_jumper(0);
        else
            mdsp_diag_o2_jumper_clear(ch);
    }
}
