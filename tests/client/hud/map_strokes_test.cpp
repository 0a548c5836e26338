// The maps' dashed strokes: 7-pixel dashes every 12 pixels from the start,
// the last cut at the end, nothing under a pixel, and nothing for a line
// whose ends lie nowhere a display reaches (the sea chart's route starts at
// a ship the server places).
#include <gtest/gtest.h>

#include <limits>

#include "client/hud/map_strokes.h"
#include "client/hud/support/hud_harness.h"

namespace tw::hud {
namespace {

using test::HudHarness;

TEST(MapStrokes, DashesAlongALineAndNoneForNoSaneLength) {
    HudHarness h;
    h.new_frame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // Anti-aliasing is off in the harness: one dash is one quad.
    const auto dashes = [dl](ImVec2 a, ImVec2 b) {
        const int before = dl->VtxBuffer.Size;
        dashed_line(dl, a, b, IM_COL32(255, 255, 255, 255), 1.0f);
        return (dl->VtxBuffer.Size - before) / 4;
    };
    EXPECT_EQ(dashes(ImVec2(100, 100), ImVec2(160, 100)), 5) << "dashes from 0, 12, 24, 36 and 48";
    EXPECT_EQ(dashes(ImVec2(100, 100), ImVec2(100.5f, 100)), 0) << "under a pixel";
    EXPECT_EQ(dashes(ImVec2(100, 100), ImVec2(101, 100)), 1) << "a pixel: one dash";
    EXPECT_EQ(dashes(ImVec2(0, 0), ImVec2(kMaxDashedLine_px, 0)), 1366) << "the longest line drawn";
    EXPECT_EQ(dashes(ImVec2(0, 0), ImVec2(3000, 4000)), 417) << "a long line off the display keeps every dash";
    const float inf = std::numeric_limits<float>::infinity();
    for (const ImVec2 far : {ImVec2(1.0e6f, 100), ImVec2(100, -1.0e30f), ImVec2(inf, 100),
                             ImVec2(std::numeric_limits<float>::quiet_NaN(), 100)})
        EXPECT_EQ(dashes(ImVec2(100, 100), far), 0) << far.x << " " << far.y;
    h.end_frame();
}

}  // namespace
}  // namespace tw::hud
