// Number formatting shared by the whole firmware.
#pragma once
#include <cstddef>
#include <cstdint>

// Float classes.
enum : int { FC_NORMAL = 0, FC_ZERO = 1, FC_PINF = 2, FC_NINF = 3, FC_NAN = 4 };

// Size of the number buffers the display code uses.
constexpr size_t FMT_BUF_LEN = 16;

int fmt_float_class(float v);

// Every formatter writes at most cap bytes including the terminating zero
// and returns the length of the text it left in buf.
int fmt_number(float value, int int_digits, int decimals, uint32_t exp_flag, char* buf, size_t cap);
int fmt_exponent(float value, int decimals, char* buf, size_t cap);
int fmt_fixed(float value, int int_digits, int decimals, char* buf, size_t cap);
void fmt_uint_digits(uint32_t value, int count, char* buf, size_t cap);
int fmt_decimals_for_width(float value, int budget);

// The number an edited text reads as: an optional leading '-', digits and
// one '.', from at most length characters; the first other character, a
// second point or a zero byte ends it. has_digit: a digit was read.
float fmt_parse_number(const char* text, int length, bool& has_digit);
