// Blade hits: the ray query and hit mask, bone hit resolution with armour,
// severing, shattering and crows, barriers, tracers and pod claims, and a
// scripted duel in a real region.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "server/sim/region_test_support.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/blade_ray.h"
#include "server/sim/combat/bone_hits.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/mount_rig.h"
#include "shared/character/walker_world.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"
#include "server/physics/support/body_records.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// ---- small pure rules ----

TEST(BladeGlance, SlashAndStabQualityEdges) {
    struct Case { const char* name; bool stab; float speed; bool lands; float q; };
    for (const Case& c : std::initializer_list<Case>{
             {"slash 2.19 glances", false, 2.19f, false, 0.0f},
             {"slash 2.2 lands at 0.48", false, 2.2f, true, 0.48f},
             {"slash 5.1 reaches 0.74", false, 5.1f, true, 0.74f},
             {"slash 10.45 caps at 1.22", false, 10.45f, true, 1.22f},
             {"slash 30 stays capped", false, 30.0f, true, 1.22f},
             {"stab 1.34 glances", true, 1.34f, false, 0.0f},
             {"stab 1.35 lands at 0.58", true, 1.35f, true, 0.58f},
             {"stab 6.06 caps at 1.24", true, 6.06f, true, 1.24f},
             {"not a number glances", false, NAN, false, 0.0f},
         }) {
        SCOPED_TRACE(c.name);
        float q = 0.0f;
        const bool lands = c.stab ? stab_quality(c.speed, q) : slash_quality(c.speed, q);
        EXPECT_EQ(lands, c.lands);
        if (c.lands) { EXPECT_NEAR(q, c.q, 1e-3f); }
    }
}

TEST(BladeArmour, MultipliersAndEffectiveKinds) {
    struct Case { uint8_t kind; float crushing; float otherwise; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 1.0f, 1.0f}, {1, 0.92f, 0.92f}, {2, 1.15f, 0.65f}, {3, 1.08f, 0.76f}, {4, 1.18f, 0.54f}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_FLOAT_EQ(armor_damage_multiplier(c.kind, true), c.crushing);
        EXPECT_FLOAT_EQ(armor_damage_multiplier(c.kind, false), c.otherwise);
    }
    CombatantState s;
    s.loadout = 0;
    s.worn_armor = 1u << 1;
    EXPECT_EQ(effective_bone_armor(s, 1), 2) << "a worn bone with no kind wears iron plate";
    EXPECT_EQ(effective_bone_armor(s, 2), 0) << "a bone not worn is bare";
    s.loadout = 3;
    EXPECT_EQ(effective_bone_armor(s, 1), 1) << "classes 3 and 4 wear linen";
    s.custom_class = 1;
    s.bone_armor[2] = 4;
    EXPECT_EQ(effective_bone_armor(s, 2), 4) << "a custom build reads the byte whatever the worn bit";
    EXPECT_EQ(effective_bone_armor(s, 12), 0);
    EXPECT_EQ(primary_bone_for_armor_slot(5), 11);
    EXPECT_EQ(primary_bone_for_armor_slot(9), 1);
    EXPECT_EQ(prop_kind_for_weapon(0), 4);
    EXPECT_EQ(prop_kind_for_weapon(21), 0);
    EXPECT_EQ(prop_kind_for_weapon(23), 39);
    EXPECT_EQ(prop_kind_for_weapon(200), 4);
}

TEST(BladeArmour, IntegrityRoundsHalvesAwayFromZero) {
    EXPECT_EQ(round_half_away_to_int(34.5f), 35);
    EXPECT_EQ(round_half_away_to_int(-2.5f), -3);
    EXPECT_EQ(round_half_away_to_int(36.8f), 37);
}

TEST(BladeRay, HitMaskBitsAndGhosts) {
    ArenaSim::CombatantSlot::SlotHitMask m;
    m.set(3);
    m.set(95);
    m.set(127);
    m.set(128);
    m.set(-1);
    EXPECT_TRUE(m.test(3));
    EXPECT_TRUE(m.test(95));
    EXPECT_EQ(m.bits[1], (uint64_t{1} << 31) | (uint64_t{1} << 63));
    EXPECT_FALSE(m.test(128));
    m.set_ghost(77);
    m.set_ghost(77);
    EXPECT_EQ(m.ghosts.size(), 1u);
    EXPECT_FALSE(m.empty());
    m.clear();
    EXPECT_TRUE(m.empty());
}

TEST(BladeRay, BoneUserDataIdentity) {
    struct Case { uint64_t data; bool bone; };
    for (const Case& c : std::initializer_list<Case>{
             {bone_body_user_data(5, 2), true},
             {bone_body_user_data(95, 11), true},
             {0x8000u | (96u << 4) | 1u, false},
             {0x8000u | (5u << 4) | 12u, false},
             {(5u << 4) | 2u, false}}) {
        int slot = -1, bone = -1;
        EXPECT_EQ(decode_bone_user_data(c.data, slot, bone), c.bone) << c.data;
    }
}

// One contact of a cast, fed straight to the callback: the shape's body names a
// bone or world geometry, and its filter says whether it is solid.
TEST(BladeRay, ContactsTheCallbackAcceptsOrPasses) {
    enum class Body { FoeBone, OwnBone, Wall, SoftWall, BoneTwelve };
    struct Case {
        const char* name;
        Body body;
        float above_floor_m;  // the contact's height over the floor under it
        float normal_y;
        float fraction;
        float owner_floor_below_m;  // how far the striker's floor lies below that floor
        bool earlier_world_hit;     // a farther world contact is already recorded at 0.6
        float ret;                  // what the callback returns; -1 passes the shape by
        bool hit, hit_static;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a foe's bone", Body::FoeBone, 1.2f, 0.0f, 0.4f, 0.0f, false, 0.4f, true, false},
             {"the striker's own bone", Body::OwnBone, 1.2f, 0.0f, 0.4f, 0.0f, false, -1.0f, false, false},
             {"a nearer bone clears the world flag", Body::FoeBone, 1.2f, 0.0f, 0.4f, 0.0f, true, 0.4f, true, false},
             {"a bone not nearer keeps its own fraction", Body::FoeBone, 1.2f, 0.0f, 0.7f, 0.0f, true, 0.7f, true, true},
             {"a bone low on the floor still counts", Body::FoeBone, 0.1f, 0.9f, 0.4f, 0.0f, false, 0.4f, true, false},
             {"a wall", Body::Wall, 1.2f, 0.0f, 0.4f, 0.0f, false, 0.4f, true, true},
             {"a wall not nearer keeps its own fraction", Body::Wall, 1.2f, 0.0f, 0.7f, 0.0f, true, 0.7f, true, true},
             {"normal y 0.6 is still a wall", Body::Wall, 1.2f, 0.6f, 0.4f, 0.0f, false, 0.4f, true, true},
             {"normal y 0.61 is a slope", Body::Wall, 1.2f, 0.61f, 0.4f, 0.0f, false, -1.0f, false, false},
             {"0.66 m above the floor", Body::Wall, 0.66f, 0.0f, 0.4f, 0.0f, false, 0.4f, true, true},
             {"0.64 m above the floor", Body::Wall, 0.64f, 0.0f, 0.4f, 0.0f, false, -1.0f, false, false},
             {"the striker's lower floor counts", Body::Wall, 0.3f, 0.0f, 0.4f, 0.4f, false, 0.4f, true, true},
             {"not solid", Body::SoftWall, 1.2f, 0.0f, 0.4f, 0.0f, false, -1.0f, false, false},
             {"a bone id above 11 is world geometry", Body::BoneTwelve, 1.2f, 0.0f, 0.4f, 0.0f, false, 0.4f, true, true},
             {"and then the floor margin holds", Body::BoneTwelve, 0.5f, 0.0f, 0.4f, 0.0f, false, -1.0f, false, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        BladeRayCtx ctx;
        ctx.self_slot = 4;
        ctx.arena = ArenaId::TempleCourtyard;
        const float floor = blade_floor_y(ctx, 1.0f, 0.0f, -2.0f);
        ctx.query_y = floor;
        ctx.owner_floor_y = floor - c.owner_floor_below_m;
        if (c.earlier_world_hit) {
            ctx.hit = true;
            ctx.hit_static = true;
            ctx.fraction = 0.6f;
        }
        phys::BodyDef bd = phys::default_body_def();
        bd.position = Vec3{1.0f, floor + c.above_floor_m, -2.0f};
        const phys::BodyId body = phys::create_body(sim->world, bd);
        phys::ShapeDef sd = phys::default_shape_def();
        sd.filter.category = c.body == Body::SoftWall ? 2u : 1u;
        uint64_t data = 0;
        if (c.body == Body::FoeBone) data = bone_body_user_data(7, 9);
        if (c.body == Body::OwnBone) data = bone_body_user_data(4, 9);
        if (c.body == Body::BoneTwelve) data = 0x8000u | (7u << 4) | 12u;
        phys::set_user_data_for_test(body, data);
        const phys::ShapeId shape = phys::create_hull_shape(body, sd, phys::make_box_hull(0.1f, 0.1f, 0.1f));
        const Vec3 point = bd.position;
        const float nz = std::sqrt(std::max(0.0f, 1.0f - c.normal_y * c.normal_y));
        EXPECT_FLOAT_EQ(blade_ray_cb(shape, point, Vec3{0.0f, c.normal_y, nz}, c.fraction, &ctx), c.ret);
        EXPECT_EQ(ctx.hit, c.hit);
        EXPECT_EQ(ctx.hit_static, c.hit_static);
        const bool took = c.ret >= 0.0f && c.hit && (!c.earlier_world_hit || c.fraction < 0.6f);
        EXPECT_FLOAT_EQ(ctx.fraction, took ? c.fraction : c.earlier_world_hit ? 0.6f : 1.0f);
        if (took && !c.hit_static) {
            EXPECT_EQ(ctx.hit_slot, 7);
            EXPECT_EQ(ctx.hit_bone, 9);
        }
        if (took) { EXPECT_FLOAT_EQ(ctx.point.y, point.y); }
    }
}

// ---- a region with two combatants and real bone bodies ----

struct Duelists {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* a = nullptr;
    ArenaSim::CombatantSlot* v = nullptr;
    Duelists(WeaponKind weapon = 0) {
        sim->set_arena(ArenaId::TempleCourtyard);
        a = &place_player(*sim, 0, Vec3{0.0f, 0.0f, 0.0f});
        v = &place_player(*sim, 1, Vec3{0.0f, 0.0f, -1.5f});
        a->state.custom_class = 1;
        a->state.main_weapon = weapon;
        a->state.offhand = 0;
        a->state.yaw = 0.0f;
        v->state.yaw = 3.14159265f;
        v->state.custom_class = 1;
        v->state.offhand = 0;
        v->state.worn_armor = 0;
        for (uint8_t& k : v->state.bone_armor) k = 0;
        cf::enter_phase(a->state, sf::kPhaseRelease, 0.3f);
        cf::set_attack(a->state, 1);
        a->state.phase_timer = 0.1f;
        for (int i = 0; i < 2; ++i) {
            sim->create_bone_bodies(i);
            repose(i);
        }
    }
    void repose(int i) {
        sim->poses[static_cast<size_t>(i)] = evaluate_skeleton_pose(sim->slots[static_cast<size_t>(i)].state, sim->tuning);
        sim->sync_bone_bodies(i, sim->poses[static_cast<size_t>(i)]);
    }
    // A blow at the victim's bone with the blade moving at `speed` along -z.
    bool strike(uint8_t bone, float speed) {
        bool glanced = false;
        const Vec3 point = sim->poses[1].bones[bone].pos;
        sim->resolve_bone_hit(0, 1, static_cast<BoneId>(bone), point, Vec3{0, 0, -1}, 1.0f, Vec3{0, 0, -speed}, glanced);
        return glanced;
    }
    int count_events(uint8_t kind) const {
        int n = 0;
        for (const CombatEventMsg& e : sim->events) n += static_cast<uint8_t>(e.kind) == kind ? 1 : 0;
        return n;
    }
};

// Speed at which a slash lands with q = 1.
constexpr float kFullSpeed = 2.2f + 0.52f / 0.0896552f;

TEST(BoneHit, GlanceAtTheSpeedEdge) {
    for (float speed : {2.19f, 2.2f}) {
        Duelists d;
        const bool glanced = d.strike(1, speed);
        EXPECT_EQ(glanced, speed < 2.2f) << speed;
        EXPECT_EQ(d.count_events(27), speed < 2.2f ? 1 : 0);
        if (speed < 2.2f) EXPECT_EQ(d.v->state.hp, 100.0f);
        else EXPECT_NEAR(d.v->state.hp, 100.0f - 32.0f * 0.48f, 1e-3f);
    }
}

TEST(BoneHit, BehindTheChestGlancesHoweverFast) {
    Duelists d;
    bool glanced = false;
    d.sim->resolve_bone_hit(0, 1, BoneId::Spine, d.sim->poses[0].chest_point + Vec3{0, 0, 0.3f}, Vec3{0, 0, -1}, 1.0f,
                            Vec3{0, 0, -20.0f}, glanced);
    EXPECT_TRUE(glanced);
}

TEST(BoneHit, DamageByBoneAndPlate) {
    struct Case { const char* name; WeaponKind weapon; uint8_t bone; uint8_t armour; float damage; bool plate_off; };
    for (const Case& c : std::initializer_list<Case>{
             {"sword on a bare ribcage", 0, 1, 0, 32.0f, false},
             {"sword on a bare skull", 0, 2, 0, 46.4f, false},
             {"sword on iron plate", 0, 1, 2, 32.0f * 0.65f, false},
             {"maul on iron plate", 2, 1, 2, 54.0f * 1.15f, true},
             {"sword on gothic plate", 0, 1, 4, 32.0f * 0.54f, false},
             {"maul on gothic plate", 2, 1, 4, 54.0f * 1.18f, true},
             {"sword on bronze", 0, 1, 3, 32.0f * 0.76f, false},
             {"sword on linen", 0, 1, 1, 32.0f * 0.92f, false},
             {"zweihander on iron plate breaks it (46 >= 38)", 1, 1, 2, 46.0f * 0.65f, true},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d(c.weapon);
        d.v->state.bone_armor[c.bone] = c.armour;
        d.v->state.hp = 500.0f;
        d.v->max_hp = 500.0f;
        d.a->weapon_row_value = 1.35f;
        ASSERT_FALSE(d.strike(c.bone, kFullSpeed));
        EXPECT_NEAR(500.0f - d.v->state.hp, c.damage, 1e-2f);
        EXPECT_EQ(d.v->state.bone_armor[c.bone] == 0 && c.armour != 0, c.plate_off);
        EXPECT_EQ(d.count_events(12), c.plate_off ? 1 : 0);
        // A plate hit stops the cleave; a bare one costs 0.85.
        EXPECT_NEAR(d.a->weapon_row_value, (c.armour == 2 || c.armour == 4) ? 0.0f : 0.5f, 1e-5f);
        EXPECT_EQ(sf::phase(d.v->state), 9) << "the victim flinches";
    }
}

// The ward is judged where the victim stands when struck; a bowman's draw
// counter shares the byte the mover leaves the ward answer in, and a drawn
// bow is no ward.
TEST(BoneHit, TheWardIsWhereTheVictimStandsNotTheDrawCounter) {
    struct Case { const char* name; WeaponKind weapon; bool ward_here; uint8_t draw; float damage; bool plate_off; };
    for (const Case& c : std::initializer_list<Case>{
             {"sword on plate, a half-drawn bow", 0, false, 120, 32.0f * 0.65f, false},
             {"maul on plate, a half-drawn bow", 2, false, 120, 54.0f * 1.15f, true},
             {"maul on plate in a ward, bow at rest", 2, true, 0, 54.0f * 0.65f * 0.65f, false},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d(c.weapon);
        d.v->state.main_weapon = kWeaponSkirmishShortbow;
        d.v->state.bone_armor[1] = 2;
        d.v->state.draw_level = c.draw;
        d.v->state.hp = 500.0f;
        d.v->max_hp = 500.0f;
        if (c.ward_here) {
            ArenaSim::TempBarrierSlot ward;
            ward.net.variant = kBarrierWardSigil;
            ward.net.kind = 1;
            ward.net.pos = d.v->state.pos;
            ward.net.half_extents = Vec3{3, 1, 3};
            ward.ttl_s = 10.0f;
            d.sim->barriers.push_back(ward);
        }
        ASSERT_FALSE(d.strike(1, kFullSpeed));
        EXPECT_NEAR(500.0f - d.v->state.hp, c.damage, 1e-2f);
        EXPECT_EQ(d.v->state.bone_armor[1] == 0, c.plate_off);
    }
}

TEST(BoneHit, IntegrityAndPushFollowTheDamage) {
    Duelists d;
    ASSERT_FALSE(d.strike(1, kFullSpeed));
    EXPECT_EQ(d.v->state.armor_condition[1], 100 - 37);  // round(32 x 1.15)
    EXPECT_NEAR(d.v->state.vel.z, -4.2f, 1e-4f);
    EXPECT_NEAR(d.v->state.vel.y, 1.4f, 1e-4f);
    EXPECT_EQ(d.count_events(static_cast<uint8_t>(CombatEventKind::Hit)), 1);
    EXPECT_EQ(d.v->last_attacker_slot, 0);
}

TEST(BoneHit, ArmingSwordCleaveBudgetAndRecovery) {
    Duelists d;
    d.a->weapon_row_value = weapon_row(0).cleave;
    EXPECT_FLOAT_EQ(d.a->weapon_row_value, 1.35f);
    d.v->state.hp = 1000.0f;
    d.v->max_hp = 1000.0f;
    d.strike(1, kFullSpeed);
    EXPECT_NEAR(d.a->weapon_row_value, 0.5f, 1e-6f);
    cf::clear_to_ready(d.v->state);
    d.strike(1, kFullSpeed);
    EXPECT_EQ(d.a->weapon_row_value, 0.0f);
    d.sim->end_swing_with_recovery(0, 0.85f);
    EXPECT_EQ(sf::phase(d.a->state), sf::kPhaseRecovery);
    EXPECT_FLOAT_EQ(d.a->state.phase_duration, 0.85f * weapon_row(0).recovery_s);
}

TEST(BoneHit, HeadlessOrShatteredByTheKillingBlow) {
    struct Case { const char* name; WeaponKind weapon; bool bot; uint8_t lineage; uint8_t phase; bool headless; };
    for (const Case& c : std::initializer_list<Case>{
             {"sword on the head: headless", 0, false, 0, 9, true},
             {"maul on the head: a player goes down", 2, false, 0, 20, false},
             {"maul on the head: a bot shatters", 2, true, 0, 11, false},
             {"a human is never cut: it goes down", 0, false, 1, 20, false},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d(c.weapon);
        d.v->state.hp = 10.0f;
        if (c.bot) d.v->state.flags |= cf::kStatusBot;
        sf::lineage(d.v->state) = c.lineage;
        ASSERT_FALSE(d.strike(2, kFullSpeed));
        EXPECT_EQ(sf::phase(d.v->state), c.phase);
        EXPECT_EQ((d.v->state.flags & (1u << 5)) != 0, c.headless);
        if (c.headless) {
            EXPECT_EQ(d.v->state.hp, 18.0f);
            EXPECT_FLOAT_EQ(d.v->headless_s, 2.5f);
            EXPECT_EQ(d.v->state.missing_bones & 0x000Cu, 0x000Cu);
            EXPECT_EQ(d.count_events(8), 2) << "skull and jaw fly off";
        } else {
            EXPECT_FLOAT_EQ(d.v->respawn_timer_s, c.phase == 20 ? 18.0f : 3.0f);
            EXPECT_EQ(d.count_events(9), 1);
        }
    }
}

TEST(BoneHit, JawAndLimbsAreSevered) {
    Duelists d;
    d.strike(2, kFullSpeed);  // 46.4 on a bare skull: the jaw goes
    EXPECT_EQ(d.v->state.missing_bones, 1u << 3);
    EXPECT_EQ(d.v->state.hp, 100.0f - 46.4f);
    Duelists e;
    e.v->state.hp = 60.0f;  // 60 - 24.96 is at most 55% of 100
    e.strike(4, kFullSpeed);
    EXPECT_EQ(e.v->state.missing_bones & 0x30u, 0x30u);
    Duelists f;
    f.v->state.hp = 60.0f;
    f.strike(9, kFullSpeed);  // at most 42%: the left leg goes and it crawls
    EXPECT_EQ(f.v->state.missing_bones & 0x0F00u, 0x0300u);
    EXPECT_NE(f.v->state.flags & cf::kStatusCrawling, 0);
}

TEST(BoneHit, LooseBoneClubBreaksOnItsThirdHit) {
    Duelists d(kWeaponLooseBoneClub);
    d.a->state.bone_club = 3 | (2u << 3);
    d.v->state.hp = 1000.0f;
    d.v->max_hp = 1000.0f;
    const uint8_t reserve = d.a->state.bone_reserve;
    for (int hit = 1; hit <= 3; ++hit) {
        cf::clear_to_ready(d.v->state);
        d.v->state.vel = Vec3{};  // the push of the last blow would slow this one
        ASSERT_FALSE(d.strike(1, kFullSpeed)) << hit;
        const bool broken = hit == 3;
        EXPECT_EQ((d.a->state.flags & cf::kStatusEmptyHanded) != 0, broken) << hit;
        EXPECT_EQ(d.count_events(89), broken ? 1 : 0) << hit;
        if (!broken) { EXPECT_EQ(d.a->state.bone_club, (3 - hit) | (2u << 3)) << "bits 3-4 stay"; }
    }
    EXPECT_EQ(d.a->state.bone_club, 0);
    EXPECT_EQ(d.a->state.bone_reserve, reserve + 1);
}

TEST(BoneHit, RefusedVictimsAreLeftUntouched) {
    for (uint8_t ph : {11, 12, 20, 21}) {
        Duelists d;
        cf::set_phase(d.v->state, ph);
        const CombatantState before = d.v->state;
        d.strike(1, kFullSpeed);
        EXPECT_EQ(d.v->state, before);
        EXPECT_TRUE(d.sim->events.empty());
    }
}

// A landed cut, and a cut that breaks a guard, interrupt what the victim is
// doing first: the shot it carries falls, and an equip in progress is lost
// with its event.
TEST(BoneHit, ALandedOrGuardBreakingCutInterruptsTheVictim) {
    for (bool guard_breaks : {false, true}) {
        SCOPED_TRACE(guard_breaks ? "the guard breaks" : "the cut lands");
        Duelists d;
        if (guard_breaks) {
            cf::enter_phase(d.v->state, combat_phase::kShieldGuard, 1.0f);
            d.v->state.stamina = 1.0f;
        } else {
            cf::enter_phase(d.v->state, sf::kPhaseEquipChannel, 1.0f);
            d.v->equip_pending = 1;
        }
        cf::carried_ordnance(d.v->state) = 1;
        const size_t props = d.sim->loose_props.size();
        d.strike(1, kFullSpeed);
        EXPECT_EQ(cf::carried_ordnance(d.v->state), 0) << "the carried shot falls";
        EXPECT_GT(d.sim->loose_props.size(), props);
        EXPECT_EQ(d.v->equip_pending, 0);
        EXPECT_EQ(d.count_events(static_cast<uint8_t>(CombatEventKind::ChannelInterrupted)), guard_breaks ? 0 : 1);
        EXPECT_EQ(sf::phase(d.v->state), combat_phase::kFlinched);
    }
}

TEST(BoneHit, ParryHoldsAndStunsTheAttacker) {
    Duelists d(kWeaponZweihander);
    d.a->state.martial_flags = 0;
    cf::enter_phase(d.v->state, 4, 0.4f);
    d.strike(1, kFullSpeed);
    EXPECT_NEAR(d.v->state.stamina, 100.0f - 26.0f * 0.65f, 1e-4f);
    EXPECT_EQ(sf::phase(d.v->state), 0);
    EXPECT_EQ(sf::phase(d.a->state), 10);
    EXPECT_FLOAT_EQ(d.a->state.phase_duration, 0.48f);
    EXPECT_EQ(d.count_events(3), 1);
}

// A guard costs stamina by the blow's weapon (a bow in hand pays at least 80),
// a flail wraps round a guard held long enough, and a spent guard breaks and
// throws the guarding weapon.
TEST(BoneHit, GuardCostsWrapsAndBreaks) {
    struct Case {
        const char* name; WeaponKind weapon; WeaponKind guard_weapon; float guard_time_s; float stamina;
        float stamina_after; float hp_lost; uint8_t victim_phase; uint8_t event;
    };
    const float flail = weapon_row(kWeaponMorningStarFlail).slash_damage;
    for (const Case& c : std::initializer_list<Case>{
             {"a sword parry pays 0.65 of 18", 0, 0, 0.2f, 100.0f, 100.0f - 18.0f * 0.65f, 0.0f, combat_phase::kReady, 3},
             {"a parry with a bow pays 80", 0, kWeaponSkirmishShortbow, 0.2f, 100.0f, 20.0f, 0.0f, combat_phase::kReady, 3},
             {"a flail wraps a parry held 0.2 s", kWeaponMorningStarFlail, 0, 0.2f, 100.0f, 86.0f, flail * 0.55f,
              combat_phase::kFlinched, 86},
             {"a parry held 0.1 s stops the flail", kWeaponMorningStarFlail, 0, 0.1f, 100.0f,
              100.0f - weapon_row(kWeaponMorningStarFlail).guard_stamina * 0.65f, 0.0f, combat_phase::kReady, 3},
             {"a spent parry breaks", 0, 0, 0.2f, 5.0f, 30.0f, 0.0f, combat_phase::kFlinched, 7},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d(c.weapon);
        d.a->state.martial_flags = 0;
        d.v->state.main_weapon = c.guard_weapon;
        cf::enter_phase(d.v->state, combat_phase::kParryActive, 0.4f);
        d.v->state.phase_timer = c.guard_time_s;
        d.v->state.stamina = c.stamina;
        const size_t props = d.sim->loose_props.size();
        d.strike(1, kFullSpeed);
        EXPECT_NEAR(d.v->state.stamina, c.stamina_after, 1e-3f);
        EXPECT_NEAR(100.0f - d.v->state.hp, c.hp_lost, 1e-3f);
        EXPECT_EQ(sf::phase(d.v->state), c.victim_phase);
        EXPECT_EQ(d.count_events(c.event), 1);
        const bool held = c.event == 3;
        EXPECT_EQ(sf::phase(d.a->state), held || c.event == 7 ? combat_phase::kParryStunned : combat_phase::kRelease);
        EXPECT_EQ((d.v->state.flags & (1u << 2)) != 0, held) << "a held guard readies a riposte";
        if (c.event == 7) {
            EXPECT_FLOAT_EQ(d.v->state.phase_duration, 0.6f);
            EXPECT_NE(d.v->state.flags & cf::kStatusEmptyHanded, 0);
            ASSERT_EQ(d.sim->loose_props.size(), props + 1);
            EXPECT_EQ(d.sim->loose_props.back().net.kind, 4) << "an arming sword flies loose";
            EXPECT_EQ(d.sim->loose_props.back().net.half_extents, (Vec3{0.05f, 0.45f, 0.05f}));
        }
    }
}

// The new player's sparring bout: early blows cannot take the Risen
// Ferryman below a quarter, the fourth ends the bout and fells him, and his
// own blows are capped at 4.
TEST(BoneHit, TheFerrymansBoutByStageAndCount) {
    struct Case {
        const char* name; uint8_t stage; uint8_t hits_before; float ferryman_hp; uint8_t stage_after; float hp_after;
        int stage_events; uint8_t event_byte;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"stage 2, his first blow taken", 2, 0, 100.0f, 3, 68.0f, 1, 3},
             {"stage 3 cannot take him below 25", 3, 0, 30.0f, 3, 25.0f, 0, 0},
             {"stage 1, his fourth blow ends the bout", 1, 3, 100.0f, 5, 0.0f, 1, 5},
             {"stage 4 ends it at once", 4, 0, 100.0f, 5, 68.0f, 1, 5},
             {"no bout: a plain blow", 0, 0, 100.0f, 0, 68.0f, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d;
        std::snprintf(d.v->state.name, sizeof d.v->state.name, "Risen Ferryman");
        d.v->state.flags |= cf::kStatusBot;
        d.v->state.hp = c.ferryman_hp;
        d.v->ferryman_hits = c.hits_before;
        sf::first_rise_stage(d.a->state) = c.stage;
        ASSERT_FALSE(d.strike(1, kFullSpeed));
        EXPECT_EQ(d.v->ferryman_hits, c.hits_before + 1);
        EXPECT_EQ(sf::first_rise_stage(d.a->state), c.stage_after);
        EXPECT_NEAR(d.v->state.hp, c.hp_after, 1e-3f);
        int stage_events = 0;
        for (const CombatEventMsg& e : d.sim->events) {
            if (e.kind != CombatEventKind::Knockback) continue;
            ++stage_events;
            EXPECT_EQ(e.detail, c.event_byte);
            EXPECT_EQ(e.target_id, c.event_byte == 5 ? 0u : d.v->state.entity_id);
        }
        EXPECT_EQ(stage_events, c.stage_events);
        if (c.hp_after > 0.0f) { EXPECT_NEAR(d.v->state.vel.z, -1.6f, 1e-4f) << "he is barely pushed"; }
    }
    // His own blows: capped at 4 and never below a quarter.
    Duelists d;
    std::snprintf(d.a->state.name, sizeof d.a->state.name, "Risen Ferryman");
    d.a->state.flags |= cf::kStatusBot;
    d.v->state.hp = 27.0f;
    ASSERT_FALSE(d.strike(1, kFullSpeed));
    EXPECT_NEAR(d.v->state.hp, 25.0f, 1e-4f);
}

// The sparring master is the hub's non-player "Risen Ferryman": a player who
// takes that name as his own neither deals capped blows nor falls at the
// fourth blow he takes.
TEST(BoneHit, APlayerNamedLikeTheFerrymanIsNoFerryman) {
    {
        Duelists d;
        std::snprintf(d.v->state.name, sizeof d.v->state.name, "Risen Ferryman");
        d.v->ferryman_hits = 3;
        sf::first_rise_stage(d.a->state) = 1;
        ASSERT_FALSE(d.strike(1, kFullSpeed));
        EXPECT_NEAR(d.v->state.hp, 68.0f, 1e-3f) << "a plain blow, not the bout's last";
        EXPECT_EQ(sf::first_rise_stage(d.a->state), 1) << "no bout with a player";
        EXPECT_NEAR(d.v->state.vel.z, -4.2f, 1e-4f) << "pushed as anyone is";
    }
    {
        Duelists d;
        std::snprintf(d.a->state.name, sizeof d.a->state.name, "Risen Ferryman");
        ASSERT_FALSE(d.strike(1, kFullSpeed));
        EXPECT_NEAR(d.v->state.hp, 68.0f, 1e-3f) << "his blows are not capped at 4";
    }
}

// ---- severing ----

TEST(Severing, OnlyNewBonesFlyOff) {
    Duelists d;
    d.sim->sever_bones(1, 0x0008, Vec3{0, 0, -1}, 5.5f, d.sim->poses[1]);
    EXPECT_EQ(d.count_events(8), 1);
    d.sim->sever_bones(1, 0x0008, Vec3{0, 0, -1}, 5.5f, d.sim->poses[1]);
    EXPECT_EQ(d.count_events(8), 1) << "already severed: nothing";
    d.sim->sever_bones(1, 0x000C, Vec3{0, 0, -1}, 8.5f, d.sim->poses[1]);
    EXPECT_EQ(d.count_events(8), 2) << "only the skull";
    EXPECT_EQ(d.v->state.armor_condition[2], 0);
}

// A blazing skull struck off burns on as a prop for 18-45 s, longer with oil;
// a human's head does not, and an unlit skull does not.
TEST(Severing, AStruckOffSkullBurnsOnByItsFireAndOil) {
    struct Case { const char* name; uint8_t lineage; float blazing_s; uint8_t oil; float burn_s; bool spent; };
    for (const Case& c : std::initializer_list<Case>{
             {"a short flame burns at least 18 s", 0, 5.0f, 0, 18.0f, true},
             {"a long flame keeps its time", 0, 30.0f, 0, 30.0f, true},
             {"full oil: 180 s held to 45", 0, 5.0f, 127, 45.0f, true},
             {"unlit: oil alone does not light it", 0, 0.0f, 127, 0.0f, false},
             {"a human's head does not burn on", 1, 5.0f, 0, 0.0f, false},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d;
        sf::lineage(d.v->state) = c.lineage;
        d.v->blazing_skull_s = c.blazing_s;
        sf::blazing_skull(d.v->state) = c.oil;
        d.repose(1);
        d.sim->sever_bones(1, 0x0004, Vec3{0, 0, -1}, 8.5f, d.sim->poses[1]);
        ASSERT_FALSE(d.sim->loose_props.empty());
        const ArenaSim::LooseProp& skull = d.sim->loose_props.back();
        EXPECT_EQ(skull.net.kind, 1);
        EXPECT_FLOAT_EQ(skull.burn_s, c.burn_s);
        if (c.burn_s > 0.0f) { EXPECT_EQ(skull.owner_id, d.v->state.entity_id); }
        EXPECT_EQ(d.v->blazing_skull_s == 0.0f && sf::blazing_skull(d.v->state) == 0, c.spent);
    }
}

// Merchant test gear is the merchant's: the shield arm's loss takes the
// off-hand from the loadout but drops nothing.
TEST(Severing, MerchantGearLeavesNoOffhandBehind) {
    Duelists d;
    d.v->state.main_weapon = 0;
    d.v->state.offhand = 4;
    d.v->has_pre_merchant_build = 1;
    d.repose(1);
    ASSERT_TRUE(d.sim->poses[1].offhand_attached);
    const size_t before = d.sim->loose_props.size();
    d.sim->sever_bones(1, 0x0030, Vec3{0, 0, -1}, 6.5f, d.sim->poses[1]);
    EXPECT_EQ(d.v->state.offhand, 0);
    for (size_t i = before; i < d.sim->loose_props.size(); ++i) EXPECT_NE(d.sim->loose_props[i].net.kind, 15);
    EXPECT_EQ(d.sim->loose_props.size(), before + 2) << "the two arm bones only";
}

TEST(Severing, ShieldArmDropsTheOffhandAndPlateFollows) {
    Duelists d;
    d.v->state.main_weapon = 0;  // one-handed, so the lantern is held
    d.v->state.offhand = 4;
    d.v->state.worn_armor = 1u << 9;
    d.v->state.bone_armor[9] = 2;
    d.repose(1);
    const size_t before = d.sim->loose_props.size();
    d.sim->sever_bones(1, 0x0030, Vec3{0, 0, -1}, 6.5f, d.sim->poses[1]);
    EXPECT_EQ(d.v->state.offhand, 0);
    EXPECT_EQ(d.v->state.custom_class, 1);
    bool lantern = false;
    for (size_t i = before; i < d.sim->loose_props.size(); ++i) lantern |= d.sim->loose_props[i].net.kind == 15;
    EXPECT_TRUE(lantern);
    d.sim->sever_bones(1, 0x0300, Vec3{0, 0, -1}, 6.0f, d.sim->poses[1]);
    EXPECT_EQ(d.v->state.worn_armor & (1u << 9), 0u);
    EXPECT_EQ(d.v->state.bone_armor[9], 0);
    EXPECT_EQ(d.sim->loose_props.back().net.kind, 9) << "the shin's plate follows it";
}

// Losing every bone at once: each bone flies as its own kind of prop with
// the class's weapon (no custom build), the held lantern falls as a lantern,
// each worn piece follows as a helmet or a plate, one event 8 per bone, and
// the loadout keeps its weapon but no off-hand from then on.
TEST(Severing, EveryBoneFliesAsItsOwnKindAndTheGearFollows) {
    Duelists d;
    CombatantState& v = d.v->state;
    v.custom_class = 0;
    v.loadout = 4;  // the censer class: Soul-Censer with a Soul Lantern
    v.bone_armor[2] = 2;
    v.bone_armor[9] = 2;
    v.worn_armor = static_cast<uint16_t>((1u << 2) | (1u << 9));
    d.repose(1);
    ASSERT_TRUE(d.sim->poses[1].offhand_attached);
    d.sim->events.clear();
    const size_t before = d.sim->loose_props.size();
    d.sim->sever_bones(1, 0x0FFF, Vec3{0, 0, -1}, 6.5f, d.sim->poses[1]);

    constexpr uint8_t kBoneProp[12] = {0, 7, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(d.sim->loose_props.size(), before + 12 + 1 + 2);
    for (uint8_t n = 0; n < 12; ++n) {
        const ArenaSim::LooseProp& p = d.sim->loose_props[before + n];
        EXPECT_EQ(p.net.kind, kBoneProp[n]) << int(n);
        EXPECT_EQ(p.bone, n);
        EXPECT_EQ(p.weapon, 5) << "the class weapon";
        EXPECT_EQ(p.loadout, 4);
    }
    const ArenaSim::LooseProp& lantern = d.sim->loose_props[before + 12];
    EXPECT_EQ(lantern.net.kind, 15);
    EXPECT_EQ(lantern.net.half_extents, (Vec3{0.14f, 0.18f, 0.08f}));
    EXPECT_EQ(lantern.offhand, 4);
    EXPECT_EQ(lantern.bone, 12);
    const ArenaSim::LooseProp& helmet = d.sim->loose_props[before + 13];
    const ArenaSim::LooseProp& plate = d.sim->loose_props[before + 14];
    EXPECT_EQ(helmet.net.kind, 8);
    EXPECT_EQ(plate.net.kind, 9);
    for (const ArenaSim::LooseProp* a : {&helmet, &plate}) {
        EXPECT_EQ(a->net.half_extents, (Vec3{0.12f, 0.1f, 0.12f}));
        EXPECT_EQ(a->weapon, 0);
        EXPECT_EQ(a->loadout, 0);
        EXPECT_EQ(a->bone, 12);
    }

    uint8_t next = 0;
    for (const CombatEventMsg& e : d.sim->events) {
        if (e.kind != CombatEventKind::Severed) continue;
        EXPECT_EQ(e.actor_id, 0u);
        EXPECT_EQ(e.target_id, v.entity_id);
        EXPECT_EQ(e.detail, next);
        EXPECT_EQ(e.value, 6.5f);
        ++next;
    }
    EXPECT_EQ(next, 12);
    EXPECT_EQ(v.missing_bones, 0x0FFF);
    EXPECT_EQ(v.worn_armor, 0);
    EXPECT_EQ(v.offhand, 0);
    EXPECT_EQ(v.custom_class, 1);
    EXPECT_EQ(effective_weapon(v), 5) << "the weapon stays the class's";
}

// ---- shattering ----

TEST(Shattering, CrowFlocksAtMostTwelveEightMetresApart) {
    Duelists d;
    d.v->state.flags |= cf::kStatusBot;
    auto kill_at = [&](const Vec3& p) {
        cf::clear_to_ready(d.v->state);
        d.v->state.hp = 1.0f;
        d.sim->shatter_skeleton(1, p, Vec3{0, 0, -1}, 7.5f);
    };
    kill_at(Vec3{0, 0, 0});
    kill_at(Vec3{7.9f, 0, 0});
    EXPECT_EQ(d.sim->crow_flocks.size(), 1u) << "within 8 m of a flock";
    for (int i = 1; i < 14; ++i) kill_at(Vec3{10.0f * static_cast<float>(i), 0, 0});
    EXPECT_EQ(d.sim->crow_flocks.size(), 12u);
    EXPECT_EQ(d.sim->crow_flocks[11].id, 12);
    EXPECT_EQ(d.sim->crow_flocks[0].state, 3);
    EXPECT_LE(d.sim->loose_props.size(), kMaxLooseProps) << "drops keep the prop cap";
}

TEST(Shattering, DownedThenForcedAndCrypts) {
    Duelists d;
    d.sim->shatter_skeleton(1, Vec3{0, 1, -1.5f}, Vec3{0, 0, -1}, 7.5f);
    EXPECT_EQ(sf::phase(d.v->state), 20);
    EXPECT_EQ(d.count_events(107), 1);
    EXPECT_NE(d.v->bone_pile_prop_id, 0u);
    d.sim->shatter_skeleton(1, Vec3{0, 1, -1.5f}, Vec3{0, 0, -1}, 7.5f);
    EXPECT_EQ(d.count_events(9), 1) << "a downed one needs the force byte";
    d.v->force_shatter = 1;
    d.sim->shatter_skeleton(1, Vec3{0, 1, -1.5f}, Vec3{0, 0, -1}, 7.5f);
    EXPECT_EQ(sf::phase(d.v->state), 11);
    EXPECT_FLOAT_EQ(d.v->respawn_timer_s, 3.0f);
    EXPECT_EQ(d.v->force_shatter, 0);
}

TEST(Shattering, KillCreditOnlyForAFreshHit) {
    for (float age : {3.5f, 3.6f}) {
        Duelists d;
        d.v->last_attacker_slot = 0;
        d.v->last_attacker_age_s = age;
        d.sim->shatter_skeleton(1, Vec3{0, 1, -1.5f}, Vec3{0, 0, -1}, 7.5f);
        EXPECT_EQ(sf::kills(d.a->state), age <= 3.5f ? 1 : 0) << age;
        EXPECT_EQ(sf::deaths(d.v->state), 1);
    }
}

// ---- barriers ----

TEST(Barriers, ExpiryAndWardCharge) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& in = place_player(*sim, 0, Vec3{0, 0, 0});
    ArenaSim::CombatantSlot& high = place_player(*sim, 1, Vec3{0, 2.3f, 0});
    ArenaSim::CombatantSlot& dead = place_player(*sim, 2, Vec3{0.5f, 0, 0});
    cf::set_phase(dead.state, 11);
    ArenaSim::TempBarrierSlot ward;
    ward.net.kind = 1;
    ward.net.half_extents = Vec3{3, 1, 3};
    ward.ttl_s = 10.0f;
    sim->barriers.push_back(ward);
    sim->barriers.push_back(ward);  // two overlapping wards
    ArenaSim::TempBarrierSlot pillar;
    pillar.ttl_s = 1.0f / 60.0f;
    phys::BodyDef bd = phys::default_body_def();
    pillar.body = phys::create_body(sim->world, bd);
    sim->barriers.push_back(pillar);
    const phys::BodyId body = pillar.body;
    sim->step_temp_barriers();
    EXPECT_EQ(sim->barriers.size(), 2u) << "a barrier at 1/60 s goes in its first step";
    EXPECT_FALSE(phys::body_is_valid(body));
    EXPECT_NEAR(in.state.ward_points, 2 * 0.13333334f, 1e-6f);
    EXPECT_EQ(high.state.ward_points, 0.0f);
    EXPECT_EQ(dead.state.ward_points, 0.0f);
    for (int i = 0; i < 400; ++i) sim->step_temp_barriers();
    EXPECT_FLOAT_EQ(in.state.ward_points, 38.0f);
}

// A barrier's record, the one every viewer's snapshot carries, holds the
// seconds it has left: from its raising and after every step.
TEST(Barriers, TheRecordCarriesTheSecondsLeft) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& viewer = place_player(*sim, 0, Vec3{0, 0, 0});
    ArenaSim::TempBarrierSlot wall;
    wall.net.half_extents = Vec3{1, 1, 1};
    wall.ttl_s = 2.5f;
    ASSERT_TRUE(spawn_temp_barrier(*sim, wall));
    auto seconds = [](const TempBarrierNet& n) { return std::bit_cast<float>(n.extra); };
    EXPECT_EQ(seconds(sim->build_snapshot(viewer.state.player_id, 64).barriers.at(0)), 2.5f) << "as raised";
    float left = 2.5f;
    for (int i = 0; i < 30; ++i) {
        sim->step_temp_barriers();
        left -= 1.0f / 60.0f;
    }
    ASSERT_EQ(sim->barriers.size(), 1u);
    EXPECT_EQ(sim->barriers[0].ttl_s, left);
    const WorldSnapshotMsg snap = sim->build_snapshot(viewer.state.player_id, 64);
    ASSERT_EQ(snap.barriers.size(), 1u);
    EXPECT_EQ(seconds(snap.barriers[0]), left) << "half a second later";
}

// ---- tracers ----

// A blade lying along x at height 1.5, swept along -z by `step` metres per
// tick, and a wall in front of sample `n` only.
struct TracerRig : Duelists {
    SkeletonPose pose{};
    TracerRig(int n, float step, float normal_y, uint8_t attack) : Duelists(0) {
        sim->destroy_bone_bodies(1);
        v->active = 0;
        cf::set_attack(a->state, attack);
        pose.weapon_attached = true;
        for (int k = 0; k < kBladePointCount; ++k) {
            pose.blade_points[k] = Vec3{0.3f + 0.2f * static_cast<float>(k), 1.5f, -0.5f};
            a->prev_blade[static_cast<size_t>(k)] = pose.blade_points[k] + Vec3{0, 0, step};
        }
        a->prev_blade_valid = 1;
        a->weapon_row_value = 1.35f;
        phys::BodyDef bd = phys::default_body_def();
        bd.position = Vec3{pose.blade_points[n].x, 1.5f, -0.52f};
        const float tilt = std::asin(normal_y);
        bd.rotation = Quat::from_axis_angle(Vec3{1, 0, 0}, -tilt);
        const phys::BodyId wall = phys::create_body(sim->world, bd);
        phys::ShapeDef sd = phys::default_shape_def();
        sd.filter.category = kCategoryStatic;
        sd.filter.mask = kMaskStatic;
        phys::create_hull_shape(wall, sd, phys::make_box_hull(0.05f, 0.3f, 0.03f));
    }
};

TEST(BladeTracer, ReboundOnlyForTheNamedSamplesAndNormals) {
    struct Case { const char* name; int n; float step; float normal_y; uint8_t attack; bool rebound; };
    for (const Case& c : std::initializer_list<Case>{
             {"tip into a wall", 5, 0.1f, 0.0f, 1, true},
             {"sample 3 into a wall", 3, 0.1f, 0.0f, 1, true},
             {"sample 2 does not rebound", 2, 0.1f, 0.0f, 1, false},
             {"sample 1 does not rebound", 1, 0.1f, 0.0f, 1, false},
             {"a stab does not rebound", 5, 0.1f, 0.0f, 5, false},
             {"1.8 m/s is too slow", 5, 0.03f, 0.0f, 1, false},
             {"normal y 0.5 is a wall", 5, 0.1f, 0.5f, 1, true},
             {"normal y 0.58 is no wall", 5, 0.1f, 0.58f, 1, false},
         }) {
        SCOPED_TRACE(c.name);
        TracerRig r(c.n, c.step, c.normal_y, c.attack);
        r.sim->step_blade_tracers(0, r.pose);
        EXPECT_EQ(sf::phase(r.a->state), c.rebound ? 10 : sf::kPhaseRelease);
        EXPECT_EQ(r.count_events(static_cast<uint8_t>(CombatEventKind::WorldImpact)), c.rebound ? 1 : 0);
        if (c.rebound) {
            EXPECT_FLOAT_EQ(r.a->state.phase_duration, 0.36f);
            EXPECT_EQ(r.a->prev_blade_valid, 0);
        } else {
            EXPECT_EQ(r.a->prev_blade_valid, 1);
            EXPECT_EQ(r.a->prev_blade[5].z, r.pose.blade_points[5].z) << "the samples trail by one tick";
        }
    }
}

TEST(BladeTracer, CastersTraceNothing) {
    for (uint8_t driver : {2, 4, 0}) {
        TracerRig r(5, 0.1f, 0.0f, 1);
        r.a->state.martial_driver = driver;
        r.sim->step_blade_tracers(0, r.pose);
        const bool traced = driver == 0;
        EXPECT_EQ(sf::phase(r.a->state), traced ? 10 : sf::kPhaseRelease) << int(driver);
        EXPECT_EQ(r.a->prev_blade_valid, 0) << int(driver);
    }
}

TEST(BladeTracer, WindupKeepsTheSamplesOtherPhasesClearThem) {
    TracerRig r(5, 0.1f, 0.0f, 1);
    cf::set_phase(r.a->state, sf::kPhaseWindup);
    r.a->prev_blade_valid = 0;
    r.sim->step_blade_tracers(0, r.pose);
    EXPECT_EQ(r.a->prev_blade_valid, 1);
    EXPECT_EQ(r.a->prev_blade[5].z, r.pose.blade_points[5].z);
    cf::set_phase(r.a->state, sf::kPhaseRecovery);
    r.sim->step_blade_tracers(0, r.pose);
    EXPECT_EQ(r.a->prev_blade_valid, 0);
}

// A blade lying past the foe's chest, swept 0.8 m sideways through it this tick.
SkeletonPose blade_through_foe(Duelists& d) {
    d.a->state.phase_timer = 0.15f;  // past the early release that glances side cuts
    SkeletonPose pose = d.sim->poses[0];
    pose.weapon_attached = true;
    const Vec3 chest = d.sim->poses[1].chest_point;
    for (int k = 0; k < kBladePointCount; ++k) {
        pose.blade_points[k] = Vec3{chest.x + 0.4f, chest.y, chest.z + 0.9f - 0.2f * static_cast<float>(k)};
        d.a->prev_blade[static_cast<size_t>(k)] = pose.blade_points[k] + Vec3{-0.8f, 0.0f, 0.0f};
    }
    d.a->prev_blade_valid = 1;
    return pose;
}

// The world objects come first: a rope hanging in the blade's path and the foe
// behind it are both struck in one tick, the rope's cut before the blow.
TEST(BladeTracer, WorldObjectsAreStruckBeforeTheSweep) {
    Duelists d;
    const SkeletonPose pose = blade_through_foe(d);
    const Vec3 tip = pose.blade_points[5];
    ActionRopeNet rope;
    rope.id = 1;
    rope.kind = 1;
    rope.anchor = tip + Vec3{0.0f, 5.0f, 0.0f};
    rope.payload = tip + Vec3{0.0f, -3.0f, 0.0f};
    d.sim->action_ropes.push_back(rope);
    d.sim->step_blade_tracers(0, pose);
    int cut_at = -1;
    int hit_at = -1;
    for (size_t i = 0; i < d.sim->events.size(); ++i) {
        const CombatEventMsg& e = d.sim->events[i];
        if (e.kind == CombatEventKind::RopeCut && cut_at < 0) cut_at = static_cast<int>(i);
        if (e.kind == CombatEventKind::Hit && e.target_id == d.v->state.entity_id && hit_at < 0) hit_at = static_cast<int>(i);
    }
    ASSERT_GE(cut_at, 0) << "the rope was not cut";
    ASSERT_GE(hit_at, 0) << "the foe was not struck";
    EXPECT_LT(cut_at, hit_at);
}

// A blow on a warrior another pod owns goes to that pod as a claim naming
// the striker, by its entity and by its player: a blade's and a kick's alike.
TEST(HitClaims, ABladeOrKickClaimNamesTheStrikingPlayer) {
    for (bool kick : {false, true}) {
        SCOPED_TRACE(kick ? "kick" : "blade");
        Duelists d;
        d.sim->mesh_pod_id = 1;
        SkeletonPose pose = blade_through_foe(d);
        ArenaSim::GhostCombatantProxy g;
        g.owner_pod = 2;
        g.state = d.v->state;
        g.state.entity_id = 777777;
        g.state.player_id = 0;
        g.pose = d.sim->poses[1];
        if (kick) {
            g.state.pos = Vec3{0.0f, 0.0f, -0.7f};
            g.pose = evaluate_skeleton_pose(g.state, d.sim->tuning);
            cf::enter_phase(d.a->state, sf::kPhaseKickRelease, 0.3f);
            pose = evaluate_skeleton_pose(d.a->state, d.sim->tuning);
        }
        d.sim->destroy_bone_bodies(1);
        d.v->active = 0;
        d.sim->ghost_combatants[g.state.entity_id] = g;
        ASSERT_NE(d.a->state.player_id, 0u);
        if (kick) d.sim->step_kick_check(0, pose);
        else d.sim->step_blade_tracers(0, pose);
        ASSERT_EQ(d.sim->outbound_hit_claims.size(), 1u);
        const CrossCellHitClaimMsg& c = d.sim->outbound_hit_claims[0];
        EXPECT_EQ(c.target_pod, 2);
        EXPECT_EQ(c.target_entity_id, 777777u);
        EXPECT_EQ(c.attacker_entity_id, d.a->state.entity_id);
        EXPECT_EQ(c.aux_id, d.a->state.player_id) << "the striking player";
        EXPECT_EQ(c.hit_flag, kick);
    }
}

// Through the tracer itself: a fresh release takes the Arming Sword's 1.35,
// the first body costs 0.85 and the swing sweeps on; the next body spends the
// rest and the swing ends in a recovery of 0.85 of the weapon's.
TEST(BladeTracer, ArmingSwordCleavesOneBodyThenRecovers) {
    Duelists d;
    d.v->state.hp = 1000.0f;
    d.v->max_hp = 1000.0f;
    d.a->weapon_row_value = 0.0f;
    SkeletonPose pose = blade_through_foe(d);
    d.sim->step_blade_tracers(0, pose);
    ASSERT_EQ(d.count_events(static_cast<uint8_t>(CombatEventKind::Hit)), 1);
    EXPECT_NEAR(d.a->weapon_row_value, 0.5f, 1e-6f);
    EXPECT_EQ(sf::phase(d.a->state), sf::kPhaseRelease) << "one body does not stop the sword";
    // The next tick, a fresh body in the same place.
    d.a->swing_hit_mask.clear();
    cf::clear_to_ready(d.v->state);
    d.v->state.vel = Vec3{};
    pose = blade_through_foe(d);
    d.sim->step_blade_tracers(0, pose);
    ASSERT_EQ(d.count_events(static_cast<uint8_t>(CombatEventKind::Hit)), 2);
    EXPECT_EQ(d.a->weapon_row_value, 0.0f);
    EXPECT_EQ(sf::phase(d.a->state), sf::kPhaseRecovery);
    EXPECT_FLOAT_EQ(d.a->state.phase_duration, 0.85f * weapon_row(0).recovery_s);
}

// ---- claims of other pods ----

TEST(HitClaims, PlausibilityAndBounds) {
    using Claim = CrossCellHitClaimMsg;
    struct Case { const char* name; void (*edit)(Claim&, ArenaSim&); bool ok; };
    for (const Case& c : std::initializer_list<Case>{
             {"a plausible claim", [](Claim&, ArenaSim&) {}, true},
             {"weapon byte 24", [](Claim& h, ArenaSim&) { h.attacker_state.main_weapon = 24; }, false},
             {"not in release", [](Claim& h, ArenaSim&) { cf::set_phase(h.attacker_state, 3); }, false},
             {"not a ghost of our halo", [](Claim&, ArenaSim& s) { s.ghost_combatants.clear(); }, false},
             {"the ghost belongs to another pod", [](Claim& h, ArenaSim&) { h.source_pod = 3; }, false},
             {"the attacker's ghost stands far away",
              [](Claim&, ArenaSim& s) { s.ghost_combatants[9999].state.pos.z += 30.0f; }, false},
             {"beyond blade reach", [](Claim& h, ArenaSim&) { h.hit_pos.z = -400000; }, false},
             {"not finite", [](Claim& h, ArenaSim&) { h.hit_vector.x = NAN; }, false},
             {"bone 12", [](Claim& h, ArenaSim&) { h.bone = 12; }, false},
             {"no target id", [](Claim& h, ArenaSim&) { h.target_entity_id = 0; }, false},
             {"a huge impulse is bounded",
              [](Claim& h, ArenaSim&) { h.hit_vector = Vec3{0, 0, -1e9f}; h.hit_factor = 50.0f; }, true},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d;
        d.a->active = 0;
        d.sim->destroy_bone_bodies(0);
        d.sim->mesh_pod_id = 1;
        CombatantState ghost = d.a->state;
        ghost.entity_id = 9999;
        d.sim->make_ghost(9999, 2, 1, kGhostKindPlayer, WorldPosMm10::from_vec3(ghost.pos), ghost, true);
        Claim h;
        h.source_pod = 2;
        h.target_pod = 1;
        h.attacker_entity_id = 9999;
        h.target_entity_id = d.v->state.entity_id;
        h.attacker_state = ghost;
        h.bone = 1;
        h.hit_pos = WorldPosMm10::from_vec3(d.sim->poses[1].bones[1].pos);
        h.hit_dir = Vec3{0, 0, -1};
        h.hit_factor = 1.0f;
        h.hit_vector = Vec3{0, 0, -kFullSpeed};
        c.edit(h, *d.sim);
        const std::vector<CrossCellCombatEventMsg> events = d.sim->apply_cross_cell_hit_claim(h);
        EXPECT_EQ(!events.empty(), c.ok);
        EXPECT_EQ(d.sim->slots[kScratchSlot].active, 0);
        EXPECT_NE(d.v->last_attacker_slot, kScratchSlot);
        if (c.ok) {
            EXPECT_LT(d.v->state.hp, 100.0f);
            EXPECT_GE(d.v->state.hp, 100.0f - 32.0f * 1.22f - 1e-3f) << "the damage stays bounded";
            for (const CrossCellCombatEventMsg& e : events) {
                EXPECT_EQ(e.source_pod, 1);
                EXPECT_EQ(e.target_pod, 2) << "back to the attacker's pod";
            }
        } else {
            EXPECT_EQ(d.v->state.hp, 100.0f);
        }
    }
}

TEST(HitClaims, KickFlinchesByGuardAndParryStunReachesTheAttacker) {
    struct Case { uint8_t phase; float flinch; float stamina_loss; uint8_t detail; };
    for (const Case& c : {Case{combat_phase::kReady, 0.42f, 12.0f, 0}, Case{combat_phase::kShieldGuard, 0.72f, 28.0f, 1}}) {
        Duelists d;
        d.a->active = 0;
        d.sim->destroy_bone_bodies(0);
        d.sim->mesh_pod_id = 1;
        CombatantState ghost = d.a->state;
        ghost.entity_id = 9999;
        d.sim->make_ghost(9999, 2, 1, kGhostKindPlayer, WorldPosMm10::from_vec3(ghost.pos), ghost, true);
        cf::set_phase(d.v->state, c.phase);
        d.v->state.stamina = 50.0f;
        CrossCellHitClaimMsg k;
        k.source_pod = 2;
        k.attacker_entity_id = 9999;
        k.target_entity_id = d.v->state.entity_id;
        k.attacker_state = ghost;
        k.hit_pos = WorldPosMm10::from_vec3(d.sim->combatant_world_pos(d.v->state) + Vec3{0, 1.0f, 0});
        k.hit_dir = Vec3{0, 0, 0};
        k.hit_flag = true;
        const std::vector<CrossCellCombatEventMsg> events = d.sim->apply_cross_cell_hit_claim(k);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event.kind, CombatEventKind::GuardBroken);
        EXPECT_EQ(events[0].event.detail, c.detail);
        EXPECT_FALSE(events[0].apply_parry_stun);
        EXPECT_EQ(sf::phase(d.v->state), combat_phase::kFlinched);
        EXPECT_FLOAT_EQ(d.v->state.phase_duration, c.flinch);
        EXPECT_FLOAT_EQ(d.v->state.stamina, 50.0f - c.stamina_loss);
    }
    // On the attacker's pod a parried blow stuns the attacker unless it is dead.
    Duelists d;
    d.sim->mesh_pod_id = 2;
    CrossCellCombatEventMsg e;
    e.source_pod = 1;
    e.apply_parry_stun = true;
    e.parry_stun_entity_id = d.a->state.entity_id;
    const size_t before = d.sim->events.size();
    d.sim->apply_cross_cell_combat_event(e);
    EXPECT_EQ(d.sim->events.size(), before + 1);
    EXPECT_EQ(sf::phase(d.a->state), combat_phase::kParryStunned);
    EXPECT_FLOAT_EQ(d.a->state.phase_duration, 0.48f);
}

// A kick claimed from another pod lands only within 4.8 m of the target (per
// unit of its body scale, at least 1), pushes it by 7.8 m/s along the kick
// (along x when the kick names no direction) and 2.2 up on the ground, and
// takes its stamina down to 0 at most.
TEST(HitClaims, AKickClaimReachesWithinItsRadiusAndPushesByTheRule) {
    struct Case { const char* name; float up_m; float scale; bool lands; };
    for (const Case& c : std::initializer_list<Case>{
             {"4.7 m off", 4.7f, 1.0f, true},
             {"5 m off", 5.0f, 1.0f, false},
             {"5 m off a body twice the size", 5.0f, 2.0f, true},
             {"5 m off a small body", 5.0f, 0.5f, false},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d;
        d.a->active = 0;
        d.sim->destroy_bone_bodies(0);
        d.sim->mesh_pod_id = 1;
        CombatantState ghost = d.a->state;
        ghost.entity_id = 9999;
        d.sim->make_ghost(9999, 2, 1, kGhostKindPlayer, WorldPosMm10::from_vec3(ghost.pos), ghost, true);
        d.v->state.stamina = 5.0f;
        d.v->state.vel = Vec3{};
        d.v->state.pose_rate = c.scale;  // the body scale
        CrossCellHitClaimMsg k;
        k.source_pod = 2;
        k.attacker_entity_id = 9999;
        k.target_entity_id = d.v->state.entity_id;
        k.attacker_state = ghost;
        k.hit_pos = WorldPosMm10::from_vec3(d.sim->combatant_world_pos(d.v->state) + Vec3{0, c.up_m, 0});
        k.hit_dir = Vec3{0, 0, 0};
        k.hit_flag = true;
        const std::vector<CrossCellCombatEventMsg> events = d.sim->apply_cross_cell_hit_claim(k);
        ASSERT_EQ(events.size(), c.lands ? 1u : 0u);
        if (!c.lands) {
            EXPECT_FLOAT_EQ(d.v->state.stamina, 5.0f) << "a refused claim changes nothing";
            continue;
        }
        EXPECT_FLOAT_EQ(d.v->state.vel.x, 7.8f);
        EXPECT_FLOAT_EQ(d.v->state.vel.y, 2.2f);
        EXPECT_FLOAT_EQ(d.v->state.vel.z, 0.0f);
        EXPECT_FLOAT_EQ(d.v->state.stamina, 0.0f);
    }
}

// A blow parried on the defender's pod ends the attacker's swing here as a
// local parry does: what was left of the swing's cleave is spent, so the next
// swing starts with the weapon's own and an Arming Sword again cleaves through
// its first body; a rope fling in progress is no part of the swing and stays.
TEST(HitClaims, AParryAcrossTheBorderEndsTheSwingAsALocalParryDoes) {
    Duelists d;
    d.sim->mesh_pod_id = 2;
    d.v->state.hp = 1000.0f;
    d.v->max_hp = 1000.0f;
    d.a->weapon_row_value = 0.5f;  // one body already cut this swing
    d.a->swing_fling_s = 0.3f;
    CrossCellCombatEventMsg e;
    e.source_pod = 1;
    e.apply_parry_stun = true;
    e.parry_stun_entity_id = d.a->state.entity_id;
    d.sim->apply_cross_cell_combat_event(e);
    ASSERT_EQ(sf::phase(d.a->state), combat_phase::kParryStunned);
    EXPECT_FLOAT_EQ(d.a->swing_fling_s, 0.3f) << "the rope fling is not the swing";

    // The stun over, a fresh release through the foe.
    cf::enter_phase(d.a->state, sf::kPhaseRelease, 0.3f);
    cf::set_attack(d.a->state, 1);
    const SkeletonPose pose = blade_through_foe(d);
    d.sim->step_blade_tracers(0, pose);
    EXPECT_NEAR(d.a->weapon_row_value, 0.5f, 1e-6f) << "the weapon's 1.35 less one body";
    EXPECT_EQ(sf::phase(d.a->state), sf::kPhaseRelease) << "one body does not stop the sword";
}

// A swing whose cleave was spent to nothing takes it back whole from what is
// swung: under the tourney a staff's class swings the tourney Zweihander, so
// 2.4 and not the staff's 1.0, less the 0.85 of the body it cuts.
TEST(BladeTracer, ASpentTourneySwingTakesBackTheTourneyBladesCleave) {
    Duelists d;
    d.v->state.hp = 1000.0f;
    d.v->max_hp = 1000.0f;
    d.a->state.custom_class = 0;
    d.a->state.loadout = 3;
    sf::driver_override(d.a->state) = martial::kDriverTourneyClassic;
    d.a->weapon_row_value = 0.0f;
    const SkeletonPose pose = blade_through_foe(d);
    d.sim->step_blade_tracers(0, pose);
    ASSERT_TRUE(d.a->swing_hit_mask.test(1)) << "the foe was struck";
    EXPECT_NEAR(d.a->weapon_row_value, 2.4f - 0.85f, 1e-5f);
}

// ---- a scripted duel through the real step ----

// Player 1 faces player 2 and starts a swing on the first tick of each round,
// slash and overhead in turn; player 2 stands idle facing back.
void duel_inputs(ArenaSim& sim, uint32_t& seq, int swing, int t) {
    ClientInputMsg in;
    in.seq = seq++;
    in.yaw = 0.0f;
    if (t == 0) in.attack = static_cast<uint8_t>(1 + swing % 2);
    sim.apply_player_input(1, in);
    ClientInputMsg idle;
    idle.seq = seq;
    idle.yaw = 3.14159265f;
    sim.apply_player_input(2, idle);
}

TEST(BladeDuel, SwingLandsOnTheDefendersBonesAndShowsInItsSnapshot) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    ASSERT_NE(sim->add_player_at(1, 0, "Attacker", Vec3{0, 0, 0}, 0.0f, false), nullptr);
    ASSERT_NE(sim->add_player_at(2, 0, "Defender", Vec3{0, 0, -1.2f}, 3.14159265f, false), nullptr);
    CombatantState* att = sim->find_player_combatant_mut(1);
    CombatantState* def = sim->find_player_combatant_mut(2);
    ASSERT_NE(att, nullptr);
    ASSERT_NE(def, nullptr);
    def->hp = 30.0f;
    bool hit = false;
    uint32_t seq = 1;
    for (int swing = 0; swing < 6 && sf::phase(*def) != 20 && sf::phase(*def) != 11; ++swing) {
        for (int t = 0; t < 90; ++t) {
            duel_inputs(*sim, seq, swing, t);
            sim->step();
            for (const CombatEventMsg& e : sim->events)
                if (e.kind == CombatEventKind::Hit && e.target_id == def->entity_id) hit = true;
        }
    }
    ASSERT_TRUE(hit) << "the swing never reached the defender's bones";
    const WorldSnapshotMsg snap = sim->build_snapshot(2, 64);
    const CombatantState* seen = nullptr;
    for (const CombatantState& c : snap.combatants)
        if (c.entity_id == def->entity_id) seen = &c;
    ASSERT_NE(seen, nullptr);
    EXPECT_LT(seen->hp, 30.0f);
    const uint8_t ph = sf::phase(*seen);
    EXPECT_TRUE(ph == 20 || ph == 11 || (seen->flags & (1u << 5)) != 0 || seen->missing_bones != 0)
        << "phase " << int(ph) << " hp " << seen->hp;
}

// A defender that never goes down: the duel ends in a shattering. Every blow's
// damage and every bone it loses show in the defender's snapshot the tick they
// happen, and the last blow leaves it shattered there.
TEST(BladeDuel, DamageSeveringAndTheShatteringReachTheDefendersSnapshot) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    ASSERT_NE(sim->add_player_at(1, 0, "Attacker", Vec3{0, 0, 0}, 0.0f, false), nullptr);
    ASSERT_NE(sim->add_player_at(2, 0, "Defender", Vec3{0, 0, -1.2f}, 3.14159265f, false), nullptr);
    CombatantState* def = sim->find_player_combatant_mut(2);
    ASSERT_NE(def, nullptr);
    int def_slot = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i)
        if (sim->slots[static_cast<size_t>(i)].state.entity_id == def->entity_id) def_slot = i;
    ASSERT_GE(def_slot, 0);
    sim->slots[static_cast<size_t>(def_slot)].no_down = 1;
    def->hp = 60.0f;
    auto seen_in_snapshot = [&]() {
        const WorldSnapshotMsg snap = sim->build_snapshot(2, 64);
        for (const CombatantState& c : snap.combatants)
            if (c.entity_id == def->entity_id) return c;
        ADD_FAILURE() << "the defender is missing from its own snapshot";
        return CombatantState{};
    };
    int hits = 0;
    int severed = 0;
    bool shattered = false;
    uint32_t seq = 1;
    for (int swing = 0; swing < 12 && !shattered; ++swing) {
        for (int t = 0; t < 90 && !shattered; ++t) {
            duel_inputs(*sim, seq, swing, t);
            const float hp_before = def->hp;
            sim->step();
            // The hub takes the region's events every tick.
            const std::vector<CombatEventMsg> events = sim->drain_events();
            float dealt = 0.0f;
            uint16_t lost = 0;
            bool hit_now = false;
            for (const CombatEventMsg& e : events) {
                if (e.target_id != def->entity_id && e.actor_id != def->entity_id) continue;
                if (e.kind == CombatEventKind::Hit && e.target_id == def->entity_id) {
                    ASSERT_LT(e.detail, 12) << "a blow names the bone it struck";
                    ++hits;
                    hit_now = true;
                    dealt += e.value;
                }
                if (e.kind == CombatEventKind::Severed) {
                    ASSERT_LT(e.detail, 12);
                    ++severed;
                    lost = static_cast<uint16_t>(lost | (1u << e.detail));
                }
                if (e.kind == CombatEventKind::Shattered) shattered = true;
            }
            if (!hit_now && lost == 0 && !shattered) continue;
            SCOPED_TRACE(::testing::Message() << "swing " << swing << " tick " << t);
            const CombatantState seen = seen_in_snapshot();
            EXPECT_NEAR(seen.hp, std::max(0.0f, hp_before - dealt), 1e-3f) << "the blow's damage";
            EXPECT_EQ(seen.missing_bones & lost, lost) << "the severed bones are gone";
            if (shattered) {
                EXPECT_EQ(sf::phase(seen), 11) << "shattered";
                EXPECT_EQ(seen.hp, 0.0f);
            } else {
                EXPECT_NE(sf::phase(seen), 11);
            }
        }
    }
    EXPECT_TRUE(shattered) << "the duel never ended";
    EXPECT_GE(hits, 2) << "one blow to sever, one to shatter";
    EXPECT_GE(severed, 1) << "no bone was severed on the way";
}

// ---- the hydra's heads ----

// Blows on the head bones wear the last head's armour down; the blow that
// breaks it throws the head off, and fire sears the stump.
TEST(BoneHit, HydraHeadsFallOneByOneAndTheLastBlowKills) {
    struct Case { const char* name; uint8_t bone; uint8_t heads; float head_hp; ElementKind element; int heads_after; bool seared; };
    for (const Case& c : std::initializer_list<Case>{
             {"a strong head holds", 2, 7, 1000.0f, 0, 7, false},
             {"a worn head breaks", 2, 7, 1.0f, 0, 6, false},
             {"fire sears the stump", 2, 3, 1.0f, 2, 2, true},
             {"aether sears it too", 1, 3, 1.0f, 3, 2, true},
             {"a shin is not a head", 9, 3, 1.0f, 2, 3, false},
         }) {
        SCOPED_TRACE(c.name);
        Duelists d;
        sf::mob_archetype(d.v->state) = 6;
        cf::status_flags(d.v->state) |= cf::kStatusBot;
        cf::hydra_heads(d.v->state) = c.heads;
        for (float& hp : d.v->hydra_head_hp) hp = 1000.0f;
        d.v->hydra_head_hp[c.heads - 1] = c.head_hp;
        d.a->state.spell_element = c.element;
        const size_t props = d.sim->loose_props.size();
        d.strike(c.bone, kFullSpeed);
        EXPECT_EQ(cf::hydra_heads(d.v->state), c.heads_after);
        const bool broke = c.heads_after < c.heads;
        EXPECT_EQ(d.count_events(31), broke ? 1 : 0);
        EXPECT_EQ(d.count_events(32), c.seared ? 1 : 0);
        EXPECT_EQ((cf::hydra_burned_mask(d.v->state) >> (c.heads - 1)) & 1u, c.seared ? 1u : 0u);
        if (broke) {
            EXPECT_EQ(d.v->hydra_head_hp[c.heads - 1], 0.0f);
            EXPECT_GT(d.sim->loose_props.size(), props) << "the head flies off";
        }
        EXPECT_GT(d.v->state.hp, 0.0f) << "heads are left: it cannot die";
    }
}

TEST(BoneHit, AHydraWithHeadsLeftIsHeldAtOneHealth) {
    for (uint8_t heads : {uint8_t{1}, uint8_t{0}}) {
        Duelists d;
        sf::mob_archetype(d.v->state) = 6;
        cf::status_flags(d.v->state) |= cf::kStatusBot;
        cf::hydra_heads(d.v->state) = heads;
        for (float& hp : d.v->hydra_head_hp) hp = 1000.0f;
        d.v->state.hp = 2.0f;
        d.strike(9, kFullSpeed);
        EXPECT_EQ(d.count_events(9), heads == 0 ? 1 : 0) << int(heads) << " heads: shattered only without heads";
        if (heads != 0) { EXPECT_EQ(d.v->state.hp, 1.0f); }
    }
}

TEST(BoneHit, AHeldShieldProvokesANeutralIntoFighting) {
    Duelists d;
    cf::enter_phase(d.v->state, 6, 1.0f);
    d.v->state.stamina = 100.0f;
    cf::status_flags(d.v->state) |= cf::kStatusBot;
    d.v->disposition = 1;
    d.strike(1, kFullSpeed);
    ASSERT_EQ(d.count_events(4), 1) << "the shield held";
    EXPECT_EQ(d.v->last_attacker_slot, 0);
    EXPECT_EQ(d.v->swing_hits.count(d.a->state.entity_id), 1u) << "the striker is remembered";
    EXPECT_EQ(d.v->swing_hit_timer, d.v->provocation_window_s);
}

TEST(BoneHit, ABoneWardSoaksEighteenAChargeAndKeepsAtMostThree) {
    struct Case { uint8_t ward; float lost; uint8_t after; int soaked_events; };
    for (const Case& c : std::initializer_list<Case>{
             {7, 32.0f - 18.0f, 5, 1},   // three charges: one spent
             {9, 32.0f - 18.0f, 7, 1},   // four charges: at most three remain
             {3, 32.0f - 18.0f, 1, 1},   // the last charge: the ward stays up, empty
             {1, 32.0f, 1, 0},           // up, no charges
             {6, 32.0f, 6, 0},           // charges but not up
         }) {
        SCOPED_TRACE(int(c.ward));
        Duelists d;
        d.v->state.hp = 500.0f;
        d.v->max_hp = 500.0f;
        d.v->bone_ward = c.ward;
        ASSERT_FALSE(d.strike(1, kFullSpeed));
        EXPECT_NEAR(500.0f - d.v->state.hp, c.lost, 1e-3f);
        EXPECT_EQ(d.v->bone_ward, c.after);
        EXPECT_EQ(d.count_events(12), c.soaked_events);
    }
}

TEST(BoneHit, AnAxeHookWearsAHeldShieldDownToTen) {
    for (const auto& [before, after] : {std::pair{100, 82}, std::pair{29, 11}, std::pair{28, 10}, std::pair{10, 10}}) {
        SCOPED_TRACE(before);
        Duelists d;
        sf::driver_override(d.a->state) = martial::kDriverRiggingBreaker;
        cf::enter_phase(d.v->state, 6, 1.0f);
        d.v->state.stamina = 100.0f;
        d.v->shield_integrity = static_cast<uint8_t>(before);
        d.strike(1, kFullSpeed);
        ASSERT_EQ(d.count_events(4), 1) << "the shield held";
        EXPECT_EQ(d.v->shield_integrity, after);
    }
    Duelists plain;
    cf::enter_phase(plain.v->state, 6, 1.0f);
    plain.v->state.stamina = 100.0f;
    plain.strike(1, kFullSpeed);
    EXPECT_EQ(plain.v->shield_integrity, 100) << "only the axe's hook wears it";
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Blows on the island owner go through the crime throttle like any other
// crime: a visitor who strikes the owner twice and breaks the owner's wall
// within 12 s is recorded once, where the first blow landed.
TEST(BoneHit, BlowsOnTheIslandOwnerAreOneCrimePerTwelveSeconds) {
    Duelists d;
    d.sim->arena = ArenaId::PersonalIsland;
    d.sim->personal_island.active = 1;
    d.sim->personal_island.owner_id = d.v->state.player_id;
    const Vec3 first = d.sim->poses[1].bones[1].pos;
    d.strike(1, 8.0f);
    d.strike(2, 8.0f);
    d.sim->record_personal_island_crime(d.a->state.player_id, d.v->state.player_id, 0, Vec3{9, 9, 9});
    ASSERT_EQ(d.sim->island_crimes.size(), 1u);
    EXPECT_EQ(d.sim->island_crimes[0].player_id, d.a->state.player_id);
    EXPECT_EQ(d.sim->island_crimes[0].owner_id, d.v->state.player_id);
    EXPECT_EQ(d.sim->island_crimes[0].position, first);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// ---- blows between decks, saddles and the ground ----

// Where a combatant stands: on the ground, on one of two ships under way
// (turned, sailing and turning), or in a trotting steed's saddle. A deck hand
// keeps its position and yaw on the deck; the rules must see it in the world.
enum class DuelFrame { Ground, ShipA, ShipB, Saddle };

// High over the courtyard: the striker in slot 0, its target in slot 1, both
// placed at world points with world facings in any frame, then struck by a
// blade swept through the target's bone as the tracers sweep one.
struct FramedDuel {
    static constexpr uint64_t kSteedId = 5151;
    std::unique_ptr<ArenaSim> sim = make_region();
    uint64_t ship_a = 0, ship_b = 0;
    FramedDuel() {
        sim->set_arena(ArenaId::TempleCourtyard);
        ship_a = region_test::hang_test_ship(*sim, Vec3{1.5f, 39.0f, -2.0f}, 2.3f, ShipHullClass::ArgonautGalley);
        ship_b = region_test::hang_test_ship(*sim, Vec3{-2.0f, 39.5f, 2.5f}, -0.9f, ShipHullClass::ClassicCutter);
        ShipState& a = sim->find_ship(ship_a)->net;
        a.vel = Vec3{4.5f, 0.0f, -2.0f};
        shipf::yaw_rate(a) = 0.3f;
        ShipState& b = sim->find_ship(ship_b)->net;
        b.vel = Vec3{-3.0f, 0.0f, 1.0f};
        shipf::yaw_rate(b) = -0.2f;
        for (int i = 0; i < 2; ++i) {
            ArenaSim::CombatantSlot& s = place_player(*sim, i, Vec3{});
            s.state.team = static_cast<uint8_t>(i + 1);
            s.state.custom_class = 1;
            s.state.offhand = 0;
            s.state.worn_armor = 0;
            for (uint8_t& k : s.state.bone_armor) k = 0;
            s.state.hp = 1000.0f;
            s.max_hp = 1000.0f;
        }
    }
    // Puts the slot's combatant at the world point p, facing the world yaw.
    void stand(int slot, DuelFrame f, const Vec3& p, float yaw) {
        CombatantState& st = sim->slots[static_cast<size_t>(slot)].state;
        st.pos = p;
        st.yaw = yaw;
        if (f == DuelFrame::ShipA || f == DuelFrame::ShipB) {
            const ShipState& ship = sim->find_ship(f == DuelFrame::ShipA ? ship_a : ship_b)->net;
            st.parent_ship_id = ship.ship_id;
            st.pos = ship_world_transform(ship).inverse().transform_point(p);
            st.yaw = wrap_angle(yaw - ship.yaw);
        } else if (f == DuelFrame::Saddle) {
            // The steed under the rider, where the mounted step leaves a
            // rider: 0.78 m below the saddle.
            SkeletalMountNet steed;
            steed.mount_id = kSteedId;
            steed.yaw = yaw;
            steed.velocity = Vec3{2.6f, 0.0f, 1.2f};
            steed.gait_phase = 0.8f;
            steed.mount_value = 180.0f;
            steed.mount_flags = mount_fields::kGrounded;
            steed.rider_id = st.entity_id;
            const Vec3 seat =
                evaluate_skeletal_mount_rig(steed, ArenaId(0), IslandBiome(0), kHubWorldSeed).saddle_position;
            steed.position = p - (seat - Vec3{0.0f, 0.78f, 0.0f});
            sim->mounts.push_back(steed);
            st.mount_id = kSteedId;
        }
    }
    // What the blow did.
    struct Outcome {
        bool landed = false, parried = false, close = false, critical = false;
        float damage = 0.0f;
    };
    // The striker's blade tip sweeps 0.5 m across the target's bone this tick
    // (30 m/s, fast enough that a ship's motion leaves the cut's quality at
    // its cap), the blade trailing back to the striker.
    Outcome strike(BoneId bone) {
        for (int i = 0; i < 2; ++i) {
            sim->poses[static_cast<size_t>(i)] = sim->combatant_world_pose(sim->slots[static_cast<size_t>(i)].state);
            sim->create_bone_bodies(i);
        }
        ArenaSim::CombatantSlot& a = sim->slots[0];
        const Vec3 at = sim->poses[1].bones[static_cast<int>(bone)].pos;
        Vec3 back = sim->combatant_world_pos(a.state) - sim->combatant_world_pos(sim->slots[1].state);
        back.y = 0.0f;
        back = back.normalized();
        const Vec3 across{-back.z, 0.0f, back.x};
        SkeletonPose pose = sim->poses[0];
        pose.weapon_attached = true;
        for (int k = 0; k < kBladePointCount; ++k) {
            pose.blade_points[k] = at + back * (0.16f * static_cast<float>(5 - k)) + across * 0.05f;
            a.prev_blade[static_cast<size_t>(k)] = pose.blade_points[k] - across * 0.5f;
        }
        a.prev_blade_valid = 1;
        cf::enter_phase(a.state, sf::kPhaseRelease, 0.3f);
        cf::set_attack(a.state, 1);
        a.state.phase_timer = 0.15f;  // past the early release that glances side cuts
        sim->events.clear();
        sim->step_blade_tracers(0, pose);
        Outcome o;
        const uint64_t victim = sim->slots[1].state.entity_id;
        for (const CombatEventMsg& e : sim->events) {
            if (e.target_id != victim) continue;
            o.landed |= e.kind == CombatEventKind::Hit;
            o.parried |= e.kind == CombatEventKind::Parried;
            o.close |= e.kind == CombatEventKind::SourSpotShove;
            o.critical |= e.kind == CombatEventKind::JointGapBypass;
        }
        o.damage = 1000.0f - sim->slots[1].state.hp;
        return o;
    }
};

// A striker's ray asks the floor queries where the striker stands in the
// world: a deck hand's height and floor are its deck's in the world (the
// ship's deck under it), not its deck-local point over the courtyard.
TEST(BladeRay, AStrikersFloorIsTakenWhereItStandsInTheWorld) {
    for (DuelFrame f : {DuelFrame::Ground, DuelFrame::ShipA, DuelFrame::Saddle}) {
        SCOPED_TRACE(static_cast<int>(f));
        FramedDuel d;
        // Above ship A's deck.
        const Vec3 p = d.sim->find_ship(d.ship_a)->net.pos + Vec3{0.3f, 1.1f, 0.2f};
        d.stand(0, f, p, 0.4f);
        const Vec3 w = d.sim->combatant_world_pos(d.sim->slots[0].state);
        ASSERT_LT(length(w - p), 1e-4f);
        const BladeRayCtx ctx = striker_blade_ray_ctx(*d.sim, 0, true);
        EXPECT_EQ(ctx.self_slot, 0);
        EXPECT_FLOAT_EQ(ctx.query_y, w.y);
        EXPECT_FLOAT_EQ(ctx.owner_floor_y, d.sim->eval_support_floor_y(w.x, w.y, w.z));
        EXPECT_GT(ctx.owner_floor_y, 35.0f) << "the deck under it, not the courtyard 40 m below";
    }
}

// Facing the point `to` from `from`.
float face_toward(const Vec3& from, const Vec3& to) { return std::atan2(-(to.x - from.x), -(to.z - from.z)); }

// A deck hand of another pod, on a ship turned about that this pod sees as a
// ghost ship, cuts at one of this pod's combatants in front of it. The claim
// puts the scratch attacker where this pod's ghost of it stands, facing the
// way its ship turns it: the cut lands, it does not glance off as a blow
// behind its back, and a parry facing it holds.
TEST(HitClaims, ADeckHandAcrossTheBorderStrikesFacingWhereItsShipTurnsIt) {
    for (uint8_t guard : {combat_phase::kReady, combat_phase::kParryActive}) {
        SCOPED_TRACE(static_cast<int>(guard));
        FramedDuel d;
        ArenaSim& sim = *d.sim;
        sim.mesh_pod_id = 1;
        sim.slots[0].active = 0;
        sim.destroy_bone_bodies(0);
        const Vec3 target_at{0.0f, 40.0f, 0.0f};
        const Vec3 striker_at{1.25f, 40.0f, 0.35f};
        d.stand(1, DuelFrame::Ground, target_at, face_toward(target_at, striker_at));
        cf::enter_phase(sim.slots[1].state, guard, 1.0f);
        sim.slots[1].state.stamina = 100.0f;
        sim.poses[1] = sim.combatant_world_pose(sim.slots[1].state);
        // The other pod's ship, turned about, and its deck hand on it.
        ShipState ship;
        ship.ship_id = 777;
        ship.pos = Vec3{3.0f, 39.0f, 1.0f};
        ship.yaw = 3.0f;
        sim.ghost_ships[ship.ship_id] = ArenaSim::GhostShipProxy{2, sim.tick, ship};
        CombatantState hand = sim.slots[0].state;
        hand.entity_id = 9999;
        hand.parent_ship_id = ship.ship_id;
        hand.pos = ship_world_transform(ship).inverse().transform_point(striker_at);
        hand.yaw = wrap_angle(face_toward(striker_at, target_at) - ship.yaw);
        hand.main_weapon = 0;
        cf::enter_phase(hand, sf::kPhaseRelease, 0.3f);
        cf::set_attack(hand, 1);
        hand.phase_timer = 0.15f;
        CombatantState halo = hand;
        halo.pos = striker_at;
        sim.make_ghost(9999, 2, 1, kGhostKindPlayer, WorldPosMm10::from_vec3(striker_at), halo, true);
        CrossCellHitClaimMsg c;
        c.source_pod = 2;
        c.target_pod = 1;
        c.attacker_entity_id = 9999;
        c.target_entity_id = sim.slots[1].state.entity_id;
        c.attacker_state = hand;  // as its pod sends it: on its deck
        c.bone = 1;
        c.hit_pos = WorldPosMm10::from_vec3(sim.poses[1].bones[1].pos);
        c.hit_dir = (target_at - striker_at).normalized();
        c.hit_factor = 1.0f;
        c.hit_vector = c.hit_dir * 12.0f;
        const std::vector<CrossCellCombatEventMsg> events = sim.apply_cross_cell_hit_claim(c);
        int hits = 0, glances = 0, parries = 0;
        for (const CrossCellCombatEventMsg& e : events) {
            hits += e.event.kind == CombatEventKind::Hit ? 1 : 0;
            glances += e.event.kind == CombatEventKind::ProjectileStrike ? 1 : 0;
            parries += e.event.kind == CombatEventKind::Parried ? 1 : 0;
        }
        EXPECT_EQ(glances, 0) << "glanced off as if struck behind its back";
        EXPECT_EQ(hits, guard == combat_phase::kReady ? 1 : 0);
        EXPECT_EQ(parries, guard == combat_phase::kParryActive ? 1 : 0);
    }
}

// Every rule of a blow that weighs where the two combatants stand (the
// striker's body against a parry, the arm's length of a spear, a dagger at
// the back) judges them where they stand in the world: a striker on a
// turned, sailing ship, against a target on its own deck, on another ship or
// on the ground, and a rider against a target on foot, fare exactly as two
// combatants on the ground at the same world points.
TEST(BoneHit, DeckHandsAndRidersStrikeAsOnTheGroundAtTheSameWorldPoints) {
    struct Rule {
        const char* name;
        WeaponKind weapon;
        uint8_t driver;     // 255: the weapon's own
        float apart_m;      // striker from target, horizontally
        bool faces_striker; // the target's facing: at the striker, or away
        uint8_t phase;      // the target's
        BoneId bone;
        FramedDuel::Outcome want;  // on the ground
    };
    const Rule rules[] = {
        {"a clean cut lands", 0, 255, 1.3f, true, combat_phase::kReady, BoneId::Spine,
         {true, false, false, false, 32.0f * 1.22f}},
        {"a parry facing the striker's body holds a cut at the shin", 0, 255, 1.3f, true, combat_phase::kParryActive,
         BoneId::LowerLegL, {false, true, false, false, 0.0f}},
        {"a parry turned away misses it", 0, 255, 1.3f, false, combat_phase::kParryActive, BoneId::LowerLegL,
         {true, false, false, false, 32.0f * 0.82f * 1.22f}},
        {"a spear at arm's length is a close hit", 16, martial::kDriverPolearm, 1.0f, true, combat_phase::kReady,
         BoneId::Spine, {true, false, true, false, 28.0f * 1.22f * 0.3f}},
        {"a dagger at the back strikes a critical", 3, martial::kDriverDagger, 1.3f, false, combat_phase::kReady,
         BoneId::Spine, {true, false, false, true, 22.0f * 1.22f * 1.55f}},
        {"a dagger from the front does not", 3, martial::kDriverDagger, 1.3f, true, combat_phase::kReady,
         BoneId::Spine, {true, false, false, false, 22.0f * 1.22f}},
    };
    struct Frames { const char* name; DuelFrame striker, target; };
    const Frames frames[] = {
        {"both on the ground", DuelFrame::Ground, DuelFrame::Ground},
        {"deck hand against its shipmate", DuelFrame::ShipA, DuelFrame::ShipA},
        {"deck hand against another ship's", DuelFrame::ShipA, DuelFrame::ShipB},
        {"deck hand against one on the ground", DuelFrame::ShipA, DuelFrame::Ground},
        {"rider against one on foot", DuelFrame::Saddle, DuelFrame::Ground},
    };
    const Vec3 target_at{0.0f, 40.0f, 0.0f};
    const Vec3 from_dir = Vec3{0.96f, 0.0f, 0.28f}.normalized();
    for (const Rule& r : rules) {
        for (const Frames& f : frames) {
            SCOPED_TRACE(::testing::Message() << r.name << ", " << f.name);
            FramedDuel d;
            const Vec3 striker_at = target_at + from_dir * r.apart_m;
            d.stand(0, f.striker, striker_at, face_toward(striker_at, target_at));
            const float toward = face_toward(target_at, striker_at);
            d.stand(1, f.target, target_at, r.faces_striker ? toward : wrap_angle(toward + 3.14159265f));
            CombatantState& a = d.sim->slots[0].state;
            a.main_weapon = r.weapon;
            sf::driver_override(a) = r.driver;
            CombatantState& v = d.sim->slots[1].state;
            cf::enter_phase(v, r.phase, 1.0f);
            v.stamina = 100.0f;
            const FramedDuel::Outcome o = d.strike(r.bone);
            EXPECT_EQ(o.landed, r.want.landed);
            EXPECT_EQ(o.parried, r.want.parried);
            EXPECT_EQ(o.close, r.want.close) << "the spear's close hit";
            EXPECT_EQ(o.critical, r.want.critical) << "the dagger's backstab";
            EXPECT_NEAR(o.damage, r.want.damage, 1e-3f);
        }
    }
}

// A combatant latched onto a foe rides with it: aboard a running ship the
// latched blow still lands, the deck's way being the foe's as much as its own.
TEST(BladeLatch, ALatchedBlowRidesWithAFoeOnARunningDeck) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0, 0, 0}, 0.0f, ShipHullClass::ClassicCutter);
    ASSERT_NE(ship, 0u);
    sim->find_ship(ship)->net.vel = Vec3{0, 0, -7.0f};  // along the striker's forward
    ArenaSim::CombatantSlot& a = place_player(*sim, 0, Vec3{0, 0, 0.5f});
    ArenaSim::CombatantSlot& v = place_player(*sim, 1, Vec3{0, 0, -0.3f});
    a.state.team = 1;
    v.state.team = 2;
    v.state.parent_ship_id = ship;
    cf::enter_phase(a.state, sf::kPhaseRelease, 0.3f);
    cf::set_attack(a.state, 1);
    a.state.phase_timer = 0.15f;
    a.latched_target_id = v.state.entity_id;
    for (int i = 0; i < 2; ++i)
        sim->poses[static_cast<size_t>(i)] = evaluate_skeleton_pose(sim->slots[static_cast<size_t>(i)].state, sim->tuning);
    SkeletonPose pose = sim->poses[0];
    pose.weapon_attached = true;
    sim->step_blade_tracers(0, pose);
    ASSERT_TRUE(a.swing_hit_mask.test(1)) << "the latched strike was made";
    EXPECT_EQ(region_test::count_events(*sim, 2), 1) << "it lands rather than glancing";
}

}  // namespace
}  // namespace tw
