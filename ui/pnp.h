// Sensor plug-and-play prompts of channel B on rows 11 and 12, the "Change
// to" screen between the analog and the digital input, and the digital-sensor alarms.
//
// Threads: worker only. The panel's choice, RTD flag and choice-changed
// flags are atomics of the simulated-input store written by the GUI thread.
#pragma once
#include <cstdint>

#include "services/types.h"

// Prompt states (channel B's even numbers) and the two without a drawing.
constexpr uint8_t PNP_ASK_NEW = 2;          // "Change ChB to new Sensor", type and model
constexpr uint8_t PNP_RESUME = 4;           // "Resuming Operation ChB"
constexpr uint8_t PNP_UNKNOWN = 6;          // "Unknown Sensor ChB"
constexpr uint8_t PNP_NONE = 8;             // "No sensor on ChB"
constexpr uint8_t PNP_NOT_AUTO = 10;        // "ChB not Auto-Configured"
constexpr uint8_t PNP_LOAD = 12;            // "Stand by" / "Loading ChB Sensor Data"
constexpr uint8_t PNP_REMOVE = 14;          // "Note:" / "ChB Remove Sensor"
constexpr uint8_t PNP_LOAD_TYPE = 16;       // "ChB <type> Vexal<model>" / loading
constexpr uint8_t PNP_NEW_SERIAL = 18;      // "New Vexal<model> on ChB" / loading
constexpr uint8_t PNP_ASK_MODEL = 20;       // "Change ChB to new Sensor", model only
constexpr uint8_t PNP_ASK_AUTOCLAVE = 22;   // "Increment autoclave ChB" / "Cycle Counter"
constexpr uint8_t PNP_LOAD_MODEL = 24;      // "Stand by" / loading, the new model adopted
constexpr uint8_t PNP_REMOVE_MODEL = 26;    // "Note:" / "ChB Remove Sensor"
constexpr uint8_t PNP_IDLE = 29;
constexpr uint8_t PNP_LOADING = 30;          // a new choice waits for its classification

constexpr int PNP_ALARM_OWNERS = 6;  // CIP, SIP, autoclave counts; lifetime, maintenance, calibration timers
constexpr uint32_t PNP_RELAY_SOURCE = 0x100000;  // request bit of owner k: this << k

// Result of the last classification per channel (channel B: 2..20).
extern uint8_t pnp_status[2];
// A new panel choice waits for classification (only channel B is set).
extern uint8_t pnp_pending[2];
// The prompt state wanted now and the one last drawn.
extern uint8_t pnp_state;
extern uint8_t pnp_shown;
// Classify and resume at the next prompt step.
extern uint8_t pnp_redraw;
// The "Please wait..." pause after a counted autoclave cycle runs, and its
// main-loop pass counter.
extern uint8_t pnp_wait;
extern uint32_t pnp_wait_passes;
// Answer of the Yes/No question: 0 Yes, 1 No.
extern uint8_t pnp_answer;
// 1 makes the next step draw the question again.
extern uint8_t pnp_question_fresh;
// 0 none, 1 offer the analog sensor, 2 offer the DTK sensor ("Change to").
extern uint8_t sensor_change_pending;
// The panel's channel-B choice and RTD flag at the last poll.
extern uint8_t pnp_last_choice;
extern int32_t pnp_last_rtd;
// Per owner k: the alarm holds (counters 0..2, timers 3..5) and the relay
// delay has been started.
extern uint32_t dtk_alarm_state[PNP_ALARM_OWNERS];
extern uint32_t dtk_relay_started[PNP_ALARM_OWNERS];
// Bit i set while timer indicator i holds alarm bit 20 of channel B.
extern uint32_t dtk_indicator_mask;

// Start values, the panel's channel-B choice marked as changed, then a poll.
void pnp_init();
// Once a second and after a commit: reads the panel's choice into the
// detected sensor. EV_ESC while a classification is pending, else -1.
int32_t pnp_poll_panel();
// Status of the pending choice on the channel (nothing when none pends).
void pnp_classify(uint8_t channel);
// The pending status becomes the prompt state.
void pnp_resume();
// Draws a prompt state that is not drawn yet. EV_PNP_WAIT_ANSWER while a
// question waits for its answer, else -1.
int32_t pnp_show_state();
// Keys of a question: EV_PNP_YES, EV_PNP_NO on ENTER, -1 otherwise.
int32_t pnp_answer_key(EventCode event);
// The end of a prompt's time: its closing step and the next state.
void pnp_timer_task();
// Every main-loop pass: ends the pause after a counted autoclave cycle.
void pnp_wait_timeout();
// The "Change to" screen for kind 1 (analog) or 2 (DTK) and its keys.
void pnp_change_enter(uint8_t kind);
int32_t pnp_change_key(EventCode event);
// The detected sensor becomes the configured one of the channel.
void pnp_apply_sensor(uint8_t channel);
// Line a of an optical oxygen sensor detected on the active channel B.
void pnp_o2opt_apply();
// Once a second: sensor disconnected, sensor to be changed, and the
// counter and timer alarms with their messages and relays.
void pnp_disconnect_alarm();
void pnp_change_sensor_msg();
void pnp_dtk_checks();

// The sensor type's name as the prompts show it ("" for a type without one).
const char* pnp_type_name(uint8_t type);
// The model text of the prompts (10 characters, 11 with the question mark;
// "i" marks an optical oxygen sensor), over whose characters 5 to 8 the
// model number is drawn.
const char* pnp_model_text(bool optical, bool question);
// The model number of a model code as four digits into buf (5 bytes); a
// number above 9999 is "****".
void pnp_model_number(uint32_t model_code, char* buf);
