#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "measure/acq.h"
#include "measure/tcomp.h"

namespace {

// Table column of each table mode.
struct ModeColumn {
    uint8_t mode;
    int column;
};
const ModeColumn table_modes[] = {
    {TC_STANDARD, 0}, {TC_GLYCOL1, 1}, {TC_GLYCOL_HALF, 2}, {TC_ALCOHOL, 3}, {TC_LIGHT84, 4}, {TC_STD75, 5},
};

// The published reference rows: T, F of columns 0/1/2/4, P of columns
// 0, 1, 2, 4, F of column 3, F and P of column 5.
struct ReferenceRow {
    float t;
    float f;
    float p0, p1, p2, p4;
    float f3;
    float f5, p5;
};
const ReferenceRow reference_rows[] = {
    {-50, 21.053553f, 4.14339e-08f, -2.51563e-09f, -9.69703e-09f, 4.12459e-08f, 2.5922f, 46.351006f, 3.730657e-07f},
    {0, 1.88806f, 3.31e-08f, -2.51563e-09f, -9.69703e-09f, 3.2912e-08f, 2.5922f, 4.156708f, 3.54718e-07f},
    {25, 1.0f, 0.0f, 0.0f, 0.0f, -1.88e-10f, 1.0f, 2.201576f, 2.818458e-07f},
    {50, 0.63953f, -5.427e-08f, -6.21215e-09f, -8.34846e-09f, -5.4458e-08f, 0.4763f, 1.407974f, 1.623663e-07f},
    {100, 0.34945f, -2.1924e-07f, -9.91992e-08f, -7.24888e-08f, -2.19428e-07f, 0.3553f, 0.769341f, -2.008278e-07f},
    {200, 0.179255f, -7.9083e-07f, -0.000952347f, -4.20271e-06f, -7.91018e-07f, 0.3553f, 0.394644f,
     -1.459227e-06f},
};

// Forward relation of a table cell: kappa_ref = F * kappa_T + P.
float forward(float rho, float f, float p)
{
    return 1.0f / (f / rho + p);
}

void set_channel_temperature(float t, int status = 0)
{
    sensor_type_active[0].store(8);  // Cond Ind: plausible -40.001 .. 200.01 degC
    chan_input[0].temperature.store(t);
    chan_input[0].temperature_status.store(status);
}

}  // namespace

TEST(TcompTable, ReferenceRowsHold)
{
    for (const ReferenceRow& r : reference_rows) {
        int i = static_cast<int>((r.t + 50) / 5);
        const float f[6] = {r.f, r.f, r.f, r.f3, r.f, r.f5};
        const float p[6] = {r.p0, r.p1, r.p2, 0.0f, r.p4, r.p5};
        for (int c = 0; c < TC_COLUMNS; ++c) {
            EXPECT_FLOAT_EQ(tcomp_table[i][c].f, f[c]) << r.t << " degC column " << c;
            EXPECT_FLOAT_EQ(tcomp_table[i][c].p, p[c]) << r.t << " degC column " << c;
        }
    }
}

TEST(TcompTable, ColumnPropertiesHoldInEveryRow)
{
    for (int i = 0; i < TC_ROWS; ++i) {
        float t = -50.0f + 5.0f * i;
        // Columns 0, 1, 2 and 4 share the factor.
        EXPECT_EQ(tcomp_table[i][1].f, tcomp_table[i][0].f) << t;
        EXPECT_EQ(tcomp_table[i][2].f, tcomp_table[i][0].f) << t;
        EXPECT_EQ(tcomp_table[i][4].f, tcomp_table[i][0].f) << t;
        // Alcohol: no pure-water term, flat below 0 and from 60 degC.
        EXPECT_EQ(tcomp_table[i][3].p, 0.0f) << t;
        if (t <= 0.0f) {
            EXPECT_FLOAT_EQ(tcomp_table[i][3].f, 2.5922f) << t;
        }
        if (t >= 60.0f) {
            EXPECT_FLOAT_EQ(tcomp_table[i][3].f, 0.3553f) << t;
        }
        // Conductivity rises with temperature: the factors fall.
        if (i > 0) {
            EXPECT_LT(tcomp_table[i][0].f, tcomp_table[i - 1][0].f) << t;
            EXPECT_LE(tcomp_table[i][3].f, tcomp_table[i - 1][3].f) << t;
            EXPECT_LT(tcomp_table[i][5].f, tcomp_table[i - 1][5].f) << t;
        }
    }
    // Std 75 degC is the identity at 75 degC.
    EXPECT_EQ(tcomp_table[25][5].f, 1.0f);
    EXPECT_EQ(tcomp_table[25][5].p, 0.0f);
}

TEST(TcompLookup, RowsAroundTheTemperature)
{
    float f0, f1, p0, p1;
    EXPECT_EQ(tcomp_lookup(TC_STANDARD, 0.0f, f0, f1, p0, p1), 10);
    EXPECT_FLOAT_EQ(f0, 1.88806f);
    EXPECT_EQ(tcomp_lookup(TC_STANDARD, 27.5f, f0, f1, p0, p1), 15);
    EXPECT_FLOAT_EQ(f0, 1.0f);
    EXPECT_EQ(f1, tcomp_table[16][0].f);
    EXPECT_EQ(tcomp_lookup(TC_STANDARD, -50.0f, f0, f1, p0, p1), 0);
    EXPECT_EQ(tcomp_lookup(TC_LIGHT84, 200.0f, f0, f1, p0, p1), 50);
    EXPECT_FLOAT_EQ(f0, 0.179255f);
    EXPECT_FLOAT_EQ(f1, 0.179255f);
    EXPECT_FLOAT_EQ(p1, -7.91018e-07f);
    for (const ModeColumn& m : table_modes) {
        EXPECT_EQ(tcomp_lookup(m.mode, 100.0f, f0, f1, p0, p1), 30);
        EXPECT_EQ(f0, tcomp_table[30][m.column].f) << int(m.mode);
        EXPECT_EQ(p0, tcomp_table[30][m.column].p) << int(m.mode);
    }
}

TEST(TcompLookup, NoColumnOrOutOfRangeFails)
{
    float f0, f1, p0, p1;
    const uint8_t no_table[] = {TC_NONE, TC_LIN25, TC_CATION, TC_AMMONIA, TC_NAT_WATER, TC_LIN20, 12, 255};
    for (uint8_t m : no_table)
        EXPECT_EQ(tcomp_lookup(m, 25.0f, f0, f1, p0, p1), -1) << int(m);
    const float outside[] = {-50.1f, 200.1f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float t : outside)
        EXPECT_EQ(tcomp_lookup(TC_STANDARD, t, f0, f1, p0, p1), -1) << t;
}

TEST(TcompCompensate, StandardAndLight84AtTwentyFive)
{
    EXPECT_FLOAT_EQ(tcomp_compensate(1, 1e5f, 25.0f, TC_STANDARD), 1e5f);
    // Light 84 keeps its pure-water term of -1.88e-10 S/cm.
    EXPECT_NEAR(tcomp_compensate(1, 1e5f, 25.0f, TC_LIGHT84), 1.0 / (1e-5 - 1.88e-10), 0.05);
}

TEST(TcompCompensate, InterpolatesHalfwayBetweenRows)
{
    float f = (tcomp_table[15][0].f + tcomp_table[16][0].f) / 2.0f;
    float p = (tcomp_table[15][0].p + tcomp_table[16][0].p) / 2.0f;
    EXPECT_FLOAT_EQ(tcomp_compensate(1, 2000.0f, 27.5f, TC_STANDARD), forward(2000.0f, f, p));
}

TEST(TcompCompensate, EndRowsAndBeyond)
{
    EXPECT_FLOAT_EQ(tcomp_compensate(1, 1000.0f, -50.0f, TC_STANDARD), forward(1000.0f, 21.053553f, 4.14339e-08f));
    EXPECT_FLOAT_EQ(tcomp_compensate(1, 1000.0f, 200.0f, TC_STANDARD), forward(1000.0f, 0.179255f, -7.9083e-07f));
    EXPECT_EQ(tcomp_compensate(1, 1000.0f, -50.1f, TC_STANDARD), TC_FAIL);
    EXPECT_EQ(tcomp_compensate(1, 1000.0f, 200.1f, TC_STANDARD), TC_FAIL);
}

TEST(TcompCompensate, BackwardUndoesForward)
{
    for (const ModeColumn& m : table_modes) {
        for (float t : {-12.0f, 3.0f, 41.0f, 87.5f, 160.0f}) {
            float rho_t = tcomp_compensate(0, 5000.0f, t, m.mode);
            if (rho_t == TC_FAIL)
                continue;
            EXPECT_NEAR(tcomp_compensate(1, rho_t, t, m.mode), 5000.0f, 0.05f) << int(m.mode) << " at " << t;
        }
    }
}

TEST(TcompCompensate, NonPositiveResistivityFails)
{
    for (const ModeColumn& m : table_modes) {
        for (int dir : {0, 1}) {
            EXPECT_EQ(tcomp_compensate(dir, 0.0f, 30.0f, m.mode), TC_FAIL) << int(m.mode);
            EXPECT_EQ(tcomp_compensate(dir, -500.0f, 30.0f, m.mode), TC_FAIL) << int(m.mode);
        }
    }
    for (float rho : {0.0f, -1.0f, -1e6f}) {
        EXPECT_EQ(tcomp_cation(rho, 25.0f), TC_FAIL);
        EXPECT_EQ(tcomp_ammonia(rho, 25.0f), TC_FAIL);
    }
}

TEST(TcompCompensate, MethodsWithoutTableLeaveTheValue)
{
    for (uint8_t m : {TC_NONE, TC_LIN25, TC_NAT_WATER, TC_LIN20, uint8_t(12), uint8_t(255)})
        EXPECT_EQ(tcomp_compensate(1, 1234.0f, 60.0f, m), 1234.0f) << int(m);
}

TEST(TcompModels, UltrapureWaterAtTwentyFive)
{
    EXPECT_NEAR(tcomp_cation(1e6f, 25.0f), 1.00005e6f, 10.0f);
    EXPECT_NEAR(tcomp_ammonia(1e6f, 25.0f), 0.99999e6f, 10.0f);
    // Both models compensate forward whatever the direction.
    EXPECT_EQ(tcomp_compensate(0, 1e6f, 25.0f, TC_CATION), tcomp_cation(1e6f, 25.0f));
    EXPECT_EQ(tcomp_compensate(0, 1e6f, 25.0f, TC_AMMONIA), tcomp_ammonia(1e6f, 25.0f));
}

TEST(TcompModels, PurerThanWaterHasNoSolution)
{
    EXPECT_EQ(tcomp_cation(18.14e6f, 50.0f), TC_FAIL);
    EXPECT_EQ(tcomp_ammonia(18.14e6f, 40.0f), TC_FAIL);
    EXPECT_EQ(tcomp_compensate(0, 18.14e6f, 50.0f, TC_CATION), TC_FAIL);
}

TEST(TcompModels, HigherTemperatureReadsHigherReferenceResistivity)
{
    // A contaminated water conducts more when warm, so referring it to
    // 25 degC raises the resistivity.
    EXPECT_GT(tcomp_cation(1e5f, 50.0f), 1e5f);
    EXPECT_GT(tcomp_ammonia(1e5f, 50.0f), 1e5f);
    EXPECT_LT(tcomp_cation(1e5f, 5.0f), 1e5f);
    EXPECT_LT(tcomp_ammonia(1e5f, 5.0f), 1e5f);
}

namespace {

float nat_water_poly(float t)
{
    const double q[7] = {0.036689, -0.0010204, 2.5081e-05, -5.3271e-07, 8.0286e-09, -6.5201e-11, 2.0787e-13};
    double s = 0;
    for (int i = 6; i >= 0; --i)
        s = s * t + q[i];
    return static_cast<float>(1.0 - (t - 25.0) * s);
}

}  // namespace

TEST(TcompNaturalWater, TableValues)
{
    EXPECT_FLOAT_EQ(cond_nat_water_table[0], 1.918f);
    EXPECT_FLOAT_EQ(cond_nat_water_table[12], 1.354f);
    EXPECT_FLOAT_EQ(cond_nat_water_table[13], 1.320f);
    EXPECT_FLOAT_EQ(cond_nat_water_table[25], 1.000f);
    EXPECT_FLOAT_EQ(cond_nat_water_table[35], 0.822f);
    for (int i = 0; i < 36; ++i) {
        // The polynomial used outside the table follows the same data.
        EXPECT_NEAR(cond_nat_water_table[i], nat_water_poly(static_cast<float>(i)), 0.0015f) << i << " degC";
        if (i > 0) {
            EXPECT_LT(cond_nat_water_table[i], cond_nat_water_table[i - 1]) << i << " degC";
        }
    }
}

TEST(TcompNaturalWater, Factor)
{
    EXPECT_FLOAT_EQ(cond_nat_water_factor(0.0f), 1.918f);
    EXPECT_FLOAT_EQ(cond_nat_water_factor(12.5f), 1.354f + (1.320f - 1.354f) * 0.5f);
    EXPECT_FLOAT_EQ(cond_nat_water_factor(20.0005f), cond_nat_water_table[20]);  // within 0.001 of a degree
    EXPECT_NEAR(cond_nat_water_factor(34.995f), nat_water_poly(34.995f), 1e-5f);
    EXPECT_NEAR(cond_nat_water_factor(120.0f), nat_water_poly(100.0f), 1e-5f);
    EXPECT_NEAR(cond_nat_water_factor(-5.0f), nat_water_poly(-5.0f), 1e-5f);
    EXPECT_NEAR(cond_nat_water_factor(-30.0f), nat_water_poly(-10.0f), 1e-5f);
}

TEST(TcompDispatch, LinearCoefficients)
{
    int st = -1;
    set_channel_temperature(50.0f);
    EXPECT_FLOAT_EQ(cond_compensate_resistivity(0, TC_LIN25, 0.02f, 1000.0f, st), 1500.0f);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(cond_compensate_resistivity(0, TC_LIN20, 0.02f, 1000.0f, st), 1600.0f);
    set_channel_temperature(-25.0f);
    EXPECT_EQ(cond_compensate_resistivity(0, TC_LIN25, 0.02f, 1000.0f, st), 0.0f);
}

TEST(TcompDispatch, NaturalWaterDividesByTheFactor)
{
    int st = -1;
    set_channel_temperature(0.0f);
    EXPECT_FLOAT_EQ(cond_compensate_resistivity(0, TC_NAT_WATER, 0.0f, 1918.0f, st), 1000.0f);
}

TEST(TcompDispatch, TableFailureIsCapped)
{
    int st = -1;
    set_channel_temperature(-50.1f);
    EXPECT_EQ(cond_compensate_resistivity(0, TC_STANDARD, 0.0f, 1000.0f, st), 9.999e19f);
    EXPECT_EQ(st, 4);  // below the plausible range of a conductivity sensor
}

TEST(TcompDispatch, TemperatureStatusTravelsUnlessNone)
{
    int st = -1;
    set_channel_temperature(25.0f, 3);
    EXPECT_FLOAT_EQ(cond_compensate_resistivity(0, TC_STANDARD, 0.0f, 1000.0f, st), 1000.0f);
    EXPECT_EQ(st, 3);
    EXPECT_FLOAT_EQ(cond_compensate_resistivity(0, TC_NONE, 0.0f, 1000.0f, st), 1000.0f);
    EXPECT_EQ(st, 0);
}

TEST(TcompDispatch, TinyResistivityIsReturnedUnchanged)
{
    int st = -1;
    set_channel_temperature(60.0f);
    EXPECT_EQ(cond_compensate_resistivity(0, TC_STANDARD, 0.0f, 1e-30f, st), 1e-30f);
    EXPECT_EQ(cond_compensate_resistivity(0, TC_LIN25, 0.02f, -5.0f, st), -5.0f);
}
