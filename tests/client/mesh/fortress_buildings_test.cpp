// The guild fortress's buildings: the slot specs, which record draws which
// slot, the fire's char, the gatehouse and the live records, the war tables
// and the homestead's buildings from its island record.
#include "client/mesh/buildings/fortress_buildings.h"

#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "mesh_test_support.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/scene/arena_stations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tw {
namespace {

using mesh_test::vertex_digest;

// The layout and the expected specs share this seed, so both sides of a comparison derive the same
// variation.
constexpr uint64_t kFortressSeed = 0xF0A7u;
// Not zero, so that a building which loses the floor height ends up at a different y and fails.
constexpr float kFortressFloor = 1.25f;

// Builds an undamaged record: all 32 bits of destructible_value are set and the other damage
// fields are full. Tests that need damage clear bits afterwards.
DestructibleBuildingNet fortress_record(uint16_t id, uint8_t kind, uint8_t material, const Vec3& at, const Vec3& half) {
    DestructibleBuildingNet r;
    r.id = id;
    r.kind = kind;
    r.material = material;
    r.position = at;
    r.half_extents = half;
    r.destructible_value = 0xFFFFFFFFu;
    r.destructible_word = 1000;
    r.destructible_byte = 255;
    r.hit_points = 1000;
    return r;
}

// The records the server seeds for a fortress on a floor at kFortressFloor.
std::vector<DestructibleBuildingNet> seeded_records() {
    // The order matters. Entries 0 to 2 line up with kFortressSlotBuildings and entry 3 is the
    // gate, and the tests index them that way. The positions already include the floor, while the
    // slot table holds offsets from it.
    return {fortress_record(1, 209, 0, {-7.5f, kFortressFloor, -2.0f}, {2.2f, 1.5f, 2.2f}),
            fortress_record(2, 210, 0, {7.5f, kFortressFloor, -2.0f}, {2.2f, 1.5f, 2.2f}),
            fortress_record(3, 211, 1, {0.0f, kFortressFloor, -15.5f}, {3.6f, 2.4f, 3.6f}),
            fortress_record(4, 208, 1, {0.0f, kFortressFloor, 10.0f}, {4.2f, 1.92f, 1.55f})};
}

// One chamber is enough here: its floor_y is the height that the fortress and homestead pieces are
// expected to stand on.
ProcgenLayout fortress_layout() {
    ProcgenLayout l;
    l.desc.kind = 5;
    l.desc.seed = kFortressSeed;
    ChamberNode first;
    first.floor_y = kFortressFloor;
    l.chambers = {first};
    return l;
}

// Draws the whole layout through one filter and returns its vertices. The list and island are
// passed as pointers, so they have to live until the call returns. A null list and an empty list
// are both valid inputs.
std::vector<GpuVertex> fortress_dungeon(ArenaId arena, MeshFilterMode mode, const std::vector<DestructibleBuildingNet>* list,
                               const PersonalIslandNet* island = nullptr) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(mode);
    b.destructible_buildings = list;
    b.personal_island = island;
    b.add_procgen_dungeon(fortress_layout(), arena, 0.5f, false, false);
    // Both depths must be back at zero. A scope left open would put whatever is drawn next into
    // the wrong filter class.
    EXPECT_EQ(b.destructible_scope_depth, 0);
    EXPECT_EQ(b.dynamic_scope_depth, 0);
    // The vertices are a member of b rather than a local variable, so without the explicit move
    // they would be copied.
    return std::move(b.vertices);
}

// Draws one building on its own, with the seed and the time 0.5 that fortress_dungeon uses. That
// is what lets its vertices be compared with a stretch of the full pass. A null record means an
// undamaged building.
std::vector<GpuVertex> fortress_body(const procgen::BuildingSpec& spec, const DestructibleBuildingNet* rec, ArenaId arena,
                                     MeshFilterMode mode = MeshFilterMode::All) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(mode);
    b.emit_destructible_building_with_vfx(spec, rec, arena, IslandBiome::HomeFjord, kFortressSeed, 0.5f);
    return std::move(b.vertices);
}

// Looks for part as one unbroken run inside all, comparing raw bytes, so a single differing bit in
// any vertex makes it fail. An empty part returns false, because std::search would otherwise find
// it at once and the test would pass without having drawn anything.
bool fortress_holds(const std::vector<GpuVertex>& all, const std::vector<GpuVertex>& part) {
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return !part.empty() && std::search(all.begin(), all.end(), part.begin(), part.end(), same) != all.end();
}

// Each slot's spec: its style by slot and size class, the least footprint,
// the floor under it, its seed, its char and clock.
TEST(FortressBuildings, SlotSpecsFollowSlotAndSize) {
    struct Case {
        uint16_t slot;
        Vec3 size;
        bool large;
        uint8_t style, storeys, roof, walls, open_front, windows;
        float pitch, half_width, half_depth;
        uint32_t seed;
    };
    // The first four rows follow the seed 840 + 19 * slot: slot 1 gives 859, slot 3 gives 897 and
    // slot 7 gives 973. The last row is slot 1 again but large: it takes style 8 and the
    // two-storey look of slot 3, yet keeps seed 859, so size picks the look and the slot picks the
    // seed. Half sizes below 1.85 are raised to it, as 0.4 is in the slot 7 row, while 9.0 stays.
    for (const Case& c : std::initializer_list<Case>{
             {1, {2.2f, 1.5f, 2.2f}, false, 2, 1, 0, 3, 0, 1, 27.0f, 2.2f, 2.2f, 859},
             {2, {2.2f, 1.5f, 2.2f}, false, 10, 1, 0, 3, 0, 1, 27.0f, 2.2f, 2.2f, 878},
             {3, {3.6f, 2.4f, 3.6f}, true, 8, 2, 5, 2, 1, 0, 28.0f, 3.6f, 3.6f, 897},
             {7, {0.4f, 1.0f, 9.0f}, false, 10, 1, 0, 3, 0, 1, 27.0f, 1.85f, 9.0f, 973},
             {1, {1.0f, 1.0f, 1.0f}, true, 8, 2, 5, 2, 1, 0, 28.0f, 1.85f, 1.85f, 859},
         }) {
        // The offset's y of 0.5 is added to the floor, which gives an origin at 1.25 + 0.5 = 1.75.
        const procgen::BuildingSpec s =
            fortress_slot_building_spec(c.slot, {-7.5f, 0.5f, -2.0f}, c.size, c.large, kFortressFloor, 0.35f, 2.5f);
        EXPECT_EQ(s.style, c.style) << c.slot;
        EXPECT_EQ(s.storeys, c.storeys) << c.slot;
        EXPECT_EQ(s.roof_style, c.roof) << c.slot;
        EXPECT_EQ(s.wall_style, c.walls) << c.slot;
        EXPECT_EQ(s.open_front, c.open_front) << c.slot;
        EXPECT_EQ(s.window_style, c.windows) << c.slot;
        EXPECT_EQ(s.roof_pitch_deg, c.pitch) << c.slot;
        EXPECT_EQ(s.half_width, c.half_width) << c.slot;
        EXPECT_EQ(s.half_depth, c.half_depth) << c.slot;
        EXPECT_EQ(s.variant_seed, c.seed) << c.slot;
        EXPECT_EQ(s.storey_height, 3.2f);
        EXPECT_EQ(s.origin, (Vec3{-7.5f, kFortressFloor + 0.5f, -2.0f}));
        EXPECT_EQ(s.yaw, 0.0f);
        EXPECT_EQ(s.weathering, 0.35f);
        EXPECT_EQ(s.anim_time, 2.5f);
    }
}

// Without a record a slot looks as its seeded record would: the same style,
// footprint, storeys, roof, walls, windows and seed.
TEST(FortressBuildings, ASlotWithoutItsRecordLooksAsTheRecordWould) {
    const std::vector<DestructibleBuildingNet> seeded = seeded_records();
    // Slot i is paired with seeded[i], so a reordered or longer slot table needs the same change
    // in seeded_records.
    for (size_t i = 0; i < std::size(kFortressSlotBuildings); ++i) {
        const FortressSlotBuilding& f = kFortressSlotBuildings[i];
        // The slot offset gains the floor here, while the record's position already holds it.
        // Equal origins therefore show that the floor is added exactly once.
        const procgen::BuildingSpec own =
            fortress_slot_building_spec(f.slot, f.offset, f.half_size, f.large, kFortressFloor, 0.0f, 0.0f);
        const procgen::BuildingSpec rec =
            make_destructible_building_spec(seeded[i], ArenaId::GuildFortress, IslandBiome::HomeFjord, kFortressSeed, 0.0f);
        EXPECT_EQ(own.origin, rec.origin) << f.slot;
        EXPECT_EQ(own.style, rec.style) << f.slot;
        EXPECT_EQ(own.half_width, rec.half_width) << f.slot;
        EXPECT_EQ(own.half_depth, rec.half_depth) << f.slot;
        EXPECT_EQ(own.storey_height, rec.storey_height) << f.slot;
        EXPECT_EQ(own.storeys, rec.storeys) << f.slot;
        EXPECT_EQ(own.roof_style, rec.roof_style) << f.slot;
        EXPECT_EQ(own.roof_pitch_deg, rec.roof_pitch_deg) << f.slot;
        EXPECT_EQ(own.wall_style, rec.wall_style) << f.slot;
        EXPECT_EQ(own.window_style, rec.window_style) << f.slot;
        EXPECT_EQ(own.open_front, rec.open_front) << f.slot;
        EXPECT_EQ(own.variant_seed, rec.variant_seed) << f.slot;
    }
    // The gatehouse too, against the gate's record.
    const procgen::BuildingSpec gate = fortress_gatehouse_spec(kFortressFloor, 0.0f);
    const procgen::BuildingSpec gate_rec =
        make_destructible_building_spec(seeded[3], ArenaId::GuildFortress, IslandBiome::HomeFjord, kFortressSeed, 0.0f);
    EXPECT_EQ(gate.origin, gate_rec.origin);
    EXPECT_EQ(gate.style, gate_rec.style);
    EXPECT_EQ(gate.half_width, gate_rec.half_width);
    EXPECT_EQ(gate.half_depth, gate_rec.half_depth);
    EXPECT_EQ(gate.wing_layout, gate_rec.wing_layout);
    EXPECT_EQ(gate.roof_style, gate_rec.roof_style);
    EXPECT_EQ(gate.storeys, gate_rec.storeys);
    EXPECT_EQ(gate.variant_seed, gate_rec.variant_seed);
}

// A slot is drawn with its record, intact without a list, and not at all
// when a list holds records but not its own.
TEST(FortressBuildings, TheRecordListDecidesEachSlot) {
    const std::vector<DestructibleBuildingNet> seeded = seeded_records();
    const std::vector<DestructibleBuildingNet> empty;
    // Holds the record of slot 2 alone. For slot 1 the list is then neither missing nor empty, yet
    // has nothing under its id, which is how a building that no longer exists looks.
    const std::vector<DestructibleBuildingNet> only_two = {seeded[1]};
    const FortressSlotBuilding& tower = kFortressSlotBuildings[0];
    // The same undamaged spec serves all drawn cases. What differs between them is the record
    // handed to fortress_body.
    const procgen::BuildingSpec intact =
        fortress_slot_building_spec(tower.slot, tower.offset, tower.half_size, false, kFortressFloor, 0.0f, 0.5f);
    struct Case {
        const char* name;
        const std::vector<DestructibleBuildingNet>* list;
        bool drawn;
        const DestructibleBuildingNet* with;
    };
    // An empty list counts as no list at all, so the slot is still drawn. Once the list holds any
    // record, a slot without its own disappears.
    for (const Case& c : std::initializer_list<Case>{{"no list", nullptr, true, nullptr},
                                                     {"empty list", &empty, true, nullptr},
                                                     {"its record", &seeded, true, &seeded[0]},
                                                     {"others only", &only_two, false, nullptr}}) {
        MeshBatch b;
        b.destructible_buildings = c.list;
        // The return value tells the caller whether the slot was drawn, so it has to agree with
        // the vertices checked below.
        EXPECT_EQ(emit_fortress_building(b, tower.slot, tower.offset, tower.half_size, false, kFortressFloor, kFortressSeed, 0.5f),
                  c.drawn)
            << c.name;
        if (!c.drawn) {
            EXPECT_TRUE(b.vertices.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(fortress_body(intact, c.with, ArenaId::GuildFortress))) << c.name;
    }
}

// A slot's fire chars it by its heat share while no record stands for it.
TEST(FortressBuildings, AFireCharsASlotWithoutARecord) {
    struct Case {
        uint16_t id;
        uint8_t share;
        float want;
    };
    // A share of 60 becomes 0.6. The last row burns structure 2, which must leave slot 1
    // uncharred.
    for (const Case& c : std::initializer_list<Case>{{1, 60, 0.6f}, {1, 100, 1.0f}, {1, 0, 0.0f}, {2, 60, 0.0f}}) {
        std::vector<StructureFireNet> fires(1);
        fires[0].structure_id = c.id;
        fires[0].share_pct = c.share;
        // Set to 90 in all rows, so reading the level in place of the share would give 0.9 and
        // fail.
        fires[0].level_pct = 90;
        EXPECT_EQ(structure_fire_fraction(&fires, 1), c.want) << c.id << " " << int(c.share);
        MeshBatch b;
        // No building list is set on this batch, so the slot has no record and the fire's share
        // decides its char.
        b.structure_fires = &fires;
        emit_fortress_building(b, 1, {-7.5f, 0.0f, -2.0f}, {2.2f, 1.5f, 2.2f}, false, kFortressFloor, kFortressSeed, 0.5f);
        const procgen::BuildingSpec want =
            fortress_slot_building_spec(1, {-7.5f, 0.0f, -2.0f}, {2.2f, 1.5f, 2.2f}, false, kFortressFloor, c.want, 0.5f);
        EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(fortress_body(want, nullptr, ArenaId::GuildFortress))) << c.id;
    }
    // A batch without fires passes a null list here, which has to mean no char. The comparison
    // after it proves that char changes the vertices at all; without it the digests above would
    // also match if char were ignored on both sides.
    EXPECT_EQ(structure_fire_fraction(nullptr, 1), 0.0f);
    // A charred building is not the clean one.
    EXPECT_NE(vertex_digest(fortress_body(fortress_slot_building_spec(1, {}, {2.2f, 1.5f, 2.2f}, false, 0.0f, 0.6f, 0.5f),
                                 nullptr, ArenaId::GuildFortress)),
              vertex_digest(fortress_body(fortress_slot_building_spec(1, {}, {2.2f, 1.5f, 2.2f}, false, 0.0f, 0.0f, 0.5f),
                                 nullptr, ArenaId::GuildFortress)));
}

// The building pass of the fortress: the gatehouse with record 4, the three
// slots with theirs, and every other live record once; the fortress's own
// kinds (0xD0-0xDF) never twice.
TEST(FortressBuildings, TheBuildingPassHoldsGatehouseSlotsAndOtherRecords) {
    constexpr MeshFilterMode kBuildingPass = MeshFilterMode::DestructibleOnly;
    std::vector<DestructibleBuildingNet> list = seeded_records();
    // Kind 5 lies outside the fortress's own range, so this record is drawn as a building of its
    // own and counted in the total.
    list.push_back(fortress_record(9, 5, 0, {12.0f, kFortressFloor, 6.0f}, {2.5f, 1.5f, 2.5f}));
    // Kind 215 is 0xD7, inside the fortress's range, but no slot carries id 10. It must add
    // nothing, so it is deliberately absent from the expected total.
    list.push_back(fortress_record(10, 215, 0, {-12.0f, kFortressFloor, 6.0f}, {2.5f, 1.5f, 2.5f}));
    const std::vector<GpuVertex> pass = fortress_dungeon(ArenaId::GuildFortress, MeshFilterMode::DestructibleOnly, &list);
    // Vertex counts are summed, not digests, so the order in which the pass draws its parts does
    // not matter. The bodies use the same filter as the pass, because a body drawn under another
    // filter could have a different count.
    size_t want = fortress_body(fortress_gatehouse_spec(kFortressFloor, 0.5f), &list[3], ArenaId::GuildFortress, kBuildingPass).size();
    for (size_t i = 0; i < 3; ++i) {
        const FortressSlotBuilding& f = kFortressSlotBuildings[i];
        want += fortress_body(fortress_slot_building_spec(f.slot, f.offset, f.half_size, f.large, kFortressFloor, 0.0f, 0.5f), &list[i],
                     ArenaId::GuildFortress, kBuildingPass)
                    .size();
    }
    // Expected body of a record that no slot claims: its spec comes from the record itself, not
    // from the slot table.
    const auto own = [&](const DestructibleBuildingNet& r) {
        return fortress_body(make_destructible_building_spec(r, ArenaId::GuildFortress, IslandBiome::HomeFjord, kFortressSeed, 0.5f),
                    &r, ArenaId::GuildFortress, kBuildingPass);
    };
    const std::vector<GpuVertex> other = own(list[4]);
    want += other.size();
    // Fails if a slot's record were drawn a second time as an ordinary building, or if record 10
    // were drawn at all.
    EXPECT_EQ(pass.size(), want);
    EXPECT_TRUE(fortress_holds(pass, other));
    // Without a list: the gatehouse and the three slots, intact.
    size_t intact = fortress_body(fortress_gatehouse_spec(kFortressFloor, 0.5f), nullptr, ArenaId::GuildFortress, kBuildingPass).size();
    for (const FortressSlotBuilding& f : kFortressSlotBuildings)
        intact += fortress_body(fortress_slot_building_spec(f.slot, f.offset, f.half_size, f.large, kFortressFloor, 0.0f, 0.5f), nullptr,
                       ArenaId::GuildFortress, kBuildingPass)
                      .size();
    // With no list at all the whole fortress stands undamaged, so a client that has not yet been
    // given records still shows it.
    EXPECT_EQ(fortress_dungeon(ArenaId::GuildFortress, MeshFilterMode::DestructibleOnly, nullptr).size(), intact);
    // A list without the fortress's records: the gatehouse intact, no slot.
    const std::vector<DestructibleBuildingNet> stranger = {list[4]};
    // The gatehouse and the slots differ here. The gatehouse falls back to its undamaged body when
    // record 4 is absent, while the slots vanish as soon as the list holds other records.
    EXPECT_EQ(fortress_dungeon(ArenaId::GuildFortress, MeshFilterMode::DestructibleOnly, &stranger).size(),
              fortress_body(fortress_gatehouse_spec(kFortressFloor, 0.5f), nullptr, ArenaId::GuildFortress, kBuildingPass).size() + other.size());
}

// The war tables stand on the floor in the dynamic pass: the fortress's
// beside its yard, the homestead's behind its armour stand.
TEST(FortressBuildings, WarTablesAndTheHomesteadStand) {
    struct Case {
        ArenaId arena;
        Vec3 at;
    };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::GuildFortress, {3.4f, kFortressFloor, -8.2f}},
                                                     {ArenaId::PersonalIsland, {-3.4f, kFortressFloor, 11.6f}}}) {
        // The table is built alone at the expected place and at time 0.5, the time of the full
        // draw, so that its bytes can be found again in the dynamic pass.
        MeshBatch table;
        table.add_rts_war_table_prop(c.at, 0.5f);
        EXPECT_TRUE(fortress_holds(fortress_dungeon(c.arena, MeshFilterMode::DynamicOnly, nullptr), table.vertices))
            << static_cast<int>(c.arena);
    }
    MeshBatch stand;
    // The stand belongs to the homestead alone, so the same vertices must be found there and must
    // be absent from the fortress.
    stand.add_armory_stand_prop(kPersonalIslandArmorStandPos, 0.5f * kPi, 4);
    EXPECT_TRUE(fortress_holds(fortress_dungeon(ArenaId::PersonalIsland, MeshFilterMode::All, nullptr), stand.vertices));
    EXPECT_FALSE(fortress_holds(fortress_dungeon(ArenaId::GuildFortress, MeshFilterMode::All, nullptr), stand.vertices));
}

// Builds an undamaged island building. Stage 0 means that building has not started; the tests use
// 1 and 2 for started ones. The half depth of 2.2 matters later, when the marker's place in front
// of the building is worked out.
IslandBuildingNet fortress_island_building(uint16_t id, IslandBuildingKind kind, uint8_t stage, const Vec3& at) {
    IslandBuildingNet b;
    b.id = id;
    b.kind = static_cast<uint8_t>(kind);
    b.construction_stage = stage;
    b.position = at;
    b.half_extents = {2.4f, 1.5f, 2.2f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;  // the record's damage block equals an intact spec's
    b.hit_points = 1000;
    return b;
}

// The homestead's buildings come from its island record: each body once,
// none underground, the ring's floor in its law's colour, the bell only
// while the alarm rings, no extras before building starts.
TEST(FortressBuildings, TheHomesteadDrawsItsIslandBuildings) {
    // An island with no buildings. Its vertex count is the baseline, and the table below lists
    // only what a building adds to it.
    PersonalIslandNet bare;
    bare.starter_mine_iron = 25;
    const size_t none = fortress_dungeon(ArenaId::PersonalIsland, MeshFilterMode::All, nullptr, &bare).size();
    // Copies the bare island for each call, so the alarm, law and buildings of one case cannot
    // carry over into the next.
    const auto with = [&](const std::vector<IslandBuildingNet>& buildings, uint8_t alarm, uint8_t law) {
        PersonalIslandNet island = bare;
        island.buildings = buildings;
        island.alarm_raised = alarm;
        island.dueling_ring_law = law;
        return fortress_dungeon(ArenaId::PersonalIsland, MeshFilterMode::All, nullptr, &island);
    };
    const IslandBuildingNet ring = fortress_island_building(5, IslandBuildingKind::DuelingRing, 1, {6.0f, 0.0f, 2.0f});
    // The ring's coloured floor is a single 20-sided tube on top of the ring's own body.
    const size_t disc = mesh_test::tube_verts(20);
    struct Case {
        const char* name;
        std::vector<IslandBuildingNet> buildings;
        uint8_t alarm, law;
        size_t extra;
    };
    // The bunker has a position and a started stage like the others, but its kind lies
    // underground, so its expected extra is zero.
    IslandBuildingNet bunker = fortress_island_building(6, IslandBuildingKind::UndergroundBunker, 1, {0.0f, 0.0f, -4.0f});
    bunker.material = 2;
    const IslandBuildingNet bell = fortress_island_building(7, IslandBuildingKind::WarningBell, 1, {-6.0f, 0.0f, 2.0f});
    IslandBuildingNet bell_unbuilt = bell;
    // The alarm rings in the rows that use this bell, so the stage alone has to keep its tube
    // away.
    bell_unbuilt.construction_stage = 0;
    // Expected size of one building's body. The unstarted flag is derived from stage 0, because an
    // unstarted building may have a body of a different size.
    const auto body_of = [&](const IslandBuildingNet& b) {
        MeshBatch m;
        m.emit_destructible_building_with_vfx(
            procgen::make_personal_island_building_spec(b.kind, false, b.construction_stage == 0, b.position,
                                                        b.half_extents, 0.0f, 0.5f, b.id, 0.0f),
            nullptr, ArenaId::PersonalIsland, IslandBiome::HomeFjord, kFortressSeed, 0.5f);
        return m.vertices.size();
    };
    const size_t bell_tube = mesh_test::tube_verts(10);
    // A waiting batch's marker: one box, on either word, at any stage.
    MeshBatch one_box;
    // Just the count is used, so the colour and the place of this box do not matter. Its half
    // sizes are those of the real marker.
    one_box.add_box(Transform{}, {0.32f, 0.22f, 0.32f}, {1.0f, 1.0f, 1.0f}, true, 1.0f);
    const size_t marker = one_box.vertices.size();
    // Three copies of the bell, each with one waiting word set. Any nonzero amount will do: 40, 3
    // and 1 each have to give a single marker, not one per unit.
    IslandBuildingNet gold = bell, units = bell, unbuilt_gold = bell_unbuilt;
    gold.building_word_10 = 40;
    units.building_word_12 = 3;
    unbuilt_gold.building_word_10 = 1;
    // Each row adds its extras to the bare island's count. In the third row the alarm rings over
    // an unstarted bell with gold waiting, so the marker appears but the bell tube does not. In
    // the bunker row the sum stays at the baseline.
    for (const Case& c : std::initializer_list<Case>{
             {"batch gold waiting", {gold}, 0, 0, body_of(bell) + marker},
             {"batch units waiting", {units}, 0, 0, body_of(bell) + marker},
             {"batch waiting, not started", {unbuilt_gold}, 1, 0, body_of(bell_unbuilt) + marker},
             {"ring, law", {ring}, 0, 1, body_of(ring) + disc},
             {"bunker underground", {bunker}, 0, 0, 0},
             {"bell quiet", {bell}, 0, 0, body_of(bell)},
             {"bell ringing", {bell}, 1, 0, body_of(bell) + bell_tube},
             {"bell not started", {bell_unbuilt}, 1, 0, body_of(bell_unbuilt)},
         }) {
        EXPECT_EQ(with(c.buildings, c.alarm, c.law).size(), none + c.extra) << c.name;
    }
    // The ring's floor: green under the law, red without it.
    const auto has_colour = [](const std::vector<GpuVertex>& v, const Vec3& want) {
        return std::any_of(v.begin(), v.end(), [&](const GpuVertex& x) { return mesh_test::colour_of(x) == want; });
    };
    // The red must also be missing while the law holds; otherwise a floor drawn in both colours
    // would pass.
    const Vec3 green{0.117f, 0.396f, 0.261f}, red{0.414f, 0.099f, 0.099f};
    EXPECT_TRUE(has_colour(with({ring}, 0, 1), green));
    EXPECT_FALSE(has_colour(with({ring}, 0, 1), red));
    EXPECT_TRUE(has_colour(with({ring}, 0, 0), red));
    // The marker stands unturned before the building's front, glowing
    // with the pulse.
    const std::vector<GpuVertex> lit = with({gold}, 0, 0);
    const std::vector<GpuVertex> quiet = with({bell}, 0, 0);
    // Has to stop the test on failure. The loops below read up to lit[first + marker - 1], and
    // first can be as large as quiet.size(), so this sum keeps those reads inside the list.
    ASSERT_EQ(lit.size(), quiet.size() + marker);
    // Counts the leading vertices that both draws share. The first difference is where the marker
    // was inserted, whatever is drawn before or after it.
    size_t first = 0;
    while (first < quiet.size() && std::memcmp(&lit[first], &quiet[first], sizeof(GpuVertex)) == 0) ++first;
    // Starts inverted, with the low corner far above and the high corner far below any vertex, so
    // the first vertex sets both.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (size_t i = first; i < first + marker; ++i) {
        const Vec3 p = mesh_test::pos_of(lit[i]);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        EXPECT_EQ(mesh_test::normal_of(lit[i]), Vec3{}) << i;
    }
    // In z this is the building's centre 2.0, plus its half depth 2.2, plus a gap of 0.35, which
    // gives 4.55. The x is the bell's own, -6.
    const Vec3 centre{-6.0f, 0.28f, 2.0f + 2.2f + 0.35f};
    EXPECT_NEAR(0.5f * (lo.x + hi.x), centre.x, 1e-4f);
    EXPECT_NEAR(0.5f * (lo.y + hi.y), centre.y, 1e-4f);
    EXPECT_NEAR(0.5f * (lo.z + hi.z), centre.z, 1e-4f);
    // Twice the half sizes: 0.64 by 0.44 by 0.64. A turned box would spread wider in x and z, so
    // these three also prove that it stands unturned.
    EXPECT_NEAR(hi.x - lo.x, 0.64f, 1e-4f);
    EXPECT_NEAR(hi.y - lo.y, 0.44f, 1e-4f);
    EXPECT_NEAR(hi.z - lo.z, 0.64f, 1e-4f);
    // The pulse is taken at 0.5, the time passed to the full draw; another time could give another
    // brightness.
    const Vec3 glow = Vec3{0.96f, 0.78f, 0.24f} * dungeon_portal_pulse(0.5f);
    EXPECT_EQ(mesh_test::colour_of(lit[first]), glow);
}

// A building of id 0 takes the first live record of its kind.
TEST(FortressBuildings, AnIslandBuildingOfIdZeroTakesTheFirstRecordOfItsKind) {
    PersonalIslandNet island;
    island.starter_mine_iron = 25;
    // With id 0 there is no record to look up by id, so the search goes by kind.
    island.buildings = {fortress_island_building(0, IslandBuildingKind::DriftwoodShack, 0, {6.0f, 0.0f, 2.0f})};
    DestructibleBuildingNet burnt = fortress_record(12, 8, 0, {6.0f, 0.0f, 2.0f}, {2.4f, 1.5f, 2.2f});
    burnt.destructible_value = 0x0000FFFFu;  // the upper parts gone
    // Record 11 comes first but is of another kind, 12 is the first match and 13 is a later match.
    // Taking the first record, or the last match, would give a different body.
    const std::vector<DestructibleBuildingNet> list = {fortress_record(11, 3, 0, {20.0f, 0.0f, 2.0f}, {2.0f, 1.5f, 2.0f}), burnt,
                                                       fortress_record(13, 8, 0, {30.0f, 0.0f, 2.0f}, {2.0f, 1.5f, 2.0f})};
    const std::vector<GpuVertex> pass = fortress_dungeon(ArenaId::PersonalIsland, MeshFilterMode::DestructibleOnly, &list, &island);
    const procgen::BuildingSpec spec =
        make_destructible_building_spec(burnt, ArenaId::PersonalIsland, IslandBiome::HomeFjord, kFortressSeed, 0.5f);
    // The whole pass equals the damaged body alone, so records 11 and 13 must not be drawn beside
    // it. The spec also comes from the record, not from the island building's stage 0.
    EXPECT_EQ(vertex_digest(pass),
              vertex_digest(fortress_body(spec, &burnt, ArenaId::PersonalIsland, MeshFilterMode::DestructibleOnly)));
}

// The fortress's building pass and the homestead with buildings, on fixed
// inputs, identical in every build.
TEST(FortressBuildings, Goldens) {
    std::vector<DestructibleBuildingNet> list = seeded_records();
    // One burning part with heat on slot 1, so that the fire's effect on a recorded building is
    // part of the digest.
    list[0].burning_parts = 1u << 10;
    list[0].fire_heat = 80;
    // Clears bits 30 and 31 alone, so the large slot is drawn with slight damage.
    list[2].destructible_value = 0x3FFFFFFFu;
    PersonalIslandNet island;
    island.starter_mine_iron = 25;
    // The bell below has been started, so its ringing tube is part of the homestead digest.
    island.alarm_raised = 1;
    island.dueling_ring_law = 0;  // all martial arts
    island.buildings = {fortress_island_building(5, IslandBuildingKind::DuelingRing, 1, {6.0f, 0.0f, 2.0f}),
                        fortress_island_building(7, IslandBuildingKind::WarningBell, 1, {-6.0f, 0.0f, 2.0f}),
                        fortress_island_building(8, IslandBuildingKind::StoneKeep, 2, {0.0f, 0.0f, -6.0f})};
    // Each digest is computed while the list is built, before any comparison, so one mismatch does
    // not hide the others.
    struct Golden {
        const char* name;
        uint64_t got, want;
    };
    for (const Golden& g : std::initializer_list<Golden>{
             {"fortress buildings", vertex_digest(fortress_dungeon(ArenaId::GuildFortress, MeshFilterMode::DestructibleOnly, &list)),
              0x620d1df76edfaa81ull},
             {"fortress dynamic", vertex_digest(fortress_dungeon(ArenaId::GuildFortress, MeshFilterMode::DynamicOnly, &list)),
              0x932505995db29690ull},
             {"homestead", vertex_digest(fortress_dungeon(ArenaId::PersonalIsland, MeshFilterMode::All, nullptr, &island)),
              0x6c6aa594f5f50039ull},
         })
        EXPECT_EQ(g.got, g.want) << g.name << std::hex << " 0x" << g.got;
}

}  // namespace
}  // namespace tw
