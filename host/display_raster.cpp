#include "host/display_raster.h"

void dr_render(const uint8_t* frame, bool backlight_on, uint32_t* pixels)
{
    uint32_t background = backlight_on ? DR_BACKGROUND_LIT : DR_BACKGROUND_DIM;
    for (int i = 0; i < DR_WIDTH * DR_HEIGHT; ++i)
        pixels[i] = background;
    for (int page = 0; page < LCD_SHOWN_PAGES; ++page) {
        for (int column = 0; column < LCD_WIDTH; ++column) {
            uint8_t bits = frame[page * LCD_WIDTH + column];
            for (int bit = 0; bit < 8; ++bit) {
                if (!(bits & (1u << bit)))
                    continue;
                int x = DR_ORIGIN_X + DR_SCALE * column;
                int y = DR_ORIGIN_Y + 8 * DR_SCALE * page + DR_SCALE * bit;
                uint32_t* p = pixels + y * DR_WIDTH + x;
                p[0] = p[1] = DR_INK;
                p[DR_WIDTH] = p[DR_WIDTH + 1] = DR_INK;
            }
        }
    }
}

bool dr_pixel(const uint8_t* frame, int x, int y)
{
    if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_HEIGHT)
        return false;
    return (frame[(y / 8) * LCD_WIDTH + x] >> (y % 8)) & 1u;
}
