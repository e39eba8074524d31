// The option screens' test fixture: a booted device at its home screen, a
// screen opened from the menu after optional edits of the fresh edit copies,
// keys, the blinking text and the wait after "Save Changes".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fw_test.h"
#include "services/evq.h"
#include "services/key.h"
#include "services/lcd_text.h"
#include "ui/opt.h"
#include "ui/ui.h"

class OptScreenTest : public FwTest {
protected:
    using Stack = std::vector<uint8_t>;

    void SetUp() override
    {
        FwTest::SetUp();
        hx::boot(true);
        hx::passes(2);  // the first home event
    }

    static Stack stack()
    {
        return Stack(ui_state_stack, ui_state_stack + ui_state_depth);
    }

    // MENU (the snapshot), then the edits of the edit copies, then the code
    // (a menu item or a screen result) that opens the screen.
    static void open(uint32_t code, const std::function<void()>& adjust = {})
    {
        hx::press(KEY_MENU);
        ASSERT_EQ(stack(), (Stack{0, 2}));
        if (adjust)
            adjust();
        evq_post(code);
        hx::passes(2);
        ASSERT_EQ(ui_top_state(), ST_OPTION) << std::hex << code;
    }

    static void keys(std::initializer_list<uint8_t> list)
    {
        for (uint8_t k : list)
            hx::press(k);
    }

    static std::string blinking()
    {
        return lcd_blink.active ? std::string(lcd_blink.text) : std::string();
    }

    // Waits out "Please wait..." after an answer of "Save Changes".
    static void wait_out()
    {
        hx::passes(110);
    }
};
