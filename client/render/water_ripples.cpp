/*
 * Watches walkers and projectiles against the water surface and answers entries, strides and
 * crossings with ripples in a fixed ring and droplets appended to the caller's list. Wading and
 * projectile updates compare the current position with the one stored at the previous call, so ids
 * must be stable between calls. The projectile update ends by running the waterfall pool, which
 * emits from one boil at a time. Ripples are not removed when they end: birth and duration decide
 * whether one is live, so updates and packing must share one clock.
 */
#include "client/render/water_ripples.h"

#include "client/render/fx_batch.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/scene/water_column.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Negative, so feet up to 5 cm above the surface still count as wading.
constexpr float kWadeMinDepth = -0.05f;
constexpr float kWadeMaxDepth = 3.2f;
constexpr float kDripTimer_s = 4.0f;
constexpr float kDripEvery_s = 0.18f;
constexpr float kStrideLength_m = 0.68f;
constexpr float kTeleportStep_m = 4.0f;
constexpr size_t kMaxTrackedProjectiles = 128;
constexpr float kPlungeEvery_s = 0.16f;
constexpr int kPlungeMaxLive = 21;

// A birth later than `time` is not live, which covers a clock that was set back. The end is
// exclusive, so the progress of a live ripple stays below 1 and its duration is above 0.
bool live(const WaterRipple& r, float time) {
    const float age = time - r.birth;
    return r.active != 0 && age >= 0.0f && age < r.duration;
}

}  // namespace

float ripple_band_half_width(float max_radius) {
    // A smoothstep: a maximum radius of 3.05 gives t = 0.5 and a half width of 0.375.
    const float t = std::clamp((max_radius - 1.9f) / (4.2f - 1.9f), 0.0f, 1.0f);
    return 0.2f + (0.55f - 0.2f) * (t * t * (3.0f - 2.0f * t));
}

bool water_surface_at(ArenaId arena, IslandBiome biome, uint64_t seed, uint8_t basin_fill, const Vec3& p, float& y) {
    const IslandWaterColumn col = sample_island_water_column(arena, biome, seed, p, basin_fill);
    if (col.in_water && col.surface_y > kNoWaterY) {
        y = col.surface_y;
        return true;
    }
    return arena_water_level(arena, y);
}

bool level_point_is_dry(bool in_generated_level, ArenaId arena, IslandBiome biome, uint64_t seed, uint8_t basin_fill,
                        const Vec3& p) {
    // False here means only that the level rule does not apply, not that there is water at the
    // point.
    if (!in_generated_level) return false;
    const IslandWaterColumn col = sample_island_water_column(arena, biome, seed, p, basin_fill);
    return !(col.in_water && col.surface_y > kNoWaterY);
}

void evaluate_waterfall_plunge_boils(ArenaId arena, IslandBiome biome, float level, float time,
                                     std::vector<WaterfallPlungeBoil>& boils, std::vector<WaterfallMistRing>* rings) {
    boils.clear();
    if (rings != nullptr) rings->clear();
    int n = 0;
    float x0 = 0.0f, zc = 0.0f, spread = 0.0f;
    if (arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean) {
        n = 9, x0 = -120.4752f, zc = 34.0f, spread = 13.32f;
    } else if (arena == ArenaId::BiomeIsland && biome != IslandBiome{}) {
        // The default biome is excluded by the condition above and gets no boils.
        n = 6, x0 = -0.94f * island_biome_config(biome).radius - 1.7472f, zc = 18.0f, spread = 8.14f;
    } else {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        // Runs from -0.5 to 0.5, spacing the boils evenly along z; nine over 13.32 m stand 1.665 m
        // apart before the wobble. n is 6 or 9, so n - 1 is not zero.
        const float t = fi / static_cast<float>(n - 1) - 0.5f;
        // One pulse drives the boil's height, size and strength together. The waves give 0.16 to
        // 1.0, within the clamp, and the terms in fi keep neighbours out of step. At s = 0.5 an
        // even boil has radius 1.675 and strength 0.83.
        const float s = std::clamp(0.58f + 0.26f * std::sin(4.35f * time + 1.73f * fi) +
                                       0.16f * std::cos(6.8f * time - 2.41f * fi),
                                   0.15f, 1.0f);
        WaterfallPlungeBoil b;
        b.x = x0 + 0.42f * std::cos(0.65f * (4.35f * time + 1.73f * fi));
        b.z = zc + spread * t + 0.55f * std::sin(1.85f * time + 2.1f * fi);
        b.y = level + 0.08f + 0.34f * s;
        b.radius = 1.25f + 0.85f * s + 0.25f * static_cast<float>(i % 2);
        b.swell = 0.32f + 0.52f * s;
        b.strength = std::clamp(0.68f + 0.3f * s, 0.0f, 1.0f);
        b.rise = (1.45f + 0.35f * (1.0f - s)) * b.radius;
        b.froth = 0.14f + 0.14f * s;
        boils.push_back(b);
    }
}

void WaterRippleManager::write(float x, float z, float time, float duration, float max_radius, float amplitude,
                               float wave_number, float foam) {
    // The values follow the member order of WaterRipple, with the final 1 setting `active`;
    // reordering the struct would silently mix them up.
    ripples_[static_cast<size_t>(next_slot_)] = {x, z, time, duration, max_radius, amplitude, wave_number, foam, 1};
    next_slot_ = (next_slot_ + 1) % kRippleSlots;
}

bool WaterRippleManager::update_combatant_wading(uint64_t id, const Vec3& feet, const Vec3& vel, bool no_water,
                                                 ArenaId arena, float time, float dt,
                                                 std::vector<WaterSplashDroplet>& droplets, Vec3* splash_point,
                                                 float* splash_strength, IslandBiome biome, uint64_t seed,
                                                 uint8_t basin_fill) {
    // Creates the tracker at first sight; it then stays until forget_wader is called for the id.
    WadeTracker& t = waders_[id];
    float surface = 0.0f;
    bool wading = false;
    if (!no_water && water_surface_at(arena, biome, seed, basin_fill, feet, surface)) {
        const float depth = surface - feet.y;
        wading = depth >= kWadeMinDepth && depth < kWadeMaxDepth;
    }
    if (!t.initialised) {  // the first sight never counts as entering
        t.initialised = true;
        // Makes the first step length zero, so a combatant that appears far from the origin does
        // not register a jump.
        t.last = feet;
        t.was_wading = wading;
    }
    const float g = std::hypot(feet.x - t.last.x, feet.z - t.last.z);
    // Unit heading of the step. Below 1 mm there is no usable direction, so +Z stands in and
    // nothing is divided by zero.
    const float ex = g > 0.001f ? (feet.x - t.last.x) / g : 0.0f, ez = g > 0.001f ? (feet.z - t.last.z) / g : 1.0f;
    t.last = feet;
    bool rippled = false;
    const auto splash = [&](float strength) {
        // The outputs are written only when a ripple is made, so the caller should read them only
        // after a true return.
        if (splash_point != nullptr) *splash_point = {feet.x, surface, feet.z};
        if (splash_strength != nullptr) *splash_strength = strength;
        rippled = true;
    };
    if (wading) {
        // Refilled on each wading call, so the countdown starts only once the wading stops.
        t.drip_timer = kDripTimer_s;
        if (!t.was_wading) {
            // Entry force from the downward speed, taken as at least 1.2 m/s. Falling at 6.5 m/s
            // gives h = 1: a ripple reaching 1.47 m and 10 droplets. A gentle entry is raised to
            // 0.35.
            const float h = std::clamp(std::max(-vel.y, 1.2f) / 6.5f, 0.35f, 1.35f);
            write(feet.x, feet.z, time, 1.75f, std::clamp(1.05f + 0.42f * h, 0.35f, 1.85f),
                  std::clamp(0.11f + 0.05f * h, 0.02f, 0.35f), 22.0f, 0.14f);
            const int n = std::clamp(static_cast<int>(std::floor(5.0f * h + 5.0f)), 5, 12);
            for (int i = 0; i < n; ++i) {
                const float a = 3.1f * time + kTwoPi * static_cast<float>(i) / static_cast<float>(n);
                // The remainder cycles through 0, 1 and 2, giving three outward speeds, while i %
                // 2 below alternates the upward ones, so the crown is uneven without random
                // numbers.
                const float hs = (0.85f + 0.95f * h) * (0.65f + 0.175f * static_cast<float>((7 * i) % 3));
                const float vs = (1.35f + 1.35f * h) * (0.7f + 0.3f * static_cast<float>(i % 2));
                droplets.push_back({{feet.x + 0.16f * std::cos(a), surface + 0.05f, feet.z + 0.16f * std::sin(a)},
                                    {hs * std::cos(a), vs, hs * std::sin(a)},
                                    0.038f + 0.014f * h,
                                    0.22f,
                                    0.4f + 0.1f * h});
            }
            splash(h);
        } else if (g < kTeleportStep_m) {
            // Steps of 4 m or more do not reach this line; a jump leaves the stride as it was, and
            // t.last has already moved to the new place.
            t.stride += g;
            if (t.stride >= kStrideLength_m) {
                // Carries the rest over: 0.60 m plus a 0.20 m step makes one ripple and leaves
                // 0.12 m. A single 2 m step still makes one ripple, not two.
                t.stride = std::fmod(t.stride, kStrideLength_m);
                const float m = std::clamp((surface - feet.y) / 0.85f, 0.25f, 1.15f);
                write(feet.x, feet.z, time, 1.55f, std::clamp(0.78f + 0.38f * m, 0.35f, 1.85f),
                      std::clamp(0.09f + 0.03f * m, 0.02f, 0.35f), 25.0f, 0.11f);
                for (int i = 0; i < 4; ++i) {
                    // Angles of -0.6, -0.2, 0.2 and 0.6 radians fan the droplets out around the
                    // heading.
                    const float a = 0.4f * (static_cast<float>(i) - 1.5f);
                    const float dx = ex * std::cos(a) - ez * std::sin(a), dz = ex * std::sin(a) + ez * std::cos(a);
                    const float hs = 0.85f + 0.45f * m;
                    droplets.push_back({{feet.x + 0.14f * dx, surface + 0.04f, feet.z + 0.14f * dz},
                                        {hs * dx, 1.05f + 0.35f * m, hs * dz},
                                        0.034f + 0.01f * m,
                                        0.2f,
                                        0.34f});
                }
                // At most 0.322, so a stride reports less than the gentlest entry, 0.35.
                splash(0.28f * m);
            }
        }
    } else if (t.drip_timer > 0.0f) {
        t.drip_timer = std::max(0.0f, t.drip_timer - dt);
        t.drip_accum += dt;
        if (t.drip_accum >= kDripEvery_s) {
            // Set to zero without carrying the excess, so a call gives at most one drip, even
            // after a long dt.
            t.drip_accum = 0.0f;
            const float a = 7.3f * time + 1.9f * static_cast<float>(id);
            droplets.push_back({{feet.x + 0.16f * std::cos(a), feet.y + 0.55f + 0.35f * std::sin(1.7f * a),
                                 feet.z + 0.16f * std::sin(a)},
                                {0.0f, -1.2f, 0.0f},
                                0.026f,
                                0.045f * t.drip_timer,
                                0.3f});
        }
    }
    t.was_wading = wading;
    return rippled;
}

float WaterRippleManager::wade_wetness(uint64_t id) const {
    const auto it = waders_.find(id);
    // Uses find and not [], so asking about an unknown id does not create a tracker.
    if (it == waders_.end()) return 0.0f;
    return std::clamp(it->second.drip_timer * kWadeWetnessPerDripSecond, 0.0f, 1.0f);
}

void WaterRippleManager::update_projectiles(const std::vector<ProjectileNet>& projectiles, ArenaId arena, float time,
                                            std::vector<WaterSplashDroplet>& droplets, IslandBiome biome,
                                            uint64_t seed, uint8_t basin_fill) {
    float level = 0.0f;
    if (!arena_water_level(arena, level)) {
        // Forgets the positions, so heights from before are not compared with a surface that
        // appears later.
        projectiles_.clear();
        return;
    }
    for (const ProjectileNet& p : projectiles) {
        const uint32_t key = static_cast<uint32_t>(p.id);
        const auto it = projectiles_.find(key);
        // A projectile seen for the first time is only recorded; a crossing needs an earlier
        // height.
        if (it != projectiles_.end()) {
            float surface = level;
            water_surface_at(arena, biome, seed, basin_fill, p.pos, surface);
            const float was = it->second.y;
            // A height equal to the surface counts as below, so one crossing is not reported
            // twice. With the surface at 0, going from 0.3 to 0 ripples, 0 to -0.1 does not, and 0
            // to 0.2 does.
            if ((was > surface && p.pos.y <= surface) || (was <= surface && p.pos.y > surface)) {
                write(p.pos.x, p.pos.z, time, 1.45f, 0.95f, 0.1f, 24.0f, 0.12f);
                for (int i = 0; i < 5; ++i) {
                    const float a = kTwoPi * static_cast<float>(i) / 5.0f;
                    droplets.push_back({{p.pos.x, surface + 0.04f, p.pos.z},
                                        {0.85f * std::cos(a), 1.65f, 0.85f * std::sin(a)},
                                        0.038f,
                                        0.22f,
                                        0.36f});
                }
            }
        }
        projectiles_[key] = p.pos;
    }
    // Projectiles that leave the list keep their entries until this clears the whole map; those
    // still flying are recorded afresh on the next call.
    if (projectiles_.size() > kMaxTrackedProjectiles) projectiles_.clear();
    update_waterfall_plunge_pool(arena, arena == ArenaId::BiomeIsland ? biome : IslandBiome{}, time, droplets);
}

void WaterRippleManager::update_waterfall_plunge_pool(ArenaId arena, IslandBiome biome, float time,
                                                      std::vector<WaterSplashDroplet>& droplets) {
    float level = 0.0f;
    if (!arena_water_level(arena, level)) return;
    // plunge_time_ starts far in the past, so the first call need not wait.
    if (time - plunge_time_ < kPlungeEvery_s) return;
    int alive = 0;
    for (const WaterRipple& r : ripples_) alive += live(r, time) ? 1 : 0;
    // Leaves room in the ring for walkers and projectiles: with 21 live this still adds one,
    // making 22 of 32 slots, and then waits.
    if (alive > kPlungeMaxLive) return;
    evaluate_waterfall_plunge_boils(arena, biome, level, time, boils_, nullptr);
    if (boils_.empty()) return;
    // Set only once a boil is about to emit, so the early returns above do not use up the
    // interval.
    plunge_time_ = time;
    // The counter walks through the boils in turn. It is raised before the droplets are made,
    // where it also turns their angles from one burst to the next.
    const WaterfallPlungeBoil& b = boils_[plunge_counter_ % boils_.size()];
    ++plunge_counter_;
    write(b.x - 0.65f, b.z, time, 2.25f, std::clamp(1.75f * b.radius, 0.8f, 4.8f),
          std::clamp(0.18f + 0.08f * b.strength, 0.04f, 0.42f), 12.5f, std::clamp(0.28f * b.strength, 0.05f, 0.48f));
    for (int j = 0; j < 4; ++j) {
        const float a = 2.7f * time + 0.5f * kPi * static_cast<float>(j) + static_cast<float>(plunge_counter_);
        droplets.push_back({{b.x + 0.55f * b.radius * std::cos(a), level + 0.14f, b.z + 0.55f * b.radius * std::sin(a)},
                            {1.35f * std::cos(a) - 0.55f, 2.25f + 0.95f * b.strength, 1.35f * std::sin(a)},
                            0.085f + 0.035f * b.strength,
                            0.26f * b.strength,
                            0.62f});
    }
}

int WaterRippleManager::pack_gpu_arrays(float time, std::array<float, 128>& a, std::array<float, 128>& b) const {
    // Zeroes the entries past the live ones, so the last frame's ripples do not linger in the
    // arrays.
    a.fill(0.0f);
    b.fill(0.0f);
    int k = 0;
    for (const WaterRipple& r : ripples_) {
        if (!live(r, time)) continue;
        const float p = (time - r.birth) / r.duration;
        const float d = 1.0f - p;
        const size_t o = static_cast<size_t>(4 * k);
        // The ring slows as it spreads: halfway through its life it has reached 0.75 of the
        // maximum radius, while amplitude and foam have faded linearly to half.
        a[o] = r.x, a[o + 1] = r.z, a[o + 2] = (1.0f - d * d) * r.max_radius, a[o + 3] = r.max_radius;
        b[o] = r.amplitude * d, b[o + 1] = p, b[o + 2] = r.wave_number, b[o + 3] = r.foam * d;
        // Advances for live ripples only, so they are packed without gaps and the count returned
        // bounds what is filled. 32 slots of four floats fit the 128 exactly.
        ++k;
    }
    return k;
}

}  // namespace tw
