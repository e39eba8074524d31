// Meter Cal Factors screen: channel A's front-end calibration constants page
// by page (resistance ranges 1 to 3, then the RTD input), ENTER turning the
// page and leaving after the last. Worker thread only.
#pragma once
#include <cstdint>

#include "services/types.h"

// Enter function: page R1, page index 0.
void cal_meter_factors_enter();
// ENTER: the next page; after the temperature page EV_HOME. Else -1.
int32_t cal_meter_factors_key(EventCode event);
// The page of resistance range n (1..3) and the temperature page.
void cal_meter_page_r(uint8_t n);
void cal_meter_page_t(uint8_t channel);
// Constant k of page n: ranges 1..3 gain (k 0) and offset (k 1), n 9 the RTD
// values a, b, c (k 0..2); any other page 0.
float cal_meter_constant(uint8_t n, uint8_t k, uint8_t channel);
// A constant in six characters: decimals that fit four digits, none from
// 10000 on, "******" beyond the field; a shorter text gets a '.' appended.
void cal_draw_meter_value(int row, int x, uint8_t n, uint8_t k, uint8_t channel);
// The text cal_draw_meter_value draws for v (at least 8 bytes of buffer).
void cal_meter_value_text(float v, char* buf, int cap);
