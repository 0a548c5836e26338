// The lantern posts along the newcomers' road and the two pairs of low
// stone walls (see graveyard_hub_mesh.h). All of it is static; the lamps are
// unlit boxes, and the render pipeline's world lights shine above them.
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "shared/world/arena_props.h"

namespace tw {
namespace hub_lantern_detail {

constexpr Vec3 kPostStone{0.42f, 0.41f, 0.44f};
constexpr Vec3 kPostIron{0.18f, 0.18f, 0.2f};
constexpr Vec3 kLampGlow{1.0f, 0.68f, 0.22f};
constexpr float kStoneBand = 44.0f, kPostMat = 2.94f;
constexpr uint32_t kLanternSeedBase = 1700, kWallSeeds[2] = {1720, 1721};

// One wall pair: the x, the z the ground is read at, and the two walls' z.
struct WallPair {
    float x, ground_z, z0, z1;
};
constexpr WallPair kWallPairs[2] = {{34.0f, -18.5f, -21.6f, -15.4f}, {51.0f, 68.0f, 64.9f, 71.1f}};

Transform hub_at(const Vec3& p) { return Transform{p, Quat{}}; }

}  // namespace hub_lantern_detail

void add_hub_lanterns_and_walls(MeshBatch& b) {
    namespace d = hub_lantern_detail;
    uint32_t seed = d::kLanternSeedBase;
    for (const Vec3& p : kNewbieRoadLanternPos) {
        const float x = p.x, z = p.z, g = hub_mesh_ground_height(x, z);
        b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, d::hub_at({x, g + 0.18f, z}), {0.26f, 0.18f, 0.26f},
                            d::kPostStone, seed++, 0.44f, d::kStoneBand);
        b.add_local_tube(d::hub_at({x, g + 1.38f, z}), {0.0f, -1.05f, 0.0f}, {0.0f, 1.05f, 0.0f}, 0.055f, 0.055f, d::kPostIron, 6,
                         d::kPostMat, 0.0f, true);
        b.add_box(d::hub_at({x + 0.18f, g + 2.4f, z}), {0.22f, 0.035f, 0.035f}, d::kPostIron, false, d::kPostMat);
        b.add_box(d::hub_at({x + 0.34f, g + kHubLanternLampLift_m, z}), {0.13f, 0.18f, 0.13f}, d::kLampGlow, true, kGlowMaterial);
    }
    for (const d::WallPair& w : d::kWallPairs) {
        const float y = hub_mesh_ground_height(w.x, w.ground_z) + 0.45f;
        for (int k = 0; k < 2; ++k)
            b.add_masonry_stone(procgen::MasonryStoneKind::DressedBlock, d::hub_at({w.x, y, k == 0 ? w.z0 : w.z1}),
                                {3.2f, 0.45f, 0.28f}, d::kPostStone, d::kWallSeeds[k], 0.48f, d::kStoneBand);
    }
}

}  // namespace tw
