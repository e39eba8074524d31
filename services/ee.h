// EEPROM image store: a 2048-byte file in the working directory, opened and
// closed for every access, guarded by one lock (or an image in memory).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

constexpr const char* EE_FILE_NAME = "Halyx_EEPROM_Inductive_Cond_Simulator";
constexpr uint32_t EE_SIZE = 2048;

enum EeStatus : int {
    EE_OK = 0,
    EE_NOT_READY = 10,
    EE_BAD_FLOAT = 11,     // stored float not finite (reads as 0); signature mismatch
    EE_NOT_WRITTEN = 12,   // float not finite, or store not ready
    EE_IO_ERROR = 13,      // file missing, unreadable, unwritable, cut short or replaced while running
    EE_OUT_OF_RANGE = 14,  // offset + length beyond the image
};

// Why the accesses work on an image in memory instead of the file; nothing
// is saved then.
enum EeMemoryReason : uint8_t {
    EE_MEM_NONE = 0,           // the file is used
    EE_MEM_READ_ONLY = 1,      // the file reads but cannot be written: its bytes are used
    EE_MEM_UNREADABLE = 2,     // something of that name cannot be opened or read
    EE_MEM_NOT_A_FILE = 3,     // the name is taken by a folder or a device
    EE_MEM_NOT_CREATED = 4,    // no file, and none can be created
    EE_MEM_NOT_SET_ASIDE = 5,  // a file too short to be an image cannot be moved aside
};

// A file too short to be an image is moved aside under the image's name +
// ".damaged", or ".damaged.1", ".damaged.2" ... when that name is taken.
constexpr const char* EE_ASIDE_SUFFIX = ".damaged";
constexpr int EE_ASIDE_MAX = 999;
constexpr uint32_t EE_ASIDE_NAME_LEN = 64;

// What the last ee_open_or_create found and did.
struct EeOpenReport {
    uint8_t in_memory;      // 1: the accesses go to a 2048-byte image in memory
    uint8_t memory_reason;  // EeMemoryReason
    uint8_t unusable;       // 1: the file found could not be used as it stood
    char set_aside[EE_ASIDE_NAME_LEN];  // where a short file was moved, "" when none
};

// Opens the file, creates a missing one with 2048 bytes of 0xFF, moves a
// file shorter than that aside and creates a fresh one in its place. When no
// usable file can be had, the accesses work on an image in memory: the
// file's bytes when it reads but cannot be written, else 0xFF bytes. Until
// the next open, the accesses go to that file only while it is an image: cut
// short or replaced by another file, it is neither read nor written.
void ee_open_or_create();
bool ee_is_ready();
bool ee_in_memory();
// True when the file found at open could not be used as it stood (moved
// aside, unreadable, or not a file): start-up reports it as an EEPROM error.
bool ee_found_unusable();
void ee_open_report(EeOpenReport& out);
// The memory test's check of the file: it opens, is exactly 2048 bytes long
// and its markers ("QV" at 2..3, "SC" at 6..7) read back. False while the
// accesses go to an image in memory.
bool ee_file_check();
void ee_read_bytes(uint32_t offset, void* buffer, uint32_t length, int& status);
void ee_write_bytes(uint32_t offset, const void* data, uint32_t length, int& status);
bool ee_write_bytes_if_ready(uint32_t offset, const void* data, uint32_t length, int& status);
void ee_read_float(uint32_t offset, float& value, int& status);
void ee_write_float(uint32_t offset, float value, int& status);

// Test seam: called before each access of the file (or of the image in
// memory) with its range; a result other than 0 fails the access with that
// status and leaves the file alone. Tests fail the store at chosen accesses
// with it (a field unreadable, the process ended at the Nth write); the
// device sets none.
using EeAccessHook = int (*)(uint32_t offset, uint32_t length, bool write);
void ee_set_access_hook(EeAccessHook hook);

// Keeps the first failing status of a series of accesses, so that a load or
// save reports any access that failed, not only the last one.
inline void ee_keep(int& status, int s)
{
    if (status == 0)
        status = s;
}

// The keep-first-status family: each access runs with its own status and
// keeps the first failure in status (ee_keep), for loads and saves that go
// on past a failing field.
inline void ee_keep_write_bytes(uint32_t offset, const void* data, uint32_t length, int& status);
inline void ee_keep_write_u8(uint32_t offset, uint8_t value, int& status);
inline void ee_keep_write_u16(uint32_t offset, uint16_t value, int& status);
inline void ee_keep_write_u32(uint32_t offset, uint32_t value, int& status);
inline void ee_keep_write_float(uint32_t offset, float value, int& status);
// A float setting: its copy in memory takes value, which is written at
// offset; status is the write's (no first-failure keeping).
inline void ee_store_float(float& field, uint32_t offset, float value, int& status);
// A byte field with its repair: fallback on a read error or above max.
inline uint8_t ee_keep_read_u8(uint32_t offset, uint8_t fallback, uint8_t max, int& status);
// A float field of 0..max (delays, times): unreadable, not finite, negative
// or above max loads as 0.
inline float ee_keep_read_float_0_to(uint32_t offset, float max, int& status);
// A float field that reads as a finite number, else the fallback, with ok
// cleared (loads that report any unreadable field at their end).
inline float ee_read_float_or(uint32_t offset, float fallback, bool& ok);

// One step of a series, f(args..., s), keeping its status: the same for any
// operation that reports through a trailing int& status.
template <typename F, typename... A>
inline void ee_keep_step(int& status, F f, A... args)
{
    int s = 0;
    f(args..., s);
    ee_keep(status, s);
}

// The image's little-endian 32-bit words.
inline uint32_t ee_get_le32(const uint8_t* b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline void ee_put_le32(uint8_t* b, uint32_t v)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}

// Convenience accessors used by the settings modules (little-endian).
void ee_read_u8(uint32_t offset, uint8_t& value, int& status);
void ee_write_u8(uint32_t offset, uint8_t value, int& status);
void ee_read_u16(uint32_t offset, uint16_t& value, int& status);
void ee_write_u16(uint32_t offset, uint16_t value, int& status);
void ee_read_u32(uint32_t offset, uint32_t& value, int& status);
void ee_write_u32(uint32_t offset, uint32_t value, int& status);

inline void ee_keep_write_bytes(uint32_t offset, const void* data, uint32_t length, int& status)
{
    ee_keep_step(status, ee_write_bytes, offset, data, length);
}

inline void ee_keep_write_u8(uint32_t offset, uint8_t value, int& status)
{
    ee_keep_step(status, ee_write_u8, offset, value);
}

inline void ee_keep_write_u16(uint32_t offset, uint16_t value, int& status)
{
    ee_keep_step(status, ee_write_u16, offset, value);
}

inline void ee_keep_write_u32(uint32_t offset, uint32_t value, int& status)
{
    ee_keep_step(status, ee_write_u32, offset, value);
}

inline void ee_keep_write_float(uint32_t offset, float value, int& status)
{
    ee_keep_step(status, ee_write_float, offset, value);
}

inline void ee_store_float(float& field, uint32_t offset, float value, int& status)
{
    status = 0;
    field = value;
    ee_write_float(offset, value, status);
}

inline float ee_read_float_or(uint32_t offset, float fallback, bool& ok)
{
    float v = 0.0f;
    int s = 0;
    ee_read_float(offset, v, s);
    if (s != 0 || !std::isfinite(v)) {
        ok = false;
        return fallback;
    }
    return v;
}

inline float ee_keep_read_float_0_to(uint32_t offset, float max, int& status)
{
    float v = 0.0f;
    int s = 0;
    ee_read_float(offset, v, s);
    ee_keep(status, s);
    if (s != 0 || !(v >= 0.0f) || v > max)
        return 0.0f;
    return v;
}

inline uint8_t ee_keep_read_u8(uint32_t offset, uint8_t fallback, uint8_t max, int& status)
{
    uint8_t v = 0;
    int s = 0;
    ee_read_u8(offset, v, s);
    ee_keep(status, s);
    return (s != 0 || v > max) ? fallback : v;
}
