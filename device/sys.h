// The firmware's entry points for the worker thread.
#pragma once
#include <atomic>
#include <cstdint>
#include "services/types.h"

extern uint32_t sys_hold_blink_toggle;
extern uint8_t sys_wait_dots;

void sys_init();
void sys_post_init();
void sys_main_pass();
void sys_periodic();
void sys_start_screen();
void sys_busy_wait();
