// The digital sensor's data image: a RAM copy of the sensor's memory per
// channel, 17 checksummed blocks of 32 bytes read and written through an
// LSB-first bit reader and copier, with the field map of its three layouts,
// the calibration-history records, the ORP offset and the maximum
// temperature. Zero-filled at start and never saved.
//
// Threads: the 1000 ms timer thread (the cycle counters) and the worker (the
// ORP offset, resets, setters, screens) share each channel's image. One lock
// per channel guards the image with its dirty mask, changed flag and the
// detection state of the counters; it is held around each read, and around
// each write together with its block commit, and never across an EEPROM
// access. sdat_present and sensor_type_change_pending are atomic.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "services/types.h"

constexpr uint32_t SDAT_BLOCK_SIZE = 32;
constexpr uint32_t SDAT_BLOCKS = 17;
constexpr uint32_t SDAT_IMAGE_SIZE = SDAT_BLOCK_SIZE * SDAT_BLOCKS;  // 544
constexpr uint8_t SDAT_DIGITAL = 1;   // the digital channel (B)
constexpr uint32_t SDAT_RECORD_BITS = 362;
constexpr uint32_t SDAT_RECORD_BYTES = 46;
constexpr uint8_t SDAT_RECORDS = 5;
constexpr uint8_t SDAT_KIND_NONE = 255;
constexpr uint8_t SDAT_KIND_UNSUPPORTED = 14;

// Field map (byte offsets within a channel's 544 bytes; bit fields as
// byte, bit, width). Default layout: kinds other than 0, 13, 1, 2; pH
// layout: kinds 0 and 13; conductivity layout: kinds 1 and 2.
constexpr uint32_t SDAT_CLASS_WORD = 9;              // bits 2..9 = sensor class
constexpr uint32_t SDAT_ADAPT_IVL_DEF = 55 * 8 + 7;  // 12 bits, hours
constexpr uint32_t SDAT_ADAPT_IVL_PH = 56 * 8 + 6;   // 12 bits, hours
constexpr uint32_t SDAT_LIFE_IVL_PH = 61 * 8 + 2;    // 10 bits, days
constexpr uint32_t SDAT_MAINT_IVL_DEF = 61 * 8 + 6;  // 9 bits, units of 2 days
constexpr uint32_t SDAT_MAINT_IVL_PH = 62 * 8 + 4;   // 12 bits, tenths of a day
constexpr uint32_t SDAT_LIFE_IVL_DEF = 62 * 8 + 7;   // 9 bits, units of 10 days
constexpr uint32_t SDAT_ORP_COPY = 137 * 8 + 6;      // 12 bits, mV + 2000
constexpr uint32_t SDAT_ORP = 329 * 8 + 6;           // 12 bits, mV + 2000
constexpr uint32_t SDAT_MAX_TEMP = 336;              // 12 bits at bit 0: 10 T + 500
constexpr uint32_t SDAT_MAX_TEMP_DATE = 337 * 8 + 4; // 16 bits, days since 1998-01-01
constexpr uint32_t SDAT_AUTOCLAVE = 353;
constexpr uint32_t SDAT_SIP = 354;
constexpr uint32_t SDAT_CIP = 355;
constexpr uint32_t SDAT_OPERATING = 417;             // u16, hours
constexpr uint32_t SDAT_OPERATING_NEXT = 419;        // u16, cleared with it
constexpr uint32_t SDAT_LIFE_LEFT = 421;             // u16: hours (pH), days
constexpr uint32_t SDAT_MAINT_LEFT = 423;            // u16: hours (pH), tenths of a day
constexpr uint32_t SDAT_ADAPT_LEFT = 425;            // u16, hours
constexpr uint32_t SDAT_MAINT_EXTRA = 427;           // 4 bytes cleared by the maintenance reset
// Conductivity layout: bit offsets within block 13.
constexpr uint32_t SDAT_BLOCK13 = 13 * SDAT_BLOCK_SIZE;
constexpr uint32_t SDAT_C_MAX_TEMP = SDAT_BLOCK13 * 8 + 8;       // 12 bits: 10 T + 500
constexpr uint32_t SDAT_C_MAX_TEMP_DATE = SDAT_BLOCK13 * 8 + 20; // 16 bits
constexpr uint32_t SDAT_C_SIP = SDAT_BLOCK13 * 8 + 66;           // 12 bits
constexpr uint32_t SDAT_C_CIP = SDAT_BLOCK13 * 8 + 78;           // 12 bits

enum SdatLayout : uint8_t { SL_DEFAULT = 0, SL_PH = 1, SL_COND = 2 };

struct SensorImage {
    uint8_t bytes[SDAT_IMAGE_SIZE];
};

// A two-part calibration-history record in the image.
struct SdatFieldDesc {
    uint16_t first_bit;    // bit within the first byte
    uint16_t first_byte;
    uint16_t first_count;  // bits
    uint16_t second_byte;
    uint16_t second_count;
};
extern const SdatFieldDesc sdat_records[SDAT_RECORDS];  // records 1..5

// Guarded by sdat_lock[channel].
extern SensorImage sdat_image[2];
extern SensorImage sdat_ident[2];     // the sensor's identification as read; only read here
extern uint32_t sdat_dirty[2];        // bit b: block b changed since the last discard
extern uint8_t sdat_changed[2];       // 1: the image changed
extern uint8_t sdat_ident_valid[2];   // 1: sdat_ident holds an identification
extern std::mutex sdat_lock[2];

// 1: the sensor's data are present (set once a second by the digital
// refresh); every writing operation does nothing while it is 0.
extern std::atomic<uint8_t> sdat_present[2];
// Set by sdat_write_orp_offset_both, consumed by svc_pending_type_changes.
extern std::atomic<uint8_t> sensor_type_change_pending[2];

// ---- bits and words (any byte string; the caller keeps the field inside it)
// A field of 1 to 32 bits starting at bit first, LSB first; 0 for count 0
// or above 32.
uint32_t sdat_get_bits(const uint8_t* bytes, uint32_t first, uint32_t count);
// Copies count bits, LSB first; the other destination bits keep their values.
void sdat_copy_bits(const uint8_t* src, uint32_t src_bit, uint8_t* dst, uint32_t dst_bit, uint32_t count);
uint32_t sdat_get_u32le(const uint8_t* bytes);
// Writes the low count bits of value at bit first (count 1 to 32).
void sdat_put_bits(uint8_t* bytes, uint32_t first, uint32_t count, uint32_t value);

// ---- start-up and the sensor link ----
// Zero-fills both channels' images, masks, flags and detection state.
void sdat_init();
// The sensor's memory as a sensor link would deliver it (image and
// identification, block checksums included); the flags are left alone. A
// channel above 1 is ignored.
void sdat_fill(uint8_t channel, const uint8_t* image, const uint8_t* ident, uint8_t ident_valid);
// A copy of the channel's image (544 bytes), taken under its lock.
void sdat_read_image(uint8_t channel, uint8_t* out);
// Marks the channel's sensor data present (the digital refresh).
void sdat_set_present(uint8_t channel);

// ---- blocks ----
// Recomputes block's checksum and sets its dirty bit (block below 17).
void sdat_block_commit(uint8_t channel, uint8_t block);
// Forgets the changes: dirty mask and changed flag to 0.
void sdat_clear_dirty(uint8_t channel);

// ---- kinds and layouts ----
// The SensorType of a class code (sub-tests read sdat_ident).
uint8_t sdat_kind_from_class(uint8_t channel, uint32_t cls);
// Kind from the image's class; from sdat_ident's while it is valid (else 255).
uint8_t sdat_kind(uint8_t channel);
uint8_t sdat_kind_ident(uint8_t channel);

// ---- calibration-history records (record 0..4 for records 1..5) ----
void sdat_fields_to_buffer(uint8_t channel, const SdatFieldDesc& desc, uint8_t* buffer);
// Copies the record back and commits the blocks of both parts.
void sdat_fields_from_buffer(uint8_t channel, const SdatFieldDesc& desc, const uint8_t* buffer);
// The default history record (all 362 bits) into a 46-byte buffer.
void sdat_default_record(uint8_t* buffer);

// ---- single fields ----
// The working ORP offset (mV + 2000, low 12 bits) into block 10, or into
// blocks 4 and 10 with a pending type change; both restart the adaptive
// timer. Nothing while the sensor's data are absent.
void sdat_write_orp_offset(uint8_t channel);
void sdat_write_orp_offset_both(uint8_t channel);
// Maximum temperature in °C (-50 for the zero-filled image) and its date as
// "yy/mm/dd" (buf of 9).
float sdat_max_temp(uint8_t channel);
void sdat_max_temp_date_text(uint8_t channel, char* buf);
// Days since 1998-01-01 to a date; an invalid date (year outside 2006..2099)
// becomes 2008-01-01 00:00:00, except 29 February which is kept.
void sdat_days_to_date(uint32_t days, DateTime& date);

// ---- for the counters and timers (the caller holds sdat_lock[channel]) ----
uint8_t* sdat_bytes_locked(uint8_t channel);
void sdat_commit_locked(uint8_t channel, uint8_t block);
uint8_t sdat_kind_locked(uint8_t channel);
uint8_t sdat_kind_ident_locked(uint8_t channel);
SdatLayout sdat_layout_locked(uint8_t channel);
// Record r (0..4) := the default record, committing what it touches.
void sdat_reset_record_locked(uint8_t channel, uint8_t record);
uint16_t sdat_get_u16_locked(uint8_t channel, uint32_t offset);
void sdat_put_u16_locked(uint8_t channel, uint32_t offset, uint16_t value);
