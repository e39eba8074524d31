// Links from the state machine to the modules whose screens, state and
// services it routes to but that are not part of the firmware yet.
//
// Every field is named as the operation or variable it stands for. A null
// field is a module that is not wired: an operation is then skipped (an
// enter draws nothing, a key function answers -1, a query gives the value
// written beside it), a variable reads as the value beside it and writes to
// it are dropped. Each module sets its fields when it joins the firmware;
// the tests set them to observe the routing.
#pragma once
#include <cstdint>

#include "services/types.h"

using UiKeyFn = int32_t (*)(EventCode event);

struct UiLinks {
    // Calibration diagnostics and the meter calibration factors screen.
    void (*cal_diag_task)();
    void (*cal_meter_factors_enter)();
    UiKeyFn cal_meter_factors_key;

    // Measurement screen and its companions.
    void (*mdsp_pid_out_line)(uint8_t mode, float percent);
    void (*mdsp_glass_res_enter)(uint8_t channel);
    void (*mdsp_ref_res_enter)(uint8_t channel);
    void (*mdsp_pna_glass_res_enter)(uint8_t channel);

    // Plug-and-play prompts and the digital-sensor alarms.
    uint8_t* pnp_state;   // none: 29 (idle)
    uint8_t* pnp_shown;
    uint8_t* pnp_redraw;
    uint8_t* pnp_wait;
    uint8_t* sensor_change_pending;  // none: 0
    void (*pnp_classify)(uint8_t channel);
    void (*pnp_resume)();
    int32_t (*pnp_show_state)();  // none: -1
    UiKeyFn pnp_answer_key;
    void (*pnp_timer_task)();
    int32_t (*pnp_poll_panel)();  // none: -1
    void (*pnp_change_enter)(uint8_t kind);
    UiKeyFn pnp_change_key;
    void (*pnp_disconnect_alarm)();
    void (*pnp_change_sensor_msg)();
    void (*pnp_dtk_checks)();

    // PID setup screens.
    // The manual output key of the measurement screen; value is the output in
    // percent and comes back as the new output.
    int32_t (*pidui_manual_key)(EventCode event, float& value);  // none: 0x103B
    void (*pidui_mode_enter)();
    UiKeyFn pidui_mode_key;
    void (*pidui_tune_enter)();
    UiKeyFn pidui_tune_key;
    void (*pidui_corner_enter)(uint8_t side);
    int32_t (*pidui_corner_key)(EventCode event, uint8_t side);

    // Measurement settings screens.
    void (*mset_tempsrc_enter)(uint8_t at_arrow);
    UiKeyFn mset_tempsrc_key;
    void (*mset_verify_enter)(uint8_t channel, uint8_t at_arrow);
    UiKeyFn mset_verify_key;
    void (*mset_caledit_enter)(uint8_t channel, uint8_t at_arrow);
    int32_t (*mset_caledit_key)(EventCode event, uint8_t channel);
    void (*mset_condcomp_enter)(uint8_t page, uint8_t at_arrow);
    UiKeyFn mset_condcomp_key;
    void (*mset_aout_hold_enter)(uint8_t output, uint8_t at_arrow);
    UiKeyFn mset_aout_hold_key;

    // Service diagnostic screens.
    void (*diag_display_enter)();
    void (*diag_memory_enter)();
    void (*diag_keypad_enter)();
    UiKeyFn diag_keypad_key;
    void (*diag_usb_enter)();
    void (*diag_din_enter)();
    void (*diag_din_draw)();
    void (*diag_lockout_enter)();
    UiKeyFn diag_lockout_key;
    void (*diag_revision_enter)();
    UiKeyFn diag_revision_key;
    void (*diag_relays_enter)();
    UiKeyFn diag_relays_key;
    void (*diag_aout_read_enter)();
    UiKeyFn diag_aout_read_key;
    void (*diag_o2opt_enter)();
    UiKeyFn diag_o2opt_key;
    void (*diag_qsetup_notice_enter)();
    UiKeyFn diag_qsetup_notice_key;
};

extern UiLinks ui_links;

// Every link back to null (start-up of a test).
void ui_links_clear();

// Reads and writes through a variable link.
template <typename T>
inline T ui_link_get(const T* link, T none)
{
    return link ? *link : none;
}

template <typename T>
inline void ui_link_set(T* link, T value)
{
    if (link)
        *link = value;
}
