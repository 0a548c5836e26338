// The region's side of the pod mesh: its id range, ghosts, halo snapshots,
// authority epochs, export and import of entities and the fine-cell loads.
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/region_test_support.h"
#include "shared/character/mount_rig.h"
#include "shared/protocol/ship_fields.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

struct MeshRegion {
    ElasticQuadtreeMesh mesh;
    std::unique_ptr<ArenaSim> sim = make_region();
    MeshRegion() {
        mesh.configure_two_pod_vertical_split(1, 2);  // pod 1 west of x = 0, pod 2 east
        sim->configure_mesh_cell(1, &mesh);
    }
};

HaloEntityState halo_entity(uint64_t id, uint32_t epoch, const Vec3& pos) {
    HaloEntityState e;
    e.pos = WorldPosMm10::from_vec3(pos);
    e.authority_epoch = epoch;
    e.kind = kHaloEntityCombatant;
    e.state.entity_id = id;
    e.state.player_id = id + 100;
    e.state.pos = Vec3{999.0f, 0.0f, 0.0f};  // replaced by the record's position
    return e;
}

HaloSnapshotPacket halo_from(uint16_t pod, std::vector<HaloEntityState> entities) {
    HaloSnapshotPacket p;
    p.source_pod = pod;
    p.target_pod = 1;
    p.entities = std::move(entities);
    return p;
}

TEST(MeshRegion, PodIdGivesTheEntityIdRange) {
    struct Case { uint64_t counter; uint16_t pod; uint64_t after; };
    for (const Case& c : {Case{57, 3, 3000001}, Case{3000005, 3, 3000005}, Case{57, 0, 57}}) {
        auto sim = make_region();
        sim->next_id = c.counter;
        sim->configure_mesh_cell(c.pod, nullptr);
        EXPECT_EQ(sim->next_id, c.after);
        EXPECT_EQ(sim->mesh_pod_id, c.pod);
    }
}

TEST(MeshRegion, HaloSnapshotsMakeGhostsByEpoch) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    place_player(sim, 4, Vec3{-10.0f, 0.0f, 0.0f});  // entity 1004
    // Live here, nothing recorded: epoch 1 is dropped, epoch 2 supersedes.
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(1004, 1, Vec3{1, 0, 0})}));
    EXPECT_EQ(sim.slots[4].active, 1);
    EXPECT_EQ(sim.ghost_combatants.count(1004), 0u);
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(1004, 2, Vec3{1, 0, 0})}));
    EXPECT_EQ(sim.slots[4].active, 0) << "superseded by a newer owner";
    ASSERT_EQ(sim.ghost_combatants.count(1004), 1u);
    EXPECT_EQ(sim.ghost_combatants[1004].owner_pod, 2);
    EXPECT_EQ(sim.drain_superseded_players(), std::vector<uint64_t>{5004});
    EXPECT_TRUE(sim.drain_superseded_players().empty());

    // A ghost at epoch 5: 3 changes nothing, 5 refreshes, and epoch 0 for a new entity makes epoch 1.
    sim.tick = 10;
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(77, 5, Vec3{2, 0, 0})}));
    sim.tick = 11;
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(77, 3, Vec3{3, 0, 0})}));
    EXPECT_EQ(sim.ghost_combatants[77].last_seen_tick, 10u);
    EXPECT_FLOAT_EQ(sim.ghost_combatants[77].state.pos.x, 2.0f) << "the record's position, in metres";
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(77, 5, Vec3{3, 0, 0})}));
    EXPECT_EQ(sim.ghost_combatants[77].last_seen_tick, 11u);
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(78, 0, Vec3{3, 0, 0})}));
    EXPECT_EQ(sim.ghost_combatants[78].authority_epoch, 1u);
    EXPECT_EQ(sim.entity_authority_epoch(78), 1u);
    // After the ghost expired, an older record makes a new ghost; the recorded epoch stays.
    sim.ghost_combatants.erase(77);
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(77, 3, Vec3{3, 0, 0})}));
    EXPECT_EQ(sim.ghost_combatants[77].authority_epoch, 3u);
    EXPECT_EQ(sim.entity_authority_epoch(77), 5u);
    // From this pod or pod 0: ignored; ids 0 skipped.
    sim.ingest_halo_snapshot(halo_from(1, {halo_entity(90, 2, Vec3{})}));
    sim.ingest_halo_snapshot(halo_from(0, {halo_entity(91, 2, Vec3{})}));
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(0, 2, Vec3{})}));
    EXPECT_EQ(sim.ghost_combatants.count(90) + sim.ghost_combatants.count(91) + sim.ghost_combatants.count(0), 0u);
}

// A ghost (combatant or ship) refreshed on tick T stays through the step that
// reaches T + 18 and is gone after the one that reaches T + 19, also when the
// tick counter wraps in between: a ghost kept past the wrap would stand frozen
// at the border for good.
TEST(MeshRegion, GhostsExpireNineteenTicksAfterTheirLastRefresh) {
    struct Case { const char* name; uint32_t made; };
    for (const Case& c : {Case{"tick 100", 100u}, Case{"across the wrap", 0xFFFFFFF0u}}) {
        SCOPED_TRACE(c.name);
        MeshRegion r;
        ArenaSim& sim = *r.sim;
        sim.tick = c.made;
        HaloSnapshotPacket p = halo_from(2, {halo_entity(77, 1, Vec3{2, 0, 0})});
        ShipState ship;
        ship.ship_id = 4242;
        ship.pos = Vec3{5.0f, 0.0f, 40.0f};
        p.ships.push_back(ship);
        sim.ingest_halo_snapshot(p);
        ASSERT_EQ(sim.ghost_combatants.count(77), 1u);
        ASSERT_EQ(sim.ghost_ships.count(4242), 1u);
        for (int i = 0; i < 18; ++i) sim.step();
        EXPECT_EQ(sim.tick, c.made + 18u);
        EXPECT_EQ(sim.ghost_combatants.count(77), 1u) << "still there at T + 18";
        EXPECT_EQ(sim.ghost_ships.count(4242), 1u);
        sim.step();
        EXPECT_EQ(sim.ghost_combatants.count(77), 0u) << "gone at T + 19";
        EXPECT_EQ(sim.ghost_ships.count(4242), 0u);
    }
}

TEST(MeshRegion, OutboundHaloListsBorderEntitiesPerPod) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    EXPECT_TRUE(make_region()->build_outbound_halo_snapshots().empty()) << "no mesh, no packets";
    for (ArenaSim::CombatantSlot& s : sim.slots) s.active = 0;
    sim.ships.clear();
    sim.alife.tier2.clear();
    place_player(sim, 2, Vec3{-61.0f, 0.0f, 100.0f});
    const std::vector<HaloSnapshotPacket> none = sim.build_outbound_halo_snapshots();
    EXPECT_TRUE(none.empty()) << "61 m from pod 2's cell: " << (none.empty() ? 0 : none[0].entities.size());
    place_player(sim, 3, Vec3{-59.0f, 0.0f, 100.0f});
    place_player(sim, 5, Vec3{-1.0f, 0.0f, 100.0f});
    cf::status_flags(sim.slots[5].state) |= cf::kStatusBot;
    sim.authority_epochs[1005] = 4;
    const std::vector<HaloSnapshotPacket> out = sim.build_outbound_halo_snapshots();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].source_pod, 1);
    EXPECT_EQ(out[0].target_pod, 2);
    ASSERT_EQ(out[0].entities.size(), 2u) << "slot order";
    EXPECT_EQ(out[0].entities[0].state.entity_id, 1003u);
    EXPECT_EQ(out[0].entities[0].kind, kHaloEntityCombatant);
    EXPECT_EQ(out[0].entities[0].authority_epoch, 1u);
    EXPECT_EQ(out[0].entities[0].pos.x, -590000);
    EXPECT_EQ(out[0].entities[1].kind, kHaloEntityBot);
    EXPECT_EQ(out[0].entities[1].authority_epoch, 4u);
}

// A deck hand of pod 2 on a turned, pitching and rolling ship near the
// border, and the halo packet pod 2 sends pod 1 of it and its ship.
struct DeckHandAcrossTheBorder {
    ElasticQuadtreeMesh mesh;
    std::unique_ptr<ArenaSim> owner = make_region();
    uint64_t ship_id = 0;
    CombatantState hand;
    HaloSnapshotPacket packet;
    DeckHandAcrossTheBorder() {
        mesh.configure_two_pod_vertical_split(1, 2);
        owner->configure_mesh_cell(2, &mesh);
        for (ArenaSim::CombatantSlot& s : owner->slots) s.active = 0;
        owner->ships.clear();
        owner->alife.tier2.clear();
        ship_id = region_test::hang_test_ship(*owner, Vec3{6.0f, 40.0f, 12.0f}, 2.3f, ShipHullClass::ArgonautGalley);
        ShipState& ship = owner->find_ship(ship_id)->net;
        ship.pitch = 0.07f;
        ship.roll = -0.11f;
        ArenaSim::CombatantSlot& slot = place_player(*owner, 3, Vec3{0.8f, 1.4f, -1.5f});
        slot.state.parent_ship_id = ship_id;
        slot.state.yaw = 0.6f;
        hand = slot.state;
        const std::vector<HaloSnapshotPacket> out = owner->build_outbound_halo_snapshots();
        if (out.size() == 1) packet = out[0];
    }
};

// A deck hand of pod 2 reaches pod 1 as a ghost (its position in the world,
// its yaw on its deck) with its ship as a ghost ship: pod 1 poses the ghost on
// that ship bone by bone where pod 2 poses the deck hand, so blades aimed at
// the ghost meet it where its own pod will judge the claim.
TEST(MeshRegion, AGhostDeckHandIsPosedOnItsShipAsItsOwnPodPosesIt) {
    const DeckHandAcrossTheBorder pod2;
    ASSERT_EQ(pod2.packet.target_pod, 1);
    ASSERT_EQ(pod2.packet.ships.size(), 1u);
    const SkeletonPose want = pod2.owner->combatant_world_pose(pod2.hand);

    enum class Ship { Mirrored, Unseen, NotFinite };
    for (Ship how : {Ship::Mirrored, Ship::Unseen, Ship::NotFinite}) {
        SCOPED_TRACE(static_cast<int>(how));
        const bool ship_mirrored = how == Ship::Mirrored;
        MeshRegion r;
        HaloSnapshotPacket p = pod2.packet;
        if (how == Ship::Unseen) p.ships.clear();
        if (how == Ship::NotFinite) p.ships[0].roll = NAN;
        r.sim->ingest_halo_snapshot(p);
        EXPECT_EQ(r.sim->ghost_ships.count(pod2.ship_id), ship_mirrored ? 1u : 0u);
        ASSERT_EQ(r.sim->ghost_combatants.count(pod2.hand.entity_id), 1u);
        const ArenaSim::GhostCombatantProxy& g = r.sim->ghost_combatants.at(pod2.hand.entity_id);
        EXPECT_LT(length(g.state.pos - pod2.owner->combatant_world_pos(pod2.hand)), 1e-3f) << "its world position";
        if (ship_mirrored) {
            for (int b = 0; b < kBoneCount; ++b) {
                EXPECT_LT(length(g.pose.bones[b].pos - want.bones[b].pos), 1e-3f) << "bone " << b;
            }
            EXPECT_LT(length(g.pose.blade_points[5] - want.blade_points[5]), 1e-3f);
            EXPECT_LT(length(g.pose.chest_point - want.chest_point), 1e-3f);
        } else {
            // Without its ship (unseen, or refused with an angle that is not
            // a number) it stands upright where it is.
            const SkeletonPose upright = evaluate_skeleton_pose(g.state, r.sim->tuning);
            EXPECT_TRUE(g.pose.chest_point == upright.chest_point);
        }
    }
}

// The pose a client draws for a snapshot's combatant record: its own pose,
// carried by the listed ship its ship id names (the client's combatant pass
// places it so).
SkeletonPose drawn_from(const WorldSnapshotMsg& snap, const CombatantState& c, const ReraTuning& tuning) {
    const ShipState* ship = nullptr;
    for (const ShipState& s : snap.ships) {
        if (c.parent_ship_id != 0 && s.ship_id == c.parent_ship_id) ship = &s;
    }
    SkeletonPose pose = evaluate_skeleton_pose(c, tuning);
    place_combatant_pose(c, nullptr, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, ship, pose);
    return pose;
}

// A viewer's snapshot sends a ghost deck hand as every deck hand is sent: on
// the deck of the ship it lists, so that a client carrying the record through
// that ship draws the ghost where this pod poses it. Whether the ship is a
// ghost ship or one of this region's own (then turned otherwise than the
// owning pod's), the ghost stays where the halo put it in the world.
TEST(MeshRegion, ASnapshotSendsAGhostDeckHandOnTheDeckOfItsShip) {
    const DeckHandAcrossTheBorder pod2;
    for (const bool own_ship : {false, true}) {
        SCOPED_TRACE(own_ship ? "on a ship of this region" : "on a ghost ship");
        MeshRegion r;
        ArenaSim& sim = *r.sim;
        for (ArenaSim::CombatantSlot& s : sim.slots) s.active = 0;
        HaloSnapshotPacket p = pod2.packet;
        CombatantState on_deck = pod2.hand;
        if (own_ship) {
            sim.ships.clear();
            on_deck.parent_ship_id =
                region_test::hang_test_ship(sim, Vec3{-30.0f, 0.5f, -25.0f}, -1.2f, ShipHullClass::ArgonautGalley);
            ShipState& ship = sim.find_ship(on_deck.parent_ship_id)->net;
            ship.pitch = -0.05f;
            ship.roll = 0.09f;
            p.ships.clear();
            p.entities[0].state.parent_ship_id = on_deck.parent_ship_id;
            p.entities[0].pos = WorldPosMm10::from_vec3(sim.combatant_world_pos(on_deck));
        }
        sim.ingest_halo_snapshot(p);
        ASSERT_EQ(sim.ghost_combatants.count(pod2.hand.entity_id), 1u);
        const ArenaSim::GhostCombatantProxy& g = sim.ghost_combatants.at(pod2.hand.entity_id);
        if (own_ship) {
            const SkeletonPose want = sim.combatant_world_pose(on_deck);
            EXPECT_LT(length(g.pose.chest_point - want.chest_point), 1e-3f) << "posed on this region's ship";
        }

        const WorldSnapshotMsg snap = sim.build_snapshot(0, kMaxSnapshotCombatants);
        const CombatantState* sent = nullptr;
        for (const CombatantState& c : snap.combatants) {
            if (c.entity_id == pod2.hand.entity_id) sent = &c;
        }
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->parent_ship_id, on_deck.parent_ship_id);
        EXPECT_LT(length(sent->pos - on_deck.pos), 1e-3f) << "its deck position";
        EXPECT_EQ(sent->yaw, on_deck.yaw);
        const SkeletonPose drawn = drawn_from(snap, *sent, sim.tuning);
        for (int b = 0; b < kBoneCount; ++b) {
            EXPECT_LT(length(drawn.bones[b].pos - g.pose.bones[b].pos), 1e-3f) << "bone " << b;
        }
        EXPECT_LT(length(drawn.blade_points[5] - g.pose.blade_points[5]), 1e-3f);
        // The region itself still holds the ghost in the world.
        const Vec3 world = own_ship ? sim.combatant_world_pos(on_deck) : pod2.owner->combatant_world_pos(pod2.hand);
        EXPECT_LT(length(g.state.pos - world), 2e-3f);
    }
}

TEST(MeshRegion, EpochRules) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    EXPECT_EQ(sim.entity_authority_epoch(7), 1u);
    sim.set_entity_authority_epoch(7, 0);
    EXPECT_EQ(sim.authority_epochs.at(7), 1u);
    sim.set_entity_authority_epoch(0, 9);
    EXPECT_EQ(sim.authority_epochs.count(0), 0u);
    place_player(sim, 1, Vec3{-5, 0, 0});  // entity 1001, live, unrecorded
    sim.authority_epochs[40] = 4;
    struct Case { uint64_t id; uint32_t epoch; bool ok; };
    for (const Case& c : {Case{0, 3, false}, Case{40, 0, false}, Case{40, 4, false}, Case{40, 5, true},
                          Case{1001, 1, false}, Case{1001, 2, true}, Case{555, 1, true}}) {
        EXPECT_EQ(sim.can_import_authority_epoch(c.id, c.epoch), c.ok) << c.id << " " << c.epoch;
    }
}

TEST(MeshRegion, ExportDetachesAndImportRestores) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    const CombatantState* placed = sim.add_player_at(42, 1, "Walker", Vec3{-2.0f, 0.0f, 3.0f}, 0.0f, false);
    ASSERT_NE(placed, nullptr);
    const uint64_t id = placed->entity_id;
    ArenaSim::CombatantSlot* slot = nullptr;
    for (auto& s : sim.slots) if (s.active == 1 && s.state.entity_id == id) slot = &s;
    ASSERT_NE(slot, nullptr);
    slot->state.hp = 61.0f;
    slot->backpack[3].itemDefId = 17;
    sim.set_player_chart_pin(42, true, 1, 2, 3);
    EXPECT_EQ(sim.authoritative_transferable_entities().back(), id);

    AuthorityTransferMsg msg;
    ASSERT_TRUE(sim.export_entity_for_authority_transfer(id, 2, msg, true));
    EXPECT_EQ(msg.authority_epoch, 2u) << "unrecorded counts as 1";
    EXPECT_EQ(sim.entity_authority_epoch(id), 2u);
    EXPECT_TRUE(msg.is_player);
    EXPECT_EQ(msg.player_id, 42u);
    EXPECT_EQ(msg.state.parent_ship_id, 0u);
    EXPECT_EQ(msg.equipped_items[3].itemDefId, 17);
    EXPECT_EQ(sim.find_combatant(id), nullptr) << "detached";
    ASSERT_EQ(sim.ghost_combatants.count(id), 1u) << "a ghost stays in its place";
    EXPECT_EQ(sim.ghost_combatants[id].owner_pod, 2);
    EXPECT_TRUE(sim.chart_pins.empty());
    EXPECT_TRUE(sim.superseded_players.empty());
    EXPECT_FALSE(sim.export_entity_for_authority_transfer(id, 2, msg, true)) << "no longer here";

    // Another pod (same region record, fresh) takes it in at the offered epoch.
    MeshRegion other;
    other.sim->configure_mesh_cell(2, &other.mesh);
    const uint64_t got = other.sim->import_entity_from_authority_transfer(msg, true);
    ASSERT_EQ(got, id);
    const CombatantState* in = other.sim->find_combatant(id);
    ASSERT_NE(in, nullptr);
    EXPECT_FLOAT_EQ(in->hp, 61.0f);
    EXPECT_EQ(other.sim->entity_authority_epoch(id), 2u);
    EXPECT_EQ(other.sim->import_entity_from_authority_transfer(msg, true), 0u) << "the same epoch again";
    // Hostile values are refused or held to their ranges.
    AuthorityTransferMsg bad = msg;
    bad.authority_epoch = 9;
    bad.state.vel.x = NAN;
    EXPECT_EQ(other.sim->import_entity_from_authority_transfer(bad, true), 0u);
    bad.state.vel.x = 0.0f;
    bad.state.hp = 1e30f;
    ASSERT_EQ(other.sim->import_entity_from_authority_transfer(bad, true), id);
    EXPECT_LE(other.sim->find_combatant(id)->hp, 5000.0f);
}

TEST(MeshRegion, AMonsterHandedOverJoinsAPackOfItsNewPod) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    const uint16_t pack = sim.alife.spawn_tier3_pack(MonsterPackKind::BarrowHound, Vec3{3.0f, 0.0f, 0.0f}, 0, 2);
    ASSERT_NE(pack, 0u);
    ArenaSim::CombatantSlot& s = place_player(sim, 5, Vec3{3.0f, 0.0f, 0.0f});
    s.state.player_id = 0;
    cf::status_flags(s.state) |= cf::kStatusBot;
    const uint64_t id = s.state.entity_id;
    sim.alife.links[id] = MonsterALifeManager::PackMemberLink{pack, 1};
    sim.alife.find_pack(pack)->members |= 2u;

    AuthorityTransferMsg msg;
    bool detached = false;
    uint16_t from_pack = 0;
    uint8_t member = 0;
    ASSERT_TRUE(sim.export_entity_for_authority_transfer(id, 2, msg, true, &detached, &from_pack, &member));
    EXPECT_TRUE(msg.is_tier1_monster);
    EXPECT_TRUE(detached);
    EXPECT_EQ(from_pack, pack);
    EXPECT_EQ(member, 1);
    EXPECT_EQ(msg.monster_tier, static_cast<uint8_t>(MonsterPackKind::BarrowHound)) << "the pack's tier byte";
    EXPECT_FALSE(sim.alife.is_tier1_monster(id));
    EXPECT_EQ(sim.alife.find_pack(pack)->members & 2u, 0u);

    MeshRegion other;
    other.sim->configure_mesh_cell(2, &other.mesh);
    ASSERT_EQ(other.sim->import_entity_from_authority_transfer(msg, false), id);
    ASSERT_TRUE(other.sim->alife.is_tier1_monster(id)) << "adopted by the new pod's monsters";
    const MonsterALifeManager::PackMemberLink link = other.sim->alife.links.at(id);
    const Tier3PackState* joined = other.sim->alife.find_pack(link.pack_id);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->members & (1u << link.member), 1u << link.member);
    EXPECT_NE(joined->flags & MonsterALifeManager::kPackExpanded, 0);
    EXPECT_EQ(joined->kind, static_cast<uint8_t>(MonsterPackKind::BarrowHound));

    // Rolled back home (the mark cleared): not adopted as a new member.
    AuthorityTransferMsg back = msg;
    back.is_tier1_monster = false;
    back.authority_epoch = 4;
    ASSERT_EQ(sim.import_entity_from_authority_transfer(back, false), id);
    EXPECT_FALSE(sim.alife.is_tier1_monster(id));
}

// The offer carries the ranged inventory as the warrior's hand holds it: the
// wielded family (a bow, a sling) refreshed from the combatant's ammunition
// fields when it wields its own build, held to the family's caps; the slot's
// own copy stays as it was.
TEST(MeshRegion, AnExportCarriesTheWieldedRangedFamilyAsTheHandHoldsIt) {
    struct Case { const char* name; uint8_t custom; WeaponKind weapon; uint8_t bow_quiver; uint8_t sling_pouch; };
    for (const Case& c : std::initializer_list<Case>{
             {"a bow of its own build", 1, 13, martial::kQuiverCap, 9},
             {"a sling of its own build", 1, 15, 5, martial::kSlingPouchCap},
             {"a sword", 1, 2, 5, 9},
             {"the loadout's preset", 0, 13, 5, 9},
         }) {
        SCOPED_TRACE(c.name);
        MeshRegion r;
        ArenaSim& sim = *r.sim;
        ArenaSim::CombatantSlot& slot = place_player(sim, 2, Vec3{-5.0f, 0.0f, 0.0f});
        slot.state.custom_class = c.custom;
        slot.state.main_weapon = c.weapon;
        slot.state.ranged_quiver_count = 40;
        slot.state.ranged_spare_bundles = 0x7F;
        slot.ranged_inventory.bow_quiver = 5;
        slot.ranged_inventory.sling_pouch = 9;
        const martial::RangedFamilyInventory kept = slot.ranged_inventory;
        AuthorityTransferMsg msg;
        ASSERT_TRUE(sim.export_entity_for_authority_transfer(slot.state.entity_id, 2, msg, false));
        EXPECT_EQ(msg.ranged_inventory.bow_quiver, c.bow_quiver);
        EXPECT_EQ(msg.ranged_inventory.sling_pouch, c.sling_pouch);
        if (c.custom != 0 && c.weapon == 13) EXPECT_EQ(msg.ranged_inventory.bow_spare, martial::kBowSpareCap);
        EXPECT_EQ(slot.ranged_inventory, kept) << "the slot keeps its own copy";
    }
}

TEST(MeshRegion, PlayerImportEvictsOnlyAnOwnerlessRoamingBot) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    for (int i = 0; i < kCombatantSlotCount; ++i) place_player(sim, i, Vec3{-5.0f - i, 0, 0});
    for (int i : {90, 94}) cf::status_flags(sim.slots[static_cast<size_t>(i)].state) |= cf::kStatusBot;
    sf::owner_player_id(sim.slots[94].state) = 7;  // a mercenary stays
    AuthorityTransferMsg msg;
    msg.state.entity_id = 9000;
    msg.authority_epoch = 2;
    EXPECT_EQ(sim.import_entity_from_authority_transfer(msg, false), 0u) << "a non-player never evicts";
    ASSERT_EQ(sim.import_entity_from_authority_transfer(msg, true), 9000u);
    EXPECT_EQ(sim.slots[90].state.entity_id, 9000u);
    EXPECT_EQ(sim.slots[94].state.entity_id, 1094u);
}

// In a region with no free slot an arrival from another pod takes the slots
// the region's own newcomers take, in the same order: a dead thrall's, then
// one marked for reclaim (a town NPC or a freed captive gives way, as it does
// to a player joining a full region), and only then, for a player, a roaming
// bot's. The mark goes with the slot.
TEST(MeshRegion, AnArrivalTakesTheSlotsAJoiningPlayerWouldTake) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    for (int i = 0; i < kCombatantSlotCount; ++i) place_player(sim, i, Vec3{-5.0f - i, 0, 0});
    for (int i : {30, 40, 90}) cf::status_flags(sim.slots[static_cast<size_t>(i)].state) |= cf::kStatusBot;
    sim.slots[40].reclaim_any = 1;       // a town NPC
    sim.slots[30].reclaim_when_dead = 1; // a thrall, fallen
    cf::set_phase(sim.slots[30].state, sf::kPhaseDead);
    struct Case { uint64_t id; bool player; int slot; };
    for (const Case& c : {Case{9001, false, 30}, Case{9002, false, 40}, Case{9003, true, 90}}) {
        SCOPED_TRACE(c.id);
        AuthorityTransferMsg msg;
        msg.state.entity_id = c.id;
        msg.authority_epoch = 2;
        ASSERT_EQ(sim.import_entity_from_authority_transfer(msg, c.player), c.id);
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(c.slot)];
        EXPECT_EQ(s.active, 1);
        EXPECT_EQ(s.state.entity_id, c.id);
        EXPECT_EQ(s.reclaim_any, 0);
        EXPECT_EQ(s.reclaim_when_dead, 0);
    }
    AuthorityTransferMsg more;
    more.state.entity_id = 9004;
    more.authority_epoch = 2;
    EXPECT_EQ(sim.import_entity_from_authority_transfer(more, false), 0u) << "nothing left a non-player may take";
}

TEST(MeshRegion, ATownNpcSharingAnIdIsNeverReplacedAndPeerEpochsAreCapped) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    ArenaSim::CombatantSlot& npc = place_player(sim, 3, Vec3{-5, 0, 0});
    cf::status_flags(npc.state) |= cf::kStatusBot;
    npc.reclaim_any = 1;
    AuthorityTransferMsg msg;
    msg.state.entity_id = npc.state.entity_id;
    msg.authority_epoch = 5;
    EXPECT_EQ(sim.import_entity_from_authority_transfer(msg, true), 0u);
    EXPECT_FALSE(sim.revoke_superseded_entity(npc.state.entity_id, 2, 5, WorldPosMm10{}, msg.state));
    EXPECT_EQ(npc.active, 1);
    EXPECT_EQ(sim.ghost_combatants.count(npc.state.entity_id), 0u);

    for (uint64_t id = 1; id <= kMeshEpochEntriesMax + 1; ++id) sim.authority_epochs[5000000 + id] = 3;
    sim.authority_epochs[npc.state.entity_id] = 2;
    sim.ingest_halo_snapshot(halo_from(2, {halo_entity(77, 4, Vec3{1, 0, 0})}));
    EXPECT_EQ(sim.authority_epochs.size(), 2u) << "only the live NPC's and the ghost's remain";
    EXPECT_EQ(sim.entity_authority_epoch(77), 4u);
}

TEST(MeshRegion, FineCellLoadsAtTheCorners) {
    MeshRegion r;
    ArenaSim& sim = *r.sim;
    const uint32_t d = r.mesh.max_depth;
    place_player(sim, 0, Vec3{-6500.0f, 0, -6500.0f});
    place_player(sim, 1, Vec3{9000.0f, 0, 9000.0f});
    place_player(sim, 2, Vec3{9000.0f, 0, 9000.0f});
    cf::set_phase(sim.slots[2].state, sf::kPhaseDead);
    std::unordered_map<uint32_t, uint32_t> loads;
    sim.sample_mesh_fine_cell_body_loads(r.mesh, loads);
    const uint32_t last = (1u << d) - 1;
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[(d + 1) << 24], 1u);
    EXPECT_EQ(loads[((d + 1) << 24) | (last << 12) | last], 1u) << "clamped into the last cell; the dead not counted";
}

}  // namespace
}  // namespace tw
