#include "invariants.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "measure/meas.h"
#include "measure/cond_settings.h"
#include "measure/flt.h"
#include "measure/tcomp.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/ee.h"
#include "services/key.h"
#include "services/types.h"
#include "measure/cond_conc.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_pressure.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/ui.h"

namespace hx {
namespace {

constexpr double ANY = std::numeric_limits<double>::infinity();

// A setting with the range its loader and its screens keep it in; a float
// without a stated range must at least be finite.
struct Ranged {
    std::string name;
    double value;
    double lo;
    double hi;
};

std::string indexed(const char* name, int i)
{
    return std::string(name) + "[" + std::to_string(i) + "]";
}

void collect(std::vector<Ranged>& out)
{
    auto add = [&](std::string name, double v, double lo, double hi) {
        out.push_back({std::move(name), v, lo, hi});
    };

    const SystemSettings& s = sys_settings;
    add("system.admin_password", s.admin_password, 0, 99999);
    add("system.operator_password", s.operator_password, 0, 99999);
    add("system.lockout_enabled", s.lockout_enabled, 0, 1);
    add("system.ui_language", s.ui_language, 0, 7);
    add("system.error_display", s.error_display, 0, 1);
    for (int i = 0; i < 6; ++i)
        add(indexed("system.menu_lock_flags", i), s.menu_lock_flags[i], 0, 1);
    add("system.cal_unlock", s.cal_unlock, 0, 1);
    for (int i = 0; i < 2; ++i)
        add(indexed("system.din_hold_level", i), s.din_hold_level[i], 0, 2);
    for (int n = 0; n < 2; ++n)
        for (int c = 0; c < 10; ++c)
            add(indexed(("system.instrument_name" + std::to_string(n)).c_str(), c),
                static_cast<unsigned char>(s.instrument_name[n][c]), 0, 255);
    add("system.usb_data_output", s.usb_data_output, 0, 255);
    add("system.usb_hold_mode", s.usb_hold_mode, 0, 1);
    add("system.usb_output_rate", s.usb_output_rate, -ANY, ANY);
    add("system.cal_hold_enable", s.cal_hold_enable, 0, 1);
    add("keypad.backlight_mode", backlight_mode, 0, 2);

    for (int ch = 0; ch < 2; ++ch) {
        add(indexed("pressure.cal_unit", ch), press_units.cal_unit[ch], 0, PU_MAX);
        add(indexed("pressure.process_unit", ch), press_units.process_unit[ch], 0, PU_MAX);
    }
    add("excitation.level", ind_excitation.level, 1, 300);
    add("excitation.frequency", ind_excitation.frequency, 0, 1);
    add("excitation.model", ind_excitation.model, 0, EXC_MODEL_OTHER);

    const ConcTable& t = conc_table;
    add("conc.temp_count", t.conc_temp_count, CONC_POINTS_MIN, CONC_POINTS_MAX);
    add("conc.point_count", t.conc_point_count, CONC_POINTS_MIN, CONC_POINTS_MAX);
    add("conc.unit_end", t.unit_text[CONC_UNIT_LEN - 1], 0, 0);
    for (int i = 0; i < CONC_POINTS_MAX; ++i) {
        add(indexed("conc.temp", i), t.conc_temps[i], -ANY, ANY);
        add(indexed("conc.point", i), t.conc_points[i], -ANY, ANY);
        for (int j = 0; j < CONC_POINTS_MAX; ++j)
            add(indexed("conc.value", 5 * i + j), t.conc_values[i][j], -ANY, ANY);
    }

    const DtkMonitorConfig& mon = dtk_monitor;
    for (int i = 0; i < DTK_INDICATORS; ++i) {
        add(indexed("monitor.ind_enable", i), mon.ind_enable[i], 0, 1);
        add(indexed("monitor.ind_alarm", i), mon.ind_alarm[i], 0, 1);
        add(indexed("monitor.ind_relay", i), mon.ind_relay[i], 0, CFG_MON_RELAY_NONE);
    }
    for (int k = 0; k < DTK_LIMITS; ++k) {
        add(indexed("monitor.limit", k), mon.limit[k], 0, CFG_MON_LIMIT_MAX);
        add(indexed("monitor.limit_alarm", k), mon.limit_alarm[k], 0, 1);
        add(indexed("monitor.limit_relay", k), mon.limit_relay[k], 0, CFG_MON_RELAY_NONE);
    }
    add("monitor.cip_temp", mon.cip_temp, CFG_MON_CIP_TEMP_MIN, CFG_MON_CIP_TEMP_MAX);
    add("monitor.sip_temp", mon.sip_temp, CFG_MON_SIP_TEMP_MIN, CFG_MON_SIP_TEMP_MAX);
    for (int n = 0; n < 2; ++n)
        add(indexed("monitor.line_show", n), mon.line_show[n], 0, DTK_LINE_ADAPT);
    add("monitor.maint_interval", mon.maint_interval, -ANY, ANY);
    add("monitor.adapt_interval", mon.adapt_interval, -ANY, ANY);

    const ChannelConfig& c = channel_cfg;
    for (int ch = 0; ch < 2; ++ch) {
        add(indexed("channel.sensor_type", ch), c.sensor_type[ch], 0, 14);
        add(indexed("channel.sensor_flags", ch), c.sensor_flags[ch], 0, 1);
        add(indexed("channel.sensor_serial", ch), c.sensor_serial[ch], 0, 4294967295.0);
        add(indexed("channel.sensor_model_id", ch), sensor_model_id[ch], 0, 4294967295.0);
    }
    add("channel.active_channel", c.active_channel, 0, 1);
    const DisplayConfig& d = c.display_cfg;
    for (int i = 0; i < LINE_COUNT; ++i) {
        add(indexed("line.channel", i), d.line_channel[i], 0, 2);
        add(indexed("line.param", i), d.line_param[i], 0, PARAM_NONE);
        add(indexed("line.multiplier", i), d.line_multiplier[i], 0, 11);
        add(indexed("line.slot", i), d.line_slot[i], 0, LINE_COUNT - 1);
        add(indexed("line.resolution", i), d.line_resolution[i], 0, 4);
    }

    for (int r = 0; r < RELAY_COUNT; ++r) {
        add(indexed("relay.polarity", r), relay_cfg.polarity[r], 0, RLY_INVERTED);
        add(indexed("relay.delay", r), relay_cfg.delay[r], 0, RLY_DELAY_MAX);
        add(indexed("relay.hysteresis", r), relay_cfg.hysteresis[r], 0, RLY_HYSTERESIS_MAX);
        add(indexed("relay.hold_mode", r), relay_cfg.hold_mode[r], 0, RLY_HOLD_ON);
    }
    for (int o = 0; o < AO_COUNT; ++o) {
        add(indexed("aout.source_line", o), ao_cfg.source_line[o], 0, AO_LINE_NONE);
        add(indexed("aout.alarm_current", o), ao_cfg.alarm_current[o], 0, AO_ALARM_HIGH);
        add(indexed("aout.type", o), ao_cfg.type[o], 0, AO_LOG);
        add(indexed("aout.range", o), ao_cfg.range[o], 0, AO_RANGE_4_20);
        add(indexed("aout.minimum", o), ao_cfg.minimum[o], -ANY, ANY);
        add(indexed("aout.maximum", o), ao_cfg.maximum[o], -ANY, ANY);
        add(indexed("aout.middle", o), ao_cfg.middle[o], -ANY, ANY);
        add(indexed("aout.maximum2", o), ao_cfg.maximum2[o], -ANY, ANY);
        add(indexed("aout.decades", o), ao_cfg.decades[o], 0, 3);
        add(indexed("aout.hold_mode", o), ao_cfg.hold_mode[o], 0, AO_HOLD_FIXED);
        add(indexed("aout.fixed_current", o), ao_cfg.fixed_current[o], 0, AO_FIXED_MAX_MA);
        add(indexed("aout.range_relay", o), ao_cfg.range_relay[o], 0, RELAY_COUNT);
    }
    for (int n = 0; n < SP_COUNT; ++n) {
        add(indexed("setpoint.source_line", n), sp_cfg.source_line[n], 0, SP_LINE_NONE);
        add(indexed("setpoint.relay", n), sp_cfg.relay[n], 0, RELAY_COUNT);
        add(indexed("setpoint.type", n), sp_cfg.type[n], 0, SP_TYPE_MAX);
        add(indexed("setpoint.range_alarm", n), sp_cfg.range_alarm[n], 0, 1);
        add(indexed("setpoint.high", n), sp_cfg.high[n], -ANY, ANY);
        add(indexed("setpoint.low", n), sp_cfg.low[n], -ANY, ANY);
        add(indexed("setpoint.margin", n), sp_cfg.margin[n], -ANY, ANY);
    }
    add("cleaning.interval", clean_cfg.interval, 0, CLN_INTERVAL_MAX);
    add("cleaning.clean_time", clean_cfg.clean_time, 0, CLN_TIME_MAX);
    add("cleaning.relay", clean_cfg.relay, 0, RELAY_COUNT);
    add("cleaning.relay_state", clean_cfg.relay_state, 0, 1);
    for (int i = 0; i < ALM_CONDITIONS; ++i)
        add(indexed("alarm.enable", i), alarm_cfg.enable[i], 0, 1);
    add("alarm.relay", alarm_cfg.relay, 0, RELAY_COUNT);
    // The setup the controller runs with (the stored block is checked there).
    const PidConfig& pid = pid_active;
    add("pid.control_mode", pid.control_mode, 0, PID_MANUAL);
    add("pid.input_line", pid.input_line, 0, PID_LINE_NONE);
    add("pid.display", pid.display, 0, 1);
    add("pid.output_kind", pid.output_kind, 0, PID_ANALOG);
    add("pid.pulse_mode", pid.pulse_mode, 0, PID_PULSE_FREQ);
    for (int i = 0; i < 2; ++i) {
        add(indexed("pid.aout_range", i), pid.aout_range[i], 0, 1);
        add(indexed("pid.relay", i), pid.relay[i], 0, PID_RELAY_NONE);
        add(indexed("pid.aout", i), pid.aout[i], 0, PID_AOUT_NONE);
    }
    const float pid_floats[] = {pid.pulse_length, pid.pulse_frequency, pid.gain, pid.reset_time, pid.rate_time,
                                pid.set_point, pid.dead_band, pid.prop_limit_low, pid.prop_limit_high,
                                pid.corner_low_x, pid.corner_low_y, pid.corner_high_x, pid.corner_high_y};
    for (int i = 0; i < 13; ++i)
        add(indexed("pid.float", i), pid_floats[i], -ANY, ANY);
    add("pid.two_sided", pid.two_sided, 0, 1);
    add("pid.relay_hold", pid_hold.relay_hold, 0, 1);
    add("pid.analog_hold", pid_hold.analog_hold, 0, 1);
    add("pid.hold_current", pid_hold.hold_current, -ANY, ANY);

    int st = 0;
    for (uint8_t slot = 0; slot < 4; ++slot) {
        add(indexed("meas.averaging", slot), svc_get_byte(slot, SID_AVERAGING, st), 0, FLT_SPECIAL);
        add(indexed("meas.comp_mode", slot), cond_comp_mode(slot), 0, TC_MODE_MAX);
        add(indexed("meas.comp_coeff", slot), cond_comp_coeff(slot), 0, 1);
    }
    for (uint8_t ch = 0; ch < 2; ++ch) {
        add(indexed("meas.temp_source", ch), meas_temp_source(ch), 0, TS_MANUAL);
        add(indexed("meas.manual_temp", ch), meas_manual_temp(ch), -ANY, ANY);
        add(indexed("meas.cell_constant", ch), cond_cell_constant(ch), -ANY, ANY);
        add(indexed("meas.cell_offset", ch), cond_cell_offset(ch), -ANY, ANY);
    }
    add("meas.si_units", svc_get_byte(0, SID_SI_UNITS, st), 0, 1);
}

bool name_char_ok(char ch)
{
    return ch == ' ' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z');
}

bool known_state(uint8_t state)
{
    for (const ScreenEntry& row : ui_screen_entries)
        if (row.state == state)
            return true;
    return false;
}

void note(std::string& out, const std::string& line)
{
    out += line;
    out += '\n';
}

}  // namespace

std::vector<SettingValue> live_settings()
{
    std::vector<Ranged> all;
    collect(all);
    std::vector<SettingValue> out;
    out.reserve(all.size());
    for (const Ranged& r : all)
        out.push_back({r.name, r.value});
    return out;
}

std::string broken_invariants(long image_size)
{
    std::string out;
    std::vector<Ranged> all;
    collect(all);
    for (const Ranged& r : all) {
        if (!std::isfinite(r.value) || r.value < r.lo || r.value > r.hi) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s = %.9g outside %.9g..%.9g", r.name.c_str(), r.value, r.lo, r.hi);
            note(out, buf);
        }
    }
    for (int n = 0; n < 2; ++n) {
        const char* name = sys_settings.instrument_name[n];
        for (int i = 0; i < 9; ++i)
            if (!name_char_ok(name[i]))
                note(out, "system.instrument_name" + std::to_string(n) + " holds character " +
                              std::to_string(static_cast<unsigned char>(name[i])));
        if (name[9] != 0)
            note(out, "system.instrument_name" + std::to_string(n) + " is not terminated");
    }
    if (cfg_language() > 7)
        note(out, "cfg_language() = " + std::to_string(cfg_language()));
    for (int i = 0; i < LINE_COUNT; ++i) {
        uint8_t p = channel_cfg.display_cfg.line_param[i];
        if (p == 32 || p == 36 || p == 45 || p == 60 || p == 66)
            note(out, "line.param[" + std::to_string(i) + "] = " + std::to_string(p) + ", a code no line shows");
        float v = channel_cfg.display_cfg.line_value[i];
        if (!std::isfinite(v))
            note(out, "line.value[" + std::to_string(i) + "] is not finite");
    }

    if (ui_state_depth < 1 || ui_state_depth > UI_STACK_SIZE) {
        note(out, "screen stack depth " + std::to_string(ui_state_depth));
    } else {
        for (int i = 0; i < ui_state_depth; ++i)
            if (!known_state(ui_state_stack[i]))
                note(out, "screen stack[" + std::to_string(i) + "] = unknown state " +
                              std::to_string(ui_state_stack[i]));
    }
    if (ui_key_mode >= KEY_MODES)
        note(out, "key mode " + std::to_string(ui_key_mode));

    if (image_size >= 0) {
        struct stat st;
        if (stat(EE_FILE_NAME, &st) != 0)
            note(out, "the image file is gone");
        else if (!S_ISREG(st.st_mode) || st.st_size != image_size)
            note(out, "the image file is " + std::to_string(static_cast<long>(st.st_size)) + " bytes, not " +
                          std::to_string(image_size));
    }
    return out;
}

}  // namespace hx
