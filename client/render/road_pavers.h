// The paving stones of the hub's roads and plaza and of each biome island's
// trail and plaza: a running-bond grid (rows 0.52 m apart along z, odd rows
// shifted 0.33 m, stones 0.66 m apart in x) thinned by a wear-dependent keep
// probability, each stone jittered, tilted, sunk and sized and given one of
// eight mesh variants, packed per variant for one instanced draw each. The
// same grid and keep rule answer whether a stone covers a point, which keeps
// grass from growing through the stones.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/world/home_island.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

constexpr float kPaverRow_m = 0.52f;
constexpr float kPaverColumn_m = 0.66f;
constexpr float kPaverOddShift_m = 0.33f;
constexpr int kPaverVariants = 8;
// The cell cache: rows and columns modulo 128, enough for the 28 m circle
// (112 rows by 89 columns).
constexpr int kPaverCacheSide = 128;
constexpr int kPaverCellCache = kPaverCacheSide * kPaverCacheSide;
constexpr int kPaverInstanceCapacity = 1800;

// Off site: (0, 0, 0.08, 0, 2.6, 0), the record's defaults.
RoadPaverSite evaluate_biome_island_road_paver_site(IslandBiome biome, float x, float z);
// The chance (0.03-0.99) that the stone centred at (x, z) is present.
float road_paver_keep_probability(float x, float z, float wear, float lateral);
// Whether a stone of the hub's paving covers the point; a negative wear
// means the site's own wear.
bool is_point_covered_by_3d_road_stone(float x, float z, float wear);
// The stone hash of stone j in row i, and whether that stone is present.
uint32_t road_stone_hash(int row, int column);
bool road_stone_present(int row, int column, float wear, float lateral);
// The centre of stone j in row i.
float road_stone_x(int row, int column);
float road_stone_z(int row);

struct RoadPaverSlice {
    uint8_t variant = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

class RoadPaverBatch {
public:
    struct CachedPaverCell {
        int32_t j = 0, i = 0;
        uint8_t valid = 0;
        uint8_t paved = 0;
        RoadPaverSite site{};
        float height = 0.0f;
        Vec3 normal{0, 1, 0};
    };

    // Rebuilds the lists around the camera, or keeps them while nothing that
    // matters moved. A negative wear override uses each site's own wear.
    void build_around_camera(ArenaId arena, uint64_t seed, IslandBiome biome, const Vec3& camera, const Vec3& forward,
                             float cone_cos, GraphicsTier tier, bool vr_mode, float wear_override);

    const std::vector<GpuInstanceData>& packed() const { return packed_; }
    const std::vector<RoadPaverSlice>& slices() const { return slices_; }
    uint64_t rebuilds() const { return rebuilds_; }
    // Cells evaluated (site, ground height and normal) since the start.
    uint64_t cell_evaluations() const { return cell_evaluations_; }
    bool valid() const { return valid_; }

private:
    struct Candidate {
        float dist_sq = 0.0f;
        uint8_t variant = 0;
        GpuInstanceData instance{};
    };
    struct BuildKey {
        ArenaId arena = ArenaId::TempleCourtyard;
        uint64_t seed = 0;
        IslandBiome biome{};
        GraphicsTier tier = GraphicsTier::Low;
        bool vr = false;
        float wear = -1.0f;
        Vec3 camera, forward;
        float cone_cos = 0.0f;
    };
    const CachedPaverCell& cell(int i, int j, ArenaId arena, uint64_t w, IslandBiome biome);
    void empty_lists();

    std::array<std::vector<GpuInstanceData>, kPaverVariants> variants_;
    std::vector<GpuInstanceData> packed_;
    std::vector<RoadPaverSlice> slices_;
    std::vector<CachedPaverCell> cells_;
    ArenaId cells_arena_ = ArenaId::TempleCourtyard;
    uint64_t cells_seed_ = 0;
    IslandBiome cells_biome_{};
    bool valid_ = false;
    uint64_t rebuilds_ = 0;
    uint64_t cell_evaluations_ = 0;
    BuildKey last_;
    std::vector<Candidate> candidates_;
};

}  // namespace tw
