// The hub's port town: which building bodies the live list draws, what
// stays without them, the passes' filters and the section's bytes.
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "mesh_test_support.h"
#include "shared/character/walker_world.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/building_spec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

// An intact, finished building with full hit points, stored in both fields that hold them. Id,
// kind and place are all that differ between calls; tests that need an underground or burning
// building change those fields on the result.
DestructibleBuildingNet record(uint16_t id, uint8_t kind, const Vec3& at) {
    DestructibleBuildingNet r;
    r.id = id;
    r.kind = kind;
    r.position = at;
    r.half_extents = {3.0f, 2.0f, 2.6f};
    r.destructible_value = kAllBuildingPartsIntact;
    r.destructible_word = kWholeBuildingHitPoints;
    r.destructible_byte = kBuildingFinishedProgress;
    r.hit_points = kWholeBuildingHitPoints;
    return r;
}

// The port town under a filter with the batch's live buildings.
std::vector<GpuVertex> port_town(MeshFilterMode mode, const std::vector<DestructibleBuildingNet>* list, float t = 0.5f) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(mode);
    // The batch holds a pointer to the list, not a copy, so the list must outlive the call. Null
    // means there is no live list at all, which callers pass separately from an empty one.
    b.destructible_buildings = list;
    add_hub_port_town(b, t);
    // Both scopes must be closed again, or pieces drawn later would be filtered as dynamic or as
    // buildings.
    EXPECT_EQ(b.dynamic_scope_depth, 0);
    EXPECT_EQ(b.destructible_scope_depth, 0);
    // A member of a local object is not moved on return by itself, so without the explicit move
    // the vertices would be copied.
    return std::move(b.vertices);
}

// One body as the destructible emitter draws it: the fixed spec without a
// record, or the record's own spec.
void body(MeshBatch& b, const HubPortBuilding& f, const DestructibleBuildingNet* rec) {
    // The shape comes from the fixed building's whole record even when a live record is given. The
    // live record, which may be null, goes to the emitter alone.
    const procgen::BuildingSpec spec =
        make_destructible_building_spec(whole_hub_port_record(f), ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, 0.5f);
    b.emit_destructible_building_with_vfx(spec, rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, 0.5f);
}
// Unlike body() above, the spec is made from the live record itself, as these buildings have no
// fixed entry to take a shape from.
void other_body(MeshBatch& b, const DestructibleBuildingNet& rec) {
    const procgen::BuildingSpec spec =
        make_destructible_building_spec(rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, 0.5f);
    b.emit_destructible_building_with_vfx(spec, &rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, 0.5f);
}

TEST(HubPortTown, TheLiveListDecidesWhichBodiesAreDrawn) {
    const DestructibleBuildingNet tavern = record(1, 240, kHubPortBuildings[0].origin);
    const DestructibleBuildingNet smithy = record(2, 241, kHubPortBuildings[1].origin);
    const DestructibleBuildingNet stray_smithy = record(7, 241, {0.0f, 0.8f, 70.0f});
    const DestructibleBuildingNet inn = record(4, 243, {-60.0f, 0.8f, 40.0f});
    const DestructibleBuildingNet shed = record(9, 5, {30.0f, 0.8f, 66.0f});
    // The same as the tavern's record apart from its material, so the material alone must keep it
    // from being drawn.
    DestructibleBuildingNet underground = record(1, 240, kHubPortBuildings[0].origin);
    underground.material = kBuildingUndergroundMaterial;
    // Has the smithy's id but kind 244. The id decides, so this record is drawn once in the
    // smithy's place and not again among the others.
    const DestructibleBuildingNet cottage = record(2, 244, {-44.6f, 0.8f, 45.4f});
    const DestructibleBuildingNet stray_inn = record(9, 243, {20.0f, 0.8f, 70.0f});
    const DestructibleBuildingNet stray_cottage = record(11, 244, {26.0f, 0.8f, 70.0f});
    const std::vector<DestructibleBuildingNet> none;
    struct Case {
        const char* name;
        // Unset means the town gets a null list; a set but empty vector means a list with no
        // records. Both must show the three intact buildings.
        std::optional<std::vector<DestructibleBuildingNet>> list;
        // what the building pass holds, in order
        std::vector<std::pair<int, const DestructibleBuildingNet*>> fixed;
        // Points at the local records above while the list holds copies of them. That is enough,
        // because the finished vertices are compared and not the addresses.
        std::vector<const DestructibleBuildingNet*> others;
    };
    // As soon as the list holds a record, a fixed building without one of its own disappears: a
    // lone shed leaves none of the three standing. Kinds 240 to 244 never fall through to the
    // others, so a stray smithy with id 7 matches neither group and is not drawn.
    const Case cases[] = {
        {"no list: the three intact", std::nullopt, {{0, nullptr}, {1, nullptr}, {2, nullptr}}, {}},
        {"an empty list: the three intact", none, {{0, nullptr}, {1, nullptr}, {2, nullptr}}, {}},
        {"a list without ids 1-3: no fixed body", std::vector{shed}, {}, {&shed}},
        {"kind 241 with id 7 is drawn nowhere", std::vector{stray_smithy}, {}, {}},
        {"kinds 243 and 244 are the hub's own, never drawn as others", std::vector{stray_inn, stray_cottage, shed}, {},
         {&shed}},
        {"the smithy by its id", std::vector{shed, smithy}, {{1, &smithy}}, {&shed}},
        {"the tavern by its id, the refuge inn left to the cavern", std::vector{inn, tavern}, {{0, &tavern}}, {}},
        {"a record the smithy drew is not drawn again", std::vector{cottage}, {{1, &cottage}}, {}},
        {"nothing underground", std::vector{underground}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<DestructibleBuildingNet>* list = c.list ? &*c.list : nullptr;
        MeshBatch want;
        // The expected batch uses the same filter as the town's pass, so anything the emitter adds
        // outside the building pass is dropped on both sides.
        want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DestructibleOnly);
        // Fixed bodies come first, then the others, whatever the list's order. In the smithy case
        // the list holds the shed before the smithy, yet the smithy must be drawn first, and the
        // digest would notice a swap.
        for (const auto& [i, rec] : c.fixed) body(want, kHubPortBuildings[i], rec);
        for (const DestructibleBuildingNet* rec : c.others) other_body(want, *rec);
        const std::vector<GpuVertex> got = port_town(MeshFilterMode::DestructibleOnly, list);
        EXPECT_EQ(got.size(), want.vertices.size()) << c.name;
        EXPECT_EQ(vertex_digest(got), vertex_digest(want.vertices)) << c.name;
        // Everything but the bodies stays whatever the list holds.
        EXPECT_EQ(vertex_digest(port_town(MeshFilterMode::StaticOnly, list)),
                  vertex_digest(port_town(MeshFilterMode::StaticOnly, nullptr)))
            << c.name;
    }
    // The static pass keeps none of a body, the building pass only bodies.
    const std::vector<GpuVertex> all = port_town(MeshFilterMode::All, nullptr);
    // The three passes add up to the full count, so no piece is drawn in two of them or left out
    // of all.
    EXPECT_EQ(all.size(), port_town(MeshFilterMode::StaticOnly, nullptr).size() +
                              port_town(MeshFilterMode::DestructibleOnly, nullptr).size() +
                              port_town(MeshFilterMode::DynamicOnly, nullptr).size());
}

TEST(HubPortTown, RecordsAreFoundByIdElseByKind) {
    // Built so that id and kind disagree: id 2 belongs first to a record of kind 9 and then to one
    // of kind 241, while the first record of kind 241 has id 5.
    const std::vector<DestructibleBuildingNet> list = {record(5, 241, {}), record(2, 9, {}), record(2, 241, {}),
                                                       record(8, 240, {})};
    struct Row {
        uint16_t id;
        uint8_t kind;
        int want;  // index into the list, -1 none
    };
    // Asking for id 2 with kind 241 gives entry 1, the first with that id, although its kind is 9.
    // Id 0 matches none of the records, so the kind decides: 241 gives entry 0 and 240 gives entry
    // 3. Kind 242 is absent, so both of its rows give null.
    for (const Row& r : {Row{2, 241, 1}, Row{0, 241, 0}, Row{0, 240, 3}, Row{3, 242, -1}, Row{0, 242, -1}}) {
        const DestructibleBuildingNet* got = find_hub_port_record(list, r.id, r.kind);
        // Compares addresses: the result must point into the caller's own list, so it is valid
        // just as long as that list.
        EXPECT_EQ(got, r.want < 0 ? nullptr : &list[static_cast<size_t>(r.want)]) << r.id << " " << int(r.kind);
    }
    // Runs through each value a byte can hold, so both edges are covered: 239 and 245 must be
    // refused.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(hub_own_building_kind(static_cast<uint8_t>(k)), k >= 240 && k <= 244) << k;
}

// The pieces around the buildings stand where they belong whatever the list.
TEST(HubPortTown, RegistrarDockLampAndLaddersAreInPlace) {
    // One unrelated shed is enough to remove the three fixed buildings, so what is found below
    // cannot be part of them.
    const std::vector<DestructibleBuildingNet> no_fixed = {record(9, 5, {30.0f, 0.8f, 66.0f})};
    const std::vector<GpuVertex> v = port_town(MeshFilterMode::All, &no_fixed);
    const auto box_centre = [&](const Vec3& colour) {
        // Starts inside out, with the low corner huge and the high corner hugely negative, so the
        // first matching vertex sets both.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        int n = 0;
        for (const GpuVertex& x : v) {
            const Vec3 c = colour_of(x), p = pos_of(x);
            if (std::fabs(c.x - colour.x) > 1e-6f || std::fabs(c.y - colour.y) > 1e-6f || std::fabs(c.z - colour.z) > 1e-6f)
                continue;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            ++n;
        }
        // Finds a box by its colour, so the colour must belong to exactly one box. Should a second
        // piece share it, the centre would fall between the two, and this count reports that
        // first.
        EXPECT_EQ(n, mesh_test::kBoxVerts);
        return (lo + hi) * 0.5f;
    };
    const Vec3 lamp = box_centre({0.22f, 0.96f, 0.56f});
    EXPECT_NEAR(lamp.x, kDockLamp.x, 1e-5f);
    EXPECT_NEAR(lamp.y, kDockLamp.y, 1e-5f);
    EXPECT_NEAR(lamp.z, kDockLamp.z, 1e-5f);
    const Vec3 marker = box_centre({0.88f, 0.18f, 0.22f});
    EXPECT_NEAR(marker.x, 13.49f, 1e-5f);
    EXPECT_NEAR(marker.y, 1.722f, 1e-5f);
    const Vec3 chart = box_centre({0.86f, 0.78f, 0.62f});
    EXPECT_NEAR(chart.z, 57.67f, 1e-5f);
    // The lamp and the marker are unlit: zero normals.
    for (const GpuVertex& x : v) {
        const Vec3 c = colour_of(x);
        if (std::fabs(c.x - 0.22f) < 1e-6f && std::fabs(c.y - 0.96f) < 1e-6f)
            EXPECT_EQ(mesh_test::normal_of(x).y, 0.0f);
    }
    // Both ladders: their vertices reach from the water up to the deck.
    MeshBatch ladders;
    // Both ladders go into one batch, the first facing +x and the second -x, so the search below
    // needs them side by side and in this order in the town's list.
    ladders.add_climbable_ladder({6.84f, -1.75f, 77.8f}, {6.84f, 0.02f, 77.8f}, {1.0f, 0.0f, 0.0f}, kDockLadderWidth_m,
                                 false);
    ladders.add_climbable_ladder({17.16f, -1.75f, 80.5f}, {17.16f, 0.02f, 80.5f}, {-1.0f, 0.0f, 0.0f},
                                 kDockLadderWidth_m, false);
    // Compares raw bytes, which is stricter than comparing floats: 0.0 and -0.0 count as
    // different.
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The search looks for one unbroken run, so a piece drawn between the two ladders would make
    // it fail too.
    EXPECT_NE(std::search(v.begin(), v.end(), ladders.vertices.begin(), ladders.vertices.end(), same), v.end());
}

// The two market stalls stand on the harbour street, each with its own
// awning stripe and seed, whatever the live list.
TEST(HubPortTown, TheTwoMarketStallsStandOnTheStreet) {
    struct Stall {
        Vec3 at, stripe;
        int seed;
    };
    // Position, stripe and seed are all that differ between the stalls; size and orientation are
    // shared and given in the call below.
    const Stall stalls[] = {{{-1.2f, 1.35f, 59.2f}, {0.56f, 0.42f, 0.16f}, 171},
                            {{11.0f, 1.35f, 59.2f}, {0.16f, 0.42f, 0.36f}, 174}};
    const std::vector<DestructibleBuildingNet> no_fixed = {record(9, 5, {30.0f, 0.8f, 66.0f})};
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The cast gives both entries the same pointer type; a bare nullptr beside the list's address
    // would leave the loop's element type undecided.
    for (const std::vector<DestructibleBuildingNet>* list : {static_cast<const std::vector<DestructibleBuildingNet>*>(nullptr), &no_fixed}) {
        const std::vector<GpuVertex> v = port_town(MeshFilterMode::All, list);
        for (const Stall& s : stalls) {
            MeshBatch one;
            // The time 0.5 has to equal port_town's default, as the stall's flame depends on it
            // and the bytes would otherwise differ.
            one.add_merchant_armory_stall(s.at, {1.65f, 0.55f, 0.55f}, false, s.stripe, 0.5f, s.seed);
            // An empty sequence is found in any list, so without this check the search would
            // succeed even if the stall drew nothing.
            ASSERT_FALSE(one.vertices.empty());
            EXPECT_NE(std::search(v.begin(), v.end(), one.vertices.begin(), one.vertices.end(), same), v.end())
                << s.seed << (list != nullptr ? " with a list" : "");
        }
    }
}

// The tavern's chairs stand at the seats the server seats warriors on.
TEST(HubPortTown, TheChairsAreTheTavernSeatsFourAndFive) {
    struct Row {
        size_t record;
        Vec3 at;
        float yaw;
    };
    // The two seats share height and z, stand 2 m apart along x and are turned a quarter turn in
    // opposite directions.
    const Row rows[2] = {{kHubPortChairSeats[0], {-11.4f, 0.8f, 57.4f}, -1.5707964f},
                         {kHubPortChairSeats[1], {-9.4f, 0.8f, 57.4f}, 1.5707964f}};
    for (const Row& r : rows) {
        // Position and yaw must match exactly, so moving a seat in the world's table without
        // moving its chair is noticed here.
        EXPECT_EQ(kWorldTavernSeats[r.record].position, r.at) << r.record;
        EXPECT_EQ(kWorldTavernSeats[r.record].yaw, r.yaw) << r.record;
    }
}

// The hub's hinged doors come with the port town's dynamic pieces, as the
// door builder draws them, and never with its static ones.
TEST(HubPortTown, TheHubsDoorsAreDynamic) {
    MeshBatch doors;
    doors.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    doors.add_arena_hinged_doors(ArenaId::GraveyardHub);
    // An empty door list would be found in both passes, so the doors must have drawn something
    // before the searches mean anything.
    ASSERT_FALSE(doors.vertices.empty());
    // Copies the vertices out as plain bytes, so the search below needs no comparison of its own
    // and any differing bit counts.
    const auto bytes = [](const std::vector<GpuVertex>& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(v.data());
        return std::vector<unsigned char>(p, p + v.size() * sizeof(GpuVertex));
    };
    const std::vector<unsigned char> want = bytes(doors.vertices);
    const std::vector<unsigned char> dyn = bytes(port_town(MeshFilterMode::DynamicOnly, nullptr));
    const std::vector<unsigned char> still = bytes(port_town(MeshFilterMode::StaticOnly, nullptr));
    EXPECT_NE(std::search(dyn.begin(), dyn.end(), want.begin(), want.end()), dyn.end());
    // Needed beside the check above: doors drawn in both passes would still be found in the
    // dynamic one, but a door kept with the static pieces could not swing.
    EXPECT_EQ(std::search(still.begin(), still.end(), want.begin(), want.end()), still.end());
}

// The section's bytes on fixed inputs, identical in every build.
TEST(HubPortTown, Golden) {
    DestructibleBuildingNet burning = record(1, 240, kHubPortBuildings[0].origin);
    burning.destructible_word = 420;
    // Parts are single bits, so this sets parts 4 and 10 alight, 16 + 1024 = 1040 as a number.
    burning.burning_parts = (1u << 4) | (1u << 10);
    burning.fire_heat = 60;
    const std::vector<DestructibleBuildingNet> fire = {burning, record(2, 241, kHubPortBuildings[1].origin),
                                                       record(9, 5, {30.0f, 0.8f, 66.0f})};
    // The burning tavern's flames come in the dynamic pass.
    std::vector<DestructibleBuildingNet> cold = fire;
    // The burning bits are the sole difference from the other list; heat and lowered hit points
    // stay as they are. The extra dynamic vertices therefore come from the burning parts.
    cold[0].burning_parts = 0;
    EXPECT_GT(port_town(MeshFilterMode::DynamicOnly, &fire, 1.25f).size(),
              port_town(MeshFilterMode::DynamicOnly, &cold, 1.25f).size());
    struct Golden {
        const char* name;
        uint64_t got, want;
    };
    // The burning tavern is taken at time 1.25, the other two at the default 0.5, so the time is
    // part of what each digest pins. The last case draws the same burning list in the building
    // pass, with the smithy and the shed beside the tavern.
    for (const Golden& g : std::initializer_list<Golden>{
             {"intact, everything", vertex_digest(port_town(MeshFilterMode::All, nullptr)), 0x4578ecf1a52022e6ull},
             {"tavern burning, dynamic", vertex_digest(port_town(MeshFilterMode::DynamicOnly, &fire, 1.25f)),
              0x88ca6576b9531b58ull},
             {"live bodies", vertex_digest(port_town(MeshFilterMode::DestructibleOnly, &fire)), 0xbddca56033852bf1ull},
         })
        EXPECT_EQ(g.got, g.want) << g.name << std::hex << " 0x" << g.got;
}

}  // namespace
}  // namespace tw
