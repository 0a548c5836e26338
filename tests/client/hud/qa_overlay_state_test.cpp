#include "client/hud/qa_overlay_state.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw::qa_hud {
namespace {

TEST(QaOverlayState, StartsOffAtMarkerOneAndTheBannerCountsDownToZero) {
    QaOverlayState s;
    EXPECT_FALSE(s.qa_hud);
    EXPECT_FALSE(s.qa_physics_debug);
    EXPECT_EQ(s.next_marker_number, 1u);
    EXPECT_EQ(s.blade_trail_count, 0u);
    s.banner_seconds = kMarkerBanner_s;
    step_marker_banner(s, 1.0f);
    EXPECT_FLOAT_EQ(s.banner_seconds, 2.0f);
    step_marker_banner(s, 2.5f);
    EXPECT_EQ(s.banner_seconds, 0.0f);
    step_marker_banner(s, 0.1f);
    EXPECT_EQ(s.banner_seconds, 0.0f);
}

// QA acts only on a server the client started for itself on the loopback
// host, before the welcome or in a sandbox session; anywhere else the frame
// switches the physics wireframe off, so one switched on in solo play does
// not follow the player onto a public server.
TEST(QaOverlayState, ThePhysicsWireframeIsSwitchedOffWhereQaMayNotAct) {
    struct Case {
        const char* name;
        bool auto_server, loopback, welcomed, sandbox;
        bool allowed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"solo, before the welcome", true, true, false, false, true},
             {"solo sandbox, welcomed", true, true, true, true, true},
             {"solo, welcomed, no sandbox", true, true, true, false, false},
             {"a public server", false, false, true, false, false},
             {"a public server in a sandbox", false, false, true, true, false},
             {"a server on this machine the client did not start", false, true, false, true, false},
             {"started, but on another host", true, false, false, true, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qa_acting_allowed(c.auto_server, c.loopback, c.welcomed, c.sandbox), c.allowed);
        QaOverlayState s;
        s.qa_physics_debug = true;
        gate_physics_wireframe(s, c.allowed);
        EXPECT_EQ(s.qa_physics_debug, c.allowed);
        s.qa_physics_debug = false;
        gate_physics_wireframe(s, c.allowed);
        EXPECT_FALSE(s.qa_physics_debug) << "the gate never switches it on";
    }
}

}  // namespace
}  // namespace tw::qa_hud
