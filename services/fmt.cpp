// Number formatting. The display's texts do not depend on the C library's
// rounding or exponent style: fixed notation rounds exact halves away from
// zero and the exponent always has two digits.
#include "services/fmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int fmt_float_class(float v)
{
    switch (std::fpclassify(v)) {
    case FP_ZERO: return FC_ZERO;
    case FP_INFINITE: return std::signbit(v) ? FC_NINF : FC_PINF;
    case FP_NAN: return FC_NAN;
    default: return FC_NORMAL;  // normal and subnormal
    }
}

namespace {

// Copies text into buf within cap and returns the length written.
int fmt_put(const char* text, size_t len, char* buf, size_t cap)
{
    if (cap == 0)
        return 0;
    if (len > cap - 1)
        len = cap - 1;
    std::memcpy(buf, text, len);
    buf[len] = 0;
    return static_cast<int>(len);
}

// Fixed notation of v with the given decimals, rounding the exact binary
// value half away from zero. Returns the length.
int fmt_fixed_text(float v, int decimals, char* out, size_t out_cap)
{
    if (fmt_float_class(v) >= FC_PINF)
        return std::snprintf(out, out_cap, "%.*f", decimals, static_cast<double>(v));

    // A float's decimal expansion is exact within 150 fractional digits.
    char exact[220];
    std::snprintf(exact, sizeof exact, "%.150f", std::fabs(static_cast<double>(v)));
    char* dot = std::strchr(exact, '.');
    int int_len = static_cast<int>(dot - exact);

    // Digits of the integer part and the kept decimals, plus one carry slot.
    char digits[64];
    int n = 0;
    digits[n++] = '0';
    for (int i = 0; i < int_len; ++i)
        digits[n++] = exact[i];
    for (int i = 0; i < decimals; ++i)
        digits[n++] = dot[1 + i];
    if (dot[1 + decimals] >= '5') {
        int i = n - 1;
        while (digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        digits[i] += 1;
    }
    // Drop the carry slot when unused.
    int first = (digits[0] == '0') ? 1 : 0;
    int whole = int_len + 1 - first;

    bool all_zero = true;
    for (int i = first; i < n; ++i)
        if (digits[i] != '0')
            all_zero = false;

    char text[80];
    int t = 0;
    if (std::signbit(v) && !all_zero)
        text[t++] = '-';
    for (int i = 0; i < whole; ++i)
        text[t++] = digits[first + i];
    if (decimals > 0) {
        text[t++] = '.';
        for (int i = 0; i < decimals; ++i)
            text[t++] = digits[first + whole + i];
    }
    text[t] = 0;
    return fmt_put(text, static_cast<size_t>(t), out, out_cap);
}

}  // namespace

int fmt_number(float value, int int_digits, int decimals, uint32_t exp_flag, char* buf, size_t cap)
{
    if ((exp_flag & 0xFF) != 0)
        return fmt_exponent(value, decimals, buf, cap);
    return fmt_fixed(value, int_digits, decimals, buf, cap);
}

int fmt_exponent(float value, int decimals, char* buf, size_t cap)
{
    // More than five decimals are never asked for; they are shown as five.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 5)
        decimals = 5;
    char text[48];
    int len = std::snprintf(text, sizeof text, "%.*e", decimals, static_cast<double>(value));
    if (len < 0)
        return fmt_put("", 0, buf, cap);
    // Exponent with exactly two digits, whatever the C library printed.
    char* e = std::strchr(text, 'e');
    if (e != nullptr && (e[1] == '+' || e[1] == '-')) {
        char* d = e + 2;
        size_t nd = std::strlen(d);
        while (nd > 2 && d[0] == '0') {
            std::memmove(d, d + 1, nd);
            --nd;
        }
        len = static_cast<int>(std::strlen(text));
    }
    return fmt_put(text, static_cast<size_t>(len), buf, cap);
}

int fmt_fixed(float value, int int_digits, int decimals, char* buf, size_t cap)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    char text[80];
    int len = fmt_fixed_text(value, decimals, text, sizeof text);
    if (len < 0)
        len = 0;
    if (len > static_cast<int>(sizeof text) - 1)
        len = static_cast<int>(sizeof text) - 1;
    if (int_digits == 255)
        return fmt_put(text, static_cast<size_t>(len), buf, cap);

    int w = (decimals > 0) ? int_digits + 1 + decimals : int_digits;
    if (w < 0)
        w = 0;
    char out[96];
    if (w > static_cast<int>(sizeof out) - 1)
        w = static_cast<int>(sizeof out) - 1;
    if (len >= w) {
        std::memcpy(out, text, static_cast<size_t>(w));  // cut after w characters
    } else {
        // Pad with '0' on the left, behind the sign of a negative number.
        int pad = w - len;
        int sign = (text[0] == '-') ? 1 : 0;
        int o = 0;
        if (sign)
            out[o++] = '-';
        for (int i = 0; i < pad; ++i)
            out[o++] = '0';
        std::memcpy(out + o, text + sign, static_cast<size_t>(len - sign));
    }
    out[w] = 0;
    return fmt_put(out, static_cast<size_t>(w), buf, cap);
}

void fmt_uint_digits(uint32_t value, int count, char* buf, size_t cap)
{
    if (cap == 0)
        return;
    if (count < 0)
        count = 0;
    if (static_cast<size_t>(count) > cap - 1)
        count = static_cast<int>(cap - 1);
    buf[count] = 0;
    // The low count digits: a value of 10^count or more keeps its last digits.
    for (int i = count - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

int fmt_decimals_for_width(float value, int budget)
{
    double x = std::fabs(static_cast<double>(value));
    int b = budget;
    double m = 0.052 * std::pow(10.0, -b);
    double limit = std::pow(10.0, b);
    if (x > limit)
        return 0;
    if (!(x < 1e-9)) {
        double e = 10.0;
        while (x / e + m >= 1.0) {
            if (b == 0)
                break;
            e *= 10.0;
            b -= 1;
        }
    }
    if (value < 0)
        return (b > 0) ? b - 1 : 0;
    return b;
}
