// Signal filters and the stability detector.
#include "measure/flt.h"

#include <cmath>

#include "services/types.h"

const uint8_t flt_fixed_windows[4] = {1, 3, 6, 10};

// Window by adaptive row and samples pushed since the row was chosen: a fast
// change starts narrow and widens by about one sample a push.
const uint8_t flt_adaptive_windows[4][12] = {
    {1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10},
    {3, 3, 3, 4, 4, 5, 5, 6, 7, 8, 9, 10},
    {6, 6, 6, 6, 6, 6, 7, 7, 8, 8, 9, 10},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
};

StabilityDetector stability;

namespace {

uint8_t flt_window(const SignalFilter& f)
{
    if (f.mode == FLT_SPECIAL)
        return flt_adaptive_windows[f.adaptive_row & 3][f.adaptive_age < 12 ? f.adaptive_age : 11];
    // A mode above 4 is not a valid averaging mode; it averages like the
    // widest fixed window rather than reading past the window table.
    return flt_fixed_windows[f.mode < 4 ? f.mode : 3];
}

}  // namespace

void flt_clear(SignalFilter& f)
{
    f.index = 0;
    f.count = 0;
    f.adaptive_row = 0;
    f.adaptive_age = 0;
    f.status = 0;
    f.last_average = 0.0f;
}

void flt_reset(SignalFilter& f, uint8_t mode)
{
    flt_clear(f);
    f.mode = mode;
}

void flt_set_mode(SignalFilter& f, uint8_t mode)
{
    f.mode = mode;
}

uint8_t flt_mode(const SignalFilter& f)
{
    return f.mode;
}

uint8_t flt_count(const SignalFilter& f)
{
    return static_cast<uint8_t>(f.count);
}

void flt_push(SignalFilter& f, float x, float reference, int status)
{
    uint8_t at = f.index & (FLT_SAMPLES - 1);
    // A fault discards the history, and so does the first good sample after it.
    if (f.status != 0 || status != 0)
        flt_clear(f);
    f.status = status;
    f.samples[at] = x;
    f.index = static_cast<uint8_t>((at + 1) & (FLT_SAMPLES - 1));
    if (f.count < FLT_SAMPLES)
        ++f.count;
    if (f.mode != FLT_SPECIAL)
        return;
    if (f.adaptive_age < 11)
        ++f.adaptive_age;
    if (f.count <= 1)
        return;
    // Size of the step relative to the signal; the reference keeps the ratio
    // meaningful near zero.
    float d = (std::fabs(x) + std::fabs(f.last_average)) / 2.0f;
    if (reference > d)
        d = reference;
    float r = std::fabs(x - f.last_average) / d;
    uint8_t row = 3;
    if (r > 0.5f)
        row = 0;
    else if (r > 0.25f)
        row = 1;
    else if (r > 0.1f)
        row = 2;
    if (flt_adaptive_windows[row][0] < flt_window(f)) {
        f.adaptive_row = row;
        f.adaptive_age = 0;
    }
}

float flt_mean(const SignalFilter& f, uint8_t end, uint32_t n)
{
    if (n == 0)
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t k = n; k >= 1; --k)
        sum += f.samples[(end - k) & (FLT_SAMPLES - 1)];
    return sum / static_cast<float>(n);
}

float flt_average(SignalFilter& f, int& status)
{
    status = 0;
    if (f.status != 0) {
        status = f.status;
        return 1.0f;
    }
    uint32_t n = flt_window(f);
    if (f.count < n)
        n = f.count;
    if (n == 0) {
        status = MS_HIGH;
        return 0.0f;
    }
    f.last_average = flt_mean(f, f.index, n);
    return f.last_average;
}

float flt_sample_back(const SignalFilter& f, uint32_t n, int& status)
{
    status = 0;
    // The sample n places before the newest exists only while more than n
    // samples are held.
    if (f.count <= n) {
        status = MS_HIGH;
        return 0.0f;
    }
    return f.samples[(f.index - 1u - n) & (FLT_SAMPLES - 1)];
}

float flt_mean_change(const SignalFilter& f, uint32_t n)
{
    if (f.count < 2)
        return 0.0f;
    uint32_t m = n < f.count ? n : f.count;
    if (m > 5)
        m = 5;
    if (m == 0)
        return 0.0f;
    float a = flt_mean(f, f.index, m);
    if (m >= f.count)
        --m;
    float b = flt_mean(f, static_cast<uint8_t>(f.index - 1u), m);
    return a - b;
}

void flt_stability_init(const StabilityCriteria& criteria)
{
    stability.threshold = criteria.threshold;
    stability.timeout = criteria.timeout;
    stability.min_samples = criteria.min_samples;
    stability.mode = criteria.mode;
    stability.index = 0;
    stability.filled = 0;
    stability.seen = 0;
}

void flt_stability_push(float x, int status)
{
    if (status != 0) {
        stability.index = 0;
        stability.filled = 0;
    } else {
        stability.ring[stability.index & (FLT_STABILITY_SAMPLES - 1)] = x;
        stability.index = static_cast<uint8_t>((stability.index + 1) & (FLT_STABILITY_SAMPLES - 1));
        if (stability.filled < 255)
            ++stability.filled;
    }
    if (stability.seen < 65535)
        ++stability.seen;
}

float flt_range()
{
    // The spread is taken over at most the whole ring.
    int span = stability.min_samples < FLT_STABILITY_SAMPLES ? stability.min_samples : FLT_STABILITY_SAMPLES;
    if (span == 0)
        return 0.0f;
    float lo = stability.ring[(stability.index - 1) & (FLT_STABILITY_SAMPLES - 1)];
    float hi = lo;
    for (int k = 2; k <= span; ++k) {
        float v = stability.ring[(stability.index - k) & (FLT_STABILITY_SAMPLES - 1)];
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    return hi - lo;
}

bool flt_stable()
{
    if (stability.filled < stability.min_samples)
        return false;
    float s = flt_range();
    if (stability.mode == 0)
        return s < stability.threshold;
    float newest = stability.ring[(stability.index - 1) & (FLT_STABILITY_SAMPLES - 1)];
    return std::fabs(newest) / 256.0f >= s;
}

bool flt_timed_out()
{
    return stability.seen > stability.timeout;
}
