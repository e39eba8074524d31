// The display image: the 145 x 104 frame buffer drawn as 2 x 2 pixel squares
// on a 340 x 228 image of the backlight's colour.
#pragma once
#include <cstdint>

#include "services/lcd.h"

constexpr int DR_WIDTH = 340;
constexpr int DR_HEIGHT = 228;
constexpr int DR_CLIENT_X = 159;  // where the image goes in the window
constexpr int DR_CLIENT_Y = 111;
constexpr int DR_ORIGIN_X = 25;  // display pixel (0, 0) in the image
constexpr int DR_ORIGIN_Y = 5;
constexpr int DR_SCALE = 2;

// Pixels as 0xAARRGGBB.
constexpr uint32_t DR_BACKGROUND_LIT = 0xFFB7FCBDu;  // (183, 252, 189)
constexpr uint32_t DR_BACKGROUND_DIM = 0xFFB7E8BDu;  // (183, 232, 189)
constexpr uint32_t DR_INK = 0xFF000000u;

constexpr int DR_FRAME_BYTES = LCD_PAGES * LCD_WIDTH;

// Draws pages 0 to 12 of frame (page-major, bit 0 at the top) into pixels
// (DR_WIDTH x DR_HEIGHT, row-major); page 13 is never shown.
void dr_render(const uint8_t* frame, bool backlight_on, uint32_t* pixels);

// Whether display pixel (x, y) is dark in frame; false outside the shown area.
bool dr_pixel(const uint8_t* frame, int x, int y);
