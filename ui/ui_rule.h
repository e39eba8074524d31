// Screen stack rules: before a screen sees an event, the rule decides
// whether the stack changes and which entry to draw.
#pragma once
#include <cstdint>

#include "services/types.h"

// Results of ui_stack_rule besides an entry id (0 to 59): 0x3E, 0x3F and
// 0x35 are handed to the key function of the new top state; 0xFF (none)
// hands the event to the key function of the state that was on top; -1
// means the rule handled the event and nothing further happens (a refused
// push, a plug-and-play poll with nothing to report).
constexpr uint32_t UI_RULE_NONE = 0xFF;
constexpr uint32_t UI_RULE_STAY = 0xFFFFFFFFu;

// ui_origin_states / ui_origin_entries, by the main-screen key (1 to 5).
extern const uint8_t ui_origin_states[6];
extern const uint8_t ui_origin_entries[6];
// ui_diag_states / ui_diag_entries, by the Diagnostics menu item (1 to 9).
extern const uint8_t ui_diag_states[10];
extern const uint8_t ui_diag_entries[10];

// The screen-result codes that open an option screen or a parameter page.
constexpr int UI_RULE_OPTION_CODES = 20;
constexpr int UI_RULE_PAGE_CODES = 22;
extern const uint32_t ui_rule_option_codes[UI_RULE_OPTION_CODES];
extern const uint32_t ui_rule_page_codes[UI_RULE_PAGE_CODES];

uint32_t ui_stack_rule(uint8_t top, EventCode event, uint8_t& new_top);

// Stack operations of the rules. A push onto the full stack is refused
// (UI_RULE_STAY, the stack unchanged); a push onto the empty stack first
// puts the measurement screen at the bottom; a pop never leaves fewer than
// one entry.
uint32_t ui_push(uint8_t state, uint8_t entry);
void ui_pop();
uint32_t ui_home(bool clear_blink);
void ui_wait(EventCode event);
