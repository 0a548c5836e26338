// The worker arenas' fixed resource nodes and drop-off depots, choosing the
// nearest gather node and depot, and paying one unit of material.
#include "server/sim/islands/rts_workers.h"

#include "server/sim/world/building_damage.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/structure_records.h"

namespace tw {

namespace {

// Holds the positions of gather nodes and depots as constant tables and turns them into lists for
// the arena at hand, most heights being offset by the arena's base. A worker's choice is then a
// scan over such a list: the two selectors return an index into the vector they were given, or -1,
// not an id. That index is good only while the vector stays unchanged. Nothing is remembered
// between calls; the stockpile and the depot list belong to the caller and are changed in place.
constexpr uint8_t kDepotStyleA = 4, kDepotStyleB = 5;
// Building 7 becomes depot 107, clear of the fixed depots' ids 1 to 4.
constexpr uint16_t kBuildingDepotIdOffset = 100;
constexpr float kBuildingDepotOut_m = 1.0f;
constexpr uint8_t kDepotOnFireFlag = 1u << 0;   // the live record's on-fire flag

struct FixedPoint {
    uint16_t id;
    uint8_t kind;
    float x, y_above_base, z;
};

// Nodes (id, kind, x, height above base, z).
constexpr FixedPoint kFortressNodes[] = {
    {1, kRtsNodeTimber, -5.8f, 0.0f, -8.8f}, {2, kRtsNodeCutStone, 5.8f, 0.0f, 3.5f},
    {3, kRtsNodeIron, -5.8f, 0.0f, 3.5f},    {4, kRtsNodeTimber, -5.2f, 0.0f, 18.5f},
    {5, kRtsNodeCutStone, 5.2f, 0.0f, 18.5f}, {6, kRtsNodeIron, -11.5f, 4.2f, -6.8f},
};
constexpr FixedPoint kIslandNodes[] = {
    {1, kRtsNodeTimber, -5.0f, 0.0f, 21.5f},  {2, kRtsNodeCutStone, 5.0f, 0.0f, 21.5f},
    {3, kRtsNodeIron, 5.6f, 0.0f, 4.5f},      {4, kRtsNodeTimber, 12.8f, 3.5f, 1.8f},
    {5, kRtsNodeCutStone, -12.8f, 3.5f, 1.8f}, {6, kRtsNodeIron, -12.8f, 3.5f, -5.2f},
};

struct DepotPoint {
    uint16_t id;
    Vec3 pos;
};
// The hub's depots stand at fixed heights; the others on the arena's base.
constexpr DepotPoint kHubDepots[] = {
    {1, {11.0f, 0.8f, 58.0f}}, {2, {-1.2f, 0.8f, 58.0f}}, {3, {-48.5f, 0.8f, 34.5f}}, {4, {28.0f, 9.5f, -2.5f}}};
// The y of these entries and of the island's is not read: collect_arena_dropoff_depots puts both
// sets at the arena's base height.
constexpr DepotPoint kFortressDepots[] = {{1, {3.4f, 0.0f, -8.2f}}, {2, {0.0f, 0.0f, -4.0f}}, {3, {0.0f, 0.0f, -11.5f}}};
constexpr DepotPoint kIslandDepots[] = {{1, {3.4f, 0.0f, 8.5f}}, {2, {-3.4f, 0.0f, 11.6f}}, {3, {0.0f, 0.0f, 24.0f}}};

// Returns a squared distance, so compare it with a squared radius. Height is halved before
// squaring: a point 4 m straight up gives 4, the same as one 2 m away on the level.
float weighted_dist2(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = (a.y - b.y) * 0.5f, dz = a.z - b.z;
    return dx * dx + dz * dz + dy * dy;
}

}  // namespace

namespace rts {

// The 0 for other kinds has the same value as PeonMaterialKind::Any, which
// select_nearest_gather_node takes as no filter.
uint8_t peon_material_of_node(uint8_t node_kind) {
    switch (node_kind) {
        case kRtsNodeTimber: return static_cast<uint8_t>(PeonMaterialKind::Timber);
        case kRtsNodeCutStone: return static_cast<uint8_t>(PeonMaterialKind::CutStone);
        case kRtsNodeIron: return static_cast<uint8_t>(PeonMaterialKind::Iron);
        default: return 0;
    }
}

// Any and Water match none of the three direct checks, so they are paid only through the fallback.
// With 0 timber, 2 cut stone and 5 iron, asking for Timber with fallback leaves 1 cut stone and
// sets taken to 2. On false, neither the stock nor taken has changed.
bool consume_peon_step_material(uint8_t material, RtsResourceStockpile& stockpile, bool fallback, uint8_t* taken) {
    auto take = [&](uint32_t& count, PeonMaterialKind kind) {
        // The count is unsigned and would wrap at 0, so take is called only behind a check that it
        // is above 0.
        count -= 1;
        if (taken != nullptr) *taken = static_cast<uint8_t>(kind);
        return true;
    };
    if (material == static_cast<uint8_t>(PeonMaterialKind::Iron) && stockpile.iron > 0)
        return take(stockpile.iron, PeonMaterialKind::Iron);
    if (material == static_cast<uint8_t>(PeonMaterialKind::CutStone) && stockpile.cut_stone > 0)
        return take(stockpile.cut_stone, PeonMaterialKind::CutStone);
    if (material == static_cast<uint8_t>(PeonMaterialKind::Timber) && stockpile.timber > 0)
        return take(stockpile.timber, PeonMaterialKind::Timber);
    if (!fallback) return false;
    if (stockpile.timber > 0) return take(stockpile.timber, PeonMaterialKind::Timber);
    if (stockpile.cut_stone > 0) return take(stockpile.cut_stone, PeonMaterialKind::CutStone);
    if (stockpile.iron > 0) return take(stockpile.iron, PeonMaterialKind::Iron);
    return false;
}

int select_nearest_gather_node(const Vec3& pos, uint8_t material, const std::vector<PeonGatherCandidate>& candidates,
                               float radius) {
    int best = -1;
    // Starting from the squared radius makes one comparison do for both range and nearness: with
    // radius 10, a candidate at weighted distance 10 gives 100 and is still accepted.
    float best_d = radius * radius;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PeonGatherCandidate& c = candidates[i];
        if (c.ready == 0 || (material != 0 && c.material != material)) continue;
        const float d = weighted_dist2(c.position, pos);
        if (d <= best_d) {   // the later of two equally near wins
            best = static_cast<int>(i);
            best_d = d;
        }
    }
    return best;
}

int select_nearest_depot(const Vec3& pos, const std::vector<PeonDepotCandidate>& depots) {
    int best = -1;
    // This 0 is only a placeholder; the best < 0 test takes the first depot at whatever distance,
    // so a list that isn't empty gives a valid index.
    float best_d = 0.0f;
    for (size_t i = 0; i < depots.size(); ++i) {
        const float d = weighted_dist2(depots[i].position, pos);
        if (best < 0 || d < best_d) {   // the earlier of two equally near wins
            best = static_cast<int>(i);
            best_d = d;
        }
    }
    return best;
}

}  // namespace rts

// The emptiness check must come before chambers[0], since a layout may be present without
// chambers.
float rts_arena_base_height(const ProcgenLayout* layout) {
    return layout != nullptr && !layout->chambers.empty() ? layout->chambers[0].floor_y : 0.0f;
}

std::vector<ResourceNodeNet> generate_rts_arena_resource_nodes(ArenaId arena, const ProcgenLayout* layout) {
    std::vector<ResourceNodeNet> out;
    // Table heights are offsets: with a base of 2.0, fortress node 6 ends up at 2.0 + 4.2 = 6.2.
    const float y0 = rts_arena_base_height(layout);
    auto add_all = [&](const auto& table) {
        for (const FixedPoint& p : table)
            out.push_back(ResourceNodeNet{p.id, p.kind, Vec3{p.x, y0 + p.y_above_base, p.z}, 0.0f});
    };
    if (arena == ArenaId::GuildFortress) add_all(kFortressNodes);
    else if (arena == ArenaId::PersonalIsland) add_all(kIslandNodes);
    return out;
}

// The fixed depots go in before the buildings, and select_nearest_depot keeps the earlier of two
// equals, so a fixed depot wins a tie against a building.
void collect_arena_dropoff_depots(ArenaId arena, IslandBiome, uint64_t, const ProcgenLayout* layout,
                                  const std::vector<DestructibleBuildingNet>& buildings,
                                  std::vector<rts::PeonDepotCandidate>& out) {
    out.clear();
    const float y0 = rts_arena_base_height(layout);
    if (arena == ArenaId::GraveyardHub) {
        // Hub heights are already world heights, so the base is not added here.
        for (const DepotPoint& d : kHubDepots) out.push_back({d.id, d.pos});
    } else if (arena == ArenaId::GuildFortress) {
        for (const DepotPoint& d : kFortressDepots) out.push_back({d.id, Vec3{d.pos.x, y0, d.pos.z}});
    } else if (arena == ArenaId::PersonalIsland) {
        for (const DepotPoint& d : kIslandDepots) out.push_back({d.id, Vec3{d.pos.x, y0, d.pos.z}});
    }
    // A whole, unburnt storehouse-style building is a depot too. Which parts
    // burn the building slots' fires keep, out of this list's reach; the on-fire flag is raised when any part catches and drops only
    // when the last goes out, so it stands for them here.
    for (const DestructibleBuildingNet& b : buildings) {
        if (b.destructible_byte != kBuildingRepairIdle || (b.flags & kDepotOnFireFlag) != 0) continue;
        if (b.spec_kind != kDepotStyleA && b.spec_kind != kDepotStyleB) continue;
        // The drop-off point lies 1 m beyond the building's +z face: centre z 10 with half depth 3
        // gives 14.
        out.push_back({static_cast<uint16_t>(b.id + kBuildingDepotIdOffset),
                       Vec3{b.position.x, b.position.y, b.position.z + b.half_extents.z + kBuildingDepotOut_m}});
    }
}

}  // namespace tw
