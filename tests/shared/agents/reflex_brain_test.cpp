#include "shared/agents/reflex_brain.h"

#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::agent {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr uint64_t kSelf = 10;
constexpr uint64_t kFoe = 20;

CombatantState fighter(uint64_t id, Vec3 pos, uint8_t team) {
    CombatantState c;
    c.entity_id = id;
    c.pos = pos;
    c.team = team;
    c.custom_class = 1;
    c.main_weapon = kWeaponArmingSword;
    c.offhand = 0;
    c.flags = cf::kStatusGrounded;
    c.phase = CombatPhase::Ready;
    return c;
}

// The brain's fighter at the origin facing -z, a foe of another team 1.2 m ahead.
WorldSnapshotMsg duel(CombatPhase foe_phase = CombatPhase::Ready) {
    WorldSnapshotMsg s;
    s.region_id = 7;
    s.combatants.push_back(fighter(kSelf, Vec3{}, 1));
    CombatantState foe = fighter(kFoe, Vec3{0.0f, 0.0f, -1.2f}, 2);
    foe.phase = foe_phase;
    foe.phase_duration = 0.5f;
    s.combatants.push_back(foe);
    return s;
}

ClientInputMsg run(AgentReflexBrain& b, const WorldSnapshotMsg& s, const AgentIntent& in = AgentIntent{},
                   ArenaId arena = ArenaId::TempleCourtyard, float dt = kTick) {
    return b.step(s, kSelf, in, dt, nullptr, 0, arena);
}

bool same_input(const ClientInputMsg& a, const ClientInputMsg& b) {
    return a.region_id == b.region_id && std::memcmp(&a.yaw, &b.yaw, sizeof(float)) == 0 &&
           std::memcmp(&a.pitch, &b.pitch, sizeof(float)) == 0 &&
           std::memcmp(&a.move_right, &b.move_right, sizeof(float)) == 0 &&
           std::memcmp(&a.move_forward, &b.move_forward, sizeof(float)) == 0 && a.buttons == b.buttons &&
           a.attack == b.attack && a.parry == b.parry && a.feint == b.feint && a.kick == b.kick &&
           a.interact == b.interact && a.weapon_action == b.weapon_action;
}

TEST(ReflexBrain, GeneratorSeedsAndNeverStopsAtZero) {
    AgentReflexBrain zero{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 0}};
    EXPECT_EQ(zero.rng_state(), 0x1FAA5B68u);
    EXPECT_EQ(zero.next_rng(), 0xCC29506Bu);
    AgentReflexBrain seven{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 7}};
    EXPECT_EQ(seven.rng_state(), 0xDF5BE05Cu);
    EXPECT_EQ(seven.next_rng(), 0xC9560F74u);
    // The constructor's delay comes from the seeded state itself.
    const float u = static_cast<float>(0xE05Cu) / 65535.0f;
    EXPECT_EQ(seven.reaction_delay_s(), 0.18f + u * (0.26f - 0.18f));
    for (int i = 0; i < 100000; ++i) ASSERT_NE(seven.next_rng(), 0u);
    // lo 0.4, hi 0.1: max(hi, lo) = lo gives exactly lo.
    AgentReflexBrain odd{AgentReflexConfig{AgentRole::Vanguard, 0.5f, 0.05f, 3}};
    EXPECT_EQ(odd.next_reaction_window(), 0.4f);
    EXPECT_EQ(odd.reaction_delay_s(), 0.4f);
}

TEST(ReflexBrain, MissingOrDeadSelfGivesTheDefaultInput) {
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 5}};
    WorldSnapshotMsg s = duel();
    const ClientInputMsg none = b.step(s, 999, AgentIntent{}, kTick, nullptr, 0, ArenaId::TempleCourtyard);
    ClientInputMsg want{};
    want.region_id = 7;
    EXPECT_TRUE(same_input(none, want));
    EXPECT_EQ(none.arrival_count, 0u);
    EXPECT_EQ(none.seq, 0u);
    EXPECT_EQ(none.loadout_switch, 255);

    // A threat is being watched, then the combatant falls: its own yaw and pitch, nothing else.
    s = duel(CombatPhase::Windup);
    run(b, s);
    ASSERT_EQ(b.threat_id(), kFoe);
    s.combatants[0].phase = CombatPhase::Shattered;
    s.combatants[0].yaw = 1.25f;
    s.combatants[0].pitch = -0.3f;
    const ClientInputMsg dead = run(b, s);
    want.yaw = 1.25f;
    want.pitch = -0.3f;
    EXPECT_TRUE(same_input(dead, want));
    EXPECT_EQ(b.threat_id(), 0u);
    EXPECT_EQ(b.threat_time_s(), 0.0f);
}

TEST(ReflexBrain, ParriesOnlyAfterTheReactionDelay) {
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.2f, 0.2f, 11}};
    WorldSnapshotMsg s = duel(CombatPhase::Release);
    int first_parry = -1;
    for (int i = 0; i < 40 && first_parry < 0; ++i) {
        const float watched = b.threat_time_s();
        const ClientInputMsg in = run(b, s);
        if (in.parry == 1) {
            first_parry = i;
            EXPECT_NE(in.buttons & kButtonGuard, 0);
            EXPECT_GE(watched + kTick, 0.2f - 1e-6f);
        }
    }
    // Watch starts at 0 on the first tick; 0.2 s at 60 Hz is 12 more ticks.
    EXPECT_EQ(first_parry, 12);
    // A threat that changes every tick is never answered.
    AgentReflexBrain c{AgentReflexConfig{AgentRole::Vanguard, 0.1f, 0.1f, 11}};
    for (int i = 0; i < 60; ++i) {
        s.combatants[1].entity_id = 100 + static_cast<uint64_t>(i);
        EXPECT_EQ(run(c, s).parry, 0);
    }
}

// An incoming missile is watched by its own id: one arrow held in view is
// answered after the delay; a fresh arrow every tick restarts the watch and is
// never answered, even from the same archer.
TEST(ReflexBrain, MissilesAreWatchedByTheirOwnId) {
    struct Case {
        bool fresh_arrow_each_tick;
        bool parries;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.2f, 0.2f, 11}};
        WorldSnapshotMsg s;
        s.region_id = 7;
        s.combatants.push_back(fighter(kSelf, Vec3{}, 1));
        ProjectileNet arrow;
        arrow.owner_id = 77;
        arrow.pos = Vec3{0.0f, 1.15f, -3.0f};
        arrow.vel = Vec3{0.0f, 0.0f, 30.0f};
        bool parried = false;
        for (int i = 0; i < 40 && !parried; ++i) {
            arrow.id = c.fresh_arrow_each_tick ? 500 + static_cast<uint64_t>(i) : 500;
            s.projectiles.assign(1, arrow);
            parried = run(b, s).parry == 1;
        }
        EXPECT_EQ(parried, c.parries) << c.fresh_arrow_each_tick;
    }
}

// Who fights on whose side, rule by rule, in the order the brain tests them.
TEST(ReflexBrain, AlliesByOwnerAllegianceGuildAndArena) {
    enum Who : uint8_t { kPlayer, kUnownedBot, kOwnedBot };
    struct Side {
        Who who;
        uint64_t player, owner;
        uint8_t team;
        uint32_t guild;
    };
    struct Case {
        const char* what;
        Side a, b;
        ArenaId arena;
        uint8_t team_override;
        bool ally;
    };
    const Case cases[] = {
        {"hirelings of one employer", {kOwnedBot, 0, 5, 0, 0}, {kOwnedBot, 0, 5, 0, 0}, ArenaId::TempleCourtyard, 0, true},
        {"hireling and its employer", {kOwnedBot, 0, 5, 0, 0}, {kPlayer, 5, 0, 0, 0}, ArenaId::TempleCourtyard, 0, true},
        {"hireling and a bot under its employer's id", {kOwnedBot, 0, 5, 0, 0}, {kUnownedBot, 5, 0, 0, 0},
         ArenaId::TempleCourtyard, 0, false},
        {"employer and its hireling", {kPlayer, 9, 0, 0, 0}, {kOwnedBot, 0, 9, 0, 0}, ArenaId::TempleCourtyard, 0, true},
        {"a bot under a player id and a hireling", {kUnownedBot, 9, 0, 0, 0}, {kOwnedBot, 0, 9, 0, 0},
         ArenaId::TempleCourtyard, 0, false},
        {"override names b's allegiance", {kPlayer, 1, 0, 1, 0}, {kPlayer, 2, 0, 3, 0}, ArenaId::TempleCourtyard, 3, true},
        {"own allegiance differs", {kPlayer, 1, 0, 1, 0}, {kPlayer, 2, 0, 3, 0}, ArenaId::TempleCourtyard, 0, false},
        {"both without allegiance", {kPlayer, 1, 0, 0, 0}, {kPlayer, 2, 0, 0, 0}, ArenaId::TempleCourtyard, 0, false},
        {"one guild", {kPlayer, 1, 0, 0, 4}, {kPlayer, 2, 0, 0, 4}, ArenaId::TempleCourtyard, 0, true},
        {"players in a dungeon", {kPlayer, 1, 0, 0, 0}, {kPlayer, 2, 0, 0, 0}, ArenaId::DungeonFire, 0, true},
        {"a dungeon's own mob", {kPlayer, 1, 0, 0, 0}, {kUnownedBot, 0, 0, 0, 0}, ArenaId::DungeonFire, 0, false},
        {"the mob's view", {kUnownedBot, 0, 0, 0, 0}, {kPlayer, 1, 0, 0, 0}, ArenaId::DungeonEarth, 0, false},
        {"a hireling in a dungeon", {kPlayer, 1, 0, 0, 0}, {kOwnedBot, 0, 7, 0, 0}, ArenaId::DungeonAether, 0, true},
        {"guildless in the sanctum", {kPlayer, 1, 0, 0, 0}, {kPlayer, 2, 0, 0, 0}, ArenaId::RaidSanctum, 0, true},
        {"other guilds in the sanctum", {kPlayer, 1, 0, 0, 4}, {kPlayer, 2, 0, 0, 0}, ArenaId::RaidSanctum, 0, false},
        {"players in the hub", {kPlayer, 1, 0, 0, 0}, {kPlayer, 2, 0, 0, 0}, ArenaId::GraveyardHub, 0, false},
    };
    auto make = [](uint64_t id, const Side& s) {
        CombatantState c = fighter(id, Vec3{}, s.team);
        c.player_id = s.player;
        c.owner_id = s.owner;
        c.guild_id = s.guild;
        if (s.who != kPlayer) c.flags |= cf::kStatusBot;
        return c;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_ally(make(1, c.a), make(2, c.b), c.arena, c.team_override), c.ally) << c.what;
    }
    EXPECT_TRUE(is_ally(make(1, cases[10].b), make(1, cases[10].b), ArenaId::DungeonFire, 0)) << "itself";
}

// A caster keeps its range and casts: the first spell, or the second up
// close with an earth or aether element, then waits out the cool-down.
TEST(ReflexBrain, CastersKeepRangeAndCast) {
    struct Case {
        float h;
        uint8_t element;
        float forward;
        bool sprint;
        uint8_t spell;
    };
    const Case cases[] = {
        {9.0f, 2, 1.0f, false, kAgentSpecialFirst},  {11.0f, 2, 1.0f, true, kAgentSpecialFirst},
        {14.0f, 2, 1.0f, true, 0},                   {6.0f, 2, 0.0f, false, kAgentSpecialFirst},
        {3.0f, 2, -0.75f, false, kAgentSpecialFirst}, {3.0f, 0, -0.75f, false, kAgentSpecialSecond},
        {3.0f, 3, -0.75f, false, kAgentSpecialSecond},
    };
    for (const Case& c : cases) {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Battlemage, 0.18f, 0.26f, 3}};
        WorldSnapshotMsg s = duel();
        s.combatants[0].spell_element = c.element;
        s.combatants[1].pos = Vec3{0.0f, 0.0f, -c.h};
        const ClientInputMsg in = run(b, s);
        EXPECT_EQ(in.move_forward, c.forward) << c.h;
        EXPECT_EQ((in.buttons & kButtonSprint) != 0, c.sprint) << c.h;
        EXPECT_EQ(std::fabs(in.move_right), 0.6f) << c.h;
        EXPECT_EQ(in.weapon_action, c.spell) << c.h << " " << int(c.element);
        EXPECT_EQ(in.attack, 0) << c.h;
        // The next tick is inside the cool-down: no spell.
        if (c.spell != 0) EXPECT_EQ(run(b, s).weapon_action, 0) << c.h;
    }
}

// Holding a point: walk back to it first; on it, strike only what comes
// within reach (a stab every third step, else an overhead).
TEST(ReflexBrain, HoldChokeReturnsToItsPointThenStrikesInReach) {
    AgentIntent hold;
    hold.goal = AgentGoal::HoldChoke;
    hold.has_position = true;
    hold.position = Vec3{5.0f, 0.0f, 0.0f};
    {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 5}};
        const ClientInputMsg in = run(b, duel(), hold);  // the foe 1.2 m ahead is ignored
        EXPECT_EQ(in.attack, 0);
        EXPECT_GT(in.move_right, 0.99f);  // east, toward the point
        EXPECT_NE(in.buttons & kButtonSprint, 0);
    }
    hold.position = Vec3{0.5f, 0.0f, 0.5f};  // within 1.35 m: on the point
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 5}};
    for (uint32_t i = 1; i <= 6; ++i) {
        const ClientInputMsg in = run(b, duel(), hold);
        EXPECT_EQ(in.move_forward, 0.0f);
        EXPECT_EQ(in.attack, i % 3 == 0 ? kAgentAttackStab : kAgentAttackOverhead) << i;
    }
    WorldSnapshotMsg far = duel();
    far.combatants[1].pos = Vec3{0.0f, 0.0f, -6.0f};
    EXPECT_EQ(run(b, far, hold).attack, 0);  // out of reach: it waits
}

// Aboard a ship in the snapshot the deck position is turned by the ship's
// angles and added to its position; an unknown ship leaves the position as it is.
TEST(ReflexBrain, WorldPositionOnADeck) {
    WorldSnapshotMsg s;
    ShipState ship;
    ship.ship_id = 44;
    ship.pos = Vec3{10.0f, 2.0f, 0.0f};
    ship.yaw = 1.5707964f;  // a quarter turn left: the deck's -z points to world -x
    s.ships.push_back(ship);
    CombatantState c = fighter(1, Vec3{0.0f, 1.0f, -3.0f}, 0);
    c.parent_ship_id = 44;
    const Vec3 w = combatant_world_approx(s, c);
    EXPECT_NEAR(w.x, 7.0f, 1e-5f);
    EXPECT_NEAR(w.y, 3.0f, 1e-5f);
    EXPECT_NEAR(w.z, 0.0f, 1e-5f);
    // Rolled a quarter turn as well: the roll turns the deck first, then the yaw.
    s.ships[0].roll = 1.5707964f;
    const Vec3 rolled = combatant_world_approx(s, c);
    EXPECT_NEAR(rolled.x, 7.0f, 1e-5f);
    EXPECT_NEAR(rolled.y, 2.0f, 1e-5f);
    EXPECT_NEAR(rolled.z, 1.0f, 1e-5f);
    c.parent_ship_id = 45;
    EXPECT_EQ(combatant_world_approx(s, c), c.pos);
}

// Rising from the grave it walks out only once clear of it; a doomed
// skeleton staggers round and flails, whatever is near it.
TEST(ReflexBrain, RisingAndDoomedSkeletons) {
    struct Rise {
        float timer;
        uint8_t boss_phase;
        float forward;
    };
    for (const Rise r : {Rise{0.85f, 0, 1.0f}, Rise{0.84f, 0, 0.0f}, Rise{2.0f, 127, 1.0f}, Rise{2.0f, 200, 0.0f}}) {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 5}};
        WorldSnapshotMsg s = duel(CombatPhase::Release);
        s.combatants[0].phase = CombatPhase::RisingFromGrave;
        s.combatants[0].phase_timer = r.timer;
        s.combatants[0].boss_phase = r.boss_phase;
        const ClientInputMsg in = run(b, s);
        EXPECT_EQ(in.move_forward, r.forward) << r.timer << " " << int(r.boss_phase);
        EXPECT_EQ(in.parry, 0);
        EXPECT_EQ(in.attack, 0);
    }
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 5}};
    WorldSnapshotMsg s = duel(CombatPhase::Release);
    constexpr uint8_t kDoomed = 1u << 5;  // status bit 5: headless, a shatter pending
    s.combatants[0].flags |= kDoomed;
    s.combatants[0].yaw = 0.5f;
    for (uint32_t i = 1; i <= 4; ++i) {
        const ClientInputMsg in = run(b, s);
        EXPECT_FLOAT_EQ(in.yaw, 0.64f);
        EXPECT_EQ(in.move_forward, 0.85f);
        EXPECT_EQ(in.attack, i % 2 == 1 ? kAgentAttackAltSlash : kAgentAttackSlash) << i;
        EXPECT_EQ(in.parry, 0);
    }
    s.combatants[0].phase = CombatPhase::Windup;
    EXPECT_EQ(run(b, s).attack, 0);  // only from rest
}

// On its way a bot ducks a low blade and sidesteps any other live trap that
// its next step would bring it closer to; spent traps and traps on another
// floor are walked past.
TEST(ReflexBrain, TrapsAreDuckedOrSidestepped) {
    struct Case {
        const char* what;
        uint8_t kind, state;
        Vec3 at;
        bool crouch, sidestep;
    };
    const Case cases[] = {
        {"low blade ahead", 2, 0, Vec3{0.0f, 0.0f, -2.0f}, true, false},
        {"low blade beyond 2.4 m", 2, 0, Vec3{0.0f, 0.0f, -2.5f}, false, false},
        {"another trap ahead", 0, 0, Vec3{0.0f, 0.0f, -1.5f}, false, true},
        {"another trap behind", 0, 0, Vec3{0.0f, 0.0f, 1.5f}, false, false},
        {"a spent trap ahead", 0, 1, Vec3{0.0f, 0.0f, -1.5f}, false, false},
        {"a trap a floor below", 0, 0, Vec3{0.0f, -2.0f, -1.5f}, false, false},
    };
    AgentIntent escort;
    escort.goal = AgentGoal::EscortParty;
    escort.has_position = true;
    escort.position = Vec3{0.0f, 0.0f, -10.0f};
    for (const Case& c : cases) {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 5}};
        WorldSnapshotMsg s;
        s.combatants.push_back(fighter(kSelf, Vec3{}, 1));
        TrapNet t;
        t.kind = c.kind;
        t.state = c.state;
        t.pos = c.at;
        s.traps.push_back(t);
        const ClientInputMsg in = run(b, s, escort);
        EXPECT_EQ((in.buttons & kButtonCrouch) != 0, c.crouch) << c.what;
        if (c.crouch) EXPECT_FLOAT_EQ(in.pitch, 0.7330383f) << c.what;
        EXPECT_EQ(std::fabs(in.move_right), c.sidestep ? 0.9f : 0.0f) << c.what;
        EXPECT_EQ(in.move_forward, c.sidestep ? 0.0f : 1.0f) << c.what;
    }
}

TEST(ReflexBrain, TimeStepIsClamped) {
    for (const auto& [given, used] : {std::pair{1.0f, 0.1f}, std::pair{0.0f, 1.0f / 120.0f}}) {
        AgentReflexBrain a{AgentReflexConfig{AgentRole::Vanguard, 0.4f, 0.4f, 9}};
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.4f, 0.4f, 9}};
        const WorldSnapshotMsg s = duel(CombatPhase::Windup);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(same_input(run(a, s, {}, ArenaId::TempleCourtyard, given),
                                   run(b, s, {}, ArenaId::TempleCourtyard, used)));
        }
        EXPECT_EQ(a.threat_time_s(), b.threat_time_s());
        EXPECT_EQ(a.threat_time_s(), 2.0f * used);
    }
}

// Exactly the draws the rules name, in their order: the strafe timer's two on
// the first tick, then the blow and the combo draw.
TEST(ReflexBrain, BlowDrawsAreCountedAndAttackFourNeverComes) {
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 21}};
    AgentReflexBrain ref{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 21}};
    const WorldSnapshotMsg s = duel();
    const ClientInputMsg first = run(b, s);
    ref.next_rng();
    ref.next_rng();
    const uint32_t blow = ref.next_rng() % 10u;
    ref.next_rng();
    EXPECT_EQ(b.rng_state(), ref.rng_state());
    EXPECT_EQ(first.attack, blow <= 2 ? 1 : blow <= 4 ? 2 : blow <= 7 ? 3 : 5);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const ClientInputMsg in = run(b, s);
        if (in.attack != 0) seen.insert(in.attack);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 5}));
}

TEST(ReflexBrain, TurnsStartFromTheSnapshotYawAndTheLastTurnWins) {
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.4f, 0.4f, 2}};
    WorldSnapshotMsg s = duel(CombatPhase::Release);
    s.combatants[0].yaw = 3.0f;  // facing away: every turn is rate-limited
    // Held in reaction (4.19 rad/s) on the first tick is not due yet; the
    // engage turn (3.93 rad/s) is the one written.
    const ClientInputMsg in = run(b, s);
    const float desired = std::atan2(-0.0f, 1.2f);
    const float step = std::copysign(3.9269907f * kTick, wrap_angle(desired - 3.0f));
    EXPECT_FLOAT_EQ(in.yaw, wrap_angle(3.0f + step));
}

TEST(ReflexBrain, HubEnemiesOnlyInThePitZonesYetTheirWindupsAreParried) {
    AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.1f, 0.1f, 4}};
    WorldSnapshotMsg s = duel();
    s.region_id = 1;
    // Far outside the zones: no enemy, and the bot strolls toward the hub's middle.
    s.combatants[0].pos = Vec3{40.0f, 0.0f, 40.0f};
    s.combatants[1].pos = Vec3{40.0f, 0.0f, 38.8f};
    ClientInputMsg in = run(b, s, {}, ArenaId::GraveyardHub);
    EXPECT_EQ(in.attack, 0);
    EXPECT_EQ(b.step(s, kSelf, {}, kTick, nullptr, 0, kAgentArenaFromSnapshot).attack, 0);
    // Its release within 3.2 m is still a threat and is parried after the delay.
    s.combatants[1].phase = CombatPhase::Release;
    int parries = 0;
    for (int i = 0; i < 20; ++i) parries += run(b, s, {}, ArenaId::GraveyardHub).parry;
    EXPECT_GE(parries, 1);
    // In the strip x > -36, z < -42 the same foe is fought.
    AgentReflexBrain c{AgentReflexConfig{AgentRole::Vanguard, 0.1f, 0.1f, 4}};
    s = duel();
    s.combatants[0].pos = Vec3{0.0f, 0.0f, -50.0f};
    s.combatants[1].pos = Vec3{0.0f, 0.0f, -51.2f};
    in = run(c, s, {}, ArenaId::GraveyardHub);
    EXPECT_NE(in.attack, 0);
}

TEST(ReflexBrain, EqualScoresKeepTheEarlierEnemyAndTargetsAreFavoured) {
    WorldSnapshotMsg s = duel();
    s.combatants[1].pos = Vec3{-4.0f, 0.0f, 0.0f};  // west
    CombatantState east = fighter(30, Vec3{4.0f, 0.0f, 0.0f}, 3);
    std::strncpy(east.name, "Grimjaw", sizeof east.name);
    s.combatants.push_back(east);
    auto heading = [&](const AgentIntent& in) {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Vanguard, 0.18f, 0.26f, 8}};
        return run(b, s, in).yaw;
    };
    EXPECT_GT(heading(AgentIntent{}), 0.0f);  // turning left, toward the west foe
    AgentIntent by_id;
    by_id.target_id = 30;
    EXPECT_LT(heading(by_id), 0.0f);
    AgentIntent by_name;
    by_name.target_name = "Grimjaw";
    EXPECT_LT(heading(by_name), 0.0f);
}

TEST(ReflexBrain, MenderHealsAndGraftsItsAllies) {
    const AgentReflexConfig mender{AgentRole::BoneMender, 0.18f, 0.26f, 6};
    WorldSnapshotMsg s;
    s.combatants.push_back(fighter(kSelf, Vec3{}, 1));
    s.combatants[0].bone_reserve = 4;
    CombatantState friend_ = fighter(40, Vec3{1.5f, 0.0f, 0.0f}, 1);
    friend_.hp = 50.0f;
    s.combatants.push_back(friend_);
    {
        AgentReflexBrain b{mender};
        EXPECT_EQ(run(b, s).weapon_action, kAgentSpecialSecond);
    }
    // Rationing with one bone of dust heals only the badly hurt.
    s.combatants[0].bone_reserve = 1;
    AgentIntent ration;
    ration.ration_dust = true;
    {
        AgentReflexBrain b{mender};
        EXPECT_NE(run(b, s, ration).weapon_action, kAgentSpecialSecond);
        s.combatants[1].hp = 39.0f;
        AgentReflexBrain c{mender};
        EXPECT_EQ(run(c, s, ration).weapon_action, kAgentSpecialSecond);
    }
    // A maimed ally with its bone on the ground: fetch the bone, then graft.
    s.combatants[1].hp = 100.0f;
    s.combatants[1].missing_bones = 0x0010;
    LoosePropNet bone;
    bone.kind = 0;
    bone.pos = Vec3{6.0f, 0.0f, 0.0f};
    s.loose_props.push_back(bone);
    {
        AgentReflexBrain b{mender};
        const ClientInputMsg in = run(b, s);
        EXPECT_EQ(in.interact, 0);
        EXPECT_GT(in.move_right, 0.9f);  // east, toward the bone
        EXPECT_NE(in.buttons & kButtonSprint, 0);
    }
    s.loose_props[0].pos = Vec3{1.0f, 0.0f, 1.0f};
    {
        AgentReflexBrain b{mender};
        EXPECT_EQ(run(b, s).interact, 1);
    }
}

TEST(ReflexBrain, LevelCacheIsRebuiltOnAnyOfItsSixFields) {
    AgentReflexBrain b{AgentReflexConfig{}};
    WorldSnapshotMsg s = duel();
    s.procgen = ProcgenDesc{1, 1, 0, 0, 0, 77};
    run(b, s);
    ASSERT_TRUE(b.layout_cached());
    EXPECT_EQ(b.cached_layout().desc, s.procgen);
    const std::vector<void (*)(ProcgenDesc&)> edits = {
        [](ProcgenDesc& d) { d.kind = 2; },    [](ProcgenDesc& d) { d.depth = 3; },
        [](ProcgenDesc& d) { d.palette = 2; }, [](ProcgenDesc& d) { d.spare = 9; },
        [](ProcgenDesc& d) { d.variant = 5; }, [](ProcgenDesc& d) { d.seed = 78; },
    };
    for (auto edit : edits) {
        edit(s.procgen);
        run(b, s);
        EXPECT_EQ(b.cached_layout().desc, s.procgen);
    }
    // A zero seed or kind asks for no level; the cache stays as it was.
    const ProcgenDesc kept = s.procgen;
    s.procgen.seed = 0;
    run(b, s);
    EXPECT_EQ(b.cached_layout().desc, kept);
}

TEST(ReflexBrain, TwoThreadsGiveIdenticalOutputs) {
    auto play = [](std::vector<ClientInputMsg>& out) {
        AgentReflexBrain b{AgentReflexConfig{AgentRole::Skirmisher, 0.18f, 0.26f, 1234}};
        WorldSnapshotMsg s = duel();
        s.combatants[1].pos = Vec3{2.0f, 0.0f, -3.0f};
        for (int i = 0; i < 600; ++i) {
            s.combatants[1].phase = static_cast<CombatPhase>(i / 20 % 3);
            s.combatants[1].phase_timer = static_cast<float>(i % 20) * kTick;
            s.combatants[0].yaw = static_cast<float>(i) * 0.01f;
            out.push_back(run(b, s));
        }
    };
    std::vector<ClientInputMsg> a, b;
    std::thread ta(play, std::ref(a)), tb(play, std::ref(b));
    ta.join();
    tb.join();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(same_input(a[i], b[i])) << i;
}

}  // namespace
}  // namespace tw::agent
