/*
 * Builds the frame's effect geometry and moves the short-lived particles behind some of it. Embers
 * and smoke columns keep no state: each call works out their quads from the clock, a seed and an
 * index, so equal arguments give equal quads. Sparks and soft particles do have state: the
 * spawners append them to two pools, step() ages and moves them, and emit_quads() turns the
 * survivors into quads in an FxBatch. Every quad goes through add_quad_uv_range(). The spawners of
 * soft particles share one pool but stop at different sizes, so a lower limit gives way to a
 * higher one.
 */
#include "client/render/fx_batch.h"

#include "client/render/dust_light.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// The golden angle in radians, about 137.5 degrees: successive multiples spread around the circle
// without lining up.
constexpr float kGoldenAngle = 2.39996f;
constexpr float kSparkGravity = 14.0f;
constexpr float kSparkFloorLift_m = 0.02f;
constexpr float kSparkBounce = -0.35f;
constexpr float kSparkCatchBelow_m = 0.4f;
constexpr float kSoftDamping = 1.6f;
constexpr float kSilt0Below_m = 0.55f;
constexpr float kDustAbove_m = 0.08f;
constexpr float kDustTooWet = 0.62f;
constexpr float kDropletDeathSize = 0.55f;
constexpr Vec3 kDropletColour{0.38f, 0.45f, 0.49f};
constexpr float kDropletAccel = -9.2f;

// The strict length test keeps a zero or tiny vector from being divided by its own length; the
// fallback must already be a unit vector.
Vec3 norm_or(const Vec3& v, float min_len, const Vec3& fallback) {
    const float l = length(v);
    return l > min_len ? v / l : fallback;
}

// Truncates towards zero, so the result is in [0, 1) only for v of zero or more; -0.25 stays
// -0.25. The emitters rely on a phase that is not negative.
float fract(float v) { return v - std::trunc(v); }

}  // namespace

void FxBatch::add_quad_uv_range(const Vec3& c, const Vec3& a, const Vec3& b, float u0, float u1, const Vec3& rgb,
                                float alpha) {
    const auto put = [&](const Vec3& p, float u, float v) {
        verts.push_back(FxVertex{{p.x, p.y, p.z}, {u, v}, {rgb.x, rgb.y, rgb.z, alpha}});
    };
    // Two triangles sharing the diagonal from c-a-b to c+a+b. u runs along a and v along b, and
    // since a and b are half extents the quad is twice their length on each side.
    put(c - a - b, u0, 0.0f);
    put(c + a - b, u1, 0.0f);
    put(c + a + b, u1, 1.0f);
    put(c - a - b, u0, 0.0f);
    put(c + a + b, u1, 1.0f);
    put(c - a + b, u0, 1.0f);
}

void FxBatch::add_velocity_streak(const Vec3& centre, const Vec3& velocity, const Vec3& camera, float half_width,
                                  float min_half_length, const Vec3& rgb, float alpha) {
    const Vec3 d = norm_or(velocity, 0.001f, {0, 1, 0});
    const Vec3 v = norm_or(camera - centre, 0.001f, {0, 0, 1});
    // The side axis is perpendicular to both the motion and the view, which turns the flat of the
    // streak to the camera. Seen straight along its motion the cross product vanishes, and the x
    // axis stands in.
    const Vec3 s = norm_or(cross(d, v), 0.001f, {1, 0, 0});
    // The half length grows with speed up to 0.036, reached at speed 4.5, but the caller's minimum
    // wins over that cap. With a minimum of 0.01, speed 3 gives 0.024 and speed 10 gives 0.036;
    // with a minimum of 0.05 both give 0.05.
    const float half_len = std::max(min_half_length, std::min(0.008f * length(velocity), 0.036f));
    add_quad_uv_range(centre, s * half_width, d * half_len, kFxStreakU0, kFxStreakU1, rgb, alpha);
}

void FxBatch::add_embers(const Vec3& centre, const Vec3& right, const Vec3& up, float time, int seed, int count,
                         const Vec3& rgb, float radius, float height) {
    for (int i = 0; i < count; ++i) {
        const float e = static_cast<float>(13 * seed + 7 * i);
        const int k = i % 3;
        // The index picks one of three climb rates, 0.52, 0.66 or 0.8 cycles a second, so the
        // embers do not rise in step. The fraction of the phase is the ember's age, and it starts
        // again at the base when the phase passes a whole number.
        const float phase = 0.37f * e + (0.52f + 0.14f * static_cast<float>(k)) * time;
        const float f = fract(phase);
        const float angle = 1.6f * time + kGoldenAngle * e;
        const float ring = (0.3f + 0.7f * f) * radius;
        const Vec3 p = centre + Vec3{std::cos(angle) * ring, f * height, std::sin(angle) * ring};
        const int parity = (seed + i) % 2;
        const float size = (0.018f + 0.01f * static_cast<float>(parity)) * (1.0f - 0.55f * f);
        // The tangent of the ember's circle plus a strong upward part, so the streak leans the way
        // the ember travels.
        const Vec3 swirl = normalize_or_zero({-0.28f * std::sin(angle), 1.0f, 0.28f * std::cos(angle)});
        const Vec3 long_axis = normalize_or_zero(swirl * 0.65f + up * 0.35f) * (2.8f * size);
        // The sine makes alpha zero at both ends of the climb, which hides the jump from the top
        // back to the base.
        add_quad_uv_range(p, right * size, long_axis, kFxStreakU0, kFxStreakU1, rgb * 2.2f, 0.88f * std::sin(kPi * f));
    }
}

void FxBatch::add_smoke_column(const Vec3& base, const Vec3& right, const Vec3& up, float time, const Vec3& wind,
                               int seed, float height, int count) {
    float wx = 0.0f, wz = 0.0f;
    const float wl = std::hypot(wind.x, wind.z);
    // In still air both stay zero, and the column then rises straight: the downwind lean and the
    // sideways sway are both scaled by this direction.
    if (wl > 1e-6f) wx = wind.x / wl, wz = wind.z / wl;
    for (int i = 0; i < count; ++i) {
        const float q = static_cast<float>(17 * seed + 11 * i);
        // i / count spaces the puffs over the cycle, which lasts 6.25 seconds. A count of zero
        // never gets here, so the division holds.
        const float g = 0.16f * time + static_cast<float>(i) / static_cast<float>(count) + 0.07f * q;
        const float f = fract(g);
        const float w = std::sin(1.4f * time + q) * (1.2f * f + 0.45f);
        const float t = f * height;
        // The lean is 0.36 of the height climbed, so a puff 10 up sits 3.6 downwind. The sway w
        // acts along the horizontal perpendicular of the wind and widens with age.
        const Vec3 p = base + Vec3{wx * 0.36f * t - wz * w, t + 1.2f, wz * 0.36f * t + wx * w};
        const float half = 2.35f * f + 0.75f;
        const float E = 0.045f + 0.03f * (1.0f - f);
        add_quad_uv_range(p, right * half, up * half, kFxSpriteU0, kFxSpriteU1, {E, 0.95f * E, 0.92f * E},
                          0.62f * std::sin(kPi * f));
    }
}

float next_particle_randf(ParticleRandom& rng) {
    // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The draw uses the
    // low 16 bits, whose sequence repeats every 65536 draws.
    rng.state = rng.state * 1664525u + 1013904223u;
    return static_cast<float>(rng.state & 0xFFFFu) / 32768.0f - 1.0f;
}

bool arena_water_level(ArenaId arena, float& level) {
    switch (arena) {
        case ArenaId::GraveyardHub: level = -0.35f; return true;
        case ArenaId::OpenOcean:
        case ArenaId::BiomeIsland:
        case ArenaId::GuildFortress: level = 0.0f; return true;
        // level is left as it was, so callers must look at the result before using it.
        default: return false;
    }
}

ParticlePools::ParticlePools() {
    // Reserved to the highest limit of the soft spawners, so their appends do not reallocate
    // during play.
    soft.reserve(kDropletStreakCap);
    sparks.reserve(kBoneChipSparkCap);
}

void ParticlePools::reset() {
    // Clearing keeps the reserved storage, and the random generator carries on from its present
    // state.
    soft.clear();
    sparks.clear();
}

void ParticlePools::spawn_sparks(const Vec3& position, const Vec3& rgb, int count, float speed, float size) {
    for (int i = 0; i < count; ++i) {
        // Tested for each spark, so a burst may be cut short. It comes before the draws, so a full
        // pool leaves the generator where it was.
        if (sparks.size() >= kSparkCap) return;
        const float r1 = next_particle_randf(rng), r2 = next_particle_randf(rng), r3 = next_particle_randf(rng),
                    r4 = next_particle_randf(rng);
        SparkParticle s;
        s.position = position;
        // The absolute value keeps the launch upwards, between 0.35 and 1.35 times speed, while x
        // and z go either way.
        s.velocity = {r1 * speed, (std::fabs(r2) + 0.35f) * speed, r3 * speed};
        s.life = s.life_total = 0.22f + 0.25f * std::fabs(r4);
        s.colour = rgb;
        s.size = size;
        sparks.push_back(s);
    }
}

void ParticlePools::spawn_sea_spray(const Vec3& p, const Vec3& drift, int count, float strength) {
    for (int i = 0; i < count; ++i) {
        if (soft.size() >= kSeaSprayCap) return;
        float r[6];
        // Drawn in a loop so that each number's place in the sequence is fixed, whatever order the
        // expressions below use them in.
        for (float& x : r) x = next_particle_randf(rng);
        SoftParticle s;
        s.velocity = drift + Vec3{r[0] * strength, (0.65f + 0.95f * std::fabs(r[1])) * strength, r[2] * strength};
        s.life = s.life_total = 0.42f + 0.38f * std::fabs(r[3]);
        s.position = {p.x + 0.65f * r[4], p.y + 0.1f, p.z + 0.65f * r[5]};
        s.colour = {0.78f, 0.9f, 0.95f};
        s.size_birth = 0.22f;
        s.size_death = 0.85f;
        s.alpha = 0.42f;
        s.accel_y = -6.2f;
        soft.push_back(s);
    }
}

void ParticlePools::spawn_surface_footwork_dust(const Vec3& foot, const Vec3& fv, float strength, float wetness,
                                                const FootworkDustContext& ctx) {
    // 1-2. Under water: silt.
    float level = 0.0f;
    const bool water = arena_water_level(ctx.arena, level);
    // In the hub, with water at -0.35, a foot below -0.90 raises silt and one above -0.27 may
    // raise dust; between the two nothing is spawned.
    if (water && foot.y < level - kSilt0Below_m) {
        // The silt darkens with depth: 10 m down q is about 0.58, and red falls from near 0.16 to
        // about 0.10.
        const float q = std::exp(-0.055f * (level - foot.y));
        const Vec3 colour{std::min(0.14f * q + 0.02f, 0.22f), std::min(0.19f * q + 0.04f, 0.25f),
                          std::min(0.2f * q + 0.05f, 0.26f)};
        for (int i = 0; i < 2; ++i) {
            if (soft.size() >= kFootDustCap) return;
            float r[6];
            for (float& x : r) x = next_particle_randf(rng);
            SoftParticle s;
            // Part of the foot's velocity is subtracted, so the cloud is kicked out behind the
            // step.
            s.velocity = {0.42f * r[0] - 0.2f * fv.x, 0.18f + 0.18f * std::fabs(r[1]), 0.42f * r[2] - 0.2f * fv.z};
            s.life = s.life_total = 0.85f + 0.38f * std::fabs(r[3]);
            s.position = foot + Vec3{0.2f * r[4], 0.09f, 0.2f * r[5]};
            s.colour = colour;
            s.size_birth = 0.14f * strength;
            s.size_death = 0.44f * strength;
            s.alpha = 0.34f;
            s.accel_y = -0.08f;
            s.puff = 1;
            soft.push_back(s);
        }
        return;
    }
    // 3. In the water, or wet: no dust.
    if (water && foot.y <= level + kDustAbove_m) return;
    if (std::max(wetness, ctx.weather_wetness) > kDustTooWet) return;
    // 4. The ground's colour.
    Vec3 colour{0.56f, 0.54f, 0.5f};
    const Vec3 earth{0.42f, 0.36f, 0.27f}, sand{0.58f, 0.5f, 0.36f};
    // The hub's high ground keeps the default grey on road and turns to earth off it; its low
    // ground is sand. Arenas not named here keep the grey.
    if (ctx.arena == ArenaId::GraveyardHub) colour = foot.y > 1.45f ? (ctx.road_weight > 0.35f ? colour : earth) : sand;
    else if (ctx.arena == ArenaId::BiomeIsland) colour = foot.y > 1.6f ? earth : sand;
    // 5. Lit by the sky and the lights at the puff.
    if (ctx.lights != nullptr) {
        // Sampled once per call, so both puffs share one light and keep it for life. Without
        // lights the ground colour is used as it is.
        const Vec3 light = sample_local_dust_illumination(foot + Vec3{0, kDustLightLift_m, 0}, *ctx.lights, ctx.sky_openness,
                                                          kDustBaseColour);
        colour = {colour.x * light.x, colour.y * light.y, colour.z * light.z};
    }
    for (int i = 0; i < 2; ++i) {
        if (soft.size() >= kFootDustCap) return;
        float r[6];
        for (float& x : r) x = next_particle_randf(rng);
        SoftParticle s;
        s.velocity = {0.55f * r[0] - 0.16f * fv.x, 0.22f + 0.24f * std::fabs(r[1]), 0.55f * r[2] - 0.16f * fv.z};
        s.life = s.life_total = 0.38f + 0.24f * std::fabs(r[3]);
        s.position = foot + Vec3{0.16f * r[4], 0.08f, 0.16f * r[5]};
        s.colour = colour;
        s.size_birth = 0.09f * strength;
        s.size_death = 0.28f * strength;
        s.alpha = 0.32f;
        s.accel_y = -0.35f;
        s.puff = 1;
        soft.push_back(s);
    }
}

void ParticlePools::add_droplet_streak(const Vec3& position, const Vec3& velocity, float size, float alpha, float life) {
    // The highest limit on the soft pool: droplets still fit after spray and foot dust have
    // stopped.
    if (soft.size() >= kDropletStreakCap) return;
    SoftParticle s;
    s.position = position;
    s.velocity = velocity;
    s.colour = kDropletColour;
    s.life = s.life_total = life;
    s.size_birth = size;
    s.size_death = size * kDropletDeathSize;
    s.alpha = alpha;
    s.accel_y = kDropletAccel;
    s.streak = 1;
    soft.push_back(s);
}

void ParticlePools::step(float dt, float (*floor_y)(const Vec3& p, void* user), void* user) {
    // Clamped because a dt above 0.625 would make the factor negative and throw particles
    // backwards. A dt of 0.1 gives 0.84.
    const float damp = std::max(0.0f, 1.0f - kSoftDamping * dt);
    size_t w = 0;
    for (size_t i = 0; i < soft.size(); ++i) {
        SoftParticle s = soft[i];
        s.life -= dt;
        if (s.life <= 0.0f) continue;
        s.velocity.y += s.accel_y * dt;
        s.velocity *= damp;
        s.position += s.velocity * dt;
        // Survivors are packed towards the front in their old order. w never passes i, so no
        // unread particle is overwritten.
        soft[w++] = s;
    }
    soft.resize(w);
    w = 0;
    for (size_t i = 0; i < sparks.size(); ++i) {
        SparkParticle s = sparks[i];
        s.life -= dt;
        if (s.life <= 0.0f) continue;
        s.velocity.y -= kSparkGravity * dt;
        s.position += s.velocity * dt;
        // Only falling sparks are tested, so one that has just bounced can climb away. The bounce
        // keeps 35% of the speed: -4 becomes 1.4.
        if (floor_y != nullptr && s.velocity.y < 0.0f) {
            // Caught only between 0.4 m under the ground and 2 cm over it:
            // a spark that fell past a ledge further than that falls on.
            const float f = floor_y(s.position, user);
            if (s.position.y > f - kSparkCatchBelow_m && s.position.y < f + kSparkFloorLift_m) {
                s.position.y = f + kSparkFloorLift_m;
                s.velocity.y *= kSparkBounce;
            }
        }
        sparks[w++] = s;
    }
    sparks.resize(w);
}

bool spark_draws_as_box(const Vec3& colour, float& material) {
    // Blue is tested first, so a colour that meets both rules, such as (0.3, 0.3, 0.8), takes the
    // blue material. When neither fits, material is not written.
    if (colour.z > kBlueSparkMinBlue && colour.x < kBlueSparkMaxRed) {
        material = kBlueSparkMaterial;
        return true;
    }
    if (colour.x < kDimSparkMaxRed && colour.y < kDimSparkMaxGreen) {
        material = kDimSparkMaterial;
        return true;
    }
    return false;
}

void ParticlePools::emit_quads(FxBatch& fx, const Vec3& camera, const Vec3& right, const Vec3& up) const {
    for (const SoftParticle& s : soft) {
        // a runs from 0 at birth to 1 at death (1 for a particle past its time).
        const float t = s.life / std::max(s.life_total, 1e-4f);
        const float a = t < 0.0f ? 1.0f : 1.0f - std::min(t, 1.0f);
        const float size = s.size_birth + a * (s.size_death - s.size_birth);
        // The square holds the opacity up early and drops it late: three quarters remain at half
        // life, none at death.
        const float alpha = s.alpha * (1.0f - a * a);
        if (s.streak != 0) {
            fx.add_velocity_streak(s.position, s.velocity, camera, kSoftStreakHalfWidth * size,
                                   kSoftStreakMinHalfLength * size, s.colour, alpha);
        } else if (s.puff != 0) {
            // Dust puffs: a slightly squat quad whose smoke-sprite range is
            // nudged by the particle's place, so neighbours do not repeat.
            const float j = kPuffUJitter * std::fmod(std::fabs(s.position.x + s.position.z), kPuffUJitterPeriod);
            fx.add_quad_uv_range(s.position, right * size, up * (size * kPuffSquat), kFxSmokeU0 + j, kFxSmokeU1 - j,
                                 s.colour, alpha);
        } else {
            fx.add_quad_uv_range(s.position, right * size, up * size, kFxSpriteU0, kFxSpriteU1, s.colour, alpha);
        }
    }
    // Sparks of the box colours are drawn as spinning boxes by the world
    // batch (see the world pass); the rest as streaks as wide as the spark.
    for (const SparkParticle& s : sparks) {
        float material = 0.0f;
        if (spark_draws_as_box(s.colour, material)) continue;
        const float life = s.life / std::max(s.life_total, 1e-4f);
        // The remaining share of life serves as alpha, so a spark fades evenly to nothing.
        fx.add_velocity_streak(s.position, s.velocity, camera, s.size, s.size * 1.5f, s.colour, life);
    }
}

}  // namespace tw
