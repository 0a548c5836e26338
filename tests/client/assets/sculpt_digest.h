#pragma once
// A 64-bit FNV-1a digest of a sculpt's emitted vertices, field by field
// (float bit patterns, never padding), and its crease count: the golden a
// sculpt must reproduce in every build.
#include "client/assets/armor_sculpt_mesh.h"
#include "shared/character/equipment.h"

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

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

// One digest for a family of sculpts: each piece's digest folded in order.
template <class Meshes>
uint64_t sculpt_family_digest(const Meshes& meshes) {
    uint64_t h = 14695981039346656037ull;
    for (const procgen::ArmorSculptMesh& m : meshes) h = (h ^ sculpt_digest(m)) * 1099511628211ull;
    return h;
}

// One sculpt function's pieces for kinds 1-4, intact and battered: the
// vertex count of each (three a triangle, 72 a slab) and one golden digest
// for all eight in that order.
struct SculptFamily {
    const char* name;
    procgen::ArmorSculptMesh (*build)(BoneArmorKind, bool);
    size_t intact[4];
    size_t battered[4];
    uint64_t golden;
};

inline std::vector<procgen::ArmorSculptMesh> build_family(const SculptFamily& f) {
    std::vector<procgen::ArmorSculptMesh> meshes;
    for (const bool battered : {false, true}) {
        for (BoneArmorKind kind = 1; kind <= 4; ++kind) meshes.push_back(f.build(kind, battered));
    }
    return meshes;
}

// Checks a family's counts and golden, and that kinds 0 and 5 give empty
// meshes with the sentinel bounds.
inline void expect_family(const SculptFamily& f) {
    const std::vector<procgen::ArmorSculptMesh> meshes = build_family(f);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(meshes[k].verts.size(), f.intact[k]) << f.name << " kind " << k + 1;
        EXPECT_EQ(meshes[k + 4].verts.size(), f.battered[k]) << f.name << " battered kind " << k + 1;
    }
    EXPECT_EQ(sculpt_family_digest(meshes), f.golden) << f.name << " 0x" << std::hex << sculpt_family_digest(meshes);
    for (const procgen::ArmorSculptMesh& m : {f.build(0, false), f.build(5, true)}) {
        EXPECT_TRUE(m.verts.empty()) << f.name;
        EXPECT_EQ(m.bounds_min, (Vec3{1e9f, 1e9f, 1e9f})) << f.name;
        EXPECT_EQ(m.bounds_max, (Vec3{-1e9f, -1e9f, -1e9f})) << f.name;
    }
}

}  // namespace tw::testing
