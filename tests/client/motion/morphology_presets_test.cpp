/*
 * Pins the values that the body-plan makers write into a MorphologyDesc: clamped sizes, bone and
 * limb counts, parent links, masks and gait numbers. Each test builds its descriptors by value
 * from plain arguments and reads the fields back, so the tests share no state and can run in any
 * order. The default-constructed descriptor is checked first because a later test uses a fresh one
 * as the baseline for array entries that a preset leaves unused. Arguments are often chosen
 * outside the useful range, to show which results are clamped and which follow the raw input.
 */
#include "client/motion/morphology_presets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motion {
namespace {

TEST(MorphologyDefaults, DefaultDescriptorIsTwelveLooseBonesAndTwoLegs) {
    const MorphologyDesc d;
    EXPECT_EQ(d.pose_count, 12);
    // The loop runs over the whole bones array, not just the first 12 entries, so unused entries
    // must read kNoBone as well.
    for (const BoneDesc& b : d.bones) EXPECT_EQ(b.parent, kNoBone);
    ASSERT_EQ(d.limb_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d.limbs[i].kind, kLimbLeg);
        EXPECT_EQ(d.limbs[i].support, 1);
        EXPECT_EQ(d.limbs[i].upper_pose, kNoBone);
        EXPECT_EQ(d.limbs[i].lower_pose, kNoBone);
    }
    EXPECT_EQ(d.gait_count, 2);
    EXPECT_EQ(d.gaits[0].froude_threshold, 0.0f);
    EXPECT_EQ(d.gaits[1].froude_threshold, 0.0f);
    EXPECT_EQ(d.limb_mask, 0x03);
    EXPECT_FLOAT_EQ(d.wave_length, 0.95f);
    EXPECT_FLOAT_EQ(d.flight_tuning, 8.0f);
}

// Only the avian and syngnathid set head stabilisation; only the quadruped
// sways; the fish, the medusa and the syngnathid are swimmers (flag 1).
TEST(MorphologyPresets, HeadStabilisationAndSwayBelongToTheirBodies) {
    // The last three fields are the expected values; sway is a bool because the descriptor has no
    // such flag and the test derives it from body_wave.
    struct Case { const char* name; MorphologyDesc d; uint8_t stabilise; bool sway; uint8_t swimmer; };
    const Case cases[] = {
        {"biped", make_biped_morphology(11, false), 0, false, 0},
        {"avian", make_avian_morphology(2, 1.5f), 1, false, 0},
        {"quadruped", make_quadruped_morphology(1, 40), 0, true, 0},
        {"arachnid", make_arachnid_morphology(1, 30), 0, false, 0},
        {"decapod", make_decapod_walker_preset(1, 3, false), 0, false, 0},
        {"aquatic", make_aquatic_morphology(BodyWaveKind::Fish, 1, false), 0, false, 1},
        {"hydrostat", make_hydrostat_morphology(8, 1), 0, false, 0},
        {"cephalopod", make_cephalopod_preset(8, 1, 5), 0, false, 0},
        {"medusa", make_medusa_bell_preset(1, 8), 0, false, 1},
        {"syngnathid", make_syngnathid_hover_preset(0.3f), 1, false, 1},
    };
    // The parent check below needs a strictly smaller index. That rules out cycles and bones that
    // are their own parent, and lets one pass in index order meet a parent before its children.
    for (const Case& c : cases) {
        EXPECT_EQ(c.d.head_stabilise, c.stabilise) << c.name;
        EXPECT_EQ(c.d.swimmer, c.swimmer) << c.name;
        EXPECT_EQ(c.d.body_wave == BodyWaveKind::GaitSway, c.sway) << c.name;
        // Every bone's parent comes before it.
        for (int k = 0; k < c.d.pose_count; ++k)
            if (c.d.bones[k].parent != kNoBone) EXPECT_LT(c.d.bones[k].parent, k) << c.name << " bone " << k;
        // Entries beyond the counts keep their defaults.
        const MorphologyDesc fresh;
        // Starting at pose_count catches a maker that fills an entry without raising its count. A
        // body that uses every slot simply gets no pass here.
        for (int k = c.d.pose_count; k < kMaxBones; ++k)
            EXPECT_TRUE(c.d.bones[k] == fresh.bones[k]) << c.name << " bone " << k;
        for (int i = c.d.limb_count; i < kMaxLimbs; ++i)
            EXPECT_TRUE(c.d.limbs[i] == fresh.limbs[i]) << c.name << " limb " << i;
    }
}

TEST(MorphologyPresets, BipedClampsOnlyItsBodyMass) {
    // Half a kilogram is below the floor of 1, so body_mass and the volume use 1, while the bone
    // masses still use the raw 0.5: bone 0 weighs 0.18 * 0.5 = 0.09, where the clamped mass would
    // give 0.18.
    const MorphologyDesc light = make_biped_morphology(0.5f, false);
    EXPECT_FLOAT_EQ(light.body_mass, 1.0f);
    EXPECT_FLOAT_EQ(light.body_volume, 1.0f / 980.0f);
    EXPECT_FLOAT_EQ(light.bones[0].mass, 0.18f * 0.5f);
    EXPECT_FLOAT_EQ(light.bones[11].mass, 0.045f * 0.5f);
    const MorphologyDesc client = make_biped_morphology(11.0f, false);
    EXPECT_FLOAT_EQ(client.body_volume, 11.0f / 980.0f);
    EXPECT_EQ(client.limb_count, 4);
    // One bit per limb: four limbs fill bits 0 to 3, where the default two-legged descriptor has
    // 0x03.
    EXPECT_EQ(client.limb_mask, 0x0F);
    EXPECT_FLOAT_EQ(client.hip_height, 0.77f);
    EXPECT_EQ(client.limbs[0].foot_kind, kFootPlantigrade);
    EXPECT_EQ(make_biped_morphology(11.0f, true).limbs[1].foot_kind, kFootDigitigrade);
    // Knees bend forward (-z); each arm swings with the opposite leg.
    EXPECT_FLOAT_EQ(client.limbs[0].pole.z, -1.0f);
    EXPECT_FLOAT_EQ(client.gaits[1].froude_threshold, 0.5f);
    // Limb 2 is the first arm and limb 1 the second leg, so equal offsets keep that pair in step.
    EXPECT_FLOAT_EQ(client.gaits[0].phase_offset[2], client.gaits[0].phase_offset[1]);
    EXPECT_EQ(client.appendages[0].event_kind, 3);
    EXPECT_EQ(client.appendages[1].event_kind, 5);
}

TEST(MorphologyPresets, AvianIsTheDigitigradeBipedWithWings) {
    const MorphologyDesc a = make_avian_morphology(2.0f, 1.5f);
    EXPECT_EQ(a.body_plan, kBodyPlanAvian);
    EXPECT_FLOAT_EQ(a.wing_area, 0.36f);
    EXPECT_FLOAT_EQ(a.flight_tuning, 8.5f);
    EXPECT_EQ(a.limbs[0].foot_kind, kFootDigitigrade);
    EXPECT_EQ(a.limbs[2].kind, kLimbWing);
    EXPECT_EQ(a.limbs[3].kind, kLimbWing);
    EXPECT_FLOAT_EQ(a.limbs[0].foot_height, 0.07f);
    EXPECT_FLOAT_EQ(a.limbs[1].foot_length, 0.06f);
    EXPECT_EQ(a.appendage_count, 2);
    EXPECT_EQ(a.appendages[0].event_kind, 3);
    EXPECT_EQ(a.appendages[1].event_kind, 5);
    // This is the 0.77 that the biped test expects as hip height, although the mass there is 11
    // and the first argument here is 2.
    EXPECT_FLOAT_EQ(a.bones[0].rest_offset.y, 0.77f);  // the biped's bone scale
    EXPECT_FLOAT_EQ(a.gaits[1].phase_offset[1], 0.0f);  // hopping
}

TEST(MorphologyPresets, QuadrupedArachnidAndDecapodClamps) {
    // Zero for both arguments must still give a body with size and mass. The length 0.0925 is 1.85
    // times the clamped leg of 0.05; a length scaled from the raw zero would come out as zero.
    const MorphologyDesc q = make_quadruped_morphology(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(q.leg_length, 0.05f);
    EXPECT_FLOAT_EQ(q.body_length, 0.0925f);
    EXPECT_FLOAT_EQ(q.body_mass, 0.1f);
    EXPECT_EQ(q.gait_count, 3);
    EXPECT_FLOAT_EQ(q.gaits[2].froude_threshold, 2.2f);
    EXPECT_EQ(q.bones[4].parent, 1);   // fore legs hang from the chest
    EXPECT_EQ(q.bones[8].parent, 0);   // hind legs from the pelvis

    const MorphologyDesc spider = make_arachnid_morphology(0.1f, 55.0f);
    EXPECT_FLOAT_EQ(spider.body_mass, 6.5f);
    EXPECT_FLOAT_EQ(spider.leg_length, 0.055f);
    EXPECT_FLOAT_EQ(spider.body_length, 0.08f);
    // The anchor is a fraction of the body length, 0.4 * 0.08 = 0.032, so a change to that length
    // moves the leg roots too.
    EXPECT_FLOAT_EQ(spider.limbs[0].anchor.z, 0.4f * 0.08f);
    EXPECT_FLOAT_EQ(spider.limbs[4].rest_foot.x, 0.048f);
    // The second argument arrives here unchanged as the load limit of a limb.
    EXPECT_FLOAT_EQ(spider.limbs[7].load_limit, 55.0f);
    EXPECT_EQ(spider.chest_pose, spider.pelvis_pose);
    // Very different arguments from those above give exactly the same mass, so it follows neither
    // of them.
    EXPECT_EQ(make_arachnid_morphology(3.0f, 1.0f).body_mass, 6.5f);

    // Two bodies that differ only in the flag, so a field that differs between them does so
    // because of it.
    const MorphologyDesc lng = make_decapod_walker_preset(1.0f, 2.0f, false);
    const MorphologyDesc shrt = make_decapod_walker_preset(1.0f, 2.0f, true);
    EXPECT_FLOAT_EQ(lng.body_length, 1.35f);
    EXPECT_FLOAT_EQ(shrt.body_length, 0.68f);
    // The anchor follows the shorter body: 0.2 * 0.68 = 0.136.
    EXPECT_FLOAT_EQ(shrt.limbs[0].anchor.z, 0.2f * 0.68f);
    EXPECT_FLOAT_EQ(lng.limbs[0].load_limit, 48.0f);
    // Limb 6 is not a supporting limb, unlike the default legs, whose support is 1.
    EXPECT_EQ(lng.limbs[6].support, 0);
    EXPECT_FLOAT_EQ(lng.gaits[1].duty_factor, 0.54f);
    EXPECT_FLOAT_EQ(shrt.gaits[1].duty_factor, 0.5f);
    // The flag touches only the body length, what derives from it, and the gaits.
    EXPECT_FLOAT_EQ(lng.leg_length, shrt.leg_length);
    EXPECT_FLOAT_EQ(lng.limbs[1].rest_foot.x, shrt.limbs[1].rest_foot.x);
}

TEST(SwimmerPresets, WaveKindsAndClamps) {
    const MorphologyDesc fish = make_aquatic_morphology(BodyWaveKind::Fish, 1.0f, false);
    // Each of these raw values must give the same descriptor as Fish, compared as a whole, so a
    // value without a wave of its own cannot leave a half-filled body. The int cast in the message
    // prints a number where a uint8_t would print a character.
    for (uint8_t k : {0, 1, 5, 6, 200}) {
        const MorphologyDesc other = make_aquatic_morphology(static_cast<BodyWaveKind>(k), 1.0f, false);
        EXPECT_TRUE(other == fish) << int(k);
    }
    EXPECT_EQ(fish.body_plan, kBodyPlanAquaticFish);
    EXPECT_EQ(make_aquatic_morphology(BodyWaveKind::Eel, 1, false).body_plan, kBodyPlanAquaticEel);
    EXPECT_FLOAT_EQ(make_aquatic_morphology(BodyWaveKind::Tuna, 1, false).wave_length, 1.12f);
    // The size 0.1 is under the floor for the body length, which stops at 0.15, while the leg
    // length is 0.1.
    const MorphologyDesc tiny = make_aquatic_morphology(BodyWaveKind::Fish, 0.1f, true);
    EXPECT_FLOAT_EQ(tiny.body_length, 0.15f);
    EXPECT_FLOAT_EQ(tiny.leg_length, 0.1f);
    EXPECT_EQ(tiny.wave_dorsoventral, 1);
    // The radii match those of the body of size 1, so they do not shrink with the length.
    for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(tiny.bones[k].radius, fish.bones[k].radius);
    EXPECT_FLOAT_EQ(fish.bones[9].radius, 0.0368f);

    struct Count { uint8_t asked; int bones; };
    // Requests of 0 to 2 are raised to 3 bones and those of 40 and 255 are cut to 32; 3 itself
    // passes unchanged.
    for (const Count c : {Count{0, 3}, Count{1, 3}, Count{2, 3}, Count{3, 3}, Count{40, 32}, Count{255, 32}})
        EXPECT_EQ(make_hydrostat_morphology(c.asked, 1).pose_count, c.bones) << int(c.asked);
    const MorphologyDesc trunk = make_hydrostat_morphology(8, 0.1f);
    EXPECT_FLOAT_EQ(trunk.body_mass, 12.0f);
    EXPECT_FLOAT_EQ(trunk.body_length, 0.2f);
    EXPECT_FLOAT_EQ(trunk.leg_length, 0.05f);

    // These rows fit 8 bones plus the request clamped to 10..14: 8 gives 8 + 10 = 18, 11 gives 19,
    // 90 gives 8 + 14 = 22.
    for (const Count c : {Count{8, 18}, Count{10, 18}, Count{11, 19}, Count{13, 21}, Count{14, 22}, Count{90, 22}})
        EXPECT_EQ(make_cephalopod_preset(c.asked, 1, 5).pose_count, c.bones) << int(c.asked);
    const MorphologyDesc squid = make_cephalopod_preset(11, 1, 5);
    // With 19 bones, index 18 is the last one, and it continues the chain from the bone just
    // before it.
    EXPECT_EQ(squid.bones[18].parent, 17);
    // The angle is pi / 8, or 22.5 degrees, half the step of an eight-fold ring, so the first limb
    // sits beside the x axis at about (0.0924, 0.0383). The tolerance covers the rounded constant.
    EXPECT_NEAR(squid.limbs[0].anchor.x, 0.1f * std::cos(0.392699f), 1e-6f);
    EXPECT_NEAR(squid.limbs[0].anchor.z, 0.1f * std::sin(0.392699f), 1e-6f);

    // The bone count is bounded at both ends: 20 gives 18 bones, and a request of 0 still leaves
    // 5.
    EXPECT_EQ(make_medusa_bell_preset(1, 20).pose_count, 18);
    EXPECT_EQ(make_medusa_bell_preset(1, 0).pose_count, 5);
    EXPECT_FLOAT_EQ(make_medusa_bell_preset(0.1f, 8).body_mass, 0.08f);

    const MorphologyDesc horse = make_syngnathid_hover_preset(1.0f);
    EXPECT_EQ(horse.pelvis_pose, 2);
    // The radius falls from 0.0544 at bone 4 to 0.0224 at bone 9, so the body tapers along the
    // chain.
    EXPECT_FLOAT_EQ(horse.bones[4].radius, 0.0544f);
    EXPECT_FLOAT_EQ(horse.bones[9].radius, 0.0224f);
    EXPECT_EQ(horse.appendages[0].event_kind, 7);
}

}  // namespace
}  // namespace motion
