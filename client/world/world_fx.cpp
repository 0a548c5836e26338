// The world frame's lights, stamps, records and effects (see world_fx.h).
#include "client/world/world_fx.h"

#include "shared/collision/procgen_layout.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kRotationSignatureScale = 120.0f;
constexpr float kDoorSwingSteps = 128.0f;
constexpr float kDegenerateQuatLen = 1e-6f;
constexpr float kProjectileBoxHalf_m = 0.09f;
constexpr uint8_t kFxPropBurning = 0x01;
constexpr uint8_t kFxPropSkull = 1;
constexpr size_t kSeenBarrierLimit = 129;
constexpr uint16_t kSeveredSkullBit = 1u << 2;

uint32_t rounded_word(float v) {
    const float r = std::isfinite(v) ? std::round(std::clamp(v, -2.0e9f, 2.0e9f)) : 0.0f;
    return static_cast<uint32_t>(static_cast<int64_t>(r));
}

Vec3 projectile_colour(uint8_t element) { return element_light_colour(element); }

}  // namespace

uint64_t occluder_signature(std::initializer_list<uint32_t> words) {
    uint64_t h = kOccluderHashStart;
    for (uint32_t w : words) h = (h ^ w) * kOccluderHashPrime;
    return h;
}

uint64_t rotation_signature(const Quat& q) {
    const float s = q.w < 0.0f ? -1.0f : 1.0f;
    const float k = s * kRotationSignatureScale;
    return occluder_signature({rounded_word(q.x * k), rounded_word(q.y * k), rounded_word(q.z * k), rounded_word(q.w * k)});
}

ShadowOccluderStamp ship_occluder_stamp(const ShipState& ship) {
    const Quat q = ship_world_transform(ship).rot;
    const float s = q.w < 0.0f ? -1.0f : 1.0f;
    const float k = s * kRotationSignatureScale;
    return {ship.pos, kShipStampRadius_m,
            occluder_signature({rounded_word(q.x * k), rounded_word(q.y * k), rounded_word(q.z * k),
                                rounded_word(q.w * k), ship.flags})};
}

ShadowOccluderStamp door_occluder_stamp(const Vec3& position, float swing, uint8_t fifth_byte) {
    return {position, kDoorStampRadius_m, occluder_signature({rounded_word(kDoorSwingSteps * swing), fifth_byte})};
}

float presented_body_scale(float raw) {
    const float s = raw > 0.1f ? raw : 1.0f;
    return std::clamp(s, kMinBodyScale, kMaxBodyScale);
}

ShadowOccluderStamp combatant_occluder_stamp(const SkeletonPose& pose, float scale) {
    const Transform& rib = pose.bones[static_cast<int>(BoneId::Spine)];
    uint64_t sig = rotation_signature(rib.rot);
    if (pose.weapon_attached) sig ^= rotation_signature(pose.weapon_grip.rot);
    return {rib.pos, kCombatantStampPerScale * scale, sig};
}

LoosePropNet interpolate_loose_prop(const LoosePropNet& newer, const std::vector<LoosePropNet>* older, float t) {
    if (older == nullptr) return newer;
    const LoosePropNet* old = nullptr;
    for (const LoosePropNet& p : *older)
        if (p.id == newer.id) {
            old = &p;
            break;
        }
    if (old == nullptr) return newer;
    LoosePropNet out = newer;
    out.pos = old->pos + (newer.pos - old->pos) * t;
    const Quat& a = old->rot;
    Quat b = newer.rot;
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = Quat{-b.x, -b.y, -b.z, -b.w};
    const Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    out.rot = (len > kDegenerateQuatLen && std::isfinite(len)) ? Quat{r.x / len, r.y / len, r.z / len, r.w / len}
                                                                : Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

void begin_world_fx(WorldFxState& fx, ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                    const std::vector<ShipState>& ships, const WorldSnapshotMsg* drawn, uint64_t region_key) {
    if (region_key != fx.region_key) {
        fx.particles.reset();
        fx.seen_barriers.clear();
        fx.region_key = region_key;
    }
    fx.stamps.clear();
    fx.trample.clear();
    fx.droplets.clear();
    fx.projectiles.clear();
    fx.burning_props.clear();
    fx.burning_skulls.clear();
    fx.lights.clear();
    static const std::vector<FlotsamCrateNet> kNoCrates;
    // The snapshot carries no red-light byte yet: the hub's red light stays off.
    fx.lights.add_world_lights(arena, layout, desc, ships, drawn != nullptr ? drawn->flotsam : kNoCrates, false);
    // The snapshot carries no kraken or elder whale records yet.
    fx.lights.add_megafauna_lights(nullptr, nullptr);
    for (const ShipState& s : ships) fx.stamps.push_back(ship_occluder_stamp(s));
    if (drawn != nullptr) {
        const std::vector<HingedDoorDef> doors = arena_hinged_doors(arena);
        for (const HingedDoorDef& d : doors) {
            const float swing = d.id < kSnapshotDoorCount ? drawn->door_angles[d.id] : 0.0f;
            fx.stamps.push_back(door_occluder_stamp(d.hinge, swing, drawn->door_flags));
        }
    }
}

void add_world_records(WorldFxState& fx, const RecordsInputs& in, MeshBatch& batch) {
    if (in.drawn == nullptr) return;
    const WorldSnapshotMsg& snap = *in.drawn;
    const std::vector<LoosePropNet>* older =
        in.previous != nullptr && in.previous != in.drawn ? &in.previous->loose_props : nullptr;
    // 1. Loose props.
    for (const LoosePropNet& p : snap.loose_props) {
        const LoosePropNet drawn = interpolate_loose_prop(p, older, in.alpha);
        const bool burning = drawn.kind == kFxPropSkull && (drawn.flags & kFxPropBurning) != 0;
        batch.add_box(drawn.pos, drawn.half_extents, drawn.rot,
                      burning ? Vec3{0.9f, 0.5f, 0.2f} : Vec3{0.62f, 0.58f, 0.5f});
        fx.lights.add_loose_prop_light(drawn);
        if (burning) fx.burning_props.push_back(drawn);
        fx.stamps.push_back({drawn.pos, kPropStampRadius_m, rotation_signature(drawn.rot)});
    }
    // 2. Projectiles, moved on by the extrapolation.
    const float e = std::isfinite(in.extrapolation_s) ? std::max(in.extrapolation_s, 0.0f) : 0.0f;
    auto draw = [&](const ProjectileNet& c) {
        const float h = std::clamp(c.size > 0.0f ? c.size : kProjectileBoxHalf_m, 0.03f, 0.5f);
        batch.add_box(c.pos, {h, h, h}, Quat{}, projectile_colour(c.element));
        fx.lights.add_projectile_light(c);
        fx.projectiles.push_back(c);
    };
    const PredictedShotsView& own = in.predicted;
    for (const ProjectileNet& p : snap.projectiles) {
        if (own.shots != nullptr && own.known_ids != nullptr)
            reconcile_predicted_projectile(*own.shots, *own.known_ids, p, own.local_entity);
        ProjectileNet c = p;
        c.pos = c.pos + c.vel * e;
        draw(c);
    }
    // The own shots still only predicted, after the server's.
    if (own.shots != nullptr) {
        for (const ClientPredictedProjectile& p : *own.shots) draw(predicted_projectile_record(p, own.leftover_s));
    }
    // 3. Projectile ripples.
    fx.ripples.update_projectiles(fx.projectiles, in.arena, in.clock_s, fx.droplets, in.biome, in.seed, 0);
    // 4. Barriers.
    for (const TempBarrierNet& b : snap.barriers) {
        fx.lights.add_barrier_light(b);
        fx.stamps.push_back({b.pos, kBarrierStampRadius_m, occluder_signature({b.kind})});
        fx.seen_barriers.insert(static_cast<uint32_t>(b.id));
    }
    if (fx.seen_barriers.size() >= kSeenBarrierLimit) fx.seen_barriers.clear();
    batch.flush_shadow_range(0, 0);
}

bool combatant_skull_burns(const CombatantState& s) {
    if (s.phase == CombatPhase::OilingBlazingSkull) return true;
    if (s.blazing_skull_s == 0 || s.phase == CombatPhase::Shattered || s.phase == CombatPhase::Downed ||
        s.phase == CombatPhase::Reassembling)
        return false;
    return (s.missing_bones & kSeveredSkullBit) == 0;
}

float spark_floor_y(const Vec3& p, void* floor) {
    const SparkFloor& f = *static_cast<const SparkFloor*>(floor);
    const std::vector<DestructibleBuildingNet>* b = f.buildings != nullptr && !f.buildings->empty() ? f.buildings : nullptr;
    if (f.layout != nullptr) return f.layout->support_floor_y(p.x, p.y, p.z, b);
    return arena_support_floor_y_raw_ext(f.arena, f.biome, f.seed, p.x, p.y, p.z, nullptr, 0, b, 0, 0);
}

void finish_world_particles(WorldFxState& fx, float dt, float time_s, bool third_person, const Vec3& eye,
                            const Vec3& right, const Vec3& up, SparkFloor* floor) {
    for (const WaterSplashDroplet& d : fx.droplets) fx.particles.add_droplet_streak(d.position, d.velocity, d.size, d.alpha, d.life);
    fx.droplets.clear();
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.1f) : 0.0f;
    if (floor != nullptr) fx.particles.step(step, spark_floor_y, floor);
    else fx.particles.step(step, nullptr, nullptr);
    fx.fx.clear();
    fx.particles.emit_quads(fx.fx, eye, right, up);
    for (const BurningSkullCombatant& b : fx.burning_skulls)
        fx.fx.emit_blazing_skull_vfx(b.state, b.pose, b.local, third_person, false, eye, right, up, time_s);
    for (const LoosePropNet& p : fx.burning_props) fx.fx.emit_severed_blazing_skull_vfx(p, right, up, time_s);
}

}  // namespace tw
