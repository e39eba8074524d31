// The message list: raising and clearing, the four-entry history in the
// image and across a restart, the message texts, the Messages screen with
// "Clear Messages", and the alarm words behind the warning icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/message_table.h"
#include "fw_test.h"
#include "outputs/alm.h"
#include "services/ee.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/msg.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_meas.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/mdsp.h"
#include "ui/msg_screen.h"
#include "ui/ui.h"
#include "ui/ui_events.h"
#include "settings/cfg_sensor.h"

namespace {

using Ids = std::vector<uint8_t>;

class MsgTest : public FwTest {
protected:
    static void boot()
    {
        hx::boot(true);
        hx::passes(2);
        while (evq_pending())
            evq_pop();
        hx::take_posted();
    }

    static Ids history()
    {
        Ids h;
        for (uint8_t i = 0; i < msg_history_length(); ++i)
            h.push_back(msg_history_at(i));
        return h;
    }

    static Ids active()
    {
        Ids a;
        for (uint8_t i = 0; i < msg_active_count(); ++i)
            a.push_back(msg_active_at(i));
        return a;
    }

    // The stored history, its length and the active count (1960..1965).
    static Ids stored()
    {
        std::string img = hx::read_image().substr(MSG_EE_HISTORY, 6);
        return Ids(img.begin(), img.end());
    }

    static std::string text(uint8_t id)
    {
        char buf[MSG_FORMAT_BUF];
        msg_format(id, buf, sizeof buf);
        return buf;
    }

    static void open_messages()
    {
        evq_post(MI_INFO_BASE + 0);
        hx::passes(2);
        ASSERT_EQ(ui_top_state(), ST_MESSAGES);
    }

    static std::string row12_blinking()
    {
        return lcd_blink.active && lcd_blink.row == 12 ? std::string(lcd_blink.text) : std::string();
    }
};

// An operation on the lists: a raise (positive id) or a clear (negated).
struct HistoryCase {
    const char* what;
    std::vector<int> ops;
    Ids history;
    Ids active;
    Ids stored;  // 4 history bytes, length, active count
};

TEST_F(MsgTest, HistoryFollowsTheListsAndIsStored)
{
    const HistoryCase cases[] = {
        {"one raised", {3}, {3}, {3}, {3, 0, 0, 0, 1, 1}},
        {"raised twice keeps one", {3, 4, 3}, {3, 4}, {3, 4}, {3, 4, 0, 0, 2, 2}},
        {"clearing what is not active changes nothing", {3, -9}, {3}, {3}, {3, 0, 0, 0, 1, 1}},
        {"cleared ids before the active ones", {3, 4, -3}, {3, 4}, {4}, {3, 4, 0, 0, 2, 1}},
        {"two active, three cleared: the two most recent cleared", {10, 11, 12, 13, 14, -10, -11, -12},
         {11, 12, 13, 14}, {13, 14}, {11, 12, 13, 14, 4, 2}},
        {"a cleared id raised again leaves the cleared list", {3, 4, -3, -4, 3}, {4, 3}, {3}, {4, 3, 0, 0, 2, 1}},
        {"all cleared", {3, 4, -4, -3}, {4, 3}, {}, {4, 3, 0, 0, 2, 0}},
        {"four active are stored", {3, 4, 5, 6}, {3, 4, 5, 6}, {3, 4, 5, 6}, {3, 4, 5, 6, 4, 4}},
        {"six active: the last four stored", {3, 4, 5, 6, 7, 8}, {5, 6, 7, 8}, {3, 4, 5, 6, 7, 8},
         {5, 6, 7, 8, 4, 4}},
        {"back below four after five", {3, 4, 5, 6, 7, -7, -6}, {6, 3, 4, 5}, {3, 4, 5}, {6, 3, 4, 5, 4, 3}},
    };
    boot();
    for (const HistoryCase& c : cases) {
        msg_clear_all();
        for (int op : c.ops) {
            if (op > 0)
                msg_raise(static_cast<uint8_t>(op));
            else
                msg_clear(static_cast<uint8_t>(-op));
        }
        EXPECT_EQ(active(), c.active) << c.what;
        EXPECT_EQ(history(), c.history) << c.what;
        EXPECT_EQ(stored(), c.stored) << c.what;
    }
}

}  // namespace

namespace {

// What a restart over the same image recovers: the ids of the history, the
// last active-count of them active again, the others cleared.
TEST_F(MsgTest, RestartRecoversTheHistory)
{
    struct Case {
        const char* what;
        std::vector<int> ops;
        Ids history;
        Ids active;
    } cases[] = {
        // Ids no diagnosis clears on the first ticks (the calibration
        // diagnostics clear a channel's stale messages 3 to 34 once).
        {"below four active", {56, 57, 58, -56}, {56, 57, 58}, {57, 58}},
        {"four active", {56, 57, 58, 59}, {56, 57, 58, 59}, {56, 57, 58, 59}},
        {"more than four active: the newest four", {56, 57, 58, 59, 60, 150}, {58, 59, 60, 150}, {58, 59, 60, 150}},
        {"everything cleared", {56, -56}, {56}, {}},
    };
    for (const Case& c : cases) {
        boot();
        msg_clear_all();
        for (int op : c.ops) {
            if (op > 0)
                msg_raise(static_cast<uint8_t>(op));
            else
                msg_clear(static_cast<uint8_t>(-op));
        }
        boot();  // sys_init resets the lists, the settings load reads them back
        EXPECT_EQ(history(), c.history) << c.what;
        EXPECT_EQ(active(), c.active) << c.what;
        EXPECT_EQ(msg_cleared_count(), c.history.size() - c.active.size()) << c.what;
        // A cleared id raised again after the restart is active once.
        if (!c.history.empty()) {
            msg_raise(c.history.front());
            Ids a = active();
            EXPECT_EQ(std::count(a.begin(), a.end(), c.history.front()), 1) << c.what;
        }
    }
}

// Stored lengths that cannot be right are repaired at load.
TEST_F(MsgTest, BadStoredLengthsLoadAsEmpty)
{
    struct Case {
        const char* what;
        uint8_t bytes[6];
        Ids history;
        Ids active;
    } cases[] = {
        {"length above four", {3, 4, 5, 6, 5, 2}, {}, {}},
        {"active count above the length", {3, 4, 5, 6, 2, 3}, {3, 4}, {}},
        {"erased image", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}, {}},
        {"consistent", {7, 8, 9, 0, 3, 1}, {7, 8, 9}, {9}},
    };
    boot();
    for (const Case& c : cases) {
        int s = 0;
        ee_write_bytes(MSG_EE_HISTORY, c.bytes, 6, s);
        ASSERT_EQ(s, 0);
        msg_reset_all();
        msg_load_history(s);
        EXPECT_EQ(s, 0) << c.what;
        EXPECT_EQ(history(), c.history) << c.what;
        EXPECT_EQ(active(), c.active) << c.what;
        EXPECT_EQ(msg_cleared_count(), c.history.size() - c.active.size()) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(MsgTest, MessageTexts)
{
    struct Case {
        uint8_t language;
        uint8_t id;
        const char* text;
    } cases[] = {
        // The texts row 12 shows for the examples, channel A in English.
        {LANG_ENGLISH, 3, "AWarning pH slope>102%"},
        {LANG_ENGLISH, 14, "AWarning O2ZeroPt<-0.3nA"},
        {LANG_ENGLISH, 52, "A Dry Cond Sensor"},
        {LANG_ENGLISH, 187, "SP1 Over Range"},
        // No channel; channel B takes entry id - 70.
        {LANG_ENGLISH, 0, "Clear Messages"},
        {LANG_ENGLISH, 1, "No Message Available"},
        {LANG_ENGLISH, 2, "Watchdog Time-out"},
        {LANG_ENGLISH, 73, "BWarning pH slope>102%"},
        {LANG_ENGLISH, 123, "B Cond cell shorted"},
        // One text after the letter and a space: group 57 for 65 to 67, else 58.
        {LANG_ENGLISH, 65, "A Send side open"},
        {LANG_ENGLISH, 137, "B Receive side open"},
        {LANG_ENGLISH, 124, "B Disconnected"},
        {LANG_ENGLISH, 132, "B ChB Signal error"},
        {LANG_ENGLISH, 138, "B Cell deviation"},
        // Entry 69 has no text: the channel letter alone.
        {LANG_ENGLISH, 69, "A"},
        {LANG_ENGLISH, 139, "B"},
        // Channel-B ids whose entry would lie past the table show nothing.
        {LANG_ENGLISH, 156, ""},
        {LANG_ENGLISH, 179, ""},
        // The space rules of the second text.
        {LANG_ENGLISH, 37, "AWarning Zero >0.50mS/cm"},
        {LANG_ENGLISH, 38, "AWarning Zero<-0.50mS/cm"},
        {LANG_ENGLISH, 22, "AWarning O2ZeroPt<-0.5nA"},
        {LANG_ENGLISH, 51, "AError Install O2 Jumper"},
        {LANG_ENGLISH, 45, "AWarn pHRef change>3"},
        // ".3" in place of the limit.
        {LANG_ENGLISH, 46, "AWarn pHRef change<.3"},
        {LANG_ENGLISH, 50, "AWarn pHGls change<.3"},
        {LANG_GERMAN, 46, "AWarn pHRef \xC4" "nderung<0.3"},
        // A limit with decimals and no unit; a negative limit.
        {LANG_ENGLISH, 28, "AWarning O2 slope<0.65"},
        {LANG_ENGLISH, 12, "AWarning O2 slope<-90nA"},
        // Set-point alarms: the set point's digit and its type or range text.
        {LANG_ENGLISH, 180, "SP1 High"},
        {LANG_ENGLISH, 196, "SP2 %EP WFI"},
        {LANG_ENGLISH, 238, "SP6 Under Range"},
        // French leaves out "pH" of the electrode resistances.
        {LANG_FRENCH, 43, "AErreur R r\xE9" "f>150K^"},
        // German: entries 19 and 20 begin with "Warn"; too long, clipped at 24.
        {LANG_GERMAN, 19, "AWarn O2 Steilheit>-250n"},
        {LANG_GERMAN, 3, "AWarnung pH Steilheit>10"},
        // A long English text clipped at a display row.
        {LANG_ENGLISH, 144, "BError pNaGls Res >2000M"},
    };
    boot();
    channel_cfg.sensor_type[0] = 8;
    for (const Case& c : cases) {
        sys_settings.ui_language = c.language;
        EXPECT_EQ(text(c.id), c.text) << int(c.language) << " id " << int(c.id);
    }
}

TEST_F(MsgTest, LimitsThatFollowTheChannel)
{
    boot();
    sys_settings.ui_language = LANG_ENGLISH;
    // ORP offset (entries 70 to 73; channel A has ids up to entry 72): 30 /
    // -30 / 60 / -60 for a pH/ORP sensor, 80 / 120 for any other type.
    const char* ph[4] = {"BWarn ORP ZeroPt>30mV", "BWarn ORP ZeroPt<-30mV", "BError ORP ZeroPt>60mV",
                         "BError ORP ZeroPt<-60mV"};
    const char* other[3] = {"AWarn ORP ZeroPt>80mV", "AWarn ORP ZeroPt<-80mV", "AError ORP ZeroPt>120mV"};
    channel_cfg.sensor_type[0] = 8;
    channel_cfg.sensor_type[1] = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(text(static_cast<uint8_t>(140 + k)), ph[k]);
        if (k < 3) {
            EXPECT_EQ(text(static_cast<uint8_t>(70 + k)), other[k]);
        }
    }
    channel_cfg.sensor_type[1] = 7;
    EXPECT_EQ(text(143), "BError ORP ZeroPt<-120mV");
    // Zero-point limits relative to pH 7: the channel's isothermal point +
    // (limit - 7), one decimal.
    float iso = cfg_ph_isothermal_point(0);
    char want[32];
    std::snprintf(want, sizeof want, "AWarn pH ZeroPt>%.1fpH", static_cast<double>(iso + 0.5f));
    EXPECT_EQ(text(5), want);
    std::snprintf(want, sizeof want, "BError pH Zero<%.1fpH", static_cast<double>(cfg_ph_isothermal_point(1) - 2.0f));
    EXPECT_EQ(text(155), want);
}

// No id, language or buffer size writes past the buffer or a display row.
TEST_F(MsgTest, EveryTextFitsItsBuffer)
{
    boot();
    for (uint8_t lang = 0; lang < 8; ++lang) {
        sys_settings.ui_language = lang;
        for (int id = 0; id < 256; ++id) {
            for (size_t cap : {size_t{1}, size_t{8}, size_t{MSG_FORMAT_BUF}, size_t{MSG_DRAW_BUF}}) {
                char buf[40];
                std::memset(buf, 0x5A, sizeof buf);
                int n = msg_format(static_cast<uint8_t>(id), buf, cap);
                size_t limit = cap - 1 < size_t{MSG_TEXT_MAX} ? cap - 1 : size_t{MSG_TEXT_MAX};
                ASSERT_LE(static_cast<size_t>(n), limit) << int(lang) << " " << id;
                ASSERT_EQ(std::strlen(buf), static_cast<size_t>(n));
                for (size_t i = cap; i < sizeof buf; ++i)
                    ASSERT_EQ(buf[i], 0x5A) << int(lang) << " " << id << " cap " << cap;
            }
        }
    }
}

}  // namespace

namespace {

// One key on the Messages screen and what blinks afterwards; row 12 also
// shows `steady` at x 0 when the blinking field is elsewhere.
struct WalkStep {
    uint8_t key;
    int blink_row;
    int blink_x;
    const char* blinking;
    const char* steady;
};

TEST_F(MsgTest, MessagesScreenCursorAndFocus)
{
    boot();
    sys_settings.ui_language = LANG_ENGLISH;
    msg_raise(3);  // "AWarning pH slope>102%"
    msg_raise(4);  // "AWarning pH slope<90%", the newest
    open_messages();
    EXPECT_EQ(hx::find_text(11, "Messages"), 0);
    EXPECT_EQ(hx::find_text(11, "$"), 138);
    EXPECT_EQ(row12_blinking(), "AWarning pH slope<90%");
    EXPECT_EQ(ui_key_mode, KM_NAV);

    const int choice_x = 6 * 14 + 6;  // after "Clear Messages"
    const WalkStep walk[] = {
        {KEY_UP, 12, 0, "AWarning pH slope>102%", nullptr},
        {KEY_UP, 12, 0, "Clear Messages", nullptr},
        {KEY_UP, 12, 0, "AWarning pH slope<90%", nullptr},   // from h back to the newest
        {KEY_INFO, 12, 0, "Clear Messages", nullptr},         // from the newest to h
        {KEY_CAL, 12, choice_x, "No", "Clear Messages"},      // the choice
        {KEY_UP, 12, choice_x, "Yes", "Clear Messages"},
        {KEY_INFO, 12, choice_x, "No", "Clear Messages"},
        {KEY_CAL, 11, 138, "$", "Clear Messages"},            // the page arrow
        {KEY_UP, 11, 138, "$", "Clear Messages"},             // nothing to step on the arrow
        {KEY_CAL, 12, 0, "Clear Messages", nullptr},          // around to the message
        {KEY_MENU, 11, 138, "$", "Clear Messages"},           // backward: the arrow
        {KEY_MENU, 12, choice_x, "No", "Clear Messages"},     // then the choice
        {KEY_MENU, 12, 0, "Clear Messages", nullptr},
        {KEY_INFO, 12, 0, "AWarning pH slope>102%", nullptr},
        {KEY_CAL, 11, 138, "$", "AWarning pH slope>102%"},    // a message: only message and arrow
        {KEY_CAL, 12, 0, "AWarning pH slope>102%", nullptr},
        {KEY_MENU, 11, 138, "$", "AWarning pH slope>102%"},
    };
    int n = 0;
    for (const WalkStep& w : walk) {
        hx::press(w.key);
        ++n;
        ASSERT_EQ(ui_top_state(), ST_MESSAGES) << "step " << n;
        EXPECT_EQ(lcd_blink.active, 1) << "step " << n;
        EXPECT_EQ(lcd_blink.row, w.blink_row) << "step " << n;
        EXPECT_EQ(lcd_blink.x, w.blink_x) << "step " << n;
        EXPECT_STREQ(lcd_blink.text, w.blinking) << "step " << n;
        if (w.steady != nullptr) {
            EXPECT_EQ(hx::find_text(12, w.steady), 0) << "step " << n;
        }
    }
    // ENTER away from "Clear Messages" goes home and clears nothing.
    hx::press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(msg_active_count(), 2);
}

TEST_F(MsgTest, MessagesScreenRedrawsWhenTheListsChange)
{
    boot();
    sys_settings.ui_language = LANG_ENGLISH;
    msg_raise(3);
    open_messages();
    hx::press(KEY_UP);  // onto "Clear Messages"
    EXPECT_EQ(row12_blinking(), "Clear Messages");
    msg_raise(126);
    hx::advance_ms(1000);  // the tick redraws: newest first, cursor back at 0
    EXPECT_EQ(row12_blinking(), "B Maint Required");
    EXPECT_EQ(msg_cursor, 0);
    // A cleared message stays in the history, before the active ones.
    msg_clear(126);
    hx::advance_ms(1000);
    EXPECT_EQ(row12_blinking(), "AWarning pH slope>102%");
    hx::press(KEY_UP);
    EXPECT_EQ(row12_blinking(), "B Maint Required");
}

struct ClearCase {
    const char* what;
    std::vector<uint8_t> keys;  // from the newest message
    bool cleared;
};

TEST_F(MsgTest, ClearMessages)
{
    const ClearCase cases[] = {
        {"Yes on the choice", {KEY_INFO, KEY_CAL, KEY_UP, KEY_ENTER}, true},
        {"Yes, then back on the message", {KEY_INFO, KEY_CAL, KEY_UP, KEY_MENU, KEY_ENTER}, true},
        {"No", {KEY_INFO, KEY_CAL, KEY_ENTER}, false},
        {"Yes, then the arrow", {KEY_INFO, KEY_CAL, KEY_UP, KEY_CAL, KEY_ENTER}, false},
        {"Yes, then away and back: No again", {KEY_INFO, KEY_CAL, KEY_UP, KEY_MENU, KEY_UP, KEY_INFO, KEY_ENTER},
         false},
    };
    for (const ClearCase& c : cases) {
        boot();
        sys_settings.ui_language = LANG_ENGLISH;
        msg_clear_all();
        msg_raise(3);
        msg_raise(140);
        msg_clear(3);
        msg_set_alarm_bit(10, 0);
        msg_set_alarm_bit(11, 1);
        msg_set_alarm_bit(MSG_ALARM_BIT_KEPT, 1);
        open_messages();
        for (uint8_t k : c.keys)
            hx::press(k);
        hx::passes(2);
        EXPECT_EQ(ui_top_state(), ST_MAIN) << c.what;
        if (c.cleared) {
            EXPECT_EQ(msg_active_count(), 0) << c.what;
            EXPECT_EQ(msg_history_length(), 0) << c.what;
            EXPECT_EQ(stored(), (Ids{0, 0, 0, 0, 0, 0})) << c.what;
            EXPECT_EQ(chan_alarm_bits[0], 0u) << c.what;
            EXPECT_EQ(chan_alarm_bits[1], 1u << MSG_ALARM_BIT_KEPT) << c.what;
        } else {
            EXPECT_EQ(history(), (Ids{3, 140})) << c.what;
            EXPECT_EQ(active(), (Ids{140})) << c.what;
            EXPECT_EQ(chan_alarm_bits[0], 1u << 10) << c.what;
        }
    }
}

TEST_F(MsgTest, EmptyHistoryShowsNoMessageAndEnterLeaves)
{
    boot();
    sys_settings.ui_language = LANG_ENGLISH;
    msg_set_alarm_bit(10, 0);
    open_messages();
    EXPECT_EQ(row12_blinking(), "No Message Available");
    hx::press(KEY_UP);
    hx::press(KEY_INFO);
    EXPECT_EQ(row12_blinking(), "No Message Available");
    hx::press(KEY_CAL);
    EXPECT_STREQ(lcd_blink.text, "$");
    EXPECT_EQ(hx::find_text(12, "No Message Available"), 0);
    hx::press(KEY_MENU);
    EXPECT_EQ(row12_blinking(), "No Message Available");
    hx::press(KEY_ENTER);
    hx::passes(2);
    EXPECT_EQ(ui_top_state(), ST_MAIN);
    EXPECT_EQ(chan_alarm_bits[0], 1u << 10);  // nothing was cleared
}

}  // namespace

namespace {

bool icon_drawn(int channel)
{
    int page = channel == 0 ? 0 : 4;
    for (int p = page; p < page + 2; ++p)
        for (int c = 125; c < 141; ++c)
            if (lcd_frame[p * LCD_WIDTH + c] != 0)
                return true;
    return false;
}

TEST_F(MsgTest, AlarmWordsDriveTheWarningIcons)
{
    boot();
    // The first bit of a channel starts its icon blinking; the other channel
    // stays dark.
    msg_set_alarm_bit(18, 1);  // bits no diagnosis of this setup clears
    msg_set_alarm_bit(26, 1);
    EXPECT_EQ(lcd_warn_icons, 2);
    bool seen_on = false;
    bool seen_off = false;
    for (int i = 0; i < 8; ++i) {
        hx::advance_ms(250);
        seen_on = seen_on || icon_drawn(1);
        seen_off = seen_off || !icon_drawn(1);
        EXPECT_FALSE(icon_drawn(0));
    }
    EXPECT_TRUE(seen_on && seen_off);

    // Clearing one of two bits keeps it; clearing the last erases it.
    msg_clear_alarm_bit(18, 1);
    EXPECT_EQ(lcd_warn_icons, 2);
    lcd_draw_icon(1);
    msg_clear_alarm_bit(26, 1);
    EXPECT_EQ(chan_alarm_bits[1], 0u);
    EXPECT_EQ(lcd_warn_icons, 0);
    EXPECT_FALSE(icon_drawn(1));
    hx::advance_ms(2000);
    EXPECT_FALSE(icon_drawn(1));

    // Bits beyond the word and channels beyond B are refused.
    msg_set_alarm_bit(32, 0);
    msg_set_alarm_bit(3, 2);
    EXPECT_EQ(chan_alarm_bits[0], 0u);
    EXPECT_EQ(lcd_warn_icons, 0);
}

TEST_F(MsgTest, DisplayTestKeepsTheIcon)
{
    boot();
    msg_set_alarm_bit(12, 0);
    ui_state_stack[ui_state_depth++] = ST_DISPLAY_TEST;
    lcd_test_pattern();
    msg_clear_alarm_bit(12, 0);
    EXPECT_EQ(chan_alarm_bits[0], 0u);
    EXPECT_EQ(lcd_warn_icons, 1);  // not erased over the test pattern
    EXPECT_TRUE(icon_drawn(0));
    --ui_state_depth;
    msg_set_alarm_bit(12, 0);
    msg_clear_alarm_bit(12, 0);
    EXPECT_EQ(lcd_warn_icons, 0);
    EXPECT_FALSE(icon_drawn(0));
}

// A reset of the lists clears alarm bits 0 to 24 except bit 6, and nothing
// above 24.
TEST_F(MsgTest, ResetKeepsBitSixAndTheHighBits)
{
    boot();
    msg_raise(3);
    msg_raise(200);
    for (uint8_t bit : {0, 6, 24, 25, 31})
        msg_set_alarm_bit(bit, 0);
    msg_set_alarm_bit(6, 1);
    msg_reset_all();
    EXPECT_EQ(msg_active_count(), 0);
    EXPECT_EQ(msg_history_length(), 0);
    EXPECT_EQ(chan_alarm_bits[0], (1u << 6) | (1u << 25) | (1u << 31));
    EXPECT_EQ(chan_alarm_bits[1], 1u << 6);
    EXPECT_EQ(lcd_warn_icons, 3);
    // Nothing written: the stored history still holds both ids.
    EXPECT_EQ(stored(), (Ids{3, 200, 0, 0, 2, 2}));
}

}  // namespace

namespace {

// The factory defaults (also on the first start) and a changed SI-units mode
// empty the lists and the stored history.
TEST_F(MsgTest, FactoryDefaultsAndSiUnitsChangeClearTheMessages)
{
    boot();  // the first start on an erased image writes the empty history
    EXPECT_EQ(stored(), (Ids{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(msg_history_length(), 0);

    msg_raise(3);
    msg_raise(4);
    cfg_begin_edit();
    cfg_si_units_edit = cfg_si_units_edit == 0 ? 1 : 0;
    int s = 0;
    cfg_commit_all(s, 1);
    EXPECT_EQ(msg_active_count(), 0);
    EXPECT_EQ(msg_history_length(), 0);
    EXPECT_EQ(stored(), (Ids{0, 0, 0, 0, 0, 0}));

    msg_raise(5);
    msg_set_alarm_bit(3, 0);
    cfg_reset_system(s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(msg_active_count(), 0);
    EXPECT_EQ(stored(), (Ids{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(chan_alarm_bits[0], 0u);
}

}  // namespace

namespace {

// The measurement screen's refresh checks the inductive cell's stored zero
// (shown x 1e6) against +-500.01 on channel A.
TEST_F(MsgTest, CondZeroCheckOnTheMeasurementScreen)
{
    struct Case {
        float zero;
        Ids active;
    } cases[] = {
        {600.0f, {37}},
        {-600.0f, {38}},  // the high warning is cleared first
        {500.0f, {}},
        {-500.0f, {}},
        {501.0f, {37}},
        {0.0f, {}},
    };
    boot();
    ASSERT_EQ(channel_cfg.sensor_type[0], 8);
    ASSERT_EQ(channel_cfg.active_channel, 0);
    for (const Case& c : cases) {
        int s = 0;
        svc_put_float(0, SID_OFFSET_PLAIN, c.zero, CQ_CELL_IND, s);
        ASSERT_EQ(s, 0);
        hx::advance_ms(1000);
        EXPECT_EQ(active(), c.active) << c.zero;
    }
    // Another sensor type on channel A is not checked.
    int s = 0;
    svc_put_float(0, SID_OFFSET_PLAIN, 600.0f, CQ_CELL_IND, s);
    channel_cfg.sensor_type[0] = 1;
    hx::advance_ms(2000);
    EXPECT_EQ(msg_active_count(), 0);
    // Channel B's ids are 70 higher.
    svc_put_float(1, SID_OFFSET_PLAIN, -600.0f, CQ_CELL_IND, s);
    mdsp_cond_zero_check(1);
    EXPECT_EQ(active(), (Ids{108}));
}

}  // namespace

namespace {

// The optical oxygen sensor's status messages: an enabled ("Yes", 0)
// condition of the alarm setup's edit copy raises its message and sets its
// diagnostic alarm bit (word 1) and channel B's alarm bit.
TEST_F(MsgTest, OpticalSensorMessages)
{
    struct Case {
        uint8_t signal, shaft, hardware;  // enables of conditions 9, 8, 10
        Ids active;
        uint32_t alarm_word;
        uint32_t chan_word;
    } cases[] = {
        {0, 0, 0, {0x84, 0x83, 0x85}, (1u << 9) | (1u << 8) | (1u << 10), (1u << 22) | (1u << 21) | (1u << 23)},
        {1, 0, 1, {0x83}, 1u << 8, 1u << 21},
        {0, 1, 1, {0x84}, 1u << 9, 1u << 22},
        {1, 1, 1, {}, 0, 0},
    };
    boot();
    for (const Case& c : cases) {
        msg_clear_all();
        alm_clear_all();
        msg_raise(0x86);
        msg_set_alarm_bit(24, 1);
        alarm_cfg_edit.enable[ALM_SIGNAL_ERROR] = c.signal;
        alarm_cfg_edit.enable[ALM_SHAFT_ERROR] = c.shaft;
        alarm_cfg_edit.enable[ALM_HARDWARE_ERROR] = c.hardware;
        msg_optical_update();
        EXPECT_EQ(active(), c.active) << int(c.signal) << int(c.shaft) << int(c.hardware);
        EXPECT_EQ(alm_word(1), c.alarm_word);
        EXPECT_EQ(chan_alarm_bits[1], c.chan_word);  // bit 24 ("ChB Change spot") cleared
        EXPECT_EQ(lcd_warn_icons & 2, c.chan_word != 0 ? 2 : 0);
    }
    // A condition no longer enabled is cleared by the next update.
    alarm_cfg_edit.enable[ALM_SHAFT_ERROR] = 0;
    msg_optical_update();
    alarm_cfg_edit.enable[ALM_SHAFT_ERROR] = 1;
    msg_optical_update();
    EXPECT_EQ(msg_active_count(), 0);
    EXPECT_EQ(history(), (Ids{0x86, 0x83}));  // both cleared, the newest last

    alarm_cfg_edit.enable[ALM_HARDWARE_ERROR] = 0;
    msg_optical_update();
    msg_optical_clear();
    EXPECT_EQ(msg_active_count(), 0);
    EXPECT_EQ(alm_word(1), 0u);
    EXPECT_EQ(chan_alarm_bits[1], 0u);
}

// The measurement screen clears them unless channel B holds the optical
// sensor it is configured for and is the active channel.
TEST_F(MsgTest, MeasurementScreenClearsTheOpticalMessages)
{
    uint8_t& detected = cfg_detected_type[1];
    detected = 7;
    boot();
    struct Case {
        uint8_t configured_b, detected_b, active_channel;
        bool kept;
    } cases[] = {
        {7, 7, 1, true},
        {7, 7, 0, false},
        {7, 255, 1, false},
        {0, 7, 1, false},
    };
    for (const Case& c : cases) {
        alarm_cfg_edit.enable[ALM_SIGNAL_ERROR] = 0;
        msg_optical_update();
        channel_cfg.sensor_type[1] = c.configured_b;
        channel_cfg.active_channel = c.active_channel;
        hx::prompts_idle();
        detected = c.detected_b;
        hx::advance_ms(1000);
        msg_clear(125);  // "Change Sensor" of the sensor that is not the configured one
        EXPECT_EQ(msg_active_count() == 1, c.kept) << int(c.configured_b) << int(c.detected_b);
        EXPECT_EQ(alm_word(1) != 0, c.kept);
        msg_optical_clear();
    }
}

}  // namespace
