/*
 * Tests how a region creates and drops loose props and ships: both take ids from one counter that
 * starts at 1, and both own a physics body that must go when the record goes. Each test builds its
 * own region, so the ids it expects are plain literals. The last test leaves lifetimes aside and
 * checks collision filters, running one capsule query against a ship's hull with two different
 * filters.
 */
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/physics/support/body_records.h"

namespace tw {
namespace {

using region_test::make_region;

uint64_t drop_prop(ArenaSim& sim, const Vec3& at) {
    return sim.spawn_prop(5, Transform{at, Quat{}}, Vec3{0.1f, 0.4f, 0.1f}, Vec3{}, Vec3{}, 1, 1, 0, kNoBone, 0, 0, 0);
}

TEST(LooseProps, IdsComeFromTheRegionCounter) {
    auto sim = make_region();
    const uint64_t a = drop_prop(*sim, Vec3{0.0f, 50.0f, 0.0f});
    const uint64_t b = drop_prop(*sim, Vec3{1.0f, 50.0f, 0.0f});
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(sim->next_id, 3u);
    ASSERT_EQ(sim->loose_props.size(), 2u);
    EXPECT_EQ(sim->loose_props.back().net.id, b);
    EXPECT_EQ(phys::body_type_for_test(sim->loose_props.back().body), phys::BodyType::Dynamic);
    EXPECT_EQ(phys::body_get_user_data(sim->loose_props.back().body), b);
}

TEST(LooseProps, TheOldestGoesPastSeventyTwo) {
    auto sim = make_region();
    const int before = phys::world_body_count(sim->world);
    std::vector<phys::BodyId> bodies;
    // Two more than the cap of 72, so two props are pushed out. Ids start at 1 and the vector at
    // 0: bodies[2] belongs to prop 3, the oldest one left.
    for (int i = 0; i < 74; ++i) {
        drop_prop(*sim, Vec3{static_cast<float>(i), 50.0f, 0.0f});
        bodies.push_back(sim->loose_props.back().body);
    }
    ASSERT_EQ(sim->loose_props.size(), kMaxLooseProps);
    EXPECT_EQ(sim->loose_props.front().net.id, 3u);  // props 1 and 2 went first
    EXPECT_FALSE(phys::body_is_valid(bodies[0]));
    EXPECT_FALSE(phys::body_is_valid(bodies[1]));
    EXPECT_TRUE(phys::body_is_valid(bodies[2]));
    // The region may have bodies of its own, so the count is relative; a dropped prop that kept
    // its body would raise it.
    EXPECT_EQ(phys::world_body_count(sim->world), before + static_cast<int>(kMaxLooseProps));
}

TEST(Ships, DefaultNamesByHullClass) {
    struct Case {
        ShipHullClass hull;
        const char* name;
        const char* want;
    };
    // Null and empty names both fall back to the class default, and a given name is cut to 19
    // characters.
    for (const Case& c : {Case{ShipHullClass::OarSkiff, nullptr, "Skiff 1"},
                          Case{ShipHullClass::ArgonautGalley, "", "Argonaut 1"},
                          Case{ShipHullClass::ClassicCutter, nullptr, "Argo 1"},
                          Case{ShipHullClass::BroadsideBrig, "Black Gull", "Black Gull"},
                          Case{ShipHullClass::OarSkiff, "A name far longer than nineteen", "A name far longer t"}}) {
        auto sim = make_region();
        const uint64_t id = sim->spawn_ship_of_class(77, Vec3{10.0f, 0.0f, 10.0f}, 0.5f, c.hull, c.name);
        EXPECT_EQ(id, 1u);
        EXPECT_EQ(sim->next_id, 2u);
        const ArenaSim::ShipSlot* s = sim->find_ship(id);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->net.name, c.want);
        EXPECT_EQ(s->net.owner_id, 77u);
        EXPECT_EQ(s->net.hull_class, static_cast<uint8_t>(c.hull));
        EXPECT_TRUE(phys::body_is_valid(s->body));
    }
}

TEST(Ships, ErasingDestroysTheBody) {
    auto sim = make_region();
    const uint64_t id = sim->spawn_ship_of_class(1, Vec3{}, 0.0f, ShipHullClass::OarSkiff, nullptr);
    // Copied first, because the slot holding it is gone after the erase.
    const phys::BodyId body = sim->find_ship(id)->body;
    EXPECT_TRUE(sim->erase_ship(id));
    EXPECT_FALSE(phys::body_is_valid(body));
    EXPECT_EQ(sim->find_ship(id), nullptr);
    EXPECT_FALSE(sim->erase_ship(id));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

struct HullHits {
    phys::BodyId hull{};
    int hull_planes = 0;
};

bool count_hull(phys::ShapeId shape, const phys::PlaneResult*, int count, void* ctx) {
    auto* h = static_cast<HullHits*>(ctx);
    // Planes from other bodies are not counted, so nearby static geometry cannot pass for the
    // hull.
    if (phys::shape_get_body(shape) == h->hull) h->hull_planes += count;
    return true;
}

// A combatant on a deck is carried by the deck rules in the ship's frame; the
// mover's queries see only the static world, so the hull is not world to them.
TEST(Ships, MoverQueriesPassThroughTheHull) {
    auto sim = region_test::make_region();
    const uint64_t id = sim->spawn_ship_of_class(1, Vec3{200.0f, 0.0f, 200.0f}, 0.3f, ShipHullClass::ClassicCutter,
                                                 nullptr);
    const ArenaSim::ShipSlot* ship = sim->find_ship(id);
    ASSERT_NE(ship, nullptr);
    ArenaSim::CombatantSlot& s = region_test::place_player(*sim, 0, Vec3{0.5f, 0.0f, 1.0f});
    s.state.parent_ship_id = id;
    const Vec3 feet = sim->combatant_world_pos(s.state);
    // Rotation keeps lengths, so the feet lie as far from the ship's origin as the local offset is
    // long, about 1.118, at any yaw.
    EXPECT_NEAR(length(feet - ship->net.pos), length(Vec3{0.5f, 0.0f, 1.0f}), 1e-5f);

    const phys::Capsule mover{Vec3{0.0f, 0.34f, 0.0f}, Vec3{0.0f, 1.41f, 0.0f}, 0.34f};
    struct Case {
        const char* name;
        phys::QueryFilter filter;
        bool sees_hull;
    };
    // The prop filter is the control: it shows that the capsule does touch the hull, so zero
    // planes for the mover must come from its filter.
    for (const Case& c : {Case{"mover", {kCategoryQuery, kMaskQuery}, false},
                          Case{"a loose prop's view", {kCategoryProp, kMaskProp}, true}}) {
        SCOPED_TRACE(c.name);
        HullHits hits{ship->body, 0};
        // The capsule reaches from 0 to 1.75 above its origin; lowering that by 0.5 sinks it below
        // the feet and into the hull.
        phys::world_collide_mover(sim->world, mover, c.filter, &count_hull, &hits, feet - Vec3{0.0f, 0.5f, 0.0f});
        EXPECT_EQ(hits.hull_planes > 0, c.sees_hull);
    }
}

}  // namespace
}  // namespace tw
