#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fw_test.h"
#include "settings/cfg.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "device/sys.h"
#include "services/tmr.h"
#include "services/rtc.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "ui/ui.h"

namespace {

// The codes posted since the last call; the queue itself is emptied too.
std::vector<EventCode> drain()
{
    while (evq_pending())
        evq_pop();
    return hx::take_posted();
}

class SysTest : public FwTest {};

}  // namespace

TEST_F(SysTest, StartScreenShowsModelAndVersionCentred)
{
    hx::set_clock(true);
    sys_init();
    EXPECT_EQ(hx::find_text(11, "K720 Type 1 Cond Ind"), (24 - 20) * 3);
    EXPECT_EQ(hx::find_text(12, "V_1.2.00"), (24 - 8) * 3);
    EXPECT_EQ(hx::read_image().size(), EE_SIZE);
    EXPECT_EQ(ui_state_depth, 0);
    EXPECT_EQ(ui_key_mode, KM_MAIN);
    EXPECT_EQ(cal_diag_type_changed[0], 1);
    EXPECT_EQ(cal_diag_type_changed[1], 1);
}

TEST_F(SysTest, StartTimersAndInactivity)
{
    hx::set_clock(true);
    sys_init();
    struct Expect { uint8_t id; uint32_t period; } expect[] = {
        {TMR_20MS, 1}, {TMR_100MS, 5}, {TMR_TICK, 50}, {TMR_BLINK, 25}, {TMR_KEYS, 1}, {TMR_INACTIVITY, 240},
    };
    for (const Expect& e : expect) {
        TimerSlot s = tmr_slot(e.id);
        EXPECT_EQ(s.running, 1) << int(e.id);
        EXPECT_EQ(s.auto_reload, 1) << int(e.id);
        EXPECT_EQ(s.period, e.period) << int(e.id);
    }
    EXPECT_EQ(tmr_slot(TMR_KEYS).callback, key_scan);
}

TEST_F(SysTest, ValidClockPutsTheMeasurementScreenOnTheStack)
{
    hx::boot(true);
    EXPECT_EQ(clock_unset, 0);
    EXPECT_EQ(ui_state_depth, 1);
    EXPECT_EQ(ui_state_stack[0], ST_MAIN);
    std::vector<EventCode> ev = drain();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), 0x0Bu);
}

TEST_F(SysTest, InvalidClockOpensTheDatePageOverAnEmptyStack)
{
    hx::boot(false);
    EXPECT_EQ(clock_unset, 1);
    EXPECT_EQ(clock_edit.year, 2008);
    EXPECT_EQ(clock_edit.month, 1);
    EXPECT_EQ(clock_edit.day, 1);
    EXPECT_EQ(ui_state_depth, 0);
    EXPECT_EQ(ui_top_state(), ST_MAIN);  // an empty stack never reads index -1
    EXPECT_EQ(tmr_slot(TMR_BLINK).callback, lcd_blink_tick);
    EXPECT_EQ(tmr_slot(TMR_BLINK).in_tick, 1);
    std::vector<EventCode> ev = drain();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), 0x500005u);
}

TEST_F(SysTest, TickBeforeReturnWhenBothExpire)
{
    hx::boot(true);
    drain();
    tmr_start_ticks(TMR_RETURN, 0, false);  // expires at the next prescaler underflow
    tmr_start_ms(TMR_TICK, 0, false);       // one-shot: reports until taken
    for (int i = 0; i < 50; ++i)
        tmr_tick();
    lcd_fill_text_rows(0xFF);
    sys_periodic();
    std::vector<EventCode> ev = drain();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0], 0x0Au);
    EXPECT_EQ(ev[1], 0x0Bu);
    EXPECT_FALSE(tmr_take_expired(TMR_RETURN));  // stopped
    EXPECT_EQ(lcd_frame[0], 0);                  // the return clears the display
}

TEST_F(SysTest, RefreshTimersRepostAndRestart)
{
    hx::boot(true);
    drain();
    tmr_start_ticks(TMR_CAL_REFRESH, 0, false);
    tmr_start_ticks(TMR_VERIFY, 0, false);
    for (int i = 0; i < 50; ++i)
        tmr_tick();
    sys_periodic();
    std::vector<EventCode> ev = drain();
    EXPECT_NE(std::find(ev.begin(), ev.end(), 0x0Cu), ev.end());
    EXPECT_NE(std::find(ev.begin(), ev.end(), 0x11u), ev.end());
    EXPECT_TRUE(tmr_is_running(TMR_CAL_REFRESH));
    EXPECT_EQ(tmr_slot(TMR_CAL_REFRESH).period, 1u);
    EXPECT_EQ(tmr_slot(TMR_VERIFY).auto_reload, 0);
}

TEST_F(SysTest, OneSecondTickEverySecond)
{
    hx::boot(true);
    drain();
    int ticks = 0;
    for (int i = 0; i < 250; ++i) {  // 5 s of passes
        hx::passes(1);
        for (EventCode e : drain())
            ticks += (e == 0x0A) ? 1 : 0;
    }
    // Expiries at 1 s (during the settling second, taken by the first pass),
    // then at 2, 3, 4, 5 and 6 s.
    EXPECT_EQ(ticks, 6);
}

TEST_F(SysTest, BusyWaitEndsOnThe101stPass)
{
    hx::boot(true);
    drain();
    ui_busy = 1;
    ui_busy_passes = 0;
    int done_at = -1;
    for (int pass = 1; pass <= 120; ++pass) {
        hx::passes(1);
        for (EventCode e : drain())
            if (e == 0x36) {
                EXPECT_EQ(done_at, -1) << "posted twice";
                done_at = pass;
            }
    }
    EXPECT_EQ(done_at, 101);
    EXPECT_EQ(ui_busy, 0);
}

TEST_F(SysTest, InactivityPostsHomeEvery240sAndKeysRestartIt)
{
    hx::boot(true);
    drain();
    auto homes_in = [](uint32_t seconds) {
        int n = 0;
        for (uint32_t s = 0; s < seconds; ++s) {
            for (int i = 0; i < 50; ++i) {
                hx::passes(1);
                for (EventCode e : drain())
                    n += (e == 0x0B) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_EQ(homes_in(235), 0);
    hx::press(KEY_UP);
    drain();
    EXPECT_EQ(homes_in(230), 0);  // the key restarted the 240 s
    EXPECT_EQ(homes_in(15), 1);
    EXPECT_EQ(homes_in(240), 1);  // it reloads
}

TEST_F(SysTest, KeyTakenByThePassIsMappedByKeyMode)
{
    hx::boot(true);
    drain();
    ui_key_mode = KM_NAV;
    hx::press(KEY_ENTER);
    std::vector<EventCode> ev = drain();
    EXPECT_NE(std::find(ev.begin(), ev.end(), 0x04u), ev.end());
}

TEST_F(SysTest, BlinkWorkTogglesTheFieldUnlessTheDisplayTestIsOnTop)
{
    hx::boot(true);
    lcd_draw_text_blinking(5, 0, "5");
    uint8_t shown[6];
    std::memcpy(shown, lcd_frame + 5 * LCD_WIDTH, 6);
    lcd_blink_tick_flag.store(1);
    sys_periodic();  // phase 1 -> 0: the text
    EXPECT_EQ(std::memcmp(lcd_frame + 5 * LCD_WIDTH, shown, 6), 0);
    lcd_blink_tick_flag.store(1);
    sys_periodic();  // phase 0 -> 1: blank with the cursor bar
    EXPECT_EQ(lcd_frame[5 * LCD_WIDTH + 1], 0x40);
    EXPECT_EQ(lcd_blink_tick_flag.load(), 0u);

    ui_state_stack[1] = ST_DISPLAY_TEST;
    ui_state_depth = 2;
    lcd_blink_tick_flag.store(1);
    sys_periodic();
    EXPECT_EQ(lcd_frame[5 * LCD_WIDTH + 1], 0x40);  // no blinking
}

TEST_F(SysTest, FirstStartWritesTheDefaultsAndShowsNoError)
{
    hx::set_clock(true);
    sys_init();
    std::string img = hx::read_image();
    ASSERT_EQ(img.size(), EE_SIZE);
    EXPECT_EQ(img.substr(2, 2), "QV");
    EXPECT_EQ(img.substr(6, 2), "SC");
    EXPECT_EQ(img.substr(1288, 8), std::string("\x00\x00\x00\x00\x01\x0C\x4B\x4B", 8));
    EXPECT_EQ(img.substr(1664, 2), std::string("\x08\x00", 2));
    EXPECT_EQ(img[4], '\x01');  // SI units off
    EXPECT_FALSE(hx::row_has_text(12, "EEPROM Error!"));
    EXPECT_TRUE(hx::row_has_text(12, "V_1.2.00"));

    // A second start finds everything in place and changes nothing.
    sys_init();
    EXPECT_EQ(hx::read_image(), img);
}

namespace {

std::string file_bytes(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void put_image(const std::string& bytes)
{
    std::ofstream f(EE_FILE_NAME, std::ios::binary | std::ios::trunc);
    f << bytes;
}

const std::string aside0 = std::string(EE_FILE_NAME) + ".damaged";
const std::string aside1 = aside0 + ".1";

// After the settling second and post-init, a few seconds of passes: the
// measurement screen is on top and drawn, the start texts are gone.
void expect_measurement_screen()
{
    hx::ticks_only_ms(1000);
    sys_post_init();
    hx::advance_ms(3000);
    EXPECT_EQ(ui_state_depth, 1);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(hx::find_text(1, "A"), 0);  // line 1's channel letter
    EXPECT_FALSE(hx::row_has_text(12, "EEPROM Error!"));
    EXPECT_FALSE(hx::row_has_text(11, "K720 Type 1 Cond Ind"));
}

// The error on row 12 at x 0, with nothing of the version text beside it.
void expect_eeprom_error()
{
    EXPECT_EQ(hx::find_text(12, "EEPROM Error!"), 0);
    for (int c = 13 * 6; c < LCD_WIDTH; ++c)
        EXPECT_EQ(lcd_frame[12 * LCD_WIDTH + c], 0) << c;
}

}  // namespace

// An image file too short to be one (an empty file from a full disk, a failed
// copy) is kept beside a fresh image; the device shows the error and starts
// on its factory settings.
TEST_F(SysTest, ShortImageIsKeptAsideAndTheDeviceStartsOnDefaults)
{
    std::string signed_part(1300, '\xFF');  // cut short: signatures, no settings
    signed_part.replace(2, 2, "QV");
    signed_part.replace(6, 2, "SC");
    for (const std::string& old : {std::string(), std::string(100, '\x01'), signed_part}) {
        put_image(old);
        hx::set_clock(true);
        sys_init();
        expect_eeprom_error();
        EXPECT_EQ(file_bytes(aside0), old) << old.size();
        std::string img = hx::read_image();
        ASSERT_EQ(img.size(), EE_SIZE);
        EXPECT_EQ(img.substr(2, 2), "QV");  // the defaults were written
        EXPECT_EQ(img.substr(6, 2), "SC");
        EXPECT_EQ(img.substr(1664, 2), std::string("\x08\x00", 2));
        expect_measurement_screen();
        std::filesystem::remove(aside0);
    }
}

// Cut short while running: the accesses past its end are refused, the device
// runs on from what it loaded, and the next start keeps the short file.
TEST_F(SysTest, ImageCutShortWhileRunningIsKeptAsideAtTheNextStart)
{
    put_image("");  // an earlier damaged start
    hx::boot(true);
    std::filesystem::resize_file(EE_FILE_NAME, 100);
    cfg_begin_edit();
    int st = 0;
    cfg_commit_all(st, 1);
    EXPECT_EQ(st, EE_IO_ERROR);
    hx::advance_ms(3000);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(hx::find_text(1, "A"), 0);
    std::string cut = hx::read_image();
    ASSERT_EQ(cut.size(), 100u);  // never grown

    sys_init();
    expect_eeprom_error();
    EXPECT_EQ(file_bytes(aside0), "");  // the earlier one is kept
    EXPECT_EQ(file_bytes(aside1), cut);
    EXPECT_EQ(hx::read_image().size(), EE_SIZE);
    expect_measurement_screen();
}

// No usable file (a folder of that name): the store, the host's read of the
// channel configuration included, works on an image in memory; the device
// runs on its defaults and nothing reaches the disk.
TEST_F(SysTest, FolderOfTheImagesNameRunsOnAnImageInMemory)
{
    std::filesystem::create_directory(EE_FILE_NAME);
    hx::set_clock(true);
    sys_init();
    EXPECT_TRUE(ee_in_memory());
    expect_eeprom_error();  // the image could not be read
    int st = -1;
    chcfg_load(st);  // the host's start-up read
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(channel_cfg.sensor_type[0], SENSOR_COND_IND);
    cfg_begin_edit();
    cfg_commit_all(st, 1);
    EXPECT_EQ(st, EE_OK);
    expect_measurement_screen();
    EXPECT_TRUE(std::filesystem::is_empty(EE_FILE_NAME));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

// A read-only image is read into memory: its settings load, the host reads
// them, and changes live until the end of the run without being written.
TEST_F(SysTest, ReadOnlyImageLoadsItsSettingsAndIsNeverWritten)
{
    hx::set_clock(true);
    sys_init();
    int st = -1;
    ee_write_u32(CHCFG_EE_SERIAL + 4, 4242, st);
    ASSERT_EQ(st, EE_OK);
    std::string img = hx::read_image();
    chmod(EE_FILE_NAME, 0444);
    {
        Unprivileged u(dir_, 0777);
        ASSERT_TRUE(u.ok());
        channel_cfg.sensor_serial[1] = 0;
        sys_init();
        EXPECT_TRUE(ee_in_memory());
        EXPECT_TRUE(hx::row_has_text(12, "V_1.2.00"));  // no error: the image was read
        chcfg_load(st);
        EXPECT_EQ(st, EE_OK);
        EXPECT_EQ(channel_cfg.sensor_serial[1], 4242u);
        cfg_begin_edit();
        cfg_commit_all(st, 1);
        EXPECT_EQ(st, EE_OK);
        expect_measurement_screen();
    }
    EXPECT_EQ(hx::read_image(), img);
}
