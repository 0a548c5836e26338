// The effect quads of blazing skulls, loose burning skulls and loot beacons.
#include "client/render/blazing_skull_thermal.h"
#include "client/render/fx_batch.h"

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/snapshot_extensions.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// The phase constants are compared with c.phase cut to 8 bits. Phases 11, 20 and 21 suppress the
// flame; phase 19 keeps it until kBurntOutAfter_s and then swaps it for embers.
constexpr uint8_t kPhaseShatteredFx = 11;
constexpr uint8_t kPhaseOilingSkull = 19;
constexpr uint8_t kPhaseDownedFx = 20;
constexpr uint8_t kPhaseReassemblingFx = 21;
constexpr float kBurntOutAfter_s = 0.72f;
constexpr uint16_t kSkullSeveredBit = 0x04;
constexpr float kNearFlame_m = 45.0f;
constexpr uint8_t kPropSkullKind = 1;

// Using floor rather than truncation keeps the result at or above zero for negative input too:
// frac(-0.25) is 0.75.
float frac(float v) { return v - std::floor(v); }

}  // namespace

// Returns a fixed count for the path taken: 0 when nothing is drawn, 4 for the ember path, 8 for a
// burning skull (four flames, two soot puffs, two sparks). A change to the number of quads in a
// path needs the same change in its return.
int FxBatch::emit_blazing_skull_vfx(const CombatantState& c, const SkeletonPose& pose, bool is_viewer,
                                    bool third_person, bool bow_sight_raised, const Vec3& camera, const Vec3& right,
                                    const Vec3& up, float time, uint8_t lineage, float body_scale) {
    // 1. The viewer's own skull would fill the screen.
    if (is_viewer && (!third_person || bow_sight_raised)) return 0;
    // The per-entity seed keeps neighbouring skulls from flickering in step. Unsigned arithmetic
    // lets large ids wrap harmlessly.
    const uint32_t s = static_cast<uint32_t>(c.entity_id) * 37u;
    const size_t kSkull = static_cast<size_t>(BoneId::Skull), kJaw = static_cast<size_t>(BoneId::Jaw);
    const bool jaw = pose.bone_visible[kJaw] != 0;
    const Transform& skull = pose.bones[kSkull];
    const Transform& jaw_t = pose.bones[kJaw];
    const uint8_t phase = static_cast<uint8_t>(c.phase);
    // 3. Burnt out: embers.
    if (phase == kPhaseOilingSkull && c.phase_timer >= kBurntOutAfter_s) {
        // This branch comes before the fuel test, so the embers still appear when blazing_skull_s
        // has reached 0. With the jaw hidden, its transform is not used and the point is taken
        // from head_point.
        const Vec3 centre = jaw ? jaw_t.transform_point({0.06f, 0.0f, -0.06f}) : pose.head_point - Vec3{0.0f, 0.08f, 0.0f};
        add_embers(centre, right, up, time * 2.2f, static_cast<int>(s + 16), 4, {1.45f, 0.92f, 0.28f}, 0.14f, 0.38f);
        return 4;
    }
    // 4. Burning only with fuel, standing, a skeleton, the skull on and shown.
    if (c.blazing_skull_s == 0 || phase == kPhaseShatteredFx || phase == kPhaseDownedFx || phase == kPhaseReassemblingFx)
        return 0;
    if (lineage_traits(lineage).flame_outlives_skull) return 0;
    if ((c.missing_bones & kSkullSeveredBit) != 0 || pose.bone_visible[kSkull] == 0) return 0;
    // 5-8. Anchors, scale, distance boost, lean.
    const Vec3 A = skull.transform_point({0.0f, 0.085f, 0.0f});
    // The fourth flame is rooted at the jaw so it follows an opening mouth; without a visible jaw
    // it falls back to a low point on the skull.
    const Vec3 B = jaw ? jaw_t.transform_point({0.0f, -0.01f, -0.02f}) : skull.transform_point({0.0f, -0.08f, -0.03f});
    // A scale of 0.1 or less counts as unset and becomes 1; other values are held to 0.6..2.5. So
    // 0 gives 1.0, while 0.3 gives 0.6.
    const float k = std::clamp(body_scale <= 0.1f ? 1.0f : body_scale, 0.6f, 2.5f);
    const float dist = length(A - camera);
    // Distant flames are enlarged so they stay readable: size is unchanged up to 45 m, then grows
    // 1.4 percent per metre. At 95 m the factor is 1.7, and it stops at 3.6 from about 231 m.
    const float D = dist <= kNearFlame_m ? 1.0f : std::clamp(1.0f + 0.014f * (dist - kNearFlame_m), 1.0f, 3.6f);
    const float F = k * 0.48f * D;
    const martial::BlazingSkullThermal T = martial::evaluate_blazing_skull_thermal(c.blazing_skull_s, c.vel, time, s + 11);
    const Vec3& L = T.lean;
    const float S = T.stretch;
    Vec3 H{right.x, 0.0f, right.z};
    // The quad's width axis is the camera's right vector flattened to the ground plane. When that
    // vector is almost vertical, the X axis replaces it, which avoids dividing by a length near
    // zero.
    H = H.x * H.x + H.z * H.z < 1e-4f ? Vec3{1, 0, 0} : H / length(H);
    // 9. Four flame quads.
    struct Flame {
        float w, l;
        Vec3 root;
        uint32_t seed_add;
        float quarter;
        float smoke;
    };
    // The two side flames are mirrored about the skull and turn with its rotation. The quarter
    // values space the four animations evenly around a cycle so they don't move together.
    const Flame flames[4] = {
        {1.08f, 1.92f, A - Vec3{0.0f, 0.015f * k, 0.0f}, 11, 0.0f, 1.0f},
        {0.86f, 1.32f, A + skull.rot.rotate({-0.082f * k, -0.03f * k, -0.01f * k}), 30, 0.5f * kPi, 0.52f},
        {0.86f, 1.32f, A + skull.rot.rotate({0.082f * k, -0.03f * k, -0.01f * k}), 49, kPi, 0.52f},
        {0.78f, 1.32f, B, 68, 1.5f * kPi, 0.52f},
    };
    for (const Flame& f : flames) {
        const float Q = F * f.w * f.l * S;
        // With lean and up aligned, the half length is 0.5 Q while the centre sits 0.4 Q above the
        // root, so the quad's base dips 0.1 Q below the root and hides the seam with the bone.
        const Vec3 long_half = (L * 0.76f + up * 0.24f) * (0.5f * Q);
        // Flame quads pass this phase and the smoke amount in the argument that the other quads
        // use for RGB. The fmod keeps the phase below 64.
        const float seed_phase = std::fmod(1.73f * static_cast<float>(s + f.seed_add) + 0.2f * (1.25f * time + f.quarter), 64.0f);
        add_quad_uv_range(f.root + L * (0.4f * Q), H * (F * f.w * 0.44f), long_half, kFxFlameU0, kFxFlameU1,
                          {seed_phase, f.smoke, 0.0f}, 0.96f);
    }
    // 10. Two soot puffs.
    const float f1 = frac(0.65f * time + 0.23f * static_cast<float>(s + 11));
    // The puffs run at 0.65 and 0.83 cycles per second, so they drift in and out of step. Each
    // fraction is a puff's age from 0 to 1.
    const float f2 = frac(0.83f * time + 0.23f * static_cast<float>(s + 40));
    for (const auto& [f, wob] : {std::pair{f1, std::sin(2.5f * time)}, std::pair{f2, std::sin(2.5f * time + 2.1f)}}) {
        const float w = k * wob * (0.14f * f + 0.06f);
        const float rise = D * k * (0.92f * f + 0.36f) * S;
        const float half = D * k * (0.2f * f + 0.12f);
        // The sine fades opacity to zero at both ends of the age, which hides the jump back to the
        // start when the fraction wraps; it peaks at 0.48 halfway.
        add_quad_uv_range(A + L * rise + Vec3{w, 0.0f, -0.5f * w}, right * half, up * half, kFxSpriteU0, kFxSpriteU1,
                          {0.065f, 0.058f, 0.052f}, 0.48f * std::sin(kPi * f));
    }
    // 11. Two spark streaks.
    const float e0 = 11.0f * static_cast<float>(s + 11);
    // Each row holds a spark's age and its angle around the skull. Both come from the seed, and
    // the offset of 17 separates the second spark from the first.
    const float sparks[2][2] = {{frac(0.88f * time + 0.31f * e0), 2.8f * time + 2.39996f * e0},
                                {frac(1.12f * time + 0.31f * (e0 + 17.0f)), 2.8f * time + 2.39996f * (e0 + 17.0f)}};
    for (const auto& sp : sparks) {
        const float f = sp[0], angle = sp[1];
        const float ring = k * (0.17f * f + 0.055f);
        const float rise = k * (0.96f * f + 0.14f) * S;
        const Vec3 centre = A + L * rise + Vec3{std::cos(angle) * ring, 0.0f, std::sin(angle) * ring};
        add_quad_uv_range(centre, right * (0.017f * k * D), normalize_or_zero(L * 0.7f + up * 0.3f) * (0.054f * k * D * S),
                          kFxStreakU0, kFxStreakU1, {3.4f, 1.48f, 0.32f}, 0.9f * std::sin(kPi * f));
    }
    return 8;
}

void FxBatch::emit_severed_blazing_skull_vfx(const LoosePropNet& prop, const Vec3& right, const Vec3& up, float time) {
    if (prop.kind != kPropSkullKind || (prop.flags & 0x01) == 0) return;
    // The product is formed unsigned so that large ids wrap instead of overflowing a signed int.
    const int s = static_cast<int>(static_cast<uint32_t>(prop.id) * 43u);
    add_blackbody_fire_plume(prop.pos + Vec3{0.0f, 0.05f, 0.0f}, right, up, 0.48f, time, s + 7, 0.0f, true);
    add_embers(prop.pos + Vec3{0.0f, 0.08f, 0.0f}, right, up, time, s + 20, 3, {1.35f, 0.62f, 0.16f}, 0.22f, 0.85f);
}

void emit_corpse_loot_beacons(FxBatch& fx, const std::vector<LootCorpseSummaryNet>& corpses, const Vec3& right,
                              const Vec3& up, float time) {
    for (const LootCorpseSummaryNet& c : corpses) {
        if ((c.loot_flags & 0x01) == 0) continue;
        Vec3 colour{0.92f, 0.76f, 0.34f};
        int embers = 4;
        float height = 1.25f;
        // Bit 0x02 is tested first, so a corpse with both 0x02 and 0x08 gets the green, taller
        // beacon with six embers. Bit 0x08 alone changes only the colour.
        if ((c.loot_flags & 0x02) != 0) colour = {0.34f, 0.96f, 0.66f}, embers = 6, height = 1.55f;
        else if ((c.loot_flags & 0x08) != 0) colour = {1.0f, 0.8f, 0.24f};
        fx.add_embers(c.position + Vec3{0.0f, 0.14f, 0.0f}, right, up, time, static_cast<int>(c.container_id * 37u + 11u),
                      embers, colour, 0.3f, height);
        // The glow's half size swings between 0.20 and 0.28 about every two seconds, with the
        // container id shifting the phase so that beacons don't pulse in unison.
        const float half = 0.24f + 0.04f * std::sin(3.1f * time + static_cast<float>(c.container_id));
        fx.add_quad_uv_range(c.position + Vec3{0.0f, 0.24f, 0.0f}, right * half, up * half, kFxSpriteU0, kFxSpriteU1, colour,
                             0.2f);
    }
}

}  // namespace tw
