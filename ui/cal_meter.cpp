// Meter Cal Factors screen. The page index lives in the calibration flow's
// prompt focus byte, which no calibration uses while this screen is shown.
#include "ui/cal_meter.h"

#include <cstring>

#include "services/fmt.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "settings/cfg_system.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"
#include "ui/ui_events.h"

namespace {

constexpr uint8_t CAL_METER_PAGE_T = 9;   // the RTD page's constants
constexpr uint8_t CAL_METER_PAGES = 4;    // R1, R2, R3, T
constexpr int CAL_METER_WIDTH = 6;
constexpr uint8_t CAL_METER_IDX_R = 100;  // gain, offset of a range
constexpr uint8_t CAL_METER_IDX_T = 106;  // RTD a, b, c

void cal_meter_clear()
{
    lcd_fill_bottom_rows(0);
    lcd_blink.active = 0;
}

}  // namespace

void cal_meter_value_text(float v, char* buf, int cap)
{
    if (cap < CAL_METER_WIDTH + 2)
        return;
    if (v > -0.0001f && v < 0.0f)
        v = 0.0f;
    float t = static_cast<float>(v + 0.5f);
    if (!(t < 1000000.0f) || t - 1.0f <= -100000.0f) {
        std::memset(buf, '*', CAL_METER_WIDTH);
        buf[CAL_METER_WIDTH] = 0;
        return;
    }
    int decimals = t >= 10000.0f ? 0 : fmt_decimals_for_width(v, 4);
    char text[FMT_BUF_LEN];
    int n = fmt_number(v, 255, decimals, 0, text, sizeof text);
    if (n < 0)
        n = 0;
    if (n > cap - 2)
        n = cap - 2;
    std::memcpy(buf, text, static_cast<size_t>(n));
    if (n < CAL_METER_WIDTH)
        buf[n++] = '.';
    buf[n] = 0;
}

float cal_meter_constant(uint8_t n, uint8_t k, uint8_t channel)
{
    int status = 0;
    if (n >= 1 && n <= 3 && k <= 1)
        return svc_meter_cal_display(channel, static_cast<uint8_t>(CAL_METER_IDX_R + k), static_cast<uint8_t>(n - 1),
                                     status);
    if (n == CAL_METER_PAGE_T && k <= 2)
        return svc_meter_cal_display(channel, static_cast<uint8_t>(CAL_METER_IDX_T + k), 0, status);
    return 0.0f;
}

void cal_draw_meter_value(int row, int x, uint8_t n, uint8_t k, uint8_t channel)
{
    char buf[FMT_BUF_LEN];
    cal_meter_value_text(cal_meter_constant(n, k, channel), buf, sizeof buf);
    lcd_draw_text(row, x, buf);
}

void cal_meter_page_r(uint8_t n)
{
    uint8_t lang = cfg_language();
    cal_meter_clear();
    lcd_draw_ui_text(11, 0, 60, 0, lang);   // "A"
    lcd_draw_ui_text(11, 12, 5, n, lang);   // "R1", "R2", "R3"
    lcd_draw_ui_text(11, 30, 90, 6, lang);  // "M="
    cal_draw_meter_value(11, 42, n, 0, 0);
    lcd_draw_ui_text(11, 84, 90, 7, lang);  // "A="
    cal_draw_meter_value(11, 96, n, 1, 0);
}

void cal_meter_page_t(uint8_t channel)
{
    uint8_t lang = cfg_language();
    uint8_t ch = channel <= 1 ? channel : 0;
    cal_meter_clear();
    for (int row : {11, 12}) {
        lcd_draw_ui_text(row, 0, 60, ch, lang);  // "A"
        lcd_draw_ui_text(row, 12, 5, 9, lang);   // "T"
    }
    lcd_draw_ui_text(11, 30, 51, 0, lang);  // "a"
    lcd_draw_text(11, 36, "=");
    cal_draw_meter_value(11, 42, CAL_METER_PAGE_T, 0, ch);
    lcd_draw_ui_text(11, 84, 51, 1, lang);  // "b"
    lcd_draw_text(11, 90, "=");
    cal_draw_meter_value(11, 96, CAL_METER_PAGE_T, 1, ch);
    lcd_draw_ui_text(12, 30, 51, 2, lang);  // "c"
    lcd_draw_text(12, 36, "=");
    cal_draw_meter_value(12, 42, CAL_METER_PAGE_T, 2, ch);
}

void cal_meter_factors_enter()
{
    cal_meter_page_r(1);
    cal_prompt_focus = 0;
}

int32_t cal_meter_factors_key(EventCode event)
{
    if (event != EV_ENTER)
        return -1;
    if (cal_prompt_focus >= CAL_METER_PAGES - 1) {
        cal_prompt_focus = 0;
        return static_cast<int32_t>(EV_HOME);
    }
    cal_prompt_focus += 1;
    if (cal_prompt_focus < CAL_METER_PAGES - 1)
        cal_meter_page_r(static_cast<uint8_t>(cal_prompt_focus + 1));
    else
        cal_meter_page_t(0);
    return -1;
}
