// Arrows and stones striking bones in a region: armour that turns them,
// shafts between the ribs, limbs a heavy broadhead carries off, burning,
// shields, and the wandering monsters a shot wakes.
#include <gtest/gtest.h>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/ship_decks.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

// A target in slot 3 at the origin (its back to the archer) and an archer in
// slot 0 down +z.
struct Butts {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* target = nullptr;
    // Shooter and target stand on different teams. The target's hit points are not set here: tests
    // that need a weakened one write state.hp themselves, and the others count from the 100 that
    // place_player leaves.
    Butts() {
        sim->set_arena(ArenaId::TempleCourtyard);
        ArenaSim::CombatantSlot& archer = place_player(*sim, 0, Vec3{0.0f, 0.0f, 20.0f});
        archer.state.team = 1;
        target = &place_player(*sim, 3, Vec3{});
        target->state.team = 2;
        target->max_hp = 100.0f;
        target->no_down = 1;
        repose();
    }
    // poses[3] does not follow the state by itself. A test that changes yaw, phase, loadout or
    // armour calls this before aiming, or it would aim by the old stance.
    void repose() { sim->poses[3] = evaluate_skeleton_pose(target->state, sim->tuning); }
    // One tick of a shot from slot 0 along -z through `at`.
    void shoot(const Vec3& at, uint8_t kind, uint8_t flags, float damage) {
        // As 60 m/s makes 1 m a tick, the shot starts 0.5 m before the aim point and ends its step
        // 0.5 m behind it.
        ArenaSim::ProjectileSlot p =
            region_test::shot_from(*sim, 0, kind, Vec3{at.x, at.y, at.z + 0.5f}, Vec3{0.0f, 0.0f, -60.0f});
        p.net.size = 0.03f;
        p.net.flags = flags;
        p.damage = damage;
        ASSERT_TRUE(launch_projectile(*sim, p));
        sim->step_projectiles_and_barriers();
    }
    Vec3 bone(int b) const { return sim->poses[3].bones[static_cast<size_t>(b)].pos; }
    // Counts loose props of one kind whose bone is set in the mask; 0x00C0, for instance, takes
    // bones 6 and 7. The test for bone < 16 comes before the shift, so props with a bone number
    // outside the mask are left out.
    int props(uint8_t kind, uint16_t bones) const {
        int n = 0;
        for (const ArenaSim::LooseProp& lp : sim->loose_props)
            n += lp.net.kind == kind && lp.bone < 16 && (bones >> lp.bone & 1u) != 0 ? 1 : 0;
        return n;
    }
    // Returns the detail byte of the first event of kind 2, which holds the bone that was hit, or
    // 255 when nothing was struck.
    uint8_t struck_bone() const {
        for (const CombatEventMsg& e : sim->events)
            if (static_cast<uint8_t>(e.kind) == 2) return e.detail;
        return 255;
    }
};

// Severing takes a whole pair of bones: 0x00C0 is bones 6 and 7, 0x0300 is 8 and 9. It needs both
// the heavy flag and a weakened target, as the same heavy shot takes the arm at 76 hit points and
// leaves it at 100. A pair of 0 marks rows where nothing comes off.
TEST(MartialHit, AHeavyBroadheadCarriesOffTheLimbItSevers) {
    struct Case { const char* name; int bone; float hp; uint8_t flags; uint16_t pair; bool crawls; };
    for (const Case& c : std::initializer_list<Case>{
             {"an arm", 6, 76.0f, kProjHeavy, 0x00C0, false},
             {"a thigh", 8, 70.0f, kProjHeavy, 0x0300, true},
             {"a light arrow severs nothing", 6, 76.0f, 0, 0, false},
             {"a healthy target keeps its arm", 6, 100.0f, kProjHeavy, 0, false},
         }) {
        SCOPED_TRACE(c.name);
        Butts b;
        b.target->state.hp = c.hp;
        b.shoot(b.bone(c.bone), 12, c.flags, 20.0f);
        const uint8_t struck = b.struck_bone();
        // The path through one bone may meet its partner first, so either bone of the pair is
        // accepted, and the limb's bone is later compared with the one really struck.
        ASSERT_TRUE(struck == c.bone || (c.pair != 0 && (c.pair >> struck & 1u) != 0)) << int(struck);
        EXPECT_EQ(b.target->state.missing_bones, c.pair);
        EXPECT_EQ((b.target->state.flags & cf::kStatusCrawling) != 0, c.crawls);
        if (c.pair == 0) {
            EXPECT_TRUE(b.sim->projectiles.empty()) << "the arrow ends in the bone";
            continue;
        }
        EXPECT_EQ(count_events(*b.sim, 8), 2) << "both bones of the pair go";
        EXPECT_EQ(b.props(0, c.pair), 0) << "the arrow carries the limb, none falls";
        ASSERT_EQ(b.sim->projectiles.size(), 1u);
        // This is a reference into the projectile list, so it is read before the next step, which
        // may remove the shot.
        const ArenaSim::ProjectileSlot& p = b.sim->projectiles[0];
        EXPECT_EQ(p.carries_limb, 1);
        EXPECT_EQ(p.limb_prop_kind, 0);
        EXPECT_EQ(p.limb_bone, struck);
        // The arrow has not left the body yet. Ignoring this entity is what keeps the next step
        // from hitting the same target again.
        EXPECT_EQ(p.ignore_id, b.target->state.entity_id);
        EXPECT_NE(p.net.flags & kProjCarriesLimb, 0);
        EXPECT_LE(p.life, 0.45f);
        EXPECT_GT(p.limb_half_extents.y, 0.0f);
        // The value is saved before the second step so that even a tiny further loss shows in the
        // exact comparison.
        const float hp = b.target->state.hp;
        b.sim->step_projectiles_and_barriers();
        EXPECT_EQ(b.target->state.hp, hp) << "it cannot strike the same combatant again";
    }
}

// In a region whose loose props are at their limit the severing makes room by
// dropping the oldest, and the limb still rides the arrow, not the ground.
TEST(MartialHit, AFullRegionStillLetsTheArrowCarryTheLimb) {
    Butts b;
    Transform xf;
    xf.pos = Vec3{30.0f, 1.0f, 30.0f};
    // The fillers are of kind 5, so the count of fallen limbs of kind 0 does not see them. If
    // spawn_prop returned 0 the list might stop growing, and the ASSERT then ends the test instead
    // of looping on.
    while (b.sim->loose_props.size() < kMaxLooseProps)
        ASSERT_NE(b.sim->spawn_prop(5, xf, Vec3{0.2f, 0.2f, 0.2f}, Vec3{}, Vec3{}, 0, 0, 0, kNoBone, 0, 0, 0), 0u);
    // The same hit points and shot as in the arm row above, so the full prop list is the one thing
    // that differs.
    b.target->state.hp = 76.0f;
    b.shoot(b.bone(6), 12, kProjHeavy, 20.0f);
    ASSERT_EQ(b.target->state.missing_bones, 0x00C0);
    ASSERT_EQ(b.sim->projectiles.size(), 1u);
    EXPECT_EQ(b.sim->projectiles[0].carries_limb, 1);
    EXPECT_EQ(b.props(0, 0x00C0), 0) << "the carried arm is not also lying on the ground";
}

// The 20 damage kills a target with 10 hit points, and death shatters the skeleton, which drops a
// skull of its own. The arrow takes that one over as prop kind 1, where a severed limb has kind 0,
// so the skull must not exist twice.
TEST(MartialHit, AKillingHeadShotFliesOnWithTheSkullAndLeavesNoneBehind) {
    Butts b;
    b.target->state.hp = 10.0f;
    b.shoot(b.bone(2), 12, kProjHeavy, 20.0f);
    ASSERT_EQ(b.struck_bone(), 2);
    EXPECT_EQ(sf::phase(b.target->state), sf::kPhaseDead);
    ASSERT_EQ(b.sim->projectiles.size(), 1u);
    EXPECT_EQ(b.sim->projectiles[0].limb_prop_kind, 1);
    EXPECT_EQ(b.sim->projectiles[0].limb_bone, 2);
    int skulls = 0;
    // Loose props of kind 1 with the lowest flag bit clear are the ones that count here.
    for (const ArenaSim::LooseProp& lp : b.sim->loose_props)
        skulls += lp.net.kind == 1 && (lp.net.flags & 1u) == 0 ? 1 : 0;
    EXPECT_EQ(skulls, 0) << "the skull the shattering dropped is the one the arrow carries";
}

// All shots carry 20 damage. A glancing hit on iron or gothic plate leaves 3 of it, or 15 percent,
// and raises event 27; a straight hit on iron leaves 13, or 65 percent. Bronze lets 16.4 through
// even at a glance and the target staggers.
TEST(MartialHit, PlateTurnsAGlancingShotAndTheTargetIsNotStaggered) {
    struct Case { const char* name; uint8_t armor; uint8_t flags; bool stopped; float lost; };
    for (const Case& c : std::initializer_list<Case>{
             {"iron plate turns a glancing shot", 2, 0x10, true, 3.0f},
             {"iron plate dulls a straight shot", 2, 0, false, 13.0f},
             {"gothic plate turns a glancing shot", 4, 0x10, true, 3.0f},
             {"bronze does not turn it", 3, 0x10, false, 16.4f},
         }) {
        SCOPED_TRACE(c.name);
        Butts b;
        b.target->state.custom_class = 1;
        b.target->state.bone_armor[1] = c.armor;
        // Bit 1 stands for bone 1, the same bone whose armour was set in the line before.
        b.target->state.worn_armor = c.armor != 0 ? 0x2 : 0;
        b.repose();
        b.shoot(b.sim->poses[3].chest_point, 12, c.flags, 20.0f);
        // Bone 1 alone was given armour, so a hit on another bone would say nothing about the
        // plate.
        ASSERT_EQ(b.struck_bone(), 1);
        EXPECT_EQ(count_events(*b.sim, 27), c.stopped ? 1 : 0);
        EXPECT_NEAR(b.target->state.hp, 100.0f - c.lost, 1e-3f);
        EXPECT_EQ(sf::phase(b.target->state) == 9, !c.stopped) << "staggered unless the plate held";
    }
}

// The gaps are found by trial: shots at small sideways offsets are tried until one raises event
// 73. It still counts as a hit on bone 1, but the shaft drops as a loose prop and the target does
// not go into the stagger phase.
TEST(MartialHit, AShaftBetweenTheRibsFallsOutBehindAndDoesNotStagger) {
    Butts b;
    const Vec3 chest = b.sim->poses[3].chest_point;
    bool found = false;
    // Off the spine to either side, where the bare ribs leave gaps.
    for (const float dx : {0.10f, -0.10f, 0.12f, -0.12f, 0.14f, -0.14f}) {
        // A fresh region for every try keeps earlier hits and dropped shafts out of the counts.
        // The chest point from b still fits, since both fixtures are set up alike.
        Butts t;
        t.shoot(chest + Vec3{dx, 0.0f, 0.0f}, 12, 0, 20.0f);
        if (count_events(*t.sim, 73) == 0) continue;
        found = true;
        EXPECT_EQ(t.struck_bone(), 1);
        EXPECT_EQ(t.props(0, 0), 0);
        int shafts = 0;
        for (const ArenaSim::LooseProp& lp : t.sim->loose_props) shafts += lp.net.kind == 0 ? 1 : 0;
        EXPECT_EQ(shafts, 1);
        EXPECT_NE(sf::phase(t.target->state), 9) << "only a guard-channelling target staggers";
        break;
    }
    // Without this check the test would pass with nothing tested if no offset met a gap.
    EXPECT_TRUE(found) << "no shot passed between the ribs";
}

// A burning arrow adds 30 and the sum stops at 100: 69 becomes 99, 70 becomes 100, and 100 stays.
// The flag decides, not the kind, as the same kind 14 without kProjBurning adds nothing.
TEST(MartialHit, AFireArrowFeedsTheBurnByte) {
    struct Case { uint8_t before; uint8_t after; };
    for (const Case& c : std::initializer_list<Case>{{0, 30}, {39, 69}, {69, 99}, {70, 100}, {100, 100}}) {
        SCOPED_TRACE(int(c.before));
        Butts b;
        b.target->burn = c.before;
        b.shoot(b.sim->poses[3].chest_point, 14, kProjBurning, 5.0f);
        EXPECT_EQ(b.target->burn, c.after);
    }
    Butts cold;
    cold.shoot(cold.sim->poses[3].chest_point, 14, 0, 5.0f);
    EXPECT_EQ(cold.target->burn, 0) << "an unlit fire arrow";
}

// Incendiary shot adds 45 and a fire bolt 25, so 54 + 45 = 99 and 74 + 25 = 99 fall just short of
// 100. For kind 1 the element matters: 2 burns, 1 does not.
TEST(ProjectileBurn, FireShotAndBoltsFeedTheBurnByteByTheirOwnSteps) {
    struct Case { const char* name; uint8_t kind; uint8_t element; uint8_t before; uint8_t after; };
    for (const Case& c : std::initializer_list<Case>{
             {"incendiary shot", 21, 0, 0, 45},
             {"incendiary shot, just under 55", 21, 0, 54, 99},
             {"incendiary shot at 55", 21, 0, 55, 100},
             {"fire bolt", 1, 2, 0, 25},
             {"fire bolt, just under 75", 1, 2, 74, 99},
             {"fire bolt at 75", 1, 2, 75, 100},
             {"a bolt of another element", 1, 1, 10, 10},
             {"round shot", 19, 0, 10, 10},
         }) {
        SCOPED_TRACE(c.name);
        Butts b;
        b.target->burn = c.before;
        const Vec3 at = b.sim->poses[3].chest_point;
        // Built by hand because shoot() has no parameter for the element.
        ArenaSim::ProjectileSlot p =
            region_test::shot_from(*b.sim, 0, c.kind, Vec3{at.x, at.y, at.z + 0.5f}, Vec3{0.0f, 0.0f, -60.0f});
        p.net.element = c.element;
        p.damage = 5.0f;
        ASSERT_TRUE(launch_projectile(*b.sim, p));
        b.sim->step_projectiles_and_barriers();
        // The rows that expect an unchanged burn value would also pass on a miss, so a loss of hit
        // points is required first.
        ASSERT_LT(b.target->state.hp, 100.0f) << "struck";
        EXPECT_EQ(b.target->burn, c.after);
    }
}

TEST(MartialHit, AnArrowLodgedInAShieldMarksTheStuckArrowFlags) {
    Butts b;
    b.target->state.loadout = 0;   // sword and shield
    // Loadout, phase and yaw are all in place before repose(), because the shield's position used
    // as the aim point comes from the pose.
    cf::enter_phase(b.target->state, 6, 1.0f);
    b.target->state.yaw = 3.14159265f;   // facing the archer
    b.repose();
    // The offhand frame is a fit aim point for this test when it holds a shield, so this is
    // checked first.
    ASSERT_TRUE(b.sim->poses[3].offhand_is_shield);
    b.shoot(b.sim->poses[3].offhand_frame.pos, 12, 0, 20.0f);
    EXPECT_EQ(count_events(*b.sim, 4), 1);
    EXPECT_EQ(b.target->state.stuck_arrow_count, 1);
    EXPECT_EQ(sf::stuck_arrow_flags(b.target->state), 0x04);
}

// Two outcomes are accepted: a parry, event 3, sets a guard cooldown of 0.55 s, and a deflection,
// event 20, sets 0.65 s. In both the riposte window must keep its 0.1 s.
TEST(MartialHit, AParriedArrowSetsTheGuardCooldown) {
    Butts b;
    b.target->state.yaw = 3.14159265f;
    cf::enter_phase(b.target->state, 4, 0.5f);
    b.target->state.phase_timer = 0.1f;   // early enough for a fencer too
    // A small value that is not zero, so that a window reset to a longer time would be noticed.
    b.target->riposte_window_s = 0.1f;    // a clash combo about to run out
    b.repose();
    b.shoot(b.sim->poses[3].chest_point, 12, 0, 20.0f);
    if (count_events(*b.sim, 3) == 1) {
        EXPECT_FLOAT_EQ(b.target->guard_cooldown_s, 0.55f);
    } else {
        EXPECT_EQ(count_events(*b.sim, 20), 1) << "a fencer deflects it";
        EXPECT_FLOAT_EQ(b.target->guard_cooldown_s, 0.65f);
    }
    EXPECT_FLOAT_EQ(b.target->riposte_window_s, 0.1f) << "turning a shot aside does not lengthen a clash combo";
}

// ---- wandering monsters ----

// A pack of the A-Life manager as the hit code finds it: expanded, with its index entry.
void add_expanded_pack(ArenaSim& sim, uint16_t id, uint8_t members) {
    Tier3PackState p;
    p.pack_id = id;
    // A bit mask with one bit per member: 0x3 holds members 0 and 1.
    p.members = members;
    p.flags = MonsterALifeManager::kPackExpanded;
    sim.alife.packs.push_back(p);
    // The index stores a position in the list, so it is written after the push, when size() - 1 is
    // the new pack.
    sim.alife.pack_index[id] = sim.alife.packs.size() - 1;
}

// The id and the position are each written twice, in the record and in its combatant state, and
// the two must agree: the tests look for the woken monster by state.entity_id and for the sleeping
// one by id.
Tier2MonsterState tier2_at(uint64_t id, uint16_t pack, uint8_t member, const Vec3& pos) {
    Tier2MonsterState m;
    m.id = id;
    m.pack_id = pack;
    m.member = member;
    m.home = pos;
    m.state.entity_id = id;
    m.state.pos = pos;
    m.state.team = 2;
    return m;
}

// The reach is 4 m plus the shot's size of 0.03, so 4.02 is inside and 4.04 outside. Both monsters
// stand equally far to either side and the shot passes level with them midway through its step,
// which leaves the order in the list to decide who wakes.
TEST(MonsterWake, APassingShotWakesTheFirstTier2MonsterInReach) {
    struct Case { const char* name; float x; bool wakes; };
    for (const Case& c : std::initializer_list<Case>{
             {"within 4 m and the radius", 4.02f, true},
             {"beyond", 4.04f, false},
         }) {
        SCOPED_TRACE(c.name);
        Butts b;
        // This also removes the fixture's target, so b.target no longer points to a combatant in
        // play.
        b.sim->slots[3] = ArenaSim::CombatantSlot{};   // no one in the way
        add_expanded_pack(*b.sim, 7, 0x3);
        b.sim->alife.tier2.push_back(tier2_at(900001, 7, 0, Vec3{c.x, 0.0f, -30.0f}));
        b.sim->alife.tier2.push_back(tier2_at(900002, 7, 1, Vec3{-c.x, 0.0f, -30.0f}));
        // Along -z at head height (1.05 m) past both monsters.
        ArenaSim::ProjectileSlot p =
            region_test::shot_from(*b.sim, 0, 12, Vec3{0.0f, 1.05f, -29.5f}, Vec3{0.0f, 0.0f, -60.0f});
        p.net.size = 0.03f;
        ASSERT_TRUE(launch_projectile(*b.sim, p));
        b.sim->step_projectiles_and_barriers();
        int slot = -1;
        // The woken monster may be put in any free slot, so it is looked up by its entity id.
        for (int i = 0; i < kCombatantSlotCount; ++i)
            if (b.sim->slots[static_cast<size_t>(i)].active == 1 &&
                b.sim->slots[static_cast<size_t>(i)].state.entity_id == 900001)
                slot = i;
        EXPECT_EQ(slot >= 0, c.wakes);
        EXPECT_EQ(b.sim->alife.tier2.size(), c.wakes ? 1u : 2u) << "one wakes per shot";
        if (!c.wakes) continue;
        // Waking moves the record: it leaves the tier-2 list, and the monster lives on in a
        // combatant slot at the same x.
        EXPECT_EQ(b.sim->alife.tier2[0].id, 900002u);
        EXPECT_TRUE(b.sim->alife.is_tier1_monster(900001));
        const ArenaSim::CombatantSlot& m = b.sim->slots[static_cast<size_t>(slot)];
        EXPECT_EQ(m.alife_monster, 1);
        EXPECT_EQ(m.state.flags & 0x81, 0x81);
        EXPECT_FLOAT_EQ(m.state.pos.x, c.x);
    }
}

// The shot flies from z -0.2 to -1.2 and the monster stands at -1, so a single step has to wake it
// first and then test it for a hit. With the order reversed the arrow would pass through.
TEST(MonsterWake, AWokenMonsterInThePathIsStruckTheSameTick) {
    Butts b;
    b.sim->slots[3] = ArenaSim::CombatantSlot{};
    add_expanded_pack(*b.sim, 7, 0x1);
    b.sim->alife.tier2.push_back(tier2_at(900001, 7, 0, Vec3{0.0f, 0.0f, -1.0f}));
    // The shot passes its chest this very tick.
    ArenaSim::ProjectileSlot p =
        region_test::shot_from(*b.sim, 0, 12, Vec3{0.0f, 1.25f, -0.2f}, Vec3{0.0f, 0.0f, -60.0f});
    p.net.size = 0.03f;
    ASSERT_TRUE(launch_projectile(*b.sim, p));
    b.sim->step_projectiles_and_barriers();
    bool struck = false;
    for (const CombatEventMsg& e : b.sim->events)
        struck = struck || (static_cast<uint8_t>(e.kind) == 2 && e.target_id == 900001u);
    EXPECT_TRUE(struck);
}

// materialize_tier1_monster returns the slot it filled, or -1 when it refuses. The two hub
// positions differ in z alone, so the plaza's bounds decide between them.
TEST(MonsterWake, TheHubPlazaTakesNoMonsterAndAFullRegionNone) {
    auto sim = make_region();
    sim->set_arena(ArenaId::GraveyardHub);
    Tier1PromotionEvent e;
    e.id = 900001;
    e.state.pos = Vec3{-72.0f, 34.0f, -24.0f};
    EXPECT_EQ(sim->materialize_tier1_monster(e), -1);
    e.state.pos = Vec3{-72.0f, 34.0f, 5.0f};
    EXPECT_GE(sim->materialize_tier1_monster(e), 0) << "outside the plaza";
    auto full = make_region();
    full->set_arena(ArenaId::TempleCourtyard);
    // With every slot taken there is no place left for the monster.
    for (int i = 0; i < kCombatantSlotCount; ++i) place_player(*full, i, Vec3{});
    EXPECT_EQ(full->materialize_tier1_monster(e), -1);
}

// A pack stays expanded while it has a member bit set or a tier-2 record names it. Killing member
// 0 turns 0x1 into 0x0 and 0x3 into 0x2.
TEST(MonsterWake, ASlainTier1MonsterLeavesItsPackAndTheEmptyPackCloses) {
    struct Case { const char* name; uint8_t members; bool other_tier2; uint8_t members_after; bool expanded_after; };
    for (const Case& c : std::initializer_list<Case>{
             {"the last member", 0x1, false, 0x0, false},
             {"a member remains", 0x3, false, 0x2, true},
             {"a tier-2 record still names the pack", 0x1, true, 0x0, true},
         }) {
        SCOPED_TRACE(c.name);
        Butts b;
        add_expanded_pack(*b.sim, 7, c.members);
        // The link ties the target to pack 7 as member 0, which tells the death code whose bit to
        // clear.
        b.sim->alife.links[b.target->state.entity_id] = MonsterALifeManager::PackMemberLink{7, 0};
        // Bit 3 is not set in the pack's mask, so in this row the record by itself keeps the pack
        // open.
        if (c.other_tier2) b.sim->alife.tier2.push_back(tier2_at(900009, 7, 3, Vec3{50.0f, 0.0f, 50.0f}));
        b.sim->shatter_skeleton(3, b.sim->poses[3].chest_point, Vec3{0, 0, -1}, 7.5f);
        EXPECT_FALSE(b.sim->alife.is_tier1_monster(b.target->state.entity_id));
        EXPECT_EQ(b.target->alife_notified, 1);
        EXPECT_EQ(b.sim->alife.packs[0].members, c.members_after);
        EXPECT_EQ((b.sim->alife.packs[0].flags & MonsterALifeManager::kPackExpanded) != 0, c.expanded_after);
    }
    // The same death without a link must leave the notified mark at 0.
    Butts plain;
    plain.sim->shatter_skeleton(3, plain.sim->poses[3].chest_point, Vec3{0, 0, -1}, 7.5f);
    EXPECT_EQ(plain.target->alife_notified, 0) << "not a wandering monster";
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A ship afloat high above an empty arena: only its deck can stop an arrow there.
TEST(MartialLanding, AnArrowComesDownOnAShipsDeck) {
    // The arrow starts 0.1 m above the ship's height and at 3 m/s comes down about 0.05 m in the
    // one step. The sinking row differs from the first in a single flag, so that flag is what
    // makes the deck let arrows through.
    struct Case { const char* name; float x; bool sinking; bool lands; };
    for (const Case& c : std::initializer_list<Case>{
             {"on the deck", 0.0f, false, true},
             {"on a sinking ship's deck", 0.0f, true, false},
             {"beside the hull", 4.0f, false, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0, 200.0f, 0}, 0.0f, ShipHullClass(0));
        // Checked here because the result of find_ship is dereferenced below without a test.
        ASSERT_NE(ship, 0u);
        if (c.sinking) sim->find_ship(ship)->net.flags |= kShipFlagSinking;
        ArenaSim::ProjectileSlot p;
        p.net.kind = 12;
        p.net.pos = Vec3{c.x, 200.1f, 1.0f};
        p.net.vel = Vec3{0.0f, -3.0f, 0.0f};
        p.net.size = 0.03f;
        p.life = 2.0f;
        p.damage = 20.0f;
        ASSERT_TRUE(launch_projectile(*sim, p));
        sim->step_projectiles_and_barriers();
        EXPECT_EQ(sim->projectiles.empty(), c.lands);
        // A landing raises event 5 once, and an arrow still in flight raises none.
        EXPECT_EQ(count_events(*sim, 5), c.lands ? 1 : 0);
    }
}

}  // namespace
}  // namespace tw
