#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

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
