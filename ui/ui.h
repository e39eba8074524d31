// UI state machine: the screen stack and the state the screens share.
#pragma once
#include <cstdint>

constexpr int UI_STACK_SIZE = 32;

enum ScreenState : uint8_t {
    ST_MAIN = 0,
    ST_DISPLAY_TEST = 14,
};

extern uint8_t ui_state_stack[UI_STACK_SIZE];
extern uint8_t ui_state_depth;
extern uint8_t ui_key_mode;
extern uint8_t ui_busy;
extern uint8_t ui_busy_passes;

// The state on top of the stack; an empty stack counts as the measurement
// screen, so nothing ever reads below the first entry.
uint8_t ui_top_state();
