// The firmware worker: start-up, a one-second settling wait, post-start,
// then main-loop passes 20 ms apart until the host stops it. The firmware
// publishes what the window shows at the end of start-up and of every pass;
// the worker never calls into the window.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/platform/worker_thread.h"

class CFirmwareThread {
public:
    // Raised after start-up and after every pass (start value 1); the window
    // clears it when it paints.
    std::atomic<uint32_t> repaint{1};

    void Start();
    // Raises the stop flag (the window's closing); the worker leaves its loop
    // before its next pass.
    void RequestStop();
    // Stops the worker and waits up to 5 s for it to end its pass; a worker
    // that does not end is abandoned. True when it ended.
    bool Stop();

    // True once start-up has loaded the settings and the host's load of the
    // channel configuration has run after it.
    bool SettingsLoaded() const;
    bool WaitSettingsLoaded(std::chrono::milliseconds timeout);
    // The serial number of the sensor configured on a channel, as the host's
    // load found it (0 before SettingsLoaded).
    uint32_t ConfiguredSerial(uint8_t channel) const;
    // True while the worker runs its main loop.
    bool InMainLoop() const { return main_loop_.load(); }

private:
    void Run(WorkerThread::Context& ctx);

    WorkerThread worker_;
    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool settings_loaded_ = false;
    uint32_t serial_[2] = {};
    std::atomic<bool> main_loop_{false};
};
