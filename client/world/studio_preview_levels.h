#pragma once
// The fire and regrowth preview that the developer tuner edits. While the
// override is on the frame shades burnable ground and wood at the burn
// level, tints it by the growth level and sizes the grass by that growth.
// The levels never leave the client.

namespace tw {

inline constexpr float kStudioLevelMin = 0.0f, kStudioLevelMax = 1.0f;
// The grass patch is rebuilt once the growth level has moved by more than this.
inline constexpr float kGrowthPreviewRebuildStep = 0.01f;
// The blade scale while the override is on: the regrowth size of the growth
// level divided by this.
inline constexpr float kGrowthPreviewScaleDivisor = 0.55f;

struct StudioPreviewLevels {
    bool studio_preview_override = false;
    float burn_preview = 0.0f;    // 0..1
    float growth_preview = 0.0f;  // 0..1
};

// The levels as the frame uses them: each held within 0..1, a value that is
// not finite (a typed-in slider value can be anything) read as 0.
StudioPreviewLevels frame_studio_levels(const StudioPreviewLevels& l);

// The grass blade scale for the levels: 1 without the override.
float studio_grass_blade_scale(const StudioPreviewLevels& l);

}  // namespace tw
