// EEPROM image store. Every access opens the file anew, moves to the
// absolute offset, transfers the bytes and closes it, so the file is always
// current. One lock keeps the worker and the host's start-up reads apart.
//
// The file is never grown or padded: a file shorter than 2048 bytes is used
// as it is, and an access that would pass its end (or the end of the image)
// is refused with a status, leaving the caller's buffer untouched.
#include "services/ee.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "services/fmt.h"

namespace {

std::mutex ee_lock;
uint8_t ee_ready = 0;

bool ee_range_ok(uint32_t offset, uint32_t length)
{
    return offset <= EE_SIZE && length <= EE_SIZE - offset;
}

long ee_file_size(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(f);
}

// Reads length bytes at offset into buffer; the buffer changes only when
// every byte was read.
int ee_read_locked(uint32_t offset, void* buffer, uint32_t length)
{
    if (length == 0)
        return EE_OK;
    if (!ee_range_ok(offset, length))
        return EE_OUT_OF_RANGE;
    FILE* f = std::fopen(EE_FILE_NAME, "rb");
    if (f == nullptr)
        return EE_IO_ERROR;
    uint8_t tmp[EE_SIZE];
    int status = EE_OK;
    long size = ee_file_size(f);
    if (size < 0 || static_cast<unsigned long>(size) < static_cast<unsigned long>(offset) + length ||
        std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        status = EE_IO_ERROR;
    } else {
        for (uint32_t i = 0; i < length; ++i) {
            int c = std::fgetc(f);
            if (c == EOF) {
                status = EE_IO_ERROR;
                break;
            }
            tmp[i] = static_cast<uint8_t>(c);
        }
    }
    std::fclose(f);
    if (status == EE_OK)
        std::memcpy(buffer, tmp, length);
    return status;
}

int ee_write_locked(uint32_t offset, const void* data, uint32_t length)
{
    if (length == 0)
        return EE_OK;
    if (!ee_range_ok(offset, length))
        return EE_OUT_OF_RANGE;
    FILE* f = std::fopen(EE_FILE_NAME, "r+b");
    if (f == nullptr)
        return EE_IO_ERROR;
    int status = EE_OK;
    long size = ee_file_size(f);
    if (size < 0 || static_cast<unsigned long>(size) < static_cast<unsigned long>(offset) + length ||
        std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        status = EE_IO_ERROR;
    } else {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < length; ++i) {
            if (std::fputc(p[i], f) == EOF) {
                status = EE_IO_ERROR;
                break;
            }
        }
    }
    if (std::fclose(f) != 0)
        status = EE_IO_ERROR;
    return status;
}

}  // namespace

void ee_open_or_create()
{
    std::lock_guard<std::mutex> g(ee_lock);
    FILE* f = std::fopen(EE_FILE_NAME, "rb");
    if (f != nullptr) {
        std::fclose(f);  // an existing file is used unchanged
        ee_ready = 1;
        return;
    }
    if (errno != ENOENT)
        return;  // present but unreadable: never overwrite it
    // "x": create only, so a file that appeared meanwhile is not truncated.
    f = std::fopen(EE_FILE_NAME, "wbx");
    if (f == nullptr)
        return;
    bool ok = true;
    for (uint32_t i = 0; i < EE_SIZE; ++i)
        if (std::fputc(0xFF, f) == EOF)
            ok = false;
    if (std::fclose(f) != 0)
        ok = false;
    if (ok)
        ee_ready = 1;
}

bool ee_is_ready()
{
    std::lock_guard<std::mutex> g(ee_lock);
    return ee_ready == 1;
}

void ee_read_bytes(uint32_t offset, void* buffer, uint32_t length, int& status)
{
    std::lock_guard<std::mutex> g(ee_lock);
    status = ee_read_locked(offset, buffer, length);
}

void ee_write_bytes(uint32_t offset, const void* data, uint32_t length, int& status)
{
    std::lock_guard<std::mutex> g(ee_lock);
    status = ee_write_locked(offset, data, length);
}

bool ee_write_bytes_if_ready(uint32_t offset, const void* data, uint32_t length, int& status)
{
    std::lock_guard<std::mutex> g(ee_lock);
    if (ee_ready != 1) {
        status = EE_NOT_READY;
        return false;
    }
    // A failed write reports its status; a good one leaves the caller's.
    int s = ee_write_locked(offset, data, length);
    if (s != EE_OK)
        status = s;
    return true;
}

void ee_read_float(uint32_t offset, float& value, int& status)
{
    std::lock_guard<std::mutex> g(ee_lock);
    status = EE_OK;
    if (ee_ready != 1) {
        status = EE_NOT_READY;
        return;
    }
    uint8_t b[4];
    int s = ee_read_locked(offset, b, 4);
    float v = 0.0f;
    if (s == EE_OK) {
        uint32_t w = ee_get_le32(b);
        std::memcpy(&v, &w, 4);
    }
    if (s != EE_OK || fmt_float_class(v) > FC_ZERO) {
        value = 0.0f;
        status = EE_BAD_FLOAT;
        return;
    }
    value = v;
}

void ee_write_float(uint32_t offset, float value, int& status)
{
    status = EE_OK;
    if (!ee_is_ready() || fmt_float_class(value) > FC_ZERO) {
        status = EE_NOT_WRITTEN;
        return;
    }
    uint32_t w;
    std::memcpy(&w, &value, 4);
    uint8_t b[4];
    ee_put_le32(b, w);
    ee_write_bytes_if_ready(offset, b, 4, status);
}

void ee_read_u8(uint32_t offset, uint8_t& value, int& status)
{
    ee_read_bytes(offset, &value, 1, status);
}

void ee_write_u8(uint32_t offset, uint8_t value, int& status)
{
    ee_write_bytes(offset, &value, 1, status);
}

void ee_read_u16(uint32_t offset, uint16_t& value, int& status)
{
    uint8_t b[2];
    ee_read_bytes(offset, b, 2, status);
    if (status == EE_OK)
        value = static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void ee_write_u16(uint32_t offset, uint16_t value, int& status)
{
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    ee_write_bytes(offset, b, 2, status);
}

void ee_read_u32(uint32_t offset, uint32_t& value, int& status)
{
    uint8_t b[4];
    ee_read_bytes(offset, b, 4, status);
    if (status == EE_OK)
        value = ee_get_le32(b);
}

void ee_write_u32(uint32_t offset, uint32_t value, int& status)
{
    uint8_t b[4];
    ee_put_le32(b, value);
    ee_write_bytes(offset, b, 4, status);
}
