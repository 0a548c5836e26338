#pragma once
// RTS workers' economy: the fixed resource nodes and drop-off depots of the
// worker arenas, the gather candidates, paying one unit of material, and the
// per-worker runtime the worker step keeps beside the snapshot record.
#include <cstdint>
#include <vector>

#include "server/sim/islands/personal_island.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/protocol/structure_records.h"

namespace tw {

struct ProcgenLayout;

// Tasks of a worker record (its task byte).
enum class RtsWorkerTask : uint8_t {
    Idle = 0,
    Move = 1,
    GatherTimber = 2,
    GatherCutStone = 3,
    GatherIron = 4,
    Deliver = 5,
    Repair = 6,
    Douse = 7,
    Guard = 8,
    Engage = 9,
    Hold = 10,
    Stop = 11,
};

// What a worker carries, and what one repair step pays.
namespace rts {
enum class PeonMaterialKind : uint8_t { Any = 0, Timber = 1, CutStone = 2, Iron = 3, Water = 4 };
}  // namespace rts

// Node kinds the workers gather from.
inline constexpr uint8_t kRtsNodeTimber = 7;
inline constexpr uint8_t kRtsNodeCutStone = 12;
inline constexpr uint8_t kRtsNodeIron = 1;
// A full load, and the seconds a gathered node takes to return.
inline constexpr uint8_t kRtsFullLoad = 3;
inline constexpr float kRtsNodeRegrow_s = 12.0f;
// A flora tree's candidate id carries this bit; node ids never do.
inline constexpr uint16_t kRtsFloraCandidateBit = 0x8000;

// Kept per worker id beside the snapshot record (whose target id and target
// position are the worker's target).
struct RtsWorkerRuntime {
    uint8_t gather_task = 0;      // the gathering task it returns to (2-4); 0 none
    float work_timer_s = 0.0f;
    float scan_timer_s = 0.0f;
    int repair_part = -1;         // -1: the building as a whole
    uint8_t auto_assigned = 0;    // 1 once it took a fire or repair job by itself
    uint16_t fetch_for_building = 0;  // the building whose repair sent it for material; 0 none
    Vec3 home{};
};

namespace rts {

struct PeonGatherCandidate {
    uint16_t id = 0;
    uint8_t material = 0;
    Vec3 position{};
    uint8_t ready = 0;
};

struct PeonDepotCandidate {
    uint16_t id = 0;
    Vec3 position{};
};

// The material a node kind gives (0 for kinds workers do not gather).
uint8_t peon_material_of_node(uint8_t node_kind);

// Takes one unit of `material` when in stock; otherwise, with `fallback`,
// one Timber, else Cut Stone, else Iron. `taken` (optional) says which.
bool consume_peon_step_material(uint8_t material, RtsResourceStockpile& stockpile, bool fallback, uint8_t* taken);

// Index of the nearest ready candidate of `material` (0: any) within
// `radius`, the vertical difference counting half; on equal distance the
// later one. -1 when none.
int select_nearest_gather_node(const Vec3& pos, uint8_t material, const std::vector<PeonGatherCandidate>& candidates,
                               float radius);

// Index of the nearest depot (vertical counting half; the earlier on a tie), -1 when none.
int select_nearest_depot(const Vec3& pos, const std::vector<PeonDepotCandidate>& depots);

}  // namespace rts

// The base height of the worker arenas: the first chamber's floor, 0 without a layout.
float rts_arena_base_height(const ProcgenLayout* layout);

// The fixed resource nodes of a worker arena (none elsewhere); timers at 0.
std::vector<ResourceNodeNet> generate_rts_arena_resource_nodes(ArenaId arena, const ProcgenLayout* layout);

// The fixed depots of the arena, then one before every whole, unburnt
// building of style 4 or 5 (id = building id + 100), into `out` (cleared
// first; the worker step passes the region's own list, so a warm tick
// allocates nothing).
void collect_arena_dropoff_depots(ArenaId arena, IslandBiome biome, uint64_t seed, const ProcgenLayout* layout,
                                  const std::vector<DestructibleBuildingNet>& buildings,
                                  std::vector<rts::PeonDepotCandidate>& out);

}  // namespace tw
