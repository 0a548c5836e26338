// Effect quads and particles. FxBatch is the frame's list of camera-facing
// effect quads (six vertices each); the effect shader picks each quad's look
// from the range of its u coordinate. Short-lived particles that move between
// frames live in two pools (sparks, soft particles); each producer adds only
// while its pool is below that producer's count, so a full pool adds nothing
// and never grows. Emitters are closed-form functions of their arguments and
// the clock.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw {

class LightManager;
struct CombatantState;
struct SkeletonPose;
struct LoosePropNet;
struct LootCorpseSummaryNet;

// u ranges of the effect shader's looks.
constexpr float kFxSpriteU0 = 0.0f, kFxSpriteU1 = 1.0f;
constexpr float kFxFlameU0 = 2.0f, kFxFlameU1 = 3.0f;
constexpr float kFxSmokeU0 = 4.0f, kFxSmokeU1 = 5.0f;
constexpr float kFxStreakU0 = 6.0f, kFxStreakU1 = 7.0f;
constexpr float kFxMistU0 = 8.0f, kFxMistU1 = 9.0f;
constexpr int kFxVerticesPerQuad = 6;

class FxBatch {
public:
    void clear() { verts.clear(); }
    size_t quad_count() const { return verts.size() / kFxVerticesPerQuad; }

    // A flame as camera-facing quads (fire_plume.cpp): a body and a cross
    // quad read as fire cells by the shader, then two tongues (three above
    // size 0.95) orbiting up the flame. `kind` picks the colour family:
    // ordinary fire up to 0.5, soul fire below 1.5, the third family above;
    // `large` the size class. Base and sizes in metres, time in seconds.
    void add_blackbody_fire_plume(const Vec3& base, const Vec3& right, const Vec3& up, float size, float time, int seed,
                                  float kind, bool large);

    // A quad of half-extent axes a and b around c.
    void add_quad_uv_range(const Vec3& centre, const Vec3& axis_a, const Vec3& axis_b, float u0, float u1,
                           const Vec3& rgb, float alpha);
    // A streak along the velocity, facing the camera.
    void add_velocity_streak(const Vec3& centre, const Vec3& velocity, const Vec3& camera, float half_width,
                             float min_half_length, const Vec3& rgb, float alpha);
    // Rising embers that drift outwards as they age.
    void add_embers(const Vec3& centre, const Vec3& right, const Vec3& up, float time, int seed, int count,
                    const Vec3& rgb, float radius, float height);
    // A column of smoke puffs leaning downwind.
    void add_smoke_column(const Vec3& base, const Vec3& right, const Vec3& up, float time, const Vec3& wind, int seed,
                          float height, int count);

    // The flaming skull of a combatant: 8 quads burning, 4 embers burnt
    // out, 0 when nothing shows (the viewer's own skull in first person or
    // behind the bow sight, a human, a severed or hidden skull, no fuel).
    // The record holds the lineage and the body scale under other names
    // (pose_fields::race and body_scale): the frame passes them (skeleton
    // and 1 by default).
    int emit_blazing_skull_vfx(const CombatantState& c, const SkeletonPose& pose, bool is_viewer, bool third_person,
                               bool bow_sight_raised, const Vec3& camera, const Vec3& right, const Vec3& up, float time,
                               uint8_t lineage = 0, float body_scale = 1.0f);
    // A burning skull lying loose: a plume and three embers.
    void emit_severed_blazing_skull_vfx(const LoosePropNet& prop, const Vec3& right, const Vec3& up, float time);

    std::vector<FxVertex> verts;
};

// Embers and a glow over each corpse that still holds loot for the viewer.
void emit_corpse_loot_beacons(FxBatch& fx, const std::vector<LootCorpseSummaryNet>& corpses, const Vec3& right,
                              const Vec3& up, float time);

// The client's one particle random generator: a 32-bit linear congruential
// state; each draw is (state & 0xFFFF) / 32768 - 1, in [-1, 1).
struct ParticleRandom {
    uint32_t state = 0xCAFEBABEu;
};
float next_particle_randf(ParticleRandom& rng);

struct SoftParticle {
    Vec3 position;
    Vec3 velocity;
    Vec3 colour;
    float life = 0.0f;
    float life_total = 0.0f;
    float size_birth = 0.0f;
    float size_death = 0.0f;
    float alpha = 0.0f;
    float accel_y = 0.0f;  // m/s^2
    uint8_t puff = 0;      // drawn as a smoke puff
    uint8_t streak = 0;    // drawn as a velocity streak
};
static_assert(sizeof(SoftParticle) == 64);

struct SparkParticle {
    Vec3 position;
    Vec3 velocity;
    Vec3 colour;
    float life = 0.0f;
    float life_total = 0.0f;
    float size = 0.0f;
};
static_assert(sizeof(SparkParticle) == 48);

// How the frame draws its particles. A soft streak is 0.45 x size wide and
// at least 1.15 x size long; a dust puff's quad is 0.86 as tall as wide and
// its sprite range is nudged inward by 0.01 x (|x + z| mod 0.85).
constexpr float kSoftStreakHalfWidth = 0.45f;
constexpr float kSoftStreakMinHalfLength = 1.15f;
constexpr float kPuffSquat = 0.86f;
constexpr float kPuffUJitter = 0.01f;
constexpr float kPuffUJitterPeriod = 0.85f;
// A blue spark (blue above 0.62, red below 0.94) or a dim one (red below
// 0.5, green below 0.4) is a small spinning box of the world batch; the
// others are streaks.
constexpr float kBlueSparkMinBlue = 0.62f, kBlueSparkMaxRed = 0.94f, kBlueSparkMaterial = -0.88f;
constexpr float kDimSparkMaxRed = 0.5f, kDimSparkMaxGreen = 0.4f, kDimSparkMaterial = 4.88f;
// Whether a spark of this colour is drawn as a box, and the box's material.
bool spark_draws_as_box(const Vec3& colour, float& material);

// Each producer's count.
constexpr size_t kSparkCap = 280;
constexpr size_t kBoneChipSparkCap = 300;
constexpr size_t kSeaSprayCap = 240;
constexpr size_t kFootDustCap = 320;
constexpr size_t kDropletStreakCap = 360;

// The dust is lit where it hangs, this far above the foot.
constexpr float kDustLightLift_m = 0.2f;

// Where the footstep dust falls: the frame's arena, its lights and the sky and
// weather at the foot.
struct FootworkDustContext {
    ArenaId arena = ArenaId::TempleCourtyard;
    const LightManager* lights = nullptr;
    float sky_openness = 1.0f;     // at the foot + 0.2 m
    float weather_wetness = 0.0f;  // of the frame's weather state
    float road_weight = 0.0f;      // the hub's road-or-plaza weight at the foot
};

// Water level of an arena for dust, ripples and splashes; false when none.
bool arena_water_level(ArenaId arena, float& level);

// The two particle pools and the generator; they live as long as the client
// and are emptied when a new region is welcomed.
class ParticlePools {
public:
    ParticlePools();
    void reset();

    void spawn_sparks(const Vec3& position, const Vec3& rgb, int count, float speed, float size);
    void spawn_sea_spray(const Vec3& position, const Vec3& drift, int count, float strength);
    void spawn_surface_footwork_dust(const Vec3& foot, const Vec3& foot_velocity, float strength, float wetness,
                                     const FootworkDustContext& ctx);
    // A droplet thrown by the water (a streak particle of the soft pool).
    void add_droplet_streak(const Vec3& position, const Vec3& velocity, float size, float alpha, float life);

    // Ages and moves every particle by dt; floor_y (may be null) gives the
    // support floor under a spark for its bounce.
    void step(float dt, float (*floor_y)(const Vec3& p, void* user), void* user);
    // One quad per live soft particle and streak spark (box sparks are the
    // world batch's, draw_spark_boxes).
    void emit_quads(FxBatch& fx, const Vec3& camera, const Vec3& right, const Vec3& up) const;

    ParticleRandom rng;
    std::vector<SoftParticle> soft;
    std::vector<SparkParticle> sparks;
};

}  // namespace tw
