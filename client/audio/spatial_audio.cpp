// The spatial parameters, occlusion, footstep surfaces, armour weight and the
// radial indicator filter (see spatial_audio.h).
#include "client/audio/spatial_audio.h"

#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/procgen_layout.h"
#include "shared/collision/static_tri_colliders.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/home_island.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace tw {
namespace {

// Distance law: roll-off 1 / (1 + 0.32 (d / 1.6)^2), and a fade over the last
// 28 % of the range.
constexpr float kRollOffScale_m = 1.6f;
constexpr float kRollOffFactor = 0.32f;
// With a range of 40 m the fade starts at 28.8 m and reaches zero at 40 m, so a sound dies away
// smoothly instead of being cut off at the edge.
constexpr float kFadeStartShare = 0.72f;
constexpr float kMinRange_m = 0.1f;
constexpr float kBehindCutoffDrop_hz = 14200.0f;
constexpr float kBehindGainDrop = 0.18f;
constexpr float kPanSpread = 0.88f;
constexpr float kSelfSendEnclosed = 0.1f, kSelfSendOpen = 0.02f;
constexpr float kSendEnclosed = 0.14f, kSendOpen = 0.03f;
constexpr float kSendOccludedEnclosed = 0.4f, kSendOccludedOpen = 0.22f;

// An occluding box is large when its wider horizontal half extent reaches
// 0.65 m and its vertical one 0.5 m.
constexpr float kLargeHalfWidth_m = 0.65f;
constexpr float kLargeHalfHeight_m = 0.5f;
constexpr float kDeckMargin_m = 0.15f;
constexpr float kDeckHeightSlack_m = 0.05f;
// A mask tested with a bitwise and, not a bit index.
constexpr uint8_t kShipSunkFlag = 4;
// The whale belly's triangle collider is probed with this value as the cast's
// last argument (its wall-steepness bound; unused when walls are not singled out).
constexpr float kBellyProbeRadius_m = 0.52f;
// For sounds the colosseum's pit covers always stand closed.
constexpr uint8_t kSoundPitCoversClosed = 0;

// The exclusions come first and win: a volume marked as a prop, a ramp or skipped when open lets
// sound through even if it is also a wall or walkable. A column counts only from 0.65 m half
// width, measured on its wider side.
bool layout_volume_occludes(const ProcgenVolume& v) {
    if (v.skip_when_open != 0 || v.is_prop != 0 || v.is_ramp != 0 || v.box_ramp != 0) return false;
    return v.walkable != 0 || v.is_wall != 0 ||
           (v.obstacle_kind == ArenaObstacleKind::Column &&
            std::max(v.half_extents.x, v.half_extents.z) >= kLargeHalfWidth_m);
}

// The arena's static boxes, built once per arena (main thread only).
const std::vector<ArenaBox>& arena_boxes(ArenaId arena) {
    // The index is cut to a byte, so it cannot leave the 256 slots. A filled slot is never
    // replaced, which keeps the returned references valid while the program runs.
    static std::array<std::unique_ptr<std::vector<ArenaBox>>, 256> cache;
    std::unique_ptr<std::vector<ArenaBox>>& slot = cache[static_cast<uint8_t>(arena)];
    if (!slot) slot = std::make_unique<std::vector<ArenaBox>>(build_arena_static_boxes(arena, true));
    return *slot;
}

// Class 0 and every class not listed get the cutter's dimensions, so the caller needs no range
// check.
const ShipHullSpec& hull_spec(uint8_t hull_class) {
    switch (hull_class) {
    case 1: return kOarSkiffSpec;
    case 2: return kArgonautGalleySpec;
    case 3: return kBroadsideBrigSpec;
    default: return kClassicCutterSpec;
    }
}

float horizontal_distance(float x, float z, float cx, float cz) { return hypot_f(x - cx, z - cz); }

// The three zones of the graveyard hub where the radial indicators show.
bool in_hub_sound_zone(const Vec3& p) {
    if (horizontal_distance(p.x, p.z, 16.0f, 4.0f) <= 8.5f && std::fabs(p.y - 9.5f) <= 3.2f) return true;
    if (horizontal_distance(p.x, p.z, -59.0f, 31.5f) <= 7.5f && std::fabs(p.y - 0.8f) <= 3.2f) return true;
    // An ellipse scaled to a unit circle, with half axes of 23.6 m along x and 13.6 m along z. The
    // point (79.8, 24) gives ex 0.5 and ez 0, a sum of 0.25, and is inside.
    const float ex = (p.x - 68.0f) / 23.6f, ez = (p.z - 24.0f) / 13.6f;
    return p.y >= -2.0f && p.y <= 8.2f && ex * ex + ez * ez <= 1.0f;
}

// A road or plaza weight above this sounds as stone, else as earth.
constexpr float kStoneRoadWeight = 0.45f;

FootstepSurface road_or_earth(float road_weight) {
    return road_weight > kStoneRoadWeight ? FootstepSurface::Stone : FootstepSurface::Earth;
}

// The surface under p; `road_weight()` gives the road-or-plaza weight at
// (p.x, p.z), asked only where the island's roads decide.
template <class RoadWeight>
FootstepSurface footstep_surface_with(ArenaId arena, const Vec3& p, uint64_t deck_ship_id, RoadWeight road_weight) {
    // The deck is tested before the arena, because at sea the floor under a ship is usually deep
    // and would otherwise answer Water.
    if (deck_ship_id != 0) return FootstepSurface::Wood;
    switch (arena) {
    case ArenaId::ForestVoid:
        return FootstepSurface::Earth;
    case ArenaId::GraveyardHub:
        if (p.y < -0.15f) return FootstepSurface::Water;
        if ((p.x >= 1.48f && p.x <= 6.8f && p.z >= 65.0f && p.z <= 85.0f) ||
            (p.x >= -77.0f && p.x <= -67.0f && p.z >= 29.8f && p.z <= 34.2f))
            return FootstepSurface::Wood;
        // The same disc as the first one in in_hub_sound_zone, but with its own copy of the
        // numbers: a change to one does not reach the other.
        if (std::fabs(p.y - 9.5f) <= 3.2f && horizontal_distance(p.x, p.z, 16.0f, 4.0f) <= 8.5f)
            return FootstepSurface::Stone;
        return road_or_earth(road_weight());
    case ArenaId::OpenOcean: {
        // The height of the ground at (x, z) decides here, not the walker's own height as in the
        // hub and on the biome island.
        if (ocean_floor_height(p.x, p.z, kDefaultOceanSeed) < -0.1f) return FootstepSurface::Water;
        for (const SeaIsland& isle : charted_sea_islands(kDefaultOceanSeed)) {
            if (horizontal_distance(p.x, p.z, isle.dock.x, isle.dock.z) <= 4.5f) return FootstepSurface::Wood;
        }
        return road_or_earth(road_weight());
    }
    case ArenaId::BiomeIsland:
        if (p.y < -0.15f) return FootstepSurface::Water;
        if (p.y < 1.2f && std::fabs(p.x) < 3.0f && p.z > 102.0f) return FootstepSurface::Wood;  // the pier
        return FootstepSurface::Earth;
    default:
        return FootstepSurface::Stone;
    }
}

}  // namespace

SpatialAudioParams compute_spatial_audio_params(const Vec3& listener, float yaw, const Vec3& source, bool local,
                                                bool occluded, float max_range_m, bool enclosed) {
    // 1.
    SpatialAudioParams p;
    p.occluded = occluded;
    // 2. The listener's own sound.
    if (local) {
        // Returning before the distance is measured leaves the defaults in place: distance 0, pan
        // 0, front 1 and no ear delay. Both ears get the same 0.28, with no panning law applied.
        p.gain_left = p.gain_right = p.gain = kSelfGain;
        p.cutoff_hz = kSelfCutoff_hz;
        p.send = enclosed ? kSelfSendEnclosed : kSelfSendOpen;
        return p;
    }
    // 3. Out of range (a non-finite distance or range counts as out of range).
    const float d = length(source - listener);
    p.distance = d;
    // Both tests are negated comparisons because any comparison with NaN is false; written as d >=
    // max_range_m, a NaN distance would slip through. The lower bound on the range also keeps the
    // divisor of the fade below well above zero.
    if (!(max_range_m > kMinRange_m) || !(d < max_range_m)) {
        p.gain_left = p.gain_right = p.gain = 0.0f;
        p.cutoff_hz = occluded ? kOccludedCutoff_hz : kOpenCutoff_hz;
        p.send = 0.0f;
        return p;
    }
    // 4. Distance.
    const float q = d / kRollOffScale_m;
    const float r = 1.0f / (1.0f + kRollOffFactor * q * q);
    // For a range of 40 m and d = 34.4 m: (34.4 - 28.8) / 11.2 = 0.5, so the fade halves the
    // roll-off. Nearer than 28.8 m the quotient is negative, and the max holds the fade at 1.
    const float f = clampf(1.0f - std::max((d - kFadeStartShare * max_range_m) / ((1.0f - kFadeStartShare) * max_range_m),
                                           0.0f),
                           0.0f, 1.0f);
    const float g = r * f;
    // 5. Direction.
    const float dx = source.x - listener.x, dz = source.z - listener.z;
    const float h = hypot_f(dx, dz);
    // A source straight above or below has no horizontal direction, and dividing by h would fail.
    // It keeps the defaults, centred and ahead, as does a yaw that is not finite.
    if (h > 0.0001f && std::isfinite(yaw)) {
        float s = 0.0f, c = 1.0f;
        sincos_f(yaw, s, c);
        // The offset is projected on the listener's right (c, -s) and forward (-s, -c) vectors in
        // x and z. At yaw 0 a source toward +x gives pan 1 and front 0, one toward -z gives pan 0
        // and front 1.
        p.pan = clampf(c * dx / h - s * dz / h, -1.0f, 1.0f);
        p.front = clampf(-c * dz / h - s * dx / h, -1.0f, 1.0f);
    }
    // 6. The far ear hears later.
    p.delay_left = p.pan >= 0.0f ? kMaxEarDelay_s * p.pan : 0.0f;
    // One ear at most is delayed: pan -0.5 gives the right ear 0.0002 s and the left none.
    p.delay_right = p.pan < 0.0f ? -kMaxEarDelay_s * p.pan : 0.0f;
    // 7-9.
    const float back = p.front > 0.0f ? 0.0f : p.front < -1.0f ? 1.0f : -p.front;
    // Straight behind, the open cutoff falls to 18000 - 14200 = 3800 Hz; from the side forward it
    // stays at 18000. An occluded sound has a fixed cutoff whatever its direction.
    p.cutoff_hz = occluded ? kOccludedCutoff_hz : kOpenCutoff_hz - kBehindCutoffDrop_hz * back;
    p.send = occluded ? (enclosed ? kSendOccludedEnclosed : kSendOccludedOpen) : (enclosed ? kSendEnclosed : kSendOpen);
    // 10-11.
    p.gain = occluded ? g * kOccludedGain : g;
    // A constant-power pan: the squares of cosine and sine add up to 1, so loudness holds as a
    // sound moves across. Pan 0 gives pi/4, about 0.707 in each ear.
    const float theta = (kPanSpread * p.pan + 1.0f) * kPi / 4.0f;
    float st = 0.0f, ct = 1.0f;
    sincos_f(theta, st, ct);
    // The drop for sounds behind, down to 0.82, goes into the ear gains only; p.gain stays without
    // it.
    const float body = p.gain * (1.0f - kBehindGainDrop * back);
    p.gain_left = ct * body;
    p.gain_right = st * body;
    return p;
}

bool is_sound_occluded(ArenaId arena, const ProcgenLayout* layout, const Vec3& a, const Vec3& b) {
    // A point that is not finite counts as not occluded, so false does not prove that both points
    // were valid.
    if (!finite3(a) || !finite3(b)) return false;
    if (layout != nullptr) {
        for (const ProcgenVolume& v : layout->volumes) {
            if (!layout_volume_occludes(v)) continue;
            ArenaBox box;
            box.center = v.center;
            box.half_extents = v.half_extents;
            box.rotation = v.rotation;
            if (segment_intersects_arena_box(a, b, box)) return true;
        }
        // The belly's flesh walls and ribbed vault are triangles, not volumes.
        if (arena == ArenaId::WhaleBelly) {
            // Reached only when no volume blocked the segment. Without a collider the path counts
            // as open, and the hit position in t is not used.
            const procgen::TriColliderGrid* belly = whale_belly_tri_collider();
            float t = 0.0f;
            return belly != nullptr && belly->raycast_segment(a, b, t, nullptr, false, kBellyProbeRadius_m);
        }
        // A layout replaces the arena's static boxes and triangle colliders; they are not tested
        // as well.
        return false;
    }
    // No static geometry is tested at sea; hulls are handled by is_sound_occluded_with_ships.
    if (arena == ArenaId::OpenOcean) return false;
    for (const ArenaBox& box : arena_boxes(arena)) {
        if (box.no_collide != 0) continue;
        // Floors block at any size, other boxes only when large in both senses. Half extents of
        // 0.2, 1.0 and 2.0 m block, while a crate of 0.4 m each way does not.
        const bool large = std::max(box.half_extents.x, box.half_extents.z) >= kLargeHalfWidth_m &&
                           box.half_extents.y >= kLargeHalfHeight_m;
        if ((box.is_floor != 0 || large) && segment_intersects_arena_box(a, b, box)) return true;
    }
    float t = 0.0f;
    return raycast_static_tri_colliders(arena, a, b, t, nullptr, false, IslandBiome::HomeFjord, kSoundPitCoversClosed);
}

bool is_sound_occluded_with_ships(ArenaId arena, const ProcgenLayout* layout, const std::vector<ShipState>& ships,
                                  const Vec3& listener, const Vec3& source) {
    if (is_sound_occluded(arena, layout, listener, source)) return true;
    // The points are checked again because the call above also returns false for points that are
    // not finite.
    if (arena != ArenaId::OpenOcean || !finite3(listener) || !finite3(source)) return false;
    for (const ShipState& ship : ships) {
        if ((ship.flags & kShipSunkFlag) != 0) continue;
        const ShipHullSpec& spec = hull_spec(ship.hull_class);
        const Transform t = ship_world_transform(ship);
        // For a unit rotation the conjugate is the inverse. It brings both points into the ship's
        // own frame, where the deck is level and aligned to the axes however the ship rolls or
        // turns.
        const Quat back = t.rot.conjugate();
        const Vec3 l = back.rotate(listener - t.pos), s = back.rotate(source - t.pos);
        const auto on_deck = [&](const Vec3& p) {
            // There is no upper limit on height, so someone up in the rigging still counts as on
            // deck.
            return p.y >= spec.deck_height - kDeckHeightSlack_m && std::fabs(p.x) <= spec.half_width + kDeckMargin_m &&
                   std::fabs(p.z) <= spec.half_length + kDeckMargin_m;
        };
        // Only this ship is passed over; another hull may still stand between the two. If just one
        // of them is aboard, this hull is tested too.
        if (on_deck(l) && on_deck(s)) continue;
        ArenaBox hull;
        // The upward offset is turned with the ship, so the box follows its roll. The box is at
        // least 1.44 m high and slightly narrower and shorter than the hull's outline.
        hull.center = t.pos + t.rot.rotate(Vec3{0.0f, spec.deck_height / 2.0f + 0.25f, 0.0f});
        hull.half_extents = {spec.half_width - kDeckMargin_m, std::max(0.45f * spec.hull_height, 0.72f),
                             spec.half_length - 0.5f};
        hull.rotation = t.rot;
        if (segment_intersects_arena_box(listener, source, hull)) return true;
    }
    return false;
}

FootstepSurface classify_footstep_surface(ArenaId arena, const Vec3& p, uint64_t deck_ship_id) {
    // The weight is passed as a callable so that the road lookup runs only when the hub or ocean
    // case gets as far as needing it.
    return footstep_surface_with(arena, p, deck_ship_id, [&p] { return starter_island_road_or_plaza_weight(p.x, p.z); });
}

FootstepSurface classify_footstep_surface_on_road(ArenaId arena, const Vec3& p, uint64_t deck_ship_id,
                                                  float road_weight) {
    return footstep_surface_with(arena, p, deck_ship_id, [road_weight] { return road_weight; });
}

// Any one of three tests makes the walker heavy: the body kind, a heavy material on a single
// weighed slot, or a carried weight of 22 kg or more. The weight is computed last, only if the
// others fail.
ArmorWeightClass classify_armor_weight(const CombatantState& s) {
    constexpr uint8_t kHeavyBodies[] = {1, 3};
    constexpr uint8_t kWeighedSlots[] = {0, 1, 9, 11};
    constexpr float kHeavyCarry_kg = 22.0f;
    for (uint8_t b : kHeavyBodies) {
        if (s.body_kind == b) return ArmorWeightClass::Heavy;
    }
    // The bone's own material with a custom build, else the worn mask with
    // the loadout's default material.
    for (uint8_t slot : kWeighedSlots) {
        const BoneArmorKind m = effective_bone_armor(s, slot);
        if (m == 2 || m == 4) return ArmorWeightClass::Heavy;
    }
    return compute_carried_weight_kg(s, nullptr) >= kHeavyCarry_kg ? ArmorWeightClass::Heavy : ArmorWeightClass::Light;
}

bool is_radial_sound_enabled_for_source(RadialSoundMode mode, ArenaId arena, const CombatantState& listener_state,
                                        const CombatantState* source) {
    constexpr uint8_t kHiddenSourceFlag = 1u << 1;
    constexpr uint8_t kQuietSourceFlag = 1u << 7;
    if (mode == RadialSoundMode::Off) return false;
    // This stands before the mode test, so a hidden source shows no indicator even in Always mode.
    if (source != nullptr && (source->flags & kHiddenSourceFlag) != 0) return false;
    if (mode == RadialSoundMode::Always || arena == ArenaId::OpenOcean) return true;
    if (arena != ArenaId::GraveyardHub) return arena == ArenaId::TempleCourtyard || arena == ArenaId::ForestVoid;
    if (in_hub_sound_zone(listener_state.pos)) return true;
    if (source == nullptr) return false;
    if (in_hub_sound_zone(source->pos)) return true;
    // The quiet flag matters only in the hub with both listener and source outside the zones;
    // inside one, the returns above have already answered true.
    return (source->flags & kQuietSourceFlag) == 0;
}

}  // namespace tw
