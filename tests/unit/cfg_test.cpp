// Configuration sets end to end: the first start on an erased image, a
// second start, "Save Changes" answered "No & Exit" and "Yes & Exit", the
// SI-units mode change and the "System" reset.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "fw_test.h"
#include "measure/acq.h"
#include "measure/cond_settings.h"
#include "measure/meas.h"
#include "services/ee.h"
#include "services/evq.h"
#include "settings/cfg.h"
#include "settings/cfg_excitation.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_pressure.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

constexpr float MMHG_PER_MBAR = 0.7500617f;

class ConfigSetsTest : public FwTest {
protected:
    static void boot()
    {
        hx::boot(true);
        hx::passes(2);  // the first return to the measurement screen
        while (evq_pending())
            evq_pop();
        hx::take_posted();
    }

    // The "Save Changes" screen over the MENU tree, edit copies fresh.
    static void open_save_changes()
    {
        ui_state_depth = 0;
        for (uint8_t s : {ST_MAIN, ST_MENU_TREE, ST_SAVE_CHANGES})
            ui_state_stack[ui_state_depth++] = s;
        cfg_begin_edit();
    }

    static void answer(EventCode code)
    {
        evq_post(code);
        hx::passes(1);
    }

    static std::string image(uint32_t offset, size_t n) { return hx::read_image().substr(offset, n); }

    static std::string float_bytes(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

    static float stored_float(uint32_t offset)
    {
        float v = 0.0f;
        std::memcpy(&v, image(offset, 4).data(), 4);
        return v;
    }
};

}  // namespace

TEST_F(ConfigSetsTest, FirstStartOnAnErasedImageWritesEveryDefault)
{
    boot();
    EXPECT_EQ(image(CFG_EE_MARKER, 2), "SC");
    EXPECT_EQ(image(SVC_EE_SIGNATURE, 3), std::string("QV\x01", 3));  // SI units off
    EXPECT_EQ(image(CFG_EE_SERIAL_TEXT, CFG_SERIAL_TEXT_LEN), std::string(CFG_SERIAL_TEXT_LEN, '0'));

    // Pressure units "mmHg"; excitation level 120, 5 kHz, "Vexal3260".
    EXPECT_EQ(image(CFG_PRESSURE_EE_CAL_UNIT, 4), std::string(4, '\0'));
    EXPECT_EQ(image(COND_EE_EXCITATION_LEVEL, 4), std::string("\x78\x00\x00\x00", 4));
    EXPECT_EQ(stored_float(COND_EE_CONSTANT), 2.175f);

    // System settings: passwords and menu locks 0, lockout and cal-unlock
    // "No", blank names, output rate 10, hold levels "Off".
    EXPECT_EQ(image(CFG_SYSTEM_EE_ADMIN_PW, 8), std::string(8, '\0'));
    EXPECT_EQ(image(CFG_SYSTEM_EE_LOCKOUT, 3), std::string("\x01\x00\x00", 3));
    EXPECT_EQ(image(CFG_SYSTEM_EE_MENU_LOCKS, 9), std::string("\0\0\0\0\0\0\x01\xFF\xFF", 9));
    EXPECT_EQ(image(CFG_SYSTEM_EE_NAMES, 20), std::string("         \0         \0", 20));
    EXPECT_EQ(image(CFG_SYSTEM_EE_USB_DATA, 6), std::string("\0\0", 2) + float_bytes(10.0f));
    EXPECT_EQ(image(CFG_SYSTEM_EE_CAL_HOLD, 1), std::string(1, '\0'));
    EXPECT_EQ(image(CFG_SYSTEM_EE_DIN_HOLD, 2), "\x02\x02");

    // Loaded into the live copies.
    EXPECT_EQ(press_units.cal_unit[1], PU_MMHG);
    EXPECT_EQ(ind_excitation.level, 120);
    EXPECT_EQ(ind_excitation.frequency, 0);
    EXPECT_EQ(ind_excitation.model, EXC_MODEL_3260);
    EXPECT_FLOAT_EQ(excitation_factor[0], 10000.0f);
    EXPECT_FLOAT_EQ(excitation_level_sq[0], 120.0f * 120.0f);
    EXPECT_EQ(cfg_si_units_edit, 1);

    // The measurement screen took the edit copies: the compensation
    // coefficient 0.02 / °C shows as 2 %/°C.
    for (int slot = 0; slot < CFG_MEAS_SLOTS; ++slot) {
        EXPECT_EQ(cfg_meas_edit.comp_mode[slot], 1) << slot;
        EXPECT_FLOAT_EQ(cfg_meas_edit.comp_coeff_pct[slot], 2.0f) << slot;
        EXPECT_EQ(cfg_meas_edit.averaging[slot], 4) << slot;
    }
    EXPECT_EQ(cfg_meas_edit.temp_source[1], TS_AUTO);
    EXPECT_FLOAT_EQ(cfg_meas_edit.manual_temp[0], 25.0f);
    const uint8_t flags[CFG_DTK_MENU_FLAGS] = {1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(dtk_menu_flags, flags, sizeof flags), 0);
    EXPECT_EQ(dtk_accepted, 0);
    for (uint8_t p : dtk_reset_pending)
        EXPECT_EQ(p, 1);
}

TEST_F(ConfigSetsTest, SecondStartLeavesTheImageByteIdentical)
{
    boot();
    const std::string first = hx::read_image();
    boot();
    EXPECT_EQ(hx::read_image(), first);
}

TEST_F(ConfigSetsTest, NoAndExitLeavesImageAndLiveCopiesUntouched)
{
    boot();
    open_save_changes();
    const std::string before = hx::read_image();
    press_units_edit.cal_unit[1] = PU_PSI;
    ind_excitation_edit.level = 250;
    cfg_meas_edit.comp_coeff_pct[0] = 3.0f;
    cfg_meas_edit.temp_source[1] = TS_MANUAL;
    sys_settings_edit.ui_language = 3;
    channel_cfg.display_cfg_edit.line_param[2] = 12;
    channel_edit.active_channel = 1;

    answer(CC_SAVE_NO_EXIT);
    hx::passes(2);
    EXPECT_EQ(ui_state_depth, 1);
    EXPECT_EQ(hx::read_image(), before);
    EXPECT_EQ(press_units.cal_unit[1], PU_MMHG);
    EXPECT_EQ(ind_excitation.level, 120);
    EXPECT_FLOAT_EQ(cond_comp_coeff(0), 0.02f);
    EXPECT_EQ(meas_temp_source(1), TS_AUTO);
    EXPECT_EQ(sys_settings.ui_language, 0);
    EXPECT_EQ(channel_cfg.display_cfg.line_param[2], 75);
    EXPECT_EQ(channel_cfg.active_channel, 0);

    // Entering the measurement screen took new edit copies.
    EXPECT_EQ(press_units_edit.cal_unit[1], PU_MMHG);
    EXPECT_EQ(ind_excitation_edit.level, 120);
    EXPECT_FLOAT_EQ(cfg_meas_edit.comp_coeff_pct[0], 2.0f);
    EXPECT_EQ(sys_settings_edit.ui_language, 0);
    EXPECT_EQ(channel_edit.active_channel, 0);
}

TEST_F(ConfigSetsTest, YesAndExitCommitsEveryGroupInItsUnits)
{
    boot();
    open_save_changes();
    press_units_edit = PressureUnits{{PU_KPA, PU_PSI}, {PU_MBAR, PU_HPA}};
    ind_excitation_edit = ExcitationSettings{200, 1, EXC_MODEL_3260_PFA};
    cfg_meas_edit.comp_coeff_pct[2] = 3.5f;
    cfg_meas_edit.comp_mode[3] = 0;
    cfg_meas_edit.averaging[1] = 0;
    cfg_meas_edit.temp_source[1] = TS_MANUAL;
    cfg_meas_edit.manual_temp[1] = 30.0f;
    cfg_meas_edit.manual_temp[0] = 40.0f;  // source Auto: not written
    sys_settings_edit.ui_language = 2;

    answer(CC_SAVE_YES_EXIT);
    EXPECT_EQ(image(CFG_PRESSURE_EE_CAL_UNIT, 4), std::string("\x01\x04\x02\x03", 4));
    EXPECT_EQ(image(COND_EE_EXCITATION_LEVEL, 4), std::string("\xC8\x00\x01\x01", 4));
    EXPECT_FLOAT_EQ(excitation_factor[0], 20000.0f);
    EXPECT_FLOAT_EQ(excitation_level_sq[0], 40000.0f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_COMP_COEFF + 8), 0.035f);
    EXPECT_EQ(image(COND_EE_COMP_MODE + 3, 1), std::string(1, '\0'));
    EXPECT_EQ(image(ACQ_EE_AVERAGING + 1, 1), std::string(1, '\0'));
    EXPECT_EQ(image(MEAS_EE_TEMP_SOURCE, 2), std::string("\x00\x05", 2));
    EXPECT_EQ(stored_float(MEAS_EE_MANUAL_TEMP + 4), 30.0f);
    EXPECT_EQ(stored_float(MEAS_EE_MANUAL_TEMP), 25.0f);
    EXPECT_EQ(image(CFG_SYSTEM_EE_LANGUAGE, 1), "\x02");
    EXPECT_EQ(press_units.process_unit[1], PU_HPA);
    EXPECT_FALSE(cfg_line_comp_enabled(3));
    EXPECT_TRUE(cfg_line_comp_enabled(0));
}

// SI units on: the output configuration is reset, the pressure units become
// "hPa " and both pressures of both channels 1013 mbar, shown as 1013 hPa;
// a restart keeps the mode and the units; SI off again shows 759.8 mmHg.
TEST_F(ConfigSetsTest, SiUnitsModeChangeIsSavedAndSurvivesARestart)
{
    boot();
    open_save_changes();
    channel_cfg.display_cfg_edit.line_param[2] = 14;  // committed on the normal path
    answer(CC_SAVE_YES_EXIT);
    ASSERT_EQ(channel_cfg.display_cfg.line_param[2], 14);
    hx::passes(110);

    open_save_changes();
    cfg_si_units_edit = 0;
    channel_cfg.display_cfg_edit.line_param[3] = 12;              // dropped: the configuration is reset
    press_units_edit = PressureUnits{{PU_PSI, PU_PSI}, {PU_PSI, PU_PSI}};  // dropped: the units follow the mode
    sys_settings_edit.ui_language = 4;                            // the system settings are committed
    ind_excitation_edit.level = 150;                              // and so is the excitation
    answer(CC_SAVE_YES_EXIT);

    EXPECT_EQ(image(MEAS_EE_SI_UNITS, 1), std::string(1, '\0'));
    EXPECT_EQ(image(CFG_PRESSURE_EE_CAL_UNIT, 4), "\x03\x03\x03\x03");
    EXPECT_EQ(press_units.cal_unit[0], PU_HPA);
    const uint8_t defaults[LINE_COUNT] = {1, 12, 75, 75};
    EXPECT_EQ(std::memcmp(channel_cfg.display_cfg.line_param, defaults, LINE_COUNT), 0);
    EXPECT_EQ(sys_settings.ui_language, 4);
    EXPECT_EQ(image(COND_EE_EXCITATION_LEVEL, 2), std::string("\x96\x00", 2));
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_FLOAT_EQ(cfg_meas_edit.cal_pressure[ch], 1013.0f) << ch;
        EXPECT_FLOAT_EQ(cfg_meas_edit.process_pressure[ch], 1013.0f) << ch;
    }
    hx::passes(110);

    const std::string saved = hx::read_image();
    boot();
    EXPECT_EQ(hx::read_image(), saved);
    EXPECT_EQ(cfg_si_units_edit, 0);
    EXPECT_EQ(press_units.process_unit[1], PU_HPA);

    open_save_changes();
    cfg_si_units_edit = 1;
    answer(CC_SAVE_YES_EXIT);
    EXPECT_EQ(image(MEAS_EE_SI_UNITS, 1), "\x01");
    EXPECT_EQ(image(CFG_PRESSURE_EE_CAL_UNIT, 4), std::string(4, '\0'));
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_NEAR(cfg_meas_edit.cal_pressure[ch], 1013.0f * MMHG_PER_MBAR, 1e-3f) << ch;
        EXPECT_NEAR(cfg_meas_edit.process_pressure[ch], 759.8125f, 1e-3f) << ch;
    }
}

// The "System" reset keeps both passwords and the menu locks, resets the
// rest, and keeps the SI-units mode with its "hPa " units.
TEST_F(ConfigSetsTest, SystemResetKeepsPasswordsLocksAndTheSiUnits)
{
    boot();
    open_save_changes();
    sys_settings_edit.admin_password = 12345;
    sys_settings_edit.operator_password = 777;
    sys_settings_edit.menu_lock_flags[3] = 1;
    sys_settings_edit.ui_language = 2;
    sys_settings_edit.lockout_enabled = 0;
    sys_settings_edit.cal_unlock = 0;
    ind_excitation_edit = ExcitationSettings{200, 1, EXC_MODEL_OTHER};
    answer(CC_SAVE_YES_EXIT);
    hx::passes(110);
    open_save_changes();
    cfg_si_units_edit = 0;
    answer(CC_SAVE_YES_EXIT);
    hx::passes(110);
    ASSERT_EQ(image(CFG_PRESSURE_EE_CAL_UNIT, 4), "\x03\x03\x03\x03");

    int st = -1;
    cfg_reset_system(st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(sys_settings.admin_password, 12345u);
    EXPECT_EQ(sys_settings.operator_password, 777u);
    EXPECT_EQ(sys_settings.menu_lock_flags[3], 1);
    EXPECT_EQ(image(CFG_SYSTEM_EE_ADMIN_PW, 4), std::string("\x39\x30\x00\x00", 4));
    EXPECT_EQ(sys_settings.ui_language, 0);
    EXPECT_EQ(sys_settings.lockout_enabled, 1);
    EXPECT_EQ(sys_settings.cal_unlock, 1);
    EXPECT_EQ(image(MEAS_EE_SI_UNITS, 1), std::string(1, '\0'));
    EXPECT_EQ(image(CFG_PRESSURE_EE_CAL_UNIT, 4), "\x03\x03\x03\x03");
    EXPECT_EQ(press_units.cal_unit[0], PU_HPA);
    EXPECT_EQ(image(COND_EE_EXCITATION_LEVEL, 4), std::string("\x78\x00\x00\x00", 4));
    EXPECT_EQ(ind_excitation.level, 120);
    EXPECT_FLOAT_EQ(excitation_factor[0], 10000.0f);
    EXPECT_EQ(image(CFG_EE_MARKER, 2), "SC");
    // The edit copies are the reset values.
    EXPECT_EQ(sys_settings_edit.admin_password, 12345u);
    EXPECT_EQ(sys_settings_edit.ui_language, 0);
    EXPECT_EQ(ind_excitation_edit.model, EXC_MODEL_3260);
    EXPECT_EQ(cfg_si_units_edit, 0);
}
