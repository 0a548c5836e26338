/*
 * Builds body descriptions for swimmers and soft-bodied animals from a few size parameters. Each
 * maker starts from a default description, raises small sizes to a floor, derives mass and volume,
 * sets the body wave and then lays out the bones. A bone's parent has a lower index than the bone
 * itself, so a walk in index order meets parents first. Bone counts, wave ranges and limb indices
 * must be changed together.
 */
#include <algorithm>

#include "client/motion/morphology_presets.h"
#include "client/motion/preset_builders.h"
#include "shared/base/float_math.h"

namespace motion {

using namespace detail;

namespace {

struct WaveShape {
    float a0, a1, a2, wave_length;
};
// The travelling-wave envelope per swimmer wave kind.
constexpr WaveShape kEelWave{0.04f, 0.01f, 0.06f, 0.62f};
constexpr WaveShape kFishWave{0.005f, -0.025f, 0.13f, 0.92f};
constexpr WaveShape kTunaWave{0.002f, -0.01f, 0.11f, 1.12f};

// The range from first over count poses must stay inside pose_count; the makers here pass 0 and
// 10, or 2 and 8, for ten-bone bodies.
void set_wave(MorphologyDesc& d, BodyWaveKind kind, uint8_t first, uint8_t count, float a0, float a1, float a2,
              float wave_length, bool dorsoventral) {
    d.body_wave = kind;
    d.wave_first_pose = first;
    d.wave_segment_count = count;
    d.wave_amplitude[0] = a0;
    d.wave_amplitude[1] = a1;
    d.wave_amplitude[2] = a2;
    d.wave_length = wave_length;
    d.wave_dorsoventral = dorsoventral ? 1 : 0;
}

void set_pose_indices(MorphologyDesc& d, uint8_t pelvis, uint8_t chest, uint8_t head, uint8_t jaw) {
    d.pelvis_pose = pelvis;
    d.chest_pose = chest;
    d.head_pose = head;
    d.jaw_pose = jaw;
}

}  // namespace

MorphologyDesc make_aquatic_morphology(BodyWaveKind wave_kind, float length, bool dorsoventral) {
    const float c = std::max(length, 0.15f);
    MorphologyDesc d;
    // Fish is the fallback: a kind other than Eel or Tuna, even Hydrostatic, yields the fish
    // shape, plan and kind together.
    WaveShape shape = kFishWave;
    BodyWaveKind kind = BodyWaveKind::Fish;
    d.body_plan = kBodyPlanAquaticFish;
    if (wave_kind == BodyWaveKind::Eel) {
        shape = kEelWave;
        kind = BodyWaveKind::Eel;
        d.body_plan = kBodyPlanAquaticEel;
    } else if (wave_kind == BodyWaveKind::Tuna) {
        shape = kTunaWave;
        kind = BodyWaveKind::Tuna;
        d.body_plan = kBodyPlanAquaticTuna;
    }
    d.pose_count = 10;
    d.limb_count = 0;
    d.appendage_count = 0;
    d.gait_count = 1;
    // Bone 0 serves as both pelvis and head.
    set_pose_indices(d, 0, 1, 0, 3);
    // Works from the unclamped length with its own floor, which takes over below 0.333 m: a length
    // of 0.2 gives 0.1, not 0.06.
    d.leg_length = std::max(0.3f * length, 0.1f);
    d.body_length = c;
    // Mass grows with the square of the length, and the ten bones of 0.4 c c each add up to it. A
    // 1 m body has 4 kg and a volume of 0.0039.
    d.body_mass = 4.0f * c * c;
    d.hip_height = 0.12f;
    d.body_volume = d.body_mass / 1025.0f;
    d.limb_mask = 0;
    d.swimmer = 1;
    set_wave(d, kind, 0, 10, shape.a0, shape.a1, shape.a2, shape.wave_length, dorsoventral);
    // A single chain in which each bone hangs from the one before. The radius shrinks from 0.08 to
    // 0.0368 at the last bone and does not scale with the length.
    for (int k = 0; k < 10; ++k)
        set_bone(d, k, k == 0 ? kNoBone : static_cast<uint8_t>(k - 1), k == 0 ? vec3(0, 0, 0) : vec3(0, 0, -c / 10.0f),
                 c / 10.0f, 0.4f * c * c, 0.08f * (1.0f - 0.06f * static_cast<float>(k)), 0.015f);
    return d;
}

MorphologyDesc make_hydrostat_morphology(uint8_t bone_count, float length) {
    // At least 3 bones and at most 32, the most a pose output holds.
    const int n = std::clamp<int>(bone_count, 3, 32);
    const float nf = static_cast<float>(n);
    const float h = std::max(length, 0.2f);
    MorphologyDesc d;
    d.body_plan = kBodyPlanHydrostat;
    d.pose_count = static_cast<uint8_t>(n);
    d.limb_count = 0;
    d.appendage_count = 0;
    d.gait_count = 1;
    d.leg_length = 0.5f * length;  // the unclamped length
    d.body_length = h;
    // Fixed whatever the length or bone count; the bones share it equally.
    d.body_mass = 12.0f;
    d.hip_height = 0.2f;
    d.body_volume = 12.0f / 1030.0f;
    d.swimmer = 0;
    set_wave(d, BodyWaveKind::Hydrostatic, 0, static_cast<uint8_t>(n), 0.02f, 0.04f, 0.08f, 0.75f, false);
    for (int k = 0; k < n; ++k)
        set_bone(d, k, k == 0 ? kNoBone : static_cast<uint8_t>(k - 1), k == 0 ? vec3(0, 0, 0) : vec3(0, h / nf, 0),
                 h / nf, 12.0f / nf, 0.12f * (1.0f - 0.72f * static_cast<float>(k) / nf), 0.02f);
    return d;
}

MorphologyDesc make_cephalopod_preset(uint8_t n, float scale, float mass) {
    const float g = std::max(scale, 0.2f);
    const float h = std::max(mass, 0.25f);
    // 18 poses are two body bones plus two for each of eight arms. Larger n adds up to four more:
    // 11 gives 19, 13 gives 21, and 14 or above gives 22.
    const int pose_count = n < 11 ? 18 : (n < 14 ? n + 8 : 22);
    MorphologyDesc d;
    d.body_plan = kBodyPlanCephalopod;
    d.pose_count = static_cast<uint8_t>(pose_count);
    d.limb_count = 8;
    d.appendage_count = 1;
    d.gait_count = 2;
    // Pelvis and chest share bone 0, head and jaw share bone 1.
    set_pose_indices(d, 0, 0, 1, 1);
    d.leg_length = 0.48f * g;
    d.body_length = 0.85f * g;
    d.body_mass = h;
    d.hip_height = 0.1632f * g;
    d.body_volume = h / 1028.0f;
    d.limb_mask = 0xFF;
    d.swimmer = 0;
    set_wave(d, BodyWaveKind::Hydrostatic, 0, static_cast<uint8_t>(pose_count), 0.02f, 0.05f, 0.09f, 0.78f, true);
    set_bone(d, 0, kNoBone, vec3(0, 0.3032f * g, -0.08f * g), 0.32f * g, 0.36f * h, 0.16f * g, 0.03f);
    set_bone(d, 1, 0, vec3(0, -0.08f * g, 0.08f * g), 0.16f * g, 0.12f * h, 0.1f * g, 0.015f);
    // Arm i owns bones 2 + 2i and 3 + 2i, so arm 3 uses 8 and 9 and the last arm ends at 17.
    for (int i = 0; i < 8; ++i) {
        const float theta = static_cast<float>(i) * 0.785398163f + 0.392699f;  // 45 deg apart, first at 22.5 deg
        const float ci = tw::cos_f(theta);
        const float si = tw::sin_f(theta);
        const uint8_t upper = static_cast<uint8_t>(2 + 2 * i);
        set_bone(d, upper, 1, vec3(0.1f * g * ci, 0, 0.1f * g * si), 0.24f * g, 0.04f * h, 0.04f * g, 0.008f);
        set_bone(d, upper + 1, upper, vec3(0.24f * g * ci, -0.02f, 0.24f * g * si), 0.2592f * g, 0.025f * h,
                 0.024f * g, 0.005f);
        // The two segment lengths repeat those of the bones above and must change with them.
        // Anchor and rest foot lie 0.34 g apart while the arm reaches 0.4992 g, so it rests bent.
        set_limb(d, i, {kLimbTentacleArm, kFootPoint, upper, static_cast<uint8_t>(upper + 1),
                        vec3(0.1f * g * ci, 0, 0.1f * g * si), vec3(0.44f * g * ci, 0, 0.44f * g * si),
                        vec3(0.35f * ci, 1, 0.35f * si), 0.24f * g, 0.2592f * g, 0.04f, 0.0f, 32.0f * h, 1});
    }
    // The extra bones continue from bone 17, the tip of the last arm, in 0.06 steps that do not
    // scale with g.
    for (int k = 18; k < pose_count; ++k)
        set_bone(d, k, static_cast<uint8_t>(k - 1), vec3(0, -0.06f, 0), 0.06f, 0.005f * h, 0.015f, 0.002f);
    set_appendage(d, 0, 0, 6, vec3(0, 0.1f * g, -0.1f * g), 0.22f * g, 0.15f * h, 0.45f, 0.36f);
    // The first gait spaces the arms an eighth of a cycle apart; the second sets even and odd arms
    // half a cycle apart, so neighbours alternate.
    set_gait(d, 0, {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}, 0.74f, 0.0f, 0.05f);
    set_gait(d, 1, {0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f}, 0.35f, 0.45f, 0.12f);
    return d;
}

MorphologyDesc make_medusa_bell_preset(float scale, uint8_t tentacle_bone_count) {
    const float s = std::max(scale, 0.1f);
    const int n = std::clamp<int>(tentacle_bone_count, 3, 16);
    const float nf = static_cast<float>(n);
    // The floor of 0.08 takes over below a scale of about 0.35. Volume follows from the floored
    // mass, so the density stays the same at small sizes.
    const float m = std::max(1.8f * s * s * s, 0.08f);
    MorphologyDesc d;
    d.body_plan = kBodyPlanMedusa;
    d.pose_count = static_cast<uint8_t>(n + 2);
    d.limb_count = 0;
    d.appendage_count = 1;
    d.gait_count = 1;
    set_pose_indices(d, 0, 1, 0, 1);
    d.leg_length = 0.65f * s;
    d.body_length = 2.1f * s;
    d.body_mass = m;
    d.hip_height = 0.5f * s;
    d.body_volume = m / 1025.0f;
    d.limb_mask = 0;
    d.swimmer = 1;
    set_wave(d, BodyWaveKind::Hydrostatic, 0, static_cast<uint8_t>(n + 2), 0.04f, 0.06f, 0.12f, 0.85f, true);
    set_bone(d, 0, kNoBone, vec3(0, 0, 0), 0.38f * s, 0.42f * m, 0.48f * s, 0.65f * s * s);
    set_bone(d, 1, 0, vec3(0, -0.24f * s, 0), 0.22f * s, 0.26f * m, 0.5f * s, 0.45f * s * s);
    // The tentacle is 1.5 s long whatever its bone count, and its bones share 0.32 of the mass;
    // with 0.42 and 0.26 for the two bell bones that makes 1. With 6 bones the taper runs from 1
    // to 0.375.
    for (int k = 0; k < n; ++k) {
        const float taper = 1.0f - 0.75f * static_cast<float>(k) / nf;
        set_bone(d, 2 + k, static_cast<uint8_t>(1 + k), vec3(0, -1.5f * s / nf, 0), 1.5f * s / nf, 0.32f * m / nf,
                 0.1f * s * taper, 0.006f * taper);
    }
    set_appendage(d, 0, 1, 6, vec3(0, -0.15f * s, 0), 0.9f * s, 0.18f * m, 0.55f, 0.52f);
    return d;
}

MorphologyDesc make_syngnathid_hover_preset(float scale) {
    const float s = std::max(scale, 0.08f);
    const float m = std::max(11.2f * s * s * s, 0.04f);
    MorphologyDesc d;
    d.body_plan = kBodyPlanSyngnathid;
    d.pose_count = 10;
    d.limb_count = 0;
    d.appendage_count = 1;
    d.gait_count = 1;
    // The chain starts at the head, so chest and pelvis are its descendants, bones 1 and 2.
    set_pose_indices(d, 2, 1, 0, 0);
    d.leg_length = 0.35f * s;
    d.body_length = s;
    d.body_mass = m;
    d.hip_height = 0.45f * s;
    d.body_volume = m / 1025.0f;
    d.limb_mask = 0;
    d.swimmer = 1;
    d.head_stabilise = 1;
    // The wave covers bones 2 to 9 and leaves head and chest out of it.
    set_wave(d, BodyWaveKind::Fish, 2, 8, 0.004f, 0.018f, 0.075f, 0.68f, true);
    for (int k = 0; k < 10; ++k) {
        Vec3 offset = vec3(0, 0, 0);
        float radius = 0.08f * s;
        // Bones 1 to 3 form a thicker trunk set to one side in z. From bone 4 the offsets bend the
        // other way, growing from 0.0107 s to 0.024 s, while the radius falls from 0.0544 s to
        // 0.0224 s.
        if (k >= 1 && k <= 3) {
            offset = vec3(0, -0.1f * s, -0.018f * s);
            radius = 0.11f * s;
        } else if (k >= 4) {
            offset = vec3(0, -0.1f * s, 0.024f * s * static_cast<float>(k) / 9.0f);
            radius = s * (0.08f - 0.0064f * static_cast<float>(k));
        }
        set_bone(d, k, k == 0 ? kNoBone : static_cast<uint8_t>(k - 1), offset, s / 10.0f, 0.1f * m, radius, 0.004f);
    }
    set_appendage(d, 0, 4, 7, vec3(0, -0.1f * s, 0), 0.38f * s, 0.2f * m, 0.48f, 0.6f);
    return d;
}

}  // namespace motion
