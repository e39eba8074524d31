// Deterministic stepping of the firmware in one thread with simulated time.
// advance_ms runs the device ticks at their times (5 ms front end, 20 ms
// software timers, 1000 ms digital channel) and a main pass every 20 ms.
// Nothing here sleeps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hx {

// Simulated milliseconds since the harness started.
uint64_t now_ms();

// Sets the device clock image to a valid date (2026-12-18 10:00:00) or to
// all zeros (invalid).
void set_clock(bool valid);

// Start-up as the host does it: sys_init, one second of ticks without main
// passes, sys_post_init.
void boot(bool valid_clock = true);

// The digital sensor the channel is configured for is detected there: its
// type and model.
void detect_configured_sensor(uint8_t channel);

// The channel-B sensor found at start-up taken as seen: no choice waits for
// its classification and no prompt runs (for tests that make channel B
// active by setting the configuration directly).
void prompts_idle();

// Runs the ticks only (no main passes), as during the host's settling wait.
void ticks_only_ms(uint32_t ms);

// Runs ticks and main passes for ms simulated milliseconds.
void advance_ms(uint32_t ms);

// Runs exactly n main passes, each preceded by 20 ms of ticks.
void passes(uint32_t n);

// A short press: key down for hold_ms, then released; then enough time for
// the scan to queue the code, the pass to post it and a pass to handle it.
void press(uint8_t key, uint32_t hold_ms = 100);

// Key down and up without further passes.
void key_down(uint8_t key);
void key_up();

// The frame as text art: one line per pixel row, '#' dark, '.' light.
std::string frame_art(int first_page = 0, int last_page = 12);

// The value area of a large-font band (columns 24 to 103 of its 32 pixel
// rows) as text art.
std::string band_art(int band);

// Pixel (x, y) of the frame.
bool pixel(int x, int y);

// Column at which text (rendered in the 6 x 8 font) appears on a text row,
// or -1 when it does not.
int find_text(int row, const std::string& text);
bool row_has_text(int row, const std::string& text);

// A text row read back as text, one character per 6 columns from x 0 (a
// cell that is no printable character reads '?'; trailing blanks dropped).
std::string row_text(int row);

// Every event code posted since the last call (recorded from boot on).
std::vector<uint32_t> take_posted();

// The bytes of the EEPROM image file in the working directory.
std::string read_image();

}  // namespace hx
