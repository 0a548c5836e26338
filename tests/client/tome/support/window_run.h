#pragma once
// One full-display window drawn through the HUD harness each frame, with the
// left button held or not at a mouse position, and a click as three frames
// (hover, press, release).
#include <functional>

#include "client/hud/support/hud_harness.h"

namespace tw::inv::test {

struct WindowRun {
    hud::test::HudHarness h;
    std::function<void()> body;
    float height = 0.0f;  // the window's height; 0: the display's
    hud::test::DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(h.width(), height > 0.0f ? height : h.height()));
        ImGui::Begin("window_run", nullptr, ImGuiWindowFlags_NoDecoration);
        if (body) body();
        ImGui::End();
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }
};

}  // namespace tw::inv::test
