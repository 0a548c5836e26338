// The mesh anomaly scanner: inspects rendered vertex and instance buffers
// for broken geometry (non-finite values, degenerate or runaway triangles,
// bad or inverted normals, runaway instance matrices) and for z-fighting
// between coplanar overlapping triangles near a probe, and drops located
// glitch pins. Malformed input is counted, never rejected.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::render_diag {

enum class MeshGlitchKind : uint32_t { NanInf = 0, DegenTri = 1, StretchPoly = 2, BadNormal = 3, FlipNormal = 4, ZFight = 5 };
const char* mesh_glitch_name(MeshGlitchKind k);  // "GLITCH" for other values

constexpr size_t kPinSourceBytes = 40;
constexpr size_t kZFightSourceBytes = 16;
constexpr int kZFightBuckets = 256;
constexpr size_t kZFightBucketCap = 32;

struct GlitchPin {
    MeshGlitchKind kind = MeshGlitchKind::NanInf;
    Vec3 position;
    float metric = 0.0f;
    char source[kPinSourceBytes] = {};
};

struct ZFightEntry {
    Vec3 a, b, c;
    Vec3 centroid;
    Vec3 normal;
    float colour[3] = {0, 0, 0};
    float half_edge = 0.0f;
    uint32_t index = 0;
    char source[kZFightSourceBytes] = {};
};

using ExemptFn = bool (*)(const Vec3& probe, const Vec3& centroid, const Vec3& normal, float longest_edge,
                          const float* first_vertex);

struct MeshScanParams {
    Vec3 probe;
    float max_edge = 96.0f;
    float long_edge = 32.0f;       // 0 disables
    float zfight_radius = 28.0f;
    float coplanar_tolerance = 0.0032f;
    size_t pin_capacity = 24;
    bool skip_unlit = true;
    ExemptFn exempt = nullptr;
};

struct MeshAnomalyReport {
    uint64_t scanned_tris = 0;
    uint64_t scanned_instances = 0;
    uint32_t nan_or_inf_tris = 0;
    uint32_t degenerate_tris = 0;
    uint32_t runaway_stretched_tris = 0;
    uint32_t long_span_tris = 0;
    uint32_t invalid_normal_tris = 0;
    uint32_t inverted_normal_tris = 0;
    uint32_t coplanar_zfight_pairs = 0;
    uint32_t nan_or_inf_instances = 0;
    uint32_t degenerate_instances = 0;
    uint32_t runaway_stretched_instances = 0;
    float max_edge_m = 0.0f;
    float max_inst_scale = 0.0f;
    std::vector<GlitchPin> pins;
    std::array<std::vector<ZFightEntry>, kZFightBuckets> zfight_hash;
};

// Stride in floats (at least 10: position, normal, colour).
void scan_strided_triangle_soup(const float* data, size_t vertex_count, size_t stride_floats, std::string_view source,
                                const MeshScanParams& params, MeshAnomalyReport& report, bool detect_zfight);
// 3x4 row-major affine matrices (stride at least 12 floats).
void scan_strided_instance_matrices(const float* data, size_t count, size_t stride_floats, std::string_view source,
                                    const MeshScanParams& params, MeshAnomalyReport& report, float max_scale);
// Water surfaces, and big triangles far from the probe, are exempt from the
// edge and z-fight checks.
bool tarnwick_tri_span_and_zfight_exempt(const Vec3& probe, const Vec3& centroid, const Vec3& normal,
                                         float longest_edge, const float* first_vertex);

namespace detail {
void push_glitch_pin(MeshAnomalyReport& report, size_t capacity, const Vec3& probe, MeshGlitchKind kind,
                     const Vec3& position, float metric, std::string_view source);
int count_shared_vertices(const Vec3& a0, const Vec3& a1, const Vec3& a2, const Vec3& b0, const Vec3& b1, const Vec3& b2);
}  // namespace detail

}  // namespace tw::render_diag
