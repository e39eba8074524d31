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

// Decimal digits of a big unsigned integer kept as base-1e9 limbs, least
// significant first: at most 2^128, so five limbs.
constexpr uint32_t FMT_LIMB = 1000000000u;
constexpr int FMT_LIMBS = 5;

// Writes the digits of m * 2^e (e >= 0, m < 2^24) into out; returns their count.
int fmt_big_digits(uint32_t m, int e, char* out)
{
    uint32_t limbs[FMT_LIMBS] = {m, 0, 0, 0, 0};
    int used = 1;
    while (e > 0) {
        int k = e > 32 ? 32 : e;
        e -= k;
        uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            uint64_t x = (static_cast<uint64_t>(limbs[i]) << k) + carry;
            limbs[i] = static_cast<uint32_t>(x % FMT_LIMB);
            carry = x / FMT_LIMB;
        }
        while (carry != 0 && used < FMT_LIMBS) {
            limbs[used++] = static_cast<uint32_t>(carry % FMT_LIMB);
            carry /= FMT_LIMB;
        }
    }
    int n = 0;
    char tmp[16];
    for (int i = used - 1; i >= 0; --i) {
        uint32_t v = limbs[i];
        int t = 0;
        for (int j = 0; j < 9; ++j) {
            tmp[t++] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        // The top limb without its leading zeros (keeping one digit).
        if (i == used - 1)
            while (t > 1 && tmp[t - 1] == '0')
                --t;
        while (t > 0)
            out[n++] = tmp[--t];
    }
    return n;
}

// Fixed notation of v with the given decimals (0 to 9), rounding the exact
// binary value half away from zero; no sign when the result is zero.
// Returns the length (at most 50).
int fmt_fixed_text(float v, int decimals, char* out, size_t out_cap)
{
    int cls = fmt_float_class(v);
    bool negative = std::signbit(v);
    if (cls == FC_NAN)
        return fmt_put(negative ? "-nan" : "nan", negative ? 4 : 3, out, out_cap);
    if (cls == FC_PINF || cls == FC_NINF)
        return fmt_put(negative ? "-inf" : "inf", negative ? 4 : 3, out, out_cap);

    // |v| = m * 2^e exactly.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    uint32_t biased = (bits >> 23) & 0xFFu;
    uint32_t m = bits & 0x7FFFFFu;
    int e = -149;
    if (biased != 0) {
        m |= 0x800000u;
        e = static_cast<int>(biased) - 150;
    }

    char digits[64];  // the value times 10^decimals, rounded, as decimal digits
    int n = 0;
    bool zero = false;
    if (e >= 0) {
        // An integer: its digits, then the decimals, all zero.
        n = fmt_big_digits(m, e, digits);
        for (int i = 0; i < decimals; ++i)
            digits[n++] = '0';
        zero = (m == 0);
    } else {
        // m * 10^decimals < 2^54: the scaled value and its remainder in 64 bits.
        static const uint64_t pow10[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};
        uint64_t p = static_cast<uint64_t>(m) * pow10[decimals];
        int k = -e;
        uint64_t q = 0;
        if (k < 64) {
            q = p >> k;
            uint64_t rem = p & ((uint64_t{1} << k) - 1);
            if (rem >= (uint64_t{1} << (k - 1)))
                q += 1;  // half or more: away from zero
        }
        zero = (q == 0);
        char tmp[24];
        int t = 0;
        do {
            tmp[t++] = static_cast<char>('0' + q % 10);
            q /= 10;
        } while (q != 0);
        // At least one digit before the point.
        while (t < decimals + 1)
            tmp[t++] = '0';
        while (t > 0)
            digits[n++] = tmp[--t];
    }

    char text[80];
    int t = 0;
    if (negative && !zero)
        text[t++] = '-';
    int whole = n - decimals;
    for (int i = 0; i < whole; ++i)
        text[t++] = digits[i];
    if (decimals > 0) {
        text[t++] = '.';
        for (int i = 0; i < decimals; ++i)
            text[t++] = digits[whole + i];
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

float fmt_parse_number(const char* text, int length, bool& has_digit)
{
    double value = 0.0;
    double scale = 0.0;
    bool negative = false;
    has_digit = false;
    int i = 0;
    if (length > 0 && text[0] == '-') {
        negative = true;
        i = 1;
    }
    for (; i < length && text[i] != 0; ++i) {
        char c = text[i];
        if (c == '.' && scale == 0.0) {
            scale = 1.0;
        } else if (c >= '0' && c <= '9') {
            has_digit = true;
            if (scale == 0.0) {
                value = value * 10.0 + (c - '0');
            } else {
                scale /= 10.0;
                value += (c - '0') * scale;
            }
        } else {
            break;
        }
    }
    return static_cast<float>(negative ? -value : value);
}
