// The panel's channel-B choice made on the GUI thread while the worker polls
// it: whatever the interleaving, the last choice is the one detected. Run
// under ThreadSanitizer, this shows the crossing is clean.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fw_test.h"
#include "device/sys.h"
#include "dsensor/svc_dtk.h"
#include "hw/sim_input.h"
#include "ui/pnp.h"

namespace {

class PnpThreads : public FwTest {};

}  // namespace

TEST_F(PnpThreads, TheLastPanelChoiceIsNeverLost)
{
    sim_reset();
    hx::set_clock(true);
    sys_init();
    constexpr int choices = 2000;
    // Rows 0, 1, 2 and 5: four supported sensors of different models.
    const uint8_t rows[] = {0, 1, 2, 5};
    std::atomic<bool> stop{false};

    std::thread gui([&] {
        for (int i = 0; i < choices; ++i)
            sim_select_sensor(1, rows[i % 4]);
        stop.store(true);
    });
    int polls = 0;
    while (!stop.load()) {
        pnp_poll_panel();
        ++polls;
    }
    gui.join();
    pnp_poll_panel();
    const uint8_t last = rows[(choices - 1) % 4];
    EXPECT_EQ(svc_detected_model(1), sim_model_rows[last].model_code) << polls << " polls";
    EXPECT_EQ(svc_detected_serial(1), sim_model_rows[last].serial);
    sim_reset();
}
