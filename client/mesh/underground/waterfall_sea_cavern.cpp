// The sea cavern on a biome island's western cliff, where the river falls
// into the sea: reached by boat, with a ladder up from the water and two
// sconces; out at sea a stone frame round its mouth and a dock as well.
#include "client/mesh/batch/mesh_batch.h"

#include "client/shapes/masonry_stones.h"
#include "client/mesh/underground/island_subterranean.h"
#include "shared/collision/landmark.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace sea_cavern_detail {

struct CavernStone {
    Vec3 colour;
    float moss;
};
constexpr CavernStone kEarthStone{{0.26f, 0.25f, 0.23f}, 0.48f};
constexpr CavernStone kWindStone{{0.28f, 0.33f, 0.35f}, 0.48f};
constexpr CavernStone kFireStone{{0.22f, 0.17f, 0.16f}, 0.05f};
constexpr CavernStone kAetherStone{{0.22f, 0.19f, 0.30f}, 0.48f};

CavernStone cavern_stone(IslandBiome biome) {
    switch (biome) {
        case IslandBiome::Wind: return kWindStone;
        case IslandBiome::Fire: return kFireStone;
        case IslandBiome::Aether: return kAetherStone;
        default: return kEarthStone;
    }
}

// The frame round the mouth: two pillars and a shallow arch of five lintels.
struct FrameStone {
    uint32_t variant;
    procgen::MasonryStoneKind kind;
    float dy, dz;
    Quat rot;
    Vec3 half;
    float shade;
};
constexpr Vec3 kPillarHalf{2.6f, 8.8f, 2.1f}, kLintelHalf{3.2f, 1.85f, 3.366f};
constexpr procgen::MasonryStoneKind kCrag = procgen::MasonryStoneKind::Crag;
constexpr procgen::MasonryStoneKind kDressed = procgen::MasonryStoneKind::DressedBlock;
constexpr FrameStone kFrame[] = {
    {740, kCrag, 8.2f, 9.9f, {}, kPillarHalf, 0.92f},
    {741, kCrag, 8.2f, 26.1f, {}, kPillarHalf, 0.92f},
    {745, kDressed, 15.0f, 9.7f, {-0.1097f, 0.0f, 0.0f, 0.9940f}, kLintelHalf, 1.02f},
    {746, kDressed, 15.2625f, 13.85f, {-0.0550f, 0.0f, 0.0f, 0.9985f}, kLintelHalf, 1.04f},
    {747, kDressed, 15.35f, 18.0f, {}, kLintelHalf, 1.06f},
    {748, kDressed, 15.2625f, 22.15f, {0.0550f, 0.0f, 0.0f, 0.9985f}, kLintelHalf, 1.04f},
    {749, kDressed, 15.0f, 26.3f, {0.1097f, 0.0f, 0.0f, 0.9940f}, kLintelHalf, 1.02f},
};
constexpr float kFrameBand = 28.0f;

constexpr float kSeaPlacementSq = 1.0f;
constexpr float kMouthOfRadius = -0.6f, kMouthInset_m = 13.0f, kFrameOfRadius = -0.94f, kMouthZ_m = 18.0f;
constexpr float kDeckAbove_m = 0.85f, kLadderFoot_m = -0.85f, kLadderOut_m = 2.85f;
constexpr float kIslandWater_m = -0.35f, kSeaWater_m = 0.0f;
constexpr int kDetailedTier = 3;

void add_dock(MeshBatch& b, float xm, float zc, float oy) {
    procgen::PlankDockSpec dock;
    dock.x0 = xm - 2.8f, dock.x1 = xm + 2.8f;
    dock.z0 = zc - 6.0f, dock.z1 = zc + 6.0f;
    dock.y0 = dock.y1 = oy + kDeckAbove_m;
    dock.plank_pitch = b.detail_tier < kDetailedTier ? 0.94f : 0.78f;
    dock.seabed_y = 1e9f;
    dock.bed_thickness = 0.11f;
    dock.stringer_depth = 0.26f;
    dock.fallback_seabed_y = -3.6f;
    dock.water_y = 0.0f;
    dock.piles = 1, dock.posts = 1;
    dock.seed = 1801;
    dock.wood = {0.28f, 0.19f, 0.12f};
    procgen::emit_plank_dock(b, dock);
}

}  // namespace sea_cavern_detail

namespace sea_cavern_detail {

struct CavernPlace {
    bool at_sea;
    float xm, xf, zc;  // the mouth's and the frame's x, the mouth centre's z
};

CavernPlace cavern_place(IslandBiome biome, const Vec3& offset) {
    const float radius = island_biome_config(biome).radius;
    return CavernPlace{length_sq(offset) > kSeaPlacementSq, offset.x + kMouthOfRadius * radius + kMouthInset_m,
                       offset.x + kFrameOfRadius * radius, offset.z + kMouthZ_m};
}

}  // namespace sea_cavern_detail

void MeshBatch::add_waterfall_sea_cavern(IslandBiome biome, const Vec3& offset, float time) {
    add_sea_cavern_still_pieces(biome, offset);
    add_sea_cavern_moving_pieces(biome, offset, time);
}

void MeshBatch::add_sea_cavern_still_pieces(IslandBiome biome, const Vec3& offset) {
    using namespace sea_cavern_detail;
    if (biome == IslandBiome::HomeFjord) return;
    const CavernPlace at = cavern_place(biome, offset);
    // Steps 1-2: the stone frame and the dock, out at sea only.
    if (at.at_sea) {
        const CavernStone stone = cavern_stone(biome);
        for (const FrameStone& f : kFrame)
            add_masonry_stone(f.kind, Transform{{at.xf, offset.y + f.dy, offset.z + f.dz}, f.rot}, f.half,
                              stone.colour * f.shade, f.variant, stone.moss, kFrameBand);
        add_dock(*this, at.xm, at.zc, offset.y);
    }
    // Step 3: the ladder up from the water.
    add_climbable_ladder({at.xm - kLadderOut_m, kLadderFoot_m, at.zc},
                         {at.xm - kLadderOut_m, offset.y + kDeckAbove_m, at.zc}, {-1.0f, 0.0f, 0.0f}, 0.52f, false);
}

void MeshBatch::add_sea_cavern_moving_pieces(IslandBiome biome, const Vec3& offset, float time) {
    using namespace sea_cavern_detail;
    if (biome == IslandBiome::HomeFjord) return;
    const CavernPlace at = cavern_place(biome, offset);
    // Step 4: the two sconces.
    add_crypt_sconce({at.xm - 1.8f, offset.y + 1.95f, at.zc - 4.2f}, {-1.0f, 0.0f, 0.0f}, time, 181);
    add_crypt_sconce({at.xm - 1.8f, offset.y + 1.95f, at.zc + 4.2f}, {-1.0f, 0.0f, 0.0f}, time, 182);
    // Steps 5-6: the spring, river and the fall into the cavern.
    emit_biome_spring_and_river_water(at.at_sea ? 0 : effective_subterranean_seed(0, biome), biome, offset);
    emit_volumetric_3d_waterfall(at.at_sea ? ArenaId::OpenOcean : ArenaId::BiomeIsland, biome, offset,
                                 at.at_sea ? kSeaWater_m : kIslandWater_m, time, !at.at_sea);
}

}  // namespace tw
