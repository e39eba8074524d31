#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <cstdio>

#include "services/fmt.h"

namespace {

std::string fixed(float v, int digits, int decimals)
{
    char buf[FMT_BUF_LEN];
    int n = fmt_fixed(v, digits, decimals, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
}

std::string expo(float v, int decimals)
{
    char buf[FMT_BUF_LEN];
    int n = fmt_exponent(v, decimals, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
}

float from_bits(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

}  // namespace

TEST(FloatClass, ClassesOfSpecialValues)
{
    struct Case { float v; int cls; } cases[] = {
        {1.5f, FC_NORMAL},
        {-2.0f, FC_NORMAL},
        {std::numeric_limits<float>::denorm_min(), FC_NORMAL},
        {0.0f, FC_ZERO},
        {-0.0f, FC_ZERO},
        {std::numeric_limits<float>::infinity(), FC_PINF},
        {-std::numeric_limits<float>::infinity(), FC_NINF},
        {std::numeric_limits<float>::quiet_NaN(), FC_NAN},
        {std::numeric_limits<float>::signaling_NaN(), FC_NAN},
        {from_bits(0xFFFFFFFFu), FC_NAN},  // an erased EEPROM float
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt_float_class(c.v), c.cls) << c.v;
}

TEST(FormatFixed, WidthPaddingAndCutting)
{
    struct Case { float v; int digits; int decimals; const char* text; } cases[] = {
        {3.14159f, 255, 2, "3.14"},
        {5.0f, 2, 0, "05"},
        {7.5f, 2, 1, "07.5"},
        {12345.0f, 3, 0, "123"},       // cut after w characters
        {1234.567f, 2, 2, "1234."},    // w = 2 + 1 + 2
        {-5.0f, 3, 0, "-05"},          // the sign stays in front
        {-7.5f, 4, 1, "-007.5"},
        {0.0f, 255, 3, "0.000"},
        {-0.001f, 255, 1, "0.0"},      // rounds to zero: no sign
        {100.0f, 255, 0, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed(c.v, c.digits, c.decimals), c.text) << c.v;
}

TEST(FormatFixed, ExactHalvesRoundAwayFromZero)
{
    struct Case { float v; int decimals; const char* text; } cases[] = {
        {0.5f, 0, "1"},   {1.5f, 0, "2"},   {2.5f, 0, "3"},    {-2.5f, 0, "-3"},
        {0.25f, 1, "0.3"}, {0.125f, 2, "0.13"}, {-0.375f, 2, "-0.38"},
        {9.5f, 0, "10"},  {99.95f, 1, "99.9"},  // 99.95f is below the half
        {0.4999f, 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed(c.v, 255, c.decimals), c.text) << c.v;
}

TEST(FormatFixed, StaysInsideItsBuffer)
{
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    int n = fmt_fixed(3.0e38f, 255, 9, buf, sizeof buf);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(buf[5], 0);

    char big[8];
    n = fmt_fixed(1.0f, 60, 9, big, sizeof big);  // w = 70 does not fit
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::string(big), "0000000");
}

TEST(FormatExponent, TwoDigitExponentAndLength)
{
    struct Case { float v; int decimals; const char* text; } cases[] = {
        {123000.0f, 2, "1.23e+05"},
        {1.0f, 0, "1e+00"},
        {-0.00123f, 3, "-1.230e-03"},
        {3.0e38f, 1, "3.0e+38"},
        {1.0e-40f, 1, "1.0e-40"},
        {12.5f, 9, "1.25000e+01"},   // more than five decimals show five
    };
    for (const Case& c : cases)
        EXPECT_EQ(expo(c.v, c.decimals), c.text) << c.v;
}

TEST(FormatNumber, ExponentFlagUsesLowByte)
{
    char buf[FMT_BUF_LEN];
    fmt_number(1500.0f, 255, 1, 0x0100, buf, sizeof buf);  // low byte 0
    EXPECT_STREQ(buf, "1500.0");
    fmt_number(1500.0f, 255, 1, 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "1.5e+03");
}

TEST(FormatUintDigits, LeadingZerosAndOverflow)
{
    char buf[8];
    fmt_uint_digits(42, 4, buf, sizeof buf);
    EXPECT_STREQ(buf, "0042");
    fmt_uint_digits(123456, 3, buf, sizeof buf);  // too big: the low digits
    EXPECT_STREQ(buf, "456");
    fmt_uint_digits(7, 20, buf, sizeof buf);      // clipped to the buffer
    EXPECT_EQ(std::strlen(buf), 7u);
}

TEST(DecimalsForWidth, BudgetTable)
{
    struct Case { float v; int budget; int decimals; } cases[] = {
        {5.0f, 3, 3},    {12.3f, 3, 2},  {123.4f, 3, 1}, {-12.3f, 3, 1},
        {5000.0f, 3, 0}, {0.0f, 3, 3},   {999.97f, 3, 0}, {9.9999f, 3, 2},
        {-5.0f, 3, 2},   {-5000.0f, 3, 0}, {1e-12f, 3, 3}, {50.0f, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt_decimals_for_width(c.v, c.budget), c.decimals) << c.v << " budget " << c.budget;
}

namespace {

// The earlier formatter, kept as the reference: the exact decimal expansion
// from a 150-digit printf, rounded half away from zero at the first dropped
// digit, no sign on a zero result.
std::string reference_fixed(float v, int decimals)
{
    char out[96];
    if (fmt_float_class(v) >= FC_PINF) {
        std::snprintf(out, sizeof out, "%.*f", decimals, static_cast<double>(v));
        return out;
    }
    char exact[220];
    std::snprintf(exact, sizeof exact, "%.150f", std::fabs(static_cast<double>(v)));
    char* dot = std::strchr(exact, '.');
    int int_len = static_cast<int>(dot - exact);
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
    int first = (digits[0] == '0') ? 1 : 0;
    int whole = int_len + 1 - first;
    bool all_zero = true;
    for (int i = first; i < n; ++i)
        if (digits[i] != '0')
            all_zero = false;
    int t = 0;
    if (std::signbit(v) && !all_zero)
        out[t++] = '-';
    for (int i = 0; i < whole; ++i)
        out[t++] = digits[first + i];
    if (decimals > 0) {
        out[t++] = '.';
        for (int i = 0; i < decimals; ++i)
            out[t++] = digits[first + whole + i];
    }
    out[t] = 0;
    return out;
}

std::string free_fixed(float v, int decimals)
{
    char buf[96];
    int n = fmt_fixed(v, 255, decimals, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
}

// A deterministic spread of bit patterns (xorshift).
uint32_t next_bits(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

TEST(FormatFixed, SameTextsAsTheExactExpansionOnALargeTable)
{
    std::vector<float> values = {
        0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 0.05f, 0.005f, 0.125f, 0.375f, -0.625f, 9.995f, 99.995f,
        999.9999f, 1e-45f, -1e-45f, 1.17549435e-38f, 3.4028235e38f, -3.4028235e38f, 1e38f, 1e34f, 16777216.0f,
        16777217.0f, 8388607.5f, 8388608.0f, 4294967296.0f, 1e19f, 1.8446744e19f, 0.999999f, 1e-9f, 5e-10f,
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(), from_bits(0xFFFFFFFFu)};
    // Exact halves at every decimal: n + 0.5 scaled down, and their neighbours.
    for (int d = 0; d <= 9; ++d) {
        double scale = std::pow(10.0, d);
        for (int n = -2000; n <= 2000; n += 7) {
            float h = static_cast<float>((n + 0.5) / scale);
            values.push_back(h);
            values.push_back(std::nextafter(h, 0.0f));
            values.push_back(std::nextafter(h, h * 2.0f));
        }
    }
    // Halves that a float holds exactly: k / 2^j.
    for (int j = 1; j <= 30; ++j)
        for (int k = -99; k <= 99; k += 2)
            values.push_back(std::ldexp(static_cast<float>(k), -j));
    // Powers of two and ten over the whole range.
    for (int e = -149; e <= 127; ++e) {
        values.push_back(std::ldexp(1.0f, e));
        values.push_back(-std::ldexp(1.0f, e));
    }
    for (int e = -45; e <= 38; ++e)
        values.push_back(static_cast<float>(std::pow(10.0, e)));
    // Bit patterns from every part of the range.
    uint32_t state = 2463534242u;
    for (int i = 0; i < 60000; ++i)
        values.push_back(from_bits(next_bits(state)));
    int mismatches = 0;
    for (float v : values)
        for (int d = 0; d <= 9; ++d) {
            std::string want = reference_fixed(v, d);
            std::string got = free_fixed(v, d);
            if (got != want && ++mismatches <= 20)
                ADD_FAILURE() << "value " << std::hexfloat << v << " decimals " << d << ": " << got << " != " << want;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(FormatFixed, WidthsOverTheNewDigitsAsBefore)
{
    // The padding and cutting around the digits, for a few widths.
    const float values[] = {-0.0f, -0.004f, 0.005f, -1.5f, 7.25f, 123.456f, -98765.4f, 3.4028235e38f};
    for (float v : values)
        for (int w = 0; w <= 6; ++w)
            for (int d = 0; d <= 3; ++d) {
                std::string text = reference_fixed(v, d);
                int width = d > 0 ? w + 1 + d : w;
                std::string want;
                if (static_cast<int>(text.size()) >= width) {
                    want = text.substr(0, static_cast<size_t>(width));
                } else {
                    bool neg = text[0] == '-';
                    want = (neg ? "-" : "") + std::string(static_cast<size_t>(width) - text.size(), '0') +
                           text.substr(neg ? 1 : 0);
                }
                char buf[96];
                fmt_fixed(v, w, d, buf, sizeof buf);
                EXPECT_EQ(buf, want) << v << " width " << w << " decimals " << d;
            }
}

// An edited field's text: sign, digits and one point, read within its length.
TEST(ParseNumber, ReadsSignDigitsAndOnePointWithinTheLength)
{
    struct Case {
        const char* text;
        int length;
        float value;
        bool has_digit;
    } cases[] = {
        {"-12.50", 8, -12.5f, true},  {"1.2.3", 8, 1.2f, true},   {"12.5 K", 8, 12.5f, true},
        {"12345", 3, 123.0f, true},   {"-", 8, 0.0f, false},      {".5", 8, 0.5f, true},
        {"-7", 0, 0.0f, false},       {"*****", 8, 0.0f, false},  {"007.", 8, 7.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool has_digit = !c.has_digit;
        EXPECT_FLOAT_EQ(fmt_parse_number(c.text, c.length, has_digit), c.value);
        EXPECT_EQ(has_digit, c.has_digit);
    }
}
