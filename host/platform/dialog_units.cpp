#include "host/platform/dialog_units.h"

#include <cstdint>

int du_mul_div(int value, int num, int den)
{
    if (den == 0)
        return 0;
    int64_t p = static_cast<int64_t>(value) * num;
    int64_t d = den;
    if (d < 0) {
        p = -p;
        d = -d;
    }
    int64_t q = (p >= 0) ? (p + d / 2) / d : -((-p + d / 2) / d);
    return static_cast<int>(q);
}

int du_to_px_x(int du)
{
    return du_mul_div(du, DU_BASE_X, 4);
}

int du_to_px_y(int du)
{
    return du_mul_div(du, DU_BASE_Y, 8);
}

PxSize du_size_to_px(int w, int h)
{
    return PxSize{du_to_px_x(w), du_to_px_y(h)};
}

PxRect du_rect_to_px(const DuRect& r)
{
    int left = du_to_px_x(r.x);
    int top = du_to_px_y(r.y);
    int right = du_to_px_x(r.x + r.w);
    int bottom = du_to_px_y(r.y + r.h);
    return PxRect{left, top, right - left, bottom - top};
}
