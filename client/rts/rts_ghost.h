#pragma once
// The placement ghost: a building's emitted vertices recoloured into a
// pulsing green (may be placed) or red (may not) see-through shape, appended
// to the world batch's vertex list when it fits.
#include <cstdint>
#include <vector>

#include "client/render/gpu_types.h"
#include "shared/base/math.h"

namespace tw::rts {

inline constexpr float kGhostMaterial = 16.92f;
inline constexpr int kGhostHeadroomVertices = 48;
inline constexpr Vec3 kGhostValidTint{0.18f, 0.96f, 0.46f};
inline constexpr Vec3 kGhostInvalidTint{0.98f, 0.20f, 0.22f};
inline constexpr float kGhostPulseBase = 0.88f, kGhostPulseAmplitude = 0.12f, kGhostPulseRate = 5.2f;
inline constexpr float kGhostShadeMin = 0.35f, kGhostShadeMax = 1.15f;
// The ghost shows the building whole: every part intact, nothing burning,
// fully raised, at full integrity, and at detail level 1 or finer.
inline constexpr uint32_t kGhostAllPartsIntact = 0xFFFFFFFFu;
inline constexpr uint8_t kGhostConstructionComplete = 255;
inline constexpr uint16_t kGhostIntegrityHp = 1000;
inline constexpr int32_t kGhostMinDetailTier = 1;

// The ghost's tint at `time`: green or red times the pulse 0.88 + 0.12 sin(5.2 t).
Vec3 placement_ghost_tint(bool valid, float time);

// Appends the emitted vertices recoloured (position, normal and local
// position kept; colour = tint x shade of the emitted colour, material
// 16.92) unless target + ghost + 48 would pass `vertex_limit` (0: no
// limit). Returns whether the ghost was added.
bool append_placement_ghost(const std::vector<GpuVertex>& emitted, std::vector<GpuVertex>& target, int vertex_limit,
                            bool valid, float time);

}  // namespace tw::rts
