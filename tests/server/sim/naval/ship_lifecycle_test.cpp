// Ships coming into being, their body and mass, hull damage, sinking and
// the flotsam list.
#include <gtest/gtest.h>

#include <cstring>

#include "server/sim/naval/naval_test_support.h"
#include "shared/protocol/ship_fields.h"
#include "server/physics/support/body_records.h"

namespace tw {
namespace {

using region_test::make_region;

using naval_test::kOpenSea;
using naval_test::ocean;

// An empty name and a null one both give the hull's prefix followed by the ship id. A given name
// is cut to 19 characters: "A name much longer " with its trailing space is exactly 19, so in that
// row the prefix is the whole stored name.
TEST(ShipSpawn, NamesHullPointsAndBody) {
    struct Case { ShipHullClass hull; const char* name; const char* want_prefix; float hull_hp; float mass; };
    for (const Case& c : std::initializer_list<Case>{
             {ShipHullClass::ClassicCutter, "", "Argo ", 200.0f, 2400.0f},
             {ShipHullClass::OarSkiff, nullptr, "Skiff ", 120.0f, 920.0f},
             {ShipHullClass::ArgonautGalley, "", "Argonaut ", 520.0f, 14800.0f},
             {ShipHullClass::BroadsideBrig, "", "Argo ", 360.0f, 8200.0f},
             {ShipHullClass::BroadsideBrig, "A name much longer than nineteen", "A name much longer ", 360.0f, 8200.0f},
         }) {
        auto sim = ocean();
        // Height and heading are deliberately out of range: y 30 must come out as 0, and a yaw of
        // 7.0 wraps to 7.0 - 2 pi, about 0.717.
        const uint64_t id = sim->spawn_ship_of_class(0, Vec3{kOpenSea.x, 30.0f, kOpenSea.z}, 7.0f, c.hull, c.name);
        const ArenaSim::ShipSlot& s = *sim->find_ship(id);
        EXPECT_EQ(std::strncmp(s.net.name, c.want_prefix, std::strlen(c.want_prefix)), 0) << s.net.name;
        EXPECT_LE(std::strlen(s.net.name), 19u);
        if (c.name == nullptr || c.name[0] == '\0') {
            EXPECT_EQ(std::string(s.net.name), std::string(c.want_prefix) + std::to_string(id));
        }
        EXPECT_EQ(s.net.hull_hp, c.hull_hp);
        EXPECT_EQ(s.net.hull_max_hp, c.hull_hp);
        EXPECT_EQ(s.net.pos.y, 0.0f) << "ships are spawned on the water";
        EXPECT_NEAR(s.net.yaw, wrap_angle(7.0f), 1e-6f);
        EXPECT_EQ(s.net.sail_state, shipf::kSailFurled);
        EXPECT_EQ(s.net.flags & shipf::kFlagProtected, 0) << "open sea";
        // The body has to be valid before its mass is read, so this check stops the test where the
        // others let it go on.
        ASSERT_TRUE(phys::body_is_valid(s.body));
        EXPECT_EQ(phys::mass_data_for_test(s.body).mass, c.mass);
    }
}

// At sea the flag depends on the place, and (0, 80) lies in safe water. In the hub even a spot as
// far out as (900, 900) is protected.
TEST(ShipSpawn, ProtectedInSafeWaterAndEverywhereInTheHub) {
    auto sim = ocean();
    EXPECT_NE(sim->find_ship(sim->spawn_ship_of_class(0, Vec3{0, 0, 80}, 0, ShipHullClass::OarSkiff, ""))->net.flags &
                  shipf::kFlagProtected, 0);
    auto hub = make_region();
    EXPECT_NE(hub->find_ship(hub->spawn_ship_of_class(0, Vec3{900, 0, 900}, 0, ShipHullClass::OarSkiff, ""))->net.flags &
                  shipf::kFlagProtected, 0);
}

// Crew standing on the deck have their bone bodies inside the hull's box;
// the hull ignores them, so a crewed cutter rides the swell exactly as an
// empty one does (kinematic bones would drive it under the sea).
TEST(ShipBody, ItsOwnCrewsBonesDoNotShoveTheHull) {
    // Final state of each run, indexed by crewed: 0 for the empty ship, 1 for the crewed one.
    ShipState rode[2];
    for (int crewed : {0, 1}) {
        auto sim = ocean();
        const uint64_t ship = sim->spawn_ship(0, kOpenSea, 0.3f, "S");
        // Both runs add the same three warriors, so the two simulations differ in nothing but
        // where they stand.
        for (uint64_t p = 1; p <= 3; ++p) {
            const CombatantState* s = sim->add_player(p, static_cast<LoadoutId>(p % 5), "P", false);
            ASSERT_NE(s, nullptr);
            // Spreads the crew across the deck at x -0.6, 0 and 0.6, close above the planks where
            // their bones overlap the hull's box.
            const Vec3 deck{0.6f * static_cast<float>(p) - 1.2f, 0.1f, 1.0f};
            if (crewed == 1) {
                ASSERT_TRUE(sim->set_combatant_ship_attachment(s->entity_id, ship, deck, Vec3{}, 0.0f, 0.0f, false));
            } else {
                // The warriors of the empty run stay in the world, 100 m away, where they can't
                // touch the ship.
                sim->find_combatant(s->entity_id)->pos = kOpenSea + Vec3{100.0f, 5.0f, 0.0f};
            }
        }
        // 240 ticks are 4 seconds of swell, time for even a slight push to grow into a visible
        // difference. The events are dropped each tick so that the list doesn't build up.
        for (int t = 0; t < 240; ++t) {
            sim->step();
            sim->events.clear();
        }
        rode[crewed] = sim->find_ship(ship)->net;
    }
    // The comparison is exact on purpose. Two equal runs give equal floats, so a single contact
    // between crew and hull would show, where a tolerance could hide it.
    EXPECT_TRUE(rode[1].pos == rode[0].pos) << "crewed at y " << rode[1].pos.y << ", empty at y " << rode[0].pos.y;
    EXPECT_TRUE(rode[1].vel == rode[0].vel);
    EXPECT_EQ(rode[1].pitch, rode[0].pitch);
    EXPECT_EQ(rode[1].roll, rode[0].roll);
}

// Each crate adds 260 kg to the cutter's 2400, counted up to 16: one gives 2660, sixteen give 2400
// + 4160 = 6560, and 41 give the same 6560 although all of them are aboard. A single crate is
// enough for the heavy load flag.
TEST(ShipMass, CargoAddsUpTo16CratesAndTheHeavyLoadRule) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0, ShipHullClass::ClassicCutter, "");
    ArenaSim::ShipSlot& s = *sim->find_ship(id);
    struct Case { uint16_t crates; float mass; };
    for (const Case& c : std::initializer_list<Case>{{1, 2660.0f}, {16, 6560.0f}, {41, 6560.0f}}) {
        // Loading adds to what is aboard, so the hold is emptied between rows. Writing the field
        // doesn't matter for the mass, which is checked after the load that follows.
        s.net.cargo_crates = 0;
        ASSERT_TRUE(sim->load_cargo_crates(id, c.crates, 0));
        const phys::MassData md = phys::mass_data_for_test(s.body);
        EXPECT_EQ(md.mass, c.mass) << c.crates;
        EXPECT_EQ(md.center.y, -0.25f);
        // This is the turning inertia of a solid box about its upright axis, m (w^2 + l^2) / 12,
        // with a beam of 4.7 m and a length of 12 m. It has to grow with the capped mass, or a
        // laden ship would turn as lightly as an empty one.
        EXPECT_FLOAT_EQ(md.rotational_inertia.y, c.mass * (4.7f * 4.7f + 12.0f * 12.0f) / 12.0f);
        EXPECT_NE(s.net.flags & shipf::kFlagHeavyLoad, 0);
    }
    // An outlaw crew keeps the lock with no crates; a deck fire of 30 keeps it after unloading.
    ASSERT_TRUE(sim->unload_cargo_crates(id, 100));
    // Asking for 100 crates with 41 aboard succeeds and empties the hold, which lifts the flag.
    EXPECT_EQ(s.net.flags & shipf::kFlagHeavyLoad, 0);
    shipf::outlaw_crew(s.net) = 1;
    // Loading zero crates is accepted and still works the flag out again; the test uses that to
    // bring in the outlaw state it has just written.
    ASSERT_TRUE(sim->load_cargo_crates(id, 0, 0));
    EXPECT_NE(s.net.flags & shipf::kFlagHeavyLoad, 0);
    shipf::outlaw_crew(s.net) = 0;
    shipf::fire_level(s.net) = 30;
    ASSERT_TRUE(sim->load_cargo_crates(id, 2, 0));
    // The hold is back to zero here, so the fire alone keeps the flag up.
    ASSERT_TRUE(sim->unload_cargo_crates(id, 2));
    EXPECT_NE(s.net.flags & shipf::kFlagHeavyLoad, 0);
}

// Follows two skiffs through the damage rules: the refusals, the clamp at zero on both the damage
// and the hull, and the step from an empty hull to sinking.
TEST(ShipDamage, ProtectionNegativeDamageAndSinking) {
    auto sim = ocean();
    const uint64_t safe = sim->spawn_ship_of_class(0, Vec3{0, 0, 80}, 0, ShipHullClass::OarSkiff, "");
    const uint64_t open = sim->spawn_ship_of_class(0, kOpenSea, 0, ShipHullClass::OarSkiff, "");
    EXPECT_FALSE(sim->damage_ship_hull(safe, 50.0f, 7)) << "safe water";
    shipf::outlaw_crew(sim->find_ship(safe)->net) = 1;
    EXPECT_TRUE(sim->damage_ship_hull(safe, 50.0f, 7)) << "outlaws are not shielded";
    EXPECT_TRUE(sim->damage_ship_hull(open, -5.0f, 7));
    EXPECT_EQ(sim->find_ship(open)->net.hull_hp, 120.0f) << "negative damage counts as 0";
    EXPECT_TRUE(sim->damage_ship_hull(open, 119.0f, 7));
    // Three hits were accepted: 50 on the outlaw, the negative one and 119. A refused hit leaves
    // no event, while one that counts as 0 still does.
    EXPECT_EQ(region_test::count_events(*sim, 14), 3);
    EXPECT_EQ(sim->events.back().value, 119.0f);
    // The hull has 120 - 119 = 1 point left, so 5 damage overshoots. The hull stops at 0 and the
    // ship starts to sink.
    EXPECT_TRUE(sim->damage_ship_hull(open, 5.0f, 7));
    EXPECT_EQ(sim->find_ship(open)->net.hull_hp, 0.0f);
    EXPECT_NE(sim->find_ship(open)->net.flags & shipf::kFlagSinking, 0);
    EXPECT_FALSE(sim->damage_ship_hull(open, 5.0f, 7)) << "a sinking ship takes nothing";
    EXPECT_FALSE(sim->damage_ship_hull(9999, 5.0f, 7));
}

// In the hub ships are shielded, and the colosseum around (68, 24) is the exception: the same brig
// takes the hit inside it and refuses it at (0, 60).
TEST(ShipDamage, TheHubColosseumNeverShields) {
    auto hub = make_region();
    const uint64_t in = hub->spawn_ship_of_class(0, Vec3{68, 0, 24}, 0, ShipHullClass::BroadsideBrig, "");
    const uint64_t out = hub->spawn_ship_of_class(0, Vec3{0, 0, 60}, 0, ShipHullClass::BroadsideBrig, "");
    EXPECT_TRUE(hub->damage_ship_hull(in, 10.0f, 1));
    EXPECT_FALSE(hub->damage_ship_hull(out, 10.0f, 1));
}

// Half the cargo, rounded down, is spread over at most 16 crates, and the remainder goes one each
// to the first ones. From 200 come 100 = 16 x 6 + 4, so the first four carry 7 and the rest 6.
// From 6 come three crates of 1, and from a single crate nothing floats.
TEST(ShipSinking, HalfTheCargoFloatsAsUpTo16Crates) {
    struct Case { uint16_t cargo; size_t crates; uint16_t first_loot; uint16_t last_loot; float h; };
    for (const Case& c : std::initializer_list<Case>{
             {41, 16, 2, 1, 20.0f}, {1, 0, 0, 0, 0.0f}, {6, 3, 1, 1, 3.0f}, {200, 16, 7, 6, 100.0f}}) {
        auto sim = ocean();
        const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0, ShipHullClass::ClassicCutter, "");
        sim->find_ship(id)->net.cargo_crates = c.cargo;
        sim->find_ship(id)->net.aux_count = 2;
        sim->sink_ship(0);
        const ShipState& n = sim->find_ship(id)->net;
        EXPECT_NE(n.flags & shipf::kFlagSinking, 0);
        EXPECT_EQ(n.cargo_crates, 0);
        // This one must stop the test on a mismatch, since the lines below read the front, the
        // back and the second element.
        ASSERT_EQ(sim->flotsam.size(), c.crates) << c.cargo;
        uint32_t total = 0;
        // The sum shows that the division loses nothing beyond the first halving.
        for (const ArenaSim::FlotsamSlot& f : sim->flotsam) total += f.net.crates;
        EXPECT_EQ(total, static_cast<uint32_t>(c.h));
        if (c.crates > 0) {
            EXPECT_EQ(sim->flotsam.front().net.crates, c.first_loot);
            EXPECT_EQ(sim->flotsam.back().net.crates, c.last_loot);
            EXPECT_EQ(sim->flotsam[1].net.variant, 1);
            EXPECT_EQ(sim->flotsam.front().net.flags, 0) << "from a sunk ship";
        }
        // The event reports the total set afloat, not the number of flotsam crates, and it comes
        // even when that total is 0.
        EXPECT_EQ(sim->events.back().value, c.h);
        EXPECT_EQ(static_cast<int>(sim->events.back().kind), 15);
    }
    // 41 crates: the first four carry 2, the twelve others 1.
    auto sim = ocean();
    sim->spawn_ship_of_class(0, kOpenSea, 0, ShipHullClass::ClassicCutter, "");
    sim->ships[0].net.cargo_crates = 41;
    sim->sink_ship(0);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(sim->flotsam[i].net.crates, i < 4 ? 2 : 1) << i;
    sim->sink_ship(0);  // already sinking: nothing more
    sim->sink_ship(5);  // out of range
    EXPECT_EQ(sim->flotsam.size(), 16u);
}

TEST(ShipSinking, TheCrewSplashesIntoTheSea) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0, ShipHullClass::ClassicCutter, "");
    // The position is meant as a spot on the deck: once parent_ship_id is written on the next
    // line, it is read in the ship's frame.
    ArenaSim::CombatantSlot& p = region_test::place_player(*sim, 3, Vec3{0.0f, 0.5f, 1.0f});
    p.state.parent_ship_id = id;
    sim->find_ship(id)->net.helmsman_id = p.state.entity_id;
    sim->sink_ship(0);
    EXPECT_EQ(p.state.parent_ship_id, 0u);
    // The deck position was turned into a world one, 0 on the deck becoming the ship's own x.
    // Clearing the parent id alone would have left him near the world's origin.
    EXPECT_NEAR(p.state.pos.x, kOpenSea.x, 1e-3f);
    EXPECT_EQ(sim->find_ship(id)->net.helmsman_id, 0u);
    EXPECT_EQ(region_test::count_events(*sim, 17), 1);
}

// The list holds 64 crates and drops from the front when one more comes. The crates are laid 1 m
// apart, asked for at y 5 and put on the water at 0, and a load of 0 is raised to 1.
TEST(Flotsam, The65thCrateRemovesTheOldest) {
    auto sim = ocean();
    uint64_t first = 0;
    for (int i = 0; i < 64; ++i) {
        const uint64_t id = sim->spawn_megafauna_flotsam_crate(Vec3{static_cast<float>(i), 5.0f, 0.0f}, 2, 0);
        if (i == 0) first = id;
    }
    EXPECT_EQ(sim->flotsam.size(), 64u);
    EXPECT_EQ(sim->flotsam.front().net.id, first);
    EXPECT_EQ(sim->flotsam.front().net.crates, 1) << "at least one";
    EXPECT_EQ(sim->flotsam.front().net.pos.y, 0.0f);
    // The flag tells these crates from the ones a sunk ship leaves, which have 0.
    EXPECT_EQ(sim->flotsam.front().net.flags, 1);
    sim->spawn_megafauna_flotsam_crate(Vec3{}, 2, 3);
    EXPECT_EQ(sim->flotsam.size(), 64u);
    EXPECT_NE(sim->flotsam.front().net.id, first);
}

// An imported ship keeps its owner and cargo but not what belonged to the other simulation: it
// gets a new ship id, and the helmsman is cleared because entity id 99 means nothing here.
TEST(ShipImport, NewIdNoHelmsmanAndAPeersNameCutWithinItsField) {
    auto sim = ocean();
    ShipState in{};
    in.ship_id = 77;
    in.helmsman_id = 99;
    in.owner_id = 5;
    in.hull_class = 2;
    in.pos = kOpenSea;
    in.cargo_crates = 3;
    std::memset(in.name, 'x', sizeof in.name);  // no NUL from the peer
    const uint64_t id = sim->import_ship_state(in);
    const ArenaSim::ShipSlot& s = *sim->find_ship(id);
    EXPECT_NE(id, 77u);
    EXPECT_EQ(s.net.helmsman_id, 0u);
    EXPECT_EQ(s.net.owner_id, 5u);
    EXPECT_EQ(s.net.cargo_crates, 3);
    // The name arrives without a terminator, so it must be cut to 19 characters and closed before
    // strlen can read it within the field.
    EXPECT_EQ(std::strlen(s.net.name), 19u);
    EXPECT_TRUE(phys::body_is_valid(s.body));
    // The sync position has to start at the imported place. The ship step compares it with the
    // state and would take a gap for a teleport.
    EXPECT_EQ(s.last_sync_pos, kOpenSea);
    EXPECT_EQ(sim->action_ropes.size(), 2u) << "the galley's rigging";
}

}  // namespace
}  // namespace tw
