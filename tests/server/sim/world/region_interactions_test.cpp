#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <vector>

#include "server/sim/loadout/worn_items.h"
#include "server/sim/region_test_support.h"
#include "shared/character/weapons.h"
#include "shared/scene/arena_stations.h"

namespace tw {
namespace {

using region_test::kQuietHubSpot;
using region_test::make_region;
using region_test::place_player;

ArenaSim::CombatantSlot& press(ArenaSim& sim, int slot, const Vec3& at) {
    ArenaSim::CombatantSlot& s = place_player(sim, slot, at);
    s.interact_pressed = 1;
    return s;
}

// A plain player's press away from every station: the mount handler finds no
// steed, the timber interaction offers the turn-in first, and the bucket's
// refill and the flora harvest find nothing here; the fallback clears it.
TEST(InteractPress, NobodyTakesItSoTheFallbackClearsIt) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
    sim->step();
    EXPECT_EQ(s.interact_pressed, 0);
}

// A climber who presses interact lets go of the boss it climbs.
TEST(InteractPress, AClimberLetsGoOfTheBoss) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
    sf::climbed_boss_id(s.state) = 4242;
    sf::climb_zone(s.state) = 2;
    sf::climb_progress(s.state) = 0.5f;
    sim->press_hub_teleports_and_ropes();
    EXPECT_EQ(sf::climbed_boss_id(s.state), 0u);
    EXPECT_EQ(sf::climb_zone(s.state), 0);
    EXPECT_EQ(sf::climb_progress(s.state), 0.0f);
}

TEST(InteractPress, ConditionalHandlersJoinInTheirPlace) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
    s.resource_counts.timber = 3;                               // turn-in is offered
    cf::status_flags(s.state) |= cf::kStatusEmptyHanded; // the loose bone club too
    s.state.attached_rope_id = 4;                        // and letting go of the rope
    sim->action_ropes.push_back(ActionRopeNet{});        // (the rope exists, or the tick lets it go)
    sim->action_ropes.back().id = 4;
    sim->action_ropes.back().kind = 4;                   // a swing rope: any other kind is let go
    sim->step();
    // Away from a station the turn-in refuses and letting go takes the press.
    EXPECT_EQ(s.interact_pressed, 0);
    EXPECT_EQ(s.state.attached_rope_id, 0u);
    EXPECT_EQ(s.resource_counts.timber, 3);
}

TEST(InteractPress, BotsAndTheFallenAreClearedWithoutAnOffer) {
    struct Case {
        const char* name;
        uint8_t flags;
        CombatPhase phase;
    };
    for (const Case& c : {Case{"bot", 0x81, CombatPhase::Ready}, Case{"dead", 1, CombatPhase::Shattered},
                          Case{"rising", 1, CombatPhase::RisingFromGrave}, Case{"downed", 1, CombatPhase::Downed},
                          Case{"reviving", 1, CombatPhase::Reassembling}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
        cf::status_flags(s.state) = c.flags;
        s.state.phase = c.phase;
        sim->step();
        EXPECT_EQ(s.interact_pressed, 0);
    }
}

// A disarmed combatant's press takes up a loose bone as a club, a bot's as
// much as a player's (the bot presses interact for it when disarmed); one
// that has fallen takes nothing.
TEST(InteractPress, ADisarmedBotsPressTakesUpABoneClub) {
    struct Case {
        const char* name;
        uint8_t flags;
        CombatPhase phase;
        bool takes;
    };
    constexpr uint8_t kDisarmed = cf::kStatusGrounded | cf::kStatusEmptyHanded;
    for (const Case& c : {Case{"bot", static_cast<uint8_t>(kDisarmed | cf::kStatusBot), CombatPhase::Ready, true},
                          Case{"player", kDisarmed, CombatPhase::Ready, true},
                          Case{"downed bot", static_cast<uint8_t>(kDisarmed | cf::kStatusBot), CombatPhase::Downed,
                               false}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
        cf::status_flags(s.state) = c.flags;
        s.state.phase = c.phase;
        ASSERT_NE(sim->spawn_prop(kPropSeveredLimb, Transform{kQuietHubSpot + Vec3{1.0f, 0.0f, 0.0f}, Quat{}},
                                  Vec3{0.05f, 0.05f, 0.05f}, Vec3{}, Vec3{}, 0, 0, 0, 8, 0, 0, 0),
                  0u);
        sim->press_graft_and_bone_club();
        EXPECT_EQ(s.state.main_weapon == kWeaponLooseBoneClub, c.takes);
        EXPECT_EQ(s.interact_pressed, c.takes ? 0 : 1);
        EXPECT_EQ(sim->loose_props.empty(), c.takes);
    }
}

TEST(InteractPress, ColosseumControlTakesThePressBeforeAMount) {
    auto sim = make_region();
    const Vec3 winch{68.0f, 6.4f, 40.2f};
    ArenaSim::CombatantSlot& s = press(*sim, 0, winch);
    sim->step();
    EXPECT_EQ(s.interact_pressed, 0);
    // Closing it with the colosseum dry sounds the war-horn for 2 s.
    ASSERT_EQ(sim->events.size(), 2u);
    EXPECT_EQ(sim->events[0].kind, CombatEventKind::SluiceWinch);
    EXPECT_EQ(sim->events[0].value, 2.0f);
    EXPECT_EQ(sim->events[1].kind, CombatEventKind::WorldImpact);
    EXPECT_EQ(sim->events[1].detail, 0xF1);
    EXPECT_EQ(sim->events[1].text, "Sluice Closed - Flooding Colosseum!");
    EXPECT_EQ(sim->colosseum.sluice_closed, 1);
    EXPECT_EQ(sim->colosseum.horn_s, 2.0f);
    EXPECT_EQ(sim->colosseum.horn_byte, 255);

    // Opening it again silences the horn.
    sim->drain_events();
    s.interact_pressed = 1;
    sim->step();
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(sim->events[0].detail, 0xF0);
    EXPECT_EQ(sim->events[0].text, "Sluice Opened - Draining Colosseum!");
    EXPECT_EQ(sim->colosseum.horn_byte, 0);

    // A rider at the same spot offers the press to the mount first: it gets off.
    sim->drain_events();
    // A real rider: the steed names it back, so the mounted step keeps it on.
    SkeletalMountNet* steed = sim->find_mount_mut(900001);
    ASSERT_NE(steed, nullptr);
    steed->rider_id = s.state.entity_id;
    s.state.mount_id = 900001;
    s.interact_pressed = 1;
    sim->step();
    EXPECT_EQ(s.interact_pressed, 0);
    EXPECT_EQ(s.state.mount_id, 0u);
    EXPECT_EQ(steed->rider_id, 0u);
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(sim->events[0].kind, CombatEventKind::MountToggle);
    EXPECT_EQ(sim->events[0].detail, 0);
}

TEST(InteractPress, TourneyRackCyclesItsThreeWeapons) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kMidHillTourneyRackPos);
    s.state.hp = 40.0f;
    s.state.missing_bones = 0x30;
    for (WeaponKind want : {10, 11, 12, 10}) {
        s.interact_pressed = 1;
        sim->step();
        EXPECT_EQ(s.state.main_weapon, want);
        EXPECT_EQ(s.state.offhand, want == 10 ? 1 : 0);
        ASSERT_EQ(sim->events.size(), 1u);
        EXPECT_EQ(sim->events[0].kind, CombatEventKind::EquipDone);
        EXPECT_EQ(sim->events[0].detail, want);
        EXPECT_EQ(sim->events[0].text, weapon_row(want).name);
        sim->drain_events();
    }
    EXPECT_EQ(s.state.martial_driver, 1);
    EXPECT_EQ(s.state.custom_class, 1);
    EXPECT_EQ(s.state.hp, 100.0f);
    EXPECT_EQ(s.state.missing_bones, 0);
    EXPECT_EQ(s.has_pre_merchant_build, 1);
    EXPECT_EQ(s.wears_owned_gear, 0);
}

// A player who borrows a test weapon at either rack gets its own kit back as
// it was: the arrows left in the quiver (not the count saved at the last
// change of weapon) and the seeded bow itself, not the plain bow of its kind.
TEST(InteractPress, ARackKeepsThePlayersOwnArrowsAndSeededBowAside) {
    struct Case {
        const char* name;
        Vec3 at;
    };
    for (const Case& c : {Case{"tourney rack", kMidHillTourneyRackPos},
                          Case{"lance rack", Vec3{46.5f, 6.4f, 51.2f}}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = press(*sim, 0, c.at);
        CombatantState& st = s.state;
        constexpr WeaponKind kOwnBow = 13;
        cf::custom_loadout(st) = 1;
        cf::weapon(st) = kOwnBow;
        st.ranged_quiver_count = 5;  // shot down from the full quiver
        st.ranged_spare_bundles = 2;
        sim->save_slot_base_build(0);
        s.worn_ids[kWornMainWeapon] = WornItemId{1, kOwnBow, 0xF123, 77};

        sim->press_tourney_rack_and_banner();
        sim->press_colosseum_controls();
        ASSERT_EQ(s.interact_pressed, 0);
        ASSERT_NE(cf::weapon(st), kOwnBow);

        sim->restore_slot_from_pre_merchant(0);
        EXPECT_EQ(cf::weapon(st), kOwnBow);
        EXPECT_EQ(st.ranged_quiver_count, 5);
        EXPECT_EQ(st.ranged_spare_bundles & 0x7F, 2);
        EXPECT_EQ(s.worn_ids[kWornMainWeapon].def, 0xF123);
        EXPECT_EQ(s.worn_ids[kWornMainWeapon].seed, 77);
    }
}

TEST(InteractPress, TourneyBannerFlipsTheRingLaw) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kMidHillTourneyBannerPos);
    for (uint8_t want : {1, 0}) {
        s.interact_pressed = 1;
        sim->step();
        EXPECT_EQ(sim->pure_tourney_law, want);
        ASSERT_EQ(sim->events.size(), 1u);
        EXPECT_EQ(sim->events[0].kind, CombatEventKind::RingLawToggled);
        EXPECT_EQ(sim->events[0].actor_id, s.state.player_id) << "the player who struck the banner";
        EXPECT_EQ(sim->events[0].detail, want);
        EXPECT_EQ(sim->events[0].text,
                  want == 1 ? "Pure Tourney Rera (Melee Only)" : "Open Crossroads (All Martial Arts)");
        sim->drain_events();
    }
}

TEST(InteractPress, AnIslandInnServesAsABench) {
    struct Case {
        const char* name;
        float dx;         // from the inn's centre
        bool active;
        bool seated;
    };
    const Case cases[] = {
        {"beside the inn", 3.0f, true, true},
        {"at the reach", 3.75f, true, true},
        {"out of reach", 3.85f, true, false},
        {"island not active", 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->arena = ArenaId::PersonalIsland;
        sim->personal_island.active = c.active ? 1 : 0;
        IslandBuildingNet inn;
        inn.id = 130;  // bench seat 120 + 130 % 64 = 122
        inn.kind = static_cast<uint8_t>(IslandBuildingKind::TavernInn);
        inn.construction_stage = 1;
        inn.position = Vec3{40.0f, 2.0f, 40.0f};
        sim->personal_island.buildings.push_back(inn);
        const Vec3 at = inn.position + Vec3{c.dx, 0.0f, 0.0f};
        ArenaSim::CombatantSlot& a = press(*sim, 0, at);
        ArenaSim::CombatantSlot& b = press(*sim, 1, at);  // the bench has room for both
        a.state.vel = Vec3{0.0f, -1.0f, 0.0f};
        sim->press_war_room_and_seats();
        for (ArenaSim::CombatantSlot* s : {&a, &b}) {
            EXPECT_EQ(s->state.appearance_a, c.seated ? 122 : 0);
            EXPECT_EQ(s->interact_pressed, c.seated ? 0 : 1);
            EXPECT_EQ(s->state.pos, at) << "a bench does not move its sitter";
        }
        if (c.seated) { EXPECT_EQ(a.state.vel, Vec3{}); }
        if (!c.seated) continue;

        // The next press stands the sitter up in front of where it sat.
        a.interact_pressed = 1;
        sim->press_war_room_and_seats();
        EXPECT_EQ(a.state.appearance_a, 0);
        EXPECT_EQ(a.interact_pressed, 0);
        EXPECT_NEAR(a.state.pos.x, at.x - 0.34f * std::sin(inn.yaw), 1e-5f);
        EXPECT_NEAR(a.state.pos.z, at.z - 0.34f * std::cos(inn.yaw), 1e-5f);
    }
}

TEST(InteractPress, TavernSeats) {
    const WorldTavernSeatDef& seat1 = kWorldTavernSeats[0];
    const WorldTavernSeatDef& seat2 = kWorldTavernSeats[1];
    {
        SCOPED_TRACE("a seated player stands up against the seat's facing");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = press(*sim, 0, seat2.position);
        s.state.appearance_a = seat2.seat_id;
        sim->step();
        EXPECT_EQ(s.state.appearance_a, 0);
        EXPECT_EQ(s.interact_pressed, 0);
        EXPECT_NEAR(s.state.pos.x, seat2.position.x - 0.34f * std::sin(seat2.yaw), 1e-5f);
        EXPECT_NEAR(s.state.pos.z, seat2.position.z - 0.34f * std::cos(seat2.yaw), 1e-5f);
    }
    {
        SCOPED_TRACE("a seat that no longer exists: cleared, not moved");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
        s.state.appearance_a = 121;  // an island bench
        sim->step();
        EXPECT_EQ(s.state.appearance_a, 0);
        EXPECT_EQ(s.interact_pressed, 0);
        EXPECT_EQ(s.state.pos.x, kQuietHubSpot.x);
    }
    {
        SCOPED_TRACE("an idle player near a free seat sits");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = press(*sim, 0, seat1.position + Vec3{0.5f, 0.0f, 0.0f});
        s.state.vel = Vec3{1.0f, 0.0f, 0.0f};
        sim->step();
        EXPECT_EQ(s.state.appearance_a, seat1.seat_id);
        EXPECT_EQ(s.state.pos, seat1.position);
        EXPECT_EQ(s.state.yaw, seat1.yaw);
        EXPECT_EQ(s.state.vel, Vec3{});
    }
    {
        SCOPED_TRACE("a seat someone holds is not free: the press goes on");
        auto sim = make_region();
        ArenaSim::CombatantSlot& sitter = place_player(*sim, 1, seat1.position);
        sitter.state.appearance_a = seat1.seat_id;
        ArenaSim::CombatantSlot& s = press(*sim, 0, seat1.position + Vec3{0.3f, 0.0f, -0.3f});
        sim->step();
        EXPECT_EQ(s.state.appearance_a, 0);
        EXPECT_EQ(s.interact_pressed, 0);  // the fallback took the press
    }
    {
        SCOPED_TRACE("between two chairs, a friend in the nearer: the free one");
        auto sim = make_region();
        ArenaSim::CombatantSlot& sitter = place_player(*sim, 1, seat1.position);
        sitter.state.appearance_a = seat1.seat_id;
        // 0.9 m from the held chair, 1.1 m from the free one across the table.
        ArenaSim::CombatantSlot& s = press(*sim, 0, seat1.position + Vec3{0.0f, 0.0f, 0.9f});
        sim->step();
        EXPECT_EQ(s.state.appearance_a, seat2.seat_id);
        EXPECT_EQ(s.state.pos, seat2.position);
        EXPECT_EQ(s.state.yaw, seat2.yaw);
        EXPECT_EQ(sitter.state.appearance_a, seat1.seat_id);
    }
}

TEST(InteractPress, ResourceNodeReachAndCooldown) {
    struct Case {
        const char* name;
        Vec3 offset;  // player minus node
        float remaining_s;
        bool taken;
    };
    const Case cases[] = {
        {"on the node", {0.0f, 0.0f, 0.0f}, 0.0f, true},
        {"3 m away in plan", {3.0f, 0.0f, 0.0f}, 0.0f, true},
        {"just past 3 m", {2.2f, 0.0f, 2.1f}, 0.0f, false},
        {"2.4 m above", {0.0f, 2.4f, 0.0f}, 0.0f, true},
        {"2.5 m below", {0.0f, -2.5f, 0.0f}, 0.0f, false},
        {"cooling down", {0.0f, 0.0f, 0.0f}, 1.0f, false},
        {"cooldown ends this tick", {0.0f, 0.0f, 0.0f}, kRegionDt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        // The player stands on the floor (or above it: the tick's mover keeps
        // nobody below it); the node lies at the player minus the offset.
        const float floor = sim->eval_support_floor_y(kQuietHubSpot.x, 80.0f, kQuietHubSpot.z);
        const Vec3 player_pos{kQuietHubSpot.x, floor + std::max(c.offset.y, 0.0f), kQuietHubSpot.z};
        const Vec3 node_pos = player_pos - c.offset;
        sim->island_nodes = {ResourceNodeNet{40, kNodeKindTimberGrove, node_pos, c.remaining_s}};
        ArenaSim::CombatantSlot& s = press(*sim, 0, player_pos);
        sim->step();
        EXPECT_EQ(s.resource_counts.timber, c.taken ? 3 : 0);
        EXPECT_EQ(sim->harvests.size(), c.taken ? 1u : 0u);
        if (!c.taken) continue;
        EXPECT_EQ(sim->island_nodes[0].remaining, 45.0f);
        EXPECT_EQ(sim->harvests[0].amount, 3);
        EXPECT_EQ(sim->harvests[0].player_id, s.state.player_id);
        ASSERT_EQ(sim->events.size(), 1u);
        EXPECT_EQ(sim->events[0].kind, CombatEventKind::Harvest);
        EXPECT_EQ(sim->events[0].detail, kNodeKindTimberGrove);
        EXPECT_EQ(sim->events[0].value, 3.0f);
        EXPECT_EQ(sim->events[0].pos, node_pos);
        // The press went to the node: nothing after it was offered.
    }
}

TEST(InteractPress, NearestNodeWinsTheLaterOnATie) {
    auto sim = make_region();
    const Vec3 p = kQuietHubSpot;
    sim->island_nodes = {
        ResourceNodeNet{1, kNodeKindTimberGrove, p + Vec3{1.0f, 0.0f, 0.0f}, 0.0f},
        ResourceNodeNet{2, kNodeKindCutStone, p + Vec3{-1.0f, 0.0f, 0.0f}, 0.0f},
        ResourceNodeNet{3, kNodeKindTimberGrove, p + Vec3{2.0f, 0.0f, 0.0f}, 0.0f},
    };
    ArenaSim::CombatantSlot& s = press(*sim, 0, p);
    sim->step();
    EXPECT_EQ(s.resource_counts.stone, 3);
    EXPECT_EQ(s.resource_counts.timber, 0);
    EXPECT_EQ(sim->island_nodes[1].remaining, 45.0f);
    EXPECT_EQ(sim->island_nodes[0].remaining, 0.0f);
}

TEST(InteractPress, CarriedResourcesStopAtNinetyNine) {
    auto sim = make_region();
    sim->island_nodes = {ResourceNodeNet{1, kNodeKindIronVein, kQuietHubSpot, 0.0f}};
    ArenaSim::CombatantSlot& s = press(*sim, 0, kQuietHubSpot);
    s.resource_counts.ore = 98;
    sim->step();
    EXPECT_EQ(s.resource_counts.ore, 99);
    EXPECT_EQ(sim->harvests.at(0).amount, 2);
}

// On a living island each blow on the iron vein takes one unit from the
// starter mine; the blow that takes the last breaks the mine open once (the
// vein then waits a day), and later blows take nothing more from it.
TEST(InteractPress, TheLastUnitOfTheStarterMineBreaksItOnce) {
    auto sim = make_region();
    sim->personal_island.active = 1;
    sim->personal_island.starter_mine_iron = 2;
    sim->island_nodes = {ResourceNodeNet{1, kNodeKindIronVein, kQuietHubSpot, 0.0f}};
    struct Blow { uint16_t iron_left; uint32_t mined; float wait_s; size_t breaches; };
    const Blow blows[] = {{1, 2, 0.25f, 0}, {0, 4, 86400.0f, 1}, {0, 4, -1.0f, 0}};  // -1: not asked
    for (const Blow& b : blows) {
        SCOPED_TRACE(b.mined);
        sim->island_nodes[0].remaining = 0.0f;
        press(*sim, 0, kQuietHubSpot);
        sim->step();
        EXPECT_EQ(sim->personal_island.starter_mine_iron, b.iron_left);
        EXPECT_EQ(sim->island_mined_ore, b.mined);
        if (b.wait_s >= 0.0f) EXPECT_EQ(sim->island_nodes[0].remaining, b.wait_s);
        EXPECT_EQ(sim->drain_starter_mine_breaches().size(), b.breaches);
    }
}

TEST(InteractPress, OnlyTheFirstPlayerClaimsTheTomb) {
    auto sim = make_region();
    sim->sealed_tomb_a = "tomb";
    sim->sealed_tomb_b = "relic";
    // The tomb of a fixed arena other than the biome islands lies on the
    // floor at (0, 0, -8.35); the players stand on the floor there.
    sim->arena = ArenaId::EmptyCryptCell;
    const Vec3 tomb{0.0f, sim->eval_support_floor_y(0.0f, 1.0f, -8.35f), -8.35f};
    ASSERT_LE(std::fabs(tomb.y), 2.0f);
    ArenaSim::CombatantSlot& first = press(*sim, 2, tomb);
    ArenaSim::CombatantSlot& second = press(*sim, 5, tomb + Vec3{1.0f, 0.0f, 0.0f});
    first.tomb_eligible = 1;
    second.tomb_eligible = 1;
    sim->step();
    EXPECT_EQ(sim->sealed_tomb_claimed, 1);
    ASSERT_EQ(sim->tomb_claims.size(), 1u);
    EXPECT_EQ(sim->tomb_claims[0].player_id, first.state.player_id);
    EXPECT_EQ(sim->tomb_claims[0].b, "relic");
    EXPECT_EQ(second.interact_pressed, 0) << "the second went on to the fallback";
    // A second claim fails, even by another eligible player.
    EXPECT_FALSE(sim->claim_sealed_tomb(second.state.player_id));
}

TEST(InteractPress, HelpingADownedAllyRecordsTheReviver) {
    auto sim = make_region();
    // On the ground: a downed body settles onto the floor under it.
    const Vec3 spot{kQuietHubSpot.x, sim->eval_support_floor_y(kQuietHubSpot.x, kQuietHubSpot.y, kQuietHubSpot.z),
                    kQuietHubSpot.z};
    ArenaSim::CombatantSlot& helper = press(*sim, 0, spot);
    helper.state.team = 3;
    ArenaSim::CombatantSlot& ally = place_player(*sim, 1, spot + Vec3{2.0f, 0.0f, 0.0f});
    ally.state.team = 3;
    ally.state.phase = CombatPhase::Downed;
    ArenaSim::CombatantSlot& foe = place_player(*sim, 2, spot + Vec3{0.5f, 0.0f, 0.0f});
    foe.state.team = 4;
    foe.state.phase = CombatPhase::Downed;
    foe.state.player_id = 0;  // a hostile bot: on the south graveyard ground it may be fought
    cf::status_flags(foe.state) = static_cast<uint8_t>(cf::status_flags(foe.state) | cf::kStatusBot);
    sim->step();
    EXPECT_EQ(ally.reviver_id, helper.state.entity_id);
    EXPECT_EQ(foe.reviver_id, 0u);
    EXPECT_EQ(helper.interact_pressed, 0);
}

}  // namespace
}  // namespace tw
