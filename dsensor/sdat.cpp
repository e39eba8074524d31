// The digital sensor's data image. Every field access goes through the bit
// reader and copier with offsets of the field map, all inside the 544 bytes;
// every write into a block ends in its commit (checksum, dirty bit) under
// the channel's lock.
#include "dsensor/sdat.h"

#include <cmath>
#include <cstring>

#include "dsensor/sdat_count.h"
#include "measure/ph.h"
#include "services/mth.h"
#include "services/rtc.h"

SensorImage sdat_image[2];
SensorImage sdat_ident[2];
uint32_t sdat_dirty[2] = {0, 0};
uint8_t sdat_changed[2] = {0, 0};
uint8_t sdat_ident_valid[2] = {0, 0};
std::mutex sdat_lock[2];
std::atomic<uint8_t> sdat_present[2] = {0, 0};
std::atomic<uint8_t> sensor_type_change_pending[2] = {0, 0};

// First bit, first byte, first count, second byte, second count.
const SdatFieldDesc sdat_records[SDAT_RECORDS] = {
    {0, 97, 242, 129, 120},   // record 1, blocks 3 and 4
    {0, 144, 122, 161, 240},  // record 2, blocks 4 and 5
    {0, 193, 242, 225, 120},  // record 3, blocks 6 and 7
    {0, 240, 122, 257, 240},  // record 4, blocks 7 and 8
    {0, 289, 242, 321, 120},  // record 5, blocks 9 and 10
};

namespace {

constexpr uint8_t SDAT_KIND_PH = 0;
constexpr uint8_t SDAT_KIND_PNA = 13;
constexpr uint8_t SDAT_KIND_COND2 = 1;
constexpr uint8_t SDAT_KIND_COND4 = 2;
constexpr uint32_t SDAT_ORP_BIAS = 2000;
constexpr uint32_t SDAT_ORP_BITS = 12;
constexpr uint32_t SDAT_FOUR_YEARS = 1461;
constexpr uint16_t SDAT_EPOCH_YEAR = 1998;

bool sdat_channel_ok(uint8_t channel)
{
    return channel < 2;
}

uint8_t sdat_class_kind(uint8_t channel, const SensorImage& area)
{
    uint32_t cls = (sdat_get_u32le(area.bytes + SDAT_CLASS_WORD) >> 2) & 0xFFu;
    return sdat_kind_from_class(channel, cls);
}

// The working ORP offset as stored: mV + 2000 truncated toward zero; an
// offset that is not finite or beyond any 12-bit use stores as 0 mV.
uint32_t sdat_orp_value(uint8_t channel)
{
    float mv = ph_orp_offset_work(channel) + static_cast<float>(SDAT_ORP_BIAS);
    if (!std::isfinite(mv) || mv < -1e9f || mv > 1e9f)
        mv = static_cast<float>(SDAT_ORP_BIAS);
    return static_cast<uint32_t>(static_cast<int32_t>(mv));
}

void sdat_write_orp_locked(uint8_t channel, bool both)
{
    uint32_t v = sdat_orp_value(channel);
    if (both) {
        sdat_put_bits(sdat_image[channel].bytes, SDAT_ORP_COPY, SDAT_ORP_BITS, v);
        sdat_commit_locked(channel, static_cast<uint8_t>(SDAT_ORP_COPY / 8 / SDAT_BLOCK_SIZE));
    }
    sdat_put_bits(sdat_image[channel].bytes, SDAT_ORP, SDAT_ORP_BITS, v);
    sdat_commit_locked(channel, static_cast<uint8_t>(SDAT_ORP / 8 / SDAT_BLOCK_SIZE));
    sdat_restart_adapt_locked(channel);
    sdat_changed[channel] = 1;
}

void sdat_record_from_buffer_locked(uint8_t channel, const SdatFieldDesc& d, const uint8_t* buffer)
{
    uint8_t* img = sdat_image[channel].bytes;
    sdat_copy_bits(buffer, 0, img, d.first_byte * 8u + d.first_bit, d.first_count);
    sdat_copy_bits(buffer, d.first_count, img, d.second_byte * 8u, d.second_count);
    sdat_commit_locked(channel, static_cast<uint8_t>(d.first_byte / SDAT_BLOCK_SIZE));
    sdat_commit_locked(channel, static_cast<uint8_t>(d.second_byte / SDAT_BLOCK_SIZE));
}

void sdat_record_to_buffer_locked(uint8_t channel, const SdatFieldDesc& d, uint8_t* buffer)
{
    const uint8_t* img = sdat_image[channel].bytes;
    std::memset(buffer, 0, SDAT_RECORD_BYTES);
    sdat_copy_bits(img, d.first_byte * 8u + d.first_bit, buffer, 0, d.first_count);
    sdat_copy_bits(img, d.second_byte * 8u, buffer, d.first_count, d.second_count);
}

// The descriptor fits the image and the 46-byte buffer.
bool sdat_desc_ok(const SdatFieldDesc& d)
{
    return d.first_bit < 8 && d.first_count + d.second_count <= SDAT_RECORD_BYTES * 8 &&
           d.first_byte * 8u + d.first_bit + d.first_count <= SDAT_IMAGE_SIZE * 8 &&
           d.second_byte * 8u + d.second_count <= SDAT_IMAGE_SIZE * 8;
}

bool sdat_leap(uint16_t year)
{
    return year % 4 == 0;
}

}  // namespace

// ---- bits and words ---------------------------------------------------------

uint32_t sdat_get_bits(const uint8_t* bytes, uint32_t first, uint32_t count)
{
    if (count == 0 || count > 32)
        return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = first + i;
        v |= static_cast<uint32_t>((bytes[n / 8] >> (n % 8)) & 1u) << i;
    }
    return v;
}

void sdat_copy_bits(const uint8_t* src, uint32_t src_bit, uint8_t* dst, uint32_t dst_bit, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t s = src_bit + i;
        uint32_t d = dst_bit + i;
        uint8_t mask = static_cast<uint8_t>(1u << (d % 8));
        if ((src[s / 8] >> (s % 8)) & 1u)
            dst[d / 8] = static_cast<uint8_t>(dst[d / 8] | mask);
        else
            dst[d / 8] = static_cast<uint8_t>(dst[d / 8] & ~mask);
    }
}

uint32_t sdat_get_u32le(const uint8_t* b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void sdat_put_bits(uint8_t* bytes, uint32_t first, uint32_t count, uint32_t value)
{
    if (count == 0 || count > 32)
        return;
    uint8_t src[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    sdat_copy_bits(src, 0, bytes, first, count);
}

// ---- start-up and the sensor link -------------------------------------------

void sdat_init()
{
    for (uint8_t ch = 0; ch < 2; ++ch) {
        {
            std::lock_guard<std::mutex> g(sdat_lock[ch]);
            std::memset(sdat_image[ch].bytes, 0, SDAT_IMAGE_SIZE);
            std::memset(sdat_ident[ch].bytes, 0, SDAT_IMAGE_SIZE);
            sdat_dirty[ch] = 0;
            sdat_changed[ch] = 0;
            sdat_ident_valid[ch] = 0;
        }
        sdat_present[ch].store(0);
        sensor_type_change_pending[ch].store(0);
    }
    sdat_count_init();
}

void sdat_fill(uint8_t channel, const uint8_t* image, const uint8_t* ident, uint8_t ident_valid)
{
    if (!sdat_channel_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    if (image)
        std::memcpy(sdat_image[channel].bytes, image, SDAT_IMAGE_SIZE);
    if (ident)
        std::memcpy(sdat_ident[channel].bytes, ident, SDAT_IMAGE_SIZE);
    sdat_ident_valid[channel] = ident_valid ? 1 : 0;
}

void sdat_read_image(uint8_t channel, uint8_t* out)
{
    if (!sdat_channel_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    std::memcpy(out, sdat_image[channel].bytes, SDAT_IMAGE_SIZE);
}

void sdat_set_present(uint8_t channel)
{
    if (sdat_channel_ok(channel))
        sdat_present[channel].store(1);
}

// ---- blocks -----------------------------------------------------------------

void sdat_block_commit(uint8_t channel, uint8_t block)
{
    if (!sdat_channel_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_commit_locked(channel, block);
}

void sdat_clear_dirty(uint8_t channel)
{
    if (!sdat_channel_ok(channel))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_dirty[channel] = 0;
    sdat_changed[channel] = 0;
}

// ---- kinds ------------------------------------------------------------------

uint8_t sdat_kind_from_class(uint8_t channel, uint32_t cls)
{
    if (!sdat_channel_ok(channel))
        return SDAT_KIND_NONE;
    const uint8_t* id = sdat_ident[channel].bytes;
    switch (cls) {
    case 0:
        return SDAT_KIND_NONE;
    case 1:
        return (id[33] & 0x0F) == 0x0D ? SDAT_KIND_PNA : SDAT_KIND_PH;
    case 5:
        return ((id[10] >> 2) & 3u) == 1 ? SDAT_KIND_COND2 : SDAT_KIND_COND4;
    default:
        return SDAT_KIND_UNSUPPORTED;
    }
}

uint8_t sdat_kind(uint8_t channel)
{
    if (!sdat_channel_ok(channel))
        return SDAT_KIND_NONE;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_kind_locked(channel);
}

uint8_t sdat_kind_ident(uint8_t channel)
{
    if (!sdat_channel_ok(channel))
        return SDAT_KIND_NONE;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    return sdat_kind_ident_locked(channel);
}

// ---- calibration-history records --------------------------------------------

void sdat_fields_to_buffer(uint8_t channel, const SdatFieldDesc& desc, uint8_t* buffer)
{
    if (!sdat_channel_ok(channel) || !sdat_desc_ok(desc))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_record_to_buffer_locked(channel, desc, buffer);
}

void sdat_fields_from_buffer(uint8_t channel, const SdatFieldDesc& desc, const uint8_t* buffer)
{
    if (!sdat_channel_ok(channel) || !sdat_desc_ok(desc))
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_record_from_buffer_locked(channel, desc, buffer);
}

void sdat_default_record(uint8_t* buffer)
{
    std::memset(buffer, 0, SDAT_RECORD_BYTES);
    for (uint32_t i = 0; i < 8; ++i)
        sdat_put_bits(buffer, 28 + 7 * i, 7, 45);
    sdat_put_bits(buffer, 108, 14, 8190);
    for (uint32_t b = 122; b < 340; ++b)
        sdat_put_bits(buffer, b, 1, 1);
    for (uint32_t b = 344; b < SDAT_RECORD_BITS; ++b)
        sdat_put_bits(buffer, b, 1, 1);
}

// ---- single fields ----------------------------------------------------------

void sdat_write_orp_offset(uint8_t channel)
{
    if (!sdat_channel_ok(channel) || sdat_present[channel].load() == 0)
        return;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    sdat_write_orp_locked(channel, false);
}

void sdat_write_orp_offset_both(uint8_t channel)
{
    if (!sdat_channel_ok(channel) || sdat_present[channel].load() == 0)
        return;
    {
        std::lock_guard<std::mutex> g(sdat_lock[channel]);
        sdat_write_orp_locked(channel, true);
    }
    sensor_type_change_pending[channel].store(1);
}

float sdat_max_temp(uint8_t channel)
{
    if (!sdat_channel_ok(channel))
        return 0.0f;
    std::lock_guard<std::mutex> g(sdat_lock[channel]);
    const uint8_t* b = sdat_image[channel].bytes;
    if (sdat_layout_locked(channel) == SL_COND)
        return 0.1f * static_cast<float>(sdat_get_bits(b, SDAT_C_MAX_TEMP, 12)) - 50.0f;
    int v = (b[SDAT_MAX_TEMP + 1] & 0x0F) * 256 + b[SDAT_MAX_TEMP];
    return static_cast<float>(v - 500) / 10.0f;
}

void sdat_max_temp_date_text(uint8_t channel, char* buf)
{
    uint32_t d = 0;
    if (sdat_channel_ok(channel)) {
        std::lock_guard<std::mutex> g(sdat_lock[channel]);
        const uint8_t* b = sdat_image[channel].bytes;
        d = sdat_get_bits(b, sdat_layout_locked(channel) == SL_COND ? SDAT_C_MAX_TEMP_DATE : SDAT_MAX_TEMP_DATE,
                          16);
    }
    DateTime date = rtc_default_date();
    date.weekday = 1;
    sdat_days_to_date(d, date);
    mth_date_text(date, buf);
}

void sdat_days_to_date(uint32_t days, DateTime& date)
{
    static const uint8_t month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint32_t d = days;
    uint32_t year = SDAT_EPOCH_YEAR + 4 * (d / SDAT_FOUR_YEARS);
    d %= SDAT_FOUR_YEARS;
    while (d >= (sdat_leap(static_cast<uint16_t>(year)) ? 366u : 365u)) {
        d -= sdat_leap(static_cast<uint16_t>(year)) ? 366u : 365u;
        year += 1;
    }
    // A 16-bit day count ends before 2178; the year always fits.
    date.year = static_cast<uint16_t>(year);
    uint32_t c = d + 1;
    if (sdat_leap(date.year)) {
        if (d == 59) {
            date.month = 2;
            date.day = 29;
            return;
        }
        if (c > 60)
            c = d;
    }
    uint8_t month = 1;
    while (month < 12 && c > month_days[month - 1]) {
        c -= month_days[month - 1];
        month += 1;
    }
    date.month = month;
    date.day = static_cast<uint8_t>(c);
    if (!rtc_validate(date)) {
        DateTime def = rtc_default_date();
        date.year = def.year;
        date.month = def.month;
        date.day = def.day;
        date.hour = 0;
        date.minute = 0;
        date.second = 0;
    }
}

// ---- for the counters and timers --------------------------------------------

uint8_t* sdat_bytes_locked(uint8_t channel)
{
    return sdat_image[channel & 1].bytes;
}

void sdat_commit_locked(uint8_t channel, uint8_t block)
{
    if (!sdat_channel_ok(channel) || block >= SDAT_BLOCKS)
        return;
    uint8_t* b = sdat_image[channel].bytes + block * SDAT_BLOCK_SIZE;
    b[0] = mth_checksum8(b + 1, SDAT_BLOCK_SIZE - 1);
    sdat_dirty[channel] |= 1u << block;
}

uint8_t sdat_kind_locked(uint8_t channel)
{
    return sdat_class_kind(channel, sdat_image[channel & 1]);
}

uint8_t sdat_kind_ident_locked(uint8_t channel)
{
    if (sdat_ident_valid[channel & 1] != 1)
        return SDAT_KIND_NONE;
    return sdat_class_kind(channel, sdat_ident[channel & 1]);
}

SdatLayout sdat_layout_locked(uint8_t channel)
{
    uint8_t k = sdat_kind_locked(channel);
    if (k == SDAT_KIND_PH || k == SDAT_KIND_PNA)
        return SL_PH;
    if (k == SDAT_KIND_COND2 || k == SDAT_KIND_COND4)
        return SL_COND;
    return SL_DEFAULT;
}

void sdat_reset_record_locked(uint8_t channel, uint8_t record)
{
    if (!sdat_channel_ok(channel) || record >= SDAT_RECORDS)
        return;
    uint8_t buffer[SDAT_RECORD_BYTES];
    // Record 1 is taken out first; the default then defines every bit.
    sdat_record_to_buffer_locked(channel, sdat_records[0], buffer);
    sdat_default_record(buffer);
    sdat_record_from_buffer_locked(channel, sdat_records[record], buffer);
}

uint16_t sdat_get_u16_locked(uint8_t channel, uint32_t offset)
{
    if (offset + 1 >= SDAT_IMAGE_SIZE)
        return 0;
    const uint8_t* b = sdat_image[channel & 1].bytes;
    return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

void sdat_put_u16_locked(uint8_t channel, uint32_t offset, uint16_t value)
{
    if (offset + 1 >= SDAT_IMAGE_SIZE)
        return;
    uint8_t* b = sdat_image[channel & 1].bytes;
    b[offset] = static_cast<uint8_t>(value);
    b[offset + 1] = static_cast<uint8_t>(value >> 8);
}
