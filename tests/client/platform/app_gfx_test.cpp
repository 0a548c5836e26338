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
