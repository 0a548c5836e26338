// The rock surface passes (see rock_passes.h).
#include "client/shapes/rock_passes.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {
namespace {

// Reshapes a rock in place. apply_planar_scrapes draws all facet centres first, then cuts the
// facets one after another and finally relaxes the rims. Thermal erosion gathers the displacements
// of a whole iteration before applying them, while hydraulic erosion changes heights as each
// droplet runs, so later droplets meet the altered surface. The neighbour lists must match the
// positions, and the order of the random draws is part of the result.
constexpr float kScrapeLowY = -0.72f;
constexpr int kScrapeLowDraws = 40;      // draws that may be refused for lying low
constexpr int kScrapeMaxRefusals = 99;   // the 100th draw is taken whatever it is
constexpr int kScrapeRimIterations = 2;
constexpr float kFacetAlignment = 0.78f;
constexpr int kMaxDropletSteps = 74;

Vec3 pass_unit_or_zero(const Vec3& v, float limit) {
    const float len = length(v);
    return len > limit ? v / len : Vec3{};
}

// n must not be 0, as n - 1 would wrap; the clamp keeps the index in range however the float
// product rounds.
uint32_t scrape_pick_vertex(ProcRockRng& rng, size_t n) {
    const float u = rng.next_unit();
    return static_cast<uint32_t>(std::min(n - 1, static_cast<size_t>(u * static_cast<float>(n))));
}

}  // namespace

namespace proc_rock_detail {

void scrape_planar_facet(uint32_t centre, WeldedRock& rock, const NeighborLists& nb, float depth, float reach_sq) {
    if (reach_sq <= 0.0f || depth <= 0.0f || centre >= rock.positions.size()) return;
    // 1. The facet's plane: along the radial direction unless the normal agrees.
    const Vec3 p = rock.positions[centre];
    const float r = length(p);
    const Vec3 dhat = r > 1e-6f ? p / r : Vec3{};
    if (dot(dhat, dhat) < 0.5f) return;
    Vec3 n = pass_unit_or_zero(rock.normals[centre], 1e-6f);
    // A normal more than about 39 degrees off the radial direction is mixed with it 1:3; if the
    // mix still leans too far, the radial direction is used alone.
    if (dot(n, n) < 0.5f || dot(dhat, n) < kFacetAlignment) {
        const Vec3 w = pass_unit_or_zero(dhat * 0.75f + n * 0.25f, 1e-6f);
        n = dot(dhat, w) < kFacetAlignment ? dhat : w;
    }
    // The cut is at most 28% of the centre's distance from the origin: r = 1 with depth 0.5 cuts
    // 0.28.
    const float cut = std::min(0.28f * r, depth);
    const Vec3 P0 = p - n * cut;
    // A vertex sinks by at most 1.45 cuts, so a tall bump is lowered without being pulled all the
    // way to the plane.
    const float cap = 1.45f * cut;
    // 2. The flood over the region above the plane and within the reach.
    std::vector<uint8_t> seen(rock.positions.size(), 0);
    std::vector<uint32_t> stack{centre};
    // Vertices are marked when pushed, not when popped, so each enters the stack at most once and
    // is judged at its position before this cut.
    seen[centre] = 1;
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        const Vec3 v = rock.positions[i];
        float h = dot(n, v - P0);
        // Leaving before the neighbours are pushed stops the flood here, so a separate bump beyond
        // a dip below the plane stays untouched.
        if (h <= 0.0f) continue;
        h = std::min(h, cap);
        const Vec3 Q = v - n * h;
        const float F = dot(Q - P0, Q - P0);
        if (F >= reach_sq) continue;
        float G = 1.0f;
        // The outer fifth of the squared reach fades out smoothly: F / reach_sq = 0.9 gives s =
        // 0.5 and G = 0.5, so the vertex moves half way.
        if (F / reach_sq > 0.8f) {
            const float s = (1.0f - F / reach_sq) / 0.2f;
            G = s * s * (3.0f - 2.0f * s);
        }
        rock.positions[i] = v + (Q - v) * G;
        if (G > 0.65f) rock.normals[i] = n;
        rock.facet_weight[i] = std::max(rock.facet_weight[i], G);
        for (uint32_t j : nb[i])
            if (seen[j] == 0) seen[j] = 1, stack.push_back(j);
    }
}

void relax_scrape_rim_boundaries(WeldedRock& rock, const NeighborLists& nb, int iterations) {
    const size_t n = rock.positions.size();
    for (int it = 0; it < iterations; ++it) {
        // Both snapshots keep the result independent of vertex order; each vertex reads only
        // values from before this iteration.
        const std::vector<Vec3> p0 = rock.positions;
        const std::vector<float> w0 = rock.facet_weight;
        for (size_t i = 0; i < n; ++i) {
            if (nb[i].empty()) continue;
            float mw = 0.0f, hi = w0[i], lo = w0[i];
            Vec3 mp{};
            for (uint32_t j : nb[i]) mw += w0[j], mp += p0[j], hi = std::max(hi, w0[j]), lo = std::min(lo, w0[j]);
            const float k = static_cast<float>(nb[i].size());
            mw /= k;
            mp = mp / k;
            const float w = w0[i];
            rock.facet_weight[i] = w + (mw - w) * 0.35f;
            // Positions ease only near a change of weight. Inside a facet, where the vertex and
            // its neighbours all weigh 1, neither test holds and the flat stays flat.
            if (hi - lo > 0.22f || (w > 0.02f && w < 0.88f)) rock.positions[i] = p0[i] + (mp - p0[i]) * 0.38f;
        }
    }
    recompute_smooth_normals(rock);
}

void apply_planar_scrapes(WeldedRock& rock, const NeighborLists& nb, const ProcRockScrapeSpec& spec, ProcRockRng& rng) {
    const size_t n = rock.positions.size();
    if (spec.count < 1 || n == 0) return;
    // 1. The centres: the first off the underside, later ones spaced apart.
    std::vector<uint32_t> centres;
    centres.reserve(static_cast<size_t>(spec.count));
    const float spacing_sq = spec.min_spacing * spec.min_spacing;
    for (int32_t c = 0; c < spec.count; ++c) {
        uint32_t pick = 0;
        for (int draw = 0;; ++draw) {
            pick = scrape_pick_vertex(rng, n);
            const Vec3& p = rock.positions[pick];
            if (c == 0) {
                if (p.y >= kScrapeLowY || draw >= kScrapeLowDraws) break;
                continue;
            }
            // Later centres relax in stages: draws 0 to 39 must be both spaced and off the
            // underside, draws 40 to 98 only spaced. This ends the loop even when the spacing
            // cannot be met.
            if (draw >= kScrapeMaxRefusals) break;
            bool refused = draw < kScrapeLowDraws && p.y < kScrapeLowY;
            for (uint32_t other : centres)
                if (dot(p - rock.positions[other], p - rock.positions[other]) < spacing_sq) refused = true;
            if (!refused) break;
        }
        centres.push_back(pick);
    }
    // 2. Each facet, with its depth and reach drawn in that order.
    for (uint32_t centre : centres) {
        const float depth = spec.depth * rng.uniform(0.78f, 1.18f);
        const float reach = spec.reach_sq * rng.uniform(0.82f, 1.16f);
        scrape_planar_facet(centre, rock, nb, depth, reach);
        // The next cut takes its plane from the normal at its centre, which this cut may have
        // changed.
        recompute_smooth_normals(rock);
    }
    relax_scrape_rim_boundaries(rock, nb, kScrapeRimIterations);
}

}  // namespace proc_rock_detail

void proc_rock_thermal_erode(std::vector<Vec3>& p, const proc_rock_detail::NeighborLists& nb, int iterations,
                             float talus, float rate) {
    if (iterations < 1 || p.empty()) return;
    std::vector<Vec3> disp(p.size());
    for (int it = 0; it < iterations; ++it) {
        std::fill(disp.begin(), disp.end(), Vec3{});
        for (size_t j = 0; j < p.size(); ++j)
            for (uint32_t f : nb[j]) {
                const float dh = p[j].y - p[f].y;
                // With a talus of 0 or more, only the higher end of an edge passes, so the pair is
                // handled once although both lists name it.
                if (!(dh > talus)) continue;
                const Vec3 d = p[f] - p[j];
                const float len = length(d);
                if (len < 1e-8f) continue;
                // Both ends get equal and opposite moves: a step of 0.3 with talus 0.1 and rate
                // 0.5 moves each by 0.05.
                const Vec3 move = d / len * ((dh - talus) * rate * 0.5f);
                disp[j] += move;
                disp[f] -= move;
            }
        for (size_t j = 0; j < p.size(); ++j) p[j] += disp[j];
    }
}

void proc_rock_hydraulic_erode(std::vector<Vec3>& p, const proc_rock_detail::NeighborLists& nb, ProcRockRng& rng,
                               int droplets, int max_steps, float erode_rate, float deposit_rate, float inertia) {
    const size_t n = p.size();
    if (droplets < 1 || max_steps < 1 || n == 0) return;
    std::vector<float> deposit(n, 0.0f);
    const int steps = std::min(max_steps, kMaxDropletSteps);
    for (int drop = 0; drop < droplets; ++drop) {
        // A single vertex takes no draw from the stream.
        uint32_t g = n >= 2 ? static_cast<uint32_t>(rng.next_u32() % static_cast<uint32_t>(n)) : 0u;
        float sediment = 0.0f, factor = 1.0f;
        Vec3 velocity{};
        for (int step = 0; step < steps; ++step) {
            if (nb[g].empty()) break;
            // The lowest-scoring lower neighbour, the first in list order on a tie.
            bool found = false;
            uint32_t next = 0;
            float best = 0.0f;
            for (uint32_t a : nb[g]) {
                if (!(p[a].y < p[g].y)) continue;
                // The velocity term only biases the choice among neighbours that are already
                // lower; it never sends a droplet uphill.
                const float score = p[a].y - 0.012f * inertia * dot(velocity, pass_unit_or_zero(p[a] - p[g], 1e-6f));
                if (!found || score < best) found = true, best = score, next = a;
            }
            if (!found) {
                deposit[g] += sediment * deposit_rate;
                break;
            }
            const float fall = p[g].y - p[next].y;
            const float capacity = factor * std::max(fall, 0.001f);
            // Taking at most half the fall keeps g above next. On a first step with fall 0.1 and
            // erode_rate 0.3, the erosion is min(0.05, 0.03) = 0.03.
            const float erosion = std::min(fall * 0.5f, (capacity - sediment) * erode_rate);
            if (erosion > 0.0f) {
                p[g].y -= erosion;
                sediment += erosion;
            } else {
                const float dep = (sediment - capacity) * deposit_rate;
                if (dep > 0.0f) p[g].y += dep, sediment -= dep;
            }
            const Vec3 d = p[next] - p[g];
            // Capacity shrinks by 4% a step, to about 66% after ten, so a long run turns from
            // carving to filling.
            factor *= 0.96f;
            const float len = length(d);
            if (len > 1e-8f) velocity = velocity * inertia + d / len * (1.0f - inertia);
            g = next;
        }
    }
    // Pit deposits wait until all droplets have run, so they do not alter any path.
    for (size_t i = 0; i < n; ++i)
        if (deposit[i] > 0.0f) p[i].y += deposit[i] * 0.15f;
}

}  // namespace tw::procgen
