// A warm region of 96 occupied slots steps, takes every player's input and
// builds and encodes snapshots without touching the heap. Counts every
// operator new of this test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <new>

#include "server/sim/region_test_support.h"
#include "support/counting_new.h"

namespace tw {
namespace {

// Scripted input of player p at tick t: walking circles, swings and parries.
ClientInputMsg scripted_input(uint64_t p, uint32_t t) {
    ClientInputMsg m;
    m.seq = t + 1;
    const float a = static_cast<float>(t) * 0.02f + static_cast<float>(p);
    m.move_forward = std::cos(a);
    m.move_right = std::sin(a) * 0.5f;
    m.yaw = wrap_angle(a);
    m.pitch = 0.1f;
    if ((t + p) % 90 == 0) m.attack = static_cast<uint8_t>(1 + (p + t) % 5);
    if ((t + p) % 150 == 7) m.parry = 1;
    if ((t + p) % 200 == 11) m.buttons = 4;  // jump
    return m;
}

// std::stable_sort takes its buffer with the nothrow new and frees it with the
// plain delete: both are this program's, so the sanitizer sees one kind.
TEST(SlotAllocations, TheCountingAllocatorServesStableSortsBuffer) {
    const uint64_t before = testing::heap_news();
    std::vector<int> v(1000);
    for (int i = 0; i < 1000; ++i) v[static_cast<size_t>(i)] = (i * 7919) % 1000;
    std::stable_sort(v.begin(), v.end());
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_GE(testing::heap_news() - before, 2u) << "the vector and the sort's buffer";
}

TEST(SlotAllocations, WarmRegionOfNinetySixSlotsAllocatesNothingPerTick) {
    auto sim = std::make_unique<ArenaSim>();
    for (uint64_t p = 1; p <= 96; ++p) ASSERT_NE(sim->add_player(p, static_cast<LoadoutId>(p % 5), "P", false), nullptr);
    WorldSnapshotMsg scratch;
    std::vector<uint8_t> buffer;
    auto tick = [&](uint32_t t) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        sim->step();
        sim->events.clear();  // the hub takes the event queue every tick; its capacity stays
        for (uint64_t v = 1; v <= 96; v += 19) sim->build_and_encode_snapshot(v, 64, scratch, buffer);
    };
    uint32_t t = 0;
    for (; t < 600; ++t) tick(t);  // warm: every list at its working size
    const uint64_t before = testing::heap_news();
    testing::trap_allocations(true);
    for (; t < 900; ++t) tick(t);
    const uint64_t after = testing::heap_news();
    testing::trap_allocations(false);
    EXPECT_EQ(after - before, 0u) << (after - before) << " allocations in 300 warm ticks";
    EXPECT_EQ(sim->player_count(), 96);
}

// The open ocean: 8 ships round the kraken, 32 players (8 at the helm, 16
// crew), the kraken hunting and attacking. Reports the count of allocations.
TEST(SlotAllocations, WarmOceanWithShipsAndTheKrakenAllocatesNothingPerTick) {
    auto sim = std::make_unique<ArenaSim>();
    sim->set_arena(ArenaId::OpenOcean);
    const Vec3 sea{1500.0f, 0.0f, -1500.0f};
    sim->kraken.reset_for_ocean(sea);
    uint64_t ships[8] = {};
    for (int i = 0; i < 8; ++i) {
        const float a = 0.785f * static_cast<float>(i);
        ships[i] = sim->spawn_ship(0, sea + Vec3{40.0f * std::cos(a), 0.0f, 40.0f * std::sin(a)}, a, "S");
        ASSERT_NE(ships[i], 0u);
    }
    for (uint64_t p = 1; p <= 32; ++p) {
        const CombatantState* s = sim->add_player(p, static_cast<LoadoutId>(p % 5), "P", false);
        ASSERT_NE(s, nullptr);
        if (p <= 24)
            sim->set_combatant_ship_attachment(s->entity_id, ships[(p - 1) % 8], Vec3{0.0f, 0.1f, 1.0f}, Vec3{},
                                               0.0f, 0.0f, p <= 8);
    }
    auto tick = [&](uint32_t) {
        sim->step();
        sim->events.clear();
    };
    // Each player's fresh episodes (capped) grow with the kraken's rare
    // events; give them their room up front so that only the ocean tick is counted.
    for (uint64_t p = 1; p <= 32; ++p) sim->ensure_player_menagerie(p).first.episodes.reserve(kPetFreshEpisodesMax);
    uint32_t t = 0;
    for (; t < 600; ++t) tick(t);
    const uint64_t before = testing::heap_news();
    testing::trap_allocations(true);
    for (; t < 900; ++t) tick(t);
    const uint64_t after = testing::heap_news();
    testing::trap_allocations(false);
    EXPECT_EQ(after - before, 0u) << (after - before) << " allocations in 300 warm ocean ticks";
}

}  // namespace
}  // namespace tw
