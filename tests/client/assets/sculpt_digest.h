#pragma once
// A 64-bit FNV-1a digest of a sculpt's emitted vertices, field by field
// (float bit patterns, never padding), and its crease count: the golden a
// sculpt must reproduce in every build.
#include "client/assets/armor_sculpt_mesh.h"

#include <bit>
#include <cstdint>

namespace tw::testing {

inline uint64_t sculpt_digest(const procgen::ArmorSculptMesh& mesh) {
    uint64_t h = 14695981039346656037ull;
    const auto add = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h = (h ^ ((v >> (8 * i)) & 0xFFu)) * 1099511628211ull;
    };
    const auto add_f = [&](float f) { add(std::bit_cast<uint32_t>(f), 4); };
    for (const procgen::ArmorSculptVert& v : mesh.verts) {
        add_f(v.pos.x), add_f(v.pos.y), add_f(v.pos.z);
        add_f(v.normal.x), add_f(v.normal.y), add_f(v.normal.z);
        add_f(v.color[0]), add_f(v.color[1]), add_f(v.color[2]);
        add_f(v.ao);
        add(static_cast<uint8_t>(v.mat), 1);
        add(v.wind_flex, 1);
    }
    add(mesh.crease_pairs, 8);
    return h;
}

}  // namespace tw::testing
