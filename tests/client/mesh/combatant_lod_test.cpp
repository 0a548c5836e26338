/*
 * Checks the arithmetic that decides how detailed a combatant's body may be under a vertex cap.
 * The cap is first split into a budget, and a per-frame decision turns that into a detail level,
 * hero slots and a props flag. Further functions choose who is a hero, which body attempts to try
 * in order, and the colours. The tests are tables of rows. The two multi-frame tests carry one
 * CombatantLodHysteresis from row to row, so the order of their rows matters, while the other
 * tables treat each row on its own.
 */
#include "client/mesh/batch/combatant_lod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace tw::combatant_lod_test {
namespace {

// Base is a twelfth of the cap but at least 40,000, and reserve is the same twelfth but at most
// 64,000. Headroom is the cap less reserve and vertices, held at 0. The cap and the count are
// unsigned, so a batch past its cap must not wrap round to a huge headroom.
TEST(CombatantBudget, IntegerTwelfthsFloorsAndSignedHeadroom) {
    struct Case {
        const char* name;
        uint64_t cap, vertices;
        int drawn;
        int64_t base, reserve, headroom, n;
    };
    // With a cap of 2,000,000 the twelfth is 166,666. The reserve stops at 64,000, so 500,000
    // vertices leave 2,000,000 - 64,000 - 500,000 = 1,436,000. A cap of 0 still gives a base of
    // 40,000 but no reserve.
    for (const Case& c : std::initializer_list<Case>{
             {"no cap: floors, no headroom", 0, 0, 0, 40'000, 0, 0, 1},
             {"small cap: base floored, reserve a twelfth", 480'000, 10'000, 3, 40'000, 40'000, 430'000, 3},
             {"twelfth rounds down", 1'000'007, 0, 1, 83'333, 64'000, 936'007, 1},
             {"large cap: reserve capped", 2'000'000, 500'000, 96, 166'666, 64'000, 1'436'000, 96},
             {"batch past cap less reserve: headroom 0", 1'000'000, 937'000, 2, 83'333, 64'000, 0, 2},
             {"batch past the cap itself: headroom 0", 1'000'000, 5'000'000, 2, 83'333, 64'000, 0, 2},
             {"negative drawn counts as 1", 960'000, 0, -4, 80'000, 64'000, 896'000, 1},
         }) {
        const CombatantBudget b = combatant_budget(c.cap, c.vertices, c.drawn);
        EXPECT_EQ(b.base, c.base) << c.name;
        EXPECT_EQ(b.reserve, c.reserve) << c.name;
        EXPECT_EQ(b.headroom, c.headroom) << c.name;
        EXPECT_EQ(b.drawn, c.n) << c.name;
    }
}

// Without instancing, a warrior's body is charged 21,500 vertices and a hero slot 76,000, and
// slots are paid from what the headroom leaves after the bodies. With instancing, the level is at
// least 1 and the slots follow the tier whatever the headroom, which then limits only the props.
TEST(CombatantLod, FirstFrameDecisions) {
    struct Case {
        const char* name;
        int tier;
        uint64_t cap, vertices;
        int drawn;
        bool local, instanced;
        int level, slots;
        bool props;
    };
    // Several rows sit in pairs either side of a limit. With a cap of 1,000,000, 914,500 vertices
    // leave exactly the 21,500 for one body and keep detail, and one vertex more turns it off. In
    // the slots row, 214,500 / 76,000 is 2.8, so two slots; the own warrior takes one of them.
    for (const Case& c : std::initializer_list<Case>{
             {"cap below 680k: nothing at any tier", 3, 679'999, 0, 1, false, false, 0, 0, false},
             {"tier 0 never has detail", 0, 4'000'000, 0, 1, false, false, 0, 0, false},
             {"tier 1 without instancing: level 1, no slots", 1, 2'000'000, 0, 4, false, false, 1, 0, true},
             {"tier 1 instanced: level 1, two slots", 1, 2'000'000, 0, 4, false, true, 1, 2, true},
             {"tier 0 instanced: level 1, two slots, no props", 0, 2'000'000, 0, 4, false, true, 1, 2, false},
             {"instanced, small cap: no props", 3, 600'000, 0, 4, false, true, 3, 5, false},
             {"instanced, props need 1,200 a warrior", 2, 1'000'000, 934'800, 1, false, true, 2, 4, true},
             {"instanced, one vertex short for props", 2, 1'000'000, 934'801, 1, false, true, 2, 4, false},
             {"tier above 3 reads 3", 9, 2'000'000, 0, 1, false, false, 3, 5, true},
             {"negative tier reads 0", -2, 2'000'000, 0, 1, false, true, 1, 2, false},
             // cap 1,000,000: reserve 64,000, one warrior 21,500; 700,000 used
             // leaves 214,500 spare, two slots (a drop from 5 is immediate).
             {"slots fall to what the spare affords", 3, 1'000'000, 700'000, 1, false, false, 3, 2, true},
             {"the own warrior reserves a slot's worth", 3, 1'000'000, 700'000, 1, true, false, 3, 1, true},
             {"tier 2 holds at most 4 slots", 2, 4'000'000, 0, 1, false, false, 2, 4, true},
             {"headroom below the bodies: detail off", 3, 1'000'000, 914'501, 1, false, false, 0, 0, false},
             {"headroom exactly the bodies: detail stays", 3, 1'000'000, 914'500, 1, false, false, 3, 0, true},
         }) {
        // A new state for each row makes every call a first frame. Declared outside the loop, it
        // would let one row's level and slots affect the next.
        CombatantLodHysteresis h;
        const CombatantLodDecision d =
            decide_combatant_lod({c.tier, c.cap, c.vertices, c.drawn, c.local, c.instanced}, h);
        EXPECT_EQ(d.detail_level, c.level) << c.name;
        EXPECT_EQ(d.hero_slots, c.slots) << c.name;
        EXPECT_EQ(d.sculpted_props_allowed, c.props) << c.name;
    }
}

// With the cap fixed at 950,000 detail comes on at the first frame (the reset
// sets it to the tier); once off for lack of headroom it stays off, since
// coming back needs a cap of 980,000, until the cap or the tier changes.
TEST(CombatantLod, DetailHysteresisAcrossFrames) {
    // One state lasts through all the frames, so a row's expected level depends on the rows above
    // it. Reordering or inserting a row can change the later results.
    CombatantLodHysteresis h;
    struct Frame {
        int tier;
        uint64_t cap, vertices;
        int level;
    };
    int frame = 0;
    // The reserve is 64,000 at all these caps, so 880,000 of 950,000 leaves 6,000, less than one
    // body. Coming back on without a reset needs base plus bodies: at 1,000,000 that is 83,333 +
    // 21,500 = 104,833, which the 90,000 row misses.
    for (const Frame& f : std::initializer_list<Frame>{
             {2, 950'000, 0, 2},          // reset: on
             {2, 950'000, 500'000, 2},    // headroom lasts
             {2, 950'000, 880'000, 0},    // 6,000 left: off
             {2, 950'000, 0, 0},          // plenty again, but 950,000 < 980,000
             {2, 960'000, 0, 2},          // a new cap resets: on, though below 980,000
             {2, 1'000'000, 0, 2},        // and again
             {2, 1'000'000, 920'000, 0},  // 16,000 left: off
             {2, 1'000'000, 846'000, 0},  // 90,000 left: enough to stay on, not for base + bodies
             {2, 1'000'000, 0, 2},        // a cap of 980,000 or more and room for base + bodies: on
             {3, 1'000'000, 930'000, 0},  // a new tier resets, but no headroom: off at once
         }) {
        const CombatantLodDecision d = decide_combatant_lod({f.tier, f.cap, f.vertices, 1, false, false}, h);
        EXPECT_EQ(d.detail_level, f.level) << "frame " << frame;
        ++frame;
    }
}

// Slots drop at once but rise only with half the base as extra margin:
// tier 3, cap 2,000,000 (base 166,666, reserve 64,000), one warrior.
TEST(CombatantLod, HeroSlotsDropAtOnceAndRiseWithMargin) {
    CombatantLodHysteresis h;
    // The rows are written as spare vertices, which is what slots are bought with. This constant
    // is the spare at zero vertices, 1,914,500, and the loop subtracts to find the batch size that
    // leaves the wanted spare.
    constexpr int64_t kFree = 2'000'000 - 64'000 - 21'500;  // spare with an empty batch
    struct Frame {
        // Signed, because one row needs a headroom smaller than the single body.
        int64_t spare;
        int slots;
    };
    int frame = 0;
    // Falling uses spare / 76,000, while rising uses (spare - 83,333) / 76,000, both rounded down
    // and held to the tier's 5. In the last row 233,000 would pay for 3 slots, but (233,000 -
    // 83,333) / 76,000 is 1.97, so the climb from 0 stops at 1.
    for (const Frame& f : std::initializer_list<Frame>{
             {2 * 76'000 + 10, 2},            // target 2: from 5 down to 2 at once
             {3 * 76'000 + 1'000, 2},         // target 3, but 83,333 + 228,000 not reached
             {83'333 + 3 * 76'000 - 1, 2},    // one short of the margin
             {83'333 + 3 * 76'000, 3},        // target 4; the margin affords 3 exactly
             {83'333 + 5 * 76'000, 5},        // all the way up in one frame
             {76'000 - 1, 0},                 // target 0
             {83'333 + 5 * 76'000, 5},
             {-1'000, 0},                     // 20,500 headroom: detail off, slots forgotten
             {3 * 76'000 + 5'000, 1},         // back on: from 0, only one slot has the margin
         }) {
        // A spare of -1,000 becomes 1,915,500 vertices, so the difference is still positive when
        // it is cast to unsigned.
        const auto vertices = static_cast<uint64_t>(kFree - f.spare);
        const CombatantLodDecision d = decide_combatant_lod({3, 2'000'000, vertices, 1, false, false}, h);
        EXPECT_EQ(d.hero_slots, f.slots) << "frame " << frame;
        // The stored slot count must match the returned one, since the next frame compares against
        // it to tell a rise from a drop.
        EXPECT_EQ(h.lod_slots_state, f.slots) << "frame " << frame;
        ++frame;
    }
}

// When no pass has made a decision, level and slots come from the tier and the cap alone.
// Instancing ignores the cap, which is why those rows can pass 0. Slots start at level 2, so
// instanced tier 1 has none here, although the pass grants it two.
TEST(SkeletonDetail, WithoutThePassFromTierAndCap) {
    struct Case {
        const char* name;
        int tier;
        uint64_t cap;
        bool instanced;
        int level, slots;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"instanced tier 3", 3, 0, true, 3, 5},
             {"instanced tier 2", 2, 0, true, 2, 4},
             {"instanced tier 1", 1, 0, true, 1, 0},
             {"below 920k: procedural", 3, 919'999, false, 0, 0},
             {"below 1.25M: level 1 at most", 3, 1'249'999, false, 1, 0},
             {"below 1.25M, tier 0", 0, 1'000'000, false, 0, 0},
             {"from 1.25M: the tier", 2, 1'250'000, false, 2, 4},
         }) {
        const SkeletonDetail d = skeleton_detail(false, {}, c.tier, c.cap, c.instanced);
        EXPECT_EQ(d.level, c.level) << c.name;
        EXPECT_EQ(d.slots, c.slots) << c.name;
    }
    // Tier 0 and cap 0 would give nothing by themselves, so getting 2 and 3 back proves that the
    // pass's decision replaces them.
    const SkeletonDetail from_pass = skeleton_detail(true, {2, 3, true}, 0, 0, false);
    EXPECT_EQ(from_pass.level, 2);
    EXPECT_EQ(from_pass.slots, 3);
}

TEST(SkeletonHero, ListOrderSlotsAndFallback) {
    // A listed warrior's place decides: its index must be below both the slot count and the list's
    // count. The 0 at index 2 checks that an id of 0 is refused even when its place is within
    // both.
    const uint64_t ids[8] = {40, 7, 0, 9, 11, 12, 13, 14};
    struct Case {
        const char* name;
        bool local;
        uint64_t id;
        int slots;
        bool ready;
        uint64_t count;
        int drawn;
        bool hero;
    };
    // A ready list with a count of 0 makes nobody a hero except the own warrior. Only a list that
    // is not ready falls back to comparing the heroes drawn so far with the slots.
    for (const Case& c : std::initializer_list<Case>{
             {"own warrior always", true, 999, 0, true, 0, 9, true},
             {"first of the list", false, 40, 1, true, 8, 0, true},
             {"second needs two slots", false, 7, 1, true, 8, 0, false},
             {"second with two slots", false, 7, 2, true, 8, 0, true},
             {"beyond the list's count", false, 9, 5, true, 3, 0, false},
             {"id 0 never", false, 0, 5, true, 8, 0, false},
             {"no slots", false, 40, 0, true, 8, 0, false},
             {"list empty: nobody", false, 40, 5, true, 0, 0, false},
             {"no list: while heroes drawn < slots", false, 55, 2, false, 0, 1, true},
             {"no list: slots used up", false, 55, 2, false, 0, 2, false},
         }) {
        EXPECT_EQ(skeleton_is_hero(c.local, c.id, c.slots, {c.ready, c.count, ids}, c.drawn), c.hero) << c.name;
    }
}

TEST(SkeletonAttempts, FirstChoiceAndRetriesInOrder) {
    using S = BodySwitches;
    // The switches are, in order, procedural body, low detail and no props. All false is therefore
    // the richest body, and the retries below switch on more of them to save vertices.
    constexpr S kFull{false, false, false}, kLow{false, true, false}, kProc{true, false, true},
        kProcProps{true, false, false}, kLowNoProps{false, true, true}, kFullNoProps{false, false, true};
    struct Case {
        const char* name;
        BodyAttemptInputs in;
        std::initializer_list<S> attempts;
    };
    // Instanced bodies have no procedural fallback; their retry drops the props. The last two rows
    // straddle 680,000: at that cap a procedural body first tries with props, one vertex below it
    // gets a single attempt without them.
    for (const Case& c : std::initializer_list<Case>{
             {"instanced hero: full, then low without props", {true, true, 3, true, false, 2'000'000}, {kFull, kLowNoProps}},
             {"instanced other: low, then low without props", {true, true, 3, false, false, 2'000'000}, {kLow, kLowNoProps}},
             {"instanced own: its retry stays full", {true, true, 3, true, true, 2'000'000}, {kFull, kFullNoProps}},
             {"sculpted hero: full, low, procedural", {false, true, 2, true, false, 2'000'000}, {kFull, kLow, kProc}},
             {"sculpted level 1: low, then procedural", {false, true, 1, true, false, 2'000'000}, {kLow, kProc}},
             {"sculpted other: low, then procedural", {false, true, 3, false, false, 700'000}, {kLow, kProc}},
             {"not loaded, large cap: procedural twice", {false, false, 3, true, false, 680'000}, {kProcProps, kProc}},
             {"small cap: procedural once, no props", {false, true, 0, true, false, 679'999}, {kProc}},
         }) {
        // Three entries hold the longest plan: full, low, procedural. Only the first n are
        // compared.
        BodySwitches out[3];
        const int n = plan_body_attempts(c.in, out);
        ASSERT_EQ(n, static_cast<int>(c.attempts.size())) << c.name;
        int i = 0;
        // The index has already moved on when the message is built, so a failure reports attempts
        // counted from 1.
        for (const S& want : c.attempts) EXPECT_EQ(out[i++], want) << c.name << " attempt " << i;
    }
    // The second argument marks the own warrior, whose full body must not use up a slot. A low or
    // procedural body does not count either, even when it was planned for a hero.
    EXPECT_TRUE(attempt_counts_as_hero(kFull, false));
    EXPECT_FALSE(attempt_counts_as_hero(kFull, true));
    EXPECT_FALSE(attempt_counts_as_hero(kLow, false));
    EXPECT_FALSE(attempt_counts_as_hero(kProcProps, false));
}

TEST(SkeletonColours, StartVariantRaceAndTintsInOrder) {
    struct Case {
        const char* name;
        uint8_t flags, variant, race;
        float ward, flash;
        bool local;
        Vec3 body, accent;
    };
    const Vec3 orange{0.98f, 0.44f, 0.10f};
    // Flag 0x80 marks a bot and wins over the own-warrior colour. The flash is applied last and
    // held to 1, so a flash of 2.0 hides the ward tint completely. At 0.5 the result is halfway to
    // the flash colour: red is (0.83 + 1.0) / 2 = 0.915. A NaN must fail the threshold test, or it
    // would spread into the colour.
    for (const Case& c : std::initializer_list<Case>{
             {"other player", 1, 0, 0, 0, 0, false, {0.83f, 0.87f, 0.93f}, orange},
             {"own warrior", 1, 0, 0, 0, 0, true, {0.91f, 0.88f, 0.79f}, orange},
             {"bot before own", 0x81, 0, 0, 0, 0, true, {0.78f, 0.73f, 0.60f}, orange},
             {"variant 1", 1, 1, 0, 0, 0, false, {0.46f, 0.42f, 0.37f}, {0.98f, 0.72f, 0.18f}},
             {"variant 7", 0x81, 7, 0, 0, 0, false, {0.42f, 0.34f, 0.52f}, {0.86f, 0.36f, 1.0f}},
             {"variant 8 keeps the start", 1, 8, 0, 0, 0, false, {0.83f, 0.87f, 0.93f}, orange},
             {"human player", 1, 4, 1, 0, 0, false, {0.80f, 0.63f, 0.50f}, {0.90f, 0.32f, 1.0f}},
             {"human bot stays bone", 0x81, 0, 1, 0, 0, false, {0.78f, 0.73f, 0.60f}, orange},
             {"status bit 2", 0x05, 0, 0, 0, 0, true, {0.784f, 0.887f, 0.8635f}, orange},
             {"ward above 0.1", 1, 0, 0, 0.11f, 0, false, {0.6928f, 0.884f, 0.8992f}, orange},
             {"ward of 0.1 is none", 1, 0, 0, 0.1f, 0, false, {0.83f, 0.87f, 0.93f}, orange},
             {"full hit flash", 1, 0, 0, 5.0f, 2.0f, false, {1.0f, 0.38f, 0.20f}, orange},
             {"half flash", 1, 0, 0, 0, 0.5f, false, {0.915f, 0.625f, 0.565f}, orange},
             {"flash of 0.01 is none", 1, 0, 0, 0, 0.01f, false, {0.83f, 0.87f, 0.93f}, orange},
             {"negative flash is none", 1, 0, 0, 0, -1.0f, false, {0.83f, 0.87f, 0.93f}, orange},
             {"NaN flash is none", 1, 0, 0, 0, std::nanf(""), false, {0.83f, 0.87f, 0.93f}, orange},
         }) {
        CombatantState s;
        s.flags = c.flags;
        s.body_kind = c.variant;
        s.skull_variant = c.race;
        s.ward_points = c.ward;
        const SkeletonColours k = skeleton_colours(s, c.local, c.flash);
        EXPECT_NEAR(k.body.x, c.body.x, 1e-5f) << c.name;
        EXPECT_NEAR(k.body.y, c.body.y, 1e-5f) << c.name;
        EXPECT_NEAR(k.body.z, c.body.z, 1e-5f) << c.name;
        EXPECT_NEAR(k.accent.x, c.accent.x, 1e-6f) << c.name;
        EXPECT_NEAR(k.accent.z, c.accent.z, 1e-6f) << c.name;
    }
    // A raw scale of 0.1 or less gives normal size. Anything above is held between 0.5 and 3, so
    // 0.11 jumps down to 0.5 instead of drawing a tiny body.
    for (const auto& [raw, want] : std::initializer_list<std::pair<float, float>>{
             {0.0f, 1.0f}, {0.1f, 1.0f}, {0.11f, 0.5f}, {2.0f, 2.0f}, {7.0f, 3.0f}})
        EXPECT_EQ(skeleton_body_scale(raw), want) << raw;
}

}  // namespace
}  // namespace tw::combatant_lod_test
