// Types shared by every firmware module.
#pragma once
#include <cstdint>

// Channel ids: 0 channel A (analog front end), 1 channel B (digital sensor),
// 2 a line fed by either channel, 255 none.
enum : uint8_t { CH_A = 0, CH_B = 1, CH_ANY = 2, CH_NONE = 255 };

// Measured-value statuses.
enum : uint8_t { MS_VALID = 0, MS_HIGH = 3, MS_LOW = 4 };

struct DateTime {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t weekday;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

struct Complex {
    float re;
    float im;
};

// ParamCode of a measurement line that shows nothing.
constexpr uint8_t PARAM_NONE = 75;

// Event codes are 32-bit; 0xFF means none.
using EventCode = uint32_t;
constexpr EventCode EV_NONE = 0xFF;
