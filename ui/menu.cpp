// MENU and INFO menus: the cursor over the node tables, the skip rules that
// hide items which do not apply to the sensors in use, the memo of the last
// item per menu, the locks, and the two-line text of the current item.
#include "ui/menu.h"

#include <cstring>

#include "data/menu_tables.h"
#include "dsensor/svc_dtk.h"
#include "hw/sim_input.h"
#include "outputs/pid.h"
#include "services/key.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"
#include "settings/cfg.h"
#include "settings/cfg_system.h"
#include "settings/chcfg.h"
#include "ui/ui.h"
#include "ui/ui_events.h"

uint8_t menu_last_id = 0;
uint8_t menu_changes_pending = 0;

namespace {

constexpr int32_t MENU_STAY = -1;
constexpr uint8_t MENU_TITLE_GROUP = 41;
constexpr uint8_t MENU_COMP_TEXT_GROUP = 17;  // "Resistivity", "pH", "O2"
constexpr uint8_t MENU_PID_MODE_GROUP = 67;   // "Auto", "Manual"
constexpr uint8_t MENU_DIAGNOSTICS_GROUP = 14;
constexpr uint8_t MENU_DTK_DIAGNOSTICS_GROUP = 20;
constexpr uint8_t MENU_ARROW_ROW = 0;         // lcd_draw_scroll_arrow: row 12
constexpr int MENU_TITLE_ROW = 11;
constexpr int MENU_ITEM_ROW = 12;
constexpr int MENU_TEXT_X = 0;
constexpr uint8_t MENU_NO_SENSOR = 255;

constexpr uint32_t MENU_SERVICE_ACCESS_PAGE = 0xC00002;
constexpr uint8_t MENU_ITEM_PID_AM = 0;
constexpr uint8_t MENU_ITEM_COMP = 2;          // Measurement > "Comp/pH/O2"
constexpr uint8_t MENU_ITEM_TECH_SERVICE = 2;  // Service > "Tech Service"

// Pixel column of the "PID A/M" value per language.
constexpr uint8_t menu_pid_value_x[8] = {48, 24, 24, 24, 24, 48, 72, 96};

// Sensor types the skip rules name.
enum : uint8_t {
    MENU_PH = 0, MENU_COND2 = 1, MENU_COND4 = 2, MENU_O2_HI = 3, MENU_O2_LO = 4,
    MENU_O2_OPT = 7, MENU_COND_IND = 8, MENU_PH_ALT = 9, MENU_PH_PNA = 13, MENU_UNSUPPORTED = 14,
};

struct MenuCursor {
    uint8_t node;
    uint8_t item;
    uint8_t focus;
};

// Title and item line, rebuilt for every draw; sized for the longest text.
struct MenuText {
    char title[TXT_BUF_LEN];
    char line[TXT_BUF_LEN];
};

MenuCursor menu_cur{MN_MAIN, 0, MENU_FOCUS_ITEM};
uint8_t menu_memo[MENU_NODES];
MenuText menu_text;

// What the skip rules look at, read once per key.
struct MenuContext {
    uint8_t b;       // channel B's detected sensor type
    bool mis;        // channel B's sensor does not match its configuration
    uint8_t ach;     // the active channel
    uint8_t eac;     // the edited active channel
    uint8_t wt;      // the edited sensor type of the edited active channel
    uint8_t f;       // channel B's optical-oxygen variant byte
    uint8_t type_a;  // channel A's configured sensor type
};

uint8_t menu_detected_type(uint8_t channel)
{
    return svc_detected_type(channel);
}

// While channel B is in use: its detected sensor differs from the
// configured one in model (only for the types 0 to 7 but 6), in type (when
// one is detected at all), or is of an unsupported model. The settings take
// this check over when they keep the detected identity themselves.
bool menu_dtk_mismatch(uint8_t detected)
{
    if (channel_cfg.active_channel != CH_B)
        return false;
    if (detected == MENU_UNSUPPORTED)
        return true;
    if (detected != MENU_NO_SENSOR && detected != channel_cfg.sensor_type[CH_B])
        return true;
    if (detected <= 7 && detected != 6) {
        uint32_t model = svc_detected_model(CH_B);
        if (model != sensor_model_id[CH_B])
            return true;
    }
    return false;
}

// The sensor detected on the channel is a pH/ORP sensor.
bool menu_is_ph_sensor(uint8_t channel)
{
    return menu_detected_type(channel) == MENU_PH;
}

MenuContext menu_context()
{
    MenuContext c;
    c.b = menu_detected_type(CH_B);
    c.mis = menu_dtk_mismatch(c.b);
    c.ach = channel_cfg.active_channel;
    c.eac = channel_edit.active_channel;
    c.wt = channel_edit.sensor_type[c.eac & 1];
    c.f = sim_input.o2opt_variant[CH_B][1].load();  // the second variant byte
    c.type_a = channel_cfg.sensor_type[CH_A];
    return c;
}

bool menu_is_cond(uint8_t type)
{
    return type == MENU_COND2 || type == MENU_COND4 || type == MENU_COND_IND;
}

bool menu_is_cond_cell(uint8_t type)
{
    return type == MENU_COND2 || type == MENU_COND4;
}

uint32_t menu_group()
{
    return menu_item_groups[menu_cur.node].text_group;
}

uint8_t menu_kind(uint8_t node, uint8_t item)
{
    return item < MENU_MAX_ITEMS ? menu_nodes[node].kinds[item] : MENU_END;
}

uint8_t menu_text_id(uint32_t value)
{
    return static_cast<uint8_t>(value > 0xFF ? 0xFF : value);
}

void menu_copy_text(uint32_t group, uint8_t item, char* out)
{
    txt_copy(txt_offset(menu_text_id(group), item, cfg_language()), out);
}

// Title item in group 41 of a menu whose items are text group g.
uint8_t menu_title_item(uint32_t g)
{
    if (g <= 16)
        return static_cast<uint8_t>(g - 7);
    if (g <= 19)
        return static_cast<uint8_t>(g - 8);
    return static_cast<uint8_t>(g - 9);
}

// "PID A/M" carries the mode of the PID edit copy as its value field.
bool menu_on_pid_am()
{
    return menu_cur.node == MN_PID_SETUP && menu_cur.item == MENU_ITEM_PID_AM;
}

uint8_t menu_pid_char()
{
    uint8_t lang = cfg_language();
    return static_cast<uint8_t>(menu_pid_value_x[lang < 8 ? lang : 0] / 6);
}

void menu_build()
{
    std::memset(&menu_text, 0, sizeof menu_text);
    uint32_t g = menu_group();
    if (g == MENU_NO_GROUP)
        return;
    menu_copy_text(g, menu_cur.item, menu_text.line);

    if (menu_on_pid_am()) {
        // The mode replaces the line from the language's value column on.
        int at = menu_pid_char();
        for (int k = static_cast<int>(std::strlen(menu_text.line)); k < at; ++k)
            menu_text.line[k] = ' ';
        char mode[TXT_BUF_LEN];
        menu_copy_text(MENU_PID_MODE_GROUP, pid_edit.control_mode == PID_AUTO ? 0 : 1, mode);
        size_t room = sizeof menu_text.line - 1 - static_cast<size_t>(at);
        size_t n = std::strlen(mode);
        std::memcpy(menu_text.line + at, mode, n < room ? n : room);
        menu_text.line[at + (n < room ? n : room)] = 0;
    }

    if (menu_cur.node == MN_MEASUREMENT && menu_cur.item == MENU_ITEM_COMP) {
        uint8_t wt = channel_edit.sensor_type[channel_edit.active_channel & 1];
        if (menu_is_cond(wt))
            menu_memo[MN_COMP_PH_O2] = 0;
        else if (wt == MENU_PH || wt == MENU_PH_PNA)
            menu_memo[MN_COMP_PH_O2] = 1;
        else if (wt == MENU_O2_HI || wt == MENU_O2_LO || wt == MENU_O2_OPT)
            menu_memo[MN_COMP_PH_O2] = 2;
        menu_copy_text(MENU_COMP_TEXT_GROUP, menu_memo[MN_COMP_PH_O2], menu_text.line);
    }

    menu_copy_text(MENU_TITLE_GROUP, menu_title_item(g), menu_text.title);
}

void menu_show()
{
    lcd_fill_bottom_rows(0);
    lcd_draw_text(MENU_TITLE_ROW, MENU_TEXT_X, menu_text.title);
    switch (menu_cur.focus) {
    case MENU_FOCUS_VALUE: {
        lcd_draw_text(MENU_ITEM_ROW, MENU_TEXT_X, menu_text.line);
        uint8_t at = menu_pid_char();
        if (std::strlen(menu_text.line) > at)
            lcd_draw_text_blinking(MENU_ITEM_ROW, at * 6, menu_text.line + at);
        lcd_draw_scroll_arrow(MENU_ARROW_ROW, 0);
        break;
    }
    case MENU_FOCUS_ARROW:
        lcd_draw_text(MENU_ITEM_ROW, MENU_TEXT_X, menu_text.line);
        lcd_draw_scroll_arrow(MENU_ARROW_ROW, 1);
        break;
    default:
        lcd_draw_text_blinking(MENU_ITEM_ROW, MENU_TEXT_X, menu_text.line);
        lcd_draw_scroll_arrow(MENU_ARROW_ROW, 0);
        break;
    }
}

// The range of items UP and INFO step through.
struct MenuRange {
    int first;
    int last;
};

MenuRange menu_range(const MenuContext& c)
{
    MenuRange r{0, menu_last_item()};
    if (c.eac == CH_B && menu_is_cond_cell(c.b)) {
        if (menu_cur.node == MN_DTK_SETUP) {
            r.first = 1;
            r.last -= 3;
        } else if (menu_cur.node == MN_DISPLAY) {
            r.last -= 1;
        }
    }
    if (r.last < r.first)
        r.last = r.first;
    return r;
}

// The INFO tree hides the digital-sensor items when channel B is not in
// use or its sensor is missing, unsupported or mismatched.
bool menu_info_hides_dtk(const MenuContext& c)
{
    return c.b > 13 || c.mis || c.ach == CH_A;
}

// The Tech Service items 1 to 3 by the sensor they concern.
bool menu_tech_skips(int i, const MenuContext& c)
{
    bool b_in_use = c.ach == CH_B && c.b < MENU_UNSUPPORTED;
    switch (i) {
    case 1:  // "pH Glass Resistance"
        return (b_in_use && c.b != MENU_PH && c.b != MENU_PH_PNA)
            || (c.ach == CH_A && c.type_a != MENU_PH && c.type_a != MENU_PH_ALT);
    case 2:  // "pH Reference Resistance"
        return (b_in_use && c.b != MENU_PH) || (c.ach == CH_A && c.type_a != MENU_PH);
    case 3:  // "pNa Glass Resistance"
        return (b_in_use && c.b != MENU_PH_PNA) || c.ach == CH_A;
    default:
        return false;
    }
}

// DTK Diagnostics items that do not apply: the autoclave count of an
// optical sensor, and the items the digital-sensor menu flags switch off.
bool menu_dtk_diag_skips(int i, const MenuContext& c)
{
    if (c.f == 0 && c.b == MENU_O2_OPT && i == 3)
        return true;
    return i >= 0 && i < 6 && dtk_menu_flags[i] == 0;
}

void menu_step_up(const MenuContext& c)
{
    MenuRange r = menu_range(c);
    uint8_t n = menu_cur.node;
    int i = menu_cur.item;

    if (n == MN_INFO && menu_info_hides_dtk(c)) {
        if (i == 0 || i == 2)
            i += 1;
        if (c.ach == CH_B && i == 1)
            i = 3;
    }
    if (n == MN_DIAGNOSTICS && c.b == MENU_O2_OPT && i == 8 && c.mis)
        i += 1;
    if (n == MN_MEASUREMENT && c.b == MENU_O2_OPT && i == 2 && c.mis)
        i += 1;
    if (n == MN_MEASUREMENT && i == 4 && !menu_is_cond(c.wt))
        i = 5;

    if (i >= r.last) {
        i = r.first;
    } else {
        i += 1;
        if (n == MN_DTK_SETUP && i == 3 && c.f == 0 && c.b == MENU_O2_OPT && c.ach == CH_B)
            i += 1;
        if (n == MN_MEASUREMENT && i == 3 && (c.b != MENU_O2_OPT || c.ach != CH_B))
            i += 1;
        if (n == MN_TECH_SERVICE) {
            for (int k = 1; k <= 3; ++k)
                if (i == k && menu_tech_skips(k, c))
                    i += 1;
        }
        if (c.eac == CH_B) {
            if (n == MN_CONFIGURE && i == 4 && (c.b >= MENU_UNSUPPORTED || c.mis))
                i += 1;
            if (n == MN_MEASUREMENT && i == 1)
                i = 2;
            if (n == MN_DTK_DIAGNOSTICS)
                while (i < r.last && menu_dtk_diag_skips(i, c))
                    i += 1;
            if (n == MN_DTK_SETUP && i == 5 && !menu_is_ph_sensor(c.ach))
                i = r.first;
        } else {
            if (n == MN_CONFIGURE && i == 4)
                i = 5;
            if (n == MN_DISPLAY && i == 4)
                i = 0;
        }
    }
    if (i > r.last || i < 0)
        i = r.first;
    menu_cur.item = static_cast<uint8_t>(i);
    menu_draw();
}

void menu_step_down(const MenuContext& c)
{
    MenuRange r = menu_range(c);
    uint8_t n = menu_cur.node;
    int i = menu_cur.item;

    if (n == MN_INFO && menu_info_hides_dtk(c)) {
        if (i == 2 || i == 4)
            i -= 1;
        if (c.ach == CH_B && i == 3)
            i = 1;
    }
    if (n == MN_DIAGNOSTICS && c.b == MENU_O2_OPT && i == 0 && c.mis)
        i = r.last;
    if (n == MN_MEASUREMENT && c.b == MENU_O2_OPT && i == 4 && c.mis)
        i -= 1;

    if (i > r.first) {
        i -= 1;
        if (n == MN_MEASUREMENT && i == 3 && (c.b != MENU_O2_OPT || c.ach != CH_B))
            i -= 1;
        if (n == MN_DTK_SETUP && i == 3 && c.f == 0 && c.b == MENU_O2_OPT && c.ach == CH_B)
            i -= 1;
        if (n == MN_TECH_SERVICE) {
            for (int k = 3; k >= 1; --k)
                if (i == k && menu_tech_skips(k, c))
                    i -= 1;
        }
        if (c.eac == CH_B) {
            if (n == MN_CONFIGURE && i == 4 && (c.b >= MENU_UNSUPPORTED || c.mis))
                i -= 1;
            if (n == MN_MEASUREMENT && i == 1)
                i = 0;
            if (n == MN_DTK_DIAGNOSTICS)
                while (i != 0 && menu_dtk_diag_skips(i, c))
                    i -= 1;
        } else {
            if (n == MN_CONFIGURE && i == 4)
                i = 3;
        }
    } else {
        i = r.last;
        if (n == MN_DISPLAY && c.eac == CH_A)
            i = r.last - 1;
        if (n == MN_MEASUREMENT && !menu_is_cond(c.wt))
            i -= 1;
        if (n == MN_DTK_SETUP && i == 5 && c.ach == CH_B && !menu_is_ph_sensor(c.ach))
            i -= 1;
    }
    if (i > r.last || i < r.first)
        i = r.first;
    menu_cur.item = static_cast<uint8_t>(i);
    menu_draw();
}

// What the current item does on ENTER, or after a password was accepted
// for it: the code to post, or -1 when the menu changed or nothing applies.
int32_t menu_item_action(bool after_password)
{
    uint8_t n = menu_cur.node;
    uint8_t i = menu_cur.item;
    uint8_t kind = menu_kind(n, i);
    uint32_t base = menu_item_groups[n].event_base;

    if (n == MN_PID_SETUP && i == MENU_ITEM_PID_AM)
        return static_cast<int32_t>(EV_SAVE_CHANGES);
    if (kind == MENU_LEAF) {
        if (base == MENU_NO_BASE)
            return MENU_STAY;
        uint32_t code = base + i;
        bool information = after_password
            ? code == MI_DIAGNOSTICS_BASE
            : (base == MI_INFO_BASE || base == MI_DIAGNOSTICS_BASE || base == MI_TECH_SERVICE_BASE
               || base == MI_DTK_DIAGNOSTICS_BASE);
        if (!information)
            menu_changes_pending = 1;
        return static_cast<int32_t>(code);
    }
    if (kind == MN_COMP_PH_O2) {
        // The compensation screens edit settings like any other leaf.
        menu_changes_pending = 1;
        return static_cast<int32_t>(MI_COMP_BASE + menu_memo[MN_COMP_PH_O2]);
    }
    if (kind == MENU_END || kind >= MENU_NODES)
        return MENU_STAY;
    if (!after_password) {
        if (n == MN_SERVICE && i == MENU_ITEM_TECH_SERVICE)
            return static_cast<int32_t>(MENU_SERVICE_ACCESS_PAGE);
        if (menu_submenu_needs_pw())
            return static_cast<int32_t>(EV_PASSWORD_PAGE);
    }
    menu_open(kind);
    return MENU_STAY;
}

int32_t menu_enter()
{
    int32_t r = MENU_STAY;
    if (menu_cur.focus == MENU_FOCUS_ARROW) {
        uint8_t parent = menu_nodes[menu_cur.node].parent;
        if (parent == MN_ROOT || parent >= MENU_NODES) {
            r = static_cast<int32_t>(menu_changes_pending ? EV_SAVE_CHANGES : EV_HOME);
        } else {
            menu_cur.node = parent;
            menu_cur.item = menu_memo[parent];
            menu_cur.focus = MENU_FOCUS_ITEM;
            menu_draw();
        }
    } else {
        menu_memo[menu_cur.node] = menu_cur.item;
        r = menu_item_action(false);
    }
    menu_last_id = menu_cur.node;
    return r;
}

void menu_move_focus(bool forward)
{
    if (menu_on_pid_am())
        menu_cur.focus = static_cast<uint8_t>((menu_cur.focus + (forward ? 1 : 2)) % 3);
    else
        menu_cur.focus = menu_cur.focus == MENU_FOCUS_ARROW ? MENU_FOCUS_ITEM : MENU_FOCUS_ARROW;
    menu_draw();
}

void menu_step(bool up)
{
    if (menu_cur.focus == MENU_FOCUS_ARROW)
        return;
    if (menu_cur.focus == MENU_FOCUS_VALUE && menu_on_pid_am()) {
        pid_edit.control_mode = pid_edit.control_mode == PID_AUTO ? PID_MANUAL : PID_AUTO;
        menu_draw();
        return;
    }
    MenuContext c = menu_context();
    if (up)
        menu_step_up(c);
    else
        menu_step_down(c);
}

}  // namespace

void menu_open(uint8_t node)
{
    if (node >= MENU_NODES)
        return;
    menu_cur.node = node;
    bool cell_on_b = menu_is_cond_cell(menu_detected_type(CH_B));
    menu_cur.item = (node == MN_DTK_SETUP && cell_on_b) ? 1 : 0;
    menu_cur.focus = MENU_FOCUS_ITEM;
    menu_draw();
}

void menu_draw()
{
    menu_build();
    menu_show();
    ui_key_mode = KM_NAV;
    if (menu_cur.node != MN_MEASUREMENT && menu_cur.node != MN_COMP_PH_O2)
        menu_memo[MN_COMP_PH_O2] = 0;
}

int32_t menu_key(EventCode event)
{
    switch (event) {
    case EV_ENTER:
        return menu_enter();
    case EV_PW_CONTINUE: {
        int32_t r = menu_item_action(true);
        menu_last_id = menu_cur.node;
        return r;
    }
    case EV_RESUME:
        menu_cur.item = menu_memo[menu_cur.node];
        if (menu_cur.focus != MENU_FOCUS_VALUE || !menu_on_pid_am())
            menu_cur.focus = MENU_FOCUS_ITEM;
        menu_draw();
        return MENU_STAY;
    case EV_PREV_FIELD:
    case EV_NEXT_FIELD:
        menu_move_focus(event == EV_NEXT_FIELD);
        return MENU_STAY;
    case EV_UP:
    case EV_UP_HELD:
        menu_step(true);
        return MENU_STAY;
    case EV_DOWN:
    case EV_DOWN_HELD:
        menu_step(false);
        return MENU_STAY;
    default:
        return MENU_STAY;
    }
}

uint8_t menu_last_item()
{
    uint32_t g = menu_group();
    int n = txt_group_size(g);
    int last = n > 0 ? n - 1 : 0;
    if (g == MENU_DIAGNOSTICS_GROUP
        && !(menu_detected_type(CH_B) == MENU_O2_OPT && channel_cfg.active_channel == CH_B))
        last -= 1;  // "O2 Optical" only for an optical sensor on channel B in use
    if (g == MENU_DTK_DIAGNOSTICS_GROUP)
        last -= 2;  // the group's last two texts are no items
    if (last >= MENU_MAX_ITEMS)
        last = MENU_MAX_ITEMS - 1;
    return static_cast<uint8_t>(last < 0 ? 0 : last);
}

bool menu_lock_free(uint8_t position)
{
    return position < MENU_LOCKS && sys_settings.menu_lock_flags[position] == 0
        && sys_settings.lockout_enabled == 0;
}

bool menu_item_needs_pw(uint8_t position)
{
    return position < MENU_LOCKS && (sys_settings.menu_lock_flags[position] == 1 || menu_lock_free(position));
}

bool menu_submenu_needs_pw()
{
    switch (menu_kind(menu_cur.node, menu_cur.item)) {
    case MN_CONFIGURE:
        return menu_item_needs_pw(MENU_LOCK_CONFIGURE);
    case MN_SYSTEM:
        return menu_item_needs_pw(MENU_LOCK_SYSTEM);
    case MN_PID_SETUP:
        return menu_item_needs_pw(MENU_LOCK_PID_SETUP);
    case MN_SERVICE:
        return menu_item_needs_pw(MENU_LOCK_SERVICE);
    default:
        return false;
    }
}

uint8_t menu_node()
{
    return menu_cur.node;
}

uint8_t menu_item()
{
    return menu_cur.item;
}

uint8_t menu_focus()
{
    return menu_cur.focus;
}
