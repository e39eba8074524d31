// UI state machine: the screen stack.
#include "ui/ui.h"

uint8_t ui_state_stack[UI_STACK_SIZE];
uint8_t ui_state_depth = 0;
uint8_t ui_key_mode = 0;
uint8_t ui_busy = 0;
uint8_t ui_busy_passes = 0;

uint8_t ui_top_state()
{
    if (ui_state_depth == 0)
        return ST_MAIN;
    uint8_t depth = ui_state_depth > UI_STACK_SIZE ? UI_STACK_SIZE : ui_state_depth;
    return ui_state_stack[depth - 1];
}
