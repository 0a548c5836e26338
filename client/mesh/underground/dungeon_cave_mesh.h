// The rock shell of a generated interior level: thin block shells around the
// chambers' walls and ceilings, the passages and the entrance, a signed
// distance field carved by the same volumes, polygonised by the sparse-block
// mesher. Floors are left to the dungeon's own room geometry.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_layout.h"

namespace tw {

// Seeds of 0 stand for this one.
constexpr uint64_t kDungeonCaveZeroSeed = 0xCAFEF00Dull;
// The frame meshes karst caverns at this quality (1.42 m cells after the clamp).
constexpr float kDungeonCaveFrameQuality = 0.5f;

// Builds the shell of layout at quality (the cell edge before the per-kind
// clamp). meta is the karst metadata of the layout's descriptor; it is read
// only for a karst cavern (any other kind reads nothing of it). Pure: the same
// inputs give the same vertices in the same order. Empty when no chamber
// passes the filter.
CaveMesh generate_procgen_cave_mesh(const ProcgenLayout& layout, float quality,
                                    const procgen::KarstCavernMetadata& meta);

// The signed distance the shell of layout is the zero surface of, at p:
// negative in the carved spaces, positive in rock.
float procgen_cave_field(const ProcgenLayout& layout, const procgen::KarstCavernMetadata& meta, const Vec3& p);

}  // namespace tw
