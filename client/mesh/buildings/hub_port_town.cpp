// The graveyard hub's port town along the harbour street (see
// graveyard_hub_mesh.h): the tavern, the smithy and the townhouse as live
// destructible buildings with their sconces, hearths and furniture, the sea
// registrar's table, the hub's other live buildings, the vault chests and
// the hinged doors and the starter familiars, the two armour stands, the
// dock's two ladders and its lamp, the two market stalls and the lighthouse. The
// section opens no scope of its own: the building bodies are scoped by the
// destructible emitter and the moving props by their own builders.
#include "client/mesh/buildings/graveyard_hub_mesh.h"

#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/buildings/building_furniture.h"
#include "client/mesh/underground/pirates_cove.h"
#include "client/mesh/props/harbor_crate_hook.h"
#include "shared/character/walker_world.h"
#include "shared/protocol/structure_records.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/building_spec.h"

#include <vector>

namespace tw {
namespace {

constexpr Vec3 kFurnitureWood{0.36f, 0.24f, 0.14f};
constexpr Vec3 kDockIron{0.18f, 0.18f, 0.2f};
constexpr float kHalfTurn = 1.5707964f;
// The sconces stand 1.15 m either side of the door, 2.05 m up, 0.16 m out
// from the front wall.
constexpr float kSconceSide_m = 1.15f, kSconceLift_m = 2.05f, kSconceOut_m = 0.16f;
constexpr int kRegistrarTubeSegments = 6;
constexpr int kEmberSegments = 7;
constexpr uint8_t kPortStandArmour = 4, kCoveStandArmour = 3;

// The two market stalls on the harbour street, their awnings' stripes told
// apart by colour.
struct PortStall {
    Vec3 position;
    Vec3 stripe;
    int seed;
};
constexpr Vec3 kPortStallHalfSize{1.65f, 0.55f, 0.55f};
constexpr PortStall kPortStalls[] = {{{-1.2f, 1.35f, 59.2f}, {0.56f, 0.42f, 0.16f}, 171},
                                     {{11.0f, 1.35f, 59.2f}, {0.16f, 0.42f, 0.36f}, 174}};

// The spec of a fixed building as its whole record lays it out: the same
// layout the server collides with and the record draws once it arrives.
procgen::BuildingSpec fixed_spec(const HubPortBuilding& f, float time) {
    return make_destructible_building_spec(whole_hub_port_record(f), ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                           kHomeFjordSeed, time);
}

// The fixed building emitter: the body (with the matching record, intact
// without a list, not at all when a list lacks it) and its two door sconces.
void add_fixed_building(MeshBatch& b, const HubPortBuilding& f, float time) {
    const procgen::BuildingSpec spec = fixed_spec(f, time);
    const std::vector<DestructibleBuildingNet>* list = b.destructible_buildings;
    if (list == nullptr || list->empty()) {
        b.emit_destructible_building_with_vfx(spec, nullptr, ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                              kHomeFjordSeed, time);
    } else if (const DestructibleBuildingNet* rec = find_hub_port_record(*list, f.id, f.kind)) {
        if (rec->material != kBuildingUndergroundMaterial)
            b.emit_destructible_building_with_vfx(spec, rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                                  kHomeFjordSeed, time);
    }
    const float y = f.origin.y + kSconceLift_m, z = f.origin.z - spec.half_depth - kSconceOut_m;
    const Vec3 out{0.0f, 0.0f, -1.0f};
    b.add_crypt_sconce({f.origin.x - kSconceSide_m, y, z}, out, time, f.sconce_seed);
    b.add_crypt_sconce({f.origin.x + kSconceSide_m, y, z}, out, time, f.sconce_seed + 1);
}

// A hearth: an ember mound and its flames.
struct Hearth {
    Vec3 mound;
    float radius, height;
    Vec3 colour;
    Vec3 flames;
    float size;
    int seed;
};
constexpr Hearth kTavernHearth{{-7.06f, 1.02f, 57.58f}, 0.44f, 0.12f, {0.96f, 0.34f, 0.08f}, {-7.06f, 1.14f, 57.58f}, 0.92f, 76};
constexpr Hearth kSmithyForge{{-21.35f, 1.58f, 59.55f}, 0.52f, 0.14f, {0.98f, 0.32f, 0.08f}, {-21.35f, 1.72f, 59.55f}, 1.15f, 75};
constexpr Hearth kTownhouseHearth{{17.14f, 1.02f, 57.58f}, 0.4f, 0.11f, {0.94f, 0.34f, 0.08f}, {17.14f, 1.12f, 57.58f}, 0.85f, 79};

void add_hearth(MeshBatch& b, const Hearth& h, float time) {
    b.add_ember_mound(h.mound, h.radius, h.height, h.colour, kEmberSegments);
    b.add_flame_cluster(h.flames, h.size, time, h.seed);
}

// The sea registrar's table: pedestal, top and glowing inlay as upright
// tubes, then the chart and its marker.
void add_registrar_table(MeshBatch& b) {
    struct Tube {
        float y, half, radius;
        Vec3 colour;
        float material;
    };
    constexpr Tube kTubes[] = {{1.19f, 0.39f, 0.32f, {0.26f, 0.17f, 0.11f}, 4.85f},
                               {1.63f, 0.05f, 0.75f, {0.11f, 0.13f, 0.17f}, 36.9f},
                               {1.692f, 0.014f, 0.12f, {0.18f, 0.86f, 0.54f}, 1.0f}};
    for (const Tube& t : kTubes) {
        const Transform at{{kRegistrarTable.x, t.y, kRegistrarTable.z}, Quat{}};
        b.add_local_tube(at, {0.0f, -t.half, 0.0f}, {0.0f, t.half, 0.0f}, t.radius, t.radius, t.colour,
                         kRegistrarTubeSegments, t.material, 0.0f, true);
    }
    b.add_box(Transform{{13.53f, 1.7f, 57.67f}, Quat{}}, {0.14f, 0.018f, 0.1f}, {0.86f, 0.78f, 0.62f}, false, 8.92f);
    b.add_box(Transform{{13.49f, 1.722f, 57.69f}, Quat{}}, {0.028f, 0.008f, 0.028f}, {0.88f, 0.18f, 0.22f}, true, 1.0f);
}

// Whether a fixed building's emitter took this record.
bool drawn_as_fixed(const std::vector<DestructibleBuildingNet>& list, const DestructibleBuildingNet& rec) {
    for (const HubPortBuilding& f : kHubPortBuildings)
        if (find_hub_port_record(list, f.id, f.kind) == &rec) return true;
    return false;
}

// The hub's other live buildings, each from its own record: not the hub's
// own five kinds, not a record a fixed building already drew, nothing underground,
// not the refuge's inn and shanty (the cavern under the graveyard draws them).
void add_other_live_buildings(MeshBatch& b, float time) {
    if (b.destructible_buildings == nullptr) return;
    for (const DestructibleBuildingNet& rec : *b.destructible_buildings) {
        if (hub_own_building_kind(rec.kind) || rec.material == kBuildingUndergroundMaterial) continue;
        if (rec.id == kRefugeInnRecordId || rec.id == kRefugeShantyRecordId) continue;
        if (drawn_as_fixed(*b.destructible_buildings, rec)) continue;
        const procgen::BuildingSpec spec =
            make_destructible_building_spec(rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, time);
        b.emit_destructible_building_with_vfx(spec, &rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed,
                                              time);
    }
}

// The dock's two ladders and its lamp post with the unlit lamp.
void add_dock_fittings(MeshBatch& b) {
    b.add_climbable_ladder({6.84f, -1.75f, 77.8f}, {6.84f, 0.02f, 77.8f}, {1.0f, 0.0f, 0.0f}, kDockLadderWidth_m, false);
    b.add_climbable_ladder({17.16f, -1.75f, 80.5f}, {17.16f, 0.02f, 80.5f}, {-1.0f, 0.0f, 0.0f}, kDockLadderWidth_m,
                           false);
    b.add_local_tube(Transform{{6.45f, 0.92f, 78.4f}, Quat{}}, {0.0f, -0.9f, 0.0f}, {0.0f, 0.9f, 0.0f}, 0.09f, 0.09f,
                     kDockIron, kRegistrarTubeSegments, 2.9f, 0.0f, true);
    b.add_box(Transform{kDockLamp, Quat{}}, {0.16f, 0.18f, 0.16f}, {0.22f, 0.96f, 0.56f}, true, 1.0f);
}

}  // namespace

DestructibleBuildingNet whole_hub_port_record(const HubPortBuilding& f) {
    DestructibleBuildingNet whole;
    whole.id = f.id;
    whole.kind = f.kind;
    whole.position = f.origin;
    whole.destructible_value = kAllBuildingPartsIntact;
    whole.destructible_word = kWholeBuildingHitPoints;
    whole.destructible_byte = kBuildingFinishedProgress;
    whole.hit_points = kWholeBuildingHitPoints;
    return whole;
}

bool hub_own_building_kind(uint8_t kind) { return kind >= kHubTavernKind && kind <= kHubLastOwnKind; }

const DestructibleBuildingNet* find_hub_port_record(const std::vector<DestructibleBuildingNet>& list, uint16_t id,
                                                    uint8_t kind) {
    for (const DestructibleBuildingNet& r : list)
        if (id != 0 ? r.id == id : r.kind == kind) return &r;
    return nullptr;
}

void add_hub_port_town(MeshBatch& b, float time) {
    const procgen::BuildingMatCodes codes;
    // 1. The tavern, its hearth, its table and two chairs' table.
    add_fixed_building(b, kHubPortBuildings[0], time);
    add_hearth(b, kTavernHearth, time);
    procgen::emit_trestle_table(b, {-10.4f, 0.8f, 57.4f}, kHalfTurn, 0.65f, 0.46f, kFurnitureWood, codes, 977, true);
    for (const size_t seat : kHubPortChairSeats)
        procgen::emit_tavern_chair(b, kWorldTavernSeats[seat].position, kWorldTavernSeats[seat].yaw, kFurnitureWood, codes);
    // 2. The smithy, its forge, its anvil and barrel.
    add_fixed_building(b, kHubPortBuildings[1], time);
    add_hearth(b, kSmithyForge, time);
    procgen::emit_smithy_anvil_and_barrel(b, {-18.42f, 0.8f, 58.82f}, 0.25f, codes);
    // 3. The townhouse and its hearth.
    add_fixed_building(b, kHubPortBuildings[2], time);
    add_hearth(b, kTownhouseHearth, time);
    // 4. The sea registrar's table.
    add_registrar_table(b);
    // 5. The hub's other live buildings.
    add_other_live_buildings(b, time);
    // 6. The two market stalls.
    for (const PortStall& stall : kPortStalls)
        b.add_merchant_armory_stall(stall.position, kPortStallHalfSize, false, stall.stripe, time, stall.seed);
    // 7. The hub's friendly vault chests.
    for (const FriendlyVaultChestDef& chest : arena_friendly_vault_chests(ArenaId::GraveyardHub))
        b.add_friendly_vault_chest(chest, time, nullptr);
    // 8. The armour stands of the port and the cove.
    b.add_armory_stand_prop(kPortTownArmorStandPos, kPi, kPortStandArmour);
    b.add_armory_stand_prop(kPiratesCoveArmorStandPos, -kHalfTurn, kCoveStandArmour);
    // 9. The hub's hinged doors and the starter familiars.
    b.add_arena_hinged_doors(ArenaId::GraveyardHub);
    b.add_starter_familiars_for_arena(ArenaId::GraveyardHub, time);
    // 10-11. The dock's ladders and lamp.
    add_dock_fittings(b);
    // 12. The lighthouse.
    b.add_soul_fire_lighthouse(kGraveyardLighthousePos, time, 1.0f);
}

}  // namespace tw
