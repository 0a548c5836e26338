// The right-hand column through the headless harness: where the status box
// starts with and without the minimap, the ping it shows, and the minimap's
// heading: taken from the warrior at first, from the ship aboard, and on foot
// eased toward the travel direction by a share that grows with the frame
// time between its two clamps; the heading banner only at the helm.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/hud_right_column.h"
#include "client/hud/support/hud_harness.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "shared/base/math.h"

namespace tw::hud {
namespace {

using test::DrawRecord;
using test::HudHarness;
using test::Rgba;

constexpr Rgba kStatusFill{12, 15, 20, 205};
constexpr uint64_t kColumnShipId = 31;

struct ColumnRun {
    std::unique_ptr<ClientSession> s = std::make_unique<ClientSession>();
    input::Keymap keys;
    minimap::MinimapSettings settings;
    minimap::MinimapTerrainCache cache;
    float heading = 0.0f;
    bool heading_valid = true;

    // One frame of the column on a display `width` wide after `dt_s`.
    DrawRecord frame(HudHarness& h, float width, bool rts_view, float dt_s = 1.0f / 60.0f) {
        RightColumnRefs r{*s, keys, settings, cache, heading, heading_valid};
        r.frame_ms = 10.0f;
        r.rts_view = rts_view;
        h.new_frame(dt_s);
        draw_right_column(r, begin_hud_frame(ImVec2(width, h.height()), false, ArenaId::OpenOcean, 0.0));
        return h.background();
    }
};

TEST(HudRightColumn, TheStatusBoxStartsUnderTheMinimapOrAtTheFeedsTop) {
    HudHarness h;
    const float R = minimap::clamp_radius(minimap::MinimapSettings{}.minimap_radius);
    struct Case { float width; bool rts_view; bool minimap; };
    for (const Case& c : std::initializer_list<Case>{{kHudRightColumnMinWidth - 1.0f, false, false},
                                                    {kHudRightColumnMinWidth, true, false},
                                                    {kHudRightColumnMinWidth, false, true}}) {
        ColumnRun run;
        const DrawRecord d = run.frame(h, c.width, c.rts_view);
        const test::DrawnShape* box = d.shape(kStatusFill);
        ASSERT_NE(box, nullptr) << c.width;
        if (c.minimap) {
            EXPECT_GT(box->min.y, kMinimapMarginY + 2.0f * R) << "under the minimap's disc";
        } else {
            EXPECT_FLOAT_EQ(box->min.y, kFeedTopWithoutQa) << c.width << " rts " << c.rts_view;
        }
        EXPECT_FLOAT_EQ(box->max.x, c.width - 16.0f);
    }
}

// The link's round trip shows in whole milliseconds; a figure of 4e9 ms or
// more is no round trip.
TEST(HudRightColumn, ThePingOfTheLink) {
    HudHarness h;
    struct Case { bool connected; float rtt_ms; const char* text; };
    for (const Case& c : std::initializer_list<Case>{{true, 42.6f, "Archipelago Sea   |   100 FPS   |   42 ms"},
                                                    {false, 42.6f, "Archipelago Sea   |   100 FPS   |   0 ms"},
                                                    {true, 4.0e9f, "Archipelago Sea   |   100 FPS   |   0 ms"}}) {
        ColumnRun run;
        run.s->connected = run.s->has_peer = c.connected;
        run.s->link.rtt_ms = c.rtt_ms;
        const DrawRecord d = run.frame(h, kHudRightColumnMinWidth - 1.0f, false);
        EXPECT_NE(d.text(c.text), nullptr) << c.rtt_ms << "\n" << d.all_texts();
    }
}

// From a heading of 0 toward a travel direction a quarter turn away (moving
// along -x): the heading covers kHeadingFollowRate x the frame time of the
// way, the frame time held to [1 ms, 100 ms]; at the follow speed itself it
// stays. The first heading is the warrior's yaw; aboard it is the ship's, and
// the heading banner shows only at the ship's helm.
TEST(HudRightColumn, TheMinimapHeadingFollowsTheTravelDirection) {
    constexpr float kQuarterTurn = kPi / 2.0f;
    constexpr float kYaw = 0.7f, kShipYaw = 1.2f;
    constexpr uint64_t kOwnEntity = 5, kOtherEntity = 6;
    enum class Place { Foot, Deck, Helm };
    struct Case { bool valid; Place place; float dt_s; float speed; float want; };
    for (const Case& c : std::initializer_list<Case>{
             {true, Place::Foot, 0.0001f, 2.0f, 0.0085f * kQuarterTurn},  // 8.5 x 1 ms
             {true, Place::Foot, 0.002f, 2.0f, 0.017f * kQuarterTurn},
             {true, Place::Foot, 0.05f, 2.0f, 0.425f * kQuarterTurn},
             {true, Place::Foot, 0.5f, 2.0f, 0.85f * kQuarterTurn},  // 8.5 x 100 ms
             {true, Place::Foot, 0.05f, kHeadingFollowSpeed, 0.0f},
             {false, Place::Foot, 0.05f, 2.0f, kYaw},
             {true, Place::Deck, 0.05f, 2.0f, kShipYaw},
             {false, Place::Helm, 0.05f, 2.0f, kShipYaw}}) {
        HudHarness h;
        ColumnRun run;
        ClientSession& s = *run.s;
        s.welcomed = s.pred.valid = true;
        s.entity_id = kOwnEntity;
        s.pred.state.yaw = kYaw;
        s.pred.state.vel = Vec3{-c.speed, 0.0f, 0.0f};
        if (c.place != Place::Foot) {
            ShipState ship;
            ship.ship_id = kColumnShipId;
            ship.yaw = kShipYaw;
            ship.helmsman_id = c.place == Place::Helm ? kOwnEntity : kOtherEntity;
            s.current.held = true;
            s.current.snapshot.ships = {ship};
            s.pred.state.parent_ship_id = kColumnShipId;
        }
        run.heading_valid = c.valid;
        const DrawRecord d = run.frame(h, h.width(), false, c.dt_s);
        EXPECT_NEAR(run.heading, c.want, 1e-5f) << c.dt_s << " at " << c.speed << " m/s";
        EXPECT_TRUE(run.heading_valid);
        EXPECT_EQ(d.text_containing("SHIP HEADING") != nullptr, c.place == Place::Helm) << d.all_texts();
    }
}

}  // namespace
}  // namespace tw::hud
