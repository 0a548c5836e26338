// The quest set pieces the snapshot switches on: the expedition camp's fire,
// the barrow's gong on its frame with the gate that rises once it rings, and
// the lantern hanging over a captive. Every client draws the same pieces
// from the same snapshot, arena and time; rebuilt every frame.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"

#include <cstdint>

namespace tw {

class LightManager;

// The prop bits, as the snapshot's quest-site flags carry them: the camp
// fire is the basecamp (lit with it), the gong and gate the barrow's
// contraption (struck once it is unsealed), the lantern the captive's
// cocoon (hidden once the captive is freed).
inline constexpr uint8_t kPropCampFire = kQuestFlagBasecamp;
inline constexpr uint8_t kPropFireLit = kQuestFlagBasecampLit;
inline constexpr uint8_t kPropGong = kQuestFlagContraption;
inline constexpr uint8_t kPropGongStruck = kQuestFlagUnsealed;
inline constexpr uint8_t kPropLantern = kQuestFlagCaptive;
inline constexpr uint8_t kPropLanternHidden = kQuestFlagCaptiveFreed;
inline constexpr uint8_t kQuestPropBits = kPropCampFire | kPropFireLit | kPropGong | kPropGongStruck | kPropLantern |
                                          kPropLanternHidden;

// The prop bits of a snapshot (its other quest-site bits are not props).
inline uint8_t quest_prop_flags(const WorldSnapshotMsg& snap) { return snap.goal_flags & kQuestPropBits; }
// The camp fire's centre on the ground, and the foot of the gong frame or
// of the lantern.
inline const Vec3& campfire_pos(const WorldSnapshotMsg& snap) { return snap.marker_a; }
inline const Vec3& quest_device_pos(const WorldSnapshotMsg& snap) { return snap.marker_b; }

// Where the barrow gate's frame stands on the quest island (its foot
// centre) while it is shut; a struck gong raises it by kGateLift_m.
Vec3 barrow_gate_base();
inline constexpr float kGateLift_m = 2.45f;

// The camp (any arena, bit 0), then the gong and gate (biome island only,
// bit 2), else the lantern (outside the biome island, bit 4 without bit 5).
// A piece whose anchor is not finite is left out whole. Lights go to
// `lights` unless it is null.
void emit_quest_world_props(MeshBatch& batch, LightManager* lights, const WorldSnapshotMsg& snap, ArenaId arena,
                            float time);

}  // namespace tw
