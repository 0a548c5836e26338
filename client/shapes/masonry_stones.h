// The masonry stones: a generator that makes one stone mesh of a kind from
// a seed, a chamfer and a taper (blocks are chamfered, subdivided cubes cut
// by random cleavage planes and tooled with noise; crags are icospheres
// broken by fracture planes and stepped into strata; every stone is then
// worn, boxed to −1..1, tapered, given edge and cavity values and split at
// its creases), and the bank of 24 stones (4 kinds × 6 variants) built once
// from a fixed seed, from which the mesh batch places its stones.
#pragma once

#include "client/shapes/rock_noise.h"
#include "client/shapes/rock_toolkit.h"

#include <array>
#include <cstdint>

namespace tw::procgen {

enum class MasonryStoneKind : uint8_t { DressedBlock = 0, RoughBlock = 1, Cobble = 2, Crag = 3 };
constexpr int kMasonryKinds = 4;
constexpr int kMasonryVariants = 6;
constexpr uint64_t kMasonryBankSeed = 0x7E2115704Eull;

// The species a finished stone records.
constexpr ProcRockSpecies kCragSpecies = static_cast<ProcRockSpecies>(2);
constexpr ProcRockSpecies kBlockSpecies = static_cast<ProcRockSpecies>(3);
constexpr ProcRockSpecies kCobbleSpecies = static_cast<ProcRockSpecies>(7);

// One stone; kinds above 3 are made as crags. `detailed` = false makes the
// same stone (no coarser form is asked for).
ProcRockMesh generate_masonry_stone(MasonryStoneKind kind, uint64_t seed, float chamfer, float taper, bool detailed);

namespace masonry_detail {

// A cube of counts nx × ny × nz lattice cells (each 2..7) whose edges and
// corners are pulled in by the chamfer (0.03..0.42).
proc_rock_detail::WeldedRock build_chamfered_stone_hull(int nx, int ny, int nz, float chamfer);
// `count` planes with random outward normals each shave the mesh down to a
// fraction lo..hi of its reach along them; shaved vertices gain facet weight.
void apply_convex_cleavage_cuts(proc_rock_detail::WeldedRock& rock, ProcRockRng& rng, int count, float lo, float hi);
// Eighteen fracture planes spread over the sphere, then strata stepped along
// a tilted axis with ridged and fine noise.
void apply_voronoi_strata_crag_fractures(proc_rock_detail::WeldedRock& rock, ProcRockRng& rng, const ProcRockNoise3D& noise);

}  // namespace masonry_detail

struct MasonryStoneBank {
    std::array<std::array<ProcRockMesh, kMasonryVariants>, kMasonryKinds> meshes;
    explicit MasonryStoneBank(uint64_t seed);
    // The shared bank, built on first use (thread-safe) and kept to the end.
    static const MasonryStoneBank& instance();
};

}  // namespace tw::procgen
