// The digital sensor's information screens, its cycle-limit and transfer-ratio
// setups, and the value formatters that mark out-of-range values.
//
// The screens draw on rows 11 and 12: sensor information, calibration
// history, cycle counters, monitoring, maximum temperature, Calibration Data.
// Worker thread only.
#pragma once
#include <cstdint>

#include "services/types.h"

// The page or item the information screens show; the Calibration Data page
// of a pH sensor on channel B (0 slope/zero, 1 ORP offset).
extern uint8_t dti_page;
extern int8_t dti_cal_data_page;
// The kind (0 CIP, 1 SIP, 2 autoclave) of the shown cycle-limit setup.
extern uint8_t dti_limit_kind;

// The fixed part number of the sensor information page.
constexpr uint32_t DTI_PART_NUMBER = 47306618;

// ---- The pseudo-random values of the optical oxygen sensor ----------------

// The module's own generator: 0..32767, the same sequence on every platform.
// A test may seed it, or replace it by a source of its own (nullptr: the
// generator).
constexpr int DTI_RAND_MAX = 32767;
extern uint32_t dti_rand_state;
extern int (*dti_rand_source)();
void dti_rand_seed(uint32_t seed);
int dti_rand();

// ---- Formatters ----------------------------------------------------------
// pos 0 draws on text row 11, 1 on row 12. A value out of a formatter's
// range is drawn as a run of '*' (above) or '_' (below) of the field's
// width, one character per 6 pixels from x. Each returns the number of
// characters drawn (the prefix letter of dti_draw_value6 not counted).

// Six characters after the signed autorange, with its prefix letter at x + 36.
int dti_draw_value6(uint8_t pos, int x, float v);
int dti_draw_slope(uint8_t pos, int x, float v, int w);
int dti_draw_pct(uint8_t pos, int x, float v, int w);
int dti_draw_ph(uint8_t pos, int x, float v, int n);
int dti_draw_mv(uint8_t pos, int x, float v, int n);
int dti_draw_neg(uint8_t pos, int x, float v, int w);
int dti_draw_small(uint8_t pos, int x, float v, int n);
// Takes the text row itself; two decimals.
int dti_draw_pct2(int row, int x, float v, int n);

// ---- Screens ---------------------------------------------------------------

// Sensor information, pages 2 (type, calibration date) and 3 (serial and
// part number).
void dti_show_sensor_info(uint8_t page);
int32_t dti_sensor_info_key(EventCode event);
// Calibration history entry 0..5 (factory, actual, first adjustment,
// calibrations 1 to 3).
void dti_show_cal_history(uint8_t entry);
int32_t dti_cal_history_key(EventCode event);
// Cycle counter of kind 0 CIP, 1 SIP, 2 autoclave: "count of limit".
void dti_show_cycles(uint8_t kind, uint8_t channel);
// Monitoring indicator 0 lifetime, 1 time to maintenance, 2 adaptive
// calibration timer, 3 none enabled (the operating days).
void dti_show_monitor(uint8_t channel, uint8_t indicator);
int32_t dti_monitor_key(EventCode event);
// The first enabled indicator the monitoring screen starts on (3: none).
uint8_t dti_first_indicator();
void dti_show_max_temp(uint8_t channel);
void dti_refresh_max_temp(uint8_t channel);
// Cycle limit and detection temperature with the alarm and its relay; the
// cursor on the first digit, or on the arrow with arrow 1.
void dti_show_cycle_limits(uint8_t kind, uint8_t arrow);
int32_t dti_cycle_limits_key(EventCode event);
// Transfer ratio (the excitation level, 1..300) and frequency.
void dti_show_transfer(uint8_t arrow);
int32_t dti_transfer_key(EventCode event);
// Calibration Data of a channel; on channel B with a pH sensor UP and DOWN
// turn to the ORP offset page.
void dti_show_cal_data(uint8_t channel);
int32_t dti_cal_data_key(EventCode event);
void dti_show_cal_page();
