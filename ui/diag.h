// Service screens: display, memory, keypad and input tests, relay and output
// read-back, optical-oxygen list, revision, lockout, Quick Setup notice, USB.
#pragma once
#include <cstdint>

#include "services/types.h"

constexpr uint8_t DIAG_O2OPT_ENTRIES = 25;
constexpr uint8_t DIAG_AOUTS = 4;
constexpr uint8_t DIAG_LOCKOUT_YES_NO = 5;
constexpr uint8_t DIAG_LOCKOUT_ARROW = 20;
constexpr uint32_t DIAG_DISPLAY_TEST_S = 15;

// Screen state, kept between the events of a screen.
struct DiagState {
    uint8_t relay_page;         // Read Relays: 0 or 1
    uint8_t aout[2];            // Read Analog Outputs: the output of each row, 0..3
    uint8_t aout_cursor;        // 0, 1 the rows' numbers, 2 the arrow
    uint8_t o2opt_entry;        // 0..24
    uint8_t o2opt_cursor;       // 0 the entry, 1 the arrow
    uint8_t revision_page;      // 0..2
    uint8_t lockout_cursor;     // 0..4 digits, 5 Yes/No, 20 the arrow
    char lockout_digits[6];
    uint8_t lockout_choice;     // text group 1: 0 "Yes", 1 "No"
    uint8_t qsetup_focus;       // 0 the text, 1 the arrow
};

extern DiagState diag;

void diag_display_enter();
void diag_memory_enter();
// The memory test's check: the image file opens, is 2048 bytes long and its
// markers read back.
bool diag_memory_ok();
void diag_keypad_enter();
int32_t diag_keypad_key(EventCode event);
void diag_usb_enter();
void diag_din_enter();
void diag_din_draw();
void diag_relays_enter();
void diag_relays_draw();
int32_t diag_relays_key(EventCode event);
void diag_aout_read_enter();
void diag_aout_draw_value(uint8_t row);
int32_t diag_aout_read_key(EventCode event);
void diag_o2opt_enter();
int32_t diag_o2opt_key(EventCode event);
// Pages of the revision screen: 3 with a recognised digital sensor on
// channel B, else 2.
uint8_t diag_revision_pages();
void diag_revision_enter();
void diag_revision_draw();
int32_t diag_revision_key(EventCode event);
// at_arrow: re-entered after a message box.
void diag_lockout_enter(uint8_t at_arrow);
int32_t diag_lockout_key(EventCode event);
void diag_qsetup_notice_enter(uint8_t focus);
int32_t diag_qsetup_notice_key(EventCode event);
// The part number and serial as shown: every byte outside 0x20..0x7E as '0'.
void diag_printable(const uint8_t* bytes, int n, char* out);
