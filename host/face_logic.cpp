#include "host/face_logic.h"

const FaceKey face_keys[FACE_KEYS] = {
    {1, 1000, "BUTTON_MENUD", "BUTTON_MENUU", "BUTTON_MENUU", "BUTTON_MENUD", 161, 382, 58, 60, 58, 60, 162, 218, 382, 441},
    {2, 1002, "BUTTON_CALD", "BUTTON_CALU", "BUTTON_CALU", "BUTTON_CALD", 231, 382, 58, 60, 59, 60, 231, 289, 382, 441},
    {3, 1003, "BUTTON_UPD", "BUTTON_UPU", "BUTTON_UPU", "BUTTON_UPD", 303, 382, 57, 60, 57, 60, 303, 359, 382, 441},
    {4, 1004, "BUTTON_INFOD", "BUTTON_INFOU", "BUTTON_INFOU", "BUTTON_INFOD", 373, 382, 59, 60, 59, 60, 373, 430, 382, 441},
    {5, 1005, "BUTTON_ENTERD", "BUTTON_ENTERU", "BUTTON_ENTERU", "BUTTON_ENTERD", 444, 382, 57, 60, 57, 60, 444, 500, 382, 441},
};

uint8_t face_key_at(int x, int y)
{
    for (const FaceKey& k : face_keys)
        if (x >= k.hit_left && x <= k.hit_right && y >= k.hit_top && y <= k.hit_bottom)
            return k.code;
    return 0xFF;
}
