// The one-shot requests of the per-slot tick (loot key, drop, sheathe), the
// gating of fighting while sheathed, carrying ordnance or grappling, ordnance
// cycling at a brig's guns, and channels broken off by a hit.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/session_messages.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Slot 0 starts here, and two tests measure from this point: the drop event is expected 1.15 above
// it, at y 6.55, and the loot prop is spawned 0.5 to the side of it and 0.5 up.
constexpr Vec3 kBowlRequestStage{68.0f, 5.4f, 24.0f};
constexpr PropKind kOrdnanceProp = 40;

// Puts a player in slot 0 with weapon 0 and stores that loadout as the slot's base build, which is
// why the save comes after both fields are set. A test that gives the player a shield afterwards
// has to save the build again. The returned reference is to a slot of the sim, so the sim must
// outlive it.
ArenaSim::CombatantSlot& idle_player_request_stage(ArenaSim& sim) {
    ArenaSim::CombatantSlot& s = place_player(sim, 0, kBowlRequestStage);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = 0;
    sim.save_slot_base_build(0);
    return s;
}

// Returns the first event of the kind in list order, or null when there is none. The pointer goes
// into sim.events, so read it before stepping the sim again. Kinds are compared as plain bytes,
// which lets the tests name an event by its number.
const CombatEventMsg* find_event(const ArenaSim& sim, uint8_t kind) {
    for (const CombatEventMsg& e : sim.events) {
        if (static_cast<uint8_t>(e.kind) == kind) return &e;
    }
    return nullptr;
}

// Counts by kind rather than by list size, so props of other kinds, such as the sack of kind 27
// dropped by an interrupted hearth, don't disturb the result.
size_t ordnance_props(const ArenaSim& sim) {
    return static_cast<size_t>(std::count_if(sim.loose_props.begin(), sim.loose_props.end(),
                                             [](const ArenaSim::LooseProp& p) { return p.net.kind == kOrdnanceProp; }));
}

// Ordnance, a grapple and sheathed weapons are all set up together to show that one request deals
// with all three in a single step.
TEST(RequestStage, DropPutsDownOrdnanceAndGrappleAndUnsheathes) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
    cf::carried_ordnance(s.state) = 2;
    cf::weapons_sheathed(s.state) = 1;
    s.verlet_grapple.phase = 1;
    s.verlet_grapple.rope_length = 3.0f;
    s.drop_request = 1;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(s.drop_request, 0);
    EXPECT_EQ(cf::carried_ordnance(s.state), 0);
    ASSERT_EQ(ordnance_props(*sim), 1u);
    EXPECT_EQ(sim->loose_props.back().ordnance_kind, 2) << "the dropped shot keeps its kind";
    EXPECT_EQ(s.verlet_grapple.phase, 0);
    // The rope was set to 3.0 above, so 0.85 can only come from the drop resetting it.
    EXPECT_FLOAT_EQ(s.verlet_grapple.rope_length, 0.85f);
    EXPECT_EQ(cf::weapons_sheathed(s.state), 0);
    const CombatEventMsg* e = find_event(*sim, 102);
    ASSERT_NE(e, nullptr);
    // Event 102 is shared by both directions: detail 0 when the weapons come out, 1 when they are
    // put away, as the sheathe test below checks.
    EXPECT_EQ(e->detail, 0);
    EXPECT_FLOAT_EQ(e->pos.y, kBowlRequestStage.y + 1.15f);
}

// The prop count goes 1 after the first drop, down as the pickup takes the prop, then back to 1.
// The last drop finds empty hands and must add no second prop. Kind 3 is used so that a pickup
// falling back to kind 1 would be noticed.
TEST(RequestStage, DroppedOrdnanceCanBePickedUpAgainAsTheSameKind) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
    cf::carried_ordnance(s.state) = 3;
    sim->drop_carried_ordnance(0, Vec3{});
    ASSERT_EQ(ordnance_props(*sim), 1u);
    EXPECT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(cf::carried_ordnance(s.state), 3);
    sim->drop_carried_ordnance(0, Vec3{});
    sim->drop_carried_ordnance(0, Vec3{});
    EXPECT_EQ(ordnance_props(*sim), 1u) << "nothing more to drop from empty hands";
}

// Each row but the first has one thing that keeps the hands busy. The bow and rune state is filled
// in for every row, but its clearing is only checked where the sheathe goes through.
TEST(RequestStage, SheatheFlipsOnlyWhenTheHandsAreFree) {
    struct Case {
        const char* name;
        uint8_t phase;
        bool disarmed;
        uint16_t rope;
        uint8_t ordnance;
        bool flips;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"idle", 0, false, 0, 0, true},
             {"winding up", 1, false, 0, 0, false},
             {"disarmed", 0, true, 0, 0, false},
             {"on a rope", 0, false, 7, 0, false},
             {"ordnance in the hands goes down instead", 0, false, 0, 1, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        cf::set_phase(s.state, c.phase);
        // Long enough that the phase can't run out during the single step, so the refusal really
        // is down to the phase.
        s.state.phase_duration = 5.0f;
        if (c.disarmed) cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
        s.state.attached_rope_id = c.rope;
        cf::carried_ordnance(s.state) = c.ordnance;
        // 0x83 has the top bit and the two lowest bits set. A successful sheathe clears the low
        // two and leaves 0x80.
        s.state.ranged_state_flags = 0x83;
        s.state.draw_level = 90;
        s.state.rune_stroke_count = 2;
        s.bow_runtime.drawing = 1;
        s.sheathe_request = 1;
        sim->step_mover_and_combat(0);
        // The request is used up even when it is refused, so it can't take effect on a later tick
        // once the hands are free.
        EXPECT_EQ(s.sheathe_request, 0);
        EXPECT_EQ(cf::weapons_sheathed(s.state), c.flips ? 1 : 0);
        EXPECT_EQ(find_event(*sim, 102) != nullptr, c.flips);
        if (c.ordnance != 0) {
            EXPECT_EQ(ordnance_props(*sim), 1u);
        }
        if (c.flips) {
            EXPECT_EQ(s.state.ranged_state_flags, 0x80) << "only the grip bit stays";
            EXPECT_EQ(s.state.draw_level, 0);
            EXPECT_EQ(s.state.rune_stroke_count, 0);
            EXPECT_EQ(s.bow_runtime.drawing, 0);
            EXPECT_EQ(find_event(*sim, 102)->detail, 1);
        }
    }
}

// An attack is pending in every row, so each one also shows whether a swing gets in beside or
// instead of the special. Only the last row, with weapons out and hands empty, may reach phase 1.
TEST(RequestStage, SpecialsWhileSheathedOrCarrying) {
    struct Case {
        const char* name;
        bool sheathed;
        uint8_t ordnance;
        uint8_t special;
        uint8_t phase_after;     // 15 equip channel, 0 idle
        bool sheathed_after;
        bool attack_kept;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"sidearm draw unsheathes and draws", true, 0, 3, 15, false, false},
             {"a cast while sheathed is dropped", true, 0, 1, 0, true, false},
             {"a sidearm draw with ordnance is dropped", false, 2, 3, 0, false, false},
             {"nothing special, nothing held: the swing starts", false, 0, 0, 1, false, true},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        cf::secondary_weapon(s.state) = 3;
        cf::weapons_sheathed(s.state) = c.sheathed ? 1 : 0;
        cf::carried_ordnance(s.state) = c.ordnance;
        s.special_action = c.special;
        s.pending_attack = 1;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), c.phase_after);
        EXPECT_EQ(cf::weapons_sheathed(s.state) != 0, c.sheathed_after);
        // The sidearm row does end up unsheathed, but without event 102. That event belongs to the
        // drop and sheathe requests, not to this path.
        EXPECT_EQ(find_event(*sim, 102), nullptr) << "no sheathe event from the gating";
        if (!c.attack_kept) {
            EXPECT_NE(sf::phase(s.state), 1) << "no swing";
        }
    }
}

TEST(RequestStage, SheathedOrCarryingIgnoresTheGuardKey) {
    for (const bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "carrying" : "sheathed, asking for a cast");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        s.state.offhand = 1;  // a shield would raise on the guard key
        // Saved a second time because the helper stored the build before the shield was added.
        sim->save_slot_base_build(0);
        if (carrying) {
            cf::carried_ordnance(s.state) = 1;
        } else {
            cf::weapons_sheathed(s.state) = 1;
            s.special_action = 1;
        }
        s.last_input.buttons = kButtonGuard;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), 0) << "no shield block";
        // Control: the same guard key raises the shield of free hands.
        auto sim2 = make_region();
        ArenaSim::CombatantSlot& s2 = idle_player_request_stage(*sim2);
        s2.state.offhand = 1;
        sim2->save_slot_base_build(0);
        s2.last_input.buttons = kButtonGuard;
        sim2->step_mover_and_combat(0);
        // Phase 6 is the shield block. Without this half, the zero above would also pass if the
        // setup could never raise a shield at all.
        EXPECT_EQ(sf::phase(s2.state), 6);
    }
}

// Holding the hook, having the grapple out and asking for a toggle are each enough to suppress
// melee on their own, so every suppressed row sets exactly one of them. The first row sets none
// and must leave the parry, the attack, the kick and the flags untouched.
TEST(RequestStage, TheGrappleHoldsMeleeOff) {
    struct Case {
        const char* name;
        uint8_t weapon;
        uint8_t grapple_phase;
        uint8_t toggle;
        bool suppressed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"sword, no grapple", 0, 0, 0, false},
             {"grappling hook in hand", 22, 0, 0, true},
             {"grapple out, no toggle", 0, 1, 0, true},
             {"toggle without a grapple out", 0, 0, 1, true},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        cf::weapon(s.state) = c.weapon;
        cf::enter_phase(s.state, 4, 5.0f);  // parrying
        s.verlet_grapple.phase = c.grapple_phase;
        s.grapple_toggle_request = c.toggle;
        s.state.ranged_state_flags = 0x81;
        s.pending_attack = 1;
        s.kick_request = 1;
        // Only the request stage runs here, not the whole tick. In the row without a grapple the
        // pending attack and kick must still be there afterwards, and a full step could use them
        // up.
        sim->step_slot_requests(0);
        EXPECT_EQ(s.melee_suppressed != 0, c.suppressed);
        // Comparing two booleans checks both directions: the phase must be 0 when suppressed and
        // must not be 0 otherwise.
        EXPECT_EQ(sf::phase(s.state) == 0, c.suppressed) << "the parry ends at once";
        EXPECT_EQ(s.pending_attack == 0, c.suppressed);
        EXPECT_EQ(s.kick_request == 0, c.suppressed);
        EXPECT_EQ(s.state.ranged_state_flags, c.suppressed ? 0x80 : 0x81);
    }
}

// The kinds go round 1, 2, 3 and back to 1, and only on the brig. The reach ends somewhere between
// 2.3 and 2.5 m from the ship's origin, so those two rows guard the limit from both sides.
TEST(RequestStage, OrdnanceCyclesOnlyAtABrigsGuns) {
    struct Case {
        const char* name;
        ShipHullClass hull;
        float from_origin_m;
        uint8_t kind_before;
        uint8_t kind_after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"brig, 2.3 m", ShipHullClass::BroadsideBrig, 2.3f, 1, 2},
             {"brig, chain-shot to fire-pot", ShipHullClass::BroadsideBrig, 0.0f, 2, 3},
             {"brig, fire-pot back to cannonball", ShipHullClass::BroadsideBrig, 1.0f, 3, 1},
             {"brig, 2.5 m", ShipHullClass::BroadsideBrig, 2.5f, 1, 1},
             {"skiff", ShipHullClass::OarSkiff, 0.5f, 1, 1},
             {"cutter", ShipHullClass(0), 0.5f, 1, 1},
             {"galley", ShipHullClass(2), 0.5f, 1, 1},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        const uint64_t ship = sim->spawn_ship_of_class(0, Vec3{200.0f, 0.0f, 0.0f}, 0.0f, c.hull, nullptr);
        ASSERT_NE(ship, 0u);
        s.state.parent_ship_id = ship;
        // With a parent ship set, the position is relative to the ship. The brig stands at x 200,
        // yet 2.3 here means 2.3 m from its origin.
        s.state.pos = Vec3{c.from_origin_m, 0.0f, 0.0f};
        cf::carried_ordnance(s.state) = c.kind_before;
        s.special_action = 4;
        s.pending_attack = 1;
        s.parry_request = 1;
        // True is expected even where the kind stays the same, as on the skiff. The result
        // therefore doesn't tell whether anything cycled; event 25 does.
        EXPECT_TRUE(sim->cycle_carried_ordnance(0));
        EXPECT_EQ(cf::carried_ordnance(s.state), c.kind_after);
        EXPECT_EQ(find_event(*sim, 25) != nullptr, c.kind_after != c.kind_before);
        // The special, attack and parry are cleared in every row, cycling or not, and the guard
        // button is put on the ignored list.
        EXPECT_EQ(s.special_action, 0);
        EXPECT_EQ(s.pending_attack, 0);
        EXPECT_EQ(s.parry_request, 0);
        EXPECT_NE(s.ignored_buttons & kButtonGuard, 0);
    }
}

TEST(RequestStage, UsingAHotbarCellDropsCarriedOrdnance) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
    sim->step_mover_and_combat(0);
    s.hotbar_ready = 1;
    s.hotbar[4] = InventoryItem{4, 8, 0, 2, 0xF035, 0};  // skull-oil flask
    cf::carried_ordnance(s.state) = 1;
    // Names the cell filled above. The test only follows the ordnance, which must end up as a prop
    // on the ground, and doesn't check what becomes of the flask.
    s.hotbar_request = 4;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(cf::carried_ordnance(s.state), 0);
    EXPECT_EQ(ordnance_props(*sim), 1u);
}

TEST(RequestStage, TheLootKeyPicksUpWhileHeld) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
    sim->spawn_prop(kOrdnanceProp, Transform{kBowlRequestStage + Vec3{0.5f, 0.5f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                    Vec3{0.13f, 0.13f, 0.13f}, Vec3{}, Vec3{}, 0, 0, 0, kNoBone, 0, 0, 0);
    // A grapple toggle alone must not pick anything up, so the first step runs with it set and the
    // loot button still up.
    s.grapple_toggle_request = 1;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(cf::carried_ordnance(s.state), 0) << "not without the key";
    s.last_input.buttons = 1u << 7;
    sim->step_mover_and_combat(0);
    // A prop spawned directly like this comes up as kind 1, whereas one dropped by a player keeps
    // the kind it was carried as.
    EXPECT_EQ(cf::carried_ordnance(s.state), 1);
    EXPECT_EQ(ordnance_props(*sim), 0u);
}

// Every row starts with a channel kind, ordnance in hand and a pending equip. The first two must
// be cleared whatever the phase, even where the phase itself is left to the caller. The pending
// equip is lost only in phase 15.
TEST(InterruptChannels, EachChannelBreaksItsOwnWay) {
    struct Case {
        const char* name;
        uint8_t phase;
        uint8_t phase_after;
        uint8_t event;       // 0 none
        float event_value;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"equip channel loses its action", 15, 15, 24, 0.0f},
             {"sack hearth drops the sack", 17, 17, 68, 15.0f},
             {"class shift aborts half dressed", 22, 22, 24, 12.0f},
             {"war table: flinch", 23, 9, 0, 0.0f},
             {"skull oil is the caller's", 19, 19, 0, 0.0f},
             {"cast windup is the caller's", 13, 13, 0, 0.0f},
             {"mend channel is the caller's", 14, 14, 0, 0.0f},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        cf::enter_phase(s.state, c.phase, 3.0f);
        cf::channel_kind(s.state) = 2;
        cf::carried_ordnance(s.state) = 1;
        s.equip_pending = 1;
        // Taken before the interruption so that the hearth row can check for exactly two new
        // props, whatever the region already holds.
        const size_t props_before = sim->loose_props.size();
        sim->interrupt_active_channels(0, 77, Vec3{1.0f, 2.0f, 3.0f});
        EXPECT_EQ(sf::phase(s.state), c.phase_after);
        EXPECT_EQ(cf::channel_kind(s.state), 0);
        EXPECT_EQ(cf::carried_ordnance(s.state), 0);
        EXPECT_EQ(s.equip_pending, c.phase == 15 ? 0 : 1);
        if (c.event != 0) {
            const CombatEventMsg* e = find_event(*sim, c.event);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->actor_id, 77u);
            EXPECT_EQ(e->target_id, s.state.entity_id);
            EXPECT_FLOAT_EQ(e->value, c.event_value);
        }
        if (c.phase == 17) {
            EXPECT_FLOAT_EQ(s.hearth_cooldown_s, 15.0f);
            EXPECT_EQ(sim->loose_props.size(), props_before + 2) << "the ordnance and the sack";
            // Relies on the drop order: the ordnance goes down first and the sack last, so the
            // sack is at the back of the list.
            EXPECT_EQ(sim->loose_props.back().net.kind, 27);
        }
        if (c.phase == 22) {
            EXPECT_EQ(s.class_shift_aborted, 1);
        }
        if (c.phase == 23) {
            // The flinch brings its own duration, replacing the 3.0 s the channel was entered
            // with.
            EXPECT_FLOAT_EQ(s.state.phase_duration, 0.36f);
        }
    }
}

TEST(InterruptChannels, AHitDuringTheHearthStartsItsCooldownThroughTheTick) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
    s.hearth_request = 1;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), 17);
    sim->interrupt_active_channels(0, 77, s.state.pos);
    // The interruption leaves the phase at 17, as the table above shows, so the test has to enter
    // the reaction itself to end the hearth.
    cf::enter_phase(s.state, 9, 0.3f);  // the hitter's reaction
    // Enough steps to outlast the 0.3 s reaction. The player must be idle again before the second
    // request, or the cooldown would not be what refuses it.
    for (int i = 0; i < 30; ++i) sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::phase(s.state), 0);
    s.hearth_request = 1;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::phase(s.state), 0) << "15 s cooldown";
    // Read 31 steps after the interruption, so the expected byte depends on the loop count above
    // and on the length of a tick.
    EXPECT_EQ(sf::hearth_cd_u8(s.state), 145);
}

// The hearth starts in both cases, but the helm is freed only if the id stored there is the
// player's own. Another helmsman's id, here 999, must survive.
TEST(ChannelStage, HearthStartLetsGoOfTheHelm) {
    for (const bool helmsman : {true, false}) {
        SCOPED_TRACE(helmsman ? "at the helm" : "someone else at the helm");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        const uint64_t ship = sim->spawn_ship_of_class(0, Vec3{200.0f, 0.0f, 0.0f}, 0.0f, ShipHullClass::BroadsideBrig,
                                                       nullptr);
        ArenaSim::ShipSlot* sh = sim->find_ship(ship);
        ASSERT_NE(sh, nullptr);
        const uint64_t other = 999;
        sh->net.helmsman_id = helmsman ? s.state.entity_id : other;
        s.state.parent_ship_id = ship;
        s.hearth_request = 1;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), 17);
        // The ship is looked up again by id after the step instead of through the earlier pointer.
        // A helmsman id of 0 means the helm is free.
        EXPECT_EQ(sim->find_ship(ship)->net.helmsman_id, helmsman ? 0u : other);
    }
}

// The rows bracket two limits, a foe somewhere between 10 and 15 m and a last fight somewhere
// between 2 and 5 s ago. Each row tests one of them while the other is far from its limit.
TEST(ElementCycling, AShieldBearerReattunesOnlyAwayFromAFight) {
    struct Case {
        const char* name;
        float foe_at_m;       // 0: no foe
        float since_combat_s;
        bool cycles;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"alone and calm", 0.0f, 999.0f, true},
             {"a foe 10 m off", 10.0f, 999.0f, false},
             {"a foe 15 m off", 15.0f, 999.0f, true},
             {"fought 2 s ago", 0.0f, 2.0f, false},
             {"fought 5 s ago", 0.0f, 5.0f, true},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player_request_stage(*sim);
        s.state.offhand = 1;  // a shield: the element turns only where allowed
        sim->save_slot_base_build(0);
        s.since_combat_s = c.since_combat_s;
        if (c.foe_at_m > 0.0f) {
            ArenaSim::CombatantSlot& foe = place_player(*sim, 1, kBowlRequestStage + Vec3{c.foe_at_m, 0.0f, 0.0f});
            // Checks that the second player really counts as a foe. Otherwise the 15 m row would
            // pass without saying anything about distance.
            ASSERT_TRUE(sim->can_combatants_engage(s.state, foe.state));
            ASSERT_FALSE(sim->is_allied_combatant(s.state, foe.state));
        }
        s.state.spell_element = 0;
        s.special_action = 4;
        sim->step_mover_and_combat(0);
        // The element starts at 0, so one accepted request gives 1 and a refused one leaves 0.
        EXPECT_EQ(s.state.spell_element, c.cycles ? 1 : 0);
    }
}

}  // namespace
}  // namespace tw
