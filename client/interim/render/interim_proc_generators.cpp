// Interim tree and rock generator bodies (see interim_proc_generators.h).
#include "client/interim/render/interim_proc_generators.h"

#include "client/render/rock_noise.h"
#include "shared/base/float_math.h"
#include "shared/base/hashing.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {
namespace {

// Xored into nonzero tree seeds before the stream starts, so the same number used elsewhere as a
// plain splitmix seed gives a different sequence.
constexpr uint64_t kTreeSeedSalt = 0xa5a55a5af0f00f0full;

// The tree's stream: the state steps by G, the fraction is the top 24 bits.
struct InterimTreeRng {
    uint64_t state;
    // A zero seed starts at the gamma without the salt. A seed equal to the salt gives state 0,
    // which still works because next() adds the gamma before it mixes.
    explicit InterimTreeRng(uint64_t seed) : state(seed == 0 ? detail::kSplitmix64Gamma : seed ^ kTreeSeedSalt) {}
    float next() {
        state += detail::kSplitmix64Gamma;
        // The shift leaves 24 bits, which a float holds exactly, so the result runs from 0 to
        // 16777215/16777216 and never reaches 1.
        return static_cast<float>(detail::splitmix64_mix(state) >> 40) * (1.0f / 16777216.0f);
    }
};

// The strides drop trunk rings and leaf cards, radial_scale thins the vertices round each ring,
// and leaf_scale enlarges the cards that remain.
struct InterimTreeLod {
    int section_stride;
    float radial_scale;
    int leaf_stride;
    float leaf_scale;
};
// Row l shapes entry l of the result. At level 1 a third of the cards stay, each 1.42 times as
// wide and high, so about 2.02 / 3 = 67% of the leaf area is kept.
constexpr InterimTreeLod kInterimTreeLods[kProcTreeLods] = {{1, 1.0f, 1, 1.0f}, {2, 0.7f, 3, 1.42f}, {5, 0.45f, 5, 1.68f}};

// Only widens the box, so the bounds must start inverted, as generate_proc_tree_lods sets them.
void grow_bounds(ProcTreeMesh& m, const float p[3]) {
    m.bounds_min = {std::min(m.bounds_min.x, p[0]), std::min(m.bounds_min.y, p[1]), std::min(m.bounds_min.z, p[2])};
    m.bounds_max = {std::max(m.bounds_max.x, p[0]), std::max(m.bounds_max.y, p[1]), std::max(m.bounds_max.z, p[2])};
}

ProcTreeVertex tree_vertex(const Vec3& p, const Vec3& n, float u, float v, float growth, float occlusion) {
    ProcTreeVertex x;
    x.pos[0] = p.x, x.pos[1] = p.y, x.pos[2] = p.z;
    x.normal[0] = n.x, x.normal[1] = n.y, x.normal[2] = n.z;
    x.uv[0] = u, x.uv[1] = v;
    x.growth = growth;
    x.occlusion = occlusion;
    return x;
}

// Builds the trunk as stacked rings joined by quads. The indices count from the first bark vertex,
// so the mesh must hold no bark vertices on entry.
void mesh_trunk(const ProcTreeSpec& spec, const InterimTreeLod& lod, float s, ProcTreeMesh& m) {
    const float height = std::max(spec.lengths[0], 0.0f) * s, r0 = std::max(spec.radii[0], 0.0f) * s;
    const int sections = std::max(spec.segments[0], 2);
    // Truncates after scaling and never goes below a triangle: 8 segments give 8, 5 and 3 vertices
    // at the three levels.
    const int ring = std::max(static_cast<int>(static_cast<float>(std::max(spec.radial_segments[0], 3)) * lod.radial_scale), 3);
    int rings = 0;
    for (int k = 0; k <= sections; ++k) {
        // The last section is kept even when the stride misses it, so each level reaches full
        // height. With 7 sections and stride 5 the rings are k = 0, 5 and 7.
        if (k % lod.section_stride != 0 && k != sections) continue;
        const float t = static_cast<float>(k) / static_cast<float>(sections);
        // The radius shrinks linearly with height but stops at a tenth of the base radius, so a
        // taper of 1 does not close the tip to a point.
        const float radius = std::max(r0 * (1.0f - spec.taper[0] * t), 0.1f * r0);
        // The turn follows the section number k, not the count of kept rings, so a ring that
        // survives at a coarser level keeps its centre and angle.
        const float turn = spec.twist[0] * static_cast<float>(k);
        const Vec3 centre{0.3f * r0 * sin_f(turn), t * height, 0.3f * r0 * cos_f(turn)};
        const float growth = 0.35f * t * t;
        for (int j = 0; j < ring; ++j) {
            const float a = kTwoPi * static_cast<float>(j) / static_cast<float>(ring) + turn;
            const Vec3 n{cos_f(a), 0.0f, sin_f(a)};
            // Occlusion follows growth: at the base it is 0.35 * 0.22 + 0.78 = 0.857, at the tip
            // 0.70 * 0.22 + 0.78 = 0.934.
            m.bark_vertices.push_back(tree_vertex(centre + n * radius, n, static_cast<float>(j) / static_cast<float>(ring),
                                                  t * height, growth, std::min(growth + 0.35f, 1.0f) * 0.22f + 0.78f));
        }
        if (rings > 0) {
            // b is the first vertex of the previous kept ring and c that of this one. Both come
            // from rings, since k also counts skipped sections.
            const uint32_t b = static_cast<uint32_t>((rings - 1) * ring), c = static_cast<uint32_t>(rings * ring);
            for (int j = 0; j < ring; ++j) {
                // The modulo joins the last column to the first, which closes the tube without a
                // repeated vertex.
                const uint32_t j0 = static_cast<uint32_t>(j), j1 = static_cast<uint32_t>((j + 1) % ring);
                m.bark_indices.insert(m.bark_indices.end(), {b + j0, c + j1, b + j1, b + j0, c + j0, c + j1});
            }
        }
        ++rings;
    }
}

void mesh_leaves(const ProcTreeSpec& spec, const InterimTreeLod& lod, float s, ProcTreeMesh& m) {
    if (spec.leaf_count <= 0) return;
    const float height = std::max(spec.lengths[0], 0.0f) * s;
    // Caps the cards at 4096, thus 16384 leaf vertices at the finest level.
    const int leaves = std::min(spec.leaf_count, 4096);
    InterimTreeRng rng(spec.seed);
    for (int i = 0; i < leaves; ++i) {
        // All four draws come before the stride test. Moving the test up would shift the stream,
        // and a leaf would change place and size between levels.
        const float h = rng.next(), az = rng.next() * kTwoPi, reach = rng.next(), size_draw = rng.next();
        if (i % lod.leaf_stride != 0) continue;
        // Leaves fill the upper 55% of the height, from 0.45 up to the top.
        const float y = height * (0.45f + 0.55f * h);
        // The crown narrows upward: at full reach it is 0.35 of the height wide at the bottom (h =
        // 0) and nears 0.105 at the top. A reach of 0 still leaves 30% of that, so cards stay off
        // the axis.
        const float crown = 0.35f * height * (1.0f - 0.7f * h) * (0.3f + 0.7f * reach);
        const Vec3 out{cos_f(az), 0.0f, sin_f(az)};
        // Horizontal and at right angles to out, so the card stands upright with its flat side
        // turned away from the trunk.
        const Vec3 side{-out.z, 0.0f, out.x};
        const Vec3 centre = out * crown + Vec3{0.0f, y, 0.0f};
        // The draw is mapped from 0..1 to -1..1, so a jitter of 0.2 scales the card by 0.8 to 1.2.
        const float half = 0.5f * std::max(spec.leaf_size, 0.0f) * s * lod.leaf_scale *
                           (1.0f + spec.leaf_size_jitter * (2.0f * size_draw - 1.0f));
        const Vec3 up{0.0f, 1.0f, 0.0f};
        // The shading normal leans up from the card's own facing; its upward part is 0.4 /
        // sqrt(1.16), about 0.37.
        const Vec3 n = normalize_or_zero(out + up * 0.4f);
        // Taken before the four pushes, so it names this card's first corner.
        const uint32_t b = static_cast<uint32_t>(m.leaf_vertices.size());
        const float growth = std::clamp(0.5f + 0.5f * h, 0.25f, 1.0f), occ = std::clamp(0.55f + 0.45f * reach, 0.35f, 1.0f);
        m.leaf_vertices.push_back(tree_vertex(centre - side * half - up * half, n, 0, 1, growth, occ));
        m.leaf_vertices.push_back(tree_vertex(centre + side * half - up * half, n, 1, 1, growth, occ));
        m.leaf_vertices.push_back(tree_vertex(centre + side * half + up * half, n, 1, 0, growth, occ));
        m.leaf_vertices.push_back(tree_vertex(centre - side * half + up * half, n, 0, 0, growth, occ));
        m.leaf_indices.insert(m.leaf_indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
}

}  // namespace

std::array<ProcTreeMesh, kProcTreeLods> generate_proc_tree_lods(const ProcTreeSpec& spec) {
    std::array<ProcTreeMesh, kProcTreeLods> out;
    // Keeps a zero or negative scale from collapsing or mirroring the tree.
    const float s = std::max(spec.scale, 0.0001f);
    for (int l = 0; l < kProcTreeLods; ++l) {
        ProcTreeMesh& m = out[static_cast<size_t>(l)];
        m.preset = spec.preset;
        m.seed = spec.seed;
        // An inverted box, so the first vertex sets both corners.
        m.bounds_min = {1e30f, 1e30f, 1e30f};
        m.bounds_max = {-1e30f, -1e30f, -1e30f};
        mesh_trunk(spec, kInterimTreeLods[l], s, m);
        mesh_leaves(spec, kInterimTreeLods[l], s, m);
        for (const ProcTreeVertex& v : m.bark_vertices) grow_bounds(m, v.pos);
        for (const ProcTreeVertex& v : m.leaf_vertices) grow_bounds(m, v.pos);
        if (m.bark_vertices.empty() && m.leaf_vertices.empty()) m.bounds_min = m.bounds_max = Vec3{};
    }
    return out;
}

// Displaces a sphere along its directions, wears and seats it, then derives normals and shading
// values from the final shape. Each step reads the positions the one before left, so the order
// matters.
ProcRockMesh generate_proc_rock(const ProcRockSpec& spec, uint64_t seed) {
    using namespace proc_rock_detail;
    // The stream from the seed and species, then the noise from the stream.
    const uint64_t h = (static_cast<uint64_t>(spec.species) * 0x100000001b3ull) ^ 0xcbf29ce484222325ull;
    uint64_t m = (seed + ProcRockRng::kGolden + (h << 6) + (h >> 2)) ^ h;
    ProcRockRng rng(m == 0 ? 1 : m);
    const ProcRockNoise3D noise(rng.next_u32() % 1000000u + 1u);
    WeldedRock rock = build_icosphere(std::max(spec.radius, 0.01f), std::clamp(spec.detail, 0, 5));
    // Displacement along each vertex's direction from the centre.
    for (Vec3& p : rock.positions) {
        const float d = length(p);
        // A vertex at the centre has no direction, and dividing by d would give non-finite values.
        if (d < 1e-8f) continue;
        const Vec3 dir = p / d;
        const Vec3 q = dir * spec.noise_frequency + spec.noise_offset;
        float sum = 0.0f, amp = 1.0f, freq = 1.0f, weight = 0.0f;
        for (int o = 0; o < std::clamp(spec.octaves, 0, 8); ++o) {
            sum += amp * noise.eval(q.x * freq, q.y * freq, q.z * freq);
            weight += amp;
            amp *= spec.gain;
            freq *= spec.lacunarity;
        }
        // Dividing by the summed amplitudes keeps the noise level steady as octaves are added: a
        // gain of 0.5 over three octaves divides by 1.75. With no octaves the weight is 0 and K is
        // 0.
        const float K = weight > 1e-8f ? sum / weight * spec.noise_amplitude : 0.0f;
        // The floor of 12% of the radius stops deep noise from pulling a vertex through the
        // centre.
        const float L = std::max(d + K + noise.eval(q.x * 2.7f, q.y * 2.7f, q.z * 2.7f) * spec.detail_amplitude,
                                 0.12f * spec.radius);
        p = {spec.stretch.x * dir.x * L, spec.stretch.y * spec.height_scale * dir.y * L, spec.stretch.z * dir.z * L};
    }
    const NeighborLists nb = build_vertex_neighbors(rock.positions.size(), rock.indices);
    if (spec.edge_wear_enabled == 1) proc_rock_edge_wear(rock.positions, nb, spec.edge_wear_strength);
    // Seating: centred in x and z, the lowest point at −sink.
    ProcRockMesh out;
    out.species = spec.species;
    out.seed = seed;
    if (rock.positions.empty()) return out;
    float mx = 0.0f, mz = 0.0f, bottom = 1e30f, top = -1e30f;
    for (const Vec3& p : rock.positions) mx += p.x, mz += p.z, bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    mx /= static_cast<float>(rock.positions.size());
    mz /= static_cast<float>(rock.positions.size());
    const float range = std::max(top - bottom, 1e-4f);
    // A range of 2 with a sink fraction of 0.1 puts the lowest point at y = -0.2.
    const float sink = spec.seat_on_ground != 0 ? range * spec.sink_fraction : 0.0f;
    for (Vec3& p : rock.positions) p = {p.x - mx, p.y - bottom - sink, p.z - mz};
    recompute_smooth_normals(rock);
    // Edge and cavity values from the neighbours' directions.
    const size_t n = rock.positions.size();
    std::vector<float> edge(n, 0.0f), ao(n, 1.0f);
    const float H = std::max(range, 0.2f);
    for (size_t k = 0; k < n; ++k) {
        const Vec3& pk = rock.positions[k];
        const Vec3& nk = rock.normals[k];
        float v = 0.0f;
        for (uint32_t j : nb[k]) {
            const Vec3 d = pk - rock.positions[j];
            const float len = length(d);
            // Adds the cosine between the normal and the direction from the neighbour: positive on
            // ridges, negative in hollows.
            if (len >= 1e-7f) v += dot(nk, d / len);
        }
        if (!nb[k].empty()) v /= static_cast<float>(nb[k].size());
        edge[k] = std::min(std::max(v, 0.0f) * 2.6f, 1.0f);
        // Adding sink back gives the height above the lowest point. The value rises from 0.52
        // there to 1 at 0.3125 of H.
        const float base = 0.52f + 0.48f * std::min(3.2f * std::clamp((pk.y + sink) / H, 0.0f, 1.0f), 1.0f);
        const float down = nk.y < 0.0f ? 1.0f - 0.38f * std::min(-nk.y, 1.0f) : 1.0f;
        const float a = base * (1.0f - 2.2f * std::max(-v, 0.0f)) * down;
        ao[k] = a < 0.16f ? 0.16f : std::min(a, 1.0f);
    }
    append_crease_split(rock, edge, ao, std::clamp(spec.crease_angle_deg, 1.0f, 89.0f) * kPi / 180.0f, out);
    return out;
}

}  // namespace tw::procgen
