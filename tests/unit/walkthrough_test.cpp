// The whole device from its keys: from a fresh image every screen state is
// reached by a path of menu items and raw keys, checked by the state on top
// of the stack and a text on the frame, and left with ESC for the
// measurement screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "services/ee.h"
#include "services/key.h"
#include "services/lcd.h"
#include "settings/cfg.h"
#include "settings/cfg_monitor.h"
#include "settings/chcfg.h"
#include "ui/ui.h"

namespace {

// One step of a path: ENTER on a menu item found by UP, a raw key (held for
// hold_ms), ESC through the key queue, or time passing.
struct Step {
    enum Kind { ITEM, KEY, ESC, WAIT, DIGITS } kind;
    std::string item;
    uint8_t key = KEY_NONE;
    uint32_t ms = 0;

    Step(const char* name) : kind(ITEM), item(name) {}  // NOLINT: paths read as lists of names
    static Step key_press(uint8_t k, uint32_t hold = 100)
    {
        Step s("");
        s.kind = KEY;
        s.key = k;
        s.ms = hold;
        return s;
    }
    static Step esc()
    {
        Step s("");
        s.kind = ESC;
        return s;
    }
    // Digits typed over a row of zeros: UP to each digit, CAL to the next.
    static Step digits(const char* d)
    {
        Step s(d);
        s.kind = DIGITS;
        return s;
    }
    static Step wait(uint32_t ms)
    {
        Step s("");
        s.kind = WAIT;
        s.ms = ms;
        return s;
    }
};

const Step MENU = Step::key_press(KEY_MENU);
const Step CAL = Step::key_press(KEY_CAL);
const Step INFO = Step::key_press(KEY_INFO);
const Step UP = Step::key_press(KEY_UP);
const Step ENTER = Step::key_press(KEY_ENTER);
const Step ESC = Step::esc();

std::string where()
{
    std::ostringstream o;
    o << "state " << int(ui_top_state()) << " depth " << int(ui_state_depth) << " | " << hx::row_text(11)
      << " | " << hx::row_text(12);
    return o.str();
}

bool shows_item(const std::string& text)
{
    return hx::find_text(12, text) == 0;
}

// UP until row 12 shows the item at x 0; false after a full lap of any menu.
bool find_item(const std::string& text)
{
    for (int n = 0; n < 12; ++n) {
        if (shows_item(text))
            return true;
        hx::press(KEY_UP);
    }
    return shows_item(text);
}

bool on_frame(const std::string& text)
{
    for (int row = 0; row < 13; ++row)
        if (hx::row_has_text(row, text))
            return true;
    return false;
}

::testing::AssertionResult run_step(const Step& s)
{
    switch (s.kind) {
    case Step::ITEM:
        if (!find_item(s.item))
            return ::testing::AssertionFailure() << "no item \"" << s.item << "\": " << where();
        hx::press(KEY_ENTER);
        break;
    case Step::KEY:
        hx::press(s.key, s.ms);
        break;
    case Step::ESC:
        key_queue_put(KEY_ESC);
        hx::passes(3);
        break;
    case Step::WAIT:
        hx::advance_ms(s.ms);
        break;
    case Step::DIGITS:
        for (size_t i = 0; i < s.item.size(); ++i) {
            for (int n = 0; n < s.item[i] - '0'; ++n)
                hx::press(KEY_UP);
            if (i + 1 < s.item.size())
                hx::press(KEY_CAL);
        }
        break;
    }
    return ::testing::AssertionSuccess();
}

// What a row sets up before its path: the factory device, the panel's RTD
// on channel A, a digital sensor chosen on the panel's channel B with the
// RTD input off, or a sensor of a type configured and detected on channel B
// with channel B in use.
enum Setup { FACTORY, A_RTD, PANEL_B_SENSOR, B_PH, B_PH_MONITORED, B_O2OPT, B_PNA };

void apply(Setup setup)
{
    uint8_t type_b = 0;
    switch (setup) {
    case FACTORY:
        return;
    case A_RTD:
        sim_set_input(0, SIM_RTD, 1100.0f);
        hx::advance_ms(5000);  // the reading settles in Auto
        return;
    case PANEL_B_SENSOR:
        sim_input.rtd_present.store(0);
        sim_select_sensor(1, 1);  // a pH sensor of a supported model
        return;
    case B_PH:
    case B_PH_MONITORED: type_b = 0; break;
    case B_O2OPT: type_b = 7; break;
    case B_PNA: type_b = 13; break;
    }
    channel_cfg.active_channel = 1;
    channel_cfg.sensor_type[1] = type_b;
    if (setup == B_PH_MONITORED) {
        // Cycle limits set and the lifetime indicator on, as DTK Setup
        // leaves them: DTK Diagnostics then lists the counters and the
        // monitoring.
        for (uint8_t& l : dtk_monitor.limit)
            l = 10;
        dtk_monitor.ind_enable[0] = 0;
    }
    cfg_begin_edit();
    hx::detect_configured_sensor(1);
    hx::prompts_idle();
    hx::advance_ms(2000);
}

// Starts the device on a fresh image: no image file, the panel's start values.
void fresh_boot()
{
    std::remove(EE_FILE_NAME);
    sim_reset();
    hx::boot(true);
    hx::advance_ms(3000);
}

class WalkTest : public FwTest {};

struct WalkRow {
    const char* name;
    Setup setup;
    std::vector<Step> path;
    uint8_t state;
    const char* text;  // on a text row of the frame; null: the display test's lit pattern
};

}  // namespace

TEST_F(WalkTest, EveryScreenIsReachedFromTheKeys)
{
    // Tech Service opens through the service access code 41927.
    const Step TECH_SERVICE[] = {MENU, "Service", "Tech Service", Step::digits("41927"), ENTER};
    auto tech = [&](const char* item) {
        std::vector<Step> p(std::begin(TECH_SERVICE), std::end(TECH_SERVICE));
        p.push_back(item);
        return p;
    };
    const WalkRow rows[] = {
        {"measurement screen", FACTORY, {}, ST_MAIN, "mS/cm"},
        {"CAL menu", FACTORY, {CAL}, ST_CAL_MENU, "Calibrate Sensor"},
        {"MENU tree", FACTORY, {MENU}, ST_MENU_TREE, "Quick Setup"},
        {"INFO tree", FACTORY, {INFO}, ST_INFO_TREE, "Messages"},
        {"calibration type screen", FACTORY, {CAL, "Channel A Temperature"}, ST_OPTION, "Temperature Calibration"},
        {"calibration point", FACTORY, {CAL, "Channel A Temperature", ENTER}, ST_CAL_POINT, "A Point1 = "},
        {"calibration result", A_RTD, {CAL, "Channel A Temperature", INFO, CAL, ENTER, ENTER}, ST_CAL_RESULT,
         "Adjust"},
        {"calibration not done", FACTORY, {CAL, "Channel A Temperature", INFO, CAL, ENTER, ENTER}, ST_CAL_NOT_DONE,
         "Calibration Not Done"},
        {"re-install prompt", FACTORY,
         {CAL, "Channel A Temperature", INFO, CAL, ENTER, ENTER, ENTER, Step::wait(3500)}, ST_REINSTALL,
         "Re-install sensor"},
        {"cal compensation", FACTORY, {CAL, "Channel A Conductivity"}, ST_CAL_COMPENSATION, "Cal Compensation"},
        {"calibration edit", FACTORY, {CAL, "Channel A Edit"}, ST_CAL_EDIT, "Ap M="},
        {"save calibration", FACTORY, {CAL, "Channel A Edit", ENTER}, ST_SAVE_CAL, "Save Calibration"},
        {"verify calibration", FACTORY, {CAL, "Channel A Verify"}, ST_VERIFY_CAL, "Verify Cal:Channel A"},
        {"buffer prompt", B_PH, {CAL, "Channel B pH", ENTER}, ST_BUFFER_PROMPT, "Sensor is in Buffer 1"},
        {"signal not stable", B_O2OPT, {CAL, "Channel B O2 Opt", ENTER, ENTER}, ST_UNSTABLE_PROMPT,
         "Signal not stable!"},
        {"meter cal factors", FACTORY, tech("Meter Cal Factors"), ST_METER_CAL_FACTORS, "A R1 M="},
        {"pH glass resistance", B_PH, tech("pH Glass Resistance"), ST_PH_GLASS_RES, "B pH Glass Res="},
        {"pH reference resistance", B_PH, tech("pH Reference Resistance"), ST_PH_REF_RES, "B pH Ref Res ="},
        {"pNa glass resistance", B_PNA, tech("pNa Glass Resistance"), ST_PNA_GLASS_RES, "B pNa Glass Res="},
        {"password page", FACTORY, {MENU, "System", "Passwords"}, ST_PARAM_PAGE, "Change Admin Password"},
        {"lockout", FACTORY, {MENU, "System", "Set/Clear Lockout"}, ST_LOCKOUT, "Enable Lockout"},
        {"quick setup notice", FACTORY, {MENU, "Quick Setup"}, ST_QUICK_SETUP, "Do not use after"},
        {"calibration edit of the setup", FACTORY, {MENU, "Quick Setup", ENTER, ENTER, ENTER}, ST_CAL_EDIT_SETUP,
         "Ap M="},
        {"line setup", FACTORY, {MENU, "Configure", "Measurement", "Channel Setup", ENTER, ENTER}, ST_LINE_SETUP,
         "aA S/cm"},
        {"temperature source", FACTORY, {MENU, "Configure", "Measurement", "Temperature Source"}, ST_TEMP_SOURCE,
         "A:Auto"},
        {"compensation coefficient", FACTORY, {MENU, "Configure", "Measurement", "Resistivity", UP, ENTER, ENTER},
         ST_COMP_COEFF, "a:Comp= 02.00"},
        {"analog output hold", FACTORY, {MENU, "Configure", "Analog Outputs", ENTER, ENTER, ENTER}, ST_AOUT_HOLD,
         "Aout 1 hold mode"},
        {"save changes", FACTORY, {MENU, "Configure", "Display", "Backlight", ENTER}, ST_SAVE_CHANGES,
         "Save Changes"},
        {"PID tune", FACTORY, {MENU, "PID Setup", "Tune Parameters"}, ST_PID_TUNE, "Gain = 1.000"},
        {"PID mode", FACTORY, {MENU, "PID Setup", "Mode"}, ST_PID_MODE, "PIDMode="},
        {"PID corners", FACTORY, {MENU, "PID Setup", "Tune Parameters", ENTER, ENTER, ENTER}, ST_PID_CORNERS_0,
         "Corner Low"},
        // Line a as TDS (a quantity with a text unit) feeding the PID.
        {"PID corners of a text unit", FACTORY,
         {MENU, "Configure", "Measurement", "Channel Setup", ENTER, ENTER, UP, UP, UP, ENTER, ENTER, ENTER,
          Step::wait(5000), MENU, "PID Setup", "Tune Parameters", UP, ENTER, ENTER, ENTER},
         ST_PID_CORNERS_1, "CornerLow"},
        {"messages", FACTORY, {INFO, "Messages"}, ST_MESSAGES, "No Message Available"},
        {"revision", FACTORY, {INFO, "Model/Software Revision"}, ST_REVISION, "K720/1 C_Ind"},
        {"display test", FACTORY, {MENU, "Service", "Diagnostics", "Display"}, ST_DISPLAY_TEST, nullptr},
        {"memory test", FACTORY, {MENU, "Service", "Diagnostics", "Memory"}, ST_MEMORY_TEST, "Memory Test Passed"},
        {"keypad test", FACTORY, {MENU, "Service", "Diagnostics", "Keypad"}, ST_KEYPAD_TEST, "Key pressed ="},
        {"digital inputs", FACTORY, {MENU, "Service", "Diagnostics", "Digital Input"}, ST_DIGITAL_INPUT,
         "Digital Input 1 = 0"},
        {"read relays", FACTORY, {MENU, "Service", "Diagnostics", "Read Relays"}, ST_READ_RELAYS, "Relay1 = 0"},
        {"read analog outputs", FACTORY, {MENU, "Service", "Diagnostics", "Read Analog Outputs"}, ST_READ_AOUTS,
         "Analog out 1 ="},
        {"calibration data", B_PH, {INFO, "Calibration Data"}, ST_CAL_DATA, "BP S=100.0%"},
        {"sensor information", B_PH, {INFO, "DTK Sensor Info"}, ST_DTK_SENSOR_INFO, "ChB Type:"},
        {"calibration history", B_PH, {INFO, "DTK Diagnostics", "ChB Cal History"}, ST_DTK_CAL_HISTORY, "Fact"},
        {"CIP cycles", B_PH_MONITORED, {INFO, "DTK Diagnostics", "ChB CIP Cycles"}, ST_DTK_CIP_CYCLES, "ChB CIP Cycles"},
        {"SIP cycles", B_PH_MONITORED, {INFO, "DTK Diagnostics", "ChB SIP Cycles"}, ST_DTK_SIP_CYCLES, "ChB SIP Cycles"},
        {"autoclave cycles", B_PH_MONITORED, {INFO, "DTK Diagnostics", "ChB AutoClave Cycles"}, ST_DTK_AUTOCLAVE_CYCLES,
         "ChB AutoClave"},
        {"sensor monitoring", B_PH_MONITORED, {INFO, "DTK Diagnostics", "ChB Sensor Monitoring"}, ST_DTK_MONITORING,
         "Lifetime"},
        {"maximum temperature", B_PH, {INFO, "DTK Diagnostics", "ChB Max. Temperature"}, ST_DTK_MAX_TEMP, "Tmax"},
        {"cycle limit", B_PH, {MENU, "Configure", "DTK Setup", "CIP Cycle Limit"}, ST_DTK_CYCLE_LIMIT, "CIP Max"},
        // The inductive cell's sensor model "Other" asks for the transfer ratio.
        {"transfer ratio", FACTORY, {MENU, "Configure", "Measurement", "Channel Setup", ENTER, UP, UP, ENTER},
         ST_TRANSFER, "Transfer Ratio="},
        {"sensor change", PANEL_B_SENSOR, {Step::wait(2000)}, ST_SENSOR_CHANGE, "DTK Sensor?"},
        {"optical oxygen diagnostics", B_O2OPT, {MENU, "Service", "Diagnostics", "O2 Optical"},
         ST_O2_OPTICAL_DIAG, "Temperature bad"},
    };
    for (const WalkRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_boot();
        apply(row.setup);
        ASSERT_EQ(ui_top_state(), ST_MAIN) << where();
        for (const Step& s : row.path)
            ASSERT_TRUE(run_step(s));
        EXPECT_EQ(ui_top_state(), row.state) << where();
        if (row.text)
            EXPECT_TRUE(on_frame(row.text)) << where();
        else
            EXPECT_EQ(lcd_frame[11 * LCD_WIDTH + 0], 0xFF);  // the test pattern, not a text
        run_step(ESC);
        EXPECT_EQ(ui_state_depth, 1) << where();
        EXPECT_EQ(ui_top_state(), ST_MAIN);
    }
}
