// Signal filters: a 16-sample moving average that carries a measurement
// status, and the 64-sample stability detector used while calibrating.
#pragma once
#include <cstdint>

constexpr int FLT_SAMPLES = 16;
constexpr int FLT_STABILITY_SAMPLES = 64;

// Averaging modes (texts 31.0 .. 31.4).
constexpr uint8_t FLT_NONE = 0;
constexpr uint8_t FLT_LOW = 1;
constexpr uint8_t FLT_MEDIUM = 2;
constexpr uint8_t FLT_HIGH = 3;
constexpr uint8_t FLT_SPECIAL = 4;

struct SignalFilter {
    float samples[FLT_SAMPLES];
    float last_average;
    int32_t status;
    uint32_t count;
    uint8_t index;
    uint8_t mode;
    uint8_t adaptive_row;
    uint8_t adaptive_age;
};

struct StabilityDetector {
    float ring[FLT_STABILITY_SAMPLES];
    float threshold;
    uint16_t timeout;
    uint16_t seen;
    uint8_t filled;
    uint8_t index;
    uint8_t min_samples;
    uint8_t mode;
};

struct StabilityCriteria {
    float threshold;
    uint16_t timeout;
    uint8_t min_samples;
    uint8_t mode;
};

extern const uint8_t flt_fixed_windows[4];
extern const uint8_t flt_adaptive_windows[4][12];
extern StabilityDetector stability;

void flt_push(SignalFilter& f, float x, float reference, int status);
float flt_average(SignalFilter& f, int& status);
void flt_clear(SignalFilter& f);
void flt_reset(SignalFilter& f, uint8_t mode);
void flt_set_mode(SignalFilter& f, uint8_t mode);
uint8_t flt_mode(const SignalFilter& f);
uint8_t flt_count(const SignalFilter& f);
float flt_mean(const SignalFilter& f, uint8_t end, uint32_t n);
float flt_sample_back(const SignalFilter& f, uint32_t n, int& status);
float flt_mean_change(const SignalFilter& f, uint32_t n);

void flt_stability_init(const StabilityCriteria& criteria);
void flt_stability_push(float x, int status);
bool flt_stable();
float flt_range();
bool flt_timed_out();
