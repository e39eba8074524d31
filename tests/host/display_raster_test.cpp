// The display image drawn from the frame buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/display_raster.h"

namespace {

std::vector<uint32_t> render(const uint8_t* frame, bool lit)
{
    std::vector<uint32_t> px(DR_WIDTH * DR_HEIGHT, 0x12345678u);
    dr_render(frame, lit, px.data());
    return px;
}

}  // namespace

TEST(DisplayRaster, EveryPixelFollowsTheFrame)
{
    uint8_t frame[DR_FRAME_BYTES];
    uint32_t seed = 12345;
    for (uint8_t& b : frame) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (bool lit : {true, false}) {
        std::vector<uint32_t> px = render(frame, lit);
        uint32_t bg = lit ? DR_BACKGROUND_LIT : DR_BACKGROUND_DIM;
        int mismatches = 0;
        for (int y = 0; y < DR_HEIGHT; ++y) {
            for (int x = 0; x < DR_WIDTH; ++x) {
                int dx = x - DR_ORIGIN_X;
                int dy = y - DR_ORIGIN_Y;
                bool inside = dx >= 0 && dy >= 0 && dx < 2 * LCD_WIDTH && dy < 2 * LCD_HEIGHT;
                uint32_t want = (inside && dr_pixel(frame, dx / 2, dy / 2)) ? DR_INK : bg;
                if (px[y * DR_WIDTH + x] != want)
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "lit " << lit;
    }
}

TEST(DisplayRaster, CornersColoursAndHiddenPage)
{
    uint8_t frame[DR_FRAME_BYTES];
    std::memset(frame, 0, sizeof frame);
    frame[0] = 0x01;                                    // pixel (0, 0)
    frame[12 * LCD_WIDTH + 144] = 0x80;                 // pixel (144, 103)
    std::memset(frame + 13 * LCD_WIDTH, 0xFF, LCD_WIDTH);  // page 13: never shown
    std::vector<uint32_t> px = render(frame, true);
    auto at = [&](int x, int y) { return px[y * DR_WIDTH + x]; };
    EXPECT_EQ(at(25, 5), DR_INK);
    EXPECT_EQ(at(26, 6), DR_INK);
    EXPECT_EQ(at(27, 5), DR_BACKGROUND_LIT);
    EXPECT_EQ(at(25 + 288, 5 + 206), DR_INK);
    EXPECT_EQ(at(25 + 289, 5 + 207), DR_INK);
    EXPECT_EQ(at(0, 0), DR_BACKGROUND_LIT);
    for (int y = 5 + 208; y < DR_HEIGHT; ++y)
        for (int x = 0; x < DR_WIDTH; ++x)
            ASSERT_EQ(at(x, y), DR_BACKGROUND_LIT) << x << "," << y;
    EXPECT_EQ(DR_BACKGROUND_LIT, 0xFFB7FCBDu);
    EXPECT_EQ(render(frame, false)[0], 0xFFB7E8BDu);
}
