/*
 * Blade strikes on things in the world are tested here: ropes, grapples, barriers, a cocoon,
 * struts, ship cannons, the starter mine, training targets, kelp and plants. A test readies a
 * swinging player in slot 0, places or finds a target, and hands blade points straight to the
 * strike functions. The sim is not stepped, so positions and phases change only through the strike
 * itself. Outcomes are read from the sim's events, harvests and object state. The slot's
 * swing_hit_mask carries over from call to call, so repeated calls count as one swing until a test
 * clears it.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "region_test_support.h"
#include "server/combat/world_object_hits.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/scene/kelp_forest.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// A swinging player of slot 0 with a chosen weapon and driver.
ArenaSim::CombatantSlot& striker(ArenaSim& sim, WeaponKind weapon, uint8_t driver) {
    // Slot 0 is the index the tests pass to the strike functions, so a second call in the same
    // region would set up the same fighter again. The attack kind stays None; the
    // blade_sample_world_tests cases set Slash or Stab themselves.
    ArenaSim::CombatantSlot& s = place_player(sim, 0, Vec3{0, 0, 0});
    s.state.custom_class = 1;
    s.state.main_weapon = weapon;
    s.state.martial_driver = driver;
    s.state.phase = CombatPhase::Release;
    s.state.attack_kind = AttackKind::None;
    return s;
}

// The rope hangs straight down from y 10 to y 2. A sample at y 5 is level with its middle, so its
// distance to the rope is purely horizontal and equals the x offset when z is 0.
ActionRopeNet hanging_rope(uint16_t id, float x) {
    ActionRopeNet r;
    r.id = id;
    r.kind = 1;
    r.anchor = Vec3{x, 10, 0};
    r.payload = Vec3{x, 2, 0};
    return r;
}

// A rope with no runtime entry counts as uncut, so this can be asked about a rope that nothing has
// touched yet.
bool is_cut(ArenaSim& sim, uint16_t id) {
    auto it = sim.action_rope_runtime.find(id);
    return it != sim.action_rope_runtime.end() && it->second.cut != 0;
}

// The weapon is 0 in all four cases, so the driver alone lengthens the reach: the limit lies
// between 0.64 and 0.66 m for driver 0, and between 1.14 and 1.16 m for driver 10.
TEST(WorldObjectPass, RopeReachBySampleAndDriver) {
    struct Case { const char* name; uint8_t driver; float off; bool cut; };
    for (const Case& c : std::initializer_list<Case>{
             {"sword 0.64 m", 0, 0.64f, true}, {"sword 0.66 m", 0, 0.66f, false},
             {"axe 1.14 m", 10, 1.14f, true},  {"axe 1.16 m", 10, 1.16f, false},
         }) {
        auto sim = make_region();
        striker(*sim, 0, c.driver);
        sim->action_ropes.push_back(hanging_rope(1, 0.0f));
        // The second point is about 7 m from the rope, and the line towards it leads away from the
        // rope, so only the first point can decide the case.
        sim->strike_world_objects_for_sample(0, Vec3{c.off, 5, 0}, Vec3{5, 5, 5});
        EXPECT_EQ(is_cut(*sim, 1), c.cut) << c.name;
    }
}

// Both ropes are 0.25 m from the sample, well within driver 10's reach, so the single cut is a
// limit per sample and not a matter of distance. The first in the list goes first; the repeated
// call passes over it and cuts the second, without the swing mask being cleared.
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

// A kind 4 rope carries a key that tells whose it is: 1000 matches the striker in slot 0 and 1001
// the owner in slot 1. A low key such as 5 names neither of them, and then only the axe driver
// cuts it. An owner_team of 3 does two jobs: it puts the owner on the striker's team and moves the
// fight to the hub.
TEST(WorldObjectPass, GrappleActionRopesWhoMayCut) {
    struct Case { const char* name; uint8_t driver; uint16_t key; uint8_t owner_team; bool cut; };
    for (const Case& c : std::initializer_list<Case>{
             {"the striker's own", 10, 1000, 0, false},
             {"a foe's, sword", 0, 1001, 0, true},
             {"a low key, sword", 0, 5, 0, false},
             {"a low key, axe", 10, 5, 0, true},
             {"one it may not fight (hub), axe", 10, 1001, 3, false},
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
        // The key travels in load_counter. Without it the cases could not tell an own rope from a
        // foe's.
        r.load_counter = c.key;
        sim->action_ropes.push_back(r);
        sim->strike_world_objects_for_sample(0, Vec3{0, 5, 0}, Vec3{0, 5, 0});
        EXPECT_EQ(is_cut(*sim, 1), c.cut) << c.name;
    }
}

// Here the rope is the victim's own simulated grapple, not an entry in action_ropes. A permitted
// cut drops the phase from 3 to 1, detaches the victim, resets the beam index to -1 and raises one
// RopeCut event aimed at the victim. When the striker may not engage, phase and attachment stay as
// they were.
TEST(WorldObjectPass, OthersGrappleRopesCutOnlyWhereTheStrikerMayEngage) {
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
        g.phase = 3;
        g.beam_index = 2;
        // The nodes form a vertical line at x 4, half a metre apart from y 1 upwards. The sample
        // at x 4.3 passes 0.3 m beside that line.
        for (int k = 0; k < kGrappleNodeCount; ++k)
            g.node_pos[k] = Vec3{4.0f, 1.0f + 0.5f * static_cast<float>(k), 0.0f};
        sim->strike_world_objects_for_sample(0, Vec3{4.3f, 6.1f, 0}, Vec3{9, 9, 9});
        const bool foe = victim_team == 0;
        EXPECT_EQ(g.phase, foe ? 1 : 3) << int(victim_team);
        EXPECT_EQ(v.state.attached_rope_id, foe ? 0 : 9001) << int(victim_team);
        if (foe) {
            EXPECT_GE(g.rope_length, 0.65f);
            EXPECT_EQ(g.beam_index, -1);
            ASSERT_EQ(sim->events.size(), 1u);
            EXPECT_EQ(sim->events[0].kind, CombatEventKind::RopeCut);
            EXPECT_EQ(sim->events[0].target_id, v.state.entity_id);
            EXPECT_EQ(sim->events[0].detail, 4);
        }
    }
}

TEST(WorldObjectPass, CuttableBarriersOnly) {
    auto sim = make_region();
    striker(*sim, 0, 0);
    ArenaSim::TempBarrierSlot cut, wall;
    cut.net.kind = 3;
    cut.net.pos = Vec3{1, 1, 0};
    cut.net.half_extents = Vec3{0.5f, 1, 0.5f};
    // The wall copies the cuttable barrier and differs only in kind, and it stands first in the
    // list. A strike that ignored the kind, or stopped at the first box touched, would leave the
    // wrong barrier behind.
    wall = cut;
    wall.net.kind = 2;
    sim->barriers = {wall, cut};
    // The point lies 0.9 m across and 1.6 m up from the barrier's position, which is 0.4 m and 0.6
    // m more than its half extents. The cut therefore depends on a margin around the box.
    sim->strike_world_objects_for_sample(0, Vec3{1.9f, 2.6f, 0}, Vec3{1.9f, 2.6f, 0});
    ASSERT_EQ(sim->barriers.size(), 1u);
    EXPECT_EQ(sim->barriers[0].net.kind, 2);
}

TEST(WorldObjectPass, AQuestCocoonOpensOncePerSwing) {
    auto sim = make_region();
    striker(*sim, 0, 0);
    sim->quest_cocoon.present = 1;
    sim->quest_cocoon.position = Vec3{2, 0, 0};
    sim->strike_world_objects_for_sample(0, Vec3{2, 2.4f, 0}, Vec3{2, 2.4f, 0});
    sim->strike_world_objects_for_sample(0, Vec3{2, 2.4f, 0}, Vec3{2, 2.4f, 0});
    EXPECT_EQ(sim->quest_cocoon.cut, 1);
    // The cut flag would read 1 after either one or two openings; the number of recorded
    // interactions is what shows that the second sample did nothing.
    EXPECT_EQ(sim->quest_interactions.size(), 1u);
}

// Weapon 0 breaks a strut only with driver 10, while weapons 1 and 2 do so with driver 0: either
// the weapon or the driver can supply the weight. The part after the loop follows a bone club
// through its last use.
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
        // The body is put far away so that only the strut's own position can be hit, here from 1.7
        // m above it.
        s.body_position = Vec3{50, 50, 50};
        sim->weak_struts.push_back(s);
        sim->strike_world_objects_for_sample(0, Vec3{1, 2.7f, 0}, Vec3{1, 2.7f, 0});
        EXPECT_EQ(sim->weak_struts[0].shattered, c.breaks ? 1 : 0) << c.name;
    }
    auto sim = make_region();
    ArenaSim::CombatantSlot& me = striker(*sim, 21, 0);
    me.state.bone_club = 0x10 | 1;   // one use left, bit 4 kept
    // Read before the blow, because shattering the club adds one to the reserve.
    const uint8_t reserve = me.state.bone_reserve;
    WeakStrutNet s;
    s.id = 1;
    s.position = Vec3{1, 1, 0};
    s.body_position = Vec3{50, 50, 50};
    sim->weak_struts.push_back(s);
    sim->strike_world_objects_for_sample(0, Vec3{1, 1, 0}, Vec3{1, 1, 0});
    ASSERT_EQ(sim->weak_struts[0].shattered, 1);
    // The whole byte is cleared, not just the use count: 0x11 becomes 0.
    EXPECT_EQ(me.state.bone_club, 0);
    EXPECT_NE(me.state.flags & 0x8u, 0u);
    EXPECT_EQ(me.state.bone_reserve, reserve + 1);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::BoneClubShattered);
}

TEST(WorldObjectPass, TouchholesNeedABurningBlade) {
    for (bool burning : {false, true}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& me = striker(*sim, 0, 0);
        me.state.spell_element = burning ? 2 : 0;
        ArenaSim::ShipSlot ship;
        ship.net.hull_class = 3;
        ship.cannon_loaded[0] = 1;
        sim->ships.clear();   // the hub's own brigs stand elsewhere
        sim->ships.push_back(ship);
        // The ship keeps its default position, so the point is given as if in the ship's own
        // frame. The return value tells whether a fuse was lit; a lit one starts at 60, and a cold
        // blade leaves it at 0.
        EXPECT_EQ(sim->strike_ship_touchholes(0, Vec3{-2.18f, 0.42f, -4.2f}), burning);
        EXPECT_EQ(sim->ships[0].cannon_fuse[0], burning ? 60 : 0);
    }
}

// Two charges need two swings. The first hit takes the count from 2 to 1 and the second uses up
// the last, which records the breach. Each hit adds one harvest.
TEST(WorldObjectPass, StarterMineTakesOneHitPerSwingAndBreachesOnTheLast) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->personal_island.active = 1;
    sim->personal_island.starter_mine_charges = 2;
    ArenaSim::CombatantSlot& me = striker(*sim, 2, 0);
    const Vec3 face = starter_mine_face(sim->arena);
    // A miss must not mark the swing, or the hit from 2.8 m just after it would be refused.
    EXPECT_FALSE(sim->strike_starter_mine(0, Vec3{face.x + 2.9f, face.y, face.z})) << "beyond 2.85 m";
    ASSERT_TRUE(sim->strike_starter_mine(0, Vec3{face.x + 2.8f, face.y, face.z}));
    EXPECT_EQ(me.state.phase, CombatPhase::Recovery);
    EXPECT_EQ(sim->personal_island.starter_mine_charges, 1);
    EXPECT_EQ(sim->starter_mine_yield, 2);
    EXPECT_FALSE(sim->strike_starter_mine(0, face)) << "one hit per swing";
    // Only the mask is cleared; the phase is still Recovery from the first hit. So it is the mask,
    // not the phase, that limits a swing to one hit.
    me.swing_hit_mask.clear();
    ASSERT_TRUE(sim->strike_starter_mine(0, face));
    EXPECT_EQ(sim->starter_mine_breaches.size(), 1u);
    EXPECT_EQ(sim->harvests.size(), 2u);
}

size_t count_events(ArenaSim& sim, CombatEventKind kind) {
    // Counts all events still queued, so a test that wants the result of one strike must clear the
    // list first.
    size_t n = 0;
    for (const CombatEventMsg& e : sim.events) n += e.kind == kind;
    return n;
}

// Each blade line runs 1 m to either side of its target, so the vertical offset alone sets the
// distance: 0.61 m strikes the dummy and 0.63 m does not. Samples 5, 4, 3 and 2 are each seen to
// strike, and sample 1 is not.
TEST(WorldObjectSweep, TrainingTargetsOncePerSwingFromSamplesFiveToTwo) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = striker(*sim, 0, 0);
    s.state.attack_kind = AttackKind::Slash;
    SkeletonPose pose{};
    struct Case { const char* what; int n; Vec3 a, b; bool struck; float spin0, spin1; };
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
        // The cases share one region and one fighter. Without this reset, the first dummy struck
        // would block the cases after it.
        s.swing_hit_mask.clear();
        blade_sample_world_tests(*sim, 0, c.n, c.a, c.b, pose);
        EXPECT_EQ(count_events(*sim, CombatEventKind::Hit), c.struck ? 1u : 0u) << c.what;
        EXPECT_EQ(count_events(*sim, CombatEventKind::WorldImpact), c.struck ? 1u : 0u) << c.what;
        EXPECT_EQ(sim->quintain_spins[0], c.spin0) << c.what;
        EXPECT_EQ(sim->quintain_spins[1], c.spin1) << c.what;
        // The same swing strikes no second target.
        blade_sample_world_tests(*sim, 0, c.n, c.a, c.b, pose);
        // At most one, not exactly one, because the cases that miss have no hit at all.
        EXPECT_LE(count_events(*sim, CombatEventKind::Hit), 1u) << c.what;
    }
    // The crypt's dummy stands only in a personal crypt.
    sim->events.clear();
    // The last case struck a quintain, so a mask left uncleared could hide a hit on the crypt's
    // dummy and make the check below pass for the wrong reason.
    s.swing_hit_mask.clear();
    const Vec3 crypt{1.85f, 1.05f, -1.65f};
    blade_sample_world_tests(*sim, 0, 5, crypt + Vec3{-1, 0, 0}, crypt + Vec3{1, 0, 0}, pose);
    EXPECT_EQ(count_events(*sim, CombatEventKind::Hit), 0u);
}

TEST(WorldObjectSweep, KelpIsCutOnlyBelowTheSurfaceAndOncePerSwing) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = striker(*sim, 0, 0);
    s.state.attack_kind = AttackKind::Slash;
    std::vector<procgen::KelpStalkAnchor> stalks;
    // Searches a grid of centres 80 m apart and stops at the first that yields stalks. Arena,
    // biome and seed come from the sim, so the stalks found belong to this very region.
    for (float x = -160.0f; x <= 160.0f && stalks.empty(); x += 80.0f) {
        for (float z = -160.0f; z <= 160.0f && stalks.empty(); z += 80.0f) {
            procgen::generate_kelp_forest_stalks(sim->arena, sim->active_island_biome(), sim->world_seed(),
                                                 Vec3{x, 0, z}, 60.0f, stalks);
        }
    }
    ASSERT_FALSE(stalks.empty()) << "the hub's waters grow kelp";
    const procgen::KelpStalkAnchor& k = stalks[0];
    const float y = k.pos.y + 0.5f * k.height;
    // The middle of the stalk has to be under water, or the cut expected below could not happen.
    ASSERT_LT(y, 0.05f);
    SkeletonPose pose{};
    // Through the stalk but with both ends above the water: nothing.
    blade_sample_world_tests(*sim, 0, 5, Vec3{k.pos.x - 1, 0.06f, k.pos.z}, Vec3{k.pos.x + 1, 0.06f, k.pos.z}, pose);
    EXPECT_EQ(count_events(*sim, CombatEventKind::Harvest), 0u);
    // Same swing and same sample number as the miss above, so a pass over the water does not use
    // up the swing. The next call, with sample 4, finds it used up.
    blade_sample_world_tests(*sim, 0, 5, Vec3{k.pos.x - 1, y, k.pos.z}, Vec3{k.pos.x + 1, y, k.pos.z}, pose);
    ASSERT_EQ(count_events(*sim, CombatEventKind::Harvest), 1u);
    EXPECT_EQ(sim->events.back().detail, 9);
    EXPECT_GE(sim->events.back().value, 1.0f);
    blade_sample_world_tests(*sim, 0, 4, Vec3{k.pos.x - 1, y, k.pos.z}, Vec3{k.pos.x + 1, y, k.pos.z}, pose);
    EXPECT_EQ(count_events(*sim, CombatEventKind::Harvest), 1u) << "once per swing";
}

// The plant is chosen in one region and struck in new ones, which relies on make_region growing
// the same plants in the same places each time.
TEST(WorldObjectSweep, WhippyPlantsYieldToPlayersNotToNpcsAndNeverToAStab) {
    auto sim = make_region();
    const uint32_t now = sim->flora_now_sec();
    const FloraPlantSlot* plant = nullptr;
    for (const FloraPlantSlot& p : sim->flora.plants) {
        if (p.alive != 0 && evaluate_flora_plant_state(p, now, sim->flora.fast_growth != 0, sim->flora.time_scale).gatherable) {
            plant = &p;
            break;
        }
    }
    ASSERT_NE(plant, nullptr) << "the hub grows whippy plants";
    // Aimed half a metre above the plant's position, with the blade reaching 0.5 m to each side.
    const Vec3 at = plant->position + Vec3{0, 0.5f, 0};
    const Vec3 a = at + Vec3{-0.5f, 0, 0}, b = at + Vec3{0.5f, 0, 0};
    SkeletonPose pose{};
    struct Case { const char* what; bool npc; AttackKind kind; int n; bool slashed; bool harvest; };
    for (const Case& c : std::initializer_list<Case>{{"a stab never", false, AttackKind::Stab, 5, false, false},
                                                     {"sample 1 never", false, AttackKind::Slash, 1, false, false},
                                                     {"an NPC: the event only", true, AttackKind::Slash, 5, true, false},
                                                     {"a player: yields", false, AttackKind::Slash, 3, true, true}}) {
        auto region = make_region();
        ArenaSim::CombatantSlot& s = striker(*region, 0, 0);
        s.state.attack_kind = c.kind;
        if (c.npc) cf::status_flags(s.state) |= cf::kStatusBot;
        blade_sample_world_tests(*region, 0, c.n, a, b, pose);
        EXPECT_EQ(count_events(*region, CombatEventKind::Harvest), c.slashed ? 1u : 0u) << c.what;
        // Bit 124 of the mask marks a slashed plant. It is set for an NPC as well, although the
        // NPC gets no harvest.
        EXPECT_EQ(s.swing_hit_mask.test(124), c.slashed) << c.what;
        const auto harvests = region->drain_harvests();
        EXPECT_EQ(harvests.size(), c.harvest ? 1u : 0u) << c.what;
        if (!c.harvest) continue;
        EXPECT_GE(harvests[0].amount, 1);
        int goods = 0;
        for (const InventoryItem& it : *region->find_player_intake_mut(s.state.player_id)) {
            if (it.category == 4 && it.itemDefId >= 0xF032 && it.itemDefId <= 0xF034) goods += it.count;
        }
        const FloraDisturbance& d = harvests[0].flora;
        // The goods in the player's intake must add up to the yield reported with the harvest. A
        // negative yield counts as none: 2 shafts, -1 kindling and 1 herb would mean 3 items.
        EXPECT_EQ(goods, std::max(d.arrow_shafts, 0) + std::max(d.dry_kindling, 0) + std::max(d.botanical_herbs, 0));
    }
}

}  // namespace
}  // namespace tw
