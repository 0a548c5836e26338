/*
 * Feeds single blade samples to the code that lets a swing strike the world: ropes, barriers,
 * struts, doors, nodes, trees, veins, targets and plants. strike_world_objects_for_sample tests a
 * sample point, while blade_sample_world_tests tests the segment between two points along with a
 * sample number. Most tests put a striker in slot 0, place or find one target, send a sample and
 * read events, harvests and the carried counters. The limit of one hit per swing is kept in the
 * slot's swing_hit_mask, so clearing that mask starts a new swing. Reach limits are tested by
 * pairs of rows just inside and just outside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

#include "server/sim/region_test_support.h"
#include "server/sim/combat/world_object_hits.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/scene/kelp_forest.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// A swinging player of slot 0 with a chosen weapon and driver.
ArenaSim::CombatantSlot& striker(ArenaSim& sim, WeaponKind weapon, uint8_t driver) {
    // Slot 0 has entity id 1000, which the grapple rope tests rely on to mark a rope as the
    // striker's own.
    ArenaSim::CombatantSlot& s = place_player(sim, 0, Vec3{0, 0, 0});
    s.state.custom_class = 1;
    s.state.main_weapon = weapon;
    s.state.martial_driver = driver;
    s.state.phase = CombatPhase::Release;
    // The point tests strike without an attack kind. The sweep tests set Slash or Stab themselves,
    // because there the kind matters.
    s.state.attack_kind = AttackKind::None;
    return s;
}

// The rope hangs straight down from y 10 to y 2, so for a sample between those heights the
// distance is just the sideways offset.
ActionRopeNet hanging_rope(uint16_t id, float x) {
    ActionRopeNet r;
    r.id = id;
    r.kind = 1;
    r.anchor = Vec3{x, 10, 0};
    r.payload = Vec3{x, 2, 0};
    return r;
}

// Looks the record up with find, because operator[] would add one for a rope that was never
// touched. A missing record means uncut.
bool is_cut(ArenaSim& sim, uint16_t id) {
    auto it = sim.action_rope_runtime.find(id);
    return it != sim.action_rope_runtime.end() && it->second.cut != 0;
}

// The rows put the reach between 0.64 and 0.66 m for a sword and between 1.14 and 1.16 m for an
// axe. The weapon is the same in all four, so the driver alone sets the reach.
TEST(WorldObjectPass, RopeReachBySampleAndDriver) {
    struct Case { const char* name; uint8_t driver; float off; bool cut; };
    for (const Case& c : std::initializer_list<Case>{
             {"sword 0.64 m", 0, 0.64f, true}, {"sword 0.66 m", 0, 0.66f, false},
             {"axe 1.14 m", 10, 1.14f, true},  {"axe 1.16 m", 10, 1.16f, false},
         }) {
        auto sim = make_region();
        striker(*sim, 0, c.driver);
        sim->action_ropes.push_back(hanging_rope(1, 0.0f));
        // The last point is metres away from the rope, so the cut comes from the first one.
        sim->strike_world_objects_for_sample(0, Vec3{c.off, 5, 0}, Vec3{5, 5, 5});
        EXPECT_EQ(is_cut(*sim, 1), c.cut) << c.name;
    }
}

// The blade's driver is the one its swing is traced under: an axe in the
// hub's dueling ring under the tourney law swings as a tourney blade, with
// the sword's reach for ropes.
TEST(WorldObjectPass, AnAxeInTheTourneyRingReachesRopesAsATourneyBlade) {
    for (uint8_t law : {uint8_t{0}, uint8_t{1}}) {
        auto sim = make_region();
        sim->arena = ArenaId::GraveyardHub;
        sim->pure_tourney_law = law;
        ArenaSim::CombatantSlot& me = striker(*sim, kWeaponBoardingAxe, 17);
        me.state.pos = Vec3{16.0f, 9.5f, 4.0f};  // the mid-hill ring's centre
        // The rope stands 1 m from the blade, between the two reaches: an axe at about 1.15 m cuts
        // it and a sword at about 0.65 m does not. Whether it is cut therefore tells under which
        // driver the swing was traced.
        ActionRopeNet r = hanging_rope(1, 17.0f);
        r.anchor.z = r.payload.z = 4.0f;
        r.anchor.y = 14.0f;
        r.payload.y = 9.0f;
        sim->action_ropes.push_back(r);
        sim->strike_world_objects_for_sample(0, Vec3{16.0f, 11.0f, 4.0f}, Vec3{16.0f, 11.0f, 4.0f});
        EXPECT_EQ(is_cut(*sim, 1), law == 0) << "1 m from the rope; law " << int(law);
    }
}

// The sample lies 0.25 m from both ropes, well within an axe's reach, and the first in the list is
// taken. The next sample passes over the cut rope and takes the second, although the swing's mask
// was not cleared.
TEST(WorldObjectPass, OneRopePerSampleButNoMaskBetweenSamples) {
    auto sim = make_region();
    striker(*sim, 0, 10);
    sim->action_ropes = {hanging_rope(1, 0.0f), hanging_rope(2, 0.5f)};
    sim->strike_world_objects_for_sample(0, Vec3{0.25f, 5, 0}, Vec3{0.25f, 5, 0});
    EXPECT_TRUE(is_cut(*sim, 1));
    EXPECT_FALSE(is_cut(*sim, 2));
    sim->strike_world_objects_for_sample(0, Vec3{0.25f, 5, 0}, Vec3{0.25f, 5, 0});
    EXPECT_TRUE(is_cut(*sim, 2)) << "the next sample cuts the second rope";
}

// On a kind 4 rope load_counter names the owner: 1000 is the striker, 1001 the player in slot 1,
// and 5 is below the combatants' ids. The striker's own rope is spared even by an axe, another
// combatant's is cut by any blade tested here, and a low key needs an axe.
TEST(WorldObjectPass, GrappleActionRopesWhoMayCut) {
    struct Case { const char* name; uint8_t driver; uint16_t key; uint8_t owner_team; bool cut; };
    for (const Case& c : std::initializer_list<Case>{
             {"the striker's own", 10, 1000, 0, false},
             {"a foe's, sword", 0, 1001, 0, true},
             {"a low key, sword", 0, 5, 0, false},
             {"a low key, axe", 10, 5, 0, true},
             {"one it may not fight (hub), axe: ropes are cut all the same", 10, 1001, 3, true},
         }) {
        auto sim = make_region();
        // Any two warriors may fight in the temple courtyard; in the hub two humans may not.
        sim->arena = c.owner_team == 3 ? ArenaId::GraveyardHub : ArenaId::TempleCourtyard;
        ArenaSim::CombatantSlot& me = striker(*sim, 0, c.driver);
        me.state.team = 3;
        ArenaSim::CombatantSlot& owner = place_player(*sim, 1, Vec3{8, 0, 8});
        owner.state.team = c.owner_team;
        ActionRopeNet r = hanging_rope(1, 0.0f);
        r.kind = 4;
        r.load_counter = c.key;
        sim->action_ropes.push_back(r);
        sim->strike_world_objects_for_sample(0, Vec3{0, 5, 0}, Vec3{0, 5, 0});
        EXPECT_EQ(is_cut(*sim, 1), c.cut) << c.name;
    }
}

// A blade cuts any other warrior's grapple rope it meets, a friend's too.
TEST(WorldObjectPass, OthersGrappleRopesAreCutFriendOrFoe) {
    for (uint8_t victim_team : {uint8_t{0}, uint8_t{3}}) {
        auto sim = make_region();
        // Any two warriors may fight in the temple courtyard; in the hub two humans may not.
        sim->arena = victim_team == 3 ? ArenaId::GraveyardHub : ArenaId::TempleCourtyard;
        ArenaSim::CombatantSlot& me = striker(*sim, 0, 0);
        me.state.team = 3;
        ArenaSim::CombatantSlot& v = place_player(*sim, 2, Vec3{4, 0, 0});
        v.state.team = victim_team;
        v.state.attached_rope_id = 9001;
        auto& g = v.verlet_grapple;
        // Phase 3 is a line that is out. The beam and the attached rope id are set as well, so
        // that the test can see the cut clear them.
        g.phase = 3;
        g.beam_index = 2;
        for (int k = 0; k < kGrappleNodeCount; ++k)
            g.node_pos[k] = Vec3{4.0f, 1.0f + 0.5f * static_cast<float>(k), 0.0f};
        // The nodes climb from y 1 in 0.5 m steps at x 4, and the sample passes 0.3 m to the side
        // of them.
        sim->strike_world_objects_for_sample(0, Vec3{4.3f, 6.1f, 0}, Vec3{9, 9, 9});
        // The cut puts the grapple back to phase 1, lets go of the beam and clears the attached
        // rope, whether or not the owner shares the striker's team.
        EXPECT_EQ(g.phase, 1) << int(victim_team);
        EXPECT_EQ(v.state.attached_rope_id, 0) << int(victim_team);
        {
            // The length left after a cut has a floor of 0.65 m.
            EXPECT_GE(g.rope_length, 0.65f);
            EXPECT_EQ(g.beam_index, -1);
            ASSERT_EQ(sim->events.size(), 1u);
            EXPECT_EQ(sim->events[0].kind, CombatEventKind::RopeCut);
            EXPECT_EQ(sim->events[0].target_id, v.state.entity_id);
            EXPECT_EQ(sim->events[0].detail, 4);
        }
    }
}

// Only a line that is out (thrown, caught, anchored or swinging) is cut; a
// hook still in the hands or whirling over the head is not.
TEST(WorldObjectPass, AGrappleIsCutOnlyOnceItsLineIsOut) {
    for (uint8_t phase : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{7}}) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        striker(*sim, 0, 0);
        ArenaSim::CombatantSlot& v = place_player(*sim, 2, Vec3{4, 0, 0});
        auto& g = v.verlet_grapple;
        g.phase = phase;
        for (int k = 0; k < kGrappleNodeCount; ++k)
            g.node_pos[k] = Vec3{4.0f, 1.0f + 0.5f * static_cast<float>(k), 0.0f};
        sim->strike_world_objects_for_sample(0, Vec3{4.3f, 6.1f, 0}, Vec3{9, 9, 9});
        const bool out = phase > 2;
        // For phase 1 the expected value is 1 either way, so in that row it is the event count
        // that shows nothing was cut.
        EXPECT_EQ(g.phase, out ? 1 : phase) << int(phase);
        EXPECT_EQ(sim->events.size(), out ? 1u : 0u) << int(phase);
    }
}

// Kind 3 can be cut and kind 2 cannot. Both stand in the same place and the wall is first in the
// list, so the scan must go past it and remove only the second entry.
TEST(WorldObjectPass, CuttableBarriersOnly) {
    auto sim = make_region();
    striker(*sim, 0, 0);
    ArenaSim::TempBarrierSlot cut, wall;
    cut.net.kind = 3;
    cut.net.pos = Vec3{1, 1, 0};
    cut.net.half_extents = Vec3{0.5f, 1, 0.5f};
    wall = cut;
    wall.net.kind = 2;
    sim->barriers = {wall, cut};
    // The box ends at x 1.5 and y 2, so the sample is 0.4 m beside it and 0.6 m above it: a blade
    // need not be inside a barrier to cut it.
    sim->strike_world_objects_for_sample(0, Vec3{1.9f, 2.6f, 0}, Vec3{1.9f, 2.6f, 0});
    ASSERT_EQ(sim->barriers.size(), 1u);
    EXPECT_EQ(sim->barriers[0].net.kind, 2);
}

TEST(WorldObjectPass, AQuestCocoonOpensOncePerSwing) {
    auto sim = make_region();
    striker(*sim, 0, 0);
    sim->quest_cocoon.present = 1;
    sim->quest_cocoon.position = Vec3{2, 0, 0};
    // The sample is 2.4 m above the cocoon's position and still opens it. The second one finds the
    // cocoon cut and records no further quest interaction.
    sim->strike_world_objects_for_sample(0, Vec3{2, 2.4f, 0}, Vec3{2, 2.4f, 0});
    sim->strike_world_objects_for_sample(0, Vec3{2, 2.4f, 0}, Vec3{2, 2.4f, 0});
    EXPECT_EQ(sim->quest_cocoon.cut, 1);
    EXPECT_EQ(sim->quest_interactions.size(), 1u);
}

// A light blade breaks a strut only under the axe driver, while weapons 1 and 2 break it by
// themselves. The second part spends a bone club's last use on a strut.
TEST(WorldObjectPass, StrutsNeedWeightAndTheLastClubUseShattersIt) {
    struct Case { const char* name; WeaponKind weapon; uint8_t driver; bool breaks; };
    for (const Case& c : std::initializer_list<Case>{
             {"arming sword", 0, 0, false}, {"arming sword, axe driver", 0, 10, true},
             {"zweihander's heft", 1, 0, true}, {"crypt maul", 2, 0, true},
         }) {
        auto sim = make_region();
        striker(*sim, c.weapon, c.driver);
        WeakStrutNet s;
        s.id = 1;
        s.position = Vec3{1, 1, 0};
        // Puts the deck far from the striker, who would otherwise be tested as standing on it when
        // the strut goes.
        s.body_position = Vec3{50, 50, 50};
        sim->weak_struts.push_back(s);
        sim->strike_world_objects_for_sample(0, Vec3{1, 2.7f, 0}, Vec3{1, 2.7f, 0});
        EXPECT_EQ(sim->weak_struts[0].shattered, c.breaks ? 1 : 0) << c.name;
    }
    auto sim = make_region();
    ArenaSim::CombatantSlot& me = striker(*sim, 21, 0);
    me.state.bone_club = 0x10 | 1;   // one use left, bit 4 kept
    // Taken before the blow, because shattering the club adds one to the reserve.
    const uint8_t reserve = me.state.bone_reserve;
    WeakStrutNet s;
    s.id = 1;
    s.position = Vec3{1, 1, 0};
    s.body_position = Vec3{50, 50, 50};
    sim->weak_struts.push_back(s);
    sim->strike_world_objects_for_sample(0, Vec3{1, 1, 0}, Vec3{1, 1, 0});
    ASSERT_EQ(sim->weak_struts[0].shattered, 1);
    // Spending the last use clears the whole byte, bit 4 included: 0x11 becomes 0.
    EXPECT_EQ(me.state.bone_club, 0);
    EXPECT_NE(me.state.flags & 0x8u, 0u);
    EXPECT_EQ(me.state.bone_reserve, reserve + 1);
    // The club's event is the last one raised, after the strut's own.
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::BoneClubShattered);
}

TEST(WorldObjectPass, TouchholesNeedABurningBlade) {
    for (bool burning : {false, true}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& me = striker(*sim, 0, 0);
        me.state.spell_element = burning ? 2 : 0;
        ArenaSim::ShipSlot ship;
        ship.net.hull_class = 3;
        shipf::ordnance(ship.net)[0] = 1;
        sim->ships.clear();   // the hub's own brigs stand elsewhere
        sim->ships.push_back(ship);
        // The point is exactly at cannon 0's hole, the one loaded cannon, so reach is settled and
        // only the blade's fire decides.
        EXPECT_EQ(sim->strike_ship_touchholes(0, Vec3{-2.18f, 0.42f, -4.2f}), burning);
        EXPECT_EQ(shipf::fuse(sim->ships[0].net)[0], burning ? 60 : 0);
    }
}

// Two units of iron need two swings. The reach of 2.85 m is tested with 2.9 and 2.8 m, and the hit
// that takes the last iron also sets off the breach.
TEST(WorldObjectPass, StarterMineTakesOneHitPerSwingAndBreachesOnTheLast) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->personal_island.active = 1;
    sim->personal_island.starter_mine_iron = 2;
    ArenaSim::CombatantSlot& me = striker(*sim, 2, 0);
    const Vec3 face = starter_mine_face(sim->arena);
    EXPECT_FALSE(sim->strike_starter_mine(0, Vec3{face.x + 2.9f, face.y, face.z})) << "beyond 2.85 m";
    ASSERT_TRUE(sim->strike_starter_mine(0, Vec3{face.x + 2.8f, face.y, face.z}));
    // A hit on the mine ends the swing's release at once.
    EXPECT_EQ(me.state.phase, CombatPhase::Recovery);
    EXPECT_EQ(sim->personal_island.starter_mine_iron, 1);
    EXPECT_EQ(sim->starter_mine_yield, 2);
    EXPECT_FALSE(sim->strike_starter_mine(0, face)) << "one hit per swing";
    // A new swing is begun by clearing the mask alone. The striker is still in Recovery, so it was
    // the mask that refused the blow before.
    me.swing_hit_mask.clear();
    ASSERT_TRUE(sim->strike_starter_mine(0, face));
    EXPECT_EQ(sim->starter_mine_breaches.size(), 1u);
    EXPECT_EQ(sim->harvests.size(), 2u);
}

// The mine stands only on a living island (its seal is there only then): on
// a region with no island a blow on its rock yields nothing.
TEST(WorldObjectPass, NoIslandNoStarterMine) {
    for (ArenaId arena : {ArenaId::PersonalIsland, ArenaId::GuildFortress}) {
        auto sim = make_region();
        sim->arena = arena;
        sim->personal_island.active = 0;
        const int32_t charges = sim->personal_island.starter_mine_iron;
        // Makes sure there is iron to lose; otherwise an unchanged count would prove nothing.
        ASSERT_GT(charges, 0);
        striker(*sim, 2, 0);
        EXPECT_FALSE(sim->strike_starter_mine(0, starter_mine_face(arena))) << int(arena);
        EXPECT_EQ(sim->personal_island.starter_mine_iron, charges);
        EXPECT_TRUE(sim->harvests.empty());
    }
}

size_t count_events_world_object_tracers(ArenaSim& sim, CombatEventKind kind) {
    size_t n = 0;
    for (const CombatEventMsg& e : sim.events) n += e.kind == kind;
    return n;
}

// Samples 5 to 2 can strike a target and sample 1 cannot. One region serves all the rows, so
// events, spins and the mask are reset before each.
TEST(WorldObjectSweep, TrainingTargetsOncePerSwingFromSamplesFiveToTwo) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = striker(*sim, 0, 0);
    s.state.attack_kind = AttackKind::Slash;
    SkeletonPose pose{};
    struct Case { const char* what; int n; Vec3 a, b; bool struck; float spin0, spin1; };
    // The hub's two quintains and its dummy. Each sweep below is 2 m long and centred on one of
    // them; raising it by 0.61 or 0.63 m tests the 0.62 m radius.
    const Vec3 q0{48.5f, 8.4f, 57.7f}, q1{87.5f, 7.65f, 53.3f}, dummy{61.0f, 7.45f, 49.5f};
    for (const Case& c : std::initializer_list<Case>{
             {"dummy, sample 5", 5, dummy + Vec3{-1, 0, 0}, dummy + Vec3{1, 0, 0}, true, 0, 0},
             {"dummy just inside 0.62", 3, dummy + Vec3{-1, 0.61f, 0}, dummy + Vec3{1, 0.61f, 0}, true, 0, 0},
             {"dummy just outside", 3, dummy + Vec3{-1, 0.63f, 0}, dummy + Vec3{1, 0.63f, 0}, false, 0, 0},
             {"sample 1 never strikes", 1, dummy + Vec3{-1, 0, 0}, dummy + Vec3{1, 0, 0}, false, 0, 0},
             {"quintain 0 spins one way", 2, q0 + Vec3{-1, 0, 0}, q0 + Vec3{1, 0, 0}, true, 9.5f, 0},
             {"quintain 1 the other", 4, q1 + Vec3{-1, 0, 0}, q1 + Vec3{1, 0, 0}, true, 0, -9.5f}}) {
        sim->events.clear();
        sim->quintain_spins[0] = sim->quintain_spins[1] = 0.0f;
        s.swing_hit_mask.clear();
        blade_sample_world_tests(*sim, 0, c.n, c.a, c.b, pose);
        // A struck target raises two events, a Hit and a WorldImpact. The quintains also start to
        // spin, 9.5 for the first and -9.5 for the second.
        EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::Hit), c.struck ? 1u : 0u) << c.what;
        EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::WorldImpact), c.struck ? 1u : 0u) << c.what;
        EXPECT_EQ(sim->quintain_spins[0], c.spin0) << c.what;
        EXPECT_EQ(sim->quintain_spins[1], c.spin1) << c.what;
        // The same swing strikes no second target.
        blade_sample_world_tests(*sim, 0, c.n, c.a, c.b, pose);
        EXPECT_LE(count_events_world_object_tracers(*sim, CombatEventKind::Hit), 1u) << c.what;
    }
    // The crypt's dummy stands only in a personal crypt.
    sim->events.clear();
    // With the mask cleared, a miss here can only come from the dummy not standing in this region.
    s.swing_hit_mask.clear();
    const Vec3 crypt{1.85f, 1.05f, -1.65f};
    blade_sample_world_tests(*sim, 0, 5, crypt + Vec3{-1, 0, 0}, crypt + Vec3{1, 0, 0}, pose);
    EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::Hit), 0u);
}

TEST(WorldObjectSweep, KelpIsCutOnlyBelowTheSurfaceAndOncePerSwing) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = striker(*sim, 0, 0);
    s.state.attack_kind = AttackKind::Slash;
    // Kelp is generated from the arena, the biome and the world seed around a given centre, so the
    // test has to search for a stalk. It tries up to 25 centres, 80 m apart, and stops at the
    // first that has any.
    std::vector<procgen::KelpStalkAnchor> stalks;
    for (float x = -160.0f; x <= 160.0f && stalks.empty(); x += 80.0f) {
        for (float z = -160.0f; z <= 160.0f && stalks.empty(); z += 80.0f) {
            procgen::generate_kelp_forest_stalks(sim->arena, sim->active_island_biome(), sim->world_seed(),
                                                 Vec3{x, 0, z}, 60.0f, stalks);
        }
    }
    ASSERT_FALSE(stalks.empty()) << "the hub's waters grow kelp";
    const procgen::KelpStalkAnchor& k = stalks[0];
    // Half way up the stalk. The next check makes sure this point is under water, since otherwise
    // the cutting sweep would fail for the wrong reason.
    const float y = k.pos.y + 0.5f * k.height;
    ASSERT_LT(y, 0.05f);
    SkeletonPose pose{};
    // Through the stalk but with both ends above the water: nothing.
    blade_sample_world_tests(*sim, 0, 5, Vec3{k.pos.x - 1, 0.06f, k.pos.z}, Vec3{k.pos.x + 1, 0.06f, k.pos.z}, pose);
    EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::Harvest), 0u);
    blade_sample_world_tests(*sim, 0, 5, Vec3{k.pos.x - 1, y, k.pos.z}, Vec3{k.pos.x + 1, y, k.pos.z}, pose);
    ASSERT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::Harvest), 1u);
    EXPECT_EQ(sim->events.back().detail, 9);
    EXPECT_GE(sim->events.back().value, 1.0f);
    // Another sample of the same swing: the kelp has been cut once and gives nothing more.
    blade_sample_world_tests(*sim, 0, 4, Vec3{k.pos.x - 1, y, k.pos.z}, Vec3{k.pos.x + 1, y, k.pos.z}, pose);
    EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::Harvest), 1u) << "once per swing";
}

TEST(WorldObjectSweep, WhippyPlantsYieldToPlayersNotToNpcsAndNeverToAStab) {
    auto sim = make_region();
    const uint32_t now = sim->flora_now_sec();
    const FloraPlantSlot* plant = nullptr;
    // The first living plant that can be gathered now. Its position is used again in the fresh
    // regions below, which works because make_region grows the same plants each time. The first
    // region must stay alive as long as the pointer is used.
    for (const FloraPlantSlot& p : sim->flora.plants) {
        if (p.alive != 0 && evaluate_flora_plant_state(p, now, sim->flora.fast_growth != 0, sim->flora.time_scale).gatherable) {
            plant = &p;
            break;
        }
    }
    ASSERT_NE(plant, nullptr) << "the hub grows whippy plants";
    const Vec3 at = plant->position + Vec3{0, 0.5f, 0};
    const Vec3 a = at + Vec3{-0.5f, 0, 0}, b = at + Vec3{0.5f, 0, 0};
    SkeletonPose pose{};
    struct Case { const char* what; bool npc; AttackKind kind; int n; bool slashed; bool harvest; uint8_t weapon; };
    for (const Case& c : std::initializer_list<Case>{{"a stab never", false, AttackKind::Stab, 5, false, false, 0},
                                                     {"sample 1 never", false, AttackKind::Slash, 1, false, false, 0},
                                                     {"an NPC: the event only", true, AttackKind::Slash, 5, true, false, 0},
                                                     {"a player: yields", false, AttackKind::Slash, 3, true, true, 0},
                                                     {"an archer: arrows too", false, AttackKind::Slash, 3, true, true, 13}}) {
        auto region = make_region();
        ArenaSim::CombatantSlot& s = striker(*region, c.weapon, 0);
        s.state.attack_kind = c.kind;
        // A copy, so that the inventory can be compared after the blow.
        const martial::RangedFamilyInventory before = s.ranged_inventory;
        if (c.npc) cf::status_flags(s.state) |= cf::kStatusBot;
        blade_sample_world_tests(*region, 0, c.n, a, b, pose);
        EXPECT_EQ(count_events_world_object_tracers(*region, CombatEventKind::Harvest), c.slashed ? 1u : 0u) << c.what;
        // Bit 124 is set for an NPC as well: its swing is spent on the plant although it yields
        // nothing.
        EXPECT_EQ(s.swing_hit_mask.test(124), c.slashed) << c.what;
        const auto harvests = region->drain_harvests();
        EXPECT_EQ(harvests.size(), c.harvest ? 1u : 0u) << c.what;
        if (!c.harvest) continue;
        EXPECT_GE(harvests[0].amount, 1);
        // Adds up the three plant goods, item ids 0xF032 to 0xF034, over the whole intake, so the
        // sum does not depend on which places they took.
        int goods = 0;
        for (const InventoryItem& it : *region->find_player_intake_mut(s.state.player_id)) {
            if (it.category == 4 && it.itemDefId >= 0xF032 && it.itemDefId <= 0xF034) goods += it.count;
        }
        const FloraDisturbance& d = harvests[0].flora;
        // A yield below zero counts as nothing, so each is raised to 0 before the sum is compared.
        EXPECT_EQ(goods, std::max(d.arrow_shafts, 0) + std::max(d.dry_kindling, 0) + std::max(d.botanical_herbs, 0));
        // Weapon 13 is the bow. Its wielder gets the shafts as arrows too, on top of the goods in
        // the intake; with the sword the arrow inventory stays unchanged.
        if (c.weapon == 13) {
            ASSERT_GT(d.arrow_shafts, 0) << "the plant gives shafts";
            EXPECT_NE(s.ranged_inventory, before) << "the shafts reach the bow's arrows";
        } else {
            EXPECT_EQ(s.ranged_inventory, before) << c.what;
        }
    }
}


// A slashed plant's goods each take the next free place of the player's
// intake, as every good put into the intake does; a place already holding
// the same goods is left as it was.
TEST(WorldObjectSweep, WhippyYieldsTakeTheFirstFreePlacesOfTheIntake) {
    auto sim = make_region();
    const uint32_t now = sim->flora_now_sec();
    const FloraPlantSlot* plant = nullptr;
    for (const FloraPlantSlot& p : sim->flora.plants) {
        const FloraPlantState ps = evaluate_flora_plant_state(p, now, sim->flora.fast_growth != 0, sim->flora.time_scale);
        // The plant must also give shafts, because the test is about shafts arriving where the
        // same goods already lie.
        if (p.alive != 0 && ps.gatherable && ps.second_yield > 0) {
            plant = &p;
            break;
        }
    }
    ASSERT_NE(plant, nullptr) << "the hub grows whippy plants with shafts";
    const Vec3 at = plant->position + Vec3{0, 0.5f, 0};
    ArenaSim::CombatantSlot& s = striker(*sim, 0, 0);
    s.state.attack_kind = AttackKind::Slash;
    // A reference into the region, so the reads after the sweep see what the sweep put there.
    std::array<InventoryItem, 10>& intake = *sim->find_player_intake_mut(s.state.player_id);
    InventoryItem shafts;
    shafts.category = 4;
    shafts.subtype = 5;
    shafts.count = 3;
    shafts.itemDefId = 0xF032;
    intake[0] = shafts;
    SkeletonPose pose{};
    blade_sample_world_tests(*sim, 0, 5, at + Vec3{-0.5f, 0, 0}, at + Vec3{0.5f, 0, 0}, pose);
    const auto harvests = sim->drain_harvests();
    ASSERT_EQ(harvests.size(), 1u);
    const FloraDisturbance& d = harvests[0].flora;
    ASSERT_GT(d.arrow_shafts, 0);
    EXPECT_EQ(intake[0].count, 3) << "the shafts already held stay as they were";
    size_t place = 1;
    // The goods arrive in this order, and one with no yield takes no place. With yields of 2, 0
    // and 1, place 1 would hold two of item 0xF032 with subtype 5, and place 2 one of item 0xF034
    // with subtype 7.
    const int32_t yields[3] = {d.arrow_shafts, d.dry_kindling, d.botanical_herbs};
    for (int i = 0; i < 3; ++i) {
        if (yields[i] <= 0) continue;
        ASSERT_LT(place, intake.size());
        EXPECT_EQ(intake[place].category, 4) << i;
        EXPECT_EQ(intake[place].subtype, 5 + i) << i;
        EXPECT_EQ(intake[place].count, yields[i]) << i;
        EXPECT_EQ(intake[place].itemDefId, 0xF032 + i) << i;
        ++place;
    }
    // The places after the goods must still be free, which category 0 shows.
    for (; place < intake.size(); ++place) EXPECT_EQ(intake[place].category, 0) << place;
}

// A door of the region 2 m ahead of the hinge line; its panel centre is (0.6, 1.1, 2).
HingedDoorRuntime test_door() {
    HingedDoorRuntime d;
    d.def.hinge = Vec3{0, 0, 2};
    d.def.width = 1.2f;
    d.def.height = 2.2f;
    // The signs expected of the angles in the tests below go with a swing of 1; the door starts
    // shut at angle 0.
    d.def.swing = 1.0f;
    return d;
}

// Reach is measured from the panel centre (0.6, 1.1, 2): about 1.65 m across, as x 2.24 opens it
// and 2.26 does not, and about 1.75 m up, as y 2.84 opens it and 2.86 does not. The side the
// striker stands on, compared with the hinge at z 2, gives the sign of the angles.
TEST(WorldObjectPass, AxesBurstDoorsOpenAwayFromTheStrikerOncePerSwing) {
    struct Case { const char* name; uint8_t driver; float striker_z; Vec3 cur; bool opened; float k; };
    for (const Case& c : std::initializer_list<Case>{
             {"axe, striker before the hinge", 10, 0.0f, {0.6f, 1.1f, 2.5f}, true, 1.0f},
             {"axe, striker past the hinge", 10, 5.0f, {0.6f, 1.1f, 2.5f}, true, -1.0f},
             {"axe, 1.64 m across", 10, 0.0f, {2.24f, 1.1f, 2.0f}, true, 1.0f},
             {"axe, 1.66 m across", 10, 0.0f, {2.26f, 1.1f, 2.0f}, false, 0.0f},
             {"axe, 1.74 m up", 10, 0.0f, {0.6f, 2.84f, 2.0f}, true, 1.0f},
             {"axe, 1.76 m up", 10, 0.0f, {0.6f, 2.86f, 2.0f}, false, 0.0f},
             {"sword", 0, 0.0f, {0.6f, 1.1f, 2.5f}, false, 0.0f},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        // Removes the region's nodes, so that the door is what the blow can meet.
        sim->island_nodes.clear();
        ArenaSim::CombatantSlot& me = striker(*sim, 0, c.driver);
        me.state.pos.z = c.striker_z;
        sim->hinged_doors = {test_door()};
        sim->strike_world_objects_for_sample(0, c.cur, c.cur);
        const HingedDoorRuntime& d = sim->hinged_doors[0];
        EXPECT_EQ(me.swing_hit_mask.test(124), c.opened) << c.name;
        EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::WorldImpact), c.opened ? 1u : 0u) << c.name;
        if (!c.opened) {
            EXPECT_EQ(d.door_angle, 0.0f) << c.name;
            continue;
        }
        // The door is thrown past its target at once: its angle is 1.95 while the target is a
        // quarter turn, about 1.57. It also gets a turning rate of 16 and is held for 5 s.
        EXPECT_EQ(d.target_angle, c.k * 1.5707964f) << c.name;
        EXPECT_EQ(d.door_angle, c.k * 1.95f) << c.name;
        EXPECT_EQ(d.swing_rate, c.k * 16.0f) << c.name;
        EXPECT_EQ(d.hold_s, 5.0f) << c.name;
        EXPECT_EQ(d.open, 1) << c.name;
        EXPECT_EQ(sim->events.back().detail, 1) << c.name;
        EXPECT_EQ(sim->events.back().value, 2.0f) << c.name;
        // The same swing meets the door again, closed: it stays shut.
        sim->hinged_doors[0] = test_door();
        sim->strike_world_objects_for_sample(0, Vec3{0.6f, 1.1f, 2.5f}, Vec3{0.6f, 1.1f, 2.5f});
        EXPECT_EQ(sim->hinged_doors[0].door_angle, 0.0f) << c.name << ": once per swing";
    }
}

// Position and remaining keep their defaults: the node is at the origin and ready to be taken.
ResourceNodeNet node_at_origin(uint8_t kind) {
    ResourceNodeNet n;
    n.id = 7;
    n.kind = kind;
    return n;
}

// Kind 12 is cut stone, 1 is iron and 7 is timber. A maul takes stone and iron, an axe timber and
// iron, and a sword none of them. The reach lies between 2.14 and 2.16 m across, and a node with
// any time remaining, even 0.1 s, is not ready.
TEST(WorldObjectPass, NodesTakenByTheWeaponThatFitsTheirKind) {
    struct Case {
        const char* name; WeaponKind weapon; uint8_t driver; bool npc; uint8_t kind; float remaining; float dx;
        int timber, stone, ore;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"maul, cut stone", 2, 0, false, 12, 0.0f, 0.0f, 0, 3, 0},
             {"maul, iron", 2, 0, false, 1, 0.0f, 0.0f, 0, 0, 2},
             {"maul, timber grove", 2, 0, false, 7, 0.0f, 0.0f, 0, 0, 0},
             {"axe, timber grove", 0, 10, false, 7, 0.0f, 0.0f, 3, 0, 0},
             {"axe, iron", 0, 10, false, 1, 0.0f, 0.0f, 0, 0, 2},
             {"axe, cut stone", 0, 10, false, 12, 0.0f, 0.0f, 0, 0, 0},
             {"sword, iron", 0, 0, false, 1, 0.0f, 0.0f, 0, 0, 0},
             {"maul, 2.14 m", 2, 0, false, 12, 0.0f, 2.14f, 0, 3, 0},
             {"maul, 2.16 m", 2, 0, false, 12, 0.0f, 2.16f, 0, 0, 0},
             {"maul, still regrowing", 2, 0, false, 12, 0.1f, 0.0f, 0, 0, 0},
             {"an NPC never harvests", 2, 0, true, 12, 0.0f, 0.0f, 0, 0, 0},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        ArenaSim::CombatantSlot& me = striker(*sim, c.weapon, c.driver);
        if (c.npc) cf::status_flags(me.state) |= cf::kStatusBot;
        ResourceNodeNet n = node_at_origin(c.kind);
        n.remaining = c.remaining;
        sim->island_nodes = {n};
        const Vec3 cur{c.dx, 0.55f, 0};
        sim->strike_world_objects_for_sample(0, cur, cur);
        const bool taken = c.timber + c.stone + c.ore > 0;
        EXPECT_EQ(me.resource_counts.timber, c.timber) << c.name;
        EXPECT_EQ(me.resource_counts.stone, c.stone) << c.name;
        EXPECT_EQ(me.resource_counts.ore, c.ore) << c.name;
        EXPECT_EQ(me.swing_hit_mask.test(125), taken) << c.name;
        // A taken node rests for 45 s, and one that was refused keeps the time it had.
        EXPECT_EQ(sim->island_nodes[0].remaining, taken ? 45.0f : c.remaining) << c.name;
        EXPECT_EQ(count_events_world_object_tracers(*sim, CombatEventKind::Harvest), taken ? 1u : 0u) << c.name;
        const auto harvests = sim->drain_harvests();
        ASSERT_EQ(harvests.size(), taken ? 1u : 0u) << c.name;
        if (!taken) continue;
        EXPECT_EQ(harvests[0].resource_kind, c.kind) << c.name;
        EXPECT_EQ(harvests[0].amount, c.timber + c.stone + c.ore) << c.name;
        EXPECT_EQ(harvests[0].position, n.pos) << c.name;
        EXPECT_EQ(sim->events.back().detail, c.kind) << c.name;
        EXPECT_EQ(sim->events.back().value, static_cast<float>(c.timber + c.stone + c.ore)) << c.name;
        // A second ready node in the same swing is left alone.
        sim->island_nodes[0].remaining = 0.0f;
        sim->strike_world_objects_for_sample(0, cur, cur);
        EXPECT_EQ(sim->island_nodes[0].remaining, 0.0f) << c.name << ": one resource per swing";
    }
}

// A Zweihander gripped by the blade crushes stone only as the half-sword
// style swings it: under any other driver the grip makes it no hammer.
TEST(WorldObjectPass, AHalfSwordZweihanderCrushesOnlyUnderItsOwnDriver) {
    for (uint8_t driver : {uint8_t{11}, uint8_t{0}}) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        ArenaSim::CombatantSlot& me = striker(*sim, kWeaponZweihander, driver);
        // The grip is set in both rows, so the driver is the only difference: 11 crushes the stone
        // and 0 does not.
        me.state.martial_flags = cf::kStanceHalfSword;
        sim->island_nodes = {node_at_origin(12)};
        const Vec3 cur{0.0f, 0.55f, 0};
        sim->strike_world_objects_for_sample(0, cur, cur);
        EXPECT_EQ(me.resource_counts.stone, driver == 11 ? 3 : 0) << int(driver);
    }
}

// The sum is capped and the blow is not refused: 96 + 3 just reaches 99, and 99 + 3 stays there.
// Timber is a 16-bit counter while stone and ore have 8 bits, yet all three stop at the same
// number.
TEST(WorldObjectPass, CarriedCountersStopAt99) {
    struct Case { const char* name; uint8_t kind; int before; int after; };
    for (const Case& c : std::initializer_list<Case>{
             {"stone 95 + 3", 12, 95, 98}, {"stone 96 + 3", 12, 96, 99}, {"stone 99 + 3", 12, 99, 99},
             {"ore 96 + 2", 1, 96, 98},    {"ore 97 + 2", 1, 97, 99},    {"timber 96 + 3", 7, 96, 99},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        // The maul takes stone and iron; the axe driver takes timber.
        ArenaSim::CombatantSlot& me = striker(*sim, c.kind == 7 ? 0 : 2, c.kind == 7 ? 10 : 0);
        me.resource_counts.timber = static_cast<uint16_t>(c.before);
        me.resource_counts.stone = static_cast<uint8_t>(c.before);
        me.resource_counts.ore = static_cast<uint8_t>(c.before);
        sim->island_nodes = {node_at_origin(c.kind)};
        sim->strike_world_objects_for_sample(0, Vec3{0, 0.55f, 0}, Vec3{0, 0.55f, 0});
        // All three counters were filled beforehand, but only the one that belongs to the node's
        // kind is compared.
        const int got = c.kind == 7    ? me.resource_counts.timber
                        : c.kind == 12 ? me.resource_counts.stone
                                       : me.resource_counts.ore;
        EXPECT_EQ(got, c.after) << c.name;
    }
}

TEST(WorldObjectPass, ChoppingPlayersFellTheNearestGrownTree) {
    // This region serves only to find a grown tree; fresh regions grow the same one. It must
    // outlive the loop, because tree points into its plant list.
    auto probe = make_region();
    const uint32_t now = probe->flora_now_sec();
    const FloraPlantSlot* tree = nullptr;
    int32_t yield = 0;
    for (const FloraPlantSlot& p : probe->flora.plants) {
        if (p.alive == 0) continue;
        const FloraPlantState ps =
            evaluate_flora_plant_state(p, now, probe->flora.fast_growth != 0, probe->flora.time_scale);
        if (ps.timber_yield >= 1) {
            tree = &p;
            yield = ps.timber_yield;
            break;
        }
    }
    ASSERT_NE(tree, nullptr) << "the hub grows timber";
    const Vec3 cur = tree->position + Vec3{0, 1.0f, 0};
    struct Case { const char* name; WeaponKind weapon; uint8_t driver; bool npc; bool felled; };
    for (const Case& c : std::initializer_list<Case>{
             {"axe driver", 0, 10, false, true},
             {"maul: crushing, not chopping", 2, 0, false, false},
             {"an NPC's axe", 0, 10, true, false},
         }) {
        auto sim = make_region();
        // Nodes and trees share the swing's one resource hit, so a node near the tree could take
        // the blow first.
        sim->island_nodes.clear();
        ArenaSim::CombatantSlot& me = striker(*sim, c.weapon, c.driver);
        if (c.npc) cf::status_flags(me.state) |= cf::kStatusBot;
        sim->strike_world_objects_for_sample(0, cur, cur);
        EXPECT_EQ(me.swing_hit_mask.test(125), c.felled) << c.name;
        // The carried counter stops at 99, while the harvest record below reports the full yield.
        EXPECT_EQ(me.resource_counts.timber, c.felled ? std::min(yield, 99) : 0) << c.name;
        const auto harvests = sim->drain_harvests();
        ASSERT_EQ(harvests.size(), c.felled ? 1u : 0u) << c.name;
        if (!c.felled) continue;
        EXPECT_EQ(harvests[0].resource_kind, 7) << c.name;
        EXPECT_EQ(harvests[0].amount, yield) << c.name;
        EXPECT_EQ(harvests[0].position, tree->position) << c.name;
        EXPECT_EQ(harvests[0].flora.disturbed, 1) << c.name;
        EXPECT_EQ(sim->events.back().kind, CombatEventKind::Harvest) << c.name;
        EXPECT_EQ(sim->events.back().detail, 7) << c.name;
    }
}

// A gate is refused only when several things hold together: the door has the gate flag, the region
// is the hub and the striker is a player. Then being an outlaw, having struck someone within 6 s,
// or having been struck within 6 s keeps it shut; 6.0 still counts and 6.1 does not. A blow from
// the Risen Ferryman is not held against the player.
TEST(WorldObjectPass, HubGatesStayShutToStrikersInRecentCombat) {
    struct Case {
        const char* name; ArenaId arena; bool gate; bool npc; uint8_t outlaw; float since_strike_s;
        int attacker; float attacked_s; bool attacker_ferryman; bool opened;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a plain door, outlaw", ArenaId::GraveyardHub, false, false, 1, 1.0f, -1, 0, false, true},
             {"gate, calm player", ArenaId::GraveyardHub, true, false, 0, 999.0f, -1, 0, false, true},
             {"gate, outlaw", ArenaId::GraveyardHub, true, false, 1, 999.0f, -1, 0, false, false},
             {"gate, struck someone 6 s ago", ArenaId::GraveyardHub, true, false, 0, 6.0f, -1, 0, false, false},
             {"gate, struck someone 6.1 s ago", ArenaId::GraveyardHub, true, false, 0, 6.1f, -1, 0, false, true},
             {"gate, struck by a foe 6 s ago", ArenaId::GraveyardHub, true, false, 0, 999.0f, 1, 6.0f, false, false},
             {"gate, struck by a foe 6.1 s ago", ArenaId::GraveyardHub, true, false, 0, 999.0f, 1, 6.1f, false, true},
             {"gate, struck by the Risen Ferryman", ArenaId::GraveyardHub, true, false, 0, 999.0f, 1, 1.0f, true, true},
             {"gate, NPC fresh from a fight", ArenaId::GraveyardHub, true, true, 0, 1.0f, 1, 1.0f, false, true},
             {"gate outside the hub, outlaw", ArenaId::TempleCourtyard, true, false, 1, 1.0f, -1, 0, false, true},
         }) {
        auto sim = make_region();
        sim->arena = c.arena;
        sim->island_nodes.clear();
        ArenaSim::CombatantSlot& me = striker(*sim, 0, 10);
        if (c.npc) cf::status_flags(me.state) |= cf::kStatusBot;
        me.outlaw_state = c.outlaw;
        me.since_combat_s = c.since_strike_s;
        // -1 means nobody has struck the player, and the attack's age beside it then has no
        // effect.
        me.last_attacker_slot = c.attacker;
        me.last_attacker_age_s = c.attacked_s;
        // Slot 1 is filled in each row, far from the door, so that an attacker slot of 1 names a
        // real combatant.
        ArenaSim::CombatantSlot& other = place_player(*sim, 1, Vec3{30, 0, 30});
        if (c.attacker_ferryman) {
            // The Ferryman is a bot with this name, so the test sets both the bot flag and the
            // name.
            cf::status_flags(other.state) |= cf::kStatusBot;
            std::snprintf(other.state.name, sizeof(other.state.name), "%s", "Risen Ferryman");
        }
        HingedDoorRuntime door = test_door();
        door.flags = c.gate ? kDoorFlagGate : 0;
        sim->hinged_doors = {door};
        sim->strike_world_objects_for_sample(0, Vec3{0.6f, 1.1f, 2.5f}, Vec3{0.6f, 1.1f, 2.5f});
        EXPECT_EQ(sim->hinged_doors[0].open, c.opened ? 1 : 0) << c.name;
        EXPECT_EQ(me.swing_hit_mask.test(124), c.opened) << c.name << ": a spared door leaves the mask alone";
    }
}

// Doors are checked by their place in the rebuilt list: four of them, with the gate third. Adding
// or reordering hub doors changes what this test must expect.
TEST(WorldObjectPass, TheHubsGateIsTheCombatLockedDoor) {
    auto sim = make_region();
    sim->arena = ArenaId::GraveyardHub;
    sim->rebuild_static_world();
    ASSERT_EQ(sim->hinged_doors.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sim->hinged_doors[i].flags, i == 2 ? kDoorFlagGate : 0) << "door " << i;
}

// The hub's first tree with timber, and the point a blade meets it.
const FloraPlantSlot* first_timber_tree(const ArenaSim& sim) {
    // Returns the first living plant in list order with at least one timber at this moment, or
    // null if there is none. The pointer leads into the region's own list and is valid only as
    // long as that list is.
    const uint32_t now = sim.flora_now_sec();
    for (const FloraPlantSlot& p : sim.flora.plants) {
        if (p.alive == 0) continue;
        if (evaluate_flora_plant_state(p, now, sim.flora.fast_growth != 0, sim.flora.time_scale).timber_yield >= 1)
            return &p;
    }
    return nullptr;
}

TEST(WorldObjectPass, AGroveFelledLatelyStandsUntilItHasGrownBack) {
    // Large enough for the oldest felling, 5400 ticks back, to give a tick of 194600 and not wrap
    // below zero.
    constexpr uint32_t kNow = 200000;
    struct Case { const char* name; bool listed; uint32_t felled_ago_ticks; bool felled; };
    for (const Case& c : std::initializer_list<Case>{
             {"never felled", false, 0, true},
             {"felled 80 s ago (0.133)", true, 80 * 60, false},
             {"felled 90 s ago (0.15)", true, 90 * 60, true},
             {"felled this tick", true, 0, false},
         }) {
        auto sim = make_region();
        sim->island_nodes.clear();
        sim->tick = kNow;
        FloraPlantSlot* tree = const_cast<FloraPlantSlot*>(first_timber_tree(*sim));
        ASSERT_NE(tree, nullptr) << "the hub grows timber";
        // Ties the tree to grove 5, the number under which fellings are listed.
        tree->obstacle_index = 5;
        if (c.listed) sim->fire.mark_grove_felled(5, kNow - c.felled_ago_ticks);
        ArenaSim::CombatantSlot& me = striker(*sim, 0, 10);
        const Vec3 cur = tree->position + Vec3{0, 1.0f, 0};
        sim->strike_world_objects_for_sample(0, cur, cur);
        EXPECT_EQ(me.swing_hit_mask.test(125), c.felled) << c.name;
        EXPECT_EQ(sim->drain_harvests().size(), c.felled ? 1u : 0u) << c.name;
        // One entry in all four rows. When a listed grove is felled again its entry gets a new
        // tick and no second one is added.
        ASSERT_EQ(sim->fire.felled_groves.size(), c.felled || c.listed ? 1u : 0u) << c.name;
        EXPECT_EQ(sim->fire.felled_groves[0].cell, 5) << c.name;
        // For the row felled 90 s ago the mark moves from 194600 to 200000. For the one felled 80
        // s ago it stays at 195200, since a refused blow must not start the growth again.
        const uint32_t want = c.felled ? kNow : kNow - c.felled_ago_ticks;
        EXPECT_EQ(sim->fire.felled_groves[0].cell_state, want) << c.name << ": a felling marks the grove now";
        // The snapshot carries the list as it stands.
        WorldSnapshotMsg snap;
        sim->build_snapshot_into(0, 64, snap);
        EXPECT_EQ(snap.felled_groves, sim->fire.felled_groves) << c.name;
    }
}

// With this size the limits tested below are 1.25 m outside the radius, so 2.25 m across, and 1 m
// above the height, so 2.5 m up.
ArenaSim::OreVein vein_at_origin() {
    ArenaSim::OreVein v;
    v.radius = 1.0f;
    v.height = 1.5f;
    v.active = 1;
    return v;
}

// The region's veins, each rested.
void place_veins(ArenaSim& sim, std::vector<ArenaSim::OreVein> veins) {
    sim.ore_veins = std::move(veins);
    // The cooldowns are a second list matched to the veins by place, so the two must have the same
    // length. The size is read from the region's list because the parameter has been moved from.
    sim.ore_vein_cooldowns_s.assign(sim.ore_veins.size(), 0.0f);
}

// A vein yields only to a crushing weapon in a player's hands, and only while it is active and
// rested. Each blow gives two stone, spends the swing's one resource hit and starts the vein's 30
// s rest.
TEST(WorldObjectPass, OreVeinsTakeCrushingBlowsWithAThirtySecondRest) {
    struct Case {
        const char* name; WeaponKind weapon; bool npc; uint8_t active; float cooldown_s; Vec3 cur; int stone;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"maul, 2.24 m across", 2, false, 1, 0.0f, {2.24f, 0, 0}, 2},
             {"maul, 2.26 m across", 2, false, 1, 0.0f, {2.26f, 0, 0}, 0},
             {"maul, 2.49 m up", 2, false, 1, 0.0f, {0, 2.49f, 0}, 2},
             {"maul, 2.51 m up", 2, false, 1, 0.0f, {0, 2.51f, 0}, 0},
             {"maul, inactive vein", 2, false, 0, 0.0f, {0, 0, 0}, 0},
             {"maul, resting vein", 2, false, 1, 0.5f, {0, 0, 0}, 0},
             {"sword", 0, false, 1, 0.0f, {0, 0, 0}, 0},
             {"an NPC's maul", 2, true, 1, 0.0f, {0, 0, 0}, 0},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        sim->island_nodes.clear();
        ArenaSim::CombatantSlot& me = striker(*sim, c.weapon, 0);
        if (c.npc) cf::status_flags(me.state) |= cf::kStatusBot;
        ArenaSim::OreVein v = vein_at_origin();
        v.active = c.active;
        place_veins(*sim, {v});
        // Set after place_veins, which puts each cooldown back to 0.
        sim->ore_vein_cooldowns_s[0] = c.cooldown_s;
        sim->strike_world_objects_for_sample(0, c.cur, c.cur);
        EXPECT_EQ(me.resource_counts.stone, c.stone) << c.name;
        EXPECT_EQ(me.swing_hit_mask.test(125), c.stone != 0) << c.name;
        const auto harvests = sim->drain_harvests();
        ASSERT_EQ(harvests.size(), c.stone != 0 ? 1u : 0u) << c.name;
        if (c.stone == 0) continue;
        EXPECT_EQ(harvests[0].resource_kind, 12) << c.name;
        EXPECT_EQ(harvests[0].amount, 2) << c.name;
        EXPECT_EQ(sim->events.back().kind, CombatEventKind::Harvest) << c.name;
        EXPECT_EQ(sim->events.back().detail, 12) << c.name;
        EXPECT_EQ(sim->events.back().value, 2.0f) << c.name;
        EXPECT_EQ(sim->ore_vein_cooldowns_s[0], 30.0f) << c.name;
    }
}

TEST(WorldObjectPass, AVeinRestsThirtySecondsAndTopsStoneUpTo99) {
    auto sim = make_region();
    sim->arena = ArenaId::TempleCourtyard;
    sim->island_nodes.clear();
    ArenaSim::CombatantSlot& me = striker(*sim, 2, 0);
    me.resource_counts.stone = 97;
    place_veins(*sim, {vein_at_origin()});
    const Vec3 cur{0, 0, 0};
    sim->strike_world_objects_for_sample(0, cur, cur);
    // 97 + 2 reaches the cap exactly, so the later blow has no room left to add to.
    EXPECT_EQ(me.resource_counts.stone, 99);
    // 30 s at 60 ticks a second is 1800 ticks, so after 1799 the vein has about one tick of rest
    // left.
    for (int i = 0; i < 1799; ++i) sim->count_down_tracer_cooldowns();
    // Clears the hit bit from the first blow, so that the vein's rest is the one thing that can
    // refuse the next.
    me.swing_hit_mask.clear();
    sim->strike_world_objects_for_sample(0, cur, cur);
    EXPECT_FALSE(me.swing_hit_mask.test(125)) << "still resting one tick before 30 s";
    // Two more ticks make 1801, one beyond the exact count, so rounding in so many small
    // subtractions cannot leave the vein resting. The mask needs no clearing here, because the
    // refused blow did not set it.
    sim->count_down_tracer_cooldowns();
    sim->count_down_tracer_cooldowns();
    sim->strike_world_objects_for_sample(0, cur, cur);
    EXPECT_TRUE(me.swing_hit_mask.test(125)) << "struck again after 30 s";
    // A full counter does not stop the blow: the vein is struck and the swing spent, but the stone
    // stays at 99.
    EXPECT_EQ(me.resource_counts.stone, 99);
}

}  // namespace
}  // namespace tw
