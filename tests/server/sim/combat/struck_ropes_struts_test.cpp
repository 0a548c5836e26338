/*
 * Cuts ropes, opens the quest cocoon and shatters weak struts by calling the sim's own methods
 * directly, with no weapon swing. Each test builds its own region, sets up the object it needs,
 * makes the call and then reads back runtime records, combatant slots or the event list. A new
 * region is the hub with its own ropes and strut, so a test that reuses rope id 1 in the rope
 * list, or reads list place 0, calls clear_action_physics first. Repeated calls check that an
 * object breaks once and that the second attempt adds no event.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Leaves carrier_id and load_counter at the struct's defaults. What they mean depends on the
// rope's kind, so a test that needs them sets them on the returned or pushed record.
ActionRopeNet rope(uint16_t id, uint8_t kind, const Vec3& anchor, const Vec3& payload) {
    ActionRopeNet r;
    r.id = id;
    r.kind = kind;
    r.anchor = anchor;
    r.payload = payload;
    r.payload_half_extents = Vec3{0.5f, 0.4f, 0.5f};
    return r;
}

int count_events_struck_ropes_struts(const ArenaSim& sim, CombatEventKind k) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += e.kind == k ? 1 : 0;
    return n;
}

// The cutter is given as an entity id and the player id is looked up from the slot that holds it:
// 1002 is the player in slot 2, recorded as 5002.
TEST(StruckRopes, ACutRopeIsCutOnce) {
    auto sim = make_region();
    place_player(*sim, 2, region_test::kQuietHubSpot);
    // Id 4 keeps clear of the hub's own ropes 1 and 2, which are still in the list here. The
    // runtime records are keyed by rope id, not by list place.
    sim->action_ropes.push_back(rope(4, 1, Vec3{0, 10, 0}, Vec3{0, 6, 0}));
    ASSERT_TRUE(sim->sever_action_rope(4, 1002));
    EXPECT_EQ(sim->action_rope_runtime[4].cut, 1);
    EXPECT_EQ(sim->action_rope_runtime[4].cutter_player_id, 5002u);
    EXPECT_EQ(sim->action_rope_runtime[4].linger_s, 25.0f);
    ASSERT_EQ(count_events_struck_ropes_struts(*sim, CombatEventKind::RopeCut), 1);
    // The event stands at the payload end (y 6), not at the anchor (y 10).
    EXPECT_EQ(sim->events[0].pos, (Vec3{0, 6, 0}));
    EXPECT_FALSE(sim->sever_action_rope(4, 1002));
    EXPECT_EQ(sim->events.size(), 1u);
    EXPECT_FALSE(sim->sever_action_rope(99, 1002)) << "no such rope";
}

// Entity 777 belongs to no combatant. The cut still succeeds and keeps the entity id, but the
// player id falls back to 0.
TEST(StruckRopes, CutterOutsideEverySlotRecordsPlayerZero) {
    auto sim = make_region();
    sim->clear_action_physics();  // the hub's own ropes take ids 1 and 2
    sim->action_ropes.push_back(rope(1, 4, Vec3{0, 10, 0}, Vec3{0, 6, 0}));
    // On a kind 4 rope this field holds the owner's entity id. 1003 is in the combatants' range,
    // which is what gives the 3 s linger instead of the 25 s of the kind 1 rope above.
    sim->action_ropes[0].load_counter = 1003;
    ASSERT_TRUE(sim->sever_action_rope(1, 777));
    EXPECT_EQ(sim->action_rope_runtime[1].cutter_player_id, 0u);
    EXPECT_EQ(sim->action_rope_runtime[1].cutter_entity_id, 777u);
    EXPECT_EQ(sim->action_rope_runtime[1].linger_s, 3.0f) << "a combatant's grapple rope lingers 3 s";
}

// A kind 3 rope looks for a boulder trap through its load_counter. Key 0 takes the first boulder
// in list order, at place 1, and key 12 takes the one at place 2. Key 13 is the spike's own id, so
// that row shows that the trap's kind must match as well as its id.
TEST(StruckRopes, TriggerLineReleasesTheFirstBoulderTrap) {
    struct Case { const char* name; uint16_t key; bool sprung; };
    for (const Case& c : std::initializer_list<Case>{{"key 0 takes any", 0, true},
                                                     {"key names the second", 12, true},
                                                     {"no trap of that id", 13, false}}) {
        auto sim = make_region();
        sim->clear_action_physics();
        ArenaSim::TrapSlot spike, boulder_a, boulder_b;
        spike.net.id = 13;
        // Kind 1 sets the spike apart; the two boulders keep the default kind.
        spike.net.kind = 1;
        boulder_a.net.id = 11;
        boulder_a.net.state = 2;   // already sprung: still taken
        boulder_b.net.id = 12;
        sim->traps = {spike, boulder_a, boulder_b};
        // The net records are a second list in the same order as the traps. Releasing a trap has
        // to update both, or the two would disagree about linked.
        sim->trap_nets = {spike.net, boulder_a.net, boulder_b.net};
        sim->action_ropes.push_back(rope(1, 3, Vec3{0, 10, 0}, Vec3{0, 6, 0}));
        sim->action_ropes[0].load_counter = c.key;
        // The rope is cut in all three rows, even when no trap answers to it.
        ASSERT_TRUE(sim->sever_action_rope(1, 5)) << c.name;
        EXPECT_EQ(count_events_struck_ropes_struts(*sim, CombatEventKind::TrapSprung), c.sprung ? 1 : 0) << c.name;
        const size_t want = c.key == 0 ? 1u : 2u;
        if (c.sprung) {
            EXPECT_EQ(sim->traps[want].net.linked, 1) << c.name;
            EXPECT_EQ(sim->trap_nets[want], sim->traps[want].net) << c.name;
        }
        EXPECT_EQ(sim->traps[0].net.linked, 0) << c.name;
    }
}

// A carried rope's points are local to its ship. The half turn takes the anchor offset (1, 5, 0)
// to (-1, 5, 0), and adding the ship's position (10, 0, 0) gives (9, 5, 0).
TEST(StruckRopes, ShipRopesTurnWithTheirShip) {
    auto sim = make_region();
    ArenaSim::ShipSlot ship;
    ship.net.ship_id = 77;
    ship.net.pos = Vec3{10, 0, 0};
    ship.net.yaw = 3.14159265f;
    sim->ships.push_back(ship);
    ActionRopeNet r = rope(1, 0, Vec3{1, 5, 0}, Vec3{1, 2, 0});
    r.carrier_id = 77;
    const Vec3 a = sim->action_rope_anchor_world(r);
    EXPECT_NEAR(a.x, 9.0f, 1e-5f);
    EXPECT_NEAR(a.y, 5.0f, 1e-5f);
    EXPECT_FALSE(sim->action_rope_tieoff_world(r).valid) << "ship ropes have no post";
    // With the carrier cleared, the kind is the reason left for having no post.
    r.carrier_id = 0;
    r.kind = 2;
    EXPECT_FALSE(sim->action_rope_tieoff_world(r).valid) << "payload ropes have no post";
}

// The rope is handed over without being put in the region's list, because the tie-off is worked
// out from the record itself. The knot comes 0.88 m above the foot, and the upper point is at the
// anchor's height of 12.
TEST(StruckRopes, TheHubsFixedPost) {
    auto sim = make_region();
    const ActionRopeNet r = rope(1, 0, Vec3{19.5f, 12.0f, 4.5f}, Vec3{19.5f, 8.0f, 4.5f});
    const ArenaSim::RopeTieoff t = sim->action_rope_tieoff_world(r);
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.foot, (Vec3{24.85f, 9.5f, 4.0f}));
    EXPECT_EQ(t.knot, (Vec3{24.85f, 10.38f, 4.0f}));
    EXPECT_EQ(t.upper, (Vec3{24.73f, 12.0f, 4.0f}));
}

// The cut leaves 19 characters and a closing NUL. Player 0 still opens the cocoon and frees the
// captive, but no quest interaction is recorded for it. With nobody placed beforehand, the captive
// lands in slot 0.
TEST(QuestCocoon, TheCaptiveTakesItsNameCutTo19) {
    auto sim = make_region();
    sim->quest_cocoon.present = 1;
    sim->quest_cocoon.captive_name = "Brother Aldous of the Long Vigil";
    sim->cut_quest_cocoon(0, 6);
    EXPECT_STREQ(sim->slots[0].state.name, "Brother Aldous of t");
    EXPECT_TRUE(sim->quest_interactions.empty()) << "no player, no quest event";
}

TEST(QuestCocoon, OpensOnceAndFreesItsCaptive) {
    auto sim = make_region();
    sim->cut_quest_cocoon(5, 6);
    EXPECT_TRUE(sim->events.empty()) << "no cocoon";
    sim->quest_cocoon.present = 1;
    sim->quest_cocoon.position = Vec3{3, 0, 3};
    sim->quest_cocoon.freeing_message = "Free at last";
    sim->cut_quest_cocoon(5, 6);
    EXPECT_EQ(sim->quest_cocoon.cut, 1);
    ASSERT_EQ(sim->quest_interactions.size(), 1u);
    EXPECT_EQ(sim->quest_interactions[0].value, 1006u);
    int captives = 0;
    // No player was placed, so an active slot can only be the captive. It has the fallback name
    // because captive_name was left unset.
    for (const auto& s : sim->slots)
        if (s.active == 1) {
            ++captives;
            EXPECT_STREQ(s.state.name, "Chained Deadite");
        }
    EXPECT_EQ(captives, 1);
    // The captive is a bot of the region's own spawn, homed at the cocoon.
    const ArenaSim::CombatantSlot& freed = sim->slots[0];
    EXPECT_TRUE(sf::is_ai(freed.state));
    EXPECT_EQ(freed.state.loadout, 0);
    EXPECT_EQ(freed.fixed_respawn, 1);
    EXPECT_EQ(freed.fixed_respawn_pos, (Vec3{3, 0, 3}));
    EXPECT_FLOAT_EQ(freed.leash_radius, 1.2f);
    EXPECT_EQ(freed.disposition, 0) << "peaceful";
    EXPECT_EQ(freed.credit_tracking, 0);
    // Its slot is reclaimable: counted free, and never fought.
    EXPECT_EQ(freed.reclaim_any, 1);
    // The captive's slot is active and yet the free count is still the full number of slots, since
    // a reclaimable slot counts as free.
    EXPECT_EQ(sim->free_slot_count(), kCombatantSlotCount);
    EXPECT_EQ(freed.state.phase, CombatPhase::Ready);
    EXPECT_NEAR(freed.state.pos.x, 3.0f, 1e-4f);
    EXPECT_NEAR(freed.state.pos.z, 3.0f, 1e-4f);
    ASSERT_GE(sim->events.size(), 2u);
    EXPECT_EQ(sim->events[0].text, "Silk Cocoon Severed!");
    // The opening raises at least two events, so the count is taken here and compared after the
    // second call instead of being fixed in the test.
    const size_t n = sim->events.size();
    sim->cut_quest_cocoon(5, 6);
    EXPECT_EQ(sim->events.size(), n);
    EXPECT_EQ(sim->quest_interactions.size(), 1u);
}

// A strut whose deck top centre stands at (0, 2, 0), 2.4 m half width.
WeakStrutNet strut(uint16_t id) {
    WeakStrutNet s;
    s.id = id;
    // The two positions do different jobs: this one is where a blow meets the strut, while
    // body_position is the deck top that standers are measured against.
    s.position = Vec3{0, 1, 0};
    s.body_position = Vec3{0, 2, 0};
    return s;
}

TEST(WeakStruts, StandersFallAndTheBreakerIsCredited) {
    struct Case { const char* name; Vec3 pos; bool falls; };
    for (const Case& c : std::initializer_list<Case>{
             {"on the deck", Vec3{0, 2, 0}, true},
             {"0.5 m beyond the edge", Vec3{2.9f, 2, 0}, true},
             {"0.6 m beyond the edge", Vec3{3.0f, 2, 0}, false},
             {"0.6 m below the top", Vec3{0, 1.4f, 0}, true},
             {"0.61 m below the top", Vec3{0, 1.39f, 0}, false},
         }) {
        auto sim = make_region();
        // An arena where any two warriors may fight (the hub keeps humans apart outside its rings).
        sim->arena = ArenaId::TempleCourtyard;
        sim->weak_struts.push_back(strut(3));
        ArenaSim::CombatantSlot& breaker = place_player(*sim, 0, Vec3{10, 0, 10});
        // A marker value: it drops to 0 only if the breaker is credited with a fall, and stays 9
        // when nobody fell.
        breaker.since_combat_s = 9.0f;
        ArenaSim::CombatantSlot& s = place_player(*sim, 1, c.pos);
        ASSERT_TRUE(sim->shatter_weak_strut(3, breaker.state.entity_id)) << c.name;
        // Bit 0 is set while a combatant stands on something. The fall clears it and gives a
        // downward speed of at least 2.5.
        EXPECT_EQ((s.state.flags & 1u) == 0, c.falls) << c.name;
        EXPECT_EQ(s.state.vel.y <= -2.5f, c.falls) << c.name;
        EXPECT_EQ(s.last_attacker_slot, c.falls ? 0 : -1) << c.name;
        EXPECT_EQ(breaker.since_combat_s, c.falls ? 0.0f : 9.0f) << c.name;
    }
    auto sim = make_region();
    // The checks below read weak_struts[0], so the test's strut has to be first in the list.
    sim->clear_action_physics();  // the hub's own strut
    sim->weak_struts.push_back(strut(3));
    ArenaSim::CombatantSlot& breaker = place_player(*sim, 0, Vec3{10, 0, 10});
    ArenaSim::CombatantSlot& ally = place_player(*sim, 1, Vec3{0, 2, 0});
    ArenaSim::CombatantSlot& dead = place_player(*sim, 2, Vec3{0, 2, 0});
    // This part stays in the hub and puts both on one team, so neither the team nor the hub's
    // peace between humans withholds the fall or its credit.
    breaker.state.team = ally.state.team = 4;
    dead.state.phase = CombatPhase::Shattered;
    ASSERT_TRUE(sim->shatter_weak_strut(3, breaker.state.entity_id));
    EXPECT_EQ(ally.state.flags & 1u, 0u) << "an ally falls too";
    EXPECT_EQ(ally.last_attacker_slot, 0) << "and its fall goes to the breaker like anyone's";
    EXPECT_EQ(ally.last_attacker_age_s, 0.0f);
    EXPECT_EQ(dead.state.flags & 1u, 1u) << "a shattered combatant stays";
    EXPECT_EQ(sim->weak_struts[0].shattered, 1);
    EXPECT_EQ(sim->weak_struts[0].shatter_value, 22.0f);
    EXPECT_EQ(sim->loose_props.size(), 2u);
    EXPECT_EQ(count_events_struck_ropes_struts(*sim, CombatEventKind::StrutShattered), 1);
    EXPECT_FALSE(sim->shatter_weak_strut(3, breaker.state.entity_id)) << "already broken";
}

// The fall is measured from at least 0.8 m above where the faller stood, but
// a fall already under way from higher up keeps its higher start.
TEST(WeakStruts, TheFallStartIsRaisedNeverLowered) {
    // Standing at y 2 gives a start of 2 + 0.8 = 2.8, which replaces a peak of 2.0. A peak of 4.0
    // is already higher and is kept.
    struct Case { const char* name; float peak; float want; };
    for (const Case& c : std::initializer_list<Case>{
             {"standing on the deck", 2.0f, 2.8f},
             {"already falling from 4 m", 4.0f, 4.0f},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        sim->weak_struts.push_back(strut(3));
        ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{0, 2, 0});
        s.fall_peak_y = c.peak;
        ASSERT_TRUE(sim->shatter_weak_strut(3, 0)) << c.name;
        EXPECT_FLOAT_EQ(s.fall_peak_y, c.want) << c.name;
        EXPECT_EQ(s.last_attacker_slot, -1) << c.name << ": no breaker, no credit";
    }
}

// A hearth channel on a snapping strut is broken as a blow breaks it, and the
// faller flinches.
TEST(WeakStruts, AFallerInAChannelIsInterrupted) {
    struct Case { const char* name; uint8_t phase; CombatEventKind event; };
    for (const Case& c : std::initializer_list<Case>{
             {"sack hearth", combat_phase::kEnteringWormholeSack, CombatEventKind::HearthInterrupted},
             {"class shift", combat_phase::kSackShift, CombatEventKind::ChannelInterrupted},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::TempleCourtyard;
        sim->weak_struts.push_back(strut(3));
        ArenaSim::CombatantSlot& breaker = place_player(*sim, 0, Vec3{10, 0, 10});
        ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{0, 2, 0});
        // The channel has its full 3 s to run, so it cannot have ended by itself. The 0.35 s
        // checked below is the flinch replacing it.
        cf::enter_phase(s.state, c.phase, 3.0f);
        cf::channel_kind(s.state) = 2;
        ASSERT_TRUE(sim->shatter_weak_strut(3, breaker.state.entity_id)) << c.name;
        EXPECT_EQ(s.state.phase, CombatPhase::Flinched) << c.name;
        EXPECT_FLOAT_EQ(s.state.phase_duration, 0.35f) << c.name;
        EXPECT_EQ(cf::channel_kind(s.state), 0) << c.name;
        // Both phases end in the same flinch; what differs is the event, which depends on the
        // phase that was broken.
        EXPECT_EQ(count_events_struck_ropes_struts(*sim, c.event), 1) << c.name;
    }
}

}  // namespace
}  // namespace tw
