// Settings groups framework. Load, defaults, snapshot and commit each walk
// the groups in their own fixed order; the commit order matters, since an
// owner committed later loses a relay that an earlier one took. Groups not
// part of this firmware are named at their places in the orders.
#include "settings/cfg.h"

#include <cstring>

#include "hw/sim_input.h"
#include "measure/acq.h"
#include "outputs/alm.h"
#include "outputs/ao.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "outputs/rly.h"
#include "outputs/sp.h"
#include "services/ee.h"
#include "services/msg.h"
#include "services/types.h"
#include "settings/cfg_conc.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_monitor.h"
#include "settings/cfg_outputs.h"
#include "settings/cfg_pressure.h"
#include "settings/cfg_range.h"
#include "settings/cfg_relays.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

ChannelEdit channel_edit;
uint8_t sensor_type_changed[2];
uint8_t cfg_si_units_edit = 1;
uint8_t dtk_accepted = 0;
uint8_t dtk_reset_pending[CFG_DTK_COUNTER_KINDS] = {1, 1, 1, 1, 1};
uint8_t dtk_menu_flags[CFG_DTK_MENU_FLAGS] = {1, 0, 0, 0, 0, 1};
uint8_t process_stress = 1;

namespace {

constexpr uint8_t CFG_SI_ON = 0;
constexpr uint32_t CFG_CODE_CELL_EDIT = 0x100006;  // the calibration Edit screen of a cell

// Characters of the serial-number text outside the printable range become '0'.
void cfg_repair_serial_text()
{
    uint8_t text[CFG_SERIAL_TEXT_LEN];
    int s = 0;
    ee_read_bytes(CFG_EE_SERIAL_TEXT, text, CFG_SERIAL_TEXT_LEN, s);
    if (s != 0)
        return;
    for (uint32_t i = 0; i < CFG_SERIAL_TEXT_LEN; ++i) {
        if (text[i] < 32 || text[i] > 126) {
            uint8_t zero = '0';
            ee_write_bytes(CFG_EE_SERIAL_TEXT + i, &zero, 1, s);
        }
    }
}

// The pressure units' defaults follow the stored SI-units mode: "hPa " while
// SI units are on, "mmHg" otherwise.
void cfg_pressure_units_for_mode(uint8_t si_mode, int& status)
{
    if (si_mode == CFG_SI_ON)
        cfg_pressure_units_si(status);
    else
        cfg_pressure_units_default(status);
}

// The digital-sensor setup menus by the monitoring edit copy: the cycle
// limits set, and whether any indicator is on.
void cfg_fill_dtk_menu_flags()
{
    const DtkMonitorConfig& e = dtk_monitor_edit;
    dtk_menu_flags[0] = 1;
    for (int k = 0; k < DTK_LIMITS; ++k)
        dtk_menu_flags[1 + k] = e.limit[k];
    bool any_on = false;
    for (int i = 0; i < DTK_INDICATORS; ++i)
        any_on = any_on || e.ind_enable[i] == 0;
    dtk_menu_flags[4] = any_on ? 1 : 0;
    dtk_menu_flags[5] = 1;
}

// A changed SI-units mode: store it, reset and reload the output
// configuration with the pressure units of the new mode, and show both
// pressures of both channels as 1013 mbar in the new units.
void cfg_commit_si_units(uint8_t si_mode, int& status)
{
    ee_keep_step(status, svc_put_byte, uint8_t{0}, SID_SI_UNITS, int{si_mode});
    ee_keep_step(status, rly_config_defaults);
    ee_keep_step(status, cfg_ao_defaults);
    ee_keep_step(status, sp_config_defaults);
    ee_keep_step(status, cln_config_defaults);
    ee_keep_step(status, chcfg_defaults, 0);
    ee_keep_step(status, alm_factory_defaults);
    ee_keep_step(status, cfg_pressure_units_for_mode, si_mode);
    svc_reset_scope(RS_TEMP_SETTINGS);
    msg_clear_all();
    ee_keep_step(status, rly_config_load);
    ee_keep_step(status, ao_config_load);
    ee_keep_step(status, cln_config_load);
    ee_keep_step(status, sp_config_load, channel_cfg.display_cfg.line_channel);
    ee_keep_step(status, chcfg_load);
    ee_keep_step(status, alm_load);
    ee_keep_step(status, cfg_load_pressure_units);
    ee_keep_step(status, msg_load_history);
    cfg_meas_default_pressures();
}

}  // namespace

int cfg_factory_defaults(int mode, int& status)
{
    status = 0;
    cfg_repair_serial_text();
    ee_keep_step(status, rly_config_defaults);
    ee_keep_step(status, chcfg_defaults, mode);
    ee_keep_step(status, cfg_ao_defaults);
    ee_keep_step(status, sp_config_defaults);
    ee_keep_step(status, cln_config_defaults);
    ee_keep_step(status, cfg_system_defaults, mode);
    ee_keep_step(status, alm_factory_defaults);
    ee_keep_step(status, pid_defaults_save);
    int s = 0;
    uint8_t si_mode = static_cast<uint8_t>(svc_get_byte(0, SID_SI_UNITS, s));
    ee_keep(status, s);
    ee_keep_step(status, cfg_pressure_units_for_mode, si_mode);
    ee_keep_step(status, cfg_dtk_monitor_defaults);
    ee_keep_step(status, cfg_conc_table_defaults);
    // Of the two reset scopes, 1 has nothing to reset; 2 the calibration settings.
    svc_reset_scope(RS_CAL_SETTINGS);
    msg_clear_all();
    const uint8_t marker[2] = {'S', 'C'};
    ee_keep_write_bytes(CFG_EE_MARKER, marker, 2, status);
    return status;
}

int cfg_load_all(int& status)
{
    status = 0;
    int s = 0;
    uint8_t marker[2] = {0, 0};
    ee_read_bytes(CFG_EE_MARKER, marker, 2, s);
    if (s != 0 || marker[0] != 'S' || marker[1] != 'C')
        ee_keep_step(status, cfg_factory_defaults, 1);
    ee_keep_step(status, rly_config_load);
    ee_keep_step(status, ao_config_load);
    ee_keep_step(status, cln_config_load);
    // The set points remember the lines' channels as the record holds them
    // before its own load.
    ee_keep_step(status, sp_config_load, channel_cfg.display_cfg.line_channel);
    ee_keep_step(status, chcfg_load);
    ee_keep_step(status, cfg_system_load);
    ee_keep_step(status, alm_load);
    ee_keep_step(status, pid_config_load);
    ee_keep_step(status, cfg_load_pressure_units);
    ee_keep_step(status, msg_load_history);
    ee_keep_step(status, cfg_dtk_monitor_load);
    ee_keep_step(status, cfg_excitation_load);
    ee_keep_step(status, cfg_conc_table_load);
    cfg_si_units_edit = static_cast<uint8_t>(svc_get_byte(0, SID_SI_UNITS, s));
    ee_keep(status, s);
    // The cell calibration edit values start as stored, as the menus read
    // them, so that no commit can store values never read.
    cfg_range_limits(CQ_CELL_IND, CH_A);
    cfg_range_limits(CQ_CELL, CH_B);
    return status;
}

void cfg_reset_system(int& status)
{
    status = 0;
    ee_keep_step(status, cfg_factory_defaults, 0);
    ee_keep_step(status, cfg_load_all);
    cfg_begin_edit();
}

void cfg_channel_snapshot()
{
    channel_cfg.display_cfg_edit = channel_cfg.display_cfg;
    std::memcpy(channel_cfg.line_pages_edit, channel_cfg.line_pages, 8);
    std::memcpy(channel_edit.sensor_type, channel_cfg.sensor_type, 2);
    std::memcpy(channel_cfg.sensor_flags_edit, channel_cfg.sensor_flags, 2);
    channel_edit.active_channel = channel_cfg.active_channel;
}

void cfg_channel_commit(int& status)
{
    DisplayConfig& live = channel_cfg.display_cfg;
    DisplayConfig& edit = channel_cfg.display_cfg_edit;
    for (int ch = 0; ch < 2; ++ch)
        sensor_type_changed[ch] = channel_edit.sensor_type[ch] != channel_cfg.sensor_type[ch] ? 1 : 0;
    std::memcpy(live.line_channel, edit.line_channel, LINE_COUNT);
    std::memcpy(live.line_param, edit.line_param, LINE_COUNT);
    std::memcpy(live.line_multiplier, edit.line_multiplier, LINE_COUNT);
    std::memcpy(live.line_slot, edit.line_slot, LINE_COUNT);
    std::memcpy(live.line_resolution, edit.line_resolution, LINE_COUNT);
    std::memcpy(channel_cfg.line_pages, channel_cfg.line_pages_edit, 8);
    for (int i = 0; i < LINE_COUNT; ++i) {
        if (live.line_param[i] == 14 && live.line_resolution[i] == 3)
            live.line_resolution[i] = 2;  // pH shows at most two decimals
        acq_configure_slot(static_cast<uint8_t>(i), live.line_channel[i], live.line_param[i]);
    }
    std::memcpy(channel_cfg.sensor_type, channel_edit.sensor_type, 2);
    for (uint8_t ch = 0; ch < 2; ++ch) {
        uint8_t flag = channel_cfg.sensor_flags_edit[ch];
        if (flag != channel_cfg.sensor_flags[ch] && flag != 0)
            sim_input.model_changed[ch].store(1);
        channel_cfg.sensor_flags[ch] = flag;
    }
    channel_cfg.sensor_flags[0] = 0;  // channel A takes no automatic detection
    svc_cal_select(2, 0);             // any calibration selection ends
    uint8_t active = channel_edit.active_channel > 1 ? 0 : channel_edit.active_channel;
    // The channel given up leaves no messages or alarm bits behind.
    if (active != channel_cfg.active_channel)
        cfg_clear_channel_messages(channel_cfg.active_channel);
    channel_cfg.active_channel = active;
    chcfg_save_all(status);
}

int cfg_begin_edit()
{
    cfg_relay_snapshot();
    cfg_ao_snapshot();
    cfg_clean_snapshot();
    cfg_sp_snapshot();
    cfg_channel_snapshot();
    cfg_system_snapshot();
    cfg_alarm_snapshot();
    cfg_pid_snapshot();
    cfg_press_units_snapshot();
    // The manual control of the relays and of the analog outputs ends here.
    relay_test_active = 0;
    ao_test_active = 0;
    cfg_dtk_monitor_snapshot();
    cfg_conc_table_snapshot();
    cfg_excitation_snapshot();
    cfg_meas_snapshot();
    cfg_fill_dtk_menu_flags();
    dtk_accepted = 0;
    std::memset(dtk_reset_pending, 1, sizeof dtk_reset_pending);
    process_stress = 1;
    return 0;
}

void cfg_commit_all(int& status, int from_menu)
{
    status = 0;
    int s = 0;
    // A stored mode that cannot be read takes the normal path.
    int si_stored = svc_get_byte(0, SID_SI_UNITS, s);
    ee_keep(status, s);
    if (s == 0 && si_stored != cfg_si_units_edit) {
        cfg_commit_si_units(cfg_si_units_edit, status);
    } else {
        // Output ranges and set-point kinds follow the lines' parameters.
        cfg_aout_range_all();
        cfg_sp_kind_refresh_all();
        ee_keep_step(status, cfg_ao_commit);
        ee_keep_step(status, cfg_clean_commit);
        ee_keep_step(status, cfg_relay_commit);
        ee_keep_step(status, cfg_sp_commit);
        ee_keep_step(status, cfg_channel_commit);
        ee_keep_step(status, cfg_alarm_commit);
        ee_keep_step(status, cfg_press_units_commit);
        ee_keep_step(status, cfg_meas_commit_temp_source);
    }
    ee_keep_step(status, cfg_system_commit);
    ee_keep_step(status, cfg_pid_commit);
    ee_keep_step(status, cfg_excitation_commit);
    // The monitoring settings belong to channel B's sensor.
    if (channel_cfg.active_channel == CH_B)
        ee_keep_step(status, cfg_commit_dtk_monitor);
    ee_keep_step(status, cfg_conc_table_commit);
    // From the menus, the cell calibration edit values of an inductive
    // channel A are stored.
    if (from_menu == 1 && channel_cfg.sensor_type[CH_A] == SENSOR_COND_IND)
        cfg_store_range_limits(CFG_CODE_CELL_EDIT);
    ee_keep_step(status, cfg_meas_commit);
    // The process stress goes to the sensor hook, which has nothing to do here.
}
