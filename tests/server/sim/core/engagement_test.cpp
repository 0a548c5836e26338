// Alliance and engagement: who is on whose side, and who may strike whom.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "server/sim/region_test_support.h"
#include "server/sim/core/ally_check.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/island_rules.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using region_test::make_region;

// A combatant in slot i: a human player, or an AI (bot, mob) when ai is set.
ArenaSim::CombatantSlot& put(ArenaSim& sim, int i, const Vec3& pos, bool ai, uint64_t owner = 0) {
    // The ids follow from the slot index: slot 0 gets entity 100 and player 500, slot 1 gets
    // entity 101 and player 501. The table writes these numbers out by hand as owner, captain,
    // escort and provoker ids, so changing either base means changing those rows too.
    ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
    s.active = 1;
    s.state.entity_id = 100u + static_cast<uint64_t>(i);
    // An AI carries player id 0, so the player-id and owner rules can tell it from a human. An AI
    // with a nonzero owner is a mercenary, and one with owner 0 is a plain bot or mob.
    s.state.player_id = ai ? 0 : 500u + static_cast<uint64_t>(i);
    s.state.owner_id = owner;
    s.state.pos = pos;
    // The two values differ in the top bit alone, which is set for an AI.
    cf::status_flags(s.state) = static_cast<uint8_t>(ai ? 0x81 : 0x01);
    // 2 is the hostile disposition. Rows that need a friendly bot overwrite it with 0, and those
    // that need a neutral one with 1.
    s.disposition = ai ? 2 : 0;
    s.since_combat_s = 100.0f;  // nobody struck anybody lately
    // The reference lets a row override single fields in the same statement. An override has to
    // come after put, which would otherwise write its defaults over it.
    return s;
}

// Clears the whole buffer first, then copies at most one byte less than its size. The last byte
// therefore stays zero and the name is terminated even when n is too long and gets cut.
void name(ArenaSim::CombatantSlot& s, const char* n) {
    std::memset(s.state.name, 0, sizeof s.state.name);
    std::strncpy(s.state.name, n, sizeof s.state.name - 1);
}

// An AI in slot 0 beside a worker in slot 1 whose island record has the given
// state, on an island that is active or not.
void shelter_worker(ArenaSim& s, int worker_slot, uint8_t state, uint8_t island_active) {
    // The two stand 1 m apart and the AI is hostile, so distance and disposition give no reason to
    // hold back. What decides is the worker's state together with the island's active flag.
    s.personal_island.active = island_active;
    put(s, 0, Vec3{0.0f, 5.0f, 8.0f}, true);
    ArenaSim::CombatantSlot& w = put(s, worker_slot, Vec3{0.0f, 5.0f, 9.0f}, false);
    IslandWorkerNet rec;
    // The record is tied to the combatant by entity id, not by slot, so the worker must be put in
    // its slot before its id can be copied here.
    rec.entity_id = w.state.entity_id;
    rec.state = state;
    s.personal_island.workers.push_back(rec);
}

const Vec3 kFar{-20.0f, 60.0f, 40.0f};    // hub, away from rings, the south ground and the wake
const Vec3 kSouth{-10.0f, 5.0f, -60.0f};  // the hub's south graveyard fighting ground

// The ally answer from the facts the snapshot share gathers for slots i and
// j (both occupied), as the snapshot's ranking asks it.
bool share_allied(const ArenaSim& sim, int i, int j) {
    // The share is a picture of the slots at this moment. It has to be prepared after the case's
    // setup, or it would answer from older facts.
    sim.prepare_snapshot_share(false, 0);
    const SnapshotShare& share = sim.snapshot_share();
    const SnapshotShare::Entry* a = nullptr;
    const SnapshotShare::Entry* b = nullptr;
    // Entries are found by the slot number they carry, not by their position in the list, so the
    // lookup does not depend on how the list is ordered.
    for (const SnapshotShare::Entry& e : share.entries) {
        if (e.slot == i) a = &e;
        if (e.slot == j) b = &e;
    }
    // An ASSERT cannot be used in a function that returns a value. The EXPECT reports the missing
    // entry, and the null test in the return keeps the pointers from being dereferenced.
    EXPECT_TRUE(a != nullptr && b != nullptr) << "slots " << i << " and " << j << " occupied";
    return a != nullptr && b != nullptr && allied_share_entries(share, *a, *b);
}

// One row of the table. Alliance and engagement are separate expectations because neither implies
// the other: team mates in an open arena are allied and may still strike, while two strangers in
// the hub are not allied and may not.
struct Case {
    const char* label;
    ArenaId arena;
    // Runs once the arena is set on a new region, and must fill at least slots 0 and 1, since the
    // checks read both.
    std::function<void(ArenaSim&)> setup;  // slots 0 (A) and 1 (B) and any others
    bool allied;
    bool engage;  // A may strike B
};

TEST(Engagement, CaseTable) {
    // Many hub rows rest on kFar lying outside a PvP ring. If the ring layout changed to cover it,
    // this stops the test before those rows give misleading failures.
    ASSERT_FALSE(same_home_isle_pvp_ring(kFar, kFar));
    const Case cases[] = {
        {"same team, open arena: allied, and may still engage (no owner)", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             // Neither has an owner, so the shared team makes them allies without stopping a
             // strike. Compare the mercenary rows, where the owner tie forbids it.
             put(s, 0, kFar, false).state.team = 3;
             put(s, 1, kFar, false).state.team = 3;
         },
         true, true},
        {"different teams", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             put(s, 0, kFar, false).state.team = 3;
             put(s, 1, kFar, false).state.team = 4;
         },
         false, true},
        {"hub colosseum red vs blue, same team: crews decide (and the ring permits)", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // The expected engagement is computed from the ring function for this very spot, so
             // the row follows the ring layout instead of fixing an answer.
             auto& a = put(s, 0, Vec3{68.0f, 0.0f, 24.0f}, false);
             auto& b = put(s, 1, Vec3{68.0f, 0.0f, 24.0f}, false);
             // The shared team would make them allies if it were asked, so the expected "not
             // allied" can only come from the opposed crews, 1 and 2.
             a.state.team = b.state.team = 2;
             sf::colosseum_crew(a.state) = 1;
             sf::colosseum_crew(b.state) = 2;
         },
         false, same_home_isle_pvp_ring(Vec3{68.0f, 0.0f, 24.0f}, Vec3{68.0f, 0.0f, 24.0f})},
        {"hub colosseum red with red", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // No team is set, so the matching crew alone has to make them allies. At kFar no ring
             // permits a strike.
             sf::colosseum_crew(put(s, 0, kFar, false).state) = 1;
             sf::colosseum_crew(put(s, 1, kFar, false).state) = 1;
         },
         true, false},
        {"mercenary and its employer", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             // Owner 501 is the player id that put gives slot 1, which makes slot 1 the employer.
             put(s, 0, kFar, true, 501);
             put(s, 1, kFar, false);
         },
         true, false},
        {"employer and own mercenary", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             // The same tie seen from the other side: owner 500 is slot 0's player. The rule has
             // to hold whichever of the two is the striker.
             put(s, 1, kFar, true, 500);
         },
         true, false},
        {"two mercenaries of one employer", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             // Player 900 sits in neither slot. Two mercenaries are allied through the equal owner
             // id, with no need for the employer to be present.
             put(s, 0, kFar, true, 900);
             put(s, 1, kFar, true, 900);
         },
         true, false},
        {"same allegiance", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             // Sharing a crew_id works like sharing a team in the open arena: it makes allies but
             // does not forbid the strike.
             put(s, 0, kFar, false).state.crew_id = 77;
             put(s, 1, kFar, false).state.crew_id = 77;
         },
         true, true},
        {"same guild", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             put(s, 0, kFar, false).state.guild_id = 9;
             put(s, 1, kFar, false).state.guild_id = 9;
         },
         true, true},
        {"dungeon: a stranger's mercenary and a player stand together", ArenaId::DungeonFire,
         [](ArenaSim& s) {
             // Owner 900 is not this player, whose id is 501, so no owner tie links the two. The
             // alliance comes from the dungeon.
             put(s, 0, kFar, true, 900);
             put(s, 1, kFar, false);
         },
         true, false},
        {"dungeon: player against a mob", ArenaId::DungeonFire,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             // With owner 0 the AI counts as a mob, not a mercenary, so the dungeon's common side
             // does not include it.
             put(s, 1, kFar, true);
         },
         false, true},
        {"raid sanctum without rivalry: mercenary and stranger allied", ArenaId::RaidSanctum,
         [](ArenaSim& s) {
             put(s, 0, kFar, true, 900);
             put(s, 1, kFar, false);
         },
         true, false},
        {"raid sanctum with rivalry: mercenary and stranger fight", ArenaId::RaidSanctum,
         [](ArenaSim& s) {
             // This flag is the single difference from the row above, and it turns both answers
             // round.
             s.raid_rivalry = 1;
             put(s, 0, kFar, true, 900);
             put(s, 1, kFar, false);
         },
         false, true},
        {"the whale-belly's stranded captain is never fought", ArenaId::WhaleBelly,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             put(s, 1, kFar, true);
             // 101 is the entity id of slot 1. The captain keeps the hostile disposition from put,
             // so the id match is what protects him.
             s.whale_belly.captain_id = 101;
         },
         false, false},
        {"a freed captive is never fought", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             // As with the captain, the disposition stays hostile, so the reclaim_any flag alone
             // has to rule out the strike.
             put(s, 1, kFar, true).reclaim_any = 1;
         },
         false, false},
        {"a friendly bot never fights", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             put(s, 0, kFar, true).disposition = 0;
             put(s, 1, kFar, false);
         },
         false, false},
        {"a neutral bot does not strike one who did not provoke it", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             // Being unprovoked here means that swing_hits does not hold the other's entity id.
             put(s, 0, kFar, true).disposition = 1;
             put(s, 1, kFar, false);
         },
         false, false},
        {"a neutral bot strikes its provoker", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             auto& a = put(s, 0, kFar, true);
             a.disposition = 1;
             // swing_hits holds entity ids, and 101 is slot 1. This entry is all that separates
             // the row from the one above.
             a.swing_hits.insert(101);
             put(s, 1, kFar, false);
         },
         false, true},
        {"anyone may strike a neutral bot", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             // Neutrality holds back the bot's own strikes and gives it no protection from those
             // of others.
             put(s, 1, kFar, true).disposition = 1;
         },
         false, true},
        {"empty crypt cell: nobody fights", ArenaId::EmptyCryptCell,
         [](ArenaSim& s) {
             // The same kind of pair fights in the dungeon row, so the arena alone makes the
             // difference.
             put(s, 0, kFar, false);
             put(s, 1, kFar, true);
         },
         false, false},
        {"quest island arrival point is calm", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             s.quest_arrival_flags[0] = s.quest_arrival_flags[1] = 1;
             s.quest_arrival_point = Vec3{10.0f, 0.0f, 10.0f};
             put(s, 0, Vec3{0.0f, 0.0f, 0.0f}, false);
             // The plan distance is 21 - 10 = 11 m, and the 50 m of height must not count. Slot 0
             // is about 14.1 m from the point, so one of the two standing in the calm ring is
             // enough to forbid the strike.
             put(s, 1, Vec3{10.0f, 50.0f, 21.0f}, true);  // 11 m in plan
         },
         false, false},
        {"quest arrival point set but both far", ArenaId::TempleCourtyard,
         [](ArenaSim& s) {
             s.quest_arrival_flags[0] = s.quest_arrival_flags[1] = 1;
             s.quest_arrival_point = Vec3{10.0f, 0.0f, 10.0f};
             put(s, 0, Vec3{-10.0f, 0.0f, -10.0f}, false);
             // This one is 22 - 10 = 12 m from the point and the other about 28.3 m. Together with
             // the 11 m row this places the edge of the ring between 11 and 12 m.
             put(s, 1, Vec3{10.0f, 0.0f, 22.0f}, true);
         },
         false, true},
        {"personal island: a sheltering worker does not strike", ArenaId::PersonalIsland,
         [](ArenaSim& s) {
             s.personal_island.active = 1;
             IslandWorkerNet w;
             // The record names slot 0, whose entity id is 100, so here it is the striker that
             // shelters. The next row turns this round and shelters the target.
             w.entity_id = 100;
             w.state = 2;
             s.personal_island.workers.push_back(w);
             put(s, 0, kFar, true, 900);
             put(s, 1, kFar, true);
         },
         false, false},
        {"personal island: a worker sheltering in the bunker is not struck", ArenaId::PersonalIsland,
         [](ArenaSim& s) { shelter_worker(s, 1, kWorkerSheltered, 1); }, false, false},
        {"personal island: a worker still fleeing may be struck", ArenaId::PersonalIsland,
         [](ArenaSim& s) { shelter_worker(s, 1, kWorkerFleeing, 1); }, false, true},
        {"personal island: the worker records of an inactive island shelter nobody", ArenaId::PersonalIsland,
         [](ArenaSim& s) { shelter_worker(s, 1, kWorkerSheltered, 0); }, false, true},
        {"personal island: sealed bunker", ArenaId::PersonalIsland,
         [](ArenaSim& s) {
             // The human stands 7 m lower and 14 m to one side of the AI. The next row keeps both
             // positions and leaves the bunker unsealed, so the seal alone decides.
             s.personal_island.bunker_sealed = 1;
             put(s, 0, Vec3{0.0f, 5.0f, 0.0f}, true);
             put(s, 1, Vec3{0.0f, -2.0f, -14.0f}, false);
         },
         false, false},
        {"personal island: bunker open", ArenaId::PersonalIsland,
         [](ArenaSim& s) {
             put(s, 0, Vec3{0.0f, 5.0f, 0.0f}, true);
             put(s, 1, Vec3{0.0f, -2.0f, -14.0f}, false);
         },
         false, true},
        {"hub: two humans outside any PvP ring", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             put(s, 1, kFar, false);
         },
         false, false},
        {"hub: hostile bot and a human on the south ground", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // In the hub a hostile bot needs a place that permits the fight. The next row moves
             // the same pair to kFar, and there the strike is refused.
             put(s, 0, kSouth, true);
             put(s, 1, kSouth + Vec3{1.0f, 0.0f, 0.0f}, false);
         },
         false, true},
        {"hub: hostile bot and a human elsewhere", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             put(s, 0, kFar, true);
             put(s, 1, kFar, false);
         },
         false, false},
        {"hub: south ground, but the human has spawn protection", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             put(s, 0, kSouth, true);
             // since_combat_s is still 100 from put, so this human has struck nobody lately and
             // the protection holds.
             put(s, 1, kSouth, false).spawn_protection_s = 2.0f;
         },
         false, false},
        {"hub: spawn protection lapses once the human struck someone", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             put(s, 0, kSouth, true);
             auto& b = put(s, 1, kSouth, false);
             b.spawn_protection_s = 2.0f;
             // The protection still has 2 s to run, but a fight 3 s ago cancels it.
             b.since_combat_s = 3.0f;
         },
         false, true},
        {"hub: the human struck this bot 5 s ago", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             auto& a = put(s, 0, kSouth, true);
             // Unlike swing_hits, this field names the attacker by slot index, so 1 and not 101.
             // The recent blow overrides the human's spawn protection, even though since_combat_s
             // is left at 100.
             a.last_attacker_slot = 1;
             a.last_attacker_age_s = 5.0f;
             put(s, 1, kSouth, false).spawn_protection_s = 2.0f;
         },
         false, true},
        {"hub: a provoked neutral may not strike its provoker in the graveyard wake", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // The bot has its provoker in swing_hits, which lets it strike elsewhere in the hub.
             // The wake has to overrule that, and the human's fight 10 s ago does not lift the
             // rule.
             auto& a = put(s, 0, Vec3{-60.0f, 34.0f, -30.0f}, true);
             a.disposition = 1;
             a.swing_hits.insert(101);
             put(s, 1, Vec3{-62.0f, 30.0f, -30.0f}, false).since_combat_s = 10.0f;
         },
         false, false},
        {"hub: the same provoker just outside the wake's height band", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             auto& a = put(s, 0, Vec3{-60.0f, 34.0f, -30.0f}, true);
             a.disposition = 1;
             a.swing_hits.insert(101);
             // Only the provoker's height changes, from 30 to 27.4, so the lower edge of the band
             // lies between the two.
             put(s, 1, Vec3{-62.0f, 27.4f, -30.0f}, false).since_combat_s = 10.0f;
         },
         false, true},
        {"hub: a ring duelist fights a human inside its leash", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // The leash is centred on fixed_respawn_pos. Radius 7.65 plus the 7.5 m margin
             // reaches 15.15 m, so a human 15 m away is inside.
             auto& a = put(s, 0, Vec3{16.0f, 10.0f, 4.0f}, true);
             a.ring_duelist = 1;
             a.duel_ring = 1;
             a.fixed_respawn_pos = Vec3{16.0f, 10.0f, 4.0f};
             a.leash_radius = 7.65f;
             put(s, 1, Vec3{16.0f + 15.0f, 11.0f, 4.0f}, false);  // 15 m < 7.65 + 7.5
         },
         false, true},
        {"hub: a ring duelist and a human beyond leash + 7.5 m", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             auto& a = put(s, 0, Vec3{16.0f, 10.0f, 4.0f}, true);
             a.ring_duelist = 1;
             a.duel_ring = 1;
             a.fixed_respawn_pos = Vec3{16.0f, 10.0f, 4.0f};
             a.leash_radius = 7.65f;
             // 15.3 m is just past the reach of 15.15 m. The two rows hold the limit to within 0.3
             // m.
             put(s, 1, Vec3{16.0f + 15.3f, 11.0f, 4.0f}, false);
         },
         false, false},
        {"hub: a human strikes a neutral bot", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             put(s, 0, kFar, false);
             // Both stand at kFar, outside the rings and the south ground, so a human's strike on
             // a neutral bot needs no special place in the hub.
             put(s, 1, kFar, true).disposition = 1;
         },
         false, true},
        {"hub: a neutral bot strikes its provoker", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             auto& a = put(s, 0, kFar, true);
             a.disposition = 1;
             // Provocation lets a neutral bot strike at kFar, where a hostile one without a
             // provoker was refused.
             a.swing_hits.insert(101);
             put(s, 1, kFar, false);
         },
         false, true},
        {"hub: the guide and a stranger while a first-rise charge stands near", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // The guide is recognised by name. The friendly disposition set next would by itself
             // stop an ordinary bot from fighting, yet the rows below expect this one to engage.
             name(put(s, 0, kFar, true), "Risen Ferryman");
             s.slots[0].disposition = 0;
             put(s, 1, kFar, false);
             // The third combatant is the charge: its escort_id is 100, the guide's entity id.
             // Standing 9 m away, it shields the stranger from the guide.
             auto& c = put(s, 2, kFar + Vec3{0.0f, 0.0f, 9.0f}, false);
             c.escort_id = 100;
             sf::first_rise_stage(c.state) = 2;
         },
         false, false},
        {"hub: the guide and its own charge", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             name(put(s, 0, kFar, true), "Risen Ferryman");
             s.slots[0].disposition = 0;
             auto& b = put(s, 1, kFar, false);
             // The target is itself the guide's charge here, and the expected answer is that the
             // strike is allowed in spite of the friendly disposition.
             b.escort_id = 100;
             sf::first_rise_stage(b.state) = 1;
         },
         false, true},
        {"hub: the guide and a stranger, charge 9.6 m away", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             name(put(s, 0, kFar, true), "Risen Ferryman");
             s.slots[0].disposition = 0;
             put(s, 1, kFar, false);
             // At 9.6 m the charge no longer shields the stranger. The 9 m row still does, so the
             // limit lies between them.
             auto& c = put(s, 2, kFar + Vec3{0.0f, 0.0f, 9.6f}, false);
             c.escort_id = 100;
             sf::first_rise_stage(c.state) = 2;
         },
         false, true},
        {"a name that only begins like the guide's is no guide", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // The name has to match in full. With the suffix the bot falls back to the ordinary
             // friendly rule and does not fight.
             name(put(s, 0, kFar, true), "Risen Ferryman II");
             s.slots[0].disposition = 0;
             put(s, 1, kFar, false);
         },
         false, false},
        {"open ocean: safe zone protects", ArenaId::OpenOcean,
         [](ArenaSim& s) {
             // The expected engagement is the negated answer of the safe-zone function at the
             // origin, so this row keeps agreeing with the zone wherever its edges lie.
             put(s, 0, Vec3{0.0f, 0.0f, 0.0f}, false);
             put(s, 1, Vec3{0.0f, 0.0f, 0.0f}, false);
         },
         false, !is_in_ocean_safe_zone(Vec3{0.0f, 0.0f, 0.0f}, 0x7E5EA1420001ull)},
        {"biome 0 island: players never fight", ArenaId::BiomeIsland,
         [](ArenaSim& s) {
             // Palette 5 and palette 0, used further down, both count as biome 0, so the palette
             // number must not be read as the biome itself.
             s.procgen_desc.palette = 5;  // biome 0
             put(s, 0, Vec3{100.0f, 0.0f, 0.0f}, false);
             put(s, 1, Vec3{100.0f, 0.0f, 0.0f}, false);
         },
         false, false},
        {"biome 2 island: players fight away from the fixed point", ArenaId::BiomeIsland,
         [](ArenaSim& s) {
             s.procgen_desc.palette = 2;
             // The fixed point lies at z = 111, so this player is 18.5 m from it, just outside the
             // calm ring of 18 m. The other is 61 m away.
             put(s, 0, Vec3{0.0f, 0.0f, 111.0f - 18.5f}, false);
             put(s, 1, Vec3{0.0f, 0.0f, 50.0f}, false);
         },
         false, true},
        {"biome 2 island: calm within 18 m of the fixed point", ArenaId::BiomeIsland,
         [](ArenaSim& s) {
             s.procgen_desc.palette = 2;
             // 17.5 m from the point is inside the ring. The other player is still 61 m off, so
             // one of the pair inside is enough for calm.
             put(s, 0, Vec3{0.0f, 0.0f, 111.0f - 17.5f}, false);
             put(s, 1, Vec3{0.0f, 0.0f, 50.0f}, false);
         },
         false, false},
        {"biome 0 island: a mob still fights a player", ArenaId::BiomeIsland,
         [](ArenaSim& s) {
             s.procgen_desc.palette = 0;
             // The peace of biome 0 binds players among themselves. The same spot with an AI as
             // the striker allows the fight.
             put(s, 0, Vec3{100.0f, 0.0f, 0.0f}, true);
             put(s, 1, Vec3{100.0f, 0.0f, 0.0f}, false);
         },
         false, true},
    };
    for (const Case& c : cases) {
        // A new region for each row keeps flags such as raid_rivalry or the worker records from
        // leaking into the next.
        auto sim = make_region();
        sim->arena = c.arena;
        c.setup(*sim);
        const CombatantState& a = sim->slots[0].state;
        const CombatantState& b = sim->slots[1].state;
        EXPECT_EQ(sim->is_allied_combatant(a, b), c.allied) << c.label;
        EXPECT_EQ(share_allied(*sim, 0, 1), c.allied) << c.label << " (from the snapshot share's facts)";
        // Asked in one direction, slot 0 striking slot 1. The rule is not symmetric, as the
        // neutral bot rows show, so a reverse case needs a row of its own.
        EXPECT_EQ(sim->can_combatants_engage(a, b), c.engage) << c.label;
    }
}

// In the hub the two given records' own colosseum crews decide, whether or
// not either sits in a slot, and whatever crew a slot holding the same id
// carries.
TEST(Engagement, HubCrewsAreTheGivenRecordsOwn) {
    auto sim = make_region();
    sim->arena = ArenaId::GraveyardHub;
    CombatantState a{};
    CombatantState b{};
    // These ids lie well away from the 100 + i that put hands out, so neither record can be
    // mistaken for a seated combatant.
    a.entity_id = 7001;
    b.entity_id = 7002;
    a.player_id = 8001;
    b.player_id = 8002;
    a.team = b.team = 2;
    struct Row { const char* label; uint8_t crew_a, crew_b; bool allied; };
    // The list type is spelled out because a range-for cannot deduce it from nested braces.
    for (const Row& r : std::initializer_list<Row>{
             {"red against blue: the shared team is not asked", 1, 2, false},
             {"red with red", 1, 1, true},
             {"one without a crew: the team decides", 1, 0, true},
         }) {
        sf::colosseum_crew(a) = r.crew_a;
        sf::colosseum_crew(b) = r.crew_b;
        EXPECT_EQ(sim->is_allied_combatant(a, b), r.allied) << r.label << " (neither seated)";
        // Alliance has to be symmetric, so each row is asked both ways round.
        EXPECT_EQ(sim->is_allied_combatant(b, a), r.allied) << r.label << " (neither seated, swapped)";
    }
    // A slot holding a's id with the other crew does not stand in for a.
    sf::colosseum_crew(a) = 1;
    sf::colosseum_crew(b) = 1;
    auto& seated = put(*sim, 0, kFar, false);
    // The slot now holds a's id with crew 2, while a itself carries crew 1. A check that looked
    // the crew up by id would find 2 against b's 1 and fail the first expectation below.
    seated.state.entity_id = a.entity_id;
    sf::colosseum_crew(seated.state) = 2;
    EXPECT_TRUE(sim->is_allied_combatant(a, b));
    // Here the seated record is itself the one given, so its own crew 2 counts against b's 1.
    EXPECT_FALSE(sim->is_allied_combatant(seated.state, b));
    // Outside the hub the crews are not asked.
    sim->arena = ArenaId::TempleCourtyard;
    // The crews are now opposed, 1 against 2, and in the hub that would part them. Here the shared
    // team 2 must decide.
    sf::colosseum_crew(b) = 2;
    EXPECT_TRUE(sim->is_allied_combatant(a, b));
}

// The snapshot's ranking decides alliance from the facts its share gathers
// once per batch; for every pair of a busy region (owners, teams,
// allegiances, guilds, an id in two slots, ownerless bots) they give the
// plain check's answer in the hub with and without colosseum crews, in a
// dungeon, in the raid sanctum with and without rivalry and in an open arena.
TEST(Engagement, ShareAllyFactsGiveThePlainAnswerForEveryPair) {
    struct Setup {
        const char* label;
        ArenaId arena;
        std::function<void(ArenaSim&)> extra;
    };
    const Setup setups[] = {
        {"hub, no crews", ArenaId::GraveyardHub, [](ArenaSim&) {}},
        {"hub, crews and an id in two slots", ArenaId::GraveyardHub,
         [](ArenaSim& s) {
             // Every third slot gets a crew, in turn 1 and 2: slot 0 has 1, slot 3 has 2, slot 6
             // has 1. The rest stay without one, so mixed pairs are covered too.
             for (int i = 0; i < kCombatantSlotCount; i += 3) sf::colosseum_crew(s.slots[static_cast<size_t>(i)].state) = 1 + (i / 3) % 2;
             // Slots 4 and 40 now share an entity id but stand in opposed crews. Facts gathered by
             // id instead of by slot would give one of them the other's crew. Neither index is a
             // multiple of 3, so the loop above left both alone.
             s.slots[40].state.entity_id = s.slots[4].state.entity_id;
             sf::colosseum_crew(s.slots[4].state) = 1;
             sf::colosseum_crew(s.slots[40].state) = 2;
         }},
        {"dungeon", ArenaId::DungeonEarth, [](ArenaSim&) {}},
        {"raid sanctum", ArenaId::RaidSanctum, [](ArenaSim&) {}},
        {"raid sanctum with rivalry", ArenaId::RaidSanctum, [](ArenaSim& s) { s.raid_rivalry = 1; }},
        {"open arena with crews on the slots", ArenaId::TempleCourtyard,
         [](ArenaSim& s) { sf::colosseum_crew(s.slots[3].state) = 1; }},
    };
    for (const Setup& su : setups) {
        auto sim = make_region();
        sim->arena = su.arena;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            // Owners: some of another slot's player, some of a player not here,
            // two bots of one owner.
            const uint64_t owner = i % 11 == 0 ? 500u + static_cast<uint64_t>(i + 1) : i % 13 == 0 ? 900u : 0u;
            // The test by 11 comes first: slot 0 is owned by player 501, which is slot 1, and slot
            // 11 by player 512, which is slot 12. Slots 13 and 26 are bots owned by the absent
            // player 900. Slot 11 is a human with an owner, so that mix is compared as well.
            auto& s = put(*sim, i, kFar, i % 5 == 0 || i % 13 == 0, owner);
            // The remainders 0, 1, 2, 3 give teams 0, 0, 2, 3, so half of the slots carry team 0.
            s.state.team = static_cast<uint8_t>(i % 4 == 1 ? 0 : i % 4);
            s.state.guild_id = i % 7 == 0 ? 9u : 0u;
            s.state.crew_id = i % 9 == 0 ? 77u : 0u;
        }
        // Has to follow the loop, because put would overwrite the duplicated entity id.
        su.extra(*sim);
        sim->prepare_snapshot_share(false, 0);
        const SnapshotShare& share = sim->snapshot_share();
        // Each slot is occupied, so a smaller count would mean that some pairs go uncompared
        // below.
        ASSERT_EQ(share.entries.size(), static_cast<size_t>(kCombatantSlotCount)) << su.label;
        int differing = 0, allied = 0;
        for (const SnapshotShare::Entry& ea : share.entries) {
            for (const SnapshotShare::Entry& eb : share.entries) {
                const CombatantState& a = sim->slots[static_cast<size_t>(ea.slot)].state;
                const CombatantState& b = sim->slots[static_cast<size_t>(eb.slot)].state;
                const bool plain = sim->is_allied_combatant(a, b);
                // Differences are counted instead of expected pair by pair, so a broken rule gives
                // one failure for each setup and not thousands.
                differing += plain != allied_share_entries(share, ea, eb) ? 1 : 0;
                allied += plain ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << su.label;
        // Each slot is allied with itself, which already makes kCombatantSlotCount. More than that
        // proves the setup holds real alliances, so the agreement above is not just two checks
        // answering "no" throughout.
        EXPECT_GT(allied, kCombatantSlotCount) << su.label << ": the table has allies beyond each one itself";
    }
}

TEST(Engagement, SameCombatantIsAlwaysAllied) {
    auto sim = make_region();
    sim->arena = ArenaId::TempleCourtyard;
    put(*sim, 0, kFar, true);
    // An ownerless bot with no team, guild or crew set has no tie to lean on except being the same
    // combatant.
    EXPECT_TRUE(sim->is_allied_combatant(sim->slots[0].state, sim->slots[0].state));
}

TEST(Engagement, OceanOutlawMayBeStruckInsideTheSafeZone) {
    // Find a point of the safe zone, then compare a peaceful pair and an outlaw pair there.
    Vec3 safe{};
    bool found = false;
    // Walks a grid from -1000 to 1000 in steps of 25 on both axes. Both loop conditions test
    // found, so the search ends at the first hit.
    for (int gx = -40; gx <= 40 && !found; ++gx)
        for (int gz = -40; gz <= 40 && !found; ++gz) {
            const Vec3 p{gx * 25.0f, 0.0f, gz * 25.0f};
            if (is_in_ocean_safe_zone(p, 0x7E5EA1420001ull)) {
                safe = p;
                found = true;
            }
        }
    // Without a point inside the zone the checks below would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(found);
    auto sim = make_region();
    sim->arena = ArenaId::OpenOcean;
    put(*sim, 0, safe, false);
    put(*sim, 1, safe, false);
    EXPECT_FALSE(sim->can_combatants_engage(sim->slots[0].state, sim->slots[1].state));
    // The region and both positions stay as they were, so this flag alone explains why the answers
    // change. It is set on one of the two, yet opens the fight in both directions.
    sim->slots[1].outlaw_state = 1;
    EXPECT_TRUE(sim->can_combatants_engage(sim->slots[0].state, sim->slots[1].state)) << "an outlaw is fair game";
    EXPECT_TRUE(sim->can_combatants_engage(sim->slots[1].state, sim->slots[0].state)) << "and may strike";
}

// Every rule that weighs where two combatants stand measures them in the
// world: a deck hand through its ship, a ghost of another pod where its halo
// put it, whether it stands on a ghost ship or on one of this region's own
// (its state then names that ship yet holds a world position). The calm ring
// of the quest island's arrival point finds each at its world point.
TEST(Engagement, DeckHandsAndGhostsAreMeasuredWhereTheyStand) {
    auto sim = make_region();
    sim->arena = ArenaId::TempleCourtyard;
    sim->configure_mesh_cell(1, nullptr);
    // Empties the region of combatants, and the next line of ships, so that those placed below are
    // the only ones.
    for (ArenaSim::CombatantSlot& s : sim->slots) s.active = 0;
    sim->ships.clear();
    const uint64_t own =
        region_test::hang_test_ship(*sim, Vec3{30.0f, 0.5f, -25.0f}, 2.3f, ShipHullClass::ArgonautGalley);
    ShipState& ship = sim->find_ship(own)->net;
    // With pitch and roll as well as yaw, a measurement that ignored the ship's tilt would land on
    // a different point.
    ship.pitch = 0.07f;
    ship.roll = -0.11f;
    // Copied after the tilt is set, so the ghost ship has it too. It then gets its own id, place
    // and heading, which puts the same deck point somewhere else in the world.
    ShipState ghost_ship = ship;
    ghost_ship.ship_id = 777;
    ghost_ship.pos = Vec3{-40.0f, 0.5f, 35.0f};
    ghost_ship.yaw = -0.9f;
    const Vec3 deck_point{0.8f, 1.4f, -1.5f};
    ArenaSim::CombatantSlot& striker = put(*sim, 0, Vec3{0.0f, 0.0f, 0.0f}, false);
    ArenaSim::CombatantSlot& hand = put(*sim, 1, deck_point, false);
    // With a parent ship, state.pos is a point on the deck. Read as a world position it would lie
    // about 2 m from the origin instead of near the ship at x = 30, z = -25, and the calm ring
    // would miss it.
    hand.state.parent_ship_id = own;

    // Two ghosts of pod 2 at the same deck point, one on each ship.
    HaloSnapshotPacket p;
    p.source_pod = 2;
    // The packet is addressed to pod 1, the cell this region was configured as above.
    p.target_pod = 1;
    p.ships = {ghost_ship};
    for (const ShipState* on : {static_cast<const ShipState*>(&ship), static_cast<const ShipState*>(&ghost_ship)}) {
        HaloEntityState e;
        e.state.entity_id = on == &ship ? 9001 : 9002;
        e.state.player_id = e.state.entity_id + 100;
        e.state.parent_ship_id = on->ship_id;
        // A ghost's packet carries its world position beside the id of its ship. Passing that
        // position through the ship's transform a second time would put the ghost in the wrong
        // place.
        const Vec3 world = ship_world_transform(*on).transform_point(deck_point);
        e.pos = WorldPosMm10::from_vec3(world);
        p.entities.push_back(e);
    }
    sim->ingest_halo_snapshot(p);
    // The rows below fetch the ghosts with at(), which throws on a missing id, so both must have
    // arrived first.
    ASSERT_EQ(sim->ghost_combatants.size(), 2u);

    struct Row {
        const char* who;
        const CombatantState* state;
        Vec3 world;
    };
    const Row rows[] = {
        {"a deck hand of this region", &hand.state, ship_world_transform(ship).transform_point(deck_point)},
        {"a ghost on this region's ship", &sim->ghost_combatants.at(9001).state,
         ship_world_transform(ship).transform_point(deck_point)},
        {"a ghost on a ghost ship", &sim->ghost_combatants.at(9002).state,
         ship_world_transform(ghost_ship).transform_point(deck_point)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.who);
        sim->quest_arrival_flags[0] = sim->quest_arrival_flags[1] = 1;
        // The calm ring round its world point holds it, as target and as striker.
        sim->quest_arrival_point = r.world + Vec3{6.0f, 0.0f, 0.0f};
        // The striker at the origin is far outside the ring in each row, since both ships lie more
        // than 35 m away. A refusal therefore proves that the other was found at its world point,
        // 6 m from the centre.
        EXPECT_FALSE(sim->can_combatants_engage(striker.state, *r.state));
        EXPECT_FALSE(sim->can_combatants_engage(*r.state, striker.state));
        // One 12 m off lets it fight.
        sim->quest_arrival_point = r.world + Vec3{0.0f, 0.0f, 12.0f};
        // 12 m is the distance at which the table's row already allows the fight. A refusal here
        // would mean that the combatant was measured too close to the centre.
        EXPECT_TRUE(sim->can_combatants_engage(striker.state, *r.state));
        EXPECT_TRUE(sim->can_combatants_engage(*r.state, striker.state));
    }
}

}  // namespace
}  // namespace tw
