// The limb an arrow carries: it falls along the flight when the arrow ends
// and is nailed, turned along the flight, where the arrow sticks.
#include <gtest/gtest.h>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/combat/projectiles.h"
#include "server/physics/support/body_records.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

// The slot is returned by value and is not launched here, so tests hand it straight to the limb
// calls. Slot 0 has to hold a player first, since the shot is made in that slot's name. The bone
// number 6 is what the tests read back from the prop and from the event.
ArenaSim::ProjectileSlot limb_carrier(ArenaSim& sim, const Vec3& vel) {
    ArenaSim::ProjectileSlot p = region_test::shot_from(sim, 0, 12, Vec3{0.0f, 200.0f, 0.0f}, vel);
    p.carries_limb = 1;
    p.limb_prop_kind = 0;
    p.limb_bone = 6;
    p.limb_half_extents = Vec3{0.05f, 0.15f, 0.05f};
    return p;
}

// Flying at 30 along -z gives 2.8 along the flight plus 1.2 up, so the limb does not inherit the
// arrow's speed. A speed of 0.009 counts as rest: its direction is ignored and the limb sinks at
// 1.6.
TEST(CarriedLimb, ItFallsAlongTheFlightOrStraightDownAtRest) {
    struct Case { const char* name; Vec3 vel; Vec3 expected; };
    for (const Case& c : std::initializer_list<Case>{
             {"flying", Vec3{0.0f, 0.0f, -30.0f}, Vec3{0.0f, 1.2f, -2.8f}},
             {"at rest", Vec3{0.0f, 0.0f, 0.009f}, Vec3{0.0f, -1.6f, 0.0f}},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
        ArenaSim::ProjectileSlot p = limb_carrier(*sim, c.vel);
        sim->drop_carried_limb_from_projectile(p);
        // The drop clears the flag in the caller's slot. That is what makes the second call below
        // add nothing, and why p is not const here.
        EXPECT_EQ(p.carries_limb, 0);
        ASSERT_EQ(sim->loose_props.size(), 1u);
        const ArenaSim::LooseProp& lp = sim->loose_props[0];
        EXPECT_EQ(lp.net.kind, 0);
        EXPECT_EQ(lp.bone, 6);
        EXPECT_EQ(lp.armor_kind, 2);
        const Vec3 v = phys::body_get_linear_velocity(lp.body);
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
        sim->drop_carried_limb_from_projectile(p);
        EXPECT_EQ(sim->loose_props.size(), 1u) << "dropped once";
    }
}

TEST(CarriedLimb, ItIsNailedTurnedAlongTheFlightAndEvictsTheOldestLooseProp) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
    // Fills the list to its cap, so the next prop has to push one out. Index 1 gets kind 19, and
    // the heights from 100 up keep the props apart.
    for (size_t i = 0; i < kMaxLooseProps; ++i) {
        Transform xf;
        xf.pos = Vec3{0.0f, 100.0f + static_cast<float>(i), 0.0f};
        ASSERT_NE(sim->spawn_prop(i == 1 ? 19 : 5, xf, Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 0, 0, 0, 12, 2, 0, 0), 0u);
    }
    // Index 0 is pinned and index 1 is of kind 19, so index 2 is the oldest prop that may go. Its
    // id is taken before the call, because an eviction shifts the indices behind it.
    sim->loose_props[0].pinned = 1;
    const uint64_t first_loose = sim->loose_props[2].net.id;
    const ArenaSim::ProjectileSlot p = limb_carrier(*sim, Vec3{0.0f, 0.0f, 0.0f});
    sim->pin_severed_limb_at(p, Vec3{1.0f, 2.0f, 3.0f}, Vec3{0.0f, 1.0f, 0.0f});
    ASSERT_EQ(sim->loose_props.size(), kMaxLooseProps);
    EXPECT_EQ(sim->loose_props[0].pinned, 1) << "a pinned prop stays";
    EXPECT_EQ(sim->loose_props[1].net.kind, 19) << "a bloodied cache stays";
    for (const ArenaSim::LooseProp& lp : sim->loose_props) EXPECT_NE(lp.net.id, first_loose);
    const ArenaSim::LooseProp& pin = sim->loose_props.back();
    EXPECT_EQ(pin.pinned, 1);
    EXPECT_EQ(pin.bone, 6);
    EXPECT_EQ(pin.armor_kind, 2);
    // The prop sits 0.1 above the given point, whose y is 2.
    EXPECT_NEAR(pin.net.pos.y, 2.1f, 1e-5f);
    // At rest it faces -z: no yaw, no pitch, only the fixed roll of 0.25 rad.
    EXPECT_NEAR(pin.net.rot.z, 0.12467473f, 1e-6f);
    // A quaternion holds half the angle: for a roll of 0.25, cos(0.125) = 0.9921977 goes to w and
    // sin(0.125) = 0.12467473 to z.
    EXPECT_NEAR(pin.net.rot.w, 0.9921977f, 1e-6f);
    EXPECT_NEAR(pin.net.rot.x, 0.0f, 1e-6f);
    EXPECT_NEAR(pin.net.rot.y, 0.0f, 1e-6f);
    // A kinematic body does not answer to gravity or contacts, so the nailed limb stays where it
    // was put.
    EXPECT_EQ(phys::body_type_for_test(pin.body), phys::BodyType::Kinematic);
    ASSERT_EQ(count_events(*sim, 74), 1);
    EXPECT_EQ(sim->events.back().target_id, pin.net.id);
    EXPECT_EQ(sim->events.back().detail, 6);
}

// The list never grows past its cap: with nothing loose to evict, the
// oldest pinned prop makes room, and a bloodied cache is kept while any
// other prop can go.
TEST(CarriedLimb, AListOfPinnedPropsStaysAtItsCap) {
    struct Case {
        const char* name;
        bool all_caches;
    };
    for (const Case& c : std::initializer_list<Case>{{"pinned limbs and a cache", false}, {"only caches", true}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
        for (size_t i = 0; i < kMaxLooseProps; ++i) {
            Transform xf;
            xf.pos = Vec3{0.0f, 100.0f + static_cast<float>(i), 0.0f};
            // The condition groups as (all_caches || i == 0) ? 19 : 5. The mixed case thus has one
            // unpinned cache at index 0 and pinned limbs behind it; the other case has unpinned
            // caches throughout.
            const PropKind kind = c.all_caches || i == 0 ? 19 : 5;
            ASSERT_NE(sim->spawn_prop(kind, xf, Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 0, 0, 0, 12, 2, 0, 0), 0u);
            if (kind != 19) sim->loose_props.back().pinned = 1;
        }
        const uint64_t cache_id = sim->loose_props[0].net.id;
        const uint64_t second = sim->loose_props[1].net.id;  // the oldest pinned limb, or a second cache
        const ArenaSim::ProjectileSlot p = limb_carrier(*sim, Vec3{0.0f, 0.0f, -10.0f});
        sim->pin_severed_limb_at(p, Vec3{1.0f, 2.0f, 3.0f}, Vec3{0.0f, 1.0f, 0.0f});
        ASSERT_EQ(sim->loose_props.size(), kMaxLooseProps);
        EXPECT_EQ(sim->loose_props.back().pinned, 1);
        EXPECT_EQ(sim->loose_props.back().bone, 6);
        bool cache_kept = false;
        bool second_kept = false;
        for (const ArenaSim::LooseProp& lp : sim->loose_props) {
            cache_kept = cache_kept || lp.net.id == cache_id;
            second_kept = second_kept || lp.net.id == second;
        }
        // In the mixed case the cache at index 0 is passed over and index 1 goes, though it is
        // pinned. With caches alone, index 0 goes as the oldest and index 1 stays.
        EXPECT_EQ(cache_kept, !c.all_caches) << "a cache goes only when nothing else can";
        EXPECT_EQ(second_kept, c.all_caches) << "else the oldest pinned limb makes room";
    }
}

TEST(CarriedLimb, ATurnedPinFollowsTheFlight) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
    // Flying +x and steeply down: yaw -pi/2, pitch clamped to asin(-0.95).
    const ArenaSim::ProjectileSlot p = limb_carrier(*sim, Vec3{1.0f, -20.0f, 0.0f});
    sim->pin_severed_limb_at(p, Vec3{}, Vec3{0.0f, 1.0f, 0.0f});
    const Quat q = sim->loose_props.back().net.rot;
    // The unit flight has y = -20 / sqrt(401), about -0.9988, which lies past the limit of -0.95.
    // The pitch is therefore asin(-0.95), about -1.25 rad.
    const Quat want = Quat::from_yaw_pitch_roll(-1.5707964f, std::asin(-0.95f), 0.25f);
    // q and -q describe the same turn, yet comparing by component also demands the same sign, so a
    // change in how the rotation is composed can fail here.
    EXPECT_NEAR(q.x, want.x, 1e-5f);
    EXPECT_NEAR(q.y, want.y, 1e-5f);
    EXPECT_NEAR(q.z, want.z, 1e-5f);
    EXPECT_NEAR(q.w, want.w, 1e-5f);
    // The roll turns about this axis and leaves it alone. With the clamped pitch the direction is
    // about (0.31, -0.95, 0), so the x part stays clearly above zero.
    const Vec3 fwd = q.rotate(Vec3{0.0f, 0.0f, -1.0f});
    EXPECT_GT(fwd.x, 0.0f) << "its length points along the flight";
    EXPECT_LT(fwd.y, -0.9f);
}

}  // namespace
}  // namespace tw
