// The generated interior levels' render geometry
// (MeshBatch::add_procgen_dungeon): the layout's volumes, the fortress and
// homestead water, the braziers, the vault furniture, the exit portal and the
// fixed furniture of the arenas that carry a layout. The constants every
// pass shares live here so tests can name them.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw {

struct ProcgenLayout;
struct ProcgenVolume;
namespace procgen {
struct DolineSkylightDef;
}  // namespace procgen

// Layout kinds the builder tells apart (the descriptor's kind byte).
constexpr uint8_t kDungeonLayoutCrypt = 1;
constexpr uint8_t kDungeonLayoutKarst = 2;

// Chamber kinds the builder dresses.
constexpr uint8_t kChamberCatacomb = 1;  // catacomb or antechamber
constexpr uint8_t kChamberChasm = 3;
constexpr uint8_t kChamberOssuary = 4;
constexpr uint8_t kChamberSarcophagusVault = 6;
constexpr uint8_t kChamberChestVault = 7;
constexpr uint8_t kChamberAltarVault = 8;
constexpr uint8_t kChamberBossSanctum = 9;

// Passage kinds that get an arch over their doorway, and the arch's least
// half span.
constexpr uint8_t kDoorwayNarrow = 1;
constexpr uint8_t kDoorwayGate = 4;
constexpr float kArchMinHalfSpan_m = 0.95f;

// The karst river: a ribbon this wide either side of its centre line, steps
// shorter than this left out; the fire palette runs it as lava.
constexpr float kRiverHalfWidth_m = 1.85f;
constexpr float kRiverMinStep_m = 0.2f;
constexpr uint8_t kKarstLavaPalette = 2;

// Where the dog-legged cave throat opens in every crypt and karst layout.
constexpr Vec3 kCaveThroatMouth{-4.648281f, 0.0f, 17.111029f};

// Fixed colours.
constexpr Vec3 kDungeonStone{0.36f, 0.34f, 0.40f};
constexpr Vec3 kDungeonIron{0.20f, 0.21f, 0.24f};

// Material values of the builder's boxes.
constexpr float kDungeonIronMaterial = 2.9f;
constexpr float kDungeonKarstBoxMaterial = 28.9f;
constexpr float kDungeonCryptBoxMaterial = 44.9f;
constexpr float kDungeonStoneBand = 44.0f;

// Grates: bars spaced a tenth of the grate's reach apart, both ends included.
constexpr int kGrateBars = 11;
constexpr float kGrateReach = 0.85f;  // of the larger horizontal half extent
constexpr float kGrateBarHalf_m = 0.032f;

// Stone treads of a ramp: 1.4 per metre of run, between 6 and 16; none on a
// ramp of this run or less.
constexpr float kTreadMinRamp_m = 0.5f;
constexpr float kTreadsPerMetre = 1.4f;
constexpr int kTreadMin = 6;
constexpr int kTreadMax = 16;
constexpr uint32_t kTreadFirstId = 780;

// The fortress and homestead sea: a coastal water grid built once.
constexpr float kFortressWaterLevel_m = -1.65f;
constexpr float kFortressWaterHalf_m = 180.0f;
constexpr int kFortressWaterCells = 36;
constexpr float kFortressWaterRadius_m = 260.0f;

// The exit portal's pulse: k = base + swing x sin(rate x time).
constexpr float kPortalPulseBase = 0.78f;
constexpr float kPortalPulseSwing = 0.22f;
constexpr float kPortalPulseRate = 4.2f;

// A frame at p with no rotation.
inline Transform upright_at(const Vec3& p) { return Transform{p, Quat{}}; }

// The glow colour of brazier embers and the sanctum's pillars: by the
// dungeon arena, else by the layout's palette (element 0-3).
Vec3 dungeon_element_tint(ArenaId arena, uint8_t palette);

// How many treads a ramp of this run gets (0: none).
int dungeon_tread_count(float ramp_length_m);

// The exit portal's pulse at this time.
float dungeon_portal_pulse(float time_s);

// The fortress water's seabed at a grid point: -2 within 24 m of (0, 4),
// falling to -28 from 60 m outward.
float fortress_water_seabed(float x, float z);

// The fortress water's vertices, built on the first call and kept for the
// program's life.
const std::vector<GpuVertex>& fortress_water_cache();
namespace procgen_dungeon_detail {
// How many times the fortress water has been built.
extern int g_fortress_water_builds;
}  // namespace procgen_dungeon_detail

// The high-detail pass (dungeon_dressing.cpp): arches, chamber dressing,
// the cave throat and the karst river. The caller tests the preset.
void add_dungeon_dressing(MeshBatch& batch, const ProcgenLayout& layout, float time);
// The same pass without the karst cavern's crystal beams, and the beams
// alone (their glow pulses with the time); nothing outside a karst cavern.
void add_dungeon_dressing_without_crystals(MeshBatch& batch, const ProcgenLayout& layout, float time);
void add_karst_crystal_beams(MeshBatch& batch, const ProcgenLayout& layout, float time);

// A dungeon arena's generated level (no arena furniture of its own) in two
// parts that together draw what add_procgen_dungeon draws: its still pieces
// (under the batch's filter, with everything that moves with the time or the
// portal's flag and raises no scope of its own left out: the exit portal's
// glow and the karst crystals), built once for the static scene, and those
// moving pieces alone (the filter not asked), which the frame builds beside
// the flames.
void add_procgen_dungeon_still(MeshBatch& batch, const ProcgenLayout& layout, ArenaId arena, bool gates_open);
void add_procgen_dungeon_moving(MeshBatch& batch, const ProcgenLayout& layout, ArenaId arena, float time,
                                bool portal_unsealed);
// The karst river's ribbon over its centre line: water in a late-surface
// range of its own, or unlit lava for the fire palette.
void add_karst_river_ribbon(MeshBatch& batch, const std::vector<Vec3>& points, uint8_t palette);

// A karst cavern's sunlit pool (the floor under one of its skylights):
// fourteen fern clumps in a ring round the centre at the water's height and
// eight swaying strands hanging from under the opening's rim.
constexpr int kPoolFerns = 14;
constexpr int kPoolStrands = 8;
void add_karst_pool_ring(MeshBatch& batch, const procgen::DolineSkylightDef& pool);
// A geode cluster at its foot g (the index turns it and seeds its rock): a
// crag, three crystals leaning out of it and a glowing core.
constexpr uint32_t kGeodeFirstId = 810;
constexpr float kGeodeCrystalMaterial = 2.98f;
void add_karst_geode_cluster(MeshBatch& batch, const Vec3& g, int index);

// The last pass: the fixed furniture of the homestead, the whale belly, the
// raid sanctum and the guild fortress (dungeon_set_pieces.cpp); nothing for
// other arenas.
void add_dungeon_arena_tail(MeshBatch& batch, const ProcgenLayout& layout, ArenaId arena, float time,
                            bool gates_open);

// The raid sanctum's two pillars either side of the boss's place (the
// layout's sanctum anchor), a little behind it, each crowned by a box that
// glows in the sanctum's element and pulses as the portal does.
constexpr float kSanctumPillarSide_m = 7.5f;
constexpr float kSanctumPillarBack_m = -2.0f;
constexpr uint32_t kSanctumPillarIdLeft = 842, kSanctumPillarIdRight = 844;
void add_raid_sanctum_pillars(MeshBatch& batch, const ProcgenLayout& layout, float time);

// The fortress gate: bars at these offsets across the gateway.
constexpr float kFortressGateBarX[] = {-1.32f, -0.88f, -0.44f, 0.0f, 0.44f, 0.88f, 1.32f};
constexpr float kFortressGateZ_m = 10.0f;

// The war tables: the fortress's beside the yard, the homestead's behind
// its armour stand, each on the layout's floor (y is added to it).
constexpr Vec3 kFortressWarTable{3.4f, 0.0f, -8.2f};
constexpr Vec3 kHomesteadWarTable{-3.4f, 0.0f, 11.6f};

// The homestead dock's skull trophies: at most this many pikes, two per step
// along the dock, alternating sides.
constexpr int kDockTrophyPikesMax = 8;
constexpr float kDockTrophyStep_m = 1.15f;
constexpr float kDockTrophyFirstZ_m = 20.2f;
constexpr float kDockTrophySideX_m = 2.2f;
// Slate road segments this short or shorter are not drawn.
constexpr float kSlateRoadMin_m = 0.25f;

}  // namespace tw
