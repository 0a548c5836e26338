#pragma once
// A 64-bit FNV-1a digest of emitted mesh and texture bytes for golden tests.
// Records are fed field by field (floats by their bit patterns), so padding
// bytes never reach the digest.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/render/gpu_types.h"
#include "client/render/world_kit_types.h"

namespace tw::golden {

struct MeshDigest {
    uint64_t h = 0xCBF29CE484222325ull;

    MeshDigest& byte(uint8_t b) {
        h = (h ^ b) * 0x100000001B3ull;
        return *this;
    }
    MeshDigest& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    MeshDigest& f32(float f) { return u32(std::bit_cast<uint32_t>(f)); }
    template <size_t N>
    MeshDigest& floats(const float (&a)[N]) {
        for (float f : a) f32(f);
        return *this;
    }
    MeshDigest& bytes(const std::vector<uint8_t>& v) {
        for (uint8_t b : v) byte(b);
        return *this;
    }
    template <class Index>
    MeshDigest& indices(const std::vector<Index>& v) {
        for (Index i : v) u32(static_cast<uint32_t>(i));
        return *this;
    }
    MeshDigest& vert(const WorldKitVert& v) {
        floats(v.pos).floats(v.normal).floats(v.rgba).byte(v.mat_kind).byte(v.mat_aux);
        return floats(v.local_pos).byte(v.has_local_pos);
    }
    MeshDigest& vert(const GpuVertex& v) { return floats(v.pos).floats(v.normal).floats(v.col).floats(v.local_pos); }
    template <class Vert>
    MeshDigest& verts(const std::vector<Vert>& v) {
        for (const Vert& x : v) vert(x);
        return *this;
    }
};

}  // namespace tw::golden
