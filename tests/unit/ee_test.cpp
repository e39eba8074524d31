#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "fw_test.h"
#include "services/ee.h"

namespace {

class EeTest : public FwTest {
protected:
    static std::string image() { return hx::read_image(); }

    static void write_file(const std::string& bytes)
    {
        std::ofstream f(EE_FILE_NAME, std::ios::binary);
        f << bytes;
    }
};

}  // namespace

TEST_F(EeTest, FreshDirectoryGetsAnImageOfErasedBytes)
{
    ASSERT_FALSE(std::filesystem::exists(EE_FILE_NAME));
    ee_open_or_create();
    EXPECT_TRUE(ee_is_ready());
    EXPECT_EQ(image(), std::string(EE_SIZE, '\xFF'));
}

TEST_F(EeTest, ExistingFileIsUsedUnchanged)
{
    std::string content(EE_SIZE, '\x5A');
    write_file(content);
    ee_open_or_create();
    EXPECT_EQ(image(), content);
    uint8_t b = 0;
    int st = -1;
    ee_read_u8(100, b, st);
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(b, 0x5A);
}

TEST_F(EeTest, BytesRoundTripLittleEndian)
{
    ee_open_or_create();
    int st = -1;
    ee_write_u32(64, 0x11223344u, st);
    ASSERT_EQ(st, EE_OK);
    std::string img = image();
    EXPECT_EQ(img.substr(64, 4), std::string("\x44\x33\x22\x11", 4));
    uint32_t v = 0;
    ee_read_u32(64, v, st);
    EXPECT_EQ(v, 0x11223344u);
    EXPECT_EQ(img.size(), EE_SIZE);
}

TEST_F(EeTest, ErasedFloatReadsAsZeroWithStatus11)
{
    ee_open_or_create();
    float f = 7.0f;
    int st = -1;
    ee_read_float(0, f, st);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(st, EE_BAD_FLOAT);
}

TEST_F(EeTest, NonFiniteFloatsAreNeverWritten)
{
    ee_open_or_create();
    int st = -1;
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        ee_write_float(8, bad, st);
        EXPECT_EQ(st, EE_NOT_WRITTEN);
    }
    EXPECT_EQ(image(), std::string(EE_SIZE, '\xFF'));

    ee_write_float(8, 0.0f, st);
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(image().substr(8, 4), std::string(4, '\0'));

    float back = -1.0f;
    ee_write_float(12, -2.5f, st);
    ee_read_float(12, back, st);
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(back, -2.5f);
}

TEST_F(EeTest, ReadinessGatesOnlyTheGuardedCalls)
{
    write_file(std::string(EE_SIZE, '\xFF'));
    uint8_t one = 1;
    int st = 0;
    EXPECT_FALSE(ee_write_bytes_if_ready(10, &one, 1, st));
    EXPECT_EQ(st, EE_NOT_READY);
    EXPECT_EQ(image()[10], '\xFF');

    float f = 3.0f;
    ee_read_float(0, f, st);
    EXPECT_EQ(st, EE_NOT_READY);
    EXPECT_EQ(f, 3.0f);
    ee_write_float(0, 1.0f, st);
    EXPECT_EQ(st, EE_NOT_WRITTEN);

    ee_write_bytes(10, &one, 1, st);  // the plain write does not look
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(image()[10], '\x01');

    ee_open_or_create();
    st = 77;  // a good guarded write leaves the caller's status
    EXPECT_TRUE(ee_write_bytes_if_ready(11, &one, 1, st));
    EXPECT_EQ(st, 77);
}

TEST_F(EeTest, ZeroLengthReadLeavesTheBuffer)
{
    ee_open_or_create();
    uint8_t buf[4] = {1, 2, 3, 4};
    int st = -1;
    ee_read_bytes(0, buf, 0, st);
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(buf[0], 1);
}

TEST_F(EeTest, TruncatedFileIsReportedAndNeverGrown)
{
    write_file(std::string(100, '\x01'));
    ee_open_or_create();
    ASSERT_TRUE(ee_is_ready());

    uint8_t buf[8];
    std::memset(buf, 0xAB, sizeof buf);
    int st = 0;
    ee_read_bytes(96, buf, 8, st);  // runs past the end of the file
    EXPECT_NE(st, EE_OK);
    for (uint8_t b : buf)
        EXPECT_EQ(b, 0xAB);

    ee_read_bytes(90, buf, 8, st);  // inside the file
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(buf[0], 0x01);

    const uint8_t data[4] = {9, 9, 9, 9};
    ee_write_bytes(200, data, 4, st);
    EXPECT_NE(st, EE_OK);
    ee_write_bytes(98, data, 4, st);
    EXPECT_NE(st, EE_OK);
    EXPECT_EQ(image(), std::string(100, '\x01'));

    float f = 5.0f;
    ee_read_float(1000, f, st);
    EXPECT_NE(st, EE_OK);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(EeTest, AccessBeyondTheImageIsRefused)
{
    ee_open_or_create();
    uint8_t buf[8];
    std::memset(buf, 0xAB, sizeof buf);
    int st = 0;
    ee_read_bytes(2044, buf, 8, st);
    EXPECT_EQ(st, EE_OUT_OF_RANGE);
    EXPECT_EQ(buf[0], 0xAB);
    ee_read_bytes(0xFFFFFFF0u, buf, 0x20, st);  // offset + length wraps
    EXPECT_EQ(st, EE_OUT_OF_RANGE);
    ee_write_bytes(2047, buf, 2, st);
    EXPECT_EQ(st, EE_OUT_OF_RANGE);
    EXPECT_EQ(image().size(), EE_SIZE);
    ee_read_bytes(2040, buf, 8, st);  // the last bytes are inside
    EXPECT_EQ(st, EE_OK);
}

TEST_F(EeTest, MissingFileAfterStartIsReported)
{
    ee_open_or_create();
    std::filesystem::remove(EE_FILE_NAME);
    uint8_t buf[2] = {7, 7};
    int st = 0;
    ee_read_bytes(0, buf, 2, st);
    EXPECT_EQ(st, EE_IO_ERROR);
    EXPECT_EQ(buf[0], 7);
    ee_write_bytes(0, buf, 2, st);
    EXPECT_EQ(st, EE_IO_ERROR);
    EXPECT_FALSE(std::filesystem::exists(EE_FILE_NAME));  // not re-created
}

TEST_F(EeTest, ReadOnlyFileReadsButRefusesWrites)
{
    write_file(std::string(EE_SIZE, '\x22'));
    chmod(EE_FILE_NAME, 0444);
    // Root ignores file modes: run the accesses as an unprivileged user.
    bool dropped = false;
    if (geteuid() == 0) {
        chmod(dir_.c_str(), 0777);
        ASSERT_EQ(seteuid(65534), 0);
        dropped = true;
    }
    ee_open_or_create();
    EXPECT_TRUE(ee_is_ready());
    uint8_t b = 0;
    int st = -1;
    ee_read_u8(5, b, st);
    EXPECT_EQ(st, EE_OK);
    EXPECT_EQ(b, 0x22);
    ee_write_u8(5, 0x33, st);
    EXPECT_EQ(st, EE_IO_ERROR);
    ee_write_float(8, 1.0f, st);
    EXPECT_EQ(st, EE_IO_ERROR);
    if (dropped) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(image(), std::string(EE_SIZE, '\x22'));
}
