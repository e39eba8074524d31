// Dialog units to pixels. The window's layout is given in dialog units; the
// conversion uses fixed base units of 6 x 13 pixels (a horizontal unit is a
// quarter, a vertical unit an eighth of them) and never the toolkit's fonts,
// so every control lands on the same pixel on every machine.
#pragma once

constexpr int DU_BASE_X = 6;
constexpr int DU_BASE_Y = 13;

struct DuRect {
    int x;
    int y;
    int w;
    int h;
};

struct PxRect {
    int x;
    int y;
    int w;
    int h;
};

struct PxSize {
    int w;
    int h;
};

// value * num / den rounded to the nearest integer, halves away from zero.
int du_mul_div(int value, int num, int den);

int du_to_px_x(int du);  // du * 6 / 4
int du_to_px_y(int du);  // du * 13 / 8

// A size converted as a whole (the client area, a picture's size).
PxSize du_size_to_px(int w, int h);

// A control's rectangle: both corners are converted, as the dialog manager
// places controls, so neighbours meet on the same pixel.
PxRect du_rect_to_px(const DuRect& r);
