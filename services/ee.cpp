// EEPROM image store. Every access opens the file anew, moves to the
// absolute offset, transfers the bytes and closes it, so the file is always
// current. One lock keeps the worker and the host's start-up reads apart.
//
// The file is never grown or padded. At open, a file shorter than 2048 bytes
// is not an image: it is moved aside under a name that is free (never over
// another file) and a fresh image takes its place; a longer one is used as it
// is. When no usable file can be had, every access works on a 2048-byte image
// in memory that is never saved. While running, the accesses go only to the
// file the open found or made, and only while it is an image: a file cut
// short, or another file put in its place, is neither read nor written until
// the next open; a refused access reports a status and leaves the caller's
// buffer untouched.
#include "services/ee.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "services/fmt.h"

namespace {

std::mutex ee_lock;
uint8_t ee_ready = 0;
uint8_t ee_memory_used = 0;
uint8_t ee_memory[EE_SIZE];
EeOpenReport ee_report{};
EeAccessHook ee_access_hook = nullptr;
// The file the open found or made: its device and inode (before the first
// open, any image of that name is used).
uint8_t ee_file_noted = 0;
dev_t ee_file_dev = 0;
ino_t ee_file_ino = 0;

bool ee_range_ok(uint32_t offset, uint32_t length)
{
    return offset <= EE_SIZE && length <= EE_SIZE - offset;
}

// Notes the file of that name as the image the accesses go to.
bool ee_note_file()
{
    struct stat st;
    if (stat(EE_FILE_NAME, &st) != 0)
        return false;
    ee_file_dev = st.st_dev;
    ee_file_ino = st.st_ino;
    ee_file_noted = 1;
    return true;
}

// True while the open file is the one the open noted and still an image.
bool ee_file_is_image(FILE* f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(EE_SIZE))
        return false;
    return ee_file_noted == 0 || (st.st_dev == ee_file_dev && st.st_ino == ee_file_ino);
}

// Reads length bytes at offset into buffer; the buffer changes only when
// every byte was read.
int ee_read_locked(uint32_t offset, void* buffer, uint32_t length)
{
    if (length == 0)
        return EE_OK;
    if (!ee_range_ok(offset, length))
        return EE_OUT_OF_RANGE;
    if (ee_access_hook != nullptr) {
        int s = ee_access_hook(offset, length, false);
        if (s != EE_OK)
            return s;
    }
    if (ee_memory_used) {
        std::memcpy(buffer, ee_memory + offset, length);
        return EE_OK;
    }
    FILE* f = std::fopen(EE_FILE_NAME, "rb");
    if (f == nullptr)
        return EE_IO_ERROR;
    uint8_t tmp[EE_SIZE];
    int status = EE_OK;
    if (!ee_file_is_image(f) || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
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
    if (ee_access_hook != nullptr) {
        int s = ee_access_hook(offset, length, true);
        if (s != EE_OK)
            return s;
    }
    if (ee_memory_used) {
        std::memcpy(ee_memory + offset, data, length);
        return EE_OK;
    }
    FILE* f = std::fopen(EE_FILE_NAME, "r+b");
    if (f == nullptr)
        return EE_IO_ERROR;
    int status = EE_OK;
    if (!ee_file_is_image(f) || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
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

// Creates the file with the bytes of ee_memory (0xFF); create only, so a
// file that appeared meanwhile is not truncated. A file that could not be
// written whole is removed again: it holds none of the user's bytes.
bool ee_create()
{
    FILE* f = std::fopen(EE_FILE_NAME, "wbx");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(ee_memory, 1, EE_SIZE, f) == EE_SIZE;
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::remove(EE_FILE_NAME);
    return ok;
}

enum EeKeep { EE_KEPT, EE_NAME_TAKEN, EE_KEEP_FAILED };

// Copies the file into a new file of that name, created only if the name is
// free; for file systems without hard links.
EeKeep ee_copy_to(const char* name)
{
    FILE* in = std::fopen(EE_FILE_NAME, "rb");
    if (in == nullptr)
        return EE_KEEP_FAILED;
    FILE* out = std::fopen(name, "wbx");
    if (out == nullptr) {
        bool taken = errno == EEXIST;
        std::fclose(in);
        return taken ? EE_NAME_TAKEN : EE_KEEP_FAILED;
    }
    uint8_t buf[EE_SIZE];
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        ok = std::fwrite(buf, 1, n, out) == n;
    if (std::ferror(in))
        ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok) {
        std::remove(name);  // only our partial copy
        return EE_KEEP_FAILED;
    }
    return EE_KEPT;
}

// A second name for the file's bytes; an existing file of that name is
// never replaced.
EeKeep ee_keep_as(const char* name)
{
    if (link(EE_FILE_NAME, name) == 0)
        return EE_KEPT;
    if (errno == EEXIST)
        return EE_NAME_TAKEN;
    return ee_copy_to(name);
}

// Moves the file to the first free set-aside name.
bool ee_set_aside()
{
    char name[EE_ASIDE_NAME_LEN];
    for (int n = 0; n <= EE_ASIDE_MAX; ++n) {
        if (n == 0)
            std::snprintf(name, sizeof name, "%s%s", EE_FILE_NAME, EE_ASIDE_SUFFIX);
        else
            std::snprintf(name, sizeof name, "%s%s.%d", EE_FILE_NAME, EE_ASIDE_SUFFIX, n);
        EeKeep k = ee_keep_as(name);
        if (k == EE_NAME_TAKEN)
            continue;
        if (k == EE_KEEP_FAILED)
            return false;
        if (std::remove(EE_FILE_NAME) != 0) {
            std::remove(name);  // the original keeps the bytes
            return false;
        }
        std::snprintf(ee_report.set_aside, sizeof ee_report.set_aside, "%s", name);
        return true;
    }
    return false;
}

// Makes the file usable. Returns EE_MEM_NONE when it is, else the reason the
// image must live in memory, with ee_memory holding its bytes.
uint8_t ee_open_file()
{
    std::memset(ee_memory, 0xFF, EE_SIZE);
    struct stat st;
    if (stat(EE_FILE_NAME, &st) != 0) {
        if (errno == ENOENT)
            return ee_create() && ee_note_file() ? EE_MEM_NONE : EE_MEM_NOT_CREATED;
        ee_report.unusable = 1;
        return EE_MEM_UNREADABLE;
    }
    if (!S_ISREG(st.st_mode)) {
        ee_report.unusable = 1;
        return EE_MEM_NOT_A_FILE;
    }
    if (st.st_size < static_cast<off_t>(EE_SIZE)) {
        ee_report.unusable = 1;
        if (!ee_set_aside())
            return EE_MEM_NOT_SET_ASIDE;  // the short file stays as it is
        return ee_create() && ee_note_file() ? EE_MEM_NONE : EE_MEM_NOT_CREATED;
    }
    FILE* f = std::fopen(EE_FILE_NAME, "r+b");
    if (f != nullptr) {
        std::fclose(f);  // an existing image is used unchanged
        ee_file_dev = st.st_dev;
        ee_file_ino = st.st_ino;
        ee_file_noted = 1;
        return EE_MEM_NONE;
    }
    f = std::fopen(EE_FILE_NAME, "rb");
    if (f == nullptr) {
        ee_report.unusable = 1;
        return EE_MEM_UNREADABLE;  // never overwrite it
    }
    uint8_t tmp[EE_SIZE];
    bool ok = std::fread(tmp, 1, EE_SIZE, f) == EE_SIZE;
    std::fclose(f);
    if (!ok) {
        ee_report.unusable = 1;
        return EE_MEM_UNREADABLE;
    }
    std::memcpy(ee_memory, tmp, EE_SIZE);
    return EE_MEM_READ_ONLY;
}

}  // namespace

void ee_open_or_create()
{
    std::lock_guard<std::mutex> g(ee_lock);
    ee_memory_used = 0;
    ee_file_noted = 0;
    ee_report = EeOpenReport{};
    uint8_t reason = ee_open_file();
    if (reason != EE_MEM_NONE) {
        ee_memory_used = 1;
        ee_report.in_memory = 1;
        ee_report.memory_reason = reason;
    }
    ee_ready = 1;
}

void ee_set_access_hook(EeAccessHook hook)
{
    std::lock_guard<std::mutex> g(ee_lock);
    ee_access_hook = hook;
}

bool ee_in_memory()
{
    std::lock_guard<std::mutex> g(ee_lock);
    return ee_memory_used == 1;
}

bool ee_found_unusable()
{
    std::lock_guard<std::mutex> g(ee_lock);
    return ee_report.unusable == 1;
}

void ee_open_report(EeOpenReport& out)
{
    std::lock_guard<std::mutex> g(ee_lock);
    out = ee_report;
}

bool ee_is_ready()
{
    std::lock_guard<std::mutex> g(ee_lock);
    return ee_ready == 1;
}

bool ee_file_check()
{
    std::lock_guard<std::mutex> g(ee_lock);
    if (!ee_ready || ee_memory_used)
        return false;
    FILE* f = std::fopen(EE_FILE_NAME, "rb");
    if (f == nullptr)
        return false;
    struct stat st;
    uint8_t head[8];
    bool ok = fstat(fileno(f), &st) == 0 && st.st_size == static_cast<off_t>(EE_SIZE) && ee_file_is_image(f) &&
              std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    return ok && head[2] == 'Q' && head[3] == 'V' && head[6] == 'S' && head[7] == 'C';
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
