// The digital sensor's image on two threads: the 1000 ms refresh detects
// and counts cycles into the image while the worker stores ORP offsets,
// resets counters and timers, sets intervals and limits and reads the
// screens' values. Run under ThreadSanitizer, this shows that the image and
// the detection state are shared safely; every committed block still sums
// to 0 at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dsensor/sdat.h"
#include "dsensor/sdat_count.h"
#include "dsensor/svc_dtk.h"
#include "fw_test.h"
#include "hw/sim_input.h"
#include "measure/acq.h"
#include "measure/ph.h"
#include "services/ee.h"

namespace {

class SdatThreads : public FwTest {};

}  // namespace

TEST_F(SdatThreads, RefreshAndWorkerShareTheImageSafely)
{
    sim_reset();
    ee_open_or_create();
    acq_init();
    sdat_init();
    acq_set_digital_hook(sdat_refresh);
    acq_set_type(1, 0);

    std::atomic<bool> stop{false};
    std::thread timer([&] {
        for (int i = 0; i < 20000 && !stop.load(); ++i)
            acq_tick_1s();
    });
    std::thread gui([&] {
        for (int i = 0; i < 20000 && !stop.load(); ++i)
            sim_set_input(1, SIM_TEMP, (i / 400) % 2 ? 121.0f : 20.0f);
    });

    float sink = 0.0f;
    char text[9];
    for (int pass = 0; pass < 3000; ++pass) {
        ph_work[1].orp_offset = static_cast<float>(pass % 50);
        if (pass % 3 == 0)
            sdat_write_orp_offset(1);
        else
            sdat_write_orp_offset_both(1);
        svc_pending_type_changes();
        svc_sensor_reset_by_kind(1, static_cast<uint8_t>(pass % 5));
        if (pass % 7 == 0) {
            svc_set_maint_interval(1, static_cast<float>(pass % 90));
            svc_set_adapt_interval(1, static_cast<float>(pass % 60));
            int st = 0;
            svc_set_cip_limit(1, pass % 200, st);
        }
        if (pass % 11 == 0)
            svc_set_cip_undo(1);
        if (pass % 13 == 0)
            svc_cip_detect_reset(1);
        svc_inc_autoclave(1);
        sink += svc_lifetime_percent(1) + svc_maint_percent(1) + svc_adapt_percent(1) + svc_max_temp(1) +
                static_cast<float>(svc_cip_count(1) + svc_sip_count(1));
        svc_max_temp_date_text(1, text);
        if (pass % 100 == 0)
            svc_sdat_discard(1);
    }
    stop.store(true);
    timer.join();
    gui.join();
    EXPECT_GE(sink, 0.0f);

    std::vector<uint8_t> b(SDAT_IMAGE_SIZE);
    sdat_read_image(1, b.data());
    for (unsigned block : {1u, 4u, 10u, 11u, 13u}) {
        unsigned s = 0;
        for (unsigned i = 0; i < SDAT_BLOCK_SIZE; ++i)
            s += b[block * SDAT_BLOCK_SIZE + i];
        EXPECT_EQ(s & 0xFF, 0u) << block;
    }
}
