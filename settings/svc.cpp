// Calibration services. The dispatch finds a code's quantity once
// (svc_cal_owner) and routes each step to the quantity's module; settings by
// id switch on the SettingId and call the owner's getter or setter; an id or
// quantity whose owner is not part of the firmware reads 0 and writes
// nothing.
#include "settings/svc.h"

#include <bit>
#include <cmath>

#include "hw/afe.h"
#include "measure/acq.h"
#include "measure/cond_cal.h"
#include "measure/cond_settings.h"
#include "measure/flt.h"
#include "measure/imp.h"
#include "measure/mcal.h"
#include "measure/meas.h"
#include "measure/ph.h"
#include "measure/ph_buf.h"
#include "measure/o2.h"
#include "measure/rtd.h"
#include "outputs/ao.h"
#include "outputs/pid.h"
#include "services/ee.h"
#include "services/fmt.h"
#include "services/types.h"
#include "settings/chcfg.h"

uint32_t cal_point_index = 0;
float ph_latched_buffer = 0.0f;
uint8_t cal_adjust_choice[2] = {CAL_ADJUST, CAL_ADJUST};
uint16_t cal_point_seconds[2] = {0, 0};
uint8_t cal_entry_flag[2] = {0, 0};
uint8_t cal_type = 0;
uint8_t cal_hold_active = 0;
uint32_t cal_hold_channel = CH_NONE;
SensorCalRecord sensor_cal_record[2];

namespace {

// The digital sensor's steps, registered at start-up (worker only).
SvcSensorImageHooks svc_image_hooks = {nullptr, nullptr, nullptr, nullptr};

// Calibration codes (channel field 0).
constexpr uint32_t SVC_CODE_PH = 0x100000;
constexpr uint32_t SVC_CODE_TEMP = 0x100001;
constexpr uint32_t SVC_CODE_COND = 0x100002;
constexpr uint32_t SVC_CODE_RES = 0x100003;
constexpr uint32_t SVC_CODE_O2 = 0x100004;
constexpr uint32_t SVC_CODE_MV = 0x100008;
constexpr uint32_t SVC_CODE_PH_DISPLAY = 0x10000D;  // slope and offset display only
constexpr uint32_t SVC_CODE_MV_ZERO = 0x10000F;
constexpr uint32_t SVC_CODE_ORP = 0x10001D;
constexpr uint32_t SVC_CODE_RANGE_FIRST = 0x100010;  // resistance ranges 1 to 5
constexpr uint32_t SVC_CODE_RANGE_LAST = 0x100014;
constexpr uint32_t SVC_CODE_METER_RTD = 0x100015;
constexpr uint32_t SVC_CODE_METER_V = 0x100016;
constexpr uint32_t SVC_CODE_METER_I = 0x100017;
constexpr uint32_t SVC_CODE_METER_RG = 0x100018;
constexpr uint32_t SVC_CODE_METER_RR = 0x100019;
constexpr uint32_t SVC_CODE_AOUT_FIRST = 0x1FF020;
constexpr uint32_t SVC_CODE_AOUT_LAST = 0x1FF023;

constexpr uint8_t SVC_TYPE_PH = 0;
constexpr uint8_t SVC_TYPE_O2_LO = 4;

constexpr float SVC_IND_OFFSET_SCALE = 1e6f;
constexpr float SVC_DIAG_DEFAULT = 25.0f;

// Stability criteria: every calibration, then the oxygen one on top.
constexpr StabilityCriteria SVC_STABILITY = {0.8f, 300, 20, 0};
constexpr StabilityCriteria SVC_STABILITY_O2 = {0.0f, 300, 60, 3};

// Glass resistances the check does not judge: too high below 0 °C, too low
// above 50 °C.
constexpr float SVC_GLASS_COLD_HIGH_OHM = 1.5e9f;
constexpr float SVC_GLASS_HOT_LOW_OHM = 5e6f;

constexpr uint8_t SVC_CAL_PROCESS = 2;

// Who answers the steps of a code.
enum SvcCalOwner : uint8_t {
    SCO_NONE,     // no calibration: every step ignores it
    SCO_TEMP,     // the temperature calibration
    SCO_O2,       // dissolved oxygen on a channel with an oxygen type
    SCO_COND,     // the conductivity cell calibration (conductivity code)
    SCO_RES,      // the conductivity cell calibration (resistivity code)
    SCO_METER_R,  // a resistance range of the meter calibration
    SCO_METER_T,  // the RTD input
    SCO_METER_V,  // the voltage input
    SCO_METER_I,  // the current input
    SCO_IMP_RG,   // the glass-impedance factor
    SCO_IMP_RR,   // the reference-impedance factor
    SCO_PENDING,  // a quantity whose calibration is not part of the firmware yet
    SCO_PH,       // pH with buffer recognition (and the pH slope/offset display)
    SCO_MV,       // the potential's offset
    SCO_MV_ZERO,  // as SCO_MV, with reference 0 and nothing stored
    SCO_ORP,      // the ORP offset
};

bool svc_is_signature(const uint8_t* b)
{
    return b[0] == 'Q' && b[1] == 'V';
}

bool svc_channel_ok(uint8_t channel)
{
    return channel < 2;
}

bool svc_is_o2_type(uint8_t type)
{
    return type == 3 || type == 4 || type == 12 || type == 20;
}

// The owner of a code's steps and the code's channel. display: the slope and
// offset display, which also knows the pH display code. A channel field
// beyond the two channels names no calibration.
SvcCalOwner svc_cal_owner(uint32_t code, bool display, uint8_t& channel)
{
    uint32_t base = meas_code_base(code);
    int ch = meas_code_channel(code);
    channel = 0;
    if (ch < 0 || ch > 1)
        return SCO_NONE;
    channel = static_cast<uint8_t>(ch);
    if (base == SVC_CODE_TEMP)
        return SCO_TEMP;
    if (base == SVC_CODE_O2)
        return svc_is_o2_type(acq_active_type(channel)) ? SCO_O2 : SCO_NONE;
    if (base == SVC_CODE_PH_DISPLAY)
        return display ? SCO_PH : SCO_NONE;
    if (base >= SVC_CODE_RANGE_FIRST && base <= SVC_CODE_RANGE_LAST)
        return SCO_METER_R;
    if (base == SVC_CODE_METER_RTD)
        return SCO_METER_T;
    if (base == SVC_CODE_METER_V)
        return SCO_METER_V;
    if (base == SVC_CODE_METER_I)
        return SCO_METER_I;
    if (base == SVC_CODE_METER_RG)
        return SCO_IMP_RG;
    if (base == SVC_CODE_METER_RR)
        return SCO_IMP_RR;
    if ((base >= SVC_CODE_RANGE_FIRST && base <= SVC_CODE_METER_RR) ||
        (base >= SVC_CODE_AOUT_FIRST && base <= SVC_CODE_AOUT_LAST))
        return SCO_PENDING;
    if (base == SVC_CODE_COND)
        return SCO_COND;
    if (base == SVC_CODE_RES)
        return SCO_RES;
    switch (base) {
    case SVC_CODE_PH:
        return SCO_PH;
    case SVC_CODE_MV:
        return SCO_MV;
    case SVC_CODE_MV_ZERO:
        return SCO_MV_ZERO;
    case SVC_CODE_ORP:
        return SCO_ORP;
    default:
        return SCO_NONE;
    }
}

// The resistance range (0 to 4) of a range code.
uint8_t svc_meter_range(uint32_t base)
{
    return static_cast<uint8_t>(base - SVC_CODE_RANGE_FIRST);
}

// +0 for a zero of either sign and for a value that is not finite.
float svc_plain(float v)
{
    return fmt_float_class(v) == FC_NORMAL ? v : 0.0f;
}

// Slope (offset false) or offset of a quantity, as the screens show it.
float svc_get_slope_offset(uint8_t channel, bool offset, uint8_t quantity, bool units, int& status)
{
    switch (quantity) {
    case CQ_PH:
    case CQ_PH_READ_ONLY:
        // Slope in % (mV/pH at 25 °C while channel A's unit is 1), offset as
        // the zero point in pH (mV while the unit is 1); ids 7 and 8 only.
        if (!offset)
            return units && ph_slope_unit(0) == 1 ? ph_slope_pct(channel) * PH_SLOPE_25 / 100.0f
                                                  : ph_slope_pct(channel);
        return units && ph_offset_unit(0) == 1 ? ph_offset(channel) : ph_zero_point(channel);
    case CQ_ORP:
    case CQ_ORP_READ_ONLY:
    case CQ_ORP_OFFSET_READ_ONLY:
        return offset ? ph_orp_offset(channel) : 1.0f;
    case CQ_CELL:
        return offset ? cond_cell_offset(channel) : cond_cell_constant(channel);
    case CQ_CELL_IND:
        return offset ? cond_cell_offset(channel) * SVC_IND_OFFSET_SCALE : cond_cell_constant(channel);
    case CQ_O2:
        // The air-saturation and zero currents, negated on both channels as
        // the write negates them back on both, so that a value shown is the
        // value stored.
        if (!svc_is_o2_type(acq_active_type(channel)))
            return 0.0f;
        return offset ? -o2_zero(channel) : -o2_air_current(channel);
    case CQ_TEMP:
        return offset ? rtd_offset(channel, status) : rtd_slope(channel, status);
    default:
        status = MS_HIGH;
        return 0.0f;
    }
}

void svc_put_slope_offset(uint8_t channel, bool offset, float value, uint8_t quantity, bool units, int& status)
{
    switch (quantity) {
    case CQ_PH:
        if (!offset)
            ph_set_slope_pct(channel, units && ph_slope_unit(0) == 1 ? value / PH_SLOPE_25 * 100.0f : value, status);
        else if (units && ph_offset_unit(0) == 1)
            ph_set_offset(channel, value, status);
        else
            ph_set_zero_point(channel, value, status);
        break;
    case CQ_ORP:
        // The slope is fixed.
        if (offset)
            ph_set_orp_offset(channel, value, status);
        break;
    case CQ_ORP_OFFSET_READ_ONLY:
        if (offset)
            status = MS_HIGH;
        break;
    case CQ_CELL:
        if (offset)
            cond_set_cell_offset(channel, value, status);
        else
            cond_set_cell_constant(channel, value, status);
        break;
    case CQ_CELL_IND:
        if (offset)
            cond_set_cell_offset(channel, value / SVC_IND_OFFSET_SCALE, status);
        else
            cond_set_cell_constant(channel, value, status);
        break;
    case CQ_O2:
        if (!svc_is_o2_type(acq_active_type(channel)))
            break;
        if (offset)
            o2_set_zero(channel, -value, status);
        else
            o2_set_air_current(channel, -value, status);
        break;
    case CQ_TEMP:
        if (offset)
            rtd_set_offset(channel, value, status);
        else
            rtd_set_slope(channel, value, status);
        break;
    default:  // read-only quantities and those without a slope or offset
        status = MS_HIGH;
        break;
    }
}

// One step of a series whose last step decides the status.
template <typename F>
void svc_step(int& status, F f)
{
    int s = 0;
    f(s);
    status = s;
}

// The calibration settings back to their defaults, then both channels'
// acquisition reset with their configured types.
void svc_reset_cal_settings()
{
    int s = 0;
    svc_write_default_points(s);
    acq_default_averaging(s);
    rtd_defaults(s);
    cond_factory_defaults(s);
    o2_factory_defaults(0, s);
    cond_ind_defaults(s);
    ph_factory_defaults(0, s);
    ph_buffer_defaults(s);
    meas_default_temp_settings(s);
    for (uint8_t ch = 0; ch < 2; ++ch)
        acq_type_reset(ch, channel_cfg.sensor_type[ch]);
}

// The flag word of a digital conductivity sensor (the bits of its channel
// record's glass-resistance field).
uint32_t svc_cell_flags(uint8_t channel)
{
    return std::bit_cast<uint32_t>(chan_input[channel].rg_ohm.load());
}

float svc_ph_live(uint8_t ch, int& status)
{
    if (meas_cal_mode(ch) == 0)
        return ph_point_ph(ch, 0, status);
    float v = meas_ph_value(ch, status);
    if (cal_type == SVC_CAL_PROCESS)
        return v;
    int st = 0;
    if (ph_cal[ch].drift == 0) {
        if (ph_buffer_set(ch) == PH_BUFFER_SET_NONE)
            meas_temperature(ch, st);
        else
            meas_ph_value_b(ch, st);
        float mv = 0.0f;
        if (st == 0)
            mv = meas_mv_filtered(ch, st);
        flt_stability_push(mv, st);
    }
    return meas_ph_value(ch, status);
}

float svc_ph_point_value(uint8_t ch, uint32_t point, int& status)
{
    if (ph_buffer_set(ch) == PH_BUFFER_SET_NONE || meas_cal_mode(ch) == 0)
        return ph_cal_buffer(ch, static_cast<uint8_t>(point));
    float v = meas_ph_value_b(ch, status);
    if (ph_cal[ch].drift == 0 && status == 0) {
        if (flt_stable())
            v = ph_latched_buffer;
        else
            ph_latched_buffer = v;
    }
    return v;
}

void svc_ph_set_point(uint8_t ch, uint32_t point, float value, int& status)
{
    uint8_t p = point == 0 ? 0 : 1;
    if (meas_cal_mode(ch) == 0) {
        ph_set_cal_buffer(ch, p, value);
        return;
    }
    svc_copy_point_seconds(ch, point);
    meas_cal_filter_a(status);
    if (status != 0)
        return;
    if (ph_buffer_set(ch) == PH_BUFFER_SET_NONE)
        ph_capture_manual(ch, p, cal_type, value, status);
    else
        ph_capture_auto(ch, p, cal_type, status);
}

void svc_ph_compute(uint8_t ch, uint8_t points, int& status)
{
    SensorCalRecord& r = sensor_cal_record[ch];
    bool process = cal_type == SVC_CAL_PROCESS;
    scr_put_u8(r, SCR_METHOD, process ? 3 : (ph_buffer_set(ch) == PH_BUFFER_SET_NONE ? 1 : 0));
    scr_put_u8(r, SCR_PH_DRIFT, ph_cal[ch].drift == 1 || process ? 14 : 1);
    scr_put_u8(r, SCR_POINTS, static_cast<uint8_t>(points == 2 ? 1 : 0));
    ph_cal_compute(ch, points == 2 ? 2 : 1, status);
    // The glass and reference resistances at calibration are recorded here
    // with the electrode-impedance modules.
}

void svc_ph_accept(uint8_t ch, int& status)
{
    bool adjust = cal_adjust_choice[ch] == CAL_ADJUST;
    if (ch == 0) {
        if (adjust)
            ph_cal_accept(ch, status);
        return;
    }
    ph_cal_accept(ch, status);
    ph_fill_sensor_cal_record(ch, sensor_cal_record[ch]);
    // The record goes to the digital sensor with the sensor data image;
    // without "Adjust" the sensor's answer is applied here.
    if (!adjust)
        ph_apply_sensor_cal_record(ch, sensor_cal_record[ch]);
}

}  // namespace

void svc_load_all(int& status)
{
    status = 0;
    cal_point_index = 0;
    ph_latched_buffer = 0.0f;

    // Two reads that agree establish the signature.
    uint8_t a[2] = {0, 0}, b[2] = {0, 0};
    int s = 0;
    ee_read_bytes(SVC_EE_SIGNATURE, a, 2, s);
    if (s == 0)
        ee_read_bytes(SVC_EE_SIGNATURE, a, 2, s);
    if (s == 0)
        ee_read_bytes(SVC_EE_SIGNATURE, b, 2, s);
    if (s != 0) {
        status = s;
        return;
    }
    if (a[0] != b[0] || a[1] != b[1]) {
        status = EE_BAD_FLOAT;
        return;
    }
    if (!svc_is_signature(a)) {
        svc_factory_reset(s);
        ee_read_bytes(SVC_EE_SIGNATURE, a, 2, s);
        if (s != 0) {
            status = s;
            return;
        }
        if (!svc_is_signature(a)) {
            status = EE_BAD_FLOAT;
            return;
        }
    }

    // Each loader repairs its own fields; their statuses are not reported.
    // The sensor-image start values, the meter calibrations, the analog
    // outputs' calibration, the oxygen and the pH settings load here with
    // their modules, in this order among the others.
    if (svc_image_hooks.load_limits)
        svc_image_hooks.load_limits();
    meas_load_temp_settings(s);
    rtd_load(s);
    mcal_t_load(s);
    mcal_r_load(s);
    // The voltage and current inputs load too (defaults as fallback), so a
    // restart keeps their calibration.
    mcal_v_load(s);
    mcal_i_load(s);
    // So do the impedance factors and reference slots: without them every
    // valid electrode reading would check as too high after a restart.
    imp_rg_load(s);
    imp_rr_load(s);
    acq_load_averaging(s);
    ao_cal_load(s);
    o2_load(0, 0, s);
    cond_load(0, 0, s);
    ph_load(0, 0, s);
    ph_load_buffer_settings(s);
    status = 0;
}

void svc_factory_reset(int& status)
{
    status = 0;
    // The sensor-image defaults come first, here, with their module; then
    // the meter and impedance calibrations and the pH and buffer defaults.
    if (svc_image_hooks.factory_limits)
        svc_image_hooks.factory_limits();
    svc_step(status, mcal_v_defaults);
    svc_step(status, mcal_t_defaults);
    svc_step(status, mcal_r_defaults);
    svc_step(status, mcal_i_defaults);
    svc_step(status, imp_rg_defaults);
    svc_step(status, imp_rr_defaults);
    svc_step(status, [](int& s) { ph_factory_defaults(0, s); });
    svc_step(status, ph_buffer_defaults);
    svc_step(status, cond_factory_defaults);
    svc_step(status, [](int& st) { o2_factory_defaults(0, st); });
    svc_step(status, cond_ind_defaults);
    svc_step(status, rtd_defaults);
    svc_step(status, ao_cal_factory);
    svc_step(status, acq_default_averaging);
    svc_step(status, meas_default_temp_settings);
    svc_step(status, pid_defaults_save);
    const uint8_t sig[2] = {'Q', 'V'};
    svc_step(status, [&](int& s) { ee_write_bytes_if_ready(SVC_EE_SIGNATURE, sig, 2, s); });
    const uint8_t si_off = 1;  // SI units off
    svc_step(status, [&](int& s) { ee_write_bytes(MEAS_EE_SI_UNITS, &si_off, 1, s); });
}

// ---- calibration dispatch ---------------------------------------------------

void svc_cal_select(int, uint32_t code)
{
    int s = 0;
    if (code == 0) {
        // The end of a calibration restores both channels' configured types
        // and the stored excitation.
        for (uint8_t ch = 0; ch < 2; ++ch) {
            acq_set_type(ch, channel_cfg.sensor_type[ch]);
            svc_load_excitation(ch, s);
            svc_clear_cal_entry_flag(ch);
        }
        return;
    }
    int c = meas_code_channel(code);
    if (c < 0 || c > 1)
        return;
    uint8_t ch = static_cast<uint8_t>(c);
    uint32_t base = meas_code_base(code);
    if (base >= SVC_CODE_RANGE_FIRST && base <= SVC_CODE_RANGE_LAST) {
        // A resistance range is calibrated as an inductive cell at the 5 kHz
        // excitation.
        excitation_factor[ch] = COND_EXCITATION_FACTOR_5KHZ;
        if (acq_active_type(ch) != SENSOR_COND_IND)
            acq_set_type(ch, SENSOR_COND_IND);
        mcal_r_set_range(ch, svc_meter_range(base));
        return;
    }
    switch (base) {
    case SVC_CODE_METER_V:
    case SVC_CODE_METER_RG:
    case SVC_CODE_METER_RR:
        acq_set_type(ch, SVC_TYPE_PH);
        break;
    case SVC_CODE_METER_I:
        if (acq_active_type(ch) != SVC_TYPE_O2_LO)
            acq_set_type(ch, SVC_TYPE_O2_LO);
        break;
    case SVC_CODE_METER_RTD:
    default:  // the RTD meter code and every sensor code: nothing
        break;
    }
}

void svc_set_cal_type(uint8_t type)
{
    cal_type = type;
}

uint8_t svc_cal_type()
{
    return cal_type;
}

void svc_select_stability(uint32_t code)
{
    flt_stability_init(SVC_STABILITY);
    if (meas_code_base(code) == SVC_CODE_O2)
        flt_stability_init(SVC_STABILITY_O2);
}

void svc_set_point_index(uint32_t point)
{
    cal_point_index = point;
}

void svc_set_cal_entry_flag(uint8_t channel)
{
    if (!svc_channel_ok(channel))
        return;
    if (cal_entry_flag[channel] == 0)
        cal_point_seconds[channel] = 0;
    cal_entry_flag[channel] = 1;
}

void svc_clear_cal_entry_flag(uint8_t channel)
{
    if (!svc_channel_ok(channel))
        return;
    cal_entry_flag[channel] = 0;
    cal_point_seconds[channel] = 0;
}

void svc_copy_point_seconds(uint8_t channel, uint32_t point)
{
    if (!svc_channel_ok(channel))
        return;
    scr_put_u16(sensor_cal_record[channel], SCR_POINT_SECONDS + (point == 0 ? 0 : 2), cal_point_seconds[channel]);
    svc_clear_cal_entry_flag(channel);
}

// ---- oxygen steps -------------------------------------------------------------

namespace {

// The live value of an oxygen calibration in the point's unit: of the
// captured point in manual mode, live otherwise.
float svc_o2_live(uint8_t ch, uint32_t unit, int& status)
{
    meas_drift_push(ch);
    bool manual = meas_cal_mode(ch) == 0;
    uint8_t q = cal_point_index != 0 ? 1 : 0;
    switch (unit) {
    case O2U_PPB:
    case O2U_PPM: {
        float v = manual ? o2_conc_cal_point(ch, q, status) : meas_o2_unit_d(ch, status);
        return unit == O2U_PPB ? v * 1000.0f : v;
    }
    case O2U_GAS_PCT:
    case O2U_GAS_PPM: {
        float v = manual ? o2_gas_percent_cal_point(ch, q, o2_work_pressure(ch), status)
                         : meas_o2_unit_b(ch, o2_cal_pressure(ch, cal_type), status);
        return unit == O2U_GAS_PPM ? v * 10000.0f : v;
    }
    default:
        return manual ? o2_sat_cal_point(ch, unit, q, o2_work_pressure(ch), status)
                      : meas_o2_unit_a(ch, unit, o2_cal_pressure(ch, cal_type), status);
    }
}

void svc_o2_set_point(uint8_t ch, float value, uint32_t unit, int& status)
{
    uint8_t q = cal_point_index != 0 ? 1 : 0;
    svc_copy_point_seconds(ch, q);
    uint8_t u = static_cast<uint8_t>(unit <= 0xFF ? unit : 0);
    if (meas_cal_mode(ch) == 0) {
        o2_set_cal_point_unit(ch, q, u);
        o2_set_cal_point_value(ch, q, value, status);
        return;
    }
    int ts = 0;
    meas_cal_filter_a(ts);
    if (ts != 0)
        return;
    o2_set_cal_point_unit(ch, q, u);
    o2_cal_capture(ch, q, cal_type, value, status);
}

void svc_o2_accept(uint8_t ch, int& status)
{
    if (ch == 1) {
        o2_cal_save(ch, status);
        o2_fill_sensor_cal_record(ch, cal_point_index != 0 ? 1 : 0, cal_type, sensor_cal_record[ch]);
    } else if (cal_adjust_choice[ch] == CAL_ADJUST) {
        o2_cal_save(ch, status);
    }
}

}  // namespace

// A conductivity or resistivity point: the entered reference x (S/cm or
// ohm·cm) as a resistivity, captured by the calibration mode and run type.
static void svc_cond_set_point(uint32_t code, uint8_t ch, SvcCalOwner owner, uint32_t point, float x, uint32_t unit,
                               int& status)
{
    status = 0;
    if (point > 1) {
        status = MS_HIGH;
        return;
    }
    svc_copy_point_seconds(ch, point);
    float y = x;
    int s = 0;
    if (owner == SCO_COND && !(meas_cal_mode(ch) != 0 && cal_type == SVC_CAL_PROCESS))
        y = cond_reciprocal(x, s);
    if (meas_cal_mode(ch) == 0) {
        cond_point_compensate(ch, 0, y, status);
    } else if (cal_type == SVC_CAL_PROCESS) {
        int ls = 0;
        float live = acq_cal_live_value(code, unit, ls);
        cond_record_point_raw(ch, 0, live, status);
    } else {
        // Channel A's conductivity points follow the point being entered.
        uint8_t p = static_cast<uint8_t>(point);
        if (ch == 0 && owner == SCO_COND)
            p = cal_point_index == 0 ? 0 : 1;
        cond_record_point(ch, p, y, status);
    }
}

float svc_cal_live_value(uint32_t code, uint32_t unit, int& status)
{
    status = 0;
    uint8_t ch = 0;
    SvcCalOwner owner = svc_cal_owner(code, false, ch);
    // The live value is refreshed once a second while a point entry is
    // open: that counts the point's seconds.
    if (owner != SCO_NONE && cal_entry_flag[ch] != 0 && cal_point_seconds[ch] < UINT16_MAX)
        ++cal_point_seconds[ch];
    float v = 0.0f;
    switch (owner) {
    case SCO_TEMP:
        v = meas_cal_temperature(ch, status);
        break;
    case SCO_PH:
        v = svc_ph_live(ch, status);
        break;
    case SCO_MV:
    case SCO_MV_ZERO: {
        v = meas_mv_filtered(ch, status);
        int rs = 0;
        float raw = meas_primary_ph(ch, rs);
        meas_set_cal_temp(ch, raw * 1000.0f, rs);
        break;
    }
    case SCO_ORP: {
        v = meas_orp_value(ch, status) * 1000.0f;
        float raw = ch == 1 ? acq_potential_word(ch) : chan_input[ch].primary.load();
        meas_set_cal_temp(ch, raw * 1000.0f, status);
        break;
    }
    case SCO_O2:
        v = svc_o2_live(ch, unit, status);
        break;
        break;
    case SCO_COND:
    case SCO_RES:
        if (meas_cal_mode(ch) == 0 && cal_type == SVC_CAL_PROCESS)
            v = cond_cal_value(ch);
        else if (owner == SCO_COND)
            v = meas_conductivity_comp(ch, status);
        else
            v = meas_resistivity_comp(ch, status);
        break;
    case SCO_METER_R:
        mcal_r_set_range(ch, svc_meter_range(meas_code_base(code)));
        v = meas_primary(ch, status);
        mcal_r_range_limit(v, status);
        break;
    case SCO_METER_T:
        v = meas_rtd_resistance(ch, status);
        break;
    case SCO_METER_V:
        v = meas_primary_ph(ch, status);
        break;
    case SCO_METER_I:
        v = meas_primary_o2(ch, status);
        break;
    case SCO_IMP_RG:
        v = imp_rg(ch, status);
        break;
    case SCO_IMP_RR: {
        int s = 0;  // its status is not passed on
        v = imp_rr(ch, s);
        break;
    }
    case SCO_PENDING:
        status = MEAS_NOT_AVAILABLE;
        break;
    case SCO_NONE:
        break;
    }
    if (!std::isfinite(v))
        status = MS_HIGH;
    return v;
}

void svc_cal_point_value(uint32_t code, uint32_t point, float& value, int& status)
{
    status = 0;
    value = 0.0f;
    uint8_t ch = 0;
    switch (svc_cal_owner(code, false, ch)) {
    case SCO_TEMP:
        if (point > 1)
            status = MS_HIGH;
        else
            value = rtd_cal_point(ch, static_cast<uint8_t>(point), status);
        break;
    case SCO_PH:
        value = svc_ph_point_value(ch, point, status);
        break;
    case SCO_MV:
    case SCO_ORP:
        value = ph_orp_reference(ch);
        break;
    case SCO_MV_ZERO:
        break;
    case SCO_O2:
        value = o2_cal_point_value(ch, cal_point_index != 0 ? 1 : 0);
        break;
    case SCO_RES:
        value = cond_point(ch, static_cast<uint8_t>(point), status);
        break;
    case SCO_COND:
        if (ch == 0 && cal_point_index == 1)
            break;
        value = cond_reciprocal(cond_point(ch, static_cast<uint8_t>(point), status), status);
        break;
    case SCO_METER_R:
        value = mcal_r_point(ch, svc_meter_range(meas_code_base(code)), static_cast<uint8_t>(point));
        break;
    case SCO_METER_T:
        value = mcal_t_point(ch, static_cast<uint8_t>(point), status);
        break;
    case SCO_METER_V:
        value = mcal_v_point(ch, static_cast<uint8_t>(point), status);
        break;
    case SCO_METER_I:
        value = mcal_i_point(ch, static_cast<uint8_t>(point), status);
        break;
    case SCO_IMP_RG:  // MOhm
        value = imp_rg_point(ch, static_cast<uint8_t>(point), status) * 1e-6f;
        break;
    case SCO_IMP_RR:  // kOhm
        value = imp_rr_point(ch, static_cast<uint8_t>(point), status) * 0.001f;
        break;
    case SCO_PENDING:
        status = MEAS_NOT_AVAILABLE;
        break;
    case SCO_NONE:
        break;
    }
}

void svc_cal_set_point(uint32_t code, uint32_t point, float value, uint32_t unit, int& status)
{
    status = 0;
    uint8_t ch = 0;
    SvcCalOwner owner = svc_cal_owner(code, false, ch);
    switch (owner) {
    case SCO_TEMP:
        if (point > 1)
            status = MS_HIGH;
        else
            rtd_cal_capture(ch, static_cast<uint8_t>(point), value, status);
        break;
    case SCO_PH:
        svc_ph_set_point(ch, point, value, status);
        break;
    case SCO_MV:
    case SCO_MV_ZERO:
    case SCO_ORP:
        ph_orp_capture(ch, value, status);
        break;
    case SCO_O2:
        svc_o2_set_point(ch, value, unit, status);
        break;
    case SCO_COND:
    case SCO_RES:
        svc_cond_set_point(code, ch, owner, point, value, unit, status);
        break;
    case SCO_METER_R:
        mcal_r_set_point(ch, svc_meter_range(meas_code_base(code)), static_cast<uint8_t>(point), value, status);
        break;
    case SCO_METER_T:
        mcal_t_set_point(ch, static_cast<uint8_t>(point), value, status);
        break;
    case SCO_METER_V:
        mcal_v_set_point(ch, static_cast<uint8_t>(point), value, status);
        break;
    case SCO_METER_I:
        mcal_i_set_point(ch, static_cast<uint8_t>(point), value, status);
        if (status == 0)
            mcal_i_set_aux(ch, static_cast<uint8_t>(point), mcal_diag_avg(CH_A), status);
        break;
    case SCO_IMP_RG:
        imp_rg_set_point(ch, static_cast<uint8_t>(point), value * 1e6f, status);
        break;
    case SCO_IMP_RR:
        imp_rr_set_point(ch, static_cast<uint8_t>(point), value * 1000.0f, status);
        break;
    case SCO_PENDING:
        status = MEAS_NOT_AVAILABLE;
        break;
    case SCO_NONE:
        break;
    }
}

void svc_cal_compute(uint32_t code, uint8_t point, uint8_t points, int& status)
{
    status = 0;
    uint8_t ch = 0;
    switch (svc_cal_owner(code, false, ch)) {
    case SCO_TEMP:
        if (points == 1)
            rtd_cal_one_point(ch, point, status);
        else
            rtd_cal_two_point(ch, status);
        break;
    case SCO_PH:
        svc_ph_compute(ch, points, status);
        break;
    case SCO_MV:
    case SCO_MV_ZERO:
    case SCO_ORP:
        ph_orp_compute(ch, status);
        break;
    case SCO_O2:
        o2_cal_compute(ch, point, cal_type, status);
        break;
    case SCO_COND:
    case SCO_RES:
        scr_put_u8(sensor_cal_record[ch], SCR_METHOD, 1);
        scr_put_u8(sensor_cal_record[ch], SCR_POINTS, static_cast<uint8_t>(points == 2 ? 1 : 0));
        if (points == 2)
            cond_cal_two_point(ch, status);
        else
            cond_cal_one_point(ch, point, status);
        break;
    case SCO_METER_R:
        mcal_r_compute(ch, svc_meter_range(meas_code_base(code)), status);
        break;
    case SCO_METER_T:
        mcal_t_compute(ch, status);
        break;
    case SCO_METER_V:
        mcal_v_compute(ch, status);
        break;
    case SCO_METER_I:
        mcal_i_compute(ch, status);
        break;
    case SCO_IMP_RG:
        imp_rg_cal_compute(ch, status);
        break;
    case SCO_IMP_RR:
        imp_rr_cal_compute(ch, status);
        break;
    case SCO_PENDING:
        status = MEAS_NOT_AVAILABLE;
        break;
    case SCO_NONE:
        break;
    }
}

void svc_cal_slope_offset(uint32_t code, float& slope, float& offset, int& status)
{
    status = 0;
    slope = 1.0f;
    offset = 0.0f;
    uint8_t ch = 0;
    switch (svc_cal_owner(code, true, ch)) {
    case SCO_TEMP: {
        int s = 0;
        slope = rtd_cal_slope_new(ch, status);
        offset = rtd_cal_offset_new(ch, s);
        ee_keep(status, s);
        break;
    }
    case SCO_PH:
        slope = ph_work_slope_pct(ch);
        if (ph_slope_unit(0) == 1)
            slope = ph_nernst_slope(slope, 25.0f) / 100.0f;
        offset = ph_offset_unit(0) == 1 ? ph_work_offset(ch) : ph_work_zero_point(ch);
        break;
    case SCO_MV:
    case SCO_MV_ZERO:
    case SCO_ORP:
        slope = 1.0f;
        offset = ph_orp_offset_work(ch);
        break;
    case SCO_O2:
        slope = -o2_air_current_work(ch);
        offset = -o2_zero_work(ch);
        break;
    case SCO_COND:
    case SCO_RES:
        slope = cond_cal_constant(ch);
        offset = cond_cal_offset(ch) * (ch == 0 ? SVC_IND_OFFSET_SCALE : 1.0f);
        break;
    case SCO_METER_R:  // the meters show their values on the service page
    case SCO_METER_T:
    case SCO_METER_V:
    case SCO_METER_I:
    case SCO_IMP_RG:
    case SCO_IMP_RR:
        break;
    case SCO_PENDING:
        status = MEAS_NOT_AVAILABLE;
        break;
    case SCO_NONE:
        break;
    }
    slope = svc_plain(slope);
    offset = svc_plain(offset);
}

void svc_cal_accept(uint32_t code, int& status)
{
    status = 0;
    uint8_t ch = 0;
    switch (svc_cal_owner(code, false, ch)) {
    case SCO_TEMP:
        // Stored whatever the answer: the temperature calibration has no
        // separate adjust step.
        rtd_cal_accept(ch, status);
        break;
    case SCO_PH:
        svc_ph_accept(ch, status);
        break;
    case SCO_MV:
        ph_orp_accept(ch, status);
        break;
    case SCO_MV_ZERO:
        break;
    case SCO_ORP:
        // The offset also goes into the digital sensor's data image: with
        // "Adjust" into both of its fields and a type reset follows.
        if (cal_adjust_choice[ch] == CAL_ADJUST) {
            ph_orp_accept(ch, status);
            if (svc_image_hooks.orp_offset_both)
                svc_image_hooks.orp_offset_both(ch);
        } else if (svc_image_hooks.orp_offset) {
            svc_image_hooks.orp_offset(ch);
        }
        break;
    case SCO_O2:
        svc_o2_accept(ch, status);
        break;
    case SCO_COND:
    case SCO_RES:
        // Stored whatever the answer; the digital sensor also gets its
        // record (the hand-over to the sensor is an empty hook).
        cond_cal_accept(ch, status);
        if (ch == 1)
            cond_sensor_record(ch, sensor_cal_record[ch]);
        break;
    case SCO_METER_R:
        mcal_r_accept(ch, svc_meter_range(meas_code_base(code)), status);
        break;
    case SCO_METER_T:
        mcal_t_accept(ch, status);
        break;
    case SCO_METER_V:
        mcal_v_accept(ch, status);
        break;
    case SCO_METER_I:
        mcal_i_accept(ch, status);
        break;
    case SCO_IMP_RG:
        imp_rg_cal_accept(ch, status);
        break;
    case SCO_IMP_RR:
        imp_rr_cal_accept(ch, status);
        break;
    case SCO_PENDING:
        status = MEAS_NOT_AVAILABLE;
        break;
    case SCO_NONE:
        break;
    }
}

// ---- meter calibration values and diagnostics -------------------------------

void svc_write_default_points(int& status)
{
    status = 0;
    // The default points of the voltage, RTD, resistance and current inputs
    // and the glass- and reference-impedance reference resistors are
    // rewritten here, in this order, with their modules; the analog outputs'
    // points close the series.
    mcal_v_default_points(status);
    if (status == 0)
        mcal_t_default_points(status);
    if (status == 0)
        mcal_r_default_points(status);
    if (status == 0)
        mcal_i_default_points(status);
    if (status == 0)
        imp_rg_default_points(status);
    if (status == 0)
        imp_rr_default_points(status);
    if (status == 0)
        ao_dac_points_reset(status);
}

float svc_meter_cal_display(uint8_t channel, uint8_t index, uint8_t sub, int& status)
{
    status = 0;
    switch (index) {
    case 100:
        return mcal_r_gain_display(channel, sub, status);
    case 101:
        return mcal_r_offset_display(channel, sub, status);
    case 102:
        return mcal_v_gain_display(channel, status);
    case 103:
        return mcal_v_offset_display(channel, status);
    case 104:
        return mcal_i_gain_display(channel, status);
    case 105:
        return mcal_i_offset_display(channel, status);
    case 113:
        return mcal_i_gain2_display(channel, status);
    case 114:
        return mcal_i_offset2_display(channel, status);
    case 106:
        return mcal_t_display_a(channel, status);
    case 107:
        return mcal_t_display_b(channel, status);
    case 108:
        return mcal_t_display_c(channel, status);
    case 109:
        return imp_rg_factor_re(channel, status);
    case 110:
        return imp_rg_factor_im(channel, status);
    case 111:
        return imp_rr_factor_re(channel, status);
    case 112:
        return imp_rr_factor_im(channel, status);
    default:
        return 0.0f;
    }
}

float svc_diag_value(uint8_t channel, int, uint8_t kind, int& status)
{
    status = 0;
    if (!svc_channel_ok(channel)) {
        status = MS_HIGH;
        return SVC_DIAG_DEFAULT;
    }
    const bool analog = channel == CH_A;
    switch (kind) {
    case DK_TEMPERATURE: {
        float t = meas_temperature(channel, status);
        if (status != 0) {
            status = MS_LOW;
            return SVC_DIAG_DEFAULT;
        }
        return t;
    }
    case DK_GLASS:
    case DK_PNA_GLASS:
    case DK_REFERENCE:
        // The electrode resistances at 25 °C and their checks join here with
        // the electrode-impedance modules; until then no finding.
        status = SVC_NO_FINDING;
        return 0.0f;
    case DK_CELL:
        if (analog) {
            // The first failing read decides the status.
            int s = 0;
            float r = meas_primary(channel, status);
            float rt = meas_rtd_resistance(channel, s);
            ee_keep(status, s);
            if (status == 0)
                meas_cond_diag_check(r, rt, status);
            return r;
        } else {
            uint32_t flags = svc_cell_flags(channel);
            if (flags & SVC_CELL_FLAG_HIGH)
                status = MS_HIGH;
            else if (flags & SVC_CELL_FLAG_LOW)
                status = MS_LOW;
            return SVC_DIAG_DEFAULT;
        }
    case DK_CELL_DEV:
        if (!analog && (svc_cell_flags(channel) & SVC_CELL_FLAG_DEV))
            status = MS_HIGH;
        return SVC_DIAG_DEFAULT;
    case DK_CELL_PH:
        if (!analog && chan_input[channel].potential_status.load() != 0)
            status = MS_HIGH;
        return SVC_DIAG_DEFAULT;
    default:
        return SVC_DIAG_DEFAULT;
    }
}

void svc_diag_check(uint8_t channel, uint8_t kind, int reading_status, float ohm, int& status)
{
    status = SVC_NO_FINDING;
    if (!svc_channel_ok(channel))
        return;
    if (kind == DK_REFERENCE) {
        // The reference check (imp_rr_check) joins here with the reference
        // impedance module.
        return;
    }
    if (kind != DK_GLASS && kind != DK_PNA_GLASS)
        return;
    int ts = 0;
    float t = meas_temperature(channel, ts);
    if (ts != 0) {
        status = ts;
        return;
    }
    switch (reading_status) {
    case 0:
        if ((t < 0.0f && ohm > SVC_GLASS_COLD_HIGH_OHM) || (t > 50.0f && ohm < SVC_GLASS_HOT_LOW_OHM))
            return;
        // The glass checks (imp_rg_check, imp_pna_check) join here with the
        // glass impedance module.
        return;
    case MS_HIGH:
        if (t >= 0.0f)
            status = MS_HIGH;
        return;
    case MS_LOW:
        if (t <= 50.0f)
            status = MS_LOW;
        return;
    default:
        return;
    }
}

uint8_t svc_rtd_type(uint8_t channel, int& status)
{
    status = 0;
    if (!svc_channel_ok(channel)) {
        status = MS_HIGH;
        return RTD_AUTO;
    }
    return rtd_state[channel].rtd_type;
}

// ---- settings by id ---------------------------------------------------------

float svc_get_float(uint8_t index, uint8_t id, uint8_t quantity, int& status)
{
    status = 0;
    float v = 0.0f;
    switch (id) {
    case SID_COMP_COEFF:
        v = cond_comp_coeff(index);
        break;
    case SID_MANUAL_TEMP:
        v = meas_manual_temp(index);
        break;
    case SID_AO_GAIN:
        v = ao_gain(index);
        break;
    case SID_AO_OFFSET:
        v = ao_offset(index);
        break;
    case SID_SLOPE:
    case SID_SLOPE_PLAIN:
        v = svc_get_slope_offset(index, false, quantity, id == SID_SLOPE, status);
        break;
    case SID_OFFSET:
    case SID_OFFSET_PLAIN:
        v = svc_get_slope_offset(index, true, quantity, id == SID_OFFSET, status);
        break;
    case SID_STC:
        v = ph_stc(index);
        break;
    case SID_ISO_POINT:
        v = ph_isothermal_point(index);
        break;
    case SID_STC_REF_TEMP:
        v = ph_stc_ref_temp(index);
        break;
    case SID_CAL_PRESSURE:
        v = o2_cal_pressure_setting(index);
        break;
    case SID_PROCESS_PRESSURE:
        v = o2_proc_pressure(index);
        break;
    case SID_HUMIDITY:
        v = o2_humidity(index);
        break;
    case SID_SALINITY:
        v = o2_salinity(index);
        break;
    case SID_O2_PRESSURE_4MA:
        v = o2_pressure_range(0);
        break;
    case SID_O2_PRESSURE_20MA:
        v = o2_pressure_range(1);
        break;
    default:
        break;
    }
    return fmt_float_class(v) == FC_NORMAL ? v : 0.0f;
}

void svc_put_float(uint8_t index, uint8_t id, float value, uint8_t quantity, int& status)
{
    status = 0;
    switch (id) {
    case SID_COMP_COEFF:
        cond_set_comp_coeff(index, value, status);
        break;
    case SID_MANUAL_TEMP:
        meas_set_manual_temp(index, value, status);
        break;
    case SID_AO_GAIN:
        ao_set_gain(index, value, status);
        break;
    case SID_AO_OFFSET:
        ao_set_offset(index, value, status);
        break;
    case SID_SLOPE:
    case SID_SLOPE_PLAIN:
        svc_put_slope_offset(index, false, value, quantity, id == SID_SLOPE, status);
        break;
    case SID_OFFSET:
    case SID_OFFSET_PLAIN:
        svc_put_slope_offset(index, true, value, quantity, id == SID_OFFSET, status);
        break;
    case SID_STC:
        ph_set_stc(index, value, status);
        break;
    case SID_ISO_POINT:
        ph_set_isothermal_point(index, value, status);
        break;
    case SID_STC_REF_TEMP:
        ph_set_stc_ref_temp(index, value, status);
        break;
    case SID_CAL_PRESSURE:
        o2_set_cal_pressure(index, value, status);
        break;
    case SID_PROCESS_PRESSURE:
        o2_set_proc_pressure(index, value, status);
        break;
    case SID_HUMIDITY:
        o2_set_humidity(index, value, status);
        break;
    case SID_SALINITY:
        o2_set_salinity(index, value, status);
        break;
    case SID_O2_PRESSURE_4MA:
        o2_set_pressure_range(0, value, status);
        break;
    case SID_O2_PRESSURE_20MA:
        o2_set_pressure_range(1, value, status);
        break;
    default:
        break;
    }
}

int svc_get_byte(uint8_t index, uint8_t id, int& status)
{
    status = 0;
    switch (id) {
    case SID_CAL_MODE:
        return meas_cal_mode(index);
    case SID_COMP_MODE:
        return cond_comp_mode(index);
    case SID_TEMP_SOURCE:
        return meas_temp_source(index);
    case SID_AVERAGING:
        return acq_averaging(index, status);
    case SID_STABLE:
        return flt_stable() ? 1 : 0;
    case SID_STABLE_TIMED_OUT:
        return flt_timed_out() ? 1 : 0;
    case SID_SI_UNITS:
        return meas_setting52(status);
    case SID_BUFFER_SET:
        return ph_buffer_set(index);
    case SID_STC_OFF:
        return ph_stc_off(index);
    case SID_SLOPE_UNIT:
        return ph_slope_unit(index);
    case SID_OFFSET_UNIT:
        return ph_offset_unit(index);
    case SID_DRIFT_CONTROL:
        return index < 2 ? ph_cal[index].drift : 0;
    case SID_CAL_PRESSURE_SOURCE:
        return o2_cal_pressure_source(index);
    case SID_PROCESS_PRESSURE_SOURCE:
        return o2_pressure_source();
    case SID_O2_OPTION_A:
        return o2_setting_157(0);
    case SID_O2_OPTION_B:
        return o2_setting_157(1);
    default:
        return 0;
    }
}

void svc_put_byte(uint8_t index, uint8_t id, int value, int& status)
{
    status = 0;
    if (value < 0 || value > 0xFF) {
        status = MS_HIGH;  // not a byte: refused
        return;
    }
    uint8_t v = static_cast<uint8_t>(value);
    switch (id) {
    case SID_CAL_MODE:
        meas_set_cal_mode(index, v);
        break;
    case SID_COMP_MODE:
        cond_set_comp_mode(index, v, status);
        break;
    case SID_TEMP_SOURCE:
        meas_set_temp_source(index, v, status);
        break;
    case SID_AVERAGING:
        acq_set_averaging(index, v, status);
        break;
    case SID_SI_UNITS:
        meas_set_setting52(v, status);
        break;
    case SID_BUFFER_SET:
        ph_set_buffer_set(index, v, status);
        break;
    case SID_STC_OFF:
        ph_set_stc_off(index, v, status);
        break;
    case SID_SLOPE_UNIT:
        ph_set_slope_unit(index, v, status);
        break;
    case SID_OFFSET_UNIT:
        ph_set_offset_unit(index, v, status);
        break;
    case SID_DRIFT_CONTROL:
        if (index > 1 || v > 1) {
            status = MS_HIGH;
        } else {
            ph_cal[index].drift = v;
            ee_write_u8(PH_EE_DRIFT + index, v, status);
        }
        break;
    case SID_CAL_PRESSURE_SOURCE:
        o2_set_cal_pressure_source(index, v, status);
        break;
    case SID_PROCESS_PRESSURE_SOURCE:
        o2_set_pressure_source(v, status);
        break;
    case SID_O2_OPTION_A:
        o2_set_setting_157(0, v, status);
        break;
    case SID_O2_OPTION_B:
        o2_set_setting_157(1, v, status);
        break;
    default:  // read-only ids and those without an owner
        break;
    }
}

// ---- resets -----------------------------------------------------------------

void svc_reset_scope(uint8_t scope)
{
    int s = 0;
    switch (scope) {
    case RS_METER_FACTORY:
        // The hardware hook between the resistance and RTD restores does
        // nothing in this system.
        mcal_v_factory(s);
        mcal_r_factory(s);
        mcal_t_factory(s);
        imp_rg_factory(s);
        imp_rr_factory(s);
        mcal_i_factory(s);
        break;
    case RS_CAL_SETTINGS:
        svc_reset_cal_settings();
        break;
    case RS_AOUT_FACTORY:
        ao_cal_restore_factory(s);
        break;
    case RS_TEMP_SETTINGS:
        meas_default_temp_settings(s);
        meas_load_temp_settings(s);
        break;
    case RS_ALL:
        svc_reset_scope(RS_METER_FACTORY);
        svc_reset_scope(RS_AOUT_FACTORY);
        svc_reset_scope(RS_CAL_SETTINGS);
        break;
    default:
        break;
    }
}

uint8_t svc_comp_mode(uint8_t slot)
{
    return cond_comp_mode(slot);
}

void svc_ind_defaults(int& status)
{
    cond_ind_defaults(status);
}

// ---- inductive excitation ---------------------------------------------------

void svc_set_excitation(uint8_t channel, uint8_t choice, int& status)
{
    status = 0;
    if (!svc_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    excitation_factor[channel] = choice == 1 ? COND_EXCITATION_FACTOR_10KHZ : COND_EXCITATION_FACTOR_5KHZ;
    ee_write_u8(COND_EE_EXCITATION_FREQ, choice, status);
}

void svc_set_excitation_v(uint8_t channel, uint16_t level, int& status)
{
    status = 0;
    if (!svc_channel_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    excitation_level_sq[channel] = float(level) * float(level);
    ee_write_u16(COND_EE_EXCITATION_LEVEL, level, status);
}

uint8_t svc_load_excitation(uint8_t channel, int& status)
{
    status = 0;
    if (!svc_channel_ok(channel)) {
        status = MS_HIGH;
        return 0;
    }
    uint8_t choice = 0;
    ee_read_u8(COND_EE_EXCITATION_FREQ, choice, status);
    if (status != 0 || choice > 1)
        choice = 0;
    excitation_factor[channel] = choice == 1 ? COND_EXCITATION_FACTOR_10KHZ : COND_EXCITATION_FACTOR_5KHZ;
    return choice;
}

uint16_t svc_load_excitation_v(uint8_t channel, int& status)
{
    status = 0;
    if (!svc_channel_ok(channel)) {
        status = MS_HIGH;
        return COND_EXCITATION_LEVEL_DEFAULT;
    }
    uint16_t level = 0;
    ee_read_u16(COND_EE_EXCITATION_LEVEL, level, status);
    if (status != 0 || level == 0 || level > COND_EXCITATION_LEVEL_MAX)
        level = COND_EXCITATION_LEVEL_DEFAULT;
    excitation_level_sq[channel] = float(level) * float(level);
    return level;
}

// ---- the digital sensor's steps ---------------------------------------------

void svc_set_sensor_image_hooks(const SvcSensorImageHooks& hooks)
{
    svc_image_hooks = hooks;
}
