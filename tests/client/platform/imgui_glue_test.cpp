// ImGui glue: window events in, as ImGui sees them at its next frame.
#include "client/platform/imgui_glue.h"

#include "client/platform/imgui_compat.h"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

constexpr int kViewW = 800, kViewH = 600;

class ImguiGlue : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->AddFontDefault();
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // A new window takes a frame or two to be laid out and hovered.
        for (int frame = 0; frame < 3; ++frame) frame_with_button();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One frame with one button at (100, 100); true when it was clicked.
    static bool frame_with_button() {
        imgui_glue::new_frame(kViewW, kViewH, 1.0 / 60.0, 1.0f);
        ImGui::SetNextWindowPos(ImVec2(100.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 80.0f));
        ImGui::Begin("##glue_test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration);
        const bool clicked = ImGui::Button("Accept", ImVec2(120.0f, 40.0f));
        ImGui::End();
        imgui_glue::end_frame_unrendered();
        return clicked;
    }

    static app::Event mouse(app::EventType t, float x, float y) {
        app::Event e;
        e.type = t;
        e.mouse_button = app::kMouseLeft;
        e.mouse_x = x;
        e.mouse_y = y;
        return e;
    }
};

// At a low frame rate a click's press and release both arrive before the
// next frame: the button still answers it, once.
TEST_F(ImguiGlue, AClickBetweenTwoFramesPressesTheButtonOnce) {
    imgui_glue::handle_event(mouse(app::EventType::MouseMove, 130.0f, 115.0f));
    EXPECT_FALSE(frame_with_button());  // the pointer comes to rest over it
    imgui_glue::handle_event(mouse(app::EventType::MouseDown, 130.0f, 115.0f));
    imgui_glue::handle_event(mouse(app::EventType::MouseUp, 130.0f, 115.0f));
    int clicks = 0;
    for (int frame = 0; frame < 4; ++frame) clicks += frame_with_button() ? 1 : 0;
    EXPECT_EQ(clicks, 1);
}

// The window system's pointer, given each frame, is where the interface
// points, wherever the last motion event left it.
TEST_F(ImguiGlue, TheGivenPointerIsWhereTheInterfacePoints) {
    imgui_glue::handle_event(mouse(app::EventType::MouseMove, 700.0f, 500.0f));
    EXPECT_FALSE(frame_with_button());
    imgui_glue::set_pointer(150.0f, 120.0f);
    EXPECT_FALSE(frame_with_button());
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 150.0f);
    EXPECT_TRUE(ImGui::GetIO().WantCaptureMouse) << "the pointer rests over the window";
    imgui_glue::set_pointer(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 150.0f) << "a non-finite position is ignored";
}

// A key tapped between two frames is down for ImGui's next frame, then up.
TEST_F(ImguiGlue, AKeyTappedBetweenFramesIsSeenOnce) {
    app::Event k;
    k.type = app::EventType::KeyDown;
    k.key_code = app::kKeyEnter;
    imgui_glue::handle_event(k);
    k.type = app::EventType::KeyUp;
    imgui_glue::handle_event(k);
    imgui_glue::new_frame(kViewW, kViewH, 1.0 / 60.0, 1.0f);
    EXPECT_TRUE(ImGui::IsKeyPressed(app::kKeyEnter, false));
    imgui_glue::end_frame_unrendered();
    imgui_glue::new_frame(kViewW, kViewH, 1.0 / 60.0, 1.0f);
    EXPECT_FALSE(ImGui::IsKeyDown(app::kKeyEnter));
    imgui_glue::end_frame_unrendered();
}

}  // namespace
}  // namespace tw
