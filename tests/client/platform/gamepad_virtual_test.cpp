// The real gamepad path through SDL's game controller API, with a virtual
// controller SDL itself provides: sticks, triggers and buttons read back as
// the poll gives them, and a haptic pulse reaches the rumble motors.
#include "client/platform/app.h"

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

}  // namespace
}  // namespace tw::app
