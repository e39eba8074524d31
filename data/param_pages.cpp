// The parameter-page table. The English field columns are the device's; the
// other languages' columns put each field after its label with its unit
// within the row (tests/unit/param_pages_test.cpp checks every page in every
// language against the texts). Languages: en, fr, de, it, es, pt, ru, ja.
#include "data/param_pages.h"

namespace {

constexpr uint8_t N = NPG_NO_LABEL;  // also NPG_NO_UNIT

}  // namespace

// Fields: label items, label columns, field columns per language, sign on
// the first character, decimal fields, units, max, min, lengths.
const ParamPage param_pages[NPG_PAGES] = {
    // 0 "R"n "Delay =" [3] "seconds" / "R"n "Hysteresis =" [2] "%"
    {0, {0, 1, 0, 2}, {0, 18, 0, 18},
     {{66, 96}, {66, 96}, {102, 96}, {78, 96},
      {72, 96}, {72, 96}, {84, 96}, {66, 96}},
     0, {0, 0}, {7, 8}, 99.0f, 0.0f, {3, 2}},
    // 1 "Relay State =" and the polarity / "R"n "Delay =" [3] "sec"
    {1, {N, N, 0, 1}, {0, 0, 0, 18},
     {{0, 66}, {0, 66}, {0, 102}, {0, 78},
      {0, 78}, {0, 72}, {0, 84}, {0, 66}},
     0, {0, 0}, {N, 6}, 999.0f, 0.0f, {0, 3}},
    // 2 "A:" "STC =" [±5.] "pH/@C" / "B:" "STC =" [±5.] "pH/@C"
    {2, {3, 5, 4, 5}, {0, 12, 0, 12},
     {{48, 48}, {48, 48}, {48, 48}, {48, 48},
      {48, 48}, {48, 48}, {48, 48}, {48, 48}},
     1, {1, 1}, {9, 9}, 99999.0f, 0.0f, {5, 5}},
    // 3 "IP =" [±5.] "pH" / "STC =" [±6.] "pH/@C"
    {3, {10, N, 5, N}, {0, 0, 0, 0},
     {{36, 36}, {36, 36}, {36, 36}, {36, 36},
      {36, 36}, {36, 36}, {36, 36}, {54, 54}},
     1, {1, 1}, {4, 9}, 99999.0f, 0.0f, {5, 6}},
    // 4 "CleanInterval=" [5.] "hrs" / "Clean Time =" [4] "sec"
    {4, {11, N, 12, N}, {0, 0, 0, 0},
     {{90, 78}, {90, 102}, {102, 102}, {90, 78},
      {90, 78}, {90, 78}, {96, 90}, {78, 84}},
     0, {1, 0}, {10, 6}, 999.94f, 0.0f, {5, 4}},
    // 5 "AtmPres =" [5.] unit / "ProcPres=" [5.] unit
    {5, {18, N, 19, N}, {0, 0, 0, 0},
     {{60, 60}, {84, 78}, {72, 72}, {60, 60},
      {60, 60}, {60, 60}, {66, 66}, {60, 60}},
     0, {1, 1}, {N, N}, 99999.0f, 0.0f, {5, 5}},
    // 6 "Salinity =" [5.] "g/Kg" / "RelativeHumid =" [3] "%"
    {6, {20, N, 23, N}, {0, 0, 0, 0},
     {{66, 96}, {66, 108}, {72, 96}, {66, 96},
      {66, 96}, {66, 96}, {72, 96}, {66, 96}},
     0, {1, 0}, {18, 8}, 99999.0f, 0.0f, {5, 3}},
    // 7 "Fixed" [±5.] "@C" / "Fixed" [±5.] "@C" (temperature source screen)
    {7, {6, N, 6, N}, {12, 0, 12, 0},
     {{60, 60}, {60, 60}, {60, 60}, {60, 60},
      {60, 60}, {60, 60}, {60, 60}, {60, 60}},
     1, {1, 1}, {3, 3}, 99999.0f, 0.0f, {5, 5}},
    // 8 "Enter Password" [5] / the action
    {8, {7, N, N, N}, {0, 0, 0, 0},
     {{90, 0}, {102, 0}, {108, 0}, {90, 0},
      {90, 0}, {90, 0}, {90, 0}, {90, 0}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {5, 0}},
    // 9 the action / "New Password =" [5]
    {9, {N, N, 8, N}, {0, 0, 0, 0},
     {{0, 90}, {0, 108}, {0, 102}, {0, 90},
      {0, 90}, {0, 90}, {0, 90}, {0, 90}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 10 "Re-enter password" / "New Password =" [5]
    {10, {N, N, 8, N}, {0, 0, 0, 0},
     {{0, 90}, {0, 108}, {0, 102}, {0, 90},
      {0, 90}, {0, 90}, {0, 90}, {0, 90}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 11 "Analog out"n " =" [00.0] "mA" / the same
    {11, {9, N, 9, N}, {0, 0, 0, 0},
     {{84, 84}, {84, 84}, {90, 90}, {84, 84},
      {84, 84}, {84, 84}, {102, 96}, {90, 90}},
     0, {1, 1}, {14, 14}, 22.0f, 0.0f, {4, 4}},
    // 12 - / "Enter Password" [5]
    {12, {N, N, 7, N}, {0, 0, 0, 0},
     {{0, 90}, {0, 102}, {0, 108}, {0, 90},
      {0, 90}, {0, 90}, {0, 90}, {0, 90}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 13 "SP"n type "H=" [±5.] unit / "SP"n type "L=" [±5.] unit
    {13, {13, N, 13, N}, {0, 0, 0, 0},
     {{84, 84}, {84, 84}, {90, 84}, {84, 84},
      {84, 84}, {84, 84}, {84, 84}, {84, 84}},
     1, {1, 1}, {N, N}, 99999.0f, 0.0f, {5, 5}},
    // 14 "Aout"n "min=" [±5.] unit / "Aout"n "max=" [±5.] unit
    {14, {14, 15, 14, 16}, {0, 36, 0, 36},
     {{66, 66}, {66, 66}, {66, 66}, {66, 66},
      {66, 66}, {66, 66}, {72, 72}, {78, 72}},
     1, {1, 1}, {N, N}, 99999.0f, 0.0f, {5, 5}},
    // 15 - / "Aout"n "mid=" or "max1=" [±5.] unit
    {15, {N, N, 14, N}, {0, 0, 0, 36},
     {{0, 66}, {0, 72}, {0, 72}, {0, 72},
      {0, 72}, {0, 72}, {0, 72}, {0, 72}},
     1, {0, 1}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 16 - / "SP"n type "=" [±5.] unit
    {16, {N, N, 13, N}, {0, 0, 0, 24},
     {{0, 66}, {0, 66}, {0, 66}, {0, 66},
      {0, 66}, {0, 66}, {0, 72}, {0, 78}},
     1, {0, 1}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 17 - / "SP"n type "=" [5.] "%"
    {17, {N, N, 13, N}, {0, 0, 0, 24},
     {{0, 84}, {0, 84}, {0, 84}, {0, 84},
      {0, 84}, {0, 84}, {0, 90}, {0, 84}},
     0, {0, 1}, {N, 8}, 99999.0f, 0.0f, {0, 5}},
    // 18 - / "STC RefTemp" Yes/No [±5.]
    {18, {N, N, 17, N}, {0, 0, 0, 0},
     {{0, 96}, {0, 96}, {0, 108}, {0, 96},
      {0, 96}, {0, 102}, {0, 102}, {0, 96}},
     1, {0, 1}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 19 "Name 1=" [9 characters] / "Name 2=" [9 characters]
    {19, {0, N, 1, N}, {0, 0, 0, 0},
     {{48, 48}, {48, 48}, {48, 48}, {48, 48},
      {60, 60}, {48, 48}, {48, 48}, {48, 48}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {9, 9}},
    // 20 "Service Technician" / "Enter Password" [5]
    {20, {N, N, 7, N}, {0, 0, 0, 0},
     {{0, 90}, {0, 102}, {0, 108}, {0, 90},
      {0, 90}, {0, 90}, {0, 90}, {0, 90}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {0, 5}},
    // 21 "USB Data Output" / "Output Rate" [3] "seconds" (reserved)
    {21, {2, N, 3, N}, {0, 0, 0, 0},
     {{0, 72}, {0, 48}, {0, 72}, {0, 72},
      {0, 60}, {0, 60}, {0, 78}, {0, 72}},
     0, {0, 0}, {N, 7}, 99999.0f, 1.0f, {0, 3}},
    // 22 - / "Pulse Length" [3] "sec" (PID mode screen)
    {22, {N, N, N, N}, {0, 0, 0, 0},
     {{0, 90}, {0, 96}, {0, 90}, {0, 90},
      {0, 90}, {0, 90}, {0, 90}, {0, 90}},
     0, {0, 0}, {N, 6}, 600.0f, 1.0f, {0, 3}},
    // 23 - / "Pulse Frequency" [3] "p/m" (PID mode screen)
    {23, {N, N, N, N}, {0, 0, 0, 0},
     {{0, 102}, {0, 102}, {0, 102}, {0, 102},
      {0, 102}, {0, 102}, {0, 102}, {0, 102}},
     0, {0, 0}, {N, 17}, 120.0f, 1.0f, {0, 3}},
    // 24 "SetPoint =" [±5.] unit / "Dead Band= +/-" [5.] unit
    {24, {10, N, 11, N}, {0, 0, 0, 0},
     {{66, 84}, {66, 84}, {66, 84}, {66, 84},
      {66, 84}, {66, 84}, {66, 84}, {66, 84}},
     1, {1, 1}, {N, N}, 99999.0f, -9999.0f, {5, 5}},
    // 25 "Prop Limit Low" [±5.] unit / "Prop Limit High" [±5.] unit
    {25, {12, N, 13, N}, {0, 0, 0, 0},
     {{96, 96}, {102, 96}, {102, 96}, {96, 96},
      {96, 96}, {96, 96}, {96, 96}, {96, 96}},
     1, {1, 1}, {N, N}, 99999.0f, -9999.0f, {5, 5}},
    // 26 "PropLimit Low" [±5.] unit / "PropLimitHigh" [±5.] unit
    {26, {14, N, 15, N}, {0, 0, 0, 0},
     {{84, 84}, {84, 84}, {84, 84}, {84, 84},
      {84, 84}, {84, 84}, {84, 84}, {84, 84}},
     1, {1, 1}, {N, N}, 99999.0f, -9999.0f, {5, 5}},
    // 27 - / "SP"n type (a set point that is off)
    {27, {N, N, 13, N}, {0, 0, 0, 24},
     {{0, 0}, {0, 0}, {0, 0}, {0, 0},
      {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0, {0, 0}, {N, N}, 0.0f, 0.0f, {0, 0}},
    // 28 "Date(YY-MM-DD):" [8 characters] / "Time(HH:MM:SS):" [8 characters]
    {28, {0, N, 1, N}, {0, 0, 0, 0},
     {{90, 90}, {96, 90}, {96, 90}, {96, 90},
      {96, 90}, {96, 90}, {96, 90}, {96, 90}},
     0, {0, 0}, {N, N}, 99999.0f, 0.0f, {8, 8}},
    // 29 "Time to Maint" [000.0] "d" / "Adapt Cal Timer" [3] "d"
    {29, {2, N, 3, N}, {0, 0, 0, 0},
     {{84, 96}, {84, 114}, {102, 102}, {84, 96},
      {84, 96}, {84, 96}, {84, 108}, {84, 96}},
     0, {0, 0}, {21, 21}, 999.0f, 0.0f, {5, 3}},
    // 30 "Time to Maint" [4] "d" / "Adapt Cal Timer" [3] "d"
    {30, {2, N, 3, N}, {0, 0, 0, 0},
     {{84, 96}, {84, 114}, {102, 102}, {84, 96},
      {84, 96}, {84, 96}, {84, 108}, {84, 96}},
     0, {0, 0}, {21, 21}, 999.0f, 0.0f, {4, 3}},
    // 31 [3] "Temp" [3], both on row 11 (CIP limits screen)
    {31, {N, 20, N, N}, {0, 96, 0, 0},
     {{48, 126}, {48, 126}, {48, 126}, {48, 126},
      {48, 126}, {48, 126}, {48, 126}, {48, 126}},
     0, {0, 0}, {N, N}, 254.0f, 0.0f, {3, 3}},
    // 32 [3] "Temp" [3], both on row 11 (SIP limits screen)
    {32, {N, 20, N, N}, {0, 96, 0, 0},
     {{48, 126}, {48, 126}, {48, 126}, {48, 126},
      {48, 126}, {48, 126}, {48, 126}, {48, 126}},
     0, {0, 0}, {N, N}, 254.0f, 0.0f, {3, 3}},
    // 33 [3] (autoclave limit screen)
    {33, {N, N, N, N}, {0, 0, 0, 0},
     {{90, 0}, {90, 0}, {90, 0}, {90, 0},
      {90, 0}, {90, 0}, {90, 0}, {90, 0}},
     0, {0, 0}, {N, N}, 254.0f, 0.0f, {3, 0}},
    // 34 - / "Adapt Cal Timer" [3] "d"
    {34, {N, N, 3, N}, {0, 0, 0, 0},
     {{0, 96}, {0, 114}, {0, 102}, {0, 96},
      {0, 96}, {0, 96}, {0, 108}, {0, 96}},
     0, {0, 0}, {N, 21}, 170.0f, 1.0f, {0, 3}},
    // 35 [3] (transfer ratio screen)
    {35, {N, N, N, N}, {0, 0, 0, 0},
     {{90, 0}, {90, 0}, {90, 0}, {90, 0},
      {90, 0}, {90, 0}, {90, 0}, {90, 0}},
     0, {0, 0}, {N, N}, 300.0f, 1.0f, {3, 0}},
    // 36 "R"n "Delay =" [3] "seconds" / "R"n "Hysteresis =" [±5.] unit
    {36, {0, 1, 0, 2}, {0, 18, 0, 18},
     {{66, 96}, {66, 96}, {102, 96}, {78, 96},
      {72, 96}, {72, 96}, {84, 96}, {66, 96}},
     1, {0, 1}, {7, N}, 0.0f, 0.0f, {3, 5}},
    // 37 - / "Unit =" [6 characters]
    {37, {N, N, 21, N}, {0, 0, 0, 0},
     {{0, 42}, {0, 48}, {0, 60}, {0, 42},
      {0, 42}, {0, 42}, {0, 42}, {0, 42}},
     0, {0, 0}, {N, N}, 0.0f, 0.0f, {0, 6}},
    // 38 "Temp Point =" [1] / "Concentration Point=" [1]
    {38, {22, N, 23, N}, {0, 0, 0, 0},
     {{78, 120}, {84, 126}, {78, 120}, {78, 120},
      {78, 120}, {78, 120}, {84, 120}, {78, 120}},
     0, {0, 0}, {N, N}, 0.0f, 0.0f, {1, 1}},
    // 39 "Concentration"n " =" [5.] / the same
    {39, {24, N, 24, N}, {0, 0, 0, 0},
     {{102, 102}, {102, 102}, {102, 102}, {102, 102},
      {102, 102}, {102, 102}, {102, 102}, {102, 102}},
     0, {1, 1}, {N, N}, 0.0f, 0.0f, {5, 5}},
    // 40 "Temp"n " =" [±5.] "@C" / "Cond_"c " =" [5.] prefix "S/cm"
    {40, {20, N, 25, N}, {0, 0, 0, 0},
     {{48, 78}, {48, 78}, {48, 78}, {48, 78},
      {48, 78}, {48, 78}, {54, 78}, {48, 78}},
     1, {1, 1}, {3, 20}, 0.0f, 0.0f, {5, 5}},
    // 41 "Cond_"c " =" [5.] prefix "S/cm" / the same
    {41, {25, N, 25, N}, {0, 0, 0, 0},
     {{78, 78}, {78, 78}, {84, 78}, {78, 78},
      {78, 78}, {78, 78}, {78, 78}, {84, 78}},
     0, {1, 1}, {20, 20}, 0.0f, 0.0f, {5, 5}},
};

// Opening codes. Pages whose settings groups are not part of the firmware
// have none yet; their codes are given beside them.
const uint32_t page_open_codes[NPG_PAGES] = {
    0x1025,              // 0 relay delay, hysteresis
    0x1029,              // 1 alarm relay polarity and delay
    0x1019,              // 2 pH STC of channels A and B
    0x100C,              // 3 IP, STC
    0x1008,              // 4 cleaning interval and time
    0xB00002,            // 5 Comp/pH/O2 > O2: pressures
    0x100E,              // 6 salinity, humidity (after page 5)
    0,                   // 7 fixed temperature: drawn by the temperature source screen
    0x500002,            // 8 System > Passwords
    0x1027,              // 9 new password
    0,                   // 10 repetition: shown after page 9
    0xA00007,            // 11 Diagnostics > Set Analog Outputs
    0x200020,            // 12 password of a locked menu or of the CAL key
    0xFFE,               // 13 set point high, low
    0xFFF,               // 14 output range
    0x100A,              // 15 output mid point (after page 14)
    0x1024,              // 16 set point limit
    0x1007,              // 17 set point margin
    0x1018,              // 18 STC reference temperature
    0x900003,            // 19 Display > Name
    0xC00002,            // 20 Service > Tech Service (service access code)
    0,                   // 21 reserved: nothing opens it
    0,                   // 22 pulse length: the PID mode screen
    0,                   // 23 pulse frequency: the PID mode screen
    0x1032,              // 24 PID set point, dead band
    0x1034,              // 25 PID limits
    0x1033,              // 26 PID limits, text units
    0x1041,              // 27 set point off
    0x500005,            // 28 System > Set Date&Time
    0x104C,              // 29 maintenance intervals (a pH sensor: tenths of a day)
    0x104D,              // 30 maintenance intervals (whole days)
    0,                   // 31 CIP limits: 0x600000 with the monitoring group
    0,                   // 32 SIP limits: the digital-sensor screens
    0,                   // 33 autoclave limit: the digital-sensor screens
    0x1055,              // 34 adaptive interval (an optical oxygen sensor)
    0,                   // 35 transfer ratio: the digital-sensor screens
    0x1083,              // 36 relay delay, absolute hysteresis
    0x700005,            // 37 Measurement > Concentration Table: the unit name
    0x1086,              // 38 point counts
    0x1087,              // 39 concentrations
    0x1088,              // 40 a temperature point
    0x1089,              // 41 its further conductivities
};
