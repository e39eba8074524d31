// Small numeric routines.
#include "services/mth.h"


float mth_poly(const float* c, float x, int n)
{
    if (n < 1)
        return 0.0f;
    float r = c[n - 1];
    for (int i = n - 2; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

bool mth_is_zero(float v)
{
    return v > -1e-12f && v < 1e-12f;
}

void mth_date_text(const DateTime& d, char* buf)
{
    unsigned yy = (d.year >= 2000 && d.year <= 2099) ? d.year - 2000u : 99u;
    unsigned mm = d.month % 100u;
    unsigned dd = d.day % 100u;
    buf[0] = static_cast<char>('0' + yy / 10);
    buf[1] = static_cast<char>('0' + yy % 10);
    buf[2] = '/';
    buf[3] = static_cast<char>('0' + mm / 10);
    buf[4] = static_cast<char>('0' + mm % 10);
    buf[5] = '/';
    buf[6] = static_cast<char>('0' + dd / 10);
    buf[7] = static_cast<char>('0' + dd % 10);
    buf[8] = 0;
}

uint8_t mth_checksum8(const uint8_t* bytes, size_t length)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return static_cast<uint8_t>(-sum);
}

uint32_t mth_delay(uint32_t n)
{
    volatile uint32_t count = n;
    while (count > 0)
        count = count - 1;
    return count;
}

Complex mth_cadd(Complex a, Complex b)
{
    return {static_cast<float>(static_cast<double>(a.re) + b.re),
            static_cast<float>(static_cast<double>(a.im) + b.im)};
}

Complex mth_csub(Complex a, Complex b)
{
    return {static_cast<float>(static_cast<double>(a.re) - b.re),
            static_cast<float>(static_cast<double>(a.im) - b.im)};
}

Complex mth_cmul(Complex a, Complex b)
{
    double ar = a.re, ai = a.im, br = b.re, bi = b.im;
    return {static_cast<float>(ar * br - ai * bi), static_cast<float>(ar * bi + br * ai)};
}

Complex mth_cdiv(Complex a, Complex b)
{
    double ar = a.re, ai = a.im, br = b.re, bi = b.im;
    double d = br * br + bi * bi;
    return {static_cast<float>((ar * br + ai * bi) / d), static_cast<float>((br * ai - ar * bi) / d)};
}
