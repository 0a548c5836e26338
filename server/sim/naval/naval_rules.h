#pragma once
// Constants and small rules the region's ship code shares: places where
// ships are protected or exposed, the hull's buoyancy points and the ship's
// world frame.
#include <cstdint>

#include "shared/base/float_math.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/brig_cannons.h"

namespace tw::naval {

// The hub's colosseum, an ellipse around (68, 24) with these half axes:
// its damage ellipse, its boarding and beam ellipse and its pool.
inline constexpr float kColosseumX_m = 68.0f;
inline constexpr float kColosseumZ_m = 24.0f;
inline constexpr float kColosseumDamageHalfX_m = 28.0f;
inline constexpr float kColosseumDamageHalfZ_m = 18.0f;
inline constexpr float kColosseumBasinHalfX_m = 27.5f;
inline constexpr float kColosseumBasinHalfZ_m = 17.5f;
inline constexpr float kColosseumBasinTopY_m = 2.1f;
inline constexpr float kColosseumPoolHalfX_m = 27.0f;
inline constexpr float kColosseumPoolHalfZ_m = 17.0f;

inline bool in_ellipse(const Vec3& p, float hx, float hz) {
    const float ex = (p.x - kColosseumX_m) / hx;
    const float ez = (p.z - kColosseumZ_m) / hz;
    return ex * ex + ez * ez <= 1.0f;
}
inline bool in_colosseum_damage_ellipse(const Vec3& p) {
    return in_ellipse(p, kColosseumDamageHalfX_m, kColosseumDamageHalfZ_m);
}
// The owner's sea-chart pin as chart coordinates (set whenever the owner has
// one); true only while that pin is active. No owner, no pin.
template <class Pins>
bool owner_chart_pin(const Pins& pins, uint64_t owner_id, int32_t& a, int32_t& b) {
    a = 0;
    b = 0;
    if (owner_id == 0) return false;
    for (const auto& [pid, pin] : pins) {
        if (pid != owner_id) continue;
        a = pin.x;
        b = pin.z;
        return pin.active == 1;
    }
    return false;
}
// The colosseum pool's water, from the colosseum's water-level byte L (its
// level is colosseum_pool_y): from L 160 up waves run for a ship riding at
// 2.85 m or higher, by the wave lever's pattern.
inline constexpr uint8_t kColosseumPoolWavesLevel = 160;
inline constexpr float kColosseumPoolWavesMinY_m = 2.85f;
// A brig's dock slip on the pool floor: x 55..81, z 12.3..22.1 or 25.9..35.7.
inline bool in_colosseum_dock_slip(const Vec3& p) {
    return p.x >= 55.0f && p.x <= 81.0f && ((p.z >= 12.3f && p.z <= 22.1f) || (p.z >= 25.9f && p.z <= 35.7f));
}
// The pool's wave for one ship: not running when calm or riding low; the
// colosseum's second brig rides it half a period (pi) later.
struct PoolWave {
    bool running = false;
    float amplitude_m = 0.0f;
    float swing_rad = 0.0f;      // the rocked surface's tilt about the ship's beam axis
    float speed = 0.0f;          // rad/s
    float phase = 0.0f;          // rad
};
PoolWave colosseum_pool_wave(uint8_t water_byte, uint8_t pattern_counter, bool second_brig, float ship_y);
// The water height under hull point p of a ship at origin o heading yaw at
// time t: the level, the wave's heave and tilt, and never below the floor
// (its dock slip's for a brig in one).
float colosseum_pool_water_height(uint8_t water_byte, const PoolWave& wave, float t, const Vec3& p, const Vec3& o,
                                  float yaw, bool brig_in_slip);
// The rocked surface's normal, the up axis the righting torque seeks; (0, 1, 0) without waves.
Vec3 colosseum_pool_surface_up(const PoolWave& wave, float t, float yaw);

// The basin that boarding and grapple beams ignore below its rim height.
inline bool in_colosseum_basin(const Vec3& p) {
    return in_ellipse(p, kColosseumBasinHalfX_m, kColosseumBasinHalfZ_m) && p.y < kColosseumBasinTopY_m;
}

// The bow direction of a heading: (-sin yaw, 0, -cos yaw).
inline Vec3 bow_of(float yaw) { return Vec3{-sin_f(yaw), 0.0f, -cos_f(yaw)}; }
// The starboard axis of a heading: (cos yaw, 0, -sin yaw).
inline Vec3 starboard_of(float yaw) { return Vec3{cos_f(yaw), 0.0f, -sin_f(yaw)}; }

inline bool is_sinking(const ShipState& s) { return (s.flags & shipf::kFlagSinking) != 0; }

// The six hull points that buoyancy and the sinking lift push at, body-local.
struct HullPoints {
    Vec3 p[6];
};
HullPoints hull_buoyancy_points(uint8_t hull_class);

// Body rotation of a ship pose: q_yaw * q_pitch * q_roll.
Quat ship_rotation(float yaw, float pitch, float roll);

// The brig's cannons stand at these deck z for k mod 3 = 0, 1, 2 (shared with the client's lights).
using ::tw::kBroadsideBrigCannonZ;

// Ordnance names as events and the ordnance rack tell them (kinds 1-3; "None" else).
const char* ordnance_name(uint8_t kind);

// Default ocean seed and the hub's world seed as the ship rules name them.
inline constexpr uint64_t kOceanSeed = 0x7E5EA1420001ull;

// Flotsam crates: the region holds at most this many, dropping the oldest.
inline constexpr size_t kFlotsamCap = 64;

// Wind-warp destination kinds.
inline constexpr uint8_t kNavNone = 0;           // engaging is refused
inline constexpr uint8_t kNavFirstIsland = 1;    // 1-4: charted sea islands 0-3, by their docks
inline constexpr uint8_t kNavLastIsland = 4;
inline constexpr uint8_t kNavHomeHarbour = 5;
inline constexpr uint8_t kNavChartCell = 6;      // 6 and 7: the sea-chart cell (a, b)
inline constexpr uint8_t kNavChartCellAlt = 7;
inline constexpr uint8_t kNavHexParcel = 8;      // a deedable parcel, else as a chart cell
inline constexpr uint8_t kNavHexCentre = 9;      // the centre of hex (a, b), unchecked

// The sea chart's destinations as the input carries them: 1-4 the first four
// charted islands, 5 the home harbour, 6 the chart X, 7 the sky beacon.
inline constexpr uint8_t kChartPickNone = 0;
inline constexpr uint8_t kChartPickChartX = 6;
inline constexpr uint8_t kChartPickSkyBeacon = 7;
inline constexpr uint8_t kChartPickLast = 7;

}  // namespace tw::naval

namespace tw {

// The wind over the open sea, built fresh every tick from the region time t.
struct OceanWindState {
    Vec3 dir{1.0f, 0.0f, 0.0f};  // (cos theta, 0, sin theta)
    float speed = 11.5f;         // m/s
    float factor = 1.0f;         // strength factor 0.55..1.45
};
OceanWindState ocean_wind_at(float t);
// The sails' efficiency at a point of sail c = bow . wind direction (clamped to [-1, 1]).
float ship_sail_efficiency(float c);
// The ship's new linear velocity; updates its rudder, oar phase, yaw rate and
// oars-out flag. heel_out may be null; speed_cap <= 0 means none (wind warp only).
Vec3 compute_ship_hydro_velocity(ShipState& ship, const Vec3& body_velocity, float steer, float throttle, float dt,
                                 const OceanWindState& wind, float* heel_out, float speed_cap);
// Wind warp's point to steer at this tick.
Vec3 compute_wind_warp_steer_target(const ShipState& ship, const Vec3& target, bool pinned, int32_t a, int32_t b);
// Sea registrar zones of hex (q, r).
constexpr uint8_t kZoneSanctuary = 0, kZoneLandmark = 1, kZoneShippingLane = 2, kZoneDeedable = 3, kZoneReserve = 4;
uint8_t classify_hex_parcel_zone(int32_t q, int32_t r);
// Centre of hex (q, r) (1 hex = 1000 m), computed in double so that every cell keeps its place.
Vec3 hex_parcel_centre(int32_t q, int32_t r);

}  // namespace tw
