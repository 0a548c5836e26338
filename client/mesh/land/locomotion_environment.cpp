// The locomotion environment adapter (see locomotion_environment.h).
#include "client/mesh/land/locomotion_environment.h"

#include <algorithm>
#include <cmath>

#include "client/audio/spatial_audio.h"
#include "shared/base/float_math.h"
#include "shared/collision/ship_structural.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/support_floor.h"
#include "shared/world/home_island.h"
#include "shared/world/ocean_waves.h"

namespace tw {
namespace {

// Answers what a character step asks about its surroundings: water height and flow through
// sample_media, and footing through probe_supports. A support probe whose platform id matches a
// ship is solved in that ship's own frame by deck_hit. Any other probe goes to ground_hit, which
// reads heights through floor_y and derives the slope, cobbles and surface from them.
// platform_frame and deck_hit both take their rotation from ship_orientation, so the moving frame
// and the deck contacts turn together. The methods only read the adapter, so calls can come in any
// order once its fields are set.
constexpr float kLongProbe_m = 2.0f;          // longer probes query from further down
// The floor is looked up from the probe's origin lowered by one of these. A reach of 2.5 m uses
// 1.55, while a reach of exactly 2 m still counts as short and uses 0.72.
constexpr float kLongProbeDrop_m = 1.55f, kShortProbeDrop_m = 0.72f;
constexpr float kDeckStepReach_m = 0.76f, kDeckMinNormalY = 0.52f;
// The no-deck value must stay at or below the fallback limit, since that comparison is what turns
// a failed deck lookup into the hull's plain deck height.
constexpr float kNoDeck_m = -20.0f, kDeckFallbackBelow_m = -15.0f;
// slope_along multiplies by 4, the inverse of this 0.25 m step, so the two must change together.
// The largest accepted rise, 0.45 m, is a slope of 1.8.
constexpr float kSlopeStep_m = 0.25f, kSlopeMaxRise_m = 0.45f;
constexpr float kRoadWeightMin = 0.25f, kRoadRelief_m = 0.012f, kRoadWave = 4.2f;
constexpr float kSupportAboveMax_m = 0.6f;    // a floor more than this above the origin is no hit
constexpr float kSeaDensity = 1025.0f, kDryClearance_m = 100.0f, kFlowSpeed = 0.35f;

bool sea_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

// Zero and any value other than 1 or 2 give the caller's own friction.
float slick_friction(uint8_t slick, float otherwise) {
    return slick == 1 ? kSlickOneFriction : slick == 2 ? kSlickTwoFriction : otherwise;
}

motion::Vec3 mv(const Vec3& v) { return motion::vec3(v.x, v.y, v.z); }

// Id 0 means no ship, so it never matches an entry. The result points into the caller's array and
// lives no longer than that array.
const ShipState* find_ship(const ShipState* ships, size_t count, uint64_t id) {
    if (id == 0) return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (ships[i].ship_id == id) return &ships[i];
    return nullptr;
}

}  // namespace

Quat TarnWickEnvironmentAdapter::ship_orientation(const ShipState& ship) {
    float sy, cy, sp, cp, sr, cr;
    sincos_f(ship.yaw * 0.5f, sy, cy);
    sincos_f(ship.pitch * 0.5f, sp, cp);
    sincos_f(ship.roll * 0.5f, sr, cr);
    // The rightmost factor acts first on a vector: roll, then pitch, then yaw. Swapping factors
    // would tilt a turned ship about the wrong axes.
    const Quat q = Quat{0.0f, sy, 0.0f, cy} * Quat{sp, 0.0f, 0.0f, cp} * Quat{0.0f, 0.0f, sr, cr};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that a NaN length is caught here as well as a tiny one.
    if (!(len > 1e-6f)) return Quat{};
    return Quat{q.x / len, q.y / len, q.z / len, q.w / len};
}

// On false, out keeps whatever the caller had in it.
bool TarnWickEnvironmentAdapter::platform_frame(uint64_t platform_id, motion::ParentFrame& out) const {
    const ShipState* ship = find_ship(ships, ship_count, platform_id);
    if (ship == nullptr) return false;
    out = motion::ParentFrame{};
    out.valid = 1;
    out.origin = mv(ship->pos);
    const Quat q = ship_orientation(*ship);
    out.rotation = motion::Quat{q.x, q.y, q.z, q.w};
    out.velocity = mv(ship->vel);
    // Only the turn about the vertical axis is reported; the pitch and roll change the frame's
    // rotation but add no angular velocity.
    out.angular_velocity = motion::vec3(0.0f, shipf::turn_rate(*ship), 0.0f);
    return true;
}

void TarnWickEnvironmentAdapter::sample_media(std::span<const motion::MediumProbe> probes,
                                              std::span<motion::MediumSample> out) const {
    // The shorter span sets the count, so surplus entries in a longer output keep their old
    // contents.
    const size_t n = std::min(probes.size(), out.size());
    const float t = wave_time_s;
    // The wind's heading swings slowly between -0.92 and -0.44 radians. Its cosine and sine serve
    // as the x and z parts for both the waves and the flow.
    const float a = sin_f(0.011f * t) * 0.24f - 0.68f;
    float sa, ca;
    sincos_f(a, sa, ca);
    // The speed stays between 9 and 14, which makes the strength about 0.78 to 1.22.
    const float wind_speed = sin_f(0.019f * t + 1.1f) * 2.5f + 11.5f;
    const float strength = std::clamp(wind_speed / 11.5f, 0.55f, 1.45f);
    const bool sea = sea_arena(arena);
    for (size_t i = 0; i < n; ++i) {
        motion::MediumSample& m = out[i];
        m.density = kSeaDensity;
        if (!sea) {
            // A positive offset means above the surface, so a dry arena reads as 100 m clear of
            // any water. The density is filled in either way and does not tell the two apart.
            m.surface_offset = kDryClearance_m;
            m.flow_velocity = motion::Vec3{};
            continue;
        }
        const motion::Vec3& p = probes[i].position;
        const float h = sample_ocean_wave(p.x, p.z, t, Vec3{ca, 0.0f, sa}, strength).height;
        // A point at height 1.5 over a wave of 0.4 gives 1.1; a point under the surface gives a
        // negative offset.
        m.surface_offset = p.y - h;
        m.flow_velocity = motion::vec3(kFlowSpeed * ca, 0.0f, kFlowSpeed * sa);
    }
}

// The order of the tests matters. A layout with volumes wins in each arena but BiomeIsland, then
// the open ocean uses its fixed default seed, and only the last query reads the adapter's seed,
// biome and lift.
float TarnWickEnvironmentAdapter::floor_y(float x, float y, float z) const {
    if (layout != nullptr && !layout->volumes.empty() && arena != ArenaId::BiomeIsland)
        return layout->support_floor_y(x, y, z, nullptr);
    if (arena == ArenaId::OpenOcean) return ocean_floor_height(x, z, kDefaultOceanSeed);
    return arena_support_floor_y_raw_ext(arena, biome, seed, x, z, y, nullptr, lift, nullptr, 0, 0);
}

namespace {

// The deck under a probe on a drawn ship: always a hit, at the hull grid's
// floor under the clamped point (the contact keeps the unclamped x and z).
motion::SupportHit deck_hit(const TarnWickEnvironmentAdapter& env, const motion::SupportProbe& p, const ShipState& ship,
                            float drop) {
    const Quat q = TarnWickEnvironmentAdapter::ship_orientation(ship);
    const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
    const procgen::ShipStructuralAsset& asset = procgen::ship_structural_asset(ship.hull_class);
    const Vec3 origin{p.origin.x, p.origin.y, p.origin.z};
    // The conjugate undoes the rotation only for a unit quaternion, which ship_orientation ensures
    // by normalising.
    const Vec3 local = q.conjugate().rotate(origin - ship.pos);
    float deck = kNoDeck_m;
    const float gx = std::clamp(local.x, -spec.half_width, spec.half_width);
    const float gz = std::clamp(local.z, -spec.half_length, spec.half_length);
    if (!asset.grid.sample_floor_and_ceiling(gx, gz, local.y - drop, kDeckStepReach_m, deck, nullptr, kDeckMinNormalY))
        deck = kNoDeck_m;
    if (deck <= kDeckFallbackBelow_m) deck = spec.deck_height;
    motion::SupportHit h;
    h.hit = 1;
    // The gap is measured along the ship's own up axis, not the world's, and an origin below the
    // deck gives 0.
    h.gap = std::max(local.y - deck, 0.0f);
    const Vec3 contact = ship.pos + q.rotate(Vec3{local.x, deck, local.z});
    h.position = mv(contact);
    h.normal = mv(q.rotate(Vec3{0.0f, 1.0f, 0.0f}));
    // Taken at the contact point and not at the ship's centre, since a turning deck moves at
    // different speeds along its length.
    h.surface_velocity = mv(shipf::deck_velocity_at(ship, contact));
    h.friction = slick_friction(env.slick, kDeckFriction);
    h.stiffness = kDeckStiffness;
    h.sink_depth = 0.0f;
    h.surface_class = static_cast<uint16_t>(FootstepSurface::Wood);
    h.support_id = motion::support_id_of(p.platform_id);
    return h;
}

// The slope along one axis from the floors a quarter metre either side.
float slope_along(const TarnWickEnvironmentAdapter& env, float x, float z, float y, float v, float dx, float dz) {
    // Tries the floor ahead, then the one behind, and calls it flat when both differ too much. A
    // floor 0.1 m higher ahead gives 0.4; a 0.6 m ledge ahead is ignored and the side behind
    // decides.
    const float ahead = env.floor_y(x + dx, y, z + dz);
    if (std::fabs(ahead - v) <= kSlopeMaxRise_m) return 4.0f * (ahead - v);
    const float behind = env.floor_y(x - dx, y, z - dz);
    if (std::fabs(v - behind) <= kSlopeMaxRise_m) return 4.0f * (v - behind);
    return 0.0f;
}

motion::SupportHit ground_hit(const TarnWickEnvironmentAdapter& env, const motion::SupportProbe& p, float drop) {
    const float ref = p.origin.y - drop;
    float x = p.origin.x, z = p.origin.z;
    const motion::Vec3& d = p.direction;
    // Only a slanted, clearly downward probe is traced along its direction; the limit on d.y also
    // keeps the division below away from zero. Other probes are answered straight under their
    // origin.
    if (d.y < -0.2f && (std::fabs(d.x) > 0.001f || std::fabs(d.z) > 0.001f)) {
        // Each pass intersects the ray with the floor height found at the last landing point, so
        // the second corrects for sloping ground. From 1 m above a flat floor, direction (0.6,
        // -0.8, 0) gives t = 1.25 and moves x by 0.75.
        for (int pass = 0; pass < 2; ++pass) {
            const float f = env.floor_y(x, ref, z);
            const float t = std::clamp((p.origin.y - f) / -d.y, 0.0f, p.max_distance);
            x = p.origin.x + d.x * t;
            z = p.origin.z + d.z * t;
        }
    }
    // v is the bare floor and u the floor with cobbles. The slopes are taken from v, so the
    // cobbles shift the contact height without tilting the normal.
    const float v = env.floor_y(x, ref, z);
    float u = v;
    // The island's roads: their weight raises the cobbles and, once known,
    // also decides the footstep surface.
    const bool roads = env.arena == ArenaId::OpenOcean || env.arena == ArenaId::GraveyardHub;
    float road_weight = 0.0f;
    if (roads) {
        road_weight = starter_island_road_or_plaza_weight(x, z);
        if (road_weight > kRoadWeightMin)
            u = v + road_weight * kRoadRelief_m * sin_f(kRoadWave * x) * cos_f(kRoadWave * z);
    }
    const float sx = slope_along(env, x, z, ref, v, kSlopeStep_m, 0.0f);
    const float sz = slope_along(env, x, z, ref, v, 0.0f, kSlopeStep_m);
    const Vec3 at{x, u, z};
    const FootstepSurface surface = roads ? classify_footstep_surface_on_road(env.arena, at, 0, road_weight)
                                          : classify_footstep_surface(env.arena, at, 0);
    motion::SupportHit h;
    const float gap = p.origin.y - u;
    // An origin 0.5 m under the floor is still a hit, with its gap raised to 0; at 0.7 m under it
    // is a miss. The remaining fields are filled in even on a miss.
    h.hit = (gap >= -kSupportAboveMax_m && gap <= p.max_distance) ? 1 : 0;
    h.gap = std::max(gap, 0.0f);
    h.position = motion::vec3(x, u, z);
    // The normal leans away from the rise: a slope of 0.4 along x gives (-0.4, 1, 0) before
    // normalising.
    h.normal = motion::normalize_or(motion::vec3(-sx, 1.0f, -sz), motion::vec3(0.0f, 1.0f, 0.0f));
    h.surface_velocity = motion::Vec3{};
    h.friction = slick_friction(env.slick, kGroundFriction);
    const bool earth = surface == FootstepSurface::Earth;
    h.stiffness = earth ? kEarthStiffness : kGroundStiffness;
    h.sink_depth = earth ? kEarthSink_m : 0.0f;
    h.surface_class = static_cast<uint16_t>(surface);
    h.support_id = 0;
    return h;
}

}  // namespace

void TarnWickEnvironmentAdapter::probe_supports(std::span<const motion::SupportProbe> probes,
                                                std::span<motion::SupportHit> out) const {
    const size_t n = std::min(probes.size(), out.size());
    for (size_t i = 0; i < n; ++i) {
        const motion::SupportProbe& p = probes[i];
        const float drop = p.max_distance > kLongProbe_m ? kLongProbeDrop_m : kShortProbeDrop_m;
        // The carrier's ship id is the reference's first 32 bits.
        const ShipState* ship = find_ship(ships, ship_count, p.platform_id[0]);
        // A platform id that matches no ship in the list falls back to the ground below.
        out[i] = ship != nullptr ? deck_hit(*this, p, *ship, drop) : ground_hit(*this, p, drop);
    }
}

}  // namespace tw
