/*
 * Builds complete body descriptions for walking creatures: a table of bones, the limbs that point
 * into it, and the gaits that time those limbs. Each builder fills a fresh descriptor and returns
 * it by value, except the avian one, which reshapes a biped. Limb entries refer to bones by index
 * and repeat their lengths, so the bone numbering, the limb table and the pose count have to
 * change together. Limb order matters as well, because gait offsets are listed by limb index.
 */
#include <algorithm>

#include "client/motion/morphology_presets.h"
#include "client/motion/preset_builders.h"

namespace motion {

using namespace detail;


// The bones' mass fractions add up to 1, so raising one means lowering another. Upper and lower
// leg, 0.43 and 0.42, make up the leg length of 0.85; the hip sits lower, at 0.77, which leaves
// the knees slightly bent at rest.
MorphologyDesc make_biped_morphology(float m, bool digitigrade) {
    MorphologyDesc d;
    d.body_plan = kBodyPlanBiped;
    d.pose_count = 12;
    d.limb_count = 4;
    d.appendage_count = 2;
    d.gait_count = 2;
    d.pelvis_pose = 0;
    d.chest_pose = 1;
    d.head_pose = 2;
    d.jaw_pose = 3;
    d.leg_length = 0.85f;
    d.body_length = 1.72f;
    d.body_mass = std::max(m, 1.0f);
    d.hip_height = 0.77f;
    // Mass over a density of 980, a little lighter than fresh water.
    d.body_volume = d.body_mass / 980.0f;
    d.limb_mask = 0x0F;
    set_bone(d, 0, kNoBone, vec3(0, 0.77f, 0), 0.18f, 0.18f * m, 0.11f, 0.04f);
    set_bone(d, 1, 0, vec3(0, 0.28f, 0), 0.42f, 0.32f * m, 0.13f, 0.08f);
    set_bone(d, 2, 1, vec3(0, 0.36f, 0), 0.22f, 0.08f * m, 0.09f, 0.02f);
    set_bone(d, 3, 2, vec3(0, -0.07f, 0.05f), 0.08f, 0.01f * m, 0.04f, 0.005f);
    set_bone(d, 4, 1, vec3(-0.21f, 0.24f, 0), 0.3f, 0.05f * m, 0.045f, 0.015f);
    // A lower bone's offset equals the upper bone's length, so the joint sits at the upper bone's
    // end; keep the two numbers equal.
    set_bone(d, 5, 4, vec3(0, -0.3f, 0), 0.28f, 0.04f * m, 0.04f, 0.012f);
    set_bone(d, 6, 1, vec3(0.21f, 0.24f, 0), 0.3f, 0.05f * m, 0.045f, 0.015f);
    set_bone(d, 7, 6, vec3(0, -0.3f, 0), 0.28f, 0.04f * m, 0.04f, 0.012f);
    set_bone(d, 8, 0, vec3(-0.11f, -0.03f, 0), 0.43f, 0.07f * m, 0.06f, 0.025f);
    set_bone(d, 9, 8, vec3(0, -0.43f, 0), 0.42f, 0.045f * m, 0.05f, 0.02f);
    set_bone(d, 10, 0, vec3(0.11f, -0.03f, 0), 0.43f, 0.07f * m, 0.06f, 0.025f);
    set_bone(d, 11, 10, vec3(0, -0.43f, 0), 0.42f, 0.045f * m, 0.05f, 0.02f);
    const uint8_t foot = digitigrade ? kFootDigitigrade : kFootPlantigrade;
    // The left leg must be limb 0 and the right leg limb 1, because the leg stage picks the clip's
    // left or right foot by that index. The final 1 marks a supporting limb; the arms end in 0 and
    // the leg stage skips them.
    set_limb(d, 0, {kLimbLeg, foot, 8, 9, vec3(-0.11f, 0, 0), vec3(-0.115f, 0, 0), vec3(-0.06f, 0.22f, -1),
                    0.43f, 0.42f, 0.25f, 0.07f, 0.0f, 1});
    set_limb(d, 1, {kLimbLeg, foot, 10, 11, vec3(0.11f, 0, 0), vec3(0.115f, 0, 0), vec3(0.06f, 0.22f, -1),
                    0.43f, 0.42f, 0.25f, 0.07f, 0.0f, 1});
    set_limb(d, 2, {kLimbArm, kFootHand, 4, 5, vec3(-0.21f, 0.46f, 0), vec3(-0.25f, -0.1f, -0.05f),
                    vec3(-0.2f, -0.15f, 1), 0.3f, 0.28f, 0.12f, 0.0f, 0.0f, 0});
    set_limb(d, 3, {kLimbArm, kFootHand, 6, 7, vec3(0.21f, 0.46f, 0), vec3(0.25f, -0.1f, -0.05f),
                    vec3(0.2f, -0.15f, 1), 0.3f, 0.28f, 0.12f, 0.0f, 0.0f, 0});
    set_appendage(d, 0, 0, 3, vec3(-0.16f, -0.02f, -0.04f), 0.38f, 1.25f, 0.22f, 0.38f);
    set_appendage(d, 1, 2, 5, vec3(0, -0.06f, 0.04f), 0.08f, 0.18f, 0.35f, 0.28f);
    // Each arm swings with the opposite leg.
    set_gait(d, 0, {0, 0.5f, 0.5f, 0, 0, 0, 0, 0}, 0.62f, 0.0f, 0.02f);
    // With the legs half a cycle apart, a duty of 0.38 leaves 0.12 of the cycle after each step
    // with no foot down. The first gait's 0.62 makes the steps overlap by the same amount.
    set_gait(d, 1, {0, 0.5f, 0.5f, 0, 0, 0, 0, 0}, 0.38f, 0.5f, 0.06f);
    return d;
}

MorphologyDesc make_avian_morphology(float m, float w) {
    // Start from the digitigrade biped, then override. What is not assigned below, such as the
    // bone table and the minimum body mass of 1, stays as the biped set it.
    MorphologyDesc d = make_biped_morphology(m, true);
    d.body_plan = kBodyPlanAvian;
    d.leg_length = 0.16f;
    d.body_length = 0.44f;
    d.hip_height = 0.15f;
    d.head_stabilise = 1;
    d.wing_span = w;
    // Area grows with the square of the span, which fixes the aspect ratio at 1 / 0.16 = 6.25. A
    // span of 1.2 gives 0.23.
    d.wing_area = 0.16f * w * w;
    d.flight_tuning = 8.5f;
    for (int i = 0; i < 2; ++i) {
        d.limbs[i].upper_length = 0.08f;
        d.limbs[i].lower_length = 0.09f;
        d.limbs[i].foot_length = 0.06f;
    }
    // The arms become wings in place: they keep their bones 4 to 7 and stay non-supporting.
    d.limbs[2].kind = kLimbWing;
    d.limbs[3].kind = kLimbWing;
    set_gait(d, 0, {0, 0.5f, 0, 0, 0, 0, 0, 0}, 0.6f, 0.0f, 0.0f);
    set_gait(d, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0.48f, 0.4f, 0.0f);  // both feet together: hopping
    return d;
}

MorphologyDesc make_quadruped_morphology(float scale, float mass) {
    // The scale is the leg length itself. Both inputs have floors, so zero or negative arguments
    // still give a body of positive size and mass.
    const float s = std::max(scale, 0.05f);
    const float m = std::max(mass, 0.1f);
    MorphologyDesc d;
    d.body_plan = kBodyPlanQuadruped;
    d.pose_count = 12;
    d.limb_count = 4;
    d.appendage_count = 1;
    d.gait_count = 3;
    d.leg_length = s;
    d.body_length = 1.85f * s;
    d.body_mass = m;
    d.hip_height = 0.92f * s;
    d.body_volume = m / 990.0f;
    d.limb_mask = 0x0F;
    d.body_wave = BodyWaveKind::GaitSway;
    d.wave_first_pose = 0;
    d.wave_segment_count = 2;
    d.wave_amplitude[0] = 0.0f;
    d.wave_amplitude[1] = 0.04f;
    d.wave_amplitude[2] = 0.08f;
    d.wave_length = 1.0f;
    d.wave_dorsoventral = 1;
    const float trunk = 0.777f * s;  // 0.42 x body length
    // The root lies half a trunk length behind the origin and the chest one trunk length ahead of
    // it, so the two joints are centred on the origin, at -0.3885 and +0.3885 times the scale.
    set_bone(d, 0, kNoBone, vec3(0, 0.92f * s, -0.3885f * s), trunk, 0.35f * m, 0.12f, 0.05f);
    set_bone(d, 1, 0, vec3(0, 0.02f, trunk), trunk, 0.35f * m, 0.13f, 0.06f);
    set_bone(d, 2, 1, vec3(0, 0.12f, 0.4662f * s), 0.22f, 0.1f * m, 0.08f, 0.02f);
    set_bone(d, 3, 2, vec3(0, -0.05f, 0.06f), 0.1f, 0.02f * m, 0.04f, 0.01f);
    const Vec3 anchors[4] = {vec3(-0.18f * s, 0, trunk), vec3(0.18f * s, 0, trunk), vec3(-0.18f * s, 0, -trunk),
                             vec3(0.18f * s, 0, -trunk)};
    for (int i = 0; i < 4; ++i) {
        // Each leg takes two consecutive bones from 4 on: 4 and 5, 6 and 7, 8 and 9, 10 and 11.
        // That fills the pose count of 12 exactly.
        const uint8_t upper = static_cast<uint8_t>(4 + 2 * i);
        set_bone(d, upper, i < 2 ? 1 : 0, anchors[i], 0.51f * s, 0.03f * m, 0.04f, 0.01f);
        set_bone(d, upper + 1, upper, vec3(0, -0.51f * s, 0), 0.49f * s, 0.015f * m, 0.03f, 0.01f);
        // The first two legs hang from the chest and bend towards -z, the other two hang from the
        // pelvis and bend towards +z.
        set_limb(d, i, {kLimbLeg, kFootDigitigrade, upper, static_cast<uint8_t>(upper + 1), anchors[i], anchors[i],
                        vec3(0, 0, i < 2 ? -1.0f : 1.0f), 0.51f * s, 0.49f * s, 0.1f, 0.02f, 0.0f, 1});
    }
    // The four feet land a quarter of a cycle apart, in the limb order 0, 3, 1, 2 of rising
    // offset.
    set_gait(d, 0, {0, 0.5f, 0.75f, 0.25f, 0, 0, 0, 0}, 0.66f, 0.0f, 0.02f);
    // Diagonal pairs move together: limbs 0 and 3 against limbs 1 and 2.
    set_gait(d, 1, {0, 0.5f, 0.5f, 0, 0, 0, 0, 0}, 0.48f, 0.45f, 0.05f);
    set_gait(d, 2, {0, 0.12f, 0.52f, 0.64f, 0, 0, 0, 0}, 0.34f, 2.2f, 0.22f);
    return d;
}

// Body mass is fixed at 6.5 whatever the scale. `c` becomes each leg's load limit: shared over
// eight supports the weight is 6.5 * 9.81 / 8, about 7.97, so a smaller value stops the legs from
// planting on a ceiling.
MorphologyDesc make_arachnid_morphology(float s, float c) {
    const float L = std::max(0.55f * s, 0.05f);
    const float B = std::max(0.45f * s, 0.08f);
    MorphologyDesc d;
    d.body_plan = kBodyPlanArachnid;
    d.pose_count = 18;
    d.limb_count = 8;
    d.appendage_count = 0;
    d.gait_count = 2;
    d.pelvis_pose = 0;
    d.chest_pose = 0;  // chest and head on the pelvis: no separate chest, head or jaw
    d.head_pose = 0;
    d.jaw_pose = 3;
    d.leg_length = L;
    d.body_length = B;
    d.body_mass = 6.5f;
    d.hip_height = 0.42f * L;
    d.body_volume = 6.5f / 1050.0f;
    d.limb_mask = 0xFF;
    // Bone masses are absolute here: 2.925 + 2.275 + 8 * (0.0975 + 0.065) = 6.5, matching the body
    // mass.
    set_bone(d, 0, kNoBone, vec3(0, 0.42f * L, 0), 0.16f, 2.925f, 0.09f, 0.02f);
    set_bone(d, 1, 0, vec3(0, 0.02f, -0.18f), 0.22f, 2.275f, 0.11f, 0.03f);
    // Attachment and foot rows along the body, indexed by i % 4. Legs 0 to 3 are on the -x side
    // and 4 to 7 mirror them on +x.
    const float za[4] = {0.4f * B, B / 7.0f, -B / 7.0f, -0.4f * B};
    const float zr[4] = {0.119f * s, 0.0425f * s, -0.0425f * s, -0.119f * s};
    for (int i = 0; i < 8; ++i) {
        const float side = i < 4 ? -1.0f : 1.0f;
        const Vec3 anchor = vec3(side * 0.09f, 0, za[i % 4]);
        const uint8_t upper = static_cast<uint8_t>(2 + 2 * i);
        set_bone(d, upper, 0, anchor, 0.52f * L, 0.0975f, 0.02f, 0.005f);
        // The leg runs out sideways from the body, so the knee offset lies along x. The upward
        // pole in the limb entry arches the knee above the body.
        set_bone(d, upper + 1, upper, vec3(side * 0.52f * L, 0, 0), 0.58f * L, 0.065f, 0.015f, 0.004f);
        set_limb(d, i, {kLimbLeg, kFootPoint, upper, static_cast<uint8_t>(upper + 1), anchor,
                        vec3(side * 0.48f * s, 0, zr[i % 4]), vec3(0, 1, 0), 0.52f * L, 0.58f * L, 0.03f, 0.0f, c,
                        1});
    }
    set_gait(d, 0, {0, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 0, 0.25f}, 0.72f, 0.0f, 0.0f);
    // Two alternating sets of four: limbs 0, 2, 5 and 7 against 1, 3, 4 and 6, so neighbours on a
    // side never step together.
    set_gait(d, 1, {0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0}, 0.54f, 0.25f, 0.0f);
    return d;
}

MorphologyDesc make_decapod_walker_preset(float scale, float mass, bool short_body) {
    const float f = std::max(scale, 0.1f);
    const float m = std::max(mass, 0.15f);
    const float L = std::max(0.52f * f, 0.05f);
    // Body length drives the spacing of the leg rows as well as the jaw and arm positions. At
    // scale 1 the outer feet rest at z of 0.17 either way for the short body and 0.3375 for the
    // long one.
    const float B = f * (short_body ? 0.68f : 1.35f);
    MorphologyDesc d;
    d.body_plan = kBodyPlanDecapod;
    d.pose_count = 18;
    d.limb_count = 8;
    d.appendage_count = 2;
    d.gait_count = 2;
    d.pelvis_pose = 0;
    d.chest_pose = 0;
    d.head_pose = 0;
    d.jaw_pose = 1;
    d.leg_length = L;
    d.body_length = B;
    d.body_mass = m;
    d.hip_height = 0.36f * L;
    d.body_volume = m / 1085.0f;
    d.limb_mask = 0xFF;
    set_bone(d, 0, kNoBone, vec3(0, 0.36f * L, 0), 0.55f * f, 0.46f * m, 0.24f * f, 0.025f);
    set_bone(d, 1, 0, vec3(0, -0.015f, -0.45f * B), 0.45f * B, 0.18f * m, 0.14f * f, 0.015f);
    set_bone(d, 2, 0, vec3(-0.28f * f, 0.01f, 0.32f * B), 0.54f * L, 0.05f * m, 0.06f * f, 0.008f);
    set_bone(d, 3, 2, vec3(0, 0, 0.54f * L), 0.58f * L, 0.05f * m, 0.07f * f, 0.009f);
    set_bone(d, 4, 0, vec3(0.28f * f, 0.01f, 0.32f * B), 0.54f * L, 0.05f * m, 0.06f * f, 0.008f);
    set_bone(d, 5, 4, vec3(0, 0, 0.54f * L), 0.58f * L, 0.05f * m, 0.07f * f, 0.009f);
    const float anchor_z[3] = {0.2f * B, 0.0f, -0.2f * B};
    const float foot_z[3] = {0.25f * B, 0.0f, -0.25f * B};
    for (int i = 0; i < 6; ++i) {
        const float side = i < 3 ? -1.0f : 1.0f;
        const Vec3 anchor = vec3(side * 0.26f * f, 0, anchor_z[i % 3]);
        // Bones 0 and 1 are the body and 2 to 5 the arms, so the six legs start at 6 and end at
        // 17, filling the pose count of 18.
        const uint8_t upper = static_cast<uint8_t>(6 + 2 * i);
        set_bone(d, upper, 0, anchor, 0.5f * L, 0.015f * m, 0.018f, 0.004f);
        set_bone(d, upper + 1, upper, vec3(side * 0.5f * L, 0, 0), 0.56f * L, 0.012f * m, 0.014f, 0.003f);
        // The load limit of 24 times the mass exceeds the whole weight of 9.81 times the mass, so
        // even one leg can hold the body under an overhang.
        set_limb(d, i, {kLimbLeg, kFootPoint, upper, static_cast<uint8_t>(upper + 1), anchor,
                        vec3(side * 0.56f * f, 0, foot_z[i % 3]), vec3(0, 1, 0), 0.5f * L, 0.56f * L, 0.025f, 0.0f,
                        24.0f * m, 1});
    }
    // The arms come after the legs in the limb table although their bones come first. Their
    // support value of 0 keeps them out of the leg stage.
    set_limb(d, 6, {kLimbArm, kFootHand, 2, 3, vec3(-0.28f * f, 0.01f, 0.32f * B), vec3(-0.42f * f, 0.02f, 0.56f * B),
                    vec3(-0.4f, 0.8f, 0.4f), 0.54f * L, 0.58f * L, 0.04f, 0.0f, 0.0f, 0});
    set_limb(d, 7, {kLimbArm, kFootHand, 4, 5, vec3(0.28f * f, 0.01f, 0.32f * B), vec3(0.42f * f, 0.02f, 0.56f * B),
                    vec3(0.4f, 0.8f, 0.4f), 0.54f * L, 0.58f * L, 0.04f, 0.0f, 0.0f, 0});
    set_appendage(d, 0, 0, 4, vec3(-0.08f * f, 0.03f, 0.36f * B), 0.65f * f, 0.04f, 0.35f, 0.48f);
    set_appendage(d, 1, 0, 4, vec3(0.08f * f, 0.03f, 0.36f * B), 0.65f * f, 0.04f, 0.35f, 0.48f);
    if (short_body) {
        set_gait(d, 0, {0, 0.33f, 0.66f, 0.5f, 0.83f, 0.16f, 0, 0}, 0.68f, 0.0f, 0.0f);
        // Limbs 0, 2 and 4 alternate with 1, 3 and 5, so three feet spread over both sides carry
        // the body in turn.
        set_gait(d, 1, {0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0}, 0.5f, 0.22f, 0.0f);
    } else {
        set_gait(d, 0, {0, 0.25f, 0.5f, 0.5f, 0.75f, 0, 0, 0}, 0.72f, 0.0f, 0.02f);
        set_gait(d, 1, {0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0}, 0.54f, 0.26f, 0.04f);  // the alternating tripod
    }
    return d;
}

}  // namespace motion
