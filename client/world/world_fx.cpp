// The world frame's lights, stamps, records and effects (see world_fx.h).
#include "client/world/world_fx.h"

#include "client/mesh/characters/action_rigging.h"
#include "client/mesh/props/quest_marker_mesh.h"
#include "client/mesh/props/quest_world_props.h"
#include "client/mesh/underground/trap_meshes.h"
#include "client/render/dust_light.h"
#include "client/world/world_set_pieces.h"
#include "shared/character/pose_state_fields.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sky_exposure.h"
#include "shared/world/ocean_waves.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {
namespace {

// At 120 steps per unit a component must change by about 1/120 before its word changes. Near the
// upright pose that is a turn of about 1/60 rad, roughly one degree, so smaller jitter mostly
// leaves the signature alone.
constexpr float kRotationSignatureScale = 120.0f;
constexpr float kDoorSwingSteps = 128.0f;
constexpr float kDegenerateQuatLen = 1e-6f;
// This one is a bit mask tested against a prop's flags, while kFxPropSkull below is a value
// compared with its kind. Their equal numbers have no connection.
constexpr uint8_t kFxPropBurning = 0x01;
constexpr uint8_t kFxPropSkull = 1;
constexpr size_t kSeenBarrierLimit = 129;
constexpr uint16_t kSeveredSkullBit = 1u << 2;

// Turns a scaled float into a hash word. A non-finite value becomes 0, because converting NaN to
// an integer is undefined. The clamp keeps the rest within 32 signed bits, and the step through
// int64_t makes negatives wrap predictably: -1.0 becomes 0xFFFFFFFF.
uint32_t rounded_word(float v) {
    const float r = std::isfinite(v) ? std::round(std::clamp(v, -2.0e9f, 2.0e9f)) : 0.0f;
    return static_cast<uint32_t>(static_cast<int64_t>(r));
}


constexpr Vec3 kRopeLanternColour{1.0f, 0.54f, 0.18f};
constexpr float kRopeLanternLift_m = 0.25f;
// Only x and z are multiplied by random numbers in step_dust_pulse. The height is used whole, so
// the dust starts 3.35 m above the pulse's position.
constexpr Vec3 kDustPulseOffset{2.6f, 3.35f, 2.6f};
constexpr Vec3 kDustPulseBase{0.46f, 0.5f, 0.62f};
constexpr float kBowRippleLife_s = 2.4f;
constexpr float kBowRippleRadius_m = 1.85f;
constexpr float kBowRippleAmplitude = 0.22f;
constexpr float kBowRippleWaveNumber = 10.0f;
constexpr float kBowRippleFoam = 0.35f;
constexpr int kBowSprayCount = 10;
constexpr float kBowSprayStrength = 2.8f;

// The floor under a rope that hangs from the world. A rope carried by a ship, or one whose kind is
// not 0, gets kNoRopeFloor_m without a query.
float rope_floor_height(const ActionRopeNet& rope, const RecordsInputs& in) {
    if (rope.carrier_id != 0 || rope.kind != 0) return kNoRopeFloor_m;
    const Vec3 q = rope_floor_query_point(in.arena, rope.anchor);
    // The two queries take the height in different places: x, y, z for the layout, but x, z, y for
    // the arena. All are floats, so a swapped pair would still compile.
    float y = in.layout != nullptr ? in.layout->support_floor_y(q.x, q.y, q.z, nullptr)
                                   : arena_support_floor_y_raw_ext(in.arena, in.biome, in.seed, q.x, q.z, q.y, nullptr,
                                                                   0, nullptr, 0, 0);
    // A query that finds no finite height falls back to the same sentinel as a rope without a
    // floor, so NaN or infinity does not reach the mesh builder.
    return std::isfinite(y) ? y : kNoRopeFloor_m;
}

}  // namespace

ShadowOccluderStamp trap_occluder_stamp(const TrapNet& t) {
    // The position travels beside the signature and is not hashed. A yaw of 1.57 rad times 64 is
    // 100.48 and gives the word 100, so turns of less than about 1/64 rad may leave the stamp
    // unchanged.
    return {t.pos, kTrapStampRadius_m, occluder_signature({t.kind, rounded_word(t.yaw * kAngleSignatureScale)})};
}

Vec3 rope_payload_world(const ActionRopeNet& rope, const std::vector<ShipState>& ships) {
    // With no carrier the payload is already in world space. Otherwise it is in the ship's own
    // frame and needs that ship's transform.
    if (rope.carrier_id == 0) return rope.payload;
    for (const ShipState& s : ships)
        if (s.ship_id == rope.carrier_id) return ship_world_transform(s).transform_point(rope.payload);
    return rope.payload;  // a missing ship: the stored frame
}

ShadowOccluderStamp rope_occluder_stamp(const ActionRopeNet& rope, const Vec3& payload) {
    // With both fields 0 or 1 the four states stay apart: re-arming alone gives 1, released alone
    // 2, both together 3.
    const uint32_t flags = 2u * rope.released + rope.rearming;
    return {payload, kRopeStampRadius_m, occluder_signature({flags, rounded_word(rope.swing_angle * kAngleSignatureScale)})};
}

DynamicLight rope_lantern_light(const ActionRopeNet& rope, const Vec3& payload) {
    // The id times 2.1 gives ropes different arguments here, 2.1 for rope 1 and 4.2 for rope 2, so
    // two lanterns do not get identical light parameters.
    return point_light(payload + Vec3{0.0f, kRopeLanternLift_m, 0.0f}, 16.0f, kRopeLanternColour, 3.8f, 0.42f,
                       static_cast<float>(rope.id) * 2.1f, 0.12f, 1.45f);
}

// There is a single pulse, so a new impact moves it and restarts its time. The accumulator is left
// as it is, so impacts that restart the pulse on every frame cannot hold back the next particle.
void start_dust_pulse(DustPulse& p, const Vec3& at) {
    p.position = at;
    p.time_s = kDustPulse_s;
}

bool step_dust_pulse(DustPulse& p, float dt, ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                     const LightManager& lights, ParticlePools& pools) {
    // Written as a negated comparison so that a NaN time also counts as finished.
    if (!(p.time_s > 0.0f)) return false;
    const float d = std::isfinite(dt) ? std::max(dt, 0.0f) : 0.0f;
    p.time_s = std::max(p.time_s - d, 0.0f);
    p.accum_s += d;
    if (p.accum_s < kDustPulseInterval_s) return false;
    // Reset to zero and not reduced by the interval, so one call adds at most one particle and a
    // long frame is not made up for. At 60 steps per second four steps give 0.067 s and five give
    // 0.083 s, so a particle comes on every fifth step.
    p.accum_s = 0.0f;
    // The accumulator is already zero here, so a refused turn is lost and the next try comes a
    // full interval later. The negated comparison also refuses a NaN openness.
    if (!(eval_subterranean_sky_openness(arena, layout, desc, p.position) < kDustPulseMaxOpenness) ||
        pools.soft.size() >= kDustPulsePoolCap)
        return false;
    // Drawing into named variables fixes the order in which the generator is used, so the same
    // generator state gives the same particle.
    const float u1 = next_particle_randf(pools.rng), u2 = next_particle_randf(pools.rng);
    const Vec3 at = p.position + Vec3{kDustPulseOffset.x * u1, kDustPulseOffset.y, kDustPulseOffset.z * u2};
    // Openness is asked again at the spawn point, which lies above the pulse and may be lit
    // differently from the place tested before.
    const float open = eval_subterranean_sky_openness(arena, layout, desc, at);
    const Vec3 light = sample_local_dust_illumination(at, lights, open, kDustPulseBase);
    const float u3 = next_particle_randf(pools.rng), u4 = next_particle_randf(pools.rng);
    SoftParticle q;
    q.position = at;
    q.velocity = {0.25f * u3, -1.6f, 0.25f * u4};
    q.colour = {0.58f * light.x, 0.55f * light.y, 0.5f * light.z};
    q.life = q.life_total = 1.05f;
    q.size_birth = 0.08f;
    q.size_death = 0.36f;
    q.alpha = 0.36f;
    q.accel_y = -2.4f;
    q.puff = 1;
    q.streak = 0;
    pools.soft.push_back(q);
    return true;
}

// Two thresholds keep a bow that skims the surface from slamming over and over. Heights of 0.15,
// 0.07, 0.03 and 0.02 m arm the flag, change nothing, return true once, then return false, because
// the slam disarmed it.
bool bow_slams(bool& lifted, float over) {
    if (over > kBowLift_m) {
        lifted = true;
        return false;
    }
    if (lifted && over <= kBowLand_m) {
        lifted = false;
        return true;
    }
    return false;
}

int emit_bow_spray(WorldFxState& fx, const BowSprayInputs& in) {
    if (in.ships == nullptr || !arena_has_ships(in.arena)) return 0;
    int thrown = 0;
    for (const ShipState& s : *in.ships) {
        const Transform t = ship_world_transform(s);
        const float L = ship_hull_spec(s.hull_class).half_length;
        // The bow is at negative z in the ship's frame, half a hull length ahead and 0.25 m below
        // the origin. The transform carries pitch and roll into its height.
        const Vec3 bow = t.transform_point({0.0f, -0.25f, -L});
        const float h = sample_ocean_wave(bow.x, bow.z, in.world_time_s, in.wind_dir, in.wind_strength).height;
        // A ship seen for the first time gets a false entry, so it must rise above the waves once
        // before it can slam.
        bool& lifted = fx.bow_spray_lifted[s.ship_id];
        const float v = std::hypot(s.vel.x, s.vel.z);
        // bow_slams must stay first in this test, because it also updates the flag. With the speed
        // test first, a slow ship's flag would go stale. As it stands, a slow ship's slam is used
        // up without spray.
        if (!bow_slams(lifted, bow.y - h) || !(v > kBowSprayMinSpeed)) continue;
        // The direction (-sin yaw, -cos yaw) is the ship's heading, matching a bow at negative z.
        // At 10 m/s the spray leaves at 3.5 m/s forward and 0.14 * 10 + 1.4 = 2.8 m/s upward.
        fx.particles.spawn_sea_spray({bow.x, bow.y + 0.35f, bow.z},
                                     {-std::sin(s.yaw) * 0.35f * v, 0.14f * v + 1.4f, -std::cos(s.yaw) * 0.35f * v},
                                     kBowSprayCount, kBowSprayStrength);
        fx.ripples.add_ripple(bow.x, bow.z, in.clock_s, kBowRippleLife_s, kBowRippleRadius_m, kBowRippleAmplitude,
                              kBowRippleWaveNumber, kBowRippleFoam);
        ++thrown;
    }
    return thrown;
}

// The order of the words counts, so a caller has to list its fields in the same order each time
// for its signatures to be comparable.
uint64_t occluder_signature(std::initializer_list<uint32_t> words) {
    uint64_t h = kOccluderHashStart;
    for (uint32_t w : words) h = (h ^ w) * kOccluderHashPrime;
    return h;
}

uint64_t rotation_signature(const Quat& q) {
    // q and -q are the same rotation, so the sign of w is folded away. With w = -0.5 and x = 0.5
    // the words come from 60 and -60, just as for the negated quaternion. Without this a mere sign
    // flip would look like movement.
    const float s = q.w < 0.0f ? -1.0f : 1.0f;
    const float k = s * kRotationSignatureScale;
    return occluder_signature({rounded_word(q.x * k), rounded_word(q.y * k), rounded_word(q.z * k), rounded_word(q.w * k)});
}

ShadowOccluderStamp ship_occluder_stamp(const ShipState& ship) {
    const Quat q = ship_world_transform(ship).rot;
    const float s = q.w < 0.0f ? -1.0f : 1.0f;
    const float k = s * kRotationSignatureScale;
    // The flags join the rotation in one hash, so a change of state renews the stamp even when the
    // ship has not turned.
    return {ship.pos, kShipStampRadius_m,
            occluder_signature({rounded_word(q.x * k), rounded_word(q.y * k), rounded_word(q.z * k),
                                rounded_word(q.w * k), ship.flags})};
}

ShadowOccluderStamp door_occluder_stamp(const Vec3& position, float swing, uint8_t fifth_byte) {
    // A half-open swing of 0.5 gives the word 64. Movements below 1/128 of the swing may leave the
    // stamp as it was.
    return {position, kDoorStampRadius_m, occluder_signature({rounded_word(kDoorSwingSteps * swing), fifth_byte})};
}

float presented_body_scale(float raw) {
    // NaN fails the comparison too and counts as 1. A raw 0.05 becomes 1, while 0.3 passes this
    // test and is then raised to 0.7.
    const float s = raw > 0.1f ? raw : 1.0f;
    return std::clamp(s, kMinBodyScale, kMaxBodyScale);
}

ShadowOccluderStamp combatant_occluder_stamp(const SkeletonPose& pose, float scale) {
    const Transform& rib = pose.bones[static_cast<int>(BoneId::Spine)];
    uint64_t sig = rotation_signature(rib.rot);
    // The grip's rotation counts only while a weapon is attached, so a leftover grip pose cannot
    // disturb the stamp. With a weapon, turning it alone renews the stamp though the body stands
    // still.
    if (pose.weapon_attached) sig ^= rotation_signature(pose.weapon_grip.rot);
    return {rib.pos, kCombatantStampPerScale * scale, sig};
}

// Only position and rotation are blended; the id, kind, flags and other fields come from the newer
// record. t is used as given, without a clamp.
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
    // A negative dot product means the two quaternions lie on opposite halves of the sphere.
    // Negating one keeps its rotation and makes the blend take the shorter way.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = Quat{-b.x, -b.y, -b.z, -b.w};
    const Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // The linear blend is shorter than unit length between two different rotations, so it is
    // normalised. The length test fails for zero and NaN, and the finite test catches infinity;
    // these give the identity.
    out.rot = (len > kDegenerateQuatLen && std::isfinite(len)) ? Quat{r.x / len, r.y / len, r.z / len, r.w / len}
                                                                : Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

// Looks only in the previous frame's map and writes only to this frame's. Until
// end_record_sightings swaps the two, a new id keeps returning its age at first sight.
float record_age_s(RecordSightings& s, uint64_t id, float clock_s, float age_at_sight_s) {
    const float clock = std::isfinite(clock_s) ? clock_s : 0.0f;
    const float at_sight = std::isfinite(age_at_sight_s) ? std::max(age_at_sight_s, 0.0f) : 0.0f;
    const auto it = s.born_s.find(id);
    if (it == s.born_s.end()) {
        // Stores a birth time, not an age. First seen at clock 10.0 with an age of 0.4 s, a record
        // is born at 9.6, and at clock 10.5 its age is 0.9 s.
        s.drawn_s.insert_or_assign(id, clock - at_sight);
        return at_sight;
    }
    // The birth time is copied forward on each frame the record is drawn. An id that is not asked
    // for misses this copy and drops out at the swap.
    s.drawn_s.insert_or_assign(id, it->second);
    // A clock that stepped back (a new session) starts the count again.
    return std::max(clock - it->second, 0.0f);
}

void end_record_sightings(RecordSightings& s) {
    // The swap makes this frame's ids the known ones, and the clear then discards the older map.
    // Call it once per frame, after the last record of that kind: an earlier call would split the
    // frame's ids between two maps.
    s.born_s.swap(s.drawn_s);
    s.drawn_s.clear();
}

void begin_world_fx(WorldFxState& fx, ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                    const std::vector<ShipState>& ships, const WorldSnapshotMsg* drawn, uint64_t region_key,
                    bool studio_preview, const WorldSnapshotMsg* previous, float alpha) {
    // Ids may be used again in another region. Without this reset a new barrier could pass for one
    // already seen, and a new shot could inherit an old birth time.
    if (region_key != fx.region_key) {
        fx.particles.reset();
        fx.seen_barriers.clear();
        fx.projectile_sightings = {};
        fx.barrier_sightings = {};
        fx.region_key = region_key;
    }
    float level = 0.0f;
    // level is used only when the arena reports water; otherwise NaN marks its absence, since any
    // finite number could be a real water height.
    fx.ripple_level = arena_water_level(arena, level) ? level : std::numeric_limits<float>::quiet_NaN();
    // The frame's effect quads start empty: the world's builders, the
    // particles and the ambient layer add theirs after.
    fx.fx.clear();
    // These lists are only appended to later in the frame, so begin_world_fx has to run before
    // add_world_records or the last frame's entries would pile up. Clearing keeps the vectors'
    // capacity.
    fx.stamps.clear();
    fx.trample.clear();
    fx.droplets.clear();
    fx.projectiles.clear();
    fx.drawn_spans.clear();
    fx.burning_props.clear();
    fx.burning_skulls.clear();
    fx.lights.clear();
    for (const ShipState& s : ships) fx.stamps.push_back(ship_occluder_stamp(s));
    if (drawn != nullptr) {
        // The doors' stamps follow their swing blended between the pair, as
        // the doors' mesh does; the fifth byte is the drawn snapshot's.
        const std::array<float, kSnapshotDoorCount> swings = blend_door_swings(previous, drawn, alpha);
        const std::vector<HingedDoorDef> doors = arena_hinged_doors(arena);
        for (const HingedDoorDef& d : doors) {
            // The id is checked because it indexes a fixed array; a door beyond the array is
            // stamped with swing 0. The flag byte belongs to the whole snapshot, so a change in it
            // renews the stamps of all these doors.
            const float swing = d.id < kSnapshotDoorCount ? swings[static_cast<size_t>(d.id)] : 0.0f;
            fx.stamps.push_back(door_occluder_stamp(d.hinge, swing, drawn->door_flags));
        }
    }
    // Placed after the stamps and before the first light is added, so the preview leaves the light
    // list as emptied above.
    if (studio_preview) return;
    static const std::vector<FlotsamCrateNet> kNoCrates;
    // The hub's red light burns over the megadungeon's blood lever while the
    // descent stands blood-unsealed: that byte of the drawn snapshot lights it.
    const bool red_light = drawn != nullptr && drawn->blood_unsealed != 0;
    fx.lights.add_world_lights(arena, layout, desc, ships, drawn != nullptr ? drawn->flotsam : kNoCrates, red_light);
    // The kraken's and the elder whale's glow, from their records when the snapshot carries them.
    const bool kraken = drawn != nullptr && (drawn->optional_blocks & kOptKraken) != 0;
    const bool whale = drawn != nullptr && (drawn->optional_blocks & kOptElderWhale) != 0;
    fx.lights.add_megafauna_lights(kraken ? &drawn->kraken : nullptr, whale ? &drawn->elder_whale : nullptr);
}

// Must follow begin_world_fx in the frame. The steps depend on one another: the ripples of step 3
// read the projectile list that step 2 fills, and the ship list set up after step 4 serves the
// ropes, slicks and grapples.
void add_world_records(WorldFxState& fx, const RecordsInputs& in, MeshBatch& batch) {
    // Over the studio's island preview only the own warrior stands: none of
    // the region's props, shots, barriers, traps, ropes or quest pieces.
    if (in.drawn == nullptr || in.studio_preview) return;
    const WorldSnapshotMsg& snap = *in.drawn;
    // When both pointers name the same snapshot there is nothing to blend, and null lets
    // interpolate_loose_prop return at once without searching the list.
    const std::vector<LoosePropNet>* older =
        in.previous != nullptr && in.previous != in.drawn ? &in.previous->loose_props : nullptr;
    // 1. Loose props.
    for (const LoosePropNet& p : snap.loose_props) {
        // The mesh, light, flame and stamp below all use this blended copy, so they stay together.
        // Using p for one of them would set it apart from the drawn prop.
        const LoosePropNet drawn = interpolate_loose_prop(p, older, in.alpha);
        const bool burning = drawn.kind == kFxPropSkull && (drawn.flags & kFxPropBurning) != 0;
        batch.add_loose_prop(drawn);
        fx.lights.add_loose_prop_light(drawn);
        if (burning) fx.burning_props.push_back(drawn);
        fx.stamps.push_back({drawn.pos, kPropStampRadius_m, rotation_signature(drawn.rot)});
    }
    // 2. Projectiles, moved on by the extrapolation.
    const float e = std::isfinite(in.extrapolation_s) ? std::max(in.extrapolation_s, 0.0f) : 0.0f;
    // A hook's rope finds its thrower among the drawn warriors.
    batch.snapshot_combatants = &snap.combatants;
    // Shared by server shots and predicted ones. The vertex count before and after the mesh call
    // gives the span, so nothing else may add vertices between the two readings.
    auto draw = [&](const ProjectileNet& c, float age_s) {
        const size_t first = batch.vertices.size();
        batch.add_projectile(c, in.clock_s, age_s);
        fx.drawn_spans.push_back({DrawnSpanKind::Projectile, static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(batch.vertices.size() - first)});
        fx.lights.add_projectile_light(c);
        fx.projectiles.push_back(c);
    };
    const PredictedShotsView& own = in.predicted;
    for (const ProjectileNet& p : snap.projectiles) {
        float age_at_sight = 0.0f;
        // Reconciling needs both lists. Without them the age stays 0 and the shot counts as fired
        // at the moment it is first seen.
        if (own.shots != nullptr && own.known_ids != nullptr)
            reconcile_predicted_projectile(*own.shots, *own.known_ids, p, own.local_entity, &age_at_sight);
        ProjectileNet c = p;
        // A straight step along the velocity: 20 m/s and 0.05 s move the shot 1 m. Only the copy
        // moves; the snapshot stays as it was received.
        c.pos = c.pos + c.vel * e;
        // age_at_sight matters only on the frame the id is first seen; afterwards record_age_s
        // goes by the stored birth time and ignores it.
        draw(c, record_age_s(fx.projectile_sightings, p.id, in.clock_s, age_at_sight));
    }
    end_record_sightings(fx.projectile_sightings);
    // The own shots still only predicted, after the server's: they know
    // their own flight time.
    if (own.shots != nullptr) {
        for (const ClientPredictedProjectile& p : *own.shots) draw(predicted_projectile_record(p, own.leftover_s), p.age_s);
    }
    // 3. Projectile ripples.
    // (The hub colosseum's flood is water they can strike.)
    // (In a generated level only shots over the island column's water can
    // strike it: the arena's level would lie on the level's floors.)
    const uint8_t flood = unpack_colosseum_view(snap.structure_values).water_level;
    const std::vector<ProjectileNet>* over_water = &fx.projectiles;
    if (in.layout != nullptr) {
        // Keeps its capacity between calls. Its lifetime also matters: over_water still points to
        // it after this block ends, which an ordinary local vector would not allow.
        thread_local std::vector<ProjectileNet> t_shots_over_water;
        t_shots_over_water.clear();
        for (const ProjectileNet& p : fx.projectiles)
            if (!level_point_is_dry(true, in.arena, in.biome, in.seed, flood, p.pos)) t_shots_over_water.push_back(p);
        over_water = &t_shots_over_water;
    }
    fx.ripples.update_projectiles(*over_water, in.arena, in.clock_s, fx.droplets, in.biome, in.seed, flood);
    // 4. Barriers.
    for (const TempBarrierNet& b : snap.barriers) {
        const size_t first = batch.vertices.size();
        batch.add_temp_barrier(b, record_age_s(fx.barrier_sightings, b.id, in.clock_s));
        fx.drawn_spans.push_back({DrawnSpanKind::Barrier, static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(batch.vertices.size() - first)});
        fx.lights.add_barrier_light(b);
        fx.stamps.push_back({b.pos, kBarrierStampRadius_m, occluder_signature({b.kind})});
        // insert reports true only for an id not yet in the set, so a standing barrier does not
        // restart the pulse on each frame. Ids of other kinds are recorded too, though only kind 0
        // raises dust.
        const bool fresh = fx.seen_barriers.insert(static_cast<uint32_t>(b.id)).second;
        if (fresh && b.kind == 0) start_dust_pulse(fx.dust_pulse, b.pos);
    }
    end_record_sightings(fx.barrier_sightings);
    // Tested after the loop, so the set may pass the limit within one call, but at most 128 ids
    // are carried over to the next.
    if (fx.seen_barriers.size() >= kSeenBarrierLimit) fx.seen_barriers.clear();
    batch.flush_shadow_range(false, false);
    static const std::vector<ShipState> kNoShips;
    const std::vector<ShipState>& ships = in.ships != nullptr ? *in.ships : kNoShips;
    // Counts the records of steps 5 to 7 only; props, projectiles, barriers and quest pieces are
    // not included.
    fx.records_drawn = 0;
    // 5. Traps; a rolling part flattens grass and shakes dust loose.
    for (const TrapNet& t : snap.traps) {
        add_trap(batch, t, in.clock_s);
        fx.stamps.push_back(trap_occluder_stamp(t));
        if (t.linked != 0) {
            fx.trample.push_back({t.link_pos.x, t.link_pos.y, t.link_pos.z, kTrapPartTrample_m, 0});
            // The signature is the constant 1, so only the position can show that the linked part
            // has moved.
            fx.stamps.push_back({t.link_pos, kTrapPartStampRadius_m, 1});
            // Compares squared lengths to spare the root: 1.5 stands for a speed of about 1.22.
            // While the part keeps moving, the pulse restarts on each call, so dust can fall for
            // up to 1.65 s after it slows.
            if (length_sq(t.trap_extra) > kTrapPartDustSpeedSq) start_dust_pulse(fx.dust_pulse, t.link_pos);
        }
        ++fx.records_drawn;
    }
    // 6. Ropes with their floors, stamps and lanterns.
    for (const ActionRopeNet& r : snap.action_ropes) {
        add_action_rope(batch, r, ships, in.clock_s, in.arena, rope_floor_height(r, in));
        // Worked out once so that the stamp and the lantern share the same point, also when a ship
        // carries the rope.
        const Vec3 payload = rope_payload_world(r, ships);
        fx.stamps.push_back(rope_occluder_stamp(r, payload));
        if (r.kind == 0) fx.lights.add_light(rope_lantern_light(r, payload));
        ++fx.records_drawn;
    }
    // 7. Slicks, struts and grapples.
    for (const SurfaceSlickNet& sl : snap.surface_slicks) add_surface_slick(batch, sl, ships, in.clock_s), ++fx.records_drawn;
    for (const WeakStrutNet& w : snap.weak_struts) {
        add_weak_strut(batch, w);
        // The shattered field itself serves as the signature, so a strut that breaks in place
        // still renews its stamp.
        fx.stamps.push_back({w.position, kStrutStampRadius_m, w.shattered});
        ++fx.records_drawn;
    }
    for (const martial::VerletGrappleNet& g : snap.grapples) add_verlet_grapple(batch, g, ships), ++fx.records_drawn;
    // 8. The quest set pieces, then the quest givers' marks.
    emit_quest_world_props(batch, &fx.lights, snap, in.arena, in.clock_s);
    emit_quest_markers_3d(batch, snap, in.own_entity, in.clock_s);
}

// The order of the tests matters. The oiling phase answers first, so neither the remaining flame
// time nor a severed skull is looked at then. In the last test missing_bones of 0b0100 has the
// skull bit set and leaves the answer to the lineage, while 0b0011 burns.
bool combatant_skull_burns(const CombatantState& s) {
    if (s.phase == CombatPhase::OilingBlazingSkull) return true;
    if (s.blazing_skull_s == 0 || s.phase == CombatPhase::Shattered || s.phase == CombatPhase::Downed ||
        s.phase == CombatPhase::Reassembling)
        return false;
    // A skeleton's flame goes with its skull; a human's outlives it.
    return (s.missing_bones & kSeveredSkullBit) == 0 || lineage_traits(pose_fields::race(s)).flame_outlives_skull;
}

// Has the shape of the callback that the particle step takes. The untyped pointer must be a
// SparkFloor and not null, as it is dereferenced without a check.
float spark_floor_y(const Vec3& p, void* floor) {
    const SparkFloor& f = *static_cast<const SparkFloor*>(floor);
    // An empty building list is passed on as null, so both floor queries see just one form of "no
    // buildings".
    const std::vector<DestructibleBuildingNet>* b = f.buildings != nullptr && !f.buildings->empty() ? f.buildings : nullptr;
    if (f.layout != nullptr) return f.layout->support_floor_y(p.x, p.y, p.z, b);
    return arena_support_floor_y_raw_ext(f.arena, f.biome, f.seed, p.x, p.z, p.y, nullptr, 0, b, 0, 0);
}

int draw_spark_boxes(const ParticlePools& pools, MeshBatch& batch) {
    const Vec3 axis = normalize_or_zero(Vec3{1.0f, 1.0f, 1.0f});
    int boxes = 0;
    for (const SparkParticle& s : pools.sparks) {
        float material = 0.0f;
        // The call does two jobs: it decides whether the spark is a box and fills in the material
        // passed to add_box below.
        if (!spark_draws_as_box(s.colour, material)) continue;
        const Vec3 half{kSparkBoxHalfShare.x * s.size, kSparkBoxHalfShare.y * s.size, kSparkBoxHalfShare.z * s.size};
        // The angle comes from the life left, so no spin has to be stored: 0.5 s left gives 9 rad,
        // and the angle runs down to 0 as the life does.
        batch.add_box(Transform{s.position, Quat::from_axis_angle(axis, kSparkBoxSpinRate * s.life)}, half, s.colour,
                      false, material);
        ++boxes;
    }
    return boxes;
}

void droplets_into_dust_pool(WorldFxState& fx) {
    for (const WaterSplashDroplet& d : fx.droplets) fx.particles.add_droplet_streak(d.position, d.velocity, d.size, d.alpha, d.life);
    // Emptied once handed over, so a second call in the same frame adds nothing twice.
    fx.droplets.clear();
}

void finish_world_particles(WorldFxState& fx, float dt, float time_s, bool third_person, const Vec3& eye,
                            const Vec3& right, const Vec3& up, SparkFloor* floor, float bow_sight_blend) {
    // A stall of 0.5 s moves the particles by only 0.1 s, which keeps them from jumping far in one
    // step. Negative and non-finite times stand still.
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.1f) : 0.0f;
    if (floor != nullptr) fx.particles.step(step, spark_floor_y, floor);
    else fx.particles.step(step, nullptr, nullptr);
    // Comes after the step, so the quads show the particles where they have just moved to.
    fx.particles.emit_quads(fx.fx, eye, right, up);
    // The comparison is strict: at a blend of exactly 0.48 the sight does not count as raised.
    const bool bow_sight_raised = bow_sight_blend > kBowSightHidesOwnFlame;
    for (const BurningSkullCombatant& b : fx.burning_skulls)
        // Its lineage (a human's skull does not blaze on its shoulders) and
        // its body scale (the flames grow with the warrior) from the record.
        fx.fx.emit_blazing_skull_vfx(b.state, b.pose, b.local, third_person, bow_sight_raised, eye, right, up, time_s,
                                     pose_fields::race(b.state), pose_fields::body_scale(b.state));
    // These props were gathered by add_world_records with their blended positions, so the flames
    // sit on the skulls as drawn.
    for (const LoosePropNet& p : fx.burning_props) fx.fx.emit_severed_blazing_skull_vfx(p, right, up, time_s);
}

}  // namespace tw
