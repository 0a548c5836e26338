/*
 * Places whales and manta rays as functions of time, picks a whale's mood from remembered grudge,
 * trust and fear, and pushes spheres out of whale bodies. Each animal starts on an elliptical
 * path, is dropped if far from the viewer, and is then steered into deep enough water before its
 * height is clamped between floor and surface. That order matters, because the clamp relies on the
 * depth the steering has secured. No animal's state is kept between calls, so mood offsets and
 * steering never add up over time. The collision code works on the whale list the evaluation
 * produced.
 */
#include "shared/scene/marine_fauna.h"

#include <algorithm>
#include <cmath>

#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"  // kDefaultOceanSeed
#include "shared/world/terrain_noise.h"
#include "shared/scene/water_column.h"

namespace tw {

// The moods form a ladder and the first match wins: hostile, retreat, escort, wary, calm. Strong
// grudge therefore beats any trust, and a forced retreat does not override hostility.
WhaleMoodDecision evaluate_whale_mood(const FaunaMemoryBank16& bank, const WhaleMoodContext& ctx) {
    const FaunaMemoryEntry* G = bank.highest_grudge_entry(0.25f);
    const FaunaMemoryEntry* T = bank.highest_trust_entry(0.2f);
    float b = 0.0f;
    float c = 0.0f;
    // Id 0 means no target and is never looked up; grudge and trust towards it then stay 0.
    // Otherwise the first entry with the id counts.
    if (ctx.target_id != 0) {
        for (const FaunaMemoryEntry& e : bank.entries) {
            if (e.subject_id == ctx.target_id) {
                b = e.grudge;
                c = e.trust;
                break;
            }
        }
    }
    const float dG = G != nullptr ? G->grudge : 0.0f;
    const float tT = T != nullptr ? T->trust : 0.0f;
    const float top = std::max(b, dG);
    const float fear = bank.max_fear();

    WhaleMoodDecision d;
    if (top > 0.5f) {
        d.mood = kWhaleMoodHostile;
        // The current target is blamed only if its own grudge passes 0.5. With 0.3 for the target
        // and 0.7 for another subject, the other becomes the target, even though the distances
        // below still refer to the context's target.
        d.target_id = b > 0.5f ? ctx.target_id : (G != nullptr ? G->subject_id : 0);
        d.blow_strength = 0.25f;
        // The ranges nest: at 50 m the whale breaches but keeps low, within 42 m it also rises,
        // and within 26 m it slaps its tail too.
        d.depth_offset = ctx.distance <= 42.0f ? 4.5f : -5.0f;
        d.breaching = ctx.distance <= 65.0f ? 1 : 0;
        d.tail_slap_flag = ctx.distance <= 26.0f ? 1 : 0;
        return d;
    }
    bool retreat = ctx.forced_retreat != 0;
    float a = 0.0f;
    if (!retreat) {
        // The bonus alone cannot reach the 0.4 an escort needs: trust 0.2 gives 0.42 and passes,
        // trust 0.1 gives 0.32 and does not. A forced retreat skips this and leaves a at 0.
        a = std::max(c + (ctx.trust_bonus != 0 ? 0.22f : 0.0f), tT);
        retreat = top > 0.28f && fear > 0.25f;
    }
    if (retreat) {
        d.mood = kWhaleMoodRetreat;
        d.target_id = G != nullptr ? G->subject_id : ctx.target_id;
        d.blow_strength = 1.25f;
        d.depth_offset = -2.2f;
    } else if (a > 0.4f && ctx.distance <= 160.0f) {
        d.mood = kWhaleMoodEscort;
        // The current target is escorted if it has any trust of its own or the bonus; otherwise
        // the most trusted subject is named.
        d.target_id = (c > 0.0f || ctx.trust_bonus != 0) ? ctx.target_id : (T != nullptr ? T->subject_id : 0);
        d.blow_strength = 1.65f;
        d.depth_offset = 3.2f;
    } else if (fear > 0.3f || top > 0.15f) {
        d.mood = kWhaleMoodWary;
        d.blow_strength = 1.35f;
        d.depth_offset = -4.0f;
    } else {
        d.mood = kWhaleMoodCalm;
        d.blow_strength = 1.0f;
        d.depth_offset = 0.0f;
    }
    return d;
}

namespace procgen {
namespace {

bool has_megafauna(ArenaId a) {
    switch (a) {
        case ArenaId::GraveyardHub:
        case ArenaId::OpenOcean:
        case ArenaId::BiomeIsland:
        case ArenaId::GuildFortress:
        case ArenaId::PersonalIsland: return true;
        default: return false;
    }
}

bool is_harbour_sea_marine_fauna(ArenaId a) { return a == ArenaId::OpenOcean || a == ArenaId::GraveyardHub; }

// Surface and sea floor at (x, z) as the creatures read them.
struct WaterSpan {
    bool wet = false;
    float surface = 0.0f;
    float floor = 0.0f;
};

// The surface is sampled with a reduced biome and seed 0, while the floor uses the caller's biome
// and seed, with 0 replaced by the default. On dry ground both heights stay 0, so wet must be
// checked before they are used.
WaterSpan water_span(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z) {
    const IslandBiome wb = arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord;
    const IslandWaterColumn col = sample_island_water_column(arena, wb, 0, Vec3{x, -4.0f, z}, 0);
    WaterSpan w;
    if (!col.in_water) return w;
    const uint64_t s = seed != 0 ? seed : kDefaultOceanSeed;
    w.wet = true;
    w.surface = col.surface_y;
    w.floor = ocean_bathymetry_height(arena, biome, s, x, z, -6.0f, nullptr, nullptr);
    return w;
}

// Lies far below the minimum depths asked for here (9 and 3.5), so dry ground fails every depth
// test and the gradient at a shore points out to sea.
constexpr float kNoWaterDepth = -100.0f;

// Depth gradient (+x minus -x, +z minus -z) with step m.
template <class Depth>
void depth_gradient(const Depth& depth, float x, float z, float m, float& gx, float& gz) {
    // The differences are not divided by the distance, since callers normalise them and need only
    // the direction.
    gx = depth(x + m, z) - depth(x - m, z);
    gz = depth(x, z + m) - depth(x, z - m);
}

// Works in three stages: turn the velocity before shallow water, push the position towards deeper
// water, then search rings around it. A false result means the ring search failed too; pos and vel
// may already have changed by then, so callers should discard them.
template <class Depth>
bool steer_impl(const Depth& depth, float min_depth, float lookahead, Vec3& pos, Vec3* vel) {
    // The sampling step grows with the look-ahead: 20 m gives 8.4 and 9.5 m gives 3.99.
    const float m = std::clamp(lookahead * 0.42f, 2.0f, 12.0f);
    const float D0 = depth(pos.x, pos.z);

    // Look ahead and turn toward deeper water, keeping the speed.
    if (vel != nullptr) {
        const float sp = hypot_f(vel->x, vel->z);
        if (sp > 1e-4f) {
            const float ux = vel->x / sp;
            const float uz = vel->z / sp;
            const float px = pos.x + ux * lookahead;
            const float pz = pos.z + uz * lookahead;
            const float Dp = depth(px, pz);
            // The 1.6 m margin starts the turn before the water ahead is actually too shallow.
            if (Dp < min_depth + 1.6f) {
                float gx = 0.0f;
                float gz = 0.0f;
                depth_gradient(depth, px, pz, m, gx, gz);
                const float gl = hypot_f(gx, gz);
                if (gl > 1e-4f) {
                    // The shallower the water ahead, the stronger the turn. With a minimum of 9
                    // and 5 m ahead, 5.6 / 9 = 0.62, times 1.85 gives about 1.15; dry ground
                    // reaches the cap of 1.85.
                    const float w =
                        std::clamp((min_depth + 1.6f - Dp) / std::max(min_depth, 1.0f), 0.25f, 1.0f) * 1.85f;
                    const float dx = ux + w * gx / gl;
                    const float dz = uz + w * gz / gl;
                    const float dl = hypot_f(dx, dz);
                    if (dl > 1e-4f) {
                        vel->x = sp * dx / dl;
                        vel->z = sp * dz / dl;
                    }
                }
            }
        }
    }
    if (D0 >= min_depth) return true;

    // Push out down the depth gradient.
    const float step = std::max(0.85f * m, 2.5f);
    float D = D0;
    for (int pass = 0; pass < 6; ++pass) {
        float gx = 0.0f;
        float gz = 0.0f;
        depth_gradient(depth, pos.x, pos.z, m, gx, gz);
        const float gl = hypot_f(gx, gz);
        // A level bottom or an all-dry neighbourhood has no slope to follow; this leaves such
        // cases to the ring search. Written as a negation, it also stops on NaN.
        if (!(gl > 1e-4f)) break;
        const float nx = gx / gl;
        const float nz = gz / gl;
        pos.x += step * nx;
        pos.z += step * nz;
        if (vel != nullptr) {
            const float dn = nx * vel->x + nz * vel->z;
            // Taking away 1.5 times the part heading for the shallows reverses it at half
            // strength: -2 along the gradient becomes +1.
            if (dn < 0.0f) {
                vel->x -= nx * dn * 1.5f;
                vel->z -= nz * dn * 1.5f;
            }
        }
        D = depth(pos.x, pos.z);
        if (D >= min_depth) break;
    }
    if (D >= min_depth) return true;

    // Ring search: the deepest ring point deeper than here (first of equals),
    // stopping at the first radius whose best point is deep enough.
    float best = D;
    bool found = false;
    float fx = pos.x;
    float fz = pos.z;
    for (const float radius : marine_detail::kSearchRadii) {
        for (int j = 0; j < 12; ++j) {
            const float ang = static_cast<float>(j) / 12.0f * kTwoPi;
            const float qx = pos.x + radius * cos_f(ang);
            const float qz = pos.z + radius * sin_f(ang);
            const float dq = depth(qx, qz);
            if (dq > best) {
                best = dq;
                fx = qx;
                fz = qz;
            }
        }
        if (best >= min_depth) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    if (vel != nullptr) {
        const float mx = fx - pos.x;
        const float mz = fz - pos.z;
        const float ml = hypot_f(mx, mz);
        if (ml > 1e-4f) {
            // The minimum of 0.2 gives a creature that was standing still a heading towards the
            // point found.
            const float speed = std::max(hypot_f(vel->x, vel->z), 0.2f);
            vel->x = mx / ml * speed;
            vel->z = mz / ml * speed;
        }
    }
    pos.x = fx;
    pos.z = fz;
    return true;
}

float island_path_radius(IslandBiome biome) { return island_biome_config(biome).radius; }

}  // namespace

namespace marine_detail {

float marine_depth(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z) {
    const WaterSpan w = water_span(arena, biome, seed, x, z);
    return w.wet ? w.surface - w.floor : kNoWaterDepth;
}

// Wraps a plain probe and its context so that any depth field can run through the same steering
// rule. The context is only borrowed for the duration of the call.
bool steer_over_depth_field(DepthProbe depth, const void* ctx, float min_depth, float lookahead, Vec3& pos, Vec3* vel) {
    auto probe = [depth, ctx](float x, float z) { return depth(ctx, x, z); };
    return steer_impl(probe, min_depth, lookahead, pos, vel);
}

}  // namespace marine_detail

bool steer_and_clamp_marine_bathymetry(ArenaId arena, IslandBiome biome, uint64_t seed, float min_depth,
                                       float lookahead, Vec3& pos, Vec3* vel) {
    // The arena's depth field through the one steering rule.
    struct ArenaWater {
        ArenaId arena;
        IslandBiome biome;
        uint64_t seed;
    };
    const ArenaWater water{arena, biome, seed};
    const marine_detail::DepthProbe probe = [](const void* ctx, float x, float z) {
        const ArenaWater& w = *static_cast<const ArenaWater*>(ctx);
        return marine_detail::marine_depth(w.arena, w.biome, w.seed, x, z);
    };
    return marine_detail::steer_over_depth_field(probe, &water, min_depth, lookahead, pos, vel);
}

// Ids come from the loop index, so they stay the same when an earlier whale is skipped; an entry's
// place in out does not give its id.
void evaluate_great_whales(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& viewer,
                           GraphicsTier tier, bool limited, std::vector<GreatWhaleInstance>& out,
                           const FaunaMemoryBank16* bank, const std::vector<ShipState>* ships, bool trust_bonus) {
    out.clear();
    if (!has_megafauna(arena)) return;
    const uint8_t t = static_cast<uint8_t>(tier);
    const int count = (t == 2 || t == 3) && !limited ? 2 : 1;
    static const FaunaMemoryBank16 kEmptyBank{};
    const FaunaMemoryBank16& memory = bank != nullptr ? *bank : kEmptyBank;

    for (int k = 0; k < count; ++k) {
        const float kf = static_cast<float>(k);
        float cx, cy, cz, ax, az;
        if (is_harbour_sea_marine_fauna(arena)) {
            if (k == 0) {
                cx = 18.0f; cy = -6.8f; cz = 147.0f; ax = 13.0f; az = 9.0f;
            } else {
                cx = -158.0f; cy = -10.5f; cz = -8.0f; ax = 28.0f; az = 48.0f;
            }
        } else {
            const float R = island_path_radius(biome);
            // Adding pi for the second whale puts the two path centres on opposite sides of the
            // island, 64 m beyond its radius.
            const float alpha = kf * kPi + 0.8f;
            cx = cos_f(alpha) * (R + 64.0f);
            cy = -9.5f;
            cz = sin_f(alpha) * (R + 64.0f);
            ax = 58.0f;
            az = 38.0f;
        }
        // The first whale turns at 0.055 rad/s, a lap of about 114 s; the second at 0.067, about
        // 94 s.
        const float phi = kf * 2.4f + (kf * 0.012f + 0.055f) * time;
        const float bob = time * 0.18f + kf;
        Vec3 p{cx + cos_f(phi) * ax, cy + sin_f(bob) * 1.65f, cz + sin_f(phi) * az};
        // 67600 is 260 squared. The test uses the path position, before mood and steering move the
        // whale, and saves the depth sampling for distant ones.
        if (length_sq(p - viewer) > 67600.0f) continue;
        Vec3 v{-sin_f(phi) * ax * 0.055f, cos_f(bob) * 0.297f, cos_f(phi) * az * 0.055f};

        WhaleMoodContext ctx;
        const ShipState* ship = nullptr;
        float ship_dist = 0.0f;
        if (ships != nullptr) {
            for (const ShipState& s : *ships) {
                if ((s.flags & 4u) != 0) continue;
                const float d = hypot_f(s.pos.x - p.x, s.pos.z - p.z);
                if (ship == nullptr || d < ship_dist) {
                    ship = &s;
                    ship_dist = d;
                }
            }
        }
        if (ship != nullptr) {
            // Ship ids carry bit 62 in the memory bank's subject ids, so ship 5 is looked up as
            // 2^62 + 5. Id 0 stays 0, because a tagged 0 would no longer read as no target.
            ctx.target_id = ship->ship_id != 0 ? (ship->ship_id | (uint64_t{1} << 62)) : 0;
            ctx.distance = ship_dist;
        } else {
            ctx.distance = hypot_f(viewer.x - p.x, viewer.z - p.z);
        }
        ctx.trust_bonus = trust_bonus ? 1 : 0;
        ctx.forced_retreat = 0;
        const WhaleMoodDecision dec = evaluate_whale_mood(memory, ctx);

        // Shifts the whale 38% of the way to a point 16 m from the ship. The path is computed
        // afresh on each call, so this is a fixed share and not a steady approach. Within 18 m it
        // stays on its path.
        if (dec.mood == kWhaleMoodEscort && ship != nullptr && ship_dist > 18.0f) {
            const float tx = ship->pos.x + cos_f(ship->yaw) * 16.0f;
            const float tz = ship->pos.z - sin_f(ship->yaw) * 16.0f;
            p.x += (tx - p.x) * 0.38f;
            p.z += (tz - p.z) * 0.38f;
        }
        p.y += dec.depth_offset;

        // Must precede the height clamp, since it can change x and z and with them the floor and
        // surface. A whale with no water 9 m deep in reach is left out.
        if (!steer_and_clamp_marine_bathymetry(arena, biome, seed, 9.0f, 20.0f, p, &v)) continue;

        const WaterSpan w = water_span(arena, biome, seed, p.x, p.z);
        const float breach_wave = sin_f(1.6f * time);
        // The 9 m of water secured above keeps the limits in order: over a floor at 0, lo is 4.1
        // and the ordinary hi is 5.8.
        const float lo = w.floor + 4.1f;
        float hi;
        if (dec.mood == kWhaleMoodEscort) {
            hi = w.surface - 1.55f;
        } else if (dec.breaching != 0) {
            // Raises the ceiling to at most 1.85 m above the surface; it lifts nothing by itself,
            // so a whale swimming lower stays where it is.
            hi = w.surface + std::max(breach_wave, 0.0f) * 1.85f;
        } else {
            hi = w.surface - 3.2f;
        }
        if (p.y < lo) {
            p.y = lo;
        } else if (p.y > hi) {
            p.y = hi;
        }

        Vec3 dir{1.0f, 0.0f, 0.0f};
        const float v2 = length_sq(v);
        if (v2 > 1e-5f) dir = v / std::sqrt(v2);
        // The model faces -z, so swimming along -z gives yaw 0.
        const float yaw = atan2_f(-dir.x, -dir.z);
        float pitch = asin_f(std::clamp(dir.y, -0.35f, 0.35f));
        if (dec.breaching != 0) pitch += breach_wave * 0.38f;
        const float roll = cos_f(phi) * -0.1f;

        // A blow fills the first 4.2 s of each 18 s cycle, or 10 s when escorting, and peaks at
        // 2.1 s. The second whale runs 7.5 s ahead.
        const float cyc = std::fmod(kf * 7.5f + time, dec.mood == kWhaleMoodEscort ? 10.0f : 18.0f);
        const float pulse = cyc < 4.2f ? sin_f(cyc / 4.2f * kPi) : 0.0f;

        GreatWhaleInstance wh;
        wh.id = static_cast<uint16_t>(k + 1);
        wh.pos = p;
        wh.rot = Quat::from_yaw_pitch_roll(yaw, pitch, roll);
        wh.length = k == 0 ? 30.0f : 28.5f;
        wh.swim_phase = kf * 1.7f + (dec.mood == kWhaleMoodHostile ? 2.65f : 1.15f) * time;
        // Strengths above 1 flatten the peak: a pulse of 0.7 times 1.65 is 1.155 and clamps to 1.
        wh.blow = std::clamp(pulse * dec.blow_strength, 0.0f, 1.0f);
        wh.breaching = dec.breaching;
        wh.mood = dec.mood;
        wh.surfacing = pulse;
        wh.tail_slap = dec.tail_slap_flag != 0 ? sin_f(4.5f * time) * 0.5f + 0.5f : 0.0f;
        out.push_back(wh);
    }
}

// Follows the same steps as the whales, without moods or ships and with shallower limits.
void evaluate_giant_manta_rays(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& viewer,
                               GraphicsTier tier, bool limited, std::vector<MantaRayInstance>& out) {
    out.clear();
    if (!has_megafauna(arena)) return;
    const uint8_t t = static_cast<uint8_t>(tier);
    // Tiers 1 to 3 give 2 to 4 rays; tier 0, an unknown tier or the limited flag gives one.
    const int count = (t >= 1 && t <= 3 && !limited) ? t + 1 : 1;

    for (int i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        float cx, cy, cz, ax, az;
        if (is_harbour_sea_marine_fauna(arena)) {
            if (i == 0) {
                cx = 6.0f; cy = -5.2f; cz = 128.0f; ax = 20.0f; az = 15.0f;
            } else if (i == 1) {
                cx = -118.0f; cy = -5.8f; cz = -14.0f; ax = 18.0f; az = 18.0f;
            } else {
                const float beta = fi * 2.09f;
                cx = cos_f(beta) * 165.0f;
                cy = -6.5f;
                cz = sin_f(beta) * 195.0f;
                ax = 22.0f;
                az = 16.0f;
            }
        } else {
            const float R = island_path_radius(biome);
            const float alpha = fi * 2.1f + 0.4f;
            cx = cos_f(alpha) * (R + 26.0f);
            cy = -5.4f;
            cz = sin_f(alpha) * (R + 26.0f);
            ax = 22.0f;
            az = 16.0f;
        }
        const float phi = fi * 1.9f + (fi * 0.02f + 0.14f) * time;
        const float bob = time * 0.35f + fi;
        Vec3 p{cx + cos_f(phi) * ax, cy + sin_f(bob) * 0.85f, cz + sin_f(phi) * az};
        if (length_sq(p - viewer) > 30625.0f) continue;
        Vec3 v{-sin_f(phi) * ax * 0.14f, cos_f(bob) * 0.2975f, cos_f(phi) * az * 0.14f};
        if (!steer_and_clamp_marine_bathymetry(arena, biome, seed, 3.5f, 9.5f, p, &v)) continue;

        const WaterSpan w = water_span(arena, biome, seed, p.x, p.z);
        // With at least 3.5 m of water after steering, the 1.85 and 1.35 margins leave 0.3 m or
        // more between lo and hi.
        const float lo = w.floor + 1.85f;
        const float hi = w.surface - 1.35f;
        if (p.y < lo) {
            p.y = lo;
        } else if (p.y > hi) {
            p.y = hi;
        }

        const float n = std::max(length(v), 0.01f);
        const float yaw = atan2_f(-v.x / n, -v.z / n);
        const float pitch = asin_f(std::clamp(v.y / n, -0.45f, 0.45f));
        const float roll = cos_f(phi) * -0.22f;

        MantaRayInstance ray;
        ray.id = static_cast<uint16_t>(i + 1);
        ray.pos = p;
        ray.rot = Quat::from_yaw_pitch_roll(yaw, pitch, roll);
        ray.span = 5.0f + 0.45f * static_cast<float>(i & 1);
        ray.flap_phase = time * 2.35f + fi * 1.3f;
        ray.velocity = v;
        out.push_back(ray);
    }
}

// Treats each whale as four tapered capsules between five hull points. The centre is corrected in
// place, so later segments and whales test the pushed position, and the result can depend on their
// order.
bool collide_sphere_against_great_whales(Vec3& centre, float radius, const std::vector<GreatWhaleInstance>& whales,
                                         Vec3* vel) {
    const float r = std::max(radius, 0.05f);
    bool contact = false;
    for (const GreatWhaleInstance& w : whales) {
        // Skips distant whales before any hull point is rotated: for a 30 m whale and a 0.5 m
        // sphere the limit is 17.3 m.
        if (length(centre - w.pos) > r + 0.56f * w.length) continue;
        Vec3 pts[5];
        float rad[5];
        for (int i = 0; i < 5; ++i) {
            pts[i] = w.pos + w.rot.rotate(Vec3{0.0f, 0.0f, w.length * marine_detail::kWhaleHull[i].axial});
            rad[i] = w.length * marine_detail::kWhaleHull[i].radius;
        }
        const Vec3 up = w.rot.rotate(Vec3{0.0f, 1.0f, 0.0f});
        for (int i = 0; i < 4; ++i) {
            const Vec3 seg = pts[i + 1] - pts[i];
            const float l2 = dot(seg, seg);
            float u = 0.0f;
            // A segment of almost no length keeps u at 0, which avoids dividing by zero.
            if (!(l2 < 1e-8f)) u = std::clamp(dot(centre - pts[i], seg) / l2, 0.0f, 1.0f);
            const Vec3 q = pts[i] + seg * u;
            const float reach = rad[i] + (rad[i + 1] - rad[i]) * u + r;
            const Vec3 diff = centre - q;
            const float d = length(diff);
            if (!(d < reach)) continue;
            // A centre lying on the axis has no outward direction, so the whale's own up is used.
            const Vec3 nrm = d < 1e-5f ? up : diff / d;
            centre = q + nrm * reach;
            if (vel != nullptr) {
                const float vn = dot(*vel, nrm);
                // Removes only the motion into the body, so the sphere slides along it and keeps
                // any speed leading away.
                if (vn < 0.0f) *vel -= nrm * vn;
            }
            contact = true;
        }
    }
    return contact;
}

}  // namespace procgen
}  // namespace tw
