/*
 * Checks a bank of 16 memories keyed by subject id: which one is displaced when the bank is full,
 * how an interaction changes trust, fear, grudge and hold time, how these fade, and what the
 * queries return. The tests keep references to entries across later calls, so they rely on an
 * entry staying in its place until it is displaced or cleared.
 */
#include "shared/ecology/fauna_memory.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using Bank = FaunaMemoryBank16;

TEST(FaunaMemory, DisplacesLeastMemorableInProbeOrder) {
    Bank b;
    // Subjects 1 to 16 land in entries 0 to 15, and the cursor wraps back to 0.
    for (uint64_t id = 1; id <= 16; ++id) b.record_interaction(id, 4, {}, 1.0f, 0.0f);  // fear 0.34, trust -0.16
    EXPECT_EQ(b.next_slot, 0u);
    // Make entries 5 and 9 the least memorable, equally.
    b.entries[5].fear = 0.0f; b.entries[5].trust = 0.0f;
    b.entries[9].fear = 0.0f; b.entries[9].trust = 0.0f;
    b.next_slot = 7;  // probe order 7, 8, 9, ..., 15, 0, ..., 6: entry 9 is met first
    FaunaMemoryEntry& e = b.find_mut_or_allocate(100);
    EXPECT_EQ(&e, &b.entries[9]);
    // The cursor ends one past the chosen entry, 9 + 1, wherever the probe began.
    EXPECT_EQ(b.next_slot, 10u);
    EXPECT_EQ(e.subject_id, 100u);
    EXPECT_EQ(e.fear, 0.0f);
    EXPECT_EQ(e.interaction_count, 0u);
    // An existing subject is returned unchanged.
    EXPECT_EQ(&b.find_mut_or_allocate(3), &b.entries[2]);
    EXPECT_EQ(b.next_slot, 10u);
}

TEST(FaunaMemory, FreedEntryReusedOnlyInProbeOrder) {
    Bank b;
    b.record_interaction(1, 1, {}, 1, 0);
    b.record_interaction(2, 1, {}, 1, 0);
    b.record_interaction(3, 1, {}, 1, 0);
    b.entries[0] = FaunaMemoryEntry{};  // forgotten
    EXPECT_EQ(b.next_slot, 3u);
    EXPECT_EQ(&b.find_mut_or_allocate(50), &b.entries[3]);  // index 0 has no priority
}

TEST(FaunaMemory, InteractionTable) {
    struct Case { const char* name; float trust0; uint8_t kind; float amount; float hold;
                  float trust, fear, grudge, hold_s; };
    // The hold is the larger of the caller's value and the kind's own: kind 3 keeps 700 over its
    // 420. At amount 10, capped to 4, trust falls by 4 * 0.16 = 0.64, while fear would reach 1.36
    // and stops at 1.
    const Case cases[] = {
        {"amount 0 counts as 0.05", 0, 1, 0.0f, 5, 0.14f * 0.05f, 0, 0, 10},
        {"amount 10 counts as 4", 0, 4, 10.0f, 0, -0.64f, 1.0f, 0, 10},
        {"kind 6 trust exactly -1", 0.9f, 6, 0.1f, 5, -1.0f, 0.028f, 0.082f, 600},
        {"kind 5 on trust 0.8", 0.8f, 5, 1.0f, 0, -0.62f, 0.24f, 0.56f, 480},
        {"kind 2 hold 320", 0, 2, 1.0f, 0, 0.36f, 0, 0, 320},
        {"kind 3 hold 420", 0, 3, 1.0f, 700, 0.5f, 0, 0, 700},
        {"kind 7", 0, 7, 1.0f, 0, -0.58f, 0.35f, 0.52f, 480},
        {"kind 9 common only", 0.3f, 9, 1.0f, 0, 0.3f, 0, 0, 10},
    };
    for (const Case& c : cases) {
        Bank b;
        FaunaMemoryEntry& e = b.find_mut_or_allocate(7);
        e.trust = c.trust0;
        b.record_interaction(7, c.kind, {1, 2, 3}, c.amount, c.hold);
        EXPECT_FLOAT_EQ(e.trust, c.trust) << c.name;
        EXPECT_FLOAT_EQ(e.fear, c.fear) << c.name;
        EXPECT_FLOAT_EQ(e.grudge, c.grudge) << c.name;
        EXPECT_FLOAT_EQ(e.hold_s, c.hold_s) << c.name;
        EXPECT_EQ(e.last_kind, c.kind) << c.name;
        EXPECT_EQ(e.last_pos, (Vec3{1, 2, 3})) << c.name;
        EXPECT_EQ(e.interaction_count, 1u) << c.name;
    }
    Bank b;
    // Subject 0 and kind 0 each record nothing and leave the cursor alone, so the next valid
    // interaction still lands in entry 0.
    b.record_interaction(0, 1, {}, 1, 0);
    b.record_interaction(5, 0, {}, 1, 0);
    EXPECT_FALSE(b.entries[0].used());
    // A smaller second hold never shortens the running one.
    b.record_interaction(5, 6, {}, 1, 0);
    b.record_interaction(5, 1, {}, 1, 0);
    EXPECT_EQ(b.entries[0].hold_s, 600.0f);
    EXPECT_EQ(b.entries[0].interaction_count, 2u);
}

TEST(FaunaMemory, FadeHoldsThenForgets) {
    Bank b;
    FaunaMemoryEntry& e = b.find_mut_or_allocate(9);
    e.grudge = 0.01f;
    e.hold_s = 0.01f;
    b.fade(0.0f);  // dt must be positive
    EXPECT_EQ(e.hold_s, 0.01f);
    b.fade(1.0f / 60.0f);  // hold runs out: nothing else changes this tick
    EXPECT_EQ(e.hold_s, 0.0f);
    EXPECT_EQ(e.grudge, 0.01f);
    b.fade(1.0f / 60.0f);  // score 0.0165 < 0.02: forgotten
    EXPECT_FALSE(e.used());
    EXPECT_EQ(e.grudge, 0.0f);

    FaunaMemoryEntry& f = b.find_mut_or_allocate(10);
    f.trust = -0.5f;
    f.fear = 0.5f;
    f.grudge = 0.5f;
    // A fresh entry has no hold, so fading starts at once. One whole second shows the rates
    // directly: trust goes from -0.5 to -0.4775, grudge from 0.5 to 0.494.
    b.fade(1.0f);
    EXPECT_FLOAT_EQ(f.trust, -0.5f * (1.0f - 0.045f));
    EXPECT_FLOAT_EQ(f.grudge, 0.5f * (1.0f - 0.012f));
}

TEST(FaunaMemory, Queries) {
    Bank b;
    EXPECT_EQ(b.max_fear(), 0.0f);
    // Unused entries don't count, even when their grudge of 0 would meet the threshold.
    EXPECT_EQ(b.highest_grudge_entry(0.0f), nullptr);
    FaunaMemoryEntry& a = b.find_mut_or_allocate(1);
    FaunaMemoryEntry& c = b.find_mut_or_allocate(2);
    a.grudge = 0.5f;
    c.grudge = 0.5f;
    a.trust = -0.7f;
    c.trust = -0.2f;
    a.fear = -0.3f;  // negative fears count as 0
    EXPECT_EQ(b.highest_grudge_entry(0.4f), &c);  // equal grudges: higher index wins
    EXPECT_EQ(b.highest_grudge_entry(0.6f), nullptr);
    EXPECT_EQ(b.highest_trust_entry(-0.5f), &c);
    // The maximum starts from 0, so a bank with only negative trust reports 0, not -0.2.
    EXPECT_EQ(b.max_trust(), 0.0f);
    EXPECT_EQ(b.max_fear(), 0.0f);
    EXPECT_EQ(b.max_grudge(), 0.5f);
}

}  // namespace
}  // namespace tw
