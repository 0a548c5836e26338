// The island studio's preview (see MeshBatch::add_studio_island_preview):
// the edited height field as coloured terrain, its coastal water and a small
// dock with a torch flame on the southern shore, rebuilt whenever it is
// drawn so that every edit shows at once.
#include "client/mesh/land/studio_island_preview.h"

#include "client/mesh/land/coastal_water.h"
#include "shared/base/float_math.h"
#include "shared/collision/landmark.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace studio_preview_detail {

struct PreviewPalette {
    Vec3 low, high;
};
constexpr PreviewPalette kPreviewEarth{{0.18f, 0.24f, 0.16f}, {0.36f, 0.34f, 0.30f}};
constexpr PreviewPalette kPreviewWind{{0.20f, 0.27f, 0.25f}, {0.40f, 0.44f, 0.46f}};
constexpr PreviewPalette kPreviewFire{{0.20f, 0.16f, 0.15f}, {0.32f, 0.20f, 0.16f}};
constexpr PreviewPalette kPreviewAether{{0.18f, 0.16f, 0.24f}, {0.30f, 0.24f, 0.38f}};
constexpr Vec3 kPreviewSand{0.36f, 0.31f, 0.24f};
constexpr Vec3 kPreviewWater{0.032f, 0.072f, 0.112f};
constexpr Vec3 kPreviewDockWood{0.29f, 0.20f, 0.13f};

constexpr int32_t kBiomeWind = 2, kBiomeFire = 3, kBiomeAether = 4;
constexpr float kTerrainMaterial = 14.94f;
constexpr float kNormalStep_m = 1.5f, kNormalRise = 3.0f;
constexpr float kColourSpan_m = 16.0f, kSandTop_m = 0.85f;
constexpr float kTerrainMargin_m = 14.0f, kMinTerrainHalf_m = 16.0f;
constexpr float kWaterLevel_m = -0.35f, kWaterMargin_m = 60.0f;
constexpr int kWaterCells = 40;
constexpr float kDockReach = 0.62f, kMinReach_m = 10.0f, kMinDockY_m = 0.25f;
constexpr float kFlameSize = 0.72f;
constexpr int kFlameSeed = 99;

const PreviewPalette& preview_palette(int32_t biome) {
    if (biome == kBiomeWind) return kPreviewWind;
    if (biome == kBiomeFire) return kPreviewFire;
    if (biome >= kBiomeAether) return kPreviewAether;
    return kPreviewEarth;
}

struct Corner {
    Vec3 p, n, c;
};

Corner corner(const StudioIslandPreviewState& s, const PreviewPalette& pal, float x, float z) {
    const float y = s.sample_height(x, z);
    const Vec3 n = normalize_or_zero(Vec3{s.sample_height(x - kNormalStep_m, z) - s.sample_height(x + kNormalStep_m, z),
                                  kNormalRise,
                                  s.sample_height(x, z - kNormalStep_m) - s.sample_height(x, z + kNormalStep_m)});
    const float g = std::clamp(y / kColourSpan_m, 0.0f, 1.0f);
    Vec3 c = pal.low + (pal.high - pal.low) * g;
    if (y < kSandTop_m) {
        const float t = std::clamp(y / kSandTop_m, 0.0f, 1.0f);
        c = kPreviewSand + (c - kPreviewSand) * t;
    }
    return {{x, y, z}, n, c};
}

// Step 1: 56 x 56 cells over [-E, E]^2, a shadow range per eight rows.
void add_preview_terrain(MeshBatch& b, const StudioIslandPreviewState& s) {
    const PreviewPalette& pal = preview_palette(s.biome);
    const float e = std::max(s.half_extent + kTerrainMargin_m, kMinTerrainHalf_m);
    const float cell = 2.0f * e / static_cast<float>(kStudioPreviewCells);
    for (int r = 0; r < kStudioPreviewCells; ++r) {
        if (r % kStudioPreviewRowsPerRange == 0) b.flush_shadow_range(false, false);
        const float z0 = -e + cell * static_cast<float>(r), z1 = z0 + cell;
        for (int i = 0; i < kStudioPreviewCells; ++i) {
            const float x0 = -e + cell * static_cast<float>(i), x1 = x0 + cell;
            const Corner A = corner(s, pal, x0, z0), B = corner(s, pal, x1, z0);
            const Corner C = corner(s, pal, x1, z1), D = corner(s, pal, x0, z1);
            b.push_tri_n(A.p, A.n, A.c, D.p, D.n, D.c, C.p, C.n, C.c, kTerrainMaterial);
            b.push_tri_n(A.p, A.n, A.c, C.p, C.n, C.c, B.p, B.n, B.c, kTerrainMaterial);
        }
    }
}

// Steps 3-4: the dock on the southern shore and its torch.
void add_preview_dock(MeshBatch& b, const StudioIslandPreviewState& s, float time) {
    const float zc = kDockReach * std::max(s.half_extent, kMinReach_m);
    const float y = std::max(s.sample_height(0.0f, zc), kMinDockY_m);
    procgen::PlankDockSpec dock;
    dock.x0 = -2.4f, dock.x1 = 2.4f, dock.z0 = 0.0f, dock.z1 = 10.0f;
    dock.y0 = dock.y1 = 0.02f;
    dock.center_x = 0.0f, dock.deck_y = y + 0.1f, dock.center_z = zc + 3.2f, dock.yaw = 0.0f;
    dock.half_width = 2.2f, dock.half_length = 5.2f;
    dock.plank_pitch = 0.62f;
    dock.seabed_y = y - 2.0f;
    dock.bed_thickness = 0.11f;
    dock.stringer_depth = 0.26f;
    dock.fallback_seabed_y = -4.5f;
    dock.water_y = 0.0f;
    dock.piles = 1, dock.posts = 1;
    dock.seed = 2199;
    dock.wood = kPreviewDockWood;
    procgen::emit_plank_dock(b, dock);
    b.add_flame_cluster({1.8f, y + 1.15f, zc + 0.8f}, kFlameSize, time, kFlameSeed);
}

}  // namespace studio_preview_detail

bool studio_preview_drawable(const StudioIslandPreviewState& preview) {
    return preview.active && preview.resolution >= 2 && std::isfinite(preview.half_extent);
}

void MeshBatch::add_studio_island_preview(const StudioIslandPreviewState& preview, float time) {
    using namespace studio_preview_detail;
    if (!studio_preview_drawable(preview)) return;
    add_preview_terrain(*this, preview);
    // 2. The coastal water round it, a range of its own that casts no
    // shadow and is drawn with the water, as every coast's is; the dock
    // after it goes back to the caller's range.
    {
        const ScopedShadowRange water(*this, true, false);
        add_coastal_water_grid(kWaterLevel_m, preview.half_extent + kWaterMargin_m, kWaterCells,
                               [&](float x, float z) { return preview.sample_height(x, z); }, kPreviewWater);
    }
    add_preview_dock(*this, preview, time);
}

}  // namespace tw
