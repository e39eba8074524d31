// The device face: the five keys' placement, bitmaps and click areas in the
// window's client coordinates.
#pragma once
#include <cstdint>

struct FaceKey {
    uint8_t code;  // KeyCode
    int id;        // control id of the key button
    const char* bitmap_normal;
    const char* bitmap_pressed;
    const char* bitmap_focused;
    const char* bitmap_disabled;
    int x, y, w, h;  // placement of the button
    int bitmap_w, bitmap_h;
    int hit_left, hit_right, hit_top, hit_bottom;  // click area, inclusive
};

constexpr int FACE_KEYS = 5;
extern const FaceKey face_keys[FACE_KEYS];

// Face picture placement.
constexpr int FACE_X = 80;
constexpr int FACE_Y = 23;
constexpr int FACE_W = 500;
constexpr int FACE_H = 499;

// The key whose click area holds client point (x, y), tested in the order
// MENU, CAL, UP, INFO, ENTER; 0xFF when none.
uint8_t face_key_at(int x, int y);
