#include <gtest/gtest.h>

#include <cstring>

#include "services/mth.h"

TEST(Numeric, PolynomialAscendingCoefficients)
{
    const float c[] = {1.0f, -2.0f, 0.5f};
    EXPECT_FLOAT_EQ(mth_poly(c, 2.0f, 3), 1.0f - 4.0f + 2.0f);
    EXPECT_FLOAT_EQ(mth_poly(c, 7.0f, 1), 1.0f);
}

TEST(Numeric, ZeroBand)
{
    EXPECT_TRUE(mth_is_zero(0.0f));
    EXPECT_TRUE(mth_is_zero(-9e-13f));
    EXPECT_FALSE(mth_is_zero(1e-12f));
    EXPECT_FALSE(mth_is_zero(-1e-12f));
}

TEST(Numeric, DateText)
{
    char buf[9];
    mth_date_text(DateTime{2008, 1, 1, 1, 0, 0, 0}, buf);
    EXPECT_STREQ(buf, "08/01/01");
    mth_date_text(DateTime{2100, 12, 31, 1, 0, 0, 0}, buf);
    EXPECT_STREQ(buf, "99/12/31");
    mth_date_text(DateTime{1999, 7, 4, 1, 0, 0, 0}, buf);
    EXPECT_EQ(std::strncmp(buf, "99/", 3), 0);
}

TEST(Numeric, ChecksumMakesTheSumZero)
{
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(mth_checksum8(abc, 3), 0xDA);
    EXPECT_EQ(static_cast<uint8_t>(0x61 + 0x62 + 0x63 + mth_checksum8(abc, 3)), 0);
    EXPECT_EQ(mth_checksum8(abc, 0), 0);
}

TEST(Numeric, ComplexArithmetic)
{
    Complex a{3.0f, 4.0f}, b{1.0f, -2.0f};
    Complex s = mth_cadd(a, b), d = mth_csub(a, b), m = mth_cmul(a, b), q = mth_cdiv(a, b);
    EXPECT_FLOAT_EQ(s.re, 4.0f);
    EXPECT_FLOAT_EQ(s.im, 2.0f);
    EXPECT_FLOAT_EQ(d.re, 2.0f);
    EXPECT_FLOAT_EQ(d.im, 6.0f);
    EXPECT_FLOAT_EQ(m.re, 11.0f);   // 3 + 8
    EXPECT_FLOAT_EQ(m.im, -2.0f);   // -6 + 4
    EXPECT_FLOAT_EQ(q.re, -1.0f);   // (3 - 8) / 5
    EXPECT_FLOAT_EQ(q.im, 2.0f);    // (4 + 6) / 5
    // Division keeps precision where the float squares would overflow.
    Complex big = mth_cdiv(Complex{3e30f, 0.0f}, Complex{1e30f, 0.0f});
    EXPECT_FLOAT_EQ(big.re, 3.0f);
}

TEST(Numeric, DelayCountsDown)
{
    EXPECT_EQ(mth_delay(1000), 0u);
}
