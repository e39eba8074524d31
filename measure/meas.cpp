// Measurement parameters and value getters.
#include "measure/meas.h"

#include <bit>

#include "measure/acq.h"
#include "measure/cond_conc.h"
#include "measure/cond_settings.h"
#include "measure/flt.h"
#include "measure/ph.h"
#include "measure/ph_buf.h"
#include "measure/o2.h"
#include "measure/rtd.h"
#include "measure/tcomp.h"
#include "hw/afe.h"
#include "services/ee.h"

// Searched front to back by the slot configuration; codes without a row
// are evaluated by row 0.
const MeasParam meas_param_table[MEAS_PARAM_ROWS] = {
    {75, 0.0f, meas_param_none},
    {12, 20.0f, meas_param_temperature},  // "@C"
    {13, 68.0f, meas_param_temperature},  // "@F"
    {0, 100.0f, meas_param_cond},         // "^-cm"
    {1, 5e-6f, meas_param_cond},          // "S/cm"
    {3, 5e-6f, meas_param_cond},          // "S/m"
    {56, 5e-6f, meas_param_cond},         // "%NaCl"
    {4, 5e-6f, meas_param_cond},          // "TDS"
    {5, 5e-6f, meas_param_cond},          // "TDS"
    {33, 5e-6f, meas_param_cond},         // "%H3PO4"
    {35, 5e-6f, meas_param_cond},         // "%HNO3"
    {7, 5e-6f, meas_param_cond},          // "%HCl"
    {8, 5e-6f, meas_param_cond},          // "%NaOH"
    {9, 5e-6f, meas_param_cond},          // "%H2SO4"
    {67, 5e-6f, meas_param_cond},         // user table
    {62, 5e-6f, meas_param_cond},         // "%HNO3"
    {57, 5e-6f, meas_param_cond},         // "%HCl"
    {61, 5e-6f, meas_param_cond},         // "%NaOH"
    {58, 5e-6f, meas_param_cond},         // "%H2SO4"
    {59, 5e-6f, meas_param_cond},         // "%H2SO4"
    {14, 3.0f, meas_param_ph},            // "pH"
    {15, 0.18f, meas_param_ph},           // "V"
    {34, 0.18f, meas_param_ph},           // "V ORP"
    {20, 1e-5f, meas_param_o2},           // "g/LO2"
    {22, 1e-5f, meas_param_o2},           // "O2"
    {23, 1e-5f, meas_param_o2},           // "O2"
    {25, 1e-5f, meas_param_o2},           // "%air"
    {26, 1e-5f, meas_param_o2},           // "%air"
    {44, 1e-5f, meas_param_o2},
    {47, 1e-5f, meas_param_o2},
    {46, 1e-5f, meas_param_o2},
    {17, 1e-5f, meas_param_o2},           // "nA"
    {18, 1e-5f, meas_param_o2},           // "nA"
    {68, 1e-5f, meas_param_o2},           // "A"
    {63, 0.0f, meas_param_dtk_days},      // "d RVW"
    {64, 0.0f, meas_param_dtk_days},      // "d PZK"
    {65, 0.0f, meas_param_dtk_days},      // "d UHB"
};

ChannelCalRecord chan_cal[2] = {
    {{COND_CONSTANT_DEFAULT, 0.0f}},
    {{COND_CONSTANT_DEFAULT, 0.0f}},
};

// The raw pair is shared by every quantity of a channel. The resistivity, mV and oxygen current
// getters and meas_cal_temperature each overwrite it, so a reader gets whatever the last of them
// left, in that getter's own unit.
CalWorkRecord cal_work[2] = {
    {0.0f, 0, {COND_CONSTANT_DEFAULT, 0.0f, {0.0f, 0.0f}, {COND_POINT_REF0_DEFAULT, COND_POINT_REF1_DEFAULT},
               {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f}},
    {0.0f, 0, {COND_CONSTANT_DEFAULT, 0.0f, {0.0f, 0.0f}, {COND_POINT_REF0_DEFAULT, COND_POINT_REF1_DEFAULT},
               {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f}},
};

// The digital sensor's remaining times; registered at start-up (worker only).
MeasDtkDaysSource meas_dtk_days_source = nullptr;

namespace {

constexpr float MANUAL_TEMP_DEFAULT = 25.0f;

// The source as the user chose it, including TS_OTHER_CHANNEL and TS_MANUAL. The setter gives the
// RTD driver Auto for those two, so the choice can only be read back from here.
uint8_t temp_source[2] = {TS_AUTO, TS_AUTO};
float manual_temp[2] = {MANUAL_TEMP_DEFAULT, MANUAL_TEMP_DEFAULT};
// Channel A's manual temperature as it stood at the last meas_load_temp_settings. Later calls of
// meas_set_manual_temp change manual_temp but not this copy.
float manual_temp_a_copy = MANUAL_TEMP_DEFAULT;
uint8_t cal_mode[2] = {1, 1};

bool channel_ok(uint8_t channel)
{
    return channel < 2;
}

// Resistivity and conductivity are reciprocal: too high becomes too low.
void swap_high_low(int& status)
{
    if (status == MS_HIGH)
        status = MS_LOW;
    else if (status == MS_LOW)
        status = MS_HIGH;
}

// A reciprocal quantity (conductivity from resistivity and back): the
// statuses 3 and 4 swap, and a good value is inverted.
float meas_invert(float v, int& status)
{
    // The swap comes before the division, so a status that cond_reciprocal sets already describes
    // the inverted value and is not turned round again. With a bad status the value comes back
    // uninverted, and callers must look at the status before using it.
    swap_high_low(status);
    if (status == 0)
        v = cond_reciprocal(v, status);
    return v;
}

// The input channel of a slot, or false for a slot bound to none of the
// two input channels (either channel, none, or not a slot).
bool slot_input_channel(uint8_t slot, uint8_t& channel, int& status)
{
    // The channel is written even when the slot is refused. It may therefore be outside 0..1, and
    // callers can index the per-channel arrays with it only after a true result.
    channel = acq_slot_channel(slot);
    if (channel_ok(channel))
        return true;
    status = MS_HIGH;
    return false;
}

}  // namespace

uint32_t meas_code_base(uint32_t code)
{
    // Bits 12 to 19 hold the channel and are cleared for the base, so 0x101020 becomes 0x100020.
    // The five listed codes have 0xFF in those bits as part of the code itself. They must stay
    // whole, or 0x1FF020 would also become 0x100020.
    if ((code >= 0x1FF020 && code <= 0x1FF023) || code == 0x1FF030)
        return code;
    return code & 0xFFF00FFFu;
}

int meas_code_channel(uint32_t code)
{
    // The same five codes as in meas_code_base carry no channel, and without this exception their
    // 0xFF would come out as channel 255. Other codes give the field itself, so 0x101020 is
    // channel 1. The result is not limited to the two input channels.
    if ((code >= 0x1FF020 && code <= 0x1FF023) || code == 0x1FF030)
        return 0;
    return static_cast<int>((code >> 12) & 0xFFu);
}

// ---- temperature ------------------------------------------------------------

void meas_temp_range_check(uint8_t channel, float t, int& status)
{
    // Clearing the status first means that active types without limits below pass every
    // temperature. It also wipes an earlier fault, so callers may run this check only on a reading
    // that is still good.
    status = 0;
    float lo, hi;
    switch (acq_active_type(channel)) {
    case 0:
    case 13:
        // The limits lie slightly outside the round figures, so that a reading at the nominal end
        // is not refused for float rounding: 130.0 passes here, 130.02 is too high.
        lo = -30.001f;
        hi = 130.01f;
        break;
    case 1:
    case 2:
    case 8:
        lo = -40.001f;
        hi = 200.01f;
        break;
    case 3:
    case 4:
    case 12:
    case 20:
        lo = -10.001f;
        hi = 80.01f;
        break;
    default:
        return;
    }
    if (t < lo)
        status = MS_LOW;
    else if (t > hi)
        status = MS_HIGH;
}

float meas_temperature(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float t = chan_input[channel].temperature.load();
    status = chan_input[channel].temperature_status.load();
    // Only a good reading is range checked, because the check starts by clearing the status and
    // would hide a sensor fault. An out-of-range temperature is still returned, marked only by the
    // status.
    if (status == 0)
        meas_temp_range_check(channel, t, status);
    return t;
}

float meas_rtd_resistance(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    status = chan_input[channel].rtd_status.load();
    return chan_input[channel].rtd_ohm.load();
}

void meas_rtd_status(uint8_t channel, uint32_t reciprocal_flag, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    // A digital channel has no RTD state to judge here, so status stays exactly as the caller
    // passed it in.
    if (channel_is_digital[channel])
        return;
    int rtd = chan_input[channel].rtd_status.load();
    // A flag of 0 stands for resistivity and anything else for its reciprocal. This lets
    // meas_param_cond pass the parameter code directly, since code 0 is the resistivity one.
    if (rtd == 0)
        status = 0;
    else
        status = reciprocal_flag == 0 ? MS_HIGH : MS_LOW;
}

void meas_set_temp_source(uint8_t channel, uint8_t source, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    // An unchanged source ends here, which spares the EEPROM a write and leaves the RTD type
    // undisturbed. Past this point the new source is in force at once, even if the write below
    // fails and reports it in status.
    if (source == temp_source[channel])
        return;
    temp_source[channel] = source;
    // The other channel's and the manual temperature leave the RTD in Auto.
    rtd_set_type(channel, (source == TS_OTHER_CHANNEL || source == TS_MANUAL) ? RTD_AUTO : source);
    ee_write_u8(MEAS_EE_TEMP_SOURCE + channel, source, status);
}

uint8_t meas_temp_source(uint8_t channel)
{
    return channel_ok(channel) ? temp_source[channel] : TS_AUTO;
}

void meas_set_manual_temp(uint8_t channel, float t, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    manual_temp[channel] = t;
    ee_write_float(MEAS_EE_MANUAL_TEMP + 4u * channel, t, status);
}

float meas_manual_temp(uint8_t channel)
{
    return channel_ok(channel) ? manual_temp[channel] : MANUAL_TEMP_DEFAULT;
}

float meas_manual_temp_a()
{
    return manual_temp_a_copy;
}

void meas_load_temp_settings(int& status)
{
    status = 0;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        cal_mode[ch] = 1;
        uint8_t source = TS_AUTO;
        float t = MANUAL_TEMP_DEFAULT;
        int s1 = 0;
        int s2 = 0;
        ee_read_u8(MEAS_EE_TEMP_SOURCE + ch, source, s1);
        ee_read_float(MEAS_EE_MANUAL_TEMP + 4u * ch, t, s2);
        // The two fields are accepted or dropped together: if either read fails, both fall back to
        // their defaults. The failure is not reported, and status stays 0.
        if (s1 != 0 || s2 != 0) {
            t = MANUAL_TEMP_DEFAULT;
            source = TS_AUTO;
        }
        // A stored byte beyond the last known source is treated as Auto, so a 200 becomes 0. The
        // manual temperature read with it is kept.
        if (source > TS_MANUAL)
            source = TS_AUTO;
        manual_temp[ch] = t;
        temp_source[ch] = source;
        rtd_set_type(ch, source);
    }
    manual_temp_a_copy = manual_temp[0];
}

void meas_default_temp_settings(int& status)
{
    status = 0;
    for (uint8_t ch = 0; ch < 2; ++ch) {
        int st = 0;
        manual_temp[ch] = MANUAL_TEMP_DEFAULT;
        ee_write_float(MEAS_EE_MANUAL_TEMP + 4u * ch, MANUAL_TEMP_DEFAULT, st);
        // The first write error is the one reported. The remaining writes still run, and the
        // values in memory take their defaults whether or not the EEPROM accepted them.
        if (st != 0 && status == 0)
            status = st;
        temp_source[ch] = TS_AUTO;
        ee_write_u8(MEAS_EE_TEMP_SOURCE + ch, TS_AUTO, st);
        if (st != 0 && status == 0)
            status = st;
        cal_mode[ch] = 1;
    }
}

float meas_cal_temperature(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    if (!channel_is_digital[channel]) {
        // A manual source is replaced by Auto, so the conversion is asked for a temperature from
        // the measured resistance and not for the one the user typed in. The other sources pass
        // unchanged.
        uint8_t source = temp_source[channel] == TS_MANUAL ? TS_AUTO : temp_source[channel];
        float r = chan_input[channel].rtd_ohm.load();
        int rtd_status = chan_input[channel].rtd_status.load();
        status = rtd_status;
        float t = acq_temp_by_source(channel, source, r, status);
        // The record gets the resistance with the RTD's own status, held apart in rtd_status
        // because the conversion above may have changed status. A temperature fault thus does not
        // mark the raw resistance as bad.
        meas_set_cal_temp(channel, r, rtd_status);
        return t;
    }
    float t = meas_temperature(channel, status);
    meas_set_cal_temp(channel, rtd_resistance(channel), status);
    return t;
}

void meas_set_cal_temp(uint8_t channel, float value, int status)
{
    if (!channel_ok(channel))
        return;
    cal_work[channel].raw = value;
    cal_work[channel].raw_status = status;
}

float meas_cal_temp(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    status = cal_work[channel].raw_status;
    return cal_work[channel].raw;
}

float meas_cal_filter_a(int& status)
{
    status = 0;
    return flt_average(cal_temp_filter, status);
}

float meas_cal_filter_b(int& status)
{
    status = 0;
    return flt_average(cal_input_filter, status);
}

void meas_set_cal_mode(uint8_t channel, uint8_t mode)
{
    if (channel_ok(channel))
        cal_mode[channel] = mode;
}

uint8_t meas_cal_mode(uint8_t channel)
{
    return channel_ok(channel) ? cal_mode[channel] : 1;
}

void meas_set_setting52(uint8_t value, int& status)
{
    ee_write_u8(MEAS_EE_SI_UNITS, value, status);
}

uint8_t meas_setting52(int& status)
{
    uint8_t value = 1;
    ee_read_u8(MEAS_EE_SI_UNITS, value, status);
    if (status != 0)
        value = 1;
    // The result is only ever 0 or 1. A stored 7 counts as 1, and so does a failed read, which
    // leaves 0 as the one value that has to be stored explicitly.
    return value > 1 ? 1 : value;
}

// ---- conductivity -----------------------------------------------------------

float meas_primary(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    status = acq_primary_status(channel);
    return chan_input[channel].primary.load();
}

float meas_resistivity_raw(uint8_t channel, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float r = chan_input[channel].primary.load();
    int st = acq_primary_status(channel);
    // The reading is recorded before cell constant and offset are applied, so calibration sees the
    // uncorrected value. A faulty reading is recorded too, together with its status.
    meas_set_cal_temp(channel, r, st);
    status = st;
    // On a fault the unscaled primary value is returned, which is not a resistivity.
    if (st != 0)
        return r;
    if (!channel_is_digital[channel]) {
        // Channel A: conductivity K / R + O, then its reciprocal.
        float k = cond_scale_a(channel, r, status);
        // For example, 100 ohm with a cell constant of 0.01 and no offset gives 1e-4 S/cm, hence
        // 10000 ohm·cm. A conductivity reported as too high leaves here as a resistivity that is
        // too low.
        return meas_invert(k, status);
    }
    return cond_scale_b(channel, r, status);
}

float meas_resistivity_comp(uint8_t channel, int& status)
{
    uint32_t mode = cond_cal_comp_mode();
    meas_rtd_status(channel, 0, status);
    if (status == 0 && mode != TC_NONE)
        meas_temperature(channel, status);
    float rho = meas_resistivity_raw(channel, status);
    if (!channel_ok(channel))
        return rho;
    // Mode and coefficient are those set for calibration, not a slot's, so this value can differ
    // from meas_resistivity_slot on the same channel.
    return cond_compensate_resistivity(channel, mode, cond_cal_comp_coeff(), rho, status);
}

float meas_conductivity_comp(uint8_t channel, int& status)
{
    meas_rtd_status(channel, 1, status);
    if (status == 0 && cond_cal_comp_mode() != TC_NONE)
        meas_temperature(channel, status);
    float v = meas_resistivity_comp(channel, status);
    if (!channel_ok(channel))
        return v;
    v = meas_invert(v, status);
    if (v > 1e20f)
        status = MS_HIGH;
    return v;
}

float meas_resistivity_slot(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    float rho = meas_resistivity_raw(ch, status);
    // Compensation runs only on a good reading and uses the slot's own mode and coefficient. Two
    // slots on one channel can therefore show different resistivities.
    if (status == 0)
        rho = cond_compensate_resistivity(ch, cond_comp_mode(slot), cond_comp_coeff(slot), rho, status);
    if (rho < 1e-29f)
        rho = 0.0f;
    return rho;
}

float meas_conductivity_slot(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    float v = meas_resistivity_slot(slot, status);
    v = meas_invert(v, status);
    // The floor keeps the conductivity positive whatever the status, also when the inversion was
    // skipped. The upper limit below applies only at status 0, so that it does not replace a fault
    // already found.
    if (v < 1e-29f)
        v = 1e-29f;
    if (status == 0 && v > 1e20f)
        status = MS_HIGH;
    return v;
}

float meas_conductivity_uncomp(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    // The slot serves only to find the channel here. Its compensation mode and coefficient have no
    // influence on the result.
    float v = meas_resistivity_raw(ch, status);
    v = meas_invert(v, status);
    if (v < 1e-29f)
        v = 1e-29f;
    return v;
}

float meas_conductivity_mode(uint8_t channel, uint32_t mode, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float v = meas_resistivity_raw(channel, status);
    // The coefficient is fixed at 0, so a mode that depends on one would work with 0.
    // meas_param_cond calls this with TC_STANDARD for %NaCl.
    if (status == 0)
        v = cond_compensate_resistivity(channel, mode, 0.0f, v, status);
    v = meas_invert(v, status);
    return v;
}

void meas_cond_diag_check(float primary, float rtd_resistance, int& status)
{
    // Too high is tested first and wins when both limits are broken: a primary of 0.2 with an RTD
    // at 400000 ohm reports high. The upper limits themselves already count as too high, while
    // 0.25 is still good.
    if (rtd_resistance >= 350000.0f || primary >= 1e8f)
        status = MS_HIGH;
    else if (primary < 0.25f)
        status = MS_LOW;
    else
        status = 0;
}

void meas_set_cal_comp_mode(uint32_t mode)
{
    cond_set_cal_comp_mode(mode);
}

uint32_t meas_cal_comp_mode()
{
    return cond_cal_comp_mode();
}

void meas_set_cal_comp_coeff(float coefficient)
{
    cond_set_cal_comp_coeff(coefficient);
}

float meas_cal_comp_coeff()
{
    return cond_cal_comp_coeff();
}

// ---- pH potential helpers -----------------------------------------------------

float meas_primary_ph(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    status = chan_input[channel].potential_status.load();
    return chan_input[channel].primary.load();
}

namespace {

// Marks a value outside lo..hi as too low or too high; the value passes on.
float meas_range_mark(float x, float lo, float hi, int& status)
{
    // A value on either bound counts as inside. An inside value leaves status untouched and does
    // not clear it, so callers start from status 0 or call this only while the status is good.
    if (x < lo)
        status = MS_LOW;
    else if (x > hi)
        status = MS_HIGH;
    return x;
}

}  // namespace

float meas_clamp_mv(float x, int& status)
{
    return meas_range_mark(x, -1500.0f, 1500.0f, status);
}

float meas_clamp_1v5(float x, int& status)
{
    return meas_range_mark(x, -1.5f, 1.5f, status);
}

float meas_ph_range(float ph, int& status)
{
    return meas_range_mark(ph, -2.0f, 20.0f, status);
}

void meas_swap_range_status(int& status)
{
    swap_high_low(status);
}

// ---- oxygen sensor helpers ---------------------------------------------------

float meas_primary_o2(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    // The oxygen status word is kept in the reference-resistance field.
    status = std::bit_cast<int32_t>(chan_input[channel].rr_ohm.load());
    return chan_input[channel].primary.load();
}

// The sensor current, sign reversed, scaled by 1000 and corrected to 25 °C;
// kept as the last raw reading for the calibration filters.
float meas_o2_current(uint8_t channel, int& status)
{
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    // The temperature comes first because the correction needs it. The current is read only if the
    // temperature is good, since meas_primary_o2 overwrites status and would otherwise hide the
    // temperature fault.
    float t = meas_temperature(channel, status);
    float i = 0.0f;
    if (status == 0)
        i = meas_primary_o2(channel, status);
    if (status == 0)
        i = o2_current_temp_corr(-i * 1000.0f, t, status);
    // A primary of -0.05 becomes 50 before the temperature correction. The record is written on
    // failure too: it then holds 0 after a temperature fault, or the unscaled primary value after
    // a sensor fault.
    cal_work[channel].raw = i;
    cal_work[channel].raw_status = status;
    return i;
}

float meas_o2_pressure(uint8_t channel, int& status)
{
    status = 0;
    // Only channel B can take its pressure from the input, and only while that source is selected.
    // In all other cases the process pressure setting of the channel is used.
    if (channel == 1 && o2_pressure_source() == 1)
        return o2_pressure_from_input();
    return o2_proc_pressure(channel);
}

float meas_o2_unit_a(uint8_t channel, uint32_t unit, float p, int& status)
{
    float i = meas_o2_current(channel, status);
    // If the current is bad it is passed on unconverted along with its status, so the result is in
    // the requested unit only at status 0. The three getters that follow do the same.
    return status == 0 ? o2_sat(channel, unit, i, p, status) : i;
}

float meas_o2_unit_b(uint8_t channel, float p, int& status)
{
    float i = meas_o2_current(channel, status);
    return status == 0 ? o2_gas_percent(channel, i, p, status) : i;
}

float meas_o2_unit_c(uint8_t channel, float p, int& status)
{
    float i = meas_o2_current(channel, status);
    return status == 0 ? o2_gas_ppm(channel, i, p, status) : i;
}

float meas_o2_unit_d(uint8_t channel, int& status)
{
    float i = meas_o2_current(channel, status);
    return status == 0 ? o2_conc(channel, i, status) : i;
}

float meas_o2_by_param(uint8_t channel, uint32_t code, int& status)
{
    // The pressure status is collected here and dropped, because meas_o2_pressure sets nothing but
    // 0. A separate variable also keeps the pressure call from touching the caller's status.
    int ps = 0;
    switch (code) {
    case 17:
    case 18:
    case 68:
        // The current codes return the stored primary value as it is, without the sign change,
        // scaling and temperature correction of meas_o2_current. The calibration record also stays
        // untouched.
        return meas_primary_o2(channel, status);
    case 20:
    case 22:
    case 23:
        return meas_o2_unit_d(channel, status);
    case 25:
    case 26:
    case 44:
        return meas_o2_unit_a(channel, code, meas_o2_pressure(channel, ps), status);
    case 46:
        status = 0;
        return meas_o2_unit_c(channel, meas_o2_pressure(channel, ps), status);
    case 47:
        return meas_o2_unit_b(channel, meas_o2_pressure(channel, ps), status);
    default:
        status = 0;
        return 0.0f;
    }
}

void meas_drift_push(uint8_t channel)
{
    int st = 0;
    meas_temperature(channel, st);
    if (st != 0) {
        flt_stability_push(0.0f, st);  // a bad status restarts the detector
        return;
    }
    // The detector follows the filtered primary value; the temperature only decides whether a
    // sample counts. A fault of the filter goes along in st.
    float v = acq_channel_filter_avg(channel, ACQ_PRIMARY, st);
    flt_stability_push(v, st);
}

// ---- handlers -----------------------------------------------------------------

float meas_param_none(uint8_t, int& status)
{
    // Row 0 also serves codes that have no row, so an unknown parameter reads as a valid 0 and not
    // as a fault.
    status = 0;
    return 0.0f;
}

float meas_param_temperature(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    float t = chan_input[ch].temperature.load();
    status = chan_input[ch].temperature_status.load();
    if (status != 0)
        return 0.0f;
    // Code 13 is the Fahrenheit display: 25 °C gives 25 * 9 / 5 + 32 = 77. The other code bound to
    // this handler returns the Celsius value.
    if (acq_slot_param(slot) == 13)
        return t * 9.0f / 5.0f + 32.0f;
    return t;
}

float meas_param_cond(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    uint8_t code = acq_slot_param(slot);
    // An RTD fault reads too high for the resistivity, too low otherwise.
    meas_rtd_status(ch, code, status);
    float t = 0.0f;
    if (status == 0) {
        t = meas_temperature(ch, status);
        // Without compensation a missing or out-of-range temperature does not block the
        // measurement. An RTD fault found above still does, because this branch is then not
        // entered. The value in t is kept for the concentration curves.
        if (cond_comp_mode(slot) == TC_NONE)
            status = 0;
    }
    if (status != 0)
        return 0.0f;
    // The concentrations: TDS of the slot's compensated conductivity, %NaCl
    // of the standard-compensated one, the acids, bases and the user table
    // of the uncompensated one (their curves carry the temperature).
    float (*curve)(float, float, int&) = nullptr;
    switch (code) {
    case 0:
        return meas_resistivity_slot(slot, status);
    case 1:
        return meas_conductivity_slot(slot, status);
    case 3:
        // S/cm to S/m: 5e-6 S/cm reads 5e-4 S/m.
        return meas_conductivity_slot(slot, status) * 100.0f;
    case 4:
    case 5: {
        float k = meas_conductivity_slot(slot, status);
        if (status != 0)
            return 0.0f;
        return code == 4 ? cond_ppm_nacl(k, status) : cond_ppm_factor(k, status);
    }
    case 56: {
        float k = meas_conductivity_mode(ch, TC_STANDARD, status);
        return status == 0 ? cond_percent_nacl(k, t, status) : 0.0f;
    }
    case 7: curve = cond_conc_hcl_1; break;
    case 57: curve = cond_conc_hcl_2; break;
    case 8: curve = cond_conc_naoh_1; break;
    case 61: curve = cond_conc_naoh_2; break;
    case 9: curve = cond_conc_h2so4_1; break;
    case 58: curve = cond_conc_h2so4_2; break;
    case 59: curve = cond_conc_h2so4_3; break;
    case 33: curve = cond_conc_h3po4; break;
    case 35: curve = cond_conc_hno3_1; break;
    case 62: curve = cond_conc_hno3_2; break;
    case 67: curve = cond_user_table; break;
    default:
        return 0.0f;
    }
    // All curves chosen above share one signature and one input, so they meet here. The default
    // case has already returned, which guarantees that curve is set.
    float k = meas_conductivity_uncomp(slot, status);
    return status == 0 ? curve(k, t, status) : 0.0f;
}

void meas_set_dtk_days_source(MeasDtkDaysSource source)
{
    meas_dtk_days_source = source;
}

float meas_param_dtk_days(uint8_t slot, int& status)
{
    // Unregistered there is no sensor data, which reads 0 and invalid.
    if (meas_dtk_days_source == nullptr) {
        status = MS_HIGH;
        return 0.0f;
    }
    // The slot's channel is handed over without the check the other handlers make, so the
    // registered function itself has to deal with a slot bound to neither input channel.
    return meas_dtk_days_source(acq_slot_channel(slot), acq_slot_param(slot), status);
}

// ---- pH-family getters -------------------------------------------------------

namespace {

// The potential in mV of a primary value x in V with its status: channel A
// adds the ORP offset unless the active type is 9.
float meas_mv_of(uint8_t channel, float x, int& status)
{
    // The offset is in volts and must be added before the scaling to mV. A faulty value skips
    // offset and range check but is still scaled: 0.05 V gives 50 mV either way when the offset is
    // 0.
    if (status == 0 && channel == 0 && acq_active_type(channel) != 9)
        x = ph_orp_apply_offset(channel, x);
    x *= 1000.0f;
    if (status == 0)
        meas_clamp_mv(x, status);
    return x;
}

// pH from the potential, before the last step (range check or recognition).
float meas_ph_pre(uint8_t channel, float& t, float& mv, int& status)
{
    status = 0;
    t = meas_temperature(channel, status);
    if (status != 0)
        return 0.0f;
    mv = meas_mv_value(channel, status);
    // pH falls as the potential rises, so a potential that is too high means a pH that is too low:
    // 1600 mV is marked high and leaves here as low. Temperature faults have returned earlier and
    // keep their direction.
    swap_high_low(status);
    if (status != 0)
        return 0.0f;
    return ph_from_mv(channel, mv, t, status);
}

}  // namespace

float meas_mv_value(uint8_t channel, int& status)
{
    float x = meas_primary_ph(channel, status);
    if (!channel_ok(channel))
        return 0.0f;
    x = meas_mv_of(channel, x, status);
    // The record takes the potential in mV, after the offset, with the status of the range check.
    // meas_mv_filtered does not write it, so reading the average leaves the last single value in
    // place.
    meas_set_cal_temp(channel, x, status);
    return x;
}

float meas_mv_filtered(uint8_t channel, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    float x = acq_channel_filter_avg(channel, ACQ_PRIMARY, status);
    return meas_mv_of(channel, x, status);
}

float meas_orp_value(uint8_t channel, int& status)
{
    status = 0;
    if (!channel_ok(channel)) {
        status = MS_HIGH;
        return 0.0f;
    }
    // Channel B's sensor sends its potential in the potential word; channel
    // A's potential is its primary value.
    float v = channel == 1 ? acq_potential_word(channel) : chan_input[channel].primary.load();
    // The offset is applied to both channels here, unlike in meas_mv_of, and the result stays in
    // volts.
    v = ph_orp_apply_offset(channel, v);
    return meas_clamp_1v5(v, status);
}

float meas_ph_value(uint8_t channel, int& status)
{
    float t = 0.0f, mv = 0.0f;
    float ph = meas_ph_pre(channel, t, mv, status);
    if (status == 0)
        meas_ph_range(ph, status);
    return ph;
}

float meas_ph_value_b(uint8_t channel, int& status)
{
    float t = 0.0f, mv = 0.0f;
    float ph = meas_ph_pre(channel, t, mv, status);
    if (status != 0)
        return ph;
    // At a good status the pH computed above is dropped, and the buffer is recognised from the
    // potential and temperature. The first step thus acts as a check that both are usable.
    return ph_recognise_buffer(channel, mv, t, status);
}

float meas_param_ph(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    switch (acq_slot_param(slot)) {
    case 14: {
        float ph = meas_ph_value(ch, status);
        // The shift is the distance to the reference temperature times the coefficient: with 25 °C
        // as reference, a sample at 35 °C and 0.01 per degree, pH 7.00 becomes 6.90. The range is
        // checked again because the shift can push a good value over a limit.
        if (status == 0 && ph_stc_off(ch) == 0) {
            int ts = 0;
            float t = meas_temperature(ch, ts);
            ph += (ph_stc_ref_temp(ch) - t) * ph_stc(ch);
            meas_ph_range(ph, status);
        }
        return ph;
    }
    case 15:
        // Going through mV keeps the offset, range check and calibration record the same for both
        // units. Only the returned value is converted back to volts.
        return meas_mv_value(ch, status) / 1000.0f;
    case 34:
        return meas_orp_value(ch, status);
    default:
        status = MEAS_NOT_AVAILABLE;
        return 0.0f;
    }
}

float meas_param_o2(uint8_t slot, int& status)
{
    uint8_t ch;
    if (!slot_input_channel(slot, ch, status))
        return 0.0f;
    return meas_o2_by_param(ch, acq_slot_param(slot), status);
}
