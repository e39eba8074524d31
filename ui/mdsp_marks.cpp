// PID output line and the hold and channel marks. The 500 ms blink work
// alternates the marks while the outputs are held.
#include "ui/mdsp_marks.h"

#include <cmath>

#include "outputs/cln.h"
#include "outputs/pid.h"
#include "services/fmt.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg_sensor.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"

namespace {

constexpr uint8_t PARAM_PH = 14;
constexpr uint8_t LANG_SPANISH = 4;
constexpr uint8_t LANG_PORTUGUESE = 5;
constexpr uint8_t PID_STATE_NONE = 2;   // no direction to show
constexpr int MARK_ROW[2] = {1, 5};     // letter rows of lines a and b

// The rows (bit 0 row 1, bit 1 row 5) that carry a hold mark.
uint8_t mdsp_held_rows()
{
    uint8_t rows = 0;
    if (clean_cycle_active)
        rows |= 3;
    int din = cfg_din_hold_request(channel_cfg.active_channel);
    if (din == 1)
        rows |= 1;
    else if (din == 2)
        rows |= 2;
    if (cal_hold_active) {
        uint32_t ch = (cal_code >> 12) & 0xF;
        if (ch <= 1)
            rows |= static_cast<uint8_t>(1u << ch);
    }
    if (cfg_dtk_mismatch(CH_B))
        rows |= 2;
    return rows;
}

}  // namespace

void mdsp_pid_out_line(uint8_t mode, float percent)
{
    uint8_t lang = cfg_language();
    lcd_clear_rect(12, 0, LCD_WIDTH);
    int n = lcd_draw_ui_text(12, 0, 38, mode == 0 ? 9 : 10, lang) + 1;  // "Auto Ctrl Out", "Man Ctrl Out"
    float a = std::fabs(percent);
    int decimals = a + 0.05f >= 100.0f ? 0 : 1;
    int len = lcd_draw_number(12, 6 * n, a, 255, decimals, 0);
    int pct_x = 6 * (n + len);
    lcd_draw_text(12, pct_x, "%");
    uint8_t line = pid_config.input_line;
    if (line >= PID_LINE_NONE || channel_cfg.display_cfg.line_param[line] != PARAM_PH)
        return;
    uint8_t state = pid_output_state();
    if (state == PID_STATE_NONE)
        return;
    int x = pct_x + 12 - ((lang == LANG_SPANISH || lang == LANG_PORTUGUESE) ? 6 : 0);
    lcd_draw_ui_text(12, x, 69, state == 0 ? 0 : 1, lang);  // "acid", "base"
}

bool mdsp_mark_held(int line)
{
    return line >= 0 && line < 2 && cfg_hold_active() && ((mdsp_held_rows() >> line) & 1u);
}

void mdsp_blink_hold(uint8_t blank)
{
    uint8_t rows = mdsp_held_rows();
    for (int i = 0; i < 2; ++i)
        if (rows & (1u << i))
            lcd_draw_text(MARK_ROW[i], 0, blank ? " " : "H");
}

void mdsp_blink_chan(uint8_t blank)
{
    uint8_t rows = mdsp_held_rows();
    const DisplayConfig& d = channel_cfg.display_cfg;
    for (int i = 0; i < 2; ++i) {
        if (!(rows & (1u << i)))
            continue;
        if (blank) {
            lcd_draw_text(MARK_ROW[i], 0, " ");
            continue;
        }
        uint8_t slot = d.line_slot[i] < LINE_COUNT ? d.line_slot[i] : static_cast<uint8_t>(i);
        uint8_t ch = d.line_channel[slot];
        if (ch <= 1)
            lcd_draw_ui_text(MARK_ROW[i], 0, 60, ch, cfg_language());  // "A", "B"
        else
            lcd_draw_text(MARK_ROW[i], 0, ch == CH_ANY ? "H" : " ");
    }
}
