/*
 * Fills one instance list with kelp stalks and then reef fish around the camera, and records the
 * index range of each kind. Stalks are gathered, cut, trimmed to a budget by distance, bent away
 * from swimmers and written as matrices; the fish are then evaluated against the same swimmers and
 * appended. The working lists sit in a per-thread scratch, so their capacity carries over between
 * calls and threads do not share them.
 */
#include "client/render/underwater_instances.h"

#include "shared/scene/kelp_forest.h"
#include "shared/scene/reef_fish.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kKelpRadius_m = 148.0f;
constexpr float kKelpRadiusLow_m = 85.0f;
constexpr float kKelpWidthScale = 1.48f;

struct UnderwaterScratch {
    std::vector<Vec3> swimmers;
    std::vector<procgen::KelpStalkAnchor> stalks, pieces;
    std::vector<procgen::ReefFishInstance> fish;
};
thread_local UnderwaterScratch t_scratch;

bool has_underwater_life(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

// cx, cy and cz are where the model's x, y and z axes land and t is the translation. Each m row
// holds one world component of all four, so the matrix is stored by rows.
GpuInstanceData instance(const Vec3& cx, const Vec3& cy, const Vec3& cz, const Vec3& t, const Vec3& tint, float phase) {
    GpuInstanceData d;
    d.m0[0] = cx.x, d.m0[1] = cy.x, d.m0[2] = cz.x, d.m0[3] = t.x;
    d.m1[0] = cx.y, d.m1[1] = cy.y, d.m1[2] = cz.y, d.m1[3] = t.y;
    d.m2[0] = cx.z, d.m2[1] = cy.z, d.m2[2] = cz.z, d.m2[3] = t.z;
    d.tint[0] = tint.x, d.tint[1] = tint.y, d.tint[2] = tint.z, d.tint[3] = phase;
    return d;
}

}  // namespace

uint32_t kelp_budget(GraphicsTier tier, bool vr_mode) {
    if (vr_mode) return 224;
    switch (tier) {
        case GraphicsTier::Balanced: return 320;
        case GraphicsTier::High: return 480;
        case GraphicsTier::Ultra: return 640;
        default: return 192;
    }
}

Vec3 reef_fish_kind_scale(uint8_t kind) {
    switch (kind) {
        case 1: return {0.62f, 1.65f, 0.92f};
        case 2: return {0.58f, 1.48f, 0.82f};
        case 3: return {1.15f, 1.18f, 1.25f};
        case 4: return {0.78f, 0.72f, 2.15f};
        default: return {1.0f, 1.0f, 1.0f};
    }
}

void build_underwater_instance_batch(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                     GraphicsTier tier, bool vr_mode, const std::vector<Vec3>& swimmers,
                                     UnderwaterInstanceBatch& out, const procgen::CuttableKelpField* cuts,
                                     procgen::KeptKelpStalks* kept) {
    // Emptied before the early return below, so an arena without underwater life gives an empty
    // batch and not the last call's.
    out.instances.clear();
    out.kelp_first = out.kelp_count = out.fish_first = out.fish_count = 0;
    UnderwaterScratch& s = t_scratch;
    s.swimmers.assign(swimmers.begin(), swimmers.end());
    if (!has_underwater_life(arena)) return;
    // Kelp: the stalks near the camera with the cuts applied, nearest first within the budget.
    const float radius = tier == GraphicsTier::Low ? kKelpRadiusLow_m : kKelpRadius_m;
    if (kept != nullptr) kept->stalks_around(arena, biome, seed, camera, radius, s.stalks);
    else procgen::generate_kelp_forest_stalks(arena, biome, seed, camera, radius, s.stalks);
    if (cuts != nullptr) {
        procgen::apply_cuttable_kelp_overrides(*cuts, s.stalks, &s.pieces);
        // The pieces join before the budget is applied, so they compete for places by distance
        // just as whole stalks do.
        s.stalks.insert(s.stalks.end(), s.pieces.begin(), s.pieces.end());
    }
    const size_t budget = kelp_budget(tier, vr_mode);
    if (s.stalks.size() > budget) {
        // Partitions instead of sorting: the nearest `budget` stalks end up in front in no set
        // order, and the resize drops the rest. With 500 stalks and a budget of 480, the 20
        // farthest go.
        std::nth_element(s.stalks.begin(), s.stalks.begin() + static_cast<ptrdiff_t>(budget), s.stalks.end(),
                         [&](const procgen::KelpStalkAnchor& a, const procgen::KelpStalkAnchor& b) {
                             return length_sq(a.pos - camera) < length_sq(b.pos - camera);
                         });
        s.stalks.resize(budget);
    }
    for (const procgen::KelpStalkAnchor& k : s.stalks) {
        if (out.kelp_count >= kMaxKelpInstances) break;
        float px = 0.0f, pz = 0.0f;
        for (const Vec3& w : s.swimmers) {
            const float dx = k.pos.x - w.x, dz = k.pos.z - w.z;
            const float d2 = dx * dx + dz * dz;
            // A swimmer right on the stalk gives no direction to push in, and dividing by d would
            // blow up.
            if (d2 < 1e-5f || d2 >= kKelpPushReach_m * kKelpPushReach_m) continue;
            // Compares heights 10 m above the stalk's base and 0.9 m above the swimmer's point: a
            // swimmer between 0.6 and 17.6 m above the base pushes.
            if (std::fabs((k.pos.y + 10.0f) - (w.y + 0.9f)) >= 8.5f) continue;
            const float d = std::sqrt(d2);
            // Falls linearly from 0.95 at the stalk to 0 at the reach; at 1.325 m it is 0.475.
            // Pushes of several swimmers add up.
            const float push = 0.95f * (1.0f - d / kKelpPushReach_m);
            px += dx / d * push;
            pz += dz / d * push;
        }
        const float pl = std::hypot(px, pz);
        // Both parts shrink by the same factor, so the direction holds: a summed push of 1.9 m
        // becomes 1.35 m.
        if (pl > kKelpMaxPush_m) px *= kKelpMaxPush_m / pl, pz *= kKelpMaxPush_m / pl;
        const float w = kKelpWidthScale * k.girth, c = std::cos(k.yaw), sn = std::sin(k.yaw);
        // The push goes into the y axis as a shear: the root stays at k.pos while points higher on
        // the model shift further, and the height is unchanged.
        out.instances.push_back(instance({w * c, 0, -w * sn}, {px, k.height, pz}, {w * sn, 0, w * c}, k.pos,
                                         {0.82f + 0.36f * k.shade, 0.94f + 0.1f * k.shade, 0.78f + 0.02f * k.shade},
                                         k.sway_phase));
        ++out.kelp_count;
    }
    // Fish after the kelp.
    out.fish_first = out.kelp_count;
    procgen::evaluate_reef_fish_baitballs(arena, biome, seed, time, camera, s.swimmers, tier, vr_mode, s.fish);
    for (const procgen::ReefFishInstance& f : s.fish) {
        if (out.fish_count >= kMaxFishInstances) break;
        const Vec3 k = reef_fish_kind_scale(f.species) * f.size;
        const Quat& q = f.rotation;
        // Each rotated axis takes its own factor, so the stretch follows the fish's body and not
        // the world. Kind 4 at size 0.5 gives 0.39, 0.36 and 1.075.
        out.instances.push_back(instance(q.rotate({1, 0, 0}) * k.x, q.rotate({0, 1, 0}) * k.y, q.rotate({0, 0, 1}) * k.z,
                                         f.position, f.colour, f.tail_phase));
        ++out.fish_count;
    }
}

}  // namespace tw
