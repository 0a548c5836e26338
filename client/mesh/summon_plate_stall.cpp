// Two props of the hub's duel ring and market: the argonaut summon plate and
// the merchant's armoury stall.
#include "client/mesh/mesh_batch.h"

#include "client/mesh/building_mesh.h"
#include "shared/base/float_math.h"
#include "shared/world/building_spec.h"

#include <algorithm>

namespace tw {

namespace plate_stall_detail {

// Twenty segments of 18 degrees approximate the round plate closely enough that the outer ring
// strays only about 1.4 cm from a true circle.
constexpr int kPlateSegments = 20, kStarPoints = 7;
// The radii nest without gaps: disc from 0 to 0.68, glowing band from 0.68 to 0.78, metal ring
// from 0.78 to 1.15. Changing one moves the shared edge of its neighbour too.
constexpr float kGlowInner_m = 0.68f, kRingInner_m = 0.78f, kRingOuter_m = 1.15f;
// The tips stop at 0.62, inside the disc's 0.68 edge. At the base radius neighbours are about
// 0.215 m apart along the arc and each ray is 0.14 m wide, so the rays stay separate.
constexpr float kStarTip_m = 0.62f, kStarBase_m = 0.24f, kStarHalfWidth_m = 0.07f;
constexpr float kWarmPhase = 1.8f;

struct PlateColours {
    Vec3 ring, disc, glow;
};
constexpr PlateColours kColdPlate{{0.62f, 0.46f, 0.20f}, {0.48f, 0.35f, 0.16f}, {0.24f, 0.96f, 0.68f}};
constexpr PlateColours kWarmPlate{{0.46f, 0.34f, 0.22f}, {0.34f, 0.26f, 0.18f}, {1.0f, 0.46f, 0.14f}};

constexpr uint8_t kMarketStallStyle = 5;
// The whole array is copied into the spec's material_codes, so it must not grow longer than that
// array.
constexpr float kStallMaterialCodes[] = {0, 2, 4, 8, 30, 36, 38, 42, 44, 300};

}  // namespace plate_stall_detail

void MeshBatch::add_argonaut_summon_plate(const Vec3& centre, bool warm, float time) {
    using namespace plate_stall_detail;
    const PlateColours& k = warm ? kWarmPlate : kColdPlate;
    // The brightness swings between 0.6 and 1.0 about every 1.85 s. The phase keeps a warm plate
    // out of step with a cold one at the same time value.
    const float pulse = 0.8f + 0.2f * sin_f(3.4f * time + (warm ? kWarmPhase : 0.0f));
    const Vec3 up{0.0f, 1.0f, 0.0f}, none{};
    const auto P = [&](float r, float a, float dy) {
        return Vec3{centre.x + r * cos_f(a), centre.y + dy, centre.z + r * sin_f(a)};
    };
    // The layers are stacked by fractions of a millimetre so that they don't flicker against each
    // other: ring up to 2.2 mm, glow 2.6 mm, disc 2.8 rising to 3.2 mm here, star rays 3.8 mm.
    // Keep that order when changing a height.
    const Vec3 middle{centre.x, centre.y + 0.0032f, centre.z};
    for (int i = 1; i <= kPlateSegments; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i - 1) / kPlateSegments;
        const float a1 = kTwoPi * static_cast<float>(i) / kPlateSegments;
        push_tri(P(kRingInner_m, a0, 0.0022f), P(kRingOuter_m, a0, 0.0018f), P(kRingOuter_m, a1, 0.0018f), up, k.ring,
                 2.96f);
        push_tri(P(kRingInner_m, a0, 0.0022f), P(kRingOuter_m, a1, 0.0018f), P(kRingInner_m, a1, 0.0022f), up, k.ring,
                 2.96f);
        // Only the band changes with time, so it alone is emitted inside a dynamic scope; ring,
        // disc and rays stay outside it.
        ++dynamic_scope_depth;
        push_tri(P(kGlowInner_m, a0, 0.0026f), P(kRingInner_m, a0, 0.0026f), P(kRingInner_m, a1, 0.0026f), none,
                 k.glow * pulse, 1.0f);
        push_tri(P(kGlowInner_m, a0, 0.0026f), P(kRingInner_m, a1, 0.0026f), P(kGlowInner_m, a1, 0.0026f), none,
                 k.glow * pulse, 1.0f);
        // The clamp keeps the depth from going negative, which would upset later scope tests.
        dynamic_scope_depth = std::max(dynamic_scope_depth - 1, 0);
        push_tri(middle, P(kGlowInner_m, a0, 0.0028f), P(kGlowInner_m, a1, 0.0028f), up, k.disc, 2.94f);
    }
    for (int j = 0; j < kStarPoints; ++j) {
        const float phi = kTwoPi * static_cast<float>(j) / kStarPoints;
        const float c = cos_f(phi), s = sin_f(phi);
        const float y = centre.y + 0.0038f;
        const Vec3 tip{centre.x + kStarTip_m * c, y, centre.z + kStarTip_m * s};
        const Vec3 base{centre.x + kStarBase_m * c, y, centre.z + kStarBase_m * s};
        // The ray's direction (c, s) turned a quarter turn in the plane, which makes the base edge
        // square to the ray.
        const Vec3 side{-kStarHalfWidth_m * s, 0.0f, kStarHalfWidth_m * c};
        push_tri(tip, base - side, base + side, up, {0.88f, 0.84f, 0.72f}, 0.98f);
    }
}

void MeshBatch::add_merchant_armory_stall(const Vec3& position, const Vec3& half_size, bool turned,
                                          const Vec3& stripe_colour, float time, int seed) {
    using namespace plate_stall_detail;
    const Vec3& p = position;
    const Vec3& h = half_size;
    procgen::BuildingSpec s;
    s.style = kMarketStallStyle;
    // The position is the centre of the stall's box, while the building is placed by its base.
    s.origin = {p.x, p.y - h.y, p.z};
    // The half size is given along the world axes, so a quarter turn has to swap width and depth
    // for the building to fill the same footprint.
    s.yaw = turned ? kPi / 2.0f : 0.0f;
    s.half_width = turned ? h.z : h.x;
    s.half_depth = turned ? h.x : h.z;
    s.wall_half_thickness = 0.25f, s.storey_height = 2.86f, s.plinth_height = 0.72f, s.roof_pitch_deg = 28.0f;
    s.door_half_width = 0.8f, s.door_height = 2.44f;
    s.open_front = 0, s.interior_stairs = 1, s.signboard = 1;
    s.accent_color = stripe_colour;
    s.weathering = 0.0f, s.anim_time = time, s.variant_seed = static_cast<uint32_t>(seed);
    std::copy(std::begin(kStallMaterialCodes), std::end(kStallMaterialCodes), std::begin(s.material_codes));
    s.wing_layout = 0, s.roof_style = 0, s.wall_style = 0, s.condition = 1, s.storeys = 1;
    s.jetty = 0.0f, s.porch_style = 0, s.wing_count = 0;
    procgen::emit_building(*this, s);
    // Components run x, y, z, w. The unturned blade is tilted 76 degrees about x (sin 38° =
    // 0.6157); the turned one combines that tilt with a quarter turn about y.
    const Quat blade = turned ? Quat{-0.435338f, 0.557208f, -0.435338f, 0.557208f} : Quat{-0.615662f, 0.0f, 0.0f, 0.788011f};
    constexpr ElementKind kStallElement = 2;
    constexpr uint8_t kStallStyleByte = 16;
    // Both weapons lie 12 cm above the top of the box and 0.6 m apart along world z, whichever way
    // the stall is turned.
    add_weapon(Transform{{p.x, p.y + h.y + 0.12f, p.z - 0.35f}, blade}, 0, 0.0f, kStallElement, 0, 0, 0, 0, kStallStyleByte, 0, 0, 0,
               AttackKind::None);
    add_weapon(Transform{{p.x, p.y + h.y + 0.12f, p.z + 0.25f}, blade}, 1, 0.0f, kStallElement, 0, 0, 0, 0, kStallStyleByte, 0, 0, 0,
               AttackKind::None);
    // The shield hangs 4 cm outside the front, which is the -z face, or the -x face once the
    // quarter turn has carried it there.
    const Transform shield = turned ? Transform{{p.x - 0.04f - h.x, p.y + 0.05f, p.z},
                                                Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, kPi / 2.0f)}
                                    : Transform{{p.x, p.y + 0.05f, p.z - 0.04f - h.z}, Quat{}};
    add_offhand(shield, 1, kStallElement);
    // The flame sits on that same front face, 0.2 m in from one corner.
    const Vec3 flame = turned ? Vec3{p.x - h.x, p.y + 1.85f, p.z + 0.2f - h.z} : Vec3{p.x + 0.2f - h.x, p.y + 1.85f, p.z - h.z};
    add_flame_cluster(flame, 0.48f, time, seed);
}

}  // namespace tw
