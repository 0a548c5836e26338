#include "client/rts/overhead_input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

namespace tw {
namespace {

IslandBuildingNet ov_building(uint16_t id, uint8_t stage, const Vec3& at) {
    IslandBuildingNet b;
    b.id = id;
    b.construction_stage = stage;
    b.position = at;
    return b;
}

IslandWorkerNet ov_worker(uint16_t id, uint8_t state, const Vec3& at) {
    IslandWorkerNet w;
    w.id = id;
    w.state = state;
    w.position = at;
    return w;
}

TrapNet ov_trap(uint16_t id, uint8_t kind, const Vec3& at) {
    TrapNet t;
    t.id = id;
    t.kind = kind;
    t.pos = at;
    return t;
}

TEST(StewardOrders, FoundationThenTrapThenSelectionThenGround) {
    PersonalIslandNet island;
    island.buildings = {ov_building(7, 1, {10, 0, 0}), ov_building(8, 0, {20, 0, 0})};
    island.workers = {ov_worker(1, 4, {}), ov_worker(2, 0, {})};
    const std::vector<TrapNet> traps = {ov_trap(30, 3, {0, 0, 20}), ov_trap(31, 1, {0, 0, 30}),
                                        ov_trap(32, 12, {0, 0, 40})};
    using T = StewardOrderTarget;
    struct Case {
        const char* name;
        Vec3 point;
        std::vector<uint16_t> selected;
        bool shift;
        T want;
        uint16_t index;
        Vec3 at;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a staked foundation within 4.2 m", {24.1f, 0, 0}, {}, false, T::Foundation, 8, {20, 0, 0}},
             {"just past its reach", {24.3f, 0, 0}, {}, true, T::Ground, 0, {24.3f, 0, 0}},
             {"a finished building is ground", {10, 0, 0}, {}, false, T::FarGround, 0, {10, 0, 0}},
             {"a snare within 3.8 m", {0, 0, 33.7f}, {}, false, T::SnareTrap, 31, {0, 0, 30}},
             {"a rack trap", {0, 0, 40}, {}, false, T::RackTrap, 32, {0, 0, 40}},
             {"another trap kind is ground", {0, 0, 20}, {}, false, T::FarGround, 0, {0, 0, 20}},
             {"only stood-down workers selected", {1, 0, 1}, {1}, false, T::SelectionStoodDown, 0, {1, 0, 1}},
             {"a selected worker not on the island", {1, 0, 1}, {9}, false, T::SelectionStoodDown, 0, {1, 0, 1}},
             {"a busy worker selected, far", {7, 0, 0}, {1, 2}, false, T::FarGround, 0, {7, 0, 0}},
             {"Shift keeps the far order plain", {7, 0, 0}, {2}, true, T::Ground, 0, {7, 0, 0}},
             {"near the origin", {4, 0, 5}, {}, false, T::Ground, 0, {4, 0, 5}},
         }) {
        const PersonalIslandActionMsg m = steward_order_at(island, traps, c.point, c.selected, c.shift);
        EXPECT_EQ(m.action, static_cast<uint8_t>(PersonalIslandAction::OrderUnits)) << c.name;
        EXPECT_EQ(m.order_kind, static_cast<uint8_t>(c.want)) << c.name;
        EXPECT_EQ(m.index, c.index) << c.name;
        EXPECT_EQ(m.pos, c.at) << c.name;
        EXPECT_EQ(m.unit_ids, c.selected) << c.name;
    }
    // An island listing no workers: any selection counts as stood down.
    PersonalIslandNet empty;
    EXPECT_EQ(steward_order_at(empty, {}, {9, 0, 9}, {5}, false).order_kind,
              static_cast<uint8_t>(T::SelectionStoodDown));
    // At most 32 worker ids travel.
    const std::vector<uint16_t> many(40, 2);
    EXPECT_EQ(steward_order_at(island, {}, {9, 0, 9}, many, false).unit_ids.size(), kIslandActionUnitsMax);
}

// Identity view-projection: world x and y are the clip position; w = 1.
// With `w_from_z`, w is the world z, so z at or below 0.05 is behind the eye.
Mat4 ov_view(bool w_from_z) {
    Mat4 m = Mat4::identity();
    if (w_from_z) {
        m.m[15] = 0.0f;  // column 3, row 3
        m.m[11] = 1.0f;  // column 2, row 3
    }
    return m;
}

TEST(StewardMarquee, ClicksPickOneWorkerAndDragsPickEveryOneInside) {
    // A 200 x 100 point view: world (x, y + 0.5) lands at ((x + 1) * 100, (1 - y - 0.5) * 50).
    PersonalIslandNet island;
    island.workers = {ov_worker(1, 0, {0.0f, -0.5f, 0}),   ov_worker(2, 4, {0.05f, -0.5f, 0}),
                      ov_worker(3, 5, {0.05f, -0.5f, 0}),  ov_worker(4, 1, {0.2f, -0.5f, 0}),
                      ov_worker(5, 0, {0.5f, -0.5f, 0})};
    const Mat4 vp = ov_view(false);
    const auto box = [](float x0, float y0, float x1, float y1) { return rts::MarqueeBox{false, x0, y0, x1, y1}; };
    // A 7 by 7 point marquee is a click: the first worker within 28 points of its end.
    EXPECT_EQ(steward_marquee_select(island, box(93, 43, 100, 50), vp, 200, 100), std::vector<uint16_t>{1});
    EXPECT_EQ(steward_marquee_select(island, box(135, 50, 135, 50), vp, 200, 100), std::vector<uint16_t>{4});
    EXPECT_TRUE(steward_marquee_select(island, box(180, 90, 180, 90), vp, 200, 100).empty());
    // 8 points wide is a drag: every selectable worker inside, stood down and ordered skipped.
    EXPECT_TRUE(steward_marquee_select(island, box(111, 47, 103, 55), vp, 200, 100).empty());
    EXPECT_EQ(steward_marquee_select(island, box(160, 60, 90, 40), vp, 200, 100), (std::vector<uint16_t>{1, 4, 5}));
    // Behind the eye (w at or below 0.05) nothing is picked.
    PersonalIslandNet far;
    far.workers = {ov_worker(1, 0, {0, -0.5f, 0.05f}), ov_worker(2, 0, {0, -0.5f, 0.06f})};
    EXPECT_EQ(steward_marquee_select(far, box(90, 40, 110, 60), ov_view(true), 200, 100), std::vector<uint16_t>{2});
}

TEST(PocketView, DragTurnsWithinItsLimitsAndATapFindsTheNearestToy) {
    struct Yaw {
        float yaw, dx, want;
    };
    for (const Yaw& c : std::initializer_list<Yaw>{
             {0.0f, 100.0f, -0.4f}, {0.0f, -100.0f, 0.4f}, {0.5f, -100.0f, 0.65f}, {-0.5f, 100.0f, -0.65f},
             {0.2f, std::numeric_limits<float>::quiet_NaN(), 0.2f}}) {
        EXPECT_NEAR(pocket_view_yaw_after_drag(c.yaw, c.dx), c.want, 1e-6f) << c.yaw << " " << c.dx;
    }
    // Toy 2 hangs: it is looked for 1.55 m below its point, the others 0.45 m above.
    const std::vector<PlacedPocketToy> toys = {{1, PocketToyKind{0}, 0, {-0.5f, -0.45f, 0}, 0}, {2, PocketToyKind{2}, 1, {0.5f, 1.55f, 0}, 0},
                                               {4, PocketToyKind{0}, 2, {0.9f, -0.45f, -1.0f}, 0}};
    const Mat4 vp = ov_view(false);
    EXPECT_EQ(pocket_toy_under_pointer(toys, vp, 200, 100, 55, 50), 1u);
    EXPECT_EQ(pocket_toy_under_pointer(toys, vp, 200, 100, 145, 50), 2u);
    // Toy 4 sits behind the eye when w follows z; with nothing in front, toy 3.
    EXPECT_EQ(pocket_toy_under_pointer({toys[2]}, ov_view(true), 200, 100, 190, 50), kPocketFallbackToyId);
    EXPECT_EQ(pocket_toy_under_pointer({}, vp, 200, 100, 0, 0), kPocketFallbackToyId);
    EXPECT_EQ(pocket_toy_under_pointer(toys, Mat4{}, 200, 100, 55, 50), kPocketFallbackToyId);
}

}  // namespace
}  // namespace tw
