#include "harness.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "measure/acq.h"
#include "hw/afe.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/rtc.h"
#include "device/sys.h"
#include "services/tmr.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "ui/pnp.h"

namespace hx {
namespace {

uint64_t sim_ms = 0;
// Milliseconds into the current 20 ms and 1000 ms periods (no division per step).
uint32_t ms_in_20 = 0;
uint32_t ms_in_1000 = 0;
std::vector<uint32_t> posted;

void record_post(EventCode code)
{
    posted.push_back(code);
}

// One 5 ms step of the device's tick thread (front end every 5 ms, software
// timers every 20 ms, digital channel every 1000 ms), then the main pass.
void step_5ms(bool with_passes)
{
    sim_ms += 5;
    ms_in_20 += 5;
    ms_in_1000 += 5;
    afe_tick_5ms();
    bool at_20 = ms_in_20 == 20;
    if (at_20) {
        ms_in_20 = 0;
        tmr_tick();
    }
    if (ms_in_1000 == 1000) {
        ms_in_1000 = 0;
        acq_tick_1s();
    }
    if (with_passes && at_20)
        sys_main_pass();
}

}  // namespace

uint64_t now_ms()
{
    return sim_ms;
}

void set_clock(bool valid)
{
    if (valid)
        rtc_image_write(RtcImage{2026, 12, 18, 6, 10, 0, 0});
    else
        rtc_image_write(RtcImage{});
}

std::vector<uint32_t> take_posted()
{
    std::vector<uint32_t> out;
    out.swap(posted);
    return out;
}

void prompts_idle()
{
    pnp_pending[0] = pnp_pending[1] = 0;
    pnp_redraw = 0;
    pnp_state = pnp_shown = PNP_IDLE;
    tmr_stop(TMR_PNP_PROMPT);
}

void boot(bool valid_clock)
{
    evq_set_observer(record_post);
    set_clock(valid_clock);
    sys_init();
    ticks_only_ms(1000);
    sys_post_init();
}

void detect_configured_sensor(uint8_t channel)
{
    cfg_set_detected_type(channel, channel_cfg.sensor_type[channel]);
    cfg_set_detected_model(channel, sensor_model_id[channel]);
}

void ticks_only_ms(uint32_t ms)
{
    for (uint32_t t = 0; t < ms; t += 5)
        step_5ms(false);
}

void advance_ms(uint32_t ms)
{
    for (uint32_t t = 0; t < ms; t += 5)
        step_5ms(true);
}

void passes(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        // Align to the next 20 ms boundary, where a pass runs.
        do
            step_5ms(true);
        while (ms_in_20 != 0);
    }
}

void key_down(uint8_t key)
{
    key_press(key);
}

void key_up()
{
    key_set_current(KEY_NONE);
}

void press(uint8_t key, uint32_t hold_ms)
{
    key_down(key);
    advance_ms(hold_ms);
    key_up();
    advance_ms(60);
}

bool pixel(int x, int y)
{
    if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_PAGES * 8)
        return false;
    return (lcd_frame[(y / 8) * LCD_WIDTH + x] >> (y % 8)) & 1;
}

std::string frame_art(int first_page, int last_page)
{
    std::string out;
    for (int y = first_page * 8; y < (last_page + 1) * 8; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x)
            out += pixel(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

std::string band_art(int band)
{
    std::string art = frame_art(4 * band, 4 * band + 3), out;
    for (int row = 0; row < 32; ++row)
        out += art.substr(static_cast<size_t>(row) * (LCD_WIDTH + 1) + 24, 80) + "\n";
    return out;
}

int find_text(int row, const std::string& text)
{
    if (row < 0 || row >= LCD_PAGES || text.empty())
        return -1;
    uint8_t cols[LCD_WIDTH * 2];
    int n = 0;
    for (unsigned char c : text) {
        if (n + 6 > static_cast<int>(sizeof cols))
            break;
        std::memcpy(cols + n, lcd_glyph(c), 6);
        n += 6;
    }
    const uint8_t* page = lcd_frame + row * LCD_WIDTH;
    for (int x = 0; x + n <= LCD_WIDTH; ++x)
        if (std::memcmp(page + x, cols, static_cast<size_t>(n)) == 0)
            return x;
    return -1;
}

bool row_has_text(int row, const std::string& text)
{
    return find_text(row, text) >= 0;
}

std::string row_text(int row)
{
    std::string out;
    if (row < 0 || row >= LCD_PAGES)
        return out;
    const uint8_t* page = lcd_frame + row * LCD_WIDTH;
    for (int x = 0; x + 6 <= LCD_WIDTH; x += 6) {
        char found = '?';
        for (int c = 0x20; c < 0x7F; ++c) {
            if (std::memcmp(page + x, lcd_glyph(static_cast<uint8_t>(c)), 6) == 0) {
                found = static_cast<char>(c);
                break;
            }
        }
        out += found;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string read_image()
{
    std::ifstream f("Halyx_EEPROM_Inductive_Cond_Simulator", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace hx
