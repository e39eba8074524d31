// Dialog units to pixels with the fixed 6 x 13 base units.
#include <gtest/gtest.h>

#include "host/platform/dialog_units.h"

TEST(DialogUnits, WindowAndFaceSizes)
{
    PxSize client = du_size_to_px(673, 397);
    EXPECT_EQ(client.w, 1010);
    EXPECT_EQ(client.h, 645);
    PxSize face = du_size_to_px(333, 307);
    EXPECT_EQ(face.w, 500);
    EXPECT_EQ(face.h, 499);
}

TEST(DialogUnits, RoundsHalvesAwayFromZero)
{
    struct Case {
        int du;
        int x;
        int y;
    } cases[] = {
        {0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {3, 5, 5}, {4, 6, 7}, {8, 12, 13}, {-1, -2, -2}, {-3, -5, -5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(du_to_px_x(c.du), c.x) << c.du;
        EXPECT_EQ(du_to_px_y(c.du), c.y) << c.du;
    }
}

TEST(DialogUnits, ControlRectanglesConvertBothCorners)
{
    // The clock static and an edit with its spin: neighbours meet.
    PxRect clock = du_rect_to_px({531, 369, 126, 21});
    EXPECT_EQ(clock.x, 797);
    EXPECT_EQ(clock.y, 600);
    EXPECT_EQ(clock.w, 189);
    EXPECT_EQ(clock.h, 34);
    PxRect edit = du_rect_to_px({470, 66, 44, 14});
    PxRect after = du_rect_to_px({514, 66, 10, 14});
    EXPECT_EQ(edit.x + edit.w, after.x);
    EXPECT_EQ(edit.y, 107);
    EXPECT_EQ(edit.h, 23);
}
