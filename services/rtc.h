// Device clock (kept equal to the host's PC clock) and digital inputs.
#pragma once
#include <atomic>
#include <cstdint>
#include "services/types.h"

// The host's clock record; weekday 1 Sunday to 7 Saturday.
struct RtcImage {
    int32_t year;
    uint8_t month;
    uint8_t day;
    uint8_t weekday;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

// Raised by rtc_set; the host copies the image into its PC clock and clears it.
extern std::atomic<uint32_t> rtc_apply_to_pc;

// The record is read and written whole under a lock.
RtcImage rtc_image_read();
void rtc_image_write(const RtcImage& image);

bool rtc_validate(const DateTime& date);
bool rtc_get(DateTime& date);
bool rtc_set(const DateTime& date);
DateTime rtc_default_date();

struct PortDesc {
    uint32_t port;
    uint32_t pin;
};
uint8_t dio_read_input(PortDesc port);
void dio_set_pin_mode(uint32_t port, uint32_t pin);
