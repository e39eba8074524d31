// Channel B's refresh on the tick thread against the worker switching its
// sensor type (each switch resets the type and its electrode references) and
// running pH calibrations on it that take the electrodes as references,
// while the GUI thread writes the panel's potential and electrode
// resistances. The refresh touches only the panel's store and the record's
// atomic words. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/imp.h"
#include "measure/meas.h"
#include "measure/ph.h"
#include "services/ee.h"
#include "settings/svc.h"

namespace {

class ElectrodeThreads : public FwTest {};

}  // namespace

TEST_F(ElectrodeThreads, RefreshBesideTypeResetsAndCalibrations)
{
    sim_reset();
    ee_open_or_create();
    acq_init();
    int st = 0;
    svc_factory_reset(st);
    svc_load_all(st);
    acq_set_type(1, 0);
    acq_configure_slot(0, CH_B, 14);
    meas_set_cal_mode(1, 1);
    svc_set_cal_type(0);

    std::atomic<bool> stop{false};
    std::thread timer([&] {
        while (!stop.load())
            acq_tick_1s();
    });
    std::thread gui([&] {
        for (int i = 0; !stop.load(); ++i) {
            sim_set_input(1, SIM_TEMP, 25.0f);
            sim_set_input(1, SIM_VOLT, static_cast<float>(i % 50));
            sim_set_input(1, SIM_RG, 50.0f + static_cast<float>(i % 20));
            sim_set_input(1, SIM_RR, 20.0f + static_cast<float>(i % 10));
        }
    });

    const uint32_t code = 0x101000;
    const uint8_t types[] = {0, 13, 0, 1};
    for (int pass = 0; pass < 2000; ++pass) {
        acq_task();
        int s = -1;
        acq_slot_value(0, s);
        svc_diag_value(1, 0, DK_GLASS, s);
        svc_diag_value(1, 0, DK_REFERENCE, s);
        if (pass % 100 == 50) {
            svc_cal_select(0, code);
            for (int i = 0; i < 3; ++i) {
                acq_task();
                svc_cal_live_value(code, 0, s);
                acq_cal_filters_push(1);
            }
            svc_cal_set_point(code, 0, 0.0f, 0, s);
            svc_cal_compute(code, 0, 1, s);
            svc_cal_select(0, 0);
        }
        if (pass % 250 == 0)
            acq_set_type(1, types[(pass / 250) % 4]);
        else if (pass % 250 == 125)
            acq_type_reset(1, acq_active_type(1));
    }
    stop.store(true);
    timer.join();
    gui.join();

    // Settled: the references of a pH/ORP sensor and its readings valid.
    sim_set_input(1, SIM_RG, 100.0f);
    sim_set_input(1, SIM_RR, 50.0f);
    acq_set_type(1, 1);
    acq_set_type(1, 0);
    EXPECT_EQ(imp_rg_ref(1), 1e8f);
    EXPECT_EQ(imp_rr_ref(1), 80000.0f);
    sim_set_input(1, SIM_TEMP, 25.0f);
    for (int i = 0; i < 10; ++i) {  // the channel's filters settle on the new samples
        acq_tick_1s();
        acq_task();
    }
    int s = -1;
    EXPECT_NEAR(svc_diag_value(1, 0, DK_GLASS, s), 100.0f, 1e-3f);
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(svc_diag_value(1, 0, DK_REFERENCE, s), 50000.0f, 0.1f);
    EXPECT_EQ(s, 0);
}
