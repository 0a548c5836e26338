// The combatant presentation pass (see combatant_pass.h).
#include "client/world/combatant_pass.h"
#include "client/world/combatant_cues.h"
#include "client/session/posing_bridge.h"

#include "client/world/creature_pass.h"
#include "client/world/world_set_pieces.h"
#include "client/assets/armor_sculpt_library.h"
#include "client/mesh/creatures/sculpted_monsters.h"
#include "shared/base/float_math.h"
#include "shared/character/mount_rig.h"
#include "shared/character/ship_frames.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/character/skeleton_pose.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

const CombatantState* find_combatant(const WorldSnapshotMsg& s, uint64_t id) {
    for (const CombatantState& c : s.combatants)
        if (c.entity_id == id) return &c;
    return nullptr;
}

// The state drawn this frame: predicted, extrapolated, interpolated or as drawn.
CombatantState working_state(const CombatantState& drawn, const CombatantPassInputs& in) {
    if (drawn.entity_id == in.local_entity && in.predicted != nullptr) {
        CombatantState s = *in.predicted;
        s.yaw = in.camera_yaw;
        s.pitch = in.camera_pitch;
        return s;
    }
    CombatantState s = drawn;
    if (in.previous == nullptr || in.previous == in.drawn) {
        if (in.extrapolation_s > 0.0f) {
            s.pos.x += drawn.vel.x * in.extrapolation_s;
            s.pos.z += drawn.vel.z * in.extrapolation_s;
            cf::gait_phase(s) = extrapolated_gait_phase(drawn, in.extrapolation_s);
        }
        return s;
    }
    const CombatantState* found = find_combatant(*in.previous, drawn.entity_id);
    if (found == nullptr) return s;
    // A warrior who boarded or left a ship between the two snapshots is
    // blended in the drawn snapshot's frame: the earlier record is carried
    // into it first, so the body glides instead of jumping a deck's offset.
    CombatantState prev = *found;
    convert_combatant_ship_frame(prev, found->parent_ship_id, drawn.parent_ship_id, &in.previous->ships,
                                 &in.drawn->ships);
    s.pos = interpolate_combatant_position(prev.pos, prev.vel, drawn.pos, drawn.vel, in.pair_interval_s, in.alpha);
    s.yaw = lerp_angle(prev.yaw, drawn.yaw, in.alpha);
    s.pitch = prev.pitch + (drawn.pitch - prev.pitch) * in.alpha;
    cf::gait_phase(s) = lerp_angle(cf::gait_phase(prev), cf::gait_phase(drawn), in.alpha);
    return s;
}

constexpr float kWadeSpeedScale = 1.0f;
// A warrior striking the water hard enough is heard: the combat event sound
// of a splash, louder with the strike, from where it met the surface.
constexpr float kWadeSplashMinStrength = 0.42f;
constexpr float kWadeSplashRange_m = 22.0f;
constexpr float kWadeSplashMinGain = 0.01f;
constexpr float kWadeSplashLevelPerStrength = 0.22f, kWadeSplashMaxLevel = 0.45f;
constexpr float kWadeSplashPitch = 1.08f;

// Ripples and droplets where a warrior's feet meet water (none on a deck
// or on a generated level's dry floor), and the splash heard when it
// enters it.
void step_wading(const CombatantPassInputs& in, uint64_t id, const Vec3& feet, const Vec3& velocity, bool no_water,
                 bool local, uint8_t flood) {
    Vec3 at{};
    float strength = 0.0f;
    const bool splashed = in.ripples->update_combatant_wading(id, feet, velocity, no_water, in.arena, in.clock_s, in.dt,
                                                              *in.droplets, &at, &strength, in.biome, in.seed, flood);
    if (!splashed || !(strength > kWadeSplashMinStrength) || in.sounds == nullptr) return;
    WorldSound w;
    w.params = compute_spatial_audio_params(in.listener, in.listener_yaw, at, local, false, kWadeSplashRange_m,
                                            in.listener_enclosed);
    if (!(w.params.gain > kWadeSplashMinGain)) return;
    w.kind = WorldSoundKind::Event;
    w.variant = static_cast<uint8_t>(CombatEventKind::WaterSplash);
    w.local = local;
    w.volume = std::min(strength * kWadeSplashLevelPerStrength, kWadeSplashMaxLevel);
    w.pitch = kWadeSplashPitch;
    in.sounds->push(w);
}
// Water up to the standing head (per unit of body scale) soaks every bone;
// shallower water soaks them in proportion.
constexpr float kBoneSoakDepth_m = 1.56f;

// How wet a warrior's bones are from the water over its feet: 0 on dry
// ground or on a deck, up to 1 in water as deep as it stands tall.
float combatant_bone_wetness(const CombatantPassInputs& in, IslandBiome biome, const Vec3& feet, float scale,
                             bool on_ship) {
    float surface = 0.0f;
    if (on_ship || !water_surface_at(in.arena, biome, in.seed, 0, feet, surface)) return 0.0f;
    const float wetness = (surface - feet.y) / (kBoneSoakDepth_m * scale);
    return std::isfinite(wetness) ? std::clamp(wetness, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

const ShipState* find_ship(const std::vector<ShipState>& ships, uint64_t id) {
    if (id == 0) return nullptr;
    for (const ShipState& sh : ships)
        if (sh.ship_id == id) return &sh;
    return nullptr;
}

Vec3 combatant_world_position(const CombatantState& s, const std::vector<ShipState>& ships) {
    const ShipState* ship = find_ship(ships, s.parent_ship_id);
    if (ship == nullptr) return s.pos;
    const Transform t = ship_world_transform(*ship);
    return t.pos + t.rot.rotate(s.pos);
}

void step_weapon_trail(ArticulatedPoseCache& c, const CombatantState& s, const SkeletonPose& pose, float dt) {
    if (s.phase == CombatPhase::Release && pose.weapon_attached) {
        const int keep = std::min(c.trail_count, kTrailSamples - 1);
        for (int i = keep; i > 0; --i) c.trail[static_cast<size_t>(i)] = c.trail[static_cast<size_t>(i - 1)];
        c.trail[0] = {pose.blade_points[kTrailBladePoint], pose.blade_points[kTrailTipPoint], kTrailLife_s};
        c.trail_count = keep + 1;
    }
    const float step = std::isfinite(dt) ? std::max(dt, 0.0f) : 0.0f;
    for (int i = 0; i < c.trail_count; ++i) c.trail[static_cast<size_t>(i)].life -= step;
    while (c.trail_count > 0 && c.trail[static_cast<size_t>(c.trail_count - 1)].life <= 0.0f) --c.trail_count;
}

void draw_weapon_trail(const ArticulatedPoseCache& c, bool local, MeshBatch& batch) {
    static constexpr Vec3 kOwn{0.95f, 0.85f, 0.55f}, kOther{0.95f, 0.42f, 0.25f};
    for (int i = 1; i < c.trail_count; ++i) {
        const TrailSample& a = c.trail[static_cast<size_t>(i - 1)];
        const TrailSample& b = c.trail[static_cast<size_t>(i)];
        const float k = std::clamp(b.life / kTrailLife_s, 0.0f, 1.0f);
        const Vec3 colour = (local ? kOwn : kOther) * k;
        batch.push_tri(a.blade, a.tip, b.tip, Vec3{}, colour, kPlainMaterial);
        batch.push_tri(a.blade, b.tip, b.blade, Vec3{}, colour, kPlainMaterial);
    }
}

bool apply_door_nudge(SkeletonPose& pose, const CombatantState& s, float yaw, const std::vector<HingedDoorDef>& doors,
                      const float* door_angles, int door_angle_count) {
    if (s.phase != CombatPhase::Ready || s.parent_ship_id != 0 ||
        std::hypot(s.vel.x, s.vel.z) <= kDoorNudgeMinSpeed)
        return false;
    for (const HingedDoorDef& d : doors) {
        const float swing = d.id < door_angle_count ? door_angles[d.id] : 0.0f;
        if (!(std::fabs(swing) >= kDoorMinSwing)) continue;
        // The leaf's centre: half its width from the hinge along the opened
        // leaf, which turns from its closed yaw by minus the swing (as the
        // door is drawn and as the hand's push and the interact finder find it).
        const float a = d.yaw - swing;
        const Vec3 centre = d.hinge + Vec3{std::cos(a), 0.0f, -std::sin(a)} * (0.5f * d.width);
        const float dist = std::hypot(s.pos.x - centre.x, s.pos.z - centre.z);
        if (dist > kDoorNudgeReach_m) continue;
        const float k = std::clamp((kDoorNudgeReach_m - dist) / kDoorNudgeSpan_m, 0.0f, 1.0f);
        const Vec3 fwd{-std::sin(yaw), 0.0f, -std::cos(yaw)};
        const auto upper = static_cast<size_t>(BoneId::UpperArmL), lower = static_cast<size_t>(BoneId::LowerArmL);
        if (pose.bone_visible[upper] != 0) pose.bones[upper].pos = pose.bones[upper].pos + fwd * (0.09f * k) + Vec3{0.0f, 0.06f * k, 0.0f};
        if (pose.bone_visible[lower] != 0) pose.bones[lower].pos = pose.bones[lower].pos + fwd * (0.2f * k) + Vec3{0.0f, 0.13f * k, 0.0f};
        return true;
    }
    return false;
}

void update_damage_flash(CombatantPassState& st, const CombatantState& s) {
    if (s.phase == CombatPhase::Shattered) return;
    if (st.previous_health > 0.0f && st.previous_health - s.hp > kDamageFlashDrop) st.damage_vignette = kDamageFlashVignette;
    st.previous_health = s.hp;
}

float extrapolated_gait_phase(const CombatantState& s, float extrapolation_s) {
    const float phase = cf::gait_phase(s);
    const float speed = std::hypot(s.vel.x, s.vel.z);
    if (!(speed > kGaitAdvanceMinSpeed) || !(extrapolation_s > 0.0f)) return phase;
    const float cap = std::max(combatant_speed_cap(s), kGaitCapFloor);
    const float u = std::clamp((speed / cap - kGaitSprintStart) / kGaitSprintSpan, 0.0f, 1.0f);
    const float smooth = u * u * (3.0f - 2.0f * u);
    const float advanced = phase + speed * (kGaitStride + kGaitSprintStride * smooth) * extrapolation_s;
    return std::isfinite(advanced) ? wrap_angle(advanced) : phase;
}

bool own_body_first_person(CombatPhase phase, const OwnBodyView& v) {
    if (v.tome_open || v.skull_view) return false;
    if (phase == CombatPhase::EnteringWormholeSack || phase == CombatPhase::BurstingFromExitChest ||
        phase == CombatPhase::SackShift || (phase == CombatPhase::RisingFromGrave && !v.vr))
        return false;
    if (!(v.account_blend < kOwnBodyAccountBlendOff)) return false;
    return v.first_person || v.bow_sight_blend > kOwnBodyBowSightIn;
}

float articulation_interval(float rate_hz) {
    return (rate_hz > kMinArticulationRate_hz && rate_hz < kMaxArticulationRate_hz) ? 1.0f / rate_hz : 0.0f;
}

bool held_state_due(const ArticulatedPoseCache& c, const CombatantState& s, float interval) {
    return s.phase != c.held_phase || s.missing_bones != c.held_missing_bones || interval == 0.0f ||
           s.worn_armor != c.held_armour_mask || c.articulation_timer >= interval;
}

Vec3 interpolate_combatant_position(const Vec3& pa, const Vec3& va, const Vec3& pb, const Vec3& vb, float interval,
                                    float alpha, bool* hermite) {
    const float g = std::clamp(interval, kPairIntervalMin_s, kPairIntervalMax_s);
    const float t = alpha;
    const Vec3 d = pb - pa;
    const bool curve = g > kHermiteMinInterval_s && (d.x * d.x + d.y * d.y + d.z * d.z) < kHermiteMaxJumpSq_m2;
    if (hermite != nullptr) *hermite = curve;
    if (!curve) return pa + d * alpha;
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    return pa * h00 + va * (h10 * g) + pb * h01 + vb * (h11 * g);
}

void select_blob_shadows(const std::vector<BlobCaster>& casters, const Vec3& reference, size_t max_out,
                         std::vector<BlobCaster>& out) {
    out.assign(casters.begin(), casters.end());
    const auto before = [&reference](const BlobCaster& a, const BlobCaster& b) {
        if (a.priority != b.priority) return a.priority;
        return length_sq(a.centre - reference) < length_sq(b.centre - reference);
    };
    const size_t k = std::min(max_out, out.size());
    std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(k), out.end(), before);
    out.resize(k);
}

namespace {
// The warrior's cache entry; past the cap a fresh one is lent for this frame.
ArticulatedPoseCache& combatant_pose_cache(CombatantPassState& st, uint64_t id, bool& lent) {
    lent = false;
    if (const auto it = st.pose_cache.find(id); it != st.pose_cache.end()) return it->second;
    if (st.pose_cache.size() < kPoseCacheIdCap) return st.pose_cache[id];
    lent = true;
    static const ArticulatedPoseCache kFreshCache;
    st.overflow_cache = kFreshCache;
    return st.overflow_cache;
}

// Drops the cache entries (and wade trackers) of warriors this pass did not draw.
void combatant_pass_forget_departed(CombatantPassState& st, uint32_t pass, WaterRippleManager* ripples) {
    for (auto it = st.pose_cache.begin(); it != st.pose_cache.end();) {
        if (it->second.seen_pass == pass) {
            ++it;
            continue;
        }
        if (ripples != nullptr) ripples->forget_wader(it->first);
        it = st.pose_cache.erase(it);
    }
}
}  // namespace

namespace {
constexpr float kSackAhead_m = 0.34f, kSackUp_m = 0.16f, kSackRock = 0.08f, kSackRockRate = 14.0f, kSackSway = -0.7f;
constexpr float kSackScale = 1.0f;  // the sculpt is made at the size the warrior holds it

// The worker's first record that carries something: a kind and an amount.
const RtsWorkerSnapshotNet* find_worker(const WorldSnapshotMsg& snap, uint64_t entity) {
    for (const RtsWorkerSnapshotNet& w : snap.rts_workers)
        if (w.entity_id == entity && w.cargo != 0 && w.worker_byte != 0) return &w;
    return nullptr;
}
float pass_hit_flash(const CombatantPassInputs& in, uint64_t id) {
    if (in.hit_flash == nullptr) return 0.0f;
    const auto it = in.hit_flash->find(id);
    return it != in.hit_flash->end() ? it->second : 0.0f;
}
}  // namespace

bool combatant_listed_outlaw(const WorldSnapshotMsg& snap, const CombatantState& s) {
    // A warrior is an outlaw while the snapshot's outlaw list names its
    // player; a bot is never one.
    if (s.player_id == 0 || (cf::status_flags(s) & cf::kStatusBot) != 0) return false;
    for (const OutlawPingNet& o : snap.outlaw_pings)
        if (o.player_id == s.player_id) return true;
    return false;
}

void add_outlaw_marker(MeshBatch& batch, const Vec3& feet, float clock_s) {
    const float bob = kOutlawMarkBob_m * std::sin(kOutlawMarkBobRate * clock_s);
    const Transform at{feet + Vec3{0.0f, kOutlawMarkHeight_m + bob, 0.0f},
                       Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, kOutlawMarkSpin * clock_s)};
    batch.add_box(at, Vec3{kOutlawMarkHalf_m, kOutlawMarkHalf_m, kOutlawMarkHalf_m}, kOutlawMarkColour, true,
                  kOutlawMarkMaterial);
}

Transform sack_shift_transform(const Vec3& feet, float yaw, float phase_time, const Quat& ship_rotation) {
    float sy, cy;
    sincos_f(yaw, sy, cy);
    const Vec3 fwd = ship_rotation.rotate(Vec3{-sy, 0.0f, -cy});
    const float w = kSackRock * sin_f(kSackRockRate * phase_time);
    const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw) * Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, w) *
                   Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, kSackSway * w);
    return {feet + fwd * kSackAhead_m + Vec3{0.0f, kSackUp_m, 0.0f}, q};
}

CombatantPassResult run_combatant_pass(CombatantPassState& st, const CombatantPassInputs& in, MeshBatch& batch) {
    CombatantPassResult r;
    if (in.drawn == nullptr) return r;
    const float interval = articulation_interval(in.tuning.cadence_fps);
    if (!st.doors_known || st.doors_arena != in.arena) {
        st.doors = arena_hinged_doors(in.arena);
        st.doors_arena = in.arena;
        st.doors_known = true;
    }
    // The frame's detail: every warrior drawn counts, the others nearest the
    // listener are candidates for full detail; beyond the radius a body keeps
    // its weapon and armour off the kit meshes.
    const float far_sq = kHeroRadius_m * kHeroRadius_m;
    if (in.draw_bodies) {
        int drawn = 0;
        bool local_present = false;
        st.hero_candidates.clear();
        for (const CombatantState& rec : in.drawn->combatants) {
            // A shattered warrior draws nothing: it neither counts nor takes
            // a full-detail slot from a living one.
            if (rec.entity_id == 0 || rec.phase == CombatPhase::Shattered) continue;
            if (in.studio_preview && rec.entity_id != in.local_entity) continue;
            ++drawn;
            if (rec.entity_id == in.local_entity) local_present = true;
            else st.hero_candidates.emplace_back(length_sq(combatant_world_position(rec, in.drawn->ships) - in.listener), rec.entity_id);
        }
        batch.begin_combatant_pass(drawn, local_present, st.hero_candidates, kHeroRadius_m);
    }
    const uint32_t pass = ++st.pass_counter;
    // The doors nudge the warriors by their swing blended between the pair.
    const std::array<float, kSnapshotDoorCount> door_swings = blend_door_swings(in.previous, in.drawn, in.alpha);
    // The hub colosseum's flood: its pool is water to wade in.
    const uint8_t flood = unpack_colosseum_view(in.drawn->structure_values).water_level;
    OwnCamera own_camera{in.camera, false};
    bool own_camera_placed = false;
    for (const CombatantState& rec : in.drawn->combatants) {
        if (rec.entity_id == 0) continue;
        const bool local = rec.entity_id == in.local_entity;
        if (in.studio_preview && !local) continue;
        LightManager* const lights = in.studio_preview ? nullptr : in.lights;
        CombatantState s = working_state(rec, in);
        bool lent = false;
        ArticulatedPoseCache& cache = combatant_pose_cache(st, rec.entity_id, lent);
        cache.seen_pass = pass;
        cache.articulation_timer += in.dt;
        if (lent || held_state_due(cache, s, interval)) {
            cache.held_state = s;
            cache.articulation_timer = 0.0f;
            cache.held_phase = s.phase;
            cache.held_missing_bones = s.missing_bones;
            cache.held_armour_mask = s.worn_armor;
        }
        // On a listed ship the deck position is carried into the world and
        // the body turns with the ship.
        const ShipState* ship = find_ship(in.drawn->ships, s.parent_ship_id);
        CombatantState placed = s;
        float yaw = s.yaw;
        if (ship != nullptr) {
            placed.pos = combatant_world_position(s, in.drawn->ships);
            yaw = s.yaw + ship->yaw;
            placed.yaw = yaw;
        }
        // Nearby warriors step on the footwork library's feet (their steps
        // come from its events); the others on the plain path.
        const bool library =
            !lent && combatant_takes_library_path(s, in.biomech_footwork, local, placed.pos, in.listener);
        if (library) cache.last_gait_sine = std::sin(cf::gait_phase(s));
        else step_plain_footsteps(cache, s, placed.pos, local, in);
        step_ambient_tell(cache, s, placed.pos, local, in);
        step_rising_earth(cache, s, placed.pos, yaw, in);
        step_slide_dust(s, placed.pos, yaw, in);
        // Both poses are evaluated in the warrior's own frame (a deck's on a
        // ship) at this frame's place and heading, then put into the world as
        // the server puts its bone bodies: a rider sits its steed's saddle (no
        // steed in view: drawn as it stands), a deck hand moves with its ship.
        SkeletonPose pose = evaluate_skeleton_pose(cache.held_state, in.tuning, &s.pos, &s.yaw);
        // The own warrior in VR, or aiming down a sight, may be drawn from
        // the smooth pose (this frame's state), which follows it through the
        // steed, the deck and the footwork like the held one.
        const bool smooth_wanted = local && (in.vr_arms || in.sight_smooth_pose);
        if (smooth_wanted) st.smooth_pose = evaluate_skeleton_pose(s, in.tuning, &s.pos, &s.yaw);
        const SkeletalMountNet* steed = in.mounts != nullptr ? find_mount(*in.mounts, s.mount_id) : nullptr;
        const IslandBiome biome = in.arena == ArenaId::BiomeIsland ? in.biome : IslandBiome::HomeFjord;
        place_combatant_pose(s, steed, in.arena, biome, mount_rig_seed(in.seed), ship, pose);
        if (smooth_wanted) place_combatant_pose(s, steed, in.arena, biome, mount_rig_seed(in.seed), ship, st.smooth_pose);
        if (ship == nullptr) apply_door_nudge(pose, placed, yaw, st.doors, door_swings.data(), kSnapshotDoorCount);
        // Nearby warriors stand on the footwork library's feet; the others
        // (and a warrior lent a cache) start afresh when they come back.
        if (library)
            step_combatant_locomotion(cache.locomotion, s, placed.pos, ship, local, st.locomotion, in, interval,
                                      smooth_wanted ? &st.smooth_pose : nullptr, pose);
        else
            cache.locomotion.initialised = false;
        // The camera follows the own warrior from where it now stands. In VR
        // its arms reach for the hands unless the camera found the knocked-off
        // skull carrying the eye: then the body is drawn whole, as others see
        // it. Aiming down a sight also draws it from the smooth pose.
        // (Once a pass: a snapshot that lists the own warrior twice moves
        // the camera's easing once.)
        if (local && in.own_camera && !own_camera_placed) {
            own_camera = in.own_camera(placed, ship);
            own_camera_placed = true;
        }
        const OwnCamera& camera = own_camera;
        const bool skull_view = local && in.vr_arms && camera.skull_carries_eye;
        const bool vr_arms = local && in.vr_arms && !skull_view;
        const bool vr_body = local && (vr_arms || in.sight_smooth_pose);
        if (vr_body) {
            if (vr_arms)
                apply_vr_first_person_visual_arms(st.smooth_pose, placed,
                                                  in.vr_hands.right_tracked ? &in.vr_hands.right : nullptr,
                                                  in.vr_hands.left_tracked ? &in.vr_hands.left : nullptr,
                                                  st.vr_blade_lag, in.dt);
            pose = st.smooth_pose;
        }
        if (local) {
            r.local_pose = pose;
            r.local_present = true;
            r.local_state = placed;
            r.local_on_ship = ship != nullptr;
            r.local_ship_yaw = ship != nullptr ? ship->yaw : 0.0f;
            update_damage_flash(st, s);
        }
        const bool alive = s.phase != CombatPhase::Shattered;
        const float scale = presented_body_scale(s.pose_rate);
        if (alive && in.blob_casters != nullptr)
            in.blob_casters->push_back({placed.pos, kBlobRadiusPerScale * scale, local});
        if (alive && in.trample != nullptr) in.trample->push_back({placed.pos.x, placed.pos.y, placed.pos.z, kTramplePerScale * scale, static_cast<uint8_t>(local)});
        if (alive && in.stamps != nullptr) in.stamps->push_back(combatant_occluder_stamp(pose, scale));
        if (alive && in.ripples != nullptr && in.droplets != nullptr)
            step_wading(in, rec.entity_id, placed.pos, s.vel * kWadeSpeedScale,
                        ship != nullptr ||
                            level_point_is_dry(in.layout != nullptr, in.arena, in.biome, in.seed, flood, placed.pos),
                        local, flood);
        // The blow's trail and where its blade scrapes the ground.
        step_weapon_trail(cache, s, pose, in.dt);
        if (s.phase == CombatPhase::Release && pose.weapon_attached) {
            const Vec3 tip = pose.blade_points[kTrailTipPoint];
            const Vec3 feet = placed.pos;
            if (in.trample != nullptr && tip.y <= feet.y + kScrapeTrample_m)
                in.trample->push_back({tip.x, tip.y, tip.z, 1.05f, static_cast<uint8_t>(local)});
            if (in.particles != nullptr && ship == nullptr && tip.y <= feet.y + kScrapeDust_m) {
                const Vec3 dir = normalize_or_zero(tip - pose.blade_points[kTrailBladePoint]);
                raise_footwork_dust(in, rec.entity_id, {tip.x, feet.y, tip.z}, dir * -2.5f, 0.78f);
                in.particles->spawn_sparks(tip, {1.0f, 0.78f, 0.28f}, 2, 3.4f, 0.02f);
            }
        }
        if (in.draw_bodies) draw_weapon_trail(cache, local, batch);
        const bool far = length_sq(placed.pos - in.listener) > far_sq;
        if (in.draw_bodies) {
            // Arachnids and barrow hounds are drawn as themselves (lights
            // only, no load, sack or attachments).
            const bool arachnid = !local && is_arachnid_combatant(s, false);
            if (arachnid || (!local && is_barrow_hound_combatant(s, false))) {
                CombatantState body = placed;
                body.yaw = yaw;
                if (arachnid) emit_sculpted_arachnid(batch, body, in.clock_s);
                else emit_sculpted_barrow_hound(batch, body, in.clock_s);
                if (lights != nullptr) lights->add_combatant_lights(combatant_light_inputs(placed, pose), local);
                ++r.drawn;
                continue;
            }
            const bool outlaw = combatant_listed_outlaw(*in.drawn, s);
            const size_t body_first = batch.vertices.size();
            const bool bone_counts = in.spans != nullptr && batch.bone_instance_batch != nullptr;
            const BoneListCounts bones_before = bone_counts ? batch.bone_instance_batch->capture_checkpoint() : BoneListCounts{};
            const PieceInstanceBatch* pieces = batch.piece_instance_batch;
            const uint32_t pieces_before = pieces != nullptr ? static_cast<uint32_t>(pieces->instances.size()) : 0;
            const uint8_t primitives = batch.force_primitive_meshes;
            if (far) batch.force_primitive_meshes = 1;
            // Where the warrior stands: its bones' wetness and whether its
            // head gear may give way to its cosmetics, for its body only.
            batch.bone_wetness = combatant_bone_wetness(in, biome, placed.pos, scale, ship != nullptr);
            // An outlaw is barred from the safe harbours.
            batch.warrior_in_safe_zone = is_in_safe_auto_bank_zone(in.arena, placed.pos, outlaw, &in.drawn->ships,
                                                                   s.player_id, in.seed, biome)
                                             ? 1
                                             : 0;
            const bool inside = local && own_body_first_person(s.phase, {in.first_person, in.vr_arms || skull_view,
                                                                       in.tome_open, skull_view, in.account_blend,
                                                                       in.bow_sight_blend});
            batch.add_skeleton(pose, placed, inside, pass_hit_flash(in, rec.entity_id), local);
            batch.bone_wetness = 0.0f;
            batch.warrior_in_safe_zone = 0;
            batch.force_primitive_meshes = primitives;
            if (vr_arms) {
                batch.add_vr_ulna_hud(pose, placed, in.max_health, camera.eye);
                // The pinned destination of the drawn snapshot, on the shield forearm.
                if (in.vr_seachart && pose.bone_visible[static_cast<int>(BoneId::LowerArmL)] != 0) {
                    batch.add_vr_seachart_scroll(pose.bones[static_cast<int>(BoneId::LowerArmL)], in.drawn->chart_pin_x,
                                                 in.drawn->chart_pin_z, in.drawn->chart_pin_active != 0, in.clock_s);
                }
            }
            if (in.spans != nullptr) {
                DrawnSpan span{local ? DrawnSpanKind::OwnWarrior : DrawnSpanKind::Warrior,
                               static_cast<uint32_t>(body_first), static_cast<uint32_t>(batch.vertices.size() - body_first)};
                span.bones_before = bones_before;
                span.bones_after = bone_counts ? batch.bone_instance_batch->capture_checkpoint() : bones_before;
                span.pieces_before = pieces_before;
                span.pieces_after = pieces != nullptr ? static_cast<uint32_t>(pieces->instances.size()) : pieces_before;
                in.spans->push_back(span);
            }
            // The worker record names the load's kind and how much of it is
            // carried (the amount only switches the load on).
            const RtsWorkerSnapshotNet* worker = find_worker(*in.drawn, rec.entity_id);
            if (worker != nullptr && alive)
                batch.add_rts_worker_carried_prop(pose, placed, worker->cargo, worker->worker_byte,
                                                  in.clock_s);
            if (s.phase == CombatPhase::SackShift) {
                const Transform sack = sack_shift_transform(placed.pos, s.yaw, s.phase_timer,
                                                            ship != nullptr ? ship_world_transform(*ship).rot : Quat{});
                batch.add_sculpted_armor_template(procgen::ArmorSculptLibrary::instance().cinched_burlap_sack, sack,
                                                  kSackScale);
            }
            if (!local && alive && outlaw) add_outlaw_marker(batch, placed.pos, in.clock_s);
            batch.flush_shadow_range(false, false);
            if (lights != nullptr) lights->add_combatant_lights(combatant_light_inputs(placed, pose), local);
            if (in.burning_skulls != nullptr && !in.studio_preview && combatant_skull_burns(s))
                in.burning_skulls->push_back({placed, pose, local});
        }
        ++r.drawn;
    }
    combatant_pass_forget_departed(st, pass, in.ripples);
    return r;
}

}  // namespace tw
