// The window layer's key table and the graphics layer's handle arithmetic
// (the parts that need no window; the window tests cover the rest).
#include "client/platform/app.h"
#include "client/platform/gfx.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <initializer_list>

namespace tw {
namespace {

TEST(AppKeys, SdlSymbolsMapToOurCodes) {
    struct Case { int32_t sdl; int32_t ours; };
    for (const Case& c : std::initializer_list<Case>{
             {SDLK_a, app::kKeyA}, {SDLK_z, app::kKeyZ}, {SDLK_1, app::kKey1}, {SDLK_SPACE, app::kKeySpace},
             {SDLK_SLASH, app::kKeySlash}, {SDLK_ESCAPE, app::kKeyEscape}, {SDLK_RETURN, app::kKeyEnter},
             {SDLK_KP_ENTER, app::kKeyKpEnter}, {SDLK_BACKSPACE, app::kKeyBackspace}, {SDLK_F2, app::kKeyF2},
             {SDLK_F5, app::kKeyF5}, {SDLK_LSHIFT, app::kKeyLeftShift}, {SDLK_RALT, app::kKeyRightAlt},
             {SDLK_UP, app::kKeyUp}, {SDLK_RIGHT, app::kKeyRight}, {SDLK_VOLUMEUP, app::kKeyInvalid}}) {
        EXPECT_EQ(app::key_code_from_sdl(c.sdl), c.ours) << c.sdl;
    }
}

// The first window (1360 x 820 points) on desktops of several sizes: cut to
// the usable area and centred in it when that is smaller, kept whole and
// centred when it fits; an area without a size leaves the placing to the
// window system.
TEST(AppWindowFit, TheFirstWindowFitsTheUsableArea) {
    struct Case {
        const char* name;
        app::ScreenRect usable;
        bool centred;
        app::ScreenRect want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a 1280x720 display", {0, 0, 1280, 720}, true, {0, 0, 1280, 720}},
             {"a 1280x720 display less a 32 px top panel", {0, 32, 1280, 688}, true, {0, 32, 1280, 688}},
             {"a 1920x1080 display", {0, 0, 1920, 1080}, true, {280, 130, 1360, 820}},
             {"a second display to the right", {1920, 0, 1366, 768}, true, {1923, 0, 1360, 768}},
             {"exactly the window's size", {0, 0, 1360, 820}, true, {0, 0, 1360, 820}},
             {"no usable area reported", {0, 0, 0, 0}, false, {0, 0, 1360, 820}},
         }) {
        bool centred = !c.centred;
        const app::ScreenRect r = app::fit_window_to_display(1360, 820, c.usable, centred);
        EXPECT_EQ(centred, c.centred) << c.name;
        EXPECT_EQ(r.x, c.want.x) << c.name;
        EXPECT_EQ(r.y, c.want.y) << c.name;
        EXPECT_EQ(r.w, c.want.w) << c.name;
        EXPECT_EQ(r.h, c.want.h) << c.name;
        if (c.centred) {
            EXPECT_GE(r.x, c.usable.x) << c.name;
            EXPECT_GE(r.y, c.usable.y) << c.name;
            EXPECT_LE(r.x + r.w, c.usable.x + c.usable.w) << c.name;
            EXPECT_LE(r.y + r.h, c.usable.y + c.usable.h) << c.name;
        }
    }
}

TEST(GfxHandles, GenerationRidesInTheHighBits) {
    EXPECT_EQ(gfx::make_id_for_test(0, 1), 0x00010001u);
    EXPECT_EQ(gfx::make_id_for_test(5, 2), 0x00020006u);
    EXPECT_NE(gfx::make_id_for_test(5, 2), gfx::make_id_for_test(5, 3));
    // Without a context nothing is created and nothing is alive.
    EXPECT_EQ(gfx::make_buffer(gfx::BufferDesc{}).id, 0u);
    EXPECT_EQ(gfx::query_buffer_state(gfx::Buffer{0x00010001u}), gfx::ResourceState::Invalid);
}

}  // namespace
}  // namespace tw
