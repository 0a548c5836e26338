#pragma once
// The whale belly's fixed interior: fleshy floor, ribbed vault with the
// blowhole opening, gabled end walls and the chain of wrecked decks and
// beams that climbs to the blowhole. One landmark asset in the level's own
// world coordinates; every triangle collides and is drawn.
#include "shared/collision/landmark.h"

namespace tw {

inline constexpr Vec3 kWhaleBellyWreckADeckCenter{-1.0f, 4.2f, 7.8f};
inline constexpr Vec3 kWhaleBellyRibCatwalkCenter{4.4f, 6.6f, -5.8f};
inline constexpr Vec3 kWhaleBellyCrowsNestCenter{-0.8f, 8.4f, -12.2f};
inline constexpr Vec3 kWhaleBellyBlowholeDeckCenter{0.0f, 10.4f, -24.2f};
inline constexpr Vec3 kWhaleBellyBlowholeShaftPos{0.0f, 19.2f, -24.2f};

// The four grapple spans across the hall: two ends and the span's anchor height.
struct WhaleBellyGrappleSpan {
    Vec3 a, b;
    float height;
};
inline constexpr WhaleBellyGrappleSpan kWhaleBellyGrappleSpans[4] = {
    {{-5.2f, 11.4f, 7.6f}, {3.4f, 11.8f, 7.2f}, 4.2f},
    {{-4.6f, 13.6f, -1.5f}, {4.6f, 13.6f, -1.5f}, 6.6f},
    {{-4.4f, 14.8f, -12.2f}, {3.2f, 14.8f, -12.2f}, 8.4f},
    {{-3.8f, 16.0f, -20.5f}, {3.8f, 16.0f, -20.5f}, 10.4f},
};

// Built once on first use of either accessor.
const procgen::LandmarkMeshAsset& whale_belly_tri_mesh();
const procgen::TriColliderGrid* whale_belly_tri_collider();

namespace whale_belly_detail {

// Axis-aligned slab whose top face lies at top.y; half sizes hx, hz, hy.
void add_slab(procgen::landmark_detail::LandmarkBatchCollector& c, const Vec3& top, float hx, float hz, float hy,
              const Vec3& color, float material, bool gable);
// A plank whose top surface joins a and b.
void add_beam(procgen::landmark_detail::LandmarkBatchCollector& c, const Vec3& a, const Vec3& b, float half_width,
              float half_thickness, const Vec3& color, float material);
procgen::LandmarkMeshAsset build_whale_belly_asset();

}  // namespace whale_belly_detail
}  // namespace tw
