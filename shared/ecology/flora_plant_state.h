#pragma once
// What a plant is at a moment (stage, size, colour, trunk and yields), the
// props and trunk boxes of an island's flora, and the look of a regrowing
// grove. Both programs evaluate plants with these same functions.
#include <cstdint>
#include <vector>

#include "shared/ecology/flora_records.h"
#include "shared/collision/arena_box.h"
#include "shared/world/island_content.h"
#include "shared/world/island_props.h"

namespace tw {

struct LivingFloraSim;

// The plant at `time` (the same unit as its birth time): age = max(rate,
// 0.01) x (time - birth) when time is later, else 0.
FloraPlantState evaluate_flora_plant_state(const FloraPlantSlot& slot, uint32_t time,
                                           bool fast_growth, float rate);

// World kit of a grown plant of a species (species above 14 as 14).
WorldKitId flora_species_world_kit(uint8_t species);

// Appends remnant props, then plant props; never clears `out`. A ground-cover
// level below 0 leaves out the small non-solid plants.
void scatter_living_flora_props(const LivingFloraSim& sim, uint32_t time, int32_t ground_cover_level,
                                std::vector<PlacedWorldProp>& out);
// Appends one trunk box per solid plant.
void emit_living_flora_collider_boxes(const LivingFloraSim& sim, uint32_t time,
                                      std::vector<ScatterColliderBox>& out);

// Look of a felled grove at a regrowth share (clamped to [0, 1]; NaN as 0).
RegrowthVisual evaluate_regrowth_visuals(float growth);

}  // namespace tw
