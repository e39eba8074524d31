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
    // Digital-sensor information screens.
    void (*dti_show_cal_data)(uint8_t channel);
    UiKeyFn dti_cal_data_key;
    void (*dti_show_sensor_info)(uint8_t page);
    UiKeyFn dti_sensor_info_key;
    void (*dti_show_cal_history)(uint8_t entry);
    UiKeyFn dti_cal_history_key;
    void (*dti_show_cycles)(uint8_t kind, uint8_t channel);
    void (*dti_show_monitor)(uint8_t channel, uint8_t indicator);
    UiKeyFn dti_monitor_key;
    void (*dti_show_max_temp)(uint8_t channel);
    void (*dti_refresh_max_temp)(uint8_t channel);
    void (*dti_show_cycle_limits)(uint8_t kind, uint8_t arrow);
    UiKeyFn dti_cycle_limits_key;
    void (*dti_show_transfer)(uint8_t arrow);
    UiKeyFn dti_transfer_key;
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
