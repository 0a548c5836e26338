/*
 * Holds the tuner's preview levels in range and turns the growth level into a grass blade scale;
 * both entry points clamp for themselves.
 */
#include "client/world/studio_preview_levels.h"

#include "shared/ecology/flora_plant_state.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Finiteness is tested first because std::clamp hands a NaN straight back; either infinity becomes
// the minimum too.
float level(float v) { return std::isfinite(v) ? std::clamp(v, kStudioLevelMin, kStudioLevelMax) : kStudioLevelMin; }

}  // namespace

StudioPreviewLevels frame_studio_levels(const StudioPreviewLevels& l) {
    StudioPreviewLevels out;
    out.studio_preview_override = l.studio_preview_override;
    out.burn_preview = level(l.burn_preview);
    out.growth_preview = level(l.growth_preview);
    return out;
}

float studio_grass_blade_scale(const StudioPreviewLevels& l) {
    if (!l.studio_preview_override) return 1.0f;
    return evaluate_regrowth_visuals(level(l.growth_preview)).scale / kGrowthPreviewScaleDivisor;
}

}  // namespace tw
