// The procedural stone toolkit (see rock_toolkit.h).
#include "client/shapes/rock_toolkit.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tw::procgen {
namespace {

// Supplies the random stream, the working meshes and the steps that turn them into an indexed
// stone mesh. The sphere builders fill a WeldedRock, and build_vertex_neighbors turns its
// triangles into the lists that edge wear and abrasion walk. Those two move bare positions, so
// stored normals are stale until recompute_smooth_normals runs. append_crease_split derives its
// normals from positions and indices instead of the stored ones, and adds its vertices to the
// output mesh.
constexpr uint64_t kSplitMixMul1 = 0xbf58476d1ce4e5b9ull;
constexpr uint64_t kSplitMixMul2 = 0x94d049bb133111ebull;
constexpr float kUnit24 = 1.0f / 16777216.0f;
constexpr int kIcosphereMaxLevels = 5;
// Normal components are compared in steps of 1/4096, so tiny rounding differences seldom split a
// vertex; 1.0 becomes 4096, well within 16 bits.
constexpr float kCreaseQuantum = 4096.0f;
constexpr float kCreaseRise = 1.4f;
constexpr float kCreaseEdge = 0.72f;

// Unit vector, or zero at or below the length limit.
Vec3 rock_unit(const Vec3& v, float limit) {
    const float len = std::sqrt(dot(v, v));
    return len > limit ? v / len : Vec3{};
}

Vec3 rock_min(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 rock_max(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// A corner of the crease split: the working vertex and its quantised normal.
struct SplitKey {
    uint32_t vertex;
    int16_t qx, qy, qz;
    bool operator==(const SplitKey&) const = default;
};
struct SplitKeyHash {
    size_t operator()(const SplitKey& k) const {
        uint64_t h = (static_cast<uint64_t>(static_cast<int64_t>(k.qy)) * 0x94d049bb133111ebull) ^
                     (static_cast<uint64_t>(static_cast<int64_t>(k.qz)) * 0x165667b19e3779f9ull) ^
                     (static_cast<uint64_t>(k.vertex) * 0x9e3779b97f4a7c15ull) ^
                     (static_cast<uint64_t>(static_cast<int64_t>(k.qx)) * 0xbf58476d1ce4e5b9ull);
        // Folds the high half into the low one. A collision costs only time, as SplitKey's
        // equality compares all four fields.
        h ^= h >> 32;
        return static_cast<size_t>(h);
    }
};

// The nearest integer (halves away from zero), as 16-bit two's complement.
int16_t crease_quantise(float v) {
    const float r = std::round(v * kCreaseQuantum);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(r)));
}

// Mean of a vertex's neighbours' positions (the vertex itself without any).
Vec3 neighbour_mean(const std::vector<Vec3>& p, const std::vector<uint32_t>& nb) {
    Vec3 m{};
    for (uint32_t j : nb) m += p[j];
    return m / static_cast<float>(nb.size());
}

// Mean over the neighbours of 1 − d·(direction of the neighbour from c).
float neighbour_spread(const std::vector<Vec3>& p, const std::vector<uint32_t>& nb, const Vec3& d, const Vec3& c) {
    float s = 0.0f;
    for (uint32_t j : nb) s += 1.0f - dot(d, rock_unit(p[j] - c, 1e-6f));
    return s / static_cast<float>(nb.size());
}

// p must not be empty; both callers return early in that case.
Vec3 centroid(const std::vector<Vec3>& p) {
    Vec3 c{};
    for (const Vec3& v : p) c += v;
    return c / static_cast<float>(p.size());
}

}  // namespace

uint64_t ProcRockRng::next_u64() {
    state += kGolden;
    // Only the copy is mixed. The state moves by a fixed step, so the number of draws alone
    // decides where the stream stands.
    uint64_t z = state;
    z = (z ^ (z >> 30)) * kSplitMixMul1;
    z = (z ^ (z >> 27)) * kSplitMixMul2;
    return z ^ (z >> 31);
}

// The shift leaves the top 24 bits, which a float holds exactly, so the largest result is 1 −
// 2^-24 and never 1.
float ProcRockRng::next_unit() { return static_cast<float>(next_u64() >> 40) * kUnit24; }

float ProcRockRng::uniform(float lo, float hi) {
    const float span = hi - lo;
    // The sum can still round up to hi: with lo = 1 and hi = 2 the largest draw gives 2.
    return lo + span * next_unit();
}

float ProcRockRng::signed_unit() {
    const float u = next_unit();
    return (u + u) - 1.0f;
}

float ProcRockRng::next_sign() { return (next_u32() & 1u) != 0 ? 1.0f : -1.0f; }

namespace proc_rock_detail {

WeldedRock build_icosphere(float radius, int levels) {
    // Close to the golden ratio, which makes the twelve corners those of a regular icosahedron;
    // they are then scaled to the radius.
    constexpr float t = 1.618034f;
    static constexpr float kCorners[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    static constexpr uint32_t kFaces[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                               {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                               {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                               {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    WeldedRock r;
    for (const auto& c : kCorners) {
        const Vec3 u = rock_unit({c[0], c[1], c[2]}, 1e-6f);
        r.positions.push_back(u * radius);
        r.normals.push_back(u);
    }
    for (const auto& f : kFaces) r.indices.insert(r.indices.end(), {f[0], f[1], f[2]});
    // Each level quadruples the triangles, so the clamp bounds the mesh at 20 · 4^5 = 20480
    // triangles and 10242 vertices.
    const int n = std::clamp(levels, 0, kIcosphereMaxLevels);
    for (int level = 0; level < n; ++level) {
        std::unordered_map<uint64_t, uint32_t> mids;
        const auto mid = [&](uint32_t a, uint32_t b) {
            // The smaller index goes in the high half, so the two triangles that meet at an edge
            // find the same midpoint whichever way they run along it. Without this the mesh would
            // come apart along its edges.
            const uint64_t key = (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
            const auto it = mids.find(key);
            if (it != mids.end()) return it->second;
            // Normalising pushes the midpoint of the chord out onto the sphere.
            const Vec3 u = rock_unit((r.positions[a] + r.positions[b]) * 0.5f, 1e-6f);
            const uint32_t id = static_cast<uint32_t>(r.positions.size());
            r.positions.push_back(u * radius);
            r.normals.push_back(u);
            mids.emplace(key, id);
            return id;
        };
        std::vector<uint32_t> next;
        next.reserve(r.indices.size() * 4);
        for (size_t i = 0; i + 2 < r.indices.size(); i += 3) {
            const uint32_t a = r.indices[i], b = r.indices[i + 1], c = r.indices[i + 2];
            const uint32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
            // Three corner triangles and the middle one, each wound like its parent so that the
            // faces keep their outward side.
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        r.indices = std::move(next);
    }
    r.facet_weight.assign(r.positions.size(), 0.0f);
    return r;
}

NeighborLists build_vertex_neighbors(size_t vertex_count, const std::vector<uint32_t>& indices) {
    NeighborLists lists(vertex_count);
    for (auto& l : lists) l.reserve(8);
    const auto add = [&](uint32_t v, uint32_t n) {
        if (v >= vertex_count || n >= vertex_count) return;
        std::vector<uint32_t>& l = lists[v];
        // The search keeps entries distinct without sorting. The order matters to callers, as it
        // settles droplet ties and the order of float sums.
        if (std::find(l.begin(), l.end(), n) == l.end()) l.push_back(n);
    };
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        add(a, b), add(a, c), add(b, a), add(b, c), add(c, a), add(c, b);
    }
    return lists;
}

WeldedRock build_uv_sphere(float radius, int rings, int segments) {
    constexpr int kMinRings = 4;
    const int R = std::max(rings, kMinRings), S = std::max(segments, kMinRings);
    WeldedRock r;
    const size_t count = static_cast<size_t>(R - 1) * static_cast<size_t>(S) + 2;
    r.positions.reserve(count);
    r.normals.reserve(count);
    // The modulo joins the last segment to the first, so the seam has no duplicate vertices. Rings
    // count from 1: with S = 4, ring 2 segment 4 is vertex 4, the same as segment 0.
    const auto at = [S](int ring, int seg) { return static_cast<uint32_t>((ring - 1) * S + (seg % S)); };
    for (int d = 1; d < R; ++d) {
        float sp, cp;
        sincos_f(static_cast<float>(d) / static_cast<float>(R) * kPi, sp, cp);
        for (int i = 0; i < S; ++i) {
            float st, ct;
            sincos_f(static_cast<float>(i) / static_cast<float>(S) * kTwoPi, st, ct);
            const Vec3 u{sp * ct, cp, sp * st};
            r.positions.push_back(u * radius);
            r.normals.push_back(u);
            // The last ring has no band below it. The indices may name vertices of the next ring
            // before these are pushed.
            if (d < R - 1)
                r.indices.insert(r.indices.end(), {at(d, i), at(d, i + 1), at(d + 1, i), at(d, i + 1), at(d + 1, i + 1), at(d + 1, i)});
        }
    }
    // The poles follow all rings: R = 4 and S = 4 give 3 · 4 = 12 ring vertices, so top is 12 and
    // bottom 13.
    const uint32_t top = static_cast<uint32_t>(r.positions.size()), bottom = top + 1;
    r.positions.push_back({0.0f, radius, 0.0f});
    r.normals.push_back({0.0f, 1.0f, 0.0f});
    r.positions.push_back({0.0f, -radius, 0.0f});
    r.normals.push_back({0.0f, -1.0f, 0.0f});
    // The caps list their ring vertices in opposite orders so that both face outwards.
    for (int i = 0; i < S; ++i) {
        r.indices.insert(r.indices.end(), {top, at(1, i + 1), at(1, i)});
        r.indices.insert(r.indices.end(), {bottom, at(R - 1, i), at(R - 1, i + 1)});
    }
    r.facet_weight.assign(r.positions.size(), 0.0f);
    return r;
}

void recompute_smooth_normals(WeldedRock& r) {
    r.normals.assign(r.positions.size(), Vec3{});
    for (size_t i = 0; i + 2 < r.indices.size(); i += 3) {
        const uint32_t a = r.indices[i], b = r.indices[i + 1], c = r.indices[i + 2];
        // The cross product is as long as twice the triangle's area, so adding it without
        // normalising is what weights the sum. The indices must be in range here.
        const Vec3 n = cross(r.positions[b] - r.positions[a], r.positions[c] - r.positions[a]);
        r.normals[a] += n, r.normals[b] += n, r.normals[c] += n;
    }
    for (size_t i = 0; i < r.normals.size(); ++i) {
        Vec3 n = rock_unit(r.normals[i], 1e-8f);
        // Opposing faces can cancel, and a vertex may have no face; the direction from the origin
        // then stands in, and +Y serves a vertex at the origin.
        if (dot(n, n) == 0.0f) n = rock_unit(r.positions[i], 1e-6f);
        if (dot(n, n) < 0.5f) n = {0.0f, 1.0f, 0.0f};
        r.normals[i] = n;
    }
}

// edge and ao need one value per position, as both are read by working vertex index. The first
// loop measures the faces and the second builds the corners, because each corner needs all faces
// around its vertex.
void append_crease_split(const WeldedRock& r, const std::vector<float>& edge, const std::vector<float>& ao,
                         float crease_angle, ProcRockMesh& out) {
    const float cos_limit = cos_f(crease_angle);
    const size_t tris = r.indices.size() / 3;
    std::vector<Vec3> face_n(tris);
    std::vector<float> face_w(tris, 0.0f);
    std::vector<uint8_t> kept(tris, 0);
    std::vector<std::vector<uint32_t>> faces_of(r.positions.size());
    for (size_t t = 0; t < tris; ++t) {
        const uint32_t* v = &r.indices[t * 3];
        // A triangle with an index out of range keeps its kept flag at 0, so the second loop skips
        // it as well.
        if (v[0] >= r.positions.size() || v[1] >= r.positions.size() || v[2] >= r.positions.size()) continue;
        const Vec3 c = cross(r.positions[v[1]] - r.positions[v[0]], r.positions[v[2]] - r.positions[v[0]]);
        face_w[t] = std::sqrt(dot(c, c));
        face_n[t] = rock_unit(c, 0.0f);
        // Drops slivers, whose normals are unreliable; the negated test also drops a NaN area.
        if (!(face_w[t] > 1e-7f)) continue;
        kept[t] = 1;
        for (int k = 0; k < 3; ++k) faces_of[v[k]].push_back(static_cast<uint32_t>(t));
    }
    std::unordered_map<SplitKey, uint32_t, SplitKeyHash> keys;
    keys.reserve(r.positions.size() * 2);
    out.vertices.reserve(out.vertices.size() + r.positions.size() * 2);
    out.indices.reserve(out.indices.size() + r.indices.size());
    for (size_t t = 0; t < tris; ++t) {
        if (kept[t] == 0) continue;
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t L = r.indices[t * 3 + static_cast<size_t>(k)];
            Vec3 sum{};
            float crease = 0.0f;
            for (uint32_t f : faces_of[L]) {
                const float d = dot(face_n[f], face_n[t]);
                // Faces within the angle add to the smooth normal, the others only raise the
                // crease. With a limit of 60 degrees, a face at 90 degrees has d = 0, so crease is
                // (0.5 − 0) · 1.4 = 0.7 and the edge value at least 0.72 · 0.7 = 0.504.
                if (d >= cos_limit) sum += face_n[f] * face_w[f];
                else crease = std::max(crease, std::clamp((cos_limit - d) * kCreaseRise, 0.0f, 1.0f));
            }
            Vec3 n = rock_unit(sum, 1e-6f);
            if (dot(n, n) < 0.5f) n = face_n[t];
            // The key holds the working vertex, so corners at different vertices never merge.
            // Around one vertex, corners with the same rounded normal share an output vertex,
            // while the two sides of a crease get their own.
            const SplitKey key{L, crease_quantise(n.x), crease_quantise(n.y), crease_quantise(n.z)};
            const auto it = keys.find(key);
            if (it != keys.end()) {
                corner[k] = it->second;
                continue;
            }
            ProcRockVertex pv;
            pv.position = r.positions[L];
            pv.normal = n;
            pv.edge = std::clamp(std::max(edge[L], kCreaseEdge * crease), 0.0f, 1.0f);
            pv.ao = ao[L];
            // Indices count from the current size of out, so a mesh that already has vertices can
            // be extended. The key map starts empty on each call, so earlier vertices are never
            // reused.
            corner[k] = static_cast<uint32_t>(out.vertices.size());
            out.vertices.push_back(pv);
            out.bounds_min = rock_min(out.bounds_min, pv.position);
            out.bounds_max = rock_max(out.bounds_max, pv.position);
            keys.emplace(key, corner[k]);
        }
        if (corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2])
            out.indices.insert(out.indices.end(), {corner[0], corner[1], corner[2]});
    }
}

}  // namespace proc_rock_detail

void proc_rock_edge_wear(std::vector<Vec3>& p, const proc_rock_detail::NeighborLists& nb, float strength) {
    if (!(strength > 0.0f) || p.empty()) return;
    const Vec3 c = centroid(p);
    // Moves are collected first, so each vertex is measured against neighbours that have not moved
    // yet.
    std::vector<Vec3> disp(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        if (i >= nb.size() || nb[i].size() < 2) continue;
        const Vec3 d = rock_unit(p[i] - c, 1e-6f);
        if (dot(d, d) < 0.5f) continue;
        const float spread = neighbour_spread(p, nb[i], d, c);
        // Only the part of the offset that points outwards counts; a vertex sunk below its
        // neighbours' mean gets 0.
        const float convexity = std::max(dot(d, p[i] - neighbour_mean(p, nb[i])), 0.0f);
        // With spread 0.1, convexity 0.02 and strength 0.5 the vertex moves inwards by (0.065 +
        // 0.017) · 0.5 = 0.041.
        disp[i] = d * -((spread * 0.65f + convexity * 0.85f) * strength);
    }
    for (size_t i = 0; i < p.size(); ++i) p[i] += disp[i];
}

void proc_rock_pebble_abrade(std::vector<Vec3>& p, const proc_rock_detail::NeighborLists& nb, int iterations,
                             float strength, float roundness) {
    if (iterations < 1 || p.empty()) return;
    const float round = std::clamp(roundness, 0.0f, 1.0f);
    std::vector<Vec3> disp(p.size());
    for (int it = 0; it < iterations; ++it) {
        // The centroid and the mean radius D are taken afresh each time, since the last iteration
        // moved the surface.
        const Vec3 c = centroid(p);
        float D = 0.0f;
        for (const Vec3& v : p) D += std::sqrt(dot(v - c, v - c));
        D /= static_cast<float>(p.size());
        // A rock shrunk to a point has no radius to divide by; the iterations already applied
        // remain.
        if (D < 1e-8f) return;
        std::fill(disp.begin(), disp.end(), Vec3{});
        for (size_t i = 0; i < p.size(); ++i) {
            const float r = std::sqrt(dot(p[i] - c, p[i] - c));
            if (r < 1e-8f) continue;
            const Vec3 d = (p[i] - c) / r;
            float h = 0.0f;
            if (i < nb.size() && nb[i].size() >= 2) {
                const float spread = neighbour_spread(p, nb[i], d, c);
                // Dividing by D makes the convexity independent of the rock's size.
                h = std::max(spread * 0.5f + std::max(dot(d, p[i] - neighbour_mean(p, nb[i])) / D, 0.0f) * 1.5f, 0.0f);
            }
            // The first term pulls towards the mean radius from both sides: with roundness 1 and D
            // = 1, r = 1.5 moves inwards by 0.04 and r = 0.5 outwards by 0.04. With a positive
            // strength, the second only wears inwards.
            disp[i] = d * -(round * (r - D) * 0.08f + r * h * strength);
        }
        for (size_t i = 0; i < p.size(); ++i) p[i] += disp[i];
    }
}

}  // namespace tw::procgen
