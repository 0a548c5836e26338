// The open ocean's two giants, rebuilt every frame from their snapshot
// records: the roaming kraken (its whirl, spray, body and arms on the joint
// chain the server hits) and the elder whale (body, flukes, barnacles, the
// hinged maw and the blowhole's spout).
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <cstdint>
#include <vector>

namespace tw {

constexpr Vec3 kKrakenBodyColour{0.3f, 0.16f, 0.36f};
// The arm's radius at curve parameter t: 0.68 m at the root to about 0.143 m.
float kraken_arm_radius(float t);
// A record whose visible flag is 0 adds nothing.
void add_roaming_kraken(MeshBatch& b, const RoamingKrakenNet& kraken, const std::vector<ShipState>& ships, float time);

// Where the roaming kraken lies in the batch's vertex list, for test
// captures: [first, arms) its whirl, spray and body, [arms, end) its arms.
// Empty (all zero) when it was not drawn.
struct KrakenDrawnSpan {
    uint32_t first = 0, arms = 0, end = 0;
};
// The snapshot's kraken after the ships and crates: nothing without a
// record or while its visible flag is 0, else one shadow range of its own
// around add_roaming_kraken. span, when given, learns where its body and
// arms went. Returns whether it was drawn.
bool add_snapshot_kraken(MeshBatch& b, const RoamingKrakenNet* kraken, const std::vector<ShipState>& ships, float time,
                         KrakenDrawnSpan* span);

// The whale record's maw opening (0-1), body rise (metres) and spout (0-1).
inline float elder_whale_maw(const ElderWhaleOceanNet& w) { return w.dive; }
inline float elder_whale_rise(const ElderWhaleOceanNet& w) { return w.dive_offset; }
inline float elder_whale_spray(const ElderWhaleOceanNet& w) { return w.spout; }
// The maw shows its baleen and glowing throat above this opening.
constexpr float kElderWhaleMawShown = 0.12f;
constexpr float kElderWhaleSprayShown = 0.05f;
void add_elder_whale_ocean(MeshBatch& b, const ElderWhaleOceanNet& whale, float time);
// The snapshot's elder whale, when it carries one, in a shadow range of its
// own. Returns whether it was drawn.
bool add_snapshot_elder_whale(MeshBatch& b, const ElderWhaleOceanNet* whale, float time);

}  // namespace tw
