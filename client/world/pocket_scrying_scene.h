// The pocket crypt as the scrying bowl shows it: each placed toy built from
// boxes and capped tubes (the skull pendulum swinging on its rod, the
// brazier's flame, the prism's sunbeam), the cellar grate lying shut or
// hinged open with paw prints leading in, and every present pet as its
// species' sculpt with its cosmetic trinket.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/world/pocket_schedule.h"

#include <span>

namespace tw {

// One pet handed to the scene.
struct PocketScryingPetRender {
    uint64_t uid = 0;
    uint8_t species = 0;
    uint8_t cosmetic = 0;  // cosmetic id; 4 the brass bell and 6 the rune anklet add geometry
    PocketPetScheduleSample sample;
};

inline constexpr float kPocketPetSculptScale = 1.15f;

// Appends the room's toys, the grate and the pets to the batch; the flame
// and the light shaft go to the batch's effect batch when one is attached.
void add_pocket_crypt_scrying_scene(MeshBatch& batch, std::span<const PlacedPocketToy> toys,
                                    std::span<const PocketToyJiggleState> jiggles,
                                    std::span<const PocketScryingPetRender> pets, bool grate_open, float time_s);

}  // namespace tw
