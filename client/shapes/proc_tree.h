// The procedural tree generator: a seeded stream grows a skeleton of branch
// sections and leaf sites from the parameter record, and the skeleton is
// meshed into bark tubes and leaf cards at three levels of detail (finest
// first), each with bark and leaf vertices, 32-bit triangle indices and its
// box. Positions are metres, y up, the trunk foot at the origin. The same
// record gives the same meshes on every client.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw::procgen {

// A tree preset number; the world-kit library owns the rows behind it.
enum class ProcTreePreset : uint8_t {};

struct ProcTreeSpec {
    ProcTreePreset preset{};
    bool conifer = false;       // single-leader growth
    uint64_t seed = 0;
    float scale = 1.0f;         // metres per spec unit, at least 0.0001
    int32_t depth = 0;          // branch levels below the trunk, 0-3
    float lengths[4] = {};      // branch length per level, spec units
    float radii[4] = {};        // [0] trunk radius (spec units); [1-3] child / parent radius
    int32_t segments[4] = {};
    int32_t radial_segments[4] = {};
    int32_t children[3] = {};   // side branches per branch of level 0, 1, 2
    float branch_angle_deg[4] = {};
    float child_start[4] = {};
    float taper[4] = {};
    float jitter[4] = {};       // random bend per section, radians
    float twist[4] = {};        // fixed twist per section, radians
    Vec3 tropism_dir{0.0f, 1.0f, 0.0f};
    float tropism = 0.0f;
    float root_flare = 1.0f;
    float bark_tint[3] = {1.0f, 1.0f, 1.0f};  // read only by the world-kit builder
    float bark_u_wraps = 1.0f;
    float bark_v_per_metre = 1.0f;
    uint8_t leaf_shape = 0;     // bits 0-1: card outline and atlas quadrant
    bool cross_cards = false;
    float leaf_pitch_deg = 0.0f;
    int32_t leaf_count = 0;     // leaves per terminal branch; 0 or less: none
    float leaf_start = 0.0f;
    float leaf_size = 0.0f;     // spec units
    float leaf_size_jitter = 0.0f;
    float leaf_tint[3] = {1.0f, 1.0f, 1.0f};  // read only by the world-kit builder
    uint8_t rounded_leaf_normals = 0;
};

struct ProcTreeVertex {
    float pos[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};
    float uv[2] = {0, 0};
    float growth = 0.0f;     // 0 at the trunk foot, rising towards twigs
    float occlusion = 1.0f;
};

struct ProcTreeMesh {
    std::vector<ProcTreeVertex> bark_vertices;
    std::vector<uint32_t> bark_indices;  // three per triangle
    std::vector<ProcTreeVertex> leaf_vertices;
    std::vector<uint32_t> leaf_indices;  // three per triangle, local to the leaf list
    Vec3 bounds_min{};
    Vec3 bounds_max{};
    ProcTreePreset preset{};
    uint64_t seed = 0;
};

// How one level of detail thins the skeleton's mesh.
struct ProcTreeLodSpec {
    int32_t section_stride = 1;   // keep every n-th section and the last; below 1 counts as 1
    float radial_scale = 1.0f;    // ring vertex count factor, 0.1-2
    int32_t leaf_stride = 1;      // keep every n-th leaf; below 1 counts as 1
    float leaf_scale = 1.0f;      // leaf card size factor, at least 0.1
    bool override_cross_cards = false;
    bool cross_cards = false;     // used in place of the spec's when overridden
};

struct ProcTreeSection {
    Vec3 pos;
    Quat rot;              // the branch axis is the local +y
    float radius = 0.0f;   // metres
    float growth = 0.0f;   // 0-1
};
struct ProcTreeSkeletonBranch {
    std::vector<ProcTreeSection> sections;  // base to tip
    int32_t radial_segments = 3;
    int32_t level = 0;
    float base_radius = 0.0f;  // metres, as queued
};
struct ProcTreeSkeletonLeaf {
    Vec3 pos;
    Quat rot;
    float size = 0.0f;  // metres
    float growth = 0.0f;
};
struct ProcTreeSkeleton {
    std::vector<ProcTreeSkeletonBranch> branches;
    std::vector<ProcTreeSkeletonLeaf> leaves;
    Vec3 crown_center{0.0f, 4.0f, 0.0f};
};

constexpr int kProcTreeLods = 3;
constexpr ProcTreeLodSpec kProcTreeLodSpecs[kProcTreeLods] = {
    {1, 1.0f, 1, 1.0f, false, false},
    {2, 0.7f, 3, 1.42f, false, false},
    {5, 0.45f, 5, 1.68f, true, false},
};
// A leaf card's four triangles over its six outline points.
constexpr uint32_t kBotanicalHullIndices[12] = {0, 5, 1, 1, 5, 4, 1, 4, 2, 2, 4, 3};

// Levels 0, 1 and 2, finest first, meshed from one grown skeleton.
std::array<ProcTreeMesh, kProcTreeLods> generate_proc_tree_lods(const ProcTreeSpec& spec);
ProcTreeSkeleton build_proc_tree_skeleton(const ProcTreeSpec& spec);
ProcTreeMesh mesh_proc_tree_skeleton(const ProcTreeSkeleton& skeleton, const ProcTreeSpec& spec,
                                     const ProcTreeLodSpec& lod);

}  // namespace tw::procgen
