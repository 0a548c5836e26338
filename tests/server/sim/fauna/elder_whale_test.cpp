// The elder whale's loop, breathing and flotsam, and the whale-belly delve:
// its start, reaction, heartbeat, acid and the stranded captain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fauna/elder_whale.h"
#include "server/sim/region_test_support.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

using region_test::count_events;
constexpr float kWhaleTestDt = 1.0f / 60.0f;
constexpr int kBellyPlayerSlot = 90;

float horizontal_radius(const Vec3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

// A default whale is inactive and its step does nothing, so the state and loop phase are set by
// hand. The other fields keep their defaults, including the age and the drop timer that later
// tests count from.
ElderWhaleOceanSim active_whale() {
    ElderWhaleOceanSim w;
    w.state = 1;
    w.path_phase = kElderWhaleOceanPhase;
    return w;
}

TEST(ElderWhale, SwimsSlowerWhileFeedingAndKeepsOffTheOrigin) {
    struct Case { float gape; float speed; };
    // A gape of exactly 0.4 still swims at full speed; only above it does the whale slow down. The
    // speed has to come from the gape held before the step, because the same step then recomputes
    // the gape from the age.
    for (const Case& c : std::initializer_list<Case>{{0.0f, 5.8f}, {0.4f, 5.8f}, {0.41f, 3.2f}, {1.0f, 3.2f}}) {
        SCOPED_TRACE(c.gape);
        ElderWhaleOceanSim w = active_whale();
        w.gape = c.gape;
        const Vec3 before = w.position;
        w.step(kWhaleTestDt, nullptr);
        EXPECT_NEAR(length(w.position - before), c.speed * kWhaleTestDt, 1e-4f);
    }
    // One step covers under 0.1 m, so even the start at 143 m can reach the minimum radius only by
    // being pushed out. The exact origin is the hard case: it has no outward direction to scale,
    // yet must still end on the circle.
    for (const Vec3 start : {Vec3{10.0f, 0.0f, 10.0f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -143.0f}}) {
        ElderWhaleOceanSim w = active_whale();
        w.position = start;
        w.step(kWhaleTestDt, nullptr);
        EXPECT_NEAR(horizontal_radius(w.position), kElderWhaleMinRadius_m, 1e-3f);
        EXPECT_EQ(w.position.y, 0.0f);
    }
    // Over a long swim after its loop it never comes inside 144 m.
    ElderWhaleOceanSim w = active_whale();
    float closest = 1e9f;
    // This is ten minutes of swimming at 60 steps a second.
    for (int i = 0; i < 60 * 600; ++i) {
        w.step(kWhaleTestDt, nullptr);
        closest = std::min(closest, horizontal_radius(w.position));
    }
    // There is no tolerance here, so rounding in the push outward must not leave the whale even
    // slightly inside the radius.
    EXPECT_GE(closest, kElderWhaleMinRadius_m);
    EXPECT_GT(length(w.position - kElderWhaleHome), 100.0f);
}

TEST(ElderWhale, TurnsItsBowTowardTheLoopPoint) {
    ElderWhaleOceanSim w = active_whale();
    // With the point 200 m away along -z, the right heading starts at 0, and the whale begins one
    // radian off. In ten seconds it swims at most 58 m, so it cannot reach the point and have to
    // turn round.
    w.position = ElderWhaleOceanSim::loop_point(w.path_phase) + Vec3{0.0f, 0.0f, 200.0f};  // the point lies at -z
    w.heading = 1.0f;
    for (int i = 0; i < 600; ++i) w.step(kWhaleTestDt, nullptr);
    // Its forward (-sin θ, 0, -cos θ) points at the loop point, which has moved on meanwhile.
    const Vec3 to = ElderWhaleOceanSim::loop_point(w.path_phase) - w.position;
    // Negating both components inverts the forward vector: for a target straight along -z this is
    // atan2(0, positive), which is 0. The looser bound on the next line only confirms that it
    // turned back toward its first target.
    EXPECT_NEAR(w.heading, std::atan2(-to.x, -to.z), 0.02f);
    EXPECT_NEAR(w.heading, 0.0f, 0.3f);
}

TEST(ElderWhale, BreathesSpoutFeedRest) {
    struct Case { float age; float gape; float jaw; float blow; };
    // Feeding starts at 5 s and lasts 11.5 s, with a gape of 1.35 times a half sine. At 6 s that
    // is 1.35 * sin(pi / 11.5), about 0.36. At 10.75 s, halfway through, the product would be 1.35
    // and is capped at 1. The jaw follows at 1.15 times the gape.
    const float feed6 = 1.35f * std::sin(1.0f / 11.5f * kPi);
    for (const Case& c : std::initializer_list<Case>{
             {2.0f, 0.0f, 0.45f, 1.0f},
             {4.5f, 0.0f, -0.35f, 0.0f},
             {6.0f, feed6, 1.15f * feed6, 0.0f},
             {10.75f, 1.0f, 1.15f, 0.0f},
             {20.0f, 0.0f, -0.35f, 0.0f},
             {26.0f + 2.0f, 0.0f, 0.45f, 1.0f},
         }) {
        SCOPED_TRACE(c.age);
        ElderWhaleOceanSim w = active_whale();
        // The step adds its time before it works out the breath, so starting one tick early lands
        // exactly on the age in the table. The last case, 28 s, matches the first because the
        // cycle repeats after 26 s.
        w.age_s = c.age - kWhaleTestDt;
        w.step(kWhaleTestDt, nullptr);
        EXPECT_NEAR(w.gape, c.gape, 2e-3f);
        EXPECT_NEAR(w.jaw, c.jaw, 2e-3f);
        EXPECT_NEAR(w.blow, c.blow, 2e-3f);
    }
    ElderWhaleOceanSim held = active_whale();
    // Holding overrides the breathing cycle: the pose is fixed at full gape whatever the age, and
    // exact comparison works because the values are assigned, not computed from a sine.
    held.held = 1;
    const Vec3 before = held.position;
    held.step(kWhaleTestDt, nullptr);
    EXPECT_EQ(held.position, before) << "a held whale keeps still";
    EXPECT_EQ(held.gape, 1.0f);
    EXPECT_EQ(held.jaw, 1.15f);
    EXPECT_EQ(held.blow, 0.35f);
}

TEST(ElderWhale, ShedsFlotsamFromItsTailEveryFourteenSeconds) {
    ElderWhaleOceanSim w = active_whale();
    int drops = 0;
    int first_tick = -1;
    for (int i = 1; i <= 60 * 60; ++i) {
        Vec3 at{};
        // The step returns true only on a tick that sheds something, and only then is the place
        // filled in.
        if (!w.step(kWhaleTestDt, &at)) continue;
        if (first_tick < 0) first_tick = i;
        ++drops;
        // Forward is (-sin, -cos) of the heading, so adding sin and cos moves astern. The offset
        // is taken from the position after the step.
        EXPECT_NEAR(at.x, w.position.x + std::sin(w.heading) * 36.72f, 1e-3f);
        EXPECT_NEAR(at.z, w.position.z + std::cos(w.heading) * 36.72f, 1e-3f);
        EXPECT_EQ(at.y, 0.0f);
    }
    // The first drop is due at 4.5 s, or tick 270. One tick of slack allows for rounding as the
    // timer is counted down in sixtieths.
    EXPECT_NEAR(first_tick, 270, 1);
    // The next drop would fall at 60.5 s, just past the minute simulated here.
    EXPECT_EQ(drops, 4) << "at 4.5, 18.5, 32.5 and 46.5 s";
    ElderWhaleOceanSim quiet = active_whale();
    quiet.drop_timer = 0.0f;
    EXPECT_FALSE(quiet.step(kWhaleTestDt, nullptr)) << "no drop without a place for it";
    // The timer restarts even though nothing could be placed, so a drop without an output is lost,
    // not put off until a later step.
    EXPECT_EQ(quiet.drop_timer, 14.0f);
    ElderWhaleOceanSim off;
    Vec3 at{};
    // The timer is already due, so only the inactive state can be what prevents a drop.
    off.drop_timer = 0.0f;
    EXPECT_FALSE(off.step(kWhaleTestDt, &at));
    EXPECT_EQ(off.age_s, 0.0f) << "an inactive whale does nothing";
}

TEST(ElderWhaleRegion, LivesInTheOpenOceanAndStocksItsFlotsam) {
    auto sim = region_test::make_region();
    sim->set_arena(ArenaId::OpenOcean);
    EXPECT_EQ(sim->elder_whale.state, 1);
    EXPECT_EQ(sim->elder_whale.path_phase, kElderWhaleOceanPhase);
    EXPECT_EQ(sim->elder_whale.position, kElderWhaleHome);
    // Holding the whale keeps it at its home and fixes its pose for the snapshot checks below; its
    // drop timer still runs.
    sim->elder_whale.held = 1;
    sim->flotsam.clear();
    // Five seconds cover the first drop at 4.5 s and stop well before the second at 18.5 s.
    for (int i = 0; i < 300; ++i) sim->step_ocean_megafauna();
    EXPECT_EQ(sim->flotsam.size(), 1u) << "one crate at the first drop";
    EXPECT_EQ(sim->flotsam.back().net.variant, 0);
    EXPECT_EQ(sim->flotsam.back().net.crates, 1);
    while (sim->flotsam.size() < 32) sim->spawn_megafauna_flotsam_crate(Vec3{0, 0, 900}, 1, 1);
    // Making a drop due at once means the unchanged count comes from the cap and not from the
    // timer.
    sim->elder_whale.drop_timer = 0.0f;
    sim->step_ocean_megafauna();
    EXPECT_EQ(sim->flotsam.size(), 32u) << "nothing more once 32 crates float";

    // The whale and the belly each have their own optional block, and the bit for a block is set
    // only while its state is running.
    const WorldSnapshotMsg m = sim->build_snapshot(0, 1);
    EXPECT_NE(m.optional_blocks & kOptElderWhale, 0);
    EXPECT_EQ(m.optional_blocks & kOptWhaleBelly, 0);
    EXPECT_EQ(m.elder_whale.position, sim->elder_whale.position);
    // These two fields carry the gape and jaw of the held pose, 1.0 and 1.15.
    EXPECT_EQ(m.elder_whale.dive, 1.0f);
    EXPECT_EQ(m.elder_whale.dive_offset, 1.15f);

    sim->set_arena(ArenaId::GraveyardHub);
    EXPECT_EQ(sim->elder_whale.state, 0);
    EXPECT_EQ(sim->elder_whale.held, 0) << "every arena change clears the hold";
    EXPECT_EQ(sim->build_snapshot(0, 1).optional_blocks & kOptElderWhale, 0);
}

TEST(ElderWhaleRegion, BearingFromTheViewer) {
    ElderWhaleOceanSim w = active_whale();
    w.position = Vec3{10.0f, 0.0f, -10.0f};
    // The bearing is measured from -z and grows toward +x: a whale at (10, -10) seen from the
    // origin lies at pi/4, not at the 3pi/4 that a plain atan2(x, z) would give.
    EXPECT_NEAR(w.build_net_for_viewer(Vec3{}).bearing, std::atan2(10.0f, 10.0f), 1e-6f);
    w.position = Vec3{0.0f, 0.0f, 30.0f};
    // Straight behind, pi and -pi name the same direction and the sign of a zero decides between
    // them, so only the size is compared.
    EXPECT_NEAR(std::fabs(w.build_net_for_viewer(Vec3{}).bearing), kPi, 1e-6f);
}

// ---- the belly ----

struct BellyRegion {
    // The region is built before the constructor body runs, so set_arena can use it; entering the
    // arena also starts the encounter, and the tests need no further setup.
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    BellyRegion() { sim->set_arena(ArenaId::WhaleBelly); }
    WhaleBellyDelveSim& wb() { return sim->whale_belly; }
    // This always uses the same slot, so a test that needs a second warrior has to place it in
    // another one. The reference points into the region and is valid only as long as the region
    // lives.
    ArenaSim::CombatantSlot& warrior(const Vec3& at) {
        ArenaSim::CombatantSlot& s = region_test::place_player(*sim, kBellyPlayerSlot, at);
        s.state.hp = 100.0f;
        return s;
    }
    // Only active slots count, so a freed monster whose name is still in its slot is left out. The
    // comparison is bounded by the size of the name field.
    int count_named(const char* name) const {
        int n = 0;
        for (const ArenaSim::CombatantSlot& s : sim->slots)
            n += s.active == 1 && std::strncmp(s.state.name, name, sizeof s.state.name) == 0 ? 1 : 0;
        return n;
    }
    // Returns null when no rope has the id. The pointer leads into the region's own list, so
    // callers look the rope up again after a step.
    const ActionRopeNet* rope(uint16_t id) const {
        for (const ActionRopeNet& r : sim->action_ropes)
            if (r.id == id) return &r;
        return nullptr;
    }
};

TEST(WhaleBellyDelve, StartsWithItsMonstersCaptainAndRopes) {
    BellyRegion b;
    ASSERT_EQ(b.wb().state, 1);
    EXPECT_EQ(b.wb().uvula_hp, 90.0f);
    EXPECT_EQ(b.wb().uvula_hp_max, 90.0f);
    // Each of the four monsters takes one spawn point, so the default layout needs at least four
    // for all of them to appear.
    ASSERT_GE(b.sim->layout.mob_spawn_points.size(), 4u);
    for (const char* name : {"Abyssal Parasite", "Barnacle Horror", "Calcified Husk", "Brood Warden"})
        EXPECT_EQ(b.count_named(name), 1) << name;
    const CombatantState* captain = b.sim->find_combatant(b.wb().captain_id);
    ASSERT_NE(captain, nullptr);
    EXPECT_STREQ(captain->name, "Capt. Jonas (Strand") << "cut to the 19 characters the field holds";
    EXPECT_NEAR(length(captain->pos - kWhaleBellyStrandedCaptainPos), 0.0f, 1e-4f);
    const ActionRopeNet* r = b.rope(b.wb().captain_rope_id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 4);
    EXPECT_EQ(r->length, 3.2f);
    EXPECT_EQ(b.sim->action_ropes.size(), 2u);

    // With fewer spawn points, only that many monsters.
    for (size_t points : {0u, 2u, 6u}) {
        SCOPED_TRACE(points);
        BellyRegion c;
        // Building the region has already filled it once. Without clearing the slots and ropes
        // first, the case with two points would count six monsters instead of two.
        for (int i = 0; i < kCombatantSlotCount; ++i)
            if (c.sim->slots[static_cast<size_t>(i)].active == 1) c.sim->free_slot(i);
        c.sim->action_ropes.clear();
        // Resizing cuts the list to 0 or 2 points, or fills it up to 6 with the point given here.
        // The expected counts are 0, 2 and 4, as there are no more than four monsters to place.
        c.sim->layout.mob_spawn_points.resize(points, Vec3{0.0f, 2.45f, 20.0f});
        c.sim->init_whale_belly_encounter();
        int monsters = 0;
        for (const char* name : {"Abyssal Parasite", "Barnacle Horror", "Calcified Husk", "Brood Warden"})
            monsters += c.count_named(name);
        EXPECT_EQ(monsters, static_cast<int>(std::min<size_t>(points, 4)));
    }
}

TEST(WhaleBellyDelve, TheReactionArmsOnceAndRunsFifteenSeconds) {
    {
        WhaleBellyDelveSim wb;
        wb.state = 1;
        // A blow of 17 takes 90 down to 73 without arming, while the 18 below arms with hit points
        // to spare, so the threshold lies above 17 and no higher than 18.
        EXPECT_FALSE(wb.strike_uvula(17.0f)) << "a light blow with hit points left";
        EXPECT_EQ(wb.uvula_hp, 73.0f);
        EXPECT_FALSE(wb.strike_uvula(0.0f));
        // A NaN has to be refused before the subtraction, or the hit points would turn into NaN
        // and never again compare as spent.
        EXPECT_FALSE(wb.strike_uvula(NAN));
        EXPECT_EQ(wb.uvula_hp, 73.0f);
        EXPECT_TRUE(wb.strike_uvula(18.0f));
        EXPECT_EQ(wb.reaction_s, 15.0f);
        EXPECT_FALSE(wb.strike_uvula(40.0f)) << "armed once";
        EXPECT_FALSE(wb.arm_reaction());
    }
    {
        WhaleBellyDelveSim wb;
        wb.state = 1;
        wb.uvula_hp = 10.0f;
        // The blow is under the arming threshold, but 10 - 12 is clamped to 0, and running out of
        // hit points arms the reaction by itself.
        EXPECT_TRUE(wb.strike_uvula(12.0f)) << "a light blow that ends the uvula";
        EXPECT_EQ(wb.uvula_hp, 0.0f);
    }
    WhaleBellyDelveSim idle;
    EXPECT_FALSE(idle.strike_uvula(50.0f)) << "no delve running";

    BellyRegion b;
    ASSERT_TRUE(b.wb().strike_uvula(30.0f));
    int ticks = 0;
    // The limit of 2000 keeps a reaction that never ends from hanging the test. Fifteen seconds at
    // 60 ticks a second give the 900 expected below.
    while (b.wb().reaction_done == 0 && ticks < 2000) {
        b.sim->step_whale_belly_hazards();
        ++ticks;
    }
    EXPECT_EQ(ticks, 900);
    EXPECT_FALSE(b.wb().arm_reaction()) << "a finished reaction never re-arms";
}

TEST(WhaleBellyDelve, HeartbeatOnceEveryTwoPointEightSeconds) {
    BellyRegion b;
    b.sim->events.clear();
    // Ten seconds hold three whole periods of 2.8 s, ending at 8.4 s; the fourth would end at 11.2
    // s. A beat at the very start would make it four.
    for (int i = 0; i < 600; ++i) b.sim->step_whale_belly_hazards();
    EXPECT_EQ(count_events(*b.sim, 100), 3);
    EXPECT_GE(b.wb().heartbeat, 0.0f);
    EXPECT_LE(b.wb().heartbeat, 1.0f);
}

TEST(WhaleBellyDelve, AcidBurnsWarriorsBelowItsSurface) {
    BellyRegion b;
    ArenaSim::CombatantSlot& deep = b.warrior(Vec3{0.0f, -10.0f, 0.0f});
    ArenaSim::CombatantSlot& high = region_test::place_player(*b.sim, kBellyPlayerSlot - 1, Vec3{0.0f, 20.0f, 0.0f});
    high.state.hp = 100.0f;
    CombatantState* captain = b.sim->find_combatant(b.wb().captain_id);
    ASSERT_NE(captain, nullptr);
    // The captain is put at the same depth as the burning warrior, so his unchanged hit points
    // come from who he is and not from where he stands.
    captain->pos.y = -10.0f;
    const float captain_hp = captain->hp;
    // Only the hazards are stepped, not the whole region, so nobody moves and the loss is the
    // acid's alone: 8.5 hit points over one second.
    for (int i = 0; i < 60; ++i) b.sim->step_whale_belly_hazards();
    EXPECT_NEAR(deep.state.hp, 100.0f - 8.5f, 1e-3f);
    EXPECT_EQ(high.state.hp, 100.0f);
    EXPECT_EQ(captain->hp, captain_hp) << "the captain is never burned";

    // One tick burns about 0.14, more than the 0.1 left, so this tick kills, and the hit points
    // must stop at 0 instead of going negative.
    deep.state.hp = 0.1f;
    b.sim->events.clear();
    b.sim->step_whale_belly_hazards();
    EXPECT_EQ(deep.state.hp, 0.0f);
    EXPECT_EQ(sf::phase(deep.state), sf::kPhaseDead);
    EXPECT_EQ(deep.respawn_timer_s, 3.0f);
    EXPECT_EQ(count_events(*b.sim, 9), 1);
    b.sim->step_whale_belly_hazards();
    EXPECT_EQ(count_events(*b.sim, 9), 1) << "the shattered are not burned again";
}

TEST(WhaleBellyDelve, TheCaptainGoesFreeByHandByRopeOrWhenTheMonstersFall) {
    {
        BellyRegion b;  // a warrior within 3.4 m frees him and cuts his rope
        ArenaSim::CombatantSlot& s = b.warrior(kWhaleBellyStrandedCaptainPos + Vec3{3.3f, 0.0f, 0.0f});
        s.interact_pressed = 1;
        // A rescue uses up the press, so the same press cannot also trigger something else.
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(b.wb().captain_freed, 1);
        EXPECT_EQ(s.interact_pressed, 0);
        const ActionRopeNet* r = b.rope(b.wb().captain_rope_id);
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r->released, 0);
    }
    {
        BellyRegion b;  // 3.5 m is too far
        ArenaSim::CombatantSlot& s = b.warrior(kWhaleBellyStrandedCaptainPos + Vec3{3.5f, 0.0f, 0.0f});
        s.interact_pressed = 1;
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(b.wb().captain_freed, 0);
        // A press out of reach is left in place for whatever else may want it.
        EXPECT_EQ(s.interact_pressed, 1);
    }
    {
        BellyRegion b;  // the rope cut by any means
        ASSERT_TRUE(b.sim->sever_action_rope(b.wb().captain_rope_id, 0));
        // Cutting the rope does not free him at once; the hazard step finds the rope released and
        // frees him then.
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(b.wb().captain_freed, 1);
    }
    {
        BellyRegion b;  // every hostile bot but him shattered
        // A step with the monsters alive comes first, to show that stepping alone does not free
        // him.
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(b.wb().captain_freed, 0);
        for (ArenaSim::CombatantSlot& s : b.sim->slots)
            if (s.active == 1 && sf::is_ai(s.state) && s.state.entity_id != b.wb().captain_id)
                cf::enter_phase(s.state, sf::kPhaseDead, 0.0f);
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(b.wb().captain_freed, 1);
    }
}

TEST(WhaleBellyDelve, ThePowderOrBlowholeDeckArmsTheReaction) {
    struct Case { const char* name; Vec3 at; bool arms; };
    // The barrels are reached from 3.1 m; the deck answers at 2.7 m but no longer at 3.6 m.
    for (const Case& c : std::initializer_list<Case>{
             {"left barrel", kWhaleBellyPowderBarrelLPos + Vec3{0.0f, 0.0f, 3.1f}, true},
             {"right barrel", kWhaleBellyPowderBarrelRPos + Vec3{0.0f, 0.0f, -3.1f}, true},
             {"blowhole deck", kWhaleBellyBlowholeDeckCenter + Vec3{0.0f, 0.0f, 2.7f}, true},
             {"too far", kWhaleBellyBlowholeDeckCenter + Vec3{0.0f, 0.0f, 3.6f}, false},
         }) {
        SCOPED_TRACE(c.name);
        BellyRegion b;
        ArenaSim::CombatantSlot& s = b.warrior(c.at);
        s.interact_pressed = 1;
        b.sim->events.clear();
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(b.wb().reaction_armed, c.arms ? 1 : 0);
        EXPECT_EQ(b.wb().powder_lit, c.arms ? 1 : 0);
        // The press is taken only when it arms something, so the failed case leaves it set.
        EXPECT_EQ(s.interact_pressed, c.arms ? 0 : 1);
        EXPECT_EQ(count_events(*b.sim, 101), c.arms ? 1 : 0);
        if (!c.arms) continue;
        EXPECT_EQ(b.wb().reaction_s, 15.0f) << "armed after this tick's countdown";
        s.interact_pressed = 1;
        b.sim->step_whale_belly_hazards();
        EXPECT_EQ(s.interact_pressed, 1) << "an armed reaction leaves the press to others";
    }
}

TEST(WhaleBellyDelve, ViewersSeeTheStomachAndTheUvula) {
    BellyRegion b;
    // The stomach cycle lasts 11 s. The clock is set by hand and no step follows, so the snapshot
    // must show exactly this moment and the full 15 s of reaction time.
    b.wb().elapsed_s = 5.5f;  // half the stomach cycle: the acid at its highest
    b.wb().uvula_hp = 45.4f;
    b.wb().captain_freed = 1;
    ASSERT_TRUE(b.wb().arm_reaction());
    const WorldSnapshotMsg m = b.sim->build_snapshot(0, 1);
    ASSERT_NE(m.optional_blocks & kOptWhaleBelly, 0);
    EXPECT_EQ(m.optional_blocks & kOptElderWhale, 0);
    EXPECT_NEAR(m.whale_belly.breath_phase, 0.5f, 1e-6f);
    EXPECT_NEAR(m.whale_belly.fluid_level, 3.5f - 1.65f, 1e-5f);
    EXPECT_NEAR(m.whale_belly.roll, 0.055850536f * std::cos(kPi + 0.65f), 1e-6f);
    EXPECT_EQ(m.whale_belly.uvula_reacting, 1);
    EXPECT_EQ(m.whale_belly.reaction_timer, 15.0f);
    EXPECT_EQ(m.whale_belly.delve_byte_a, 1);
    EXPECT_EQ(m.whale_belly.delve_byte_b, 0);
    // 45.4 of 90 is 50.4 percent, sent as a whole number.
    EXPECT_EQ(m.whale_belly.uvula_health_pct, 50);
    // Hit points above the maximum would come to 555 percent, so the value is capped at 100.
    b.wb().uvula_hp = 500.0f;
    EXPECT_EQ(b.wb().build_net().uvula_health_pct, 100);
    // The arena is still the belly, so it is the delve's state that decides whether the block is
    // sent.
    b.wb().state = 0;
    EXPECT_EQ(b.sim->build_snapshot(0, 1).optional_blocks & kOptWhaleBelly, 0);
}

}  // namespace
}  // namespace tw
