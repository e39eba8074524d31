// Electrode resistance readouts and the measurement screen's sensor
// diagnoses: the glass, pNa glass and reference electrode checks, the
// conductivity cell checks and the oxygen jumper turned into messages
// (id = channel × 70 + entry) and bits of both alarm words. Worker thread only.
#pragma once
#include <cstdint>

// 1 while the last glass diagnosis found the glass resistance outside its
// absolute range; the pNa diagnosis then keeps the shared alarm bits set.
extern uint8_t glass_range_fault;
// Per channel: the front end's "install the oxygen jumper" flag. The
// simulated front end has no jumper sensing, so nothing sets it.
extern uint8_t mdsp_o2_jumper_flag[2];

// ---- readouts (Tech Service), drawn on entry and every tick ----
// Row 12: channel letter, label, the resistance at 25 °C ("____" too low,
// "****" too high or unknown) and its unit; key mode ENTER-resume.
void mdsp_glass_res_enter(uint8_t channel);
void mdsp_pna_glass_res_enter(uint8_t channel);
void mdsp_ref_res_enter(uint8_t channel);

// ---- diagnoses ----
void mdsp_diag_glass(uint8_t channel);
// After the glass diagnosis, for a pH/pNa sensor.
void mdsp_diag_pna_glass(uint8_t channel);
void mdsp_diag_ref(uint8_t channel);
// which: 0 the glass group (on channel B with the pNa glass messages), 1 the
// reference group; their messages and alarm bits.
void mdsp_diag_clear_group(uint8_t which, uint8_t channel);
void mdsp_diag_dry(uint8_t channel);
void mdsp_diag_short(uint8_t channel);
void mdsp_diag_celldev(uint8_t channel);
void mdsp_diag_dry_clear(uint8_t channel);
void mdsp_diag_short_clear(uint8_t channel);
void mdsp_diag_celldev_clear(uint8_t channel);
void mdsp_diag_o2_jumper(uint8_t channel);
void mdsp_diag_o2_jumper_clear(uint8_t channel);

// The same diagnoses from a status already read (the first three take the
// status of svc_diag_value's kinds 18, 20 and 19); a status the checks do
// not name counts as no finding.
void mdsp_diag_glass_status(uint8_t channel, int status);
void mdsp_diag_pna_glass_status(uint8_t channel, int status);
void mdsp_diag_ref_status(uint8_t channel, int status);

// Once a second after the lines: per channel the diagnoses that apply to its
// sensor while they are enabled in the diagnostic alarm setup, and the
// clearing of those that do not.
void mdsp_diag_run();

// The readout's value text for (value, status): the number (reference in
// kOhm from ohm), "____" too low (also a check without finding while the
// glass input itself reads too low), "****" otherwise. kind: 18, 19 or 20.
void mdsp_readout_text(uint8_t kind, float value, int status, int input_status, char* buf, int cap);
