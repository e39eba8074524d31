// Event codes: the one currency of the event queue. Mapped keys, timer
// events, screen results, calibration codes and menu item codes.
#pragma once
#include <cstdint>

#include "services/types.h"

// Keys (through the key-to-event table of the current key mode) and timers.
constexpr EventCode EV_OPEN_CAL = 0x01;
constexpr EventCode EV_OPEN_MENU = 0x02;
constexpr EventCode EV_OPEN_INFO = 0x03;
constexpr EventCode EV_ENTER = 0x04;
constexpr EventCode EV_UP = 0x05;
constexpr EventCode EV_DOWN = 0x06;
constexpr EventCode EV_PREV_FIELD = 0x07;
constexpr EventCode EV_NEXT_FIELD = 0x08;
constexpr EventCode EV_TICK = 0x0A;
constexpr EventCode EV_HOME = 0x0B;
constexpr EventCode EV_CAL_TICK = 0x0C;
constexpr EventCode EV_LINES_ENTER_AB = 0x0E;
constexpr EventCode EV_LINES_ENTER_CD = 0x0F;
constexpr EventCode EV_ENTER_LEAVE = 0x10;
constexpr EventCode EV_VERIFY_TICK = 0x11;
constexpr EventCode EV_TEST_KEY_MENU = 0x12;
constexpr EventCode EV_TEST_KEY_CAL = 0x13;
constexpr EventCode EV_TEST_KEY_UP = 0x14;
constexpr EventCode EV_TEST_KEY_INFO = 0x15;
constexpr EventCode EV_USB_DATA = 0x20;
constexpr EventCode EV_MAIN_ENTER = 0x21;
constexpr EventCode EV_PID_DOWN = 0x35;
constexpr EventCode EV_WAIT_DONE = 0x36;
constexpr EventCode EV_RESUME = 0x3E;
constexpr EventCode EV_PW_CONTINUE = 0x3F;
// Release after an auto-repeat (key code OR 0x40) and the auto-repeat of a
// held key (key code OR 0x80); the other keys' codes are posted unchanged.
constexpr EventCode EV_UP_RELEASE = 0x43;
constexpr EventCode EV_DOWN_RELEASE = 0x44;
constexpr EventCode EV_UP_HELD = 0x83;
constexpr EventCode EV_DOWN_HELD = 0x84;
constexpr EventCode EV_ESC = 0xAC;
constexpr EventCode EV_CAL_DONE_SAVE = 0xF1;
constexpr EventCode EV_CAL_DONE_ADJUST = 0xF6;
// EV_NONE (0xFF) is in services/types.h.

// Screen results (0xFF0 to 0x1089).
constexpr EventCode EV_SCREEN_FIRST = 0xFF0;
constexpr EventCode EV_SCREEN_LAST = 0x1089;
constexpr EventCode EV_BACK_TO_MENU = 0xFF0;
constexpr EventCode EV_POP_OLD = 0xFF1;
constexpr EventCode EV_REDRAW = 0xFF2;
constexpr EventCode EV_CAL_NOT_DONE = 0xFF3;
constexpr EventCode EV_SAVE_CHANGES = 0xFF4;
constexpr EventCode EV_BACK = 0xFF5;
constexpr EventCode EV_BACK_PAST_PROMPT = 0xFF6;
constexpr EventCode EV_POP = 0xFF8;
constexpr EventCode EV_OPT3_RELAY_HOLD = 0xFFC;
constexpr EventCode EV_OPEN_LINE_SETUP = 0xFFB;
constexpr EventCode EV_PASSWORD_OK = 0xFFD;
constexpr EventCode EV_OPT1_SP_OUT_OF_RANGE = 0x1000;
// The previous and the next option screen, shown in place by the option
// state (no rule takes them).
constexpr EventCode EV_OPT_PREV = 0x1003;
constexpr EventCode EV_OPT_NEXT = 0x1004;
constexpr EventCode EV_OPEN_COMP_COEFF = 0x1001;
constexpr EventCode EV_OPT19_RELAY_STATE = 0x1002;
constexpr EventCode EV_OPT29_AOUT_DECADES = 0x1009;
constexpr EventCode EV_OPEN_CAL_POINT = 0x1016;
constexpr EventCode EV_OPEN_CAL_TYPE = 0x1017;
// The Reset screen at its arrow, and its three "Are you sure?" screens
// ("System", meter calibration, analog calibration), shown in place by the
// option state like the previous and next screen.
constexpr EventCode EV_OPT_RESET_MENU = 0x101A;
constexpr EventCode EV_OPT_RESET_SYSTEM_Q = 0x101B;
constexpr EventCode EV_OPT_RESET_METER_Q = 0x101C;
constexpr EventCode EV_OPT_RESET_ANALOG_Q = 0x101D;
constexpr EventCode EV_OPT38_SP_TYPE = 0x1020;
constexpr EventCode EV_OPT2_SP_RELAY = 0x1023;
constexpr EventCode EV_OPT5_ERROR_DISPLAY = 0x1026;
constexpr EventCode EV_PG9_NEW_PASSWORD = 0x1027;
constexpr EventCode EV_OPT39_LOCKS_CAL_QSETUP = 0x1028;
constexpr EventCode EV_CLEAR_MESSAGES = 0x102B;
constexpr EventCode EV_RESET_SYSTEM = 0x102D;
constexpr EventCode EV_RESET_METER_CAL = 0x102E;
constexpr EventCode EV_RESET_ANALOG_CAL = 0x102F;
constexpr EventCode EV_PG26_PROP_LIMITS = 0x1033;
constexpr EventCode EV_PG25_PROP_LIMITS = 0x1034;
constexpr EventCode EV_OPEN_PID_CORNERS_1 = 0x1035;
constexpr EventCode EV_OPEN_PID_CORNERS_0 = 0x1036;
constexpr EventCode EV_PID_NOT_MANUAL = 0x103B;
constexpr EventCode EV_OPEN_BUFFER_PROMPT = 0x103D;
constexpr EventCode EV_OPEN_CAL_EDIT_SETUP = 0x1040;
constexpr EventCode EV_OPT18_USE_RELAY = 0x1042;
constexpr EventCode EV_PNP_WAIT_ANSWER = 0x1046;
constexpr EventCode EV_PNP_YES = 0x1049;
constexpr EventCode EV_PNP_NO = 0x104A;
constexpr EventCode EV_OPEN_SENSOR_CHANGE = 0x104B;
constexpr EventCode EV_OPEN_UNSTABLE_PROMPT = 0x1051;
constexpr EventCode EV_OPT69_CAL_OUT_OF_LIMIT = 0x1053;
constexpr EventCode EV_CAL_LIMIT_BACK = 0x1054;
constexpr EventCode EV_OPEN_TRANSFER = 0x1058;
constexpr EventCode EV_OPT71_SENSOR_MODEL = 0x1059;
constexpr EventCode EV_TRANSFER_BACK = 0x1060;
constexpr EventCode EV_OPT37_VIA_1061 = 0x1061;
constexpr EventCode EV_OPEN_REINSTALL = 0x1066;
constexpr EventCode EV_OPT73_CAL_INFO = 0x1069;
// The concentration table pages after the unit name: the point counts,
// the concentrations, a temperature point, its further conductivities.
constexpr EventCode EV_PG38_CONC_POINTS = 0x1086;
constexpr EventCode EV_PG39_CONC = 0x1087;
constexpr EventCode EV_PG40_CONC_TEMP = 0x1088;
constexpr EventCode EV_PG41_CONC_COND = 0x1089;
// Measurement and sensor option screens: the results they lead to, and
// the screens the option state shows in place (no rule takes those).
constexpr EventCode EV_OPEN_PH_SETUP = 0x100C;        // page 3: IP and STC
constexpr EventCode EV_OPT61_CHANNEL_SETUP = 0x102C;
constexpr EventCode EV_OPT50_STOP_RELAY = 0x1039;
constexpr EventCode EV_OPEN_MAINT_PH = 0x104C;        // page 29
constexpr EventCode EV_OPEN_MAINT = 0x104D;           // page 30
constexpr EventCode EV_OPEN_ADAPT_O2OPT = 0x1055;     // page 34
constexpr EventCode EV_OPT_SHOW_64 = 0x1070;
constexpr EventCode EV_OPT_SHOW_71 = 0x1071;

// Calibration codes: 0x100000 + channel * 0x1000 + mode * 0x100 +
// target * 0x10 + type; channel 0xFF gives the 0x1FFxxx answers.
constexpr EventCode EV_CAL_CODE_BASE = 0x100000;
constexpr EventCode CC_NONE = 0x1FFFFF;
constexpr EventCode CC_AOUT_FIRST = 0x1FF020;  // analog outputs 1 to 4
constexpr EventCode CC_AOUT_LAST = 0x1FF023;
constexpr EventCode CC_UNLOCK = 0x1FF030;
constexpr EventCode CC_SAVE_CAL_YES = 0x1FF100;
constexpr EventCode CC_SAVE_CAL_NO = 0x1FF110;
constexpr EventCode CC_RESULT_ADJUST = 0x1FF200;
constexpr EventCode CC_RESULT_CALIBRATE = 0x1FF201;
constexpr EventCode CC_RESULT_ABORT = 0x1FF202;
constexpr EventCode CC_SAVE_YES_EXIT = 0x1FF300;
constexpr EventCode CC_SAVE_YES_BACK = 0x1FF310;
constexpr EventCode CC_SAVE_NO_EXIT = 0x1FF320;

// Menu item codes: menu base + item.
constexpr EventCode EV_MENU_FIRST = 0x200000;
constexpr EventCode EV_MENU_LAST = 0xF00005;
constexpr EventCode MI_QUICK_SETUP = 0x200000;
constexpr EventCode EV_PASSWORD_PAGE = 0x200020;
constexpr EventCode MI_INFO_BASE = 0x300000;
constexpr EventCode MI_CONFIGURE_BASE = 0x400000;
constexpr EventCode MI_SYSTEM_BASE = 0x500000;
constexpr EventCode MI_SYSTEM_PASSWORDS = 0x500002;
constexpr EventCode MI_SYSTEM_LOCKOUT = 0x500003;
// The System menu's Set Date&Time item, also posted at start-up when the
// device clock was invalid.
constexpr EventCode EV_SET_CLOCK_AT_START = 0x500005;
constexpr EventCode MI_DTK_SETUP_BASE = 0x600000;
constexpr EventCode MI_MEASUREMENT_BASE = 0x700000;
constexpr EventCode EV_AOUT_HOLD_MODE = 0x800000;
constexpr EventCode EV_OPT21_ALARM = 0x800001;
constexpr EventCode MI_DISPLAY_BASE = 0x900000;
constexpr EventCode MI_DIAGNOSTICS_BASE = 0xA00000;
constexpr EventCode MI_COMP_BASE = 0xB00000;
constexpr EventCode MI_SERVICE_BASE = 0xC00000;
constexpr EventCode MI_TECH_SERVICE_BASE = 0xD00000;
constexpr EventCode MI_PID_SETUP_BASE = 0xE00000;
constexpr EventCode MI_DTK_DIAGNOSTICS_BASE = 0xF00000;
