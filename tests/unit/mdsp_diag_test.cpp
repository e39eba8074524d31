// Electrode resistance readouts and the sensor diagnoses: the statuses of
// the glass, pNa glass and reference checks to their messages and the bits
// of both alarm words, the glass bits shared with the pNa glass, the clear
// groups, the conductivity cell and oxygen jumper diagnoses by the alarm
// enables, the readouts' texts (a too-low glass above 50 °C reads "____"),
// and a temperature fault that reports no electrode finding.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fw_test.h"
#include "settings/cfg_sensor.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "outputs/alm.h"
#include "services/key.h"
#include "services/msg.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/mdsp_diag.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

namespace {

using Ids = std::vector<uint8_t>;


double pt1000(double t)
{
    return 1000.0 * (1.0 + 0.0039078 * t - 5.7804e-7 * t * t);
}

class MdspDiagTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        sim_set_input(0, SIM_RTD, static_cast<float>(pt1000(25.0)));
        hx::boot(true);
        hx::passes(3);
        reset();
    }

    static void reset()
    {
        msg_clear_all();
        alm_clear_all();
        for (uint8_t ch = 0; ch < 2; ++ch)
            for (uint8_t b = 0; b < 32; ++b)
                msg_clear_alarm_bit(b, ch);
        glass_range_fault = 0;
    }

    static Ids active()
    {
        Ids a;
        for (uint8_t i = 0; i < msg_active_count(); ++i)
            a.push_back(msg_active_at(i));
        std::sort(a.begin(), a.end());
        return a;
    }

    static void raise_all(uint8_t ch, std::initializer_list<uint8_t> entries)
    {
        for (uint8_t e : entries)
            msg_raise(static_cast<uint8_t>(ch * 70 + e));
    }

    // The two alarm words' bits of a group on a channel.
    static bool bits(uint8_t ch, uint8_t alm_bit, uint8_t msg_bit)
    {
        bool a = (alm_word(ch) >> alm_bit) & 1u;
        bool m = (chan_alarm_bits[ch] >> msg_bit) & 1u;
        EXPECT_EQ(a, m) << "the two alarm words differ";
        return a && m;
    }
};

}  // namespace

// Each status of a check to the one message of its group left active (the
// others of the group cleared) and the group's alarm bits: only the
// absolute range faults set them.
TEST_F(MdspDiagTest, StatusesToMessagesAndBits)
{
    struct Row {
        const char* what;
        void (*diag)(uint8_t, int);
        std::initializer_list<uint8_t> group;
        int status;
        int entry;  // raised, or -1
        bool alarm;
        uint8_t alm_bit, msg_bit;
    };
    const Row rows[] = {
        {"glass 0", mdsp_diag_glass_status, {47, 48, 49, 50}, 0, -1, false, 0, 7},
        {"glass 5", mdsp_diag_glass_status, {47, 48, 49, 50}, 5, -1, false, 0, 7},
        {"glass 3", mdsp_diag_glass_status, {47, 48, 49, 50}, 3, 47, true, 0, 7},
        {"glass 4", mdsp_diag_glass_status, {47, 48, 49, 50}, 4, 48, true, 0, 7},
        {"glass 72", mdsp_diag_glass_status, {47, 48, 49, 50}, 72, 49, false, 0, 7},
        {"glass 71", mdsp_diag_glass_status, {47, 48, 49, 50}, 71, 50, false, 0, 7},
        {"glass, a temperature status", mdsp_diag_glass_status, {47, 48, 49, 50}, 41, -1, false, 0, 7},
        {"pNa 3", mdsp_diag_pna_glass_status, {74, 75, 76, 77}, 3, 74, true, 0, 7},
        {"pNa 4", mdsp_diag_pna_glass_status, {74, 75, 76, 77}, 4, 75, true, 0, 7},
        {"pNa 72", mdsp_diag_pna_glass_status, {74, 75, 76, 77}, 72, 76, false, 0, 7},
        {"pNa 71", mdsp_diag_pna_glass_status, {74, 75, 76, 77}, 71, 77, false, 0, 7},
        {"pNa 5", mdsp_diag_pna_glass_status, {74, 75, 76, 77}, 5, -1, false, 0, 7},
        {"reference 0", mdsp_diag_ref_status, {43, 44, 45, 46}, 0, -1, false, 1, 8},
        {"reference 3", mdsp_diag_ref_status, {43, 44, 45, 46}, 3, 43, true, 1, 8},
        {"reference 4", mdsp_diag_ref_status, {43, 44, 45, 46}, 4, 44, true, 1, 8},
        {"reference 82", mdsp_diag_ref_status, {43, 44, 45, 46}, 82, 45, false, 1, 8},
        {"reference 81", mdsp_diag_ref_status, {43, 44, 45, 46}, 81, 46, false, 1, 8},
        {"reference 5", mdsp_diag_ref_status, {43, 44, 45, 46}, 5, -1, false, 1, 8},
        {"reference 71 (not its own)", mdsp_diag_ref_status, {43, 44, 45, 46}, 71, -1, false, 1, 8},
    };
    for (uint8_t ch = 0; ch < 2; ++ch) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + " on channel " + std::to_string(ch));
            reset();
            // Another group's alarm first: the bits belong to the group.
            alm_set_bit(r.alarm ? 5 : r.alm_bit, ch);
            msg_set_alarm_bit(r.alarm ? 5 : r.msg_bit, ch);
            raise_all(ch, r.group);
            r.diag(ch, r.status);
            Ids want;
            if (r.entry >= 0)
                want.push_back(static_cast<uint8_t>(ch * 70 + r.entry));
            EXPECT_EQ(active(), want);
            EXPECT_EQ(bits(ch, r.alm_bit, r.msg_bit), r.alarm);
        }
    }
}

// The pNa glass shares the glass bits: a glass range fault keeps them set
// while the pNa glass finds nothing or only a change; a change warning of
// the glass does not.
TEST_F(MdspDiagTest, GlassBitsSharedWithThePnaGlass)
{
    struct Row {
        int glass, pna;
        bool alarm;
        uint8_t fault;
    };
    const Row rows[] = {
        {3, 0, true, 1},  {4, 5, true, 1},   {3, 72, true, 1}, {0, 0, false, 0},
        {0, 3, true, 0},  {0, 71, false, 0}, {72, 0, false, 0}, {72, 4, true, 0},
    };
    for (const Row& r : rows) {
        reset();
        mdsp_diag_glass_status(1, r.glass);
        mdsp_diag_pna_glass_status(1, r.pna);
        EXPECT_EQ(bits(1, 0, 7), r.alarm) << r.glass << " " << r.pna;
        EXPECT_EQ(glass_range_fault, r.fault) << r.glass << " " << r.pna;
    }
    // Glass status 3, then 72: 47 cleared, 49 raised, the bits cleared.
    reset();
    mdsp_diag_glass_status(0, 3);
    mdsp_diag_glass_status(0, 72);
    EXPECT_EQ(active(), Ids{49});
    EXPECT_FALSE(bits(0, 0, 7));
}

// The glass group of channel B takes its pNa glass messages (144 to 147)
// with it; channel A's group is the glass alone.
TEST_F(MdspDiagTest, ClearGroups)
{
    raise_all(1, {47, 48, 49, 50, 74, 75, 76, 77});
    raise_all(0, {43, 47, 74});
    mdsp_diag_glass_status(1, 3);
    mdsp_diag_ref_status(1, 3);
    mdsp_diag_clear_group(0, 1);
    EXPECT_EQ(active(), (Ids{43, 47, 74, 113}));
    EXPECT_FALSE(bits(1, 0, 7));
    EXPECT_TRUE(bits(1, 1, 8));
    mdsp_diag_clear_group(1, 1);
    mdsp_diag_clear_group(0, 0);
    EXPECT_EQ(active(), (Ids{43, 74}));
    EXPECT_FALSE(bits(1, 1, 8));
}

// A digital conductivity sensor on the active channel B: its flag word
// (bit 4 dry, bit 2 shorted, bit 3 cell deviation) raises the cell messages
// while their alarm conditions are enabled; a disabled one, or another
// channel, clears them.
TEST_F(MdspDiagTest, CellDiagnosesByTheEnables)
{
    channel_cfg.active_channel = 1;
    channel_cfg.sensor_type[1] = 1;
    cfg_set_detected_type(1, 1);
    alarm_cfg.enable[ALM_DRY_SENSOR] = 0;
    alarm_cfg.enable[ALM_CELL_SHORTED] = 0;
    alarm_cfg.enable[ALM_CELL_DEVIATION] = 0;
    auto flags = [](uint32_t f) { chan_input[1].rg_ohm.store(std::bit_cast<float>(f)); };

    flags(SVC_CELL_FLAG_HIGH | SVC_CELL_FLAG_DEV);
    mdsp_diag_run();
    EXPECT_EQ(active(), (Ids{122, 138}));
    EXPECT_TRUE(bits(1, 3, 15));
    EXPECT_TRUE(bits(1, 13, 27));
    flags(SVC_CELL_FLAG_LOW);
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{123});
    EXPECT_FALSE(bits(1, 3, 15));
    EXPECT_TRUE(bits(1, 4, 16));
    EXPECT_FALSE(bits(1, 13, 27));

    alarm_cfg.enable[ALM_CELL_SHORTED] = 1;  // "No"
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{});
    EXPECT_FALSE(bits(1, 4, 16));
    alarm_cfg.enable[ALM_CELL_SHORTED] = 0;
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{123});
    channel_cfg.active_channel = 0;
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{});
}

// The oxygen jumper of an O2 lo sensor on channel A: message 51 and the
// message word's bit 12 while the front end flags it.
TEST_F(MdspDiagTest, OxygenJumper)
{
    channel_cfg.active_channel = 0;
    channel_cfg.sensor_type[0] = 4;
    mdsp_o2_jumper_flag[0] = 1;
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{51});
    EXPECT_TRUE((chan_alarm_bits[0] >> 12) & 1u);
    channel_cfg.sensor_type[0] = 3;  // O2 hi: no jumper
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{});
    EXPECT_FALSE((chan_alarm_bits[0] >> 12) & 1u);
}

// The readouts' value texts: the number for a valid reading and for a
// change warning (the reference in kOhm), "____" too low, "****" too high,
// no electrode or unknown; a check without finding while the glass input
// itself reads too low (above 50 °C) is "____".
TEST_F(MdspDiagTest, ReadoutTexts)
{
    struct Row {
        uint8_t kind;
        float value;
        int status, input_status;
        const char* text;
    };
    const Row rows[] = {
        {DK_GLASS, 1500.0f, 72, 0, "1500"},  {DK_GLASS, 100.4f, 0, 0, "100"},
        {DK_GLASS, 20.0f, 71, 0, "20"},      {DK_GLASS, 0.0f, 4, 4, "____"},
        {DK_GLASS, 0.0f, 3, 3, "****"},      {DK_GLASS, 0.0f, 5, 5, "****"},
        {DK_GLASS, 0.0f, 5, 4, "____"},      {DK_GLASS, 0.0f, 41, 0, "****"},
        {DK_PNA_GLASS, 250.0f, 0, 0, "250"}, {DK_PNA_GLASS, 0.0f, 5, 4, "____"},
        {DK_REFERENCE, 2000.0f, 0, 0, "2"},  {DK_REFERENCE, 95000.0f, 82, 0, "95"},
        {DK_REFERENCE, 0.0f, 4, 0, "____"},  {DK_REFERENCE, 0.0f, 3, 0, "****"},
        {DK_REFERENCE, 0.0f, 72, 0, "****"}, {DK_REFERENCE, 0.0f, 5, 4, "****"},
    };
    for (const Row& r : rows) {
        char buf[32];
        mdsp_readout_text(r.kind, r.value, r.status, r.input_status, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), r.text) << int(r.kind) << " " << r.value << " " << r.status;
    }
}

// Tech Service > pH Glass Resistance: row 12 redrawn every tick, ENTER
// returns to the measurement screen. A glass of 3 MOhm at 60 °C reads
// "____" (the check has no finding above 50 °C), the panel's 9999 "****".
TEST_F(MdspDiagTest, GlassReadoutByTheMenu)
{
    sim_set_input(0, SIM_RTD, static_cast<float>(pt1000(60.0)));
    sim_set_input(0, SIM_RG, 3.0f);
    hx::advance_ms(8000);
    ui_state_stack[0] = ST_MAIN;
    ui_state_stack[1] = ST_MENU_TREE;
    ui_state_depth = 2;
    EXPECT_EQ(ui_dispatch(ST_MENU_TREE, 0xD00001), -1);
    EXPECT_EQ(ui_top_state(), ST_PH_GLASS_RES);
    EXPECT_EQ(ui_key_mode, KM_ENTER_RESUME);
    EXPECT_EQ(hx::find_text(12, "A"), 0);
    EXPECT_EQ(hx::find_text(12, "pH Glass Res="), 12);
    EXPECT_EQ(hx::find_text(12, "____"), 90);
    EXPECT_EQ(hx::find_text(12, "Mohm"), 120);
    sim_set_input(0, SIM_RG, 9999.0f);
    hx::advance_ms(1000);
    EXPECT_EQ(hx::find_text(12, "****"), 90);
    hx::press(KEY_ENTER);
    hx::passes(3);
    EXPECT_EQ(ui_state_depth, 1);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
}

// The reference and pNa readouts by their menu codes.
TEST_F(MdspDiagTest, ReferenceAndPnaReadouts)
{
    ui_state_stack[0] = ST_MAIN;
    ui_state_stack[1] = ST_MENU_TREE;
    ui_state_depth = 2;
    sim_set_input(0, SIM_RR, 1.9f);  // kOhm: too low
    ui_dispatch(ST_MENU_TREE, 0xD00002);
    EXPECT_EQ(ui_top_state(), ST_PH_REF_RES);
    EXPECT_EQ(hx::find_text(12, "pH Ref Res ="), 12);
    EXPECT_EQ(hx::find_text(12, "Kohm"), 120);
    ui_state_depth = 2;
    ui_dispatch(ST_MENU_TREE, 0xD00003);
    EXPECT_EQ(ui_top_state(), ST_PNA_GLASS_RES);
    EXPECT_EQ(hx::find_text(12, "pNa Glass Res="), 12);
    EXPECT_EQ(hx::find_text(12, "Mohm"), 120);
}

// A temperature fault: the electrode kinds report no finding, so no
// electrode message or alarm is raised.
TEST_F(MdspDiagTest, TemperatureFaultIsNoFinding)
{
    channel_cfg.active_channel = 0;
    channel_cfg.sensor_type[0] = 0;
    alarm_cfg.enable[ALM_RG_DIAG] = 0;
    alarm_cfg.enable[ALM_RR_DIAG] = 0;
    sim_set_input(0, SIM_RG, 1.0f);   // too low, were the temperature valid
    sim_set_input(0, SIM_RR, 1.0f);
    chan_input[0].temperature_status.store(MS_LOW);
    for (uint8_t kind : {DK_GLASS, DK_REFERENCE, DK_PNA_GLASS}) {
        int st = -1;
        svc_diag_value(0, 0, kind, st);
        EXPECT_EQ(st, SVC_NO_FINDING) << int(kind);
    }
    mdsp_diag_run();
    EXPECT_EQ(active(), Ids{});
    EXPECT_EQ(alm_word(0), 0u);
    EXPECT_EQ(chan_alarm_bits[0], 0u);
}
