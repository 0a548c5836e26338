// The quest set pieces (see quest_world_props.h): camp fire, gong frame and
// barrow gate, lantern.
#include "client/mesh/props/quest_world_props.h"

#include "client/render/light_manager.h"
#include "shared/base/float_math.h"
#include "shared/quests/quest_package.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <cmath>

namespace tw {
namespace quest_props_detail {

constexpr Vec3 kDarkWood{0.29f, 0.19f, 0.11f};
constexpr Vec3 kCampStone{0.42f, 0.39f, 0.35f};
constexpr Vec3 kIron{0.23f, 0.24f, 0.27f};
constexpr Vec3 kBronze{0.84f, 0.64f, 0.26f};
constexpr Vec3 kCanvas{0.68f, 0.61f, 0.47f};
constexpr Vec3 kPaper{0.91f, 0.93f, 0.88f};
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr Vec3 kAcross{1.0f, 0.0f, 0.0f};
constexpr Vec3 kAlong{0.0f, 0.0f, 1.0f};
constexpr float kDeg = kPi / 180.0f;

// The camp.
constexpr int kRingStones = 8;
// Eight steps of 45 degrees close the circle, so a change to kRingStones needs a matching change
// here.
constexpr float kRingStep = 45.0f * kDeg, kRingRadius_m = 0.62f, kRingStoneUp_m = 0.09f;
constexpr Vec3 kRingStoneHalf{0.18f, 0.11f, 0.14f};
constexpr uint32_t kRingStoneVariant = 301;
constexpr float kRingStoneMoss = 0.22f, kRingStoneBand = 0.0f;
constexpr int kLogs = 3;
// Each log runs through the centre and so has an end on both sides. Three steps of 60 degrees
// therefore spread six ends evenly round the fire.
constexpr float kLogFirst = 0.25f, kLogStep = 60.0f * kDeg, kLogHalf_m = 0.38f;
constexpr float kLogLowEnd_m = 0.08f, kLogHighEnd_m = 0.18f, kLogR0 = 0.065f, kLogR1 = 0.055f;
constexpr int kLogSegments = 7;
constexpr float kLogMaterial = 4.92f, kLitLogShade = 0.65f;
constexpr Vec3 kBedrollAt{1.45f, 0.07f, -0.35f};
constexpr float kBedrollYaw = 0.38f, kBedrollMaterial = 8.92f;
constexpr Vec3 kBedrollHalf{0.46f, 0.07f, 0.92f};
constexpr Vec3 kPillowAt{0.0f, 0.08f, -0.68f}, kPillowHalf{0.42f, 0.09f, 0.18f};
constexpr float kPillowShade = 0.86f, kPillowMaterial = 8.9f;
constexpr int kTripodLegs = 3;
constexpr float kTripodFirst = 0.2f, kTripodStep = 120.0f * kDeg, kTripodSpread_m = 0.72f, kTripodTop_m = 1.28f;
constexpr float kTripodR0 = 0.024f, kTripodR1 = 0.018f, kTripodMaterial = 2.94f;
constexpr int kTripodSegments = 6;
constexpr Vec3 kEmbersAt{0.0f, 0.08f, 0.0f}, kEmberColour{0.94f, 0.32f, 0.08f};
constexpr float kEmberRadius_m = 0.42f, kEmberHeight_m = 0.12f;
constexpr int kEmberSegments = 7;
constexpr Vec3 kFlameAt{0.0f, 0.18f, 0.0f};
constexpr float kFlameSize = 1.35f;
constexpr int kFlameSeed = 771;

// The gong frame.
constexpr Vec3 kLegFoot{1.15f, 0.0f, 0.32f}, kLegTop{0.92f, 2.65f, 0.0f};
constexpr float kLegR0 = 0.095f, kLegR1 = 0.08f, kLegMaterial = 4.94f;
constexpr int kFrameSegments = 8;
constexpr float kBeamHalf_m = 1.08f, kBeamUp_m = 2.58f, kBeamR = 0.105f, kBeamShade = 0.92f, kBeamMaterial = 4.95f;
constexpr float kGongUp_m = 1.38f, kGongSwing = 0.14f, kGongSwingRate = 5.5f;
constexpr float kDiscHalf_m = 0.045f, kDiscR = 0.78f, kDiscMaterial = 2.98f;
constexpr int kDiscSegments = 16;
constexpr float kBossHalf_m = 0.07f, kBossR = 0.28f, kBossShade = 1.12f, kBossMaterial = 2.99f;
constexpr int kBossSegments = 12;
constexpr Vec3 kHangerTop{0.42f, 2.56f, 0.0f}, kHangerFoot{0.36f, 1.95f, 0.0f};
constexpr float kHangerR = 0.022f, kHangerMaterial = 2.92f;
constexpr int kHangerSegments = 6;

// The barrow gate.
constexpr Vec3 kDefaultGate{-6.0f, 13.6f, 38.0f};
constexpr float kGateAhead_m = 1.35f;
// Bars stand 0.36 m apart. The rails' half width of 1.22 m carries them 0.14 m past the outermost
// bars, so widening the row means widening kRailHalf as well.
constexpr float kBarXs[] = {-1.08f, -0.72f, -0.36f, 0.0f, 0.36f, 0.72f, 1.08f};
constexpr float kBarHeight_m = 2.85f, kBarR0 = 0.038f, kBarR1 = 0.034f, kBarMaterial = 2.94f;
constexpr int kBarSegments = 6;
constexpr float kRailYs[] = {0.55f, 1.5f, 2.45f};
constexpr Vec3 kRailHalf{1.22f, 0.048f, 0.052f};
constexpr float kRailShade = 1.08f, kRailMaterial = 2.95f;

// The lantern.
constexpr float kCordFoot_m = 2.15f, kCordTop_m = 4.2f, kCordR0 = 0.045f, kCordR1 = 0.028f, kCordMaterial = 8.95f;
constexpr float kLanternUp_m = 1.15f, kLanternSway = 0.055f, kLanternSwayRate = 2.8f;
constexpr float kBodyHalf_m = 0.62f, kBodyR = 0.38f, kBodyMaterial = 8.94f;
constexpr int kBodySegments = 12;
// The top cap spans 0.31 to 0.79 m above the body's centre and the body ends at 0.62 m, so the
// narrower cap starts inside the body and stands 0.17 m out of it.
constexpr float kTopCapUp_m = 0.55f, kTopCapHalf_m = 0.24f, kTopCapR = 0.26f, kTopCapShade = 0.95f;
constexpr float kLowCapDown_m = -0.55f, kLowCapHalf_m = 0.22f, kLowCapR = 0.24f, kLowCapShade = 0.92f;
constexpr float kCapMaterial = 8.92f;
constexpr int kCapSegments = 10;
constexpr Vec3 kGlowAt{0.0f, 0.58f, -0.22f}, kGlowHalf{0.09f, 0.04f, 0.04f}, kGlowColour{0.32f, 0.98f, 0.72f};
constexpr float kGlowMaterial = 1.0f;

// Lights: position offset, radius, colour, intensity, softening, flicker
// phase and amount, shadow weight.
struct PropLight {
    // Added to the anchor in world axes, so a light does not follow any turn of its prop.
    Vec3 offset;
    float radius;
    Vec3 colour;
    float intensity, soft, phase, flicker, shadow;
};
// The fire is the only one of the three with a shadow weight above zero. The flicker phases differ
// from light to light.
constexpr PropLight kFireLight{{0.0f, 0.95f, 0.0f}, 18.0f, {1.0f, 0.6f, 0.22f}, 4.2f, 0.38f, 1.7f, 0.1f, 1.45f};
constexpr PropLight kGateLight{{0.0f, 1.8f, 1.0f}, 9.5f, {0.34f, 0.96f, 0.68f}, 2.2f, 0.35f, 2.1f, 0.05f, 0.0f};
constexpr PropLight kLanternLight{{0.0f, 1.35f, 0.0f}, 7.0f, {0.42f, 0.94f, 0.74f}, 1.6f, 0.42f, 3.1f, 0.06f, 0.0f};

// The one place that tests for a null light manager: the emitters pass theirs on unchecked, and
// their geometry is added either way.
void add_prop_light(LightManager* lights, const Vec3& anchor, const PropLight& l) {
    if (lights == nullptr) return;
    lights->add_light(point_light(anchor + l.offset, l.radius, l.colour, l.intensity, l.soft, l.phase, l.flicker,
                                  l.shadow));
}

// A capped tube of one radius or two in the frame.
void tube(MeshBatch& b, const Transform& f, const Vec3& a, const Vec3& c, float r0, float r1, const Vec3& colour,
          int segments, float material, bool capped = true) {
    b.add_local_tube(f, a, c, r0, r1, colour, segments, material, 0.0f, capped);
}

// Builds the camp around p, the fire's centre on the ground. Stones, logs, bedroll and tripod are
// there whether or not the fire burns; `lit` darkens the logs and adds embers, flames and light.
void emit_camp(MeshBatch& b, LightManager* lights, const Vec3& p, bool lit, float time) {
    // 1. Ring stones.
    for (int k = 0; k < kRingStones; ++k) {
        float s, c;
        sincos_f(kRingStep * static_cast<float>(k), s, c);
        // Stone k = 2 is at 90 degrees, so it lies at (0, 0.09, 0.62) from p. The same angle turns
        // the stone itself, and its variant is 301 + k, so no two stones of the ring share both.
        const Transform at{p + Vec3{kRingRadius_m * c, kRingStoneUp_m, kRingRadius_m * s},
                           Quat::from_axis_angle(kUp, kRingStep * static_cast<float>(k))};
        b.add_masonry_stone(procgen::MasonryStoneKind::Crag, at, kRingStoneHalf, kCampStone,
                            kRingStoneVariant + static_cast<uint32_t>(k), kRingStoneMoss, kRingStoneBand);
    }
    // 2. Logs, darkened while burning.
    const Transform at{p, Quat{}};
    const Vec3 log_colour = lit ? kDarkWood * kLitLogShade : kDarkWood;
    for (int k = 0; k < kLogs; ++k) {
        float s, c;
        sincos_f(kLogFirst + kLogStep * static_cast<float>(k), s, c);
        // Half the log's horizontal run. Subtracting it gives the low end at 0.08 m and adding it
        // the high end at 0.18 m, so the log leans and crosses the centre at 0.13 m.
        const Vec3 d{kLogHalf_m * c, 0.0f, kLogHalf_m * s};
        tube(b, at, Vec3{0.0f, kLogLowEnd_m, 0.0f} - d, d + Vec3{0.0f, kLogHighEnd_m, 0.0f}, kLogR0, kLogR1,
             log_colour, kLogSegments, kLogMaterial);
    }
    // 3. Bedroll and pillow.
    const Transform bedroll{p + kBedrollAt, Quat::from_axis_angle(kUp, kBedrollYaw)};
    b.add_box(bedroll, kBedrollHalf, kCanvas, false, kBedrollMaterial);
    b.add_child_box(bedroll, kPillowAt, kPillowHalf, kCanvas * kPillowShade, Quat{}, kPillowMaterial);
    // 4. Tripod.
    for (int k = 0; k < kTripodLegs; ++k) {
        float s, c;
        sincos_f(kTripodFirst + kTripodStep * static_cast<float>(k), s, c);
        // Each leg starts 0.72 m out on the ground and all end at the same point, 1.28 m above the
        // fire's centre.
        tube(b, at, Vec3{kTripodSpread_m * c, 0.0f, kTripodSpread_m * s}, {0.0f, kTripodTop_m, 0.0f}, kTripodR0,
             kTripodR1, kIron, kTripodSegments, kTripodMaterial);
    }
    // 5. Embers, flames and the fire's light.
    if (!lit) return;
    // Everything from here on belongs to a burning fire, and the flames are the only part of the
    // camp that uses time.
    b.add_ember_mound(p + kEmbersAt, kEmberRadius_m, kEmberHeight_m, kEmberColour, kEmberSegments);
    b.add_flame_cluster(p + kFlameAt, kFlameSize, time, kFlameSeed);
    add_prop_light(lights, p, kFireLight);
}

// Places the gate from barrow_gate_base() alone, so it does not move with the gong's anchor. The
// lift is applied at once, with no travel between shut and raised.
void emit_gate(MeshBatch& b, LightManager* lights, bool struck) {
    const Vec3 base = barrow_gate_base();
    // Bars and rails both hang on this one frame, so the lift moves the gate as a whole: once
    // struck, the bars span 2.45 to 5.30 m above the base instead of 0 to 2.85 m.
    const Transform gate{base + Vec3{0.0f, struck ? kGateLift_m : 0.0f, kGateAhead_m}, Quat{}};
    for (float x : kBarXs)
        tube(b, gate, {x, 0.0f, 0.0f}, {x, kBarHeight_m, 0.0f}, kBarR0, kBarR1, kIron, kBarSegments, kBarMaterial);
    for (float h : kRailYs)
        b.add_child_box(gate, {0.0f, h, 0.0f}, kRailHalf, kIron * kRailShade, Quat{}, kRailMaterial);
    // Anchored to the base, not to the lifted frame, so the light stays in the opening at 1.8 m,
    // 0.35 m behind the plane of the bars.
    if (struck) add_prop_light(lights, base, kGateLight);
}

// Builds the wooden frame and gong around q, the frame's foot, then the gate at its own place.
// Because the gate is emitted from here, it is drawn exactly when the gong is.
void emit_gong(MeshBatch& b, LightManager* lights, const Vec3& q, bool struck, float time) {
    const Transform at{q, Quat{}};
    // 1. Legs, the x signs matching at foot and top.
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            // Only the foot takes the z sign, so the two legs of a side lean together and meet at
            // one top. For sx = -1 and sz = 1 the leg runs from (-1.15, 0, 0.32) to (-0.92, 2.65,
            // 0).
            tube(b, at, {sx * kLegFoot.x, kLegFoot.y, sz * kLegFoot.z}, {sx * kLegTop.x, kLegTop.y, kLegTop.z},
                 kLegR0, kLegR1, kDarkWood, kFrameSegments, kLegMaterial);
        }
    }
    // 2. Beam.
    tube(b, at, {-kBeamHalf_m, kBeamUp_m, 0.0f}, {kBeamHalf_m, kBeamUp_m, 0.0f}, kBeamR, kBeamR,
         kDarkWood * kBeamShade, kFrameSegments, kBeamMaterial);
    // 3. The gong face-on, swinging while struck.
    const float theta = kPi / 2.0f + (struck ? kGongSwing * sin_f(kGongSwingRate * time) : 0.0f);
    // The disc is a short tube along local y, and a quarter turn about x lays that axis along z so
    // the flat face shows. The swing adds at most 0.14 rad, about 8 degrees, either way, turning
    // about the disc's own centre 1.38 m up.
    const Transform gong = at * Transform{{0.0f, kGongUp_m, 0.0f}, Quat::from_axis_angle(kAcross, theta)};
    tube(b, gong, {0.0f, -kDiscHalf_m, 0.0f}, {0.0f, kDiscHalf_m, 0.0f}, kDiscR, kDiscR, kBronze, kDiscSegments,
         kDiscMaterial);
    // Uses the disc's frame and so swings with it. Being 0.07 m in half thickness against 0.045 m,
    // the boss stands 0.025 m out of both faces.
    tube(b, gong, {0.0f, -kBossHalf_m, 0.0f}, {0.0f, kBossHalf_m, 0.0f}, kBossR, kBossR, kBronze * kBossShade,
         kBossSegments, kBossMaterial);
    // 4. Hangers.
    for (float sx : {-1.0f, 1.0f}) {
        // Fixed to the frame rather than the gong, so the hangers stay still while the disc
        // swings. Their feet at 1.95 m end inside the disc, whose rim is at about 2.07 m there
        // when it is at rest.
        tube(b, at, {sx * kHangerTop.x, kHangerTop.y, 0.0f}, {sx * kHangerFoot.x, kHangerFoot.y, 0.0f}, kHangerR,
             kHangerR, kIron, kHangerSegments, kHangerMaterial);
    }
    // 5-6. The barrow gate and, while it stands raised, its light.
    emit_gate(b, lights, struck);
}

// Builds the lantern over its foot v. The cord is fixed in the upright frame, while body, caps and
// glow all derive from the swaying frame l and move as one piece.
void emit_lantern(MeshBatch& b, LightManager* lights, const Vec3& v, float time) {
    // 1. Cord.
    tube(b, Transform{v, Quat{}}, {0.0f, kCordFoot_m, 0.0f}, {0.0f, kCordTop_m, 0.0f}, kCordR0, kCordR1, kPaper,
         kFrameSegments, kCordMaterial);
    // 2. Body, swaying about +z.
    const Transform l{v + Vec3{0.0f, kLanternUp_m, 0.0f},
                      Quat::from_axis_angle(kAlong, kLanternSway * sin_f(kLanternSwayRate * time))};
    // The last argument leaves both ends of the tube open; the caps below are open tubes too.
    tube(b, l, {0.0f, -kBodyHalf_m, 0.0f}, {0.0f, kBodyHalf_m, 0.0f}, kBodyR, kBodyR, kPaper, kBodySegments,
         kBodyMaterial, false);
    // 3. Caps.
    const Transform top = l * Transform{{0.0f, kTopCapUp_m, 0.0f}, Quat{}};
    tube(b, top, {0.0f, -kTopCapHalf_m, 0.0f}, {0.0f, kTopCapHalf_m, 0.0f}, kTopCapR, kTopCapR,
         kPaper * kTopCapShade, kCapSegments, kCapMaterial, false);
    const Transform low = l * Transform{{0.0f, kLowCapDown_m, 0.0f}, Quat{}};
    tube(b, low, {0.0f, -kLowCapHalf_m, 0.0f}, {0.0f, kLowCapHalf_m, 0.0f}, kLowCapR, kLowCapR,
         kPaper * kLowCapShade, kCapSegments, kCapMaterial, false);
    // 4. The unlit glow.
    b.add_box(l * Transform{kGlowAt, Quat{}}, kGlowHalf, kGlowColour, true, kGlowMaterial);
    // 5. Light.
    add_prop_light(lights, v, kLanternLight);
}

}  // namespace quest_props_detail

// Gives one position for the whole run of the program, so it may be called each frame at no cost
// beyond the first.
Vec3 barrow_gate_base() {
    using namespace quest_props_detail;
    // The lambda runs on the first call and its result is kept, so the quest package, biome and
    // seed are read once; a later change to them would not move the gate.
    static const Vec3 base = [] {
        const QuestIslandSpec& island = weavers_crag_quest_package().island;
        if (island.biome == IslandBiome::HomeFjord) return kDefaultGate;
        const float gz = island_biome_config(island.biome).trail_start_z;
        // The gate stands at x = 0 where the trail starts, and its height is sampled from the
        // island's terrain at that very spot so that its foot meets the ground.
        return Vec3{0.0f, sample_island_height(island.island_seed, island.biome, 0.0f, gz), gz};
    }();
    return base;
}

// Reads the flags, then hands each piece its anchor from the snapshot. The camp is settled first
// and on its own, since the gong and the lantern share the second anchor and exclude each other by
// arena.
void emit_quest_world_props(MeshBatch& batch, LightManager* lights, const WorldSnapshotMsg& snap, ArenaId arena,
                            float time) {
    using namespace quest_props_detail;
    const uint8_t f = quest_prop_flags(snap);
    if (f == 0) return;
    // Time drives the sines of the gong and lantern and the flames, so a NaN or infinite time
    // would spread into their vertices. Zero gives a still pose instead.
    const float t = std::isfinite(time) ? time : 0.0f;
    const bool island = arena == ArenaId::BiomeIsland;
    if ((f & kPropCampFire) != 0 && finite3(campfire_pos(snap)))
        emit_camp(batch, lights, campfire_pos(snap), (f & kPropFireLit) != 0, t);
    // Must come after the camp, which has its own anchor: a bad device position drops the gong,
    // gate or lantern but leaves the fire burning.
    if (!finite3(quest_device_pos(snap))) return;
    // On the island a lantern bit draws nothing, even without a gong. Elsewhere the lantern needs
    // its own bit set and the hidden bit clear, which the masked comparison tests in one go.
    if (island && (f & kPropGong) != 0) emit_gong(batch, lights, quest_device_pos(snap), (f & kPropGongStruck) != 0, t);
    else if (!island && (f & (kPropLantern | kPropLanternHidden)) == kPropLantern)
        emit_lantern(batch, lights, quest_device_pos(snap), t);
}

}  // namespace tw
