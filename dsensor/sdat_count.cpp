// The digital sensor's cycle counters and timers. Each operation takes the
// channel's image lock for its reads and writes with their commits, and
// does its EEPROM access after releasing it.
#include "dsensor/sdat_count.h"

#include <algorithm>
#include <cmath>

#include "dsensor/sdat.h"
#include "measure/meas.h"
#include "services/ee.h"
#include "services/types.h"

SdatDetect sdat_detect[2];
uint8_t sdat_cip_limit[2] = {0, 0};
uint8_t sdat_sip_limit[2] = {0, 0};
uint8_t sdat_autoclave_limit[2] = {0, 0};

namespace {

std::atomic<uint8_t> sdat_cip_temp_c{SDAT_CIP_TEMP_DEFAULT};
std::atomic<uint8_t> sdat_sip_temp_c{SDAT_SIP_TEMP_DEFAULT};

constexpr uint8_t SDAT_BLOCK_INTERVALS = 1;
constexpr uint8_t SDAT_BLOCK_COUNTS = 11;
constexpr uint8_t SDAT_BLOCK_TIMES = 13;
constexpr uint32_t SDAT_MAINT_TENTHS_MAX = 4000;   // pH field, also the reader's limit
constexpr uint32_t SDAT_MAINT_DEF_TENTHS_MAX = 10200;
constexpr uint32_t SDAT_ADAPT_HOURS_MAX = 4080;
constexpr uint8_t SDAT_LIMIT_ERASED = 255;

bool sdat_ch_ok(uint8_t channel)
{
    return channel < 2;
}

bool sdat_is_cond(uint8_t kind)
{
    return kind == 1 || kind == 2;
}

// The bit-packed counters of a digital conductivity sensor.
bool sdat_packed_counts_locked(uint8_t channel)
{
    return sdat_is_cond(sdat_kind_ident_locked(channel));
}

uint32_t sdat_cip_locked(uint8_t channel)
{
    const uint8_t* b = sdat_bytes_locked(channel);
    return sdat_packed_counts_locked(channel) ? sdat_get_bits(b, SDAT_C_CIP, 12) : b[SDAT_CIP];
}

uint32_t sdat_sip_locked(uint8_t channel)
{
    const uint8_t* b = sdat_bytes_locked(channel);
    return sdat_packed_counts_locked(channel) ? sdat_get_bits(b, SDAT_C_SIP, 12) : b[SDAT_SIP];
}

void sdat_put_cip_locked(uint8_t channel, uint32_t v)
{
    uint8_t* b = sdat_bytes_locked(channel);
    if (sdat_packed_counts_locked(channel))
        sdat_put_bits(b, SDAT_C_CIP, 12, v);
    else
        b[SDAT_CIP] = static_cast<uint8_t>(v);
}

void sdat_put_sip_locked(uint8_t channel, uint32_t v)
{
    uint8_t* b = sdat_bytes_locked(channel);
    if (sdat_packed_counts_locked(channel))
        sdat_put_bits(b, SDAT_C_SIP, 12, v);
    else
        b[SDAT_SIP] = static_cast<uint8_t>(v);
}

// Increments saturate at 254; the block is committed by the tick.
void sdat_inc_cip_locked(uint8_t channel)
{
    uint32_t v = sdat_cip_locked(channel);
    if (v < SDAT_COUNT_MAX)
        sdat_put_cip_locked(channel, v + 1);
}

void sdat_inc_sip_locked(uint8_t channel)
{
    uint32_t v = sdat_sip_locked(channel);
    if (v < SDAT_COUNT_MAX)
        sdat_put_sip_locked(channel, v + 1);
}

void sdat_dec_cip_locked(uint8_t channel)
{
    uint32_t v = sdat_cip_locked(channel);
    if (v > 0)
        sdat_put_cip_locked(channel, v - 1);
}

// One second of a detection. keep_at_low: once counting, the temperature
// may fall to L − 5 inclusive (CIP) or must stay above it (SIP). Returns
// true when a cycle was just completed (the caller counts it).
bool sdat_detect_step(uint32_t& seconds, uint8_t& lock, float t, float limit, bool keep_at_low)
{
    bool above = t > limit;
    if (lock) {
        seconds += 1;
        if (seconds >= SDAT_LOCK_SECONDS) {
            lock = 0;
            // The next cycle's first second only while above the limit;
            // otherwise idle, so that a temperature never above it counts
            // nothing.
            seconds = above ? 1 : 0;
        }
        return false;
    }
    float low = limit - SDAT_HYSTERESIS;
    bool hold = keep_at_low ? t >= low : t > low;
    if (!(above || (seconds != 0 && hold))) {
        lock = 0;
        seconds = 0;
        return false;
    }
    uint32_t before = seconds;
    seconds += 1;
    if (before == 0)
        return false;
    if (seconds >= SDAT_CYCLE_SECONDS) {
        lock = 1;
        seconds = 0;
        return true;
    }
    return false;
}

uint32_t sdat_adapt_field_locked(uint8_t channel)
{
    const uint8_t* b = sdat_bytes_locked(channel);
    return sdat_get_bits(b, sdat_layout_locked(channel) == SL_PH ? SDAT_ADAPT_IVL_PH : SDAT_ADAPT_IVL_DEF, 12);
}

// Time to maintenance restarted (kind and presence already checked).
void sdat_reset_maint_locked(uint8_t channel)
{
    const uint8_t* b = sdat_bytes_locked(channel);
    uint32_t r;
    if (sdat_layout_locked(channel) == SL_PH) {
        r = sdat_get_bits(b, SDAT_MAINT_IVL_PH, 12) * 24 / 10;
    } else {
        r = 20 * sdat_get_bits(b, SDAT_MAINT_IVL_DEF, 9);
        sdat_reset_record_locked(channel, 1);
        sdat_reset_record_locked(channel, 4);
        sdat_reset_record_locked(channel, 3);
        sdat_reset_record_locked(channel, 2);
    }
    sdat_put_u16_locked(channel, SDAT_MAINT_LEFT, static_cast<uint16_t>(r));
    sdat_put_u16_locked(channel, SDAT_MAINT_EXTRA, 0);
    sdat_put_u16_locked(channel, SDAT_MAINT_EXTRA + 2, 0);
    sdat_commit_locked(channel, SDAT_BLOCK_TIMES);
    sdat_changed[channel] = 1;
}

float sdat_clip_percent(float p)
{
    return p > 100.0f ? 100.0f : p;
}

void sdat_set_limit(uint8_t* limits, uint32_t offset, uint8_t channel, uint8_t limit, int& status)
{
    status = 0;
    if (!sdat_ch_ok(channel)) {
        status = MS_HIGH;
        return;
    }
    if (limits[channel] == limit)
        return;
    limits[channel] = limit;
    ee_write_u8(offset + channel, limit, status);
}

uint8_t sdat_load_limit(uint32_t offset)
{
    uint8_t v = SDAT_LIMIT_ERASED;
    int s = 0;
    ee_read_u8(offset + SDAT_DIGITAL, v, s);
    return (s != 0 || v == SDAT_LIMIT_ERASED) ? SDAT_LIMIT_FACTORY : v;
}

uint32_t sdat_read_ee_u32(uint32_t offset)
{
    uint32_t v = 0;
    int s = 0;
    ee_read_u32(offset, v, s);
    return s == 0 ? v : 0;
}

}  // namespace

void sdat_count_init()
{
    for (uint8_t ch = 0; ch < 2; ++ch) {
        {
            std::lock_guard<std::mutex> g(sdat_lock[ch]);
            sdat_detect[ch] = SdatDetect{};
        }
        sdat_cip_limit[ch] = 0;
        sdat_sip_limit[ch] = 0;
        sdat_autoclave_limit[ch] = 0;
    }
    sdat_cip_temp_c.store(SDAT_CIP_TEMP_DEFAULT);
    sdat_sip_temp_c.store(SDAT_SIP_TEMP_DEFAULT);
}

// ---- once a second ----------------------------------------------------------

void sdat_refresh(uint8_t channel)
{
    sdat_set_present(channel);
    sdat_tick(channel);
}

void sdat_tick(uint8_t channel)
{
    if (!sdat_ch_ok(channel) || sdat_present[channel].load() == 0)
        return;
    int st = 0;
    float t = meas_temperature(channel, st);
    // A temperature that is not a number is above no limit.
    if (std::isnan(t))
        t = -1e30f;
    float cip_l = static_cast<float>(sdat_cip_temp_c.load());
    float sip_l = static_cast<float>(sdat_sip_temp_c.load());
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    SdatDetect& d = sdat_detect[channel];
    uint32_t cip_before = sdat_cip_locked(channel);
    uint32_t sip_before = sdat_sip_locked(channel);
    if (sdat_detect_step(d.cip_seconds, d.cip_lock, t, cip_l, true))
        sdat_inc_cip_locked(channel);
    if (sdat_detect_step(d.sip_seconds, d.sip_lock, t, sip_l, false)) {
        sdat_inc_sip_locked(channel);
        // The heating of a sterilisation passed the CIP temperature first
        // and was counted as a CIP cycle.
        if (d.cip_armed == 1)
            sdat_dec_cip_locked(channel);
    }
    if (sdat_cip_locked(channel) != cip_before || sdat_sip_locked(channel) != sip_before) {
        sdat_commit_locked(channel, sdat_packed_counts_locked(channel) ? SDAT_BLOCK_TIMES : SDAT_BLOCK_COUNTS);
        sdat_changed[channel] = 1;
    }
}

// ---- detection setup --------------------------------------------------------

void sdat_set_detect_temps(uint8_t cip_c, uint8_t sip_c)
{
    sdat_cip_temp_c.store(cip_c);
    sdat_sip_temp_c.store(sip_c);
}

uint8_t sdat_cip_temp()
{
    return sdat_cip_temp_c.load();
}

uint8_t sdat_sip_temp()
{
    return sdat_sip_temp_c.load();
}

void sdat_set_cip_armed(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_detect[channel].cip_armed = 1;
}

void sdat_set_sip_armed(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_detect[channel].sip_armed = 1;
}

void sdat_cip_detect_reset(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_detect[channel].cip_lock = 0;
    sdat_detect[channel].cip_seconds = 0;
    sdat_detect[channel].cip_armed = 0;
}

void sdat_sip_detect_reset(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_detect[channel].sip_lock = 0;
    sdat_detect[channel].sip_seconds = 0;
}

SdatDetect sdat_detect_state(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return SdatDetect{};
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_detect[channel];
}

// ---- counts -----------------------------------------------------------------

uint32_t sdat_cip_count(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_cip_locked(channel);
}

uint32_t sdat_sip_count(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_sip_locked(channel);
}

uint32_t sdat_autoclave_count(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_bytes_locked(channel)[SDAT_AUTOCLAVE];
}

void sdat_inc_autoclave(uint8_t channel)
{
    if (!sdat_ch_ok(channel) || sdat_present[channel].load() == 0)
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    uint8_t* b = sdat_bytes_locked(channel);
    if (b[SDAT_AUTOCLAVE] < SDAT_COUNT_MAX)
        b[SDAT_AUTOCLAVE] = static_cast<uint8_t>(b[SDAT_AUTOCLAVE] + 1);
    sdat_commit_locked(channel, SDAT_BLOCK_COUNTS);
    sdat_changed[channel] = 1;
}

namespace {

void sdat_reset_count(uint8_t channel, uint32_t offset)
{
    if (!sdat_ch_ok(channel) || sdat_present[channel].load() == 0)
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_bytes_locked(channel)[offset] = 0;
    sdat_commit_locked(channel, SDAT_BLOCK_COUNTS);
    sdat_changed[channel] = 1;
}

}  // namespace

void sdat_reset_cip(uint8_t channel)
{
    sdat_reset_count(channel, SDAT_CIP);
}

void sdat_reset_sip(uint8_t channel)
{
    sdat_reset_count(channel, SDAT_SIP);
}

void sdat_reset_autoclave(uint8_t channel)
{
    sdat_reset_count(channel, SDAT_AUTOCLAVE);
}

// ---- limits -----------------------------------------------------------------

void sdat_set_cip_limit(uint8_t channel, uint8_t limit, int& status)
{
    sdat_set_limit(sdat_cip_limit, SDAT_EE_CIP_LIMIT, channel, limit, status);
}

void sdat_set_sip_limit(uint8_t channel, uint8_t limit, int& status)
{
    sdat_set_limit(sdat_sip_limit, SDAT_EE_SIP_LIMIT, channel, limit, status);
}

void sdat_set_autoclave_limit(uint8_t channel, uint8_t limit, int& status)
{
    sdat_set_limit(sdat_autoclave_limit, SDAT_EE_AUTOCLAVE_LIMIT, channel, limit, status);
}

void sdat_load_limits()
{
    sdat_cip_limit[SDAT_DIGITAL] = sdat_load_limit(SDAT_EE_CIP_LIMIT);
    sdat_sip_limit[SDAT_DIGITAL] = sdat_load_limit(SDAT_EE_SIP_LIMIT);
    sdat_autoclave_limit[SDAT_DIGITAL] = sdat_load_limit(SDAT_EE_AUTOCLAVE_LIMIT);
}

void sdat_factory_limits()
{
    int s = 0;
    sdat_cip_limit[SDAT_DIGITAL] = SDAT_LIMIT_FACTORY;
    sdat_sip_limit[SDAT_DIGITAL] = SDAT_LIMIT_FACTORY;
    sdat_autoclave_limit[SDAT_DIGITAL] = SDAT_LIMIT_FACTORY;
    ee_write_u8(SDAT_EE_CIP_LIMIT + SDAT_DIGITAL, SDAT_LIMIT_FACTORY, s);
    ee_write_u8(SDAT_EE_SIP_LIMIT + SDAT_DIGITAL, SDAT_LIMIT_FACTORY, s);
    ee_write_u8(SDAT_EE_AUTOCLAVE_LIMIT + SDAT_DIGITAL, SDAT_LIMIT_FACTORY, s);
    ee_write_u32(SDAT_EE_MAINT_INTERVAL + 4 * SDAT_DIGITAL, 0, s);
    ee_write_u32(SDAT_EE_ADAPT_INTERVAL + 4 * SDAT_DIGITAL, 0, s);
}

// ---- intervals --------------------------------------------------------------

void sdat_set_maint_interval(uint8_t channel, float days)
{
    if (!sdat_ch_ok(channel))
        return;
    uint32_t v = 0;
    // Below 0.01 days (also negative or not a number) the interval is 0.
    if (days >= 0.01f) {
        float tenths = days * 10.0f + 0.5f;
        v = tenths >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(tenths);
        if (sdat_present[channel].load() != 0) {
            std::lock_guard<std::mutex> g(sdat_lock[channel]);
            if (!sdat_is_cond(sdat_kind_locked(channel))) {
                uint8_t* b = sdat_bytes_locked(channel);
                bool ph = sdat_layout_locked(channel) == SL_PH;
                uint32_t first = ph ? SDAT_MAINT_IVL_PH : SDAT_MAINT_IVL_DEF;
                uint32_t width = ph ? 12 : 9;
                uint32_t field = ph ? std::min(v, SDAT_MAINT_TENTHS_MAX) : std::min(v, SDAT_MAINT_DEF_TENTHS_MAX) / 20;
                if (sdat_get_bits(b, first, width) != field) {
                    sdat_put_bits(b, first, width, field);
                    sdat_commit_locked(channel, SDAT_BLOCK_INTERVALS);
                    sdat_changed[channel] = 1;
                }
            }
        }
    }
    // The setting is kept whatever the image held: the image field is
    // quantised, so an equal field says nothing about the stored value.
    int s = 0;
    ee_write_u32(SDAT_EE_MAINT_INTERVAL + 4u * channel, v, s);
}

void sdat_set_adapt_interval(uint8_t channel, uint32_t days)
{
    if (channel != SDAT_DIGITAL)
        return;
    uint32_t v = days > 0xFFFFFFFFu / 24 ? 0xFFFFFFFFu : 24 * days;
    if (days != 0 && sdat_present[channel].load() != 0) {
        std::lock_guard<std::mutex> g(sdat_lock[channel]);
        if (!sdat_is_cond(sdat_kind_locked(channel))) {
            uint8_t* b = sdat_bytes_locked(channel);
            uint32_t first = sdat_layout_locked(channel) == SL_PH ? SDAT_ADAPT_IVL_PH : SDAT_ADAPT_IVL_DEF;
            if (sdat_get_bits(b, first, 12) != v) {
                sdat_put_bits(b, first, 12, v & 0xFFFu);
                sdat_commit_locked(channel, SDAT_BLOCK_INTERVALS);
                sdat_changed[channel] = 1;
            }
        }
    }
    int s = 0;
    ee_write_u32(SDAT_EE_ADAPT_INTERVAL + 4u * channel, v, s);
}

float sdat_maint_interval(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    uint32_t v = sdat_read_ee_u32(SDAT_EE_MAINT_INTERVAL + 4u * channel);
    return static_cast<float>(std::min(v, SDAT_MAINT_TENTHS_MAX)) / 10.0f;
}

float sdat_adapt_interval(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    uint32_t v = sdat_read_ee_u32(SDAT_EE_ADAPT_INTERVAL + 4u * channel);
    return static_cast<float>(std::min(v, SDAT_ADAPT_HOURS_MAX) / 24);
}

// ---- remaining times and percentages ----------------------------------------

float sdat_lifetime_days(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    float r = sdat_get_u16_locked(channel, SDAT_LIFE_LEFT);
    return sdat_layout_locked(channel) == SL_PH ? r / 24.0f : r;
}

float sdat_maint_days(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    float r = sdat_get_u16_locked(channel, SDAT_MAINT_LEFT);
    return sdat_layout_locked(channel) == SL_PH ? r / 24.0f : r * 0.1f;
}

float sdat_adapt_days(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_get_u16_locked(channel, SDAT_ADAPT_LEFT) / 24.0f;
}

float sdat_operating_days(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_get_u16_locked(channel, SDAT_OPERATING) / 24.0f;
}

float sdat_lifetime_percent(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    if (sdat_is_cond(sdat_kind_locked(channel)))
        return 0.0f;
    const uint8_t* b = sdat_bytes_locked(channel);
    float r = sdat_get_u16_locked(channel, SDAT_LIFE_LEFT);
    float i;
    float p;
    if (sdat_layout_locked(channel) == SL_PH) {
        i = static_cast<float>(sdat_get_bits(b, SDAT_LIFE_IVL_PH, 10));  // days; r in hours
        if (i == 0.0f)
            return 100.0f;
        p = r * 100.0f / (24.0f * i);
    } else {
        i = 10.0f * static_cast<float>(sdat_get_bits(b, SDAT_LIFE_IVL_DEF, 9));  // days; r in days
        if (i == 0.0f)
            return 100.0f;
        p = 24.0f * r * 100.0f / (24.0f * i);
    }
    return sdat_clip_percent(p);
}

float sdat_maint_percent(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    if (sdat_is_cond(sdat_kind_locked(channel)))
        return 0.0f;
    const uint8_t* b = sdat_bytes_locked(channel);
    float r = sdat_get_u16_locked(channel, SDAT_MAINT_LEFT);
    float i;
    if (sdat_layout_locked(channel) == SL_PH) {
        i = 0.1f * static_cast<float>(sdat_get_bits(b, SDAT_MAINT_IVL_PH, 12)) * 24.0f;  // hours
    } else {
        i = 2.0f * static_cast<float>(sdat_get_bits(b, SDAT_MAINT_IVL_DEF, 9));  // days
        r = std::trunc(r * 0.1f);                                                 // whole days
    }
    if (i <= 0.0f)
        return 100.0f;
    return sdat_clip_percent(r * 100.0f / i);
}

float sdat_adapt_percent(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    if (sdat_is_cond(sdat_kind_locked(channel)))
        return 0.0f;
    float i = static_cast<float>(sdat_adapt_field_locked(channel));
    if (i == 0.0f)
        return 100.0f;
    float e = sdat_clip_percent(sdat_get_u16_locked(channel, SDAT_ADAPT_LEFT) * 100.0f / i);
    return 100.0f - e;
}

// ---- restarts and resets ----------------------------------------------------

void sdat_restart_adapt_locked(uint8_t channel)
{
    if (channel != SDAT_DIGITAL || sdat_present[channel].load() == 0 || sdat_is_cond(sdat_kind_locked(channel)))
        return;
    sdat_put_u16_locked(channel, SDAT_ADAPT_LEFT, static_cast<uint16_t>(sdat_adapt_field_locked(channel)));
    sdat_commit_locked(channel, SDAT_BLOCK_TIMES);
    sdat_changed[channel] = 1;
}

void sdat_restart_adapt(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_restart_adapt_locked(channel);
}

void sdat_reset_maint(uint8_t channel)
{
    if (!sdat_ch_ok(channel) || sdat_present[channel].load() == 0)
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    if (sdat_is_cond(sdat_kind_locked(channel)))
        return;
    sdat_reset_maint_locked(channel);
}

void sdat_reset_lifetime(uint8_t channel)
{
    if (!sdat_ch_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    if (sdat_layout_locked(channel) != SL_DEFAULT)
        return;
    if (sdat_present[channel].load() != 0)
        sdat_reset_maint_locked(channel);
    const uint8_t* b = sdat_bytes_locked(channel);
    uint32_t life = 10 * sdat_get_bits(b, SDAT_LIFE_IVL_DEF, 9);
    sdat_put_u16_locked(channel, SDAT_LIFE_LEFT, static_cast<uint16_t>(life));
    sdat_put_u16_locked(channel, SDAT_OPERATING, 0);
    sdat_put_u16_locked(channel, SDAT_OPERATING_NEXT, 0);
    sdat_reset_record_locked(channel, 4);
    sdat_reset_record_locked(channel, 3);
    sdat_reset_record_locked(channel, 2);
    sdat_commit_locked(channel, SDAT_BLOCK_TIMES);
    sdat_changed[channel] = 1;
}
