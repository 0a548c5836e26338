// The real gamepad path through SDL's game controller API, with a virtual
// controller SDL itself provides: sticks, triggers and buttons read back as
// the poll gives them, and a haptic pulse reaches the rumble motors.
#include "client/platform/app.h"
#include "client/platform/platform_glue.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace tw::app {
namespace {

struct RumbleSeen {
    int calls = 0;
    Uint16 low = 0, high = 0;
};

int gv_rumble(void* user, Uint16 low, Uint16 high) {
    auto* r = static_cast<RumbleSeen*>(user);
    ++r->calls;
    r->low = low;
    r->high = high;
    return 0;
}

TEST(GamepadVirtual, SticksTriggersButtonsAndRumbleThroughSdl) {
    ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (!start_gamepad_support()) GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    RumbleSeen seen;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.userdata = &seen;
    desc.Rumble = gv_rumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* js = SDL_JoystickOpen(index);
    ASSERT_NE(js, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));

    GamepadPoll p;
    ASSERT_TRUE(poll_gamepad(p)) << "the virtual controller is opened on demand";
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed up
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    ASSERT_TRUE(poll_gamepad(p));
    EXPECT_NEAR(p.left_y, 1.0f, 1e-4f) << "up is positive";
    EXPECT_NEAR(p.right_trigger, 1.0f, 1e-4f);
    EXPECT_EQ(p.left_trigger, 0.0f);
    EXPECT_EQ(p.buttons, kPadBitSouth | kPadBitDPadUp);

    EXPECT_TRUE(rumble_gamepad(0.78f, 0.95f, 90));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.low, static_cast<Uint16>(0.78f * 65535.0f));
    EXPECT_EQ(seen.high, static_cast<Uint16>(0.95f * 65535.0f));

    SDL_JoystickClose(js);
    SDL_JoystickDetachVirtual(index);
    SDL_GameControllerUpdate();
    EXPECT_FALSE(poll_gamepad(p)) << "gone with the device";
    EXPECT_FALSE(rumble_gamepad(1.0f, 1.0f, 10));
}

// The flat poll: a bare joystick connected first is passed over for the
// controller after it; a controller without stick presses or the options
// button never sets bits 6, 7 or 13; an axis at SDL's far negative end reads
// -1 exactly; null outputs are skipped, and without a controller the outputs
// stay as they were.
TEST(GamepadVirtual, TheFlatPollReadsTheFirstGamepadAndOnlyItsButtons) {
    ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (!start_gamepad_support()) GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    SDL_VirtualJoystickDesc bare{};
    bare.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    bare.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    bare.naxes = 2;
    bare.nbuttons = 4;
    const int bare_index = SDL_JoystickAttachVirtualEx(&bare);
    ASSERT_GE(bare_index, 0) << SDL_GetError();
    SDL_Joystick* bare_js = SDL_JoystickOpen(bare_index);
    ASSERT_FALSE(SDL_IsGameController(bare_index));
    SDL_JoystickSetVirtualButton(bare_js, 0, 1);
    // A pad without the two stick presses and the options (back) button.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX - 3;
    desc.button_mask = ((1u << SDL_CONTROLLER_BUTTON_MAX) - 1u) &
                       ~((1u << SDL_CONTROLLER_BUTTON_LEFTSTICK) | (1u << SDL_CONTROLLER_BUTTON_RIGHTSTICK) |
                         (1u << SDL_CONTROLLER_BUTTON_BACK));
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* js = SDL_JoystickOpen(index);
    ASSERT_TRUE(SDL_IsGameController(index));
    for (int b = 0; b < desc.nbuttons; ++b) SDL_JoystickSetVirtualButton(js, b, 1);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_RIGHTY, 16384);  // pulled down by half
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    float lx = 9, ly = 9, rx = 9, ry = 9, lt = 9;
    uint32_t buttons = 0;
    ASSERT_TRUE(tw_platform_poll_gamepad(&lx, &ly, &rx, &ry, &lt, nullptr, &buttons));
    EXPECT_EQ(lx, -1.0f);
    EXPECT_EQ(ly, 0.0f);
    EXPECT_NEAR(ry, -0.5f, 1e-3f);
    EXPECT_EQ(lt, 0.0f);
    const uint32_t absent = kPadBitLeftStick | kPadBitRightStick | kPadBitOptions;
    EXPECT_EQ(buttons & absent, 0u);
    EXPECT_EQ(buttons & kPadBitSouth, kPadBitSouth) << "the controller's, not the joystick's button 0";
    EXPECT_EQ(buttons & kPadBitMenu, kPadBitMenu);
    EXPECT_EQ(buttons & kPadBitDPadRight, kPadBitDPadRight);
    EXPECT_EQ(buttons >> 14, 0u);
    EXPECT_TRUE(tw_platform_poll_gamepad(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    SDL_JoystickClose(js);
    SDL_JoystickDetachVirtual(index);
    SDL_GameControllerUpdate();
    lx = 7.0f;
    buttons = 7;
    EXPECT_FALSE(tw_platform_poll_gamepad(&lx, nullptr, nullptr, nullptr, nullptr, nullptr, &buttons));
    EXPECT_EQ(lx, 7.0f);
    EXPECT_EQ(buttons, 7u);
    SDL_JoystickClose(bare_js);
    SDL_JoystickDetachVirtual(bare_index);
}

}  // namespace
}  // namespace tw::app
