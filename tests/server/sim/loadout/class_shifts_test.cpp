// Custom classes and class shifts: eligibility, instant and timed shifts,
// the armour along the way, aborts, and the runtime's hand-off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/loadout/class_shifts.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Inside the hub's colosseum bowl (bed 2.6 m, away from the trenches).
constexpr Vec3 kBowl{68.0f, 5.4f, 24.0f};

// One armour kind goes into all bone slots, and 0 means bare, so a class differs from another just
// by weapon, armour and name.
CustomClassConfig klass(uint8_t main, uint8_t armour, const char* name) {
    CustomClassConfig c;
    c.enabled = 1;
    c.build.has_build = 1;
    c.build.mainWeapon = main;
    for (uint8_t& a : c.build.boneArmor) a = armour;
    std::strncpy(c.build.standName, name, kStandNameCapacity - 1);
    c.actions[0].kind = 1;
    return c;
}

// Puts a player in slot 0 with three classes, all in the sack: Bare (active), Iron and Gothic. s
// and pid belong to the current region, so a test that replaces sim must call place again before
// it uses them.
struct ShiftFixture : ::testing::Test {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* s = nullptr;
    uint64_t pid = 0;
    void place(const Vec3& at) {
        s = &place_player(*sim, 0, at);
        pid = s->state.player_id;
        sim->save_slot_base_build(0);
        sim->sync_player_custom_classes(pid, {klass(0, 0, "Bare"), klass(1, 2, "Iron"), klass(2, 4, "Gothic")},
                                        {0, 1, 2}, 0, false);
    }
};

TEST(ClassEligibility, OnlyAClassThatCarriesSomethingCounts) {
    // The sack holds indices into the class list, and only classes it points to are looked at.
    const uint8_t sack[3] = {0, 1, 2};
    EXPECT_FALSE(compute_any_sack_class_eligible({klass(0, 0, "a")}, sack)) << "sword, no off-hand, no armour";
    CustomClassConfig shield = klass(0, 0, "b");
    // Weapon and armour stay at 0, so the off-hand alone makes this class count.
    shield.build.offhand = 1;
    EXPECT_TRUE(compute_any_sack_class_eligible({klass(0, 0, "a"), shield}, sack));
    CustomClassConfig off = klass(3, 0, "c");
    off.enabled = 0;
    EXPECT_FALSE(compute_any_sack_class_eligible({off}, sack));
    // Index 5 lies past a list of one; such an entry is skipped, not read.
    const uint8_t elsewhere[3] = {5, 5, 5};
    EXPECT_FALSE(compute_any_sack_class_eligible({klass(3, 0, "d")}, elsewhere));
}

TEST_F(ShiftFixture, WaterAboveTheFeetBlocksATimedShift) {
    struct Case {
        float feet_y;
        bool starts;
    };
    // Full flood: the surface stands at 6.2 m.
    for (const Case& c : {Case{6.2f - 0.9f, false}, Case{6.2f - 0.8f, true}, Case{7.0f, true}}) {
        SCOPED_TRACE(c.feet_y);
        sim = make_region();
        // 255 is the full flood. Feet at 5.3 m are 0.9 m under the surface and block the shift,
        // feet at 5.4 m are 0.8 m under and do not, so the limit lies between.
        sim->colosseum.flood_level = 255;
        place(Vec3{kBowl.x, c.feet_y, kBowl.z});
        // Asserted because the test is about a timed shift; on banking ground the result could
        // come from another rule than the water.
        ASSERT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "a fighting ground";
        EXPECT_EQ(sim->start_player_class_shift(pid, 1, false), c.starts);
        EXPECT_EQ(sf::phase(s->state), c.starts ? 22 : 0);
    }
}

TEST_F(ShiftFixture, TimedShiftDressesPieceByPieceAndCompletesKeepingHealth) {
    place(kBowl);
    s->state.hp = 60.0f;
    // Bit 0 here goes with bone slot 2, the helmet checked below: the bits of this mask are not
    // numbered like the bone slots.
    s->broken_armor_slots = 1u << 0;
    ASSERT_TRUE(sim->start_player_class_shift(pid, 1, false));
    ASSERT_EQ(sim->events.back().kind, static_cast<CombatEventKind>(111));
    EXPECT_EQ(sim->events.back().text, "Iron");
    const ClassShiftSchedule& c = s->class_shift_schedule;
    uint8_t bones[kBoneSlotCount];
    uint16_t mask = 0;
    bool bare = false;
    // The old armour is still on at 0.27 s and off at 0.3 s, so the strip falls between. The
    // evaluator works from the schedule and the time it is given, which is why the test can ask
    // for the end first and then go back.
    evaluate_class_shift_armor_at_time(c, 0.27f, bones, mask, bare);
    EXPECT_FALSE(bare);
    evaluate_class_shift_armor_at_time(c, c.total_s - 0.01f, bones, mask, bare);
    EXPECT_EQ(bones[1], 2) << "every changed slot shows its new kind at the end";
    EXPECT_EQ(bones[2], 0) << "a knocked-off helmet stays off";
    EXPECT_FALSE(bare);
    evaluate_class_shift_armor_at_time(c, 0.3f, bones, mask, bare);
    EXPECT_TRUE(bare);
    EXPECT_EQ(mask, 0u) << "a piece not kept shows nothing until it is dressed";
    // Called directly instead of stepping the channel to its end, so nothing else can touch the
    // player's health on the way.
    sim->complete_class_shift_channel(0);
    EXPECT_EQ(sf::phase(s->state), 0);
    EXPECT_EQ(cf::weapon(s->state), 1);
    EXPECT_FLOAT_EQ(s->state.hp, 60.0f);
    // The broken piece stays off after completion too; a shift must not serve as a repair.
    EXPECT_EQ(s->state.bone_armor[2], 0);
    EXPECT_EQ(s->active_class_index, 1);
    // The finished shift is queued here for the runtime to pick up, with the class index it ended
    // in.
    ASSERT_EQ(sim->completed_class_shifts.size(), 1u);
    EXPECT_EQ(sim->completed_class_shifts[0].class_index, 1);
    EXPECT_EQ(s->hotbar[0].category, 1);
    EXPECT_EQ(s->hotbar[0].subtype, 1);
    EXPECT_FALSE(sim->start_player_class_shift(pid, 1, false)) << "into the active class again";
    EXPECT_TRUE(sim->start_player_class_shift(pid, 1, true)) << "unless forced";
}

TEST_F(ShiftFixture, APouchAbortSetsTheCooldownAndKeepsTheMixture) {
    place(kBowl);
    ASSERT_TRUE(sim->start_player_class_shift(pid, 2, false));
    const float t = s->class_shift_schedule.dress_start_s + 0.35f;
    // The abort goes by the phase timer, so it is set to the moment for which the expected armour
    // is worked out, 0.35 s into the dressing.
    s->state.phase_timer = t;
    uint8_t want[kBoneSlotCount];
    uint16_t mask = 0;
    bool bare = false;
    evaluate_class_shift_armor_at_time(s->class_shift_schedule, t, want, mask, bare);
    sim->abort_class_shift_half_dressed(0, true);
    EXPECT_FLOAT_EQ(s->class_shift_cooldown_s, 12.0f);
    EXPECT_EQ(s->class_shift_aborted, 1);
    EXPECT_EQ(std::memcmp(s->state.bone_armor, want, sizeof want), 0);
    // The base build takes the same mixture, or a later return to it would bring back armour the
    // player no longer wears.
    EXPECT_EQ(std::memcmp(s->base_build.bone_armor, want, sizeof want), 0);
    ASSERT_EQ(sim->loose_props.size(), 1u);
    EXPECT_EQ(sim->loose_props[0].net.kind, 27);
    // Back to ready first, so the refusal that follows is due to the cooldown and not to the
    // phase.
    cf::clear_to_ready(s->state);
    EXPECT_FALSE(sim->start_player_class_shift(pid, 2, false)) << "on cooldown";
    sim->arena = ArenaId::PersonalCrypt;
    // In the crypt the same request passes in spite of the 12 s cooldown and clears it.
    EXPECT_TRUE(sim->start_player_class_shift(pid, 2, false)) << "a vault shift is instant";
    EXPECT_FLOAT_EQ(s->class_shift_cooldown_s, 0.0f);
    EXPECT_FLOAT_EQ(s->state.hp, 100.0f);
}

TEST_F(ShiftFixture, RefusalsChangeNothing) {
    place(kBowl);
    EXPECT_FALSE(sim->start_player_class_shift(pid, 7, false)) << "no such class";
    s->custom_classes[2].enabled = 0;
    EXPECT_FALSE(sim->start_player_class_shift(pid, 2, false));
    s->state.phase = CombatPhase::Downed;
    EXPECT_FALSE(sim->start_player_class_shift(pid, 1, false));
    // Ready again, so that the missing ground is the only reason left for the last refusal.
    s->state.phase = CombatPhase::Ready;
    cf::status_flags(s->state) = 0;  // airborne
    EXPECT_FALSE(sim->start_player_class_shift(pid, 1, false));
    EXPECT_EQ(sf::phase(s->state), 0);
    // A refusal is silent: no event is raised for any of the cases above.
    EXPECT_TRUE(sim->events.empty());
}

TEST_F(ShiftFixture, SyncAndImportBringOutsideValuesIntoRange) {
    place(kBowl);
    // Forty classes are more than the list may hold, and index 30 is past what remains, so the
    // active class falls back to 0.
    std::vector<CustomClassConfig> many(40, klass(3, 1, "x"));
    many[0].crest = 200;
    many[0].actions[3].kind = 9;
    // Fills the name to its last byte with no terminator; the sync must put one there, or reading
    // the name would run past the array.
    std::memset(many[0].build.standName, 'z', kStandNameCapacity);
    sim->sync_player_custom_classes(pid, many, {0, 1, 2}, 30, false);
    EXPECT_EQ(s->custom_classes.size(), kMaxCustomClasses);
    EXPECT_EQ(s->active_class_index, 0) << "an index past the list";
    // Values out of range are reset to 0, not cut to the nearest allowed one.
    EXPECT_EQ(s->custom_classes[0].crest, 0);
    EXPECT_EQ(s->custom_classes[0].actions[3].kind, 0);
    EXPECT_EQ(s->custom_classes[0].build.standName[kStandNameCapacity - 1], '\0');
    EXPECT_EQ(s->sack_class_eligible, 1);
    // NaN fails ordinary comparisons, so a plain range check could let it through; each input must
    // end up finite and between 0 and 12. The broken mask 0xFF likewise keeps just its low six
    // bits, 0x3F.
    for (const float bad : {-5.0f, NAN, INFINITY, 1e9f}) {
        sim->import_player_class_runtime(pid, 0xFF, true, bad, true);
        EXPECT_TRUE(std::isfinite(s->class_shift_cooldown_s));
        EXPECT_GE(s->class_shift_cooldown_s, 0.0f);
        EXPECT_LE(s->class_shift_cooldown_s, 12.0f);
        EXPECT_EQ(s->broken_armor_slots, 0x3F);
    }
    // The starting values differ from those expected, so an output that is not written shows up.
    uint8_t idx = 9, broken = 0;
    bool aborted = false, active = false;
    float cd = -1.0f;
    sim->export_player_class_runtime(pid, idx, broken, aborted, cd, &active);
    EXPECT_EQ(broken, 0x3F);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(active);
    // No player has this id. The outputs are still written: active goes from true back to false,
    // and nothing of the player before is left in it.
    sim->export_player_class_runtime(pid + 1, idx, broken, aborted, cd, &active);
    EXPECT_EQ(idx, 0);
    EXPECT_FALSE(active);
}

}  // namespace
}  // namespace tw
