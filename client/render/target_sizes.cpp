// Target sizes (see target_sizes.h).
#include "client/render/target_sizes.h"

#include <algorithm>
#include <cmath>

namespace tw {

// The half-resolution and bloom sizes follow from the clamped scene size, so that is settled
// first; a target that is switched off stays at 0.
TargetSizes compute_target_sizes(const TargetRequest& r, int max_image, int max_usable_samples) {
    TargetSizes s;
    const int m = std::max(max_image, kMinImageLimit);
    const float scale = std::isfinite(r.render_scale) && r.render_scale > 0.0f ? r.render_scale : 1.0f;
    const auto scaled = [&](int v, int lo) {
        const double x = std::round(static_cast<double>(std::max(v, 1)) * static_cast<double>(scale));
        // Compared as a double before the cast, since a huge product would not fit an int.
        const int i = x > static_cast<double>(m) ? m : static_cast<int>(x);
        return i < lo ? lo : std::min(i, m);
    };
    s.scene = {scaled(r.width, kMinSceneWidth), scaled(r.height, kMinSceneHeight)};
    // No step in between: a request for 2 samples gives 1, and 8 gives 4.
    s.scene_samples = (r.msaa_samples >= 4 && max_usable_samples > 3) ? 4 : 1;
    const Size2 half{std::max(s.scene.w / 2, kMinHalfWidth), std::max(s.scene.h / 2, kMinHalfHeight)};
    if (r.bloom || r.gtao) s.half_depth = half;
    if (r.gtao) s.gtao = half;
    if (r.bloom) {
        s.bloom[0] = {std::max(s.scene.w / 2, kMinBloomWidth), std::max(s.scene.h / 2, kMinBloomHeight)};
        // Each level halves the one before down to the floor: a 160 x 90 scene gives 80 x 45, 40 x
        // 22, 20 x 11, 16 x 9.
        for (int k = 1; k < kBloomLevels; ++k)
            s.bloom[static_cast<size_t>(k)] = {std::max(s.bloom[static_cast<size_t>(k - 1)].w / 2, kMinBloomLevelWidth),
                                               std::max(s.bloom[static_cast<size_t>(k - 1)].h / 2, kMinBloomLevelHeight)};
    }
    // Half the limit, because the atlas is two tiles wide.
    s.csm_tile = r.csm_tile_size < 1 ? 0 : std::min(r.csm_tile_size, m / 2);
    s.point_atlas = (r.point_shadows && s.csm_tile != 0) ? std::min(m, kMaxPointAtlas) : 0;
    // Rounds down: 2048 gives faces 341 wide, with 2 columns left over.
    s.point_face_width = s.point_atlas / kCubeFaces;
    s.point_row_height = s.point_atlas / kPointSlots;
    s.sky_occlusion = r.sky_occlusion ? kSkyOcclusionSize : 0;
    return s;
}

}  // namespace tw
