// The fallen: revival by a perched companion or a crewmate, threats that
// reset it, bleeding out into a respawn or a death, giving up, the anchor
// under a whole body, and taking back the dropped weapon on reassembly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// A flat courtyard corner (floor 0) where players may fight.
constexpr Vec3 kYard{100.0f, 0.0f, 100.0f};

// Builds one simulation with a fallen warrior in slot 0 and, if wanted, a second fighter. The slot
// references handed out by down() and other() point into sim, so they are good only while this
// object lives.
struct Fallen {
    std::unique_ptr<ArenaSim> sim = make_region();
    // Dungeons and raids keep no generated level here: only the arena rules matter.
    explicit Fallen(ArenaId a = ArenaId::TempleCourtyard) {
        if (a == ArenaId::TempleCourtyard) sim->set_arena(a);
        else sim->arena = a;
    }
    // Puts slot 0 straight into the downed phase instead of killing it through combat, so the
    // bleed time, lineage and perch are exactly what the case asks for.
    ArenaSim::CombatantSlot& down(uint8_t lineage, bool companion, float bleed_s = 18.0f) {
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kYard);
        sf::lineage(s.state) = lineage;
        s.max_hp = 100.0f;
        s.state.hp = 0.0f;
        // The build copy is taken after the lineage is set but before the perch byte and the
        // downed phase. A test that wants a different build to return to must edit base_build
        // after calling down(), as the weapon test does.
        s.base_build = s.state;
        s.state.companion_bytes[0] = companion ? 0x09 : 0x07;
        cf::enter_phase(s.state, sf::kPhaseDowned, bleed_s);
        // This is the anchor height used for a skeleton, 0.35 above the floor. A whole body uses
        // 0.55, which tests with lineage 1 set or check themselves where the height matters.
        s.reassembly_point = kYard + Vec3{0.0f, 0.35f, 0.0f};
        return s;
    }
    // Call this after down(): for an ally it also writes the team of slot 0, since two fighters
    // count as crewmates here by sharing team 3. With ally false both teams stay as place_player
    // left them.
    ArenaSim::CombatantSlot& other(int slot, const Vec3& at, bool ally) {
        ArenaSim::CombatantSlot& o = place_player(*sim, slot, at);
        if (ally) {
            o.state.team = 3;
            sim->slots[0].state.team = 3;
        }
        return o;
    }
    // Returns the 1-based tick on which slot 0 leaves both the downed (20) and reviving (21)
    // phases, or -1 if the cap runs out. Dying also leaves those phases, so callers that mean a
    // revival check the health or the event as well.
    int ticks_until_up(int cap) {
        for (int i = 1; i <= cap; ++i) {
            sim->step_mover_and_combat(0);
            const uint8_t ph = cf::phase_u8(sim->slots[0].state);
            if (ph != 20 && ph != 21) return i;
        }
        return -1;
    }
    // Later events overwrite earlier matches, so the newest one wins; null means no such event.
    // The pointer leads into sim->events, so read it before stepping the simulation again.
    const CombatEventMsg* last_event(CombatEventKind k) const {
        const CombatEventMsg* e = nullptr;
        for (const CombatEventMsg& m : sim->events)
            if (m.kind == k) e = &m;
        return e;
    }
};

TEST(Downed, CompanionAndCrewmateRevivalTimesAndHealth) {
    struct Case {
        const char* name;
        uint8_t lineage;
        bool companion;
        bool crewmate;
        float seconds;
        float hp;
        uint8_t byte;
        const char* text;
    };
    // The last row has both helpers available and expects the crewmate's 2.6 s and 45 health, not
    // the companion's 4.2 s and 35, which fixes the order of preference.
    const Case cases[] = {
        {"skeleton, companion", 0, true, false, 4.2f, 35.0f, 1, "Your loyal companion gathered your bones!"},
        {"human, companion", 1, true, false, 4.2f, 35.0f, 1, "Your loyal companion gathered your bones!"},
        {"skeleton, crewmate at 3.1 m", 0, false, true, 2.6f, 45.0f, 2, "Reassembled by crewmate!"},
        {"crewmate wins over a companion", 1, true, true, 2.6f, 45.0f, 2, "Reassembled by crewmate!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fallen f;
        ArenaSim::CombatantSlot& s = f.down(c.lineage, c.companion);
        if (c.crewmate) {
            ArenaSim::CombatantSlot& r = f.other(1, kYard + Vec3{3.1f, 0.0f, 0.0f}, true);
            r.state.phase = CombatPhase::Ready;
            // The helper is named directly through reviver_id, so no input from the crewmate's
            // slot is needed to start the revive.
            s.reviver_id = r.state.entity_id;
        }
        // Rounding matters because 4.2 and 2.6 have no exact float form: plain truncation could
        // turn 252 or 156 ticks into one fewer.
        const int want = static_cast<int>(std::lround(c.seconds * 60.0f));
        const int got = f.ticks_until_up(600);
        EXPECT_EQ(got, want);
        EXPECT_EQ(cf::phase_u8(s.state), 0);
        EXPECT_FLOAT_EQ(s.state.hp, c.hp);
        EXPECT_GE(s.state.stamina, 65.0f);
        EXPECT_EQ(cf::revive_progress_u8(s.state), 0);
        EXPECT_EQ(s.reviver_id, 0u);
        const CombatEventMsg* e = f.last_event(CombatEventKind::Reassembled);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->detail, c.byte);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->value, s.state.hp);
        // A crewmate is credited as the actor of the event, while a companion's revive is credited
        // to the fallen warrior.
        EXPECT_EQ(e->actor_id, c.crewmate ? f.sim->slots[1].state.entity_id : s.state.entity_id);
    }
}

// Perch n is read from companion byte 2n. down() already wrote 0x09 into byte 0, so the check on
// byte 2 is the one that shows the bytes were rebuilt from the menagerie; the untouched third
// perch must come out empty.
TEST(Downed, ReassemblyShowsThePerchesOfTheMenagerie) {
    Fallen f;
    ArenaSim::CombatantSlot& s = f.down(0, true);
    PlayerPetMenagerieState& m = f.sim->menageries[s.state.player_id];
    m.perches[0] = PackedPerchSlot{9, 0};  // a Crypt Mouse on the first socket
    m.perches[1].first = 3;               // a Ribcage Cat the spirit keeps
    // The largest possible time keeps the spirit from running out during the revive, so the second
    // perch stays filled.
    m.prime_spirit_until_s = std::numeric_limits<int64_t>::max();
    ASSERT_GT(f.ticks_until_up(600), 0);
    EXPECT_EQ(s.state.companion_bytes[0] & kPerchSpeciesMask, 1);
    EXPECT_EQ(s.state.companion_bytes[2] & kPerchSpeciesMask, 3);
    EXPECT_EQ(s.state.companion_bytes[4], kPerchEmpty);
}

TEST(Downed, ProgressByteReachesFullOnlyAtTheEnd) {
    for (const bool crewmate : {false, true}) {
        SCOPED_TRACE(crewmate);
        Fallen f;
        ArenaSim::CombatantSlot& s = f.down(0, !crewmate);
        if (crewmate) s.reviver_id = f.other(1, kYard + Vec3{1.0f, 0.0f, 0.0f}, true).state.entity_id;
        uint8_t last = 0;
        int ticks = 0;
        while (cf::phase_u8(s.state) != 0 && ticks < 600) {
            // Sampled before each step, so the final value is the one from the tick just before
            // standing. For a companion that is 251/252 of 255, about 253.99, and for a crewmate
            // 155/156 of 255, about 253.4; both reach 253 even when rounded down.
            last = cf::revive_progress_u8(s.state);
            ASSERT_LT(last, 255);
            f.sim->step_mover_and_combat(0);
            ++ticks;
        }
        EXPECT_EQ(ticks, crewmate ? 156 : 252);
        EXPECT_GE(last, 253);
    }
}

TEST(Downed, ThreatsToACompanionRevive) {
    struct Case {
        const char* name;
        float dist_m;
        uint8_t phase;
        bool ally;
        bool revives;
    };
    // The 5.4 m and 5.6 m rows bracket the threat distance. The last two rows show that nearness
    // alone is harmless: the other fighter must be both hostile and in an attacking phase.
    const Case cases[] = {
        {"enemy winding up at 5.4 m", 5.4f, 1, false, false},
        {"enemy kicking at 5.4 m", 5.4f, 7, false, false},
        {"enemy casting at 5.4 m", 5.4f, 13, false, false},
        {"enemy winding up at 5.6 m", 5.6f, 1, false, true},
        {"enemy idle at 2 m", 2.0f, 0, false, true},
        {"ally winding up at 2 m", 2.0f, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fallen f;
        ArenaSim::CombatantSlot& s = f.down(0, true);
        ArenaSim::CombatantSlot& o = f.other(1, kYard + Vec3{c.dist_m, 0.0f, 0.0f}, c.ally);
        // Thirty ticks bank about 0.5 s of progress. One more undisturbed tick makes about 0.517
        // s, so the later test for more than 0.5 passes only if the progress was kept and also
        // grew.
        for (int i = 0; i < 30; ++i) f.sim->step_mover_and_combat(0);
        // The threat arrives mid-revive: the progress is lost at once.
        cf::set_phase(o.state, c.phase);
        f.sim->step_mover_and_combat(0);
        EXPECT_EQ(cf::phase_u8(s.state) == 21, c.revives);
        EXPECT_EQ(s.revive_progress_s > 0.5f, c.revives);
        EXPECT_EQ(cf::revive_progress_u8(s.state) == 0, !c.revives);
    }
}

TEST(Downed, CrewmateHelpStopsOutOfReachBusyOrHostile) {
    struct Case {
        const char* name;
        float dist_m;
        uint8_t phase;
        bool ally;
        bool helps;
    };
    const Case cases[] = {
        {"3.1 m", 3.1f, 0, true, true},
        {"3.2 m", 3.2f, 0, true, false},
        {"swinging", 1.0f, 1, true, false},
        {"staggered", 1.0f, 9, true, false},
        {"an enemy", 1.0f, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fallen f;
        // With no companion perched, reaching phase 21 can only be the crewmate's doing.
        ArenaSim::CombatantSlot& s = f.down(1, false);
        s.reassembly_point = kYard + Vec3{0.0f, 0.55f, 0.0f};
        ArenaSim::CombatantSlot& r = f.other(1, kYard + Vec3{0.0f, 0.0f, c.dist_m}, c.ally);
        cf::set_phase(r.state, c.phase);
        s.reviver_id = r.state.entity_id;
        f.sim->step_mover_and_combat(0);
        EXPECT_EQ(cf::phase_u8(s.state) == 21, c.helps);
        // A refused helper is forgotten within the same tick, so reviver_id drops to 0 instead of
        // waiting for the crewmate to come back or become free.
        EXPECT_EQ(s.reviver_id != 0, c.helps);
        EXPECT_EQ(cf::revive_kind(s.state), c.helps ? 2 : 0);
    }
}

TEST(Downed, BleedingOutAndGivingUp) {
    struct Case {
        const char* name;
        ArenaId arena;
        bool jump;
        float bleed_s;
        int ticks;
        bool dead;
    };
    // A bleed time of 2.0 s ends on tick 121, one past its 120 ticks. The 0.2 s row expects 61
    // rather than 13, so a very short time still gives a full second on the ground. Giving up ends
    // it on the first tick whatever time is left.
    const Case cases[] = {
        {"dungeon bleed-out", ArenaId::DungeonEarth, false, 2.0f, 121, true},
        {"raid bleed-out", ArenaId::RaidSanctum, false, 0.2f, 61, true},
        {"courtyard bleed-out respawns", ArenaId::TempleCourtyard, false, 2.0f, 121, false},
        {"giving up in the courtyard", ArenaId::TempleCourtyard, true, 18.0f, 1, false},
        {"giving up in a dungeon", ArenaId::DungeonWind, true, 18.0f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fallen f(c.arena);
        ArenaSim::CombatantSlot& s = f.down(1, false, c.bleed_s);
        if (c.jump) s.last_input.buttons = 1u << 2;
        // Every tick before the last must still be downed, which catches an early end as well as a
        // late one. For the one-tick rows this loop does not run.
        for (int i = 0; i < c.ticks - 1; ++i) {
            f.sim->step_mover_and_combat(0);
            ASSERT_EQ(cf::phase_u8(s.state), 20) << i;
        }
        f.sim->step_mover_and_combat(0);
        if (c.dead) {
            EXPECT_EQ(cf::phase_u8(s.state), 11);
            EXPECT_EQ(s.state.hp, 0.0f);
            EXPECT_EQ(s.respawn_timer_s, 1.0f);
        } else {
            EXPECT_NE(cf::phase_u8(s.state), 20);
            EXPECT_GT(s.state.hp, 0.0f);
        }
    }
}

TEST(Downed, WholeBodyAnchorSitsAboveTheFloor) {
    Fallen f;
    ArenaSim::CombatantSlot& s = f.down(1, false);
    s.state.pos.y = 0.6f;  // lying a little above the ground
    // A deliberately stale anchor, far off and too high. One tick must replace it with a point
    // over the body, at floor height 0 plus 0.55.
    s.reassembly_point = Vec3{90.0f, 5.0f, 90.0f};
    f.sim->step_mover_and_combat(0);
    EXPECT_EQ(s.state.pos.y, 0.0f);
    EXPECT_EQ(s.reassembly_point.x, kYard.x);
    EXPECT_FLOAT_EQ(s.reassembly_point.y, 0.55f);
    EXPECT_EQ(s.state.vel.x, 0.0f);
}

TEST(Downed, ReassemblyTakesBackOnlyTheFirstMatchingWeapon) {
    Fallen f;
    ArenaSim::CombatantSlot& s = f.down(0, true);
    s.base_build.main_weapon = 5;
    const auto drop = [&](uint8_t kind, WeaponKind w, float dx) {
        return f.sim->spawn_prop(kind, Transform{kYard + Vec3{dx, 0.3f, 0.0f}, Quat{}}, Vec3{0.1f, 0.1f, 0.4f},
                                 Vec3{}, Vec3{}, 0, w, 0, 12, 2, 0, 0);
    };
    // Only the first drop should vanish: the second matches but comes after it, the third is a
    // different weapon, and the fourth matches but lies 9 m away.
    const uint64_t first = drop(4, 5, 1.0f);
    const uint64_t second = drop(4, 5, 1.5f);
    const uint64_t other = drop(4, 2, 2.0f);
    const uint64_t far = drop(4, 5, 9.0f);
    // Without this a failed spawn would go unnoticed, because an id of 0 would also be absent from
    // the props at the end.
    ASSERT_NE(first, 0u);
    ASSERT_GT(f.ticks_until_up(600), 0);
    const auto present = [&](uint64_t id) {
        for (const ArenaSim::LooseProp& p : f.sim->loose_props)
            if (p.net.id == id) return true;
        return false;
    };
    EXPECT_FALSE(present(first));
    EXPECT_TRUE(present(second));
    EXPECT_TRUE(present(other));
    EXPECT_TRUE(present(far));
    EXPECT_EQ(s.state.main_weapon, 5);
}

// What a revive's watchers see: the snapshot each viewer decodes carries the
// running revive's kind and share, so the companion circles the fallen body
// on every screen, and all of it is gone once the warrior stands.
TEST(Downed, TheReviveTravelsInTheSnapshot) {
    Fallen f;
    ArenaSim::CombatantSlot& s = f.down(0, true);
    // The viewer is an idle enemy 6 m away, so watching does not disturb the revive.
    const uint64_t viewer = f.other(1, kYard + Vec3{6.0f, 0.0f, 0.0f}, false).state.player_id;
    // Sends the snapshot through a full encode and decode, so the checks see what a client would,
    // not the live state. It returns a value, which rules out the fatal assertions, so a missing
    // warrior is reported and an empty state returned.
    const auto seen = [&]() {
        std::vector<uint8_t> bytes;
        const size_t n = encode_snapshot(f.sim->build_snapshot(viewer, 64), bytes);
        WorldSnapshotMsg got;
        EXPECT_TRUE(deserialize_snapshot(bytes.data(), n, got));
        for (const CombatantState& c : got.combatants)
            if (c.entity_id == s.state.entity_id) return c;
        ADD_FAILURE() << "the downed warrior is not in the snapshot";
        return CombatantState{};
    };
    // Half of the 252 ticks, so the share is 0.5 of 255, or 127.5; the tolerance of one accepts
    // either rounding.
    for (int i = 0; i < 126; ++i) f.sim->step_mover_and_combat(0);
    const CombatantState mid = seen();
    EXPECT_EQ(cf::phase_u8(mid), sf::kPhaseReviving);
    EXPECT_EQ(cf::revive_kind(mid), cf::kReviveCompanion);
    EXPECT_NEAR(cf::revive_progress_u8(mid), 128, 1);
    // The remaining half takes exactly 126 ticks, which also shows that building a snapshot does
    // not advance or reset the revive.
    EXPECT_EQ(f.ticks_until_up(600), 126);
    const CombatantState up = seen();
    EXPECT_EQ(cf::revive_kind(up), cf::kReviveNone);
    EXPECT_EQ(cf::revive_progress_u8(up), 0);
}

}  // namespace
}  // namespace tw
