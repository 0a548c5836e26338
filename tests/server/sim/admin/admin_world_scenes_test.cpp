/*
 * Checks the admin scenes that depend on the arena, the sea floor or per-player pet data, along
 * with the two helpers that place a swimmer under a manta. Each scene test starts from a sandbox
 * region, places a player, often adds a bot with message 1, and sends one staging message whose
 * effects on slots, ships, traps, the kraken or the menageries are then read back. Where a scene
 * is meant for one arena or a few variants, the same message is also sent outside those limits and
 * must leave player and bots alone. Expected values that follow from the terrain or the tunnel are
 * recomputed with the shared functions instead of being written out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "server/sim/region_test_support.h"
#include "server/sim/admin/admin_actions.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/ocean_floor.h"

namespace tw {
namespace {

using region_test::admin_msg;
using region_test::make_region;
using region_test::place_player;

size_t bot_count_admin_world_scenes(const ArenaSim& sim) {
    size_t n = 0;
    for (const auto& s : sim.slots)
        if (s.active == 1 && sf::is_ai(s.state)) ++n;
    return n;
}

// The flag has to be on before a staging message is sent, since the scenes do nothing without it.
std::unique_ptr<ArenaSim> sandbox_region() {
    auto sim = make_region();
    sim->local_sandbox = 1;
    return sim;
}

// Apart from id and kind the slot keeps its defaults, so net.state starts at 0 and a primed trap
// is told by its 1. All copies share id 901, so the test can tell them apart only by index.
ArenaSim::TrapSlot trap_of_kind(uint8_t kind) {
    ArenaSim::TrapSlot t;
    t.net.id = 901;
    t.net.kind = kind;
    return t;
}

TEST(AdminWorldScenes, TunnelStandsThePlayerAndPrimesOnlyTripStones) {
    auto sim = sandbox_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(1), 0, false);
    // The kind 2 trap sits between two of kind 6, so a scene that primed by position, or stopped
    // at the first match, would be caught.
    sim->traps = {trap_of_kind(6), trap_of_kind(2), trap_of_kind(6)};
    sim->trap_nets.resize(2);  // the third trap has no image to refresh
    sim->apply_admin(admin_msg(10, 7), 0, false);

    const auto stand = procgen::sample_sub_graveyard_tunnel_at_s(44.1f);
    // Two places on the tunnel matter: the player stands at 44.1 and the stones are primed for
    // 37.9, which is 6.2 further down the same parameter.
    const auto fall = procgen::sample_sub_graveyard_tunnel_at_s(37.9f);
    // The stand is 0.35 off the centre line, against the side axis, and 0.02 above the sampled
    // point.
    const Vec3 want = stand.point - stand.side_axis * 0.35f + Vec3{0, 0.02f, 0};
    EXPECT_NEAR(s.state.pos.x, want.x, 1e-5f);
    EXPECT_NEAR(s.state.pos.y, want.y, 1e-5f);
    EXPECT_NEAR(s.state.pos.z, want.z, 1e-5f);
    // Yaw 0 looks along -z, so forward is (-sin, 0, -cos). Negating both heading components before
    // atan2 gives the yaw that looks along the tunnel.
    EXPECT_NEAR(s.state.yaw, std::atan2(-stand.heading_axis.x, -stand.heading_axis.z), 1e-5f);
    EXPECT_FLOAT_EQ(cf::gait_phase(s.state), 1.65f);
    EXPECT_EQ(s.state.offhand, 4);
    EXPECT_EQ(s.was_grounded, 1);
    // The peak is set to the new height, so the move from y 2 is not left behind as a fall in
    // progress.
    EXPECT_FLOAT_EQ(s.fall_peak_y, s.state.pos.y);
    EXPECT_EQ(bot_count_admin_world_scenes(*sim), 0u);
    EXPECT_EQ(sf::first_rise_stage(s.state), 5);

    for (size_t k : {size_t{0}, size_t{2}}) {
        const ArenaSim::TrapSlot& t = sim->traps[k];
        EXPECT_EQ(t.net.state, 1) << k;
        EXPECT_EQ(t.net.linked, 1) << k;
        EXPECT_FLOAT_EQ(t.net.trap_values[3], 3.4f);
        EXPECT_EQ(t.net.link_pos, fall.point + Vec3(0, 1.4f, 0));
        EXPECT_EQ(t.net.trap_extra, fall.heading_axis * 4.2f);
        EXPECT_FLOAT_EQ(t.drop_time_s, 0.5f);
        EXPECT_FLOAT_EQ(t.spline_pos_m, 37.9f);
        EXPECT_FLOAT_EQ(t.roll_speed_mps, 4.2f);
    }
    EXPECT_EQ(sim->traps[1].net.state, 0) << "only trip stones fall";
    EXPECT_EQ(sim->trap_nets[0], sim->traps[0].net);
    EXPECT_EQ(sim->trap_nets[1], TrapNet{}) << "only a primed trap's image is refreshed";
    // The primed third trap has no entry at index 2. The scene must skip that refresh and neither
    // grow the list nor write past its end.
    EXPECT_EQ(sim->trap_nets.size(), 2u);
}

// The stand and the stone's velocity rely on these axes: a heading of unit length that lies flat,
// and a side axis at right angles to it. A longer heading would scale the 4.2 roll speed.
TEST(AdminWorldScenes, TunnelSampleAxes) {
    const auto t = procgen::sample_sub_graveyard_tunnel_at_s(44.1f);
    EXPECT_NEAR(length(t.heading_axis), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t.heading_axis.y, 0.0f);
    EXPECT_NEAR(dot(t.heading_axis, t.side_axis), 0.0f, 1e-5f);
}

TEST(AdminWorldScenes, WhaleBellyOnlyInsideTheWhale) {
    for (ArenaId a : {ArenaId::GraveyardHub, ArenaId::WhaleBelly}) {
        auto sim = sandbox_region();
        sim->arena = a;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
        sim->apply_admin(admin_msg(1), 0, false);
        // The same message goes to both arenas. In the hub it must be a complete no-op, which is
        // why the untouched position and the aggression flag still at 1 are checked there.
        sim->apply_admin(admin_msg(11, 2), 0, false);
        EXPECT_EQ(bot_count_admin_world_scenes(*sim), 1u) << "the belly keeps its bots";
        if (a != ArenaId::WhaleBelly) {
            EXPECT_EQ(s.state.pos, (Vec3{1, 2, 3}));
            EXPECT_EQ(sim->bots_aggressive, 1);
            continue;
        }
        EXPECT_EQ(s.state.pos, (Vec3{1.65f, 2.42f, 23.2f}));
        EXPECT_EQ(sim->bots_aggressive, 0);
        EXPECT_FLOAT_EQ(sim->whale_belly.elapsed_s, 3.74f);
        EXPECT_EQ(s.state.main_weapon, 18);
        EXPECT_EQ(s.state.offhand, 4);
        EXPECT_EQ(s.has_pre_merchant_build, 1);
        EXPECT_EQ(sf::first_rise_stage(s.state), 5);
    }
}

TEST(AdminWorldScenes, SeaScenesOtherThanTheTwoDoNothing) {
    auto sim = sandbox_region();
    sim->arena = ArenaId::WhaleBelly;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(1), 0, false);
    // The arena is the whale's belly, where variant 2 does work, so it is the variant number and
    // not the arena that stops these three.
    for (uint8_t v : {0, 3, 200}) sim->apply_admin(admin_msg(11, v), 0, false);
    EXPECT_EQ(s.state.pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(bot_count_admin_world_scenes(*sim), 1u);
    EXPECT_EQ(sim->bots_aggressive, 1);
}

TEST(AdminWorldScenes, KrakenAttackWithNoShipsSpawnsBothAndBoardsTheSkiff) {
    auto sim = sandbox_region();
    sim->arena = ArenaId::OpenOcean;
    sim->ships.clear();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(1), 0, false);
    sim->apply_admin(admin_msg(11, 1), 0, false);
    ASSERT_EQ(sim->ships.size(), 2u);
    const ShipState& galley = sim->ships[0].net;
    const ShipState& skiff = sim->ships[1].net;
    EXPECT_EQ(galley.hull_class, 2);
    EXPECT_EQ(galley.pos, (Vec3{-6.8f, 0, 235.5f}));
    EXPECT_EQ(galley.flags, 26);
    EXPECT_EQ(skiff.pos, (Vec3{1.2f, 0, 257.5f}));
    // The skiff has to carry the player's id, not merely lie nearby.
    EXPECT_EQ(skiff.owner_id, s.state.player_id) << "the player's own skiff";
    EXPECT_EQ(skiff.sail_state, 1);
    EXPECT_EQ(s.state.parent_ship_id, skiff.ship_id);
    // With a parent ship set, the position is relative to that ship. The skiff itself lies at z
    // 257.5, so -2.65 only makes sense as a place on its deck.
    EXPECT_EQ(s.state.pos, (Vec3{0.55f, -0.02f, -2.65f}));
    EXPECT_EQ(s.state.main_weapon, 19);
    EXPECT_FLOAT_EQ(s.state.hp, 100.0f);
    // The old bot is gone; the crewmate rides the galley and is held.
    ASSERT_EQ(bot_count_admin_world_scenes(*sim), 1u);
    // Filled by the loop below, which the count of one above makes match exactly once. It is
    // compared later with the id held by tentacle 4.
    uint64_t crew = 0;
    for (const auto& b : sim->slots)
        if (b.active == 1 && sf::is_ai(b.state)) {
            crew = b.state.entity_id;
            EXPECT_STREQ(b.state.name, "Snatched Crewmate");
            EXPECT_EQ(b.state.parent_ship_id, galley.ship_id);
            EXPECT_EQ(b.state.pos, (Vec3{2.4f, 6.3f, 0}));
        }
    const RoamingKrakenSim& k = sim->kraken;
    EXPECT_EQ(k.state, 1);
    EXPECT_EQ(k.staged, 1);
    EXPECT_EQ(k.pos, (Vec3{4.8f, 0, 240}));
    EXPECT_FLOAT_EQ(k.vel.y, 0.48f);
    EXPECT_FLOAT_EQ(k.heading, 0.65f) << "the reset's heading";
    // The arm must hold the very bot spawned on the galley, so the crewmate has to exist before
    // the arm can be given its id.
    EXPECT_EQ(k.tentacles[4].held_id, crew);
    EXPECT_EQ(k.tentacles[4].state, 3);
    EXPECT_EQ(k.tentacles[0].ship_id, galley.ship_id);
    EXPECT_EQ(k.tentacles[3].ship_id, 0u);
    EXPECT_EQ(k.tentacles[6].joints, 4);
    // The cooldown expected for arm 7 is 0.8 + 3.85 = 4.65.
    EXPECT_FLOAT_EQ(k.tentacles[7].cooldown, 0.8f + 0.55f * 7);
    EXPECT_EQ(k.sighted, 1);
    ASSERT_EQ(sim->loose_props.size(), 1u);
    ASSERT_EQ(sim->flotsam.size(), 1u);
    EXPECT_EQ(sim->flotsam[0].net.pos, (Vec3{1.8f, 0, 246.5f}));
    EXPECT_EQ(sim->flotsam[0].net.variant, 10);
}

TEST(AdminWorldScenes, KrakenAttackKeepsTheFirstGalleyAndSkiffAndMovesTheRest) {
    auto sim = sandbox_region();
    sim->ships.clear();
    place_player(*sim, 0, Vec3{1, 2, 3});
    // The order is skiff, skiff, galley. With the galley last, the scene has to choose ships by
    // hull class and cannot rely on the order in which it would spawn them itself.
    sim->spawn_ship_of_class(0, Vec3{-500, 0, 10}, 0.3f, ShipHullClass::OarSkiff, "Far skiff");
    sim->spawn_ship_of_class(0, Vec3{5, 0, 5}, 0.4f, ShipHullClass::OarSkiff, "Second skiff");
    sim->spawn_ship_of_class(0, Vec3{9, 0, 9}, 0.5f, ShipHullClass::ArgonautGalley, "Galley");
    sim->apply_admin(admin_msg(11, 1), 0, false);
    ASSERT_EQ(sim->ships.size(), 3u) << "nothing spawned";
    EXPECT_EQ(sim->ships[0].net.pos, (Vec3{1.2f, 0, 257.5f})) << "the first skiff, wherever it was";
    // A ship the scene has no part for is moved far away and not deleted, so the count stays at
    // three.
    EXPECT_EQ(sim->ships[1].net.pos, (Vec3{-480.0f, 0, 480.0f}));
    EXPECT_FLOAT_EQ(sim->ships[1].net.yaw, 0.4f) << "heading kept";
    EXPECT_EQ(sim->ships[2].net.pos, (Vec3{-6.8f, 0, 235.5f}));
}

TEST(AdminWorldScenes, GiantsDirectionAndHeight) {
    // Same spot: the fixed direction.
    EXPECT_EQ(giants_swim_direction({5, -5, 5}, {5.005f, -9, 5.005f}), (Vec3{0.65f, 0, 0.76f}));
    // Only the horizontal offset counts: (3, 4) has length 5, giving 0.6 and 0.8, and the height
    // difference of 7 is ignored. In the case above, the offset is about 0.007, too short to give
    // a direction.
    const Vec3 d = giants_swim_direction({0, 0, 0}, {3, 7, 4});
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    EXPECT_FLOAT_EQ(d.z, 0.8f);
    // The height is the manta's less 1.65, capped at -4.2, then raised to at least 2.2 above the
    // floor. In the first case -3.65 is capped to -4.2. In the second the floor limit of -2.8 wins
    // even over the cap. In the third -9.65 meets both limits and stays.
    struct Case { float manta_y, floor_y, want; };
    for (const Case& c : std::initializer_list<Case>{
             {-2.0f, -20.0f, -4.2f},   // deep water: no higher than -4.2
             {-2.0f, -5.0f, -2.8f},    // floor + 2.2 lies above manta - 1.65
             {-8.0f, -20.0f, -9.65f},  // manta low: 1.65 m under it
         }) {
        EXPECT_FLOAT_EQ(giants_swim_height(c.manta_y, c.floor_y), c.want) << c.manta_y << " " << c.floor_y;
    }
}

TEST(AdminWorldScenes, SwimWithTheGiants) {
    auto sim = sandbox_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(13, 2), 0, false);
    EXPECT_EQ(cf::stance_flags(s.state), 16);
    EXPECT_EQ(cf::status_flags(s.state), 0);
    // The swimmer is placed in open water, so the grounded memory must be off, and the fall peak
    // below starts at the new height instead of the old y of 2.
    EXPECT_EQ(s.was_grounded, 0);
    EXPECT_FLOAT_EQ(s.fall_peak_y, s.state.pos.y);
    EXPECT_EQ(s.state.main_weapon, 16);
    // The heading depends on where the giants are, so only the horizontal speed is fixed, apart
    // from the vertical 0.55.
    EXPECT_NEAR(std::hypot(s.state.vel.x, s.state.vel.z), 2.8f, 1e-4f);
    EXPECT_FLOAT_EQ(s.state.vel.y, 0.55f);
    // A loose bound, since the exact depth depends on the manta and on the floor beneath it.
    EXPECT_LE(s.state.pos.y, -2.0f);
    EXPECT_FLOAT_EQ(cf::gait_phase(s.state), 3.45f);
}

TEST(AdminWorldScenes, SeabedDuelOnTheFloorWithTwoTetheredFoes) {
    auto sim = sandbox_region();
    sim->arena = ArenaId::OpenOcean;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(1), 0, false);
    sim->apply_admin(admin_msg(13, 1), 0, false);
    // The expected height comes from the same floor function with the region's own seed, so the
    // check holds whatever seed make_region picks.
    const float floor = ocean_bathymetry_height(ArenaId::OpenOcean, IslandBiome::HomeFjord, sim->procgen_desc.seed,
                                                8.2f, 126.8f, -10.0f, nullptr, nullptr);
    EXPECT_EQ(s.state.pos, (Vec3{8.2f, floor, 126.8f}));
    EXPECT_EQ(s.state.vel, (Vec3{1.1f, 0, 1.55f}));
    EXPECT_EQ(cf::stance_flags(s.state), 32);
    EXPECT_FLOAT_EQ(s.fall_peak_y, floor);
    // One bot was there before. The scene removes it and adds two, so a missing clear would show
    // as 3.
    ASSERT_EQ(bot_count_admin_world_scenes(*sim), 2u) << "the old bot gone, two foes";
    int seen = 0;
    for (const auto& b : sim->slots) {
        if (b.active != 1 || !sf::is_ai(b.state)) continue;
        ++seen;
        EXPECT_EQ(b.fixed_respawn, 1);
        EXPECT_FLOAT_EQ(b.leash_radius, 6.0f);
        // The respawn point is the foe's own starting place, so a foe that dies comes back to the
        // duel and not to some other spawn point.
        EXPECT_EQ(b.fixed_respawn_pos, b.state.pos);
        EXPECT_EQ(b.state.vel, (Vec3{1.05f, 0, 1.48f}));
        EXPECT_EQ(cf::stance_flags(b.state), 32);
        EXPECT_EQ(cf::status_flags(b.state), 129);
        // The foes are told apart by name, because the slots they land in are not part of the
        // check. The bosun is turned 0.08 to one side of the player's yaw and the other foe 0.06
        // to the opposite side.
        const bool bosun = std::string(b.state.name) == "Cursed Bosun";
        EXPECT_EQ(b.state.main_weapon, bosun ? 18 : 0);
        EXPECT_NEAR(b.state.yaw, s.state.yaw + (bosun ? -0.08f : 0.06f), 1e-5f);
    }
    EXPECT_EQ(seen, 2);
}

TEST(AdminWorldScenes, MenagerieKeyRoamersAndIntake) {
    for (uint64_t pid : {uint64_t{0}, uint64_t{1}, uint64_t{77}}) {
        auto sim = sandbox_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 3, Vec3{1, 2, 3});
        // The id is overwritten after placement and the message is sent under the same id, so the
        // player in slot 3 is found by id and not by slot.
        s.state.player_id = pid;
        s.grapple_toggle_request = 1;
        // Ids 0 and 1 share key 1, while higher ids are their own key: 77 stays 77. No entry is
        // expected under key 0.
        const uint64_t key = pid < 2 ? 1 : pid;
        GroundPetRoamerNet mine;
        mine.owner_id = key;
        mine.heading = 9.0f;
        GroundPetRoamerNet other;
        other.owner_id = 555;
        // The list starts with a stranger's roamer, and the player's own carry a stale heading of
        // 9. Neither may survive the scene: three entries with fresh poses are expected, or none
        // for player 0.
        sim->pet_roamers = {mine, other, mine, mine};
        sim->apply_admin(admin_msg(12, 2), pid, false);
        ASSERT_EQ(sim->menageries.count(key), 1u) << pid;
        const PlayerPetMenagerieState& m = sim->menageries.at(key);
        // Both sides are masked, because the perch byte can hold bits outside the species part.
        EXPECT_EQ(m.perches[1].first & kPerchSpeciesMask, 0x0C & kPerchSpeciesMask);
        EXPECT_EQ(m.ground_roamers, (std::vector<PetSpecies>{3, 3, 2}));
        EXPECT_EQ(m.prime_spirit_until_s, 4102444800);
        EXPECT_EQ(m.sealed_feed_tins, 6);
        // The slot shows the perches of its own player's entry: player 0 has none.
        EXPECT_EQ(s.state.companion_bytes[0], pid == 0 ? kPerchEmpty : 0x09) << pid;
        EXPECT_EQ(s.state.companion_bytes[1], pid == 0 ? 0 : 0x11) << pid;
        EXPECT_EQ(s.grapple_toggle_request, 1) << "the menagerie keeps a pending toggle";
        EXPECT_EQ(s.state.pos, (Vec3{-14.8f, 0.8f, 55.6f}));
        EXPECT_EQ(s.state.bone_armor[9], 3);
        EXPECT_EQ(s.state.bone_armor[1], 0);
        // One bit per worn piece: bits 9 and 11 give 512 + 2048 = 2560. Bit 9 agrees with the
        // nonzero bone_armor[9] above, and bit 1 is clear like bone_armor[1].
        EXPECT_EQ(s.state.worn_armor, (1u << 9) | (1u << 11));
        EXPECT_EQ(s.intake[0], (InventoryItem{5, 0, 0, 1, 61521, 0}));
        // The second and fifth fields rise with the slot: slot 0 has 0 and 61521, slot 5 has 5 and
        // 61526.
        EXPECT_EQ(s.intake[5], (InventoryItem{5, 5, 0, 1, 61526, 0}));
        EXPECT_EQ(s.intake[7], (InventoryItem{4, 15, 0, 6, 61500, 0}));
        const float yaw = 0.25f;
        const Vec3 f{-std::sin(yaw), 0, -std::cos(yaw)};
        // This axis points to the player's left: at yaw 0, forward is (0, 0, -1) and side is (-1,
        // 0, 0). The first and third companions therefore stand on the left, at 0.78 and 1.24, and
        // the second on the right.
        const Vec3 side{-std::cos(yaw), 0, std::sin(yaw)};
        // The pet step rebuilt the list: the key's three companions follow the
        // player whose id is the key (nobody for player 0), posed by the scene.
        const auto& r = sim->pet_roamers;
        // Player 0's companions are stored under key 1, and no player here has id 1, so the
        // rebuild finds nobody for them to follow.
        if (pid == 0) {
            EXPECT_TRUE(r.empty());
            continue;
        }
        ASSERT_EQ(r.size(), 3u);
        EXPECT_NEAR(length(r[0].position - (s.state.pos + f * 0.24f + side * 0.78f)), 0.0f, 1e-5f);
        EXPECT_NEAR(length(r[1].position - (s.state.pos + f * 0.22f - side * 0.78f)), 0.0f, 1e-5f);
        EXPECT_NEAR(length(r[2].position - (s.state.pos + f * 0.34f + side * 1.24f)), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(r[1].heading, yaw - 0.28f);
        EXPECT_EQ(r[1].pet_state, 3);
    }
}

TEST(AdminWorldScenes, MenagerieRingVariant) {
    auto sim = sandbox_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    // Planted before the message so that an overwrite or a clear of the intake would show.
    s.intake[0] = InventoryItem{1, 2, 0, 1, 0, 0};
    sim->apply_admin(admin_msg(12, 1), 0, false);
    EXPECT_EQ(s.state.pos, (Vec3{12.4f, 9.5f, 0.4f}));
    EXPECT_EQ(s.state.main_weapon, 3);
    EXPECT_EQ(s.intake[0], (InventoryItem{1, 2, 0, 1, 0, 0})) << "only the second variant fills the intake";
    EXPECT_EQ(sim->pet_roamers.size(), 3u) << "the scene's three companions follow at once";
}

TEST(AdminActions, StarterFamiliarGrant) {
    auto sim = sandbox_region();
    sim->apply_admin(admin_msg(14, 1), 0, false);
    // With no player to give it to, the grant must not leave an empty entry behind.
    EXPECT_TRUE(sim->menageries.empty()) << "nobody in the region";
    // Empties the queue, so the single event expected further down can only come from the second
    // message.
    sim->drain_events();
    ArenaSim::CombatantSlot& s = place_player(*sim, 2, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(14, 1), 0, false);
    const uint64_t key = s.state.player_id;
    ASSERT_EQ(sim->menageries.count(key), 1u);
    int mice = 0;
    // Counts over all sockets, so the test does not depend on which perch the mouse gets and would
    // notice it being granted twice.
    for (int k = 0; k < kPetPerchSocketCount; ++k)
        if (sim->menageries.at(key).perches[static_cast<size_t>(k)].first == 9) ++mice;
    EXPECT_EQ(mice, 1) << "variant 1 grants the Crypt Mouse";
    auto ev = sim->drain_events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, CombatEventKind::FamiliarGreeted);
    EXPECT_EQ(ev[0].detail, 1);
    sim->local_sandbox = 0;
    // The grant is called directly with the sandbox flag off and still succeeds, so the function
    // itself does not depend on that flag.
    EXPECT_TRUE(sim->grant_player_starter_familiar(key, 2, true)) << "another species gives a Tomb Spider";
    EXPECT_EQ(sim->menageries.at(key).perches[1].first, 8);
}

}  // namespace
}  // namespace tw
