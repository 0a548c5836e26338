#pragma once
// Fixed set pieces under and around the graveyard hub: the cavern floor, the
// dog-leg throat up to the surface, the cove footprint, the landmarks on the
// spiral tunnel and the reef wreck. The floor, water, flora, sky and trap
// queries share them, and the client's meshes are built from the same values.
#include <array>

#include "shared/base/math.h"
#include "shared/world/spline.h"

namespace tw {

namespace procgen {

inline constexpr std::array<Vec3, 6> kWaterfallSeaSpiralControlPts{{
    {-144.0f, -7.0f, 34.0f}, {-118.0f, -7.0f, 34.0f}, {-105.0f, -7.0f, 22.0f},
    {-93.0f, -7.0f, 23.5f},  {-84.5f, -7.0f, 35.0f},  {-74.0f, -7.0f, 31.5f}}};

// The sea tunnel leaving the graveyard cavern westwards; built once (step 0.75).
const CatmullRomSpline3D& waterfall_sea_tunnel_spline();

// Spiral-tunnel frame at arc length 15, raised 4.15 m.
Vec3 spiral_boulder_cradle_world_pos();
// Spiral-tunnel frame at arc length 70.5, 2.75 m along -right; side_out gets right.
Vec3 spiral_boulder_alcove_world_pos(Vec3* side_out);

}  // namespace procgen

inline constexpr std::array<Vec3, 3> kGrappleCliffRampPts{{{-58.0f, 0.8f, 56.0f}, {-63.5f, 6.0f, 59.5f}, {-71.2f, 6.0f, 59.5f}}};
inline constexpr std::array<Vec3, 3> kCoveMegadungeonRampPts{{{-43.0f, 12.0f, 29.8f}, {-44.5f, 6.8f, 14.0f}, {-55.5f, 1.5f, 16.5f}}};
inline constexpr std::array<Vec3, 4> kCoveGrappleCatwalkPts{{{-46.0f, 12.0f, 63.5f}, {-60.0f, 12.0f, 65.2f},
                                                             {-74.5f, 12.0f, 65.2f}, {-83.5f, 12.0f, 63.2f}}};
inline constexpr std::array<Vec3, 3> kPiratesCoveSpringRillPts{{{-75.0f, 0.92f, 17.2f}, {-73.6f, 0.25f, 20.4f}, {-72.6f, -0.35f, 23.2f}}};

// Landmarks on the spiral tunnel, set once at program start.
extern const Vec3 kForestBoulderChutePos;  // the boulder cradle
extern const Vec3 kForestBoulderLatchPos;  // the tunnel frame at arc length 58

// The origin of the graveyard's dog-leg cave throat, as a point in space.
inline constexpr Vec3 kPiratesCoveCaveMouthPos{-58.0f, 1.5f, 10.0f};
// Landmarks of the cove under the graveyard: the overlook pad above the
// megadungeon ramp, the top of the grapple cliff ramp, the wreck's shore
// spot and the sea arch's mouth.
inline constexpr Vec3 kPiratesCoveOverlookPos{-43.5f, 12.0f, 34.0f};
inline constexpr Vec3 kGrappleCliffPos{-68.0f, 6.0f, 59.5f};
inline constexpr Vec3 kPiratesCoveWreckPos{-82.0f, 0.8f, 52.6f};
inline constexpr Vec3 kPiratesCoveArchMouthPos{-118.0f, 0.0f, 34.0f};

// Placement of the reef wreck set piece; rotation q = q_yaw * q_pitch * q_roll.
struct VivudorReefWreckAnchors {
    Vec3 pos{};
    float yaw = 0.0f;     // about +y, radians
    float pitch = 0.0f;   // about +x
    float roll = 0.0f;    // about +z
    Vec3 landing{};       // top landing of the stair
    Vec3 gangplank_top{};
    Vec3 gangplank_foot{};
    Vec3 steps[5]{};      // stair treads, lowest first
    Vec3 far_marker{};    // carried for the set piece; no query here reads the markers
    float marker_radius = 0.0f;
    float marker_a = 0.0f;
    float marker_b = 0.0f;
};

// The one wreck of the game.
inline constexpr VivudorReefWreckAnchors kVivudorReefWreck{
    {-82.0f, -0.85f, 52.6f}, -2.65f, 0.0558505356f, 0.244346097f,
    {-68.0f, 6.0f, 59.5f}, {-77.8f, 2.85f, 54.8f}, {-76.6f, 0.85f, 55.5f},
    {{-74.8f, 1.15f, 56.4f}, {-73.1f, 2.35f, 57.2f}, {-71.4f, 3.55f, 58.0f}, {-69.7f, 4.8f, 58.75f}, {-68.0f, 6.0f, 59.5f}},
    {-47.5f, 0.8f, 45.5f}, 3.5f, 9.5f, 17.5f};

// Distances of a plan point to the two legs of the dog-leg throat whose mouth
// is at (ox, oz) (the graveyard's is (-58, 10)).
struct DoglegThroatMetrics {
    float a = 0.0f;          // leg-A parameter, clamp(-dz, -1, 6)
    float dx = 0.0f;
    float dist_a_sq = 0.0f;
    float t = 0.0f;          // leg-B parameter, clamped to [0, 9]
    float t8 = 0.0f;
    float across = 0.0f;     // signed offset across leg B
    float dist_b_sq = 0.0f;
    bool leg_a_side() const { return dist_a_sq <= dist_b_sq; }
};
DoglegThroatMetrics dogleg_throat_metrics(float ox, float oz, float x, float z);
// Inside the throat of half-width w; `m_out` (may be null) gets |dx| or |across|.
bool inside_dogleg_throat(float ox, float oz, float x, float z, float w, float* m_out);

float sample_sub_graveyard_cavern_vertex_y(float x, float z);
bool project_dogleg_throat(const Vec3& origin, const Vec3& p, float& along, float& across, Vec3* offset_out,
                           float margin);
bool is_in_pirates_cove_footprint(float x, float z, float margin);
void vivudor_reef_wreck_yardarm_world(Vec3& end_a, Vec3& end_b, const VivudorReefWreckAnchors& a);
Quat vivudor_reef_wreck_rotation(const VivudorReefWreckAnchors& a);
// The wreck's frame: its anchor position, turned by that rotation.
Transform vivudor_reef_wreck_transform(const VivudorReefWreckAnchors& a);

}  // namespace tw
