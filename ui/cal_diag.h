// Slope and zero diagnostics of channel B's digital sensor: once a second the
// sensor's slope and zero against fixed warning and error limits, raising the
// channel's messages and alarm bits 10 (slope) and 11 (zero). Worker thread only.
#pragma once
#include <cstdint>

// Rows of a limit column.
enum CalDiagRow : uint8_t {
    CDR_SLOPE_WARN_HIGH = 0, CDR_SLOPE_WARN_LOW = 1, CDR_SLOPE_ERR_HIGH = 2, CDR_SLOPE_ERR_LOW = 3,
    CDR_ZERO_WARN_HIGH = 4, CDR_ZERO_WARN_LOW = 5, CDR_ZERO_ERR_HIGH = 6, CDR_ZERO_ERR_LOW = 7,
};
constexpr int CAL_DIAG_ROWS = 8;
constexpr int CAL_DIAG_COLUMNS = 8;
// Columns: 0 pH, 1 O2 hi, 2 O2 lo, 3 other oxygen, 4 ozone, 5 pH/pNa, 6 and 7
// the ORP-offset check of a pH and of a pH/pNa sensor.
extern const float cal_diag_limits[CAL_DIAG_ROWS][CAL_DIAG_COLUMNS];
// First message id of a column (255: the column raises nothing).
extern const uint8_t cal_diag_msg_base[CAL_DIAG_COLUMNS];
// CalQuantity of a slope or zero read, by SensorType 0..15.
extern const uint8_t cal_quantity_by_type[16];

// Both channels: the inactive one (and the active one after a sensor-type
// change or without a known sensor) loses its messages 3..34 and alarm bits
// 10 and 11; a matching digital sensor on the active channel B is checked.
void cal_diag_task();
// The limit check of one channel for the calibration code of its quantity
// (pH and oxygen of channel B; other codes check nothing).
void cal_diag_check(uint32_t code, float slope, float zero);
// Oxygen column of a channel by its configured type: 1 O2 hi, 2 O2 lo, 3 other.
uint8_t cal_diag_o2_column(uint8_t channel);
