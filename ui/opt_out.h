// Option screens of the outputs: set points, relays and the Set Relays test,
// alarm and cleaning relays, analog outputs, the Quick Setup line and set
// point, the PID screens and the conflict screens that take a relay or an
// output from its owner. What each loads, writes and where ENTER leads.
//
// Worker thread only; the Set Relays screens write relay_state (atomic).
#pragma once
#include <cstdint>

#include "ui/opt.h"

// The owner of the auto-range relay found by screen 18, shown by screen 52.
extern uint8_t conflict_owner;
// The answer last given to "Analog Output?" of the Quick Setup line screen
// (0 "Yes", 1 "No"), read by the screens that follow it.
extern uint8_t opt_quick_answer;

// The screens of this module.
bool opt_out_has(uint8_t id);
// Fills value[0..3] of screen id from the edit copies (some screens adjust
// an edit copy first).
void opt_out_load(uint8_t id, uint8_t value[OPT_FIELDS]);
// Writes the record back into the edit copies.
void opt_out_commit(const OptionEdit& edit);
// Where ENTER leads; may put the origin's record back for a conflict screen.
EventCode opt_out_enter_rule(uint8_t id, int enter_result);

// ---- stepping -------------------------------------------------------------

// The highest choice of a field when it differs from count - 1, else -1.
int opt_out_highest(const OptionEdit& edit, int field);
// Values the screen does not offer in the present configuration.
bool opt_out_not_offered(const OptionEdit& edit, int field, int v);
// Fields that do not change (the alarm relay's hold mode and state).
bool opt_out_locked(const OptionEdit& edit, int field);
// An item stepped on field: stores it; true when the screen is to be shown
// again for the new item.
bool opt_out_item_stepped(OptionEdit& edit, int field);
// After a plain step, before the field is redrawn: the live relay switch of
// Set Relays, screen 0's source line committed at once, screen 43's rule.
void opt_out_stepped(OptionEdit& edit, int field);
// After the screen is drawn: Set Relays switches the relays to the values
// shown.
void opt_out_shown(const OptionEdit& edit);

// ---- drawing --------------------------------------------------------------

// The numbers and owners of screens 47, 50 and 52.
void opt_out_draw_extras(uint8_t id, uint8_t lang);
// A value the screen draws itself (screen 37's parameter name); false when
// the field is not one.
bool opt_out_draw_own(const OptionEdit& edit, int field, bool blink);

// ---- owner release --------------------------------------------------------

// The output in use is one of the edited PID's analog outputs: that PID
// output becomes none; true when it was.
bool opt_release_aout_from_pid(uint8_t output);
// The relay is one of the edited PID's relays: that PID relay becomes none.
bool opt_release_relay_from_pid(uint8_t relay);
// Takes the auto-range relay of output opt_item_index from its owner.
void opt_release_owner(uint8_t owner);
