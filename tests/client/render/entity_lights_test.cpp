// The lights of moving things, and the dust and mote samplers that read the
// light list.
#include "client/render/dust_light.h"
#include "client/render/light_manager.h"

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

CombatantLightInputs skeleton_with_fuel(uint8_t fuel) {
    CombatantLightInputs c;
    c.id = 4;
    c.skull_oil_fuel = fuel;
    c.chest_point = {0, 1.25f, 0};
    c.skull_anchor = {0, 1.6f, 0};
    return c;
}

TEST(CombatantLights, PhasesLineageAndSkull) {
    struct Case {
        uint8_t phase, lineage, fuel;
        uint16_t severed;
        uint8_t torch;
        size_t lights;
        float last_intensity;
    };
    const Case cases[] = {
        {11, 0, 12, 0, 0x02, 0, 0},        // shattered: nothing, even with a torch
        {20, 0, 12, 0, 0x02, 1, 3.2f},     // downed keeps the torch, loses the flame
        {21, 0, 12, 0, 0, 0, 0},           // reassembling: no flame
        {0, 0, 1, 0, 0, 1, 4.6f * 0.45f},  // fuel 1: k = 0.45
        {0, 0, 12, 0, 0, 1, 4.6f},
        {0, 0, 200, 0, 0, 1, 4.6f},
        {0, 0, 12, 0x04, 0, 0, 0},         // a skeleton without its skull
        {0, 1, 12, 0x04, 0, 1, 4.1f},      // a human keeps its hip flame
        {0, 7, 12, 0, 0, 1, 4.6f},         // lineage 2 and above count as skeleton
    };
    for (const Case& c : cases) {
        LightManager m;
        CombatantLightInputs in = skeleton_with_fuel(c.fuel);
        in.combat_phase = c.phase;
        in.lineage = c.lineage;
        in.severed_mask = c.severed;
        in.torch_flags = c.torch;
        m.add_combatant_lights(in, false);
        ASSERT_EQ(m.lights().size(), c.lights) << int(c.phase) << " " << int(c.lineage);
        if (c.lights > 0) { EXPECT_NEAR(m.lights().back().intensity, c.last_intensity, 1e-5f); }
    }
    LightManager m;
    m.add_combatant_lights(skeleton_with_fuel(12), true);
    EXPECT_EQ(m.lights()[0].carried_flame, 1);
    EXPECT_FLOAT_EQ(m.lights()[0].shadow_weight, 1.92f);
    EXPECT_FLOAT_EQ(m.lights()[0].position.y, 1.78f);  // the anchor + 0.18 without a visible skull
}

// The record's bytes as the builders read them: the lineage rides in the
// skull variant (a human burns at the hip, a skeleton at the skull), and a
// carried Pitch Fire-Pot (ordnance 3) glows at the chest, not as a torch in
// the hand.
TEST(CombatantLights, RecordLineageAndCarriedOrdnance) {
    SkeletonPose pose;
    pose.chest_point = {0, 1.25f, 0};
    pose.head_point = {0, 1.6f, 0};
    CombatantState human;
    human.entity_id = 9;
    human.blazing_skull_s = 12;
    human.skull_variant = 1;
    LightManager a;
    a.add_combatant_lights(combatant_light_inputs(human, pose), false);
    ASSERT_EQ(a.lights().size(), 1u);
    EXPECT_FLOAT_EQ(a.lights()[0].radius, 14.72f);  // the hip flame
    EXPECT_FLOAT_EQ(a.lights()[0].intensity, 4.1f);

    CombatantState bomber;
    bomber.entity_id = 10;
    cf::carried_ordnance(bomber) = 3;
    LightManager b;
    b.add_combatant_lights(combatant_light_inputs(bomber, pose), false);
    ASSERT_EQ(b.lights().size(), 1u);
    EXPECT_FLOAT_EQ(b.lights()[0].radius, 7.5f);
    EXPECT_FLOAT_EQ(b.lights()[0].position.y, 1.4f);  // chest + 0.15
    EXPECT_FLOAT_EQ(b.lights()[0].shadow_weight, 0.8f);
}

// Without a visible skull the blazing skull burns 0.18 m above the skull's
// own centre, which the pose keeps, not above the face point 0.1 m in
// front of it.
TEST(CombatantLights, AHiddenSkullsFlameRisesFromTheSkullCentre) {
    SkeletonPose pose;
    pose.bones[static_cast<size_t>(BoneId::Skull)].pos = {2.0f, 1.55f, -3.0f};
    pose.head_point = {2.0f, 1.58f, -3.1f};  // the face point, ahead of the skull
    CombatantState skeleton;
    skeleton.entity_id = 11;
    skeleton.blazing_skull_s = 12;
    LightManager m;
    m.add_combatant_lights(combatant_light_inputs(skeleton, pose), false);
    ASSERT_EQ(m.lights().size(), 1u);
    EXPECT_FLOAT_EQ(m.lights()[0].radius, 16.0f);  // the blazing skull
    EXPECT_FLOAT_EQ(m.lights()[0].position.x, 2.0f);
    EXPECT_FLOAT_EQ(m.lights()[0].position.y, 1.73f);
    EXPECT_FLOAT_EQ(m.lights()[0].position.z, -3.0f);
}

TEST(CombatantLights, RodChargesAndHeldCharges) {
    struct Case {
        uint8_t charge;
        size_t lights;
        float shadow;
    };
    for (const Case& c : {Case{40, 0, 0}, Case{41, 1, 0.0f}, Case{165, 1, 0.0f}, Case{166, 1, 1.25f}}) {
        LightManager m;
        CombatantLightInputs in;
        in.weapon_override = true;
        in.weapon = 8;
        in.weapon_charge = c.charge;
        in.main_hand_present = true;
        m.add_combatant_lights(in, false);
        ASSERT_EQ(m.lights().size(), c.lights) << int(c.charge);
        if (c.lights) { EXPECT_EQ(m.lights()[0].shadow_weight, c.shadow); }
    }
    LightManager m;
    CombatantLightInputs in;
    in.held_charges = 9;
    m.add_combatant_lights(in, false);
    ASSERT_EQ(m.lights().size(), 1u);
    EXPECT_NEAR(m.lights()[0].radius, 9.5f + 1.2f * 1.93f, 1e-5f);
    // Without the main-hand frame the rod is skipped.
    LightManager n;
    in = {};
    in.weapon_override = true;
    in.weapon = 9;
    n.add_combatant_lights(in, false);
    EXPECT_TRUE(n.lights().empty());
}

TEST(ProjectileLights, KindsAndCharge) {
    struct Case {
        uint8_t kind, element, charge;
        float radius, intensity;
    };
    const Case cases[] = {
        {12, 0, 0, 0, 0},
        {12, 1, 5, 7.5f * 1.48f, 1.6f * 1.8f},
        {0, 3, 0, 11.5f, 3.2f},
        {0, 1, 0, 6.5f, 1.1f},
        {4, 2, 3, 0, 0},
        {14, 0, 0, 0, 0},
        {22, 2, 0, 14, 4.4f},
    };
    for (const Case& c : cases) {
        LightManager m;
        ProjectileNet p;
        p.kind = c.kind;
        p.element = c.element;
        p.tier = c.charge;
        m.add_projectile_light(p);
        if (c.radius == 0) {
            EXPECT_TRUE(m.lights().empty()) << int(c.kind);
            continue;
        }
        ASSERT_EQ(m.lights().size(), 1u) << int(c.kind);
        EXPECT_NEAR(m.lights()[0].radius, c.radius, 1e-4f);
        EXPECT_NEAR(m.lights()[0].intensity, c.intensity, 1e-4f);
    }
    LightManager v;
    ProjectileNet p;
    p.element = 3;
    v.add_projectile_light(p);
    EXPECT_FLOAT_EQ(v.lights()[0].color.z, 1.0f);  // violet
    ProjectileNet hook;
    hook.kind = 14;
    hook.flags = 0x02;
    v.add_projectile_light(hook);
    EXPECT_EQ(v.lights().size(), 2u);
}

TEST(EntityLights, BarriersPropsAndMegafauna) {
    struct Case {
        uint8_t kind;
        float extent, radius;
    };
    for (const Case& c : {Case{1, 1.0f, 9.5f}, Case{1, 3.0f, 11.1f}, Case{0, 0, 6.5f}, Case{4, 0, 0}}) {
        LightManager m;
        TempBarrierNet b;
        b.kind = c.kind;
        b.half_extents = {c.extent, 1, 1};
        m.add_barrier_light(b);
        if (c.radius == 0) EXPECT_TRUE(m.lights().empty());
        else EXPECT_NEAR(m.lights().at(0).radius, c.radius, 1e-5f);
    }
    LightManager m;
    LoosePropNet skull;
    skull.kind = 1;
    m.add_loose_prop_light(skull);
    EXPECT_TRUE(m.lights().empty());
    skull.flags = 1;
    m.add_loose_prop_light(skull);
    ASSERT_EQ(m.lights().size(), 1u);
    EXPECT_EQ(m.lights()[0].carried_flame, 1);
    LoosePropNet bomb;
    bomb.kind = 40;
    bomb.flags = 0x02;
    m.add_loose_prop_light(bomb);
    EXPECT_EQ(m.lights().size(), 1u);
    ElderWhaleOceanNet whale;
    whale.dive = 0.15f;
    RoamingKrakenNet kraken;
    kraken.visible = 0;
    LightManager f;
    f.add_megafauna_lights(&kraken, &whale);
    f.add_megafauna_lights(nullptr, nullptr);
    EXPECT_TRUE(f.lights().empty());
    whale.dive = 0.16f;
    kraken.visible = 1;
    f.add_megafauna_lights(&kraken, &whale);
    EXPECT_EQ(f.lights().size(), 4u);
    EXPECT_NEAR(f.lights()[3].position.z, whale.position.z - 29.92f, 1e-4f);
    // The whale's glow rides on its height value, not on the record's second one.
    whale.position = {10.0f, 40.0f, -20.0f};
    whale.dive_offset = 1.15f;
    LightManager g;
    g.add_megafauna_lights(nullptr, &whale);
    ASSERT_EQ(g.lights().size(), 1u);
    EXPECT_FLOAT_EQ(g.lights()[0].position.y, 3.65f);
    EXPECT_FLOAT_EQ(g.lights()[0].position.x, 10.0f);
}

TEST(DustLight, SkyZeroFarFromLightsAndTheMoteReach) {
    LightManager m;
    DynamicLight l;
    l.position = {0, 2, 0};
    l.radius = 20;
    l.color = {1, 0.5f, 0.2f};
    l.intensity = 4;
    l.soft_radius = 0.4f;
    m.add_light(l);
    const Vec3 far = sample_local_dust_illumination({100, 0, 0}, m, 0.0f, kDustBaseColour);
    EXPECT_NEAR(far.x, 0.0552f, 1e-6f);
    EXPECT_NEAR(far.y, 0.06f, 1e-6f);
    EXPECT_NEAR(far.z, 0.0744f, 1e-6f);
    const Vec3 near = sample_local_dust_illumination({0, 2, 1}, m, 0.0f, kDustBaseColour);
    EXPECT_EQ(near.x, 0.58f);  // clamped
    EXPECT_GT(near.y, far.y);
    const Vec3 dark = sample_local_dust_illumination({100, 0, 0}, LightManager{}, 0.0f, {0, 0, 0});
    EXPECT_EQ(dark.x, 0.025f);
    EXPECT_EQ(dark.z, 0.03f);
    // Motes: a radius-20 light reaches 9.5 m, not 12.4.
    const Vec3 eye{0, 2, -30}, sun{0, 1, 0};
    EXPECT_EQ(evaluate_mie_mote_radiance({0, 2, 9.6f}, eye, m, 0.0f, sun, {1, 1, 1}).x, 0.0f);
    EXPECT_GT(evaluate_mie_mote_radiance({0, 2, 9.4f}, eye, m, 0.0f, sun, {1, 1, 1}).x, 0.0f);
    // Fade at 1 m from the eye is smoothstep(0.15).
    LightManager sunlit;
    const Vec3 at1 = evaluate_mie_mote_radiance({0, 0, 1}, {0, 0, 0}, sunlit, 1.0f, sun, {1, 1, 1});
    const Vec3 at3 = evaluate_mie_mote_radiance({0, 0, 3}, {0, 0, 0}, sunlit, 1.0f, sun, {1, 1, 1});
    EXPECT_NEAR(at1.x / at3.x, 0.15f * 0.15f * (3 - 0.3f), 1e-4f);
    EXPECT_EQ(evaluate_mie_mote_radiance({0, 0, 0.8f}, {0, 0, 0}, sunlit, 1.0f, sun, {1, 1, 1}).x, 0.0f);
    // The sun needs sky above 0.12.
    EXPECT_EQ(evaluate_mie_mote_radiance({0, 0, 3}, {0, 0, 0}, sunlit, 0.12f, sun, {1, 1, 1}).x, 0.0f);
    EXPECT_GT(evaluate_mie_mote_radiance({0, 0, 3}, {0, 0, 0}, sunlit, 0.13f, sun, {1, 1, 1}).x, 0.0f);
}

}  // namespace
}  // namespace tw
