// The viewer snapshot: ordering, caps, the flora cadence, the barred gates
// and the fortress flags.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/ecology/living_flora.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kOrigin{0.0f, 0.0f, 0.0f};

TEST(ViewerSnapshot, ViewerFirstThenEngagedBeforeNearThenSlotOrder) {
    auto sim = make_region();
    // Viewer in slot 50; 95 others.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& s = place_player(*sim, i, Vec3{200.0f + static_cast<float>(i), 0.0f, 0.0f});
        s.state.team = 0;
    }
    ArenaSim::CombatantSlot& viewer = sim->slots[50];
    viewer.state.pos = kOrigin;
    viewer.state.team = 3;
    // An ally 80 m away and an unengaged enemy 2 m away.
    sim->slots[10].state.pos = Vec3{80.0f, 0.0f, 0.0f};
    sim->slots[10].state.team = 3;
    sim->slots[20].state.pos = Vec3{2.0f, 0.0f, 0.0f};
    // Two enemies at equal distance: slot order.
    sim->slots[30].state.pos = Vec3{0.0f, 0.0f, 5.0f};
    sim->slots[31].state.pos = Vec3{0.0f, 0.0f, -5.0f};
    // A dead one close by comes last.
    sim->slots[40].state.pos = Vec3{1.0f, 0.0f, 0.0f};
    cf::enter_phase(sim->slots[40].state, sf::kPhaseDead, 0.0f);

    const WorldSnapshotMsg m = sim->build_snapshot(viewer.state.player_id, 64);
    ASSERT_EQ(m.combatants.size(), 64u);
    EXPECT_EQ(m.combatants[0].entity_id, viewer.state.entity_id);
    EXPECT_EQ(m.combatants[1].entity_id, sim->slots[10].state.entity_id) << "the ally at 80 m comes first";
    EXPECT_EQ(m.combatants[2].entity_id, sim->slots[20].state.entity_id);
    EXPECT_EQ(m.combatants[3].entity_id, sim->slots[30].state.entity_id);
    EXPECT_EQ(m.combatants[4].entity_id, sim->slots[31].state.entity_id);
    for (const CombatantState& c : m.combatants) EXPECT_NE(c.entity_id, sim->slots[40].state.entity_id);

    // A swing in progress, or a blow within 8 s, engages.
    cf::set_phase(sim->slots[95].state, sf::kPhaseWindup);
    sim->slots[94].last_attacker_slot = 50;
    sim->slots[94].last_attacker_age_s = 7.9f;
    viewer.last_attacker_slot = 93;
    viewer.last_attacker_age_s = 2.0f;
    const WorldSnapshotMsg e = sim->build_snapshot(viewer.state.player_id, 6);
    ASSERT_EQ(e.combatants.size(), 6u);
    EXPECT_EQ(e.combatants[1].entity_id, sim->slots[10].state.entity_id);
    EXPECT_EQ(e.combatants[2].entity_id, sim->slots[93].state.entity_id);
    EXPECT_EQ(e.combatants[3].entity_id, sim->slots[94].state.entity_id);
    EXPECT_EQ(e.combatants[4].entity_id, sim->slots[95].state.entity_id);
    EXPECT_EQ(e.combatants[5].entity_id, sim->slots[20].state.entity_id);
}

// The snapshot's fortress flags tell the client a sealed raid sanctum, where
// its HUD draws every player as a friend; an open raid (a free-for-all) and
// any other region never carry the mark.
TEST(ViewerSnapshot, OnlyASealedRaidSanctumCarriesTheCoopMark) {
    struct Case {
        const char* what;
        ArenaId arena;
        uint8_t rivalry;
        bool coop;
    };
    for (const Case& c : {Case{"sealed raid", ArenaId::RaidSanctum, 0, true},
                          Case{"open raid", ArenaId::RaidSanctum, 1, false},
                          Case{"the hub", ArenaId::GraveyardHub, 0, false},
                          Case{"a dungeon", ArenaId::DungeonEarth, 0, false}}) {
        auto sim = make_region();
        sim->set_arena(c.arena);
        sim->raid_rivalry = c.rivalry;
        ArenaSim::CombatantSlot& viewer = place_player(*sim, 0, kOrigin);
        const WorldSnapshotMsg m = sim->build_snapshot(viewer.state.player_id, 8);
        EXPECT_EQ((m.fortress_flags & kSnapshotFortressCoopRaid) != 0, c.coop) << c.what;
        EXPECT_EQ(m.region_flags, 0) << c.what;
    }
}

// A burning skull is seen from afar while its flame shows: on a lineage
// whose flame outlives the skull (the human), or on one whose skull is still
// on; never while downed or gathering its bones. A lineage byte past the
// table is read as the skeleton's.
TEST(ViewerSnapshot, ABlazingSkullIsSentFirstWhileItsFlameShows) {
    struct Case { const char* name; uint8_t lineage; bool skull_off; uint8_t phase; bool first; };
    const uint16_t skull = static_cast<uint16_t>(1u << static_cast<unsigned>(BoneId::Skull));
    for (const Case& c : std::initializer_list<Case>{
             {"skeleton, skull on", 0, false, sf::kPhaseIdle, true},
             {"skeleton, skull off", 0, true, sf::kPhaseIdle, false},
             {"human, skull off", 1, true, sf::kPhaseIdle, true},
             {"past the table, skull off", 7, true, sf::kPhaseIdle, false},
             {"human, downed", 1, false, sf::kPhaseDowned, false},
             {"skeleton, reassembling", 0, false, sf::kPhaseReviving, false},
         }) {
        auto sim = make_region();
        for (int i = 0; i < 40; ++i) place_player(*sim, i, Vec3{200.0f + static_cast<float>(i), 0.0f, 0.0f});
        ArenaSim::CombatantSlot& viewer = sim->slots[0];
        viewer.state.pos = kOrigin;
        CombatantState& far = sim->slots[39].state;
        far.pos = Vec3{900.0f, 0.0f, 0.0f};
        sf::blazing_skull(far) = 60;
        sf::lineage(far) = c.lineage;
        if (c.skull_off) far.missing_bones = static_cast<uint16_t>(far.missing_bones | skull);
        cf::set_phase(far, c.phase);
        const WorldSnapshotMsg m = sim->build_snapshot(viewer.state.player_id, 2);
        ASSERT_EQ(m.combatants.size(), 2u) << c.name;
        EXPECT_EQ(m.combatants[1].entity_id == far.entity_id, c.first) << c.name;
    }
}

TEST(ViewerSnapshot, CapsOfCombatantsPropsAndFlotsam) {
    auto sim = make_region();
    for (int i = 0; i < 10; ++i) place_player(*sim, i, Vec3{static_cast<float>(i), 0.0f, 0.0f});
    // Cap 0 counts as 1: exactly the viewer.
    const WorldSnapshotMsg a = sim->build_snapshot(sim->slots[3].state.player_id, 0);
    ASSERT_EQ(a.combatants.size(), 1u);
    EXPECT_EQ(a.combatants[0].entity_id, sim->slots[3].state.entity_id);
    // A viewer who is not in the region: the first candidate, slot order.
    const WorldSnapshotMsg b = sim->build_snapshot(999999, 0);
    ASSERT_EQ(b.combatants.size(), 1u);
    EXPECT_EQ(b.combatants[0].entity_id, sim->slots[0].state.entity_id);
    const WorldSnapshotMsg c = sim->build_snapshot(999999, 500);
    EXPECT_EQ(c.combatants.size(), 10u);

    // 200 loose props: 128 sent; 100 flotsam crates: 64 sent.
    for (int i = 0; i < 200; ++i) {
        Transform xf;
        xf.pos = Vec3{static_cast<float>(i % 20), 40.0f + static_cast<float>(i / 20), 0.0f};
        sim->loose_props.push_back(ArenaSim::LooseProp{});
        ArenaSim::LooseProp& p = sim->loose_props.back();
        phys::BodyDef bd = phys::default_body_def();
        bd.type = phys::BodyType::Kinematic;
        bd.position = xf.pos;
        p.body = phys::create_body(sim->world, bd);
        p.net.id = 10000u + static_cast<uint64_t>(i);
    }
    sim->flotsam.resize(100);
    const WorldSnapshotMsg d = sim->build_snapshot(sim->slots[0].state.player_id, 64);
    EXPECT_EQ(d.loose_props.size(), 128u);
    EXPECT_EQ(d.loose_props[0].id, 10000u);
    EXPECT_EQ(d.flotsam.size(), 64u);
}

TEST(ViewerSnapshot, FloraResentAtMostTwicePerTwentyOneTicksThenNotBeforeThreeHundred) {
    auto sim = make_region();
    place_player(*sim, 0, kOrigin);
    const uint64_t viewer = sim->slots[0].state.player_id;
    sim->flora.change_counter = 7;
    std::vector<uint32_t> sent;
    for (uint32_t t = 1000; t < 1800; ++t) {
        sim->tick = t;
        const WorldSnapshotMsg m = sim->build_snapshot(viewer, 64);
        EXPECT_EQ(m.flora_revision, 7u);
        if (!m.flora_blob.empty()) sent.push_back(t);
    }
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], 1000u);
    EXPECT_EQ(sent[1], 1021u);
    EXPECT_EQ(sent[2], 1042u);
    EXPECT_EQ(sent[3], 1342u);
    // A new revision goes out at once.
    sim->flora.change_counter = 8;
    sim->tick = 1343;
    EXPECT_FALSE(sim->build_snapshot(viewer, 64).flora_blob.empty());
    sim->tick = 1344;
    EXPECT_TRUE(sim->build_snapshot(viewer, 64).flora_blob.empty());
    // Without a revision: nothing.
    sim->flora.change_counter = 0;
    EXPECT_EQ(sim->build_snapshot(viewer, 64).flora_revision, 0u);
}

// A snapshot made for nobody in particular (recipient 0) has no resend record
// to spare: it carries the blob every time, as long as the flora has changed.
TEST(ViewerSnapshot, FloraAlwaysRidesASnapshotWithoutARecipient) {
    auto sim = make_region();
    sim->flora.change_counter = 7;
    for (uint32_t t = 1000; t < 1005; ++t) {
        sim->tick = t;
        const WorldSnapshotMsg m = sim->build_snapshot(0, 64);
        EXPECT_EQ(m.flora_revision, 7u);
        EXPECT_FALSE(m.flora_blob.empty()) << "tick " << t;
    }
    EXPECT_TRUE(sim->flora_sync.empty()) << "no record is kept for recipient 0";
    sim->flora.change_counter = 0;
    EXPECT_TRUE(sim->build_snapshot(0, 64).flora_blob.empty());
}

// A tree felled in the region reaches the viewer: the snapshot carries the
// flora's change counter, and with it a blob that a client's own seeding of
// the island reads back to the felled tree.
TEST(ViewerSnapshot, AFelledTreeTravelsInTheFloraBlob) {
    auto sim = make_region();
    place_player(*sim, 0, kOrigin);
    const uint64_t viewer = sim->slots[0].state.player_id;
    ASSERT_FALSE(sim->flora.plants.empty()) << "the hub's flora is seeded";
    const FloraPlantSlot& tree = sim->flora.plants[0];
    const int32_t before = sim->flora.change_counter;
    const FloraDisturbance d =
        sim->flora.disturb_slot(tree.id, FloraDisturbanceCause::FellTree, sim->flora_now_sec(), flora_region_wind(sim->tick));
    ASSERT_EQ(d.disturbed, 1);
    ASSERT_GT(sim->flora.change_counter, before);
    sim->tick += 1;
    const WorldSnapshotMsg m = sim->build_snapshot(viewer, 64);
    EXPECT_EQ(m.flora_revision, static_cast<uint32_t>(sim->flora.change_counter));
    ASSERT_FALSE(m.flora_blob.empty());
    LivingFloraSim client;
    ASSERT_TRUE(client.deserialize_binary(m.flora_blob.data(), m.flora_blob.size(), nullptr, nullptr));
    ASSERT_FALSE(client.plants.empty());
    EXPECT_EQ(client.plants[0].generation, sim->flora.plants[0].generation);
    EXPECT_NE(client.plants[0].generation, 0) << "the client sees the tree replaced";
    EXPECT_EQ(client.change_counter, sim->flora.change_counter);
}

TEST(ViewerSnapshot, GhostsFillTheRoomLeftByClassDistanceAndId) {
    auto sim = make_region();
    place_player(*sim, 0, kOrigin);
    place_player(*sim, 1, Vec3{1.0f, 0.0f, 0.0f});
    auto ghost = [&](uint64_t key, uint64_t id, float x, bool dead) {
        ArenaSim::GhostCombatantProxy& g = sim->ghost_combatants[key];
        g.state.entity_id = id;
        g.state.pos = Vec3{x, 0.0f, 0.0f};
        if (dead) cf::enter_phase(g.state, sf::kPhaseDead, 0.0f);
    };
    ghost(1, 9001, 30.0f, false);
    ghost(2, 9002, 10.0f, true);
    ghost(3, 9003, 20.0f, false);
    ghost(4, sim->slots[1].state.entity_id, 5.0f, false);  // a local id: not sent twice
    const WorldSnapshotMsg m = sim->build_snapshot(sim->slots[0].state.player_id, 4);
    ASSERT_EQ(m.combatants.size(), 4u);
    EXPECT_EQ(m.combatants[2].entity_id, 9003u);
    EXPECT_EQ(m.combatants[3].entity_id, 9001u);
}

TEST(ViewerSnapshot, EncodesIntoAReusedBufferAndDecodes) {
    auto sim = make_region();
    for (int i = 0; i < 12; ++i) place_player(*sim, i, Vec3{static_cast<float>(i), 0.0f, 0.0f});
    WorldSnapshotMsg scratch;
    std::vector<uint8_t> buffer;
    const size_t n = sim->build_and_encode_snapshot(sim->slots[0].state.player_id, 64, scratch, buffer);
    ASSERT_GT(n, 0u);
    WorldSnapshotMsg back;
    ASSERT_TRUE(deserialize_snapshot(buffer.data(), n, back));
    EXPECT_EQ(back.combatants.size(), 12u);
    EXPECT_EQ(back.combatants[0].entity_id, sim->slots[0].state.entity_id);
}

// The Bone Hydra's living heads ride in its record, so a viewer's boss bar
// reads the count the region keeps, across the wire.
TEST(ViewerSnapshot, TheHydrasLivingHeadsReachTheViewer) {
    auto sim = make_region();
    sim->arena = ArenaId::RaidSanctum;
    ArenaSim::CombatantSlot& v = place_player(*sim, 0, kOrigin);
    const uint64_t hydra = sim->spawn_raid_boss(RaidBossKind::BoneHydra, Vec3{2.0f, 0.0f, 0.0f}, nullptr);
    ASSERT_NE(hydra, 0u);
    for (ArenaSim::CombatantSlot& s : sim->slots)
        if (s.active == 1 && s.state.entity_id == hydra) cf::hydra_heads(s.state) = 3;
    WorldSnapshotMsg out;
    std::vector<uint8_t> buffer;
    const size_t n = sim->build_and_encode_snapshot(v.state.player_id, 64, out, buffer);
    WorldSnapshotMsg back;
    ASSERT_TRUE(deserialize_snapshot(buffer.data(), n, back));
    bool seen = false;
    for (const CombatantState& c : back.combatants) {
        if (c.entity_id != hydra) continue;
        seen = true;
        EXPECT_EQ(c.body_kind, static_cast<uint8_t>(MobArchetype::BoneHydra));
        EXPECT_EQ(cf::hydra_heads(c), 3);
    }
    EXPECT_TRUE(seen);
}

TEST(ViewerSnapshot, TheViewersKitAndAcknowledgedInput) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(7, 1, "V", false), nullptr);
    ClientInputMsg m;
    m.seq = 41;
    sim->apply_player_input(7, m);
    const WorldSnapshotMsg s = sim->build_snapshot(7, 64);
    EXPECT_EQ(s.ack_input_seq, 41u);
    EXPECT_EQ(s.hotbar, sim->slots[0].hotbar);
    EXPECT_EQ(s.equipped_items, sim->slots[0].backpack);
    EXPECT_EQ(s.intake, sim->slots[0].intake);
    EXPECT_EQ(s.tick, sim->tick);
}

// The region's weather of the tick goes out as two bytes, each the share
// of 255 its value (held to 0..1) stands for, rounded.
TEST(ViewerSnapshot, TheWeatherOfTheTickAsTwoBytes) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(7, 1, "V", false), nullptr);
    struct Case { const char* name; float wetness, intensity; uint8_t want_wetness, want_intensity; };
    for (const Case& c : std::initializer_list<Case>{{"dry and still", 0.0f, 0.0f, 0, 0},
                                                     {"half way rounds up", 0.5f, 0.2f, 128, 51},
                                                     {"the fire's refusal line", 0.55f, 0.9f, 140, 230},
                                                     {"held to the range", 1.4f, -0.3f, 255, 0}}) {
        sim->weather_now.wetness = c.wetness;
        sim->weather_now.intensity = c.intensity;
        const WorldSnapshotMsg s = sim->build_snapshot(7, 64);
        EXPECT_EQ(s.weather_wetness, c.want_wetness) << c.name;
        EXPECT_EQ(s.weather_intensity, c.want_intensity) << c.name;
    }
}

// The region's ropes, slicks, struts and foraging pets go out as the region
// holds them, cut to what the message carries; the viewer's wallet and its
// carried stone and ore go with them, and all of it survives the wire.
TEST(ViewerSnapshot, RopesSlicksStrutsPetsAndTheViewersStores) {
    auto sim = make_region();
    sim->action_ropes.clear();
    sim->surface_slicks.clear();
    sim->weak_struts.clear();
    sim->pet_roamers.clear();
    struct Case { const char* name; size_t held, sent; };
    const Case cases[] = {{"ropes", 70, kMaxActionRopes}, {"slicks", 30, kMaxSurfaceSlicks},
                          {"struts", 20, kMaxWeakStruts}, {"pets", 50, kMaxGroundPetRoamers}};
    for (size_t i = 0; i < 70; ++i) {
        const uint16_t id = static_cast<uint16_t>(i + 1);
        ActionRopeNet r;
        r.id = id;
        sim->action_ropes.push_back(r);
        if (i < 30) sim->surface_slicks.push_back(SurfaceSlickNet{.id = id});
        if (i < 20) sim->weak_struts.push_back(WeakStrutNet{.id = id});
        if (i < 50) sim->pet_roamers.push_back(GroundPetRoamerNet{.id = static_cast<uint16_t>(1000 + i)});
    }
    ArenaSim::CombatantSlot& v = place_player(*sim, 0, kOrigin);
    v.resource_counts.stone = 7;
    v.resource_counts.ore = 3;
    v.resource_counts.timber = 99;
    sim->set_player_wallet_gold(v.state.player_id, 1234);

    WorldSnapshotMsg out;
    std::vector<uint8_t> buffer;
    const size_t n = sim->build_and_encode_snapshot(v.state.player_id, 64, out, buffer);
    const size_t got[] = {out.action_ropes.size(), out.surface_slicks.size(), out.weak_struts.size(),
                          out.pet_roamers.size()};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(got[k], cases[k].sent) << cases[k].name << " of " << cases[k].held;
    EXPECT_EQ(out.action_ropes.front().id, 1);
    EXPECT_EQ(out.action_ropes.back().id, kMaxActionRopes) << "the first ones, in the region's order";
    EXPECT_EQ(out.viewer_value, 1234u);
    EXPECT_EQ(out.structure_word, 7 | 3 << 8) << "kind 12 in the low byte, ore in the high";

    WorldSnapshotMsg back;
    ASSERT_TRUE(deserialize_snapshot(buffer.data(), n, back));
    EXPECT_EQ(back.action_ropes, out.action_ropes);
    EXPECT_EQ(back.surface_slicks, out.surface_slicks);
    EXPECT_EQ(back.weak_struts, out.weak_struts);
    EXPECT_EQ(back.pet_roamers, out.pet_roamers);
    EXPECT_EQ(back.viewer_value, 1234u);
    EXPECT_EQ(back.structure_word, out.structure_word);

    // Another viewer, without gold or a slot, gets the defaults in the same reused message.
    sim->build_snapshot_into(999, 64, out);
    EXPECT_EQ(out.viewer_value, 0u);
    EXPECT_EQ(out.structure_word, 0);
    EXPECT_EQ(out.action_ropes.size(), kMaxActionRopes);
}

TEST(ViewerSnapshot, GrapplesThatAreOutAtMostSixteen) {
    auto sim = make_region();
    for (int i = 0; i < 20; ++i) {
        ArenaSim::CombatantSlot& s = place_player(*sim, i, Vec3{static_cast<float>(i), 0.0f, 0.0f});
        if (i == 1) continue;  // stowed: not sent
        martial::VerletGrappleRuntime& g = s.verlet_grapple;
        g.phase = 5;
        g.hook_ship_id = 40 + static_cast<uint64_t>(i);
        g.rope_length = 3.0f;
        g.whirl_time_s = 1.9f;
        g.reeled_total = 0.25f;
        g.hook_world = Vec3{1, 2, 3};
        g.node_pos[27] = Vec3{4, 5, 6};
    }
    WorldSnapshotMsg out;
    sim->build_snapshot_into(sim->slots[0].state.player_id, 64, out);
    ASSERT_EQ(out.grapples.size(), 16u);
    const martial::VerletGrappleNet& n = out.grapples[1];
    EXPECT_EQ(n.owner_id, sim->slots[2].state.entity_id) << "slot 1's stowed grapple is skipped";
    EXPECT_EQ(n.phase, 5);
    EXPECT_EQ(n.attached_id, 42u);
    EXPECT_EQ(n.grapple_values[0], 3.0f);
    EXPECT_EQ(n.grapple_values[2], 1.0f) << "the whirl charge is clamped";
    EXPECT_EQ(n.grapple_values[5], 0.25f);
    EXPECT_EQ(n.grapple_values[8], 3.0f);
    EXPECT_EQ(n.nodes[27], (Vec3{4, 5, 6}));
}

// The hub's gates (its free-swinging doors) are barred to a viewer fresh from
// a fight: an outlaw, one that struck someone at most 6 s ago, or one struck
// at most 6 s ago by anyone but an active guide. Only the hub bars them, and
// only the gates; the bit of door k is bit k.
TEST(ViewerSnapshot, HubGatesBarredToAViewerFreshFromAFight) {
    constexpr int kViewer = 4, kFoe = 7, kGuide = 9;
    struct Case {
        const char* name;
        bool hub;
        uint8_t outlaw;
        float since_combat_s;
        int32_t struck_by;  // slot, or -1
        float struck_age_s;
        bool guide_active;
        bool barred;
    };
    const Case cases[] = {
        {"calm", true, 0, 999.0f, -1, 999.0f, true, false},
        {"an outlaw", true, 2, 999.0f, -1, 999.0f, true, true},
        {"struck someone 6 s ago", true, 0, 6.0f, -1, 999.0f, true, true},
        {"struck someone just over 6 s ago", true, 0, 6.02f, -1, 999.0f, true, false},
        {"struck by a foe 6 s ago", true, 0, 999.0f, kFoe, 6.0f, true, true},
        {"struck by a foe just over 6 s ago", true, 0, 999.0f, kFoe, 6.02f, true, false},
        {"struck by the guide", true, 0, 999.0f, kGuide, 1.0f, true, false},
        {"struck by a guide's left-over slot", true, 0, 999.0f, kGuide, 1.0f, false, true},
        {"struck from the scratch slot", true, 0, 999.0f, 96, 1.0f, true, false},
        {"no attacker, however fresh the age", true, 0, 999.0f, -1, 0.0f, true, false},
        {"an outlaw outside the hub", false, 2, 0.0f, kFoe, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        if (!c.hub) sim->set_arena(ArenaId::EmptyCryptCell);  // its one door is a gate too
        ASSERT_FALSE(sim->hinged_doors.empty());
        ArenaSim::CombatantSlot& v = place_player(*sim, kViewer, kOrigin);
        v.outlaw_state = c.outlaw;
        v.since_combat_s = c.since_combat_s;
        v.last_attacker_slot = c.struck_by;
        v.last_attacker_age_s = c.struck_age_s;
        place_player(*sim, kFoe, Vec3{3.0f, 0.0f, 0.0f}).since_combat_s = 999.0f;
        ArenaSim::CombatantSlot& guide = place_player(*sim, kGuide, Vec3{-3.0f, 0.0f, 0.0f});
        guide.since_combat_s = 999.0f;
        guide.state.player_id = 0;
        cf::status_flags(guide.state) = cf::kStatusGrounded | cf::kStatusBot;
        std::snprintf(guide.state.name, kCombatantNameCapacity, "Risen Ferryman");
        guide.active = c.guide_active ? 1 : 0;
        uint8_t gates = 0;
        for (size_t k = 0; k < 4 && k < sim->hinged_doors.size(); ++k)
            if ((sim->hinged_doors[k].flags & 1u) != 0) gates = static_cast<uint8_t>(gates | 1u << k);
        if (c.hub) {
            ASSERT_EQ(gates, 0x04) << "the mausoleum gate, door 2, is the hub's one gate";
        }
        EXPECT_EQ(sim->build_snapshot(v.state.player_id, 64).door_flags, c.barred ? gates : 0);
    }
    // A snapshot for a watcher with no warrior here bars nothing.
    auto sim = make_region();
    place_player(*sim, kViewer, kOrigin).outlaw_state = 2;
    EXPECT_EQ(sim->build_snapshot(424242, 64).door_flags, 0);
}

// Through the real step: a player whose blade lands on a foe in the hub's
// fighting ground, never struck itself, finds the mausoleum gate (door 2,
// bit value 4) barred in its own snapshot, and open again once 6 s have
// passed without a blow.
TEST(ViewerSnapshot, AHubGateIsBarredToAPlayerWhoseBladeJustLanded) {
    auto sim = make_region();
    sim->bots_aggressive = 0;
    const Vec3 spot = region_test::kQuietHubSpot;
    const Vec3 at{spot.x, sim->eval_support_floor_y(spot.x, spot.y, spot.z), spot.z};
    ASSERT_NE(sim->add_player_at(1, 0, "Striker", at, 0.0f, false), nullptr);
    const uint64_t foe = sim->spawn_tethered_bot(0, at + Vec3{0.0f, 0.0f, -1.2f}, 1.0f, "Foe", 1000.0f);
    ASSERT_NE(foe, 0u);
    int me = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.player_id == 1) me = i;
    }
    ASSERT_GE(me, 0);
    const ArenaSim::CombatantSlot& striker = sim->slots[static_cast<size_t>(me)];
    constexpr uint8_t kMausoleumGate = 1u << 2;
    EXPECT_EQ(sim->build_snapshot(1, 64).door_flags & kMausoleumGate, 0) << "calm at first";
    uint32_t seq = 1;
    bool landed = false;
    for (int t = 0; t < 6 * 90 && !landed; ++t) {
        ClientInputMsg in;
        in.seq = seq++;
        in.yaw = 0.0f;
        if (t % 90 == 0) in.attack = static_cast<uint8_t>(1 + (t / 90) % 2);
        sim->apply_player_input(1, in);
        sim->step();
        for (const CombatEventMsg& e : sim->drain_events())
            landed |= e.kind == CombatEventKind::Hit && e.target_id == foe && e.actor_id == striker.state.entity_id;
    }
    ASSERT_TRUE(landed) << "the blade never reached the foe";
    ASSERT_LT(striker.last_attacker_slot, 0) << "the striker was struck itself";
    EXPECT_EQ(striker.since_combat_s, 0.0f);
    EXPECT_EQ(sim->build_snapshot(1, 64).door_flags & kMausoleumGate, kMausoleumGate);
    for (int t = 0; t < 6 * 60 + 2; ++t) {
        ClientInputMsg in;
        in.seq = seq++;
        in.yaw = 0.0f;
        sim->apply_player_input(1, in);
        sim->step();
        sim->drain_events();
    }
    ASSERT_LT(striker.last_attacker_slot, 0);
    EXPECT_EQ(sim->build_snapshot(1, 64).door_flags & kMausoleumGate, 0) << "6 s on, the gate opens again";
}

// The fortress flags: bit 0 the gate breached, bit 1 the war standard
// captured, bit 2 a siege running.
TEST(ViewerSnapshot, FortressFlagsCarryTheCapturedStandard) {
    struct Case { uint8_t fallen, captured, siege, flags; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 4}, {1, 1, 1, 7}}) {
        auto sim = make_region();
        sim->fortress.gate_fallen = c.fallen;
        sim->fortress.standard_captured = c.captured;
        sim->fortress.siege_active = c.siege;
        EXPECT_EQ(sim->build_snapshot(0, 64).fortress_flags, c.flags)
            << int(c.fallen) << int(c.captured) << int(c.siege);
    }
}

}  // namespace
}  // namespace tw
