#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "fw_test.h"
#include "measure/cond_settings.h"
#include "measure/meas.h"
#include "measure/tcomp.h"
#include "services/ee.h"

namespace {

class CondSettingsTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        ee_open_or_create();
    }

    static float stored_float(uint32_t offset)
    {
        float v = -1.0f;
        int st = -1;
        ee_read_float(offset, v, st);
        EXPECT_EQ(st, 0) << "offset " << offset;
        return v;
    }

    static uint8_t stored_byte(uint32_t offset)
    {
        uint8_t b = 0;
        int st = -1;
        ee_read_u8(offset, b, st);
        return b;
    }

    static void store_raw_float(uint32_t offset, float v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        int st = 0;
        ee_write_bytes(offset, b, 4, st);
    }

    // A valid compensation block: modes 1, 4, 10, 11 and four coefficients.
    static void store_block(const float coeffs[4])
    {
        const uint8_t modes[4] = {TC_STANDARD, TC_LIN25, TC_NAT_WATER, TC_LIN20};
        int st = 0;
        ee_write_bytes(COND_EE_COMP_MODE, modes, 4, st);
        for (int s = 0; s < 4; ++s)
            store_raw_float(COND_EE_COMP_COEFF + 4 * s, coeffs[s]);
    }
};

}  // namespace

TEST_F(CondSettingsTest, FactoryThenInductiveDefaults)
{
    int st = -1;
    cond_factory_defaults(st);
    EXPECT_EQ(st, 0);
    cond_ind_defaults(st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(cond_cell_constant(0), 2.175f);
    EXPECT_FLOAT_EQ(cond_cell_constant(1), 0.1f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_CONSTANT), 2.175f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_CONSTANT + 4), 0.1f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_OFFSET + 4), 0.0f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_POINT_REF + 8), 707.7141f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_POINT_REF + 12), 77.639755f);
    EXPECT_FLOAT_EQ(cal_work[0].cond.new_constant, 2.175f);
    EXPECT_EQ(stored_byte(1696), 120);
    EXPECT_EQ(stored_byte(1697), 0);
    EXPECT_EQ(stored_byte(1698), 0);
    EXPECT_EQ(stored_byte(1699), 0);
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_EQ(cond_comp_mode(s), TC_STANDARD);
        EXPECT_EQ(stored_byte(COND_EE_COMP_MODE + s), TC_STANDARD);
        EXPECT_FLOAT_EQ(stored_float(COND_EE_COMP_COEFF + 4 * s), 0.02f);
    }
    // The point references are reference resistivities of 1413 uS/cm and 12.88 mS/cm.
    EXPECT_NEAR(1.0 / 707.7141, 1413e-6, 1e-9);
    EXPECT_NEAR(1.0 / 77.639755, 12.88e-3, 1e-7);
}

TEST_F(CondSettingsTest, OutOfRangeCoefficientsAreRepairedOneByOne)
{
    const float coeffs[4] = {0.021f, 0.03f, 1.5f, -0.01f};
    store_block(coeffs);
    cond_set_cal_comp_mode(TC_LIN25);
    cond_set_cal_comp_coeff(0.05f);
    int st = -1;
    cond_load(0, 0, st);
    EXPECT_EQ(cond_comp_mode(1), TC_LIN25);
    EXPECT_EQ(cond_comp_mode(3), TC_LIN20);
    EXPECT_FLOAT_EQ(cond_comp_coeff(0), 0.021f);
    EXPECT_FLOAT_EQ(cond_comp_coeff(1), 0.03f);
    EXPECT_FLOAT_EQ(cond_comp_coeff(2), 0.02f);
    EXPECT_FLOAT_EQ(cond_comp_coeff(3), 0.0f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_COMP_COEFF + 8), 0.02f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_COMP_COEFF + 12), 0.0f);
    // The calibration compensation is back to Standard with 2 %/degC.
    EXPECT_EQ(cond_cal_comp_mode(), TC_STANDARD);
    EXPECT_FLOAT_EQ(cond_cal_comp_coeff(), 0.02f);
}

TEST_F(CondSettingsTest, UnusableCoefficientTakesTheDefault)
{
    const float coeffs[4] = {0.01f, std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::infinity(), 0.04f};
    store_block(coeffs);
    int st = -1;
    cond_load(0, 0, st);
    EXPECT_FLOAT_EQ(cond_comp_coeff(1), 0.02f);
    EXPECT_FLOAT_EQ(cond_comp_coeff(2), 0.0f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_COMP_COEFF + 4), 0.02f);
    EXPECT_EQ(cond_comp_mode(2), TC_NAT_WATER);  // the block stays valid
}

TEST_F(CondSettingsTest, ModeAboveElevenResetsTheWholeBlock)
{
    const float coeffs[4] = {0.01f, 0.03f, 0.04f, 0.05f};
    store_block(coeffs);
    int st = 0;
    ee_write_u8(COND_EE_COMP_MODE, 12, st);
    cond_load(0, 0, st);
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_EQ(cond_comp_mode(s), TC_STANDARD) << int(s);
        EXPECT_FLOAT_EQ(cond_comp_coeff(s), 0.02f) << int(s);
        EXPECT_EQ(stored_byte(COND_EE_COMP_MODE + s), TC_STANDARD) << int(s);
    }
}

TEST_F(CondSettingsTest, ErasedImageLoadsDefaults)
{
    int st = -1;
    cond_load(0, 0, st);
    EXPECT_FLOAT_EQ(cond_cell_constant(0), 0.1f);
    EXPECT_FLOAT_EQ(cond_cell_offset(1), 0.0f);
    EXPECT_EQ(cond_comp_mode(3), TC_STANDARD);
    EXPECT_EQ(stored_byte(COND_EE_COMP_MODE + 3), TC_STANDARD);
    // Cell constants are defaulted in RAM only.
    float v = 0.0f;
    ee_read_float(COND_EE_CONSTANT, v, st);
    EXPECT_EQ(st, EE_BAD_FLOAT);
}

TEST_F(CondSettingsTest, SettingsLoadTakesEachChannelsCellValues)
{
    int st = 0;
    ee_write_float(COND_EE_CONSTANT, 1.8f, st);
    ee_write_float(COND_EE_OFFSET, 2e-6f, st);
    ee_write_float(COND_EE_CONSTANT + 4, 0.5f, st);  // channel B's offset stays erased
    cond_load(0, 0, st);
    EXPECT_FLOAT_EQ(cond_cell_constant(0), 1.8f);
    EXPECT_FLOAT_EQ(cond_cell_offset(0), 2e-6f);
    EXPECT_FLOAT_EQ(cond_cell_constant(1), 0.1f);
    EXPECT_FLOAT_EQ(cond_cell_offset(1), 0.0f);
}

TEST_F(CondSettingsTest, ChannelCalibrationLoad)
{
    int st = -1;
    cond_factory_defaults(st);
    cond_set_cell_constant(1, 0.45f, st);
    cond_set_cell_offset(1, 3.0f, st);
    cond_set_point_ref(1, 1, 80.0f, st);
    cal_work[1].cond.new_constant = 9.0f;
    chan_cal[1].cond.cell_constant = 9.0f;
    cond_load(1, 1, st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(cond_cell_constant(1), 0.45f);
    EXPECT_FLOAT_EQ(cal_work[1].cond.new_constant, 0.45f);
    EXPECT_FLOAT_EQ(cal_work[1].cond.new_offset, 3.0f);
    EXPECT_FLOAT_EQ(cal_work[1].cond.point_ref[1], 80.0f);

    // One unreadable field: all four take their defaults, in RAM only.
    const uint8_t nan_bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ee_write_bytes(COND_EE_POINT_REF + 8, nan_bytes, 4, st);
    cond_load(1, 1, st);
    EXPECT_EQ(st, COND_CAL_DEFAULTED);
    EXPECT_FLOAT_EQ(cond_cell_constant(1), 0.1f);
    EXPECT_FLOAT_EQ(cond_cell_offset(1), 0.0f);
    EXPECT_FLOAT_EQ(cal_work[1].cond.point_ref[0], 707.7141f);
    EXPECT_FLOAT_EQ(cal_work[1].cond.point_ref[1], 77.639755f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_CONSTANT + 4), 0.45f);
}

TEST_F(CondSettingsTest, ZeroCellConstantIsRefused)
{
    int st = -1;
    cond_set_cell_constant(0, 2.0f, st);
    cond_set_cell_constant(0, 0.0f, st);
    EXPECT_EQ(st, 3);
    EXPECT_FLOAT_EQ(cond_cell_constant(0), 2.0f);
    EXPECT_FLOAT_EQ(stored_float(COND_EE_CONSTANT), 2.0f);
}

TEST_F(CondSettingsTest, IndicesOutsideTheTablesAreRefused)
{
    int st = -1;
    cond_set_cell_constant(2, 1.0f, st);
    EXPECT_EQ(st, 3);
    cond_set_point_ref(0, 2, 1.0f, st);
    EXPECT_EQ(st, 3);
    cond_set_comp_mode(4, TC_LIN25, st);
    EXPECT_EQ(st, 3);
    cond_set_comp_coeff(255, 0.1f, st);
    EXPECT_EQ(st, 3);
    cond_load(255, 1, st);
    EXPECT_EQ(st, 3);
    EXPECT_EQ(stored_byte(COND_EE_COMP_MODE + 4), 0xFF);
}

TEST(CondSettingsStore, ModeIsWrittenOnlyWhileTheImageIsReady)
{
    int st = -1;
    cond_set_comp_mode(1, TC_AMMONIA, st);
    EXPECT_EQ(st, EE_NOT_READY);
    EXPECT_EQ(cond_comp_mode(1), TC_AMMONIA);
}

TEST(CondScale, CellModels)
{
    chan_cal[0].cond = {2.0f, 1e-6f};
    chan_cal[1].cond = {0.5f, 10.0f};
    struct Case {
        uint8_t channel;
        float r;
        float value;
        int status;
    };
    const Case cases[] = {
        {0, 1000.0f, 2.0f / 1000.0f + 1e-6f, 0},
        {0, 0.0f, 1e-29f, 4},
        {0, -1e-30f, 1e-29f, 4},
        {1, 1000.0f, 1000.0f / 0.5f + 10.0f, 0},
        {1, -5.0f, -5.0f / 0.5f + 10.0f, 4},  // at or below 1e-29
    };
    for (const Case& c : cases) {
        int st = -1;
        float v = c.channel == 0 ? cond_scale_a(c.channel, c.r, st) : cond_scale_b(c.channel, c.r, st);
        EXPECT_FLOAT_EQ(v, c.value) << int(c.channel) << " " << c.r;
        EXPECT_EQ(st, c.status) << int(c.channel) << " " << c.r;
    }
    chan_cal[0].cond = {2.0f, -1.0f};
    int st = -1;
    EXPECT_FLOAT_EQ(cond_scale_a(0, 1000.0f, st), 1e-29f);  // floored
    EXPECT_EQ(st, 0);
    chan_cal[1].cond = {0.0f, 10.0f};
    EXPECT_EQ(cond_scale_b(1, 1000.0f, st), 0.0f);
    EXPECT_EQ(st, 3);
    EXPECT_FLOAT_EQ(cond_reciprocal(4.0f, st), 0.25f);
    EXPECT_FLOAT_EQ(cond_reciprocal(0.0f, st), 1e29f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(cond_scale_a(2, 1000.0f, st), 0.0f);
    EXPECT_EQ(st, 3);
}
