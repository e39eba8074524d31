// The electrodes of a pH sensor from the panel to the diagnostics: channel
// A's glass and reference resistances at their check edges and normalised
// to 25 °C, channel A's impedance chain demodulating the front end's
// samples into the glass factor's calibration, channel B's pH/pNa and
// pH/ORP sensors with the references of their type reset and of a pH
// calibration, and channel B left invalid while its detected sensor
// differs from its type.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>

#include "fw_test.h"
#include "settings/cfg_sensor.h"
#include "hw/afe.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/imp.h"
#include "measure/mcal.h"
#include "measure/meas.h"
#include "measure/scr.h"
#include "services/ee.h"
#include "settings/chcfg.h"
#include "settings/svc.h"

namespace {

float image_float(uint32_t offset)
{
    std::string b = hx::read_image().substr(offset, 4);
    float v = 0.0f;
    std::memcpy(&v, b.data(), 4);
    return v;
}

class ElectrodeRoadTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
    }
    void TearDown() override
    {
        FwTest::TearDown();
    }

    // Channel A configured pH at a manual temperature.
    static void channel_a_ph(float t)
    {
        int st = -1;
        channel_cfg.sensor_type[0] = 0;
        acq_set_type(0, 0);
        meas_set_temp_source(0, TS_MANUAL, st);
        meas_set_manual_temp(0, t, st);
    }

    // Channel B configured with type at the panel temperature t.
    static void channel_b(uint8_t type, float t)
    {
        channel_cfg.sensor_type[1] = type;
        acq_set_type(1, type);
        cfg_set_detected_type(1, type);  // the digital sensor of that type is there
        sim_set_input(1, SIM_TEMP, t);
    }

    static float diag(uint8_t ch, uint8_t kind, int& st)
    {
        hx::advance_ms(2000);
        st = -1;
        return svc_diag_value(ch, 0, kind, st);
    }
};

}  // namespace

// At 25 °C with the references of the first start (glass 100 MOhm, the
// reference slot's stored 80000 ohm loaded at start): the statuses at the
// Parts' edges, the value in MOhm (glass) and ohm (reference).
TEST_F(ElectrodeRoadTest, ChannelAElectrodesAtTheirEdges)
{
    channel_a_ph(25.0f);
    EXPECT_EQ(imp_rg_ref(0), 1e8f);
    EXPECT_EQ(imp_rr_ref(0), 80000.0f);
    struct Row {
        uint8_t input;
        float panel;
        int status;
    };
    const Row rows[] = {
        {SIM_RG, 29.9f, IMP_RG_LOW},   {SIM_RG, 30.0f, 0},         {SIM_RG, 300.0f, 0},
        {SIM_RG, 301.0f, IMP_RG_HIGH}, {SIM_RG, 4.9f, MS_LOW},     {SIM_RG, 2000.0f, IMP_RG_HIGH},
        {SIM_RG, 2001.0f, MS_HIGH},    {SIM_RG, 9999.0f, IMP_NO_ELECTRODE},
        {SIM_RR, 23.9f, IMP_RR_LOW},   {SIM_RR, 24.0f, 0},         {SIM_RR, 150.0f, 0},
        {SIM_RR, 151.0f, MS_HIGH},     {SIM_RR, 1.9f, MS_LOW},
    };
    sim_set_input(0, SIM_RG, 100.0f);
    sim_set_input(0, SIM_RR, 50.0f);
    for (const Row& r : rows) {
        sim_set_input(0, r.input, r.panel);
        int st = -1;
        bool glass = r.input == SIM_RG;
        float v = diag(0, glass ? DK_GLASS : DK_REFERENCE, st);
        EXPECT_EQ(st, r.status) << r.panel;
        if (r.status == 0 || r.status > 5) {
            EXPECT_NEAR(v, glass ? r.panel : r.panel * 1000.0f, r.panel * 1e-5f) << r.panel;
        }
        sim_set_input(0, r.input, glass ? 100.0f : 50.0f);
    }
    // Normalised to 25 °C: 100 MOhm at 60 °C is 1000 MOhm (too high against
    // the reference), 100 kOhm at 35 °C is 120 kOhm.
    channel_a_ph(60.0f);
    int st = -1;
    EXPECT_NEAR(diag(0, DK_GLASS, st), 1000.0f, 0.05f);
    EXPECT_EQ(st, IMP_RG_HIGH);
    channel_a_ph(35.0f);
    sim_set_input(0, SIM_RR, 100.0f);
    EXPECT_NEAR(diag(0, DK_REFERENCE, st), 120000.0f, 1.0f);
    EXPECT_EQ(st, 0);
    // Too high below 0 °C is no finding.
    channel_a_ph(-5.0f);
    sim_set_input(0, SIM_RG, 2500.0f);
    diag(0, DK_GLASS, st);
    EXPECT_EQ(st, SVC_NO_FINDING);
}

// The front end's samples with a tone of 32 samples' period: the glass
// demodulator sees it, the reference demodulator (periods of 16) cancels it.
// Two Rg points at amplitudes a and 2a give the factor of the Part's
// formula; the meter inputs' filters (positions 0 and 2) stay 0.
TEST_F(ElectrodeRoadTest, ImpedanceChainFeedsTheGlassCalibration)
{
    using C = std::complex<double>;
    constexpr uint32_t CODE_RG = 0x100018;
    channel_a_ph(25.0f);
    constexpr double pi = 3.14159265359;
    auto fill = [&](double a) {
        for (int n = 0; n < AFE_SAMPLES; ++n)
            afe_samples[0][n] = static_cast<uint16_t>(std::lround(32768.0 + a * std::sin(2.0 * pi * n / 32.0 + 0.4)));
    };
    // The signal of amplitude a as the Parts compute it: the 6-tap
    // smoothing, the demodulator over three periods, the glass signal as
    // (real, - imaginary).
    auto signal = [&](double a) {
        double x[AFE_SAMPLES], y[96];
        for (int n = 0; n < AFE_SAMPLES; ++n)
            x[n] = std::lround(32768.0 + a * std::sin(2.0 * pi * n / 32.0 + 0.4));
        for (int i = 0; i < 96; ++i)
            y[i] = (x[i] + 2 * x[i + 1] + 3 * x[i + 2] + 3 * x[i + 3] + 2 * x[i + 4] + x[i + 5]) / 12.0;
        double s = 0, c = 0;
        for (int i = 0; i < 16; ++i) {
            double b = 0;
            for (int j = 0; j < 3; ++j)
                b += y[32 * j + i] - y[32 * j + i + 16];
            s += b * std::sin(i * pi / 16);
            c += b * std::cos(i * pi / 16);
        }
        return C(-c * 1.589457194e-6, s * 1.589457194e-6);
    };
    svc_cal_select(0, CODE_RG);
    int st = -1;
    const double amp[2] = {1000.0, 2000.0};
    const float mohm[2] = {30.0f, 500.0f};
    for (uint32_t p = 0; p < 2; ++p) {
        fill(amp[p]);
        hx::advance_ms(20000);
        svc_set_point_index(p);
        svc_cal_set_point(CODE_RG, p, mohm[p], 0, st);
        EXPECT_EQ(st, 0);
    }
    EXPECT_EQ(mcal_demod_avg[0][0], 0.0f);
    EXPECT_EQ(mcal_demod_avg[0][2], 0.0f);
    svc_cal_compute(CODE_RG, 0, 2, st);
    EXPECT_EQ(st, 0);
    C p0 = signal(amp[0]), p1 = signal(amp[1]);
    if (p0.imag() < 0)
        p0 = -p0;
    if (p1.imag() < 0)
        p1 = -p1;
    C expected = p1 * p0 / (p1 - p0) * (1.0 / 3e7 - 1.0 / 5e8) * C(180000.0, -278143424.0);
    Complex f = imp_rg_new_factor(0);
    EXPECT_NEAR(f.re, expected.real(), std::abs(expected) * 1e-3);
    EXPECT_NEAR(f.im, expected.imag(), std::abs(expected) * 1e-3);
    // The reference demodulator cancels the tone: equal (zero) signals.
    constexpr uint32_t CODE_RR = 0x100019;
    for (uint32_t p = 0; p < 2; ++p) {
        svc_set_point_index(p);
        svc_cal_set_point(CODE_RR, p, p == 0 ? 30.0f : 200.0f, 0, st);
    }
    svc_cal_compute(CODE_RR, 0, 2, st);
    EXPECT_EQ(st, MS_HIGH);
    svc_cal_select(0, 0);
}

// Channel B as pH/pNa: its type reset sets the glass and pNa glass
// references to 100 MOhm; the panel's glass and pNa glass resistances (MOhm)
// reach their diagnostics; the pH line follows the panel. As pH/ORP: the
// reference slot 80000 ohm (RAM only on channel B). A pH compute records
// the electrodes in the sensor record and takes them as the references.
TEST_F(ElectrodeRoadTest, ChannelBPhPnaAndPhOrpSensors)
{
    channel_b(13, 25.0f);
    EXPECT_EQ(imp_rg_ref(1), 1e8f);
    EXPECT_EQ(imp_rr_ref(1), 1e8f);
    EXPECT_FLOAT_EQ(image_float(IMP_EE_RG_REF + 4), 1e8f);
    sim_set_input(1, SIM_RG, 29.0f);
    sim_set_input(1, SIM_RR, 400.0f);  // the pNa glass, MOhm
    sim_set_input(1, SIM_VOLT, -59.16f);
    acq_configure_slot(1, CH_B, 14);
    int st = -1;
    EXPECT_NEAR(diag(1, DK_GLASS, st), 29.0f, 1e-4f);
    EXPECT_EQ(st, IMP_RG_LOW);
    EXPECT_NEAR(diag(1, DK_PNA_GLASS, st), 400.0f, 1e-3f);
    EXPECT_EQ(st, IMP_RG_HIGH);
    hx::advance_ms(20000);
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_status[1], 0);
    EXPECT_NEAR(d.line_value[1], 8.0f, 1e-3f);  // slope 100 %, offset 0, IP 7

    channel_b(0, 25.0f);
    EXPECT_EQ(imp_rr_ref(1), 80000.0f);
    EXPECT_FLOAT_EQ(image_float(IMP_EE_RR_REF + 4), IMP_RR_REF_STORED_DEFAULT);
    sim_set_input(1, SIM_RG, 50.0f);
    sim_set_input(1, SIM_RR, 20.0f);  // kOhm
    EXPECT_NEAR(diag(1, DK_REFERENCE, st), 20000.0f, 0.1f);
    EXPECT_EQ(st, IMP_RR_LOW);
    svc_cal_compute(0x101000, 0, 1, st);
    EXPECT_NEAR(scr_get_float(sensor_cal_record[1], SCR_PH_RG), 50.0f, 1e-4f);
    EXPECT_NEAR(scr_get_float(sensor_cal_record[1], SCR_PH_RR), 20.0f, 1e-4f);
    EXPECT_EQ(imp_rg_ref(1), 50e6f);
    EXPECT_EQ(imp_rr_ref(1), 20000.0f);
    diag(1, DK_REFERENCE, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(d.line_status[1], 0);
}

// A detected sensor that differs from channel B's type leaves its lines
// invalid; once it matches, the refresh resumes; no sensor at all leaves it
// invalid too.
TEST_F(ElectrodeRoadTest, DetectedSensorDifferingFromTheTypeInvalidatesChannelB)
{
    channel_b(0, 25.0f);
    sim_set_input(1, SIM_VOLT, 0.0f);
    acq_configure_slot(1, CH_B, 14);
    hx::advance_ms(5000);
    const DisplayConfig& d = channel_cfg.display_cfg;
    EXPECT_EQ(d.line_status[1], 0);
    cfg_set_detected_type(1, 4);
    hx::advance_ms(5000);
    EXPECT_EQ(d.line_status[1], MS_HIGH);
    int st = -1;
    acq_channel_filter_avg(1, ACQ_PRIMARY, st);
    EXPECT_EQ(st, MS_HIGH);
    cfg_set_detected_type(1, 0);
    hx::advance_ms(20000);
    EXPECT_EQ(d.line_status[1], 0);
    EXPECT_NEAR(d.line_value[1], 7.0f, 1e-3f);
    cfg_set_detected_type(1, 255);
    hx::advance_ms(5000);
    EXPECT_EQ(acq_detected_type(1), 255);
    EXPECT_EQ(d.line_status[1], MS_HIGH);
}
