// The character mover: capsule and filters, the sweep with step-up, low
// obstacles, floor snapping, graded falls and mercy, the mantle, kill planes,
// ship decks and the helm, and a golden walk against the shared collision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <memory>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/character_mover.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;
using Meta = ArenaSim::StaticShapeMeta;

constexpr float kFaceEast = -1.5707964f;  // yaw facing +x

// A courtyard region with boxes of our own in an open corner whose floor is
// level ground at 0 and not a height field.
struct MoverYard {
    std::unique_ptr<ArenaSim> sim = make_region();
    std::deque<Meta> metas;  // stable addresses for the shapes
    static constexpr Vec3 kSpot{100.0f, 0.0f, 100.0f};

    MoverYard() { sim->set_arena(ArenaId::TempleCourtyard); }

    void box(const Vec3& c, const Vec3& h, uint8_t kind = 0, uint8_t flags = 0) {
        metas.push_back(Meta{kind, flags, c.y + h.y});
        phys::BodyDef bd = phys::default_body_def();
        bd.position = c;
        const phys::BodyId b = phys::create_body(sim->world, bd);
        phys::ShapeDef sd = phys::default_shape_def();
        sd.filter.category = kCategoryStatic;
        sd.filter.mask = kMaskStatic;
        sd.user_data = &metas.back();
        phys::create_hull_shape(b, sd, phys::make_box_hull(h.x, h.y, h.z));
    }
    ArenaSim::CombatantSlot& walker(const Vec3& pos, float forward, float yaw = kFaceEast) {
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, pos);
        s.state.yaw = yaw;
        s.last_input.yaw = yaw;
        s.last_input.move_forward = forward;
        s.was_grounded = 1;
        s.fall_peak_y = pos.y;
        return s;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) sim->step_world_mover(0);
    }
};

TEST(MoverCapsule, ScaleAndPosture) {
    struct Case {
        const char* name;
        float scale;
        uint8_t flags;
        float want_s, want_top;
    };
    const Case cases[] = {
        {"default", 1.0f, 0, 1.0f, 1.52f},
        {"unset reads 1", 0.05f, 0, 1.0f, 1.52f},
        {"small clamps to 0.8", 0.5f, 0, 0.8f, 1.52f},
        {"giant clamps to 2.8", 4.0f, 0, 2.8f, 1.52f},
        {"not finite reads 1", NAN, 0, 1.0f, 1.52f},
        {"crouched", 1.0f, cf::kStatusCrouched, 1.0f, 1.15f},
        {"crawling beats crouched", 1.0f, cf::kStatusCrawling | cf::kStatusCrouched, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        st.pose_rate = c.scale;
        cf::status_flags(st) = c.flags;
        const phys::Capsule cap = mover_capsule(st);
        EXPECT_FLOAT_EQ(cap.center1.y, 0.36f * c.want_s);
        EXPECT_FLOAT_EQ(cap.center2.y, c.want_top * c.want_s);
        EXPECT_FLOAT_EQ(cap.radius, 0.34f * c.want_s);
    }
}

TEST(MoverFilter, LowShapeRule) {
    struct Case {
        const char* name;
        Meta meta;
        bool has_meta;
        bool passes;
    };
    const float foot = 2.0f;
    const Case cases[] = {
        {"low obstacle at the limit", {1, 0, 2.55f}, true, true},
        {"low obstacle just too tall", {1, 0, 2.56f}, true, false},
        {"plain box as low", {0, 0, 2.1f}, true, false},
        {"pass-through flag", {0, 1, 9.0f}, true, true},
        {"no user data", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mover_passes_low_shape(c.has_meta ? &c.meta : nullptr, foot), c.passes);
    }
}

TEST(MoverFilter, PlanesStopAtThirtyTwo) {
    MoverPlaneContext ctx{};
    phys::PlaneResult r[40];
    for (int i = 0; i < 40; ++i) r[i].plane.normal = Vec3{0.0f, 1.0f, 0.0f};
    EXPECT_TRUE(mover_plane_cb(phys::ShapeId{}, r, 20, &ctx));
    EXPECT_TRUE(mover_plane_cb(phys::ShapeId{}, r, 20, &ctx));
    EXPECT_EQ(ctx.count, kMoverMaxPlanes);
    EXPECT_EQ(ctx.planes[31].push_limit, 1000000.0f);
    EXPECT_TRUE(ctx.planes[31].clip_velocity);
}

TEST(MoverSweep, LedgesAndLowObstacles) {
    // The step-up lifts the capsule onto a 0.4 m ledge, its rounded foot on the
    // edge, and the walk carries it over onto the top; taller boxes are not
    // stepped up.
    struct Case {
        const char* name;
        float height;   // top of the box above the floor
        uint8_t kind;
        bool crosses;   // the walker ends past the box's near face
        float min_y, max_y;  // final height
    };
    const Case cases[] = {
        {"0.4 m ledge is climbed", 0.4f, 0, true, 0.38f, 0.45f},
        {"0.7 m wall blocks", 0.7f, 0, false, -0.01f, 0.7f},
        {"0.5 m low obstacle is walked through", 0.5f, 1, true, -0.01f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoverYard y;
        // Near face at x = 101.5, 3 m deep.
        y.box(Vec3{103.0f, c.height / 2.0f, 100.0f}, Vec3{1.5f, c.height / 2.0f, 2.0f}, c.kind);
        // Started so that a step runs into the face at tick 17 (not one that ends a few
        // millimetres short of it, which only clips the velocity).
        ArenaSim::CombatantSlot& s = y.walker(MoverYard::kSpot + Vec3{0.04f, 0.0f, 0.0f}, 1.0f);
        y.ticks(40);
        if (c.crosses) EXPECT_GT(s.state.pos.x, 101.6f);
        else EXPECT_LT(s.state.pos.x, 101.5f - 0.3f);
        EXPECT_GE(s.state.pos.y, c.min_y);
        EXPECT_LE(s.state.pos.y, c.max_y);
    }
}

TEST(MoverSweep, NoHangOnAnEdgeOrFaceFromAnyStart) {
    // The start offsets sweep where the last step before the face ends through
    // the cast's stop distance and the collide's reach: some steps run into the
    // face, some end a few millimetres short of it with the velocity clipped.
    // Whichever, the walker climbs the 0.4 m ledge within a bounded number of
    // ticks, and at the 0.7 m wall it stays on the floor: never lifted onto
    // the wall's edge to hang there falling ever faster.
    constexpr int kTicks = 120;
    constexpr int kClimbBy = 40;  // the face is reached at tick 17
    const float face_x = 101.5f;
    for (const float height : {0.4f, 0.7f}) {
        for (const float off_mm : {0.0f, 2.0f, 5.0f, 8.0f, 10.0f, 15.0f, 20.0f}) {
            SCOPED_TRACE(::testing::Message() << "height " << height << " offset " << off_mm << " mm");
            MoverYard y;
            y.box(Vec3{103.0f, height / 2.0f, 100.0f}, Vec3{1.5f, height / 2.0f, 2.0f});
            ArenaSim::CombatantSlot& s = y.walker(MoverYard::kSpot + Vec3{off_mm * 0.001f, 0.0f, 0.0f}, 1.0f);
            int on_top_at = -1;
            float highest = 0.0f;
            float fastest_fall = 0.0f;
            for (int t = 0; t < kTicks && on_top_at < 0; ++t) {
                y.sim->step_world_mover(0);
                const CombatantState& st = s.state;
                highest = std::max(highest, st.pos.y);
                fastest_fall = std::min(fastest_fall, st.vel.y);
                const bool grounded = (cf::status_flags(st) & cf::kStatusGrounded) != 0;
                // Standing on the top: past the face, the feet at the top (the
                // grounded probe holds a walker up to 5 cm above it).
                if (height < 0.5f && grounded && st.pos.x > face_x && st.pos.y >= height - 0.02f &&
                    st.pos.y <= height + 0.05f)
                    on_top_at = t;
            }
            if (height < 0.5f) {
                EXPECT_GE(on_top_at, 0);
                EXPECT_LE(on_top_at, kClimbBy);
            } else {
                EXPECT_EQ(highest, 0.0f);
                EXPECT_EQ(fastest_fall, 0.0f);
                EXPECT_LE(s.state.pos.x, face_x - 0.34f);
                EXPECT_NE(cf::status_flags(s.state) & cf::kStatusGrounded, 0);
            }
        }
    }
}

TEST(MoverSweep, LowObstacleOnlyTheKindDiffers) {
    // The same 0.5 m box: as a low obstacle it is walked through, as a plain
    // box it stops the walker at its face.
    for (uint8_t kind : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(kind);
        MoverYard y;
        y.box(Vec3{103.0f, 0.25f, 100.0f}, Vec3{1.5f, 0.25f, 2.0f}, kind);
        ArenaSim::CombatantSlot& s = y.walker(MoverYard::kSpot + Vec3{0.04f, 0.0f, 0.0f}, 1.0f);
        y.ticks(30);
        if (kind == 1) EXPECT_GT(s.state.pos.x, 102.0f);
        else EXPECT_LT(s.state.pos.x, 101.25f);
    }
}

TEST(MoverSweep, LowObstacleCountsForTheGroundedProbe) {
    // Standing on a low obstacle above the floor: the sweep and slide ignore
    // it, the grounded probe does not.
    for (uint8_t kind : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(kind);
        MoverYard y;
        y.box(Vec3{100.0f, 0.15f, 100.0f}, Vec3{1.0f, 0.15f, 1.0f}, kind);
        ArenaSim::CombatantSlot& s = y.walker(Vec3{100.0f, 0.3f, 100.0f}, 0.0f);
        y.ticks(1);
        EXPECT_NEAR(s.state.pos.y, 0.3f, 1e-4f);
        EXPECT_NE(cf::status_flags(s.state) & cf::kStatusGrounded, 0);
    }
}

TEST(MoverFloor, SnapsUpOnlyFromJustBelow) {
    struct Case {
        float below;
        bool snaps;
    };
    for (const Case& c : {Case{0.3f, true}, Case{0.65f, true}, Case{0.7f, false}}) {
        SCOPED_TRACE(c.below);
        MoverYard y;
        ArenaSim::CombatantSlot& s = y.walker(MoverYard::kSpot - Vec3{0.0f, c.below, 0.0f}, 0.0f);
        y.ticks(1);
        if (c.snaps) EXPECT_EQ(s.state.pos.y, 0.0f);
        else EXPECT_LE(s.state.pos.y, -c.below);
    }
}

TEST(MoverFalls, GradedTable) {
    struct Case {
        float drop;
        bool graded;
        float impact, severity;
    };
    const Case cases[] = {
        {14.0f, true, 0.0f, 5.5f},   {3.0f, true, 0.0f, 3.0f},       {20.0f, true, 4.1763158f, 4.1763158f},
        {33.0f, true, 8.5f, 8.5f},   {43.0f, true, 11.5f, 11.5f},    {20.0f, false, 20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        const FallGrade g = grade_fall(c.drop, c.graded);
        EXPECT_FLOAT_EQ(g.impact, c.impact);
        EXPECT_FLOAT_EQ(g.severity, c.severity);
    }
}

TEST(MoverFalls, LandingsMercyAndCredit) {
    struct Case {
        const char* name;
        float drop;
        float hp;
        bool shoved;       // struck 1 s before by slot 1
        float min_hp;      // at least this much health left
        bool fallen;       // a player's lethal landing downs it
    };
    const Case cases[] = {
        {"14 m costs nothing", 14.0f, 100.0f, false, 100.0f, false},
        {"20 m from full health", 20.0f, 100.0f, false, 18.0f, false},
        {"20 m from 66 % keeps 18", 20.0f, 66.0f, false, 18.0f, false},
        {"30 m from 70 % keeps 18", 30.0f, 70.0f, false, 18.0f, false},
        {"33 m is lethal", 33.0f, 100.0f, false, 0.0f, true},
        {"30 m from 40 % is no mercy: dead at 0", 30.0f, 40.0f, false, 0.0f, true},
        {"a shoved 20 m fall is raw and lethal", 20.0f, 100.0f, true, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoverYard y;
        ArenaSim::CombatantSlot& s = y.walker(MoverYard::kSpot, 0.0f);
        ArenaSim::CombatantSlot& other = place_player(*y.sim, 1, MoverYard::kSpot + Vec3{5.0f, 0.0f, 0.0f});
        s.state.hp = c.hp;
        s.was_grounded = 0;
        s.fall_peak_y = c.drop;
        cf::status_flags(s.state) = 0;
        if (c.shoved) {
            s.last_attacker_slot = 1;
            s.last_attacker_age_s = 1.0f;
        }
        y.ticks(1);
        EXPECT_GE(s.state.hp, c.min_hp);
        EXPECT_EQ(cf::phase_u8(s.state) == combat_phase::kDowned, c.fallen);
        if (!c.fallen) {
            EXPECT_EQ(s.state.missing_bones, 0);
            // Whole legs walk: the mercy that keeps them on leaves no crawl.
            EXPECT_EQ(cf::status_flags(s.state) & cf::kStatusCrawling, 0);
            continue;
        }
        EXPECT_EQ(s.state.hp, 0.0f);
        EXPECT_EQ(sf::deaths(s.state), 1);
        // The landing's death is a shatter like any other: the shover is
        // credited with the kill.
        uint64_t killer = 1;  // no Shattered event at all
        for (const CombatEventMsg& e : y.sim->events)
            if (e.kind == CombatEventKind::Shattered && e.target_id == s.state.entity_id) killer = e.actor_id;
        EXPECT_EQ(killer, c.shoved ? other.state.entity_id : 0u);
        EXPECT_EQ(sf::kills(other.state), c.shoved ? 1 : 0);
    }
}

// A landing that breaks the legs severs them through the region's own rule:
// the bones are lost and thrown as loose props.
TEST(MoverFalls, BrokenLegsAreSeveredAndThrown) {
    MoverYard y;
    ArenaSim::CombatantSlot& s = y.walker(MoverYard::kSpot, 0.0f);
    place_player(*y.sim, 1, MoverYard::kSpot + Vec3{5.0f, 0.0f, 0.0f});
    s.state.worn_armor = 0;
    s.was_grounded = 0;
    s.fall_peak_y = 5.5f;  // shoved, so ungraded: impact 5.5 takes both legs
    cf::status_flags(s.state) = 0;
    s.last_attacker_slot = 1;
    s.last_attacker_age_s = 1.0f;
    const size_t props_before = y.sim->loose_props.size();
    y.ticks(1);
    ASSERT_GT(s.state.hp, 0.0f);
    EXPECT_EQ(s.state.missing_bones & 0xF00, 0xF00);
    EXPECT_EQ(y.sim->loose_props.size(), props_before + 4) << "each severed leg bone flies off";
}

TEST(MoverMantle, PullsOutOfShallowWaterOntoTheShore) {
    // The hub's west shore at (-96, 42): the bottom lies near -1.9, the water
    // surface at -0.35, and 1.25 m north the ground rises just out of the water.
    struct Case {
        const char* name;
        float y;
        uint16_t buttons;
        bool mantles;
    };
    const Case cases[] = {
        {"a metre deep, jump held", -1.35f, kButtonJump, true},
        {"a metre deep, no jump", -1.35f, 0, false},
        {"too deep (submersion past 1.85)", -2.25f, kButtonJump, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{-96.0f, c.y, 42.0f});
        s.state.yaw = 0.0f;  // facing -z
        s.last_input.buttons = c.buttons;
        s.fall_peak_y = c.y;
        sim->step_world_mover(0);
        const bool mantled = s.state.vel.y == 1.2f && s.state.vel.z == -2.95f;
        EXPECT_EQ(mantled, c.mantles);
        if (!c.mantles) continue;
        const float quay = sim->eval_support_floor_y(-96.0f, -0.35f + 1.8f, 40.75f);
        EXPECT_EQ(s.state.pos.x, -96.0f);
        EXPECT_EQ(s.state.pos.z, 40.75f);  // the third probe, 1.25 m ahead
        EXPECT_FLOAT_EQ(s.state.pos.y, quay + 0.02f);
        EXPECT_EQ(s.was_grounded, 0);
    }
}

// A headset's hands haul the climber: a gripping hand drawn down climbs at
// the hand's pace (the right hand only when it moves faster than the left),
// a loose grip or a hand at rest leaves the stick's 2.6 m/s, a hand pushed up
// climbs down. The hand block's second vector is the hand's velocity.
TEST(MoverLadder, TrackedHandsHaulTheClimber) {
    struct Hand {
        float grip;
        float vy;
    };
    struct Case {
        const char* name;
        bool tracked;
        Hand left, right;
        float climb;  // m/s up the ladder
    };
    const Case cases[] = {
        {"no tracked hands", false, {1.0f, -3.0f}, {0.0f, 0.0f}, 2.6f},
        {"left hand hauls", true, {1.0f, -3.0f}, {0.0f, 0.0f}, 3.0f},
        {"left grip too loose", true, {0.5f, -3.0f}, {0.0f, 0.0f}, 2.6f},
        {"left hand too slow", true, {1.0f, -0.15f}, {0.0f, 0.0f}, 2.6f},
        {"right hand faster", true, {1.0f, -3.0f}, {0.9f, -3.2f}, 3.2f},
        {"right hand slower", true, {1.0f, -3.0f}, {0.9f, -2.0f}, 3.0f},
        {"right hand alone", true, {0.0f, 0.0f}, {1.0f, -1.0f}, 1.0f},
        {"hand pushed up", true, {1.0f, 2.0f}, {0.0f, 0.0f}, -2.0f},
        {"capped at 3.4", true, {1.0f, -6.0f}, {0.0f, 0.0f}, 3.4f},
    };
    // The colosseum's ladder in the hub: its face looks along +z.
    const Vec3 foot{68.0f, 2.6f, 10.35f + 0.3f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, foot);
        s.state.yaw = 0.0f;  // facing -z, at the ladder
        s.last_input.yaw = 0.0f;
        s.last_input.move_forward = 1.0f;
        s.last_input.hands_present = c.tracked ? 1 : 0;
        s.last_input.hand1_grip = c.left.grip;
        s.last_input.hand1_dir = Vec3{0.0f, c.left.vy, 0.0f};
        s.last_input.hand2_grip = c.right.grip;
        s.last_input.hand2_dir = Vec3{0.0f, c.right.vy, 0.0f};
        s.was_grounded = 1;
        s.fall_peak_y = foot.y;
        sim->step_world_mover(0);
        ASSERT_NE(cf::stance_flags(s.state) & cf::kStanceClimbing, 0) << "on the ladder";
        EXPECT_NEAR(s.state.vel.y, c.climb, 1e-5f);
        EXPECT_NEAR(s.state.pos.y, foot.y + c.climb / 60.0f, 1e-4f);
    }
}

// Below the plane a player goes down like any other death and a monster
// shatters; a blow within 3.5 s credits the striker with the kill.
TEST(MoverKillPlane, DryGround) {
    struct Case {
        float y;
        bool monster;
        float struck_s_ago;  // < 0: never struck
        bool killed;
    };
    const Case cases[] = {
        {-8.5f, false, -1.0f, false}, {-9.5f, false, -1.0f, true}, {-9.5f, false, 3.4f, true},
        {-9.5f, true, 1.0f, true},    {-9.5f, true, 3.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.y << " monster " << c.monster << " struck " << c.struck_s_ago);
        MoverYard y;
        ArenaSim::CombatantSlot& s = y.walker(Vec3{100.0f, c.y, 100.0f}, 0.0f);
        ArenaSim::CombatantSlot& striker = place_player(*y.sim, 1, Vec3{104.0f, 0.0f, 100.0f});
        if (c.monster) {
            s.state.player_id = 0;
            cf::status_flags(s.state) |= cf::kStatusBot;
        }
        if (c.struck_s_ago >= 0.0f) {
            s.last_attacker_slot = 1;
            s.last_attacker_age_s = c.struck_s_ago;
        }
        y.ticks(1);
        EXPECT_EQ(s.fell_out_of_world, c.killed ? 1 : 0);
        const uint8_t fallen = c.monster ? combat_phase::kShattered : combat_phase::kDowned;
        EXPECT_EQ(cf::phase_u8(s.state) == fallen, c.killed);
        bool void_fall = false;
        uint64_t killer = 1;  // no Shattered event at all
        for (const CombatEventMsg& e : y.sim->events) {
            void_fall |= e.kind == CombatEventKind::VoidFall;
            if (e.kind == CombatEventKind::Shattered) killer = e.actor_id;
        }
        EXPECT_EQ(void_fall, c.killed);
        if (!c.killed) continue;
        const bool credited = c.struck_s_ago >= 0.0f && c.struck_s_ago <= 3.5f;
        EXPECT_EQ(killer, credited ? striker.state.entity_id : 0u);
        EXPECT_EQ(sf::kills(striker.state), credited ? 1 : 0);
    }
}

TEST(MoverKillPlane, WaterReachesSixtyFiveDeep) {
    // Out at sea off the hub the sea floor lies near -12: the kill plane is -65.
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{200.0f, -40.0f, 0.0f});
    s.fall_peak_y = -40.0f;
    sim->step_world_mover(0);
    EXPECT_EQ(s.fell_out_of_world, 0);
    EXPECT_NE(cf::phase_u8(s.state), 11);
}

// A brig out on the hub's sea with a combatant standing on its deck.
struct DeckYard {
    std::unique_ptr<ArenaSim> sim = make_region();
    uint64_t ship = 0;
    DeckYard() { ship = sim->spawn_ship_of_class(0, Vec3{200.0f, 0.0f, 0.0f}, 0.0f, ShipHullClass::BroadsideBrig, nullptr); }
    ArenaSim::CombatantSlot& aboard(const Vec3& local) {
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, local);
        s.state.parent_ship_id = ship;
        s.was_grounded = 1;
        s.fall_peak_y = local.y;
        return s;
    }
};

TEST(MoverDecks, NoFallDamageOnDecks) {
    DeckYard d;
    ArenaSim::CombatantSlot& s = d.aboard(Vec3{0.0f, 0.05f, 0.0f});
    s.was_grounded = 0;
    s.fall_peak_y = 30.0f;  // a long drop onto the deck
    cf::status_flags(s.state) = 0;
    for (int i = 0; i < 3; ++i) d.sim->step_deck_mover(0);
    EXPECT_EQ(s.state.hp, 100.0f);
    EXPECT_NE(cf::phase_u8(s.state), 11);
    for (const CombatEventMsg& e : d.sim->events) EXPECT_NE(e.kind, CombatEventKind::HardLanding);
}

TEST(MoverDecks, HelmsmanIsPinned) {
    struct Case {
        const char* name;
        uint8_t phase;
        bool keeps_helm;
        bool at_helm;
    };
    const Case cases[] = {
        {"idle", 0, true, true},
        {"winding up", 1, true, true},
        {"flinched off the helm", 9, false, false},
        {"parry-stunned off the helm", 10, false, false},
    };
    const Vec3 helm = ship_hull_spec(3).helm_position + Vec3{0.0f, 0.0f, 0.35f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckYard d;
        const Vec3 start{0.5f, helm.y, helm.z - 1.0f};
        ArenaSim::CombatantSlot& s = d.aboard(start);
        d.sim->find_ship(d.ship)->net.helmsman_id = s.state.entity_id;
        cf::set_phase(s.state, c.phase);
        s.last_input.move_forward = 1.0f;
        s.last_input.move_right = 1.0f;
        EXPECT_TRUE(d.sim->step_deck_mover(0));
        EXPECT_EQ(d.sim->find_ship(d.ship)->net.helmsman_id != 0, c.keeps_helm);
        if (c.at_helm) {
            EXPECT_EQ(s.state.pos, helm);
            EXPECT_EQ(s.state.vel, Vec3{});
        } else {
            EXPECT_NE(s.state.pos, helm);
        }
        if (c.phase == 10) { EXPECT_EQ(s.state.pos, start); }  // stunned: no move this tick
    }
}

TEST(MoverDecks, BoardingFromBelowNeedsAFallingBody) {
    struct Case {
        const char* name;
        float y, vy;
        bool boards;
    };
    const Case cases[] = {
        {"falling onto the deck", 0.3f, -1.0f, true},
        {"rising past it", 0.3f, 1.0f, false},
        {"barely falling", 0.3f, -0.24f, false},
        {"falling just fast enough", 0.3f, -0.26f, true},
        {"falling below the water line", -0.11f, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckYard d;
        ArenaSim::CombatantSlot& s = place_player(*d.sim, 0, Vec3{200.0f, c.y, 0.0f});
        s.state.vel = Vec3{0.0f, c.vy, 0.0f};
        cf::status_flags(s.state) = 0;
        s.was_grounded = 0;
        s.fall_peak_y = c.y;
        EXPECT_EQ(d.sim->try_board_from_below(0), c.boards);
        EXPECT_EQ(s.state.parent_ship_id == d.ship, c.boards);
    }
}

// Crates carried aboard go into the hold and mark the ship; only out on the
// open ocean does a ship furled at sail state 4 take them as the order to
// make ready (state 3, drive 2); a harbour ship keeps its sail.
TEST(MoverDecks, CargoComesAboardAndOnlyTheOceanUnfurls) {
    struct Case { const char* name; ArenaId arena; uint8_t sail_after; uint8_t drive_after; };
    for (const Case& c : std::initializer_list<Case>{
             {"the hub's sea keeps the furled sail", ArenaId::GraveyardHub, 4, 0},
             {"the open ocean makes ready", ArenaId::OpenOcean, 3, 2},
         }) {
        SCOPED_TRACE(c.name);
        DeckYard d;
        d.sim->arena = c.arena;
        ArenaSim::ShipSlot& ship = *d.sim->find_ship(d.ship);
        ship.net.sail_state = 4;
        ship.net.drive_mode = 0;
        ship.net.flags = 0;
        const uint16_t crates_before = ship.net.cargo_crates;
        ArenaSim::CombatantSlot& s = place_player(*d.sim, 0, Vec3{200.0f, 0.3f, 0.0f});
        s.state.vel = Vec3{0.0f, -1.0f, 0.0f};
        cf::status_flags(s.state) = 0;
        cf::carried_cargo(s.state) = 3;
        // The hub's sea boards a falling body from below; the ocean's tick
        // boards it from the water.
        if (c.arena == ArenaId::OpenOcean) d.sim->step_mover_and_combat(0);
        else ASSERT_TRUE(d.sim->try_board_from_below(0));
        ASSERT_EQ(s.state.parent_ship_id, d.ship);
        EXPECT_EQ(ship.net.cargo_crates, crates_before + 3);
        EXPECT_EQ(ship.net.flags & 0x22u, 0x22u);
        EXPECT_EQ(cf::carried_cargo(s.state), 0);
        EXPECT_EQ(ship.net.sail_state, c.sail_after);
        EXPECT_EQ(ship.net.drive_mode, c.drive_after);
    }
}

// A brig afloat in the flooded colosseum is boarded only from inside the
// inner ring; the same brig anywhere else takes anyone who falls onto it.
TEST(MoverDecks, ColosseumBrigIsBoardedOnlyFromInside) {
    struct Case { const char* name; Vec3 ship_at; float local_z; bool boards; };
    for (const Case& c : std::initializer_list<Case>{
             {"deck end inside the inner ring", Vec3{90.0f, 0.0f, 24.0f}, -8.0f, true},
             {"deck end outside the inner ring", Vec3{90.0f, 0.0f, 24.0f}, 8.0f, false},
             {"the same brig out at sea", Vec3{200.0f, 0.0f, 0.0f}, -8.0f, true},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        const uint64_t id = sim->spawn_ship_of_class(0, c.ship_at, 1.5707964f, ShipHullClass::BroadsideBrig, nullptr);
        const ArenaSim::ShipSlot* ship = sim->find_ship(id);
        ASSERT_NE(ship, nullptr);
        const Transform t = ship_world_transform(ship->net);
        const float deck = evaluate_solid_ship_deck_floor(ship->net.hull_class, Vec3{0.0f, 2.0f, c.local_z}, 2.0f);
        ASSERT_GT(deck, -5.0f);
        const Vec3 at = t.transform_point(Vec3{0.0f, deck + 0.3f, c.local_z});
        const float ex = (at.x - 68.0f) / 23.8f, ez = (at.z - 24.0f) / 13.8f;
        if (c.ship_at.x < 100.0f) { ASSERT_EQ(ex * ex + ez * ez <= 1.0f, c.boards) << "the case stands where it says"; }
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, at);
        s.state.vel = Vec3{0.0f, -1.0f, 0.0f};
        cf::status_flags(s.state) = 0;
        s.was_grounded = 0;
        EXPECT_EQ(sim->try_board_from_below(0), c.boards);
        EXPECT_EQ(s.state.parent_ship_id == id, c.boards);
    }
}

// Stepping off the side into the sea leaves the deck frame and splashes
// (event 17 for the combatant, value 0).
TEST(MoverDecks, SteppingOverboardSplashes) {
    DeckYard d;
    ArenaSim::CombatantSlot& s = d.aboard(Vec3{6.0f, 0.05f, 0.0f});
    s.board_timer_s = 0.5f;
    d.sim->events.clear();
    EXPECT_TRUE(d.sim->step_deck_mover(0));
    EXPECT_EQ(s.state.parent_ship_id, 0u);
    EXPECT_EQ(s.board_timer_s, 0.0f);
    int splashes = 0;
    for (const CombatEventMsg& e : d.sim->events) {
        if (e.kind != CombatEventKind::WaterSplash) continue;
        ++splashes;
        EXPECT_EQ(e.actor_id, 0u);
        EXPECT_EQ(e.target_id, s.state.entity_id);
        EXPECT_EQ(e.value, 0.0f);
    }
    EXPECT_EQ(splashes, 1);
}

// The cutter's deck is level at 0 forward and 0.72 m aft of its step ramp:
// the solid deck is read in the column under the point, not at its height.
TEST(MoverDecks, SolidDeckIsReadUnderTheColumn) {
    struct Case { float x, z, y, want; };
    for (const Case& c : std::initializer_list<Case>{{0.0f, 5.0f, 0.8f, 0.72f}, {0.0f, -5.0f, 0.1f, 0.0f}}) {
        const Vec3 local{c.x, c.y, c.z};
        EXPECT_NEAR(evaluate_solid_ship_deck_floor(0, local, c.y), c.want, 1e-4f) << c.z;
    }
}

}  // namespace
}  // namespace tw
