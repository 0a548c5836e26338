// Interim: the masonry stone bank as 24 rounded, variant-jittered blocks
// (4 kinds × 6 variants) with per-vertex edge and cavity values, until the
// masonry stone generator arrives with its cleaved and tooled stones. The
// placement (MeshBatch::add_masonry_stone) is the real one and only reads
// the bank's meshes, so the generator can replace this file alone.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw::procgen {

enum class MasonryStoneKind : uint8_t { DressedBlock = 0, RoughBlock = 1, Cobble = 2, Crag = 3 };
constexpr int kMasonryKinds = 4;
constexpr int kMasonryVariants = 6;
constexpr uint64_t kMasonryBankSeed = 0x7E2115704Eull;

struct ProcRockVertex {
    Vec3 position;
    Vec3 normal;
    float edge = 0.0f;  // 0..1: how exposed and worn the spot is
    float ao = 1.0f;    // 0.16..1: cavity occlusion
};

struct ProcRockMesh {
    std::vector<ProcRockVertex> vertices;
    std::vector<uint32_t> indices;  // counter-clockwise seen from outside
};

struct MasonryStoneBank {
    std::array<std::array<ProcRockMesh, kMasonryVariants>, kMasonryKinds> meshes;
    explicit MasonryStoneBank(uint64_t seed);
    // The shared bank, built on first use.
    static const MasonryStoneBank& instance();
};

}  // namespace tw::procgen
