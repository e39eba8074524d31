// The measurement screen's marks and PID line: in a digital-input hold "H"
// and the channel letter take turns (with blanks between) at x 0 of the held
// channel's row only; the rows of a cleaning, a calibration hold and a line
// fed by either channel; the PID output line with its direction word for a
// pH input.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "outputs/cln.h"
#include "outputs/pid.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/mdsp_marks.h"

namespace {

class MdspMarksTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(3);
        sys_settings.ui_language = LANG_ENGLISH;
    }
};

// What column 0 of a text row shows: "H", "A", "B", " " or "?".
std::string mark(int row)
{
    for (const char* t : {"H", "A", "B", " "}) {
        uint8_t saved[LCD_WIDTH];
        std::memcpy(saved, lcd_frame, LCD_WIDTH);
        lcd_clear_rect(0, 0, 6);
        lcd_draw_text(0, 0, t);
        bool same = std::memcmp(lcd_frame, lcd_frame + row * LCD_WIDTH, 6) == 0;
        std::memcpy(lcd_frame, saved, LCD_WIDTH);
        if (same)
            return t;
    }
    return "?";
}

}  // namespace

// Digital input 1 at its hold level holds channel A: row 1 alternates the
// hold mark and channel A's letter, with blanks between; row 5 never shows
// the hold mark.
TEST_F(MdspMarksTest, DigitalInputHoldBlinksOnTheHeldRowOnly)
{
    sys_settings.din_hold_level[0] = 1;  // "High"
    sim_input.din[0].store(1);
    std::string seen;
    std::set<std::string> row5;
    for (int i = 0; i < 200; ++i) {  // 4 s
        hx::passes(1);
        std::string m = mark(1);
        if (seen.empty() || seen.back() != m[0])
            seen += m;
        row5.insert(mark(5));
    }
    // From the first blink on: blank, letter, blank, mark, ...
    size_t from = seen.find(' ');
    ASSERT_NE(from, std::string::npos) << seen;
    EXPECT_EQ(seen.substr(from, 8), " A H A H") << seen;
    EXPECT_EQ(row5.count("H"), 0u);
    EXPECT_EQ(row5.count(" "), 0u) << "row 5 does not blink";

    // The hold ends: no more blanks on row 1.
    sim_input.din[0].store(0);
    hx::advance_ms(1500);
    std::set<std::string> after;
    for (int i = 0; i < 100; ++i) {
        hx::passes(1);
        after.insert(mark(1));
    }
    EXPECT_EQ(after, (std::set<std::string>{"A"}));
}

// Where the marks go: a cleaning on both rows, a calibration hold on its
// channel's row; the channel mark of a line fed by either channel is "H".
TEST_F(MdspMarksTest, RowsOfTheHoldMarks)
{
    struct Row {
        const char* what;
        uint8_t cleaning, cal_hold;
        uint32_t code;
        bool row1, row5;
    } rows[] = {
        {"cleaning", 1, 0, 0x100000, true, true},
        {"calibration of channel A", 0, 1, 0x100000, true, false},
        {"calibration of channel B", 0, 1, 0x101000, false, true},
        {"nothing held", 0, 0, 0x100000, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clean_cycle_active = r.cleaning;
        cal_hold_active = r.cal_hold;
        cal_code = r.code;
        lcd_draw_text(1, 0, "?");
        lcd_draw_text(5, 0, "?");
        mdsp_blink_hold(0);
        EXPECT_EQ(mark(1), r.row1 ? "H" : "?");
        EXPECT_EQ(mark(5), r.row5 ? "H" : "?");
        mdsp_blink_hold(1);
        EXPECT_EQ(mark(1), r.row1 ? " " : "?");
        EXPECT_EQ(mark(5), r.row5 ? " " : "?");
    }
    clean_cycle_active = 1;
    DisplayConfig& d = channel_cfg.display_cfg;
    d.line_channel[d.line_slot[0]] = 0;
    d.line_channel[d.line_slot[1]] = CH_ANY;
    mdsp_blink_chan(0);
    EXPECT_EQ(mark(1), "A");
    EXPECT_EQ(mark(5), "H");
    clean_cycle_active = 0;
    cal_hold_active = 0;
}

// "Auto Ctrl Out" or "Man Ctrl Out", |output| with one decimal (none from
// 100 on) and "%"; for a pH input line "acid" or "base" 12 columns after the
// "%" (6 fewer in Spanish and Portuguese), nothing with one side.
TEST_F(MdspMarksTest, PidOutputLine)
{
    mdsp_pid_out_line(0, -12.34f);
    EXPECT_EQ(hx::row_text(12), "Auto Ctrl Out 12.3%");
    mdsp_pid_out_line(1, 100.0f);
    EXPECT_EQ(hx::row_text(12), "Man Ctrl Out 100%");
    mdsp_pid_out_line(1, 99.94f);
    EXPECT_EQ(hx::row_text(12), "Man Ctrl Out 99.9%");
    mdsp_pid_out_line(1, -99.96f);
    EXPECT_EQ(hx::row_text(12), "Man Ctrl Out 100%");

    // A pH input with both sides: the word by the sign of the output.
    pid_config.input_line = 0;
    channel_cfg.display_cfg.line_param[0] = 14;
    pid_active.output_kind = PID_RELAYS;
    pid_active.relay[0] = 0;
    pid_active.relay[1] = 1;
    pid_active.control_mode = PID_AUTO;
    pid_output = 0.5f;
    mdsp_pid_out_line(0, 50.0f);
    EXPECT_EQ(hx::row_text(12), "Auto Ctrl Out 50.0% base");
    pid_output = -0.5f;
    mdsp_pid_out_line(0, -50.0f);
    EXPECT_EQ(hx::row_text(12), "Auto Ctrl Out 50.0% acid");
    for (uint8_t lang : {LANG_SPANISH, LANG_PORTUGUESE}) {
        sys_settings.ui_language = lang;
        mdsp_pid_out_line(0, -50.0f);
        char label[TXT_BUF_LEN], word[TXT_BUF_LEN];
        txt_copy(txt_offset(38, 9, lang), label);
        txt_copy(txt_offset(69, 0, lang), word);
        int pct = 6 * (static_cast<int>(std::strlen(label)) + 1 + 4);
        EXPECT_EQ(hx::find_text(12, "%"), pct) << int(lang);
        EXPECT_EQ(hx::find_text(12, word), pct + 6) << int(lang);
    }
    sys_settings.ui_language = LANG_ENGLISH;
    pid_active.relay[1] = PID_RELAY_NONE;  // one side: no direction
    mdsp_pid_out_line(0, 50.0f);
    EXPECT_EQ(hx::row_text(12), "Auto Ctrl Out 50.0%");
    // Another quantity on the input line: no word.
    pid_active.relay[1] = 1;
    channel_cfg.display_cfg.line_param[0] = 2;
    mdsp_pid_out_line(0, 50.0f);
    EXPECT_EQ(hx::row_text(12), "Auto Ctrl Out 50.0%");
}
