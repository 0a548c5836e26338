// Interim rock generator body (see interim_proc_rock.h).
#include "client/interim/render/interim_proc_rock.h"

#include "client/render/rock_noise.h"
#include "shared/base/float_math.h"
#include "shared/base/hashing.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {

// Builds a rock in one pass over a welded mesh: seed the noise, push the sphere's vertices in or
// out, wear the edges, seat the shape, then compute normals, edge and cavity values and split the
// creases into the output. Positions must be final before the normals, and the normals before the
// shading loop, which reads them. The result depends only on the spec and the seed.
ProcRockMesh generate_proc_rock(const ProcRockSpec& spec, uint64_t seed) {
    using namespace proc_rock_detail;
    // The stream from the seed and species, then the noise from the stream.
    const uint64_t h = (static_cast<uint64_t>(spec.species) * 0x100000001b3ull) ^ 0xcbf29ce484222325ull;
    uint64_t m = (seed + ProcRockRng::kGolden + (h << 6) + (h >> 2)) ^ h;
    // A zero mix is replaced by 1, so the generator never starts from zero.
    ProcRockRng rng(m == 0 ? 1 : m);
    const ProcRockNoise3D noise(rng.next_u32() % 1000000u + 1u);
    WeldedRock rock = build_icosphere(std::max(spec.radius, 0.01f), std::clamp(spec.detail, 0, 5));
    // Displacement along each vertex's direction from the centre.
    for (Vec3& p : rock.positions) {
        const float d = length(p);
        if (d < 1e-8f) continue;
        const Vec3 dir = p / d;
        // The noise is sampled by direction, not position, so changing the radius alone keeps the
        // pattern of bumps in place.
        const Vec3 q = dir * spec.noise_frequency + spec.noise_offset;
        float sum = 0.0f, amp = 1.0f, freq = 1.0f, weight = 0.0f;
        for (int o = 0; o < std::clamp(spec.octaves, 0, 8); ++o) {
            sum += amp * noise.eval(q.x * freq, q.y * freq, q.z * freq);
            weight += amp;
            amp *= spec.gain;
            freq *= spec.lacunarity;
        }
        const float K = weight > 1e-8f ? sum / weight * spec.noise_amplitude : 0.0f;
        const float L = std::max(d + K + noise.eval(q.x * 2.7f, q.y * 2.7f, q.z * 2.7f) * spec.detail_amplitude,
                                 0.12f * spec.radius);
        // The stretch applies to the displaced length, so bumps are stretched along with the body;
        // height_scale acts on y alone.
        p = {spec.stretch.x * dir.x * L, spec.stretch.y * spec.height_scale * dir.y * L, spec.stretch.z * dir.z * L};
    }
    // Moving vertices does not change which ones are joined, so this list serves both the wear and
    // the later shading loop.
    const NeighborLists nb = build_vertex_neighbors(rock.positions.size(), rock.indices);
    if (spec.edge_wear_enabled == 1) proc_rock_edge_wear(rock.positions, nb, spec.edge_wear_strength);
    // Seating: centred in x and z, the lowest point at −sink.
    ProcRockMesh out;
    out.species = spec.species;
    out.seed = seed;
    // Species and seed are already set, so an empty rock still carries them, and the divisions
    // below never see a zero count.
    if (rock.positions.empty()) return out;
    float mx = 0.0f, mz = 0.0f, bottom = 1e30f, top = -1e30f;
    for (const Vec3& p : rock.positions) mx += p.x, mz += p.z, bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    mx /= static_cast<float>(rock.positions.size());
    mz /= static_cast<float>(rock.positions.size());
    const float range = std::max(top - bottom, 1e-4f);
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
            if (len >= 1e-7f) v += dot(nk, d / len);
        }
        if (!nb[k].empty()) v /= static_cast<float>(nb[k].size());
        // Full edge value is reached at a mean cosine of 1 / 2.6, about 0.385; hollows give 0.
        edge[k] = std::min(std::max(v, 0.0f) * 2.6f, 1.0f);
        const float base = 0.52f + 0.48f * std::min(3.2f * std::clamp((pk.y + sink) / H, 0.0f, 1.0f), 1.0f);
        // A face looking straight down keeps 62% of its light, and upward or level ones lose
        // nothing.
        const float down = nk.y < 0.0f ? 1.0f - 0.38f * std::min(-nk.y, 1.0f) : 1.0f;
        // Hollows darken quickly: v = -0.2 leaves a factor of 0.56. The next line holds the result
        // between 0.16 and 1.
        const float a = base * (1.0f - 2.2f * std::max(-v, 0.0f)) * down;
        ao[k] = a < 0.16f ? 0.16f : std::min(a, 1.0f);
    }
    // The crease angle is held to 1..89 degrees and passed in radians.
    append_crease_split(rock, edge, ao, std::clamp(spec.crease_angle_deg, 1.0f, 89.0f) * kPi / 180.0f, out);
    return out;
}

}  // namespace tw::procgen
