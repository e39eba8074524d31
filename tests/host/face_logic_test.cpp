// The click areas of the five keys.
#include <gtest/gtest.h>

#include "host/face_logic.h"

TEST(FaceKeys, ClickAreas)
{
    struct Case {
        int x;
        int y;
        uint8_t key;
    } cases[] = {
        {218, 441, 1}, {219, 441, 0xFF}, {230, 400, 0xFF}, {231, 400, 2}, {161, 400, 0xFF}, {162, 382, 1},
        {162, 381, 0xFF}, {162, 442, 0xFF}, {289, 441, 2},  {290, 441, 0xFF}, {303, 382, 3}, {359, 441, 3},
        {360, 400, 0xFF}, {373, 382, 4},  {430, 441, 4},   {431, 441, 0xFF}, {444, 382, 5}, {500, 441, 5},
        {501, 441, 0xFF}, {300, 200, 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(face_key_at(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST(FaceKeys, EachKeysAreaLiesOnItsBitmap)
{
    for (const FaceKey& k : face_keys) {
        EXPECT_GE(k.hit_left, k.x) << k.id;
        EXPECT_LE(k.hit_right, k.x + k.bitmap_w - 1) << k.id;  // CAL's area takes its bitmap's last column
        EXPECT_EQ(k.hit_top, k.y) << k.id;
        EXPECT_EQ(k.hit_bottom, k.y + k.h - 1) << k.id;
        EXPECT_EQ(face_key_at((k.hit_left + k.hit_right) / 2, (k.hit_top + k.hit_bottom) / 2), k.code);
    }
}
