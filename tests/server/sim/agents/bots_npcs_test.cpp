// Bots, neutral NPCs, ring duelists, dungeon mobs and raid bosses, and the
// disposition operations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/world/home_island.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Returns a pointer into the region's own slot array, so writes through it change the live
// combatant. The pointer names a slot, not an entity: if the slot is handed to another combatant,
// it shows that one instead. An id held by no active slot gives null, which is why several tests
// assert on the result before reading it.
ArenaSim::CombatantSlot* slot_of(ArenaSim& sim, uint64_t id) {
    for (ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.entity_id == id) return &s;
    return nullptr;
}

// Gives the slot number for calls that take an index, such as reset_combatant and
// record_slot_provocation. An unknown id gives -1, and the casts to size_t in the callers would
// turn that into a huge index, so pass an id that is known to be live.
int index_of(ArenaSim& sim, uint64_t id) {
    for (int i = 0; i < kRegionSlotCount; ++i)
        if (sim.slots[static_cast<size_t>(i)].active == 1 && sim.slots[static_cast<size_t>(i)].state.entity_id == id)
            return i;
    return -1;
}

TEST(Bots, GenericBotsTakeTheirNameFromTheLoadout) {
    auto sim = make_region();
    const char* names[] = {"Deadite Hoplite", "Deadite Vanguard", "Crypt Executioner", "Ossuary Warlock",
                           "Crypt Bone-Mender"};
    // The loop number serves as both the loadout and the row in names, so the table must stay in
    // loadout order.
    for (int l = 0; l < 5; ++l) {
        const uint64_t id = sim->spawn_bot(static_cast<LoadoutId>(l));
        // A spawn reports failure as id 0. The test stops here in that case, because index_of
        // would return -1 and the next lines would index the array with it.
        ASSERT_NE(id, 0u);
        const int i = index_of(*sim, id);
        const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
        EXPECT_STREQ(s.state.name, names[l]) << l;
        EXPECT_EQ(s.disposition, 2);
        // The flags are compared whole, so an extra status bit set at spawn fails here as much as
        // a missing one.
        EXPECT_EQ(cf::status_flags(s.state), 0x81);
        EXPECT_EQ(s.state.player_id, 0u);
        // The strafe direction follows the parity of the slot, not the loadout: a bot in slot 4
        // gets 1 and one in slot 5 gets -1.
        EXPECT_EQ(s.strafe_sign, i % 2 == 0 ? 1.0f : -1.0f);
        EXPECT_EQ(s.provocation_window_s, 12.0f);
    }
}

// All three spawn paths share one failure signal, id 0, when players hold the slots. The remaining
// arguments are otherwise usable, so the lack of room is what refuses them.
TEST(Bots, EveryRegionSlotFullMeansNoBot) {
    auto sim = make_region();
    for (int i = 0; i < kCombatantSlotCount; ++i) place_player(*sim, i, region_test::kQuietHubSpot);
    EXPECT_EQ(sim->spawn_bot(0), 0u);
    EXPECT_EQ(sim->spawn_dungeon_mob(MobArchetype::Talos, 1, Vec3{}, nullptr), 0u);
    EXPECT_EQ(sim->spawn_tethered_bot(0, Vec3{}, 3.0f, "x", 10.0f), 0u);
}

TEST(Bots, TetheredBotsAndTheGuide) {
    auto sim = make_region();
    const Vec3 anchor{-20.0f, 60.0f, -70.0f};
    const uint64_t plain = sim->spawn_tethered_bot(1, anchor, 5.5f, "", 88.0f);
    ArenaSim::CombatantSlot* s = slot_of(*sim, plain);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->state.name, "Chained Deadite");
    EXPECT_EQ(s->disposition, 2);
    EXPECT_EQ(s->fixed_respawn, 1);
    // The anchor is stored whole as the respawn point. For the live position further down, just x
    // and z are compared, so its height is not promised to equal the anchor's.
    EXPECT_EQ(s->fixed_respawn_pos, anchor);
    EXPECT_EQ(s->leash_radius, 5.5f);
    EXPECT_EQ(s->max_hp, 88.0f);
    EXPECT_EQ(s->state.hp, 88.0f);
    EXPECT_EQ(s->state.pos.x, anchor.x);
    EXPECT_EQ(s->state.pos.z, anchor.z);

    // Loadout and anchor are plain here. The name alone turns this bot into a disposition 0 one,
    // where the chained bot above got 2.
    const uint64_t guide = sim->spawn_tethered_bot(0, anchor, 4.2f, "Risen Ferryman", 0.0f);
    ASSERT_NE(slot_of(*sim, guide), nullptr);
    EXPECT_EQ(slot_of(*sim, guide)->disposition, 0);
    EXPECT_EQ(slot_of(*sim, guide)->max_hp, 0.0f) << "no maximum given: the region default";

    // This name begins with the guide's full name, so a prefix comparison would wrongly yield 0
    // here.
    const uint64_t not_guide = sim->spawn_tethered_bot(0, anchor, 4.2f, "Risen Ferryman the Second", 0.0f);
    EXPECT_EQ(slot_of(*sim, not_guide)->disposition, 2) << "names compare whole";
}

TEST(Bots, NeutralBots) {
    auto sim = make_region();
    // A null name selects the default for neutral bots, which differs from the default of the
    // tethered ones.
    const uint64_t id = sim->spawn_neutral_bot(2, Vec3{1.0f, 2.0f, 3.0f}, 6.0f, nullptr, 0.0f);
    ArenaSim::CombatantSlot* s = slot_of(*sim, id);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->state.name, "Wandering Skeleton");
    EXPECT_EQ(s->disposition, 1);
    // With no provocation on record, the disposition that is read back equals the stored field.
    // The Dispositions tests show the two drifting apart.
    EXPECT_EQ(sim->combatant_disposition(id), 1);
    // The same name made a tethered bot friendly, so this pins that the name rule belongs to
    // spawn_tethered_bot and is not applied on this path.
    const uint64_t guide = sim->spawn_neutral_bot(2, Vec3{}, 6.0f, "Risen Ferryman", 0.0f);
    EXPECT_EQ(slot_of(*sim, guide)->disposition, 1) << "neutral whatever the name";
}

TEST(Bots, BarrowThralls) {
    auto sim = make_region();
    sim->spawn_gloaming_barrows_bots();
    // Rows are matched to bots in ascending slot order, so the first row must describe the thrall
    // that lands in the lower slot. Swapping the two spawns would fail the test even though the
    // same pair exists.
    const struct { LoadoutId loadout; float x, z; } want[] = {{0, 22.0f, -92.0f}, {1, 48.0f, -138.0f}};
    int found = 0;
    for (const ArenaSim::CombatantSlot& s : sim->slots) {
        if (s.active != 1) continue;
        // Guards the read of want: a third active combatant would index past its two rows. It also
        // means the region must start without active slots.
        ASSERT_LT(found, 2);
        const auto& w = want[found++];
        EXPECT_STREQ(s.state.name, "Barrow Thrall");
        EXPECT_EQ(s.state.loadout, w.loadout);
        EXPECT_EQ(s.leash_radius, 18.0f);
        EXPECT_EQ(s.max_hp, 75.0f);
        // The expected height is built from the terrain sampler at the thrall's own x and z plus
        // 0.05, and is compared exactly. A spawn that samples another surface or uses another
        // offset fails.
        EXPECT_EQ(s.fixed_respawn_pos, (Vec3{w.x, sample_starter_vertex_height(w.x, w.z) + 0.05f, w.z}));
    }
    EXPECT_EQ(found, 2);
}

// Separates the stored disposition from the one reported to callers. The stored field holds the
// bot's nature, while combatant_disposition also takes the recorded provokers into account.
TEST(Dispositions, SetReadAndForget) {
    auto sim = make_region();
    const uint64_t id = sim->spawn_neutral_bot(0, Vec3{}, 3.0f, nullptr, 0.0f);
    ArenaSim::CombatantSlot* s = slot_of(*sim, id);
    // The provoker is planted directly, so no hit has to be simulated. Id 42 need not belong to a
    // combatant for this test.
    s->swing_hits.insert(42);
    s->swing_hit_timer = 5.0f;
    // The value 3 survives a mask with 3 and is then stored as 1. Since that is the disposition
    // the bot already had, its provokers and timer stay, and the next read reports 2.
    EXPECT_TRUE(sim->set_combatant_disposition(id, static_cast<NpcDisposition>(3)));
    EXPECT_EQ(s->disposition, 1) << "3 stores neutral";
    EXPECT_EQ(s->swing_hits.count(42), 1u) << "and keeps the provokers";
    EXPECT_EQ(sim->combatant_disposition(id), 2) << "a provoked neutral shows hostile";
    // Becoming hostile outright drops the set and its timer. The reported value stays 2, but it
    // now comes from the stored field and no longer from a provocation that could run out.
    EXPECT_TRUE(sim->set_combatant_disposition(id, NpcDisposition::Hostile));
    EXPECT_TRUE(s->swing_hits.empty());
    EXPECT_EQ(s->swing_hit_timer, 0.0f);
    EXPECT_EQ(sim->combatant_disposition(id), 2);
    EXPECT_TRUE(sim->set_combatant_disposition(id, static_cast<NpcDisposition>(4)));  // & 3 = 0
    EXPECT_EQ(s->disposition, 0);
    // Id 0 and an id that nobody holds are both refused with false.
    EXPECT_FALSE(sim->set_combatant_disposition(0, NpcDisposition::Neutral));
    EXPECT_FALSE(sim->set_combatant_disposition(id + 1000, NpcDisposition::Neutral));
    // An unknown id reads as 0, the same value a friendly combatant gives, so a reader cannot tell
    // the two apart from this result.
    EXPECT_EQ(sim->combatant_disposition(id + 1000), 0);
}

TEST(Dispositions, ProvocationOnlyOfALivingNeutralBot) {
    auto sim = make_region();
    place_player(*sim, 0, region_test::kQuietHubSpot);
    const uint64_t neutral = sim->spawn_neutral_bot(0, Vec3{}, 3.0f, nullptr, 0.0f);
    const uint64_t hostile = sim->spawn_bot(1);
    const uint64_t friendly = sim->spawn_tethered_bot(0, Vec3{}, 3.0f, "Risen Ferryman", 0.0f);
    const int n = index_of(*sim, neutral);
    const int h = index_of(*sim, hostile);
    const int f = index_of(*sim, friendly);
    // The first index is the combatant that was provoked, the second the one who did it. Hostile
    // and friendly bots record nothing.
    sim->record_slot_provocation(h, 0);
    sim->record_slot_provocation(f, 0);
    EXPECT_TRUE(sim->slots[static_cast<size_t>(h)].swing_hits.empty());
    EXPECT_TRUE(sim->slots[static_cast<size_t>(f)].swing_hits.empty());
    // A neutral bot cannot provoke itself, and a source index of 96 leaves the set empty as well.
    sim->record_slot_provocation(n, n);
    sim->record_slot_provocation(n, 96);
    EXPECT_TRUE(sim->slots[static_cast<size_t>(n)].swing_hits.empty());
    // The phase is written straight into the state. The identical call fails while dead and
    // succeeds once the phase is idle again, which shows that the phase alone decided it.
    cf::set_phase(sim->slots[static_cast<size_t>(n)].state, sf::kPhaseDead);
    sim->record_slot_provocation(n, 0);
    EXPECT_TRUE(sim->slots[static_cast<size_t>(n)].swing_hits.empty()) << "the dead do not bear grudges";
    cf::set_phase(sim->slots[static_cast<size_t>(n)].state, sf::kPhaseIdle);
    sim->record_slot_provocation(n, 0);
    // The set holds the provoker's entity id, not its slot index, so the record does not pass to
    // whoever takes that slot later.
    EXPECT_EQ(sim->slots[static_cast<size_t>(n)].swing_hits.count(sim->slots[0].state.entity_id), 1u);
    EXPECT_EQ(sim->slots[static_cast<size_t>(n)].swing_hit_timer, 12.0f);
}

TEST(RingDuelists, CapAngleRadiusAndLoadouts) {
    auto sim = make_region();  // the hub
    // Two summons fill ring 1, so the order of these calls matters: the first sees a summon count
    // of 0 and the second a count of 1, which decides their loadout, angle and radius.
    const uint64_t a = sim->summon_argonaut_ring_duelist(1);
    const uint64_t b = sim->summon_argonaut_ring_duelist(1);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(sim->summon_argonaut_ring_duelist(1), 0u) << "a third duelist is refused";
    EXPECT_EQ(sim->duel_summon_count, 2u) << "a refusal does not count";
    const ArenaSim::CombatantSlot* sa = slot_of(*sim, a);
    const ArenaSim::CombatantSlot* sb = slot_of(*sim, b);
    // The stored name may be cut to fit its array, with one character kept for the terminator, so
    // the expected text is cut the same way before comparing.
    EXPECT_EQ(std::string(sa->state.name), std::string("Hydra-Tooth Champion").substr(0, kCombatantNameCapacity - 1));
    EXPECT_EQ(sa->ring_duelist, 1);
    EXPECT_EQ(sa->duel_ring, 1);
    EXPECT_EQ(sa->leash_radius, 7.65f);
    EXPECT_EQ(sa->max_hp, 100.0f);
    EXPECT_EQ(sf::phase(sa->state), sf::kPhaseRising);
    EXPECT_EQ(sa->state.phase_duration, 3.0f);
    EXPECT_NE(sa->state.boss_phase & 0x80, 0);
    // With counts of 0, 1, 2 and 3 before them, the four successful summons in this test get
    // loadouts 0, 1, 2 and 0. The refused summon does not advance that sequence.
    EXPECT_EQ(sa->state.loadout, 0);
    EXPECT_EQ(sb->state.loadout, 1);
    // Even summons at 0.65 rad and 2.65 m, odd ones at -0.85 rad and 3.2 m.
    EXPECT_NEAR(sa->state.pos.x, 16.0f + std::cos(0.65f) * 2.65f, 1e-4f);
    // The offsets are taken from the point (16, 4). For the first duelist, 2.65 times cos 0.65 is
    // about 2.11 and times sin 0.65 about 1.60, which puts it near (18.11, 5.60).
    EXPECT_NEAR(sa->state.pos.z, 4.0f + std::sin(0.65f) * 2.65f, 1e-4f);
    EXPECT_NEAR(sb->state.pos.x, 16.0f + std::cos(-0.85f) * 3.2f, 1e-4f);
    EXPECT_NEAR(sb->state.pos.z, 4.0f + std::sin(-0.85f) * 3.2f, 1e-4f);
    // Facing the plate.
    const float want_yaw = std::atan2(-(8.4f - sa->state.pos.x), -(1.5f - sa->state.pos.z));
    // Yaw 0 looks along -z, hence both negated differences. From (18.11, 5.60) to the plate at
    // (8.4, 1.5) this is atan2(9.71, 4.10), about 1.17 rad.
    EXPECT_NEAR(sa->state.yaw, want_yaw, 1e-5f);
    // The spoken line.
    int lines = 0;
    // The events have not been drained, so the lines of both summons are still queued. A count of
    // 2 also shows that the refused third summon said nothing.
    for (const CombatEventMsg& e : sim->events)
        if (e.kind == CombatEventKind::SpokenLine && std::string(e.text) == "Sown from Hydra's teeth!") ++lines;
    EXPECT_EQ(lines, 2);
    // The other ring is counted apart.
    const uint64_t cove = sim->summon_argonaut_ring_duelist(2);
    // Ring 1 is full at this point, so success here depends on the limit being kept for each ring
    // separately.
    ASSERT_NE(cove, 0u);
    EXPECT_STREQ(slot_of(*sim, cove)->state.name, "Cove Cutthroat");
    EXPECT_EQ(slot_of(*sim, cove)->state.loadout, 2);
    // One dies: the next summon of ring 1 succeeds, with loadout 0 again (count 3).
    cf::set_phase(slot_of(*sim, a)->state, sf::kPhaseDead);
    // The dead duelist still sits in its slot, yet no longer counts towards the limit of two.
    const uint64_t c = sim->summon_argonaut_ring_duelist(1);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(slot_of(*sim, c)->state.loadout, 0);
    // There is no ring 3, and the call reports that with the same id 0 as a full ring.
    EXPECT_EQ(sim->summon_argonaut_ring_duelist(3), 0u);
}

TEST(RingDuelists, APlateSummonsAtMostOncePerFourSeconds) {
    auto sim = make_region();
    // The player stands at x 8.4 and z 1.5, the plate that ring 1's duelists turn to face. The
    // second half of the test uses the same spot to rule out position as the reason for no summon.
    ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{8.4f, 9.5f, 1.5f});
    // Protection is given on purpose, so that the zero further down can be put down to the plate.
    p.spawn_protection_s = 3.0f;
    auto duelists = [&] {
        int n = 0;
        // Counts the duelists of both rings together, whatever their phase, so a dead one still in
        // its slot would be included.
        for (const ArenaSim::CombatantSlot& s : sim->slots) n += s.active == 1 && s.ring_duelist == 1 ? 1 : 0;
        return n;
    };
    sim->step_summon_plates(kRegionDt);
    EXPECT_EQ(duelists(), 1);
    // The cooldown is exactly 4 after the triggering step, so that step does not already take its
    // own dt off.
    EXPECT_EQ(sim->summon_plate_cooldowns_s[0], 4.0f);
    EXPECT_EQ(p.spawn_protection_s, 0.0f);
    for (int t = 0; t < 200; ++t) sim->step_summon_plates(kRegionDt);  // 3.33 s
    EXPECT_EQ(duelists(), 1);
    // Steps run at 60 a second. The 200 before this make 3.33 s and these 50 bring it to 4.17 s,
    // so the player who never left the plate sets it off again without stepping off first.
    for (int t = 0; t < 50; ++t) sim->step_summon_plates(kRegionDt);   // past 4 s
    EXPECT_EQ(duelists(), 2);
    // Outside the hub the plates do nothing.
    auto other = make_region();
    other->arena = ArenaId::TempleCourtyard;
    place_player(*other, 0, Vec3{8.4f, 9.5f, 1.5f});
    other->step_summon_plates(kRegionDt);
    // The summon counter is checked instead of the slots: it rises with each successful summon, so
    // 0 means that none took place.
    EXPECT_EQ(other->duel_summon_count, 0u);
}

// Each row lists what a spawn must write for one archetype number. Bit b of the mask stands for
// bone b, so 0x0056 covers bones 1, 2, 4 and 6. The last row uses 12, a number beyond the known
// ones, and expects the values of archetype 0.
TEST(DungeonMobs, ArchetypeTable) {
    const struct {
        uint8_t archetype;
        const char* name;
        float scale;
        float max_hp;
        uint8_t override_on;
        uint16_t mask;
    } rows[] = {
        {0, "Deadite Guardian", 1.0f, 0.0f, 0, 0},
        {1, "Basalt Golem", 1.22f, 135.0f, 1, 0x0AF6},
        {2, "Gale Wraith", 0.96f, 90.0f, 1, 0},
        {3, "Cinder Knight", 1.12f, 125.0f, 1, 0x0A06},
        {4, "Void Archon", 2.0f, 240.0f, 1, 0x0A56},
        {5, "Talos, Bronze Colossus", 2.6f, 1600.0f, 1, 0x0A56},
        {6, "7-Headed Bone Hydra", 2.1f, 1400.0f, 1, 0x0002},
        {7, "The Lich-Emperor", 1.65f, 1350.0f, 1, 0x0056},
        {8, "Brood Spiderling", 0.62f, 42.0f, 1, 0},
        {9, "Skitter-Maw, Broodmother", 2.15f, 340.0f, 1, 0x0A02},
        {12, "Deadite Guardian", 1.0f, 0.0f, 0, 0},
    };
    for (const auto& r : rows) {
        // A fresh region per row keeps earlier mobs from using up slots or affecting later rows.
        auto sim = make_region();
        sim->arena = ArenaId::DungeonEarth;
        const uint64_t id = sim->spawn_dungeon_mob(static_cast<MobArchetype>(r.archetype), 1, Vec3{2.0f, 0.0f, 3.0f}, "");
        ArenaSim::CombatantSlot* s = slot_of(*sim, id);
        ASSERT_NE(s, nullptr) << int(r.archetype);
        // Names longer than the record's capacity keep their head.
        EXPECT_EQ(std::string(s->state.name), std::string(r.name).substr(0, kCombatantNameCapacity - 1))
            << int(r.archetype);
        // An archetype above 9 is stored as 0, not as given, so later readers see a Guardian too.
        EXPECT_EQ(sf::mob_archetype(s->state), r.archetype > 9 ? 0 : r.archetype);
        EXPECT_EQ(s->state.pose_rate, r.scale) << int(r.archetype);  // body_scale
        EXPECT_EQ(s->max_hp, r.max_hp) << int(r.archetype);
        // The flag is kept apart from the mask, because a mask of 0 is ambiguous: the Gale Wraith
        // has its override on with no bones armoured, while the Guardian has no override at all.
        EXPECT_EQ(s->armor_override, r.override_on) << int(r.archetype);
        EXPECT_EQ(s->armor_override_mask, r.mask) << int(r.archetype);
        EXPECT_EQ(s->disposition, 2);
        EXPECT_EQ(cf::status_flags(s->state), 0x81);
        // Checks that the mask has been spread over the per-bone values: a set bit gives 2 and a
        // clear bit gives 0, so bones outside the mask must be cleared too.
        for (int b = 0; b < kBoneCount; ++b)
            EXPECT_EQ(s->state.bone_armor[b], (r.mask >> b) & 1u ? 2 : 0) << int(r.archetype) << " bone " << b;
    }
}

TEST(DungeonMobs, SetUpSurvivesRespawn) {
    auto sim = make_region();
    sim->arena = ArenaId::DungeonEarth;
    const uint64_t lich = sim->spawn_dungeon_mob(MobArchetype::LichEmperor, 0, Vec3{}, "Named Lich");
    const uint64_t spider = sim->spawn_dungeon_mob(MobArchetype::BroodSpiderling, 1, Vec3{}, nullptr);
    EXPECT_STREQ(slot_of(*sim, lich)->state.name, "Named Lich");
    // The first round checks what the spawn wrote, then spoils it and resets both mobs. The second
    // round passes just if the reset put the archetype's own values back.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cf::element(slot_of(*sim, lich)->state), 3) << round;
        EXPECT_EQ(static_cast<int>(cf::weapon(slot_of(*sim, spider)->state)), 3) << round;
        EXPECT_EQ(slot_of(*sim, spider)->state.offhand, 0) << round;
        // These accessors return references, so the assignments write into the live state.
        cf::element(slot_of(*sim, lich)->state) = 0;
        cf::weapon(slot_of(*sim, spider)->state) = static_cast<WeaponKind>(1);
        // Mobs are looked up afresh by id in each round, which also relies on reset_combatant
        // keeping the entity id.
        sim->reset_combatant(index_of(*sim, lich), Vec3{});
        sim->reset_combatant(index_of(*sim, spider), Vec3{});
    }
    const uint64_t talos = sim->spawn_dungeon_mob(MobArchetype::Talos, 1, Vec3{}, nullptr);
    // The stagger budgets live in separate fields for each archetype and are filled at spawn,
    // before the mob has been hit.
    EXPECT_EQ(slot_of(*sim, talos)->talos_stagger_budget, 160.0f);
    const uint64_t mother = sim->spawn_dungeon_mob(MobArchetype::Broodmother, 1, Vec3{}, nullptr);
    EXPECT_EQ(slot_of(*sim, mother)->brood_stagger_budget, 95.0f);
    EXPECT_EQ(static_cast<int>(cf::weapon(slot_of(*sim, mother)->state)), 0);
}

TEST(RaidBosses, KindsAndTheirArchetypes) {
    auto sim = make_region();
    sim->arena = ArenaId::RaidSanctum;
    const uint64_t hydra = sim->spawn_raid_boss(RaidBossKind::BoneHydra, Vec3{}, nullptr);
    const ArenaSim::CombatantSlot* h = slot_of(*sim, hydra);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->state.name, "7-Headed Bone Hydra");
    // The heads have health of their own, apart from the body's. Seven heads at 150 make 1050, so
    // the body's 1400 is not their sum.
    EXPECT_EQ(cf::hydra_heads(h->state), 7);
    EXPECT_EQ(h->hydra_burned_mask, 0);
    for (float hp : h->hydra_head_hp) EXPECT_EQ(hp, 150.0f);
    EXPECT_EQ(h->max_hp, 1400.0f);
    EXPECT_EQ(h->state.loadout, 2);
    const uint64_t lich = sim->spawn_raid_boss(RaidBossKind::LichEmperor, Vec3{}, "");
    EXPECT_EQ(sf::mob_archetype(slot_of(*sim, lich)->state), 7);
    EXPECT_EQ(slot_of(*sim, lich)->state.loadout, 3);
    // 9 is not a listed kind, so it takes the fallback. The spawn still succeeds instead of
    // returning 0.
    const uint64_t other = sim->spawn_raid_boss(static_cast<RaidBossKind>(9), Vec3{}, nullptr);
    EXPECT_EQ(sf::mob_archetype(slot_of(*sim, other)->state), 5) << "any other kind is Talos";
    EXPECT_EQ(slot_of(*sim, other)->state.loadout, 1);
}

}  // namespace
}  // namespace tw
